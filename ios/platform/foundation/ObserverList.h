#pragma once

// The list behind every fan-out of the host: the notification centre's observers, the bundle's event
// listeners and the notification component's listeners.
//
// Guarantees:
// - add and remove may be called from any thread. Every observer gets an id that is unique in the
//   process and never 0, so an id that another list gave out removes nothing here.
// - A pass works on the observers present when it starts, in the order they were added: the list is
//   copied under its lock and the observers are called outside it, so an observer may add or remove
//   observers, itself included, while it is called. One added during a pass waits for the next pass.
// - An observer removed before a pass reaches it is not called by that pass. (One that another thread
//   removes while it is being called finishes that call.)

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace foundation {

namespace detail {
// Shared by every list, so that ids never repeat across lists.
inline std::atomic<std::uint64_t> nextObserverId{1};
}  // namespace detail

template <class Observer>
class ObserverList {
    struct Entry {
        Entry(std::uint64_t id, Observer observer) : id(id), observer(std::move(observer)) {}
        const std::uint64_t id;
        const Observer observer;
        std::atomic<bool> present{true};
    };

public:
    using Id = std::uint64_t;

    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;

    Id add(Observer observer) {
        auto entry = std::make_shared<Entry>(detail::nextObserverId.fetch_add(1), std::move(observer));
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
        return entry->id;
    }

    // Answers whether the observer was in this list. Removing twice is harmless.
    bool remove(Id id) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id != id) continue;
            (*it)->present.store(false);
            entries_.erase(it);
            return true;
        }
        return false;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    bool empty() const { return size() == 0; }

    // The observers of one pass, as they stood when it was taken.
    class Snapshot {
    public:
        // How many observers the pass started with, removed ones included.
        std::size_t size() const { return entries_.size(); }
        bool empty() const { return entries_.empty(); }

        // Calls `call(observer)` for each observer of the pass that is still in its list.
        template <class Call>
        void forEach(Call&& call) const {
            for (const auto& entry : entries_) {
                if (entry->present.load()) call(entry->observer);
            }
        }

        // The same, and `whenRemoved()` in the place of each observer removed since the pass began, for
        // a caller that counted on every observer of the pass.
        template <class Call, class WhenRemoved>
        void forEach(Call&& call, WhenRemoved&& whenRemoved) const {
            for (const auto& entry : entries_) {
                if (entry->present.load()) call(entry->observer);
                else whenRemoved();
            }
        }

    private:
        friend class ObserverList;
        explicit Snapshot(std::vector<std::shared_ptr<const Entry>> entries) : entries_(std::move(entries)) {}
        std::vector<std::shared_ptr<const Entry>> entries_;
    };

    Snapshot snapshot() const {
        std::lock_guard lock(mutex_);
        return Snapshot({entries_.begin(), entries_.end()});
    }

    // One pass: calls `call(observer)` for each observer present now that is still present when reached.
    template <class Call>
    void forEach(Call&& call) const {
        snapshot().forEach(std::forward<Call>(call));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace foundation
