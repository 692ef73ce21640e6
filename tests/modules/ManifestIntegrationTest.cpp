// The whole road from a manifest registered under the fixed class name: what the class-load hook
// registered while this executable loaded, and the native-module set-up of each bridge.

#include "LogCapture.h"
#include "RuntimeFixture.h"

#include "modules/AppContext.h"
#include "modules/LegacySubscriber.h"
#include "modules/ModuleProvider.h"
#include "modules/PackagePriority.h"
#include "modules/SubscriberRegistry.h"

#include "foundation/NSString.h"
#include "jsruntime/Bridge.h"
#include "objc/Send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

using modules::AppContext;
using modules::Module;
using modules::ModuleDefinition;
using objc::Ref;
using testing::ElementsAre;

namespace {

// Updated by TestManifest's constructor and destructor: made counts every instance ever built,
// alive those not yet destroyed.
std::atomic<int> manifestsMade{0};
std::atomic<int> manifestsAlive{0};

class Greeter : public Module {
    OBJC_CLASS(Greeter)
    using Module::Module;
    ModuleDefinition definition() const {
        return {"Greeter",
                {{"greet", [](const std::vector<objc::id>& args) -> objc::id {
                      return foundation::NSString::with("hello " + (args.empty() ? std::string("nobody") : args[0]->description()));
                  }}}};
    }
};
class Counter : public Module {
    OBJC_CLASS(Counter)
    using Module::Module;
    // Counter is defined with no functions.
    ModuleDefinition definition() const { return {"Counter", {}}; }
};

class ManifestSubscriber : public modules::AppDelegateSubscriber {
    OBJC_CLASS(ManifestSubscriber)
};
class OrientationHook : public modules::RootViewHook {
    OBJC_CLASS(OrientationHook)
};
class UpdatesHook : public modules::RootViewHook {
    OBJC_CLASS(UpdatesHook)
};

// Registered below under the fixed manifest class name, so both the class-load hook and each new
// bridge find this class.
class TestManifest : public modules::ModuleProvider {
    OBJC_CLASS(TestManifest)
    TestManifest() {
        ++manifestsMade;
        ++manifestsAlive;
    }
    ~TestManifest() override { --manifestsAlive; }

