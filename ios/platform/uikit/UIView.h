/*
 * Declares UIView: a frame that can be changed, a background colour that may be null, and an
 * ordered list of subviews it holds by reference, each with plain accessors.
 */
#pragma once

// A view: a frame, a background colour (none until set) and subviews.

#include "CGRect.h"
#include "UIColor.h"
#include "UIResponder.h"

#include <vector>

namespace uikit {

class UIView : public UIResponder {
    OBJC_CLASS(UIView)

    UIView() = default;
    explicit UIView(CGRect frame) : frame_(frame) {}

    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame) { frame_ = frame; }

    const Ref<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Ref<UIColor> color) { backgroundColor_ = std::move(color); }

    const std::vector<Ref<UIView>>& subviews() const { return subviews_; }
    // Appends with no duplicate check, so adding one view twice lists it twice; the subview keeps
    // no link back to this view.
    void addSubview(Ref<UIView> view) { subviews_.push_back(std::move(view)); }

private:
    CGRect frame_;
    Ref<UIColor> backgroundColor_;
    std::vector<Ref<UIView>> subviews_;
};

}  // namespace uikit
