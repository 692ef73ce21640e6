// UIApplicationMain over a scripted OS event stream: the application and its delegate, the launch, every
// event of the stream reaching the delegate, the transcript, completion handlers, bad lines and the end
// of the stream.

#include "uikit/UIApplication.h"
#include "uikit/UIApplicationDelegate.h"
#include "uikit/UIApplicationMain.h"
#include "uikit/UIScreen.h"
#include "uikit/UIWindow.h"

#include "foundation/DispatchQueue.h"
#include "objc/NSException.h"
#include "objc/Send.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace uikit;
using foundation::DispatchQueue;

namespace {

// What the recording delegate answers and does with the handlers it gets; reset by each test.
struct Script {
    bool willFinish = true;
    bool didFinish = true;
    bool openURL = true;
    bool continueActivity = true;
    bool willContinue = false;
    UIInterfaceOrientationMask orientations = UIInterfaceOrientationMaskPortrait;
    std::function<void()> onDidFinishLaunching;
    std::function<void(FetchCompletionHandler)> onRemoteNotification;
    std::function<void(FetchCompletionHandler)> onPerformFetch;
    std::function<void(RestorationHandler)> onContinue;
    std::function<void(CompletionHandler)> onBackgroundSession;
    std::function<void(ShortcutCompletionHandler)> onShortcut;
};
Script script;
std::vector<std::string> calls;  // what reached the delegate, in order; main thread only
int instances = 0;

std::string describe(const objc::id& object) { return object ? object->description() : "nil"; }

// A delegate that implements every application event and records what it receives.
class RecordingDelegate : public UIResponder {
    OBJC_CLASS(RecordingDelegate)

    RecordingDelegate() { ++instances; }

    void record(const ApplicationRef& application, std::string call) {
        if (application != UIApplication::sharedApplication()) call += " (not the shared application)";
        if (!DispatchQueue::isMainThread()) call += " (not on the main thread)";
        calls.push_back(std::move(call));
    }

