// AppDelegate under the analytics client's application-delegate proxy: the shell's link handlers still
// run once per event with the same answers, only the client's own background sessions stop at the proxy, the
// remote-notification events are untouched, and the switches that keep the proxy out.

#include "ShellFixture.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSBundle.h"
#include "objc/Send.h"
#include "services/AnalyticsApp.h"
#include "services/AnalyticsDelegateProxy.h"
#include "services/AnalyticsOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace shell_test;
using foundation::DispatchQueue;
using foundation::NSArray;
using foundation::NSDictionary;
using foundation::NSString;
using foundation::NSURL;
using foundation::NSUserActivity;
using services::AnalyticsApp;
using services::AnalyticsDelegateProxy;
using testing::ElementsAre;
using testing::IsEmpty;

// Short names for the three delegate selectors used below; held by reference, so the addresses
// passed to addSubscriber (&kOpenURL, …) are those of the sel:: objects themselves.
constexpr auto& kOpenURL = sel::application_openURL_options;
constexpr auto& kContinue = sel::application_continueUserActivity_restorationHandler;
constexpr auto& kSession = sel::application_handleEventsForBackgroundURLSession_completionHandler;

// The two ways the proxy can come: ByTheLaunch configures the client through didFinishLaunching
// and the main bundle's configuration, Directly builds the client from options and calls
// AnalyticsDelegateProxy::install itself.
enum class Installation { ByTheLaunch, Directly };

// Found by gtest through argument-dependent lookup, so failure messages and the test names built
// by installationName show "ByTheLaunch" or "Directly" instead of the raw enum value.
void PrintTo(Installation installation, std::ostream* out) {
    *out << (installation == Installation::ByTheLaunch ? "ByTheLaunch" : "Directly");
}

// Gives each instantiated test the parameter's printed name as its suffix, e.g. ".../ByTheLaunch"
// rather than ".../0".
std::string installationName(const testing::TestParamInfo<Installation>& info) { return testing::PrintToString(info.param); }

// Each test runs once per Installation; SetUp leaves the same starting point in both: a delegate
// whose class is the proxy subclass, a configured client, a "links" subscriber and an empty log.
class AppDelegateUnderTheProxy : public ShellTest, public testing::WithParamInterface<Installation> {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The "links" subscriber answers the open-URL and continue-activity events; its log
        // entries show where the shell's handlers run relative to the client.
        links = addSubscriber("links", {&kOpenURL, &kContinue});
        // Logs how many links the client has recognized at the moment the subscriber runs, so the
        // log order tells whether the client saw the link first; while no client exists yet it
        // reports 0.
        links->onCall = [this] {
            log->add("  the client has seen " + std::to_string(client ? client->recognizedLinks().size() : 0) + " link(s)");
        };
        if (GetParam() == Installation::ByTheLaunch) {
            // As in the application: the launch configures the client, which installs the proxy once the
            // main queue runs.
            configuration_ = std::make_unique<MainBundleConfiguration>();
            // The configuration is written into the main bundle before launch, because the launch
            // path reads it from there to configure the client.
            configuration_->write(plist(goodConfiguration()));
            // The bundle's script only registers an entry module 'main', enough for the launch to
            // succeed.
            delegate = makeDelegate(appDelegateWithBundle(writeBundle("host.registerEntryModule('main', function () {});")));
            ASSERT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, nullptr));
            // Right after the launch the class is still the original: the proxy is installed only
            // once the main queue runs, as the next step shows.
            ASSERT_EQ(delegate->cls().name(), originalName());
            // Running the main queue to idle performs the deferred installation.
            DispatchQueue::main().runUntilIdle();
            client = AnalyticsApp::defaultApp();
        } else {
            // No launch here, so the delegate is the plain AppDelegate and no main-bundle
            // configuration is written.
            delegate = makeDelegate();
            // Only an app identifier and a bundle identifier are given; the bundle identifier is
            // also the URL scheme the client treats as its own in the link test.
            auto contents = NSDictionary::withEntries({{"GOOGLE_APP_ID", NSString::with(kAppID)}, {"BUNDLE_ID", NSString::with(kBundleID)}});
            client = objc::make<AnalyticsApp>(services::AnalyticsOptions::fromDictionary(*contents).release());
            // Installs the proxy by changing the delegate's class, as the assertions below check.
            AnalyticsDelegateProxy::install(delegate, client);
        }
        // Both paths must end alike: the delegate's class is a subclass named after the original
        // with the proxy's suffix, and its superclass is the original class.
        ASSERT_TRUE(client);
        ASSERT_EQ(delegate->cls().name(), originalName() + AnalyticsDelegateProxy::kClassNameSuffix);
        ASSERT_EQ(delegate->cls().superclass()->name(), originalName());
        // The message reads the first fatal error; gtest evaluates it only when the expectation
        // fails, that is, when the list is non-empty.
        EXPECT_TRUE(fatals.empty()) << fatals.front();
        // The launch and installation have logged entries; clearing makes each test's expectations
        // start from its own events.
        log->clear();
    }
    // configuration_ is set only in the ByTheLaunch case; in the Directly case reset() does
    // nothing.
    void TearDown() override {
        ShellTest::TearDown();
        configuration_.reset();
    }

    // The delegate's class before the proxy came.
    const std::string& originalName() const { return originalName_; }

    // Records the class name before the proxy renames the class, so SetUp can compare the proxy
    // subclass against it; hides ShellTest::makeDelegate with the same default class.
    Ref<AppDelegate> makeDelegate(const objc::Class& cls = AppDelegate::class_()) {
        originalName_ = cls.name();
        return ShellTest::makeDelegate(cls);
    }

    Ref<ProbeSubscriber> links;
    Ref<AppDelegate> delegate;
    Ref<AnalyticsApp> client;
    // Counts calls of the restoration handler; every test here expects it never to be called.
    int restorations = 0;
    uikit::RestorationHandler restoration = objc::makeBlock<void(Ref<NSArray>)>([this](Ref<NSArray>) { ++restorations; });

