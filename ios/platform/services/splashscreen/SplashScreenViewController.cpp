/*
 * Builds the splash controller's view: a white view sized to the given bounds, or to the main
 * screen's bounds when no bounds are given.
 */
#include "SplashScreenViewController.h"

#include "uikit/UIScreen.h"

namespace services {

OBJC_IMPLEMENT_CLASS(SplashScreenViewController, uikit::UIViewController) {}

SplashScreenViewController::SplashScreenViewController()
    : SplashScreenViewController(uikit::UIScreen::mainScreen()->bounds()) {}

SplashScreenViewController::SplashScreenViewController(uikit::CGRect bounds) {
    auto view = objc::make<uikit::UIView>(bounds);
    view->setBackgroundColor(uikit::UIColor::whiteColor());
    setView(std::move(view));
}

}  // namespace services
