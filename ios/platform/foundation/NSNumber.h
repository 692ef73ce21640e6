/*
 * Wraps one value of four kinds in a const variant that is fixed when the number is made. The
 * factories pick the kind, and the accessors read the value back as any kind, so callers ask
 * isBool or isInteger when the stored kind matters.
 */
#pragma once

// An immutable number: a boolean, a signed or unsigned integer, or a double, read back as any of them.

#include "objc/NSObject.h"

#include <cstdint>
#include <variant>

namespace foundation {

using objc::Ref;

class NSNumber : public objc::NSObject {
    OBJC_CLASS(NSNumber)

    using Value = std::variant<bool, std::int64_t, std::uint64_t, double>;

    // The default holds a signed zero, not false, so isBool answers false and isInteger answers
    // true.
    NSNumber() : value_(std::int64_t{0}) {}
    explicit NSNumber(Value value) : value_(value) {}

    static Ref<NSNumber> numberWithBool(bool value);
    static Ref<NSNumber> numberWithInteger(std::int64_t value);
    static Ref<NSNumber> numberWithUnsignedInteger(std::uint64_t value);
    static Ref<NSNumber> numberWithDouble(double value);

    bool isBool() const { return std::holds_alternative<bool>(value_); }
    // Relies on the order of Value's alternatives: indices 1 and 2 are the signed and the unsigned
    // integer. Reordering Value breaks this test, and a bool or a double answers false here.
    bool isInteger() const { return value_.index() == 1 || value_.index() == 2; }
    const Value& value() const { return value_; }

    bool boolValue() const;
    std::int64_t integerValue() const;
    std::uint64_t unsignedIntegerValue() const;
    double doubleValue() const;

    std::string description() const override;
    bool isEqual(const NSObject& other) const override;

private:
    const Value value_;
};

}  // namespace foundation
