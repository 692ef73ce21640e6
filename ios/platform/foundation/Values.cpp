// The immutable value types: NSString, NSNumber, NSData, NSArray, NSDictionary, NSError, NSNull.

#include "NSArray.h"
#include "NSData.h"
#include "NSDictionary.h"
#include "NSError.h"
#include "NSNull.h"
#include "NSNumber.h"
#include "NSString.h"
#include "NSStringFromClass.h"
#include "NSUserActivity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include "objc/Immortal.h"

namespace foundation {

using objc::NSObject;

OBJC_IMPLEMENT_CLASS(NSString, NSObject) {}
OBJC_IMPLEMENT_CLASS(NSNumber, NSObject) {}
OBJC_IMPLEMENT_CLASS(NSData, NSObject) {}
OBJC_IMPLEMENT_CLASS(NSArray, NSObject) {}
OBJC_IMPLEMENT_CLASS(NSDictionary, NSObject) {}
OBJC_IMPLEMENT_CLASS(NSError, NSObject) {}
OBJC_IMPLEMENT_CLASS(NSNull, NSObject) {}
OBJC_IMPLEMENT_CLASS(NSUserActivity, NSObject) {}

Ref<NSString> NSString::with(std::string_view value) { return objc::make<NSString>(std::string(value)); }

// Only 'A'–'Z' are folded, and other bytes must match exactly. Lengths are compared first, so "Ab"
// matches "aB" but "a" does not match "A ".
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Byte-for-byte comparison of the held strings; any object that is not an NSString is unequal.
bool NSString::isEqual(const NSObject& other) const {
    auto* string = dynamic_cast<const NSString*>(&other);
    return string && string->value_ == value_;
}

Ref<NSNumber> NSNumber::numberWithBool(bool value) { return objc::make<NSNumber>(Value(value)); }
Ref<NSNumber> NSNumber::numberWithInteger(std::int64_t value) { return objc::make<NSNumber>(Value(value)); }
Ref<NSNumber> NSNumber::numberWithUnsignedInteger(std::uint64_t value) { return objc::make<NSNumber>(Value(value)); }
Ref<NSNumber> NSNumber::numberWithDouble(double value) { return objc::make<NSNumber>(Value(value)); }

// Any nonzero value is true, so 0.5 gives true and -0.0 gives false.
bool NSNumber::boolValue() const {
    return std::visit([](auto v) { return v != 0; }, value_);
}

// A double is truncated toward zero, so 3.9 gives 3 and -3.9 gives -3.
std::int64_t NSNumber::integerValue() const {
    return std::visit([](auto v) { return static_cast<std::int64_t>(v); }, value_);
}

// A negative integer wraps modulo 2^64, so -1 gives 18446744073709551615.
std::uint64_t NSNumber::unsignedIntegerValue() const {
    return std::visit([](auto v) { return static_cast<std::uint64_t>(v); }, value_);
}

double NSNumber::doubleValue() const {
    return std::visit([](auto v) { return static_cast<double>(v); }, value_);
}

// Doubles use the stream's default six significant digits, so 3.14159265 prints "3.14159" and 1e20
// prints "1e+20".
std::string NSNumber::description() const {
    if (auto* b = std::get_if<bool>(&value_)) return *b ? "1" : "0";
    if (auto* d = std::get_if<double>(&value_)) {
        std::ostringstream out;
        out << *d;
        return out.str();
    }
    if (auto* u = std::get_if<std::uint64_t>(&value_)) return std::to_string(*u);
    return std::to_string(std::get<std::int64_t>(value_));
}

// When both sides are integers they are compared as int64, so 2^53 and 2^53+1 stay unequal even
// though they share one double. Otherwise the comparison is done as doubles, so 1 equals 1.0.
bool NSNumber::isEqual(const NSObject& other) const {
    auto* number = dynamic_cast<const NSNumber*>(&other);
    if (!number) return false;
    if (isInteger() && number->isInteger()) return integerValue() == number->integerValue();
    return doubleValue() == number->doubleValue();
}

Ref<NSData> NSData::withBytes(std::vector<std::uint8_t> bytes) { return objc::make<NSData>(std::move(bytes)); }

// High nibble first, in lowercase, so the bytes {0x0A, 0xFF} give "0aff".
std::string NSData::hexString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes_.size() * 2);
    for (std::uint8_t byte : bytes_) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xf];
    }
    return hex;
}

// For example "{length = 2, bytes = 0x0aff}".
std::string NSData::description() const { return "{length = " + std::to_string(bytes_.size()) + ", bytes = 0x" + hexString() + "}"; }

bool NSData::isEqual(const NSObject& other) const {
    auto* data = dynamic_cast<const NSData*>(&other);
    return data && data->bytes_ == bytes_;
}

Ref<NSArray> NSArray::withObjects(std::vector<id> items) { return objc::make<NSArray>(std::move(items)); }

// Null items print as "(null)", so an array of 1, null and "abc" prints "(1, (null), abc)".
std::string NSArray::description() const {
    std::string out = "(";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ", ";
        out += items_[i] ? items_[i]->description() : "(null)";
    }
    return out + ")";
}

bool NSArray::isEqual(const NSObject& other) const {
    auto* array = dynamic_cast<const NSArray*>(&other);
    if (!array || array->items_.size() != items_.size()) return false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const id& a = items_[i];
        const id& b = array->items_[i];
        // Identical pointers, two nulls included, match without calling isEqual; a null facing a
        // non-null does not match.
        if (a != b && (!a || !b || !a->isEqual(*b))) return false;
    }
    return true;
}

Ref<NSDictionary> NSDictionary::withEntries(Entries entries) { return objc::make<NSDictionary>(std::move(entries)); }

// Copies the other dictionary's entries into a new instance.
Ref<NSDictionary> NSDictionary::dictionaryWithDictionary(const NSDictionary& other) { return withEntries(other.entries_); }

// One shared instance is built on the first call; function-local static initialisation is
// thread-safe.
const Ref<NSDictionary>& NSDictionary::empty() {
    static objc::Immortal<Ref<NSDictionary>> shared(objc::make<NSDictionary>());
    return *shared;
}

// A missing key gives nullptr.
id NSDictionary::objectForKey(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

// Entries appear in the iteration order of entries_, for example "{a = 1; b = x}".
std::string NSDictionary::description() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : entries_) {
        if (!first) out += "; ";
        first = false;
        out += key + " = " + (value ? value->description() : "(null)");
    }
    return out + "}";
}

// With equal counts, each of our keys is looked up in the other dictionary and its values are
// compared as in NSArray::isEqual.
bool NSDictionary::isEqual(const NSObject& other) const {
    auto* dictionary = dynamic_cast<const NSDictionary*>(&other);
    if (!dictionary || dictionary->entries_.size() != entries_.size()) return false;
    for (const auto& [key, value] : entries_) {
        id theirs = dictionary->objectForKey(key);
        if (value != theirs && (!value || !theirs || !value->isEqual(*theirs))) return false;
    }
    return true;
}

// For example: Error Domain=D Code=3 "text".
std::string NSError::description() const {
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription_ + "\"";
}

const Ref<NSNull>& NSNull::null() {
    static objc::Immortal<Ref<NSNull>> shared(objc::make<NSNull>());
    return *shared;
}

// Any NSNull equals any other NSNull.
bool NSNull::isEqual(const NSObject& other) const { return dynamic_cast<const NSNull*>(&other) != nullptr; }

Ref<NSString> NSStringFromClass(const objc::Class& cls) { return NSString::with(cls.name()); }

}  // namespace foundation
