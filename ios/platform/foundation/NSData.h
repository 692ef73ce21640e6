/*
 * Holds a fixed run of bytes, moved in at construction and never changed after, since the field is
 * const; callers read the bytes, their count or a hex form, and compare two instances through
 * isEqual.
 */
#pragma once

// Immutable bytes.

#include "objc/NSObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace foundation {

using objc::Ref;

class NSData : public objc::NSObject {
    OBJC_CLASS(NSData)

    NSData() = default;
    explicit NSData(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    static Ref<NSData> withBytes(std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Counts bytes, not hex digits: for the bytes 0x0a and 0xff this answers 2, while hexString
    // answers four characters.
    std::size_t length() const { return bytes_.size(); }
    // Lower-case hexadecimal, two digits a byte.
    std::string hexString() const;

    std::string description() const override;
    bool isEqual(const NSObject& other) const override;

private:
    const std::vector<std::uint8_t> bytes_{};
};

}  // namespace foundation
