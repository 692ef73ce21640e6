/*
 * Resolves the manifest class. qualifiedName builds a bundle-qualified name from the Info
 * dictionary, and providerClassNamed keeps only provider subclasses. lookUpModuleProvider tries
 * the qualified name, then the bare name, then falls back to a base ModuleProvider.
 */
#include "ModuleManifestLookup.h"

#include "foundation/NSDictionary.h"

#include <optional>
#include <string>

namespace modules {

namespace {

// The provider class registered under the name, or null when there is none or it is not a provider.
const objc::Class* providerClassNamed(std::string_view name) {
    const objc::Class* cls = objc::NSClassFromString(name);
    return cls && cls->isSubclassOfClass(ModuleProvider::class_()) ? cls : nullptr;
}

std::optional<std::string> qualifiedName(const foundation::NSBundle& bundle, std::string_view className) {
    Ref<foundation::NSDictionary> info = bundle.infoDictionary();
    // An absent or empty Info dictionary, or a missing CFBundleName, skips the qualified attempt.
    if (!info || info->count() == 0) return std::nullopt;
    objc::id bundleName = info->objectForKey("CFBundleName");
    if (!bundleName) return std::nullopt;
    // A CFBundleName of App with the class name ModuleManifest gives App.ModuleManifest.
    return bundleName->description() + "." + std::string(className);
}

}  // namespace

Ref<ModuleProvider> lookUpModuleProvider(const foundation::NSBundle& bundle, std::string_view className) {
    const objc::Class* found = nullptr;
    if (auto qualified = qualifiedName(bundle, className)) found = providerClassNamed(*qualified);
    if (!found) found = providerClassNamed(className);
    if (!found) return objc::make<ModuleProvider>();
    return objc::cast<ModuleProvider>(found->createInstance());
}

Ref<ModuleProvider> lookUpModuleManifest() {
    return lookUpModuleProvider(*foundation::NSBundle::mainBundle(), kModuleManifestClassName);
}

}  // namespace modules
