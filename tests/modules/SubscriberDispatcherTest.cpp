// The subscriber dispatcher's fan-outs: which events it implements, list order and skipping of
// subscribers that do not handle an event, how answers combine, what each subscriber receives, and
// the counting of answers through handlers.

#include "ScriptedSubscriber.h"

#include "modules/SubscriberDispatcher.h"
#include "modules/SubscriberRegistry.h"

#include "objc/Send.h"
#include "uikit/UIApplication.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using modules::SubscriberDispatcher;
using modules::SubscriberRegistry;
using objc::Ref;
using testing::ElementsAre;
using uikit::UIBackgroundFetchResult;

namespace {

using Events = std::vector<const objc::SelectorBase*>;

// Each test gets a fresh log, registry and application. add makes a subscriber that handles
// exactly the named events and writes to the shared log, then registers it. Registration order is
// therefore the list order the dispatcher is expected to follow.
class Dispatcher : public testing::Test {
protected:
    Ref<ScriptedSubscriber> add(std::string name, Events events) {
        auto subscriber = ScriptedSubscriber::make(std::move(name), std::move(events), log);
        registry->registerSubscriber(subscriber);
        return subscriber;
    }
    // Returns a new dispatcher over the shared registry on every call. Tests that need one
    // dispatcher across several sends keep the result.
    Ref<SubscriberDispatcher> dispatcher() { return objc::make<SubscriberDispatcher>(registry); }
    std::vector<std::string> entries() const { return log->entries(); }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<SubscriberRegistry> registry = std::make_shared<SubscriberRegistry>();
    Ref<uikit::UIApplication> app = objc::make<uikit::UIApplication>();
};

TEST_F(Dispatcher, ImplementsTheNineteenEventsAndNoOther) {
    auto d = dispatcher();
    for (const objc::SelectorBase* selector : dispatcherSelectors()) {
        // The selector name is streamed into a failure message so that it says which event is
        // missing.
        EXPECT_TRUE(objc::responds(d, *selector)) << selector->name();
    }
    EXPECT_EQ(dispatcherSelectors().size(), 19u);
    EXPECT_FALSE(objc::responds(d, sel::applicationDidReceiveMemoryWarning));
    // These two are exactly the ones allDelegateSelectors adds to the dispatcher's list.
    EXPECT_FALSE(objc::responds(d, sel::application_openURL_sourceApplication_annotation));
}

// Events that every handling subscriber receives, in list order.
struct EveryCase {
    const char* what;
    const objc::SelectorBase* selector;
    // Sends the case's event with whatever extra arguments it needs. Only which subscribers log
    // the event is checked, not those arguments.
    std::function<void(SubscriberDispatcher&, const Ref<uikit::UIApplication>&)> send;
};

// Lets gtest print a case by its name, rather than its raw bytes, in failure messages.
void PrintTo(const EveryCase& c, std::ostream* os) { *os << c.what; }

class EveryHandler : public Dispatcher, public testing::WithParamInterface<EveryCase> {};

TEST_P(EveryHandler, ReachesEachHandlingSubscriberInListOrder) {
    const EveryCase& c = GetParam();
    add("one", {c.selector});
    // The bystander sits between the two handlers and handles an event none of these cases sends.
    // It must be skipped without breaking the order one, two.
    add("bystander", {&sel::applicationDidReceiveMemoryWarning});
    add("two", {c.selector});
    // A fresh dispatcher per case finds all three subscribers already in the registry.
    c.send(*dispatcher(), app);
    std::string selector(c.selector->name());
    EXPECT_THAT(entries(), ElementsAre("one " + selector, "two " + selector));
}

// Nine events that return no answer. The last lambda names each instance after its case, for
// example "Events/EveryHandler.ReachesEachHandlingSubscriberInListOrder/BecomeActive".
INSTANTIATE_TEST_SUITE_P(
    Events, EveryHandler,
    testing::Values(
        EveryCase{"BecomeActive", &sel::applicationDidBecomeActive,
                  [](auto& d, auto& a) { objc::send(d, sel::applicationDidBecomeActive, a); }},
        EveryCase{"ResignActive", &sel::applicationWillResignActive,
                  [](auto& d, auto& a) { objc::send(d, sel::applicationWillResignActive, a); }},
        EveryCase{"EnterBackground", &sel::applicationDidEnterBackground,
                  [](auto& d, auto& a) { objc::send(d, sel::applicationDidEnterBackground, a); }},
        EveryCase{"EnterForeground", &sel::applicationWillEnterForeground,
                  [](auto& d, auto& a) { objc::send(d, sel::applicationWillEnterForeground, a); }},
        EveryCase{"Terminate", &sel::applicationWillTerminate,
                  [](auto& d, auto& a) { objc::send(d, sel::applicationWillTerminate, a); }},
        EveryCase{"RegisterToken", &sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
                  [](auto& d, auto& a) {
                      objc::send(d, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, a,
                                 foundation::NSData::withBytes({1, 2}));
                  }},
        EveryCase{"RegisterFailed", &sel::application_didFailToRegisterForRemoteNotificationsWithError,
                  [](auto& d, auto& a) {
                      objc::send(d, sel::application_didFailToRegisterForRemoteNotificationsWithError, a,
                                 objc::make<foundation::NSError>("d", 1, "x"));
                  }},
        EveryCase{"UpdateActivity", &sel::application_didUpdateUserActivity,
                  [](auto& d, auto& a) {
                      objc::send(d, sel::application_didUpdateUserActivity, a, objc::make<foundation::NSUserActivity>("t", nullptr));
                  }},
        EveryCase{"FailToContinue", &sel::application_didFailToContinueUserActivityWithType_error,
                  [](auto& d, auto& a) {
                      objc::send(d, sel::application_didFailToContinueUserActivityWithType_error, a,
                                 foundation::NSString::with("t"), objc::make<foundation::NSError>("d", 1, "x"));
                  }}),
    [](const auto& info) { return std::string(info.param.what); });

// Boolean events: what the dispatcher answers for given subscriber answers (none: no handler at all).
struct BoolCase {
    const char* what;
    const objc::SelectorBase* selector;
    std::function<bool(SubscriberDispatcher&, const Ref<uikit::UIApplication>&)> send;
    // One subscriber per answer, named s0, s1 and so on, each returning its own answer.
    std::vector<bool> answers;
    bool expected;
    std::size_t called;  // how many handlers are called
};

void PrintTo(const BoolCase& c, std::ostream* os) { *os << c.what; }

class BooleanEvent : public Dispatcher, public testing::WithParamInterface<BoolCase> {};

TEST_P(BooleanEvent, CombinesTheAnswers) {
    const BoolCase& c = GetParam();
    add("bystander", {&sel::applicationDidReceiveMemoryWarning});
    // Added after the bystander, which handles none of these events, so every expected line comes
    // from an s-subscriber.
    for (std::size_t i = 0; i < c.answers.size(); ++i) add("s" + std::to_string(i), {c.selector})->boolAnswer = c.answers[i];
    EXPECT_EQ(c.send(*dispatcher(), app), c.expected);
    std::vector<std::string> expected;
    // The expected log is the first `called` subscribers in order. For example, called 2 with
    // three answers gives "s0 SEL" and "s1 SEL", which proves the third was never asked.
    for (std::size_t i = 0; i < c.called; ++i) expected.push_back("s" + std::to_string(i) + " " + std::string(c.selector->name()));
    EXPECT_EQ(entries(), expected);
}

bool launch(SubscriberDispatcher& d, const Ref<uikit::UIApplication>& a) {
    // Passes null launch options; only the dispatcher's answer is checked.
    return objc::send(d, sel::application_didFinishLaunchingWithOptions, a, nullptr);
}
bool willLaunch(SubscriberDispatcher& d, const Ref<uikit::UIApplication>& a) {
    return objc::send(d, sel::application_willFinishLaunchingWithOptions, a, nullptr);
}
bool willContinue(SubscriberDispatcher& d, const Ref<uikit::UIApplication>& a) {
    return objc::send(d, sel::application_willContinueUserActivityWithType, a, foundation::NSString::with("t"));
}
bool openURL(SubscriberDispatcher& d, const Ref<uikit::UIApplication>& a) {
    return objc::send(d, sel::application_openURL_options, a, foundation::NSURL::URLWithString("tw://x"),
                      foundation::NSDictionary::empty());
}
bool continueActivity(SubscriberDispatcher& d, const Ref<uikit::UIApplication>& a) {
    return objc::send(d, sel::application_continueUserActivity_restorationHandler, a,
                      objc::make<foundation::NSUserActivity>("t", nullptr), nullptr);
}

const auto* kLaunch = &sel::application_didFinishLaunchingWithOptions;
const auto* kWillLaunch = &sel::application_willFinishLaunchingWithOptions;
const auto* kWillContinue = &sel::application_willContinueUserActivityWithType;
const auto* kOpenURL = &sel::application_openURL_options;
const auto* kContinue = &sel::application_continueUserActivity_restorationHandler;

// How to read the cases: didFinishLaunching ORs all answers, asks every handler even after a true,
// and is false with none. willFinishLaunching is the same, except it is true with no handler.
// willContinue ORs the answers and is false with none. openURL asks in order and stops at the
// first true, so {false, true, true} asks two. continueUserActivity asks every handler after a
// true.
INSTANTIATE_TEST_SUITE_P(
    Events, BooleanEvent,
    testing::Values(BoolCase{"LaunchNone", kLaunch, launch, {}, false, 0},
                    BoolCase{"LaunchAllFalse", kLaunch, launch, {false, false}, false, 2},
                    BoolCase{"LaunchTrueThenFalseCallsAll", kLaunch, launch, {true, false}, true, 2},
                    BoolCase{"WillLaunchNoneIsTrue", kWillLaunch, willLaunch, {}, true, 0},
                    BoolCase{"WillLaunchAllFalse", kWillLaunch, willLaunch, {false, false}, false, 2},
                    BoolCase{"WillLaunchOneTrue", kWillLaunch, willLaunch, {false, true}, true, 2},
                    BoolCase{"WillContinueNoneIsFalse", kWillContinue, willContinue, {}, false, 0},
                    BoolCase{"WillContinueOneTrue", kWillContinue, willContinue, {true, false}, true, 2},
                    BoolCase{"OpenURLNone", kOpenURL, openURL, {}, false, 0},
                    BoolCase{"OpenURLAllDecline", kOpenURL, openURL, {false, false, false}, false, 3},
                    BoolCase{"OpenURLStopsAtFirstTrue", kOpenURL, openURL, {false, true, true}, true, 2},
                    BoolCase{"ContinueNone", kContinue, continueActivity, {}, false, 0},
                    BoolCase{"ContinueAsksAllAfterTrue", kContinue, continueActivity, {true, false}, true, 2}),
    [](const auto& info) { return std::string(info.param.what); });

// Two subscribers handle the same five events. Each must end up with the exact objects sent,
// compared as references.
TEST_F(Dispatcher, EverySubscriberGetsTheEventsObjectsUnchanged) {
    Events events{&sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
                  &sel::application_didFailToRegisterForRemoteNotificationsWithError,
                  &sel::application_didReceiveRemoteNotification_fetchCompletionHandler, &sel::application_openURL_options,
                  &sel::application_didFinishLaunchingWithOptions};
    auto one = add("one", events);
    auto two = add("two", events);
    auto d = dispatcher();

    // The bytes are arbitrary; only the object's identity is compared.
    auto token = foundation::NSData::withBytes({0xde, 0xad, 0xbe, 0xef, 0x00, 0x01});
    objc::send(d, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, app, token);
    auto error = objc::make<foundation::NSError>("domain", 3, "failed");
    objc::send(d, sel::application_didFailToRegisterForRemoteNotificationsWithError, app, error);
    auto payload = foundation::NSDictionary::withEntries({{"aps", foundation::NSString::with("x")}});
    // A null completion handler; only the payload's delivery is checked here.
    objc::send(d, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app, payload, nullptr);
    auto url = foundation::NSURL::URLWithString("tw://open/path?q=1");
    auto options = foundation::NSDictionary::withEntries({{"source", foundation::NSString::with("s")}});
    objc::send(d, sel::application_openURL_options, app, url, options);
    // The options dictionary from openURL doubles as the launch options, so one object is checked
    // in two fields.
    objc::send(d, sel::application_didFinishLaunchingWithOptions, app, options);

    // The values are immutable, so every subscriber is handed the very objects the event came with
    // (no copy per subscriber, and no URL parsed again).
    for (const auto& s : {one, two}) {
        EXPECT_EQ(s->token, token);
        EXPECT_EQ(s->error, error);
        EXPECT_EQ(s->payload, payload);
        EXPECT_EQ(s->url, url);
        EXPECT_EQ(s->options, options);
        EXPECT_EQ(s->launchOptions, options);
        EXPECT_EQ(s->application, app);
    }
}

// The field is preset to an empty dictionary so the test can see the null passed by launch
// overwrite it. With the default answer false and one handler, the dispatcher answers false.
TEST_F(Dispatcher, LaunchWithoutOptionsPassesNone) {
    auto one = add("one", {kLaunch});
    one->launchOptions = foundation::NSDictionary::empty();
    EXPECT_FALSE(launch(*dispatcher(), app));
    EXPECT_EQ(one->launchOptions, nullptr);
}

// "late" is registered after the dispatcher exists and still receives the event. Of the two hooks,
// only the one registered before the dispatcher was created is counted.
TEST_F(Dispatcher, TheListIsReadAnewAtEachEventButTheHooksAreCopiedAtCreation) {
    add("early", {&sel::applicationDidBecomeActive});
    registry->registerRootViewHook(objc::make<modules::RootViewHook>());
    auto d = dispatcher();
    add("late", {&sel::applicationDidBecomeActive});
    registry->registerRootViewHook(objc::make<modules::RootViewHook>());

    objc::send(d, sel::applicationDidBecomeActive, app);
    EXPECT_THAT(entries(), ElementsAre("early applicationDidBecomeActive:", "late applicationDidBecomeActive:"));
    EXPECT_EQ(d->rootViewHooks().size(), 1u);
}

// With no handler, the answer is the all-orientations mask. With two handlers, it is the bitwise
// OR of their masks: the portrait mask with bit 4 set as well.
TEST_F(Dispatcher, SupportedOrientationsAreTheUnionOfAnswersOrAllWhenNoneHandles) {
    auto d = dispatcher();
    EXPECT_EQ(objc::send(d, sel::application_supportedInterfaceOrientationsForWindow, app, nullptr),
              uikit::UIInterfaceOrientationMaskAll);
    add("portrait", {&sel::application_supportedInterfaceOrientationsForWindow})->orientationAnswer =
        uikit::UIInterfaceOrientationMaskPortrait;
    add("left", {&sel::application_supportedInterfaceOrientationsForWindow})->orientationAnswer = 1 << 4;
    EXPECT_EQ(objc::send(d, sel::application_supportedInterfaceOrientationsForWindow, app, nullptr),
              uikit::UIInterfaceOrientationMaskPortrait | (1 << 4));
}

// Delivery and background fetch: answers counted, new data over failed over no data.
struct FetchCase {
    const char* what;
    std::vector<UIBackgroundFetchResult> answers;
    UIBackgroundFetchResult expected;
};

void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.what; }