    bool willFinishLaunching(ApplicationRef app, Ref<NSDictionary> options) {
        record(app, "willFinishLaunching " + describe(options));
        return script.willFinish;
    }
    bool didFinishLaunching(ApplicationRef app, Ref<NSDictionary> options) {
        record(app, "didFinishLaunching " + describe(options));
        if (script.onDidFinishLaunching) script.onDidFinishLaunching();
        return script.didFinish;
    }
    void becomeActive(ApplicationRef app) { record(app, "becomeActive"); }
    void resignActive(ApplicationRef app) { record(app, "resignActive"); }
    void enterBackground(ApplicationRef app) { record(app, "enterBackground"); }
    void enterForeground(ApplicationRef app) { record(app, "enterForeground"); }
    void terminate(ApplicationRef app) { record(app, "terminate"); }
    void memoryWarning(ApplicationRef app) { record(app, "memoryWarning"); }
    bool openURL(ApplicationRef app, Ref<NSURL> url, Ref<NSDictionary> options) {
        record(app, "openURL " + url->absoluteString() + " " + describe(options));
        return script.openURL;
    }
    bool continueUserActivity(ApplicationRef app, Ref<NSUserActivity> activity, RestorationHandler handler) {
        record(app, "continueUserActivity " + activity->activityType() + " " + describe(activity->webpageURL()));
        if (script.onContinue) script.onContinue(handler);
        return script.continueActivity;
    }
    bool willContinue(ApplicationRef app, Ref<NSString> type) {
        record(app, "willContinueUserActivity " + type->str());
        return script.willContinue;
    }
    void didUpdate(ApplicationRef app, Ref<NSUserActivity> activity) {
        record(app, "didUpdateUserActivity " + activity->activityType());
    }
    void didFailToContinue(ApplicationRef app, Ref<NSString> type, Ref<NSError> error) {
        record(app, "didFailToContinueUserActivity " + type->str() + " " + describe(error));
    }
    void registered(ApplicationRef app, Ref<NSData> token) { record(app, "registerDeviceToken " + token->hexString()); }
    void registrationFailed(ApplicationRef app, Ref<NSError> error) {
        record(app, "registerDeviceTokenFailed " + describe(error));
    }
    void remoteNotification(ApplicationRef app, Ref<NSDictionary> payload, FetchCompletionHandler handler) {
        record(app, "remoteNotification " + describe(payload));
        if (script.onRemoteNotification) script.onRemoteNotification(handler);
    }
    void performFetch(ApplicationRef app, FetchCompletionHandler handler) {
        record(app, "performFetch");
        if (script.onPerformFetch) script.onPerformFetch(handler);
    }
    void backgroundSession(ApplicationRef app, Ref<NSString> identifier, CompletionHandler handler) {
        record(app, "backgroundURLSession " + identifier->str());
        if (script.onBackgroundSession) script.onBackgroundSession(handler);
    }
    void shortcut(ApplicationRef app, Ref<UIApplicationShortcutItem> item, ShortcutCompletionHandler handler) {
        record(app, "shortcutItem " + item->type());
        if (script.onShortcut) script.onShortcut(handler);
    }
    UIInterfaceOrientationMask orientations(ApplicationRef app, Ref<UIWindow> window) {
        record(app, std::string("supportedInterfaceOrientations ") + (window ? "key window" : "no window"));
        return script.orientations;
    }
};

OBJC_IMPLEMENT_CLASS(RecordingDelegate, UIResponder) {
    using D = RecordingDelegate;
    cls.addMethod(sel::application_willFinishLaunchingWithOptions, &D::willFinishLaunching);
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &D::didFinishLaunching);
    cls.addMethod(sel::applicationDidBecomeActive, &D::becomeActive);
    cls.addMethod(sel::applicationWillResignActive, &D::resignActive);
    cls.addMethod(sel::applicationDidEnterBackground, &D::enterBackground);
    cls.addMethod(sel::applicationWillEnterForeground, &D::enterForeground);
    cls.addMethod(sel::applicationWillTerminate, &D::terminate);
    cls.addMethod(sel::applicationDidReceiveMemoryWarning, &D::memoryWarning);
    cls.addMethod(sel::application_openURL_options, &D::openURL);
    cls.addMethod(sel::application_continueUserActivity_restorationHandler, &D::continueUserActivity);
    cls.addMethod(sel::application_willContinueUserActivityWithType, &D::willContinue);
    cls.addMethod(sel::application_didUpdateUserActivity, &D::didUpdate);
    cls.addMethod(sel::application_didFailToContinueUserActivityWithType_error, &D::didFailToContinue);
    cls.addMethod(sel::application_didRegisterForRemoteNotificationsWithDeviceToken, &D::registered);
    cls.addMethod(sel::application_didFailToRegisterForRemoteNotificationsWithError, &D::registrationFailed);
    cls.addMethod(sel::application_didReceiveRemoteNotification_fetchCompletionHandler, &D::remoteNotification);
    cls.addMethod(sel::application_performFetchWithCompletionHandler, &D::performFetch);
    cls.addMethod(sel::application_handleEventsForBackgroundURLSession_completionHandler, &D::backgroundSession);
    cls.addMethod(sel::application_performActionForShortcutItem_completionHandler, &D::shortcut);
    cls.addMethod(sel::application_supportedInterfaceOrientationsForWindow, &D::orientations);
}

// A delegate that implements nothing, as UIKit sees it.
class SilentDelegate : public UIResponder {
    OBJC_CLASS(SilentDelegate)
};
OBJC_IMPLEMENT_CLASS(SilentDelegate, UIResponder) {}

// A delegate that has no methods of its own but takes the events that a helper object handles, by
// answering respondsToSelector: and forwardingTargetForSelector: for it.
class ForwardingDelegate : public UIResponder {
    OBJC_CLASS(ForwardingDelegate)

    ForwardingDelegate() : target_(objc::make<RecordingDelegate>()) {}
    bool respondsToSelector(objc::SEL selector) {
        return objc::sendSuper(*this, class_(), sel::respondsToSelector, selector) ||
               (selector && *selector == sel::application_openURL_options);
    }
    objc::id forwardingTargetForSelector(objc::SEL selector) {
        return selector && *selector == sel::application_openURL_options ? objc::id(target_) : nullptr;
    }

private:
    Ref<RecordingDelegate> target_;
};
OBJC_IMPLEMENT_CLASS(ForwardingDelegate, UIResponder) {
    cls.addMethod(sel::respondsToSelector, &ForwardingDelegate::respondsToSelector);
    cls.addMethod(sel::forwardingTargetForSelector, &ForwardingDelegate::forwardingTargetForSelector);
}

