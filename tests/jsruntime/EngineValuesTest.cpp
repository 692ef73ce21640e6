// Values crossing between foundation objects and the engine.

#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "jsruntime/EngineString.h"
#include "jsruntime/EngineValues.h"
#include "objc/NSException.h"

#include <gmock/gmock.h>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

using namespace jsruntime;
using foundation::NSArray;
using foundation::NSDictionary;
using foundation::NSNull;
using foundation::NSNumber;
using foundation::NSString;
using foundation::NSURL;

// Each test gets a fresh global context, released when the test ends, so bundle-defined setters
// and globals do not leak between tests.
class EngineValuesTest : public ::testing::Test {
protected:
    EngineValuesTest() : context_(JSGlobalContextCreate(nullptr)) {}
    ~EngineValuesTest() override { JSGlobalContextRelease(context_); }

    // Runs the source with line numbering from 1. A thrown exception fails the current test, but
    // the value is still returned to the caller.
    JSValueRef evaluate(const std::string& source) {
        EngineString script(source);
        JSValueRef exception = nullptr;
        JSValueRef value = JSEvaluateScript(context_, script.get(), nullptr, nullptr, 1, &exception);
        EXPECT_EQ(exception, nullptr) << source;
        return value;
    }
    // The engine's JSON of a value made from a foundation object.
    std::string json(const objc::id& object) {
        // JSValueCreateJSONString returns null for values JSON cannot express. That case prints as
        // "undefined"; otherwise EngineString takes ownership of the created string.
        JSStringRef text = JSValueCreateJSONString(context_, engine::toEngine(context_, object), 0, nullptr);
        return text ? EngineString::adopt(text).utf8() : "undefined";
    }

    JSGlobalContextRef context_;
};

TEST_F(EngineValuesTest, FoundationValuesBecomeEngineValuesAndComeBackEqual) {
    const std::vector<std::pair<objc::id, std::string>> cases = {
        {NSString::with("plain"), R"("plain")"},
        {NSString::with(std::string("nul\0inside", 10)), R"("nul\u0000inside")"},
        {NSString::with("\xc3\xa9t\xc3\xa9 \xf0\x9f\x8c\x8a"), "\"\xc3\xa9t\xc3\xa9 \xf0\x9f\x8c\x8a\""},
        {NSString::with("quote\" backslash\\ </script>"), R"("quote\" backslash\\ </script>")"},
        {NSNumber::numberWithBool(true), "true"},
        {NSNumber::numberWithInteger(-42), "-42"},
        {NSNumber::numberWithDouble(0.25), "0.25"},
        {NSNull::null(), "null"},
        {NSArray::withObjects({NSNumber::numberWithInteger(1), NSString::with("two"), NSNull::null()}), R"([1,"two",null])"},
        {NSDictionary::withEntries({{"nested", NSDictionary::withEntries({{"list", NSArray::withObjects({})}})}, {"flag", NSNumber::numberWithBool(false)}}),
         R"({"flag":false,"nested":{"list":[]}})"},
    };
    // Each value is checked two ways: its JSON in the engine, and that converting there and back
    // yields an equal object.
    for (const auto& [object, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(json(object), expected);
        objc::id back = engine::fromEngine(context_, engine::toEngine(context_, object));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(*object)) << back->description();
    }
    // A URL crosses as its absolute string; null as null.
    EXPECT_EQ(json(NSURL::URLWithString("tarnwick://a/b?c=d")), R"("tarnwick://a/b?c=d")");
    EXPECT_EQ(json(nullptr), "null");
}

// Builds 50,000 dictionaries, each holding a string of about 50 characters. The explicit
// collection between conversion and reading back checks that no part of the built array was lost.
TEST_F(EngineValuesTest, ALargePayloadSurvivesTheCollectorWhileItIsBuilt) {
    // Enough allocation that the collector runs while the array is made.
    std::vector<objc::id> items;
    for (int i = 0; i < 50000; ++i) {
        items.push_back(NSDictionary::withEntries({{"text", NSString::with("item " + std::to_string(i) + std::string(40, 'x'))}}));
    }
    auto payload = NSArray::withObjects(std::move(items));
    JSValueRef value = engine::toEngine(context_, payload);
    JSGarbageCollect(context_);
    objc::id back = engine::fromEngine(context_, value);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqual(*payload));
}

