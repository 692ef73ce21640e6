#pragma once

// The native-module system's class-load hook. While the executable loads, before main, it looks the
// manifest up and registers in the shared registry, in this order: one legacy subscriber; one new
// instance of each subscriber class the manifest lists, in list order; one new instance of each
// root-view hook class, in package-priority order. Then it lets the manifest go.

#include "ModuleProvider.h"
#include "SubscriberRegistry.h"

namespace modules {

// The registration the hook performs, for a given provider and registry. A listed class that is not a
// subscriber (or not a root-view hook) raises NSInvalidArgumentException naming it.
void registerProvidedSubscribersAndHooks(ModuleProvider& provider, SubscriberRegistry& registry);

}  // namespace modules
