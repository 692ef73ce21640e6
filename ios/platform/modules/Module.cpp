/*
 * Registers the Module class under NSObject, with no methods of its own.
 */
#include "Module.h"

namespace modules {

OBJC_IMPLEMENT_CLASS(Module, objc::NSObject) {}

}  // namespace modules
