// The update component: its configuration in the app package, its controller, and its root-view hook
// with an inactive and an active controller.

#include "PackageFolder.h"
#include "LogCapture.h"

#include "services/UpdatesController.h"
#include "services/UpdatesRootViewHook.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSNumber.h"
#include "jsruntime/Bridge.h"
#include "jsruntime/ConsoleOutput.h"
#include "jsruntime/FatalError.h"
#include "jsruntime/PlaceholderRootView.h"
#include "jsruntime/RootView.h"
#include "jsruntime/RootViewFactory.h"
#include "modules/AppDelegateWrapper.h"
#include "modules/LegacySubscriber.h"
#include "objc/NSException.h"
#include "objc/Send.h"
#include "uikit/UIApplication.h"

#include <filesystem>
#include <functional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using foundation::DispatchQueue;
using objc::Ref;
using services::UpdatesConfiguration;
using services::UpdatesController;
using services_test::Entries;
using services_test::PackageFolder;
using services_test::string;
using State = UpdatesConfiguration::State;
using testing::HasSubstr;

namespace {

// The three keys a usable Updates.plist needs: Enabled true, a folder, and an asset path inside
// it.
Entries enabled(std::string folder = "updates", std::string asset = "app.jsbundle") {
    return {{"Enabled", "<true/>"}, {"LaunchAssetFolder", string(folder)}, {"LaunchAsset", string(asset)}};
}

// Records the start reports it is given.
class StartRecorder : public objc::NSObject {
    OBJC_CLASS(StartRecorder)

    std::vector<bool> reports;
    // Stays true only while every report arrived on the main thread; one report elsewhere makes it
    // false for good.
    bool onMain = true;

    void didStart(Ref<UpdatesController>, bool success) {
        reports.push_back(success);
        onMain = onMain && DispatchQueue::isMainThread();
    }
};

OBJC_IMPLEMENT_CLASS(StartRecorder, objc::NSObject) {
    // Registers the member under the delegate selector the controller reports through.
    cls.addMethod(sel::updatesController_didStartWithSuccess, &StartRecorder::didStart);
}

// An application delegate as the shell's, over its own registry: its bundle location is the shell's
// bundle in the test's package, and it counts how often it is asked.
class UpdatesTestAppDelegate : public modules::AppDelegateWrapper {
    OBJC_CLASS(UpdatesTestAppDelegate)

    explicit UpdatesTestAppDelegate(std::shared_ptr<modules::SubscriberRegistry> registry) : AppDelegateWrapper(std::move(registry)) {}

    Ref<foundation::NSURL> shellBundle;
    int bundleURLAsked = 0;

