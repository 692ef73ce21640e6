#include "PropertyList.h"

#include "OpenedFile.h"

#include "NSArray.h"
#include "NSData.h"
#include "NSNumber.h"
#include "NSString.h"
#include "ReaderLimits.h"

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace foundation {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

// A function, not a constant: property lists are read by load-time code, before other constants exist.
std::string tooDeep() { return "nested deeper than " + std::to_string(kMaxNestingDepth) + " levels"; }

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.';
}

// Checked before the library reads an XML property list, since the library's own reading and freeing
// recurse: the nesting of arrays and dictionaries, and a NUL character anywhere but in a string's text
// (the library cannot hand out a key that holds one). The count errs on the deep side: comments,
// processing instructions and character data are skipped as the XML reader skips them.
std::optional<std::string> checkXml(std::string_view text) {
    int depth = 0;
    bool inString = false;
    const std::string nul = "a NUL character outside a string";
    std::size_t i = 0;
    auto skipTo = [&](std::size_t from, std::string_view end) {
        std::size_t found = text.find(end, from);
        return found == std::string_view::npos ? text.size() : found + end.size();
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '\0' && !inString) return nul;
        if (c != '<') {
            ++i;
            continue;
        }
        if (startsWith(text, i, "<!--")) {
            i = skipTo(i + 4, "-->");
        } else if (startsWith(text, i, "<![CDATA[")) {
            std::size_t end = skipTo(i + 9, "]]>");
            if (!inString && text.substr(i, end - i).find('\0') != std::string_view::npos) return nul;
            i = end;
        } else if (startsWith(text, i, "<?")) {
            i = skipTo(i + 2, "?>");
        } else if (startsWith(text, i, "<!")) {
            i = skipTo(i + 2, ">");
        } else {
            std::size_t j = i + 1;
            bool closing = j < text.size() && text[j] == '/';
            if (closing) ++j;
            std::size_t nameStart = j;
            while (j < text.size() && isNameCharacter(text[j])) ++j;
            std::string name(text.substr(nameStart, j - nameStart));
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            char quote = 0;
            for (; j < text.size(); ++j) {
                if (text[j] == '\0') return nul;
                if (quote) {
                    if (text[j] == quote) quote = 0;
                } else if (text[j] == '"' || text[j] == '\'') {
                    quote = text[j];
                } else if (text[j] == '>') {
                    break;
                }
            }
            bool selfClosing = j < text.size() && j > i && text[j - 1] == '/';
            if (name == "array" || name == "dict") {
                if (closing) depth = std::max(0, depth - 1);
                else if (!selfClosing && ++depth > kMaxNestingDepth) return tooDeep();
            } else if (name == "string") {
                inString = !closing && !selfClosing;
            }
            i = j + 1;
        }
    }
    return std::nullopt;
}

