// Load-time hooks run before main, after every class of the executable is registered, in the order
// they were registered.

#include "objc/LoadHook.h"
#include "objc/NSObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>& seen() {
    static auto* list = new std::vector<std::string>;
    return *list;
}

void firstHook() {
    seen().push_back("first");
    // Declared after this hook in this file, registered all the same.
    seen().push_back(objc::NSClassFromString("LateClassForLoadHook") ? "class found" : "class missing");
}
void secondHook() { seen().push_back("second"); }

OBJC_LOAD_HOOK(firstHook);
OBJC_LOAD_HOOK(secondHook);

class LateClassForLoadHook : public objc::NSObject {
    OBJC_CLASS(LateClassForLoadHook)
};
OBJC_IMPLEMENT_CLASS(LateClassForLoadHook, objc::NSObject) {}

// A default-priority static: it initializes after the hooks have run.
const std::vector<std::string> atStaticInit = seen();

TEST(LoadHooks, RunBeforeMainAfterEveryClassInOrder) {
    EXPECT_EQ(atStaticInit, (std::vector<std::string>{"first", "class found", "second"}));
    EXPECT_EQ(seen(), atStaticInit);
    EXPECT_GE(objc::loadHooksRun(), 2);
}

}  // namespace
