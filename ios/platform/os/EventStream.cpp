#include "EventStream.h"

#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/PercentEncoding.h"
#include "foundation/ReaderLimits.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <array>
#include <limits>
#include <vector>

namespace uikit {

using foundation::Error;
using foundation::ErrorOr;
using foundation::NSNull;
using foundation::NSNumber;
using nlohmann::json;

namespace {

// Input text quoted as JSON, so that whatever it holds stays on one transcript line, and cut after its
// first kMaxQuotedCharacters characters, so that an error line stays short whatever the input holds.
std::string quotedText(std::string_view text, std::vector<std::string> notes = {}) {
    std::size_t characters = 0;
    std::size_t cut = 0;
    while (cut < text.size()) {
        // A character starts at every byte that does not continue a UTF-8 sequence.
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && characters++ == kMaxQuotedCharacters) break;
        ++cut;
    }
    if (cut < text.size()) notes.insert(notes.begin(), "cut at " + std::to_string(kMaxQuotedCharacters) + " characters");
    std::string out = json(std::string(text.substr(0, cut))).dump(-1, ' ', false, json::error_handler_t::replace);
    for (std::size_t i = 0; i < notes.size(); ++i) out += (i == 0 ? " (" : "; ") + notes[i];
    if (!notes.empty()) out += ")";
    return out;
}

// A rejected URL as an error line shows it: never its query or fragment, which may hold secrets (a
// sign-in's state and code).
std::string quotedURL(std::string_view text) {
    std::size_t secret = text.find_first_of("?#");
    if (secret == std::string_view::npos) return quotedText(text);
    bool query = text[secret] == '?';
    bool fragment = !query || text.find('#', secret) != std::string_view::npos;
    return quotedText(text.substr(0, secret), {query && fragment ? "query and fragment left out"
                                           : query           ? "query left out"
                                                             : "fragment left out"});
}

std::string field(std::string_view path) { return quotedText(path); }

// Builds a line's JSON value as the library's own builder does, keeping to the nesting limit and to
// the path of the value being read, so that an error can name its field. The library's parser itself
// keeps no stack on the call stack, so the limit is checked before any deep value exists.
class LineBuilder {
public:
    explicit LineBuilder(json& root) : dom_(root, false) {}

    bool null() { return element() && dom_.null(); }
    bool boolean(bool value) { return element() && dom_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return element() && dom_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return element() && dom_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return element() && dom_.number_float(value, text);
    }
    bool string(json::string_t& value) { return element() && dom_.string(value); }
    bool binary(json::binary_t& value) { return element() && dom_.binary(value); }
    bool start_object(std::size_t size) { return element() && open(false) && dom_.start_object(size); }
    bool key(json::string_t& key) {
        frames_.back().key = key;
        return dom_.key(key);
    }
    bool end_object() {
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t size) { return element() && open(true) && dom_.start_array(size); }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) {
        if (const auto* syntax = dynamic_cast<const nlohmann::detail::parse_error*>(&problem)) {
            byte_ = syntax->byte;
            reason_ = Reason::Syntax;
        } else {
            // A number beyond a double's range (1e400, -1e309, 400 nines): the only other error that
            // the parser reports.
            element();
            reason_ = Reason::NumberOutOfRange;
        }
        return false;
    }

    // Why the line was refused; call only after the parse failed. `size` is the line's length.
    std::string reason(std::size_t size) const {
        switch (reason_) {
        case Reason::Syntax:
            if (byte_ > size) return "not JSON (the line ends too early)";
            return "not JSON (syntax error at column " + std::to_string(byte_) + ")";
        case Reason::TooDeep: {
            std::string what = frames_.empty() || frames_.front().isArray ? "the line" : field(frames_.front().key);
            return what + " is nested deeper than " + std::to_string(foundation::kMaxNestingDepth) + " levels";
        }
        case Reason::NumberOutOfRange:
            if (frames_.empty()) return "not JSON (a number out of range)";
            return field(path()) + " is a number out of range";
        }
        return "not JSON";
    }

private:
    enum class Reason { Syntax, TooDeep, NumberOutOfRange };
    struct Frame {
        bool isArray;
        std::size_t count = 0;  // arrays: the elements begun so far
        std::string key;        // objects: the key of the member being read
    };

