#pragma once

// The result of the host's own fallible work (reading a property list, parsing an event line, loading a
// bundle): a value, or an error that names what was wrong. The error type is the caller's to choose
// (Error, a message, by default); ErrorOr<void, E> is the result of work that gives no value.
//
// TRY(expression) takes the value out of an ErrorOr, or returns its error from the enclosing function,
// whose result must be constructible from that error (an ErrorOr of the same error type, any value):
//
//     ErrorOr<Configuration> read(...) {
//         Ref<NSURL> url = TRY(configuredURL(...));
//         ...
//     }

#include <string>
#include <utility>
#include <variant>

namespace foundation {

struct Error {
    std::string message;
};

template <class T, class E = Error>
class [[nodiscard]] ErrorOr {
public:
    using ValueType = T;
    using ErrorType = E;

    ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool isError() const { return state_.index() == 1; }
    explicit operator bool() const { return !isError(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T release() { return std::move(std::get<0>(state_)); }
    const E& error() const { return std::get<1>(state_); }
    E releaseError() { return std::move(std::get<1>(state_)); }

private:
    std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] ErrorOr<void, E> {
public:
    using ValueType = void;
    using ErrorType = E;

    // Success.
    ErrorOr() = default;
    ErrorOr(E error) : error_(std::in_place_index<1>, std::move(error)) {}

    bool isError() const { return error_.index() == 1; }
    explicit operator bool() const { return !isError(); }

    void release() {}
    const E& error() const { return std::get<1>(error_); }
    E releaseError() { return std::move(std::get<1>(error_)); }

private:
    std::variant<std::monostate, E> error_;
};

}  // namespace foundation

// A statement expression, so that TRY can stand where a value is wanted; the compilers we build with
// (GCC, Clang) all accept it.
#define TRY(expression)                                                         \
    ({                                                                          \
        auto _tryResult = (expression);                                         \
        if (_tryResult.isError()) return _tryResult.releaseError();             \
        _tryResult.release();                                                   \
    })
