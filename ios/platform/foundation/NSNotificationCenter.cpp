#include "NSNotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace foundation {

// The token that addObserverForName answers.
class NotificationObserver : public objc::NSObject {
    OBJC_CLASS(NotificationObserver)

    using Block = NSNotificationCenter::Block;

    NotificationObserver() = default;
    NotificationObserver(std::string name, const objc::id& sender, Block block)
        : name(std::move(name)), sender(sender), block(std::move(block)) {}

    const std::string name;
    const objc::Weak<objc::NSObject> sender{};
    const bool anySender = sender.expired();
    const Block block;
    std::atomic<bool> active{true};
};

OBJC_IMPLEMENT_CLASS_NAMED(NSNotification, objc::NSObject, "NSNotification") {}
OBJC_IMPLEMENT_CLASS_NAMED(NSNotificationCenter, objc::NSObject, "NSNotificationCenter") {}
OBJC_IMPLEMENT_CLASS_NAMED(NotificationObserver, objc::NSObject, "NSNotificationObserver") {}

Ref<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
    static const Ref<NSNotificationCenter> center = objc::make<NSNotificationCenter>();
    return center;
}

objc::id NSNotificationCenter::addObserverForName(std::string name, const objc::id& sender, Block block) {
    auto observer = objc::make<NotificationObserver>(std::move(name), sender, std::move(block));
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    return observer;
}

void NSNotificationCenter::removeObserver(const objc::id& token) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(observers_.begin(), observers_.end(), [&](const Ref<NotificationObserver>& o) { return o == token; });
    if (it == observers_.end()) return;
    (*it)->active = false;
    observers_.erase(it);
}

void NSNotificationCenter::postNotificationName(std::string name, objc::id sender, Ref<NSDictionary> userInfo) {
    std::vector<Ref<NotificationObserver>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& observer : observers_) {
            if (observer->name != name) continue;
            if (!observer->anySender && observer->sender.lock() != sender) continue;
            matching.push_back(observer);
        }
    }
    if (matching.empty()) return;
    auto notification = objc::make<NSNotification>(std::move(name), std::move(sender), std::move(userInfo));
    // Called outside the lock, so an observer may add or remove observers; a removed one is skipped.
    for (const auto& observer : matching) {
        if (observer->active) observer->block(notification);
    }
}

std::size_t NSNotificationCenter::observerCount(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return std::count_if(observers_.begin(), observers_.end(), [&](const Ref<NotificationObserver>& o) { return o->name == name; });
}

}  // namespace foundation
