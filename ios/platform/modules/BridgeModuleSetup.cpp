/*
 * Builds each bridge's native-module context. setUpBridgeModules looks the manifest up and passes
 * it to makeAppContext, which registers its module types. It then sets the bridge on the context,
 * exposes every registered function on the bridge and returns the context. A load hook installs
 * this set-up for every host context.
 */
#include "BridgeModuleSetup.h"

#include "ModuleManifestLookup.h"

#include "objc/LoadHook.h"
#include "objc/Send.h"

namespace modules {

Ref<AppContext> makeAppContext(ModuleProvider& provider) {
    auto context = objc::make<AppContext>();
    // When the provider answers a null list, nothing is registered, but the context is still
    // returned.
    if (ModuleTypeList types = objc::send(provider, sel::moduleTypes)) context->moduleRegistry()->registerModuleTypes(*types);
    return context;
}

std::shared_ptr<jsruntime::BridgeModules> setUpBridgeModules(jsruntime::Bridge& bridge) {
    Ref<AppContext> context;
    {
        // The manifest serves this one registration and goes with it.
        Ref<ModuleProvider> manifest = lookUpModuleManifest();
        context = makeAppContext(*manifest);
    }
    context->setBridge(bridge.self<jsruntime::Bridge>());
    for (const ModuleRegistry::Entry& entry : context->moduleRegistry()->entries()) {
        // Functions are exposed in registry entry order and, within one module, in the map's
        // sorted name order.
        for (const auto& [name, function] : entry.definition.functions) bridge.exposeFunction(entry.name, name, function);
    }
    return context;
}

namespace {

// Every host context's bridges get their modules through the native-module system.
void installBridgeModuleSetup() {
    foundation::HostContext::addInitializer(
        [](foundation::HostContext& context) { jsruntime::Bridge::setModuleSetup(context, &setUpBridgeModules); });
}

OBJC_LOAD_HOOK(installBridgeModuleSetup);

}  // namespace

}  // namespace modules
