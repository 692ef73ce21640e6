#pragma once

// The splash screen's view controller: a white view with the bounds of what it covers (by default
// the main screen's).

#include "uikit/CGRect.h"
#include "uikit/UIViewController.h"

namespace services {

class SplashScreenViewController : public uikit::UIViewController {
    OBJC_CLASS(SplashScreenViewController)

    SplashScreenViewController();
    explicit SplashScreenViewController(uikit::CGRect bounds);
};

}  // namespace services
