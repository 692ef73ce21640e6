/*
 * Registers the push-token service with the legacy module registry at load time and maps the two
 * remote-notification registration selectors onto its methods. Each method hands the event's token
 * or error to the listeners kept in listeners_. Listeners are added and removed by id, and the
 * event methods only read that list.
 */
#include "PushTokenService.h"

#include "NotificationModulePriority.h"

#include "modules/LegacyModuleRegistry.h"
#include "objc/LoadHook.h"

#include <glog/logging.h>

namespace services {

OBJC_IMPLEMENT_CLASS(PushTokenService, objc::NSObject) {
    using S = PushTokenService;
    cls.addMethod(sel::application_didRegisterForRemoteNotificationsWithDeviceToken, &S::didRegisterForRemoteNotifications);
    cls.addMethod(sel::application_didFailToRegisterForRemoteNotificationsWithError,
                  &S::didFailToRegisterForRemoteNotifications);
}

namespace {
void registerAtLoad() {
    modules::LegacyModuleRegistry::shared()->registerModule(PushTokenService::shared(), kNotificationModulePriority);
}
OBJC_LOAD_HOOK(registerAtLoad);
}  // namespace

const Ref<PushTokenService>& PushTokenService::shared() {
    // Allocated once and never freed, so the reference stays valid through process teardown; the
    // function-local static builds it once even when the first calls race.
    static const auto* service = new Ref<PushTokenService>(objc::make<PushTokenService>());
    return *service;
}

PushTokenService::ListenerId PushTokenService::addListener(Listener listener) { return listeners_.add(std::move(listener)); }

void PushTokenService::removeListener(ListenerId id) { listeners_.remove(id); }

void PushTokenService::didRegisterForRemoteNotifications(ApplicationRef, Ref<uikit::NSData> deviceToken) {
    if (!deviceToken) {
        LOG(ERROR) << "Push-token service: a registration event came without a device token; nobody is told.";
        return;
    }
    // A listener whose didRegister is empty is passed over; the others get the same token object.
    listeners_.forEach([&](const Listener& listener) {
        if (listener.didRegister) listener.didRegister(deviceToken);
    });
}

void PushTokenService::didFailToRegisterForRemoteNotifications(ApplicationRef, Ref<uikit::NSError> error) {
    if (!error) {
        // Still a failure: the listeners must learn of it, so they get an error that says what came.
        LOG(ERROR) << "Push-token service: a registration failure came without an error.";
        // The substituted error has code 0 in kPushTokenErrorDomain, so a listener can tell it
        // apart by its domain.
        error = objc::make<uikit::NSError>(kPushTokenErrorDomain, 0, "The registration failed without giving an error.");
    }
    listeners_.forEach([&](const Listener& listener) {
        if (listener.didFailToRegister) listener.didFailToRegister(error);
    });
}

}  // namespace services
