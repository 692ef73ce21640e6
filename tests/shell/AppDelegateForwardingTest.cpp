// How application events reach the subscribers through AppDelegate: the events it offers, the one its
// runtime base swallows, the calls that its own methods make to their base, and the three
// remote-notification events.

#include "ShellFixture.h"

#include "objc/NSException.h"
#include "objc/Send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace shell_test;
using foundation::NSData;
using foundation::NSDictionary;
using foundation::NSError;
using foundation::NSURL;
using foundation::NSUserActivity;
using testing::ElementsAre;
using testing::IsEmpty;
using uikit::UIBackgroundFetchResult;

using AppDelegateForwarding = ShellTest;

// Turns a list of object identities into the vector type that dispatcherCalls() records arguments
// as, so one EXPECT_EQ can compare a whole argument list.
std::vector<const void*> ids(std::initializer_list<const void*> list) { return list; }

// The bystander handles only another event, so the log has three entries: the dispatcher's own
// line first, then the handling subscribers in the order they were added, "one" before "two".
TEST_F(AppDelegateForwarding, AnEventOnlyTheDispatcherImplementsIsOfferedAndReachesItsSubscribersInOrder) {
    addSubscriber("one", {&sel::applicationDidBecomeActive});
    addSubscriber("bystander", {&sel::application_openURL_options});
    addSubscriber("two", {&sel::applicationDidBecomeActive});
    auto delegate = makeDelegate();

    EXPECT_TRUE(objc::responds(delegate, sel::applicationDidBecomeActive));
    objc::send(delegate, sel::applicationDidBecomeActive, application);

    EXPECT_THAT(entries(), ElementsAre("dispatcher applicationDidBecomeActive:", "one applicationDidBecomeActive:",
                                       "two applicationDidBecomeActive:"));
}

// The delegate responds to this event, yet the log stays empty, with not even the dispatcher's
// line, so the subscriber that handles it is never asked.
TEST_F(AppDelegateForwarding, DidEnterBackgroundReachesNoSubscriberEvenOneThatHandlesIt) {
    addSubscriber("background", {&sel::applicationDidEnterBackground});
    auto delegate = makeDelegate();

    EXPECT_TRUE(objc::responds(delegate, sel::applicationDidEnterBackground));
    objc::send(delegate, sel::applicationDidEnterBackground, application);

    EXPECT_THAT(entries(), IsEmpty());
}

// The memory warning is not among the dispatcher's selectors, so a subscriber that handles it does
// not make the delegate offer it.
TEST_F(AppDelegateForwarding, EveryEventTheDispatcherImplementsIsOfferedAndTheMemoryWarningIsNot) {
    addSubscriber("memory", {&sel::applicationDidReceiveMemoryWarning});
    auto delegate = makeDelegate();

    // The selector's name is streamed with each expectation so that a failure names the event that
    // was not offered.
    for (const objc::SelectorBase* event : dispatcherSelectors()) EXPECT_TRUE(objc::responds(delegate, *event)) << event->name();

    EXPECT_FALSE(objc::responds(delegate, sel::applicationDidReceiveMemoryWarning));
    // Sent anyway, the dispatcher rejects it: UIKit does not send what is not offered.
    EXPECT_THROW(objc::send(delegate, sel::applicationDidReceiveMemoryWarning, application), objc::NSException);
    EXPECT_THAT(entries(), IsEmpty());
}

