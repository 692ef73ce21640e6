#pragma once

// A callback bound to a receiver that it does not keep alive: the closure that a queue, a list or a
// script holds must not own the object it calls back into.
//
// Guarantees: each call locks the receiver for the length of the call only. While the receiver lives,
// the function runs with the receiver and the call's arguments and its result is the call's. Once the
// receiver is gone the call is dropped: the function does not run, and the call answers what
// `whenGone` answers for the same arguments when one was given, else nothing (a value-initialised
// result: null for a reference, false, 0).

#include "Ref.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace objc {

// Stands for "no fallback": a gone receiver's call answers a value-initialised result.
struct DropCall {};

template <class T, class F, class WhenGone = DropCall>
class WeakBoundCallback {
public:
    WeakBoundCallback(Weak<T> receiver, F function, WhenGone whenGone = {})
        : receiver_(std::move(receiver)), function_(std::move(function)), whenGone_(std::move(whenGone)) {}

    template <class... Args>
    std::invoke_result_t<const F&, T&, Args...> operator()(Args&&... args) const {
        using Result = std::invoke_result_t<const F&, T&, Args...>;
        if (Ref<T> receiver = receiver_.lock()) return std::invoke(function_, *receiver, std::forward<Args>(args)...);
        if constexpr (!std::is_same_v<WhenGone, DropCall>) {
            return std::invoke(whenGone_, std::forward<Args>(args)...);
        } else if constexpr (!std::is_void_v<Result>) {
            return Result{};
        }
    }

private:
    Weak<T> receiver_;
    F function_;
    [[no_unique_address]] WhenGone whenGone_;
};

// `function` is a member function of T or a callable taking `T&` first, then the call's arguments.
template <class T, class F>
WeakBoundCallback<T, F> bindWeak(Weak<T> receiver, F function) {
    return {std::move(receiver), std::move(function)};
}

template <class T, class F>
WeakBoundCallback<T, F> bindWeak(const Ref<T>& receiver, F function) {
    return {Weak<T>(receiver), std::move(function)};
}

// `whenGone` takes the call's arguments and answers in the receiver's place (it may raise).
template <class T, class F, class WhenGone>
WeakBoundCallback<T, F, WhenGone> bindWeak(Weak<T> receiver, F function, WhenGone whenGone) {
    return {std::move(receiver), std::move(function), std::move(whenGone)};
}

template <class T, class F, class WhenGone>
WeakBoundCallback<T, F, WhenGone> bindWeak(const Ref<T>& receiver, F function, WhenGone whenGone) {
    return {Weak<T>(receiver), std::move(function), std::move(whenGone)};
}

}  // namespace objc
