#include "Class.h"

#include "NSException.h"
#include "NSObject.h"

#include <mutex>
#include <unordered_map>
#include "objc/Immortal.h"

namespace objc {

namespace {

struct Registry {
    std::shared_mutex mutex;
    std::unordered_map<std::string, const Class*> classes;
};

// Built on first use, since classes register from static initializers in any order.
Registry& registry() {
    static objc::Immortal<Registry> instance;
    return *instance;
}

}  // namespace

Class::Class(std::string name, const Class* superclass, Factory factory, Accepts accepts)
    : name_(std::move(name)), superclass_(superclass), factory_(std::move(factory)), accepts_(accepts) {}

Class& Class::allocateClassPair(const Class& superclass, std::string name) {
    return *new Class(std::move(name), &superclass, superclass.factory_, superclass.accepts_);
}

void Class::registerClassPair() { registerClass(*this, name_); }

bool Class::isSubclassOfClass(const Class& other) const {
    for (const Class* c = this; c; c = c->superclass_) {
        if (c == &other) return true;
    }
    return false;
}

const Method* Class::ownMethod(std::string_view selector) const {
    std::shared_lock lock(mutex_);
    auto it = methods_.find(selector);
    // Map nodes never move and are never erased, so the pointer outlives the lock.
    return it == methods_.end() ? nullptr : &it->second;
}

const Method* Class::lookup(std::string_view selector) const {
    for (const Class* c = this; c; c = c->superclass_) {
        if (const Method* method = c->ownMethod(selector)) return method;
    }
    return nullptr;
}

Ref<NSObject> Class::createInstance() const {
    if (!factory_) {
        NSException::raise(NSInvalidArgumentException, "class '" + name_ + "' has no plain initialization");
    }
    Ref<NSObject> object = factory_();
    // A run-time subclass shares its superclass's factory; its instances still take this class.
    if (&object->cls() != this) object_setClass(*object, *this);
    return object;
}

void registerClass(const Class& cls, std::string_view name) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    r.classes.insert_or_assign(std::string(name), &cls);
}

const Class* NSClassFromString(std::string_view name) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.classes.find(std::string(name));
    return it == r.classes.end() ? nullptr : it->second;
}

}  // namespace objc
