/*
 * Defines the base hook class, whose method table binds each of the three hook selectors to a
 * member that answers null.
 */
#include "RootViewHook.h"

namespace modules {

OBJC_IMPLEMENT_CLASS(RootViewHook, objc::NSObject) {
    // A null answer makes the dispatcher move on to the next hook, so the base class never hides a
    // hook registered after it.
    cls.addMethod(sel::rootViewWithDispatcher_moduleName_initialProperties_launchOptions, &RootViewHook::rootView);
    cls.addMethod(sel::bundleURLWithDispatcher, &RootViewHook::bundleURL);
    cls.addMethod(sel::rootViewControllerWithDispatcher, &RootViewHook::rootViewController);
}

Ref<uikit::UIView> RootViewHook::rootView(Ref<SubscriberDispatcher>, Ref<foundation::NSString>,
                                          Ref<foundation::NSDictionary>, Ref<foundation::NSDictionary>) {
    return nullptr;
}

Ref<foundation::NSURL> RootViewHook::bundleURL(Ref<SubscriberDispatcher>) { return nullptr; }

Ref<uikit::UIViewController> RootViewHook::rootViewController(Ref<SubscriberDispatcher>) { return nullptr; }

}  // namespace modules
