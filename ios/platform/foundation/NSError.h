/*
 * Carries a failure as three values fixed at construction: a domain, a signed 64-bit code and a
 * readable description. The fields are const, so an error never changes once made.
 */
#pragma once

// An immutable error: a domain, a code and a description.

#include "objc/NSObject.h"

#include <cstdint>
#include <string>

namespace foundation {

using objc::Ref;

class NSError : public objc::NSObject {
    OBJC_CLASS(NSError)

    NSError() = default;
    NSError(std::string domain, std::int64_t code, std::string localizedDescription)
        : domain_(std::move(domain)), code_(code), localizedDescription_(std::move(localizedDescription)) {}

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    const std::string& localizedDescription() const { return localizedDescription_; }

    std::string description() const override;

private:
    const std::string domain_;
    // A default-made error has code 0 and an empty domain and description.
    const std::int64_t code_ = 0;
    const std::string localizedDescription_;
};

}  // namespace foundation
