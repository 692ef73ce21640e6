#include "LoadHook.h"

#include "Class.h"

#include <ios>
#include <vector>
#include "objc/Immortal.h"

namespace objc {

namespace {

std::vector<LoadHookFunction>& hooks() {
    static objc::Immortal<std::vector<LoadHookFunction>> list;
    return *list;
}

int ran = 0;

// Runs after every class registration and hook registration (a lower priority), before main.
__attribute__((constructor(OBJC_LOAD_PRIORITY_HOOKS))) void runLoadHooks() {
    // Hooks may print; the standard streams are otherwise set up only after prioritized code.
    static std::ios_base::Init streams;
    for (LoadHookFunction hook : hooks()) {
        hook();
        ++ran;
    }
}

}  // namespace

LoadHookRegistration::LoadHookRegistration(LoadHookFunction hook) { hooks().push_back(hook); }

int loadHooksRun() { return ran; }

}  // namespace objc
