#include "LegacySubscriber.h"

#include "FanOut.h"

namespace modules {

OBJC_IMPLEMENT_CLASS(LegacySubscriber, AppDelegateSubscriber) {
    using L = LegacySubscriber;
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &L::didFinishLaunching);
    cls.addMethod(sel::applicationWillEnterForeground, &L::willEnterForeground);
    cls.addMethod(sel::application_openURL_options, &L::openURL);
    cls.addMethod(sel::application_performFetchWithCompletionHandler, &L::performFetch);
    cls.addMethod(sel::application_continueUserActivity_restorationHandler, &L::continueUserActivity);
    cls.addMethod(sel::application_handleEventsForBackgroundURLSession_completionHandler, &L::handleEventsForBackgroundURLSession);
    cls.addMethod(sel::application_didRegisterForRemoteNotificationsWithDeviceToken, &L::didRegisterForRemoteNotifications);
    cls.addMethod(sel::application_didFailToRegisterForRemoteNotificationsWithError, &L::didFailToRegisterForRemoteNotifications);
    cls.addMethod(sel::application_didReceiveRemoteNotification_fetchCompletionHandler, &L::didReceiveRemoteNotification);
}

LegacySubscriber::LegacySubscriber() : LegacySubscriber(LegacyModuleRegistry::shared()) {}

LegacySubscriber::LegacySubscriber(std::shared_ptr<LegacyModuleRegistry> modules) : modules_(std::move(modules)) {}

bool LegacySubscriber::didFinishLaunching(ApplicationRef application, Ref<uikit::NSDictionary> launchOptions) {
    const auto& selector = sel::application_didFinishLaunchingWithOptions;
    return fanout::orEvery(modules_->modules(), selector, false,
                           [&](const objc::id& m) { return objc::send(m, selector, application, launchOptions); });
}

void LegacySubscriber::willEnterForeground(ApplicationRef application) {
    const auto& selector = sel::applicationWillEnterForeground;
    fanout::every(modules_->modules(), selector, [&](const objc::id& m) { objc::send(m, selector, application); });
}

bool LegacySubscriber::openURL(ApplicationRef application, Ref<uikit::NSURL> url, Ref<uikit::NSDictionary> options) {
    const auto& selector = sel::application_openURL_options;
    return fanout::firstTrue(modules_->modules(), selector,
                             [&](const objc::id& m) { return objc::send(m, selector, application, url, options); });
}

void LegacySubscriber::performFetch(ApplicationRef application, uikit::FetchCompletionHandler completionHandler) {
    const auto& selector = sel::application_performFetchWithCompletionHandler;
    fanout::countFetchResults(modules_->modules(), selector, "legacy-subscriber.background-fetch", completionHandler,
                              [&](const objc::id& m, uikit::FetchCompletionHandler own) {
                                  objc::send(m, selector, application, std::move(own));
                              });
}

bool LegacySubscriber::continueUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity,
                                            uikit::RestorationHandler restorationHandler) {
    const auto& selector = sel::application_continueUserActivity_restorationHandler;
    return fanout::gatherRestorables(modules_->modules(), selector, "legacy-subscriber.user-activity", restorationHandler,
                                     [&](const objc::id& m, uikit::RestorationHandler own) {
                                         return objc::send(m, selector, application, userActivity, std::move(own));
                                     });
}

void LegacySubscriber::handleEventsForBackgroundURLSession(ApplicationRef application, Ref<uikit::NSString> identifier,
                                                           uikit::CompletionHandler completionHandler) {
    const auto& selector = sel::application_handleEventsForBackgroundURLSession_completionHandler;
    fanout::countCompletions(modules_->modules(), selector, "legacy-subscriber.background-url-session", completionHandler,
                             [&](const objc::id& m, uikit::CompletionHandler own) {
                                 objc::send(m, selector, application, identifier, std::move(own));
                             });
}

void LegacySubscriber::didRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSData> deviceToken) {
    const auto& selector = sel::application_didRegisterForRemoteNotificationsWithDeviceToken;
    fanout::every(modules_->modules(), selector, [&](const objc::id& m) { objc::send(m, selector, application, deviceToken); });
}

void LegacySubscriber::didFailToRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSError> error) {
    const auto& selector = sel::application_didFailToRegisterForRemoteNotificationsWithError;
    fanout::every(modules_->modules(), selector, [&](const objc::id& m) { objc::send(m, selector, application, error); });
}

void LegacySubscriber::didReceiveRemoteNotification(ApplicationRef application, Ref<uikit::NSDictionary> payload,
                                                    uikit::FetchCompletionHandler completionHandler) {
    const auto& selector = sel::application_didReceiveRemoteNotification_fetchCompletionHandler;
    fanout::countFetchResults(modules_->modules(), selector, "legacy-subscriber.remote-notification", completionHandler,
                              [&](const objc::id& m, uikit::FetchCompletionHandler own) {
                                  objc::send(m, selector, application, payload, std::move(own));
                              });
}

}  // namespace modules
