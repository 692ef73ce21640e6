#pragma once

// A bridge's native modules as the native-module system sets them up (its application context for
// that bridge). The runtime only asks for the names, for host.moduleNames().

#include <string>
#include <vector>

namespace jsruntime {

class BridgeModules {
public:
    virtual ~BridgeModules() = default;
    // The names in the bridge's module registry, in registration order.
    virtual std::vector<std::string> moduleNames() const = 0;
};

}  // namespace jsruntime
