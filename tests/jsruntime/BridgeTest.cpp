// The bridge: set-up and the take rule, running the bundle and its entry modules, fatal errors, events
// and native functions for the bundle, and the reload command.

#include "RuntimeTestSupport.h"

#include "foundation/NSArray.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/NSUserActivity.h"
#include "jsruntime/LinkDispatcher.h"
#include "jsruntime/RootView.h"
#include "objc/NSException.h"
#include "uikit/RunLoop.h"
#include "uikit/Transcript.h"
#include "uikit/UIApplicationDelegate.h"

#include <gmock/gmock.h>

namespace {

using namespace jsruntime;
using foundation::NSArray;
using foundation::NSNull;
using foundation::NSNumber;
using foundation::NSString;
using foundation::NSUserActivity;
using objc::Ref;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Ref<NSString> str(std::string_view text) { return NSString::with(text); }

Ref<ScriptedBridgeDelegate> delegateAnswering(std::deque<Ref<NSURL>> answers) {
    auto delegate = objc::make<ScriptedBridgeDelegate>();
    delegate->answers = std::move(answers);
    return delegate;
}

class BridgeTest : public RuntimeTest {};

TEST_F(BridgeTest, RunsTheBundleThenEveryRootViewsEntryModuleWithItsProperties) {
    auto url = writeBundle("main.jsbundle", R"(
        console.log("top", typeof host.registerEntryModule);
        host.registerEntryModule("main", function (props) { console.log("main", JSON.stringify(props)); });
        host.registerEntryModule("other", function (props) { console.log("other", JSON.stringify(props)); });
    )");
    auto delegate = delegateAnswering({url});
    auto bridge = Bridge::bridgeWithDelegate(delegate, nullptr);
    EXPECT_THAT(delegate->askedBy, ElementsAre(bridge.get()));
    EXPECT_TRUE(bridge->bundleURL()->isEqual(*url));
    EXPECT_TRUE(bridge->isLoaded());
    EXPECT_THAT(takeConsole(), ElementsAre("js: top function"));

    auto initial = NSDictionary::withEntries({{"count", NSNumber::numberWithInteger(3)}, {"name", str("x")}});
    auto view = RootView::rootViewWithBridge(bridge, str("main"), initial, nullptr);
    // Null initial properties still reach the entry module as an object holding concurrentRoot
    // alone.
    auto second = RootView::rootViewWithBridge(bridge, str("other"), nullptr, nullptr);
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: main {"concurrentRoot":false,"count":3,"name":"x"})",
                                           R"(js: other {"concurrentRoot":false})"));
    // The view's properties are a copy; the initial properties stay as they were.
    EXPECT_EQ(initial->count(), 2u);
    EXPECT_EQ(view->properties()->count(), 3u);
    // concurrentRoot is a boolean number, so it prints as false rather than 0.
    EXPECT_FALSE(view->properties()->objectForKey<NSNumber>("concurrentRoot")->boolValue());
    EXPECT_TRUE(view->properties()->objectForKey<NSNumber>("concurrentRoot")->isBool());

    // A reload runs the bundle and the entry modules again.
    bridge->reload();
    // A reload reruns the top level, then the entry module of each existing view in the order the
    // views were made.
    EXPECT_THAT(takeConsole(), ElementsAre("js: top function", R"(js: main {"concurrentRoot":false,"count":3,"name":"x"})",
                                           R"(js: other {"concurrentRoot":false})"));
    EXPECT_THAT(fatals, IsEmpty());
}

// A name that was never registered is an error log line, not a fatal error. The view is still
// made.
TEST_F(BridgeTest, AnEntryModuleThatTheBundleNeverRegisteredIsLoggedByName) {
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({writeBundle("main.jsbundle", "host.registerEntryModule('x', function () {});")}),
                                             nullptr);
    // Collects log lines while it is alive; "E" marks the error level.
    LogCapture log;
    RootView::rootViewWithBridge(bridge, str("main"), nullptr, nullptr);
    EXPECT_THAT(log.lines(), ElementsAre("E Entry module \"main\" has not been registered by the bundle"));
    EXPECT_THAT(fatals, IsEmpty());
}

