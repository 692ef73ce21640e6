// Message send, forwarding, super send, the unrecognized selector, run-time subclasses with a class
// swap, weak references and the class registry.

#include "objc/Block.h"
#include "objc/NSException.h"
#include "objc/Send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using objc::Class;
using objc::id;
using objc::NSException;
using objc::NSObject;
using objc::Ref;
using objc::SEL;
using testing::HasSubstr;

namespace sel {
// The selector carries its signature, string to string, and a send with these types reaches
// Animal's and Dog's greet.
inline constexpr objc::Selector<std::string(std::string)> greet{"greet:"};
inline constexpr objc::Selector<int(int, int)> add{"add:to:"};
// No class in this file implements ping, so sending it exercises the unrecognized-selector path.
inline constexpr objc::Selector<void()> ping{"ping"};
// Same name as greet:, another signature: a send must refuse it.
inline constexpr objc::Selector<int(int)> greetWrongly{"greet:"};
}  // namespace sel

namespace {

// Records which implementations ran, in order. The fixture clears it before each test.
std::vector<std::string> calls;

class Animal : public NSObject {
    OBJC_CLASS(Animal)
    std::string greet(std::string who) {
        calls.push_back("Animal");
        return "hello " + who;
    }
};

// Overrides greet and reaches Animal's version through a super send.
class Dog : public Animal {
    OBJC_CLASS(Dog)
    std::string greet(std::string who) {
        calls.push_back("Dog");
        // The super send is bound to Dog's class, not the receiver's current class; the swap test
        // below relies on this to reach Animal exactly once.
        return "woof, " + objc::sendSuper(*this, Dog::class_(), sel::greet, who);
    }
};

class Calculator : public NSObject {
    OBJC_CLASS(Calculator)
    int add(int a, int b) { return a + b; }
};

// Forwards every selector it does not implement to a calculator, and says it responds to what the
// calculator responds to.
class Front : public NSObject {
    OBJC_CLASS(Front)
    Ref<Calculator> target = objc::make<Calculator>();
    // Every selector the object misses is handed to the same calculator.
    id forwardingTarget(SEL) { return target; }
    // Answers yes for the object's own class methods or for anything the calculator responds to.
    bool respondsTo(SEL s) { return cls().instancesRespondToSelector(s) || objc::responds(target, *s); }
};

// A subclass of Front whose super send for a selector no class of its chain implements goes to
// forwarding as well.
class FrontChild : public Front {
    // Its add super-sends past Front, which has no add, so the super send falls through to
    // forwarding.
    OBJC_CLASS(FrontChild)
    int add(int a, int b) { return 100 + objc::sendSuper(*this, FrontChild::class_(), sel::add, a, b); }
};

// Names itself as the forwarding target. The unrecognized-selector test expects a send it misses
// to still end in the exception.
class SelfForwarder : public NSObject {
    OBJC_CLASS(SelfForwarder)
    id forwardingTarget(SEL) { return self(); }
};

// Sends find these implementations only by the selectors given here.
OBJC_IMPLEMENT_CLASS(Animal, NSObject) { cls.addMethod(sel::greet, &Animal::greet); }
OBJC_IMPLEMENT_CLASS(Dog, Animal) { cls.addMethod(sel::greet, &Dog::greet); }
OBJC_IMPLEMENT_CLASS(Calculator, NSObject) { cls.addMethod(sel::add, &Calculator::add); }
// Registered under "Tests.Front", so a look-up by the bare name "Front" finds nothing.
OBJC_IMPLEMENT_CLASS_NAMED(Front, NSObject, "Tests.Front") {
    cls.addMethod(sel::forwardingTargetForSelector, &Front::forwardingTarget);
    cls.addMethod(sel::respondsToSelector, &Front::respondsTo);
}
OBJC_IMPLEMENT_CLASS(FrontChild, Front) { cls.addMethod(sel::add, &FrontChild::add); }
OBJC_IMPLEMENT_CLASS(SelfForwarder, NSObject) { cls.addMethod(sel::forwardingTargetForSelector, &SelfForwarder::forwardingTarget); }

class ObjectModel : public testing::Test {
protected:
    // Clears the shared call log so each test sees only its own calls.
    void SetUp() override { calls.clear(); }
};

// Trace: Dog's greet logs "Dog" and super-sends to Animal, which logs "Animal" and returns "hello
// you"; Dog prefixes "woof, ".
TEST_F(ObjectModel, SendFindsTheMethodAlongTheChain) {
    auto dog = objc::make<Dog>();
    EXPECT_EQ(objc::send(dog, sel::greet, "you"), "woof, hello you");
    EXPECT_EQ(calls, (std::vector<std::string>{"Dog", "Animal"}));
    EXPECT_TRUE(dog->isKindOfClass(Animal::class_()));
    EXPECT_FALSE(objc::make<Animal>()->isKindOfClass(Dog::class_()));
    EXPECT_TRUE(Dog::class_().isSubclassOfClass(NSObject::class_()));
    EXPECT_FALSE(Animal::class_().isSubclassOfClass(Dog::class_()));
}

// A send to an empty reference runs no method and answers the return type's default value: an
// empty string and 0.
TEST_F(ObjectModel, SendToNullAnswersNothing) {
    Ref<Animal> none;
    EXPECT_EQ(objc::send(none, sel::greet, "x"), "");
    EXPECT_EQ(objc::send(none, sel::add, 1, 2), 0);
    EXPECT_TRUE(calls.empty());
}

// Front has no add, so the send goes to the calculator: 2 + 3 = 5. greet is implemented by neither
// Front nor the calculator, so responds is false.
TEST_F(ObjectModel, MissGoesToTheForwardingTarget) {
    auto front = objc::make<Front>();
    EXPECT_EQ(objc::send(front, sel::add, 2, 3), 5);
    EXPECT_TRUE(objc::responds(front, sel::add));
    EXPECT_FALSE(objc::responds(front, sel::greet));
    // respondsToSelector: itself never forwards unless a class overrides it.
    EXPECT_FALSE(objc::responds(objc::make<SelfForwarder>(), sel::add));
}

// Trace: FrontChild's add super-sends; Front has no add, so the call is forwarded to the
// calculator (5), and FrontChild adds 100, giving 105.
TEST_F(ObjectModel, SuperSendMissGoesToForwardingToo) {
    auto child = objc::make<FrontChild>();
    EXPECT_EQ(objc::send(child, sel::add, 2, 3), 105);
}

// A plain object, a forwarding target that lacks the selector, and an object forwarding to itself
// must each raise NSInvalidArgumentException with the unrecognized-selector reason.
TEST_F(ObjectModel, UnrecognizedSelectorRaises) {
    struct Case {
        const char* what;
        id receiver;
    };
    for (const Case& c : {Case{"plain object", objc::make<NSObject>()}, Case{"forwarding target that misses", objc::make<Front>()},
                          Case{"forwarding to itself", objc::make<SelfForwarder>()}}) {
        // Labels any failure with the case it came from.
        SCOPED_TRACE(c.what);
        try {
            objc::send(c.receiver, sel::ping);
            ADD_FAILURE() << "no exception";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), objc::NSInvalidArgumentException);
            EXPECT_THAT(e.reason(), HasSubstr("ping]: unrecognized selector sent to instance 0x"));
        }
    }
}

