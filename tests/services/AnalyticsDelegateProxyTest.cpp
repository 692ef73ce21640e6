// The analytics client's application-delegate proxy, on a small delegate hierarchy shaped like the
// shell's: a base that forwards what its chain lacks to a recording target, and a subclass whose
// handlers call their base with a super send.

#include "AnalyticsTestBundle.h"
#include "FreshContext.h"

#include "foundation/DispatchQueue.h"
#include "objc/NSException.h"
#include "objc/Send.h"
#include "services/analytics/AnalyticsApp.h"
#include "services/analytics/AnalyticsDelegateProxy.h"
#include "uikit/UIApplication.h"
#include "uikit/UIApplicationDelegate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using analytics_test::AppPackage;
using analytics_test::Entries;
using analytics_test::goodConfiguration;
using analytics_test::string;
using foundation::DispatchQueue;
using foundation::NSURL;
using foundation::NSUserActivity;
using objc::Class;
using objc::NSObject;
using objc::Ref;
using objc::SEL;
using services::AnalyticsApp;
using services::AnalyticsDelegateProxy;
using uikit::ApplicationRef;
using uikit::CompletionHandler;
using uikit::NSDictionary;
using uikit::NSString;
using uikit::RestorationHandler;

namespace {

// Stands in for the subscribers: counts what reaches it and answers as told.
class Recorder : public NSObject {
    OBJC_CLASS(Recorder)
    int openURLCalls = 0;
    int continueCalls = 0;
    int sessionCalls = 0;
    bool answer = false;
    RestorationHandler restorationHandler;
    CompletionHandler sessionHandler;

    bool openURL(ApplicationRef, Ref<NSURL>, Ref<NSDictionary>) {
        ++openURLCalls;
        return answer;
    }
    bool continueUserActivity(ApplicationRef, Ref<NSUserActivity>, RestorationHandler handler) {
        ++continueCalls;
        restorationHandler = std::move(handler);
        return answer;
    }
    void handleSession(ApplicationRef, Ref<NSString>, CompletionHandler handler) {
        ++sessionCalls;
        sessionHandler = std::move(handler);
    }
};

// Stands in for the delegate wrapper: whatever its chain does not implement goes to the recorder.
class FakeWrapper : public uikit::UIResponder {
    OBJC_CLASS(FakeWrapper)
    Ref<Recorder> recorder = objc::make<Recorder>();
    objc::id forwardingTarget(SEL) { return recorder; }
    bool respondsTo(SEL selector) { return cls().instancesRespondToSelector(selector) || objc::responds(recorder, *selector); }
};

// Stands in for AppDelegate: each handler calls its base, bound to this class.
class FakeAppDelegate : public FakeWrapper {
    OBJC_CLASS(FakeAppDelegate)
    int openURLCalls = 0;
    int continueCalls = 0;
    // What the client had recognized when this class's handler ran.
    Ref<AnalyticsApp> client;
    std::vector<std::size_t> clientLinksAtCall;

    bool openURL(ApplicationRef application, Ref<NSURL> url, Ref<NSDictionary> options) {
        ++openURLCalls;
        if (client) clientLinksAtCall.push_back(client->recognizedLinks().size());
        return objc::sendSuper(*this, FakeAppDelegate::class_(), sel::application_openURL_options, application, url, options);
    }
    bool continueUserActivity(ApplicationRef application, Ref<NSUserActivity> activity, RestorationHandler handler) {
        ++continueCalls;
        if (client) clientLinksAtCall.push_back(client->recognizedLinks().size());
        return objc::sendSuper(*this, FakeAppDelegate::class_(), sel::application_continueUserActivity_restorationHandler,
                               application, activity, handler);
    }
};

// A delegate whose chain has no handler of its own.
class PlainDelegate : public FakeWrapper {
    OBJC_CLASS(PlainDelegate)
};

// A delegate that neither handles nor forwards anything.
class BareDelegate : public uikit::UIResponder {
    OBJC_CLASS(BareDelegate)
};

OBJC_IMPLEMENT_CLASS_NAMED(Recorder, NSObject, "Tests.Recorder") {
    cls.addMethod(sel::application_openURL_options, &Recorder::openURL);
    cls.addMethod(sel::application_continueUserActivity_restorationHandler, &Recorder::continueUserActivity);
    cls.addMethod(sel::application_handleEventsForBackgroundURLSession_completionHandler, &Recorder::handleSession);
}
OBJC_IMPLEMENT_CLASS_NAMED(FakeWrapper, uikit::UIResponder, "Tests.FakeWrapper") {
    cls.addMethod(sel::forwardingTargetForSelector, &FakeWrapper::forwardingTarget);
    cls.addMethod(sel::respondsToSelector, &FakeWrapper::respondsTo);
}
OBJC_IMPLEMENT_CLASS_NAMED(FakeAppDelegate, FakeWrapper, "Tests.FakeAppDelegate") {
    cls.addMethod(sel::application_openURL_options, &FakeAppDelegate::openURL);
    cls.addMethod(sel::application_continueUserActivity_restorationHandler, &FakeAppDelegate::continueUserActivity);
}
OBJC_IMPLEMENT_CLASS_NAMED(PlainDelegate, FakeWrapper, "Tests.PlainDelegate") {}
OBJC_IMPLEMENT_CLASS_NAMED(BareDelegate, uikit::UIResponder, "Tests.BareDelegate") {}

constexpr const char* kClientLink = "com.example.tests://campaign/42";  // the configured bundle identifier's scheme
constexpr const char* kOtherLink = "https://example.com/page";

Ref<AnalyticsApp> makeClient() {
    auto options = services::AnalyticsOptions::fromDictionary(*NSDictionary::withEntries({
        {"GOOGLE_APP_ID", NSString::with(analytics_test::kAppID)},
        {"BUNDLE_ID", NSString::with("com.example.tests")},
    }));
    return objc::make<AnalyticsApp>(options.release());
}

class AnalyticsProxy : public testing::Test {
protected:
    Ref<AnalyticsApp> client = makeClient();
    ApplicationRef application = objc::make<uikit::UIApplication>();
    Ref<NSDictionary> noOptions = NSDictionary::empty();

