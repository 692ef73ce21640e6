/*
 * Links the notification component to each JavaScript bridge: a load hook attaches a link to every
 * bridge as it is created. The link listens to PushTokenService for the outcome of token
 * registration and to NotificationCenterDelegate for remote-notification deliveries, and turns
 * both into bridge events on the main thread. It also exposes getDevicePushToken under
 * kModuleName. A delivery's fetch answer is built from the values the bridge's listeners return.
 * Links must be created through attach, because start needs a shared_ptr to already own the link.
 */
#include "NotificationBundleLink.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSNumber.h"
#include "modules/FetchResultTally.h"
#include "objc/LoadHook.h"
#include "objc/NSException.h"
#include "objc/WeakBoundCallback.h"
#include "uikit/UIApplication.h"

#include <glog/logging.h>

namespace services {

using foundation::NSDictionary;
using foundation::NSNumber;
using foundation::NSString;

namespace {

void attachToEveryBridge() {
    // Registered at load time, so the observer is in place before any bridge is created later.
    jsruntime::Bridge::addCreationObserver([](const Ref<jsruntime::Bridge>& bridge) {
        NotificationBundleLink::attach(bridge, PushTokenService::shared(), NotificationCenterDelegate::shared());
    });
}
OBJC_LOAD_HOOK(attachToEveryBridge);

// The bridge is main-thread only.
void onMainThread(std::function<void()> work) {
    // On the main thread the work runs inline and has finished when this function returns; from
    // any other thread it only gets queued.
    if (foundation::DispatchQueue::isMainThread()) work();
    else foundation::DispatchQueue::main().async(std::move(work));
}

uikit::UIBackgroundFetchResult answerOf(const objc::id& value) {
    // The strings "newData" and "failed" map to those results, and any other string maps to no
    // data.
    if (auto text = objc::cast<NSString>(value)) {
        if (text->str() == "newData") return uikit::UIBackgroundFetchResultNewData;
        if (text->str() == "failed") return uikit::UIBackgroundFetchResultFailed;
        return uikit::UIBackgroundFetchResultNoData;
    }
    // Booleans are left out so that true is not read as the integer 1. Non-negative and unsigned
    // integers pass through unchanged, even when they are none of the three named results. A
    // negative value such as -1 becomes no data.
    if (auto number = objc::cast<NSNumber>(value); number && number->isInteger() && !number->isBool()) {
        if (std::holds_alternative<std::uint64_t>(number->value())) return number->unsignedIntegerValue();
        std::int64_t integer = number->integerValue();
        return integer >= 0 ? static_cast<uikit::UIBackgroundFetchResult>(integer) : uikit::UIBackgroundFetchResultNoData;
    }
    return uikit::UIBackgroundFetchResultNoData;
}

}  // namespace

std::shared_ptr<NotificationBundleLink> NotificationBundleLink::attach(const Ref<jsruntime::Bridge>& bridge,
                                                                       const Ref<PushTokenService>& tokens,
                                                                       const Ref<NotificationCenterDelegate>& deliveries) {
    // start cannot run inside the constructor, because weak_from_this and shared_from_this only
    // work once a shared_ptr owns the object.
    auto link = std::make_shared<NotificationBundleLink>(bridge, tokens, deliveries);
    link->start();
    return link;
}

NotificationBundleLink::NotificationBundleLink(const Ref<jsruntime::Bridge>& bridge, const Ref<PushTokenService>& tokens,
                                               const Ref<NotificationCenterDelegate>& deliveries)
    : bridge_(bridge), tokens_(tokens), deliveries_(deliveries) {}

NotificationBundleLink::~NotificationBundleLink() {
    if (tokenListener_) tokens_->removeListener(tokenListener_);
    if (deliveryListener_) deliveries_->removeListener(deliveryListener_);
}

void NotificationBundleLink::start() {
    std::weak_ptr<NotificationBundleLink> weak = weak_from_this();
    tokenListener_ = tokens_->addListener({
        objc::bindWeak(weak, &NotificationBundleLink::didRegister),
        objc::bindWeak(weak, &NotificationBundleLink::didFailToRegister),
    });
    // A delivery that finds the link gone still gets its answer.
    deliveryListener_ = deliveries_->addListener(
        objc::bindWeak(weak, &NotificationBundleLink::deliver,
                       [](const Ref<uikit::NSDictionary>&, const uikit::FetchCompletionHandler& answer) {
                           // This fallback answers with no data, so the completion handler is
                           // still called.
                           if (answer) (*answer)(uikit::UIBackgroundFetchResultNoData);
                       }));
    // The bridge keeps its exposed functions, and through them this link, across reloads.
    if (auto bridge = bridge_.lock()) {
        // When the bridge is already gone, the function is not exposed and nothing keeps the link
        // alive.
        bridge->exposeFunction(kModuleName, "getDevicePushToken",
                               [link = shared_from_this()](const std::vector<objc::id>&) { return link->getDevicePushToken(); });
    }
}

objc::id NotificationBundleLink::getDevicePushToken() {
    Ref<uikit::UIApplication> application = uikit::UIApplication::sharedApplication();
    if (!application) {
        objc::NSException::raise(objc::NSInternalInconsistencyException,
                                 "Notifications.getDevicePushToken: there is no application to register for remote notifications");
    }
    // The flag is set before registering, so a failure reported during the call still finds it
    // set. The token itself arrives later, as kTokenEvent or kTokenErrorEvent.
    pendingTokenRequest_.store(true);
    application->registerForRemoteNotifications();
    return nullptr;
}

void NotificationBundleLink::didRegister(const Ref<uikit::NSData>& deviceToken) {
    // A success is emitted whether or not this bundle asked for a token, and it clears the pending
    // request.
    pendingTokenRequest_.store(false);
    emit(kTokenEvent, NSDictionary::withEntries({{"token", NSString::with(deviceToken->hexString())}}));
}

void NotificationBundleLink::didFailToRegister(const Ref<uikit::NSError>& error) {
    // A failure that no request of this bundle waits for is not the bundle's to hear about.
    if (!pendingTokenRequest_.exchange(false)) return;
    emit(kTokenErrorEvent, NSDictionary::withEntries({
                               {"domain", NSString::with(error->domain())},
                               {"code", NSNumber::numberWithInteger(error->code())},
                               {"message", NSString::with(error->localizedDescription())},
                           }));
}

void NotificationBundleLink::emit(const char* event, const Ref<uikit::NSDictionary>& body) {
    // event and body are captured by value, so emission can run later on the main thread.
    onMainThread(objc::bindWeak(bridge_, [event, body](jsruntime::Bridge& bridge) { bridge.emit(event, body); }));
}

void NotificationBundleLink::deliver(const Ref<uikit::NSDictionary>& payload, const uikit::FetchCompletionHandler& answer) {
    onMainThread([bridge = bridge_, payload, answer] {
        uikit::UIBackgroundFetchResult result = uikit::UIBackgroundFetchResultNoData;
        auto strong = bridge.lock();
        // The bridge is only asked when kDeliveryEvent has listeners; otherwise the answer is no
        // data. A null payload is sent as an empty dictionary.
        if (strong && strong->listenerCount(kDeliveryEvent) > 0) {
            result = resultOf(strong->emit(kDeliveryEvent, payload ? payload : NSDictionary::empty()));
        }
        // The answer is called once, on the main thread, even when the bridge is already gone.
        if (answer) (*answer)(result);
    });
}

uikit::UIBackgroundFetchResult NotificationBundleLink::resultOf(const std::vector<objc::id>& listenerResults) {
    // Each returned value is mapped through answerOf and added to one tally, whose result becomes
    // the answer.
    modules::FetchResultTally tally;
    for (const objc::id& value : listenerResults) tally.add(answerOf(value));
    return tally.result();
}

}  // namespace services
