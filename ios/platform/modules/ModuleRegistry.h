#pragma once

// A bridge's native modules by name. Registering constructs each module from the registry's application
// context through its module type; a later module under a name replaces the earlier one, which keeps
// its place in the order (the order of first registration). The registry refers to its context without
// owning it: when the context is gone, registration logs an error and constructs nothing.

#include "Module.h"
#include "ModuleDefinition.h"
#include "ModuleType.h"

#include "objc/NSObject.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace modules {

class ModuleRegistry : public objc::NSObject {
    OBJC_CLASS(ModuleRegistry)

    struct Entry {
        std::string name;
        Ref<Module> module;
        ModuleDefinition definition;
    };

    explicit ModuleRegistry(const Ref<AppContext>& appContext) : appContext_(appContext) {}

    Ref<AppContext> appContext() const { return appContext_.lock(); }

    // Constructs and registers each type in list order; an entry that finds no context is skipped with
    // an error line and the entries after it are still tried.
    void registerModuleTypes(const std::vector<ModuleType>& types);
    // Registers one constructed module under the name its definition declares.
    void registerModule(const ModuleType& type, const Ref<Module>& module);

    std::vector<std::string> moduleNames() const;
    Ref<Module> getModule(std::string_view name) const;
    // A copy of the entries, in registration order.
    std::vector<Entry> entries() const;

private:
    objc::Weak<AppContext> appContext_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace modules
