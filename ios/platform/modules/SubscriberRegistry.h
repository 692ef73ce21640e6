#pragma once

// The registered application-event subscribers and root-view hooks. Both lists only grow, in
// registration order, and keep their entries alive; a subscriber instance stands in the list at most
// once. Readers get a copy, so a registration during a fan-out cannot disturb it. The process has one
// shared registry, filled at load time; tests make their own.

#include "AppDelegateSubscriber.h"
#include "RootViewHook.h"

#include <memory>
#include <mutex>
#include <vector>

namespace modules {

class SubscriberRegistry {
public:
    static const std::shared_ptr<SubscriberRegistry>& shared();

    // Appends the subscriber. One that is already registered raises NSInternalInconsistencyException,
    // which ends the process when nothing catches it.
    void registerSubscriber(const Ref<AppDelegateSubscriber>& subscriber);
    void registerRootViewHook(const Ref<RootViewHook>& hook);

    std::vector<Ref<AppDelegateSubscriber>> subscribers() const;
    std::vector<Ref<RootViewHook>> rootViewHooks() const;

    // The first subscriber, in list order, that is an instance of the class or of a subclass, or null.
    Ref<AppDelegateSubscriber> subscriberOfClass(const objc::Class& cls) const;
    template <class T>
    Ref<T> subscriberOfClass() const {
        return std::static_pointer_cast<T>(subscriberOfClass(T::class_()));
    }

private:
    mutable std::mutex mutex_;
    std::vector<Ref<AppDelegateSubscriber>> subscribers_;
    std::vector<Ref<RootViewHook>> hooks_;
};

}  // namespace modules
