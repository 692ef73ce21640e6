// The delegate wrapper: the forwarding rule, the dispatcher made with the delegate, the launch, and the
// root-view questions relayed to the hooks.

#include "RuntimeFixture.h"
#include "ScriptedSubscriber.h"

#include "modules/AppDelegateWrapper.h"
#include "modules/RootViewHook.h"
#include "modules/SubscriberRegistry.h"

#include "jsruntime/RootView.h"
#include "objc/NSException.h"
#include "objc/Send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using modules::AppDelegateWrapper;
using modules::SubscriberDispatcher;
using modules::SubscriberRegistry;
using objc::Ref;
using testing::ElementsAre;

namespace {

// Stands for the application's delegate: it answers the bundle's location and, like the shell, sends
// five events to its base.
class WrappedDelegate : public AppDelegateWrapper {
    OBJC_CLASS(WrappedDelegate)

    using AppDelegateWrapper::AppDelegateWrapper;

    // bundleURL returns this; it stays nil until a test sets it.
    Ref<foundation::NSURL> location;
    int bundleURLCalls = 0;

    Ref<foundation::NSURL> bundleURL() {
        ++bundleURLCalls;
        return location;
    }
    // Sent through objc::send, so every bridge question is also counted in bundleURLCalls.
    Ref<foundation::NSURL> sourceURLForBridge(Ref<jsruntime::Bridge>) { return objc::send(this, sel::bundleURL); }
    bool openURL(uikit::ApplicationRef app, Ref<foundation::NSURL> url, Ref<foundation::NSDictionary> options) {
        // This and the three methods below pass their arguments unchanged to the base through
        // sendSuper. Where the base answers, that answer is returned, so the caller gets whatever
        // the dispatcher decided.
        return objc::sendSuper(*this, WrappedDelegate::class_(), sel::application_openURL_options, app, url, options);
    }
    bool continueUserActivity(uikit::ApplicationRef app, Ref<foundation::NSUserActivity> activity, uikit::RestorationHandler handler) {
        return objc::sendSuper(*this, WrappedDelegate::class_(), sel::application_continueUserActivity_restorationHandler, app,
                               activity, handler);
    }
    void didRegister(uikit::ApplicationRef app, Ref<foundation::NSData> token) {
        objc::sendSuper(*this, WrappedDelegate::class_(), sel::application_didRegisterForRemoteNotificationsWithDeviceToken, app, token);
    }
    void didReceiveRemoteNotification(uikit::ApplicationRef app, Ref<foundation::NSDictionary> payload,
                                      uikit::FetchCompletionHandler handler) {
        objc::sendSuper(*this, WrappedDelegate::class_(), sel::application_didReceiveRemoteNotification_fetchCompletionHandler, app,
                        payload, handler);
    }
};

OBJC_IMPLEMENT_CLASS(WrappedDelegate, AppDelegateWrapper) {
    cls.addMethod(sel::bundleURL, &WrappedDelegate::bundleURL);
    cls.addMethod(sel::sourceURLForBridge, &WrappedDelegate::sourceURLForBridge);
    cls.addMethod(sel::application_openURL_options, &WrappedDelegate::openURL);
    cls.addMethod(sel::application_continueUserActivity_restorationHandler, &WrappedDelegate::continueUserActivity);
    cls.addMethod(sel::application_didRegisterForRemoteNotificationsWithDeviceToken, &WrappedDelegate::didRegister);
    cls.addMethod(sel::application_didReceiveRemoteNotification_fetchCompletionHandler,
                  &WrappedDelegate::didReceiveRemoteNotification);
}

// A hook whose answers a test sets, recording the questions.
class SettableHook : public modules::RootViewHook {
    OBJC_CLASS(SettableHook)
    std::shared_ptr<EventLog> log;
    // Each answer is nil until a test sets it, and a nil answer leaves the question to the
    // wrapper.
    Ref<uikit::UIView> view;
    Ref<foundation::NSURL> url;
    Ref<uikit::UIViewController> controller;