// The bool picks the event: true sends a remote-notification delivery, false a background fetch.
// Both must combine answers the same way.
class FetchResults : public Dispatcher, public testing::WithParamInterface<std::tuple<FetchCase, bool>> {
protected:
    // Sends a delivery (or a background fetch) whose completion records what it is called with.
    void deliver(SubscriberDispatcher& d, uikit::FetchCompletionHandler handler) {
        if (std::get<1>(GetParam())) {
            objc::send(d, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app,
                       foundation::NSDictionary::empty(), handler);
        } else {
            objc::send(d, sel::application_performFetchWithCompletionHandler, app, handler);
        }
    }
    const objc::SelectorBase* selector() const {
        return std::get<1>(GetParam()) ? static_cast<const objc::SelectorBase*>(&sel::application_didReceiveRemoteNotification_fetchCompletionHandler)
                                       : &sel::application_performFetchWithCompletionHandler;
    }
};

// Answers are given one by one in subscriber order. The completion must not run before the last
// one, and must then run exactly once with the combined result.
TEST_P(FetchResults, CompletionRunsOnceAfterTheLastAnswerWithTheCombinedResult) {
    const FetchCase& c = std::get<0>(GetParam());
    std::vector<Ref<ScriptedSubscriber>> subscribers;
    for (std::size_t i = 0; i < c.answers.size(); ++i) subscribers.push_back(add("s" + std::to_string(i), {selector()}));
    add("bystander", {&sel::applicationDidBecomeActive});

    std::vector<UIBackgroundFetchResult> calls;
    // The block captures calls by reference and is only called while the test is still running.
    deliver(*dispatcher(), objc::makeBlock<void(UIBackgroundFetchResult)>([&](UIBackgroundFetchResult r) { calls.push_back(r); }));

    for (std::size_t i = 0; i < subscribers.size(); ++i) {
        EXPECT_TRUE(calls.empty()) << "called before the last answer";
        // Each handling subscriber must have been handed a handler by the time the send returns.
        ASSERT_TRUE(subscribers[i]->fetchHandler);
        (*subscribers[i]->fetchHandler)(c.answers[i]);
    }
    EXPECT_THAT(calls, ElementsAre(c.expected));
    // Another answer after the last one calls nothing more.
    if (!subscribers.empty()) (*subscribers[0]->fetchHandler)(uikit::UIBackgroundFetchResultNewData);
    EXPECT_EQ(calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FetchResults,
    testing::Combine(testing::Values(FetchCase{"None", {}, 1}, FetchCase{"NewData", {0}, 0}, FetchCase{"Failed", {2}, 2},
                                     FetchCase{"NoData", {1}, 1}, FetchCase{"OtherValue", {7}, 1},
                                     FetchCase{"NewDataWinsOverFailed", {2, 0}, 0},
                                     FetchCase{"FailedWinsOverNoData", {1, 2, 1}, 2},
                                     FetchCase{"AllNoData", {1, 1, 5}, 1}),
                     testing::Bool()),
    [](const auto& info) {
        // Instance names join the case and the event, for example "FailedWinsOverNoDataDelivery";
        // eight cases times two events make 16 instances.
        return std::string(std::get<0>(info.param).what) + (std::get<1>(info.param) ? "Delivery" : "Fetch");
    });

// early answers Failed while the dispatcher is still sending. The completion waits for late, and
// late's NoData loses to Failed, which shows the answer given during the call was counted.
TEST_F(Dispatcher, DeliveryAnswersDuringTheCallCountLikeLaterOnes) {
    auto early = add("early", {&sel::application_didReceiveRemoteNotification_fetchCompletionHandler});
    early->fetchAnswerAtOnce = uikit::UIBackgroundFetchResultFailed;
    auto late = add("late", {&sel::application_didReceiveRemoteNotification_fetchCompletionHandler});

    std::vector<UIBackgroundFetchResult> calls;
    objc::send(dispatcher(), sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app,
               foundation::NSDictionary::empty(),
               objc::makeBlock<void(UIBackgroundFetchResult)>([&](UIBackgroundFetchResult r) { calls.push_back(r); }));
    EXPECT_TRUE(calls.empty());
    (*late->fetchHandler)(uikit::UIBackgroundFetchResultNoData);
    EXPECT_THAT(calls, ElementsAre(uikit::UIBackgroundFetchResultFailed));
}

// Answers are counted, not subscribers. one answering twice uses up both slots, so the completion
// runs with Failed, which wins over NoData, before two answers. two's later NewData changes
// nothing.
TEST_F(Dispatcher, ASecondAnswerFromOneSubscriberCountsAndTheCompletionStillRunsOnce) {
    auto one = add("one", {&sel::application_didReceiveRemoteNotification_fetchCompletionHandler});
    auto two = add("two", {&sel::application_didReceiveRemoteNotification_fetchCompletionHandler});
    std::vector<UIBackgroundFetchResult> calls;
    objc::send(dispatcher(), sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app, nullptr,
               objc::makeBlock<void(UIBackgroundFetchResult)>([&](UIBackgroundFetchResult r) { calls.push_back(r); }));
    (*one->fetchHandler)(uikit::UIBackgroundFetchResultNoData);
    (*one->fetchHandler)(uikit::UIBackgroundFetchResultFailed);
    EXPECT_THAT(calls, ElementsAre(uikit::UIBackgroundFetchResultFailed));
    (*two->fetchHandler)(uikit::UIBackgroundFetchResultNewData);
    EXPECT_EQ(calls.size(), 1u);
}

// Each delivery has its own count and completion. The second delivery is answered first and
// reports 0; then the first reports 2.
TEST_F(Dispatcher, TwoDeliveriesInFlightAreCountedApart) {
    auto s = add("s", {&sel::application_didReceiveRemoteNotification_fetchCompletionHandler});
    auto d = dispatcher();
    std::vector<std::string> calls;
    // Each block captures which by value and calls by reference, so every block writes to the same
    // vector.
    auto handler = [&](std::string which) {
        return objc::makeBlock<void(UIBackgroundFetchResult)>(
            [&calls, which](UIBackgroundFetchResult r) { calls.push_back(which + std::to_string(r)); });
    };
    // A subscriber keeps only its latest handler, so the first is saved before the second send
    // replaces it.
    objc::send(d, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app, nullptr, handler("first "));
    auto first = s->fetchHandler;
    objc::send(d, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app, nullptr, handler("second "));
    auto second = s->fetchHandler;
    (*second)(uikit::UIBackgroundFetchResultNewData);
    (*first)(uikit::UIBackgroundFetchResultFailed);
    EXPECT_THAT(calls, ElementsAre("second 0", "first 2"));
}

// one answers true, so the send returns true. The restorables are joined in the order the handlers
// answer, not in subscriber order.
TEST_F(Dispatcher, ContinuationGathersRestorablesInAnswerOrderAndCallsOnceAfterTheLast) {
    Events events{kContinue};
    auto one = add("one", events);
    auto two = add("two", events);
    auto three = add("three", events);
    one->boolAnswer = true;

    std::vector<std::vector<objc::id>> calls;
    auto restoration = objc::makeBlock<void(Ref<foundation::NSArray>)>([&](Ref<foundation::NSArray> objects) {
        // A null array is recorded as an empty list so that calls stays comparable.
        calls.push_back(objects ? objects->items() : std::vector<objc::id>{});
    });
    auto activity = objc::make<foundation::NSUserActivity>("tw.activity", nullptr);
    EXPECT_TRUE(objc::send(dispatcher(), sel::application_continueUserActivity_restorationHandler, app, activity, restoration));
    EXPECT_EQ(one->userActivity, activity);
    // Each subscriber has a handler of its own.
    EXPECT_NE(one->restorationHandler, two->restorationHandler);
    EXPECT_NE(one->restorationHandler, restoration);

    auto a = objc::make<objc::NSObject>(), b = objc::make<objc::NSObject>(), c = objc::make<objc::NSObject>();
    (*three->restorationHandler)(foundation::NSArray::withObjects({a}));
    (*one->restorationHandler)(nullptr);  // without a list: still counts down
    EXPECT_TRUE(calls.empty());
    (*two->restorationHandler)(foundation::NSArray::withObjects({b, c}));
    ASSERT_EQ(calls.size(), 1u);
    // three's [a], then one's nothing, then two's [b, c] give [a, b, c].
    EXPECT_THAT(calls[0], ElementsAre(a, b, c));
    (*two->restorationHandler)(nullptr);
    EXPECT_EQ(calls.size(), 1u);
}

// Unlike background sessions and shortcuts, a continuation with no handler never completes. The
// send answers false and the restoration handler is never called.
TEST_F(Dispatcher, ContinuationWithoutHandlersNeverCallsTheRestorationHandler) {
    add("bystander", {&sel::applicationDidBecomeActive});
    int calls = 0;
    EXPECT_FALSE(objc::send(dispatcher(), sel::application_continueUserActivity_restorationHandler, app,
                            objc::make<foundation::NSUserActivity>("t", nullptr),
                            objc::makeBlock<void(Ref<foundation::NSArray>)>([&](Ref<foundation::NSArray>) { ++calls; })));
    EXPECT_EQ(calls, 0);
}

// restorablesAtOnce holds a null array rather than nothing, so the subscriber answers during the
// call with null. The dispatcher still calls the restoration handler once, with an empty, non-null
// array.
TEST_F(Dispatcher, ContinuationWithNoObjectsGivesAnEmptyList) {
    add("one", {kContinue})->restorablesAtOnce = nullptr;
    Ref<foundation::NSArray> received;
    int calls = 0;
    objc::send(dispatcher(), sel::application_continueUserActivity_restorationHandler, app,
               objc::make<foundation::NSUserActivity>("t", nullptr),
               objc::makeBlock<void(Ref<foundation::NSArray>)>([&](Ref<foundation::NSArray> objects) {
                   ++calls;
                   received = objects;
               }));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->count(), 0u);
}

