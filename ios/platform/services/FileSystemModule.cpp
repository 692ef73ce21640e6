/*
 * Exposes one function to the bundle, kFinishBackgroundEvents, which takes a background session
 * identifier and reports to a TransferDispatcher that the session has finished its events. The
 * dispatcher is built on first use, not at construction, from the registry's
 * BackgroundSessionSubscriber. The one-argument constructor uses the shared registry, and the
 * other accepts any registry.
 */
#include "FileSystemModule.h"

#include "foundation/NSString.h"
#include "objc/NSException.h"
#include "objc/WeakBoundCallback.h"

namespace services {

OBJC_IMPLEMENT_CLASS(FileSystemModule, modules::Module) {}

FileSystemModule::FileSystemModule(const Ref<modules::AppContext>& appContext)
    : FileSystemModule(appContext, modules::SubscriberRegistry::shared()) {}

FileSystemModule::FileSystemModule(const Ref<modules::AppContext>& appContext,
                                   std::shared_ptr<modules::SubscriberRegistry> registry)
    : Module(appContext), registry_(std::move(registry)) {}

modules::ModuleDefinition FileSystemModule::definition() const {
    // The bundle's function must not keep the module alive: the module belongs to its context.
    auto finishEvents = objc::bindWeak(
        std::static_pointer_cast<FileSystemModule>(std::const_pointer_cast<objc::NSObject>(shared_from_this())),
        &FileSystemModule::finishBackgroundEvents);
    modules::ModuleFunction finish = [finishEvents](const std::vector<objc::id>& arguments) -> objc::id {
        // A missing first argument and one that is not a string end in the same
        // NSInvalidArgumentException; any arguments after the first are ignored.
        auto identifier = arguments.empty() ? nullptr : objc::cast<foundation::NSString>(arguments[0]);
        if (!identifier) {
            objc::NSException::raise(objc::NSInvalidArgumentException,
                                     std::string(kName) + "." + kFinishBackgroundEvents +
                                         ": the background session identifier must be a string");
        }
        finishEvents(identifier->str());
        return nullptr;
    };
    return {kName, {{kFinishBackgroundEvents, std::move(finish)}}};
}

TransferDispatcher& FileSystemModule::transferDispatcher() {
    // With call_once, concurrent first calls build the dispatcher only once, and every later call
    // returns that same dispatcher.
    std::call_once(dispatcherOnce_, [this] {
        dispatcher_ = std::make_unique<TransferDispatcher>(registry_->subscriberOfClass<BackgroundSessionSubscriber>());
    });
    return *dispatcher_;
}

void FileSystemModule::finishBackgroundEvents(const std::string& identifier) {
    transferDispatcher().sessionDidFinishEvents(identifier);
}

}  // namespace services
