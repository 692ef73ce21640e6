#pragma once

// A class of the object model: a name, a superclass and a method table filled from C++ member
// functions (or closures, for classes made at run time). Classes live for the whole process.
//
// Classes written in C++ are defined once, on first use of T::class_(), and registered under their
// name at load time by OBJC_IMPLEMENT_CLASS. A subclass can also be made at run time: allocate it,
// add methods, then register it, before any object takes it as its class.
//
// A send looks methods up without taking a lock: each class publishes its own method table once it is
// built and never changes a published table; adding a method (at load time, or to a class made at run
// time) publishes a new one. Published tables and methods live as long as the class, so a send that
// still reads the previous table stays valid. Each class also remembers what a lookup along its chain
// found (or that it found nothing), until a method is added to any class.

#include "Method.h"
#include "Ref.h"
#include "Selector.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

namespace objc {

class NSObject;

template <class T, class... Args>
Ref<T> make(Args&&... args);

class Class {
public:
    using Factory = std::function<Ref<NSObject>()>;
    using Accepts = bool (*)(const NSObject&);

    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;
    ~Class();

    // Defines the class of the C++ type T. Called from T::class_() alone (see OBJC_IMPLEMENT_CLASS).
    template <class T>
    static Class& defineNative(std::string name, const Class* superclass, void (*setup)(Class&)) {
        Factory factory;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            factory = [] { return Ref<NSObject>(make<T>()); };
        }
        auto accepts = +[](const NSObject& object) {
            const NSObject* pointer = &object;
            return dynamic_cast<const T*>(pointer) != nullptr;
        };
        Class& cls = *new Class(std::move(name), superclass, std::move(factory), accepts);
        setup(cls);
        return cls;
    }

    // Makes a subclass at run time; its instances are of the superclass's C++ type. The new class is
    // not found by name until registerClassPair().
    static Class& allocateClassPair(const Class& superclass, std::string name);
    void registerClassPair();

    const std::string& name() const { return name_; }
    const Class* superclass() const { return superclass_; }

    bool isSubclassOfClass(const Class& other) const;

    // The method for a selector along the chain from this class up, or null. Never forwards.
    const Method* lookup(const SelectorBase& selector) const { return lookup(selector.name(), selector.hash()); }
    const Method* lookup(std::string_view selector) const { return lookup(selector, selectorHash(selector)); }
    // The method this class itself defines, or null.
    const Method* ownMethod(const SelectorBase& selector) const { return find(selector.name(), selector.hash()); }
    const Method* ownMethod(std::string_view selector) const { return find(selector, selectorHash(selector)); }
    bool instancesRespondToSelector(SEL selector) const { return selector && lookup(*selector); }

    // Adds or replaces this class's method for a selector, from a member function of T.
    template <class T, class R, class... A>
    void addMethod(const Selector<R(A...)>& selector, R (T::*fn)(A...)) {
        addMethod(selector, Method::Function<R, A...>([fn](NSObject& self, A... args) -> R {
                      return (static_cast<T&>(self).*fn)(std::forward<A>(args)...);
                  }));
    }
    template <class T, class R, class... A>
    void addMethod(const Selector<R(A...)>& selector, R (T::*fn)(A...) const) {
        addMethod(selector, Method::Function<R, A...>([fn](NSObject& self, A... args) -> R {
                      return (static_cast<const T&>(self).*fn)(std::forward<A>(args)...);
                  }));
    }
    // Adds or replaces this class's method from a closure that takes the receiver first.
    template <class R, class... A>
    void addMethod(const Selector<R(A...)>& selector, Method::Function<R, A...> fn) {
        publish(selector.name(), Method::make<R, A...>(*this, std::move(fn)));
    }

    // Whether the object's C++ type can carry this class (checked when a class is swapped in).
    bool accepts(const NSObject& object) const { return accepts_(object); }

    // A new instance with its plain initialization. Raises for a class that has none.
    Ref<NSObject> createInstance() const;

private:
    struct Table;
    struct Cache;
    struct Storage;

    Class(std::string name, const Class* superclass, Factory factory, Accepts accepts);

    const Method* lookup(std::string_view selector, std::size_t hash) const;
    const Method* find(std::string_view selector, std::size_t hash) const;
    // Notes the result of a lookup made while the classes were at `generation`.
    void remember(std::uint64_t generation, std::string_view selector, std::size_t hash, const Method* method) const;
    // Adds or replaces the method for a selector and publishes the new table.
    void publish(std::string_view selector, Method method);

    std::string name_;
    const Class* superclass_;
    Factory factory_;
    Accepts accepts_;
    std::atomic<const Table*> table_{nullptr};  // the published table, read without a lock; null: no methods
    mutable std::atomic<Cache*> cache_{nullptr};  // lookups along the chain, read without a lock
    mutable std::mutex publishMutex_;           // one writer of table_ and cache_ at a time
    std::unique_ptr<Storage> storage_;          // every method, table and cache made, under publishMutex_
};

// The class registry: classes registered under a given name, found by NSClassFromString.
void registerClass(const Class& cls, std::string_view name);
const Class* NSClassFromString(std::string_view name);

struct ClassRegistration {
    ClassRegistration(const Class& cls) { registerClass(cls, cls.name()); }
    ClassRegistration(const Class& cls, std::string_view name) { registerClass(cls, name); }
};

}  // namespace objc

// Declares the class object accessor inside a class body; members after it are public.
#define OBJC_CLASS(Self) \
public:                  \
    static ::objc::Class& class_();

// Load-time registrations run before load hooks (see LoadHook.h), whatever the translation unit.
#define OBJC_LOAD_PRIORITY_CLASSES 201
#define OBJC_LOAD_PRIORITY_HOOKS 202

// Defines the class object of Self, with superclass Super, registered under Name. The body that follows
// fills the method table through `cls`.
#define OBJC_IMPLEMENT_CLASS_NAMED(Self, Super, Name)                                                   \
    static void Self##_objc_setup(::objc::Class& cls);                                                  \
    ::objc::Class& Self::class_() {                                                                     \
        static ::objc::Class& cls = ::objc::Class::defineNative<Self>(Name, &Super::class_(), &Self##_objc_setup); \
        return cls;                                                                                     \
    }                                                                                                   \
    static ::objc::ClassRegistration Self##_objc_registration                                           \
        __attribute__((init_priority(OBJC_LOAD_PRIORITY_CLASSES)))(Self::class_());                     \
    static void Self##_objc_setup([[maybe_unused]] ::objc::Class& cls)

#define OBJC_IMPLEMENT_CLASS(Self, Super) OBJC_IMPLEMENT_CLASS_NAMED(Self, Super, #Self)