    // Counts every question, so a test can tell whether the shell's own bundle was ever consulted.
    Ref<foundation::NSURL> bundleURL() {
        ++bundleURLAsked;
        return shellBundle;
    }
    // Goes through objc::send instead of calling bundleURL directly, so every source question from
    // a bridge is counted too.
    Ref<foundation::NSURL> sourceURLForBridge(Ref<jsruntime::Bridge>) { return objc::send(this, sel::bundleURL); }
};

OBJC_IMPLEMENT_CLASS(UpdatesTestAppDelegate, modules::AppDelegateWrapper) {
    cls.addMethod(sel::bundleURL, &UpdatesTestAppDelegate::bundleURL);
    cls.addMethod(sel::sourceURLForBridge, &UpdatesTestAppDelegate::sourceURLForBridge);
}

// A runtime delegate without a window whose re-creation answers a plain view, for the hook's stop.
class WindowlessAppDelegate : public jsruntime::RuntimeAppDelegate {
    OBJC_CLASS(WindowlessAppDelegate)
    Ref<uikit::UIView> recreate(Ref<foundation::NSURL>, Ref<foundation::NSString>, Ref<foundation::NSDictionary>,
                                Ref<foundation::NSDictionary>) {
        // Answers a new plain view each time. This delegate never has a window of its own.
        return objc::make<uikit::UIView>();
    }
};

OBJC_IMPLEMENT_CLASS(WindowlessAppDelegate, jsruntime::RuntimeAppDelegate) {
    cls.addMethod(sel::recreateRootView, &WindowlessAppDelegate::recreate);
}

// An app package with an update configuration switched on, a launch asset and the shell's bundle; an
// application whose delegate carries the update hook alone, launched for the entry module "main" with
// empty initial properties.
class ActiveUpdates : public ::testing::Test {
protected:
    void SetUp() override {
        // Console output and fatal errors are captured for the test's checks. TearDown uninstalls
        // both.
        jsruntime::setConsoleOutput(&console);
        jsruntime::setFatalErrorHandler([this](const std::string& message) { fatals.push_back(message); });
        // The two bundles log different lines. The console therefore tells which one the bridge
        // loaded, and the launch asset also prints the properties it got.
        launchAsset = package.write("updates/app.jsbundle",
                                    "host.registerEntryModule('main', p => console.log('launch asset ' + JSON.stringify(p)));");
        auto shell = package.write("main.jsbundle", "host.registerEntryModule('main', p => console.log('shell bundle'));");
        package.writePlist("Updates.plist", enabled());

        auto registry = std::make_shared<modules::SubscriberRegistry>();
        registry->registerSubscriber(objc::make<modules::LegacySubscriber>(std::make_shared<modules::LegacyModuleRegistry>()));
        // The controller is made by the hook when it first needs it, not here, and is read from
        // this test's package.
        hook = objc::make<services::UpdatesRootViewHook>([this] { return objc::make<UpdatesController>(*package.bundle()); });
        registry->registerRootViewHook(hook);

        application = objc::make<uikit::UIApplication>();
        uikit::UIApplication::setSharedApplication(application);
        // The delegate has its own registry: the legacy subscriber and the updates hook are its
        // only parts.
        delegate = objc::make<UpdatesTestAppDelegate>(registry);
        // The shell's bundle location, answered by bundleURL. With a usable launch asset it must
        // never be asked for.
        delegate->shellBundle = foundation::NSURL::fileURLWithPath(shell.string());
        application->setDelegate(delegate);
        delegate->setModuleName(foundation::NSString::with("main"));
        delegate->setInitialProperties(foundation::NSDictionary::empty());
    }
    void TearDown() override {
        // Runs whatever is still queued before the shared application and the captured output are
        // removed.
        DispatchQueue::main().runUntilIdle();
        uikit::UIApplication::setSharedApplication(nullptr);
        jsruntime::setConsoleOutput(nullptr);
        jsruntime::setFatalErrorHandler(nullptr);
    }

    // The launch must be answered true.
    void launch() { ASSERT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, nullptr)); }

    PackageFolder package;
    std::filesystem::path launchAsset;
    std::ostringstream console;
    std::vector<std::string> fatals;
    Ref<services::UpdatesRootViewHook> hook;
    Ref<uikit::UIApplication> application;
    Ref<UpdatesTestAppDelegate> delegate;
};

}  // namespace

