#pragma once

// The notification centre of the process and its delegate, held without owning it, as on the platform.

#include "objc/NSObject.h"

#include <mutex>

namespace uikit {

using objc::Ref;

class UNUserNotificationCenter : public objc::NSObject {
    OBJC_CLASS(UNUserNotificationCenter)

    static const Ref<UNUserNotificationCenter>& currentNotificationCenter();

    objc::id delegate() const;
    void setDelegate(const objc::id& delegate);

private:
    mutable std::mutex mutex_;
    objc::Weak<objc::NSObject> delegate_;
};

}  // namespace uikit
