#include "EngineValues.h"

#include "EngineString.h"

#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "objc/NSException.h"

#include <cmath>
#include <vector>

namespace jsruntime::engine {

using foundation::NSArray;
using foundation::NSDictionary;
using foundation::NSNull;
using foundation::NSNumber;
using foundation::NSString;
using foundation::NSURL;

namespace {

// Deeper than this is a cycle, or data no payload has.
constexpr int kMaxDepth = 64;
// Integers that a double holds exactly.
constexpr double kMaxExactInteger = 9007199254740992.0;

[[noreturn]] void raiseScriptError(JSContextRef context, JSValueRef exception) {
    objc::NSException::raise(objc::NSInvalidArgumentException,
                             "a script value could not cross to native code: " + toString(context, exception));
}

objc::id fromEngine(JSContextRef context, JSValueRef value, int depth) {
    if (depth > kMaxDepth) {
        objc::NSException::raise(objc::NSInvalidArgumentException,
                                 "a script value is nested too deeply to cross to native code");
    }
    switch (JSValueGetType(context, value)) {
    case kJSTypeUndefined: return nullptr;
    case kJSTypeNull: return NSNull::null();
    case kJSTypeBoolean: return NSNumber::numberWithBool(JSValueToBoolean(context, value));
    case kJSTypeNumber: {
        double number = JSValueToNumber(context, value, nullptr);
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= kMaxExactInteger) {
            return NSNumber::numberWithInteger(static_cast<std::int64_t>(number));
        }
        return NSNumber::numberWithDouble(number);
    }
    case kJSTypeString: {
        JSValueRef exception = nullptr;
        auto text = EngineString::adopt(JSValueToStringCopy(context, value, &exception));
        return NSString::with(text.utf8());
    }
    default: break;
    }
    JSValueRef exception = nullptr;
    JSObjectRef object = JSValueToObject(context, value, &exception);
    if (!object) raiseScriptError(context, exception);
    if (JSObjectIsFunction(context, object)) return nullptr;
    if (JSValueIsArray(context, object)) {
        auto length = static_cast<unsigned>(JSValueToNumber(context, property(context, object, "length"), nullptr));
        std::vector<objc::id> items;
        items.reserve(length);
        for (unsigned i = 0; i < length; ++i) {
            JSValueRef element = JSObjectGetPropertyAtIndex(context, object, i, &exception);
            if (exception) raiseScriptError(context, exception);
            objc::id item = fromEngine(context, element, depth + 1);
            items.push_back(item ? item : NSNull::null());
        }
        return NSArray::withObjects(std::move(items));
    }
    NSDictionary::Entries entries;
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    std::size_t count = JSPropertyNameArrayGetCount(names);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
            JSValueRef member = JSObjectGetProperty(context, object, name, &exception);
            if (exception) raiseScriptError(context, exception);
            if (objc::id item = fromEngine(context, member, depth + 1)) {
                entries.insert_or_assign(EngineString::toUTF8(name), std::move(item));
            }
        }
    } catch (...) {
        JSPropertyNameArrayRelease(names);
        throw;
    }
    JSPropertyNameArrayRelease(names);
    return NSDictionary::withEntries(std::move(entries));
}

}  // namespace

JSValueRef toEngine(JSContextRef context, const objc::id& object) {
    if (!object) return JSValueMakeNull(context);
    if (auto string = objc::cast<NSString>(object)) return makeString(context, string->str());
    if (auto number = objc::cast<NSNumber>(object)) {
        if (number->isBool()) return JSValueMakeBoolean(context, number->boolValue());
        return JSValueMakeNumber(context, number->doubleValue());
    }
    if (auto url = objc::cast<NSURL>(object)) return makeString(context, url->absoluteString());
    if (auto array = objc::cast<NSArray>(object)) {
        // Each element goes into the array as it is made: a value held only in a heap buffer is not
        // seen by the collector, which scans the stack.
        JSObjectRef result = JSObjectMakeArray(context, 0, nullptr, nullptr);
        for (std::size_t i = 0; i < array->count(); ++i) {
            JSObjectSetPropertyAtIndex(context, result, static_cast<unsigned>(i), toEngine(context, array->objectAtIndex(i)), nullptr);
        }
        return result;
    }
    if (auto dictionary = objc::cast<NSDictionary>(object)) {
        JSObjectRef result = JSObjectMake(context, nullptr, nullptr);
        for (const auto& [key, item] : dictionary->entries()) setProperty(context, result, key, toEngine(context, item));
        return result;
    }
    return JSValueMakeNull(context);
}

objc::id fromEngine(JSContextRef context, JSValueRef value) { return fromEngine(context, value, 0); }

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