    // A value begins; inside an array it is the next element.
    bool element() {
        if (!frames_.empty() && frames_.back().isArray) ++frames_.back().count;
        return true;
    }
    bool open(bool isArray) {
        if (frames_.size() >= static_cast<std::size_t>(foundation::kMaxNestingDepth)) {
            reason_ = Reason::TooDeep;
            return false;
        }
        frames_.push_back(Frame{isArray, 0, {}});
        return true;
    }
    // The value being read, as "payload.list[2].n".
    std::string path() const {
        std::string out;
        for (const Frame& frame : frames_) {
            if (frame.isArray) {
                out += "[" + std::to_string(frame.count - 1) + "]";
            } else {
                if (!out.empty()) out += ".";
                out += frame.key;
            }
        }
        return out;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::vector<Frame> frames_;  // the open arrays and objects, outermost first
    Reason reason_ = Reason::Syntax;
    std::size_t byte_ = 0;
};

// A JSON value as a platform object, as the system hands payloads and options to the application.
objc::id objectFromJSON(const json& value) {
    switch (value.type()) {
    case json::value_t::object: {
        NSDictionary::Entries entries;
        for (const auto& [key, item] : value.items()) entries.emplace(key, objectFromJSON(item));
        return NSDictionary::withEntries(std::move(entries));
    }
    case json::value_t::array: {
        std::vector<objc::id> items;
        for (const auto& item : value) items.push_back(objectFromJSON(item));
        return foundation::NSArray::withObjects(std::move(items));
    }
    case json::value_t::string: return NSString::with(value.get_ref<const std::string&>());
    case json::value_t::boolean: return NSNumber::numberWithBool(value.get<bool>());
    case json::value_t::number_integer: return NSNumber::numberWithInteger(value.get<std::int64_t>());
    case json::value_t::number_unsigned: {
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return NSNumber::numberWithInteger(static_cast<std::int64_t>(number));
        }
        return NSNumber::numberWithUnsignedInteger(number);
    }
    case json::value_t::number_float: return NSNumber::numberWithDouble(value.get<double>());
    default: return NSNull::null();
    }
}

