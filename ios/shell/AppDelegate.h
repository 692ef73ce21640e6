#pragma once

// The application delegate. (A stand-in until the runtime and the native-module system stand.)

#include "uikit/UIResponder.h"

class AppDelegate : public uikit::UIResponder {
    OBJC_CLASS(AppDelegate)
};
