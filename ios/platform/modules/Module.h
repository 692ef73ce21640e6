#pragma once

// The base of every native module. A module is made for one bridge's application context and refers
// back to it without owning it: the context owns the registry that owns the module.

#include "objc/NSObject.h"

namespace modules {

using objc::Ref;

class AppContext;

class Module : public objc::NSObject {
    OBJC_CLASS(Module)

    explicit Module(const Ref<AppContext>& appContext) : appContext_(appContext) {}

    // The context the module was made for, or null once it is gone.
    Ref<AppContext> appContext() const { return appContext_.lock(); }

private:
    objc::Weak<AppContext> appContext_;
};

}  // namespace modules
