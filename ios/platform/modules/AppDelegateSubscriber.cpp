/*
 * Registers the subscriber base under UIResponder with an empty method table.
 */
#include "AppDelegateSubscriber.h"

namespace modules {

OBJC_IMPLEMENT_CLASS(AppDelegateSubscriber, uikit::UIResponder) {}

}  // namespace modules
