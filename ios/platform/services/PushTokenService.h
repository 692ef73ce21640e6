#pragma once

// The push-token service of the notification component: a legacy singleton module that takes the two
// remote-notification registration events and hands the device token, or the registration error, to
// its listeners, synchronously and in the order they were added, before the event's call returns.
// Each listener gets the very objects the event carried. A registration event without a token is
// logged and handed to no one; a failure without an error is handed on with an error of
// kPushTokenErrorDomain that says so.

#include "foundation/ObserverList.h"
#include "uikit/UIApplicationDelegate.h"

#include <functional>

namespace services {

using objc::Ref;
using uikit::ApplicationRef;

inline constexpr const char* kPushTokenErrorDomain = "PushTokenService";

class PushTokenService : public objc::NSObject {
    OBJC_CLASS(PushTokenService)

    struct Listener {
        std::function<void(const Ref<uikit::NSData>& deviceToken)> didRegister;
        std::function<void(const Ref<uikit::NSError>& error)> didFailToRegister;
    };
    using ListenerId = foundation::ObserverList<Listener>::Id;

    // The process's instance, registered with the legacy-module registry at load time.
    static const Ref<PushTokenService>& shared();

    // Either function may be empty.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    std::size_t listenerCount() const { return listeners_.size(); }

    void didRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSData> deviceToken);
    void didFailToRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSError> error);

private:
    foundation::ObserverList<Listener> listeners_;
};

}  // namespace services