    Ref<uikit::UIView> rootView(Ref<SubscriberDispatcher>, Ref<foundation::NSString> module, Ref<foundation::NSDictionary>,
                                Ref<foundation::NSDictionary>) {
        // A nil module name is logged as "-", so the log still shows the question was asked.
        log->add("hook rootView " + (module ? module->str() : std::string("-")));
        return view;
    }
    Ref<foundation::NSURL> bundleURL(Ref<SubscriberDispatcher>) {
        log->add("hook bundleURL");
        return url;
    }
    Ref<uikit::UIViewController> rootViewController(Ref<SubscriberDispatcher>) {
        log->add("hook rootViewController");
        return controller;
    }
};
OBJC_IMPLEMENT_CLASS(SettableHook, modules::RootViewHook) {
    cls.addMethod(sel::rootViewWithDispatcher_moduleName_initialProperties_launchOptions, &SettableHook::rootView);
    cls.addMethod(sel::bundleURLWithDispatcher, &SettableHook::bundleURL);
    cls.addMethod(sel::rootViewControllerWithDispatcher, &SettableHook::rootViewController);
}

// Notes, when it receives the launch, whether the delegate's window is key and visible by then.
class LaunchProbe : public modules::AppDelegateSubscriber {
    OBJC_CLASS(LaunchProbe)
    std::shared_ptr<EventLog> log;
    // The window state is read at the moment this subscriber receives the launch. It returns
    // false, declining the launch.
    bool launch(uikit::ApplicationRef app, Ref<foundation::NSDictionary>) {
        auto delegate = objc::cast<AppDelegateWrapper>(app->delegate());
        // The cast gives null if the application's delegate is not an AppDelegateWrapper.
        // Short-circuiting keeps window() from being read on null or missing objects.
        bool shown = delegate && delegate->window() && delegate->window()->isKeyWindow() && !delegate->window()->isHidden();
        log->add(std::string("probe launch, window ") + (shown ? "key and visible" : "not shown"));
        return false;
    }
};
OBJC_IMPLEMENT_CLASS(LaunchProbe, modules::AppDelegateSubscriber) {
    cls.addMethod(sel::application_didFinishLaunchingWithOptions, &LaunchProbe::launch);
}

constexpr const char* kBundle = R"(
    host.registerEntryModule("main", function (props) { console.log("main", JSON.stringify(props)); });
)";

// Every subscriber and hook writes to the same log, so its entries show the order of events across
// objects.
class Wrapper : public RuntimeFixture {
protected:
    // Registration order is the order in which the dispatcher calls subscribers.
    Ref<ScriptedSubscriber> add(std::string name, std::vector<const objc::SelectorBase*> events) {
        auto subscriber = ScriptedSubscriber::make(std::move(name), std::move(events), log);
        registry->registerSubscriber(subscriber);
        return subscriber;
    }
    Ref<SettableHook> addHook() {
        auto hook = objc::make<SettableHook>();
        hook->log = log;
        registry->registerRootViewHook(hook);
        return hook;
    }
    // The wrapper gets the registry when it is constructed. Hooks registered after this point are
    // not seen, because the dispatcher copies them here.
    Ref<WrappedDelegate> makeDelegate() {
        auto delegate = objc::make<WrappedDelegate>(registry);
        delegate->setModuleName(foundation::NSString::with("main"));
        delegate->setInitialProperties(foundation::NSDictionary::empty());
        application->setDelegate(delegate);
        return delegate;
    }
    std::vector<std::string> entries() const { return log->entries(); }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<SubscriberRegistry> registry = std::make_shared<SubscriberRegistry>();
};

TEST_F(Wrapper, OffersWhatTheChainOrTheDispatcherImplementsAndNothingElse) {
    auto delegate = makeDelegate();
    // Every selector the dispatcher implements must be offered by the wrapper.
    for (const objc::SelectorBase* selector : dispatcherSelectors()) {
        EXPECT_TRUE(objc::responds(delegate, *selector)) << selector->name();
    }
    EXPECT_TRUE(objc::responds(delegate, sel::bundleURL));
    // Neither the delegate chain nor the dispatcher implements these selectors, so the wrapper
    // does not claim them.
    EXPECT_FALSE(objc::responds(delegate, sel::applicationDidReceiveMemoryWarning));
    EXPECT_FALSE(objc::responds(delegate, sel::application_openURL_sourceApplication_annotation));
    // A null selector is answered with false.
    EXPECT_FALSE(objc::send(delegate, sel::respondsToSelector, nullptr));
    // Forwarding targets the dispatcher even for a selector that responds reports as missing. The
    // send then reaches the dispatcher, as a later test shows.
    EXPECT_EQ(objc::send(delegate, sel::forwardingTargetForSelector, &sel::applicationDidReceiveMemoryWarning),
              delegate->subscriberDispatcher());
}

TEST_F(Wrapper, AnEventOnlyTheDispatcherImplementsReachesTheSubscribersInOrder) {
    // The bystander is registered only for another event and must stay silent. "one" is logged
    // before "two" because it was registered first.
    add("one", {&sel::applicationDidBecomeActive, &sel::applicationWillTerminate});
    add("bystander", {&sel::applicationWillResignActive});
    add("two", {&sel::applicationDidBecomeActive});
    auto delegate = makeDelegate();
    objc::send(delegate, sel::applicationDidBecomeActive, application);
    objc::send(delegate, sel::applicationWillTerminate, application);
    EXPECT_THAT(entries(), ElementsAre("one applicationDidBecomeActive:", "two applicationDidBecomeActive:",
                                       "one applicationWillTerminate:"));
}

