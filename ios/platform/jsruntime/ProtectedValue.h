#pragma once

// A script value held across turns: protected from the collector, and its global context retained, for
// as long as this object lives. Script functions that the runtime calls later (entry modules,
// listeners) are held through it.

#include <JavaScriptCore/JavaScript.h>

namespace jsruntime {

class ProtectedValue {
public:
    ProtectedValue(JSContextRef context, JSValueRef value)
        : context_(JSGlobalContextRetain(JSContextGetGlobalContext(context))), value_(value) {
        JSValueProtect(context_, value_);
    }
    ~ProtectedValue() {
        JSValueUnprotect(context_, value_);
        JSGlobalContextRelease(context_);
    }
    ProtectedValue(const ProtectedValue&) = delete;
    ProtectedValue& operator=(const ProtectedValue&) = delete;

    JSValueRef value() const { return value_; }
    // Null when the value is not an object.
    JSObjectRef object() const {
        return JSValueIsObject(context_, value_) ? JSValueToObject(context_, value_, nullptr) : nullptr;
    }

private:
    JSGlobalContextRef context_;
    JSValueRef value_;
};

}  // namespace jsruntime