// With no handler, the completion runs once during the send. With two handlers, two completes at
// once and the completion waits for one. A second completion from one adds nothing once the count
// is done.
TEST_F(Dispatcher, BackgroundSessionCompletesOnceAfterAllOrAtOnceWithoutHandlers) {
    auto d = dispatcher();
    int calls = 0;
    auto completion = objc::makeBlock<void()>([&] { ++calls; });
    auto identifier = foundation::NSString::with("session-1");
    objc::send(d, sel::application_handleEventsForBackgroundURLSession_completionHandler, app, identifier, completion);
    EXPECT_EQ(calls, 1);

    // calls is reset, and the same completion block is sent again, this time with handlers.
    calls = 0;
    auto one = add("one", {&sel::application_handleEventsForBackgroundURLSession_completionHandler});
    auto two = add("two", {&sel::application_handleEventsForBackgroundURLSession_completionHandler});
    two->completeAtOnce = true;
    objc::send(d, sel::application_handleEventsForBackgroundURLSession_completionHandler, app, identifier, completion);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(one->identifier, identifier);
    (*one->completionHandler)();
    EXPECT_EQ(calls, 1);
    (*one->completionHandler)();
    EXPECT_EQ(calls, 1);
}

// With no handler, the completion gets false during the send. With two handlers, two answers false
// at once and one later answers true, so the completion runs once with their OR.
TEST_F(Dispatcher, ShortcutAnswersAreOredOnceOrFalseAtOnceWithoutHandlers) {
    auto d = dispatcher();
    std::vector<bool> calls;
    auto completion = objc::makeBlock<void(bool)>([&](bool handled) { calls.push_back(handled); });
    auto item = objc::make<uikit::UIApplicationShortcutItem>("tw.shortcut");
    objc::send(d, sel::application_performActionForShortcutItem_completionHandler, app, item, completion);
    EXPECT_THAT(calls, ElementsAre(false));

    calls.clear();
    auto one = add("one", {&sel::application_performActionForShortcutItem_completionHandler});
    add("two", {&sel::application_performActionForShortcutItem_completionHandler})->shortcutAnswerAtOnce = false;
    objc::send(d, sel::application_performActionForShortcutItem_completionHandler, app, item, completion);
    EXPECT_TRUE(calls.empty());
    (*one->shortcutHandler)(true);
    EXPECT_THAT(calls, ElementsAre(true));
}

