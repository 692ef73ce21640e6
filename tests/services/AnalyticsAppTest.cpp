// The analytics client's configuration: reading the configuration file once, its three failures and
// the second configure, the application identifier's form, and keeping credentials out of what the
// client holds, prints and logs.

#include "AnalyticsTestBundle.h"
#include "FreshContext.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "objc/NSException.h"
#include "services/analytics/AnalyticsApp.h"
#include "services/analytics/AnalyticsDelegateProxy.h"
#include "uikit/UIApplication.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

using analytics_test::AppPackage;
using analytics_test::Entries;
using analytics_test::goodConfiguration;
using analytics_test::kAPIKey;
using analytics_test::kAppID;
using analytics_test::string;
using objc::NSException;
using services::AnalyticsApp;
using services::AnalyticsOptions;
using testing::HasSubstr;
using testing::Not;

namespace {

// Each test in a host context of its own, where the default app is not configured yet.
class AnalyticsConfiguration : public testing::Test {
protected:
    // Clears the shared application after each test, since some tests install one.
    void TearDown() override { uikit::UIApplication::setSharedApplication(nullptr); }

    // The context is held in an optional so that a test can emplace a new one, giving each case a
    // host where the default app is not configured yet.
    std::optional<FreshContext> context{std::in_place};
};

TEST_F(AnalyticsConfiguration, KeepsTheIdentifiersAndNoCredential) {
    AppPackage package;
    auto entries = goodConfiguration();
    // An extra key with a credential-like value, to show that unknown keys are dropped rather than
    // kept.
    entries.emplace_back("SOME_OTHER_TOKEN", string("another-secret-4d1e"));
    package.writeConfiguration(entries);
    auto application = objc::make<uikit::UIApplication>();
    application->setDelegate(objc::make<objc::NSObject>());
    uikit::UIApplication::setSharedApplication(application);

    // Capture starts before configuring, so the configured line and any proxy lines are all
    // checked for credentials.
    testing::internal::CaptureStderr();
    AnalyticsApp::configureWithBundle(package.bundle());
    foundation::DispatchQueue::main().runUntilIdle();  // the proxy's installation logs too
    std::string log = testing::internal::GetCapturedStderr();

    auto app = AnalyticsApp::defaultApp();
    ASSERT_TRUE(app);
    const AnalyticsOptions& options = *app->options();
    EXPECT_EQ(options.googleAppID(), kAppID);
    EXPECT_EQ(options.gcmSenderID(), "123456789012");
    EXPECT_EQ(options.projectID(), "tests-project");
    EXPECT_EQ(options.bundleID(), "com.example.tests");
    EXPECT_TRUE(options.isAnalyticsCollectionEnabled());
    // hasAPIKey answers true although the key itself is not among the held entries.
    EXPECT_TRUE(options.hasAPIKey());

    // Only the known, non-secret keys are held; the credential and unknown keys are dropped.
    EXPECT_EQ(options.dictionary()->count(), 5u);
    EXPECT_EQ(options.dictionary()->objectForKey("API_KEY"), nullptr);
    EXPECT_EQ(options.dictionary()->objectForKey("SOME_OTHER_TOKEN"), nullptr);
    // Each printed form, and the captured log, must omit both the key and the extra token's value.
    for (const std::string& printed : {options.description(), options.dictionary()->description(), app->description(), log}) {
        EXPECT_THAT(printed, Not(HasSubstr(kAPIKey)));
        EXPECT_THAT(printed, Not(HasSubstr("another-secret-4d1e")));
    }
    EXPECT_THAT(options.description(), HasSubstr(kAppID));
    EXPECT_THAT(log, HasSubstr("Configured the default app."));
}

TEST_F(AnalyticsConfiguration, EachBadFileRaisesAfterItsLogLine) {
    // The expected log lines name the file but never quote its content.
    const std::string notADictionary = "The configuration file is not a dictionary: 'GoogleService-Info.plist'.";
    const std::string notValid =
        "The configuration file gives an application identifier that is not valid: 'GoogleService-Info.plist': ";
    struct Case {
        const char* what;
        std::function<void(const AppPackage&)> write;
        std::string logLine;
        std::string reason;
    };
    // Each case writes a different bad file into a fresh package. A folder with the file's name
    // counts as no file. Plain text, a broken property list and an array all fail as not a
    // dictionary and share one log line.
    const Case cases[] = {
        {"no file", [](const AppPackage&) {}, "Could not locate configuration file: 'GoogleService-Info.plist'.",
         "has no resource 'GoogleService-Info' of type 'plist'"},
        {"a folder of that name",
         [](const AppPackage& p) { std::filesystem::create_directories(p.folder().path() / "GoogleService-Info.plist"); },
         "Could not locate configuration file: 'GoogleService-Info.plist'.", "has no resource"},
        {"not a property list", [](const AppPackage& p) { p.writeConfigurationText("API_KEY = secret-api-key-7f3a9c\n"); },
         notADictionary, "is not a dictionary"},
        {"a broken property list",
         [](const AppPackage& p) { p.writeConfigurationText("<plist version=\"1.0\"><dict><key>API_KEY</key><string>secret-api-key-7f3a9c"); },
         notADictionary, "is not a dictionary"},
        {"an array",
         [](const AppPackage& p) {
             p.writeConfigurationText("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>secret-api-key-7f3a9c</string></array></plist>");
         },
         notADictionary, "is not a dictionary"},
        {"no application identifier",
         [](const AppPackage& p) { p.writeConfiguration(analytics_test::without(goodConfiguration(), "GOOGLE_APP_ID")); },
         notValid + "'GOOGLE_APP_ID' is missing.", "'GOOGLE_APP_ID' is missing"},
        {"an identifier that is not a string",
         [](const AppPackage& p) { p.writeConfiguration(analytics_test::with(goodConfiguration(), "GOOGLE_APP_ID", "<integer>1</integer>")); },
         notValid + "'GOOGLE_APP_ID' is not a string.", "'GOOGLE_APP_ID' is not a string"},
        // The credential put where the identifier belongs must not be echoed either.
        {"an identifier of another form",
         [](const AppPackage& p) { p.writeConfiguration(analytics_test::with(goodConfiguration(), "GOOGLE_APP_ID", string(kAPIKey))); },
         notValid + "'GOOGLE_APP_ID' does not have the form", "does not have the form"},
    };
    // context.emplace gives each case a fresh host, so an earlier case's default app cannot decide
    // the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context.emplace();
        AppPackage package;
        c.write(package);
        testing::internal::CaptureStderr();
        // ADD_FAILURE is reached only if configuring returns without raising.
        try {
            AnalyticsApp::configureWithBundle(package.bundle());
            ADD_FAILURE() << "no exception";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), services::AnalyticsConfigurationException);
            EXPECT_THAT(e.reason(), HasSubstr(c.reason));
            // The reason is checked along with the log, since the case that puts the key where the
            // identifier belongs must not echo it in either.
            EXPECT_THAT(e.reason(), Not(HasSubstr(kAPIKey)));
        }
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, HasSubstr(c.logLine));
        EXPECT_THAT(log, Not(HasSubstr(kAPIKey)));
        // A failed configure must leave no default app behind.
        EXPECT_EQ(AnalyticsApp::defaultApp(), nullptr);
    }
}

