// Application contexts and their module registries: registration of module types in list order with
// its log lines, replacement by name, and a context that is gone.

#include "LogCapture.h"

#include "modules/AppContext.h"
#include "modules/ModuleRegistry.h"
#include "modules/ModuleType.h"

#include "foundation/NSString.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using modules::AppContext;
using modules::Module;
using modules::ModuleDefinition;
using modules::ModuleRegistry;
using objc::Ref;
using testing::ElementsAre;

namespace {

// Counts module constructions in every test of this file. SetUp zeroes it, so its final value is
// how many modules that test actually built: for example 3 for three types registered with a live
// context, and 0 when the context was already gone.
int constructed = 0;
// Holds a context that only a module's construction is to release.
Ref<AppContext> heldContext;

class Alpha : public Module {
    OBJC_CLASS(Alpha)
    explicit Alpha(const Ref<AppContext>& context) : Module(context) { ++constructed; }
    ModuleDefinition definition() const {
        // The single function "echo" returns its first argument, or null for an empty argument
        // list: {x, y} yields x and {} yields nullptr.
        return {"Alpha", {{"echo", [](const std::vector<objc::id>& args) { return args.empty() ? nullptr : args[0]; }}}};
    }
};
class Beta : public Module {
    OBJC_CLASS(Beta)
    explicit Beta(const Ref<AppContext>& context) : Module(context) { ++constructed; }
    ModuleDefinition definition() const { return {"Beta", {}}; }
};
// Declares the name "Alpha" too, and so replaces Alpha.
class AlphaAgain : public Module {
    OBJC_CLASS(AlphaAgain)
    explicit AlphaAgain(const Ref<AppContext>& context) : Module(context) { ++constructed; }
    ModuleDefinition definition() const { return {"Alpha", {}}; }
};
// Declares no name: its class's name without the qualification stands in.
class Unnamed : public Module {
    OBJC_CLASS(Unnamed)
    explicit Unnamed(const Ref<AppContext>& context) : Module(context) { ++constructed; }
    ModuleDefinition definition() const { return {}; }
};
// Lets the context go while it is being made.
class Releasing : public Module {
    OBJC_CLASS(Releasing)
    explicit Releasing(const Ref<AppContext>& context) : Module(context) {
        ++constructed;
        // Dropping the test's reference while the registry is constructing this module releases
        // the context. The last test expects this to leave the module unregistered and every later
        // entry refused.
        heldContext.reset();
    }
    ModuleDefinition definition() const { return {"Releasing", {}}; }
};

OBJC_IMPLEMENT_CLASS(Alpha, Module) {}
OBJC_IMPLEMENT_CLASS(Beta, Module) {}
OBJC_IMPLEMENT_CLASS(AlphaAgain, Module) {}
// Registered under the qualified name "Pkg.Unnamed". The first test expects it to be logged and
// listed as plain "Unnamed".
OBJC_IMPLEMENT_CLASS_NAMED(Unnamed, Module, "Pkg.Unnamed") {}
OBJC_IMPLEMENT_CLASS(Releasing, Module) {}

class ModuleRegistryTest : public testing::Test {
protected:
    void SetUp() override { constructed = 0; }
};

// Log lines and names follow the order of the given list, not the order of the names. Each type is
// constructed exactly once, for 3 in all.
TEST_F(ModuleRegistryTest, RegistersInListOrderWithOneInfoLineEach) {
    auto context = objc::make<AppContext>();
    LogCapture log;
    context->moduleRegistry()->registerModuleTypes(
        {modules::moduleType<Beta>(), modules::moduleType<Alpha>(), modules::moduleType<Unnamed>()});

    EXPECT_THAT(log.lines(), ElementsAre("I Registering module 'Beta'", "I Registering module 'Alpha'",
                                         "I Registering module 'Unnamed'"));
    EXPECT_THAT(context->moduleRegistry()->moduleNames(), ElementsAre("Beta", "Alpha", "Unnamed"));
    auto alpha = context->moduleRegistry()->getModule("Alpha");
    ASSERT_TRUE(alpha);
    // Class objects are compared by address, which checks that the module is an instance of Alpha
    // itself.
    EXPECT_EQ(&alpha->cls(), &Alpha::class_());
    EXPECT_EQ(alpha->appContext(), context);
    EXPECT_EQ(constructed, 3);
}

TEST_F(ModuleRegistryTest, EmptyListRegistersAndLogsNothing) {
    auto context = objc::make<AppContext>();
    LogCapture log;
    context->moduleRegistry()->registerModuleTypes({});
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(context->moduleRegistry()->moduleNames().empty());
}

TEST_F(ModuleRegistryTest, ALaterModuleReplacesTheEarlierInItsPlace) {
    auto context = objc::make<AppContext>();
    auto registry = context->moduleRegistry();
    // AlphaAgain comes third but takes Alpha's first slot instead of being appended, so the order
    // stays Alpha, Beta.
    registry->registerModuleTypes({modules::moduleType<Alpha>(), modules::moduleType<Beta>(), modules::moduleType<AlphaAgain>()});

    EXPECT_THAT(registry->moduleNames(), ElementsAre("Alpha", "Beta"));
    EXPECT_EQ(&registry->getModule("Alpha")->cls(), &AlphaAgain::class_());
    // The replacing module's definition is the one kept: it declares no functions.
    EXPECT_TRUE(registry->entries().front().definition.functions.empty());
}

// Here the registry outlives the context but holds it only weakly. Once the last strong reference
// goes, the weak reference expires and the registry answers null for its context.
TEST_F(ModuleRegistryTest, TheRegistryDoesNotKeepItsContextAlive) {
    auto context = objc::make<AppContext>();
    Ref<ModuleRegistry> registry = context->moduleRegistry();
    objc::Weak<AppContext> weak = context;
    context.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(registry->appContext(), nullptr);
}

TEST_F(ModuleRegistryTest, WithoutAContextEachEntryIsSkippedWithAnErrorLine) {
    auto context = objc::make<AppContext>();
    Ref<ModuleRegistry> registry = context->moduleRegistry();
    context.reset();

    LogCapture log;
    registry->registerModuleTypes({modules::moduleType<Alpha>(), modules::moduleType<Unnamed>()});
    EXPECT_THAT(log.lines(), ElementsAre("E Unable to register a module 'Alpha', the app context is unavailable",
                                         "E Unable to register a module 'Unnamed', the app context is unavailable"));
    // No module is constructed when the context is already gone; each entry gets only its error
    // line.
    EXPECT_EQ(constructed, 0);
    EXPECT_TRUE(registry->moduleNames().empty());
}

TEST_F(ModuleRegistryTest, AContextGoneDuringConstructionDropsThatModuleAndTheRestAreStillTried) {
    heldContext = objc::make<AppContext>();
    Ref<ModuleRegistry> registry = heldContext->moduleRegistry();

    LogCapture log;
    // Alpha is built and registered. Releasing is built, the second construction, but its context
    // has gone, so its error line names the instance, with any hex address, instead of a plain
    // name. Beta is then refused without being constructed, which keeps the count at 2.
    registry->registerModuleTypes({modules::moduleType<Alpha>(), modules::moduleType<Releasing>(), modules::moduleType<Beta>()});

    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "I Registering module 'Alpha'");
    EXPECT_THAT(lines[1], testing::MatchesRegex("E Unable to register a module '<Releasing: 0x[0-9a-f]+>', the app "
                                                "context is unavailable"));
    EXPECT_EQ(lines[2], "E Unable to register a module 'Beta', the app context is unavailable");
    EXPECT_THAT(registry->moduleNames(), ElementsAre("Alpha"));
    EXPECT_EQ(constructed, 2);
}

// Each context owns one registry. Repeated calls on one context give the same registry, two
// contexts give different ones, and each registry points back to its own context.
TEST_F(ModuleRegistryTest, EachContextHasItsOwnRegistry) {
    auto first = objc::make<AppContext>();
    auto second = objc::make<AppContext>();
    EXPECT_NE(first->moduleRegistry(), second->moduleRegistry());
    EXPECT_EQ(first->moduleRegistry(), first->moduleRegistry());
    EXPECT_EQ(first->moduleRegistry()->appContext(), first);
}

}  // namespace
