#pragma once

// The listener list of a notification service. Listeners are added and removed from any thread; a pass
// over them works on a copy taken when it starts, so a listener may add or remove listeners while it
// is called, and one removed during a pass is not called after its removal.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace services {

template <class Listener>
class NotificationListeners {
public:
    using Id = std::uint64_t;

    Id add(Listener listener) {
        std::lock_guard lock(mutex_);
        auto entry = std::make_shared<Entry>(nextId_++, std::move(listener));
        entries_.push_back(entry);
        return entry->id;
    }

    void remove(Id id) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->active.store(false);
                entries_.erase(it);
                return;
            }
        }
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

    // The listeners as they stand now, for one pass; call each through `forEachActive`.
    struct Entry {
        Entry(Id id, Listener listener) : id(id), listener(std::move(listener)) {}
        const Id id;
        const Listener listener;
        std::atomic<bool> active{true};
    };
    std::vector<std::shared_ptr<Entry>> snapshot() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    template <class Call>
    static void forEachActive(const std::vector<std::shared_ptr<Entry>>& entries, Call call) {
        for (const auto& entry : entries) {
            if (entry->active.load()) call(entry->listener);
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Id nextId_ = 1;
};

}  // namespace services