TEST_F(AnalyticsConfiguration, NoBundleCountsAsNoFile) {
    try {
        // A null bundle raises the same configuration exception as a missing file.
        AnalyticsApp::configureWithBundle(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), services::AnalyticsConfigurationException);
    }
}

TEST_F(AnalyticsConfiguration, ASecondConfigureRaisesAndKeepsTheFirst) {
    AppPackage package;
    package.writeConfiguration(goodConfiguration());
    AnalyticsApp::configureWithBundle(package.bundle());
    auto first = AnalyticsApp::defaultApp();
    ASSERT_TRUE(first);

    // A second package, even a sound one, is not read.
    AppPackage other;
    // The same entries with another project ID, so reading this package would show in projectID.
    other.writeConfiguration(analytics_test::with(goodConfiguration(), "PROJECT_ID", string("other")));
    try {
        AnalyticsApp::configureWithBundle(other.bundle());
        ADD_FAILURE() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), services::AnalyticsConfigurationException);
        EXPECT_EQ(e.reason(), "Default app has already been configured.");
    }
    // The first app object stays the default and keeps its original project ID.
    EXPECT_EQ(AnalyticsApp::defaultApp(), first);
    EXPECT_EQ(first->options()->projectID(), "tests-project");
}

TEST_F(AnalyticsConfiguration, AFailedConfigureHoldsNothingSoAFixedFileConfigures) {
    AppPackage package;
    package.writeConfigurationText("not a property list");
    // A failed read leaves nothing held, so the same package with a good file then configures.
    EXPECT_THROW(AnalyticsApp::configureWithBundle(package.bundle()), NSException);
    package.writeConfiguration(goodConfiguration());
    AnalyticsApp::configureWithBundle(package.bundle());
    EXPECT_TRUE(AnalyticsApp::defaultApp());
}

