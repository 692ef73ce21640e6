/*
 * Adapts nine application-delegate events to the legacy modules. Each method reads the registry's
 * current modules and hands them, with the event's selector, to a fanout helper that decides how
 * the answers combine. The method table registered here maps each selector to its method.
 */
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

// Delegates to the other constructor, so objc::make<LegacySubscriber>() with no arguments uses the
// process-wide registry.
LegacySubscriber::LegacySubscriber() : LegacySubscriber(LegacyModuleRegistry::shared()) {}

LegacySubscriber::LegacySubscriber(std::shared_ptr<LegacyModuleRegistry> modules) : modules_(std::move(modules)) {}

bool LegacySubscriber::didFinishLaunching(ApplicationRef application, Ref<uikit::NSDictionary> launchOptions) {
    // orEvery keeps calling handling modules even after one answers true; with no handling module
    // the launch answers false.
    return fanout::orEvery(modules_->modules(), sel::application_didFinishLaunchingWithOptions, false, application,
                           launchOptions);
}

void LegacySubscriber::willEnterForeground(ApplicationRef application) {
    fanout::every(modules_->modules(), sel::applicationWillEnterForeground, application);
}

bool LegacySubscriber::openURL(ApplicationRef application, Ref<uikit::NSURL> url, Ref<uikit::NSDictionary> options) {
    // Later modules are not asked once one answers true, so priority order decides which module
    // takes the URL.
    return fanout::firstTrue(modules_->modules(), sel::application_openURL_options, application, url, options);
}

void LegacySubscriber::performFetch(ApplicationRef application, uikit::FetchCompletionHandler completionHandler) {
    // The label names this fan-out's pending answers. The application leads each module's
    // arguments, and each module receives its own fetch handler in place of the caller's.
    fanout::countFetchResults(modules_->modules(), sel::application_performFetchWithCompletionHandler,
                              "legacy-subscriber.background-fetch", completionHandler, application);
}

bool LegacySubscriber::continueUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity,
                                            uikit::RestorationHandler restorationHandler) {
    // If two modules answer false and true, this returns true, and the restoration handler gets
    // both modules' objects once both have answered.
    return fanout::gatherRestorables(modules_->modules(), sel::application_continueUserActivity_restorationHandler,
                                     "legacy-subscriber.user-activity", restorationHandler, application, userActivity);
}

void LegacySubscriber::handleEventsForBackgroundURLSession(ApplicationRef application, Ref<uikit::NSString> identifier,
                                                           uikit::CompletionHandler completionHandler) {
    // Each handling module gets the application, the identifier and a fresh handler; the caller's
    // handler runs after the last of those has been called.
    fanout::countCompletions(modules_->modules(), sel::application_handleEventsForBackgroundURLSession_completionHandler,
                             "legacy-subscriber.background-url-session", completionHandler, application, identifier);
}

void LegacySubscriber::didRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSData> deviceToken) {
    // Nothing is combined here; every responding module receives the token.
    fanout::every(modules_->modules(), sel::application_didRegisterForRemoteNotificationsWithDeviceToken, application,
                  deviceToken);
}

void LegacySubscriber::didFailToRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSError> error) {
    fanout::every(modules_->modules(), sel::application_didFailToRegisterForRemoteNotificationsWithError, application,
                  error);
}

void LegacySubscriber::didReceiveRemoteNotification(ApplicationRef application, Ref<uikit::NSDictionary> payload,
                                                    uikit::FetchCompletionHandler completionHandler) {
    // Uses the same tally as background fetch, so answers of new data, failed and no data give new
    // data.
    fanout::countFetchResults(modules_->modules(), sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
                              "legacy-subscriber.remote-notification", completionHandler, application, payload);
}

}  // namespace modules