std::string utf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The same check for a binary property list: its object table is walked from the top object without
// recursion, each object once, for the nesting of arrays, sets and dictionaries, for a dictionary key
// that is not a string or holds a NUL character, and for a value that contains itself. A table that
// cannot be walked is refused here, before the library reads it. The key paths of string values that
// hold a NUL character go to `refused`: the library cuts some of them short at the NUL, so they can
// only be found here.
std::optional<std::string> checkBinary(std::string_view data, std::vector<std::string>& refused) {
    const std::string invalid = "not a valid binary property list";
    constexpr std::size_t kHeader = 8, kTrailer = 32;
    if (data.size() < kHeader + kTrailer) return invalid;
    auto bytes = reinterpret_cast<const unsigned char*>(data.data());
    auto readBE = [&](std::size_t at, std::size_t size) {
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < size; ++k) value = value << 8 | bytes[at + k];
        return value;
    };
    const std::size_t trailer = data.size() - kTrailer;
    const std::size_t offsetSize = bytes[trailer + 6];
    const std::size_t refSize = bytes[trailer + 7];
    const std::uint64_t objects = readBE(trailer + 8, 8);
    const std::uint64_t top = readBE(trailer + 16, 8);
    const std::uint64_t table = readBE(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objects == 0 || top >= objects ||
        table < kHeader || table > trailer || objects > (trailer - table) / offsetSize) {
        return invalid;
    }

    struct Object {
        unsigned type = 0;
        std::size_t refs = 0;   // where its references start
        std::uint64_t count = 0;  // its references (a dictionary: keys, then values)
        std::size_t content = 0;  // a string: where its characters start
    };
    auto object = [&](std::uint64_t index, Object& out) {
        std::uint64_t offset = readBE(table + index * offsetSize, offsetSize);
        if (offset < kHeader || offset >= table) return false;
        unsigned marker = bytes[offset];
        out.type = marker >> 4;
        std::uint64_t count = marker & 0xF;
        std::size_t at = offset + 1;
        if (count == 0xF && (out.type == 0x4 || (out.type >= 0x5 && out.type <= 0x7) || (out.type >= 0xA && out.type <= 0xD))) {
            if (at >= table || (bytes[at] >> 4) != 0x1 || (bytes[at] & 0xF) > 3) return false;
            std::size_t size = std::size_t{1} << (bytes[at] & 0xF);
            if (at + 1 + size > table) return false;
            count = readBE(at + 1, size);
            at += 1 + size;
        }
        out.content = at;
        out.count = count;
        out.refs = at;
        if (out.type >= 0xA && out.type <= 0xD) {
            if (out.type == 0xD && count > std::numeric_limits<std::uint64_t>::max() / 2) return false;
            out.count = out.type == 0xD ? 2 * count : count;
            if (out.count > (table - at) / refSize) return false;
        } else if (out.type >= 0x5 && out.type <= 0x7) {
            std::uint64_t size = out.type == 0x6 ? 2 * count : count;
            if (count > table || size > table - at) return false;
            out.count = size;  // its length in bytes
        }
        return true;
    };
    auto isContainer = [](const Object& o) { return o.type >= 0xA && o.type <= 0xD; };

    auto isString = [](const Object& o) { return o.type >= 0x5 && o.type <= 0x7; };
    auto holdsNul = [&](const Object& o) {
        if (o.type != 0x6) return std::memchr(bytes + o.content, 0, o.count) != nullptr;
        for (std::size_t k = 0; k + 1 < o.count; k += 2) {
            if (bytes[o.content + k] == 0 && bytes[o.content + k + 1] == 0) return true;
        }
        return false;
    };
    // A key as the library gives it: UTF-16 becomes UTF-8.
    auto keyText = [&](const Object& o) {
        if (o.type != 0x6) return std::string(reinterpret_cast<const char*>(bytes + o.content), o.count);
        std::u16string units;
        for (std::size_t k = 0; k + 1 < o.count; k += 2) units += static_cast<char16_t>(bytes[o.content + k] << 8 | bytes[o.content + k + 1]);
        return utf8(units);
    };

    enum : std::uint8_t { Unseen, Open, Done };
    std::vector<std::uint8_t> state(objects, Unseen);
    std::vector<std::uint16_t> depth(objects, 0);
    std::vector<std::uint8_t> nul(objects, 0);  // strings: 0 not yet looked at, 1 clean, 2 holds a NUL
    struct Step {
        std::uint64_t index;
        Object object;
        std::string path;
        std::uint64_t next = 0;
    };
    std::vector<Step> stack;
    Object root;
    if (!object(top, root)) return invalid;
    if (!isContainer(root)) return std::nullopt;
    stack.push_back({top, root, {}});
    state[top] = Open;
    while (!stack.empty()) {
        Step& step = stack.back();
        const std::uint64_t keys = step.object.type == 0xD ? step.object.count / 2 : 0;
        if (step.next == step.object.count) {
            std::uint16_t deepest = 0;
            for (std::uint64_t k = keys; k < step.object.count; ++k) {
                deepest = std::max(deepest, depth[readBE(step.object.refs + k * refSize, refSize)]);
            }
            depth[step.index] = static_cast<std::uint16_t>(deepest + 1);
            state[step.index] = Done;
            stack.pop_back();
            continue;
        }
        const std::uint64_t position = step.next++;
        std::uint64_t child = readBE(step.object.refs + position * refSize, refSize);
        if (child >= objects) return invalid;
        if (state[child] == Open) return std::string("a value that contains itself");
        Object item;
        if (!object(child, item)) return invalid;
        if (position < keys) {
            if (!isString(item)) return std::string("a dictionary key that is not a string");
            if (holdsNul(item)) return std::string("a dictionary key that holds a NUL character");
            continue;
        }
        // The child's key path: its key (read from the dictionary's key references) or its index.
        auto childPath = [&](std::string& path) {
            path = step.path;
            if (!keys) {
                path += "[" + std::to_string(position) + "]";
                return true;
            }
            Object key;
            if (!object(readBE(step.object.refs + (position - keys) * refSize, refSize), key)) return false;
            path += (path.empty() ? "" : ".") + keyText(key);
            return true;
        };
        if (isString(item)) {
            // Shared strings are usual (writers store each distinct string once): each use is a value.
            if (nul[child] == 0) nul[child] = holdsNul(item) ? 2 : 1;
            if (nul[child] == 2) {
                std::string path;
                if (!childPath(path)) return invalid;
                refused.push_back(std::move(path));
            }
            continue;
        }
        if (state[child] == Done || !isContainer(item)) {
            state[child] = Done;
            continue;
        }
        if (stack.size() >= static_cast<std::size_t>(kMaxNestingDepth)) return tooDeep();
        std::string path;
        if (!childPath(path)) return invalid;
        state[child] = Open;
        stack.push_back({child, item, std::move(path)});
    }
    return std::nullopt;
}

