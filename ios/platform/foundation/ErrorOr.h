#pragma once

// The result of the host's own fallible work (reading a property list, parsing an event line, loading a
// bundle): a value, or an error whose message names what was wrong.

#include <string>
#include <utility>
#include <variant>

namespace foundation {

struct Error {
    std::string message;
};

template <class T>
class [[nodiscard]] ErrorOr {
public:
    ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool isError() const { return state_.index() == 1; }
    explicit operator bool() const { return !isError(); }

    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T release() { return std::move(std::get<0>(state_)); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

}  // namespace foundation