TEST_F(BridgeTest, TakesANewNonNullAnswerAcrossReloadsAndKeepsTheLocationOtherwise) {
    auto a = writeBundle("a.jsbundle", "console.log('a');");
    auto b = writeBundle("b.jsbundle", "console.log('b');");
    // The five answers map to locations as follows: a gives a; null keeps a; b gives b; b again
    // keeps b; a gives a. The file rerun at each set-up follows the location the same way.
    auto delegate = delegateAnswering({a, nullptr, b, b, a});
    auto bridge = Bridge::bridgeWithDelegate(delegate, nullptr);
    std::vector<std::string> ran;
    std::vector<std::string> locations;
    // Set-up 0 is the construction itself. Set-ups 1 to 4 are reloads, each taking the next queued
    // answer.
    for (int setUp = 0; setUp < 5; ++setUp) {
        if (setUp) bridge->reload();
        for (const auto& line : takeConsole()) ran.push_back(line);
        // Compares the bridge's location with the Ref values a and b; "?" would show a location
        // that is neither.
        locations.push_back(bridge->bundleURL() == a ? "a" : bridge->bundleURL() == b ? "b" : "?");
    }
    EXPECT_THAT(locations, ElementsAre("a", "a", "b", "b", "a"));
    EXPECT_THAT(ran, ElementsAre("js: a", "js: a", "js: b", "js: b", "js: a"));
    // Every set-up asks the delegate, with the bridge itself.
    EXPECT_EQ(delegate->askedBy, std::vector<Bridge*>(5, bridge.get()));
    EXPECT_THAT(fatals, IsEmpty());
}

// Both bridges get the same message, because a null answer and a missing delegate are treated
// alike on the first set-up.
TEST_F(BridgeTest, NoLocationOnTheFirstSetUpIsFatalWithTheExactMessage) {
    const std::string expected =
        "No bundle URL present.\n\nMake sure you're running a packager server or have included a .jsbundle file in your "
        "application bundle.";
    // A delegate that answers null, and a bridge with no delegate at all.
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({nullptr}), nullptr);
    auto orphan = Bridge::bridgeWithDelegate(nullptr, nullptr);
    EXPECT_THAT(fatals, ElementsAre(expected, expected));
    // The bridge object is still returned after the fatal error, but it is not loaded and has no
    // location.
    EXPECT_FALSE(bridge->isLoaded());
    EXPECT_EQ(bridge->bundleURL(), nullptr);

    // Without a fatal-error handler the error is raised.
    setFatalErrorHandler(nullptr);
    try {
        Bridge::bridgeWithDelegate(delegateAnswering({nullptr}), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const objc::NSException& error) {
        EXPECT_EQ(error.name(), "RuntimeFatalException");
        EXPECT_EQ(error.reason(), expected);
    }
}

TEST_F(BridgeTest, ABundleThatCannotBeReadParsedOrRunIsFatalAndNamesWhere) {
    struct Case {
        std::string name;
        std::string source;  // empty: not written
        std::string location;  // when not the written file
        std::string expected;  // with URL standing for the bundle's URL
    };
    const std::vector<Case> cases = {
        {"syntax.jsbundle", "var a = 1;\nvar b = 2;\nvar c = ;\n", "", "SyntaxError: Unexpected token ';' (URL:3)"},
        {"throws.jsbundle", "var a = 1;\nthrow new Error('boom');\n", "", "Error: boom (URL:2)"},
        {"type.jsbundle", "\n\nundefined.x;", "", "TypeError: undefined is not an object (evaluating 'undefined.x') (URL:3)"},
        {"", "", "x-remote://host/main.jsbundle", "Unable to load the bundle at URL: only file URLs can be read"},
        {"", "", "file:///nonexistent/tarnwick/main.jsbundle", "Unable to load the bundle at URL: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        fatals.clear();
        // An empty location means the source is written to a file under the given name. Otherwise
        // the URL is built from the text and nothing is written.
        Ref<NSURL> url = c.location.empty() ? writeBundle(c.name, c.source) : NSURL::URLWithString(c.location);
        auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), nullptr);
        std::string expected = c.expected;
        // Replaces the first "URL" in the expected text with the bundle's absolute string. For
        // example, "Error: boom (URL:2)" becomes "Error: boom (<absolute URL>:2)". In the last two
        // cases, "at URL" comes before "file URLs", so only the location is replaced.
        expected.replace(expected.find("URL"), 3, url->absoluteString());
        EXPECT_THAT(fatals, ElementsAre(expected));
        EXPECT_FALSE(bridge->isLoaded());
        // An unloaded bridge runs no entry module.
        RootView::rootViewWithBridge(bridge, str("main"), nullptr, nullptr);
        EXPECT_THAT(fatals, ElementsAre(expected));
    }
    // Nothing printed, because none of the bundles reached a console call.
    EXPECT_THAT(takeConsole(), IsEmpty());
}

