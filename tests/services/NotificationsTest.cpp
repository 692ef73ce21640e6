// The notification component's services on their own and behind both levels that carry their events:
// the subscriber dispatcher and the legacy subscriber. Registration events reach every listener with
// the token's bytes or the very error before the call returns; a delivery's handler gets the
// listeners' answer once, mapped as the system expects, whenever the answer comes.

#include "modules/LegacyModuleRegistry.h"
#include "modules/LegacySubscriber.h"
#include "modules/SubscriberDispatcher.h"
#include "modules/SubscriberRegistry.h"
#include "objc/Send.h"
#include "services/notifications/NotificationCenterDelegate.h"
#include "services/notifications/NotificationPermissionService.h"
#include "services/notifications/PushTokenService.h"
#include "uikit/UIApplication.h"
#include "uikit/UNUserNotificationCenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using objc::Ref;
using services::NotificationCenterDelegate;
using services::NotificationPermissionService;
using services::PushTokenService;
using testing::ElementsAre;
using uikit::UIBackgroundFetchResult;

namespace {

// What a completion handler was called with, from any thread.
class FetchRecorder {
public:
    // Each block it returns appends its result under the mutex, because answers can come from
    // another thread; the block captures this, so the recorder must outlive every call of it.
    uikit::FetchCompletionHandler handler() {
        return objc::makeBlock<void(UIBackgroundFetchResult)>([this](UIBackgroundFetchResult result) {
            std::lock_guard lock(mutex_);
            calls_.push_back(result);
        });
    }
    // Returns a copy made under the lock, so a check never reads the vector while another thread
    // appends.
    std::vector<UIBackgroundFetchResult> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<UIBackgroundFetchResult> calls_;
};

// The services behind their own legacy subscriber and dispatcher, as the process wires the shared ones.
class NotificationServices : public testing::Test {
protected:
    // Registers the fixture's own three services in a fresh legacy registry, wraps that registry
    // in a legacy subscriber behind the dispatcher, and installs the application as the shared
    // one, so sends through the dispatcher reach these instances rather than the process-wide
    // ones.
    NotificationServices() {
        legacyModules->registerModule(tokens, 0);
        legacyModules->registerModule(permissions, 0);
        legacyModules->registerModule(deliveries, 0);
        subscribers->registerSubscriber(objc::make<modules::LegacySubscriber>(legacyModules));
        uikit::UIApplication::setSharedApplication(app);
    }
    // Clears the shared application so no later test sees this fixture's.
    ~NotificationServices() override { uikit::UIApplication::setSharedApplication(nullptr); }

    Ref<PushTokenService> tokens = objc::make<PushTokenService>();
    Ref<NotificationPermissionService> permissions = objc::make<NotificationPermissionService>();
    Ref<NotificationCenterDelegate> deliveries = objc::make<NotificationCenterDelegate>();
    std::shared_ptr<modules::LegacyModuleRegistry> legacyModules = std::make_shared<modules::LegacyModuleRegistry>();
    std::shared_ptr<modules::SubscriberRegistry> subscribers = std::make_shared<modules::SubscriberRegistry>();
    // Built after subscribers, since members are built in declaration order and the dispatcher
    // takes that registry.
    Ref<modules::SubscriberDispatcher> dispatcher = objc::make<modules::SubscriberDispatcher>(subscribers);
    Ref<uikit::UIApplication> app = objc::make<uikit::UIApplication>();
};

// The token and permission services answer to the two registration selectors only, and the
// delivery delegate answers to delivery and launch only.
TEST_F(NotificationServices, ServicesHandleExactlyTheirEvents) {
    const objc::SelectorBase& token = sel::application_didRegisterForRemoteNotificationsWithDeviceToken;
    const objc::SelectorBase& failure = sel::application_didFailToRegisterForRemoteNotificationsWithError;
    const objc::SelectorBase& delivery = sel::application_didReceiveRemoteNotification_fetchCompletionHandler;
    const objc::SelectorBase& launch = sel::application_didFinishLaunchingWithOptions;
    for (const objc::id& service : std::vector<objc::id>{tokens, permissions}) {
        EXPECT_TRUE(objc::responds(service, token));
        EXPECT_TRUE(objc::responds(service, failure));
        EXPECT_FALSE(objc::responds(service, delivery));
        EXPECT_FALSE(objc::responds(service, launch));
    }
    EXPECT_FALSE(objc::responds(deliveries, token));
    EXPECT_FALSE(objc::responds(deliveries, failure));
    EXPECT_TRUE(objc::responds(deliveries, delivery));
    EXPECT_TRUE(objc::responds(deliveries, launch));
}

// Reads the process-wide registry and shared instances, not the fixture's, and requires each
// shared service to appear there exactly once.
TEST_F(NotificationServices, TheSharedServicesAreRegisteredAsLegacyModules) {
    auto registered = modules::LegacyModuleRegistry::shared()->modules();
    for (const objc::id& service : std::vector<objc::id>{PushTokenService::shared(), NotificationPermissionService::shared(),
                                                          NotificationCenterDelegate::shared()}) {
        EXPECT_EQ(std::count(registered.begin(), registered.end(), service), 1) << service->description();
    }
}

TEST_F(NotificationServices, ATokenOfAnyLengthReachesEveryListenerWithItsBytesBeforeTheCallReturns) {
    // Lengths run from empty to 4096 bytes; each byte is i*37+11 cut to eight bits, so i = 7 gives
    // 270, stored as 14.
    for (std::size_t length : {0u, 1u, 8u, 32u, 100u, 4096u}) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        std::vector<std::vector<std::uint8_t>> received(3);
        std::vector<PushTokenService::ListenerId> ids;
        // Each listener writes into its own slot; received is not resized after this, so the
        // references stay valid.
        for (auto& slot : received) {
            ids.push_back(tokens->addListener({[&slot](const Ref<uikit::NSData>& token) { slot = token->bytes(); }, nullptr}));
        }
        objc::send(dispatcher, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, app,
                   foundation::NSData::withBytes(bytes));
        // Checked right after the send, so the bytes must have reached every listener before it
        // returned.
        for (const auto& slot : received) EXPECT_EQ(slot, bytes) << "length " << length;
        // Removing the listeners lets each length start with exactly three.
        for (auto id : ids) tokens->removeListener(id);
    }
}

