#include "EngineValues.h"

#include "EngineString.h"

#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "objc/NSException.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace jsruntime::engine {

using foundation::NSArray;
using foundation::NSDictionary;
using foundation::NSNull;
using foundation::NSNumber;
using foundation::NSString;
using foundation::NSURL;

namespace {

// Integers that a double holds exactly.
constexpr double kMaxExactInteger = 9007199254740992.0;

objc::id numberFrom(double number) {
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= kMaxExactInteger) {
        return NSNumber::numberWithInteger(static_cast<std::int64_t>(number));
    }
    return NSNumber::numberWithDouble(number);
}

// A few calls of the engine's API (listing property names) have no exception out-parameter and leave a
// script exception pending; the next call that has one would report it as its own. A conversion of a
// number to a number runs no script and hands over, and clears, whatever is pending.
JSValueRef takePendingException(JSContextRef context) {
    JSValueRef exception = nullptr;
    JSValueToNumber(context, JSValueMakeNumber(context, 0), &exception);
    return exception;
}

struct PropertyNamesRelease {
    void operator()(JSPropertyNameArrayRef names) const { JSPropertyNameArrayRelease(names); }
};
using PropertyNames = std::unique_ptr<OpaqueJSPropertyNameArray, PropertyNamesRelease>;

// Reads one value out of the engine within the limits of the header, trusting nothing that the value
// says of itself: an array's length is checked against what is left of the limit before anything is
// read, and every exception is taken at once and ends the reading.
class Reader {
public:
    explicit Reader(JSContextRef context) : context_(context) {}

    objc::id read(JSValueRef value, int depth) {
        if (depth > kMaxValueDepth) refuse("it is nested more than " + std::to_string(kMaxValueDepth) + " levels deep");
        if (++values_ > kMaxValueCount) refuse(tooMany());
        switch (JSValueGetType(context_, value)) {
        case kJSTypeUndefined: return nullptr;
        case kJSTypeNull: return NSNull::null();
        case kJSTypeBoolean: return NSNumber::numberWithBool(JSValueToBoolean(context_, value));
        case kJSTypeNumber: return numberFrom(JSValueToNumber(context_, value, nullptr));
        case kJSTypeString: return NSString::with(engine::toString(context_, value));
        default: break;
        }
        JSValueRef exception = nullptr;
        JSObjectRef object = JSValueToObject(context_, value, &exception);
        check(exception);
        if (!object || JSObjectIsFunction(context_, object)) return nullptr;
        return JSValueIsArray(context_, object) ? readArray(object, depth) : readObject(object, depth);
    }

private:
    objc::id readArray(JSObjectRef array, int depth) {
        EngineString lengthName("length");
        JSValueRef exception = nullptr;
        JSValueRef lengthValue = JSObjectGetProperty(context_, array, lengthName.get(), &exception);
        check(exception);
        double length = JSValueIsNumber(context_, lengthValue) ? JSValueToNumber(context_, lengthValue, nullptr) : 0;
        if (!(length >= 0 && length <= static_cast<double>(kMaxValueCount - values_))) {
            refuse("an array of length " + engine::toString(context_, lengthValue) + " holds more than the limit of " +
                   std::to_string(kMaxValueCount) + " values");
        }
        std::vector<objc::id> items;
        for (unsigned i = 0; i < static_cast<unsigned>(length); ++i) {
            JSValueRef element = JSObjectGetPropertyAtIndex(context_, array, i, &exception);
            check(exception);
            objc::id item = read(element, depth + 1);
            items.push_back(item ? item : NSNull::null());
        }
        return NSArray::withObjects(std::move(items));
    }

    objc::id readObject(JSObjectRef object, int depth) {
        PropertyNames names(JSObjectCopyPropertyNames(context_, object));
        check(takePendingException(context_));
        std::size_t count = JSPropertyNameArrayGetCount(names.get());
        if (count > kMaxValueCount - values_) refuse(tooMany());
        NSDictionary::Entries entries;
        for (std::size_t i = 0; i < count; ++i) {
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names.get(), i);
            JSValueRef exception = nullptr;
            JSValueRef member = JSObjectGetProperty(context_, object, name, &exception);
            check(exception);
            if (objc::id item = read(member, depth + 1)) entries.insert_or_assign(EngineString::toUTF8(name), std::move(item));
        }
        return NSDictionary::withEntries(std::move(entries));
    }

    void check(JSValueRef exception) {
        if (exception) refuse("reading it threw " + engine::toString(context_, exception));
    }
    static std::string tooMany() { return "it holds more than the limit of " + std::to_string(kMaxValueCount) + " values"; }
    [[noreturn]] static void refuse(const std::string& reason) {
        objc::NSException::raise(objc::NSInvalidArgumentException, "the value cannot cross to native code: " + reason);
    }

    JSContextRef context_;
    std::size_t values_ = 0;
};

