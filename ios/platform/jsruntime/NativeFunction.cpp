/*
 * Wraps C++ closures as script functions through one shared engine class. make puts a
 * heap-allocated closure in the object's private data. The class's call hook runs the closure and
 * turns anything it throws into a script error. Its finalize hook deletes the closure.
 */
#include "NativeFunction.h"

#include "EngineString.h"
#include "EngineValues.h"

#include "objc/NSException.h"

#include <exception>

namespace jsruntime {

namespace {

JSValueRef callBody(JSContextRef context, JSObjectRef function, JSObjectRef thisObject, std::size_t count,
                    const JSValueRef arguments[], JSValueRef* exception) {
    auto* body = static_cast<NativeFunction::Body*>(JSObjectGetPrivate(function));
    try {
        // The engine's argument array is copied into a vector; a null answer from the closure
        // becomes undefined.
        JSValueRef result = (*body)(context, thisObject, std::vector<JSValueRef>(arguments, arguments + count));
        return result ? result : JSValueMakeUndefined(context);
    } catch (const objc::NSException& error) {
        *exception = engine::makeError(context, error.reason());
    } catch (const std::exception& error) {
        *exception = engine::makeError(context, error.what());
    } catch (...) {
        *exception = engine::makeError(context, "native function failed");
    }
    // Reached only after a catch has stored an error in *exception.
    return JSValueMakeUndefined(context);
}

// Runs when the collector finalizes a function, freeing the closure that make allocated.
void finalizeBody(JSObjectRef function) { delete static_cast<NativeFunction::Body*>(JSObjectGetPrivate(function)); }

// One class for every native function; classes are not tied to a context.
JSClassRef functionClass() {
    // Created once on first use and never released.
    static JSClassRef cls = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "NativeFunction";
        definition.callAsFunction = callBody;
        definition.finalize = finalizeBody;
        return JSClassCreate(&definition);
    }();
    return cls;
}

}  // namespace

JSObjectRef NativeFunction::make(JSContextRef context, Body body) {
    return JSObjectMake(context, functionClass(), new Body(std::move(body)));
}

void NativeFunction::define(JSContextRef context, JSObjectRef object, std::string_view name, Body body) {
    EngineString key(name);
    JSObjectSetProperty(context, object, key.get(), make(context, std::move(body)), kJSPropertyAttributeNone, nullptr);
}

}  // namespace jsruntime
