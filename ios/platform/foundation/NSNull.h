#pragma once

// The null object, for a null inside a collection (a JSON null in a payload).

#include "objc/NSObject.h"

namespace foundation {

class NSNull : public objc::NSObject {
    OBJC_CLASS(NSNull)

    static const objc::Ref<NSNull>& null();
    std::string description() const override { return "<null>"; }
    bool isEqual(const NSObject& other) const override;
};

}  // namespace foundation
