#include "NSNotificationCenter.h"

#include "objc/Immortal.h"

namespace foundation {

// The token that addObserverForName answers.
class NotificationObserver : public objc::NSObject {
    OBJC_CLASS(NotificationObserver)

    using Block = NSNotificationCenter::Block;

    NotificationObserver() = default;
    NotificationObserver(std::string name, const objc::id& sender, Block block)
        : name(std::move(name)), sender(sender), block(std::move(block)) {}

    bool matches(const std::string& postedName, const objc::id& postedSender) const {
        return name == postedName && (anySender || sender.lock() == postedSender);
    }

    const std::string name;
    const objc::Weak<objc::NSObject> sender{};
    const bool anySender = sender.expired();
    const Block block;
    // Its entry in the centre's list; set before the token is handed out, never changed after.
    ObserverList<Ref<NotificationObserver>>::Id id = 0;
};

OBJC_IMPLEMENT_CLASS_NAMED(NSNotification, objc::NSObject, "NSNotification") {}
OBJC_IMPLEMENT_CLASS_NAMED(NSNotificationCenter, objc::NSObject, "NSNotificationCenter") {}
OBJC_IMPLEMENT_CLASS_NAMED(NotificationObserver, objc::NSObject, "NSNotificationObserver") {}

Ref<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
    static objc::Immortal<Ref<NSNotificationCenter>> center(objc::make<NSNotificationCenter>());
    return *center;
}

objc::id NSNotificationCenter::addObserverForName(std::string name, const objc::id& sender, Block block) {
    auto observer = objc::make<NotificationObserver>(std::move(name), sender, std::move(block));
    observer->id = observers_.add(observer);
    return observer;
}

void NSNotificationCenter::removeObserver(const objc::id& token) {
    // A token of another centre has an id this list never gave out, so it removes nothing.
    if (auto observer = objc::cast<NotificationObserver>(token)) observers_.remove(observer->id);
}

void NSNotificationCenter::postNotificationName(std::string name, objc::id sender, Ref<NSDictionary> userInfo) {
    // Made for the first observer that matches; a post that nobody observes makes nothing.
    Ref<NSNotification> notification;
    observers_.forEach([&](const Ref<NotificationObserver>& observer) {
        if (!observer->matches(name, sender)) return;
        if (!notification) notification = objc::make<NSNotification>(name, sender, userInfo);
        observer->block(notification);
    });
}

std::size_t NSNotificationCenter::observerCount(std::string_view name) const {
    std::size_t count = 0;
    observers_.forEach([&](const Ref<NotificationObserver>& observer) { count += observer->name == name; });
    return count;
}

}  // namespace foundation