// A hook that records each question and answers what the test gave it (null by default).
class AnsweringHook : public modules::RootViewHook {
    OBJC_CLASS(AnsweringHook)
    std::string name;
    std::shared_ptr<EventLog> log;
    // The answers to each question; a null answer passes the question on to the next hook.
    Ref<uikit::UIView> view;
    Ref<foundation::NSURL> url;
    Ref<uikit::UIViewController> controller;
    // Weak: the dispatcher keeps its hooks, so a strong reference back would keep both alive.
    objc::Weak<objc::NSObject> askedBy;
    // Kept as a plain id so the test can compare it with the module name it passed.
    objc::id moduleName;

    // Records who asked, and for which module, before answering, so the test can check that the
    // dispatcher passes itself and the name unchanged.
    Ref<uikit::UIView> rootView(Ref<SubscriberDispatcher> d, Ref<foundation::NSString> module, Ref<foundation::NSDictionary>,
                                Ref<foundation::NSDictionary>) {
        log->add(name + " rootView");
        askedBy = d;
        moduleName = module;
        return view;
    }
    Ref<foundation::NSURL> bundleURL(Ref<SubscriberDispatcher>) {
        log->add(name + " bundleURL");
        return url;
    }
    Ref<uikit::UIViewController> rootViewController(Ref<SubscriberDispatcher>) {
        log->add(name + " rootViewController");
        return controller;
    }
};
// Installs the three hook methods on this class only; a plain RootViewHook, as used elsewhere in
// this file, gets none of them here.
OBJC_IMPLEMENT_CLASS(AnsweringHook, modules::RootViewHook) {
    cls.addMethod(sel::rootViewWithDispatcher_moduleName_initialProperties_launchOptions, &AnsweringHook::rootView);
    cls.addMethod(sel::bundleURLWithDispatcher, &AnsweringHook::bundleURL);
    cls.addMethod(sel::rootViewControllerWithDispatcher, &AnsweringHook::rootViewController);
}

