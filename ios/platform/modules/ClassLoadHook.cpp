/*
 * Registers application-event subscribers and root-view hooks from the manifest while classes
 * load. registerAtLoad looks the manifest up and hands it, with the shared registry, to
 * registerProvidedSubscribersAndHooks. That function checks each listed class through instanceOf
 * before making an instance of it.
 */
#include "ClassLoadHook.h"

#include "LegacySubscriber.h"
#include "ModuleManifestLookup.h"
#include "PackagePriority.h"

#include "objc/LoadHook.h"
#include "objc/NSException.h"
#include "objc/Send.h"

namespace modules {

namespace {

template <class T>
Ref<T> instanceOf(const objc::Class* cls, const char* list, const char* kind) {
    // A null class is rejected as well and is named "(null)", so the message reads
    // "subscriberTypes: class '(null)' is not an app delegate subscriber".
    if (!cls || !cls->isSubclassOfClass(T::class_())) {
        objc::NSException::raise(objc::NSInvalidArgumentException, std::string(list) + ": class '" +
                                                                       (cls ? cls->name() : std::string("(null)")) +
                                                                       "' is not " + kind);
    }
    return objc::cast<T>(cls->createInstance());
}

void registerAtLoad() {
    Ref<ModuleProvider> manifest = lookUpModuleManifest();
    registerProvidedSubscribersAndHooks(*manifest, *SubscriberRegistry::shared());
}

OBJC_LOAD_HOOK(registerAtLoad);

}  // namespace

void registerProvidedSubscribersAndHooks(ModuleProvider& provider, SubscriberRegistry& registry) {
    // Registered before any subscriber the manifest lists.
    registry.registerSubscriber(objc::make<LegacySubscriber>());

    if (SubscriberTypeList types = objc::send(provider, sel::subscriberTypes)) {
        for (const objc::Class* cls : *types) {
            registry.registerSubscriber(instanceOf<AppDelegateSubscriber>(cls, "subscriberTypes", "an app delegate subscriber"));
        }
    }

    if (RootViewHookEntryList entries = objc::send(provider, sel::rootViewHookEntries)) {
        // Sorts the list the provider answered in place, before any hook instance is made.
        sortByPackagePriority(*entries);
        for (const RootViewHookEntry& entry : *entries) {
            registry.registerRootViewHook(instanceOf<RootViewHook>(entry.hookClass, "rootViewHookEntries", "a root-view hook"));
        }
    }
}

}  // namespace modules