// An object or array made here is filled while it has no prototype, so that defining a key runs no
// setter of the engine or of the bundle (the "__proto__" accessor, or one put on Object.prototype or
// Array.prototype); each key becomes an own, enumerable data property. Then it gets its ordinary
// prototype back.
class DataOnly {
public:
    DataOnly(JSContextRef context, JSObjectRef object)
        : context_(context), object_(object), prototype_(JSObjectGetPrototype(context, object)) {
        JSObjectSetPrototype(context, object, JSValueMakeNull(context));
    }
    ~DataOnly() { JSObjectSetPrototype(context_, object_, prototype_); }
    DataOnly(const DataOnly&) = delete;
    DataOnly& operator=(const DataOnly&) = delete;

private:
    JSContextRef context_;
    JSObjectRef object_;
    JSValueRef prototype_;  // an intrinsic of the context, which keeps it alive
};

// Arrays and objects go to the engine as JSON text for its own parser, one call for the whole value: it
// makes plain data objects as JSON.parse does (own, enumerable data properties, no setter run, the
// ordinary prototypes), for a fraction of the calls of building them member by member. Strings are
// written as the engine would decode them (malformed UTF-8 as U+FFFD), so the values are the same.
class JSONText {
public:
    // False for what JSON cannot say (a number that is not finite): such a value is built member by member.
    bool append(const objc::id& object) {
        if (!object) return text_ += "null", true;
        if (auto string = objc::cast<NSString>(object)) return appendString(string->str()), true;
        if (auto number = objc::cast<NSNumber>(object)) {
            if (number->isBool()) return text_ += number->boolValue() ? "true" : "false", true;
            return appendNumber(number->doubleValue());
        }
        if (auto url = objc::cast<NSURL>(object)) return appendString(url->absoluteString()), true;
        if (auto array = objc::cast<NSArray>(object)) {
            text_ += '[';
            for (std::size_t i = 0; i < array->count(); ++i) {
                if (i > 0) text_ += ',';
                if (!append(array->objectAtIndex(i))) return false;
            }
            return text_ += ']', true;
        }
        if (auto dictionary = objc::cast<NSDictionary>(object)) {
            text_ += '{';
            bool first = true;
            for (const auto& [key, item] : dictionary->entries()) {
                if (!first) text_ += ',';
                first = false;
                appendString(key);
                text_ += ':';
                if (!append(item)) return false;
            }
            return text_ += '}', true;
        }
        return text_ += "null", true;
    }

    std::size_t size() const { return text_.size(); }

    // The value, or null when the engine did not take the text.
    JSValueRef parse(JSContextRef context) const {
        // No NUL can be in the text (it is escaped), and the engine keeps ASCII text as 8-bit characters.
        EngineString text = EngineString::adopt(JSStringCreateWithUTF8CString(text_.c_str()));
        return JSValueMakeFromJSONString(context, text.get());
    }

private:
    bool appendNumber(double number) {
        if (!std::isfinite(number)) return false;
        char digits[32];
        // The shortest text that reads back as the same double, "-0" included.
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
        if (error != std::errc()) return false;
        text_.append(digits, end);
        return true;
    }

    void appendString(std::string_view value) {
        static constexpr char kHex[] = "0123456789abcdef";
        text_ += '"';
        std::size_t i = 0;
        while (i < value.size()) {
            // Plain ASCII that needs no escape goes over in one piece.
            std::size_t plain = i;
            while (plain < value.size() && isPlain(static_cast<unsigned char>(value[plain]))) ++plain;
            text_.append(value.data() + i, plain - i);
            if ((i = plain) == value.size()) break;
            auto byte = static_cast<unsigned char>(value[i]);
            if (byte >= 0x80) {
                auto [code, length] = decodeUTF8(value, i);
                if (code == kReplacementCharacter && length == 1) text_ += "\\ufffd";  // as JSON: the text stays ASCII
                else text_.append(value.substr(i, length));
                i += length;
                continue;
            }
            if (byte == '"' || byte == '\\') {
                text_ += '\\';
                text_ += static_cast<char>(byte);
            } else if (byte < 0x20) {
                text_ += "\\u00";
                text_ += kHex[byte >> 4];
                text_ += kHex[byte & 0xF];
            } else {
                text_ += static_cast<char>(byte);
            }
            ++i;
        }
        text_ += '"';
    }

    static bool isPlain(unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; }

    std::string text_;
};

}  // namespace

