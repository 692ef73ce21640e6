#pragma once

// Named notifications with a sender and user information, posted synchronously on the posting thread
// to the observers registered at that moment. An observer removed during a post is not called after
// its removal (the observer list's guarantees).

#include "NSDictionary.h"
#include "ObserverList.h"

#include <functional>
#include <string>

namespace foundation {

class NotificationObserver;

class NSNotification : public objc::NSObject {
    OBJC_CLASS(NSNotification)

    NSNotification() = default;
    NSNotification(std::string name, objc::id object, Ref<NSDictionary> userInfo)
        : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

    const std::string& name() const { return name_; }
    // The sender, or null.
    const objc::id& object() const { return object_; }
    // The user information, or null.
    const Ref<NSDictionary>& userInfo() const { return userInfo_; }

private:
    const std::string name_;
    const objc::id object_;
    const Ref<NSDictionary> userInfo_;
};

class NSNotificationCenter : public objc::NSObject {
    OBJC_CLASS(NSNotificationCenter)

    using Block = std::function<void(const Ref<NSNotification>&)>;

    static Ref<NSNotificationCenter> defaultCenter();

    // Observes notifications of one name, from one sender or from any (null). Answers the observer
    // token that removeObserver takes.
    objc::id addObserverForName(std::string name, const objc::id& sender, Block block);
    void removeObserver(const objc::id& observer);

    void postNotificationName(std::string name, objc::id sender, Ref<NSDictionary> userInfo);
    std::size_t observerCount(std::string_view name) const;

private:
    ObserverList<Ref<NotificationObserver>> observers_;
};

}  // namespace foundation