// The third argument accumulates the characters of the strings and keys handed to the engine. For
// the member-by-member object, the keys "url" and "far" give 6, plus the 27 characters of the URL,
// for a minimum of 33. INFINITY and NAN force that path, because JSON text cannot express them.
TEST_F(EngineValuesTest, TheTextAValueHandsOverIsCountedOnEveryWayItIsMade) {
    // The collector is told of this text (EngineMemory): a way of making values that leaves it out lets
    // a run's strings pile up uncounted.
    const std::string url = "tarnwick://item/7?ref=bench";
    struct Case {
        const char* what;
        objc::id value;
        std::size_t atLeast;  // the characters of its strings and keys
    };
    const std::vector<Case> cases = {
        {"a string", NSString::with(url), url.size()},
        {"a URL", NSURL::URLWithString(url), url.size()},
        {"an object, as JSON text", NSDictionary::withEntries({{"url", NSString::with(url)}}), 3 + url.size()},
        {"an array, as JSON text", NSArray::withObjects({NSString::with(url), NSString::with(url)}), 2 * url.size()},
        {"an object member by member",
         NSDictionary::withEntries({{"url", NSString::with(url)}, {"far", NSNumber::numberWithDouble(INFINITY)}}),
         6 + url.size()},
        {"an array member by member", NSArray::withObjects({NSString::with(url), NSNumber::numberWithDouble(NAN)}), url.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t counted = 0;
        engine::toEngine(context_, c.value, &counted);
        EXPECT_GE(counted, c.atLeast);
        // Counting adds to what was counted before.
        engine::toEngine(context_, c.value, &counted);
        EXPECT_GE(counted, 2 * c.atLeast);
    }
    // Null, a plain number and NSNull carry no text, so nothing is counted.
    for (objc::id textless : {objc::id(nullptr), objc::id(NSNumber::numberWithInteger(3)), objc::id(NSNull::null())}) {
        std::size_t counted = 0;
        engine::toEngine(context_, textless, &counted);
        EXPECT_EQ(counted, 0u);
    }
}

// At the top level, undefined and functions convert to no value (null). Inside an array they
// become NSNull, and inside an object their members are skipped.
TEST_F(EngineValuesTest, EngineValuesBecomeFoundationValues) {
    struct Case {
        const char* source;
        objc::id expected;  // null for none
    };
    const std::vector<Case> cases = {
        {"undefined", nullptr},
        {"(function () {})", nullptr},
        {"null", NSNull::null()},
        {"3", NSNumber::numberWithInteger(3)},
        {"2.5", NSNumber::numberWithDouble(2.5)},
        {"[1, undefined, function () {}]", NSArray::withObjects({NSNumber::numberWithInteger(1), NSNull::null(), NSNull::null()})},
        {"({ a: 'x', skipped: undefined, method: function () {} })", NSDictionary::withEntries({{"a", NSString::with("x")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        objc::id value = engine::fromEngine(context_, evaluate(c.source));
        if (!c.expected) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->isEqual(*c.expected)) << value->description();
    }
    // Booleans stay booleans, integers stay integers.
    EXPECT_TRUE(objc::cast<NSNumber>(engine::fromEngine(context_, evaluate("false")))->isBool());
    // 1e15 fits an integer and is read as one. 1e300 is beyond the integer range, so it stays a
    // double.
    EXPECT_TRUE(objc::cast<NSNumber>(engine::fromEngine(context_, evaluate("1e15")))->isInteger());
    EXPECT_FALSE(objc::cast<NSNumber>(engine::fromEngine(context_, evaluate("1e300")))->isInteger());
}

// The bundle's setters on Object.prototype "url" and Array.prototype "0" must never fire.
// setterRan stays empty because every member is defined as an own data property, not assigned.
TEST_F(EngineValuesTest, ValuesIntoTheEngineAreDataOnlyWhateverTheBundleDefined) {
    // A bundle that put setters on the ordinary prototypes sees none of them run.
    evaluate(R"(var setterRan = [];
        Object.defineProperty(Object.prototype, "url", { set: function (v) { setterRan.push("url"); }, configurable: true });
        Object.defineProperty(Array.prototype, "0", { set: function (v) { setterRan.push("0"); }, configurable: true });)");
    // Both ways a value is made: as JSON text, and member by member where JSON cannot say a number.
    for (objc::id extra : {objc::id(NSString::with("text")), objc::id(NSNumber::numberWithDouble(INFINITY))}) {
        SCOPED_TRACE(extra->description());
        // "__proto__" must become an ordinary own key holding the nested dictionary. It must not
        // become the object's prototype, so body.result stays undefined.
        auto body = NSDictionary::withEntries({
            {"__proto__", NSDictionary::withEntries({{"result", NSString::with("newData")}})},
            {"url", NSString::with("tarnwick://x")},
            {"list", NSArray::withObjects({NSString::with("first"), extra})},
        });
        JSObjectRef global = JSContextGetGlobalObject(context_);
        engine::setProperty(context_, global, "body", engine::toEngine(context_, body));
        JSValueRef seen = evaluate(R"(JSON.stringify([
            Object.keys(body), Object.getPrototypeOf(body) === Object.prototype, body.result === undefined,
            Object.getOwnPropertyDescriptor(body, "__proto__"), Object.getOwnPropertyDescriptor(body, "url"),
            Array.isArray(body.list), Object.getPrototypeOf(body.list) === Array.prototype, body.list.hasOwnProperty(0),
            Object.getPrototypeOf(body.__proto__) === Object.prototype, setterRan]))");
        // The expected list covers the own keys, the plain Object and Array prototypes, the data
        // descriptors of __proto__ and url, the array's own index 0, and an empty setterRan.
        EXPECT_EQ(engine::toString(context_, seen),
                  R"([["__proto__","list","url"],true,true,)"
                  R"({"value":{"result":"newData"},"writable":true,"enumerable":true,"configurable":true},)"
                  R"({"value":"tarnwick://x","writable":true,"enumerable":true,"configurable":true},true,true,true,true,[]])");
    }
}

// Object.is separates -0 from 0 and treats NaN as equal to NaN. Each value must therefore convert
// to exactly the same engine value alone, inside an array, and under both the key "key" and the
// index-like key "1".
TEST_F(EngineValuesTest, AValueInsideAnArrayOrObjectIsTheSameAsOnItsOwn) {
    // Containers are made from JSON text, single values directly: the two must agree on every value.
    const std::vector<objc::id> values = {
        NSString::with(""),
        NSString::with(std::string("nul\0 tab\t line\n \x01 \x1f \x7f", 21)),
        NSString::with("quote\" backslash\\ slash/ </script> \u2028"),
        NSString::with("\xc3\xa9 \xf0\x9f\x8c\x8a \xef\xbf\xbf"),
        NSString::with("malformed \xff \xc3 \xe2\x82 \xed\xa0\x80 \xc0\xaf \xf4\x90\x80\x80 end"),
        NSNumber::numberWithInteger(0),
        NSNumber::numberWithDouble(-0.0),
        NSNumber::numberWithInteger(9007199254740993),
        NSNumber::numberWithInteger(INT64_MIN),
        NSNumber::numberWithUnsignedInteger(UINT64_MAX),
        NSNumber::numberWithDouble(0.1),
        NSNumber::numberWithDouble(1e300),
        NSNumber::numberWithDouble(5e-324),
        NSNumber::numberWithDouble(NAN),
        NSNumber::numberWithDouble(-INFINITY),
        NSNumber::numberWithBool(false),
        NSURL::URLWithString("tarnwick://a/b?c=%22d%22#e"),
        NSNull::null(),
    };
    JSObjectRef global = JSContextGetGlobalObject(context_);
    for (const objc::id& value : values) {
        SCOPED_TRACE(value->description());
        engine::setProperty(context_, global, "alone", engine::toEngine(context_, value));
        engine::setProperty(context_, global, "inArray", engine::toEngine(context_, NSArray::withObjects({value})));
        engine::setProperty(context_, global, "inObject",
                            engine::toEngine(context_, NSDictionary::withEntries({{"key", value}, {"1", value}})));
        // The array is printed through toString, so the four results appear joined by commas.
        EXPECT_EQ(engine::toString(context_, evaluate("[Object.is(inArray[0], alone), Object.is(inObject.key, alone), "
                                                      "Object.is(inObject[1], alone), inArray.length]")),
                  "true,true,true,1");
    }
    // A key is a string like any other.
    engine::setProperty(context_, global, "keys",
                        engine::toEngine(context_, NSDictionary::withEntries({{"\xff\"\n", NSNull::null()}})));
    // The malformed byte in the key comes back as the replacement character; the quote and newline
    // are escaped by JSON.stringify.
    EXPECT_EQ(engine::toString(context_, evaluate("JSON.stringify(Object.keys(keys))")), "[\"\xef\xbf\xbd\\\"\\n\"]");
}

// A refusal is an NSException whose reason starts with the fixed prefix. The cases cover cycles
// and nesting past 64 levels, arrays longer than the length limit, and getters or proxies that
// throw, including a revoked proxy.
TEST_F(EngineValuesTest, AValueBeyondTheLimitsOrThatThrowsIsAClearErrorAndLeavesNothingPending) {
    struct Case {
        const char* source;
        const char* reason;  // a part of the refusal
    };
    const Case cases[] = {
        {"(function () { var a = {}; a.self = a; return a; })()", "nested more than 64 levels deep"},
        {"(function () { var a = []; a.push(a); return a; })()", "nested more than 64 levels deep"},
        {"(function () { var a = []; for (var i = 0; i < 5000; ++i) a = [a]; return a; })()", "nested more than 64 levels deep"},
        {"({ get broken() { throw new Error('getter'); } })", "reading it threw Error: getter"},
        {"(function () { var a = []; a.length = 4294967295; return a; })()", "an array of length 4294967295 holds more than"},
        {"({ list: (function () { var a = [1]; a.length = 1000000; return a; })() })", "an array of length 1000000 holds more than"},
        {"new Proxy({}, { ownKeys: function () { throw new Error('keys'); } })", "reading it threw Error: keys"},
        {"new Proxy({ a: 1 }, { get: function () { throw new Error('get'); } })", "reading it threw Error: get"},
        {"(function () { var r = Proxy.revocable({}, {}); r.revoke(); return r.proxy; })()", "reading it threw TypeError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        JSValueRef value = evaluate(c.source);
        try {
            engine::fromEngine(context_, value);
            ADD_FAILURE() << "no refusal";
        } catch (const objc::NSException& error) {
            EXPECT_THAT(error.reason(), testing::StartsWith("the value cannot cross to native code: "));
            EXPECT_THAT(error.reason(), testing::HasSubstr(c.reason));
        }
        // Nothing of the refused value is left for the next call of the engine.
        JSValueRef exception = nullptr;
        // After each refusal, a conversion into the engine, a plain engine call and a fresh
        // conversion back must all work with no exception reported.
        engine::toEngine(context_, NSDictionary::withEntries({{"url", NSString::with("next")}}));
        JSValueToNumber(context_, JSValueMakeNumber(context_, 1), &exception);
        EXPECT_EQ(exception, nullptr);
        objc::id next = engine::fromEngine(context_, evaluate("({ url: 'next' })"));
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->isEqual(*NSDictionary::withEntries({{"url", NSString::with("next")}})));
    }
    // Just within the limits: read whole.
    auto deepest = objc::cast<NSArray>(engine::fromEngine(context_, evaluate("(function () { var a = []; for (var i = 0; i < 64; ++i) a = [a]; return a; })()")));
    EXPECT_NE(deepest, nullptr);
}

// answerFromEngine reads only primitive strings and numbers. Booleans, null, objects and boxed
// strings give no answer. Deep arrays, huge arrays and throwing proxies are also not read, so no
// refusal or engine exception results.
TEST_F(EngineValuesTest, AnAnswerIsAStringOrANumberAndNothingElseIsRead) {
    struct Case {
        const char* source;
        objc::id expected;  // null for no answer
    };
    const Case cases[] = {
        {"'newData'", NSString::with("newData")},
        {"0", NSNumber::numberWithInteger(0)},
        {"2", NSNumber::numberWithInteger(2)},
        {"1.5", NSNumber::numberWithDouble(1.5)},
        {"true", nullptr},
        {"undefined", nullptr},
        {"null", nullptr},
        {"({ result: 'newData' })", nullptr},
        {"(function () { var a = []; for (var i = 0; i < 5000; ++i) a = [a]; return a; })()", nullptr},
        {"(function () { var a = []; a.length = 4294967295; return a; })()", nullptr},
        {"new Proxy({}, { ownKeys: function () { throw new Error('keys'); }, get: function () { throw new Error('get'); } })", nullptr},
        {"new String('boxed')", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        objc::id answer = engine::answerFromEngine(context_, evaluate(c.source));
        if (!c.expected) {
            EXPECT_EQ(answer, nullptr);
            continue;
        }
        ASSERT_NE(answer, nullptr);
        EXPECT_TRUE(answer->isEqual(*c.expected)) << answer->description();
    }
    // Checks that the context still answers a plain call, so nothing is left pending after the
    // proxy cases.
    JSValueRef exception = nullptr;
    JSValueToNumber(context_, JSValueMakeNumber(context_, 1), &exception);
    EXPECT_EQ(exception, nullptr);
}

TEST_F(EngineValuesTest, ConsoleFormAndExceptionDescriptions) {
    // describe prints a string as it is, other values as JSON, and undefined as "undefined". A
    // cyclic object, which JSON cannot print, falls back to its string form.
    EXPECT_EQ(engine::describe(context_, evaluate("'as is'")), "as is");
    EXPECT_EQ(engine::describe(context_, evaluate("({ a: [1, 'b'] })")), R"({"a":[1,"b"]})");
    EXPECT_EQ(engine::describe(context_, evaluate("undefined")), "undefined");
    EXPECT_EQ(engine::describe(context_, evaluate("(function () { var a = {}; a.a = a; return a; })()")), "[object Object]");

    EXPECT_EQ(engine::describeException(context_, evaluate("'thrown text'"), "file:///b.jsbundle"), "thrown text (file:///b.jsbundle)");
    EXPECT_EQ(engine::describeException(context_, evaluate("new RangeError('r')"), ""), "RangeError: r (line 1)");
}

}  // namespace
