#include "EventStream.h"

#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/PercentEncoding.h"
#include "foundation/ReaderLimits.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <vector>

namespace uikit {

using foundation::NSNull;
using foundation::NSNumber;
using nlohmann::json;

namespace {

constexpr std::array<std::pair<std::string_view, OSEventKind>, 20> kEvents{{
    {"launch", OSEventKind::Launch},
    {"openURL", OSEventKind::OpenURL},
    {"continueUserActivity", OSEventKind::ContinueUserActivity},
    {"willContinueUserActivity", OSEventKind::WillContinueUserActivity},
    {"didUpdateUserActivity", OSEventKind::DidUpdateUserActivity},
    {"didFailToContinueUserActivity", OSEventKind::DidFailToContinueUserActivity},
    {"registerDeviceToken", OSEventKind::RegisterDeviceToken},
    {"registerDeviceTokenFailed", OSEventKind::RegisterDeviceTokenFailed},
    {"remoteNotification", OSEventKind::RemoteNotification},
    {"performFetch", OSEventKind::PerformFetch},
    {"backgroundURLSession", OSEventKind::BackgroundURLSession},
    {"shortcutItem", OSEventKind::ShortcutItem},
    {"supportedInterfaceOrientations", OSEventKind::SupportedInterfaceOrientations},
    {"becomeActive", OSEventKind::BecomeActive},
    {"resignActive", OSEventKind::ResignActive},
    {"enterBackground", OSEventKind::EnterBackground},
    {"enterForeground", OSEventKind::EnterForeground},
    {"terminate", OSEventKind::Terminate},
    {"memoryWarning", OSEventKind::MemoryWarning},
    {"reload", OSEventKind::Reload},
}};

// What was wrong with a line; caught at the top of parseEventLine and turned into its error.
struct LineError {
    std::string reason;
};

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

const json& required(const json& object, std::string_view key, std::string_view path) {
    const json* value = member(object, key);
    if (!value) throw LineError{"missing field " + field(path)};
    return *value;
}

const std::string& asString(const json& value, std::string_view path) {
    if (!value.is_string()) throw LineError{field(path) + " is not a string"};
    return value.get_ref<const std::string&>();
}

const json& asObject(const json& value, std::string_view path) {
    if (!value.is_object()) throw LineError{field(path) + " is not an object"};
    return value;
}

Ref<NSURL> asURL(const json& value, std::string_view path) {
    const std::string& text = asString(value, path);
    Ref<NSURL> url = NSURL::URLWithString(text);
    if (!url) throw LineError{field(path) + " is not a valid absolute URL: " + quotedURL(text)};
    return url;
}

std::string requiredString(const json& object, std::string_view key, std::string_view path) {
    return asString(required(object, key, path), path);
}

Ref<NSURL> optionalURL(const json& object, std::string_view key, std::string_view path) {
    const json* value = member(object, key);
    return value ? asURL(*value, path) : nullptr;
}

// {"domain": D, "code": C, "description": S}, all three required.
Ref<NSError> asError(const json& value, const std::string& path) {
    asObject(value, path);
    std::string domain = requiredString(value, "domain", path + ".domain");
    const json& code = required(value, "code", path + ".code");
    if (!code.is_number_integer() ||
        (code.is_number_unsigned() && code.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        throw LineError{field(path + ".code") + " is not an integer"};
    }
    std::string description = requiredString(value, "description", path + ".description");
    return objc::make<NSError>(std::move(domain), code.get<std::int64_t>(), std::move(description));
}

Ref<NSData> asHexData(const json& value, std::string_view path) {
    const std::string& hex = asString(value, path);
    auto digit = foundation::hexDigitValue;
    std::vector<std::uint8_t> bytes;
    for (char c : hex) {
        if (digit(c) < 0) throw LineError{field(path) + " is not hexadecimal"};
    }
    if (hex.size() % 2 != 0) throw LineError{field(path) + " has an odd number of hexadecimal digits"};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    }
    return NSData::withBytes(std::move(bytes));
}

Ref<NSDictionary> asDictionary(const json& value, std::string_view path) {
    return objc::cast<NSDictionary>(objectFromJSON(asObject(value, path)));
}

// The launch options: "url" and "userActivity" under UIKit's keys, any other entry as it is.
Ref<NSDictionary> launchOptions(const json& options) {
    asObject(options, "options");
    NSDictionary::Entries entries;
    for (const auto& [key, value] : options.items()) {
        if (key == "url") {
            entries.emplace(UIApplicationLaunchOptionsURLKey, asURL(value, "options.url"));
        } else if (key == "userActivity") {
            asObject(value, "options.userActivity");
            std::string type = requiredString(value, "type", "options.userActivity.type");
            Ref<NSURL> page = optionalURL(value, "webpageURL", "options.userActivity.webpageURL");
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

OSEvent parse(const json& line, OSEventKind kind) {
    OSEvent event;
    event.kind = kind;
    switch (kind) {
    case OSEventKind::Launch:
        if (const json* options = member(line, "options")) event.options = launchOptions(*options);
        break;
    case OSEventKind::OpenURL:
        event.url = asURL(required(line, "url", "url"), "url");
        if (const json* options = member(line, "options")) event.options = asDictionary(*options, "options");
        else event.options = objc::make<NSDictionary>();
        break;
    case OSEventKind::ContinueUserActivity:
        event.userActivity = objc::make<NSUserActivity>(requiredString(line, "type", "type"),
                                                        optionalURL(line, "webpageURL", "webpageURL"));
        break;
    case OSEventKind::DidUpdateUserActivity:
        event.userActivity = objc::make<NSUserActivity>(requiredString(line, "type", "type"), nullptr);
        break;
    case OSEventKind::WillContinueUserActivity:
        event.text = NSString::with(requiredString(line, "type", "type"));
        break;
    case OSEventKind::DidFailToContinueUserActivity:
        event.text = NSString::with(requiredString(line, "type", "type"));
        event.error = asError(required(line, "error", "error"), "error");
        break;
    case OSEventKind::RegisterDeviceToken:
        event.token = asHexData(required(line, "token", "token"), "token");
        break;
    case OSEventKind::RegisterDeviceTokenFailed:
        event.error = asError(required(line, "error", "error"), "error");
        break;
    case OSEventKind::RemoteNotification:
        event.payload = asDictionary(required(line, "payload", "payload"), "payload");
        break;
    case OSEventKind::BackgroundURLSession:
        event.text = NSString::with(requiredString(line, "identifier", "identifier"));
        break;
    case OSEventKind::ShortcutItem:
        event.shortcutItem = objc::make<UIApplicationShortcutItem>(requiredString(line, "type", "type"));
        break;
    case OSEventKind::PerformFetch:
    case OSEventKind::SupportedInterfaceOrientations:
    case OSEventKind::BecomeActive:
    case OSEventKind::ResignActive:
    case OSEventKind::EnterBackground:
    case OSEventKind::EnterForeground:
    case OSEventKind::Terminate:
    case OSEventKind::MemoryWarning:
    case OSEventKind::Reload:
        break;
    }
    return event;
}

}  // namespace

std::string_view eventName(OSEventKind kind) {
    for (const auto& [name, k] : kEvents) {
        if (k == kind) return name;
    }
    return "?";
}

foundation::ErrorOr<OSEvent> parseEventLine(std::string_view text, std::optional<OSEventKind>* named) {
    if (named) named->reset();
    // A blank line is no event either; it is reported like any other line that is not one.
    if (text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return foundation::Error{"empty line"};
    json line;
    LineBuilder builder(line);
    if (!json::sax_parse(text, &builder)) return foundation::Error{builder.reason(text.size())};
    try {
        if (!line.is_object()) throw LineError{"not a JSON object"};
        const json* event = member(line, "event");
        if (!event) throw LineError{"no \"event\""};
        const std::string& name = asString(*event, "event");
        for (const auto& [eventName, kind] : kEvents) {
            if (eventName != name) continue;
            if (named) *named = kind;
            return parse(line, kind);
        }
        throw LineError{"unknown event " + quotedText(name)};
    } catch (const LineError& e) {
        return foundation::Error{e.reason};
    } catch (const json::exception& e) {
        // Not expected once the line has parsed; still a bad line, never the end of the stream.
        return foundation::Error{"not a usable event (" + std::string(e.what()) + ")"};
    }
}

}  // namespace uikit