TEST_F(Wrapper, DidEnterBackgroundReachesNoSubscriber) {
    add("one", {&sel::applicationDidEnterBackground});
    auto delegate = makeDelegate();
    // The base implements this event as an operation that does nothing, so it is answered there
    // and never forwarded: the registered subscriber sees nothing.
    EXPECT_TRUE(objc::responds(delegate, sel::applicationDidEnterBackground));
    objc::send(delegate, sel::applicationDidEnterBackground, application);
    EXPECT_TRUE(entries().empty());
}

TEST_F(Wrapper, AnOperationNeitherImplementsIsRejectedByTheDispatcher) {
    add("one", {&sel::applicationDidReceiveMemoryWarning});
    auto delegate = makeDelegate();
    try {
        // The forwarded send reaches the dispatcher, which raises unrecognized selector before any
        // subscriber is called.
        objc::send(delegate, sel::applicationDidReceiveMemoryWarning, application);
        FAIL() << "no exception";
    } catch (const objc::NSException& e) {
        EXPECT_EQ(e.name(), objc::NSInvalidArgumentException);
        EXPECT_THAT(e.reason(), testing::HasSubstr("-[SubscriberDispatcher applicationDidReceiveMemoryWarning:]: unrecognized selector"));
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(Wrapper, ACallToTheBaseReachesTheDispatcherWithTheSameArgumentsAndItsAnswerComesBack) {
    // "declines" keeps its default answer and is registered first. Setting only "accepts" to true
    // makes the overall answer true, and setting it back to false makes it false.
    auto declines = add("declines", {&sel::application_openURL_options, &sel::application_didRegisterForRemoteNotificationsWithDeviceToken,
                                     &sel::application_didReceiveRemoteNotification_fetchCompletionHandler});
    auto accepts = add("accepts", {&sel::application_openURL_options});
    accepts->boolAnswer = true;
    auto delegate = makeDelegate();

    auto url = foundation::NSURL::URLWithString("tw://signin/callback");
    EXPECT_TRUE(objc::send(delegate, sel::application_openURL_options, application, url, nullptr));
    ASSERT_TRUE(accepts->url);
    EXPECT_TRUE(accepts->url->isEqual(*url));
    accepts->boolAnswer = false;
    EXPECT_FALSE(objc::send(delegate, sel::application_openURL_options, application, url, nullptr));

    // The token must reach the subscriber equal to what was sent.
    auto token = foundation::NSData::withBytes({1, 2, 3});
    objc::send(delegate, sel::application_didRegisterForRemoteNotificationsWithDeviceToken, application, token);
    ASSERT_TRUE(declines->token);
    EXPECT_TRUE(declines->token->isEqual(*token));

    std::vector<uikit::UIBackgroundFetchResult> calls;
    objc::send(delegate, sel::application_didReceiveRemoteNotification_fetchCompletionHandler, application, nullptr,
               objc::makeBlock<void(uikit::UIBackgroundFetchResult)>([&](uikit::UIBackgroundFetchResult r) { calls.push_back(r); }));
    // The caller's completion block runs only when the subscriber calls the handler it received.
    // Calling that handler passes NewData through to the caller's block.
    EXPECT_TRUE(calls.empty());
    (*declines->fetchHandler)(uikit::UIBackgroundFetchResultNewData);
    EXPECT_THAT(calls, ElementsAre(uikit::UIBackgroundFetchResultNewData));

    // No subscriber handles continuation: false, and the restoration handler is never called.
    int restorations = 0;
    // No subscriber handles continuation, so the answer is false and the restoration block never
    // runs.
    EXPECT_FALSE(objc::send(delegate, sel::application_continueUserActivity_restorationHandler, application,
                            objc::make<foundation::NSUserActivity>("t", nullptr),
                            objc::makeBlock<void(Ref<foundation::NSArray>)>([&](Ref<foundation::NSArray>) { ++restorations; })));
    EXPECT_EQ(restorations, 0);
}

TEST_F(Wrapper, TheDispatcherCopiesTheHooksWhenTheDelegateIsMadeButReadsSubscribersAnew) {
    addHook();
    auto delegate = makeDelegate();
    addHook();
    add("late", {&sel::applicationDidBecomeActive});
    // Only the hook added before makeDelegate is counted, yet the subscriber added late still
    // receives the event.
    EXPECT_EQ(delegate->subscriberDispatcher()->rootViewHooks().size(), 1u);
    objc::send(delegate, sel::applicationDidBecomeActive, application);
    EXPECT_THAT(entries(), ElementsAre("late applicationDidBecomeActive:"));
}

TEST_F(Wrapper, LaunchWithoutHooksMakesTheRealRootViewAndThenOffersTheLaunch) {
    auto probe = objc::make<LaunchProbe>();
    probe->log = log;
    registry->registerSubscriber(probe);
    add("scripted", {&sel::application_didFinishLaunchingWithOptions});
    auto delegate = makeDelegate();
    delegate->location = writeBundle("main.jsbundle", kBundle);
    auto options = foundation::NSDictionary::withEntries({{"k", foundation::NSString::with("v")}});

    EXPECT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, options));

    // The probe saw a key, visible window, so the window and root view are in place before
    // subscribers receive the launch. Entries follow registration order.
    EXPECT_THAT(entries(), ElementsAre("probe launch, window key and visible", "scripted application:didFinishLaunchingWithOptions:"));
    auto controller = delegate->window()->rootViewController();
    ASSERT_TRUE(controller);
    // The exact class is compared, so without a hook the wrapper uses a plain UIViewController and
    // not a subclass.
    EXPECT_EQ(&controller->cls(), &uikit::UIViewController::class_());
    auto rootView = objc::cast<jsruntime::RootView>(controller->view());
    ASSERT_TRUE(rootView);
    EXPECT_EQ(rootView->moduleName()->str(), "main");
    EXPECT_EQ(delegate->bundleURLCalls, 1);
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: main {"concurrentRoot":false})"));
    EXPECT_TRUE(fatals.empty());
}