private:
    // Kept alive for the whole test and released only after the base TearDown.
    std::unique_ptr<MainBundleConfiguration> configuration_;
    std::string originalName_;
};

TEST_P(AppDelegateUnderTheProxy, TheShellsLinkHandlersRunOncePerEventWithTheSameAnswers) {
    // One of the client's own links: the client sees it before the shell does.
    auto url = NSURL::URLWithString(std::string(kBundleID) + "://campaign/1");
    // The subscriber declines, yet the answer is true because the URL is posted afterwards.
    EXPECT_TRUE(objc::send(delegate, kOpenURL, application, url, nullptr));
    // The subscriber's log line shows the client already counted the link (1) before the shell's
    // handler ran, and the link is posted once after the subscriber.
    EXPECT_THAT(entries(), ElementsAre("dispatcher application:openURL:options:", "links application:openURL:options:",
                                       "  the client has seen 1 link(s)", "posted " + url->absoluteString()));

    log->clear();
    // With the subscriber accepting, nothing is posted, but the client still counts the link (2):
    // the proxy does not depend on the shell's answer.
    links->boolAnswer = true;
    EXPECT_TRUE(objc::send(delegate, kOpenURL, application, url, nullptr));
    EXPECT_THAT(entries(), ElementsAre("dispatcher application:openURL:options:", "links application:openURL:options:",
                                       "  the client has seen 2 link(s)"));

    log->clear();
    links->boolAnswer = false;
    // A web-browsing activity: posted first, then the dispatcher and subscriber run, and the
    // client's count rises to 3.
    auto page = NSURL::URLWithString("https://tarnwick.example/item/3");
    EXPECT_TRUE(objc::send(delegate, kContinue, application,
                           objc::make<NSUserActivity>(foundation::NSUserActivityTypeBrowsingWeb, page), restoration));
    EXPECT_THAT(entries(), ElementsAre("posted https://tarnwick.example/item/3",
                                       "dispatcher application:continueUserActivity:restorationHandler:",
                                       "links application:continueUserActivity:restorationHandler:",
                                       "  the client has seen 3 link(s)"));

    log->clear();
    // A handoff activity of another type with no URL: not posted, and the client's count stays at
    // 3.
    EXPECT_TRUE(objc::send(delegate, kContinue, application, objc::make<NSUserActivity>("com.tarnwick.handoff", nullptr),
                           restoration));
    EXPECT_THAT(entries(), ElementsAre("dispatcher application:continueUserActivity:restorationHandler:",
                                       "links application:continueUserActivity:restorationHandler:",
                                       "  the client has seen 3 link(s)"));
    // Two posts in all: the first open URL, declined by the subscriber, and the web activity.
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_EQ(restorations, 0);
}

TEST_P(AppDelegateUnderTheProxy, OnlyTheClientsOwnBackgroundSessionsStopAtTheProxy) {
    auto sessions = addSubscriber("sessions", {&kSession});
    // This subscriber calls the completion handler synchronously inside its handler.
    sessions->completeAtOnce = true;
    int completions = 0;
    auto completion = objc::makeBlock<void()>([&] { ++completions; });
    // The proxy subclass still answers the background-session selector, so the system would keep
    // delivering it.
    EXPECT_TRUE(objc::responds(delegate, kSession));

    // The application's own session reaches the subscribers through the forwarding rule, as without
    // the proxy.
    objc::send(delegate, kSession, application, NSString::with("transfers"), completion);
    EXPECT_THAT(entries(), ElementsAre("dispatcher application:handleEventsForBackgroundURLSession:completionHandler:",
                                       "sessions application:handleEventsForBackgroundURLSession:completionHandler:"));
    // Completed once, by the subscriber.
    EXPECT_EQ(completions, 1);

    // One of the client's networking: it stops there and is done from the main queue.
    log->clear();
    // The client's prefix followed by "1" makes this a session of the client's own.
    objc::send(delegate, kSession, application, NSString::with(std::string(AnalyticsApp::kBackgroundSessionPrefix) + "1"),
               completion);
    // Neither the dispatcher nor any subscriber saw it.
    EXPECT_THAT(entries(), IsEmpty());
    // The completion has not run yet: the proxy schedules it on the main queue, so it runs only
    // after the queue is drained (count 1 then 2).
    EXPECT_EQ(completions, 1);
    DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(completions, 2);
}

