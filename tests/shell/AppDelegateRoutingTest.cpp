// AppDelegate's road for incoming links: a URL goes to the subscribers first and to the link dispatcher
// only when none accepts it; a user activity goes to the link dispatcher first and then, always, to the
// subscribers.

#include "ShellFixture.h"

#include "objc/Send.h"
#include "services/signin/SignInService.h"
#include "services/signin/URLQuery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace shell_test;
using foundation::NSArray;
using foundation::NSDictionary;
using foundation::NSString;
using foundation::NSURL;
using foundation::NSUserActivity;
using testing::ElementsAre;
using testing::IsEmpty;

// Short names for the two link selectors; subscribers are registered with these objects'
// addresses.
constexpr auto& kOpenURL = sel::application_openURL_options;
constexpr auto& kContinue = sel::application_continueUserActivity_restorationHandler;

// The user information of an open-URL notification is exactly {"url": text}.
void expectPostedExactly(const Ref<NSDictionary>& userInfo, const std::string& text) {
    // A failing ASSERT returns only from this helper; the calling test goes on.
    ASSERT_TRUE(userInfo);
    // Exactly one entry, so the notification carries no keys beyond "url".
    EXPECT_EQ(userInfo->count(), 1u);
    auto value = userInfo->objectForKey<NSString>("url");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->str(), text);
}

using AppDelegateURL = ShellTest;

// "declines" is asked first, "accepts" stops the chain, so "after" is never asked and nothing is
// posted.
TEST_F(AppDelegateURL, ASubscribersAcceptanceKeepsTheLinkDispatcherOut) {
    addSubscriber("declines", {&kOpenURL});
    addSubscriber("accepts", {&kOpenURL})->boolAnswer = true;
    addSubscriber("after", {&kOpenURL});
    auto delegate = makeDelegate();

    // The answer is true when a subscriber accepts.
    EXPECT_TRUE(objc::send(delegate, kOpenURL, application, NSURL::URLWithString("tarnwick://signin/callback?state=1"), nullptr));

    EXPECT_THAT(entries(), ElementsAre("dispatcher application:openURL:options:", "declines application:openURL:options:",
                                       "accepts application:openURL:options:"));
    EXPECT_THAT(posted, IsEmpty());
}

// The background-session subscriber is not registered for open-URL, so it is skipped between
// "first" and "second".
TEST_F(AppDelegateURL, AURLNoSubscriberAcceptsIsPostedOnceAfterThemWithItsAbsoluteString) {
    addSubscriber("first", {&kOpenURL});
    addSubscriber("background", {&sel::application_handleEventsForBackgroundURLSession_completionHandler});
    addSubscriber("second", {&kOpenURL});
    auto delegate = makeDelegate();
    // The options carry a source application; they change neither the order nor what is posted.
    auto options = NSDictionary::withEntries({{"UIApplicationOpenURLOptionsSourceApplicationKey", NSString::with("com.other")}});

    // A query with percent-escapes and a fragment, a trailing slash, and a file URL; each is
    // posted as its absoluteString after every subscriber declines.
    for (const char* text : {"tarnwick://item/42?ref=mail&x=%20y#top", "https://tarnwick.example/a/b/", "file:///tmp/a%20b.txt"}) {
        SCOPED_TRACE(text);
        auto url = NSURL::URLWithString(text);
        ASSERT_TRUE(url);
        // Cleared per URL so each iteration sees only its own entries and post.
        log->clear();
        posted.clear();

        EXPECT_TRUE(objc::send(delegate, kOpenURL, application, url, options));

        EXPECT_THAT(entries(), ElementsAre("dispatcher application:openURL:options:", "first application:openURL:options:",
                                           "second application:openURL:options:", "posted " + url->absoluteString()));
        ASSERT_EQ(posted.size(), 1u);
        expectPostedExactly(posted[0], url->absoluteString());
    }
}

// With no subscriber registered for open-URL, the URL is posted straight after the dispatcher
// entry.
TEST_F(AppDelegateURL, WithNoSubscriberForURLsEveryURLIsPosted) {
    auto delegate = makeDelegate();
    EXPECT_TRUE(objc::send(delegate, kOpenURL, application, NSURL::URLWithString("tarnwick://x"), nullptr));
    EXPECT_THAT(entries(), ElementsAre("dispatcher application:openURL:options:", "posted tarnwick://x"));
}

