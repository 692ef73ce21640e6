#pragma once

// An application context: the native-module system's object for one bridge. It owns that bridge's
// module registry, which refers back to it without owning it. The bridge keeps it as its modules.

#include "ModuleRegistry.h"

#include "jsruntime/BridgeModules.h"
#include "objc/NSObject.h"

namespace jsruntime {
class Bridge;
}

#include <mutex>

namespace modules {

class AppContext : public objc::NSObject, public jsruntime::BridgeModules {
    OBJC_CLASS(AppContext)

    // The registry's names, in registration order.
    std::vector<std::string> moduleNames() const override;

    // Made on first use, once the context is held by a Ref (the registry keeps a weak reference to it).
    const Ref<ModuleRegistry>& moduleRegistry() const;

    // The bridge that this context serves, held without owning it (the bridge keeps the context), so
    // that a module can reach its bundle; null for a context made without a bridge or once it is gone.
    // Set by the bridge's module set-up before the bundle runs, and not changed afterwards.
    Ref<jsruntime::Bridge> bridge() const { return bridge_.lock(); }
    void setBridge(const Ref<jsruntime::Bridge>& bridge) { bridge_ = bridge; }

private:
    objc::Weak<jsruntime::Bridge> bridge_;
    mutable std::once_flag registryOnce_;
    mutable Ref<ModuleRegistry> registry_;
};

}  // namespace modules
