#pragma once

// The splash-screen service: a legacy singleton module that, at launch, presents its splash screen
// (the window's size) over the key window's root view controller, and hides it on the main queue
// right after the launch event: the run loop drains the main queue before it delivers the next event,
// so the splash covers the launch and is gone before the application becomes active. It shows nothing when there is no
// key window or root view controller, or when that controller already presents one. Hiding dismisses
// the splash only while the controller it covers still presents it (a root view controller installed
// since, by the update component say, has no splash to dismiss).
//
// The launch answer is false: the splash handles nothing that the answer is about. Main thread only.

#include "SplashScreenViewController.h"

#include "uikit/UIApplicationDelegate.h"

namespace services {

using objc::Ref;
using uikit::ApplicationRef;

class SplashScreenService : public objc::NSObject {
    OBJC_CLASS(SplashScreenService)

    // The process's instance, registered with the legacy-module registry at load time.
    static const Ref<SplashScreenService>& shared();

    bool didFinishLaunching(ApplicationRef application, Ref<uikit::NSDictionary> launchOptions);

    // Shows the splash, with `bounds`, over `controller` (which must present nothing yet); answers
    // whether it did.
    bool showOver(const Ref<uikit::UIViewController>& controller, uikit::CGRect bounds);
    // Hides the splash if it still shows; safe to call when nothing shows.
    void hide();

    bool isShowing() const;
    // The splash controller while it shows, else null.
    Ref<SplashScreenViewController> splashViewController() const;

private:
    objc::Weak<uikit::UIViewController> presenter_;
    Ref<SplashScreenViewController> splash_;
};

}  // namespace services