TEST_F(BridgeTest, AnEntryModuleThatThrowsIsFatal) {
    auto url = writeBundle("main.jsbundle", "host.registerEntryModule('main', function () {\n  throw new Error('bad props');\n});");
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), nullptr);
    RootView::rootViewWithBridge(bridge, str("main"), nullptr, nullptr);
    EXPECT_THAT(fatals, ElementsAre("Error: bad props (" + url->absoluteString() + ":2)"));
}

// The entry module prints host.initialURL(). It is the launch URL if present. Otherwise it is the
// page of a user activity whose type is exactly the web-browsing type and whose URL is not null.
// In every other case it is null.
TEST_F(BridgeTest, HostInitialURLComesFromTheLaunchOptions) {
    auto launchURL = NSURL::URLWithString("tarnwick://open/item?id=7");
    auto pageURL = NSURL::URLWithString("https://tarnwick.example/page");
    // Builds the inner dictionary, keyed by the user-activity key, that holds one NSUserActivity.
    // The cases nest it under the activity-dictionary key.
    auto activities = [](std::string type, Ref<NSURL> url) {
        return NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsUserActivityKey, objc::make<NSUserActivity>(type, url)}});
    };
    struct Case {
        const char* what;
        Ref<NSDictionary> options;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no options", nullptr, "js: null"},
        {"empty options", NSDictionary::empty(), "js: null"},
        {"a launch URL", NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsURLKey, launchURL}}), "js: \"tarnwick://open/item?id=7\""},
        {"a web activity",
         NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsUserActivityDictionaryKey,
                                     activities(foundation::NSUserActivityTypeBrowsingWeb, pageURL)}}),
         "js: \"https://tarnwick.example/page\""},
        {"the URL before the activity",
         NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsURLKey, launchURL},
                                    {uikit::UIApplicationLaunchOptionsUserActivityDictionaryKey,
                                     activities(foundation::NSUserActivityTypeBrowsingWeb, pageURL)}}),
         "js: \"tarnwick://open/item?id=7\""},
        {"an activity of a resembling type",
         NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsUserActivityDictionaryKey,
                                     activities("NSUserActivityTypeBrowsingWebX", pageURL)}}),
         "js: null"},
        {"a web activity without a page", NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsUserActivityDictionaryKey,
                                                                      activities(foundation::NSUserActivityTypeBrowsingWeb, nullptr)}}),
         "js: null"},
    };
    auto url = writeBundle("main.jsbundle", "host.registerEntryModule('main', function () { console.log(JSON.stringify(host.initialURL())); });");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same options go to both the bridge and the root view. Each case builds a fresh
        // bridge, so no state carries between cases.
        auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), c.options);
        RootView::rootViewWithBridge(bridge, str("main"), nullptr, c.options);
        EXPECT_THAT(takeConsole(), ElementsAre(c.expected));
    }
}

// A listener's handle has remove(). A listener may remove itself or others while an event is being
// emitted, and removing twice is harmless.
TEST_F(BridgeTest, ListenersReceiveEventsUntilRemovedAndAnswerResults) {
    auto url = writeBundle("main.jsbundle", R"(
        host.addListener("ping", function (e) { console.log("first", e.n); return "one"; });
        var second = host.addListener("ping", function (e) { console.log("second", e.n); second.remove(); return { n: e.n }; });
        var third = host.addListener("ping", function () { console.log("third"); });
        host.addListener("drop", function () { third.remove(); third.remove(); });
    )");
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), nullptr);
    std::vector<std::string> counts;
    bridge->addListenerCountObserver([&](const std::string& event, std::size_t count) { counts.push_back(event + std::to_string(count)); });
    EXPECT_EQ(bridge->listenerCount("ping"), 3u);

    // There is one result per listener called, in registration order. The returned string becomes
    // an NSString; an object and undefined become null.
    auto results = bridge->emit("ping", NSDictionary::withEntries({{"n", NSNumber::numberWithInteger(1)}}));
    EXPECT_THAT(takeConsole(), ElementsAre("js: first 1", "js: second 1", "js: third"));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0]->isEqual(*str("one")));
    EXPECT_EQ(results[1], nullptr) << "an object is no answer: only strings and numbers are";
    EXPECT_EQ(results[2], nullptr);

    bridge->emit("drop", nullptr);
    // After "drop" removed the third listener, and the second removed itself, only the first is
    // left.
    results = bridge->emit("ping", NSDictionary::withEntries({{"n", NSNumber::numberWithInteger(2)}}));
    EXPECT_THAT(takeConsole(), ElementsAre("js: first 2"));
    EXPECT_EQ(results.size(), 1u);
    // An event with no listeners yields an empty result list.
    EXPECT_THAT(bridge->emit("nobody", nullptr), IsEmpty());
    EXPECT_EQ(bridge->listenerCount("ping"), 1u);

    // A reload drops the old context's listeners; the bundle adds its own anew.
    bridge->reload();
    EXPECT_THAT(counts, ElementsAre("ping2", "ping1", "drop0", "ping0", "ping1", "ping2", "ping3", "drop1"));
    EXPECT_THAT(fatals, IsEmpty());
}

