#pragma once

// The application's module manifest: the native modules, application-event subscribers and root-view
// hooks that the application carries. The native-module system finds it by its class name, makes an
// instance whenever it needs a list and lets it go. It holds nothing: every list is built anew on each
// call and belongs to the caller.

#include "modules/ModuleProvider.h"

class ModuleManifest : public modules::ModuleProvider {
    OBJC_CLASS(ModuleManifest)

    modules::ModuleTypeList moduleTypes();
    modules::SubscriberTypeList subscriberTypes();
    modules::RootViewHookEntryList rootViewHookEntries();
};
