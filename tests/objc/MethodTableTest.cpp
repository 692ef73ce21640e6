// Method tables and lookup caches read without a lock: many selectors in one class (collisions and
// growth of the index), a method added to a superclass after a subclass's lookups, and sends from
// several threads while methods are added to a class made at run time. These tests are also built
// under ThreadSanitizer (tsan.*).

#include "objc/Send.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using objc::Class;
using objc::NSObject;

namespace sel {
inline constexpr objc::Selector<int()> tableValue{"tableValue"};
}  // namespace sel

namespace {

class TableHolder : public NSObject {
    OBJC_CLASS(TableHolder)
    int value() { return 1; }
};

OBJC_IMPLEMENT_CLASS(TableHolder, NSObject) { cls.addMethod(sel::tableValue, &TableHolder::value); }

using IntSelector = objc::Selector<int()>;

// Selectors made at run time; their names must outlive them.
struct Selectors {
    explicit Selectors(const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i) + ":with:");
        for (const auto& name : names) selectors.emplace_back(name);
    }
    std::vector<std::string> names;
    std::vector<IntSelector> selectors;
};

TEST(MethodTable, FindsEveryMethodOfALargeClassAndMissesTheRest) {
    Class& cls = Class::allocateClassPair(TableHolder::class_(), "TableHolderWithManyMethods");
    Selectors own("own", 100);
    for (int i = 0; i < 100; ++i) {
        cls.addMethod(own.selectors[i], objc::Method::Function<int>([i](NSObject&) { return i; }));
    }
    // A replaced method answers the new implementation, under the same entry.
    cls.addMethod(own.selectors[7], objc::Method::Function<int>([](NSObject&) { return -7; }));
    cls.registerClassPair();

    auto object = objc::make<TableHolder>();
    objc::object_setClass(*object, cls);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(objc::send(object, own.selectors[i]), i == 7 ? -7 : i) << own.names[i];
    EXPECT_EQ(objc::send(object, sel::tableValue), 1);  // inherited

    Selectors absent("absent", 100);
    for (const auto& selector : absent.selectors) {
        EXPECT_EQ(cls.lookup(selector), nullptr) << selector.name();
        EXPECT_FALSE(objc::responds(object, selector)) << selector.name();
    }
    // The lookup by name agrees with the lookup by selector.
    EXPECT_EQ(cls.lookup(own.names[42]), cls.lookup(own.selectors[42]));
    EXPECT_EQ(cls.ownMethod(sel::tableValue), nullptr);
}

TEST(MethodTable, AMethodAddedToASuperclassLaterIsFoundFromTheSubclass) {
    Class& middle = Class::allocateClassPair(TableHolder::class_(), "TableHolderMiddle");
    middle.registerClassPair();
    Class& leaf = Class::allocateClassPair(middle, "TableHolderLeaf");
    leaf.registerClassPair();
    auto object = objc::make<TableHolder>();
    objc::object_setClass(*object, leaf);

    Selectors later("later", 1);
    // Looked up first: a miss, and the inherited method.
    EXPECT_FALSE(objc::responds(object, later.selectors[0]));
    EXPECT_EQ(objc::send(object, sel::tableValue), 1);

    middle.addMethod(later.selectors[0], objc::Method::Function<int>([](NSObject&) { return 5; }));
    middle.addMethod(sel::tableValue, objc::Method::Function<int>([](NSObject&) { return 3; }));
    EXPECT_TRUE(objc::responds(object, later.selectors[0]));
    EXPECT_EQ(objc::send(object, later.selectors[0]), 5);
    EXPECT_EQ(objc::send(object, sel::tableValue), 3);
}

TEST(MethodTable, SendsFromOtherThreadsWhileMethodsAreAdded) {
    Class& cls = Class::allocateClassPair(TableHolder::class_(), "TableHolderGrowingWhileInUse");
    cls.registerClassPair();
    auto object = objc::make<TableHolder>();
    objc::object_setClass(*object, cls);

    Selectors added("added", 64);
    std::atomic<int> published{0};
    std::atomic<bool> wrong{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&] {
            while (published.load() < 64) {
                if (objc::send(object, sel::tableValue) != 1 && objc::send(object, sel::tableValue) != 2) wrong = true;
                int ready = published.load();
                // Every method published before this point is found, with its own implementation.
                for (int i = 0; i < ready; ++i) {
                    if (objc::send(object, added.selectors[i]) != i) wrong = true;
                }
            }
        });
    }
    for (int i = 0; i < 64; ++i) {
        cls.addMethod(added.selectors[i], objc::Method::Function<int>([i](NSObject&) { return i; }));
        if (i == 32) cls.addMethod(sel::tableValue, objc::Method::Function<int>([](NSObject&) { return 2; }));
        published.store(i + 1);
    }
    for (auto& sender : senders) sender.join();
    EXPECT_FALSE(wrong);
    EXPECT_EQ(objc::send(object, sel::tableValue), 2);
}

}  // namespace
