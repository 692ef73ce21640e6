#pragma once

// Values crossing between foundation objects and the script engine, through the engine's API only:
// data reaches a script as engine values, never as text pasted into source.
//
// To the engine: NSString as a string; NSNumber as a boolean when it holds one, else a number; NSNull
// and null as null; NSArray as an array; NSDictionary as a plain object; NSURL as its absolute string;
// any other object as null. Values are data only: every key becomes an own, enumerable data property,
// defined without running any setter (a key "__proto__" included), and every object and array has the
// ordinary prototype.
// From the engine: undefined as null; null as NSNull; booleans and numbers as NSNumber (an integral
// number within the exactly representable range as an integer); strings as NSString; arrays as NSArray
// (undefined elements as NSNull); other objects as NSDictionary of their enumerable properties
// (undefined and function members left out); a function as null.

#include "objc/NSObject.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace jsruntime::engine {

// The limits of a value read out of the engine: how deeply arrays and objects nest, and how many
// values (every element and member, at any depth, counted once each) it holds. An array whose length
// is beyond what is left of the count is refused before any element is read.
inline constexpr int kMaxValueDepth = 64;
inline constexpr std::size_t kMaxValueCount = 1'000'000;

// Adds to `textBytes`, when given, the bytes of text (strings, keys, JSON text) that the value handed
// to the engine, for EngineMemory.
JSValueRef toEngine(JSContextRef context, const objc::id& object, std::size_t* textBytes = nullptr);
// Raises NSException (NSInvalidArgumentException, "the value cannot cross to native code: WHY") for a
// value beyond the limits (a cycle is one) or one whose reading throws; the exception is taken from the
// engine at once, so nothing of it is left for the next call.
objc::id fromEngine(JSContextRef context, JSValueRef value);
// A listener's answer, read for what an answer can be: a string as NSString, a number as NSNumber,
// anything else as null. Nothing of the value is called, read or enumerated, so no answer can fail.
objc::id answerFromEngine(JSContextRef context, JSValueRef value);

JSValueRef makeString(JSContextRef context, std::string_view text);
JSObjectRef makeError(JSContextRef context, std::string_view message);

// String(value), or a fixed text when that conversion itself throws.
std::string toString(JSContextRef context, JSValueRef value);
// The console's form: a string as is, anything else as JSON.stringify prints it ("undefined" where it
// prints nothing).
std::string describe(JSContextRef context, JSValueRef value);
// An uncaught exception as "MESSAGE (URL:LINE)"; the URL is the exception's source URL, else
// `fallbackURL`; the line is left out when the engine gives none.
std::string describeException(JSContextRef context, JSValueRef exception, std::string_view fallbackURL);

JSValueRef property(JSContextRef context, JSObjectRef object, std::string_view name);
void setProperty(JSContextRef context, JSObjectRef object, std::string_view name, JSValueRef value);

}  // namespace jsruntime::engine
