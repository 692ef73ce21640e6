/*
 * Routes application delegate events to the registered subscribers and puts the root-view
 * questions to the hooks. The method table built at class set-up maps each delegate selector to a
 * member function, and only the selectors listed there are answered. Each event method takes a
 * fresh copy of the registry's subscriber list and hands it, with the event's selector and
 * arguments, to one of the fan-out helpers. The hook list, by contrast, is fixed when the
 * dispatcher is constructed.
 */
#include "SubscriberDispatcher.h"

#include "FanOut.h"

#include "uikit/UIWindow.h"

namespace modules {

// Each entry binds a selector to the member with matching arguments; an event missing here is not
// offered by the dispatcher, whatever the subscribers implement.
OBJC_IMPLEMENT_CLASS(SubscriberDispatcher, objc::NSObject) {
    using D = SubscriberDispatcher;
    cls.addMethod(sel::application_willFinishLaunchingWithOptions, &D::willFinishLaunching);
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &D::didFinishLaunching);
    cls.addMethod(sel::applicationDidBecomeActive, &D::didBecomeActive);
    cls.addMethod(sel::applicationWillResignActive, &D::willResignActive);
    cls.addMethod(sel::applicationDidEnterBackground, &D::didEnterBackground);
    cls.addMethod(sel::applicationWillEnterForeground, &D::willEnterForeground);
    cls.addMethod(sel::applicationWillTerminate, &D::willTerminate);
    cls.addMethod(sel::application_handleEventsForBackgroundURLSession_completionHandler, &D::handleEventsForBackgroundURLSession);
    cls.addMethod(sel::application_didRegisterForRemoteNotificationsWithDeviceToken, &D::didRegisterForRemoteNotifications);
    cls.addMethod(sel::application_didFailToRegisterForRemoteNotificationsWithError, &D::didFailToRegisterForRemoteNotifications);
    cls.addMethod(sel::application_didReceiveRemoteNotification_fetchCompletionHandler, &D::didReceiveRemoteNotification);
    cls.addMethod(sel::application_willContinueUserActivityWithType, &D::willContinueUserActivity);
    cls.addMethod(sel::application_continueUserActivity_restorationHandler, &D::continueUserActivity);
    cls.addMethod(sel::application_didUpdateUserActivity, &D::didUpdateUserActivity);
    cls.addMethod(sel::application_didFailToContinueUserActivityWithType_error, &D::didFailToContinueUserActivity);
    cls.addMethod(sel::application_performActionForShortcutItem_completionHandler, &D::performActionForShortcutItem);
    cls.addMethod(sel::application_performFetchWithCompletionHandler, &D::performFetch);
    cls.addMethod(sel::application_openURL_options, &D::openURL);
    cls.addMethod(sel::application_supportedInterfaceOrientationsForWindow, &D::supportedInterfaceOrientations);
}

using foundation::NSDictionary;

// Delegates to the registry constructor with the process-wide shared registry.
SubscriberDispatcher::SubscriberDispatcher() : SubscriberDispatcher(SubscriberRegistry::shared()) {}

// hooks_ is declared after registry_, so it is initialized after it and can read through it;
// because it is a copy, hooks registered after construction are never asked by this dispatcher.
SubscriberDispatcher::SubscriberDispatcher(std::shared_ptr<SubscriberRegistry> registry)
    : registry_(std::move(registry)), hooks_(registry_->rootViewHooks()) {}

Ref<uikit::UIView> SubscriberDispatcher::rootViewFromHooks(Ref<foundation::NSString> moduleName,
                                                           Ref<NSDictionary> initialProperties,
                                                           Ref<NSDictionary> launchOptions) {
    // A counted reference to this dispatcher, handed to each hook so that a hook can keep it and
    // come back to it later.
    auto self = this->self<SubscriberDispatcher>();
    // Hooks are asked in registration order and the loop stops at the first non-null view; a hook
    // that returns null, as the base class does, passes the question on.
    for (const Ref<RootViewHook>& hook : hooks_) {
        if (auto view = objc::send(hook, sel::rootViewWithDispatcher_moduleName_initialProperties_launchOptions, self,
                                   moduleName, initialProperties, launchOptions)) {
            return view;
        }
    }
    return nullptr;
}

// Same first-non-null rule as the root view; the result is null when no hook supplies a location.
Ref<foundation::NSURL> SubscriberDispatcher::bundleURLFromHooks() {
    auto self = this->self<SubscriberDispatcher>();
    for (const Ref<RootViewHook>& hook : hooks_) {
        if (auto url = objc::send(hook, sel::bundleURLWithDispatcher, self)) return url;
    }
    return nullptr;
}

Ref<uikit::UIViewController> SubscriberDispatcher::rootViewController() {
    auto self = this->self<SubscriberDispatcher>();
    for (const Ref<RootViewHook>& hook : hooks_) {
        if (auto controller = objc::send(hook, sel::rootViewControllerWithDispatcher, self)) return controller;
    }
    // Unlike the other two questions, a miss here yields a newly made controller rather than null,
    // so a caller always gets one.
    return objc::make<uikit::UIViewController>();
}

bool SubscriberDispatcher::willFinishLaunching(ApplicationRef application, Ref<NSDictionary> launchOptions) {
    // Passes true as the fan-out's fallback where didFinishLaunching passes false, so
    // will-finish-launching reports success when no subscriber handles it.
    return fanout::orEvery(subscribers(), sel::application_willFinishLaunchingWithOptions, true, application,
                           launchOptions);
}