// Two error listeners and a pending permission request all get the error, compared by == with the
// one sent through the dispatcher; the permission outcome reports not registered, with that error.
TEST_F(NotificationServices, ARegistrationErrorReachesEveryListenerAsTheSameObject) {
    std::vector<Ref<uikit::NSError>> received;
    for (int i = 0; i < 2; ++i) {
        tokens->addListener({nullptr, [&](const Ref<uikit::NSError>& error) { received.push_back(error); }});
    }
    auto error = objc::make<uikit::NSError>("NotificationTestDomain", 3010, "no network");
    bool told = false;
    permissions->requestPermission([&](const NotificationPermissionService::Outcome& outcome) {
        told = true;
        EXPECT_FALSE(outcome.registered);
        EXPECT_EQ(outcome.error, error);
    });
    objc::send(dispatcher, sel::application_didFailToRegisterForRemoteNotificationsWithError, app, error);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], error);
    EXPECT_EQ(received[1], error);
    EXPECT_TRUE(told);
}

// Calling the service directly with a null error still gives listeners a non-null error, in
// kPushTokenErrorDomain.
TEST_F(NotificationServices, AFailureWithoutAnErrorStillReachesTheListenersAsAFailure) {
    Ref<uikit::NSError> received;
    tokens->addListener({nullptr, [&](const Ref<uikit::NSError>& error) { received = error; }});
    tokens->didFailToRegisterForRemoteNotifications(app, nullptr);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->domain(), services::kPushTokenErrorDomain);
}

