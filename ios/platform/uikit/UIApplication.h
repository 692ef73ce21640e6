#pragma once

// The application object: one per process (made by UIApplicationMain), its delegate, its windows
// and key window, and the request to register for remote notifications, which the OS event stream
// answers with a registration event.

#include "UIResponder.h"
#include "UIWindow.h"

#include <functional>
#include <mutex>
#include <vector>

namespace uikit {

class UIApplication : public UIResponder {
    OBJC_CLASS(UIApplication)

    // The application object, or null before UIApplicationMain has made one.
    static Ref<UIApplication> sharedApplication();
    // Used by UIApplicationMain (and by tests that stand in for it).
    static void setSharedApplication(Ref<UIApplication> application);

    const objc::id& delegate() const { return delegate_; }
    void setDelegate(objc::id delegate) { delegate_ = std::move(delegate); }

    std::vector<Ref<UIWindow>> windows() const;
    Ref<UIWindow> keyWindow() const;

    // Asks the system to register; the OS event stream answers with registerDeviceToken or
    // registerDeviceTokenFailed. Each request prints a transcript line.
    void registerForRemoteNotifications();
    int remoteNotificationRegistrationRequests() const;
    // Where a registration request is reported (the run loop's transcript).
    void setRegistrationObserver(std::function<void()> observer);

private:
    friend class UIWindow;
    void makeKey(const Ref<UIWindow>& window);

    objc::id delegate_;
    mutable std::mutex mutex_;
    std::vector<Ref<UIWindow>> windows_;
    objc::Weak<UIWindow> keyWindow_;
    int registrationRequests_ = 0;
    std::function<void()> registrationObserver_;
};

}  // namespace uikit
