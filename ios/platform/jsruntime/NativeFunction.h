#pragma once

// A script function backed by a C++ closure. The closure is owned by the function object and deleted
// when the collector finalizes it; it runs only while its context runs script.
//
// C++ exceptions never cross into the engine: whatever the closure throws (an NSException or any other
// std::exception) becomes a script exception carrying its reason, which the script may catch.

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <string_view>
#include <vector>

namespace jsruntime {

class NativeFunction {
public:
    // The arguments as received; `thisObject` may be null. Answers the result (null means undefined).
    using Body = std::function<JSValueRef(JSContextRef context, JSObjectRef thisObject,
                                          const std::vector<JSValueRef>& arguments)>;

    static JSObjectRef make(JSContextRef context, Body body);

    // Sets `name` on `object` to a new native function.
    static void define(JSContextRef context, JSObjectRef object, std::string_view name, Body body);
};

}  // namespace jsruntime
