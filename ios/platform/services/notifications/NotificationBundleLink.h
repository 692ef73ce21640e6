#pragma once

// The notification component's side in the bundle: one link per bridge, made when the bridge is made
// (a bridge-creation observer installed at load time) and living as long as the bridge.
//
// host.modules.Notifications.getDevicePushToken() asks the application to register for remote
// notifications and keeps the request pending; it answers undefined. The registration events then
// reach the bundle as events:
//   "pushToken"       {token: lower-case hex of the token's bytes}, for every token, also one that
//                     comes with no request pending (the system may hand out a new token by itself);
//   "pushTokenError"  {domain, code, message}, for a failure while a request is pending.
// Either event ends the pending request. Without an application to register with, the call throws.
//
// A remote-notification delivery reaches the bundle as the event "remoteNotification" with the
// payload as body. Each listener's return value is its answer: "newData" or 0, "noData" or 1,
// "failed" or 2; any other value (undefined, a promise, a boolean, another number) counts as no data.
// The answers combine as the notification-center delegate combines its listeners': new data over
// failed over no data, so no listener at all answers no data.
//
// Events reach the bundle on the main thread; an event that arrives on another thread is passed on
// from the main queue.

#include "NotificationCenterDelegate.h"
#include "PushTokenService.h"

#include "jsruntime/Bridge.h"

#include <atomic>
#include <memory>

namespace services {

class NotificationBundleLink : public std::enable_shared_from_this<NotificationBundleLink> {
public:
    static constexpr const char* kModuleName = "Notifications";
    static constexpr const char* kTokenEvent = "pushToken";
    static constexpr const char* kTokenErrorEvent = "pushTokenError";
    static constexpr const char* kDeliveryEvent = "remoteNotification";

    // Links `bridge` to the two services: exposes the bundle's functions on it and listens to both.
    // The bridge keeps the link through its exposed functions; the services hold it without owning it.
    static std::shared_ptr<NotificationBundleLink> attach(const Ref<jsruntime::Bridge>& bridge,
                                                          const Ref<PushTokenService>& tokens,
                                                          const Ref<NotificationCenterDelegate>& deliveries);
    ~NotificationBundleLink();

    // The answer that the bundle's listener results make, by the rule above.
    static uikit::UIBackgroundFetchResult resultOf(const std::vector<objc::id>& listenerResults);

    NotificationBundleLink(const Ref<jsruntime::Bridge>& bridge, const Ref<PushTokenService>& tokens,
                           const Ref<NotificationCenterDelegate>& deliveries);

private:
    void start();
    objc::id getDevicePushToken();
    void didRegister(const Ref<uikit::NSData>& deviceToken);
    void didFailToRegister(const Ref<uikit::NSError>& error);
    void deliver(const Ref<uikit::NSDictionary>& payload, const uikit::FetchCompletionHandler& answer);
    void emit(const char* event, const Ref<uikit::NSDictionary>& body);

    const objc::Weak<jsruntime::Bridge> bridge_;
    const Ref<PushTokenService> tokens_;
    const Ref<NotificationCenterDelegate> deliveries_;
    PushTokenService::ListenerId tokenListener_ = 0;
    NotificationCenterDelegate::ListenerId deliveryListener_ = 0;
    std::atomic<bool> pendingTokenRequest_{false};
};

}  // namespace services