// Each event here has a method of the delegate's own, which must pass on the very objects it
// received, in order, to the base and return the base's answer; dispatcherCalls() records each
// call that reaches the dispatcher with the identities of its arguments.
TEST_F(AppDelegateForwarding, ItsMethodsCallTheBaseWithTheArgumentsReceivedAndGetItsAnswer) {
    auto url = addSubscriber("url", {&sel::application_openURL_options});
    // With boolAnswer true the subscriber accepts the URL, so opening it answers true.
    url->boolAnswer = true;
    auto activity = addSubscriber("activity", {&sel::application_continueUserActivity_restorationHandler});
    activity->boolAnswer = true;
    auto notifications = addSubscriber("notifications", {&sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
                                                         &sel::application_didFailToRegisterForRemoteNotificationsWithError,
                                                         &sel::application_didReceiveRemoteNotification_fetchCompletionHandler});
    // This subscriber answers UIBackgroundFetchResultFailed during its own call, so the completion
    // has its result before the send returns.
    notifications->fetchAnswerAtOnce = uikit::UIBackgroundFetchResultFailed;
    auto delegate = makeDelegate();

    auto link = NSURL::URLWithString("tarnwick://item/1");
    auto options = NSDictionary::withEntries({{"UIApplicationOpenURLOptionsSourceApplicationKey", foundation::NSString::with("x")}});
    auto userActivity = objc::make<NSUserActivity>("com.tarnwick.handoff", nullptr);
    auto restoration = objc::makeBlock<void(Ref<foundation::NSArray>)>([](Ref<foundation::NSArray>) {});
    auto token = NSData::withBytes({0xde, 0xad});
    auto error = objc::make<NSError>("RemoteNotificationRegistration", 3010, "registration refused");
    auto payload = NSDictionary::withEntries({{"alert", foundation::NSString::with("hello")}});
    // Every call to the completion is appended here, so a second call would show as a second
    // element.
    std::vector<UIBackgroundFetchResult> results;
    auto completion = objc::makeBlock<void(UIBackgroundFetchResult)>([&](UIBackgroundFetchResult r) { results.push_back(r); });

    // Both boolean events must answer true, the subscribers' answer carried back through the base.
    EXPECT_TRUE(objc::send(delegate, sel::application_openURL_options, application, link, options));
    EXPECT_TRUE(objc::send(delegate, sel::application_continueUserActivity_restorationHandler, application, userActivity, restoration));
    objc::send(delegate, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, application, token);
    objc::send(delegate, sel::application_didFailToRegisterForRemoteNotificationsWithError, application, error);
    objc::send(delegate, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, application, payload, completion);

    auto app = identity(application);
    auto calls = dispatcherCalls();
    // Exactly five calls, one per send, none doubled or dropped; the ASSERT stops the test before
    // indexing past the end if fewer were recorded.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].selector, sel::application_openURL_options.name());
    // The application heads every argument list, and each later argument must be the very object
    // given to send, compared by identity, not by value.
    EXPECT_EQ(calls[0].arguments, ids({app, identity(link), identity(options)}));
    EXPECT_EQ(calls[1].selector, sel::application_continueUserActivity_restorationHandler.name());
    EXPECT_EQ(calls[1].arguments, ids({app, identity(userActivity), identity(restoration)}));
    EXPECT_EQ(calls[2].selector, sel::application_didRegisterForRemoteNotificationsWithDeviceToken.name());
    EXPECT_EQ(calls[2].arguments, ids({app, identity(token)}));
    EXPECT_EQ(calls[3].selector, sel::application_didFailToRegisterForRemoteNotificationsWithError.name());
    EXPECT_EQ(calls[3].arguments, ids({app, identity(error)}));
    EXPECT_EQ(calls[4].selector, sel::application_didReceiveRemoteNotification_fetchCompletionHandler.name());
    EXPECT_EQ(calls[4].arguments, ids({app, identity(payload), identity(completion)}));

    // The answers came back: the accepted URL went no further, and the delivery's result is the
    // subscriber's.
    EXPECT_THAT(posted, IsEmpty());
    EXPECT_THAT(results, ElementsAre(uikit::UIBackgroundFetchResultFailed));
}

// The token must reach each subscriber that handles it before send returns. The bystander handles
// only the registration failure. Lengths 0, 1, 32 and 1000 cover an empty token, a single byte and
// long ones.
TEST_F(AppDelegateForwarding, ADeviceTokenOfAnyLengthReachesEveryHandlingSubscriberBeforeTheMethodReturns) {
    auto first = addSubscriber("first", {&sel::application_didRegisterForRemoteNotificationsWithDeviceToken});
    auto bystander = addSubscriber("bystander", {&sel::application_didFailToRegisterForRemoteNotificationsWithError});
    auto second = addSubscriber("second", {&sel::application_didRegisterForRemoteNotificationsWithDeviceToken});
    auto delegate = makeDelegate();

    for (std::size_t length : {0u, 1u, 32u, 1000u}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> bytes(length);
        // Bytes count up from 7 and wrap as std::uint8_t: for length 1000, byte 248 is 255 and
        // byte 249 is 0, so every byte value occurs.
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
        auto token = NSData::withBytes(bytes);
        log->clear();

        objc::send(delegate, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, application, token);

        EXPECT_THAT(entries(), ElementsAre("dispatcher application:didRegisterForRemoteNotificationsWithDeviceToken:",
                                           "first application:didRegisterForRemoteNotificationsWithDeviceToken:",
                                           "second application:didRegisterForRemoteNotificationsWithDeviceToken:"));
        // Both subscribers hold a token with the bytes that were sent, checked right after send
        // returns; the sent token's own bytes must be unchanged too.
        for (const auto& subscriber : {first, second}) {
            ASSERT_TRUE(subscriber->token);
            EXPECT_EQ(subscriber->token->bytes(), bytes);
        }
        EXPECT_EQ(token->bytes(), bytes);
    }
    // In none of the four sends was the bystander given a token.
    EXPECT_EQ(bystander->token, nullptr);
}