TEST(UpdatesConfigurationTest, IsUsableOnlyWhenPresentSwitchedOnCompleteAndInsideThePackage) {
    struct Case {
        const char* what;
        std::string file;  // the text of Updates.plist; empty: no file
        State state;
        std::string problem;  // a part of what is said
    };
    // Without a file the state is Missing and without Enabled it is Incomplete. A false Enabled is
    // SwitchedOff even with no other keys. Wrong types and paths outside are Malformed. A usable
    // case expects an empty problem, which HasSubstr always finds, so those rows check only the
    // state.
    const std::vector<Case> cases = {
        {"no file", "", State::Missing, "the app package has no Updates.plist"},
        {"usable", services_test::plist(enabled()), State::Usable, ""},
        {"nested paths", services_test::plist(enabled("updates/current", "assets/app.jsbundle")), State::Usable, ""},
        {"switched off", services_test::plist({{"Enabled", "<false/>"}}), State::SwitchedOff, "switches updates off"},
        {"not a property list", "{ not a plist", State::Malformed, "Updates.plist"},
        {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", State::Malformed, "Updates.plist"},
        {"no Enabled", services_test::plist({{"LaunchAssetFolder", string("u")}, {"LaunchAsset", string("a")}}),
         State::Incomplete, "Updates.plist has no Enabled"},
        {"Enabled not a boolean", services_test::plist({{"Enabled", string("yes")}}), State::Malformed, "Enabled is not a boolean"},
        {"Enabled a number", services_test::plist({{"Enabled", "<integer>1</integer>"}}), State::Malformed, "Enabled is not a boolean"},
        {"no folder", services_test::plist({{"Enabled", "<true/>"}, {"LaunchAsset", string("a")}}), State::Incomplete,
         "Updates.plist has no LaunchAssetFolder"},
        {"no asset", services_test::plist({{"Enabled", "<true/>"}, {"LaunchAssetFolder", string("u")}}), State::Incomplete,
         "Updates.plist has no LaunchAsset"},
        {"empty asset", services_test::plist(enabled("updates", "")), State::Malformed, "LaunchAsset is not a non-empty string"},
        {"asset not a string", services_test::plist({{"Enabled", "<true/>"}, {"LaunchAssetFolder", string("u")}, {"LaunchAsset", "<true/>"}}),
         State::Malformed, "LaunchAsset is not a non-empty string"},
        {"asset climbs out", services_test::plist(enabled("updates", "../main.jsbundle")), State::Malformed,
         "LaunchAsset '../main.jsbundle' lies outside its folder 'updates'"},
        {"asset climbs out and back", services_test::plist(enabled("updates", "../updates/app.jsbundle")), State::Malformed,
         "lies outside its folder"},
        {"asset absolute", services_test::plist(enabled("updates", "/etc/passwd")), State::Malformed, "lies outside its folder"},
        {"asset names a folder", services_test::plist(enabled("updates", "sub/")), State::Malformed, "lies outside its folder"},
        {"asset is the folder", services_test::plist(enabled("updates", ".")), State::Malformed, "lies outside its folder"},
        {"folder climbs out", services_test::plist(enabled("../elsewhere", "app.jsbundle")), State::Malformed,
         "LaunchAssetFolder '../elsewhere' lies outside the app package"},
        {"folder absolute", services_test::plist(enabled("/tmp", "app.jsbundle")), State::Malformed, "lies outside the app package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageFolder package;
        if (!c.file.empty()) package.write("Updates.plist", c.file);
        UpdatesConfiguration configuration = UpdatesConfiguration::fromBundle(*package.bundle());
        EXPECT_EQ(configuration.state(), c.state) << configuration.problem();
        EXPECT_THAT(configuration.problem(), HasSubstr(c.problem));
    }
}

// The checks look through symbolic links. An asset or folder that lands outside its bounds is
// refused, even if its name looks inside.
TEST(UpdatesConfigurationTest, RefusesSymbolicLinksThatLeadOutOfTheFolder) {
    struct Case {
        const char* what;
        std::string folder;
        std::string asset;
        State state;
    };
    // In the package: updates/ (the folder), updates2/ (a neighbour whose name starts alike), outside/.
    const std::vector<Case> cases = {
        {"asset links outside the package", "updates", "escape.jsbundle", State::Malformed},
        {"asset links to a neighbour folder", "updates", "neighbour.jsbundle", State::Malformed},
        {"asset links inside its folder", "updates", "inside.jsbundle", State::Usable},
        {"folder links outside the package", "linked", "app.jsbundle", State::Malformed},
    };
    // Every case builds all four links. Only the folder and asset its Updates.plist names decide
    // the outcome.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageFolder package;
        TempFolder outside;
        auto target = outside.write("evil.jsbundle", "host.registerEntryModule('main', () => {});");
        package.write("updates/app.jsbundle", "");
        auto neighbour = package.write("updates2/app.jsbundle", "");
        std::filesystem::create_symlink(target, package.path() / "updates/escape.jsbundle");
        std::filesystem::create_symlink(neighbour, package.path() / "updates/neighbour.jsbundle");
        // A relative target, resolved against the link's own folder: updates/app.jsbundle.
        std::filesystem::create_symlink("app.jsbundle", package.path() / "updates/inside.jsbundle");
        std::filesystem::create_directory_symlink(outside.path(), package.path() / "linked");
        package.writePlist("Updates.plist", enabled(c.folder, c.asset));
        EXPECT_EQ(UpdatesConfiguration::fromBundle(*package.bundle()).state(), c.state);
    }
}

TEST(UpdatesControllerTest, IsInactiveWithARefusedConfigurationAndSaysWhy) {
    struct Case {
        const char* what;
        std::string file;
        std::string line;
    };
    // An absent or switched-off configuration is logged as information ("I "). A refused one is
    // logged as an error ("E ") that carries the refusal's text. Exactly one line each time.
    const std::vector<Case> cases = {
        {"no file", "", "I Updates are off: the app package has no Updates.plist"},
        {"switched off", services_test::plist({{"Enabled", "<false/>"}}), "I Updates are off: Updates.plist switches updates off"},
        {"incomplete", services_test::plist({{"Enabled", "<true/>"}}),
         "E Updates are off, the configuration is refused: Updates.plist has no LaunchAssetFolder"},
        {"outside", services_test::plist(enabled("updates", "../x")),
         "E Updates are off, the configuration is refused: Updates.plist: LaunchAsset '../x' lies outside its folder 'updates'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageFolder package;
        if (!c.file.empty()) package.write("Updates.plist", c.file);
        LogCapture log;
        auto controller = objc::make<UpdatesController>(*package.bundle());
        EXPECT_FALSE(controller->isActive());
        EXPECT_THAT(log.lines(), testing::ElementsAre(c.line));

        auto recorder = objc::make<StartRecorder>();
        controller->setDelegate(recorder);
        // An inactive controller ignores start. Even after the queue runs, its delegate hears
        // nothing and no launch asset location is known.
        controller->start();
        DispatchQueue::main().runUntilIdle();
        EXPECT_TRUE(recorder->reports.empty());
        EXPECT_EQ(controller->launchAssetURL(), nullptr);
    }
}

TEST(UpdatesControllerTest, FailsToInitializeWhenTheFolderIsAFile) {
    PackageFolder package;
    package.write("updates", "a file, not a folder");
    package.writePlist("Updates.plist", enabled());
    LogCapture log;
    // The configuration itself is usable, but the folder path names a file. The controller is
    // inactive and logs an error.
    EXPECT_FALSE(objc::make<UpdatesController>(*package.bundle())->isActive());
    EXPECT_THAT(log.lines(), testing::ElementsAre(testing::StartsWith("E Updates are off: the launch asset folder ")));
}

TEST(UpdatesControllerTest, IsInactiveInADebugBuild) {
    PackageFolder package;
    package.write("updates/app.jsbundle", "// launch asset");
    package.writePlist("Updates.plist", enabled());
    // The same package with a release build gives an active controller. Only the build kind
    // differs in the case that follows.
    EXPECT_TRUE(objc::make<UpdatesController>(*package.bundle(), UpdatesController::Build::Release)->isActive());
    LogCapture log;
    auto controller = objc::make<UpdatesController>(*package.bundle(), UpdatesController::Build::Debug);
    EXPECT_FALSE(controller->isActive());
    // Logged as information, not as an error.
    EXPECT_THAT(log.lines(), testing::ElementsAre("I Updates are off: this is a debug build of the application"));
    auto recorder = objc::make<StartRecorder>();
    controller->setDelegate(recorder);
    controller->start();
    DispatchQueue::main().runUntilIdle();
    EXPECT_TRUE(recorder->reports.empty());
    EXPECT_EQ(controller->launchAssetURL(), nullptr);
}

TEST(UpdatesControllerTest, StartsOffTheMainThreadAndReportsOnTheMainQueue) {
    PackageFolder package;
    auto asset = package.write("updates/app.jsbundle", "// launch asset");
    package.writePlist("Updates.plist", enabled());
    auto controller = objc::make<UpdatesController>(*package.bundle());
    ASSERT_TRUE(controller->isActive());
    auto recorder = objc::make<StartRecorder>();
    controller->setDelegate(recorder);

    controller->start();
    // A start while one is running is folded into it: after the queue runs there is exactly one
    // report.
    controller->start();  // while it runs: one start, one report
    DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(recorder->reports, std::vector<bool>{true});
    EXPECT_TRUE(recorder->onMain);
    ASSERT_TRUE(controller->launchAssetURL());
    // Once the start succeeds, the location is the asset's file in the package.
    EXPECT_EQ(controller->launchAssetURL()->path(), asset.string());

    // Started again once done: it reports again.
    controller->start();
    DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(recorder->reports, (std::vector<bool>{true, true}));

    // The delegate is not owned.
    objc::Weak<StartRecorder> weak = recorder;
    recorder.reset();
    // The controller keeps no strong reference to its delegate. Starting with the delegate gone
    // must complete quietly when the queue runs.
    EXPECT_TRUE(weak.expired());
    controller->start();
    DispatchQueue::main().runUntilIdle();
}

// Downloaded content is checked at every read, on the file that was opened: whatever replaced the
// asset or a folder on its way since the start, a link is never followed.
TEST(UpdatesControllerTest, ReadsItsLaunchAssetWithoutFollowingLinksAndFallsBackToTheEmbeddedBundle) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const fs::path& package, const fs::path& outside)> swap;
        const char* text;  // what the bridge gets
        const char* refusal;  // the end of the logged reason, or null
    };
    // Each swap replaces the asset or its folder after a successful start. Any symbolic link, or a
    // folder where the file was, makes sourceFor load the package's main.jsbundle instead and log
    // why. A link is refused even when it points into the same folder.
    const Case cases[] = {
        {"unchanged", [](const fs::path&, const fs::path&) {}, "// launch asset", nullptr},
        {"asset swapped for a link outside",
         [](const fs::path& package, const fs::path& outside) {
             fs::remove(package / "updates/current/app.jsbundle");
             fs::create_symlink(outside / "evil.jsbundle", package / "updates/current/app.jsbundle");
         },
         "// embedded", "updates/current/app.jsbundle: a symbolic link"},
        {"asset swapped for a link inside its folder",
         [](const fs::path& package, const fs::path&) {
             fs::rename(package / "updates/current/app.jsbundle", package / "updates/current/real.jsbundle");
             fs::create_symlink("real.jsbundle", package / "updates/current/app.jsbundle");
         },
         "// embedded", "updates/current/app.jsbundle: a symbolic link"},
        {"folder swapped for a link",
         [](const fs::path& package, const fs::path& outside) {
             fs::remove_all(package / "updates/current");
             fs::create_directory_symlink(outside, package / "updates/current");
         },
         "// embedded", "updates/current: a symbolic link"},
        {"asset swapped for a folder",
         [](const fs::path& package, const fs::path&) {
             fs::remove(package / "updates/current/app.jsbundle");
             fs::create_directory(package / "updates/current/app.jsbundle");
         },
         "// embedded", "updates/current/app.jsbundle: a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageFolder package;
        TempFolder outside;
        outside.write("evil.jsbundle", "OUTSIDE");
        outside.write("app.jsbundle", "OUTSIDE");
        package.write("updates/current/app.jsbundle", "// launch asset");
        package.write("main.jsbundle", "// embedded");
        package.writePlist("Updates.plist", enabled("updates", "current/app.jsbundle"));
        // Started and run to completion first, so a launch asset location is known before the
        // files are swapped.
        auto controller = objc::make<UpdatesController>(*package.bundle());
        controller->start();
        DispatchQueue::main().runUntilIdle();
        Ref<foundation::NSURL> asset = controller->launchAssetURL();
        ASSERT_TRUE(asset);

        c.swap(package.path(), outside.path());
        LogCapture log;
        // The read happens after the swap, so what counts is the file as it is now, not as it was
        // at the start.
        auto source = controller->sourceFor(*asset);
        ASSERT_TRUE(source && !source->isError());
        EXPECT_EQ(source->value().text, c.text);
        if (c.refusal) {
            // On refusal, both the text and the location come from the embedded main.jsbundle.
            EXPECT_EQ(source->value().url->path(), (package.path() / "main.jsbundle").string());
            EXPECT_THAT(log.lines(), testing::ElementsAre(testing::AllOf(testing::StartsWith("E Updates: the launch asset is refused: "),
                                                                         HasSubstr(std::string(c.refusal) + "; loading the app package's main.jsbundle instead"))));
        } else {
            EXPECT_EQ(source->value().url->path(), asset->path());
        }
        // Any other location is not the controller's to read.
        EXPECT_FALSE(controller->sourceFor(*foundation::NSURL::fileURLWithPath((package.path() / "main.jsbundle").string())));
    }
}

