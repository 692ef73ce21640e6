// The registered subscriber and root-view-hook lists, the class-load registration from a provider, the
// package-priority order, the duplicate-instance stop and the look-up of a subscriber by class.

#include "modules/ClassLoadHook.h"
#include "modules/LegacySubscriber.h"
#include "modules/ModuleProvider.h"
#include "modules/PackagePriority.h"
#include "modules/SubscriberRegistry.h"

#include "objc/NSException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using modules::AppDelegateSubscriber;
using modules::RootViewHook;
using modules::RootViewHookEntry;
using modules::SubscriberRegistry;
using objc::Ref;

namespace {

// A subscriber class with no methods of its own. Its class object is listed by the provider tests
// and passed to the look-up by class, and DerivedSubscriber inherits from it.
class FirstSubscriber : public AppDelegateSubscriber {
    OBJC_CLASS(FirstSubscriber)
};
class SecondSubscriber : public AppDelegateSubscriber {
    OBJC_CLASS(SecondSubscriber)
};
// A subclass of FirstSubscriber, so the look-up test can show that asking for FirstSubscriber's
// class also matches an instance of this class.
class DerivedSubscriber : public FirstSubscriber {
    OBJC_CLASS(DerivedSubscriber)
};
// The four hook classes differ only in name, which lets the order tests tell registered hooks
// apart through classNames.
class OrientationHook : public RootViewHook {
    OBJC_CLASS(OrientationHook)
};
class UpdatesHook : public RootViewHook {
    OBJC_CLASS(UpdatesHook)
};
class OtherHook : public RootViewHook {
    OBJC_CLASS(OtherHook)
};
class AnotherHook : public RootViewHook {
    OBJC_CLASS(AnotherHook)
};

// Empty bodies: these classes add no methods, so they only need to exist as distinct registered
// classes.
OBJC_IMPLEMENT_CLASS(FirstSubscriber, AppDelegateSubscriber) {}
OBJC_IMPLEMENT_CLASS(SecondSubscriber, AppDelegateSubscriber) {}
OBJC_IMPLEMENT_CLASS(DerivedSubscriber, FirstSubscriber) {}
OBJC_IMPLEMENT_CLASS(OrientationHook, RootViewHook) {}
OBJC_IMPLEMENT_CLASS(UpdatesHook, RootViewHook) {}
OBJC_IMPLEMENT_CLASS(OtherHook, RootViewHook) {}
OBJC_IMPLEMENT_CLASS(AnotherHook, RootViewHook) {}

// A provider whose lists a test sets; each call answers a new copy, as a manifest does.
std::vector<const objc::Class*> listedSubscribers;
// These two globals are shared by every test that uses ListingProvider, so each such test assigns
// both before registering; otherwise it would see whatever the previous test left in them.
std::vector<RootViewHookEntry> listedHooks;

// Registration reads the provider only through the selectors bound below, so this class stands in
// for a provider listing whatever the test put into the two globals.
class ListingProvider : public modules::ModuleProvider {
    OBJC_CLASS(ListingProvider)
    modules::SubscriberTypeList subscribers() { return std::make_shared<std::vector<const objc::Class*>>(listedSubscribers); }
    // A new shared vector is built on every call, so a list already handed out does not change
    // when a test later reassigns the global.
    modules::RootViewHookEntryList hooks() { return std::make_shared<std::vector<RootViewHookEntry>>(listedHooks); }
};
// Binds both readers to the selectors that registerProvidedSubscribersAndHooks sends to the
// provider.
OBJC_IMPLEMENT_CLASS(ListingProvider, modules::ModuleProvider) {
    cls.addMethod(sel::subscriberTypes, &ListingProvider::subscribers);
    cls.addMethod(sel::rootViewHookEntries, &ListingProvider::hooks);
}

// Maps each object to its class's registered name, so the expectations can check kind and order
// without holding the instances. It serves both subscriber and hook lists.
std::vector<std::string> classNames(const auto& objects) {
    std::vector<std::string> names;
    for (const auto& object : objects) names.push_back(object->cls().name());
    return names;
}

// Three entries are listed, one of them twice. The registry is expected to hold LegacySubscriber
// first, then one new instance per entry in list order, which makes four subscribers.
TEST(ClassLoadRegistration, LegacySubscriberFirstThenListedSubscribersInOrder) {
    listedSubscribers = {&FirstSubscriber::class_(), &SecondSubscriber::class_(), &FirstSubscriber::class_()};
    listedHooks = {};
    // A fresh registry rather than the shared one, so the result depends only on this provider.
    SubscriberRegistry registry;
    modules::registerProvidedSubscribersAndHooks(*objc::make<ListingProvider>(), registry);

    auto subscribers = registry.subscribers();
    EXPECT_THAT(classNames(subscribers),
                testing::ElementsAre("LegacySubscriber", "FirstSubscriber", "SecondSubscriber", "FirstSubscriber"));
    // A class listed twice gives two distinct instances.
    EXPECT_NE(subscribers[1], subscribers[3]);
    // listedHooks is empty, so no hook is registered.
    EXPECT_TRUE(registry.rootViewHooks().empty());
}

// The base provider class is used here and its lists come out empty, so the globals need no reset;
// LegacySubscriber is still added.
TEST(ClassLoadRegistration, EmptyListsLeaveTheLegacySubscriberAlone) {
    SubscriberRegistry registry;
    modules::registerProvidedSubscribersAndHooks(*objc::make<modules::ModuleProvider>(), registry);
    EXPECT_THAT(classNames(registry.subscribers()), testing::ElementsAre("LegacySubscriber"));
    EXPECT_TRUE(registry.rootViewHooks().empty());
}

// Reads the shared registry filled at load time, without registering anything in the test.
TEST(ClassLoadRegistration, TheSharedRegistryHoldsWhatTheLoadHookFound) {
    // The test executable carries no manifest, so the provider base class stood in.
    EXPECT_THAT(classNames(SubscriberRegistry::shared()->subscribers()), testing::ElementsAre("LegacySubscriber"));
    EXPECT_TRUE(SubscriberRegistry::shared()->rootViewHooks().empty());
}

// A hook class listed as a subscriber must raise NSInvalidArgumentException whose reason quotes
// the class name.
TEST(ClassLoadRegistration, AListedClassOfTheWrongKindIsNamed) {
    listedSubscribers = {&OtherHook::class_()};
    listedHooks = {};
    SubscriberRegistry registry;
    // try/catch instead of EXPECT_THROW, so the exception's name and reason can both be checked.
    try {
        modules::registerProvidedSubscribersAndHooks(*objc::make<ListingProvider>(), registry);
        FAIL() << "no exception";
    } catch (const objc::NSException& e) {
        EXPECT_EQ(e.name(), objc::NSInvalidArgumentException);
        EXPECT_THAT(e.reason(), testing::HasSubstr("'OtherHook'"));
    }

    // The reverse mismatch: a hook entry whose class is a subscriber. The same registry is reused
    // after the first throw.
    listedSubscribers = {};
    listedHooks = {{"any", &FirstSubscriber::class_()}};
    EXPECT_THROW(modules::registerProvidedSubscribersAndHooks(*objc::make<ListingProvider>(), registry), objc::NSException);
}

// One order case. what names the case, listed holds the hook entries in list order, and registered
// holds the class names expected in the registry.
struct PriorityCase {
    const char* what;
    std::vector<RootViewHookEntry> listed;
    std::vector<std::string> registered;
};

// Lets gtest print a case by its label rather than as raw bytes.
void PrintTo(const PriorityCase& c, std::ostream* os) { *os << c.what; }

class PackagePriorityOrder : public testing::TestWithParam<PriorityCase> {};

// Only hooks are listed here, so rootViewHooks alone shows the order chosen by package priority.
TEST_P(PackagePriorityOrder, HooksAreRegisteredHighestPriorityFirstStably) {
    listedSubscribers = {};
    listedHooks = GetParam().listed;
    SubscriberRegistry registry;
    modules::registerProvidedSubscribersAndHooks(*objc::make<ListingProvider>(), registry);
    EXPECT_EQ(classNames(registry.rootViewHooks()), GetParam().registered);
}

// Kept as std::string copies so that a case can build a near key such as kUpdates + " ".
const std::string kUpdates(modules::kUpdatesPackageKey);
const std::string kOrientation(modules::kScreenOrientationPackageKey);

// First case, traced: the priorities are updates 5, unknown 0 and orientation 10, giving
// OrientationHook, UpdatesHook, OtherHook. Fourth case: one (0), updates (5), two (0), giving
// UpdatesHook first while one and two keep their list order, so the sort is stable.
INSTANTIATE_TEST_SUITE_P(
    Keys, PackagePriorityOrder,
    testing::Values(
        PriorityCase{"UpdatesUnknownOrientation",
                     {{kUpdates, &UpdatesHook::class_()}, {"unknown", &OtherHook::class_()}, {kOrientation, &OrientationHook::class_()}},
                     {"OrientationHook", "UpdatesHook", "OtherHook"}},
        PriorityCase{"EqualKeysKeepListOrder",
                     {{kUpdates, &UpdatesHook::class_()}, {kUpdates, &AnotherHook::class_()}},
                     {"UpdatesHook", "AnotherHook"}},
        PriorityCase{"TwoUnknownKeysKeepListOrder",
                     {{"one", &OtherHook::class_()}, {"two", &AnotherHook::class_()}},
                     {"OtherHook", "AnotherHook"}},
        PriorityCase{"UnknownBeforeUpdatesMovesBehind",
                     {{"one", &OtherHook::class_()}, {kUpdates, &UpdatesHook::class_()}, {"two", &AnotherHook::class_()}},
                     {"UpdatesHook", "OtherHook", "AnotherHook"}},
        // A key only resembling a known one counts as unknown.
        PriorityCase{"NearKeyIsUnknown",
                     {{"x", &OtherHook::class_()}, {kUpdates + " ", &AnotherHook::class_()}},
                     {"OtherHook", "AnotherHook"}}),
    [](const auto& info) { return std::string(info.param.what); });

// Pins the known priorities: screen orientation 10, updates 5, and 0 for an unknown key such as
// the empty string. It also fixes the updates key at 12 characters.
TEST(PackagePriority, KnownKeys) {
    EXPECT_EQ(modules::packagePriority(modules::kScreenOrientationPackageKey), 10);
    EXPECT_EQ(modules::packagePriority(modules::kUpdatesPackageKey), 5);
    EXPECT_EQ(modules::packagePriority(""), 0);
    EXPECT_EQ(modules::kUpdatesPackageKey.size(), 12u);
}

// The duplicate check is by instance. Registering the same object again raises
// NSInternalInconsistencyException, while a second object of the same class is accepted.
TEST(SubscriberRegistryTest, RegisteringOneInstanceTwiceStops) {
    SubscriberRegistry registry;
    auto subscriber = objc::make<FirstSubscriber>();
    registry.registerSubscriber(subscriber);
    try {
        registry.registerSubscriber(subscriber);
        FAIL() << "no exception";
    } catch (const objc::NSException& e) {
        EXPECT_EQ(e.name(), objc::NSInternalInconsistencyException);
        // The reason embeds the instance's description, so the message identifies the object and
        // not just its class.
        EXPECT_EQ(e.reason(), "Given app delegate subscriber `" + subscriber->description() + "` is already registered.");
    }
    // The refused second registration leaves the list unchanged.
    EXPECT_EQ(registry.subscribers().size(), 1u);
    // Another instance of the same class is welcome.
    registry.registerSubscriber(objc::make<FirstSubscriber>());
    EXPECT_EQ(registry.subscribers().size(), 2u);
}

// subscribers() returns a copy: a list taken before a later registration keeps its old size, 1,
// while the registry grows to 2.
TEST(SubscriberRegistryTest, ReadersGetACopy) {
    SubscriberRegistry registry;
    registry.registerSubscriber(objc::make<FirstSubscriber>());
    auto copy = registry.subscribers();
    registry.registerSubscriber(objc::make<SecondSubscriber>());
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(registry.subscribers().size(), 2u);
}

// An empty registry answers nullptr. The objects are registered as second, derived, first, so
// asking for FirstSubscriber answers derived, the earlier instance, because a subclass instance
// matches too.
TEST(SubscriberRegistryTest, LookUpByClassAnswersTheFirstInstanceOfTheClassOrASubclass) {
    SubscriberRegistry registry;
    EXPECT_EQ(registry.subscriberOfClass(FirstSubscriber::class_()), nullptr);

    auto second = objc::make<SecondSubscriber>();
    auto derived = objc::make<DerivedSubscriber>();
    auto first = objc::make<FirstSubscriber>();
    registry.registerSubscriber(second);
    registry.registerSubscriber(derived);
    registry.registerSubscriber(first);

    EXPECT_EQ(registry.subscriberOfClass(FirstSubscriber::class_()), derived);
    EXPECT_EQ(registry.subscriberOfClass<DerivedSubscriber>(), derived);
    EXPECT_EQ(registry.subscriberOfClass<SecondSubscriber>(), second);
    // A registry built directly holds no LegacySubscriber; only provider registration adds it, so
    // this look-up misses.
    EXPECT_EQ(registry.subscriberOfClass(modules::LegacySubscriber::class_()), nullptr);
}

}  // namespace
