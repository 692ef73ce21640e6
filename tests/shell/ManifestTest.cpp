// The module manifest: found by its bare class name, its three lists (new on every call, sized for
// exactly their entries), the registration of its 17 modules into each bridge's own context, and the
// subscribers and hook that the class-load hook registered from it.

#include "TempFolder.h"
#include "FreshContext.h"
#include "LogCapture.h"

#include "shell/ModuleManifest.h"

#include "services/signin/AccountSignInModule.h"
#include "services/filesystem/BackgroundSessionSubscriber.h"
#include "services/filesystem/FileSystemModule.h"
#include "services/nativemodules/NativeModules.h"
#include "services/signin/SignInSubscriber.h"
#include "services/updates/UpdatesRootViewHook.h"

#include "foundation/NSDictionary.h"
#include "jsruntime/Bridge.h"
#include "jsruntime/ConsoleOutput.h"
#include "jsruntime/FatalError.h"
#include "modules/AppContext.h"
#include "modules/BridgeModuleSetup.h"
#include "modules/LegacySubscriber.h"
#include "modules/ModuleManifestLookup.h"
#include "modules/PackagePriority.h"
#include "modules/SubscriberRegistry.h"
#include "objc/Send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

using objc::Ref;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// The seventeen names the modules declare, in the manifest's table order, which is not
// alphabetical (BuildServiceClient follows DeviceInfo).
const std::vector<std::string> kModuleNames = {
    "AccountSignIn", "ApplicationInfo", "AssetLoader",         "BuildConstants", "Crypto",      "DeviceInfo",
    "BuildServiceClient", "FileSystem", "FontLoader",          "ImagePicker",    "KeepAwake",   "LocalAuthentication",
    "SecureStore",   "StoreReview",     "TrackingTransparency", "Updates",       "WebBrowser",
};

// The classes of the same modules, at the same positions as kModuleNames.
const std::vector<std::string> kModuleClasses = {
    "AccountSignInModule", "ApplicationInfoModule", "AssetLoaderModule", "BuildConstantsModule",
    "CryptoModule", "DeviceInfoModule", "BuildServiceClientModule", "FileSystemModule",
    "FontLoaderModule", "ImagePickerModule", "KeepAwakeModule", "LocalAuthenticationModule",
    "SecureStoreModule", "StoreReviewModule", "TrackingTransparencyModule", "UpdatesModule",
    "WebBrowserModule",
};

// Maps a type list to its class names in order, so list order can be compared with gmock.
std::vector<std::string> classNames(const modules::ModuleTypeList& list) {
    std::vector<std::string> names;
    for (const modules::ModuleType& type : *list) names.push_back(type.moduleClass->name());
    return names;
}

// A provider whose lists are all empty, as a manifest that carries nothing.
class EmptyManifest : public modules::ModuleProvider {
    // Returns a new empty list rather than null, as a manifest that lists no module.
    OBJC_CLASS(EmptyManifest)
    modules::ModuleTypeList moduleTypes() { return std::make_shared<std::vector<modules::ModuleType>>(); }
};
OBJC_IMPLEMENT_CLASS(EmptyManifest, modules::ModuleProvider) {
    cls.addMethod(sel::moduleTypes, &EmptyManifest::moduleTypes);
}

// Answers a fixed bundle location to the bridges it delegates.
class FixedSource : public objc::NSObject {
    // The test sets url before creating bridges; every bridge is then given that URL whatever
    // bridge asks.
    OBJC_CLASS(FixedSource)
    Ref<foundation::NSURL> url;
    Ref<foundation::NSURL> sourceURLForBridge(Ref<jsruntime::Bridge>) { return url; }
};
OBJC_IMPLEMENT_CLASS(FixedSource, objc::NSObject) {
    cls.addMethod(sel::sourceURLForBridge, &FixedSource::sourceURLForBridge);
}

}  // namespace

// The manifest is found through the shared class-name constant, and each lookup makes a separate
// instance.
TEST(ModuleManifestTest, IsFoundByItsBareClassNameAndEachLookupMakesANewInstance) {
    EXPECT_EQ(objc::NSClassFromString(modules::kModuleManifestClassName), &ModuleManifest::class_());
    EXPECT_EQ(ModuleManifest::class_().superclass(), &modules::ModuleProvider::class_());
    Ref<modules::ModuleProvider> first = modules::lookUpModuleManifest();
    Ref<modules::ModuleProvider> second = modules::lookUpModuleManifest();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(&first->cls(), &ModuleManifest::class_());
    EXPECT_NE(first, second);
}

