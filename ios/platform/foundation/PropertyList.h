#pragma once

// Property-list reading (XML and binary). A read that must give a dictionary tells apart a missing
// file, a file that cannot be read or parsed, and a root that is not a dictionary. Only a regular file
// (links followed) of at most kMaximumFileSize bytes is read; a device or a pipe is refused unopened
// and a larger file unread.
//
// Limits: arrays and dictionaries nest at most kMaxNestingDepth levels (ReaderLimits.h), the root being
// the first; a deeper file is not readable, and it is refused before the property-list library reads
// it, since the library recurses. A string value that holds a NUL character is a bad value: it is left
// out of its dictionary or array and its key path ("Key", "Outer.Inner", "List[2]") is given back
// among the refused values, so that the caller can say so. A key that holds one, or an XML NUL
// character outside a string's text, makes the file not readable. A file larger than 4 GiB is not
// readable either.

#include "ErrorOr.h"
#include "NSDictionary.h"

#include <cstdint>
#include <string>
#include <vector>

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

    // A file's dictionary, and the values that were left out of it.
    struct Contents {
        Ref<NSDictionary> dictionary;      // never null
        std::vector<std::string> refused;  // the key paths of the values left out, in file order
    };

    static ErrorOr<Contents, PropertyListError> readDictionary(const std::string& path);
    // What a caller logs for a refused value: "PATH: the value of KEY holds a NUL character and is left out".
    static std::string refusedValueMessage(const std::string& path, const std::string& keyPath);
    // Any root: a dictionary, array, string, number, data or a date (as seconds, an NSNumber). `what`
    // names the input in the error. The key paths of refused values go to `refused` when it is given.
    static ErrorOr<objc::id> parse(const std::string& bytes, const std::string& what,
                                   std::vector<std::string>* refused = nullptr);
};

}  // namespace foundation