// Each handling subscriber keeps the error it was given, compared with the reference that was
// sent, and the log runs dispatcher, first, second.
TEST_F(AppDelegateForwarding, ARegistrationErrorReachesEveryHandlingSubscriberAsTheSameObject) {
    auto first = addSubscriber("first", {&sel::application_didFailToRegisterForRemoteNotificationsWithError});
    auto second = addSubscriber("second", {&sel::application_didFailToRegisterForRemoteNotificationsWithError});
    auto delegate = makeDelegate();
    auto error = objc::make<NSError>("RemoteNotificationRegistration", 3000, "not allowed for this application");

    objc::send(delegate, sel::application_didFailToRegisterForRemoteNotificationsWithError, application, error);

    EXPECT_EQ(first->error, error);
    EXPECT_EQ(second->error, error);
    EXPECT_THAT(entries(), ElementsAre("dispatcher application:didFailToRegisterForRemoteNotificationsWithError:",
                                       "first application:didFailToRegisterForRemoteNotificationsWithError:",
                                       "second application:didFailToRegisterForRemoteNotificationsWithError:"));
}

// The completion must run once, after the last handling subscriber answers, with one value
// combined from all answers. From the cases: any 0 gives 0, as {2, 0}; otherwise any 2 gives 2, as
// {1, 2, 1}; otherwise 1, as {1, 1}. A value outside 0 to 2 counts as 1, so {7} gives 1 and {7, 2}
// gives 2; with no handling subscriber the answer is 1.
TEST_F(AppDelegateForwarding, ADeliverysCompletionGetsTheHandlingSubscribersCombinedAnswerOnce) {
    // The first subscriber answers during its call, the others after the shell's method has returned.
    struct Case {
        std::vector<UIBackgroundFetchResult> answers;
        UIBackgroundFetchResult expected;
    } cases[] = {
        {{}, 1},  {{0}, 0},    {{1}, 1},    {{2}, 2},    {{7}, 1},
        {{0, 2}, 0}, {{2, 0}, 0}, {{2, 1}, 2}, {{1, 2, 1}, 2}, {{1, 1}, 1}, {{7, 2}, 2}, {{7, 7}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.answers));
        // A new registry for each case keeps earlier cases' subscribers out; the bystander handles
        // another event and is never given the delivery.
        registry = std::make_shared<modules::SubscriberRegistry>();
        addSubscriber("bystander", {&sel::application_didRegisterForRemoteNotificationsWithDeviceToken});
        std::vector<Ref<ProbeSubscriber>> subscribers;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            subscribers.push_back(addSubscriber("s" + std::to_string(i),
                                                {&sel::application_didReceiveRemoteNotification_fetchCompletionHandler}));
        }
        if (!subscribers.empty()) subscribers.front()->fetchAnswerAtOnce = c.answers.front();
        auto delegate = makeDelegate();
        std::vector<UIBackgroundFetchResult> results;
        auto completion = objc::makeBlock<void(UIBackgroundFetchResult)>([&](UIBackgroundFetchResult r) { results.push_back(r); });

        objc::send(delegate, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, application,
                   NSDictionary::withEntries({{"alert", foundation::NSString::with("hello")}}), completion);

        // Before each later answer the completion must not have run, so the combined answer waits
        // for every handler; with one subscriber or none it has already run during send.
        for (std::size_t i = 1; i < subscribers.size(); ++i) {
            EXPECT_THAT(results, IsEmpty()) << "before answer " << i;
            ASSERT_TRUE(subscribers[i]->fetchHandler);
            (*subscribers[i]->fetchHandler)(c.answers[i]);
        }
        EXPECT_THAT(results, ElementsAre(c.expected));
        // A second answer does not call it again.
        if (!subscribers.empty()) (*subscribers.front()->fetchHandler)(0);
        // The repeat uses 0 on purpose: were it counted, every case whose expected value is not 0
        // would change.
        EXPECT_THAT(results, ElementsAre(c.expected));
    }
}

}  // namespace
