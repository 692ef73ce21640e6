#pragma once

// Platform exceptions are C++ exceptions, so they pass through every layer that does not catch them,
// as the platform's own do.

#include <exception>
#include <string>

namespace objc {

inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";

class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason) : name_(std::move(name)), reason_(std::move(reason)) {}

    [[noreturn]] static void raise(std::string name, std::string reason) {
        throw NSException(std::move(name), std::move(reason));
    }

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    std::string name_;
    std::string reason_;
};

}  // namespace objc
