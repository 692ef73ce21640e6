#pragma once

// An empty view that stands where the root view will be, until the real one is made (the update
// component shows it while it starts).

#include "uikit/UIView.h"

namespace jsruntime {

class PlaceholderRootView : public uikit::UIView {
    OBJC_CLASS(PlaceholderRootView)
};

}  // namespace jsruntime
