#pragma once

// The runtime's feature flags, kept in the host context and set at launch from the application delegate's four
// architecture switches. All are off in this system, so the runtime runs with its bridge.

namespace jsruntime {

struct RuntimeFeatureFlags {
    bool newArchitecture = false;
    bool concurrentRenderer = false;
    bool nativeModuleInterface = false;
    bool bridgeless = false;

    bool operator==(const RuntimeFeatureFlags&) const = default;

    static RuntimeFeatureFlags current();
    static void set(RuntimeFeatureFlags flags);
};

}  // namespace jsruntime
