#pragma once

// The delegate wrapper: the application delegate's base in the native-module system, between the
// application's delegate and the runtime's application-delegate base. Its initializer makes the one
// subscriber dispatcher of the delegate's life, which copies the registered root-view hooks at that
// moment. From then on:
//
// - respondsToSelector: is true for what the class chain implements and otherwise what the dispatcher
//   answers, so the delegate offers every event the dispatcher implements;
// - forwardingTargetForSelector: is always the dispatcher, so an operation the chain does not
//   implement (also a call to the base from a subclass) reaches it with its arguments unchanged;
// - the launch runs the runtime base's launch, then the dispatcher's, and answers true.
//
// It builds the root-view factory with the location provider (the delegate's bundleURL, held without
// owning the delegate) and the hooks' location first, and relays the root-view questions to the hooks:
// the first root view from a hook, else the delegate's root-view re-creation without a location; the
// root view controller from a hook, else a plain UIViewController. The window is the runtime base's.

#include "SubscriberDispatcher.h"
#include "SubscriberRegistry.h"

#include "jsruntime/RootViewFactory.h"
#include "jsruntime/RuntimeAppDelegate.h"

#include <memory>

namespace modules {

using foundation::NSDictionary;
using foundation::NSString;
using foundation::NSURL;
using objc::Ref;

class AppDelegateWrapper : public jsruntime::RuntimeAppDelegate {
    OBJC_CLASS(AppDelegateWrapper)

    // Subscribers and hooks from the shared registry.
    AppDelegateWrapper();
    explicit AppDelegateWrapper(std::shared_ptr<SubscriberRegistry> registry);

    const Ref<SubscriberDispatcher>& subscriberDispatcher() const { return dispatcher_; }

    // The first real root view: a hook's, else the root-view re-creation's without a location.
    Ref<uikit::UIView> rootView(Ref<NSString> moduleName, Ref<NSDictionary> initialProperties, Ref<NSDictionary> launchOptions);

    // Methods of the class (reached by sends).
    bool respondsToSelector(objc::SEL selector);
    objc::id forwardingTargetForSelector(objc::SEL selector);
    bool application_didFinishLaunchingWithOptions(uikit::ApplicationRef application, Ref<NSDictionary> launchOptions);
    Ref<jsruntime::RootViewFactory> createRootViewFactory();
    Ref<uikit::UIViewController> createRootViewController();

private:
    const Ref<SubscriberDispatcher> dispatcher_;
};

}  // namespace modules
