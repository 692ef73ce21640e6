#pragma once

// The one way to write a process-wide object: a function-local `static Immortal<T>`, made on first use
// and never destroyed. Never destroyed, because a detached worker thread or a completion handler may
// still reach it while exit runs the static destructors, and because classes and load hooks use such
// objects from static initializers in any order. Everything that is state of one run of the
// application lives in the host context (foundation/HostContext.h) instead; an Immortal holds only what
// belongs to the executable itself (its class registry, its load hooks) or the platform's named
// singletons.

#include <new>
#include <utility>

namespace objc {

template <class T>
class Immortal {
public:
    template <class... Args>
    explicit Immortal(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;
    // Deliberately leaves the object alone.
    ~Immortal() = default;

    T& operator*() { return *get(); }
    T* operator->() { return get(); }
    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace objc
