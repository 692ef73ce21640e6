/*
 * Defines the root class by hand, since it has no superclass, and registers it at load time with
 * the other classes. It also keeps a pointer to the root's own respondsToSelector: method so that
 * objc::responds can tell when no class has overridden it. The remaining functions are NSObject's
 * default behaviour and the checked swap of an object's class.
 */
#include "NSObject.h"

#include "NSException.h"

#include <atomic>
#include <cstdio>

namespace objc {

namespace {
std::atomic<const Method*> rootRespondsToSelector{nullptr};
}  // namespace

// NSObject is the root: it has no superclass, and its class is defined by hand.
static void NSObject_objc_setup(Class& cls) {
    cls.addMethod(sel::respondsToSelector, &NSObject::respondsToSelector);
    // Taken right after the add, so this is the root's own entry; a later replacement is a
    // different Method, and the pointer comparison in responds stops matching.
    rootRespondsToSelector.store(cls.lookup(sel::respondsToSelector));
    cls.addMethod(sel::forwardingTargetForSelector, &NSObject::forwardingTargetForSelector);
}

namespace detail {
const Method* rootRespondsToSelectorMethod() { return rootRespondsToSelector.load(std::memory_order_relaxed); }
}  // namespace detail

Class& NSObject::class_() {
    static Class& cls = Class::defineNative<NSObject>("NSObject", nullptr, &NSObject_objc_setup);
    return cls;
}

static ClassRegistration NSObject_objc_registration __attribute__((init_priority(OBJC_LOAD_PRIORITY_CLASSES)))(
    NSObject::class_());

std::string NSObject::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + cls().name() + ": " + address + ">";
}

bool NSObject::respondsToSelector(SEL selector) { return cls().instancesRespondToSelector(selector); }

// A null target makes resolve raise "unrecognized selector", so by default there is no forwarding.
Ref<NSObject> NSObject::forwardingTargetForSelector(SEL) { return nullptr; }

const Class& object_setClass(NSObject& object, const Class& cls) {
    // Checked before the exchange, so a refused class leaves the object's class unchanged.
    if (!cls.accepts(object)) {
        NSException::raise(NSInvalidArgumentException,
                           "object_setClass: " + object.description() + " cannot take class '" + cls.name() + "'");
    }
    // The exchange returns the previous class in the same atomic step as the store.
    return *object.isa_.exchange(&cls, std::memory_order_acq_rel);
}

}  // namespace objc
