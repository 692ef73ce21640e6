#pragma once

// The native-module set-up of every bridge, which this folder installs into the runtime at load time:
// each set-up makes a new application context, looks the manifest up anew, registers its module types
// in list order, exposes each registered module's functions on the bridge (host.modules[NAME][FUNCTION])
// and hands the context to the bridge, whose host.moduleNames() then answers the registry's names.

#include "AppContext.h"
#include "ModuleProvider.h"

#include "jsruntime/Bridge.h"

#include <memory>

namespace modules {

// A new application context with the provider's module types registered.
Ref<AppContext> makeAppContext(ModuleProvider& provider);

// The set-up installed with Bridge::setModuleSetup.
std::shared_ptr<jsruntime::BridgeModules> setUpBridgeModules(jsruntime::Bridge& bridge);

}  // namespace modules
