#pragma once

// The provider base class: the application's manifest derives from it and tells the native-module
// system its module types, its application-event subscriber classes and its root-view hooks. Each list
// operation is a method of the class (overridden through the method table) that builds a new list on
// every call, owned by the caller. The base answers three empty lists, so it stands in for an
// application that has no manifest.

#include "ModuleType.h"
#include "RootViewHookEntry.h"

#include "objc/NSObject.h"

#include <memory>
#include <vector>

namespace modules {

using ModuleTypeList = std::shared_ptr<std::vector<ModuleType>>;
using SubscriberTypeList = std::shared_ptr<std::vector<const objc::Class*>>;
using RootViewHookEntryList = std::shared_ptr<std::vector<RootViewHookEntry>>;

// The class name under which the native-module system looks the application's manifest up.
inline constexpr const char* kModuleManifestClassName = "ModuleManifest";

}  // namespace modules

namespace sel {
inline constexpr objc::Selector<modules::ModuleTypeList()> moduleTypes{"moduleTypes"};
inline constexpr objc::Selector<modules::SubscriberTypeList()> subscriberTypes{"subscriberTypes"};
inline constexpr objc::Selector<modules::RootViewHookEntryList()> rootViewHookEntries{"rootViewHookEntries"};
}  // namespace sel

namespace modules {

class ModuleProvider : public objc::NSObject {
    OBJC_CLASS(ModuleProvider)

    ModuleTypeList moduleTypes();
    SubscriberTypeList subscriberTypes();
    RootViewHookEntryList rootViewHookEntries();
};

}  // namespace modules
