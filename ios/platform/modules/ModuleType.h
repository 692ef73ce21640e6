#pragma once

// A module type: a native module's class together with its module interface, through which the
// registry constructs an instance from an application context and asks it for its definition.
// A list of module types holds classes; building it creates no module.

#include "Module.h"
#include "ModuleDefinition.h"

#include "objc/Class.h"

namespace modules {

struct ModuleInterface {
    Ref<Module> (*construct)(const Ref<AppContext>& appContext);
    ModuleDefinition (*definition)(const Module& module);
};

struct ModuleType {
    const objc::Class* moduleClass;
    const ModuleInterface* interface;
};

// The module interface of T, a Module subclass constructible from an application context with a
// `ModuleDefinition definition() const`.
template <class T>
const ModuleInterface& moduleInterfaceOf() {
    static const ModuleInterface interface{
        +[](const Ref<AppContext>& appContext) -> Ref<Module> { return objc::make<T>(appContext); },
        +[](const Module& module) -> ModuleDefinition { return static_cast<const T&>(module).definition(); },
    };
    return interface;
}

template <class T>
ModuleType moduleType() {
    return {&T::class_(), &moduleInterfaceOf<T>()};
}

}  // namespace modules
