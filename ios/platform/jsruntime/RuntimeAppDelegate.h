#pragma once

// The runtime's application-delegate base. It holds the entry-module name and the initial properties,
// which a subclass sets before the launch handler runs, and builds the runtime's root view and the
// window at launch:
//   1. sets the feature flags of the host context from the four architecture switches (all off here);
//   2. builds the root-view factory (createRootViewFactory, overridable) and holds it;
//   3. asks the factory for a root view for the entry module with the initial properties and the
//      launch options;
//   4. makes a window with the main screen's bounds and holds it as the delegate's window;
//   5. makes the root view controller (createRootViewController, overridable) with the root view as
//      its view, and makes it the window's root view controller; the delegate becomes the delegate of
//      the window's scene;
//   6. makes the window key and visible, and answers true.
//
// The base factory's location provider holds the delegate without owning it and asks its bundleURL
// each time; once the delegate is gone it yields null. The base bundleURL and sourceURLForBridge:
// raise: a subclass must answer both. applicationDidEnterBackground: does nothing.

#include "BridgeDelegate.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "uikit/UIApplicationDelegate.h"
#include "uikit/UIResponder.h"
#include "uikit/UIView.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWindow.h"

namespace jsruntime {
class RootViewFactory;
class RootViewFactoryConfiguration;
}

namespace sel {
inline constexpr objc::Selector<objc::Ref<foundation::NSURL>()> bundleURL{"bundleURL"};
inline constexpr objc::Selector<objc::Ref<jsruntime::RootViewFactory>()> createRootViewFactory{"createRootViewFactory"};
inline constexpr objc::Selector<objc::Ref<uikit::UIViewController>()> createRootViewController{"createRootViewController"};
inline constexpr objc::Selector<objc::Ref<uikit::UIView>(objc::Ref<foundation::NSURL>, objc::Ref<foundation::NSString>,
                                                         objc::Ref<foundation::NSDictionary>, objc::Ref<foundation::NSDictionary>)>
    recreateRootView{"recreateRootViewWithBundleURL:moduleName:initialProps:launchOptions:"};
// The architecture switches.
inline constexpr objc::Selector<bool()> newArchitectureEnabled{"newArchitectureEnabled"};
inline constexpr objc::Selector<bool()> concurrentRendererEnabled{"concurrentRendererEnabled"};
inline constexpr objc::Selector<bool()> nativeModuleInterfaceEnabled{"nativeModuleInterfaceEnabled"};
inline constexpr objc::Selector<bool()> bridgelessEnabled{"bridgelessEnabled"};
}  // namespace sel

namespace jsruntime {

using objc::Ref;
using foundation::NSDictionary;
using foundation::NSString;
using foundation::NSURL;

class RuntimeAppDelegate : public uikit::UIResponder {
    OBJC_CLASS(RuntimeAppDelegate)

    const Ref<NSString>& moduleName() const { return moduleName_; }
    void setModuleName(Ref<NSString> moduleName) { moduleName_ = std::move(moduleName); }
    const Ref<NSDictionary>& initialProperties() const { return initialProperties_; }
    void setInitialProperties(Ref<NSDictionary> properties) { initialProperties_ = std::move(properties); }

    const Ref<uikit::UIWindow>& window() const { return window_; }
    void setWindow(Ref<uikit::UIWindow> window) { window_ = std::move(window); }

    // The factory built at launch, or null before it.
    const Ref<RootViewFactory>& rootViewFactory() const { return rootViewFactory_; }

    // Methods of the class (reached by sends), in their selectors' order.
    bool application_didFinishLaunchingWithOptions(uikit::ApplicationRef application, Ref<NSDictionary> launchOptions);
    void applicationDidEnterBackground(uikit::ApplicationRef application);
    Ref<NSURL> bundleURL();
    Ref<NSURL> sourceURLForBridge(Ref<Bridge> bridge);
    Ref<RootViewFactory> createRootViewFactory();
    Ref<uikit::UIViewController> createRootViewController();
    bool newArchitectureEnabled() { return false; }
    bool concurrentRendererEnabled() { return false; }
    bool nativeModuleInterfaceEnabled() { return false; }
    bool bridgelessEnabled() { return false; }

    // A factory configuration whose location provider holds this delegate without owning it and asks its
    // bundleURL each time; null once the delegate is gone.
    Ref<RootViewFactoryConfiguration> makeRootViewFactoryConfiguration();

    // Makes a new real root view on the factory's bridge. With a location, the factory's location
    // provider yields that location from now on, and a bridge that already runs another bundle reloads
    // (its set-up asks the factory again). A null name, properties or options default to the delegate's
    // own; given ones are stored on the delegate.
    Ref<uikit::UIView> recreateRootView(Ref<NSURL> bundleURL, Ref<NSString> moduleName, Ref<NSDictionary> initialProperties,
                                        Ref<NSDictionary> launchOptions);

private:
    Ref<NSString> moduleName_;
    Ref<NSDictionary> initialProperties_;
    Ref<NSDictionary> launchOptions_;
    Ref<uikit::UIWindow> window_;
    Ref<RootViewFactory> rootViewFactory_;
};

}  // namespace jsruntime