// The name matches greet: but the signature is int(int), so the send is refused with an exception
// instead of calling greet with the wrong types.
TEST_F(ObjectModel, SendWithAnotherSignatureIsRefused) {
    EXPECT_THROW(objc::send(objc::make<Animal>(), sel::greetWrongly, 1), NSException);
}

TEST_F(ObjectModel, ClassesAreFoundByTheirRegisteredName) {
    EXPECT_EQ(objc::NSClassFromString("Dog"), &Dog::class_());
    EXPECT_EQ(objc::NSClassFromString("Tests.Front"), &Front::class_());
    EXPECT_EQ(objc::NSClassFromString("Front"), nullptr);
    EXPECT_EQ(objc::NSClassFromString("NSObject"), &NSObject::class_());
    // createInstance makes an object of exactly that class, and a new one on each call.
    auto made = Dog::class_().createInstance();
    EXPECT_EQ(&made->cls(), &Dog::class_());
    EXPECT_NE(made, Dog::class_().createInstance());
}

// A class made at run time is not found by name until registerClassPair is called.
TEST_F(ObjectModel, RuntimeSubclassSwappedIntoALiveObject) {
    auto animal = objc::make<Animal>();
    Class& proxy = Class::allocateClassPair(Animal::class_(), "AnimalProxyForTest");
    proxy.addMethod(sel::greet, objc::Method::Function<std::string, std::string>([](NSObject& self, std::string who) {
                        calls.push_back("proxy");
                        // Calls the original class's own implementation, not a send (which would come back here).
                        return "[" + Animal::class_().lookup(sel::greet.name())->function<std::string, std::string>()(self, who) + "]";
                    }));
    EXPECT_EQ(objc::NSClassFromString("AnimalProxyForTest"), nullptr);
    proxy.registerClassPair();
    EXPECT_EQ(objc::NSClassFromString("AnimalProxyForTest"), &proxy);

    // object_setClass answers the class the object had before.
    const Class& previous = objc::object_setClass(*animal, proxy);
    EXPECT_EQ(&previous, &Animal::class_());
    // The proxy's greet runs first and calls Animal's implementation directly, giving "[hello
    // cat]" and logging proxy then Animal.
    EXPECT_EQ(objc::send(animal, sel::greet, "cat"), "[hello cat]");
    EXPECT_EQ(calls, (std::vector<std::string>{"proxy", "Animal"}));
    EXPECT_TRUE(animal->isKindOfClass(Animal::class_()));
    // The description follows the swapped-in class's name.
    EXPECT_THAT(animal->description(), HasSubstr("<AnimalProxyForTest: 0x"));

    // A class whose instances are of another C++ type cannot be swapped in.
    EXPECT_THROW(objc::object_setClass(*objc::make<Calculator>(), proxy), NSException);
}