TEST(UpdatesControllerTest, WithoutItsLaunchAssetReportsFailureAndHasNoLocation) {
    PackageFolder package;
    package.writePlist("Updates.plist", enabled());
    auto controller = objc::make<UpdatesController>(*package.bundle());
    // A missing folder is learned only by starting, and start reports false.
    ASSERT_TRUE(controller->isActive()) << "a missing folder is not a refused configuration";
    auto recorder = objc::make<StartRecorder>();
    controller->setDelegate(recorder);
    controller->start();
    DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(recorder->reports, std::vector<bool>{false});
    EXPECT_EQ(controller->launchAssetURL(), nullptr);
}

TEST(UpdatesRootViewHookTest, InactiveAnswersNothingAndMakesTheControllerOnce) {
    PackageFolder package;
    package.writePlist("Updates.plist", {{"Enabled", "<false/>"}});
    int made = 0;
    auto hook = objc::make<services::UpdatesRootViewHook>([&] {
        ++made;
        return objc::make<UpdatesController>(*package.bundle());
    });
    // The bundle question alone never makes the controller, even with no dispatcher.
    EXPECT_EQ(objc::send(hook, sel::bundleURLWithDispatcher, nullptr), nullptr);
    EXPECT_EQ(made, 0) << "the bundle location question makes no controller";

    auto dispatcher = objc::make<modules::SubscriberDispatcher>(std::make_shared<modules::SubscriberRegistry>());
    auto empty = foundation::NSDictionary::empty();
    // Asked twice with a switched-off configuration: the hook makes its controller on the first
    // question only, and both questions get no root view.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(objc::send(hook, sel::rootViewWithDispatcher_moduleName_initialProperties_launchOptions, dispatcher,
                             foundation::NSString::with("main"), empty, nullptr),
                  nullptr);
    }
    EXPECT_EQ(made, 1);
    // An inactive hook keeps no question, so every other question also gets null.
    EXPECT_FALSE(hook->keepsQuestion());
    EXPECT_EQ(objc::send(hook, sel::bundleURLWithDispatcher, dispatcher), nullptr);
    EXPECT_EQ(objc::send(hook, sel::rootViewControllerWithDispatcher, dispatcher), nullptr);
}