// An application subclass to be named as the principal class.
class TestApplication : public UIApplication {
    OBJC_CLASS(TestApplication)
};
OBJC_IMPLEMENT_CLASS(TestApplication, UIApplication) {}

struct MainRun {
    int status;
    std::string transcript;
};

MainRun runMain(const std::string& events, const char* delegateClass = "RecordingDelegate", int argc = 0,
            char** argv = nullptr, const char* principalClass = nullptr) {
    std::istringstream in(events);
    std::ostringstream out;
    int status = UIApplicationMainWithStreams(argc, argv, principalClass ? NSString::with(principalClass) : nullptr,
                                              delegateClass ? NSString::with(delegateClass) : nullptr, in, out);
    return {status, out.str()};
}

std::string lines(std::initializer_list<const char*> items) {
    std::string out;
    for (const char* item : items) out += std::string(item) + "\n";
    return out;
}

class UIApplicationMainTest : public testing::Test {
protected:
    void SetUp() override {
        script = Script{};
        calls.clear();
        instances = 0;
        setReloadCommandHandler(nullptr);
    }
    void TearDown() override { setReloadCommandHandler(nullptr); }
};

TEST_F(UIApplicationMainTest, MakesTheApplicationAndOneDelegateByNameAndPassesTheArgumentsOn) {
    char arg0[] = "/path/to/Tarnwick";
    char arg1[] = "--unused";
    char arg2[] = "";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    MainRun run = runMain("", "RecordingDelegate", 3, argv);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(UIApplicationArgc(), 3);
    EXPECT_EQ(UIApplicationArgv(), argv);
    EXPECT_STREQ(UIApplicationArgv()[1], "--unused");

    auto application = UIApplication::sharedApplication();
    ASSERT_TRUE(application);
    EXPECT_EQ(&application->cls(), &UIApplication::class_());
    EXPECT_EQ(&application->delegate()->cls(), &RecordingDelegate::class_());
    EXPECT_EQ(instances, 1);

    // Each run starts anew: a new application with a new delegate.
    runMain("");
    EXPECT_NE(UIApplication::sharedApplication(), application);
    EXPECT_EQ(instances, 2);
}

TEST_F(UIApplicationMainTest, NamedPrincipalClassMustBeAnApplication) {
    runMain("", "RecordingDelegate", 0, nullptr, "TestApplication");
    EXPECT_EQ(&UIApplication::sharedApplication()->cls(), &TestApplication::class_());

    try {
        runMain("", "RecordingDelegate", 0, nullptr, "RecordingDelegate");
        FAIL() << "a principal class that is not an application was accepted";
    } catch (const objc::NSException& e) {
        EXPECT_EQ(e.name(), objc::NSInvalidArgumentException);
        EXPECT_EQ(e.reason(), "The principal class RecordingDelegate is not a UIApplication.");
    }
}

TEST_F(UIApplicationMainTest, UnknownDelegateClassRaises) {
    try {
        runMain("", "NoSuchDelegate");
        FAIL() << "an unknown delegate class was accepted";
    } catch (const objc::NSException& e) {
        EXPECT_EQ(e.name(), objc::NSInvalidArgumentException);
        EXPECT_EQ(e.reason(),
                  "Unable to instantiate the UIApplication delegate instance. No class named NoSuchDelegate is loaded.");
    }
}

TEST_F(UIApplicationMainTest, EndOfAnEmptyStreamLaunchesAndTerminates) {
    MainRun run = runMain("");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.transcript, lines({"os: willFinishLaunching -> true", "os: didFinishLaunching -> true",
                                     "os: becomeActive -> done", "os: resignActive -> done",
                                     "os: enterBackground -> done", "os: terminate -> done"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"willFinishLaunching nil", "didFinishLaunching nil", "becomeActive",
                                               "resignActive", "enterBackground", "terminate"}));
}

