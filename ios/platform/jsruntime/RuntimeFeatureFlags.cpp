#include "RuntimeFeatureFlags.h"

#include <mutex>

namespace jsruntime {

namespace {

std::mutex flagsMutex;
RuntimeFeatureFlags flags;

}  // namespace

RuntimeFeatureFlags RuntimeFeatureFlags::current() {
    std::lock_guard lock(flagsMutex);
    return flags;
}

void RuntimeFeatureFlags::set(RuntimeFeatureFlags value) {
    std::lock_guard lock(flagsMutex);
    flags = value;
}

}  // namespace jsruntime
