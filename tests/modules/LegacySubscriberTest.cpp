// The legacy subscriber: the nine events it handles, and how it passes each to the legacy singleton
// modules that handle it, highest priority first.

#include "ScriptedSubscriber.h"

#include "modules/LegacyModuleRegistry.h"
#include "modules/LegacySubscriber.h"

#include "objc/Send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using modules::LegacyModuleRegistry;
using modules::LegacySubscriber;
using objc::Ref;
using testing::ElementsAre;
using uikit::UIBackgroundFetchResult;

namespace {

using Events = std::vector<const objc::SelectorBase*>;

// These nine selectors are the only delegate events the legacy subscriber must respond to; the
// first test compares against every other delegate selector.
const Events kLegacyEvents{
    &sel::application_didFinishLaunchingWithOptions,
    &sel::applicationWillEnterForeground,
    &sel::application_openURL_options,
    &sel::application_performFetchWithCompletionHandler,
    &sel::application_continueUserActivity_restorationHandler,
    &sel::application_handleEventsForBackgroundURLSession_completionHandler,
    &sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
    &sel::application_didFailToRegisterForRemoteNotificationsWithError,
    &sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
};

class Legacy : public testing::Test {
protected:
    // Registers a scripted module under the given priority, writing to the shared log, whose
    // entries read as the module name followed by the selector.
    Ref<ScriptedSubscriber> add(std::string name, Events events, int priority) {
        auto module = ScriptedSubscriber::make(std::move(name), std::move(events), log);
        modules->registerModule(module, priority);
        return module;
    }
    std::vector<std::string> entries() const { return log->entries(); }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<LegacyModuleRegistry> modules = std::make_shared<LegacyModuleRegistry>();
    // The subscriber shares the module registry, so modules added after it is built are still
    // offered the events, as every test below relies on.
    Ref<LegacySubscriber> subscriber = objc::make<LegacySubscriber>(modules);
    Ref<uikit::UIApplication> app = objc::make<uikit::UIApplication>();
};

TEST_F(Legacy, HandlesExactlyItsNineEvents) {
    for (const objc::SelectorBase* selector : allDelegateSelectors()) {
        bool listed = std::find(kLegacyEvents.begin(), kLegacyEvents.end(), selector) != kLegacyEvents.end();
        // Streaming the selector name points out which event is wrongly handled or wrongly
        // refused.
        EXPECT_EQ(objc::responds(subscriber, *selector), listed) << selector->name();
    }
}

TEST_F(Legacy, ModulesAreOfferedTheEventHighestPriorityFirstAndEqualOnesInRegistrationOrder) {
    Events events{&sel::applicationWillEnterForeground};
    add("low", events, 1);
    add("high", events, 10);
    // The bystander has the highest priority but handles another event, so it must not appear; low
    // and low-too share priority 1 and keep their registration order.
    add("bystander", {&sel::applicationDidBecomeActive}, 20);
    add("low-too", events, 1);
    add("middle", events, 5);
    objc::send(subscriber, sel::applicationWillEnterForeground, app);
    EXPECT_THAT(entries(), ElementsAre("high applicationWillEnterForeground:", "middle applicationWillEnterForeground:",
                                       "low applicationWillEnterForeground:", "low-too applicationWillEnterForeground:"));
}

TEST_F(Legacy, LaunchCallsEveryHandlingModuleAndOrsTheAnswers) {
    auto options = foundation::NSDictionary::withEntries({{"k", foundation::NSString::with("v")}});
    // With no module handling launch, the answer is false.
    EXPECT_FALSE(objc::send(subscriber, sel::application_didFinishLaunchingWithOptions, app, options));
    auto first = add("first", {&sel::application_didFinishLaunchingWithOptions}, 2);
    first->boolAnswer = true;
    // Only first answers true, yet the combined answer is true, and both log entries show that
    // second is still called after first's true.
    auto second = add("second", {&sel::application_didFinishLaunchingWithOptions}, 1);
    EXPECT_TRUE(objc::send(subscriber, sel::application_didFinishLaunchingWithOptions, app, options));
    EXPECT_EQ(entries().size(), 2u);
    // The launch options reach the lower-priority module unchanged.
    EXPECT_EQ(second->launchOptions, options);
}

TEST_F(Legacy, OpenURLStopsAtTheFirstTrue) {
    auto url = foundation::NSURL::URLWithString("tw://x");
    // No modules yet, so opening the URL is declined.
    EXPECT_FALSE(objc::send(subscriber, sel::application_openURL_options, app, url, nullptr));
    add("declines", {&sel::application_openURL_options}, 3);
    // Priorities 3, 2, 1 give the order declines, accepts, unasked; accepts returns true, so
    // unasked is never called although it would also accept.
    add("accepts", {&sel::application_openURL_options}, 2)->boolAnswer = true;
    add("unasked", {&sel::application_openURL_options}, 1)->boolAnswer = true;
    EXPECT_TRUE(objc::send(subscriber, sel::application_openURL_options, app, url, nullptr));
    EXPECT_THAT(entries(), ElementsAre("declines application:openURL:options:", "accepts application:openURL:options:"));
}

TEST_F(Legacy, RegistrationEventsReachEveryHandlingModule) {
    // Both modules handle all nine events at equal priority.
    auto one = add("one", kLegacyEvents, 1);
    auto two = add("two", kLegacyEvents, 1);
    auto token = foundation::NSData::withBytes({9, 8, 7});
    auto error = objc::make<foundation::NSError>("d", 2, "no");
    objc::send(subscriber, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, app, token);
    objc::send(subscriber, sel::application_didFailToRegisterForRemoteNotificationsWithError, app, error);
    for (const auto& m : {one, two}) {
        // The token is compared by content through isEqual; the error must be the very object that
        // was sent.
        EXPECT_TRUE(m->token && m->token->isEqual(*token));
        EXPECT_EQ(m->error, error);
    }
}

// The answers each module gives in turn, and the one result the system handler must then receive.
struct MappingCase {
    std::vector<UIBackgroundFetchResult> answers;
    UIBackgroundFetchResult expected;
};

// Prints the raw answer values so a failing case can be told apart.
void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << "answers";
    for (auto answer : c.answers) *os << " " << answer;
}