TEST_F(ActiveUpdates, ThePlaceholderStandsUntilTheStartThenTheRealRootViewForMain) {
    launch();
    const Ref<uikit::UIWindow>& window = delegate->window();
    ASSERT_TRUE(window);
    Ref<uikit::UIViewController> first = window->rootViewController();
    // Until the controller reports, the window shows a placeholder with no subviews, and no bridge
    // exists yet.
    ASSERT_TRUE(objc::cast<jsruntime::PlaceholderRootView>(first->view())) << "the first root view is the placeholder";
    EXPECT_TRUE(first->view()->subviews().empty());
    EXPECT_FALSE(delegate->rootViewFactory()->bridge()) << "no bundle runs before the start";
    // The hook holds the root-view question until the start report, and nothing has printed.
    EXPECT_TRUE(hook->keepsQuestion());
    EXPECT_EQ(console.str(), "");

    // Runs the controller's start report. The hook then builds the real root view and installs it.
    DispatchQueue::main().runUntilIdle();

    EXPECT_TRUE(fatals.empty()) << fatals.front();
    EXPECT_FALSE(hook->keepsQuestion());
    Ref<uikit::UIViewController> installed = window->rootViewController();
    ASSERT_TRUE(installed);
    EXPECT_NE(installed, first);
    // An exact class check: a plain UIViewController, not a subclass.
    EXPECT_EQ(&installed->cls(), &uikit::UIViewController::class_());
    auto rootView = objc::cast<jsruntime::RootView>(installed->view());
    ASSERT_TRUE(rootView);
    EXPECT_EQ(rootView->moduleName()->str(), "main");
    // The initial properties were empty. The real root view carries only concurrentRoot, set to
    // false, which is what the bundle printed.
    auto expectedProperties = foundation::NSDictionary::withEntries({{"concurrentRoot", foundation::NSNumber::numberWithBool(false)}});
    EXPECT_TRUE(rootView->properties()->isEqual(*expectedProperties)) << rootView->properties()->description();
    ASSERT_TRUE(rootView->backgroundColor());
    EXPECT_TRUE(rootView->backgroundColor()->isEqual(*uikit::UIColor::whiteColor()));
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());

    // The bundle came from the launch asset; the shell was never asked where its bundle lies.
    EXPECT_EQ(console.str(), "js: launch asset {\"concurrentRoot\":false}\n");
    ASSERT_TRUE(rootView->bridge()->bundleURL());
    EXPECT_EQ(rootView->bridge()->bundleURL()->path(), launchAsset.string());
    // The bridge's bundle is the launch asset, and the shell's bundleURL was never called. The
    // hook's own bundle question now answers the same file.
    EXPECT_EQ(delegate->bundleURLAsked, 0);
    EXPECT_EQ(objc::send(hook, sel::bundleURLWithDispatcher, nullptr)->path(), launchAsset.string());
}

