#include "ModuleRegistry.h"

#include "AppContext.h"

#include <glog/logging.h>

namespace modules {

OBJC_IMPLEMENT_CLASS(ModuleRegistry, objc::NSObject) {}

namespace {

// A class name without the code module that qualifies it ("App.Name" gives "Name").
std::string unqualified(const std::string& className) {
    auto dot = className.rfind('.');
    return dot == std::string::npos ? className : className.substr(dot + 1);
}

void logNoContext(const std::string& what) {
    LOG(ERROR) << "Unable to register a module '" << what << "', the app context is unavailable";
}

}  // namespace

void ModuleRegistry::registerModuleTypes(const std::vector<ModuleType>& types) {
    // A module's construction may let the context go, and the registry with it.
    Ref<ModuleRegistry> keepAlive = self<ModuleRegistry>();
    for (const ModuleType& type : types) {
        Ref<Module> module;
        {
            // The context is held only for the construction, so that one gone in the meantime is seen
            // when the module is registered.
            Ref<AppContext> context = appContext();
            if (!context) {
                logNoContext(unqualified(type.moduleClass->name()));
                continue;
            }
            module = type.interface->construct(context);
        }
        registerModule(type, module);
    }
}

void ModuleRegistry::registerModule(const ModuleType& type, const Ref<Module>& module) {
    if (!appContext()) {
        logNoContext(module->description());
        return;
    }
    ModuleDefinition definition = type.interface->definition(*module);
    std::string name = definition.name.empty() ? unqualified(module->cls().name()) : definition.name;
    LOG(INFO) << "Registering module '" << name << "'";
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
        if (entry.name == name) {
            entry.module = module;
            entry.definition = std::move(definition);
            return;
        }
    }
    entries_.push_back({std::move(name), module, std::move(definition)});
}

std::vector<std::string> ModuleRegistry::moduleNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_) names.push_back(entry.name);
    return names;
}

Ref<Module> ModuleRegistry::getModule(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.name == name) return entry.module;
    }
    return nullptr;
}

std::vector<ModuleRegistry::Entry> ModuleRegistry::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace modules