// The first listener, added first and called first, removes the second in the middle of the pass;
// the second is then skipped, and only one listener remains.
TEST_F(NotificationServices, AListenerRemovedDuringAPassIsNotCalledAfterwards) {
    int first = 0, second = 0;
    // Captured by reference, so the first listener reads the id assigned after it was added.
    PushTokenService::ListenerId secondId = 0;
    tokens->addListener({[&](const Ref<uikit::NSData>&) {
                             ++first;
                             tokens->removeListener(secondId);
                         },
                         nullptr});
    secondId = tokens->addListener({[&](const Ref<uikit::NSData>&) { ++second; }, nullptr});
    tokens->didRegisterForRemoteNotifications(app, foundation::NSData::withBytes({1, 2}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(tokens->listenerCount(), 1u);
}

// Two waiting requests share one registration request and, when the token arrives, are told in the
// order they were made.
TEST_F(NotificationServices, PermissionRequestsWaitForTheNextRegistrationAndAskForItOnce) {
    std::vector<std::string> told;
    auto request = [&](std::string name) {
        permissions->requestPermission([&told, name](const NotificationPermissionService::Outcome& outcome) {
            told.push_back(name + (outcome.registered ? " registered" : " failed"));
        });
    };
    request("a");
    request("b");
    EXPECT_EQ(app->remoteNotificationRegistrationRequests(), 1);
    EXPECT_EQ(permissions->waitingRequests(), 2u);

    objc::send(dispatcher, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, app,
               foundation::NSData::withBytes({0xab}));
    EXPECT_THAT(told, ElementsAre("a registered", "b registered"));
    EXPECT_EQ(permissions->waitingRequests(), 0u);

    // A request made while the waiting ones are told waits for the registration after.
    permissions->requestPermission([&](const NotificationPermissionService::Outcome&) {
        told.push_back("c");
        request("d");
    });
    // Request c is the only one waiting, so it asks for registration a second time.
    EXPECT_EQ(app->remoteNotificationRegistrationRequests(), 2);
    objc::send(dispatcher, sel::application_didFailToRegisterForRemoteNotificationsWithError, app,
               objc::make<uikit::NSError>("D", 1, "x"));
    // The failure tells only c; d, made while c was being told, keeps waiting and asks for a third
    // registration.
    EXPECT_THAT(told, ElementsAre("a registered", "b registered", "c"));
    EXPECT_EQ(permissions->waitingRequests(), 1u);
    EXPECT_EQ(app->remoteNotificationRegistrationRequests(), 3);
}

// Without a shared application the callback runs before requestPermission returns, with an error
// in kNotificationPermissionErrorDomain, and nothing is left waiting.
TEST_F(NotificationServices, APermissionRequestWithoutAnApplicationFailsAtOnce) {
    uikit::UIApplication::setSharedApplication(nullptr);
    std::optional<NotificationPermissionService::Outcome> outcome;
    permissions->requestPermission([&](const NotificationPermissionService::Outcome& o) { outcome = o; });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->registered);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain(), services::kNotificationPermissionErrorDomain);
    EXPECT_EQ(permissions->waitingRequests(), 0u);
}

// Uses the process-wide notification centre, so its delegate is saved first and put back at the
// end; with no delegate set, launching through the dispatcher installs the fixture's delegate and
// the send returns false.
TEST_F(NotificationServices, AtLaunchTheDelegateTakesTheCentreOnlyWhenItHasNoDelegate) {
    const auto& center = uikit::UNUserNotificationCenter::currentNotificationCenter();
    objc::id previous = center->delegate();

    center->setDelegate(nullptr);
    EXPECT_TRUE(objc::send(dispatcher, sel::application_didFinishLaunchingWithOptions, app, nullptr) == false);
    EXPECT_EQ(center->delegate(), deliveries);

    // A second delegate launching afterwards returns false and leaves the first in place.
    auto other = objc::make<NotificationCenterDelegate>();
    EXPECT_FALSE(other->didFinishLaunching(app, nullptr));
    EXPECT_EQ(center->delegate(), deliveries);

    center->setDelegate(previous);
}

// One native listener's answer through the delegate, the legacy subscriber and the dispatcher.
struct AnswerCase {
    UIBackgroundFetchResult answer;
    UIBackgroundFetchResult expected;
};

// 0, 1 and 2 pass through, and every other value up to the type's maximum becomes 1; each case is
// answered once inside the listener and once later from another thread.
TEST_F(NotificationServices, ADeliveryAnswerIsMappedThroughBothLevelsDuringTheCallOrLater) {
    const AnswerCase cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 1}, {42, 1}, {std::numeric_limits<UIBackgroundFetchResult>::max(), 1},
    };
    for (const AnswerCase& c : cases) {
        for (bool later : {false, true}) {
            // Declared per run and captured by reference; the listener is removed at the end of
            // the run, before kept goes out of scope.
            uikit::FetchCompletionHandler kept;
            auto id = deliveries->addListener([&](const Ref<uikit::NSDictionary>&, const uikit::FetchCompletionHandler& answer) {
                if (later) kept = answer;
                else (*answer)(c.answer);
            });
            FetchRecorder recorder;
            objc::send(dispatcher, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app,
                       uikit::NSDictionary::empty(), recorder.handler());
            if (later) {
                // Before the kept handler is called nothing is recorded; after the join the answer
                // is there without draining any queue.
                EXPECT_TRUE(recorder.calls().empty());
                std::thread([&] { (*kept)(c.answer); }).join();
            }
            EXPECT_THAT(recorder.calls(), ElementsAre(c.expected)) << "answer " << c.answer << (later ? " later" : " during");
            deliveries->removeListener(id);
        }
    }
}