// Turns the library's tree into platform objects. Strings are read with their length, never through
// the library's C-string accessors, whose assertions a NUL character trips; a string that holds one is
// refused as a bad value and left out, its key path noted. Keys are safe to read once the checks above
// have passed. The depth is checked again here, so that this recursion stays bounded by itself.
class Converter {
public:
    // `refused` holds the key paths already found refused, which are left out too; more are added.
    explicit Converter(std::vector<std::string>& refused) : refused_(refused), known_(refused.begin(), refused.end()) {}

    bool tooDeep() const { return tooDeep_; }

    // Null for a value that is left out (or unsupported).
    objc::id convert(plist_t node, int depth) {
        switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            if (!enter(depth)) return nullptr;
            NSDictionary::Entries entries;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!key) break;
                path_.push_back((path_.empty() ? "" : ".") + std::string(key));
                objc::id converted = convert(value, depth + 1);
                path_.pop_back();
                if (converted || !leftOut_) entries.insert_or_assign(key, converted);
                leftOut_ = false;
                std::free(key);
            }
            std::free(it);
            return NSDictionary::withEntries(std::move(entries));
        }
        case PLIST_ARRAY: {
            if (!enter(depth)) return nullptr;
            std::vector<objc::id> items;
            for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i) {
                path_.push_back("[" + std::to_string(i) + "]");
                objc::id converted = convert(plist_array_get_item(node, i), depth + 1);
                path_.pop_back();
                if (converted || !leftOut_) items.push_back(converted);
                leftOut_ = false;
            }
            return NSArray::withObjects(std::move(items));
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            std::string_view string(text ? text : "", text ? length : 0);
            bool known = !known_.empty() && known_.count(path());
            if (known || string.find('\0') != std::string_view::npos) {
                leftOut_ = true;
                if (!known) refused_.push_back(path());
                return nullptr;
            }
            return NSString::with(std::string(string));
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
            uint64_t length = 0;
            auto bytes = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
            return NSData::withBytes(bytes ? std::vector<std::uint8_t>(bytes, bytes + length) : std::vector<std::uint8_t>{});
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

private:
    bool enter(int depth) {
        if (depth <= kMaxNestingDepth) return true;
        tooDeep_ = true;
        return false;
    }
    std::string path() const {
        std::string out;
        for (const std::string& part : path_) out += part;
        return out;
    }

    std::vector<std::string>& refused_;
    const std::set<std::string> known_;
    std::vector<std::string> path_;  // the key path of the value being converted
    bool leftOut_ = false;           // the value just converted was refused
    bool tooDeep_ = false;
};

}  // namespace

ErrorOr<objc::id> PropertyList::parse(const std::string& bytes, const std::string& what, std::vector<std::string>* refused) {
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) return Error{what + ": too large to be a property list"};
    bool binary = plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0;
    // The XML reader wants a marker first; anything else is not a property list it can read.
    if (!binary && bytes.find("<plist") == std::string::npos) return Error{what + ": not a property list (XML or binary)"};
    std::vector<std::string> refusedHere;
    if (auto problem = binary ? checkBinary(bytes, refusedHere) : checkXml(bytes)) return Error{what + ": " + *problem};
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    PlistHandle handle(root);
    if (!root) return Error{what + ": not a valid " + std::string(binary ? "binary" : "XML") + " property list"};
    Converter converter(refusedHere);
    objc::id value = converter.convert(root, 1);
    if (converter.tooDeep()) return Error{what + ": " + tooDeep()};
    if (!value && !refusedHere.empty()) return Error{what + ": the root holds a NUL character"};
    if (!value) return Error{what + ": unsupported property-list root"};
    if (refused) *refused = std::move(refusedHere);
    return value;
}

namespace {

PropertyListError failed(PropertyListFailure failure, std::string message) { return {failure, std::move(message)}; }

}  // namespace

std::string PropertyList::refusedValueMessage(const std::string& path, const std::string& keyPath) {
    return path + ": the value of \"" + keyPath + "\" holds a NUL character and is left out";
}

ErrorOr<PropertyList::Contents, PropertyListError> PropertyList::readDictionary(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return failed(PropertyListFailure::Missing, path + ": no such file");
    if (std::filesystem::is_directory(path, ec)) return failed(PropertyListFailure::Unreadable, path + ": is a folder");
    auto opened = OpenedFile::open(path);
    if (opened.isError()) return failed(PropertyListFailure::Unreadable, opened.error().message);
    auto contents = opened.value().readAll(kMaximumFileSize);
    if (contents.isError()) return failed(PropertyListFailure::Unreadable, contents.error().message);
    std::vector<std::string> refused;
    auto parsed = parse(contents.value(), path, &refused);
    if (parsed.isError()) return failed(PropertyListFailure::Unreadable, parsed.error().message);
    auto dictionary = objc::cast<NSDictionary>(parsed.value());
    if (!dictionary) return failed(PropertyListFailure::NotDictionary, path + ": the root is not a dictionary");
    return Contents{dictionary, std::move(refused)};
}

}  // namespace foundation