    // A new list on each call, Greeter before Counter; that order shows up in the registration log
    // and in moduleNames.
    modules::ModuleTypeList moduleTypes() {
        auto list = std::make_shared<std::vector<modules::ModuleType>>();
        list->reserve(2);
        list->push_back(modules::moduleType<Greeter>());
        list->push_back(modules::moduleType<Counter>());
        return list;
    }
    modules::SubscriberTypeList subscriberTypes() {
        return std::make_shared<std::vector<const objc::Class*>>(std::vector<const objc::Class*>{&ManifestSubscriber::class_()});
    }
    // Updates is listed before orientation, yet the load-time test expects OrientationHook before
    // UpdatesHook in the registry.
    modules::RootViewHookEntryList rootViewHookEntries() {
        return std::make_shared<std::vector<modules::RootViewHookEntry>>(std::vector<modules::RootViewHookEntry>{
            {std::string(modules::kUpdatesPackageKey), &UpdatesHook::class_()},
            {std::string(modules::kScreenOrientationPackageKey), &OrientationHook::class_()}});
    }
};

OBJC_IMPLEMENT_CLASS(Greeter, Module) {}
OBJC_IMPLEMENT_CLASS(Counter, Module) {}
OBJC_IMPLEMENT_CLASS(ManifestSubscriber, modules::AppDelegateSubscriber) {}
OBJC_IMPLEMENT_CLASS(OrientationHook, modules::RootViewHook) {}
OBJC_IMPLEMENT_CLASS(UpdatesHook, modules::RootViewHook) {}
OBJC_IMPLEMENT_CLASS_NAMED(TestManifest, modules::ModuleProvider, modules::kModuleManifestClassName) {
    // The three provider selectors are bound to this class's overrides.
    cls.addMethod(sel::moduleTypes, &TestManifest::moduleTypes);
    cls.addMethod(sel::subscriberTypes, &TestManifest::subscriberTypes);
    cls.addMethod(sel::rootViewHookEntries, &TestManifest::rootViewHookEntries);
}

// What stood at static initialization, after the load hooks ran.
const int manifestsMadeAtLoad = manifestsMade.load();
const int manifestsAliveAtLoad = manifestsAlive.load();

template <class List>
std::vector<std::string> classNames(const List& objects) {
    std::vector<std::string> names;
    // Each object is named by its runtime class.
    for (const auto& object : objects) names.push_back(object->cls().name());
    return names;
}

TEST(LoadTime, TheHookRegisteredTheManifestsListsAndLetTheManifestGo) {
    // The load hook built exactly one manifest, and none is alive: the manifest is not kept once
    // its lists have been read.
    EXPECT_EQ(manifestsMadeAtLoad, 1);
    EXPECT_EQ(manifestsAliveAtLoad, 0);
    auto registry = modules::SubscriberRegistry::shared();
    // The legacy subscriber comes ahead of the manifest's own subscriber.
    EXPECT_THAT(classNames(registry->subscribers()), ElementsAre("LegacySubscriber", "ManifestSubscriber"));
    EXPECT_THAT(classNames(registry->rootViewHooks()), ElementsAre("OrientationHook", "UpdatesHook"));
}

// Answers the bridge's source question with one location.
class SourceDelegate : public objc::NSObject {
    OBJC_CLASS(SourceDelegate)
    Ref<foundation::NSURL> location;
    // Ignores the bridge and returns whatever location the test assigned.
    Ref<foundation::NSURL> sourceURLForBridge(Ref<jsruntime::Bridge>) { return location; }
};
OBJC_IMPLEMENT_CLASS(SourceDelegate, objc::NSObject) { cls.addMethod(sel::sourceURLForBridge, &SourceDelegate::sourceURLForBridge); }

class BridgeSetUp : public RuntimeFixture {};

TEST_F(BridgeSetUp, EachBridgeRegistersTheModulesInItsOwnContextFromANewManifest) {
    auto delegate = objc::make<SourceDelegate>();
    // The bundle logs the module names and the answer of Greeter.greet, giving one console line
    // per bridge that runs it.
    delegate->location = writeBundle("main.jsbundle", R"(
        console.log(JSON.stringify(host.moduleNames()), host.modules.Greeter.greet("bridge"));
    )");

    // A baseline is taken because the count already includes the instance built at load time.
    int madeBefore = manifestsMade.load();
    LogCapture log;
    auto first = jsruntime::Bridge::bridgeWithDelegate(delegate, nullptr);
    auto second = jsruntime::Bridge::bridgeWithDelegate(delegate, nullptr);
    // The streamed message is only evaluated when fatals is non-empty, so front() has an element
    // to return.
    ASSERT_TRUE(fatals.empty()) << fatals.front();

    // Each bridge builds its own manifest and releases it after set-up.
    EXPECT_EQ(manifestsMade.load(), madeBefore + 2);
    EXPECT_EQ(manifestsAlive.load(), 0);
    std::vector<std::string> registering;
    for (const auto& line : log.lines()) {
        // rfind at position 0 tests for a prefix.
        if (line.rfind("I Registering module", 0) == 0) registering.push_back(line);
    }
    EXPECT_THAT(registering, ElementsAre("I Registering module 'Greeter'", "I Registering module 'Counter'",
                                         "I Registering module 'Greeter'", "I Registering module 'Counter'"));

    auto firstContext = std::dynamic_pointer_cast<AppContext>(first->modules());
    auto secondContext = std::dynamic_pointer_cast<AppContext>(second->modules());
    ASSERT_TRUE(firstContext && secondContext);
    EXPECT_NE(firstContext, secondContext);
    // Each context gets its own Greeter instance, and that instance points back to the context
    // that registered it.
    EXPECT_NE(firstContext->moduleRegistry()->getModule("Greeter"), secondContext->moduleRegistry()->getModule("Greeter"));
    EXPECT_EQ(firstContext->moduleRegistry()->getModule("Greeter")->appContext(), firstContext);
    EXPECT_THAT(takeConsole(), ElementsAre(R"(js: ["Greeter","Counter"] hello bridge)", R"(js: ["Greeter","Counter"] hello bridge)"));
}

TEST_F(BridgeSetUp, AReloadSetsTheModulesUpAnew) {
    auto delegate = objc::make<SourceDelegate>();
    delegate->location = writeBundle("main.jsbundle", R"(console.log(host.modules.Greeter.greet("again"));)");
    auto bridge = jsruntime::Bridge::bridgeWithDelegate(delegate, nullptr);
    auto before = bridge->modules();
    // The reload builds a new module set and runs the bundle again, which is why two identical
    // console lines are expected.
    bridge->reload();
    ASSERT_TRUE(fatals.empty()) << fatals.front();
    EXPECT_NE(bridge->modules(), before);
    EXPECT_THAT(bridge->modules()->moduleNames(), ElementsAre("Greeter", "Counter"));
    EXPECT_THAT(takeConsole(), ElementsAre("js: hello again", "js: hello again"));
}

}  // namespace