// The member `key` of `object`, or null when it is absent or JSON null (an optional field left out).
const json* member(const json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Each reader below answers what it read, or the reason that the line is refused.

ErrorOr<const json*> required(const json& object, std::string_view key, std::string_view path) {
    const json* value = member(object, key);
    if (!value) return Error{"missing field " + field(path)};
    return value;
}

ErrorOr<const std::string*> asString(const json& value, std::string_view path) {
    if (!value.is_string()) return Error{field(path) + " is not a string"};
    return &value.get_ref<const std::string&>();
}

ErrorOr<const json*> asObject(const json& value, std::string_view path) {
    if (!value.is_object()) return Error{field(path) + " is not an object"};
    return &value;
}

ErrorOr<Ref<NSURL>> asURL(const json& value, std::string_view path) {
    const std::string& text = *TRY(asString(value, path));
    Ref<NSURL> url = NSURL::URLWithString(text);
    if (!url) return Error{field(path) + " is not a valid absolute URL: " + quotedURL(text)};
    return url;
}

ErrorOr<std::string> requiredString(const json& object, std::string_view key, std::string_view path) {
    const json* value = TRY(required(object, key, path));
    return *TRY(asString(*value, path));
}

ErrorOr<Ref<NSURL>> optionalURL(const json& object, std::string_view key, std::string_view path) {
    const json* value = member(object, key);
    if (!value) return Ref<NSURL>();
    return asURL(*value, path);
}

// {"domain": D, "code": C, "description": S}, all three required.
ErrorOr<Ref<NSError>> asError(const json& value, const std::string& path) {
    TRY(asObject(value, path));
    std::string domain = TRY(requiredString(value, "domain", path + ".domain"));
    const json& code = *TRY(required(value, "code", path + ".code"));
    if (!code.is_number_integer() ||
        (code.is_number_unsigned() && code.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return Error{field(path + ".code") + " is not an integer"};
    }
    std::string description = TRY(requiredString(value, "description", path + ".description"));
    return objc::make<NSError>(std::move(domain), code.get<std::int64_t>(), std::move(description));
}

ErrorOr<Ref<NSData>> asHexData(const json& value, std::string_view path) {
    const std::string& hex = *TRY(asString(value, path));
    auto digit = foundation::hexDigitValue;
    std::vector<std::uint8_t> bytes;
    for (char c : hex) {
        if (digit(c) < 0) return Error{field(path) + " is not hexadecimal"};
    }
    if (hex.size() % 2 != 0) return Error{field(path) + " has an odd number of hexadecimal digits"};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    }
    return NSData::withBytes(std::move(bytes));
}

ErrorOr<Ref<NSDictionary>> asDictionary(const json& value, std::string_view path) {
    return objc::cast<NSDictionary>(objectFromJSON(*TRY(asObject(value, path))));
}

// Reads the fields of a row into the event, in the row's order, so that the first wrong field is the one
// reported.
template <class V>
ErrorOr<void> read(const events::Field<V>& field, const json& line, OSEvent& event) {
    event.*field.into = TRY(field.check(line, field.keys));
    return {};
}
ErrorOr<void> read(const events::Handler&, const json&, OSEvent&) { return {}; }
ErrorOr<void> read(const events::KeyWindow&, const json&, OSEvent&) { return {}; }

ErrorOr<void> readFields(const events::LaunchEvent& row, const json& line, OSEvent& event) {
    return read(row.options, line, event);
}
ErrorOr<void> readFields(const events::ReloadCommand&, const json&, OSEvent&) { return {}; }
template <class Answer, class Signature, class... Arguments>
ErrorOr<void> readFields(const events::DelegateEvent<Answer, Signature, Arguments...>& row, const json& line,
                         OSEvent& event) {
    ErrorOr<void> result;
    std::apply([&](const auto&... argument) { (void)(((result = read(argument, line, event)).isError()) || ...); },
               row.arguments);
    return result;
}

// The fast parser's value as the library's own parser makes it: a non-negative integer is unsigned, a
// repeated key keeps its last value. False where it would not promise the same value: nesting at the
// limit, whose error only the library's reader words.
bool fromFastValue(simdjson::dom::element value, json& out, int depth) {
    switch (value.type()) {
    case simdjson::dom::element_type::ARRAY: {
        if (depth + 1 >= foundation::kMaxNestingDepth) return false;
        simdjson::dom::array items;
        if (value.get_array().get(items) != simdjson::SUCCESS) return false;
        out = json::array();
        for (simdjson::dom::element item : items) {
            if (!fromFastValue(item, out.emplace_back(), depth + 1)) return false;
        }
        return true;
    }
    case simdjson::dom::element_type::OBJECT: {
        if (depth + 1 >= foundation::kMaxNestingDepth) return false;
        simdjson::dom::object members;
        if (value.get_object().get(members) != simdjson::SUCCESS) return false;
        out = json::object();
        for (simdjson::dom::key_value_pair member : members) {
            if (!fromFastValue(member.value, out[std::string(member.key)], depth + 1)) return false;
        }
        return true;
    }
    case simdjson::dom::element_type::INT64: {
        std::int64_t number = value.get_int64().value_unsafe();
        if (number >= 0) out = static_cast<std::uint64_t>(number);
        else out = number;
        return true;
    }
    case simdjson::dom::element_type::UINT64: out = value.get_uint64().value_unsafe(); return true;
    case simdjson::dom::element_type::DOUBLE: out = value.get_double().value_unsafe(); return true;
    case simdjson::dom::element_type::STRING: out = std::string(value.get_string().value_unsafe()); return true;
    case simdjson::dom::element_type::BOOL: out = value.get_bool().value_unsafe(); return true;
    case simdjson::dom::element_type::NULL_VALUE: out = nullptr; return true;
    }
    return false;
}

// The fast parser's buffers are sized for the line it reads (most of them never touched): one kept for
// lines up to this length serves the stream, and a longer, rare line gets one of its own that goes with
// it, so that the session does not keep buffers the size of its longest line.
constexpr std::size_t kKeptParserCapacity = 16 * 1024;

}  // namespace

