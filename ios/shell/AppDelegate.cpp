#include "AppDelegate.h"

OBJC_IMPLEMENT_CLASS(AppDelegate, uikit::UIResponder) {}
