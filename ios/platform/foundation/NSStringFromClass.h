#pragma once

#include "NSString.h"
#include "objc/Class.h"

namespace foundation {

// The name under which a class was defined.
Ref<NSString> NSStringFromClass(const objc::Class& cls);

}  // namespace foundation
