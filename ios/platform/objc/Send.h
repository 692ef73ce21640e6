#pragma once

// Message sending. The whole order of a send lives in detail::resolve: method lookup along the class
// chain from a starting class, then the receiver's forwardingTargetForSelector:, then
// NSInvalidArgumentException "unrecognized selector sent to instance". A super send is the same with
// the lookup starting at the superclass of the class that makes it. A send to null does nothing and
// answers a value-initialized result, as on the platform.

#include "NSException.h"
#include "NSObject.h"
#include "Selector.h"

#include <type_traits>

namespace objc {

namespace detail {

struct Resolved {
    id keepAlive;  // holds a forwarding target for the length of the call
    NSObject* receiver;
    const Method* method;
};

// `start` is where the lookup begins; null misses at once and goes to forwarding.
Resolved resolve(NSObject& receiver, const SelectorBase& selector, const Class* start);

// Raises when the method was added with another signature than the selector carries.
void checkSignature(const Method& method, const SelectorBase& selector);

template <class R, class... A, class... Args>
R invoke(NSObject* receiver, const Selector<R(A...)>& selector, const Class* start, Args&&... args) {
    if (!receiver) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    Resolved resolved = resolve(*receiver, selector, start);
    return resolved.method->template function<R, A...>()(*resolved.receiver, std::forward<Args>(args)...);
}

}  // namespace detail

template <class R, class... A>
R send(NSObject* receiver, const Selector<R(A...)>& selector, std::type_identity_t<A>... args) {
    return detail::invoke(receiver, selector, receiver ? &receiver->cls() : nullptr, std::forward<A>(args)...);
}

template <class T, class R, class... A>
R send(const Ref<T>& receiver, const Selector<R(A...)>& selector, std::type_identity_t<A>... args) {
    return send(static_cast<NSObject*>(receiver.get()), selector, std::forward<A>(args)...);
}

template <class R, class... A>
R send(NSObject& receiver, const Selector<R(A...)>& selector, std::type_identity_t<A>... args) {
    return send(&receiver, selector, std::forward<A>(args)...);
}

// A send bound to `definingClass`: the lookup starts at its superclass, whatever the receiver's
// current class is.
template <class R, class... A>
R sendSuper(NSObject& receiver, const Class& definingClass, const Selector<R(A...)>& selector,
            std::type_identity_t<A>... args) {
    return detail::invoke(&receiver, selector, definingClass.superclass(), std::forward<A>(args)...);
}

// Calls a method found by Class::lookup directly on a receiver: no lookup from the receiver's class and no
// forwarding. For code that must reach one particular class chain's implementation, whatever class the
// receiver has now. Raises as a send does when the method was added with another signature.
template <class R, class... A>
R callMethod(const Method& method, NSObject& receiver, const Selector<R(A...)>& selector,
             std::type_identity_t<A>... args) {
    detail::checkSignature(method, selector);
    return method.template function<R, A...>()(receiver, std::forward<A>(args)...);
}

namespace detail {
// The root class's own respondsToSelector: as it was defined (a replacement is another method).
const Method* rootRespondsToSelectorMethod();
}  // namespace detail

// Whether the object responds to a selector, asked through its own respondsToSelector:. Where the
// method that the send would run is the root class's own, its lookup is made here directly: the same
// answer without a send, which fan-outs make for every receiver of every event.
inline bool responds(NSObject* object, const SelectorBase& selector) {
    if (object) {
        const Method* asked = object->cls().lookup(sel::respondsToSelector);
        if (asked && asked == detail::rootRespondsToSelectorMethod()) return object->cls().instancesRespondToSelector(&selector);
    }
    return send(object, sel::respondsToSelector, &selector);
}
template <class T>
bool responds(const Ref<T>& object, const SelectorBase& selector) {
    return responds(static_cast<NSObject*>(object.get()), selector);
}

}  // namespace objc
