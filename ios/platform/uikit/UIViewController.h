#pragma once

// A view controller and its view. A plain controller makes an empty view when first asked for one.

#include "UIView.h"

namespace uikit {

class UIViewController : public UIResponder {
    OBJC_CLASS(UIViewController)

    const Ref<UIView>& view();
    void setView(Ref<UIView> view) { view_ = std::move(view); }

    // The controller presented over this one (the splash screen's, say), or null.
    const Ref<UIViewController>& presentedViewController() const { return presented_; }
    void presentViewController(Ref<UIViewController> controller) { presented_ = std::move(controller); }
    void dismissViewController() { presented_ = nullptr; }

private:
    Ref<UIView> view_;
    Ref<UIViewController> presented_;
};

}  // namespace uikit
