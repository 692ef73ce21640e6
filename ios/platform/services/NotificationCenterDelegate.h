#pragma once

// The notification-center delegate of the notification component: a legacy singleton module.
//
// At launch it becomes the delegate of the process's UNUserNotificationCenter unless the centre has
// one already, and answers false (it handles nothing the launch answer is about; the answer is ignored).
//
// A remote-notification delivery goes to its listeners, in the order they were added, each with the
// payload and an answer handler of its own. The delivery's completion handler is called exactly once
// when every listener answers: with no listener, at once with no data; otherwise after the last
// listener's answer, with new data if any listener had new data, else failed if any failed, else no
// data (a value other than the three counts as no data). A listener's first answer counts, later ones
// from the same handler are ignored. Answers may come during the listener's call or later, from any
// thread; the last one runs the completion handler on its own thread.

#include "foundation/ObserverList.h"
#include "uikit/UIApplicationDelegate.h"
#include "uikit/UNUserNotificationCenter.h"

#include <functional>

namespace services {

using objc::Ref;
using uikit::ApplicationRef;

class NotificationCenterDelegate : public objc::NSObject {
    OBJC_CLASS(NotificationCenterDelegate)

    using Listener = std::function<void(const Ref<uikit::NSDictionary>& payload, const uikit::FetchCompletionHandler& answer)>;
    using ListenerId = foundation::ObserverList<Listener>::Id;

    // The process's instance, registered with the legacy-module registry at load time.
    static const Ref<NotificationCenterDelegate>& shared();

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    std::size_t listenerCount() const { return listeners_.size(); }

    // Makes this object the centre's delegate when it has none; answers whether it did. The centre
    // holds its delegate without owning it: the legacy-module registry keeps the shared one alive.
    bool becomeDelegateOf(uikit::UNUserNotificationCenter& center);

    bool didFinishLaunching(ApplicationRef application, Ref<uikit::NSDictionary> launchOptions);
    void didReceiveRemoteNotification(ApplicationRef application, Ref<uikit::NSDictionary> payload,
                                      uikit::FetchCompletionHandler completionHandler);

private:
    foundation::ObserverList<Listener> listeners_;
};

}  // namespace services
