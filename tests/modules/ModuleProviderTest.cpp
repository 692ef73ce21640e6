// The provider base class's lists and the lookup of the manifest by class name.

#include "TempFolder.h"

#include "modules/ModuleManifestLookup.h"
#include "modules/ModuleProvider.h"

#include "foundation/NSBundle.h"
#include "objc/Send.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using modules::ModuleProvider;
using objc::Ref;

namespace {

class QualifiedProvider : public ModuleProvider {
    OBJC_CLASS(QualifiedProvider)
};
class PlainProvider : public ModuleProvider {
    OBJC_CLASS(PlainProvider)
};
class NotAProvider : public objc::NSObject {
    OBJC_CLASS(NotAProvider)
};

// Registered under the bundle-qualified name "Lookup.Manifest", which a lookup for "Manifest" in
// the bundle named Lookup tries first.
OBJC_IMPLEMENT_CLASS_NAMED(QualifiedProvider, ModuleProvider, "Lookup.Manifest") {}
OBJC_IMPLEMENT_CLASS_NAMED(PlainProvider, ModuleProvider, "Manifest") {}
// Lives where the bundle named Impostor would look first, but is not a provider, so the lookup
// must pass it over.
OBJC_IMPLEMENT_CLASS_NAMED(NotAProvider, objc::NSObject, "Impostor.Manifest") {}
// Under the plain name of another lookup, a class that is not a provider.
objc::ClassRegistration notAProviderPlain(NotAProvider::class_(), "ImpostorManifest");

TEST(ModuleProvider, BaseAnswersEmptyListsNewOnEveryCall) {
    auto provider = objc::make<ModuleProvider>();
    // Each send must return its own list: filling first below leaves second empty.
    auto first = objc::send(provider, sel::moduleTypes);
    auto second = objc::send(provider, sel::moduleTypes);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->empty());
    EXPECT_NE(first, second);
    // The entry's contents don't matter; it only makes first non-empty.
    first->push_back({&PlainProvider::class_(), nullptr});
    EXPECT_TRUE(second->empty());

    auto subscribers = objc::send(provider, sel::subscriberTypes);
    auto hooks = objc::send(provider, sel::rootViewHookEntries);
    ASSERT_TRUE(subscribers && hooks);
    EXPECT_TRUE(subscribers->empty());
    EXPECT_TRUE(hooks->empty());
    EXPECT_NE(subscribers, objc::send(provider, sel::subscriberTypes));
    EXPECT_NE(hooks, objc::send(provider, sel::rootViewHookEntries));
}

// A null Info.plist text means no Info.plist file is written at all.
constexpr const char* kNoInfo = nullptr;

// Wraps the given keys in a plist dictionary.
std::string infoPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}
std::string bundleNamed(const std::string& name) {
    return infoPlist("<key>CFBundleName</key><string>" + name + "</string>");
}

struct LookupCase {
    const char* what;
    const char* info;  // Info.plist contents, or none
    const char* className;
    // ModuleProvider itself here means the lookup falls back to the base class.
    const objc::Class& expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

class ManifestLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ManifestLookup, FindsTheProviderClass) {
    const LookupCase& c = GetParam();
    TempFolder folder;
    if (c.info) folder.write("Info.plist", c.info);
    auto bundle = foundation::NSBundle::bundleWithPath(folder.path().string());
    ASSERT_TRUE(bundle);

    // In every case the lookup yields a provider; when nothing registered fits, it is a plain
    // ModuleProvider.
    Ref<ModuleProvider> provider = modules::lookUpModuleProvider(*bundle, c.className);
    ASSERT_TRUE(provider);
    EXPECT_EQ(&provider->cls(), &c.expected) << provider->cls().name();
}

// These strings live at namespace scope because each LookupCase keeps only their c_str pointers,
// which must stay valid while the cases run.
const std::string kLookupBundle = bundleNamed("Lookup");
const std::string kImpostorBundle = bundleNamed("Impostor");
const std::string kEmptyInfo = infoPlist("");
const std::string kNoBundleName = infoPlist("<key>CFBundleVersion</key><string>1</string>");
const std::string kOtherBundle = bundleNamed("Elsewhere");

// Traced: Lookup with "Manifest" finds "Lookup.Manifest"; Impostor finds NotAProvider under
// "Impostor.Manifest", drops it and finds the plain "Manifest"; without a usable bundle name only
// the plain name is tried; "ImpostorManifest" is not a provider and "NoSuchManifest" names
// nothing, so both give the base class.
INSTANTIATE_TEST_SUITE_P(
    Paths, ManifestLookup,
    testing::Values(
        LookupCase{"qualified wins over plain", kLookupBundle.c_str(), "Manifest", QualifiedProvider::class_()},
        LookupCase{"qualified not a provider, plain found", kImpostorBundle.c_str(), "Manifest", PlainProvider::class_()},
        LookupCase{"no qualified class, plain found", kOtherBundle.c_str(), "Manifest", PlainProvider::class_()},
        LookupCase{"no information dictionary", kNoInfo, "Manifest", PlainProvider::class_()},
        LookupCase{"empty information dictionary", kEmptyInfo.c_str(), "Manifest", PlainProvider::class_()},
        LookupCase{"no bundle name", kNoBundleName.c_str(), "Manifest", PlainProvider::class_()},
        LookupCase{"plain not a provider", kOtherBundle.c_str(), "ImpostorManifest", ModuleProvider::class_()},
        LookupCase{"no class at all", kLookupBundle.c_str(), "NoSuchManifest", ModuleProvider::class_()}),
    [](const testing::TestParamInfo<LookupCase>& info) {
        // Turns the description into a test name, so "qualified wins over plain" becomes
        // "qualified_wins_over_plain".
        std::string name = info.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(ManifestLookupInstances, EveryLookupMakesANewInstance) {
    TempFolder folder;
    folder.write("Info.plist", kLookupBundle);
    auto bundle = foundation::NSBundle::bundleWithPath(folder.path().string());
    auto first = modules::lookUpModuleProvider(*bundle, "Manifest");
    auto second = modules::lookUpModuleProvider(*bundle, "Manifest");
    // Lookups never share an instance, not even when both fall back to the base class.
    EXPECT_NE(first, second);
    auto fallbackFirst = modules::lookUpModuleProvider(*bundle, "NoSuchManifest");
    auto fallbackSecond = modules::lookUpModuleProvider(*bundle, "NoSuchManifest");
    EXPECT_NE(fallbackFirst, fallbackSecond);
}

TEST(ManifestLookupInstances, TheTestExecutableHasNoManifestSoTheBaseStandsIn) {
    // No class in this executable is registered under the manifest name, so the base class comes
    // back.
    auto provider = modules::lookUpModuleManifest();
    ASSERT_TRUE(provider);
    EXPECT_EQ(&provider->cls(), &ModuleProvider::class_());
}

}  // namespace
