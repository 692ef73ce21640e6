#pragma once

// The root-view factory that the delegate wrapper builds: its first root view comes through the
// wrapper, which asks the root-view hooks before it makes the real one. It holds the wrapper without
// owning it; once the wrapper is gone it makes the real root view itself.

#include "jsruntime/RootViewFactory.h"

namespace modules {

using foundation::NSDictionary;
using foundation::NSString;
using foundation::NSURL;
using objc::Ref;

class AppDelegateWrapper;

class HookedRootViewFactory : public jsruntime::RootViewFactory {
    OBJC_CLASS(HookedRootViewFactory)

    HookedRootViewFactory(Ref<jsruntime::RootViewFactoryConfiguration> configuration, objc::Weak<AppDelegateWrapper> delegate)
        : RootViewFactory(std::move(configuration)), delegate_(std::move(delegate)) {}

    Ref<uikit::UIView> viewWithModuleName(Ref<NSString> moduleName, Ref<NSDictionary> initialProperties,
                                          Ref<NSDictionary> launchOptions);

private:
    objc::Weak<AppDelegateWrapper> delegate_;
};

}  // namespace modules
