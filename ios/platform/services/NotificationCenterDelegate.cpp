/*
 * Implements the notification-center delegate. The class gains two application-delegate methods,
 * and a load hook registers the shared instance with the legacy-module registry at
 * kNotificationModulePriority. Each remote-notification delivery goes out to a snapshot of the
 * listeners. A shared PendingAnswers counts the answers and, when the last one arrives, passes the
 * tally's result to the delivery's completion handler.
 */
#include "NotificationCenterDelegate.h"

#include "NotificationModulePriority.h"

#include "modules/FetchResultTally.h"
#include "modules/LegacyModuleRegistry.h"
#include "modules/PendingAnswers.h"
#include "objc/LoadHook.h"

#include <glog/logging.h>

#include <atomic>

namespace services {

OBJC_IMPLEMENT_CLASS(NotificationCenterDelegate, objc::NSObject) {
    using S = NotificationCenterDelegate;
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &S::didFinishLaunching);
    cls.addMethod(sel::application_didReceiveRemoteNotification_fetchCompletionHandler, &S::didReceiveRemoteNotification);
}

namespace {
void registerAtLoad() {
    modules::LegacyModuleRegistry::shared()->registerModule(NotificationCenterDelegate::shared(),
                                                            kNotificationModulePriority);
}
OBJC_LOAD_HOOK(registerAtLoad);
}  // namespace

const Ref<NotificationCenterDelegate>& NotificationCenterDelegate::shared() {
    // Allocated once and never freed, so the reference stays valid until the process exits; static
    // initialisation also makes the first call thread-safe.
    static const auto* delegate = new Ref<NotificationCenterDelegate>(objc::make<NotificationCenterDelegate>());
    return *delegate;
}

NotificationCenterDelegate::ListenerId NotificationCenterDelegate::addListener(Listener listener) {
    return listeners_.add(std::move(listener));
}

void NotificationCenterDelegate::removeListener(ListenerId id) { listeners_.remove(id); }

bool NotificationCenterDelegate::becomeDelegateOf(uikit::UNUserNotificationCenter& center) {
    // An existing delegate is never replaced.
    if (center.delegate()) return false;
    center.setDelegate(self());
    return true;
}

bool NotificationCenterDelegate::didFinishLaunching(ApplicationRef, Ref<uikit::NSDictionary>) {
    becomeDelegateOf(*uikit::UNUserNotificationCenter::currentNotificationCenter());
    return false;
}

void NotificationCenterDelegate::didReceiveRemoteNotification(ApplicationRef, Ref<uikit::NSDictionary> payload,
                                                              uikit::FetchCompletionHandler completionHandler) {
    // The snapshot fixes which listeners this delivery waits for, so a listener added during the
    // pass is not included.
    auto pass = listeners_.snapshot();
    if (pass.empty()) {
        if (completionHandler) (*completionHandler)(uikit::UIBackgroundFetchResultNoData);
        return;
    }
    using Pending = modules::PendingAnswers<modules::FetchResultTally>;
    // PendingAnswers expects exactly one answer per listener in the snapshot and runs the
    // completion when the last of them arrives.
    auto pending = std::make_shared<Pending>("notification-center-delegate.delivery", pass.size(),
                                             [completionHandler](modules::FetchResultTally& tally) {
                                                 if (completionHandler) (*completionHandler)(tally.result());
                                             });
    auto makeAnswer = [&pending] {
        // Each call makes a new handler with its own flag, so a repeated answer from one listener
        // cannot stand in for another listener's answer.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        return objc::makeBlock<void(uikit::UIBackgroundFetchResult)>([pending, answered](uikit::UIBackgroundFetchResult result) {
            // exchange lets only the first answer through, even when two threads answer at the
            // same time.
            if (answered->exchange(true)) {
                LOG(WARNING) << "Notification-center delegate: a listener answered a delivery again; the answer is ignored.";
                return;
            }
            pending->answer([result](modules::FetchResultTally& tally) { tally.add(result); });
        });
    };
    // The count is fixed: a listener removed during this pass is not called, and counts as no data.
    pass.forEach([&](const Listener& listener) { listener(payload, makeAnswer()); },
                 [&] { (*makeAnswer())(uikit::UIBackgroundFetchResultNoData); });
}

}  // namespace services