TEST_F(AnalyticsConfiguration, TheSampleAppPackagesFileIsAcceptedWithTheProxyOn) {
    // Reads the configuration shipped with the sample app in the source tree. A switchedOffBy
    // result of nullopt means nothing there turns the delegate proxy off.
    auto bundle = foundation::NSBundle::bundleWithPath(TARNWICK_SOURCE_DIR "/ios/app");
    ASSERT_TRUE(bundle);
    AnalyticsApp::configureWithBundle(bundle);
    auto app = AnalyticsApp::defaultApp();
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->options()->hasAPIKey());
    EXPECT_EQ(services::AnalyticsDelegateProxy::switchedOffBy(*bundle, *app->options()), std::nullopt);
}

TEST(AnalyticsApplicationIdentifier, HasTheDocumentedForm) {
    // The cases show the accepted form as colon-separated parts. These are a version from 1 to 9,
    // a project number of 1 to 20 digits, the literal "ios", and lowercase hex from 16 up to 64
    // digits, with 15 and 65 refused.
    const std::string hex16 = "0123456789abcdef";
    struct Case {
        std::string appID;
        bool valid;
    };
    const Case cases[] = {
        {"1:123456789012:ios:" + hex16, true},
        {"9:1:ios:" + hex16, true},
        {"1:12345678901234567890:ios:" + hex16 + hex16 + hex16 + hex16, true},  // the longest of each
        {"", false},
        {"1:123456789012:ios:" + hex16.substr(1), false},  // 15 digits
        {"1:123456789012:ios:" + hex16 + hex16 + hex16 + hex16 + "0", false},  // 65 digits
        {"1:123456789012:ios:0123456789ABCDEF", false},  // upper case
        {"1:123456789012:ios:0123456789abcdeg", false},
        {"0:123456789012:ios:" + hex16, false},
        {"10:123456789012:ios:" + hex16, false},
        {":123456789012:ios:" + hex16, false},
        {"1::ios:" + hex16, false},
        {"1:123456789012345678901:ios:" + hex16, false},  // 21 digits
        {"1:12345a:ios:" + hex16, false},
        {"1:123456789012:web:" + hex16, false},
        {"1:123456789012:IOS:" + hex16, false},
        {"1:123456789012:ios:" + hex16 + ":1", false},
        {"1:123456789012:ios", false},
        {" 1:123456789012:ios:" + hex16, false},
        {"1:123456789012:ios:" + hex16 + "\n", false},
    };
    // The whole string must match: surrounding whitespace, a trailing newline or an extra colon
    // field each make it invalid.
    for (const Case& c : cases) {
        EXPECT_EQ(AnalyticsOptions::isValidGoogleAppID(c.appID), c.valid) << "'" << c.appID << "'";
    }
}

TEST(AnalyticsCollectionSetting, OnlyANumberThatIsFalseTurnsItOff) {
    struct Case {
        const char* what;
        objc::id value;
        bool enabled;
    };
    const Case cases[] = {
        {"absent", nullptr, true},
        {"true", foundation::NSNumber::numberWithBool(true), true},
        {"false", foundation::NSNumber::numberWithBool(false), false},
        {"zero", foundation::NSNumber::numberWithInteger(0), false},
        {"a string", foundation::NSString::with("NO"), true},
    };
    for (const Case& c : cases) {
        // Each case builds options from a dictionary that holds only a valid identifier, plus the
        // setting when the case gives one.
        foundation::NSDictionary::Entries entries{{"GOOGLE_APP_ID", foundation::NSString::with(kAppID)}};
        // A null value leaves the key out entirely, which keeps collection on.
        if (c.value) entries.emplace("IS_ANALYTICS_ENABLED", c.value);
        auto options = AnalyticsOptions::fromDictionary(*foundation::NSDictionary::withEntries(entries));
        ASSERT_FALSE(options.isError()) << c.what;
        // Only an NSNumber that reads as false, whether boolean false or the integer 0, turns
        // collection off. The string "NO" leaves it on.
        EXPECT_EQ(options.value()->isAnalyticsCollectionEnabled(), c.enabled) << c.what;
        // No key entry is given, so hasAPIKey is false in every case.
        EXPECT_FALSE(options.value()->hasAPIKey());
    }
}

}  // namespace
