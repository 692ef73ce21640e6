/*
 * Keeps the subscriber and root-view hook lists behind one mutex; every read returns a copy taken
 * under the lock, so callers iterate without holding it.
 */
#include "SubscriberRegistry.h"

#include "objc/NSException.h"

#include <algorithm>
#include "objc/Immortal.h"

namespace modules {

const std::shared_ptr<SubscriberRegistry>& SubscriberRegistry::shared() {
    // A function-local static, built on the first call whatever the order of the static
    // initializers that register into it.
    static objc::Immortal<std::shared_ptr<SubscriberRegistry>> registry(std::make_shared<SubscriberRegistry>());
    return *registry;
}

void SubscriberRegistry::registerSubscriber(const Ref<AppDelegateSubscriber>& subscriber) {
    // A null subscriber raises before the lock is taken.
    if (!subscriber) objc::NSException::raise(objc::NSInvalidArgumentException, "registerSubscriber: no subscriber given");
    std::unique_lock lock(mutex_);
    if (std::find(subscribers_.begin(), subscribers_.end(), subscriber) != subscribers_.end()) {
        // The lock is released before description() is called and the exception raised, so neither
        // runs with the mutex held.
        lock.unlock();
        objc::NSException::raise(objc::NSInternalInconsistencyException,
                                 "Given app delegate subscriber `" + subscriber->description() + "` is already registered.");
    }
    subscribers_.push_back(subscriber);
}

void SubscriberRegistry::registerRootViewHook(const Ref<RootViewHook>& hook) {
    // Unlike subscribers, hooks are not checked for duplicates, so the same hook can be appended
    // twice.
    if (!hook) objc::NSException::raise(objc::NSInvalidArgumentException, "registerRootViewHook: no hook given");
    std::lock_guard lock(mutex_);
    hooks_.push_back(hook);
}

std::vector<Ref<AppDelegateSubscriber>> SubscriberRegistry::subscribers() const {
    std::lock_guard lock(mutex_);
    return subscribers_;
}

std::vector<Ref<RootViewHook>> SubscriberRegistry::rootViewHooks() const {
    std::lock_guard lock(mutex_);
    return hooks_;
}

Ref<AppDelegateSubscriber> SubscriberRegistry::subscriberOfClass(const objc::Class& cls) const {
    std::lock_guard lock(mutex_);
    for (const auto& subscriber : subscribers_) {
        // isKindOfClass matches subclasses too, so asking for a base class returns the first
        // subscriber of any class derived from it.
        if (subscriber->isKindOfClass(cls)) return subscriber;
    }
    return nullptr;
}

}  // namespace modules