TEST_F(ActiveUpdates, TheRealRootViewTakesThePlaceholdersBackgroundColour) {
    launch();
    auto red = uikit::UIColor::colorWithRed(1, 0, 0, 1);
    // Set on the placeholder after the launch but before the report runs. The real root view takes
    // whatever colour the placeholder has by then.
    delegate->window()->rootViewController()->view()->setBackgroundColor(red);
    DispatchQueue::main().runUntilIdle();
    auto rootView = objc::cast<jsruntime::RootView>(delegate->window()->rootViewController()->view());
    ASSERT_TRUE(rootView);
    EXPECT_TRUE(rootView->backgroundColor()->isEqual(*red));
}

TEST_F(ActiveUpdates, WithoutItsLaunchAssetTheShellsBundleIsLoaded) {
    // Removed before the launch, so the start reports failure. Root view creation then falls back
    // to the shell's bundle location, which is asked for at least once.
    std::filesystem::remove(launchAsset);
    launch();
    DispatchQueue::main().runUntilIdle();
    EXPECT_TRUE(fatals.empty()) << fatals.front();
    EXPECT_TRUE(objc::cast<jsruntime::RootView>(delegate->window()->rootViewController()->view()));
    EXPECT_EQ(console.str(), "js: shell bundle\n");
    EXPECT_GT(delegate->bundleURLAsked, 0);
}

