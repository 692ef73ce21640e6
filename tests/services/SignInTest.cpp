// The sign-in service and its subscriber: which URLs the service accepts (only those of the sign-in
// that it started and that is still in progress), what it tells the bundle, and its configuration.

#include "PackageFolder.h"

#include "services/AccountSignInModule.h"
#include "services/SignInService.h"
#include "services/SignInSubscriber.h"
#include "services/URLQuery.h"

#include "RuntimeFixture.h"
#include "TempFolder.h"

#include "services/BackgroundSessionSubscriber.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSString.h"
#include "jsruntime/Bridge.h"
#include "jsruntime/ConsoleOutput.h"
#include "jsruntime/FatalError.h"
#include "jsruntime/LinkDispatcher.h"
#include "modules/AppContext.h"
#include "modules/BridgeModuleSetup.h"
#include "modules/LegacySubscriber.h"
#include "modules/SubscriberDispatcher.h"
#include "objc/Send.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using foundation::NSURL;
using services::SignInService;
using services::URLQuery;
using Status = SignInService::Status;
using objc::Ref;

namespace {

// Parses text into a URL and records a test failure naming the text when the result is null, but
// still returns it, so the calling test goes on and fails at its own check.
Ref<NSURL> url(const std::string& text) {
    Ref<NSURL> made = NSURL::URLWithString(text);
    EXPECT_TRUE(made) << text;
    return made;
}

// Unlike url(), neither string's parse is checked here. Tests that need a missing callback build
// the Configuration directly with nullptr instead.
SignInService::Configuration configuration(const std::string& callback = "tarnwick://signin/callback",
                                           const std::string& authorization = "https://auth.test/authorize") {
    return {NSURL::URLWithString(callback), NSURL::URLWithString(authorization)};
}

// A service with one sign-in started, and the outcomes its listener was told.
struct StartedSignIn {
    // Shared, because SignInSubscriber is also built over this same service in the subscriber
    // test.
    std::shared_ptr<SignInService> service;
    // Every outcome the listener given to start was handed, in order. The tests count it to learn
    // whether an accepted URL reported exactly once.
    std::vector<SignInService::Outcome> outcomes;
    std::string authorizationURL;
    std::string state;

