#pragma once

// The subscriber dispatcher: the object to which the delegate wrapper forwards the application events
// its class chain does not implement. Its method table holds nineteen UIApplicationDelegate events
// (not the memory warning, not the older open-URL form), so the delegate offers exactly those. Each
// event reads the registry's subscriber list anew and offers itself, in list order, to the subscribers
// that respond to it:
//
// - the launch: every handler is called, answers ORed, false when none; will-finish-launching the
//   same but true when none handles it; the other boolean events ORed, false when none;
// - open URL: stops at the first subscriber that answers true;
// - continue user activity: every handler is asked, answers ORed; each gets its own restoration
//   handler, and the system's runs once, with every object the subscribers gave, after the last of
//   them has called back; never when no subscriber handles the event;
// - remote-notification registration: every handler;
// - delivery and background fetch: the system's handler is called once, after the last awaited
//   answer, with new data if any answer had new data, else failed if any failed, else no data; at once
//   with no data when no subscriber handles the event;
// - shortcut items: the system's handler gets the OR of the answers once, after the last (false at once
//   when none handles it); background URL sessions: the system's handler runs once after the last
//   answer, at once when none handles it;
// - supported orientations: the OR of the handlers' masks, every orientation when none handles it.
//
// Every subscriber gets the event's own values (URL, options, payload, token, error), which are
// immutable, not a copy of its own. Answers through handlers may come from any thread; each such
// fan-out counts them on a private serial queue of its own. The dispatcher also asks the root-view
// hooks, from the copy of the registered hook list that it takes when it is made.

#include "RootViewHook.h"
#include "SubscriberRegistry.h"

#include "uikit/UIApplicationDelegate.h"
#include "uikit/UIViewController.h"

#include <memory>
#include <vector>

namespace modules {

using objc::Ref;
using uikit::ApplicationRef;

class SubscriberDispatcher : public objc::NSObject {
    OBJC_CLASS(SubscriberDispatcher)

    // Uses the shared registry.
    SubscriberDispatcher();
    explicit SubscriberDispatcher(std::shared_ptr<SubscriberRegistry> registry);

    const std::shared_ptr<SubscriberRegistry>& registry() const { return registry_; }
    const std::vector<Ref<RootViewHook>>& rootViewHooks() const { return hooks_; }

    // The three root-view questions, put to the hooks in list order; the first answer that is not null
    // wins. Without one: no root view, no bundle location, and a new plain view controller.
    Ref<uikit::UIView> rootViewFromHooks(Ref<foundation::NSString> moduleName, Ref<foundation::NSDictionary> initialProperties,
                                         Ref<foundation::NSDictionary> launchOptions);
    Ref<foundation::NSURL> bundleURLFromHooks();
    Ref<uikit::UIViewController> rootViewController();

    // The events.
    bool willFinishLaunching(ApplicationRef application, Ref<uikit::NSDictionary> launchOptions);
    bool didFinishLaunching(ApplicationRef application, Ref<uikit::NSDictionary> launchOptions);
    void didBecomeActive(ApplicationRef application);
    void willResignActive(ApplicationRef application);
    void didEnterBackground(ApplicationRef application);
    void willEnterForeground(ApplicationRef application);
    void willTerminate(ApplicationRef application);
    void handleEventsForBackgroundURLSession(ApplicationRef application, Ref<uikit::NSString> identifier,
                                             uikit::CompletionHandler completionHandler);
    void didRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSData> deviceToken);
    void didFailToRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSError> error);
    void didReceiveRemoteNotification(ApplicationRef application, Ref<uikit::NSDictionary> payload,
                                      uikit::FetchCompletionHandler completionHandler);
    bool willContinueUserActivity(ApplicationRef application, Ref<uikit::NSString> activityType);
    bool continueUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity,
                              uikit::RestorationHandler restorationHandler);
    void didUpdateUserActivity(ApplicationRef application, Ref<uikit::NSUserActivity> userActivity);
    void didFailToContinueUserActivity(ApplicationRef application, Ref<uikit::NSString> activityType,
                                       Ref<uikit::NSError> error);
    void performActionForShortcutItem(ApplicationRef application, Ref<uikit::UIApplicationShortcutItem> shortcutItem,
                                      uikit::ShortcutCompletionHandler completionHandler);
    void performFetch(ApplicationRef application, uikit::FetchCompletionHandler completionHandler);
    bool openURL(ApplicationRef application, Ref<uikit::NSURL> url, Ref<uikit::NSDictionary> options);
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations(ApplicationRef application, Ref<uikit::UIWindow> window);

private:
    std::vector<Ref<AppDelegateSubscriber>> subscribers() const { return registry_->subscribers(); }

    const std::shared_ptr<SubscriberRegistry> registry_;
    const std::vector<Ref<RootViewHook>> hooks_;
};

}  // namespace modules
