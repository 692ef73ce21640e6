/*
 * Gives the runtime, through three registered selectors, the lists of native module types,
 * subscriber classes and root-view hooks the app uses. Each method builds a new shared list on
 * every call from a fixed set of entries through listOf. Callers therefore get their own list, and
 * changing it does not affect later calls.
 */
#include "ModuleManifest.h"

#include "modules/PackagePriority.h"
#include "services/signin/AccountSignInModule.h"
#include "services/filesystem/BackgroundSessionSubscriber.h"
#include "services/filesystem/FileSystemModule.h"
#include "services/nativemodules/NativeModules.h"
#include "services/signin/SignInSubscriber.h"
#include "services/updates/UpdatesRootViewHook.h"

#include <initializer_list>

// Registered under the bare class name, not qualified by the app's name, so a lookup by that name
// alone finds it.
OBJC_IMPLEMENT_CLASS_NAMED(ModuleManifest, modules::ModuleProvider, modules::kModuleManifestClassName) {
    cls.addMethod(sel::moduleTypes, &ModuleManifest::moduleTypes);
    cls.addMethod(sel::subscriberTypes, &ModuleManifest::subscriberTypes);
    cls.addMethod(sel::rootViewHookEntries, &ModuleManifest::rootViewHookEntries);
}

namespace {

// A new list holding exactly the given entries.
template <class T>
std::shared_ptr<std::vector<T>> listOf(std::initializer_list<T> entries) {
    // Reserving first means the insert copies the entries, in the order given, with one
    // allocation.
    auto list = std::make_shared<std::vector<T>>();
    list->reserve(entries.size());
    list->insert(list->end(), entries.begin(), entries.end());
    return list;
}

}  // namespace

modules::ModuleTypeList ModuleManifest::moduleTypes() {
    using modules::moduleType;
    using namespace services;
    // Seventeen module types, and the returned list keeps them in exactly the order written here.
    return listOf<modules::ModuleType>({
        moduleType<AccountSignInModule>(),
        moduleType<ApplicationInfoModule>(),
        moduleType<AssetLoaderModule>(),
        moduleType<BuildConstantsModule>(),
        moduleType<CryptoModule>(),
        moduleType<DeviceInfoModule>(),
        moduleType<BuildServiceClientModule>(),
        moduleType<FileSystemModule>(),
        moduleType<FontLoaderModule>(),
        moduleType<ImagePickerModule>(),
        moduleType<KeepAwakeModule>(),
        moduleType<LocalAuthenticationModule>(),
        moduleType<SecureStoreModule>(),
        moduleType<StoreReviewModule>(),
        moduleType<TrackingTransparencyModule>(),
        moduleType<UpdatesModule>(),
        moduleType<WebBrowserModule>(),
    });
}

modules::SubscriberTypeList ModuleManifest::subscriberTypes() {
    // Subscribers are given as class objects, not instances, so this list names which classes to
    // use without making any of them.
    return listOf<const objc::Class*>({
        &services::SignInSubscriber::class_(),
        &services::BackgroundSessionSubscriber::class_(),
    });
}

modules::RootViewHookEntryList ModuleManifest::rootViewHookEntries() {
    // One hook, keyed by the updates package key, which is copied into a std::string, and pointing
    // at UpdatesRootViewHook's class.
    return listOf<modules::RootViewHookEntry>({
        {std::string(modules::kUpdatesPackageKey), &services::UpdatesRootViewHook::class_()},
    });
}
