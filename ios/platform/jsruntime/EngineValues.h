#pragma once

// Values crossing between foundation objects and the script engine, through the engine's API only:
// data reaches a script as engine values, never as text pasted into source.
//
// To the engine: NSString as a string; NSNumber as a boolean when it holds one, else a number; NSNull
// and null as null; NSArray as an array; NSDictionary as a plain object; NSURL as its absolute string;
// any other object as null.
// From the engine: undefined as null; null as NSNull; booleans and numbers as NSNumber (an integral
// number within the exactly representable range as an integer); strings as NSString; arrays as NSArray
// (undefined elements as NSNull); other objects as NSDictionary of their enumerable properties
// (undefined and function members left out); a function as null.

#include "objc/NSObject.h"

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>

namespace jsruntime::engine {

JSValueRef toEngine(JSContextRef context, const objc::id& object);
// Raises NSException (NSInvalidArgumentException) for a value nested too deeply (a cycle) or one whose
// property access throws.
objc::id fromEngine(JSContextRef context, JSValueRef value);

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
