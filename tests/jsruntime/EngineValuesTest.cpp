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

#include <gtest/gtest.h>

namespace {

using namespace jsruntime;
using foundation::NSArray;
using foundation::NSDictionary;
using foundation::NSNull;
using foundation::NSNumber;
using foundation::NSString;
using foundation::NSURL;

class EngineValuesTest : public ::testing::Test {
protected:
    EngineValuesTest() : context_(JSGlobalContextCreate(nullptr)) {}
    ~EngineValuesTest() override { JSGlobalContextRelease(context_); }

    JSValueRef evaluate(const std::string& source) {
        EngineString script(source);
        JSValueRef exception = nullptr;
        JSValueRef value = JSEvaluateScript(context_, script.get(), nullptr, nullptr, 1, &exception);
        EXPECT_EQ(exception, nullptr) << source;
        return value;
    }
    // The engine's JSON of a value made from a foundation object.
    std::string json(const objc::id& object) {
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
    EXPECT_TRUE(objc::cast<NSNumber>(engine::fromEngine(context_, evaluate("1e15")))->isInteger());
    EXPECT_FALSE(objc::cast<NSNumber>(engine::fromEngine(context_, evaluate("1e300")))->isInteger());
}

TEST_F(EngineValuesTest, ACyclicOrThrowingValueIsAClearErrorNotACrash) {
    for (const char* source : {"(function () { var a = {}; a.self = a; return a; })()",
                               "(function () { var a = []; a.push(a); return a; })()",
                               "({ get broken() { throw new Error('getter'); } })"}) {
        SCOPED_TRACE(source);
        JSValueRef value = evaluate(source);
        EXPECT_THROW(engine::fromEngine(context_, value), objc::NSException);
    }
}

TEST_F(EngineValuesTest, ConsoleFormAndExceptionDescriptions) {
    EXPECT_EQ(engine::describe(context_, evaluate("'as is'")), "as is");
    EXPECT_EQ(engine::describe(context_, evaluate("({ a: [1, 'b'] })")), R"({"a":[1,"b"]})");
    EXPECT_EQ(engine::describe(context_, evaluate("undefined")), "undefined");
    EXPECT_EQ(engine::describe(context_, evaluate("(function () { var a = {}; a.a = a; return a; })()")), "[object Object]");

    EXPECT_EQ(engine::describeException(context_, evaluate("'thrown text'"), "file:///b.jsbundle"), "thrown text (file:///b.jsbundle)");
    EXPECT_EQ(engine::describeException(context_, evaluate("new RangeError('r')"), ""), "RangeError: r (line 1)");
}

}  // namespace