// The first listener removes the later one during the same emit. The later one is skipped, not
// called.
TEST_F(BridgeTest, AListenerRemovedByAnEarlierOneInTheSamePassIsNotCalled) {
    auto url = writeBundle("main.jsbundle", R"(
        var later;
        host.addListener("e", function () { console.log("first"); later.remove(); });
        later = host.addListener("e", function () { console.log("later"); });
    )");
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), nullptr);
    bridge->emit("e", nullptr);
    EXPECT_THAT(takeConsole(), ElementsAre("js: first"));
}

// The throw is on the bundle's first line, hence ":1". The throwing listener's slot is null, and
// the next listener still runs and answers 5.
TEST_F(BridgeTest, AListenerThatThrowsIsFatalAndTheOthersStillRun) {
    auto url = writeBundle("main.jsbundle", R"(host.addListener("e", function () { throw new TypeError("nope"); });
host.addListener("e", function () { return 5; });)");
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), nullptr);
    auto results = bridge->emit("e", nullptr);
    EXPECT_THAT(fatals, ElementsAre("TypeError: nope (" + url->absoluteString() + ":1)"));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], nullptr);
    EXPECT_TRUE(results[1]->isEqual(*NSNumber::numberWithInteger(5)));
}

// The bridge observes the open-URL notification only while at least one "url" listener exists.
// Adding and removing that listener from the bundle is what starts and stops the observation.
TEST_F(BridgeTest, TheOpenURLNotificationIsObservedOnlyWhileAURLListenerExists) {
    auto url = writeBundle("main.jsbundle", R"(
        var subscription = null;
        host.addListener("start", function () {
            subscription = host.addListener("url", function (e) { console.log("url", JSON.stringify(e)); });
        });
        host.addListener("stop", function () { subscription.remove(); });
    )");
    auto center = foundation::NSNotificationCenter::defaultCenter();
    // Taken as a baseline, because other observers of the notification may already be registered.
    std::size_t observersBefore = center->observerCount(RuntimeOpenURLNotification);
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), nullptr);
    auto open = [](const char* text) { return LinkDispatcher::openURL(nullptr, NSURL::URLWithString(text), NSDictionary::empty()); };

    EXPECT_TRUE(open("tarnwick://before"));
    EXPECT_FALSE(bridge->observesOpenURL());

    bridge->emit("start", nullptr);
    EXPECT_TRUE(bridge->observesOpenURL());
    EXPECT_EQ(center->observerCount(RuntimeOpenURLNotification), observersBefore + 1);
    EXPECT_TRUE(open("tarnwick://during?x=1"));
    // A web-browsing user activity arrives at the same "url" listener, with the activity's page as
    // e.url.
    EXPECT_TRUE(LinkDispatcher::continueUserActivity(
        nullptr, objc::make<NSUserActivity>(foundation::NSUserActivityTypeBrowsingWeb, NSURL::URLWithString("https://tarnwick.example/a")),
        nullptr));
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: url {"url":"tarnwick://during?x=1"})", R"(js: url {"url":"https://tarnwick.example/a"})"));

    bridge->emit("stop", nullptr);
    EXPECT_FALSE(bridge->observesOpenURL());
    EXPECT_EQ(center->observerCount(RuntimeOpenURLNotification), observersBefore);
    EXPECT_TRUE(open("tarnwick://after"));
    EXPECT_THAT(takeConsole(), IsEmpty());

    // A listener that goes with a reload stops the observation too.
    bridge->emit("start", nullptr);
    // The subscription made by "start" belongs to the old context. The reload drops it, and the
    // observer count returns to the baseline.
    bridge->reload();
    EXPECT_FALSE(bridge->observesOpenURL());
    EXPECT_EQ(center->observerCount(RuntimeOpenURLNotification), observersBefore);
}