// The application's own subscribers: the sign-in service decides on its callback.
TEST_F(AppDelegateURL, ASignInCallbackIsTakenWhileItsSignInIsInProgressAndPostedOtherwise) {
    const auto& service = services::SignInService::shared();
    std::vector<services::SignInService::Status> outcomes;
    // Starting a sign-in returns the authorization URL as text; the outcome callback records each
    // status it reports.
    auto started = service->start([&](const services::SignInService::Outcome& o) { outcomes.push_back(o.status); });
    ASSERT_FALSE(started.isError()) << started.error().message;
    // The "state" parameter must occur exactly once in that URL's query; the callback must echo it
    // to be matched.
    auto state = services::URLQuery::uniqueValue(services::URLQuery::parse(NSURL::URLWithString(started.value())->query()), "state");
    ASSERT_TRUE(state);
    // The callback carries the default callback URL, the same state and a code.
    auto callback = NSURL::URLWithString(std::string(services::SignInService::kDefaultCallbackURL) + "?state=" + *state + "&code=c0de");
    ASSERT_TRUE(callback);
    // SharedRegistry uses the registry filled at class load, which holds the sign-in subscriber.
    auto delegate = makeDelegate(AppDelegate::class_(), Subscribers::SharedRegistry);

    // The sign-in subscriber takes the callback: nothing is posted, the sign-in ends with Success
    // and is no longer in progress.
    EXPECT_TRUE(objc::send(delegate, kOpenURL, application, callback, nullptr));
    EXPECT_THAT(posted, IsEmpty());
    EXPECT_THAT(outcomes, ElementsAre(services::SignInService::Status::Success));
    EXPECT_FALSE(service->isSignInInProgress());

    // The same URL again: no sign-in is in progress, so it is the bundle's.
    EXPECT_TRUE(objc::send(delegate, kOpenURL, application, callback, nullptr));
    ASSERT_EQ(posted.size(), 1u);
    expectPostedExactly(posted[0], callback->absoluteString());
    EXPECT_THAT(outcomes, ElementsAre(services::SignInService::Status::Success));
}

class AppDelegateUserActivity : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Made in SetUp, after the fixture object exists, because the block captures this to count
        // calls.
        restoration = objc::makeBlock<void(Ref<NSArray>)>([this](Ref<NSArray>) { ++restorations; });
    }

    uikit::RestorationHandler restoration;
    int restorations = 0;
};

TEST_F(AppDelegateUserActivity, AWebLinkIsPostedBeforeTheSubscribersAreAskedAndTheyAreAskedStill) {
    auto first = addSubscriber("first", {&kContinue});
    auto second = addSubscriber("second", {&kContinue});
    auto delegate = makeDelegate();
    auto page = NSURL::URLWithString("https://tarnwick.example/item/9?share=1");
    auto activity = objc::make<NSUserActivity>(foundation::NSUserActivityTypeBrowsingWeb, page);

    // The subscribers' answer changes nothing: the web link is posted before any of them is asked,
    // and all are asked either way.
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "a subscriber answers true" : "every subscriber answers false");
        second->boolAnswer = answer;
        log->clear();
        posted.clear();

        EXPECT_TRUE(objc::send(delegate, kContinue, application, activity, restoration));

        EXPECT_THAT(entries(), ElementsAre("posted https://tarnwick.example/item/9?share=1",
                                           "dispatcher application:continueUserActivity:restorationHandler:",
                                           "first application:continueUserActivity:restorationHandler:",
                                           "second application:continueUserActivity:restorationHandler:"));
        ASSERT_EQ(posted.size(), 1u);
        expectPostedExactly(posted[0], page->absoluteString());
        // The subscriber receives the very activity object sent, not a copy.
        EXPECT_EQ(first->userActivity, activity);
    }
    EXPECT_EQ(restorations, 0);
}

TEST_F(AppDelegateUserActivity, OnlyTheExactWebBrowsingTypeIsPosted) {
    addSubscriber("subscriber", {&kContinue});
    auto delegate = makeDelegate();
    auto page = NSURL::URLWithString("https://tarnwick.example/p");
    // Copied to std::string to build lookalikes from it.
    const std::string web = foundation::NSUserActivityTypeBrowsingWeb;

    // Case changes, a truncation, a shorter type, an extra "s", surrounding spaces, a prefix,
    // another type and an empty type: none is posted, and the dispatcher and subscriber still run.
    const std::vector<std::string> lookalikes = {"nsuseractivitytypebrowsingweb", "NSUSERACTIVITYTYPEBROWSINGWEB",
                                                 web.substr(0, web.size() - 1), "NSUserActivityTypeBrowsing", web + "s",
                                                 web + " ", " " + web, "x" + web, "com.tarnwick.handoff", ""};
    for (const std::string& type : lookalikes) {
        SCOPED_TRACE("type '" + type + "'");
        log->clear();
        EXPECT_TRUE(objc::send(delegate, kContinue, application, objc::make<NSUserActivity>(type, page), restoration));
        EXPECT_THAT(entries(), ElementsAre("dispatcher application:continueUserActivity:restorationHandler:",
                                           "subscriber application:continueUserActivity:restorationHandler:"));
    }
    EXPECT_THAT(posted, IsEmpty());
    EXPECT_EQ(restorations, 0);
}

// Without subscribers the answer is still true; only the web-browsing activity is posted, so one
// post in all.
TEST_F(AppDelegateUserActivity, WithoutSubscribersTheAnswerIsStillTrueAndTheHandlerUncalled) {
    auto delegate = makeDelegate();
    for (const char* type : {foundation::NSUserActivityTypeBrowsingWeb, "com.tarnwick.handoff"}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(objc::send(delegate, kContinue, application,
                               objc::make<NSUserActivity>(type, NSURL::URLWithString("https://tarnwick.example/q")), restoration));
    }
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(restorations, 0);
}

}  // namespace
