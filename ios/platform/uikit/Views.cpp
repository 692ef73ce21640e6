// UIResponder, UIColor, UIView, UIViewController, UIScreen, UIWindowScene, UIWindow and
// UNUserNotificationCenter.

#include "UIApplication.h"
#include "UIApplicationDelegate.h"
#include "UIColor.h"
#include "UIScreen.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "UNUserNotificationCenter.h"

#include <cstdio>
#include "objc/Immortal.h"

namespace uikit {

// Registers each class with its superclass; the empty bodies add no selectors.
OBJC_IMPLEMENT_CLASS(UIResponder, objc::NSObject) {}
OBJC_IMPLEMENT_CLASS(UIColor, objc::NSObject) {}
OBJC_IMPLEMENT_CLASS(UIView, UIResponder) {}
OBJC_IMPLEMENT_CLASS(UIViewController, UIResponder) {}
OBJC_IMPLEMENT_CLASS(UIScreen, objc::NSObject) {}
OBJC_IMPLEMENT_CLASS(UIWindowScene, UIResponder) {}
OBJC_IMPLEMENT_CLASS(UIWindow, UIView) {}
OBJC_IMPLEMENT_CLASS(UNUserNotificationCenter, objc::NSObject) {}
OBJC_IMPLEMENT_CLASS(UIApplicationShortcutItem, objc::NSObject) {}

// Goes through colorWithRed, so white is (1, 1, 1, 1) and isEqual to any colour built with those
// values.
Ref<UIColor> UIColor::whiteColor() { return colorWithRed(1, 1, 1, 1); }

Ref<UIColor> UIColor::colorWithRed(double red, double green, double blue, double alpha) {
    return objc::make<UIColor>(red, green, blue, alpha);
}

std::string UIColor::description() const {
    char text[96];
    // snprintf truncates to the 96-byte buffer rather than overrunning it, and %g prints white as
    // "UIColor(1 1 1 1)".
    std::snprintf(text, sizeof text, "UIColor(%g %g %g %g)", red_, green_, blue_, alpha_);
    return text;
}

bool UIColor::isEqual(const NSObject& other) const {
    auto* color = dynamic_cast<const UIColor*>(&other);
    // A non-UIColor fails the cast and gives false; components compare exactly, so 0.1 + 0.2 and
    // 0.3 count as different.
    return color && color->red_ == red_ && color->green_ == green_ && color->blue_ == blue_ && color->alpha_ == alpha_;
}

const Ref<UIView>& UIViewController::view() {
    // Made on first access at the main screen's bounds, 390 by 844 points, and returned unchanged
    // on later calls.
    if (!view_) view_ = objc::make<UIView>(UIScreen::mainScreen()->bounds());
    return view_;
}

const Ref<UIScreen>& UIScreen::mainScreen() {
    static objc::Immortal<Ref<UIScreen>> screen(objc::make<UIScreen>());
    return *screen;
}

UIWindow::UIWindow() : UIWindow(CGRect{}) {}

// Each window makes its own scene here, so no two windows share one.
UIWindow::UIWindow(CGRect frame) : UIView(frame), scene_(objc::make<UIWindowScene>()) {}

void UIWindow::makeKeyAndVisible() {
    hidden_ = false;
    // The window is shown even with no shared application, but it is then neither registered nor
    // key.
    if (auto application = UIApplication::sharedApplication()) application->makeKey(self<UIWindow>());
}

bool UIWindow::isKeyWindow() const {
    auto application = UIApplication::sharedApplication();
    // False when there is no shared application, and false once another window has been made key.
    return application && application->keyWindow().get() == this;
}

const Ref<UNUserNotificationCenter>& UNUserNotificationCenter::currentNotificationCenter() {
    // One centre for the process; its delegate sits behind mutex_, so it can be read and set from
    // any thread.
    static objc::Immortal<Ref<UNUserNotificationCenter>> center(objc::make<UNUserNotificationCenter>());
    return *center;
}

objc::id UNUserNotificationCenter::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void UNUserNotificationCenter::setDelegate(const objc::id& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

}  // namespace uikit
