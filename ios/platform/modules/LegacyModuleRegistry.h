#pragma once

// The legacy singleton modules: platform services that take application events through the legacy
// subscriber. A service registers each of its singletons at load time (from an OBJC_LOAD_HOOK) with a
// priority; the module is any object that implements the UIApplicationDelegate selectors it handles.
// The registry keeps the modules alive for the rest of the process. The process has one shared
// registry; tests make their own.

#include "objc/NSObject.h"

#include <memory>
#include <mutex>
#include <vector>

namespace modules {

class LegacyModuleRegistry {
public:
    static const std::shared_ptr<LegacyModuleRegistry>& shared();

    void registerModule(objc::id module, int priority);

    // Highest priority first; modules of equal priority in registration order.
    std::vector<objc::id> modules() const;

private:
    struct Entry {
        objc::id module;
        int priority;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;  // kept in the order modules() answers
};

}  // namespace modules
