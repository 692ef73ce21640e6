#pragma once

// A window: bounds, a root view controller, key and visible, and its scene, whose delegate can be set.
// Making a window key and visible makes it the application's key window.

#include "UIViewController.h"

namespace uikit {

class UIWindowScene : public UIResponder {
    OBJC_CLASS(UIWindowScene)

    // The scene's delegate, held without owning it.
    objc::id delegate() const { return delegate_.lock(); }
    void setDelegate(const objc::id& delegate) { delegate_ = delegate; }

private:
    objc::Weak<objc::NSObject> delegate_;
};

class UIWindow : public UIView {
    OBJC_CLASS(UIWindow)

    UIWindow();
    explicit UIWindow(CGRect frame);

    CGRect bounds() const { return {0, 0, frame().width, frame().height}; }

    const Ref<UIViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(Ref<UIViewController> controller) { rootViewController_ = std::move(controller); }

    const Ref<UIWindowScene>& windowScene() const { return scene_; }

    // Makes this the key window of the shared application (registering it among its windows) and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isHidden() const { return hidden_; }

private:
    Ref<UIViewController> rootViewController_;
    Ref<UIWindowScene> scene_;
    bool hidden_ = true;
};

}  // namespace uikit
