#pragma once

// What the fuzz targets share: a check that stops the run with a message (a finding, with the input
// saved by the fuzzer) and foundation values written back as JSON, to compare values by their text.

#include "foundation/NSArray.h"
#include "foundation/NSData.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

namespace fuzz {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void check(bool condition, const std::string& what) {
    if (!condition) fail(what);
}

// A foundation value as JSON; anything JSON cannot hold is written as a tagged string, so that two
// values compare equal only when they are.
inline nlohmann::json toJSON(const objc::id& value) {
    using namespace foundation;
    if (!value) return "<nil>";
    if (auto string = objc::cast<NSString>(value)) return string->str();
    if (objc::cast<NSNull>(value)) return nullptr;
    if (auto number = objc::cast<NSNumber>(value)) {
        const auto& v = number->value();
        if (auto* b = std::get_if<bool>(&v)) return *b;
        if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
        if (auto* u = std::get_if<std::uint64_t>(&v)) return *u;
        return std::get<double>(v);
    }
    if (auto array = objc::cast<NSArray>(value)) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : array->items()) items.push_back(toJSON(item));
        return items;
    }
    if (auto dictionary = objc::cast<NSDictionary>(value)) {
        nlohmann::json entries = nlohmann::json::object();
        for (const auto& [key, item] : dictionary->entries()) entries[key] = toJSON(item);
        return entries;
    }
    if (auto url = objc::cast<NSURL>(value)) return "<url " + url->absoluteString() + ">";
    if (auto data = objc::cast<NSData>(value)) return "<data " + data->hexString() + ">";
    return "<" + value->description() + ">";
}

// JSON text of any value, with bytes that are not UTF-8 replaced rather than thrown on.
inline std::string text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace fuzz
