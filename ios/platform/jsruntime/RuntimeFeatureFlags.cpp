/*
 * Reads and writes the feature flags kept in the current host context's runtime slot, each under
 * that slot's mutex.
 */
#include "RuntimeFeatureFlags.h"

#include "RuntimeState.h"

#include <mutex>

namespace jsruntime {

RuntimeFeatureFlags RuntimeFeatureFlags::current() {
    RuntimeState& state = RuntimeState::current();
    std::lock_guard lock(state.mutex);
    // The caller gets a copy taken under the lock.
    return state.featureFlags;
}

void RuntimeFeatureFlags::set(RuntimeFeatureFlags value) {
    RuntimeState& state = RuntimeState::current();
    std::lock_guard lock(state.mutex);
    state.featureFlags = value;
}

}  // namespace jsruntime
