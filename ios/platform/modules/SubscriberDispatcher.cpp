#include "SubscriberDispatcher.h"

#include "FanOut.h"

#include "uikit/UIWindow.h"

namespace modules {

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

namespace {

using foundation::NSDictionary;
using Subscriber = Ref<AppDelegateSubscriber>;

}  // namespace

SubscriberDispatcher::SubscriberDispatcher() : SubscriberDispatcher(SubscriberRegistry::shared()) {}

SubscriberDispatcher::SubscriberDispatcher(std::shared_ptr<SubscriberRegistry> registry)
    : registry_(std::move(registry)), hooks_(registry_->rootViewHooks()) {}

Ref<uikit::UIView> SubscriberDispatcher::rootViewFromHooks(Ref<foundation::NSString> moduleName,
                                                           Ref<NSDictionary> initialProperties,
                                                           Ref<NSDictionary> launchOptions) {
    auto self = this->self<SubscriberDispatcher>();
    for (const Ref<RootViewHook>& hook : hooks_) {
        if (auto view = objc::send(hook, sel::rootViewWithDispatcher_moduleName_initialProperties_launchOptions, self,
                                   moduleName, initialProperties, launchOptions)) {
            return view;
        }
    }
    return nullptr;
}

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
    return objc::make<uikit::UIViewController>();
}

bool SubscriberDispatcher::willFinishLaunching(ApplicationRef application, Ref<NSDictionary> launchOptions) {
    const auto& selector = sel::application_willFinishLaunchingWithOptions;
    return fanout::orEvery(subscribers(), selector, true,
                           [&](const Subscriber& s) { return objc::send(s, selector, application, launchOptions); });
}

bool SubscriberDispatcher::didFinishLaunching(ApplicationRef application, Ref<NSDictionary> launchOptions) {
    const auto& selector = sel::application_didFinishLaunchingWithOptions;
    return fanout::orEvery(subscribers(), selector, false,
                           [&](const Subscriber& s) { return objc::send(s, selector, application, launchOptions); });
}

void SubscriberDispatcher::didBecomeActive(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationDidBecomeActive,
                  [&](const Subscriber& s) { objc::send(s, sel::applicationDidBecomeActive, application); });
}

void SubscriberDispatcher::willResignActive(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationWillResignActive,
                  [&](const Subscriber& s) { objc::send(s, sel::applicationWillResignActive, application); });
}

void SubscriberDispatcher::didEnterBackground(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationDidEnterBackground,
                  [&](const Subscriber& s) { objc::send(s, sel::applicationDidEnterBackground, application); });
}

void SubscriberDispatcher::willEnterForeground(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationWillEnterForeground,
                  [&](const Subscriber& s) { objc::send(s, sel::applicationWillEnterForeground, application); });
}

void SubscriberDispatcher::willTerminate(ApplicationRef application) {
    fanout::every(subscribers(), sel::applicationWillTerminate,
                  [&](const Subscriber& s) { objc::send(s, sel::applicationWillTerminate, application); });
}

void SubscriberDispatcher::handleEventsForBackgroundURLSession(ApplicationRef application, Ref<uikit::NSString> identifier,
                                                               uikit::CompletionHandler completionHandler) {
    const auto& selector = sel::application_handleEventsForBackgroundURLSession_completionHandler;
    fanout::countCompletions(subscribers(), selector, "subscriber-dispatcher.background-url-session", completionHandler,
                             [&](const Subscriber& s, uikit::CompletionHandler own) {
                                 objc::send(s, selector, application, identifier, std::move(own));
                             });
}

void SubscriberDispatcher::didRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSData> deviceToken) {
    const auto& selector = sel::application_didRegisterForRemoteNotificationsWithDeviceToken;
    fanout::every(subscribers(), selector, [&](const Subscriber& s) {
        objc::send(s, selector, application, deviceToken);
    });
}

void SubscriberDispatcher::didFailToRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSError> error) {
    const auto& selector = sel::application_didFailToRegisterForRemoteNotificationsWithError;
    fanout::every(subscribers(), selector, [&](const Subscriber& s) { objc::send(s, selector, application, error); });
}

