#pragma once

// The notification-permission service of the notification component: a legacy singleton module whose
// permission requests wait until the remote-notification registration has finished. A request asks
// the application to register unless another request is already waiting (that registration answers
// both). The next registration success or failure tells every waiting request, in the order they
// were made, and clears them; a request made while they are told waits for the next registration.
// Without an application to register with, a request is told at once that registration failed.

#include "uikit/UIApplicationDelegate.h"

#include <functional>
#include <mutex>
#include <vector>

namespace services {

using objc::Ref;
using uikit::ApplicationRef;

inline constexpr const char* kNotificationPermissionErrorDomain = "NotificationPermissionService";

class NotificationPermissionService : public objc::NSObject {
    OBJC_CLASS(NotificationPermissionService)

    struct Outcome {
        bool registered;
        Ref<uikit::NSError> error;  // the registration error when not registered
    };
    using Completion = std::function<void(const Outcome& outcome)>;

    // The process's instance, registered with the legacy-module registry at load time.
    static const Ref<NotificationPermissionService>& shared();

    void requestPermission(Completion completion);
    std::size_t waitingRequests() const;

    void didRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSData> deviceToken);
    void didFailToRegisterForRemoteNotifications(ApplicationRef application, Ref<uikit::NSError> error);

private:
    void finish(const Outcome& outcome);

    mutable std::mutex mutex_;
    std::vector<Completion> waiting_;
};

}  // namespace services
