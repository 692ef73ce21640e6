// The runtime's application-delegate base: the launch, the overridable steps, the location provider,
// the root-view factory's order of asking, and root-view re-creation.

#include "RuntimeTestSupport.h"

#include "foundation/NSNumber.h"
#include "jsruntime/RootView.h"
#include "jsruntime/RootViewFactory.h"
#include "jsruntime/RuntimeAppDelegate.h"
#include "jsruntime/RuntimeFeatureFlags.h"
#include "objc/NSException.h"
#include "objc/Send.h"
#include "uikit/UIApplication.h"
#include "uikit/UIScreen.h"

#include <gmock/gmock.h>

// Answers bundleURL with a settable location and counts the questions.
class CountingRuntimeDelegate : public jsruntime::RuntimeAppDelegate {
    OBJC_CLASS(CountingRuntimeDelegate)

    objc::Ref<foundation::NSURL> location;
    // These counters let tests tell whether the shell was asked for its location, and by which
    // route.
    int bundleURLCalls = 0;
    int sourceURLCalls = 0;

    objc::Ref<foundation::NSURL> bundleURL() {
        ++bundleURLCalls;
        return location;
    }
    // Going through objc::send instead of a direct member call dispatches to whatever bundleURL
    // the object's class registered, so each call here also adds one to bundleURLCalls.
    objc::Ref<foundation::NSURL> sourceURLForBridge(objc::Ref<jsruntime::Bridge>) {
        ++sourceURLCalls;
        return objc::send(this, sel::bundleURL);
    }
};

// Overrides the two build steps and one architecture switch.
class CustomStepsDelegate : public CountingRuntimeDelegate {
    OBJC_CLASS(CustomStepsDelegate)

    objc::Ref<foundation::NSURL> hookLocation;
    // This controller is made when the delegate is constructed, and createRootViewController hands
    // back this same instance, so a test can compare pointers.
    objc::Ref<uikit::UIViewController> controller = objc::make<uikit::UIViewController>();

    objc::Ref<jsruntime::RootViewFactory> createRootViewFactory() {
        // sendSuper runs the base factory creation first. The hook block then goes on the
        // factory's configuration, and because it captures this, it reads hookLocation each time
        // it is called. Setting hookLocation later therefore changes the next answer, which the
        // reload step relies on.
        auto factory = objc::sendSuper(*this, CustomStepsDelegate::class_(), sel::createRootViewFactory);
        factory->configuration()->setHookBundleURLBlock([this] { return hookLocation; });
        return factory;
    }
    objc::Ref<uikit::UIViewController> createRootViewController() { return controller; }
    // Answering true makes the launch set the bridgeless feature flag, which the test checks
    // afterwards.
    bool bridgelessEnabled() { return true; }
};

// Without these registrations, objc::send would reach the base implementations, which raise for
// bundleURL and sourceURLForBridge.
OBJC_IMPLEMENT_CLASS(CountingRuntimeDelegate, jsruntime::RuntimeAppDelegate) {
    cls.addMethod(sel::bundleURL, &CountingRuntimeDelegate::bundleURL);
    cls.addMethod(sel::sourceURLForBridge, &CountingRuntimeDelegate::sourceURLForBridge);
}

OBJC_IMPLEMENT_CLASS(CustomStepsDelegate, CountingRuntimeDelegate) {
    cls.addMethod(sel::createRootViewFactory, &CustomStepsDelegate::createRootViewFactory);
    cls.addMethod(sel::createRootViewController, &CustomStepsDelegate::createRootViewController);
    cls.addMethod(sel::bridgelessEnabled, &CustomStepsDelegate::bridgelessEnabled);
}

namespace {

using namespace jsruntime;
using foundation::NSNumber;
using objc::Ref;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both modules print their props. "main" also prints host.initialURL(), which is the launch
// options' URL or null.
constexpr const char* kEntryBundle = R"(
    host.registerEntryModule("main", function (props) { console.log("main", JSON.stringify(props), host.initialURL()); });
    host.registerEntryModule("other", function (props) { console.log("other", JSON.stringify(props)); });
)";

class RuntimeAppDelegateTest : public RuntimeTest {
protected:
    // Sets the module to "main" and the initial properties to an empty dictionary, installs the
    // delegate on the application, then launches and expects true. Delegate must expose a public
    // location field.
    template <class Delegate>
    Ref<Delegate> launched(Ref<NSURL> location, Ref<NSDictionary> options = nullptr) {
        auto delegate = objc::make<Delegate>();
        delegate->location = std::move(location);
        delegate->setModuleName(NSString::with("main"));
        delegate->setInitialProperties(NSDictionary::empty());
        application->setDelegate(delegate);
        EXPECT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, options));
        return delegate;
    }
};

