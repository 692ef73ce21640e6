#pragma once

// The base of every application-event subscriber. It handles no event itself: a subclass handles
// exactly the UIApplicationDelegate events whose selectors it adds to its method table, and the
// subscriber dispatcher asks respondsToSelector: before offering one.

#include "uikit/UIResponder.h"

namespace modules {

class AppDelegateSubscriber : public uikit::UIResponder {
    OBJC_CLASS(AppDelegateSubscriber)
};

}  // namespace modules
