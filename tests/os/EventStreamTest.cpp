// Lines of the OS event stream: what each event carries to the delegate, and the reason that a bad line
// gives.

#include "os/EventStream.h"

#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"

#include <gtest/gtest.h>

using namespace uikit;
using foundation::NSNull;
using foundation::NSNumber;

namespace {

// Parses a line the test expects to be good. On an error it records a failure with the line and
// the reason, then returns a default OSEvent so the test can go on.
OSEvent parsed(std::string_view line) {
    auto event = parseEventLine(line);
    if (event.isError()) ADD_FAILURE() << line << ": " << event.error().message;
    return event.isError() ? OSEvent{} : event.release();
}

TEST(EventStream, PayloadsBecomePlatformObjectsOfTheMatchingKind) {
    // One payload covers each JSON kind: a nested object, a string, an integer, a boolean, a
    // fraction, the largest unsigned 64-bit value, a negative integer, an array and null.
    OSEvent event = parsed(R"({"event":"remoteNotification","payload":{"aps":{"alert":"hi","badge":3},)"
                           R"("silent":true,"ratio":0.5,"big":18446744073709551615,"neg":-7,"list":[1,"a"],"none":null}})");
    ASSERT_EQ(event.kind, OSEventKind::RemoteNotification);
    const NSDictionary& payload = *event.payload;
    // Seven top-level keys: aps, silent, ratio, big, neg, list and none. The null entry still
    // counts.
    EXPECT_EQ(payload.count(), 7u);

    auto aps = payload.objectForKey<NSDictionary>("aps");
    ASSERT_TRUE(aps);
    EXPECT_EQ(aps->objectForKey<NSString>("alert")->str(), "hi");
    // The badge 3 must stay an integer NSNumber and not become a double.
    auto badge = aps->objectForKey<NSNumber>("badge");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isInteger());
    EXPECT_EQ(badge->integerValue(), 3);

    auto silent = payload.objectForKey<NSNumber>("silent");
    ASSERT_TRUE(silent);
    // JSON true becomes a boolean NSNumber, kept apart from the integer 1.
    EXPECT_TRUE(silent->isBool());
    EXPECT_TRUE(silent->boolValue());

    auto ratio = payload.objectForKey<NSNumber>("ratio");
    ASSERT_TRUE(ratio);
    // 0.5 is held as the double alternative of the number's variant.
    EXPECT_TRUE(std::holds_alternative<double>(ratio->value()));
    EXPECT_EQ(ratio->doubleValue(), 0.5);

    auto big = payload.objectForKey<NSNumber>("big");
    ASSERT_TRUE(big);
    // 18446744073709551615 is 2^64 - 1. It must come back exactly through the unsigned accessor.
    EXPECT_EQ(big->unsignedIntegerValue(), 18446744073709551615u);
    EXPECT_EQ(payload.objectForKey<NSNumber>("neg")->integerValue(), -7);

    auto list = payload.objectForKey<NSArray>("list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_TRUE(objc::cast<NSNumber>(list->objectAtIndex(0)));
    EXPECT_EQ(objc::cast<NSString>(list->objectAtIndex(1))->str(), "a");

    // JSON null maps to an NSNull object, not to an absent key, so objectForKey finds it.
    EXPECT_TRUE(objc::cast<NSNull>(payload.objectForKey("none")));
}

TEST(EventStream, LaunchOptionsUseTheLaunchOptionKeys) {
    // In launch options the "url" field is stored as an NSURL under the launch-option URL key. An
    // unknown field such as "source" keeps its own name and stays a string.
    OSEvent byURL = parsed(R"({"event":"launch","options":{"url":"tarnwick://open?x=1","source":"mail"}})");
    ASSERT_TRUE(byURL.options);
    auto url = byURL.options->objectForKey<NSURL>(UIApplicationLaunchOptionsURLKey);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "tarnwick://open?x=1");
    EXPECT_EQ(byURL.options->objectForKey<NSString>("source")->str(), "mail");
    // The raw "url" name is not kept alongside the mapped key.
    EXPECT_FALSE(byURL.options->objectForKey("url"));

    // A "userActivity" object becomes a dictionary under the activity-dictionary key. It holds the
    // type string and an NSUserActivity built from the type and webpageURL.
    OSEvent byActivity = parsed(
        R"({"event":"launch","options":{"userActivity":{"type":"NSUserActivityTypeBrowsingWeb","webpageURL":"https://tarnwick.example/p"}}})");
    auto entry = byActivity.options->objectForKey<NSDictionary>(UIApplicationLaunchOptionsUserActivityDictionaryKey);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->objectForKey<NSString>(UIApplicationLaunchOptionsUserActivityTypeKey)->str(),
              "NSUserActivityTypeBrowsingWeb");
    auto activity = entry->objectForKey<NSUserActivity>(UIApplicationLaunchOptionsUserActivityKey);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->activityType(), "NSUserActivityTypeBrowsingWeb");
    ASSERT_TRUE(activity->webpageURL());
    EXPECT_EQ(activity->webpageURL()->absoluteString(), "https://tarnwick.example/p");