void SubscriberDispatcher::didReceiveRemoteNotification(ApplicationRef application, Ref<NSDictionary> payload,
                                                        uikit::FetchCompletionHandler completionHandler) {
    const auto& selector = sel::application_didReceiveRemoteNotification_fetchCompletionHandler;
    fanout::countFetchResults(subscribers(), selector, "subscriber-dispatcher.remote-notification", completionHandler,
                              [&](const Subscriber& s, uikit::FetchCompletionHandler own) {
                                  objc::send(s, selector, application, payload, std::move(own));
                              });
}

bool SubscriberDispatcher::willContinueUserActivity(ApplicationRef application, Ref<uikit::NSString> activityType) {
    const auto& selector = sel::application_willContinueUserActivityWithType;
    return fanout::orEvery(subscribers(), selector, false,
                           [&](const Subscriber& s) { return objc::send(s, selector, application, activityType); });
}

bool SubscriberDispatcher::continueUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity,
                                                uikit::RestorationHandler restorationHandler) {
    const auto& selector = sel::application_continueUserActivity_restorationHandler;
    return fanout::gatherRestorables(subscribers(), selector, "subscriber-dispatcher.user-activity", restorationHandler,
                                     [&](const Subscriber& s, uikit::RestorationHandler own) {
                                         return objc::send(s, selector, application, userActivity, std::move(own));
                                     });
}

void SubscriberDispatcher::didUpdateUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity) {
    const auto& selector = sel::application_didUpdateUserActivity;
    fanout::every(subscribers(), selector, [&](const Subscriber& s) { objc::send(s, selector, application, userActivity); });
}

void SubscriberDispatcher::didFailToContinueUserActivity(ApplicationRef application, Ref<uikit::NSString> activityType,
                                                         Ref<uikit::NSError> error) {
    const auto& selector = sel::application_didFailToContinueUserActivityWithType_error;
    fanout::every(subscribers(), selector,
                  [&](const Subscriber& s) { objc::send(s, selector, application, activityType, error); });
}

void SubscriberDispatcher::performActionForShortcutItem(ApplicationRef application,
                                                        Ref<uikit::UIApplicationShortcutItem> shortcutItem,
                                                        uikit::ShortcutCompletionHandler completionHandler) {
    const auto& selector = sel::application_performActionForShortcutItem_completionHandler;
    fanout::orCompletions(subscribers(), selector, "subscriber-dispatcher.shortcut-item", completionHandler,
                          [&](const Subscriber& s, uikit::ShortcutCompletionHandler own) {
                              objc::send(s, selector, application, shortcutItem, std::move(own));
                          });
}

void SubscriberDispatcher::performFetch(ApplicationRef application, uikit::FetchCompletionHandler completionHandler) {
    const auto& selector = sel::application_performFetchWithCompletionHandler;
    fanout::countFetchResults(subscribers(), selector, "subscriber-dispatcher.background-fetch", completionHandler,
                              [&](const Subscriber& s, uikit::FetchCompletionHandler own) {
                                  objc::send(s, selector, application, std::move(own));
                              });
}

bool SubscriberDispatcher::openURL(ApplicationRef application, Ref<uikit::NSURL> url, Ref<NSDictionary> options) {
    const auto& selector = sel::application_openURL_options;
    return fanout::firstTrue(subscribers(), selector, [&](const Subscriber& s) {
        return objc::send(s, selector, application, url, options);
    });
}

uikit::UIInterfaceOrientationMask SubscriberDispatcher::supportedInterfaceOrientations(ApplicationRef application,
                                                                                       Ref<uikit::UIWindow> window) {
    const auto& selector = sel::application_supportedInterfaceOrientationsForWindow;
    bool handled = false;
    uikit::UIInterfaceOrientationMask mask = 0;
    fanout::every(subscribers(), selector, [&](const Subscriber& s) {
        handled = true;
        mask |= objc::send(s, selector, application, window);
    });
    return handled ? mask : uikit::UIInterfaceOrientationMaskAll;
}

}  // namespace modules
