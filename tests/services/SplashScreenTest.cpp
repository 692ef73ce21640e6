// The splash screen: shown at launch over the key window's root view controller, hidden from the main
// queue right after the launch, and never where it would cover or dismiss something else.

#include "foundation/DispatchQueue.h"
#include "modules/LegacyModuleRegistry.h"
#include "modules/LegacySubscriber.h"
#include "objc/Send.h"
#include "services/splashscreen/SplashScreenService.h"
#include "uikit/UIApplication.h"
#include "uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

using objc::Ref;
using services::SplashScreenService;

namespace {

// Each test gets its own application and legacy registry, with the splash service registered in
// that registry. launch() reaches the service through the LegacySubscriber over it.
class SplashScreen : public testing::Test {
protected:
    SplashScreen() {
        uikit::UIApplication::setSharedApplication(app);
        legacyModules->registerModule(splash, 0);
    }
    ~SplashScreen() override {
        // Runs any hide still queued while the shared application is set. Only then is the shared
        // application cleared.
        foundation::DispatchQueue::main().runUntilIdle();
        uikit::UIApplication::setSharedApplication(nullptr);
    }

    Ref<uikit::UIViewController> showWindow() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return root;
    }
    // Sends the launch callback through the LegacySubscriber, which passes it on to the registered
    // modules. The tests expect the answer to be false.
    bool launch() { return objc::send(legacy, sel::application_didFinishLaunchingWithOptions, app, nullptr); }

    Ref<uikit::UIApplication> app = objc::make<uikit::UIApplication>();
    Ref<uikit::UIWindow> window = objc::make<uikit::UIWindow>(uikit::CGRect{0, 0, 320, 480});
    Ref<uikit::UIViewController> root = objc::make<uikit::UIViewController>();
    Ref<SplashScreenService> splash = objc::make<SplashScreenService>();
    std::shared_ptr<modules::LegacyModuleRegistry> legacyModules = std::make_shared<modules::LegacyModuleRegistry>();
    Ref<modules::LegacySubscriber> legacy = objc::make<modules::LegacySubscriber>(legacyModules);
};

TEST_F(SplashScreen, HandlesTheLaunchAlone) {
    EXPECT_TRUE(objc::responds(splash, sel::application_didFinishLaunchingWithOptions));
    EXPECT_FALSE(objc::responds(splash, sel::applicationDidBecomeActive));
    // The process-wide legacy registry, not this fixture's. It must hold the shared splash service
    // exactly once.
    auto registered = modules::LegacyModuleRegistry::shared()->modules();
    EXPECT_EQ(std::count(registered.begin(), registered.end(), objc::id(SplashScreenService::shared())), 1);
}

TEST_F(SplashScreen, ShowsOverTheRootViewControllerUntilTheMainQueueRuns) {
    showWindow();
    // Shown during the launch call itself, with no queue run yet.
    EXPECT_FALSE(launch());
    ASSERT_TRUE(splash->isShowing());
    Ref<services::SplashScreenViewController> shown = splash->splashViewController();
    EXPECT_EQ(root->presentedViewController(), shown);
    EXPECT_TRUE(shown->view()->backgroundColor()->isEqual(*uikit::UIColor::whiteColor()));
    // Sized to the window: 320 by 480, from the window made in the fixture.
    EXPECT_EQ(shown->view()->frame().width, window->bounds().width);
    EXPECT_EQ(shown->view()->frame().height, window->bounds().height);

    // The hide runs from the main queue, so the splash stays on screen until the queue runs.
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_FALSE(splash->isShowing());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(SplashScreen, ShowsNothingWithoutAKeyWindowOrRootViewController) {
    EXPECT_FALSE(launch());
    EXPECT_FALSE(splash->isShowing());

    // A key window alone is not enough; without a root view controller nothing is shown.
    window->makeKeyAndVisible();  // no root view controller
    EXPECT_FALSE(launch());
    EXPECT_FALSE(splash->isShowing());
}

TEST_F(SplashScreen, NeverCoversOrDismissesAnotherPresentedController) {
    showWindow();
    auto other = objc::make<uikit::UIViewController>();
    // The root already presents something, so the splash must neither be presented over it nor
    // dismiss it later.
    root->presentViewController(other);
    launch();
    EXPECT_FALSE(splash->isShowing());
    EXPECT_EQ(root->presentedViewController(), other);
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), other);
}

TEST_F(SplashScreen, HidingLeavesAControllerPresentedSinceAlone) {
    showWindow();
    launch();
    ASSERT_TRUE(splash->isShowing());
    // Something else took the root's presentation before the hide ran.
    auto other = objc::make<uikit::UIViewController>();
    root->presentViewController(other);
    // Once another controller is presented on the root, the splash no longer counts as showing.
    // The queued hide then leaves the other controller in place.
    EXPECT_FALSE(splash->isShowing());
    foundation::DispatchQueue::main().runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), other);
}

}  // namespace