TEST_F(RuntimeAppDelegateTest, TheBaseQuestionsRaiseForASubclassToAnswer) {
    auto base = objc::make<RuntimeAppDelegate>();
    // Each question sent to the bare base must throw NSInternalInconsistencyException. ADD_FAILURE
    // runs only if the call returns normally.
    for (auto ask : std::vector<std::function<void()>>{[&] { objc::send(base, sel::bundleURL); },
                                                       [&] { objc::send(base, sel::sourceURLForBridge, nullptr); }}) {
        try {
            ask();
            ADD_FAILURE() << "no exception";
        } catch (const objc::NSException& error) {
            EXPECT_EQ(error.name(), objc::NSInternalInconsistencyException);
            EXPECT_THAT(error.reason(), ::testing::HasSubstr("must be implemented by a subclass"));
        }
    }
    // Entering the background is an operation of the base that does nothing.
    EXPECT_TRUE(objc::responds(base, sel::applicationDidEnterBackground));
    objc::send(base, sel::applicationDidEnterBackground, application);
}

TEST_F(RuntimeAppDelegateTest, LaunchBuildsTheRootViewAndAKeyVisibleWindow) {
    // All four flags are set to true before the launch. Afterwards current() equals the default,
    // which shows the launch replaces the flags instead of keeping earlier values.
    RuntimeFeatureFlags::set({true, true, true, true});
    auto options = NSDictionary::withEntries({{uikit::UIApplicationLaunchOptionsURLKey, NSURL::URLWithString("tarnwick://launch")}});
    auto delegate = launched<CountingRuntimeDelegate>(writeBundle("main.jsbundle", kEntryBundle), options);

    EXPECT_EQ(RuntimeFeatureFlags::current(), RuntimeFeatureFlags{});
    const auto& window = delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->bounds(), uikit::UIScreen::mainScreen()->bounds());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->windowScene()->delegate(), delegate);

    auto rootView = objc::cast<RootView>(window->rootViewController()->view());
    ASSERT_NE(rootView, nullptr);
    EXPECT_EQ(rootView->moduleName()->str(), "main");
    EXPECT_EQ(rootView->launchOptions(), options);
    EXPECT_EQ(rootView->backgroundColor() != nullptr, true);
    // The empty initial properties gain concurrentRoot:false, and initialURL comes from the
    // options' UIApplicationLaunchOptionsURLKey.
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: main {"concurrentRoot":false} tarnwick://launch)"));

    // The bridge asks the factory, never the application delegate; the factory asks the shell once.
    ASSERT_NE(delegate->rootViewFactory(), nullptr);
    EXPECT_EQ(rootView->bridge(), delegate->rootViewFactory()->bridge());
    EXPECT_EQ(rootView->bridge()->delegate(), delegate->rootViewFactory());
    // No sourceURLForBridge call and exactly one bundleURL call: the bridge asked the factory, and
    // the factory asked the delegate's bundleURL directly.
    EXPECT_EQ(delegate->sourceURLCalls, 0);
    EXPECT_EQ(delegate->bundleURLCalls, 1);
    EXPECT_THAT(fatals, IsEmpty());
}

TEST_F(RuntimeAppDelegateTest, OverriddenStepsAndAHookLocationKeepTheShellOut) {
    auto shellBundle = writeBundle("shell.jsbundle", "console.log('shell bundle');");
    auto hookBundle = writeBundle("hook.jsbundle", "console.log('hook bundle');");
    auto delegate = objc::make<CustomStepsDelegate>();
    delegate->location = shellBundle;
    delegate->hookLocation = hookBundle;
    delegate->setModuleName(NSString::with("main"));
    EXPECT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, nullptr));

    EXPECT_TRUE(RuntimeFeatureFlags::current().bridgeless);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->controller);
    EXPECT_NE(objc::cast<RootView>(delegate->controller->view()), nullptr);
    // The hook's location is used first, so the shell's bundleURL is never asked and the hook
    // bundle runs.
    EXPECT_EQ(delegate->bundleURLCalls, 0);
    EXPECT_EQ(takeConsole().front(), "js: hook bundle");

    // Once the hooks give nothing, the location provider asks the shell.
    delegate->hookLocation = nullptr;
    // A reload asks for the location again. With the hook now answering nil, it falls back to
    // bundleURL: one call, and the shell bundle runs.
    delegate->rootViewFactory()->bridge()->reload();
    EXPECT_EQ(delegate->bundleURLCalls, 1);
    EXPECT_EQ(takeConsole().front(), "js: shell bundle");
}