class LegacyDelivery : public Legacy, public testing::WithParamInterface<MappingCase> {};

TEST_P(LegacyDelivery, AnswersOnceWithTheMappedResult) {
    const MappingCase& c = GetParam();
    std::vector<Ref<ScriptedSubscriber>> handlers;
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        // One module per answer, all at priority 0.
        handlers.push_back(add("m" + std::to_string(i), {&sel::application_didReceiveRemoteNotification_fetchCompletionHandler}, 0));
    }
    std::vector<UIBackgroundFetchResult> calls;
    objc::send(subscriber, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app,
               foundation::NSDictionary::empty(),
               objc::makeBlock<void(UIBackgroundFetchResult)>([&](UIBackgroundFetchResult r) { calls.push_back(r); }));
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        // Checked before each answer, so the system handler must stay silent while any module
        // still owes an answer.
        EXPECT_TRUE(calls.empty());
        (*handlers[i]->fetchHandler)(c.answers[i]);
    }
    EXPECT_THAT(calls, ElementsAre(c.expected));
}

// Traced by raw value: no modules gives 1; a single 0, 2 or 1 passes through; a single 42 gives 1;
// 2 then 0 gives 0; 1 then 2 gives 2.
INSTANTIATE_TEST_SUITE_P(Answers, LegacyDelivery,
                         testing::Values(MappingCase{{}, 1}, MappingCase{{0}, 0}, MappingCase{{2}, 2}, MappingCase{{1}, 1},
                                         MappingCase{{42}, 1}, MappingCase{{2, 0}, 0}, MappingCase{{1, 2}, 2}));

