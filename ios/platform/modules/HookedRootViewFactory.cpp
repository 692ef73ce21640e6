/*
 * Registers the override of viewWithModuleName. Root-view creation goes through the delegate
 * wrapper while the wrapper is alive, and is built directly otherwise.
 */
#include "HookedRootViewFactory.h"

#include "AppDelegateWrapper.h"

#include "jsruntime/RootView.h"

namespace modules {

OBJC_IMPLEMENT_CLASS(HookedRootViewFactory, jsruntime::RootViewFactory) {
    cls.addMethod(sel::viewWithModuleName, &HookedRootViewFactory::viewWithModuleName);
}

Ref<uikit::UIView> HookedRootViewFactory::viewWithModuleName(Ref<NSString> moduleName, Ref<NSDictionary> initialProperties,
                                                             Ref<NSDictionary> launchOptions) {
    // Locking the weak reference keeps the wrapper alive until rootView returns.
    if (auto delegate = delegate_.lock()) return delegate->rootView(moduleName, initialProperties, launchOptions);
    return makeRootView(std::move(moduleName), std::move(initialProperties), std::move(launchOptions));
}

}  // namespace modules