TEST_F(RuntimeAppDelegateTest, TheLocationProviderHoldsTheDelegateWithoutOwningIt) {
    auto location = writeBundle("main.jsbundle", "");
    auto delegate = objc::make<CountingRuntimeDelegate>();
    delegate->location = location;
    // The factory is created directly, without a launch, so no bridge is involved here.
    Ref<RootViewFactory> factory = objc::send(delegate, sel::createRootViewFactory);
    EXPECT_EQ(factory->bundleURL(), location);
    EXPECT_EQ(objc::send(factory, sel::sourceURLForBridge, nullptr), location);
    // Two calls, because both the factory's bundleURL and its sourceURLForBridge reach the
    // delegate's bundleURL once each.
    EXPECT_EQ(delegate->bundleURLCalls, 2);

    objc::Weak<CountingRuntimeDelegate> weak = delegate;
    // Dropping the test's Ref releases the last strong reference. weak.expired() then proves the
    // factory did not own the delegate, and the factory answers nil instead.
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(factory->bundleURL(), nullptr);
}

TEST_F(RuntimeAppDelegateTest, RecreationWithALocationReplacesTheProvider) {
    // Each bundle adds a marker line, so the console shows which bundle the bridge loaded.
    auto first = writeBundle("first.jsbundle", std::string(kEntryBundle) + "console.log('first');");
    auto second = writeBundle("second.jsbundle", std::string(kEntryBundle) + "console.log('second');");
    auto delegate = launched<CountingRuntimeDelegate>(first);
    takeConsole();
    const Ref<Bridge> bridge = delegate->rootViewFactory()->bridge();

    // The arguments are a new location, a nil module name, nil properties and nil options. The
    // module stays "main" and the same bridge is reused.
    Ref<uikit::UIView> view = objc::send(delegate, sel::recreateRootView, second, nullptr, nullptr, nullptr);
    auto rootView = objc::cast<RootView>(view);
    ASSERT_NE(rootView, nullptr);
    EXPECT_EQ(rootView->moduleName()->str(), "main");
    EXPECT_EQ(rootView->bridge(), bridge);
    EXPECT_TRUE(bridge->bundleURL()->isEqual(*second));
    // The bridge took the new bundle: the launch's view and the new one run on it.
    EXPECT_THAT(takeConsole(), ElementsAre("js: second", R"(js: main {"concurrentRoot":false} null)",
                                           R"(js: main {"concurrentRoot":false} null)"));

    int asked = delegate->bundleURLCalls;
    bridge->reload();
    // The count is unchanged: a new location replaced the provider, so the reload does not ask the
    // delegate and stays on the second bundle.
    EXPECT_EQ(delegate->bundleURLCalls, asked);
    EXPECT_TRUE(bridge->bundleURL()->isEqual(*second));
    EXPECT_THAT(fatals, IsEmpty());
}

TEST_F(RuntimeAppDelegateTest, RecreationWithoutALocationKeepsAskingTheShell) {
    auto delegate = launched<CountingRuntimeDelegate>(writeBundle("main.jsbundle", kEntryBundle));
    takeConsole();
    auto properties = NSDictionary::withEntries({{"mode", NSString::with("deferred")}});
    // With a nil location, the new module name and properties are stored on the delegate as well
    // as given to the view.
    Ref<uikit::UIView> view = objc::send(delegate, sel::recreateRootView, nullptr, NSString::with("other"), properties, nullptr);
    EXPECT_EQ(objc::cast<RootView>(view)->moduleName()->str(), "other");
    EXPECT_EQ(delegate->moduleName()->str(), "other");
    EXPECT_EQ(delegate->initialProperties(), properties);
    // The given properties are merged after concurrentRoot:false.
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: other {"concurrentRoot":false,"mode":"deferred"})"));

    int asked = delegate->bundleURLCalls;
    delegate->rootViewFactory()->bridge()->reload();
    // Without a new location, the provider is still the delegate, so the reload asks bundleURL
    // exactly once more.
    EXPECT_EQ(delegate->bundleURLCalls, asked + 1);
}

}  // namespace
