// The notification component as the bundle sees it: a real bridge running a small bundle, wired to
// the shared services as the process wires them, events arriving through the dispatcher and the
// legacy subscriber.

#include "FreshContext.h"
#include "TempFolder.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSNumber.h"
#include "jsruntime/Bridge.h"
#include "jsruntime/FatalError.h"
#include "modules/LegacyModuleRegistry.h"
#include "modules/LegacySubscriber.h"
#include "modules/SubscriberDispatcher.h"
#include "modules/SubscriberRegistry.h"
#include "objc/Send.h"
#include "services/notifications/NotificationBundleLink.h"
#include "uikit/UIApplication.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using objc::Ref;
using services::NotificationBundleLink;
using uikit::UIBackgroundFetchResult;

// Acts as the bridge's delegate: the bridge asks it for its script through sourceURLForBridge,
// which returns whatever url holds, so start() sets url before it builds the bridge.
class NotificationTestBundleSource : public objc::NSObject {
    OBJC_CLASS(NotificationTestBundleSource)
    Ref<foundation::NSURL> url;
    Ref<foundation::NSURL> sourceURLForBridge(Ref<jsruntime::Bridge>) { return url; }
};

OBJC_IMPLEMENT_CLASS(NotificationTestBundleSource, objc::NSObject) {
    cls.addMethod(sel::sourceURLForBridge, &NotificationTestBundleSource::sourceURLForBridge);
}

namespace {

// Each listener appends a line to seen, and the seen event returns the lines joined by a bar, so a
// test checks the whole history as one string, for example requested|token 7f. The request
// listener records requested only when getDevicePushToken returns, otherwise threw and the
// message. Of the two remoteNotification listeners, the first logs the payload id and returns
// payload.answer and the second returns payload.second, so one payload sets both answers the
// delivery combines.
constexpr const char* kRecordingBundle = R"js(
var seen = [];
host.addListener("pushToken", function (body) { seen.push("token " + body.token); });
host.addListener("pushTokenError", function (body) {
  seen.push("error " + body.domain + " " + body.code + " " + body.message);
});
host.addListener("request", function () {
  try { host.modules.Notifications.getDevicePushToken(); seen.push("requested"); }
  catch (e) { seen.push("threw " + e.message); }
});
host.addListener("seen", function () { return seen.join("|"); });
host.addListener("remoteNotification", function (payload) { seen.push("payload " + payload.id); return payload.answer; });
host.addListener("remoteNotification", function (payload) { return payload.second; });
)js";

// Wires a bridge to the process-wide services through a dispatcher and a legacy subscriber, with
// the fixture's application installed as the shared one.
class BundleNotifications : public testing::Test {
protected:
    BundleNotifications() {
        uikit::UIApplication::setSharedApplication(app);
        subscribers->registerSubscriber(objc::make<modules::LegacySubscriber>());
        // Collects fatal errors instead of letting them end the run, so each test can check
        // afterwards that none was raised.
        jsruntime::setFatalErrorHandler([this](const std::string& message) { fatalErrors.push_back(message); });
    }
    ~BundleNotifications() override {
        // The bridge goes first and the main queue is drained next, so work that it or a delivery
        // posted to the main queue still runs while the shared application and the other members
        // exist.
        bridge = nullptr;
        foundation::DispatchQueue::main().runUntilIdle();
        uikit::UIApplication::setSharedApplication(nullptr);
    }

    // Writes the script as main.jsbundle in the temporary folder and points the source at it
    // before the bridge is made; ASSERT_TRUE here returns only from start(), not from the calling
    // test.
    void start(const std::string& bundle) {
        source->url = foundation::NSURL::fileURLWithPath(folder.write("main.jsbundle", bundle).string());
        bridge = jsruntime::Bridge::bridgeWithDelegate(source, nullptr);
        ASSERT_TRUE(bridge->isLoaded());
    }
    std::string seen() {
        // Takes the first listener result as a string; (nothing) stands for no result or a
        // non-string, which keeps it apart from an empty log.
        auto results = bridge->emit("seen", uikit::NSDictionary::empty());
        auto text = results.empty() ? nullptr : objc::cast<foundation::NSString>(results.front());
        return text ? text->str() : "(nothing)";
    }
    // Returns only the answers the block got before the send returned; the block refers to the
    // local vector, so it must not be called after deliver() returns.
    std::vector<UIBackgroundFetchResult> deliver(Ref<uikit::NSDictionary> payload) {
        std::vector<UIBackgroundFetchResult> calls;
        objc::send(dispatcher, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app, std::move(payload),
                   objc::makeBlock<void(UIBackgroundFetchResult)>([&calls](UIBackgroundFetchResult r) { calls.push_back(r); }));
        return calls;
    }

