// AppDelegate's launch: what reaches the base and the bundle, the analytics configuration that must
// succeed before anything else happens, and the subscribers' part of the launch.

#include "ShellFixture.h"

#include "jsruntime/Bridge.h"
#include "jsruntime/RootViewFactory.h"
#include "objc/NSException.h"
#include "objc/Send.h"
#include "services/analytics/AnalyticsApp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace shell_test;
using foundation::NSDictionary;
using foundation::NSString;
using foundation::NSURL;
using foundation::NSUserActivity;
using testing::ElementsAre;
using testing::IsEmpty;

// The entry module logs its props and the initial URL the host reports, so one console line shows
// what the bundle received; with no URL the line ends in "null".
constexpr const char* kBundle = R"(
    host.registerEntryModule("main", function (props) {
        console.log("main " + JSON.stringify(props) + " " + host.initialURL());
    });
)";

// Every test starts with a configuration file that the analytics client accepts; a case that needs
// another file overwrites or removes it.
class AppDelegateLaunch : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        configuration_ = std::make_unique<MainBundleConfiguration>();
        configuration_->write(plist(goodConfiguration()));
    }
    void TearDown() override {
        configuration_.reset();
        ShellTest::TearDown();
    }

    // Each call writes kBundle anew and builds a delegate that loads it.
    Ref<AppDelegate> makeLaunchDelegate() { return makeDelegate(appDelegateWithBundle(writeBundle(kBundle))); }

    // Returns the delegate's answer to the launch; options may be null, as in the first case
    // below.
    bool launch(const Ref<AppDelegate>& delegate, Ref<NSDictionary> options) {
        return objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, std::move(options));
    }

    // Logs, for a subscriber's launch, whether the window is key and visible and the analytics client
    // configured by then.
    std::function<void()> launchState(const Ref<AppDelegate>& delegate) {
        // The delegate is held weakly, so the closure stored on a subscriber does not keep it
        // alive; if it is gone by the time of the call, the line reads "window not shown".
        objc::Weak<AppDelegate> weak = delegate;
        return [this, weak] {
            auto d = weak.lock();
            // Shown means a window that is key and not hidden; the analytics part checks only
            // whether a default app exists.
            bool shown = d && d->window() && d->window()->isKeyWindow() && !d->window()->isHidden();
            log->add(std::string(shown ? "  window key and visible" : "  window not shown") +
                     (services::AnalyticsApp::defaultApp() ? ", analytics configured" : ", analytics not configured"));
        };
    }

    std::unique_ptr<MainBundleConfiguration> configuration_;
};

// For each shape of options the bundle must see the matching initial URL: none for null or empty
// options, the URL under the URL key, and the page of a web-browsing activity. freshContext()
// gives each case a context of its own.
TEST_F(AppDelegateLaunch, TheBaseAndTheBundleGetTheOptionsReceived) {
    auto launchURL = NSURL::URLWithString("tarnwick://item/42?from=mail");
    auto page = NSURL::URLWithString("https://tarnwick.example/share/7");
    auto activity = objc::make<NSUserActivity>(foundation::NSUserActivityTypeBrowsingWeb, page);
    struct Case {
        const char* name;
        Ref<NSDictionary> options;
        const char* initialURL;
    } cases[] = {
        {"no options", nullptr, "null"},
        {"empty options", NSDictionary::withEntries({}), "null"},
        {"a URL", NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsURLKey, launchURL}}), "tarnwick://item/42?from=mail"},
        {"a web-browsing activity",
         NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsUserActivityDictionaryKey,
                                     NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsUserActivityTypeKey,
                                                                 NSString::with(foundation::NSUserActivityTypeBrowsingWeb)},
                                                                {uikit::UIApplicationLaunchOptionsUserActivityKey, activity}})}}),
         "https://tarnwick.example/share/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshContext();
        auto delegate = makeLaunchDelegate();
        // Counted before the launch, so the check below finds exactly one new dispatcher call,
        // however many earlier calls the context holds.
        auto calls = dispatcherCalls().size();

        EXPECT_TRUE(launch(delegate, c.options));

        EXPECT_TRUE(fatals.empty()) << fatals.front();
        ASSERT_TRUE(delegate->moduleName());
        EXPECT_EQ(delegate->moduleName()->str(), "main");
        // The initial properties stay an empty dictionary, yet the props the bundle logs still
        // carry concurrentRoot false.
        EXPECT_EQ(delegate->initialProperties(), NSDictionary::empty());
        EXPECT_THAT(takeConsole(), ElementsAre(std::string("js: main {\"concurrentRoot\":false} ") + c.initialURL));
        // The very object received, to the runtime's bridge and, through the delegate wrapper, to the
        // dispatcher's launch.
        ASSERT_TRUE(delegate->rootViewFactory() && delegate->rootViewFactory()->bridge());
        // Compared with the reference that was received, a null one included in the first case.
        EXPECT_EQ(delegate->rootViewFactory()->bridge()->launchOptions(), c.options);
        auto all = dispatcherCalls();
        ASSERT_EQ(all.size(), calls + 1);
        EXPECT_EQ(all.back().selector, sel::application_didFinishLaunchingWithOptions.name());
        EXPECT_EQ(all.back().arguments, (std::vector<const void*>{identity(application), identity(c.options)}));
        ASSERT_TRUE(delegate->window());
        EXPECT_TRUE(delegate->window()->isKeyWindow());
    }
}

