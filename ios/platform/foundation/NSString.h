#pragma once

// An immutable string (UTF-8).

#include "objc/NSObject.h"

#include <string>
#include <string_view>

namespace foundation {

using objc::Ref;

class NSString : public objc::NSObject {
    OBJC_CLASS(NSString)

    NSString() = default;
    explicit NSString(std::string value) : value_(std::move(value)) {}
    static Ref<NSString> with(std::string_view value);

    const std::string& str() const { return value_; }
    std::size_t length() const { return value_.size(); }

    std::string description() const override { return value_; }
    bool isEqual(const NSObject& other) const override;

private:
    const std::string value_;
};

// Equal but for the case of ASCII letters (URL schemes and hosts compare so).
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);

}  // namespace foundation
