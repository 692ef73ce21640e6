/*
 * Registers the runtime class of each name-only module declared in the header, fifteen in all,
 * each with modules::Module as its base and no methods added. Each module's definition, which
 * gives only its name, is in the header.
 */
#include "NativeModules.h"

namespace services {

OBJC_IMPLEMENT_CLASS(ApplicationInfoModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(AssetLoaderModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(BuildConstantsModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(CryptoModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(DeviceInfoModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(BuildServiceClientModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(FontLoaderModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(ImagePickerModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(KeepAwakeModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(LocalAuthenticationModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(SecureStoreModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(StoreReviewModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(TrackingTransparencyModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(UpdatesModule, modules::Module) {}
OBJC_IMPLEMENT_CLASS(WebBrowserModule, modules::Module) {}

}  // namespace services