TEST_F(UIApplicationMainTest, EveryEventOfTheStreamReachesTheDelegate) {
    script.willFinish = false;
    script.openURL = false;
    script.willContinue = true;
    script.onDidFinishLaunching = [] {
        // A key window, for the orientation question.
        auto window = objc::make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        UIApplication::sharedApplication()->registerForRemoteNotifications();
    };
    script.onContinue = [](RestorationHandler handler) {
        (*handler)(NSArray::withObjects({NSString::with("a"), NSString::with("b")}));
    };
    script.onRemoteNotification = [](FetchCompletionHandler handler) {
        (*handler)(UIBackgroundFetchResultNoData);
        (*handler)(UIBackgroundFetchResultNewData);
    };
    // Called from the main queue after the event, before the next line is read.
    script.onPerformFetch = [](FetchCompletionHandler handler) {
        DispatchQueue::main().async([handler] { (*handler)(UIBackgroundFetchResultFailed); });
    };
    // Called from another thread, which the run loop waits for. The thread first waits for the main
    // queue, which runs only once the event has been answered, so the order of the two lines is fixed.
    auto sessionQueue = DispatchQueue::makeSerial("session", foundation::QualityOfService::Utility);
    script.onBackgroundSession = [sessionQueue](CompletionHandler handler) {
        sessionQueue->async([handler] {
            DispatchQueue::main().sync([] {});
            (*handler)();
        });
    };
    script.onShortcut = [](ShortcutCompletionHandler handler) { (*handler)(true); };

    MainRun run = runMain(
        R"({"event":"launch","options":{"url":"tarnwick://start"}})"
        "\n"
        R"({"event":"openURL","url":"tarnwick://a?b=1","options":{"source":"x"}})"
        "\n"
        R"({"event":"continueUserActivity","type":"NSUserActivityTypeBrowsingWeb","webpageURL":"https://t.example/p"})"
        "\n"
        R"({"event":"willContinueUserActivity","type":"T"})"
        "\n"
        R"({"event":"didUpdateUserActivity","type":"T"})"
        "\n"
        R"({"event":"didFailToContinueUserActivity","type":"T","error":{"domain":"D","code":4,"description":"gone"}})"
        "\n"
        R"({"event":"registerDeviceToken","token":"0a0B"})"
        "\n"
        R"({"event":"registerDeviceTokenFailed","error":{"domain":"D","code":5,"description":"no"}})"
        "\n"
        R"({"event":"remoteNotification","payload":{"k":"v"}})"
        "\n"
        R"({"event":"performFetch"})"
        "\n"
        R"({"event":"backgroundURLSession","identifier":"s1"})"
        "\n"
        R"({"event":"shortcutItem","type":"compose"})"
        "\n"
        R"({"event":"supportedInterfaceOrientations"})"
        "\n"
        R"({"event":"resignActive"})"
        "\n"
        R"({"event":"enterBackground"})"
        "\n"
        R"({"event":"memoryWarning"})"
        "\n"
        R"({"event":"enterForeground"})"
        "\n"
        R"({"event":"becomeActive"})"
        "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.transcript,
              lines({
                  "os: willFinishLaunching -> false",
                  "os: registerForRemoteNotifications requested",
                  "os: didFinishLaunching -> true",
                  "os: becomeActive -> done",
                  "os: openURL -> false",
                  "os: continueUserActivity restoration 2",
                  "os: continueUserActivity -> true",
                  "os: willContinueUserActivity -> true",
                  "os: didUpdateUserActivity -> done",
                  "os: didFailToContinueUserActivity -> done",
                  "os: registerDeviceToken -> done",
                  "os: registerDeviceTokenFailed -> done",
                  "os: remoteNotification completion 1",
                  "os: remoteNotification completion called again",
                  "os: remoteNotification -> done",
                  "os: performFetch -> done",
                  "os: performFetch completion 2",
                  "os: backgroundURLSession -> done",
                  "os: backgroundURLSession completion done",
                  "os: shortcutItem completion true",
                  "os: shortcutItem -> done",
                  "os: supportedInterfaceOrientations -> 2",
                  "os: resignActive -> done",
                  "os: enterBackground -> done",
                  "os: memoryWarning -> done",
                  "os: enterForeground -> done",
                  "os: becomeActive -> done",
                  "os: resignActive -> done",
                  "os: enterBackground -> done",
                  "os: terminate -> done",
              }));
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "willFinishLaunching {UIApplicationLaunchOptionsURLKey = tarnwick://start}",
                         "didFinishLaunching {UIApplicationLaunchOptionsURLKey = tarnwick://start}",
                         "becomeActive",
                         "openURL tarnwick://a?b=1 {source = x}",
                         "continueUserActivity NSUserActivityTypeBrowsingWeb https://t.example/p",
                         "willContinueUserActivity T",
                         "didUpdateUserActivity T",
                         "didFailToContinueUserActivity T Error Domain=D Code=4 \"gone\"",
                         "registerDeviceToken 0a0b",
                         "registerDeviceTokenFailed Error Domain=D Code=5 \"no\"",
                         "remoteNotification {k = v}",
                         "performFetch",
                         "backgroundURLSession s1",
                         "shortcutItem compose",
                         "supportedInterfaceOrientations key window",
                         "resignActive",
                         "enterBackground",
                         "memoryWarning",
                         "enterForeground",
                         "becomeActive",
                         "resignActive",
                         "enterBackground",
                         "terminate",
                     }));
}