// With no listeners, the handler gets NoData before the send returns.
TEST_F(NotificationServices, ADeliveryWithoutListenersIsAnsweredAtOnceWithNoData) {
    FetchRecorder recorder;
    objc::send(dispatcher, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app,
               uikit::NSDictionary::empty(), recorder.handler());
    EXPECT_THAT(recorder.calls(), ElementsAre(uikit::UIBackgroundFetchResultNoData));
}

// The handler is called once, after the last listener answers: {2,0,1} gives 0 since newData wins,
// {1,2,7} gives 2 since failed beats noData and 7 counts as noData, and {1,1,9} gives 1.
TEST_F(NotificationServices, ListenersGetThePayloadAndTheirAnswersCombineOnce) {
    struct Combination {
        std::vector<UIBackgroundFetchResult> answers;
        UIBackgroundFetchResult expected;
    };
    const Combination combinations[] = {
        {{2, 0, 1}, 0},
        {{1, 2, 7}, 2},
        {{1, 1, 9}, 1},
    };
    auto payload = uikit::NSDictionary::withEntries({{"kind", uikit::NSString::with("message")}});
    for (const Combination& combination : combinations) {
        std::vector<uikit::FetchCompletionHandler> kept;
        std::vector<NotificationCenterDelegate::ListenerId> ids;
        for (std::size_t i = 0; i < combination.answers.size(); ++i) {
            // Every listener pushes into the same kept vector, so kept[i] belongs to the i-th
            // listener added.
            ids.push_back(deliveries->addListener([&](const Ref<uikit::NSDictionary>& received, const uikit::FetchCompletionHandler& answer) {
                EXPECT_EQ(received->objectForKey<uikit::NSString>("kind")->str(), "message");
                kept.push_back(answer);
            }));
        }
        FetchRecorder recorder;
        // Called directly on the delegate, without the dispatcher.
        deliveries->didReceiveRemoteNotification(app, payload, recorder.handler());
        ASSERT_EQ(kept.size(), combination.answers.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_TRUE(recorder.calls().empty());
            (*kept[i])(combination.answers[i]);
            // A second answer of one listener does not stand in for another listener's.
            (*kept[i])(combination.answers[i]);
        }
        EXPECT_THAT(recorder.calls(), ElementsAre(combination.expected));
        for (auto id : ids) deliveries->removeListener(id);
    }
}

// One listener keeps each delivery's handler; answering the second delivery first shows that each
// answer goes to its own delivery's handler.
TEST_F(NotificationServices, TwoDeliveriesInFlightAreAnsweredApart) {
    std::vector<uikit::FetchCompletionHandler> kept;
    deliveries->addListener([&](const Ref<uikit::NSDictionary>&, const uikit::FetchCompletionHandler& answer) { kept.push_back(answer); });
    FetchRecorder first, second;
    objc::send(dispatcher, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app,
               uikit::NSDictionary::empty(), first.handler());
    objc::send(dispatcher, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app,
               uikit::NSDictionary::empty(), second.handler());
    ASSERT_EQ(kept.size(), 2u);
    (*kept[1])(2);
    (*kept[0])(0);
    EXPECT_THAT(first.calls(), ElementsAre(0u));
    EXPECT_THAT(second.calls(), ElementsAre(2u));
}

}  // namespace

// The first listener removes the second and answers Failed; the second is never called, and Failed
// combined with the removed listener's NoData stays Failed, in a single call.
TEST_F(NotificationServices, ADeliveryListenerRemovedDuringThePassIsNotCalledAndCountsAsNoData) {
    NotificationCenterDelegate::ListenerId secondId = 0;
    int secondCalls = 0;
    deliveries->addListener([&](const Ref<uikit::NSDictionary>&, const uikit::FetchCompletionHandler& answer) {
        deliveries->removeListener(secondId);
        (*answer)(uikit::UIBackgroundFetchResultFailed);
    });
    secondId = deliveries->addListener([&](const Ref<uikit::NSDictionary>&, const uikit::FetchCompletionHandler& answer) {
        ++secondCalls;
        (*answer)(uikit::UIBackgroundFetchResultNewData);
    });
    std::vector<uikit::UIBackgroundFetchResult> results;
    deliveries->didReceiveRemoteNotification(
        app, foundation::NSDictionary::empty(),
        objc::makeBlock<void(uikit::UIBackgroundFetchResult)>([&](uikit::UIBackgroundFetchResult r) { results.push_back(r); }));
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(results, std::vector<uikit::UIBackgroundFetchResult>{uikit::UIBackgroundFetchResultFailed});
}
