#pragma once

// The legacy subscriber: the first registered subscriber, which passes application events on to the
// legacy singleton modules that handle them (highest priority first, the registry read anew at each
// event). It handles exactly nine events:
//
// - the launch: every handling module is called, answers ORed;
// - will-enter-foreground and the two registration events: every handling module;
// - open URL: stops at the first module that answers true, else false;
// - continue user activity: every handling module is asked, answers ORed, and this subscriber's
//   restoration handler runs once with the objects of all, after the last; with no handling module it
//   answers false and never calls it;
// - delivery and background fetch: this subscriber answers once, after the last module's answer, with
//   new data if any had new data, else failed if any failed, else no data (so a value other than the
//   three becomes no data); at once with no data when no module handles the event;
// - background URL sessions: this subscriber's handler runs once after the last module's, at once when
//   no module handles the event.

#include "AppDelegateSubscriber.h"
#include "LegacyModuleRegistry.h"

#include "uikit/UIApplicationDelegate.h"

#include <memory>

namespace modules {

using objc::Ref;
using uikit::ApplicationRef;

class LegacySubscriber : public AppDelegateSubscriber {
    OBJC_CLASS(LegacySubscriber)

    // Uses the shared legacy-module registry.
    LegacySubscriber();
    explicit LegacySubscriber(std::shared_ptr<LegacyModuleRegistry> modules);

    bool didFinishLaunching(ApplicationRef application, Ref<uikit::NSDictionary> launchOptions);
    void willEnterForeground(ApplicationRef application);
    bool openURL(ApplicationRef application, Ref<uikit::NSURL> url, Ref<uikit::NSDictionary> options);
    void performFetch(ApplicationRef application, uikit::FetchCompletionHandler completionHandler);
    bool continueUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity,
                              uikit::RestorationHandler restorationHandler);
    void handleEventsForBackgroundURLSession(ApplicationRef application, Ref<uikit::NSString> identifier,
                                             uikit::CompletionHandler completionHandler);
    void didRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSData> deviceToken);
    void didFailToRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSError> error);
    void didReceiveRemoteNotification(ApplicationRef application, Ref<uikit::NSDictionary> payload,
                                      uikit::FetchCompletionHandler completionHandler);

private:
    const std::shared_ptr<LegacyModuleRegistry> modules_;
};

}  // namespace modules
