#pragma once

// A subscriber for tests whose class is made at run time with exactly the events a test names, so it
// handles those and no other. Each event it handles is written to a shared log as "NAME SELECTOR" and
// answered as scripted; what it received and the handlers it was given are kept for the test.
// It also serves as a legacy singleton module, which is any object with delegate selectors.

#include "DelegateEvents.h"

#include "modules/AppDelegateSubscriber.h"

#include "uikit/UIApplicationDelegate.h"
#include "uikit/UIApplication.h"
#include "uikit/UIWindow.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using objc::Ref;

class ScriptedSubscriber : public modules::AppDelegateSubscriber {
    OBJC_CLASS(ScriptedSubscriber)

    // A new subscriber of a new class that handles exactly `events`.
    static Ref<ScriptedSubscriber> make(std::string name, std::vector<const objc::SelectorBase*> events,
                                        std::shared_ptr<EventLog> log);

    std::string name;
    std::shared_ptr<EventLog> log;

    // Answers.
    bool boolAnswer = false;
    uikit::UIInterfaceOrientationMask orientationAnswer = 0;
    // When set, answered through the handler during the call itself.
    std::optional<uikit::UIBackgroundFetchResult> fetchAnswerAtOnce;
    std::optional<Ref<uikit::NSArray>> restorablesAtOnce;
    bool completeAtOnce = false;
    std::optional<bool> shortcutAnswerAtOnce;

    // What it received last.
    objc::id application;
    objc::id launchOptions;
    objc::id token;
    objc::id error;
    objc::id payload;
    objc::id url;
    objc::id options;
    objc::id userActivity;
    objc::id identifier;
    uikit::FetchCompletionHandler fetchHandler;
    uikit::RestorationHandler restorationHandler;
    uikit::CompletionHandler completionHandler;
    uikit::ShortcutCompletionHandler shortcutHandler;

    bool willFinishLaunching(uikit::ApplicationRef app, Ref<uikit::NSDictionary> options);
    bool didFinishLaunching(uikit::ApplicationRef app, Ref<uikit::NSDictionary> options);
    void didBecomeActive(uikit::ApplicationRef app);
    void willResignActive(uikit::ApplicationRef app);
    void didEnterBackground(uikit::ApplicationRef app);
    void willEnterForeground(uikit::ApplicationRef app);
    void willTerminate(uikit::ApplicationRef app);
    void didReceiveMemoryWarning(uikit::ApplicationRef app);
    void handleEventsForBackgroundURLSession(uikit::ApplicationRef app, Ref<uikit::NSString> identifier,
                                             uikit::CompletionHandler handler);
    void didRegister(uikit::ApplicationRef app, Ref<uikit::NSData> token);
    void didFailToRegister(uikit::ApplicationRef app, Ref<uikit::NSError> error);
    void didReceiveRemoteNotification(uikit::ApplicationRef app, Ref<uikit::NSDictionary> payload,
                                      uikit::FetchCompletionHandler handler);
    bool willContinueUserActivity(uikit::ApplicationRef app, Ref<uikit::NSString> type);
    bool continueUserActivity(uikit::ApplicationRef app, Ref<uikit::NSUserActivity> activity,
                              uikit::RestorationHandler handler);
    void didUpdateUserActivity(uikit::ApplicationRef app, Ref<uikit::NSUserActivity> activity);
    void didFailToContinueUserActivity(uikit::ApplicationRef app, Ref<uikit::NSString> type, Ref<uikit::NSError> error);
    void performActionForShortcutItem(uikit::ApplicationRef app, Ref<uikit::UIApplicationShortcutItem> item,
                                      uikit::ShortcutCompletionHandler handler);
    void performFetch(uikit::ApplicationRef app, uikit::FetchCompletionHandler handler);
    bool openURL(uikit::ApplicationRef app, Ref<uikit::NSURL> url, Ref<uikit::NSDictionary> options);
    bool openURLFromSource(uikit::ApplicationRef app, Ref<uikit::NSURL> url, Ref<uikit::NSString> source, objc::id annotation);
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations(uikit::ApplicationRef app, Ref<uikit::UIWindow> window);

private:
    void note(std::string_view selector);
};

// Every application-event selector of UIApplicationDelegate, the two the dispatcher leaves out included.
const std::vector<const objc::SelectorBase*>& allDelegateSelectors();
