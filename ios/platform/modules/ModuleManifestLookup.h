#pragma once

// Finding the application's manifest by class name. The name is tried qualified by the bundle's
// CFBundleName ("Name.ModuleManifest"), then alone; a class found that is not a provider is passed over.
// When neither finds one, the provider base class stands in. Every lookup makes a new instance with the
// class's plain initialization, and nothing is cached or logged.

#include "ModuleProvider.h"

#include "foundation/NSBundle.h"

#include <string_view>

namespace modules {

// Looks the manifest up by the fixed class name in the main bundle's name space.
Ref<ModuleProvider> lookUpModuleManifest();

// The same lookup for a given bundle and class name.
Ref<ModuleProvider> lookUpModuleProvider(const foundation::NSBundle& bundle, std::string_view className);

}  // namespace modules
