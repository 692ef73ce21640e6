#pragma once

// The file system module, with background transfers. What this host carries of it is the end of a
// background session's events: the bundle calls host.modules.FileSystem.finishBackgroundEvents(id)
// once the background URL session `id` has delivered all its events, and the module's transfer
// dispatcher has the system's completion handler for that session run on the main queue.
//
// The transfer dispatcher is made the first time the module needs it; it looks the background-session
// subscriber up among the registered subscribers, by class, and keeps what it finds without owning it.

#include "TransferDispatcher.h"

#include "modules/AppContext.h"
#include "modules/Module.h"
#include "modules/ModuleDefinition.h"
#include "modules/SubscriberRegistry.h"

#include <memory>
#include <mutex>
#include <string>

namespace services {

class FileSystemModule : public modules::Module {
    OBJC_CLASS(FileSystemModule)

    static constexpr const char* kName = "FileSystem";
    static constexpr const char* kFinishBackgroundEvents = "finishBackgroundEvents";

    // Looks the subscriber up in the process's registry.
    explicit FileSystemModule(const Ref<modules::AppContext>& appContext);
    FileSystemModule(const Ref<modules::AppContext>& appContext, std::shared_ptr<modules::SubscriberRegistry> registry);

    modules::ModuleDefinition definition() const;

    TransferDispatcher& transferDispatcher();

    // The background URL session has delivered all its events.
    void finishBackgroundEvents(const std::string& identifier);

private:
    const std::shared_ptr<modules::SubscriberRegistry> registry_;
    std::once_flag dispatcherOnce_;
    std::unique_ptr<TransferDispatcher> dispatcher_;
};

}  // namespace services