TEST_F(Legacy, BackgroundFetchAndSessionAnswerOnceAfterTheirModules) {
    std::vector<UIBackgroundFetchResult> fetches;
    auto fetchCompletion = objc::makeBlock<void(UIBackgroundFetchResult)>([&](UIBackgroundFetchResult r) { fetches.push_back(r); });
    int sessions = 0;
    auto sessionCompletion = objc::makeBlock<void()>([&] { ++sessions; });
    auto identifier = foundation::NSString::with("s");

    // No module handles them: answered at once.
    objc::send(subscriber, sel::application_performFetchWithCompletionHandler, app, fetchCompletion);
    objc::send(subscriber, sel::application_handleEventsForBackgroundURLSession_completionHandler, app, identifier, sessionCompletion);
    EXPECT_THAT(fetches, ElementsAre(uikit::UIBackgroundFetchResultNoData));
    EXPECT_EQ(sessions, 1);

    fetches.clear();
    sessions = 0;
    // A module handling all nine events now makes both completions wait for its answers.
    auto module = add("m", kLegacyEvents, 0);
    objc::send(subscriber, sel::application_performFetchWithCompletionHandler, app, fetchCompletion);
    objc::send(subscriber, sel::application_handleEventsForBackgroundURLSession_completionHandler, app, identifier, sessionCompletion);
    EXPECT_TRUE(fetches.empty());
    EXPECT_EQ(sessions, 0);
    (*module->fetchHandler)(uikit::UIBackgroundFetchResultNewData);
    (*module->completionHandler)();
    // The module's NewData reaches the system's fetch completion; its completion call releases the
    // session completion once, and it received the same identifier.
    EXPECT_THAT(fetches, ElementsAre(uikit::UIBackgroundFetchResultNewData));
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(module->identifier, identifier);
}

TEST_F(Legacy, ContinuationWithoutModulesAnswersFalseAndNeverCallsItsHandler) {
    int calls = 0;
    auto restoration = objc::makeBlock<void(Ref<foundation::NSArray>)>([&](Ref<foundation::NSArray>) { ++calls; });
    auto activity = objc::make<foundation::NSUserActivity>("t", nullptr);
    // Unlike fetch and session, a continuation nobody handles answers false and leaves its
    // restoration handler uncalled.
    EXPECT_FALSE(objc::send(subscriber, sel::application_continueUserActivity_restorationHandler, app, activity, restoration));
    EXPECT_EQ(calls, 0);
}

TEST_F(Legacy, ContinuationAsksEveryModuleAndGathersTheirObjects) {
    auto one = add("one", {&sel::application_continueUserActivity_restorationHandler}, 2);
    // Only one answers true; two's answer is enough to keep the continuation, and both modules are
    // asked.
    one->boolAnswer = true;
    auto two = add("two", {&sel::application_continueUserActivity_restorationHandler}, 1);
    std::vector<objc::id> received;
    int calls = 0;
    auto restoration = objc::makeBlock<void(Ref<foundation::NSArray>)>([&](Ref<foundation::NSArray> objects) {
        ++calls;
        received = objects->items();
    });
    EXPECT_TRUE(objc::send(subscriber, sel::application_continueUserActivity_restorationHandler, app,
                           objc::make<foundation::NSUserActivity>("t", nullptr), restoration));
    auto a = objc::make<objc::NSObject>();
    (*two->restorationHandler)(foundation::NSArray::withObjects({a}));
    // Two has answered but one has not, so nothing is delivered yet.
    EXPECT_EQ(calls, 0);
    (*one->restorationHandler)(nullptr);
    EXPECT_EQ(calls, 1);
    // One's null list adds nothing, so the gathered list holds only two's object.
    EXPECT_THAT(received, ElementsAre(a));
}

}  // namespace