TEST_F(UIApplicationMainTest, UnansweredHandlersAreReportedAtTermination) {
    // The delegate keeps the handlers and never calls them.
    RestorationHandler keptRestoration;
    FetchCompletionHandler keptCompletion;
    ShortcutCompletionHandler keptShortcut;
    script.onContinue = [&](RestorationHandler handler) { keptRestoration = handler; };
    script.onRemoteNotification = [&](FetchCompletionHandler handler) { keptCompletion = handler; };
    script.onShortcut = [&](ShortcutCompletionHandler handler) { keptShortcut = handler; };
    script.onPerformFetch = [](FetchCompletionHandler handler) { (*handler)(UIBackgroundFetchResultNoData); };
    MainRun run = runMain(R"({"event":"continueUserActivity","type":"T"})"
                      "\n"
                      R"({"event":"remoteNotification","payload":{}})"
                      "\n"
                      R"({"event":"performFetch"})"
                      "\n"
                      R"({"event":"shortcutItem","type":"s"})"
                      "\n");
    EXPECT_EQ(run.transcript, lines({
                                  "os: willFinishLaunching -> true",
                                  "os: didFinishLaunching -> true",
                                  "os: becomeActive -> done",
                                  "os: continueUserActivity -> true",
                                  "os: remoteNotification -> done",
                                  "os: performFetch completion 1",
                                  "os: performFetch -> done",
                                  "os: shortcutItem -> done",
                                  "os: resignActive -> done",
                                  "os: enterBackground -> done",
                                  "os: terminate -> done",
                                  "os: continueUserActivity restoration never called",
                                  "os: remoteNotification completion never called",
                                  "os: shortcutItem completion never called",
                              }));
    // A handler called after the application has terminated writes nothing.
    testing::internal::CaptureStdout();
    (*keptCompletion)(UIBackgroundFetchResultNoData);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(UIApplicationMainTest, ARestorationHandlerCalledWithoutObjectsCountsNone) {
    script.onContinue = [](RestorationHandler handler) {
        (*handler)(nullptr);
        (*handler)(NSArray::withObjects({}));
    };
    MainRun run = runMain(R"({"event":"continueUserActivity","type":"T"})");
    EXPECT_NE(run.transcript.find("os: continueUserActivity restoration 0\n"
                                  "os: continueUserActivity restoration called again\n"
                                  "os: continueUserActivity -> true\n"),
              std::string::npos)
        << run.transcript;
}

TEST_F(UIApplicationMainTest, AHandlerCalledFromManyThreadsAtOnceAnswersOnce) {
    script.onRemoteNotification = [](FetchCompletionHandler handler) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) threads.emplace_back([handler] { (*handler)(UIBackgroundFetchResultNewData); });
        for (auto& thread : threads) thread.join();
    };
    MainRun run = runMain(R"({"event":"remoteNotification","payload":{}})");
    std::istringstream transcript(run.transcript);
    int first = 0, again = 0, other = 0;
    for (std::string line; std::getline(transcript, line);) {
        if (line == "os: remoteNotification completion 0") ++first;
        else if (line == "os: remoteNotification completion called again") ++again;
        else if (line.find("completion") != std::string::npos) ++other;
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(again, 7);
    EXPECT_EQ(other, 0) << run.transcript;
}

