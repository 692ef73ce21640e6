#pragma once

// The question that a bridge puts to its delegate at every set-up: where does my source lie? The
// answer is a URL, or null.

#include "foundation/NSURL.h"
#include "objc/NSObject.h"

namespace jsruntime {
class Bridge;
}

namespace sel {
inline constexpr objc::Selector<objc::Ref<foundation::NSURL>(objc::Ref<jsruntime::Bridge>)> sourceURLForBridge{
    "sourceURLForBridge:"};
}  // namespace sel