// With no subscribers at all, the launch still answers true.
TEST_F(Wrapper, LaunchAnswersTrueWhenNoSubscriberHandlesIt) {
    auto delegate = makeDelegate();
    delegate->location = writeBundle("main.jsbundle", kBundle);
    EXPECT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, nullptr));
}

TEST_F(Wrapper, HooksGiveTheFirstRootViewAndTheRootViewController) {
    auto hook = addHook();
    hook->view = objc::make<uikit::UIView>();
    hook->controller = objc::make<uikit::UIViewController>();
    auto delegate = makeDelegate();
    delegate->location = writeBundle("main.jsbundle", kBundle);

    EXPECT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, nullptr));
    EXPECT_EQ(delegate->window()->rootViewController(), hook->controller);
    EXPECT_EQ(hook->controller->view(), hook->view);
    // The hook is asked for the root view with module "main", then for the controller, and its
    // view becomes the controller's view.
    EXPECT_THAT(entries(), ElementsAre("hook rootView main", "hook rootViewController"));
    // No bridge yet, so nobody asked for the bundle.
    EXPECT_EQ(delegate->bundleURLCalls, 0);
    EXPECT_TRUE(takeConsole().empty());
}

TEST_F(Wrapper, TheHooksLocationComesBeforeTheDelegatesAndRecreationWithALocationReplacesIt) {
    auto hook = addHook();
    auto delegate = makeDelegate();
    delegate->location = writeBundle("main.jsbundle", kBundle);
    // The hook's location is set after the delegate is made. It is still read at launch, because
    // the configuration asks the hooks whenever it needs a location.
    hook->url = writeBundle("hooked.jsbundle", R"(host.registerEntryModule("main", function () { console.log("hooked"); });)");

    EXPECT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, nullptr));
    // The delegate's bundleURL was not asked, because the hook's bundle was the one that ran.
    EXPECT_EQ(delegate->bundleURLCalls, 0);
    EXPECT_THAT(takeConsole(), ElementsAre("js: hooked"));

    // Without the hook's answer the factory asks its location provider, the delegate's bundleURL.
    hook->url = nullptr;
    // With the hook answering nil, the factory falls through to the delegate's bundleURL, which
    // counts one call.
    EXPECT_EQ(delegate->rootViewFactory()->bundleURL(), delegate->location);
    EXPECT_EQ(delegate->bundleURLCalls, 1);
}

TEST_F(Wrapper, TheLocationProviderDoesNotKeepTheDelegate) {
    auto delegate = makeDelegate();
    delegate->location = writeBundle("main.jsbundle", kBundle);
    EXPECT_TRUE(objc::send(delegate, sel::application_didFinishLaunchingWithOptions, application, nullptr));
    auto configuration = delegate->rootViewFactory()->configuration();
    // Clearing the application's delegate removes that reference, so the test's Ref is the last
    // strong one.
    application->setDelegate(nullptr);
    objc::Weak<WrappedDelegate> weak = delegate;
    // The window's scene and the bridge hold the delegate weakly; the test holds the last reference.
    delegate.reset();
    ASSERT_TRUE(weak.expired());
    // With the delegate gone, both configuration blocks still answer, and both answers are nil.
    EXPECT_EQ(configuration->bundleURLBlock()(), nullptr);
    EXPECT_EQ(configuration->hookBundleURLBlock()(), nullptr);
}

}  // namespace