    bool openURL(const objc::id& delegate, const char* url) {
        return objc::send(delegate, sel::application_openURL_options, application, NSURL::URLWithString(url), noOptions);
    }
};

TEST_F(AnalyticsProxy, OpenURLGoesToTheClientFirstThenToTheChainOnce) {
    for (bool subscriberAnswer : {false, true}) {
        SCOPED_TRACE(subscriberAnswer);
        client = makeClient();
        auto delegate = objc::make<FakeAppDelegate>();
        delegate->client = client;
        delegate->recorder->answer = subscriberAnswer;

        const Class* proxy = AnalyticsDelegateProxy::install(delegate, client);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(&delegate->cls(), proxy);
        EXPECT_EQ(proxy->superclass(), &FakeAppDelegate::class_());
        EXPECT_EQ(proxy->name(), "Tests.FakeAppDelegate_AnalyticsProxy");
        EXPECT_EQ(objc::NSClassFromString(proxy->name()), proxy);

        // The system receives the chain's answer ORed with the client's false.
        EXPECT_EQ(openURL(delegate, kClientLink), subscriberAnswer);
        EXPECT_EQ(openURL(delegate, kOtherLink), subscriberAnswer);
        // The shell's handler ran once per URL, and its super send reached the base once: not the
        // generated subclass again.
        EXPECT_EQ(delegate->openURLCalls, 2);
        EXPECT_EQ(delegate->recorder->openURLCalls, 2);
        // The client saw the first URL before the chain did, and recognized only its own link.
        EXPECT_EQ(delegate->clientLinksAtCall, (std::vector<std::size_t>{1, 1}));
        EXPECT_EQ(client->recognizedLinks(), (std::vector<std::string>{kClientLink}));
    }
}

TEST_F(AnalyticsProxy, ContinuationPassesTheSameHandlerOnAndTheClientNeverCallsIt) {
    auto delegate = objc::make<FakeAppDelegate>();
    delegate->client = client;
    delegate->recorder->answer = true;
    AnalyticsDelegateProxy::install(delegate, client);

    int restorations = 0;
    RestorationHandler handler = objc::makeBlock<void(Ref<uikit::NSArray>)>([&](Ref<uikit::NSArray>) { ++restorations; });
    auto web = objc::make<NSUserActivity>(foundation::NSUserActivityTypeBrowsingWeb, NSURL::URLWithString(kOtherLink));
    auto handoff = objc::make<NSUserActivity>("com.example.tests.view", NSURL::URLWithString(kOtherLink));
    for (const auto& activity : {web, handoff}) {
        EXPECT_TRUE(objc::send(delegate, sel::application_continueUserActivity_restorationHandler, application, activity, handler));
    }
    EXPECT_EQ(delegate->continueCalls, 2);
    EXPECT_EQ(delegate->recorder->continueCalls, 2);
    EXPECT_EQ(delegate->recorder->restorationHandler, handler);
    EXPECT_EQ(restorations, 0);
    // Only the web-browsing activity carries a link, and the client had it before the chain ran.
    EXPECT_EQ(client->recognizedLinks(), (std::vector<std::string>{kOtherLink}));
    EXPECT_EQ(delegate->clientLinksAtCall, (std::vector<std::size_t>{1, 1}));
}

TEST_F(AnalyticsProxy, OnlyTheClientsOwnBackgroundSessionsStopAtTheClient) {
    const auto& selector = sel::application_handleEventsForBackgroundURLSession_completionHandler;
    const std::string own = std::string(AnalyticsApp::kBackgroundSessionPrefix) + "uploads";
    struct Case {
        const char* identifier;
        int reachesTheChain;     // calls that reached the forwarding target
        int completionsAtOnce;  // calls of the handler before the main queue runs
        int completionsLater;   // after it has run
    };
    const Case cases[] = {
        {"com.tarnwick.transfers", 1, 0, 0},  // the subscribers keep it, uncalled
        {"analytics-client", 1, 0, 0},        // the prefix alone is not enough: it ends with a dot
        {own.c_str(), 0, 0, 1},               // the client's own: done once, from the main queue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto delegate = objc::make<FakeAppDelegate>();
        AnalyticsDelegateProxy::install(delegate, client);
        EXPECT_TRUE(objc::responds(delegate, selector));
        int completions = 0;
        CompletionHandler handler = objc::makeBlock<void()>([&] { ++completions; });
        objc::send(delegate, selector, application, NSString::with(c.identifier), handler);
        EXPECT_EQ(delegate->recorder->sessionCalls, c.reachesTheChain);
        if (c.reachesTheChain) {
            EXPECT_EQ(delegate->recorder->sessionHandler, handler);
        }
        EXPECT_EQ(completions, c.completionsAtOnce);
        DispatchQueue::main().runUntilIdle();
        EXPECT_EQ(completions, c.completionsLater);
    }
}

TEST_F(AnalyticsProxy, ASessionThatOnlyTheProxyOffersIsDoneByTheProxy) {
    // Without the proxy this delegate would not be offered the event at all; with it, the handler must
    // still be called, once.
    const auto& selector = sel::application_handleEventsForBackgroundURLSession_completionHandler;
    auto delegate = objc::make<BareDelegate>();
    EXPECT_FALSE(objc::responds(delegate, selector));
    AnalyticsDelegateProxy::install(delegate, client);
    int completions = 0;
    objc::send(delegate, selector, application, NSString::with("com.tarnwick.transfers"), objc::makeBlock<void()>([&] { ++completions; }));
    EXPECT_EQ(completions, 0);
    DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(completions, 1);
}

TEST_F(AnalyticsProxy, TheOlderOpenURLFormIsTheClientsAlone) {
    auto delegate = objc::make<FakeAppDelegate>();
    const auto& selector = sel::application_openURL_sourceApplication_annotation;
    EXPECT_FALSE(objc::responds(delegate, selector));
    AnalyticsDelegateProxy::install(delegate, client);
    EXPECT_TRUE(objc::responds(delegate, selector));
    // No class of the chain has it, so nothing is forwarded (the recorder would reject it) and the
    // answer is the client's false.
    EXPECT_FALSE(objc::send(delegate, selector, application, NSURL::URLWithString(kClientLink), NSString::with("com.example.other"),
                            objc::id()));
    EXPECT_EQ(delegate->openURLCalls, 0);
    EXPECT_EQ(delegate->recorder->openURLCalls, 0);
    EXPECT_EQ(client->recognizedLinks(), (std::vector<std::string>{kClientLink}));
}

TEST_F(AnalyticsProxy, AChainWithoutAnOpenURLHandlerGetsNoneFromTheProxy) {
    auto delegate = objc::make<PlainDelegate>();
    const Class* proxy = AnalyticsDelegateProxy::install(delegate, client);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->ownMethod(sel::application_openURL_options.name()), nullptr);
    EXPECT_NE(proxy->ownMethod(sel::application_openURL_sourceApplication_annotation.name()), nullptr);
    EXPECT_NE(proxy->ownMethod(sel::application_continueUserActivity_restorationHandler.name()), nullptr);
    EXPECT_NE(proxy->ownMethod(sel::application_handleEventsForBackgroundURLSession_completionHandler.name()), nullptr);
    // The open-URL event goes by forwarding as before, past the client.
    delegate->recorder->answer = true;
    EXPECT_TRUE(openURL(delegate, kClientLink));
    EXPECT_EQ(delegate->recorder->openURLCalls, 1);
    EXPECT_TRUE(client->recognizedLinks().empty());
}