// Both texts contain quotes and script-like fragments. Each must print verbatim and host.evil must
// never run, through every path: entry-module props, initialURL, the url event, and an event
// dictionary whose key and value are the text.
TEST_F(BridgeTest, ValuesReachTheBundleAsValuesNeverAsSource) {
    const std::string evilURL = R"(x://a");host.evil();(")";
    const std::string evilText = R"(x://a\"); host.evil(); (\")";
    auto url = writeBundle("main.jsbundle", R"(
        host.evil = function () { console.log("EVIL"); };
        host.registerEntryModule("main", function (props) {
            console.log(props.payload);
            console.log(host.initialURL());
        });
        host.addListener("url", function (e) { console.log(e.url); });
        host.addListener("data", function (e) { console.log(e[Object.keys(e)[0]]); });
    )");
    auto options = NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsURLKey, NSURL::URLWithString(evilURL)}});
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), options);
    RootView::rootViewWithBridge(bridge, str("main"), NSDictionary::withEntries({{"payload", str(evilText)}}), options);
    // Checks that the text parses as a URL, so openURL below really delivers it.
    ASSERT_NE(NSURL::URLWithString(evilURL), nullptr);
    LinkDispatcher::openURL(nullptr, NSURL::URLWithString(evilURL), nullptr);
    bridge->emit("data", NSDictionary::withEntries({{evilText, str(evilText)}}));
    // The order is props.payload, initialURL, the url listener, then the data listener.
    EXPECT_THAT(takeConsole(), ElementsAre("js: " + evilText, "js: " + evilURL, "js: " + evilURL, "js: " + evilText));
}

TEST_F(BridgeTest, ExposedFunctionsTakeAndAnswerValuesAndRaiseCatchableErrors) {
    auto url = writeBundle("main.jsbundle", R"(
        host.registerEntryModule("main", function () {
            console.log(JSON.stringify(host.modules.Echo.echo("s", 2, 1.5, true, null, [1, undefined], { k: "v", f: function () {} })));
            console.log(JSON.stringify(host.modules.Echo.echo()));
            try { host.modules.Echo.fail(); } catch (e) { console.log("caught", e.message); }
        });
    )");
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), nullptr);
    std::vector<std::vector<objc::id>> calls;
    // The arguments arrive converted. In an array, undefined becomes NSNull, and the function
    // member of the object is dropped. The returned NSArray is converted back for the bundle.
    bridge->exposeFunction("Echo", "echo", [&](const std::vector<objc::id>& arguments) -> objc::id {
        calls.push_back(arguments);
        return NSArray::withObjects(arguments);
    });
    bridge->exposeFunction("Echo", "fail", [](const std::vector<objc::id>&) -> objc::id {
        objc::NSException::raise(objc::NSInvalidArgumentException, "Echo.fail: nothing to fail with");
    });
    auto view = RootView::rootViewWithBridge(bridge, str("main"), nullptr, nullptr);
    // The second line shows that echo() with no arguments passes an empty list and gets [] back.
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: ["s",2,1.5,true,null,[1,null],{"k":"v"}])", "js: []",
                                           "js: caught Echo.fail: nothing to fail with"));
    ASSERT_EQ(calls.size(), 2u);
    const auto& first = calls[0];
    ASSERT_EQ(first.size(), 7u);
    EXPECT_TRUE(first[0]->isEqual(*str("s")));
    // 2 arrives as an integer, 1.5 as a double and true as a boolean, so the kinds of number are
    // kept.
    EXPECT_TRUE(objc::cast<NSNumber>(first[1])->isInteger());
    EXPECT_EQ(objc::cast<NSNumber>(first[2])->doubleValue(), 1.5);
    EXPECT_TRUE(objc::cast<NSNumber>(first[3])->isBool());
    EXPECT_EQ(first[4], NSNull::null());
    EXPECT_TRUE(first[5]->isEqual(*NSArray::withObjects({NSNumber::numberWithInteger(1), NSNull::null()})));
    EXPECT_TRUE(first[6]->isEqual(*NSDictionary::withEntries({{"k", str("v")}})));

    // The functions stay through a reload.
    bridge->reload();
    // The view's entry module reruns: three lines and two more echo calls. fail records no call,
    // so the total is 4, not 5.
    EXPECT_EQ(takeConsole().size(), 3u);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_THAT(fatals, IsEmpty());
}

