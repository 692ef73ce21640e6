/*
 * Declares UIResponder, an NSObject subclass with no members of its own, which the application,
 * views and controllers derive from.
 */
#pragma once

#include "objc/NSObject.h"

namespace uikit {

using objc::Ref;

class UIResponder : public objc::NSObject {
    OBJC_CLASS(UIResponder)
};

}  // namespace uikit