    FreshContext context;  // first, so that it outlives what the test makes in it
    TempFolder folder;
    Ref<NotificationTestBundleSource> source = objc::make<NotificationTestBundleSource>();
    Ref<jsruntime::Bridge> bridge;
    Ref<uikit::UIApplication> app = objc::make<uikit::UIApplication>();
    std::shared_ptr<modules::SubscriberRegistry> subscribers = std::make_shared<modules::SubscriberRegistry>();
    Ref<modules::SubscriberDispatcher> dispatcher = objc::make<modules::SubscriberDispatcher>(subscribers);
    std::vector<std::string> fatalErrors;
};

Ref<uikit::NSData> bytes(std::vector<std::uint8_t> b) { return foundation::NSData::withBytes(std::move(b)); }

// Requesting a token makes the bundle call getDevicePushToken, which asks the application to
// register once; the token then reaches the bundle as lowercase hex, two digits a byte with
// leading zeros kept, so 0x00 0xAB 0x10 0xff reads 00ab10ff.
TEST_F(BundleNotifications, ATokenRequestRegistersAndTheTokenReachesTheBundleAsHex) {
    start(kRecordingBundle);
    bridge->emit("request", uikit::NSDictionary::empty());
    EXPECT_EQ(app->remoteNotificationRegistrationRequests(), 1);
    objc::send(dispatcher, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, app, bytes({0x00, 0xAB, 0x10, 0xff}));
    EXPECT_EQ(seen(), "requested|token 00ab10ff");
    // A new token without a request still reaches the bundle.
    objc::send(dispatcher, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, app, bytes({0x7f}));
    EXPECT_EQ(seen(), "requested|token 00ab10ff|token 7f");
    EXPECT_TRUE(fatalErrors.empty());
}

// A registration failure reaches the bundle only while a token request of the bundle is pending:
// before any request it leaves the log empty.
TEST_F(BundleNotifications, AFailureReachesTheBundleOnlyForItsPendingRequest) {
    start(kRecordingBundle);
    auto error = objc::make<uikit::NSError>("RegistrationDomain", 3010, "not entitled");
    objc::send(dispatcher, sel::application_didFailToRegisterForRemoteNotificationsWithError, app, error);
    EXPECT_EQ(seen(), "");

    bridge->emit("request", uikit::NSDictionary::empty());
    objc::send(dispatcher, sel::application_didFailToRegisterForRemoteNotificationsWithError, app, error);
    // The failure ended the request; a second one is not the bundle's.
    objc::send(dispatcher, sel::application_didFailToRegisterForRemoteNotificationsWithError, app, error);
    EXPECT_EQ(seen(), "requested|error RegistrationDomain 3010 not entitled");
}

// Clearing the shared application after the bridge is loaded makes getDevicePushToken throw into
// the script, where the listener catches it; StartsWith allows more text after the message.
TEST_F(BundleNotifications, ATokenRequestWithoutAnApplicationThrowsInTheBundle) {
    start(kRecordingBundle);
    uikit::UIApplication::setSharedApplication(nullptr);
    bridge->emit("request", uikit::NSDictionary::empty());
    EXPECT_THAT(seen(), testing::StartsWith("threw Notifications.getDevicePushToken: there is no application"));
}

