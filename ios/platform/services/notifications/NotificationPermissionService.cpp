/*
 * Holds the process's single permission service, registered with the legacy-module registry when
 * the executable loads, and batches permission requests behind one remote-notification
 * registration. requestPermission queues a completion and starts registration only for the first
 * request of a batch. The success and failure callbacks both go through finish, which empties the
 * queue and gives every completion the same outcome.
 */
#include "NotificationPermissionService.h"

#include "NotificationModulePriority.h"

#include "modules/LegacyModuleRegistry.h"
#include "objc/LoadHook.h"
#include "uikit/UIApplication.h"
#include "objc/Immortal.h"

namespace services {

OBJC_IMPLEMENT_CLASS(NotificationPermissionService, objc::NSObject) {
    using S = NotificationPermissionService;
    cls.addMethod(sel::application_didRegisterForRemoteNotificationsWithDeviceToken, &S::didRegisterForRemoteNotifications);
    cls.addMethod(sel::application_didFailToRegisterForRemoteNotificationsWithError,
                  &S::didFailToRegisterForRemoteNotifications);
}

namespace {
void registerAtLoad() {
    modules::LegacyModuleRegistry::shared()->registerModule(NotificationPermissionService::shared(),
                                                            kNotificationModulePriority);
}
OBJC_LOAD_HOOK(registerAtLoad);
}  // namespace

const Ref<NotificationPermissionService>& NotificationPermissionService::shared() {
    // Made on first use; concurrent first calls are serialized by the initialization of the
    // function-local static.
    static objc::Immortal<Ref<NotificationPermissionService>> service(objc::make<NotificationPermissionService>());
    return *service;
}

void NotificationPermissionService::requestPermission(Completion completion) {
    if (!completion) return;
    Ref<uikit::UIApplication> application = uikit::UIApplication::sharedApplication();
    // Without an application, the request fails at once with code 1 and is never queued, so it
    // cannot wait on a registration that is never started.
    if (!application) {
        completion({false, objc::make<uikit::NSError>(kNotificationPermissionErrorDomain, 1,
                                                      "There is no application to register for remote notifications.")});
        return;
    }
    bool first;
    {
        std::lock_guard lock(mutex_);
        // Decided under the same lock as the append, so only one request per batch starts
        // registration. The registration call itself is made after the lock is released.
        first = waiting_.empty();
        waiting_.push_back(std::move(completion));
    }
    if (first) application->registerForRemoteNotifications();
}

std::size_t NotificationPermissionService::waitingRequests() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

// The device token is ignored: a success carries no error.
void NotificationPermissionService::didRegisterForRemoteNotifications(ApplicationRef, Ref<uikit::NSData>) {
    finish({true, nullptr});
}

void NotificationPermissionService::didFailToRegisterForRemoteNotifications(ApplicationRef, Ref<uikit::NSError> error) {
    finish({false, std::move(error)});
}

void NotificationPermissionService::finish(const Outcome& outcome) {
    // Taken out under the lock and told outside it, so a request may make a new one.
    std::vector<Completion> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(waiting_);
    }
    for (const Completion& completion : waiting) completion(outcome);
}

}  // namespace services