bool SubscriberDispatcher::didFinishLaunching(ApplicationRef application, Ref<NSDictionary> launchOptions) {
    return fanout::orEvery(subscribers(), sel::application_didFinishLaunchingWithOptions, false, application,
                           launchOptions);
}

void SubscriberDispatcher::didBecomeActive(ApplicationRef application) {
    // Notification-only events go through every, which returns nothing, so no subscriber's
    // reaction can change what the system sees.
    fanout::every(subscribers(), sel::applicationDidBecomeActive, application);
}

void SubscriberDispatcher::willResignActive(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationWillResignActive, application);
}

void SubscriberDispatcher::didEnterBackground(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationDidEnterBackground, application);
}

void SubscriberDispatcher::willEnterForeground(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationWillEnterForeground, application);
}

void SubscriberDispatcher::willTerminate(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationWillTerminate, application);
}

void SubscriberDispatcher::handleEventsForBackgroundURLSession(ApplicationRef application, Ref<uikit::NSString> identifier,
                                                               uikit::CompletionHandler completionHandler) {
    // The string labels the serial queue on which the fan-out counts answers; the system's
    // completion handler is passed through as given, not wrapped here.
    fanout::countCompletions(subscribers(), sel::application_handleEventsForBackgroundURLSession_completionHandler,
                             "subscriber-dispatcher.background-url-session", completionHandler, application, identifier);
}

void SubscriberDispatcher::didRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSData> deviceToken) {
    fanout::every(subscribers(), sel::application_didRegisterForRemoteNotificationsWithDeviceToken, application,
                  deviceToken);
}

void SubscriberDispatcher::didFailToRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSError> error) {
    fanout::every(subscribers(), sel::application_didFailToRegisterForRemoteNotificationsWithError, application, error);
}

void SubscriberDispatcher::didReceiveRemoteNotification(ApplicationRef application, Ref<NSDictionary> payload,
                                                        uikit::FetchCompletionHandler completionHandler) {
    // Remote-notification delivery and background fetch both use countFetchResults, each with its
    // own label, so their answers are counted on separate queues.
    fanout::countFetchResults(subscribers(), sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
                              "subscriber-dispatcher.remote-notification", completionHandler, application, payload);
}

bool SubscriberDispatcher::willContinueUserActivity(ApplicationRef application, Ref<uikit::NSString> activityType) {
    // Fallback false: continuing an activity of this type is declined unless some subscriber
    // accepts it.
    return fanout::orEvery(subscribers(), sel::application_willContinueUserActivityWithType, false, application,
                           activityType);
}

bool SubscriberDispatcher::continueUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity,
                                                uikit::RestorationHandler restorationHandler) {
    // The boolean is returned at once, while the system's restoration handler goes to the fan-out
    // to be called later with the objects the subscribers give.
    return fanout::gatherRestorables(subscribers(), sel::application_continueUserActivity_restorationHandler,
                                     "subscriber-dispatcher.user-activity", restorationHandler, application, userActivity);
}

void SubscriberDispatcher::didUpdateUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity) {
    fanout::every(subscribers(), sel::application_didUpdateUserActivity, application, userActivity);
}

void SubscriberDispatcher::didFailToContinueUserActivity(ApplicationRef application, Ref<uikit::NSString> activityType,
                                                         Ref<uikit::NSError> error) {
    fanout::every(subscribers(), sel::application_didFailToContinueUserActivityWithType_error, application, activityType,
                  error);
}

void SubscriberDispatcher::performActionForShortcutItem(ApplicationRef application,
                                                        Ref<uikit::UIApplicationShortcutItem> shortcutItem,
                                                        uikit::ShortcutCompletionHandler completionHandler) {
    // Returns void: the answer for a shortcut item reaches the system only through the completion
    // handler.
    fanout::orCompletions(subscribers(), sel::application_performActionForShortcutItem_completionHandler,
                          "subscriber-dispatcher.shortcut-item", completionHandler, application, shortcutItem);
}

void SubscriberDispatcher::performFetch(ApplicationRef application, uikit::FetchCompletionHandler completionHandler) {
    // Only the application goes to subscribers as an argument; their answers come back solely
    // through the completion handler.
    fanout::countFetchResults(subscribers(), sel::application_performFetchWithCompletionHandler,
                              "subscriber-dispatcher.background-fetch", completionHandler, application);
}

bool SubscriberDispatcher::openURL(ApplicationRef application, Ref<uikit::NSURL> url, Ref<NSDictionary> options) {
    // firstTrue stops asking at the first subscriber that answers true, so subscribers later in
    // the list may never see the URL.
    return fanout::firstTrue(subscribers(), sel::application_openURL_options, application, url, options);
}

uikit::UIInterfaceOrientationMask SubscriberDispatcher::supportedInterfaceOrientations(ApplicationRef application,
                                                                                       Ref<uikit::UIWindow> window) {
    // The fallback is the all-orientations mask; with subscribers their masks are ORed, so one
    // subscriber cannot narrow the orientations another allows.
    return fanout::orEvery(subscribers(), sel::application_supportedInterfaceOrientationsForWindow,
                           uikit::UIInterfaceOrientationMaskAll, application, window);
}

}  // namespace modules