TEST_F(UIApplicationMainTest, EventsTheDelegateDoesNotRespondToAreNotOffered) {
    bool reloaded = false;
    MainRun run = runMain(
        R"({"event":"openURL","url":"tarnwick://a"})"
        "\n"
        R"({"event":"continueUserActivity","type":"T"})"
        "\n"
        R"({"event":"remoteNotification","payload":{}})"
        "\n"
        R"({"event":"performFetch"})"
        "\n"
        R"({"event":"backgroundURLSession","identifier":"s"})"
        "\n"
        R"({"event":"shortcutItem","type":"s"})"
        "\n"
        R"({"event":"supportedInterfaceOrientations"})"
        "\n"
        R"({"event":"memoryWarning"})"
        "\n"
        R"({"event":"reload"})"
        "\n",
        "SilentDelegate");
    EXPECT_FALSE(reloaded);
    // Not offered means not sent, so no handler exists to be reported as never called.
    EXPECT_EQ(run.transcript, lines({
                                  "os: willFinishLaunching -> not offered",
                                  "os: didFinishLaunching -> not offered",
                                  "os: becomeActive -> not offered",
                                  "os: openURL -> not offered",
                                  "os: continueUserActivity -> not offered",
                                  "os: remoteNotification -> not offered",
                                  "os: performFetch -> not offered",
                                  "os: backgroundURLSession -> not offered",
                                  "os: shortcutItem -> not offered",
                                  "os: supportedInterfaceOrientations -> not offered",
                                  "os: memoryWarning -> not offered",
                                  "os: reload -> not offered",
                                  "os: resignActive -> not offered",
                                  "os: enterBackground -> not offered",
                                  "os: terminate -> not offered",
                              }));
}

TEST_F(UIApplicationMainTest, RespondsToSelectorDecidesAndAForwardedEventReachesItsTarget) {
    MainRun run = runMain(R"({"event":"openURL","url":"tarnwick://a"})"
                      "\n"
                      R"({"event":"performFetch"})",
                      "ForwardingDelegate");
    EXPECT_NE(run.transcript.find("os: openURL -> true\nos: performFetch -> not offered\n"), std::string::npos)
        << run.transcript;
    EXPECT_EQ(calls, (std::vector<std::string>{"openURL tarnwick://a {}"}));
}

TEST_F(UIApplicationMainTest, ReloadGoesToTheInstalledHandler) {
    int reloads = 0;
    setReloadCommandHandler([&] { ++reloads; });
    MainRun run = runMain(R"({"event":"reload"})"
                      "\n"
                      R"({"event":"reload"})");
    EXPECT_EQ(reloads, 2);
    EXPECT_NE(run.transcript.find("os: reload -> done\nos: reload -> done\n"), std::string::npos) << run.transcript;
}

TEST_F(UIApplicationMainTest, BadLinesAreReportedAndTheStreamGoesOn) {
    MainRun run = runMain(
        "not json\n"
        "\n"
        "   \t\n"
        R"({"event":"openURL","url":"nope"})"
        "\n"
        R"({"event":"launch","options":{"url":"tarnwick://late"}})"
        "\n"
        R"({"event":"beam"})"
        "\n"
        R"({"event":"openURL","url":"tarnwick://still"})"
        "\n"
        R"({"url":"tarnwick://x"})"
        "\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.transcript, lines({
                                  "os: willFinishLaunching -> true",
                                  "os: didFinishLaunching -> true",
                                  "os: becomeActive -> done",
                                  "os: error line 1: not JSON (syntax error at column 2)",
                                  "os: error line 2: empty line",
                                  "os: error line 3: empty line",
                                  "os: error line 4: \"url\" is not a valid absolute URL: \"nope\"",
                                  "os: error line 5: \"launch\" is allowed only as the first line",
                                  "os: error line 6: unknown event \"beam\"",
                                  "os: openURL -> true",
                                  "os: error line 8: no \"event\"",
                                  "os: resignActive -> done",
                                  "os: enterBackground -> done",
                                  "os: terminate -> done",
                              }));
    EXPECT_EQ(calls[0], "willFinishLaunching nil");
    EXPECT_EQ(calls[3], "openURL tarnwick://still {}");
}

