/*
 * Declares UIColor: the constructors set its four components, accessors read them, and description
 * and isEqual are overridden to use all four.
 */
#pragma once

// An immutable colour, red, green, blue and alpha from 0 to 1.

#include "objc/NSObject.h"

namespace uikit {

using objc::Ref;

class UIColor : public objc::NSObject {
    OBJC_CLASS(UIColor)

    UIColor() = default;
    UIColor(double red, double green, double blue, double alpha) : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

    static Ref<UIColor> whiteColor();
    static Ref<UIColor> colorWithRed(double red, double green, double blue, double alpha);

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }

    std::string description() const override;
    bool isEqual(const NSObject& other) const override;

private:
    // All zero by default, so a default-constructed colour is transparent black.
    double red_ = 0, green_ = 0, blue_ = 0, alpha_ = 0;
};

}  // namespace uikit
