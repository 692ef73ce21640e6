/*
 * Keeps the process's application object behind its own lock, and each application's windows, key
 * window, registration count and observer behind a per-object mutex. Windows reach makeKey through
 * friendship. registerForRemoteNotifications bumps the count and then reports to the observer.
 */
#include "UIApplication.h"

#include <algorithm>
#include "objc/Immortal.h"

namespace uikit {

OBJC_IMPLEMENT_CLASS(UIApplication, UIResponder) {}

namespace {
std::mutex sharedMutex;
Ref<UIApplication>& shared() {
    static objc::Immortal<Ref<UIApplication>> application;
    return *application;
}
}  // namespace

Ref<UIApplication> UIApplication::sharedApplication() {
    std::lock_guard lock(sharedMutex);
    return shared();
}

void UIApplication::setSharedApplication(Ref<UIApplication> application) {
    std::lock_guard lock(sharedMutex);
    shared() = std::move(application);
}

std::vector<Ref<UIWindow>> UIApplication::windows() const {
    std::lock_guard lock(mutex_);
    return windows_;
}

Ref<UIWindow> UIApplication::keyWindow() const {
    std::lock_guard lock(mutex_);
    return keyWindow_.lock();
}

void UIApplication::makeKey(const Ref<UIWindow>& window) {
    std::lock_guard lock(mutex_);
    // A window made key twice is listed once; keyWindow_ moves to it either way.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
    keyWindow_ = window;
}

void UIApplication::registerForRemoteNotifications() {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        ++registrationRequests_;
        observer = registrationObserver_;
    }
    // Called after the lock is released, so an observer that reads the count or replaces itself
    // does not deadlock on the non-recursive mutex_.
    if (observer) observer();
}

int UIApplication::remoteNotificationRegistrationRequests() const {
    std::lock_guard lock(mutex_);
    return registrationRequests_;
}

void UIApplication::setRegistrationObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    registrationObserver_ = std::move(observer);
}

}  // namespace uikit