TEST(ModuleManifestTest, ModuleTypesAreTheSeventeenInTableOrderInANewExactList) {
    auto manifest = objc::make<ModuleManifest>();
    modules::ModuleTypeList first = objc::send(manifest, sel::moduleTypes);
    modules::ModuleTypeList second = objc::send(objc::make<ModuleManifest>(), sel::moduleTypes);
    ASSERT_TRUE(first && second);
    EXPECT_THAT(classNames(first), ElementsAreArray(kModuleClasses));
    // Capacity exactly 17 shows the list is reserved for its entries and no more.
    EXPECT_EQ(first->capacity(), 17u);
    EXPECT_NE(first, second);

    // Mutating the first list changes neither a list from another manifest nor a later list from
    // the same manifest, so no list is shared or cached.
    first->pop_back();
    first->front() = first->back();
    EXPECT_THAT(classNames(second), ElementsAreArray(kModuleClasses));
    EXPECT_THAT(classNames(objc::send(manifest, sel::moduleTypes)), ElementsAreArray(kModuleClasses));

    // Building the list makes no module, and each module declares its own name.
    auto context = objc::make<modules::AppContext>();
    std::set<std::string> distinct;
    std::vector<std::string> declared;
    for (const modules::ModuleType& type : *second) {
        // Each module is constructed here from its interface; building the list did not construct
        // any.
        Ref<modules::Module> module = type.interface->construct(context);
        ASSERT_TRUE(module->isKindOfClass(*type.moduleClass));
        declared.push_back(type.interface->definition(*module).name);
        distinct.insert(declared.back());
    }
    EXPECT_THAT(declared, ElementsAreArray(kModuleNames));
    // Seventeen distinct names: no two modules declare the same one.
    EXPECT_EQ(distinct.size(), 17u);
}

TEST(ModuleManifestTest, SubscriberTypesAndHookEntriesAreNewExactLists) {
    auto manifest = objc::make<ModuleManifest>();
    modules::SubscriberTypeList subscribers = objc::send(manifest, sel::subscriberTypes);
    modules::SubscriberTypeList again = objc::send(manifest, sel::subscriberTypes);
    ASSERT_TRUE(subscribers && again);
    // The sign-in subscriber, then the background-session subscriber, in a list reserved for
    // exactly two; clearing one list leaves the other with both.
    EXPECT_THAT(*subscribers, ElementsAre(&services::SignInSubscriber::class_(), &services::BackgroundSessionSubscriber::class_()));
    EXPECT_EQ(subscribers->capacity(), 2u);
    EXPECT_NE(subscribers, again);
    subscribers->clear();
    EXPECT_EQ(again->size(), 2u);

    modules::RootViewHookEntryList hooks = objc::send(manifest, sel::rootViewHookEntries);
    modules::RootViewHookEntryList hooksAgain = objc::send(manifest, sel::rootViewHookEntries);
    ASSERT_TRUE(hooks && hooksAgain);
    ASSERT_EQ(hooks->size(), 1u);
    EXPECT_EQ(hooks->capacity(), 1u);
    // The single hook belongs to the updates package, whose priority is 5.
    EXPECT_EQ((*hooks)[0].packageKey, modules::kUpdatesPackageKey);
    EXPECT_EQ(modules::packagePriority((*hooks)[0].packageKey), 5);
    EXPECT_EQ((*hooks)[0].hookClass, &services::UpdatesRootViewHook::class_());
    EXPECT_NE(hooks, hooksAgain);
    hooks->clear();
    EXPECT_EQ(hooksAgain->size(), 1u);
}