TEST_P(AppDelegateUnderTheProxy, TheRemoteNotificationEventsReachTheShellAsBefore) {
    auto notifications = addSubscriber("notifications", {&sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
                                                         &sel::application_didReceiveRemoteNotification_fetchCompletionHandler});
    // The subscriber calls the fetch completion handler at once with NewData.
    notifications->fetchAnswerAtOnce = uikit::UIBackgroundFetchResultNewData;
    std::vector<uikit::UIBackgroundFetchResult> results;

    objc::send(delegate, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, application,
               foundation::NSData::withBytes({1, 2, 3}));
    objc::send(delegate, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, application, NSDictionary::empty(),
               objc::makeBlock<void(uikit::UIBackgroundFetchResult)>([&](uikit::UIBackgroundFetchResult r) { results.push_back(r); }));

    EXPECT_THAT(entries(), ElementsAre("dispatcher application:didRegisterForRemoteNotificationsWithDeviceToken:",
                                       "notifications application:didRegisterForRemoteNotificationsWithDeviceToken:",
                                       "dispatcher application:didReceiveRemoteNotification:fetchCompletionHandler:",
                                       "notifications application:didReceiveRemoteNotification:fetchCompletionHandler:"));
    // The device token reaches the subscriber byte for byte {1, 2, 3}, and the fetch result
    // arrives exactly once.
    ASSERT_TRUE(notifications->token);
    EXPECT_EQ(notifications->token->bytes(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_THAT(results, ElementsAre(uikit::UIBackgroundFetchResultNewData));
}

// Two instantiations per test, named by installationName.
INSTANTIATE_TEST_SUITE_P(Installations, AppDelegateUnderTheProxy, testing::Values(Installation::ByTheLaunch, Installation::Directly),
                         installationName);

using TheProxySwitches = ShellTest;

TEST_F(TheProxySwitches, TheApplicationsBackgroundSessionsReachTheSubscribersWithTheProxyOnOrOff) {
    // info is written to Info.plist, configuration to the service's configuration plist, installed
    // is whether the proxy should be there; per the cases, a boolean false or integer 0 for the
    // client's switch, a false shared switch, or analytics collection off keep the proxy out,
    // while a missing switch, true, or the string "NO" leave it in.
    struct Case {
        const char* name;
        Entries info;
        Entries configuration;
        bool installed;
    } cases[] = {
        {"no switch", {}, goodConfiguration(), true},
        {"the client's switch on", {{AnalyticsDelegateProxy::kClientSwitchKey, "<true/>"}}, goodConfiguration(), true},
        {"the client's switch not a number", {{AnalyticsDelegateProxy::kClientSwitchKey, string("NO")}}, goodConfiguration(), true},
        {"the client's switch off", {{AnalyticsDelegateProxy::kClientSwitchKey, "<false/>"}}, goodConfiguration(), false},
        {"the client's switch zero", {{AnalyticsDelegateProxy::kClientSwitchKey, "<integer>0</integer>"}}, goodConfiguration(), false},
        {"the shared switch off", {{AnalyticsDelegateProxy::kSharedSwitchKey, "<false/>"}}, goodConfiguration(), false},
        {"analytics collection off", {}, with(goodConfiguration(), "IS_ANALYTICS_ENABLED", "<false/>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the default client so each case configures a new one from its own bundle.
        AnalyticsApp::resetForTesting();
        // A fresh registry so the previous case's subscribers do not log again.
        registry = std::make_shared<modules::SubscriberRegistry>();
        addSubscriber("sessions", {&kSession})->completeAtOnce = true;
        auto delegate = makeDelegate();
        // A temporary folder serves as the bundle that carries the case's two plists.
        TempFolder package;
        package.write("Info.plist", plist(c.info));
        package.write("GoogleService-Info.plist", plist(c.configuration));

        AnalyticsApp::configureWithBundle(foundation::NSBundle::bundleWithPath(package.path().string()));
        // Installation is deferred to the main queue, so it is drained before checking.
        DispatchQueue::main().runUntilIdle();

        // The proxy is present exactly when the delegate's class is no longer AppDelegate's own.
        EXPECT_EQ(&delegate->cls() != &AppDelegate::class_(), c.installed);
        log->clear();
        int completions = 0;
        // "downloads" has no client prefix, so it must reach the subscribers whether the proxy is
        // on or off.
        objc::send(delegate, kSession, application, NSString::with("downloads"), objc::makeBlock<void()>([&] { ++completions; }));
        // The application's own session reaches the subscribers with the proxy on or off.
        EXPECT_THAT(entries(), ElementsAre("dispatcher application:handleEventsForBackgroundURLSession:completionHandler:",
                                           "sessions application:handleEventsForBackgroundURLSession:completionHandler:"));
        EXPECT_EQ(completions, 1);
    }
}

}  // namespace