TEST_F(AnalyticsProxy, NoDelegateNoProxy) { EXPECT_EQ(AnalyticsDelegateProxy::install(nullptr, client), nullptr); }

TEST_F(AnalyticsProxy, TheClientKeepsOnlyItsLatestLinks) {
    for (int i = 0; i < 40; ++i) client->openURL(NSURL::URLWithString("COM.Example.Tests://n/" + std::to_string(i)));
    auto links = client->recognizedLinks();
    ASSERT_EQ(links.size(), 32u);
    EXPECT_EQ(links.front(), "COM.Example.Tests://n/8");
    EXPECT_EQ(links.back(), "COM.Example.Tests://n/39");
}

// The installation that configure arranges, through the shared application's delegate.
// Each test in a host context of its own, where the default app is not configured yet.
class AnalyticsProxyInstallation : public testing::Test {
protected:
    void SetUp() override {
        application->setDelegate(delegate);
        uikit::UIApplication::setSharedApplication(application);
    }
    void TearDown() override { uikit::UIApplication::setSharedApplication(nullptr); }

    bool installed() const { return &delegate->cls() != &FakeAppDelegate::class_(); }

    std::optional<FreshContext> context{std::in_place};

    ApplicationRef application = objc::make<uikit::UIApplication>();
    Ref<FakeAppDelegate> delegate = objc::make<FakeAppDelegate>();
};

