#pragma once

// The root of the object model. Every object is reference-counted (made by objc::make, held by Ref)
// and carries its current class, which can be swapped for a compatible one at run time.
//
// respondsToSelector: and forwardingTargetForSelector: are ordinary methods in the method table, so a
// class overrides them by adding its own; callers reach them through a send (objc::responds).

#include "Class.h"
#include "Ref.h"
#include "Selector.h"

#include <atomic>
#include <string>

namespace objc {
class NSObject;
}

// Selectors of every layer live in one namespace, spelled as on the platform.
namespace sel {
inline constexpr objc::Selector<bool(objc::SEL)> respondsToSelector{"respondsToSelector:"};
inline constexpr objc::Selector<objc::Ref<objc::NSObject>(objc::SEL)> forwardingTargetForSelector{"forwardingTargetForSelector:"};
}  // namespace sel

namespace objc {

class NSObject : public std::enable_shared_from_this<NSObject> {
    OBJC_CLASS(NSObject)

    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject() = default;

    // The object's current class.
    const Class& cls() const { return *isa_.load(std::memory_order_acquire); }

    bool isKindOfClass(const Class& cls) const { return this->cls().isSubclassOfClass(cls); }

    // The printed description, "<ClassName: 0x...>" unless a value type says otherwise.
    virtual std::string description() const;

    // Identity, unless a value type compares its contents.
    virtual bool isEqual(const NSObject& other) const { return this == &other; }

    template <class T = NSObject>
    Ref<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    // NSObject's own implementations, found in its method table.
    bool respondsToSelector(SEL selector);
    Ref<NSObject> forwardingTargetForSelector(SEL selector);

private:
    template <class T, class... Args>
    friend Ref<T> make(Args&&... args);
    friend const Class& object_setClass(NSObject& object, const Class& cls);

    std::atomic<const Class*> isa_{nullptr};
};

using id = Ref<NSObject>;

// Makes an object of T whose class is T's class.
template <class T, class... Args>
Ref<T> make(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->isa_.store(&T::class_(), std::memory_order_release);
    return object;
}

// Swaps the object's class and answers the previous one. Raises when the new class is not one the
// object's C++ type can carry.
const Class& object_setClass(NSObject& object, const Class& cls);

// Casts an object to T when it is of T's class or a subclass of it, else null.
template <class T>
Ref<T> cast(const id& object) {
    if (!object || !object->isKindOfClass(T::class_())) return nullptr;
    return std::static_pointer_cast<T>(object);
}

}  // namespace objc