    // The listener captures this and pushes into outcomes, so a StartedSignIn must stay where it
    // was constructed. A copy or move would leave the listener writing into the old object.
    explicit StartedSignIn(const char* callbackURL = "tarnwick://signin/callback")
        : service(std::make_shared<SignInService>(configuration(callbackURL))) {
        auto started = service->start([this](const SignInService::Outcome& outcome) { outcomes.push_back(outcome); });
        EXPECT_FALSE(started.isError());
        // The authorization URL that start answered. Its query carries the state and the
        // redirect_uri, as the first test spells out.
        authorizationURL = started.value();
        auto query = URLQuery::parse(NSURL::URLWithString(authorizationURL)->query());
        // uniqueValue answers nullopt both for no state and for a repeated one. Either way state
        // becomes empty, which the format check in the first test would reject.
        state = URLQuery::uniqueValue(query, "state").value_or("");
    }
};

// Answers a fixed bundle location to the bridges it delegates.
class FixedSource : public objc::NSObject {
    OBJC_CLASS(FixedSource)
    Ref<NSURL> bundle;
    // Ignores which bridge asks. Every bridge made with this delegate loads the same bundle, which
    // SignInRoad sets before making its bridge.
    Ref<NSURL> sourceURLForBridge(Ref<jsruntime::Bridge>) { return bundle; }
};
OBJC_IMPLEMENT_CLASS(FixedSource, objc::NSObject) {
    // Registers the member under the selector, so that the bridge's objc::send of
    // sourceURLForBridge reaches it.
    cls.addMethod(sel::sourceURLForBridge, &FixedSource::sourceURLForBridge);
}

// Each bridge's modules: the account sign-in module alone, on the process's sign-in service.
std::shared_ptr<jsruntime::BridgeModules> signInModuleOnly(jsruntime::Bridge& bridge) {
    // A fresh context per bridge, whose registry holds one module type, so no other module's
    // functions are exposed to the bundle.
    auto context = objc::make<modules::AppContext>();
    context->moduleRegistry()->registerModuleTypes({modules::moduleType<services::AccountSignInModule>()});
    // Binds the context to the bridge that is being set up, before that bridge's functions are
    // exposed.
    context->setBridge(bridge.self<jsruntime::Bridge>());
    // Each function of each registered module is exposed under the module's registry name and the
    // function's name. This is how host.modules.AccountSignIn.start in the bundle reaches the
    // module.
    for (const auto& entry : context->moduleRegistry()->entries()) {
        for (const auto& [name, function] : entry.definition.functions) bridge.exposeFunction(entry.name, name, function);
    }
    // The context itself is handed back as the bridge's module set.
    return context;
}

// A bundle that starts a sign-in when told to and prints what it hears; the URL road of the shell
// (the subscribers first, then the link dispatcher) over a registry as this application's.
class SignInRoad : public RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // Must come before the bridge is made at the end of SetUp, since the module setup is
        // consulted for bridges created afterwards. TearDown restores the normal setup.
        jsruntime::Bridge::setModuleSetup(&signInModuleOnly);
        // The three listeners turn everything the bundle hears into console lines. startSignIn and
        // the TEST_F checks read them back with the "js: " prefix.
        source->bundle = writeBundle("main.jsbundle", R"(
            host.addListener('startSignIn', () => console.log('authorize ' + host.modules.AccountSignIn.start()));
            host.addListener('signInResult', result => console.log('signInResult ' + JSON.stringify(result)));
            host.addListener('url', event => console.log('url ' + event.url));
        )");
        // The same order as the shell's registry: legacy modules, then sign-in, then background
        // sessions. The dispatcher asks them in this order when a URL is opened.
        auto registry = std::make_shared<modules::SubscriberRegistry>();
        registry->registerSubscriber(objc::make<modules::LegacySubscriber>(std::make_shared<modules::LegacyModuleRegistry>()));
        // Made without a service, so it works on the process's service. That is the one the
        // AccountSignIn module starts sign-ins on.
        registry->registerSubscriber(objc::make<services::SignInSubscriber>());
        registry->registerSubscriber(objc::make<services::BackgroundSessionSubscriber>());
        dispatcher = objc::make<modules::SubscriberDispatcher>(registry);
        // The second delegate argument is null; only the bundle location comes from source.
        bridge = jsruntime::Bridge::bridgeWithDelegate(source, nullptr);
    }
    void TearDown() override {
        // The bridge goes before the module setup is restored, so nothing is set up again with the
        // restored function while this bridge is torn down.
        bridge.reset();
        jsruntime::Bridge::setModuleSetup(&modules::setUpBridgeModules);
        RuntimeFixture::TearDown();
    }

    // As the shell's open-URL handler: the subscribers first, the runtime only when none takes it.
    bool subscribersTook(const std::string& text) {
        Ref<NSURL> link = url(text);
        // True ends the road here. The runtime's LinkDispatcher is then never called, so the
        // bundle hears no "url" event for this URL.
        if (dispatcher->openURL(nullptr, link, foundation::NSDictionary::empty())) return true;
        // The runtime's delivery shows up only after the main queue runs, as a "js: url ..."
        // console line.
        jsruntime::LinkDispatcher::openURL(nullptr, link, foundation::NSDictionary::empty());
        return false;
    }

    // Has the bundle start a sign-in and answers its state.
    std::string startSignIn() {
        // The test takes the console right after emit, without running the main queue, and expects
        // the authorize line already there.
        bridge->emit("startSignIn", foundation::NSDictionary::empty());
        std::vector<std::string> lines = takeConsole();
        // Exactly one line is expected. A cancellation of an earlier sign-in is delivered through
        // the main queue, so it is not among these lines yet.
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty()) return {};
        std::smatch match;
        // Captures the authorization URL the module answered. On no match, match[1] is empty,
        // url() flags the null parse, and an empty state comes back.
        EXPECT_TRUE(std::regex_match(lines[0], match, std::regex("js: authorize (https://\\S+)"))) << lines[0];
        return URLQuery::uniqueValue(URLQuery::parse(url(match[1].str())->query()), "state").value_or("");
    }

    // Built with the fixture, before SetUp, so SetUp only has to fill in its bundle.
    Ref<FixedSource> source = objc::make<FixedSource>();
    Ref<modules::SubscriberDispatcher> dispatcher;
    Ref<jsruntime::Bridge> bridge;
};

}  // namespace