TEST_F(AnalyticsProxyInstallation, OnTheMainQueueOncePerProcess) {
    // A failed configure arranges nothing.
    AppPackage broken;
    broken.writeConfigurationText("broken");
    EXPECT_THROW(AnalyticsApp::configureWithBundle(broken.bundle()), objc::NSException);
    DispatchQueue::main().runUntilIdle();
    EXPECT_FALSE(installed());

    AppPackage package;
    package.writeConfiguration(goodConfiguration());
    AnalyticsApp::configureWithBundle(package.bundle());
    // Not before the main queue runs, so after the launch handler has returned.
    EXPECT_FALSE(installed());
    DispatchQueue::main().runUntilIdle();
    ASSERT_TRUE(installed());
    const Class* proxy = &delegate->cls();
    EXPECT_EQ(proxy->superclass(), &FakeAppDelegate::class_());

    EXPECT_THROW(AnalyticsApp::configureWithBundle(package.bundle()), objc::NSException);
    DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(&delegate->cls(), proxy);

    // The default app is the proxy's client.
    EXPECT_TRUE(objc::send(delegate, sel::application_openURL_options, application, NSURL::URLWithString(kClientLink),
                           NSDictionary::empty()) == delegate->recorder->answer);
    EXPECT_EQ(AnalyticsApp::defaultApp()->recognizedLinks(), (std::vector<std::string>{kClientLink}));
    EXPECT_EQ(delegate->openURLCalls, 1);
}

TEST_F(AnalyticsProxyInstallation, AnInstallationStillWaitingGoesWithItsContext) {
    AppPackage package;
    package.writeConfiguration(goodConfiguration());
    AnalyticsApp::configureWithBundle(package.bundle());
    context.emplace();
    DispatchQueue::main().runUntilIdle();
    EXPECT_FALSE(installed());
    // The new context's default app is not configured: configure works there once more.
    AnalyticsApp::configureWithBundle(package.bundle());
    DispatchQueue::main().runUntilIdle();
    EXPECT_TRUE(installed());
}

TEST_F(AnalyticsProxyInstallation, SwitchedOffByEitherKeyOrByTheCollectionSetting) {
    struct Case {
        const char* what;
        Entries info;
        Entries configuration;
        bool installed;
    };
    const Case cases[] = {
        {"no switch", {}, goodConfiguration(), true},
        {"client switch false", {{"AnalyticsAppDelegateProxyEnabled", "<false/>"}}, goodConfiguration(), false},
        {"shared switch false", {{"AppDelegateProxyEnabled", "<false/>"}}, goodConfiguration(), false},
        {"a switch as the number 0", {{"AppDelegateProxyEnabled", "<integer>0</integer>"}}, goodConfiguration(), false},
        {"both switches true",
         {{"AnalyticsAppDelegateProxyEnabled", "<true/>"}, {"AppDelegateProxyEnabled", "<true/>"}},
         goodConfiguration(),
         true},
        {"one true, one false",
         {{"AnalyticsAppDelegateProxyEnabled", "<true/>"}, {"AppDelegateProxyEnabled", "<false/>"}},
         goodConfiguration(),
         false},
        {"a switch that is not a number", {{"AnalyticsAppDelegateProxyEnabled", string("NO")}}, goodConfiguration(), true},
        {"collection deactivated", {}, analytics_test::with(goodConfiguration(), "IS_ANALYTICS_ENABLED", "<false/>"), false},
        {"collection setting absent", {}, analytics_test::without(goodConfiguration(), "IS_ANALYTICS_ENABLED"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context.emplace();
        delegate = objc::make<FakeAppDelegate>();
        application->setDelegate(delegate);
        AppPackage package(c.info);
        package.writeConfiguration(c.configuration);
        testing::internal::CaptureStderr();
        AnalyticsApp::configureWithBundle(package.bundle());
        DispatchQueue::main().runUntilIdle();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(installed(), c.installed);
        EXPECT_EQ(log.find("The application-delegate proxy is off") != std::string::npos, !c.installed);
    }
}

}  // namespace