class NamedModules : public BridgeModules {
public:
    explicit NamedModules(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> moduleNames() const override { return names_; }

private:
    std::vector<std::string> names_;
};

// The hook set with setModuleSetup is called with the bridge at each set-up, before the bundle
// runs. That is why Setup.ready already exists at top level. What the hook returns supplies
// host.moduleNames().
TEST_F(BridgeTest, EachSetUpRunsTheModuleSetUpBeforeTheBundle) {
    auto url = writeBundle("main.jsbundle", "console.log(JSON.stringify(host.moduleNames()), host.modules.Setup.ready());");
    std::vector<Bridge*> setUps;
    Bridge::setModuleSetup([&](Bridge& bridge) {
        setUps.push_back(&bridge);
        bridge.exposeFunction("Setup", "ready", [](const std::vector<objc::id>&) -> objc::id { return NSString::with("yes"); });
        return std::make_shared<NamedModules>(std::vector<std::string>{"Zeta", "Alpha"});
    });
    auto bridge = Bridge::bridgeWithDelegate(delegateAnswering({url}), nullptr);
    bridge->reload();
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: ["Zeta","Alpha"] yes)", R"(js: ["Zeta","Alpha"] yes)"));
    // There are two calls, one for construction and one for the reload, both with the same bridge.
    EXPECT_EQ(setUps, std::vector<Bridge*>(2, bridge.get()));

    // Without a module set-up the bundle sees no modules.
    Bridge::setModuleSetup(nullptr);
    // With the hook cleared, moduleNames is empty and modules() is null.
    auto plain = Bridge::bridgeWithDelegate(delegateAnswering({writeBundle("plain.jsbundle", "console.log(JSON.stringify(host.moduleNames()));")}),
                                            nullptr);
    EXPECT_THAT(takeConsole(), ElementsAre("js: []"));
    EXPECT_EQ(plain->modules(), nullptr);
}

TEST_F(BridgeTest, TheReloadCommandReloadsEveryBridge) {
    auto first = Bridge::bridgeWithDelegate(delegateAnswering({writeBundle("one.jsbundle", "console.log('one');")}), nullptr);
    auto second = Bridge::bridgeWithDelegate(delegateAnswering({writeBundle("two.jsbundle", "console.log('two');")}), nullptr);
    // Discards both bundles' set-up output, so only the reload's lines are checked.
    takeConsole();
    auto command = uikit::reloadCommandHandler();
    ASSERT_TRUE(command);
    // Reloads the two bridges in the order they were made, as the console lines show.
    command();
    EXPECT_THAT(takeConsole(), ElementsAre("js: one", "js: two"));
}

// Arguments are joined with spaces. Strings print as they are, objects as JSON, and undefined and
// functions as "undefined". An embedded newline splits the output into two lines, and a call with
// no arguments prints an empty line.
TEST_F(BridgeTest, ConsolePrintsItsArgumentsOneLineEach) {
    Bridge::bridgeWithDelegate(delegateAnswering({writeBundle("main.jsbundle", R"(
        console.log("a", 1, { b: [true, null] }, undefined, function () {});
        console.warn("two\nlines");
        console.error();
    )")}),
                               nullptr);
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: a 1 {"b":[true,null]} undefined undefined)", "js: two", "js: lines", "js: "));
}

TEST_F(BridgeTest, ByDefaultTheConsolePrintsIntoTheCurrentTranscript) {
    std::ostringstream out;
    uikit::Transcript::Scope scope(std::make_shared<uikit::Transcript>(out));
    // Clearing the console output falls back to the Transcript in scope. Each line there ends with
    // a newline.
    setConsoleOutput(nullptr);
    Bridge::bridgeWithDelegate(delegateAnswering({writeBundle("main.jsbundle", "console.log('to the transcript');")}), nullptr);
    EXPECT_EQ(out.str(), "js: to the transcript\n");
}

}  // namespace
