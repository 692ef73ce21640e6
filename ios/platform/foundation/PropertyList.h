#pragma once

// Property-list reading (XML and binary). A read that must give a dictionary tells apart a missing
// file, a file that cannot be read or parsed, and a root that is not a dictionary.

#include "ErrorOr.h"
#include "NSDictionary.h"

#include <string>

namespace foundation {

enum class PropertyListFailure { Missing, Unreadable, NotDictionary };

struct PropertyListError {
    PropertyListFailure failure;
    std::string message;  // names the file and what was wrong with it
};

class PropertyList {
public:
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
