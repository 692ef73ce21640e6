/*
 * Registers the three list selectors on the provider base and answers each with a fresh empty
 * list, so a subclass overrides only the lists it has.
 */
#include "ModuleProvider.h"

namespace modules {

OBJC_IMPLEMENT_CLASS(ModuleProvider, objc::NSObject) {
    cls.addMethod(sel::moduleTypes, &ModuleProvider::moduleTypes);
    cls.addMethod(sel::subscriberTypes, &ModuleProvider::subscriberTypes);
    cls.addMethod(sel::rootViewHookEntries, &ModuleProvider::rootViewHookEntries);
}

// The list is empty but not null, so callers iterate nothing instead of skipping the step.
ModuleTypeList ModuleProvider::moduleTypes() { return std::make_shared<std::vector<ModuleType>>(); }

SubscriberTypeList ModuleProvider::subscriberTypes() { return std::make_shared<std::vector<const objc::Class*>>(); }

RootViewHookEntryList ModuleProvider::rootViewHookEntries() { return std::make_shared<std::vector<RootViewHookEntry>>(); }

}  // namespace modules