TEST(SignInServiceTest, StartAnswersAnAuthorizationURLWithAFreshStateAndTheCallback) {
    StartedSignIn first;
    StartedSignIn second;
    // 32 lowercase hexadecimal characters. An empty or repeated state from the constructor fails
    // here.
    EXPECT_TRUE(std::regex_match(first.state, std::regex("[0-9a-f]{32}"))) << first.state;
    EXPECT_NE(first.state, second.state);
    EXPECT_EQ(first.authorizationURL, "https://auth.test/authorize?state=" + first.state +
                                          "&redirect_uri=tarnwick%3A%2F%2Fsignin%2Fcallback");
    EXPECT_TRUE(first.service->isSignInInProgress());

    // An endpoint that has a query of its own keeps it.
    SignInService withQuery(configuration("tarnwick://signin/callback", "https://auth.test/authorize?client=a%20b"));
    // start accepts a null listener.
    auto started = withQuery.start(nullptr);
    ASSERT_FALSE(started.isError());
    EXPECT_THAT(started.value(), testing::StartsWith("https://auth.test/authorize?client=a%20b&state="));
}

// Each case gets its own StartedSignIn, so states differ from case to case, and an accepted URL
// never affects the next case.
TEST(SignInServiceTest, AcceptsOnlyTheCallbackOrRestartOfTheSignInInProgress) {
    struct Case {
        const char* what;
        std::string url;  // "STATE" stands for the sign-in's state
        bool accepted;
        // False only after a final callback. A restart and every refused URL leave the sign-in
        // running.
        bool stillInProgress;
    };
    // Scheme and host compare without case, the path with case. Only the exact callback path and
    // the path plus "/restart" are taken. An encoded "%2F" is not a path separator. A user info, a
    // port or a missing authority is refused even when empty, because the configured callback has
    // none.
    const std::vector<Case> cases = {
        {"callback with a code", "tarnwick://signin/callback?state=STATE&code=abc", true, false},
        {"callback with an error", "tarnwick://signin/callback?error=denied&state=STATE", true, false},
        {"scheme and host in another case", "TARNWICK://SignIn/callback?state=STATE&code=abc", true, false},
        {"restart request", "tarnwick://signin/callback/restart?state=STATE", true, true},
        {"wrong state", "tarnwick://signin/callback?state=0123&code=abc", false, true},
        {"no state", "tarnwick://signin/callback?code=abc", false, true},
        {"state given twice", "tarnwick://signin/callback?state=STATE&state=STATE&code=abc", false, true},
        {"another path", "tarnwick://signin/other?state=STATE&code=abc", false, true},
        {"path in another case", "tarnwick://signin/Callback?state=STATE&code=abc", false, true},
        {"a path below the callback", "tarnwick://signin/callback/x?state=STATE", false, true},
        {"another host", "tarnwick://elsewhere/callback?state=STATE&code=abc", false, true},
        {"another scheme", "https://signin/callback?state=STATE&code=abc", false, true},
        {"restart with a wrong state", "tarnwick://signin/callback/restart?state=1", false, true},
        {"restart with an encoded slash", "tarnwick://signin/callback%2Frestart?state=STATE", false, true},
        {"a link into the app", "tarnwick://open/item/7", false, true},
        {"a user info", "tarnwick://evil@signin/callback?state=STATE&code=abc", false, true},
        {"an empty user info", "tarnwick://@signin/callback?state=STATE&code=abc", false, true},
        {"a port", "tarnwick://signin:8443/callback?state=STATE&code=abc", false, true},
        {"an empty port", "tarnwick://signin:/callback?state=STATE&code=abc", false, true},
        {"a restart with a user info", "tarnwick://evil@signin/callback/restart?state=STATE", false, true},
        {"a restart with a port", "tarnwick://signin:1/callback/restart?state=STATE", false, true},
        {"no authority", "tarnwick:/callback?state=STATE&code=abc", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartedSignIn signIn;
        // Replaces every occurrence, so "state given twice" carries the real state both times. It
        // is refused because uniqueValue rejects a repeated key.
        std::string text = std::regex_replace(c.url, std::regex("STATE"), signIn.state);
        EXPECT_EQ(signIn.service->handleURL(url(text)), c.accepted);
        EXPECT_EQ(signIn.service->isSignInInProgress(), c.stillInProgress);
        // One outcome per accepted URL, a restart included, and none for a refused one.
        EXPECT_EQ(signIn.outcomes.size(), c.accepted ? 1u : 0u);
    }
}

// With a callback that has a user info and a port, both must appear and match as written. Scheme
// and host still match without case.
TEST(SignInServiceTest, AConfiguredUserInfoAndPortMustBeMatchedExactly) {
    struct Case {
        const char* url;  // "STATE" stands for the sign-in's state
        bool accepted;
    };
    const Case cases[] = {
        {"app://me@Auth.Example:8443/done?state=STATE&code=c", true},
        {"APP://me@auth.example:8443/done/restart?state=STATE", true},
        {"app://Me@auth.example:8443/done?state=STATE&code=c", false},   // user info keeps its case
        {"app://auth.example:8443/done?state=STATE&code=c", false},      // no user info
        {"app://me@auth.example/done?state=STATE&code=c", false},        // no port
        {"app://me@auth.example:08443/done?state=STATE&code=c", false},  // the port as written
        {"app://me@auth.example:443/done?state=STATE&code=c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The configured callback carries user info "me" and port 8443.
        StartedSignIn signIn("app://me@auth.example:8443/done");
        EXPECT_EQ(signIn.service->handleURL(url(std::regex_replace(c.url, std::regex("STATE"), signIn.state))), c.accepted);
    }
}

TEST(SignInServiceTest, TellsHowTheSignInEnded) {
    StartedSignIn success;
    // The code is percent-decoded before it is reported: "a%2Fb" arrives as "a/b".
    ASSERT_TRUE(success.service->handleURL(url("tarnwick://signin/callback?state=" + success.state + "&code=a%2Fb")));
    ASSERT_EQ(success.outcomes.size(), 1u);
    EXPECT_EQ(success.outcomes[0].status, Status::Success);
    EXPECT_EQ(success.outcomes[0].code, "a/b");

    StartedSignIn failure;
    // A callback with an error and no code ends the sign-in as Failure, carrying the error text.
    ASSERT_TRUE(failure.service->handleURL(url("tarnwick://signin/callback?state=" + failure.state + "&error=access_denied")));
    ASSERT_EQ(failure.outcomes.size(), 1u);
    EXPECT_EQ(failure.outcomes[0].status, Status::Failure);
    EXPECT_EQ(failure.outcomes[0].error, "access_denied");

    // An empty code is no code.
    StartedSignIn empty;
    // "code=" parses to an empty value. That is a Failure with an empty error, not a Success with
    // an empty code.
    ASSERT_TRUE(empty.service->handleURL(url("tarnwick://signin/callback?state=" + empty.state + "&code=")));
    EXPECT_EQ(empty.outcomes.at(0).status, Status::Failure);
    EXPECT_EQ(empty.outcomes.at(0).error, "");
}

TEST(SignInServiceTest, ARestartKeepsTheSignInAndItsCallbackStillEndsIt) {
    StartedSignIn signIn;
    // A restart reports Restarted but keeps both the sign-in and its state. The same restart URL
    // is taken a second time, and the plain callback with that state then still ends it.
    ASSERT_TRUE(signIn.service->handleURL(url("tarnwick://signin/callback/restart?state=" + signIn.state)));
    ASSERT_TRUE(signIn.service->handleURL(url("tarnwick://signin/callback/restart?state=" + signIn.state)));
    ASSERT_TRUE(signIn.service->handleURL(url("tarnwick://signin/callback?state=" + signIn.state + "&code=c")));
    ASSERT_EQ(signIn.outcomes.size(), 3u);
    EXPECT_EQ(signIn.outcomes[0].status, Status::Restarted);
    EXPECT_EQ(signIn.outcomes[1].status, Status::Restarted);
    EXPECT_EQ(signIn.outcomes[2].status, Status::Success);
}

TEST(SignInServiceTest, DeclinesEverythingOnceNoSignInIsInProgress) {
    SignInService idle(configuration());
    EXPECT_FALSE(idle.handleURL(url("tarnwick://signin/callback?state=00000000000000000000000000000000&code=x")));
    // A null URL is declined, not an error.
    EXPECT_FALSE(idle.handleURL(nullptr));

    // The same callback a second time: the sign-in has ended.
    StartedSignIn signIn;
    auto callback = url("tarnwick://signin/callback?state=" + signIn.state + "&code=x");
    EXPECT_TRUE(signIn.service->handleURL(callback));
    // The first accepted callback ended the sign-in, so the identical URL now finds none in
    // progress. The listener heard only once.
    EXPECT_FALSE(signIn.service->handleURL(callback));
    EXPECT_EQ(signIn.outcomes.size(), 1u);
}

TEST(SignInServiceTest, ANewSignInCancelsTheOneInProgress) {
    StartedSignIn signIn;
    std::string firstState = signIn.state;
    std::vector<SignInService::Outcome> second;
    // Starting again on the same service replaces the sign-in in progress.
    auto started = signIn.service->start([&](const SignInService::Outcome& outcome) { second.push_back(outcome); });
    ASSERT_FALSE(started.isError());

    // Checked before anything runs the main queue: the first listener already heard Cancelled by
    // the time start returned.
    ASSERT_EQ(signIn.outcomes.size(), 1u);
    EXPECT_EQ(signIn.outcomes[0].status, Status::Cancelled);
    // The old state is no longer accepted. The second listener hears nothing from that refusal,
    // since the URL did not match its sign-in.
    EXPECT_FALSE(signIn.service->handleURL(url("tarnwick://signin/callback?state=" + firstState + "&code=x")));
    EXPECT_TRUE(second.empty());
}

TEST(SignInServiceTest, ReadsItsConfigurationAndRefusesOneThatIsNotSound) {
    using services_test::string;
    struct Case {
        const char* what;
        services_test::Entries info;
        std::string callback;  // empty: refused
        std::string error;     // a part of the refusal
    };
    // With no keys the defaults apply. The callback must be a string that parses as a URL and has
    // no query or fragment. The authorization endpoint may keep a query, as in the first test, but
    // not a fragment.
    const std::vector<Case> cases = {
        {"defaults", {}, "tarnwick://signin/callback", ""},
        {"own callback", {{"SignInCallbackURL", string("app.example://auth/done")}}, "app.example://auth/done", ""},
        {"callback not a string", {{"SignInCallbackURL", "<true/>"}}, "", "SignInCallbackURL is not a string"},
        {"callback not a URL", {{"SignInCallbackURL", string("no scheme here")}}, "", "SignInCallbackURL 'no scheme here'"},
        {"callback with a query", {{"SignInCallbackURL", string("app://cb?x=1")}}, "", "without a query or fragment"},
        {"callback with a fragment", {{"SignInCallbackURL", string("app://cb#x")}}, "", "without a query or fragment"},
        {"endpoint with a fragment", {{"SignInAuthorizationURL", string("https://a.test/#x")}}, "", "SignInAuthorizationURL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A package whose Info.plist holds exactly the case's entries.
        services_test::PackageFolder package(c.info);
        auto read = SignInService::configurationFromBundle(*package.bundle());
        if (c.callback.empty()) {
            ASSERT_TRUE(read.isError());
            EXPECT_THAT(read.error().message, testing::HasSubstr(c.error));
        } else {
            ASSERT_FALSE(read.isError()) << read.error().message;
            // Only the callback is compared; the endpoint's value is not checked here.
            EXPECT_EQ(read.value().callbackURL->absoluteString(), c.callback);
        }
    }
}

TEST(SignInServiceTest, AServiceWithoutASoundConfigurationStartsNothing) {
    // Built from a refusal instead of a configuration. The refusal's message is kept and shown
    // after the "Sign-in is unavailable: " prefix.
    SignInService refused(foundation::Error{"Info.plist SignInCallbackURL is not a string"});
    auto started = refused.start(nullptr);
    ASSERT_TRUE(started.isError());
    EXPECT_EQ(started.error().message, "Sign-in is unavailable: Info.plist SignInCallbackURL is not a string");
    // With no usable configuration, no URL is accepted at all.
    EXPECT_FALSE(refused.handleURL(url("tarnwick://signin/callback?state=x&code=y")));

    // A Configuration whose callback is null is refused by start as well, with its own message.
    SignInService withoutCallback(SignInService::Configuration{nullptr, url("https://auth.test/authorize")});
    ASSERT_TRUE(withoutCallback.start(nullptr).isError());
    // Asked a second time it gives the same refusal; a failed start changes nothing.
    EXPECT_EQ(withoutCallback.start(nullptr).error().message, "Sign-in is unavailable: no sign-in callback URL is configured");
}

TEST(SignInSubscriberTest, TakesOnlyOpenURLAndAnswersWhatTheServiceAnswers) {
    StartedSignIn signIn;
    auto subscriber = objc::make<services::SignInSubscriber>(signIn.service);
    // Of the four application callbacks checked, the subscriber answers only open-URL. The
    // dispatcher therefore does not route the others to it.
    EXPECT_TRUE(objc::responds(subscriber, sel::application_openURL_options));
    EXPECT_FALSE(objc::responds(subscriber, sel::application_continueUserActivity_restorationHandler));
    EXPECT_FALSE(objc::responds(subscriber, sel::application_handleEventsForBackgroundURLSession_completionHandler));
    EXPECT_FALSE(objc::responds(subscriber, sel::application_didFinishLaunchingWithOptions));

    auto options = foundation::NSDictionary::empty();
    // The subscriber's answer is the service's: false for a link that is not the sign-in's
    // callback.
    EXPECT_FALSE(objc::send(subscriber, sel::application_openURL_options, nullptr, url("tarnwick://open/item/7"), options));
    EXPECT_TRUE(objc::send(subscriber, sel::application_openURL_options, nullptr,
                           url("tarnwick://signin/callback?state=" + signIn.state + "&code=x"), nullptr));
    EXPECT_EQ(signIn.outcomes.size(), 1u);
}

TEST(AccountSignInModuleTest, AnOutcomeBecomesTheEventBody) {
    using services::AccountSignInModule;
    // Compared by description, so the dictionaries' contents are compared rather than their
    // identity.
    auto body = [](SignInService::Outcome outcome) { return AccountSignInModule::resultBody(outcome)->description(); };
    auto expected = [](foundation::NSDictionary::Entries entries) {
        return foundation::NSDictionary::withEntries(std::move(entries))->description();
    };
    auto text = [](const char* value) { return foundation::NSString::with(value); };
    // A success carries its code and drops any error text ("ignored" does not appear).
    EXPECT_EQ(body({Status::Success, "c0de", "ignored"}), expected({{"status", text("success")}, {"code", text("c0de")}}));
    EXPECT_EQ(body({Status::Failure, "", "denied"}), expected({{"status", text("failure")}, {"error", text("denied")}}));
    // A failure with an empty error carries only its status, with no empty "error" entry.
    // Cancelled and restarted always carry only the status.
    EXPECT_EQ(body({Status::Failure, "", ""}), expected({{"status", text("failure")}}));
    EXPECT_EQ(body({Status::Cancelled, "", ""}), expected({{"status", text("cancelled")}}));
    EXPECT_EQ(body({Status::Restarted, "", ""}), expected({{"status", text("restarted")}}));
}

TEST(URLQueryTest, DecodesItemsAndEncodesComponents) {
    // Items are split on '&' and empty items are skipped ("&&"). An item without '=' has an empty
    // value ("c"). '+' and %XX are decoded in names and values alike. Repeated names are kept in
    // order.
    auto items = URLQuery::parse("a=1&b=x%20y+z&&c&a=2&%3D=%26");
    EXPECT_THAT(items, testing::ElementsAre(URLQuery::Item{"a", "1"}, URLQuery::Item{"b", "x y z"}, URLQuery::Item{"c", ""},
                                            URLQuery::Item{"a", "2"}, URLQuery::Item{"=", "&"}));
    EXPECT_EQ(URLQuery::uniqueValue(items, "b"), "x y z");
    // "a" appears twice, so it has no unique value: a repeated key counts as absent.
    EXPECT_EQ(URLQuery::uniqueValue(items, "a"), std::nullopt);
    EXPECT_EQ(URLQuery::uniqueValue(items, "missing"), std::nullopt);
    // Everything but letters, digits and "~-._" is percent-encoded, non-ASCII as its UTF-8 bytes:
    // 'ü' is the two bytes %C3%BC.
    EXPECT_EQ(URLQuery::encodeComponent("tarnwick://a b/ü?&=~-._"), "tarnwick%3A%2F%2Fa%20b%2F%C3%BC%3F%26%3D~-._");
}

TEST_F(SignInRoad, AnAcceptedCallbackEndsTheSignInAndNeverReachesTheRuntime) {
    std::string state = startSignIn();
    ASSERT_FALSE(state.empty());
    std::string callback = "tarnwick://signin/callback?state=" + state + "&code=x";

    EXPECT_TRUE(subscribersTook(callback));
    // The outcome reaches the bundle only once the main queue runs. The console is read after it.
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(takeConsole(), testing::ElementsAre("js: signInResult {\"code\":\"x\",\"status\":\"success\"}"));

    // The same URL with no sign-in in progress is the bundle's, as "url".
    EXPECT_FALSE(subscribersTook(callback));
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(takeConsole(), testing::ElementsAre("js: url " + callback));
    // fatals is the fixture's collection of fatal runtime errors; none are expected.
    EXPECT_TRUE(fatals.empty()) << fatals.front();
}

TEST_F(SignInRoad, OtherURLsReachTheBundleWhileASignInIsInProgress) {
    std::string state = startSignIn();
    // A callback with the wrong state and an unrelated app link both fall through to the runtime
    // while the sign-in stays in progress.
    EXPECT_FALSE(subscribersTook("tarnwick://signin/callback?state=wrong&code=x"));
    EXPECT_FALSE(subscribersTook("tarnwick://open/item/7"));
    EXPECT_TRUE(subscribersTook("tarnwick://signin/callback/restart?state=" + state));
    foundation::DispatchQueue::main().runUntilIdle();
    // The three deliveries arrive in the order the URLs were opened, both the runtime's "url"
    // events and the service's result.
    EXPECT_THAT(takeConsole(), testing::ElementsAre("js: url tarnwick://signin/callback?state=wrong&code=x",
                                                    "js: url tarnwick://open/item/7",
                                                    "js: signInResult {\"status\":\"restarted\"}"));

    // A second sign-in cancels the first, whose callback is then no longer taken.
    std::string second = startSignIn();
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(takeConsole(), testing::ElementsAre("js: signInResult {\"status\":\"cancelled\"}"));
    // The first state's late callback now belongs to the bundle.
    EXPECT_FALSE(subscribersTook("tarnwick://signin/callback?state=" + state + "&error=late"));
    EXPECT_TRUE(subscribersTook("tarnwick://signin/callback?state=" + second + "&error=access_denied"));
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(takeConsole(), testing::ElementsAre("js: url tarnwick://signin/callback?state=" + state + "&error=late",
                                                    "js: signInResult {\"error\":\"access_denied\",\"status\":\"failure\"}"));
}

TEST_F(SignInRoad, TheOutcomeReachesTheBundleAfterAReload) {
    std::string state = startSignIn();
    bridge->reload();
    // Discards whatever the reload printed, so the next check sees only the outcome.
    takeConsole();
    // The sign-in started before the reload is still in progress. Its outcome reaches the reloaded
    // bundle's listener.
    EXPECT_TRUE(subscribersTook("tarnwick://signin/callback?state=" + state + "&code=after-reload"));
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(takeConsole(), testing::ElementsAre("js: signInResult {\"code\":\"after-reload\",\"status\":\"success\"}"));
}