JSValueRef toEngine(JSContextRef context, const objc::id& object, std::size_t* textBytes) {
    auto handOver = [&](std::size_t bytes) {
        if (textBytes) *textBytes += bytes;
    };
    if (!object) return JSValueMakeNull(context);
    if (auto string = objc::cast<NSString>(object)) {
        handOver(string->str().size());
        return makeString(context, string->str());
    }
    if (auto number = objc::cast<NSNumber>(object)) {
        if (number->isBool()) return JSValueMakeBoolean(context, number->boolValue());
        return JSValueMakeNumber(context, number->doubleValue());
    }
    if (auto url = objc::cast<NSURL>(object)) {
        const std::string& text = url->absoluteString();
        handOver(text.size());
        return makeString(context, text);
    }
    if (objc::cast<NSArray>(object) || objc::cast<NSDictionary>(object)) {
        JSONText text;
        if (text.append(object)) {
            if (JSValueRef value = text.parse(context)) {
                handOver(text.size());
                return value;
            }
        }
    }
    if (auto array = objc::cast<NSArray>(object)) {
        // Each element goes into the array as it is made: a value held only in a heap buffer is not
        // seen by the collector, which scans the stack.
        JSObjectRef result = JSObjectMakeArray(context, 0, nullptr, nullptr);
        DataOnly filling(context, result);
        for (std::size_t i = 0; i < array->count(); ++i) {
            JSObjectSetPropertyAtIndex(context, result, static_cast<unsigned>(i),
                                       toEngine(context, array->objectAtIndex(i), textBytes), nullptr);
        }
        return result;
    }
    if (auto dictionary = objc::cast<NSDictionary>(object)) {
        JSObjectRef result = JSObjectMake(context, nullptr, nullptr);
        DataOnly filling(context, result);
        for (const auto& [key, item] : dictionary->entries()) {
            handOver(key.size());
            setProperty(context, result, key, toEngine(context, item, textBytes));
        }
        return result;
    }
    return JSValueMakeNull(context);
}

objc::id fromEngine(JSContextRef context, JSValueRef value) { return Reader(context).read(value, 0); }

objc::id answerFromEngine(JSContextRef context, JSValueRef value) {
    switch (JSValueGetType(context, value)) {
    case kJSTypeNumber: return numberFrom(JSValueToNumber(context, value, nullptr));
    case kJSTypeString: return NSString::with(toString(context, value));
    default: return nullptr;
    }
}

JSValueRef makeString(JSContextRef context, std::string_view text) {
    EngineString string(text);
    return JSValueMakeString(context, string.get());
}

JSObjectRef makeError(JSContextRef context, std::string_view message) {
    JSValueRef argument = makeString(context, message);
    return JSObjectMakeError(context, 1, &argument, nullptr);
}

std::string toString(JSContextRef context, JSValueRef value) {
    JSValueRef exception = nullptr;
    JSStringRef string = JSValueToStringCopy(context, value, &exception);
    if (!string) return "(a value that cannot be printed)";
    return EngineString::adopt(string).utf8();
}

std::string describe(JSContextRef context, JSValueRef value) {
    if (JSValueIsString(context, value)) return toString(context, value);
    JSValueRef exception = nullptr;
    JSStringRef json = JSValueCreateJSONString(context, value, 0, &exception);
    if (json) return EngineString::adopt(json).utf8();
    // A cycle, or a toJSON that throws: print what String() gives.
    if (exception) return toString(context, value);
    return "undefined";
}

std::string describeException(JSContextRef context, JSValueRef exception, std::string_view fallbackURL) {
    std::string message = toString(context, exception);
    std::string url(fallbackURL);
    std::string line;
    if (JSValueIsObject(context, exception)) {
        JSObjectRef object = JSValueToObject(context, exception, nullptr);
        JSValueRef source = property(context, object, "sourceURL");
        if (JSValueIsString(context, source)) url = toString(context, source);
        JSValueRef number = property(context, object, "line");
        if (JSValueIsNumber(context, number)) line = std::to_string(static_cast<long long>(JSValueToNumber(context, number, nullptr)));
    }
    if (url.empty()) return line.empty() ? message : message + " (line " + line + ")";
    return message + " (" + url + (line.empty() ? "" : ":" + line) + ")";
}

JSValueRef property(JSContextRef context, JSObjectRef object, std::string_view name) {
    EngineString key(name);
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(context, object, key.get(), &exception);
    return exception || !value ? JSValueMakeUndefined(context) : value;
}

void setProperty(JSContextRef context, JSObjectRef object, std::string_view name, JSValueRef value) {
    EngineString key(name);
    JSObjectSetProperty(context, object, key.get(), value, kJSPropertyAttributeNone, nullptr);
}

}  // namespace jsruntime::engine
