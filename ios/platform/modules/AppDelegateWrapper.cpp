/*
 * Implements the wrapper's method table and the behaviour its header lists: dispatch to
 * subscribers through respondsToSelector and forwarding, the two-stage launch, and the hooked
 * root-view factory. Its only state is the dispatcher, made in the initializer from a subscriber
 * registry. Every relayed root-view question goes through that dispatcher.
 */
#include "AppDelegateWrapper.h"

#include "HookedRootViewFactory.h"

#include "objc/Send.h"
#include "objc/WeakBoundCallback.h"

namespace modules {

// These five selectors are the wrapper's own; any other resolves up the class chain or is
// forwarded to the dispatcher.
OBJC_IMPLEMENT_CLASS(AppDelegateWrapper, jsruntime::RuntimeAppDelegate) {
    using W = AppDelegateWrapper;
    cls.addMethod(sel::respondsToSelector, &W::respondsToSelector);
    cls.addMethod(sel::forwardingTargetForSelector, &W::forwardingTargetForSelector);
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &W::application_didFinishLaunchingWithOptions);
    cls.addMethod(sel::createRootViewFactory, &W::createRootViewFactory);
    cls.addMethod(sel::createRootViewController, &W::createRootViewController);
}

// Delegates to the registry constructor, so both constructors build the dispatcher the same way.
AppDelegateWrapper::AppDelegateWrapper() : AppDelegateWrapper(SubscriberRegistry::shared()) {}

AppDelegateWrapper::AppDelegateWrapper(std::shared_ptr<SubscriberRegistry> registry)
    : dispatcher_(objc::make<SubscriberDispatcher>(std::move(registry))) {}

bool AppDelegateWrapper::respondsToSelector(objc::SEL selector) {
    // A null selector answers false before the class or the dispatcher is asked.
    if (!selector) return false;
    return cls().instancesRespondToSelector(selector) || objc::responds(dispatcher_, *selector);
}

objc::id AppDelegateWrapper::forwardingTargetForSelector(objc::SEL) { return dispatcher_; }

bool AppDelegateWrapper::application_didFinishLaunchingWithOptions(uikit::ApplicationRef application,
                                                                   Ref<NSDictionary> launchOptions) {
    // The base launch runs first, so the window and root view exist before the subscribers hear of
    // the launch. The dispatcher's answer is ignored.
    objc::sendSuper(*this, AppDelegateWrapper::class_(), sel::application_didFinishLaunchingWithOptions, application,
                    launchOptions);
    objc::send(dispatcher_, sel::application_didFinishLaunchingWithOptions, application, launchOptions);
    return true;
}

Ref<jsruntime::RootViewFactory> AppDelegateWrapper::createRootViewFactory() {
    Ref<AppDelegateWrapper> wrapper = self<AppDelegateWrapper>();
    auto configuration = makeRootViewFactoryConfiguration();
    // bindWeak keeps this hook from owning the delegate.
    configuration->setHookBundleURLBlock(
        objc::bindWeak(wrapper, [](AppDelegateWrapper& delegate) { return delegate.dispatcher_->bundleURLFromHooks(); }));
    return objc::make<HookedRootViewFactory>(configuration, wrapper);
}

Ref<uikit::UIView> AppDelegateWrapper::rootView(Ref<NSString> moduleName, Ref<NSDictionary> initialProperties,
                                                Ref<NSDictionary> launchOptions) {
    if (auto view = dispatcher_->rootViewFromHooks(moduleName, initialProperties, launchOptions)) return view;
    return objc::send(this, sel::recreateRootView, nullptr, moduleName, initialProperties, launchOptions);
}

Ref<uikit::UIViewController> AppDelegateWrapper::createRootViewController() { return dispatcher_->rootViewController(); }

}  // namespace modules