// Strings count only in exact case and numbers only as 0, 1 or 2; anything else, including 5, 2.5,
// true, Failed or no answer, counts as 1. With two answers, newData wins over failed and failed
// over noData, as the last two cases show.
TEST_F(BundleNotifications, TheListenersReturnValuesChooseTheDeliveryAnswer) {
    start(kRecordingBundle);
    using foundation::NSNumber;
    using foundation::NSString;
    struct Case {
        const char* what;
        objc::id answer;
        objc::id second;
        UIBackgroundFetchResult expected;
    };
    const Case cases[] = {
        {"\"newData\"", NSString::with("newData"), nullptr, 0},
        {"\"noData\"", NSString::with("noData"), nullptr, 1},
        {"\"failed\"", NSString::with("failed"), nullptr, 2},
        {"0", NSNumber::numberWithInteger(0), nullptr, 0},
        {"1", NSNumber::numberWithInteger(1), nullptr, 1},
        {"2", NSNumber::numberWithInteger(2), nullptr, 2},
        {"5", NSNumber::numberWithInteger(5), nullptr, 1},
        {"-2", NSNumber::numberWithInteger(-2), nullptr, 1},
        {"2.5", NSNumber::numberWithDouble(2.5), nullptr, 1},
        {"true", NSNumber::numberWithBool(true), nullptr, 1},
        {"\"Failed\"", NSString::with("Failed"), nullptr, 1},
        {"undefined", nullptr, nullptr, 1},
        {"failed and newData", NSString::with("failed"), NSString::with("newData"), 0},
        {"noData and failed", NSString::with("noData"), NSNumber::numberWithInteger(2), 2},
    };
    // Pre-increment numbers the payloads 1 to 14, so the log's last two lines name the last two
    // cases, showing each delivery reached the first listener with its own payload.
    int id = 0;
    for (const Case& c : cases) {
        uikit::NSDictionary::Entries entries{{"id", NSNumber::numberWithInteger(++id)}};
        if (c.answer) entries["answer"] = c.answer;
        if (c.second) entries["second"] = c.second;
        EXPECT_THAT(deliver(uikit::NSDictionary::withEntries(entries)), testing::ElementsAre(c.expected)) << c.what;
    }
    EXPECT_THAT(seen(), testing::EndsWith("payload 13|payload 14"));
    EXPECT_TRUE(fatalErrors.empty());
}

// With no remoteNotification listener in the script, a delivery still gets exactly one answer,
// NoData.
TEST_F(BundleNotifications, WithoutABundleListenerADeliveryHasNoData) {
    start("host.addListener('seen', function () { return 'ok'; });");
    EXPECT_THAT(deliver(uikit::NSDictionary::empty()), testing::ElementsAre(uikit::UIBackgroundFetchResultNoData));
}

// A delivery sent from another thread is not answered on that thread: nothing is recorded after
// the join, and the Failed answer arrives only once the main queue is drained.
TEST_F(BundleNotifications, ADeliveryOffTheMainThreadIsAnsweredFromTheMainQueue) {
    start(kRecordingBundle);
    std::vector<UIBackgroundFetchResult> calls;
    auto payload = uikit::NSDictionary::withEntries({{"id", foundation::NSNumber::numberWithInteger(1)},
                                                     {"answer", foundation::NSString::with("failed")}});
    std::thread([&] {
        objc::send(dispatcher, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app, payload,
                   objc::makeBlock<void(UIBackgroundFetchResult)>([&calls](UIBackgroundFetchResult r) { calls.push_back(r); }));
    }).join();
    EXPECT_TRUE(calls.empty());
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_THAT(calls, testing::ElementsAre(uikit::UIBackgroundFetchResultFailed));
}

// Counts are read from the shared services before the bridge starts, so listeners left by other
// tests do not matter; a loaded bridge adds exactly one token listener.
TEST_F(BundleNotifications, TheFunctionsSurviveAReloadAndAGoneBridgeLeavesNoListener) {
    std::size_t before = services::PushTokenService::shared()->listenerCount();
    std::size_t deliveriesBefore = services::NotificationCenterDelegate::shared()->listenerCount();
    start(kRecordingBundle);
    EXPECT_EQ(services::PushTokenService::shared()->listenerCount(), before + 1);
    // Reloading reruns the script, so seen starts empty again and holds only requested, yet the
    // token function still works.
    bridge->reload();
    bridge->emit("request", uikit::NSDictionary::empty());
    EXPECT_EQ(seen(), "requested");
    // Dropping the only reference to the bridge must take its listeners off both shared services.
    bridge = nullptr;
    EXPECT_EQ(services::PushTokenService::shared()->listenerCount(), before);
    EXPECT_EQ(services::NotificationCenterDelegate::shared()->listenerCount(), deliveriesBefore);
}

}  // namespace