TEST_F(ActiveUpdates, TheStartReportStopsWhenWhatItNeedsIsGone) {
    auto controllerOf = [&] { return hook->controller(); };
    auto expectStop = [&](const std::string& reason) {
        try {
            // The report is called directly, with the hook's own controller and success. Each
            // missing piece must raise NSInternalInconsistencyException with the exact reason.
            hook->updatesControllerDidStart(controllerOf(), true);
            ADD_FAILURE() << "no stop for: " << reason;
        } catch (const objc::NSException& e) {
            EXPECT_EQ(e.name(), objc::NSInternalInconsistencyException);
            EXPECT_EQ(e.reason(), reason);
        }
    };
    auto ask = [&](const Ref<modules::SubscriberDispatcher>& dispatcher) {
        // Each question must be answered with a non-null view, so the hook keeps a question for
        // the report that follows.
        ASSERT_TRUE(objc::send(hook, sel::rootViewWithDispatcher_moduleName_initialProperties_launchOptions, dispatcher,
                               foundation::NSString::with("main"), foundation::NSDictionary::empty(), nullptr));
    };

    // The dispatcher that asked is gone.
    auto dispatcher = objc::make<modules::SubscriberDispatcher>(std::make_shared<modules::SubscriberRegistry>());
    ask(dispatcher);
    // The hook does not keep the dispatcher alive, so resetting the test's reference loses it.
    dispatcher.reset();
    expectStop("The updates root-view hook lost the subscriber dispatcher that asked for the root view.");

    // The application delegate is not the runtime's.
    dispatcher = objc::make<modules::SubscriberDispatcher>(std::make_shared<modules::SubscriberRegistry>());
    // A delegate that is not a RuntimeAppDelegate. Its class name appears in the reason.
    application->setDelegate(objc::make<StartRecorder>());
    ask(dispatcher);
    expectStop("The application delegate (StartRecorder) does not derive from RuntimeAppDelegate, so the root view cannot be re-created.");

    // No key window and none on the delegate.
    application->setDelegate(objc::make<WindowlessAppDelegate>());
    ask(dispatcher);
    expectStop("Cannot find the current window.");

    // The controller's own reports, still queued, find nothing kept.
    DispatchQueue::main().runUntilIdle();
}
