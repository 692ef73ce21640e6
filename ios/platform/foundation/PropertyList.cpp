#include "PropertyList.h"

#include "FileContents.h"

#include "NSArray.h"
#include "NSData.h"
#include "NSNumber.h"
#include "NSString.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

namespace foundation {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

objc::id convert(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        NSDictionary::Entries entries;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key) break;
            entries.insert_or_assign(key, convert(value));
            std::free(key);
        }
        std::free(it);
        return NSDictionary::withEntries(std::move(entries));
    }
    case PLIST_ARRAY: {
        std::vector<objc::id> items;
        for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i) items.push_back(convert(plist_array_get_item(node, i)));
        return NSArray::withObjects(std::move(items));
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        auto string = NSString::with(text ? text : "");
        std::free(text);
        return string;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return NSNumber::numberWithBool(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Integers are kept as 64 bits; a value above the signed range stays unsigned.
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return NSNumber::numberWithUnsignedInteger(value);
        return NSNumber::numberWithInteger(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return NSNumber::numberWithDouble(value);
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        std::vector<std::uint8_t> data(bytes, bytes + length);
        std::free(bytes);
        return NSData::withBytes(std::move(data));
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return NSNumber::numberWithDouble(seconds + microseconds / 1e6);
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return NSNumber::numberWithUnsignedInteger(value);
    }
    default:
        return nullptr;
    }
}

}  // namespace

ErrorOr<objc::id> PropertyList::parse(const std::string& bytes, const std::string& what) {
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) return Error{what + ": too large to be a property list"};
    bool binary = plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0;
    // The XML reader wants a marker first; anything else is not a property list it can read.
    if (!binary && bytes.find("<plist") == std::string::npos) return Error{what + ": not a property list (XML or binary)"};
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    PlistHandle handle(root);
    if (!root) return Error{what + ": not a valid " + std::string(binary ? "binary" : "XML") + " property list"};
    objc::id value = convert(root);
    if (!value) return Error{what + ": unsupported property-list root"};
    return value;
}

PropertyList::Result PropertyList::readDictionary(const std::string& path) {
    FileFailure failure = FileFailure::Unreadable;
    auto contents = readFileContents(path, kMaximumFileSize, &failure);
    if (contents.isError()) {
        auto kind = failure == FileFailure::Missing ? PropertyListFailure::Missing : PropertyListFailure::Unreadable;
        return {nullptr, {kind, path + ": " + contents.error().message}};
    }
    auto parsed = parse(contents.value(), path);
    if (parsed.isError()) return {nullptr, {PropertyListFailure::Unreadable, parsed.error().message}};
    auto dictionary = objc::cast<NSDictionary>(parsed.value());
    if (!dictionary) return {nullptr, {PropertyListFailure::NotDictionary, path + ": the root is not a dictionary"}};
    return {dictionary, {}};
}

}  // namespace foundation