// Each case writes or removes the configuration file, then expects the launch to throw and to
// leave every piece of launch state untouched.
TEST_F(AppDelegateLaunch, AConfigurationTheClientCannotUseEndsTheLaunchBeforeAnythingElse) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file at all
    } cases[] = {
        {"missing", std::nullopt},
        {"not a property list", std::string("GOOGLE_APP_ID = 1:123456789012:ios:0123456789abcdef\n")},
        {"an array", std::string("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array><string>x</string></array></plist>\n")},
        {"empty", std::string()},
        {"application identifier rejected", plist(with(goodConfiguration(), "GOOGLE_APP_ID", string("1:12:android:0123456789abcdef")))},
        {"application identifier missing", plist({{"BUNDLE_ID", string(kBundleID)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshContext();
        if (c.file) configuration_->write(*c.file);
        else configuration_->remove();
        // The log is cleared before the subscriber is added, so any entry seen later came from
        // this launch.
        log->clear();
        auto subscriber = addSubscriber(std::string("launch.") + c.name, {&sel::application_didFinishLaunchingWithOptions});
        auto delegate = makeLaunchDelegate();
        auto options = NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsURLKey, NSURL::URLWithString("tarnwick://x")}});

        try {
            launch(delegate, options);
            // Reached only if the launch returns normally, which counts as a failure; an exception
            // of another type is not caught here.
            ADD_FAILURE() << "the launch returned";
        } catch (const objc::NSException& e) {
            EXPECT_EQ(e.name(), services::AnalyticsConfigurationException);
        }

        // Nothing was built: no module name, properties, window or root view factory, no window on
        // the application and no default analytics app.
        EXPECT_EQ(delegate->moduleName(), nullptr);
        EXPECT_EQ(delegate->initialProperties(), nullptr);
        EXPECT_EQ(delegate->window(), nullptr);
        EXPECT_EQ(delegate->rootViewFactory(), nullptr);
        EXPECT_THAT(application->windows(), IsEmpty());
        EXPECT_THAT(entries(), IsEmpty());  // neither the dispatcher nor a subscriber had the launch
        EXPECT_THAT(takeConsole(), IsEmpty());
        EXPECT_EQ(services::AnalyticsApp::defaultApp(), nullptr);
    }
}

// The delegate is made before the subscribers are added, yet they still get the launch. Each logs,
// during its call, what launchState sees, so the log proves the window was key and visible and
// analytics configured before the first subscriber ran.
TEST_F(AppDelegateLaunch, EverySubscriberThatHandlesItHasTheLaunchInOrderOnceTheWindowIsShown) {
    auto delegate = makeLaunchDelegate();
    auto first = addSubscriber("first", {&sel::application_didFinishLaunchingWithOptions});
    addSubscriber("bystander", {&sel::applicationDidBecomeActive});
    auto second = addSubscriber("second", {&sel::application_didFinishLaunchingWithOptions});
    // One closure is shared by both subscribers, so their log lines are comparable.
    first->onCall = second->onCall = launchState(delegate);
    auto options = NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsURLKey, NSURL::URLWithString("tarnwick://a")}});

    // Both answer false, and the launch still answers true.
    EXPECT_TRUE(launch(delegate, options));

    EXPECT_THAT(entries(), ElementsAre("dispatcher application:didFinishLaunchingWithOptions:",
                                       "first application:didFinishLaunchingWithOptions:",
                                       "  window key and visible, analytics configured",
                                       "second application:didFinishLaunchingWithOptions:",
                                       "  window key and visible, analytics configured"));
    // Each has a dictionary with the same entries.
    for (const auto& subscriber : {first, second}) {
        ASSERT_TRUE(subscriber->launchOptions);
        // The options are checked with isEqual, not by identity as the dispatcher's are in the
        // first test.
        EXPECT_TRUE(subscriber->launchOptions->isEqual(*options));
    }
}

// The launch answers true for every mix of answers; the entry count is the dispatcher's line plus
// one per handling subscriber, so "all answer false" gives 4.
TEST_F(AppDelegateLaunch, AnswersTrueWhateverTheSubscribersAnswer) {
    struct Case {
        const char* name;
        std::vector<bool> answers;  // one handling subscriber for each
    } cases[] = {
        {"none handles it", {}},
        {"one answers false", {false}},
        {"all answer false", {false, false, false}},
        {"one answers true", {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshContext();
        // A new registry for each case keeps earlier cases' subscribers out of the count.
        registry = std::make_shared<modules::SubscriberRegistry>();
        for (bool answer : c.answers) {
            addSubscriber(c.name, {&sel::application_didFinishLaunchingWithOptions})->boolAnswer = answer;
        }
        log->clear();
        EXPECT_TRUE(launch(makeLaunchDelegate(), nullptr));
        EXPECT_EQ(entries().size(), 1 + c.answers.size());
    }
}

// The one subscriber handles only the did-finish event, so the log holds only the dispatcher's
// line, and the true answer comes without any subscriber.
TEST_F(AppDelegateLaunch, WillFinishLaunchingIsAnsweredTrueWhenNoSubscriberHandlesIt) {
    addSubscriber("other", {&sel::application_didFinishLaunchingWithOptions});
    auto delegate = makeLaunchDelegate();
    ASSERT_TRUE(objc::responds(delegate, sel::application_willFinishLaunchingWithOptions));
    EXPECT_TRUE(objc::send(delegate, sel::application_willFinishLaunchingWithOptions, application, nullptr));
    EXPECT_THAT(entries(), ElementsAre("dispatcher application:willFinishLaunchingWithOptions:"));
    // It configures nothing: that is the launch handler's.
    EXPECT_EQ(services::AnalyticsApp::defaultApp(), nullptr);
    // No module name is set either.
    EXPECT_EQ(delegate->moduleName(), nullptr);
}

}  // namespace
