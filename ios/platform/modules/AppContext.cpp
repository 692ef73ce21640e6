#include "AppContext.h"

namespace modules {

OBJC_IMPLEMENT_CLASS(AppContext, objc::NSObject) {}

const Ref<ModuleRegistry>& AppContext::moduleRegistry() const {
    std::call_once(registryOnce_, [this] {
        // Making the registry does not change what the context is, so a const context may do it.
        auto context = std::const_pointer_cast<AppContext>(std::static_pointer_cast<const AppContext>(shared_from_this()));
        registry_ = objc::make<ModuleRegistry>(context);
    });
    return registry_;
}

std::vector<std::string> AppContext::moduleNames() const { return moduleRegistry()->moduleNames(); }

}  // namespace modules