// A plain hook answers nothing, so there is no root view or bundle URL, and rootViewController
// builds a new plain UIViewController.
TEST_F(Dispatcher, WithoutHooksThereIsNoRootViewNoLocationAndAPlainController) {
    registry->registerRootViewHook(objc::make<modules::RootViewHook>());
    auto d = dispatcher();
    EXPECT_EQ(d->rootViewFromHooks(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(d->bundleURLFromHooks(), nullptr);
    auto controller = d->rootViewController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(&controller->cls(), &uikit::UIViewController::class_());
    // Two calls give two distinct controllers; nothing is cached between calls.
    EXPECT_NE(d->rootViewController(), controller);
}

TEST_F(Dispatcher, HooksAreAskedInOrderUntilTheFirstAnswer) {
    auto silent = objc::make<AnsweringHook>();
    auto answering = objc::make<AnsweringHook>();
    auto never = objc::make<AnsweringHook>();
    // silent answers null to every question, while answering and never answer with objects of
    // their own. never must not appear in the log, because answering is asked before it.
    silent->name = "silent", answering->name = "answering", never->name = "never";
    for (const auto& hook : {silent, answering, never}) {
        hook->log = log;
        hook->view = hook == silent ? nullptr : objc::make<uikit::UIView>();
        // Each URL includes its hook's name, so the answers can be told apart.
        hook->url = hook == silent ? nullptr : foundation::NSURL::URLWithString("file:///" + hook->name);
        hook->controller = hook == silent ? nullptr : objc::make<uikit::UIViewController>();
        registry->registerRootViewHook(hook);
    }
    auto d = dispatcher();
    auto moduleName = foundation::NSString::with("main");
    EXPECT_EQ(d->rootViewFromHooks(moduleName, nullptr, nullptr), answering->view);
    EXPECT_EQ(d->bundleURLFromHooks(), answering->url);
    EXPECT_EQ(d->rootViewController(), answering->controller);
    // Each of the three questions starts again from the first hook.
    EXPECT_THAT(entries(), ElementsAre("silent rootView", "answering rootView", "silent bundleURL", "answering bundleURL",
                                       "silent rootViewController", "answering rootViewController"));
    // The weak reference locks to the very dispatcher that asked.
    EXPECT_EQ(answering->askedBy.lock(), d);
    EXPECT_EQ(answering->moduleName, moduleName);
}

}  // namespace