// Before the subclass has its own respondsToSelector, the root class answers, and Animal has no
// add. After the method is added to the live object's current class, every responds call asks it.
TEST_F(ObjectModel, AnOwnRespondsToSelectorIsAskedWhenItIsAddedOrSwappedInLater) {
    auto animal = objc::make<Animal>();
    Class& answering = Class::allocateClassPair(Animal::class_(), "AnimalAnsweringForTest");
    answering.registerClassPair();
    objc::object_setClass(*animal, answering);
    EXPECT_FALSE(objc::responds(animal, sel::add));  // the root class's own answer
    // Matches by selector identity, comparing against the address of sel::add.
    answering.addMethod(sel::respondsToSelector, objc::Method::Function<bool, objc::SEL>([](NSObject&, objc::SEL selector) {
                            calls.push_back("asked");
                            return selector == &sel::add;
                        }));
    EXPECT_TRUE(objc::responds(animal, sel::add));
    EXPECT_FALSE(objc::responds(animal, sel::greet));
    // One "asked" per responds call above, so the answer is not cached between calls.
    EXPECT_EQ(calls, (std::vector<std::string>{"asked", "asked"}));
    // Another object of the original class still gets the root class's answer.
    EXPECT_TRUE(objc::responds(objc::make<Animal>(), sel::greet));
    EXPECT_FALSE(objc::responds(objc::make<Animal>(), sel::add));
}

// After the swap the chain is sub, then Dog, then Animal. Dog's super send is bound to Dog, so
// Animal runs once, not the subclass again.
TEST_F(ObjectModel, SuperSendIsBoundToTheDefiningClassAfterASwap) {
    auto dog = objc::make<Dog>();
    Class& sub = Class::allocateClassPair(Dog::class_(), "DogSubForTest");
    sub.addMethod(sel::greet, objc::Method::Function<std::string, std::string>([](NSObject& self, std::string who) {
                      calls.push_back("sub");
                      return Dog::class_().lookup(sel::greet.name())->function<std::string, std::string>()(self, who);
                  }));
    sub.registerClassPair();
    objc::object_setClass(*dog, sub);
    EXPECT_EQ(objc::send(dog, sel::greet, "x"), "woof, hello x");
    // Dog's super send reached Animal once, not the subclass again.
    EXPECT_EQ(calls, (std::vector<std::string>{"sub", "Dog", "Animal"}));
}

// The weak reference finds the object while a strong reference exists; once the scope ends, lock
// answers null.
TEST_F(ObjectModel, WeakReferencesDoNotKeepObjectsAlive) {
    objc::Weak<Animal> weak;
    {
        auto animal = objc::make<Animal>();
        weak = animal;
        EXPECT_EQ(weak.lock(), animal);
    }
    EXPECT_EQ(weak.lock(), nullptr);
}

// The copy compares equal to the original and calls the same lambda, which adds 2 to the
// by-reference counter.
TEST_F(ObjectModel, BlocksKeepTheirIdentityWhenHandedOn) {
    int called = 0;
    auto block = objc::makeBlock<void(int)>([&](int v) { called += v; });
    objc::Block<void(int)> copy = block;
    (*copy)(2);
    EXPECT_EQ(called, 2);
    EXPECT_EQ(copy, block);
}

}  // namespace