TEST_F(UIApplicationMainTest, LaunchTakesItsOptionsFromTheFirstLineOnly) {
    struct Case {
        const char* events;
        const char* launchOptions;
        const char* firstTranscriptLine;  // after becomeActive, or before willFinishLaunching when it reports the launch line
    };
    const Case cases[] = {
        {R"({"event":"launch"})", "nil", nullptr},
        {R"({"event":"launch","options":{}})", "{}", nullptr},
        {R"({"event":"launch","options":{"userActivity":{"type":"T"},"extra":[1]}})",
         "{UIApplicationLaunchOptionsUserActivityDictionaryKey = {UIApplicationLaunchOptionsUserActivityKey = "
         "<NSUserActivity: *>; UIApplicationLaunchOptionsUserActivityTypeKey = T}; extra = (1)}",
         nullptr},
        // A blank first line is a bad line like any other: the launch has no options.
        {"\n{\"event\":\"launch\",\"options\":{\"url\":\"tarnwick://x\"}}", "nil", "os: error line 1: empty line"},
        // A bad launch line is reported, and the application launches without options.
        {R"({"event":"launch","options":{"url":"bad"}})", "nil",
         "os: error line 1: \"options.url\" is not a valid absolute URL: \"bad\""},
        // Any other first line is handled after a launch without options.
        {R"({"event":"memoryWarning"})", "nil", "os: memoryWarning -> done"},
    };
    for (const Case& c : cases) {
        SetUp();
        MainRun run = runMain(c.events);
        ASSERT_GE(calls.size(), 2u) << c.events;
        std::string options = calls[0].substr(std::string("willFinishLaunching ").size());
        // The activity's address differs from run to run.
        if (auto at = options.find("<NSUserActivity: "); at != std::string::npos) {
            options.replace(at, options.find('>', at) - at + 1, "<NSUserActivity: *>");
        }
        EXPECT_EQ(options, c.launchOptions) << c.events;
        EXPECT_EQ(calls[1], "didFinishLaunching " + calls[0].substr(std::string("willFinishLaunching ").size()));
        std::string expected = lines({"os: willFinishLaunching -> true", "os: didFinishLaunching -> true",
                                      "os: becomeActive -> done"});
        if (c.firstTranscriptLine && std::string_view(c.firstTranscriptLine).find("\"options.") != std::string_view::npos) {
            expected = std::string(c.firstTranscriptLine) + "\n" + expected;
        } else if (c.firstTranscriptLine) {
            expected += std::string(c.firstTranscriptLine) + "\n";
        }
        EXPECT_EQ(run.transcript.substr(0, expected.size()), expected) << c.events;
        // The launch carries its options only: no open-URL or continuation event follows.
        for (const auto& call : calls) EXPECT_EQ(call.find("openURL"), std::string::npos) << c.events;
    }
}

TEST_F(UIApplicationMainTest, WithoutADelegateClassNothingIsOffered) {
    MainRun run = runMain("", nullptr);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.transcript.find("-> done"), std::string::npos);
    EXPECT_NE(run.transcript.find("os: willFinishLaunching -> not offered\n"), std::string::npos);
}

using UIApplicationMainDeathTest = UIApplicationMainTest;

TEST_F(UIApplicationMainDeathTest, AnUncaughtExceptionEndsTheProcessWithItsNameAndReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // As out of main: nothing catches the exception.
    EXPECT_DEATH([]() noexcept { runMain("", "NoSuchDelegate"); }(),
                 "\\*\\*\\* Terminating app due to uncaught exception 'NSInvalidArgumentException', reason: "
                 "'Unable to instantiate the UIApplication delegate instance\\. No class named NoSuchDelegate is "
                 "loaded\\.'");
}

}  // namespace
