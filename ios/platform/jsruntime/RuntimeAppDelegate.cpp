/*
 * Sets up the runtime at launch: it records feature flags, makes a root-view factory and asks it
 * for the root view of the stored module name and properties. It then shows that view in a new key
 * window. Its choices are sends to its own methods, so a subclass can override them; bundleURL and
 * sourceURLForBridge raise here. recreateRootView later replaces stored values and asks the
 * factory again.
 */
#include "RuntimeAppDelegate.h"

#include "Bridge.h"
#include "RootView.h"
#include "RootViewFactory.h"
#include "RuntimeFeatureFlags.h"

#include "objc/NSException.h"
#include "objc/Send.h"
#include "objc/WeakBoundCallback.h"
#include "uikit/UIScreen.h"

namespace jsruntime {

OBJC_IMPLEMENT_CLASS(RuntimeAppDelegate, uikit::UIResponder) {
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &RuntimeAppDelegate::application_didFinishLaunchingWithOptions);
    cls.addMethod(sel::applicationDidEnterBackground, &RuntimeAppDelegate::applicationDidEnterBackground);
    cls.addMethod(sel::bundleURL, &RuntimeAppDelegate::bundleURL);
    cls.addMethod(sel::sourceURLForBridge, &RuntimeAppDelegate::sourceURLForBridge);
    cls.addMethod(sel::createRootViewFactory, &RuntimeAppDelegate::createRootViewFactory);
    cls.addMethod(sel::createRootViewController, &RuntimeAppDelegate::createRootViewController);
    cls.addMethod(sel::recreateRootView, &RuntimeAppDelegate::recreateRootView);
    cls.addMethod(sel::newArchitectureEnabled, &RuntimeAppDelegate::newArchitectureEnabled);
    cls.addMethod(sel::concurrentRendererEnabled, &RuntimeAppDelegate::concurrentRendererEnabled);
    cls.addMethod(sel::nativeModuleInterfaceEnabled, &RuntimeAppDelegate::nativeModuleInterfaceEnabled);
    cls.addMethod(sel::bridgelessEnabled, &RuntimeAppDelegate::bridgelessEnabled);
}

bool RuntimeAppDelegate::application_didFinishLaunchingWithOptions(uikit::ApplicationRef, Ref<NSDictionary> launchOptions) {
    // Each flag is read by a send, so a subclass override decides it. The flags are set before the
    // factory or any bridge exists.
    RuntimeFeatureFlags::set({
        .newArchitecture = objc::send(this, sel::newArchitectureEnabled),
        .concurrentRenderer = objc::send(this, sel::concurrentRendererEnabled),
        .nativeModuleInterface = objc::send(this, sel::nativeModuleInterfaceEnabled),
        .bridgeless = objc::send(this, sel::bridgelessEnabled),
    });

    // The view is requested through a send of viewWithModuleName, so an override in the factory's
    // class is used.
    rootViewFactory_ = objc::send(this, sel::createRootViewFactory);
    // Kept so that a later recreateRootView given no launch options reuses these.
    launchOptions_ = launchOptions;
    Ref<uikit::UIView> rootView = objc::send(rootViewFactory_, sel::viewWithModuleName, moduleName_, initialProperties_, launchOptions);

    window_ = objc::make<uikit::UIWindow>(uikit::UIScreen::mainScreen()->bounds());
    Ref<uikit::UIViewController> rootViewController = objc::send(this, sel::createRootViewController);
    rootViewController->setView(rootView);
    window_->setRootViewController(rootViewController);
    window_->windowScene()->setDelegate(self());
    window_->makeKeyAndVisible();
    return true;
}

void RuntimeAppDelegate::applicationDidEnterBackground(uikit::ApplicationRef) {}

Ref<NSURL> RuntimeAppDelegate::bundleURL() {
    objc::NSException::raise(objc::NSInternalInconsistencyException,
                             "bundleURL must be implemented by a subclass of " + cls().name());
}

Ref<NSURL> RuntimeAppDelegate::sourceURLForBridge(Ref<Bridge>) {
    objc::NSException::raise(objc::NSInternalInconsistencyException,
                             "sourceURLForBridge: must be implemented by a subclass of " + cls().name());
}

// The location provider binds the delegate weakly and sends bundleURL on each call, so a
// subclass's override answers.
Ref<RootViewFactoryConfiguration> RuntimeAppDelegate::makeRootViewFactoryConfiguration() {
    return objc::make<RootViewFactoryConfiguration>(
        objc::bindWeak(self<RuntimeAppDelegate>(), [](RuntimeAppDelegate& delegate) { return objc::send(&delegate, sel::bundleURL); }));
}

Ref<RootViewFactory> RuntimeAppDelegate::createRootViewFactory() {
    return objc::make<RootViewFactory>(makeRootViewFactoryConfiguration());
}

Ref<uikit::UIViewController> RuntimeAppDelegate::createRootViewController() { return objc::make<uikit::UIViewController>(); }

Ref<uikit::UIView> RuntimeAppDelegate::recreateRootView(Ref<NSURL> bundleURL, Ref<NSString> moduleName,
                                                        Ref<NSDictionary> initialProperties, Ref<NSDictionary> launchOptions) {
    if (!rootViewFactory_) {
        objc::NSException::raise(objc::NSInternalInconsistencyException,
                                 "recreateRootViewWithBundleURL:moduleName:initialProps:launchOptions: before launch made the root-view factory");
    }
    if (bundleURL) {
        // The new location replaces the location provider, but a hook provider that gives a
        // location still comes first in bundleURL.
        rootViewFactory_->configuration()->setBundleURLBlock([bundleURL] { return bundleURL; });
        // A running bridge takes the new location only by setting itself up again.
        const Ref<Bridge>& bridge = rootViewFactory_->bridge();
        // Reloads only when the bridge's location is null or differs. Passing the same URL twice
        // reloads at most once, and before any bridge exists nothing reloads.
        if (bridge && !(bridge->bundleURL() && bridge->bundleURL()->isEqual(*bundleURL))) bridge->reload();
    }
    // Null arguments keep the stored values, so a call with only a URL rebuilds with the previous
    // module, properties and options.
    if (moduleName) moduleName_ = moduleName;
    if (initialProperties) initialProperties_ = initialProperties;
    if (launchOptions) launchOptions_ = launchOptions;
    // makeRootView rather than the overridable viewWithModuleName, so a factory override is not
    // re-entered; the factory also hands these options to its bridge.
    return rootViewFactory_->makeRootView(moduleName_, initialProperties_, launchOptions_);
}

}  // namespace jsruntime
