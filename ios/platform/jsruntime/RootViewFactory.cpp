/*
 * Makes root views on one lazily created bridge whose delegate is the factory. The bridge's source
 * question goes through sourceURLForBridge to bundleURL, which asks the configuration's hook
 * provider before its location provider.
 */
#include "RootViewFactory.h"

#include "Bridge.h"
#include "RootView.h"

namespace jsruntime {

OBJC_IMPLEMENT_CLASS(RootViewFactoryConfiguration, objc::NSObject) {}

OBJC_IMPLEMENT_CLASS(RootViewFactory, objc::NSObject) {
    cls.addMethod(sel::sourceURLForBridge, &RootViewFactory::sourceURLForBridge);
    cls.addMethod(sel::viewWithModuleName, &RootViewFactory::viewWithModuleName);
}

Ref<NSURL> RootViewFactory::bundleURL() const {
    // A hook provider that is set but answers null falls through to the location provider.
    if (const auto& hooks = configuration_->hookBundleURLBlock()) {
        if (Ref<NSURL> url = hooks()) return url;
    }
    const auto& provider = configuration_->bundleURLBlock();
    return provider ? provider() : nullptr;
}

Ref<NSURL> RootViewFactory::sourceURLForBridge(Ref<Bridge>) { return bundleURL(); }

Ref<uikit::UIView> RootViewFactory::viewWithModuleName(Ref<NSString> moduleName, Ref<NSDictionary> initialProperties,
                                                       Ref<NSDictionary> launchOptions) {
    return makeRootView(std::move(moduleName), std::move(initialProperties), std::move(launchOptions));
}

Ref<RootView> RootViewFactory::makeRootView(Ref<NSString> moduleName, Ref<NSDictionary> initialProperties,
                                            Ref<NSDictionary> launchOptions) {
    // The first call creates the bridge with this factory as delegate; later calls reuse it, so
    // every root view shares one bridge.
    if (!bridge_) {
        bridge_ = Bridge::bridgeWithDelegate(self(), launchOptions);
    } else {
        // The bundle's initial URL comes from the launch options of the latest root view.
        bridge_->setLaunchOptions(launchOptions);
    }
    return RootView::rootViewWithBridge(bridge_, std::move(moduleName), std::move(initialProperties), std::move(launchOptions));
}

}  // namespace jsruntime
