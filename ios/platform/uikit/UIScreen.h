#pragma once

// The main screen and its bounds (a fixed portrait phone screen, in points).

#include "CGRect.h"
#include "UIResponder.h"

namespace uikit {

class UIScreen : public objc::NSObject {
    OBJC_CLASS(UIScreen)

    static const Ref<UIScreen>& mainScreen();
    CGRect bounds() const { return {0, 0, 390, 844}; }
};

}  // namespace uikit