    // An activity with only a type still parses, and its activity has no page URL.
    OSEvent handoff = parsed(R"({"event":"launch","options":{"userActivity":{"type":"com.tarnwick.edit"}}})");
    auto handoffEntry = handoff.options->objectForKey<NSDictionary>(UIApplicationLaunchOptionsUserActivityDictionaryKey);
    EXPECT_FALSE(handoffEntry->objectForKey<NSUserActivity>(UIApplicationLaunchOptionsUserActivityKey)->webpageURL());

    // No "options" field gives no dictionary, while an empty object gives an empty one, so the two
    // cases stay apart.
    EXPECT_FALSE(parsed(R"({"event":"launch"})").options);
    OSEvent empty = parsed(R"({"event":"launch","options":{}})");
    ASSERT_TRUE(empty.options);
    EXPECT_EQ(empty.options->count(), 0u);
}

TEST(EventStream, EventFieldsBecomeTheirArguments) {
    OSEvent open = parsed(R"({"event":"openURL","url":"tarnwick://a"})");
    EXPECT_EQ(open.url->absoluteString(), "tarnwick://a");
    ASSERT_TRUE(open.options);  // an empty dictionary, never none
    EXPECT_EQ(open.options->count(), 0u);
    // The event gets its own empty dictionary, not the NSDictionary::empty() instance.
    EXPECT_NE(open.options, NSDictionary::empty());
    OSEvent openWithOptions = parsed(R"({"event":"openURL","url":"tarnwick://a","options":{"k":"v"}})");
    EXPECT_EQ(openWithOptions.options->objectForKey<NSString>("k")->str(), "v");

    // The token is hex text in either letter case, two digits per byte: "00fFa1" gives 0x00, 0xff,
    // 0xa1. An empty string gives zero bytes.
    OSEvent token = parsed(R"({"event":"registerDeviceToken","token":"00fFa1"})");
    EXPECT_EQ(token.token->bytes(), (std::vector<std::uint8_t>{0x00, 0xff, 0xa1}));
    EXPECT_EQ(parsed(R"({"event":"registerDeviceToken","token":""})").token->length(), 0u);

    // An error object becomes an error with a domain, an integer code and a description.
    OSEvent failed = parsed(R"({"event":"registerDeviceTokenFailed","error":{"domain":"D","code":-3,"description":"no"}})");
    EXPECT_EQ(failed.error->domain(), "D");
    EXPECT_EQ(failed.error->code(), -3);
    EXPECT_EQ(failed.error->localizedDescription(), "no");

    OSEvent activity = parsed(R"({"event":"continueUserActivity","type":"T","webpageURL":"https://x.example/"})");
    EXPECT_EQ(activity.userActivity->activityType(), "T");
    EXPECT_EQ(activity.userActivity->webpageURL()->absoluteString(), "https://x.example/");
    // A null webpageURL counts as no page URL rather than as an error.
    EXPECT_FALSE(parsed(R"({"event":"continueUserActivity","type":"T","webpageURL":null})").userActivity->webpageURL());

    // Events with one string argument put it in the text field: here the session identifier, and
    // for didFailToContinueUserActivity the activity type.
    EXPECT_EQ(parsed(R"({"event":"backgroundURLSession","identifier":"s1"})").text->str(), "s1");
    EXPECT_EQ(parsed(R"({"event":"shortcutItem","type":"compose"})").shortcutItem->type(), "compose");
    EXPECT_EQ(parsed(R"({"event":"didFailToContinueUserActivity","type":"T","error":{"domain":"D","code":1,"description":""}})")
                  .text->str(),
              "T");
    // Whitespace around the line and unknown extra fields are both accepted.
    EXPECT_EQ(parsed(R"(  {"event":"memoryWarning","extra":1}  )").kind, OSEventKind::MemoryWarning);
}

// Each reason is compared whole, so any change of wording in the parser needs the same change
// here.
TEST(EventStream, BadLinesNameWhatIsWrong) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // Syntax-error columns count from 1: in the third case the stray closing brace is character
    // 20. Nested fields are named with dots, as in "options.url" or "error.domain". A control
    // character in an unknown name is quoted back in its escaped form.
    const Case cases[] = {
        {"hello", "not JSON (syntax error at column 1)"},
        {R"({"event":"openURL",)", "not JSON (the line ends too early)"},
        {R"({"event":"openURL"}})", "not JSON (syntax error at column 20)"},
        {"[1,2]", "not a JSON object"},
        {R"("launch")", "not a JSON object"},
        {"{}", R"(no "event")"},
        {R"({"event":null})", R"(no "event")"},
        {R"({"event":7})", R"("event" is not a string)"},
        {R"({"event":"foo"})", R"(unknown event "foo")"},
        {R"({"event":"a\nb"})", R"(unknown event "a\nb")"},
        {R"({"event":"openURL"})", R"(missing field "url")"},
        {R"({"event":"openURL","url":5})", R"("url" is not a string)"},
        {R"({"event":"openURL","url":"no scheme"})", R"("url" is not a valid absolute URL: "no scheme")"},
        {R"({"event":"openURL","url":"relative/path"})", R"("url" is not a valid absolute URL: "relative/path")"},
        {R"({"event":"openURL","url":"x:y","options":[]})", R"("options" is not an object)"},
        {R"({"event":"launch","options":{"url":"bad url"}})", R"("options.url" is not a valid absolute URL: "bad url")"},
        {R"({"event":"launch","options":"x"})", R"("options" is not an object)"},
        {R"({"event":"launch","options":{"userActivity":{}}})", R"(missing field "options.userActivity.type")"},
        {R"({"event":"continueUserActivity"})", R"(missing field "type")"},
        {R"({"event":"continueUserActivity","type":"T","webpageURL":"::"})",
         R"("webpageURL" is not a valid absolute URL: "::")"},
        // Wrong in both fields: refused for the page URL.
        {R"({"event":"continueUserActivity","webpageURL":"::"})", R"("webpageURL" is not a valid absolute URL: "::")"},
        {R"({"event":"willContinueUserActivity","type":1})", R"("type" is not a string)"},
        {R"({"event":"didUpdateUserActivity"})", R"(missing field "type")"},
        {R"({"event":"didFailToContinueUserActivity","type":"T"})", R"(missing field "error")"},
        {R"({"event":"registerDeviceToken"})", R"(missing field "token")"},
        {R"({"event":"registerDeviceToken","token":"abz0"})", R"("token" is not hexadecimal)"},
        {R"({"event":"registerDeviceToken","token":"abc"})", R"("token" has an odd number of hexadecimal digits)"},
        {R"({"event":"registerDeviceTokenFailed","error":"boom"})", R"("error" is not an object)"},
        {R"({"event":"registerDeviceTokenFailed","error":{"code":1,"description":""}})", R"(missing field "error.domain")"},
        {R"({"event":"registerDeviceTokenFailed","error":{"domain":"D","code":1.5,"description":""}})",
         R"("error.code" is not an integer)"},
        {R"({"event":"registerDeviceTokenFailed","error":{"domain":"D","code":1}})", R"(missing field "error.description")"},
        {R"({"event":"remoteNotification"})", R"(missing field "payload")"},
        {R"({"event":"remoteNotification","payload":[]})", R"("payload" is not an object)"},
        {R"({"event":"backgroundURLSession"})", R"(missing field "identifier")"},
        {R"({"event":"shortcutItem"})", R"(missing field "type")"},
        // A line wrong in two fields names the one that its event checks first.
        {R"({"event":"openURL","url":"::","options":[]})", R"("url" is not a valid absolute URL: "::")"},
        {R"({"event":"didFailToContinueUserActivity","error":"boom"})", R"(missing field "type")"},
    };
    // ASSERT_TRUE ends the test at the first line that wrongly parses, before error() is read on
    // it.
    for (const Case& c : cases) {
        auto event = parseEventLine(c.line);
        ASSERT_TRUE(event.isError()) << c.line;
        EXPECT_EQ(event.error().message, c.reason) << c.line;
    }
}

// Joins count copies of text. A count of zero or less gives an empty string.
std::string repeated(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Outside input that the JSON library refuses by raising, and nesting without end, give error lines.
TEST(EventStream, NumbersBeyondADoubleAndDeepNestingAreBadLines) {
    // 400 nines are far beyond the largest double, which is near 1.8e308.
    const std::string nines(400, '9');
    // 20000 opening brackets, far past the 256-level limit.
    const std::string deep = repeated("[", 20000) + repeated("]", 20000);
    struct Case {
        std::string line;
        std::string reason;
    };
    // Out-of-range numbers are named by their full path, with dots for keys and [index] for array
    // elements. In the second case -1e309 is element 1 of "x", inside element 1 of "list". A bare
    // 1e400 line has no field to name, so it counts as not JSON.
    const Case cases[] = {
        {R"({"event":"remoteNotification","payload":{"n":1e400}})", R"("payload.n" is a number out of range)"},
        {R"({"event":"remoteNotification","payload":{"list":[1,{"x":[0,-1e309]}]}})",
         R"("payload.list[1].x[1]" is a number out of range)"},
        {R"({"event":"openURL","url":"tarnwick://a","options":{"n":)" + nines + "}}", R"("options.n" is a number out of range)"},
        {R"({"event":)" + nines + "}", R"("event" is a number out of range)"},
        {"1e400", "not JSON (a number out of range)"},
        {R"({"event":"remoteNotification","payload":{"a":)" + deep + "}}", R"("payload" is nested deeper than 256 levels)"},
        {deep, "the line is nested deeper than 256 levels"},
        {R"({"event":"remoteNotification","payload":)" + repeated(R"({"a":)", 20000) + "1" + repeated("}", 20001),
         R"("payload" is nested deeper than 256 levels)"},
    };
    // Failure messages print only the first 80 characters, since some lines are tens of thousands
    // of characters long.
    for (const Case& c : cases) {
        auto event = parseEventLine(c.line);
        ASSERT_TRUE(event.isError()) << c.line.substr(0, 80);
        EXPECT_EQ(event.error().message, c.reason) << c.line.substr(0, 80);
    }
}

TEST(EventStream, NestingUpToTheLimitIsRead) {
    // The line's object is the first level, the payload the second.
    const int inner = 256 - 2;
    // 254 arrays inside the payload object, inside the line's object, make exactly 256 levels,
    // with 7 at the bottom.
    std::string line = R"({"event":"remoteNotification","payload":{"a":)" + repeated("[", inner) + "7" + repeated("]", inner) + "}}";
    OSEvent event = parsed(line);
    ASSERT_TRUE(event.payload);
    objc::id value = event.payload->objectForKey("a");
    // Walks down the 254 single-element arrays, printing the level if a step finds no array.
    for (int level = 0; level < inner; ++level) {
        auto array = objc::cast<NSArray>(value);
        ASSERT_TRUE(array && array->count() == 1) << level;
        value = array->objectAtIndex(0);
    }
    EXPECT_EQ(objc::cast<NSNumber>(value)->integerValue(), 7);

    // One more array, 255 in all, makes 257 levels and is refused with the payload named.
    auto deeper = parseEventLine(R"({"event":"remoteNotification","payload":{"a":)" + repeated("[", inner + 1) +
                                 repeated("]", inner + 1) + "}}");
    ASSERT_TRUE(deeper.isError());
    EXPECT_EQ(deeper.error().message, R"("payload" is nested deeper than 256 levels)");
}

// Most lines are read by a fast parser, and the rest by the library's own parser, which words every
// error: wherever the fast one gives a value, it is the library's value, down to the kind of number.
TEST(EventStream, BothParsersReadALineAsTheSameValue) {
    // 256 levels are allowed; the fast parser leaves the last one to the library.
    const std::string atLimit = repeated("[", 256) + repeated("]", 256);
    // 257 levels, one past the limit, used below as a line both parsers must refuse.
    const std::string overLimit = repeated("[", 257) + repeated("]", 257);
    struct Case {
        std::string line;
        bool fast;  // whether the fast parser takes it
    };
    // The fast parser declines the line of integers at and beyond the 64-bit bounds, a leading
    // byte-order mark and the full 256 levels, while 255 levels it takes. Duplicate keys,
    // surrogate-pair and NUL escapes, -0, and -1e-400 stay within its reach.
    const Case cases[] = {
        {R"({"event": "openURL", "url": "tarnwick://item/1?ref=bench"})", true},
        {R"({"n":[0,-0,1,-1,1.0,-0.0,1e2,1E-2,-1e-400,9223372036854775807,9223372036854775808,18446744073709551615]})", true},
        {R"({"n":[-9223372036854775808,-9223372036854775809,18446744073709551616,1e308]})", false},
        {R"({"a":1,"b":{"a":2},"a":3})", true},
        {R"({"s":["\u0000","\ud83c\udf0a","\u00e9","\"\\\/\b\f\n\r\t","é 🌊"]})", true},
        {"\xef\xbb\xbf{\"a\":1}", false},
        {" \t{}\r", true},
        {"[true,false,null]", true},
        {atLimit, false},
        {repeated("[", 255) + repeated("]", 255), true},
        {R"({"long":")" + std::string(100000, 'x') + R"(","list":[)" + repeated("1,", 20000) + "2]}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        // The library reader, which words its reasons, gives the reference value. Every line in
        // this list must be accepted by it.
        auto library = detail::lineJSONWithReasons(c.line);
        ASSERT_FALSE(library.isError()) << library.error().message;
        auto fast = detail::lineJSONFast(c.line);
        EXPECT_EQ(fast.has_value(), c.fast);
        if (fast) {
            EXPECT_EQ(*fast, library.value());
            // The printed forms must also match, not only compare equal.
            EXPECT_EQ(fast->dump(), library.value().dump());
        }
    }
    // What the library refuses, the fast parser refuses too, so every reason is the library's.
    for (const std::string& line : {overLimit, std::string(R"({"s":"\ud800"})"), std::string("{\"s\":\"\xff\"}"),
                                    std::string("[1,]"), std::string(R"({"n":1e400})")}) {
        // These lines go past the nesting limit, hold a lone high surrogate escape or a raw 0xff
        // byte that is not UTF-8, end an array with a trailing comma, or hold an out-of-range
        // number.
        SCOPED_TRACE(line.substr(0, 80));
        EXPECT_TRUE(detail::lineJSONWithReasons(line).isError());
        EXPECT_FALSE(detail::lineJSONFast(line).has_value());
    }
}

// A rejected value is quoted short, and a rejected URL never shows its query or fragment.
TEST(EventStream, RejectedValuesAreQuotedShortAndWithoutSecrets) {
    // 300 characters, past the 200-character cut.
    const std::string longName(300, 'e');
    // 250 characters of two bytes each make 500 bytes, so a cut by bytes and a cut by characters
    // would differ.
    const std::string accents = repeated("\u00e9", 250);
    struct Case {
        std::string line;
        std::string reason;
    };
    // The quoted URL stops before its query or fragment, and a note says which was left out. The
    // cut then applies to what remains: "x " plus 198 'u' is 200 characters. A URL of exactly 200
    // characters is quoted whole, with no note.
    const Case cases[] = {
        {R"({"event":"openURL","url":"tarnwick://signin/callback?state=S&code=SECRET x"})",
         R"("url" is not a valid absolute URL: "tarnwick://signin/callback" (query left out))"},
        {R"({"event":"openURL","url":"tarnwick://a b#code=SECRET"})",
         R"("url" is not a valid absolute URL: "tarnwick://a b" (fragment left out))"},
        {R"({"event":"openURL","url":"a b?x#y?z"})", R"("url" is not a valid absolute URL: "a b" (query and fragment left out))"},
        {R"({"event":"openURL","url":"#only"})", R"("url" is not a valid absolute URL: "" (fragment left out))"},
        {R"({"event":")" + longName + "\"}", "unknown event \"" + std::string(200, 'e') + "\" (cut at 200 characters)"},
        // Characters, not bytes: each of these is two bytes of UTF-8.
        {R"({"event":")" + accents + "\"}", "unknown event \"" + repeated("\u00e9", 200) + "\" (cut at 200 characters)"},
        {R"({"event":"openURL","url":"x )" + std::string(500, 'u') + "?code=SECRET\"}",
         R"("url" is not a valid absolute URL: "x )" + std::string(198, 'u') + R"(" (cut at 200 characters; query left out))"},
        {R"({"event":"openURL","url":")" + std::string(200, 'u') + "\"}",
         R"("url" is not a valid absolute URL: ")" + std::string(200, 'u') + "\""},
    };
    for (const Case& c : cases) {
        auto event = parseEventLine(c.line);
        ASSERT_TRUE(event.isError()) << c.line;
        EXPECT_EQ(event.error().message, c.reason) << c.line;
        // Besides the exact text, every reason must leave out the marker placed in queries and
        // fragments.
        EXPECT_EQ(event.error().message.find("SECRET"), std::string::npos);
    }
}

TEST(EventStream, ABadLaunchLineIsStillKnownAsALaunch) {
    std::optional<OSEventKind> named;
    // The optional out-parameter reports the event kind once the name is known, even when a later
    // field fails.
    EXPECT_TRUE(parseEventLine(R"({"event":"launch","options":{"url":"bad url"}})", &named).isError());
    EXPECT_EQ(named, OSEventKind::Launch);
    // The same optional still holds Launch here, so this shows that a line with an unknown name
    // clears it.
    EXPECT_TRUE(parseEventLine(R"({"event":"nope"})", &named).isError());
    EXPECT_FALSE(named);
}

TEST(EventStream, EveryEventOfTheStreamHasItsName) {
    const char* names[] = {"launch", "openURL", "continueUserActivity", "willContinueUserActivity",
                           "didUpdateUserActivity", "didFailToContinueUserActivity", "registerDeviceToken",
                           "registerDeviceTokenFailed", "remoteNotification", "performFetch", "backgroundURLSession",
                           "shortcutItem", "supportedInterfaceOrientations", "becomeActive", "resignActive",
                           "enterBackground", "enterForeground", "terminate", "memoryWarning", "reload"};
    // Each line holds only the event name, so many of these parses fail on missing fields. The
    // test reads only the kind reported through the out-parameter, and eventName must map that
    // kind back to the same name.
    for (const char* name : names) {
        std::optional<OSEventKind> named;
        (void)parseEventLine(std::string(R"({"event":")") + name + "\"}", &named);
        ASSERT_TRUE(named) << name;
        EXPECT_EQ(eventName(*named), name);
    }
}

}  // namespace
