#pragma once

// Property-list reading (XML and binary). A read that must give a dictionary tells apart a missing
// file, a file that cannot be read or parsed, and a root that is not a dictionary. Only a regular file
// within kMaximumFileSize is read (see FileContents.h).

#include "ErrorOr.h"
#include "NSDictionary.h"

#include <cstdint>
#include <string>

namespace foundation {

enum class PropertyListFailure { Missing, Unreadable, NotDictionary };

struct PropertyListError {
    PropertyListFailure failure;
    std::string message;  // names the file and what was wrong with it
};

class PropertyList {
public:
    // A larger file is refused unread; configuration files are a few kilobytes.
    static constexpr std::uint64_t kMaximumFileSize = 16 * 1024 * 1024;

    struct Result {
        Ref<NSDictionary> dictionary;  // null on failure
        PropertyListError error;       // meaningful only on failure

        explicit operator bool() const { return dictionary != nullptr; }
    };

    static Result readDictionary(const std::string& path);
    // Any root: a dictionary, array, string, number, data or a date (as seconds, an NSNumber).
    static ErrorOr<objc::id> parse(const std::string& bytes, const std::string& what);
};

}  // namespace foundation