namespace detail {

std::optional<json> lineJSONFast(std::string_view line) {
    // One kept a thread; a parser is not shared between threads.
    thread_local simdjson::dom::parser kept;
    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser& parser = line.size() <= kKeptParserCapacity ? kept : own.emplace();
    simdjson::dom::element root;
    if (parser.parse(line.data(), line.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
    json value;
    if (!fromFastValue(root, value, 0)) return std::nullopt;
    return value;
}

foundation::ErrorOr<json> lineJSONWithReasons(std::string_view line) {
    json value;
    LineBuilder builder(value);
    if (!json::sax_parse(line, &builder)) return foundation::Error{builder.reason(line.size())};
    return value;
}

}  // namespace detail

namespace events::check {

ErrorOr<Ref<NSDictionary>> launchOptions(const json& line, const Keys& keys) {
    const json* options = member(line, keys[0]);
    if (!options) return Ref<NSDictionary>();
    const std::string path(keys[0]);
    TRY(asObject(*options, path));
    NSDictionary::Entries entries;
    for (const auto& [key, value] : options->items()) {
        if (key == "url") {
            entries.emplace(UIApplicationLaunchOptionsURLKey, TRY(asURL(value, path + ".url")));
        } else if (key == "userActivity") {
            TRY(asObject(value, path + ".userActivity"));
            std::string type = TRY(requiredString(value, "type", path + ".userActivity.type"));
            Ref<NSURL> page = TRY(optionalURL(value, "webpageURL", path + ".userActivity.webpageURL"));
            entries.emplace(UIApplicationLaunchOptionsUserActivityDictionaryKey,
                            NSDictionary::withEntries({
                                {UIApplicationLaunchOptionsUserActivityTypeKey, NSString::with(type)},
                                {UIApplicationLaunchOptionsUserActivityKey, objc::make<NSUserActivity>(type, page)},
                            }));
        } else {
            entries.emplace(key, objectFromJSON(value));
        }
    }
    return NSDictionary::withEntries(std::move(entries));
}

ErrorOr<Ref<NSURL>> absoluteURL(const json& line, const Keys& keys) {
    return asURL(*TRY(required(line, keys[0], keys[0])), keys[0]);
}

ErrorOr<Ref<NSDictionary>> object(const json& line, const Keys& keys) {
    return asDictionary(*TRY(required(line, keys[0], keys[0])), keys[0]);
}

ErrorOr<Ref<NSDictionary>> objectOrEmpty(const json& line, const Keys& keys) {
    const json* value = member(line, keys[0]);
    if (!value) return objc::make<NSDictionary>();
    return asDictionary(*value, keys[0]);
}

ErrorOr<Ref<NSString>> string(const json& line, const Keys& keys) {
    return NSString::with(TRY(requiredString(line, keys[0], keys[0])));
}

ErrorOr<Ref<NSError>> error(const json& line, const Keys& keys) {
    return asError(*TRY(required(line, keys[0], keys[0])), std::string(keys[0]));
}

ErrorOr<Ref<NSData>> hexadecimal(const json& line, const Keys& keys) {
    return asHexData(*TRY(required(line, keys[0], keys[0])), keys[0]);
}

ErrorOr<Ref<NSUserActivity>> activity(const json& line, const Keys& keys) {
    // A line wrong in both fields is refused for its page URL.
    Ref<NSURL> page;
    if (!keys[1].empty()) page = TRY(optionalURL(line, keys[1], keys[1]));
    return objc::make<NSUserActivity>(TRY(requiredString(line, keys[0], keys[0])), std::move(page));
}

ErrorOr<Ref<UIApplicationShortcutItem>> shortcutItem(const json& line, const Keys& keys) {
    return objc::make<UIApplicationShortcutItem>(TRY(requiredString(line, keys[0], keys[0])));
}

}  // namespace events::check

std::string_view eventName(OSEventKind kind) {
    auto index = static_cast<std::size_t>(kind);
    return index < events::kOSEventNames.size() ? events::kOSEventNames[index] : "?";
}

foundation::ErrorOr<OSEvent> parseEventLine(std::string_view text, std::optional<OSEventKind>* named) {
    if (named) named->reset();
    // A blank line is no event either; it is reported like any other line that is not one.
    if (text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return foundation::Error{"empty line"};
    std::optional<json> fast = detail::lineJSONFast(text);
    json line = fast ? std::move(*fast) : TRY(detail::lineJSONWithReasons(text));
    try {
        if (!line.is_object()) return Error{"not a JSON object"};
        const json* event = member(line, "event");
        if (!event) return Error{"no \"event\""};
        const std::string& name = *TRY(asString(*event, "event"));
        for (std::size_t index = 0; index < events::kOSEventNames.size(); ++index) {
            if (events::kOSEventNames[index] != name) continue;
            OSEvent parsed;
            parsed.kind = static_cast<OSEventKind>(index);
            if (named) *named = parsed.kind;
            ErrorOr<void> fields;
            events::withRow(parsed.kind, [&](const auto& row) { fields = readFields(row, line, parsed); });
            if (fields.isError()) return fields.releaseError();
            return parsed;
        }
        return Error{"unknown event " + quotedText(name)};
    } catch (const json::exception& e) {
        // Not expected once the line has parsed; still a bad line, never the end of the stream.
        return foundation::Error{"not a usable event (" + std::string(e.what()) + ")"};
    }
}

}  // namespace uikit