// Runs against the shared registry as the class-load hook left it: LegacySubscriber first, then
// the manifest's two subscribers, and the updates hook.
TEST(ModuleManifestTest, TheClassLoadHookRegisteredItsSubscribersAndHook) {
    const auto& registry = modules::SubscriberRegistry::shared();
    std::vector<std::string> subscribers;
    for (const auto& subscriber : registry->subscribers()) subscribers.push_back(subscriber->cls().name());
    EXPECT_THAT(subscribers, ElementsAre("LegacySubscriber", "SignInSubscriber", "BackgroundSessionSubscriber"));
    std::vector<std::string> hooks;
    for (const auto& hook : registry->rootViewHooks()) hooks.push_back(hook->cls().name());
    EXPECT_THAT(hooks, ElementsAre("UpdatesRootViewHook"));

    // The file system module's lookup finds the registered background-session subscriber.
    auto module = objc::make<services::FileSystemModule>(objc::make<modules::AppContext>());
    // The file system module's transfer dispatcher finds the background-session subscriber in that
    // registry.
    EXPECT_TRUE(module->transferDispatcher().hasSubscriber());
}

// Two contexts from two manifests: each gets its own seventeen module instances bound to itself,
// and the log shows one "Registering module" line per module, 34 in order.
TEST(ModuleManifestTest, RegistersItsModulesInTableOrderIntoEachContextWithTheirLogLines) {
    LogCapture log;
    Ref<modules::AppContext> first = modules::makeAppContext(*objc::make<ModuleManifest>());
    Ref<modules::AppContext> second = modules::makeAppContext(*objc::make<ModuleManifest>());
    EXPECT_THAT(first->moduleRegistry()->moduleNames(), ElementsAreArray(kModuleNames));
    EXPECT_THAT(second->moduleRegistry()->moduleNames(), ElementsAreArray(kModuleNames));
    for (const std::string& name : kModuleNames) {
        Ref<modules::Module> a = first->moduleRegistry()->getModule(name);
        Ref<modules::Module> b = second->moduleRegistry()->getModule(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_NE(a, b) << name;
        EXPECT_EQ(a->appContext(), first);
        EXPECT_EQ(b->appContext(), second);
    }

    std::vector<std::string> expected;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : kModuleNames) expected.push_back("I Registering module '" + name + "'");
    }
    EXPECT_THAT(log.lines(), ElementsAreArray(expected));
}

// Neither a manifest with an empty list nor the base provider registers a module or logs a line.
TEST(ModuleManifestTest, AnEmptyListRegistersNothingAndSaysNothing) {
    LogCapture log;
    Ref<modules::AppContext> context = modules::makeAppContext(*objc::make<EmptyManifest>());
    EXPECT_TRUE(context->moduleRegistry()->moduleNames().empty());
    context = modules::makeAppContext(*objc::make<modules::ModuleProvider>());
    EXPECT_TRUE(context->moduleRegistry()->moduleNames().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(ModuleManifestTest, EachBridgeGetsItsOwnSeventeenModules) {
    FreshContext context;
    TempFolder folder;
    auto source = objc::make<FixedSource>();
    // The bundle script prints the module names and the types of two module functions; each bridge
    // runs it, so the console shows both lines twice.
    source->url = foundation::NSURL::fileURLWithPath(
        folder.write("main.jsbundle", "console.log(host.moduleNames().join(','));"
                                      "console.log(typeof host.modules.AccountSignIn.start,"
                                      "            typeof host.modules.FileSystem.finishBackgroundEvents);")
            .string());
    std::ostringstream console;
    // Console output goes to the stream, each line prefixed with "js: ".
    jsruntime::setConsoleOutput(&console);
    std::vector<std::string> fatals;
    // Fatal errors are collected instead of ending the process, so the test can report them.
    jsruntime::setFatalErrorHandler([&](const std::string& message) { fatals.push_back(message); });

    LogCapture log;
    Ref<jsruntime::Bridge> first = jsruntime::Bridge::bridgeWithDelegate(source, nullptr);
    Ref<jsruntime::Bridge> second = jsruntime::Bridge::bridgeWithDelegate(source, nullptr);

    EXPECT_TRUE(fatals.empty()) << fatals.front();
    std::string names;
    for (const std::string& name : kModuleNames) names += (names.empty() ? "" : ",") + name;
    EXPECT_EQ(console.str(), "js: " + names + "\njs: function function\njs: " + names + "\njs: function function\n");
    ASSERT_TRUE(first->modules() && second->modules());
    EXPECT_NE(first->modules(), second->modules());
    std::size_t registering = 0;
    // rfind with position 0 tests only whether the line starts with the prefix; 17 modules for
    // each of two bridges make 34.
    for (const std::string& line : log.lines()) registering += line.rfind("I Registering module '", 0) == 0;
    EXPECT_EQ(registering, 34u);
}
