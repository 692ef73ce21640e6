#pragma once

// The application's native modules that the bundle reaches by name only. Each is a stand-in for one
// platform package: it tells its name through its definition and offers no function, since nothing in
// this host calls one. The modules with functions (account sign-in, the file system) have headers of
// their own.

#include "modules/AppContext.h"
#include "modules/Module.h"
#include "modules/ModuleDefinition.h"

namespace services {

using objc::Ref;

// Declares a module class whose definition gives `Name` and nothing else.
#define TW_NAMED_MODULE(Type, Name)                                                     \
    class Type : public modules::Module {                                               \
        OBJC_CLASS(Type)                                                                \
        explicit Type(const Ref<modules::AppContext>& appContext) : Module(appContext) {} \
        modules::ModuleDefinition definition() const { return {Name, {}}; }             \
    }

TW_NAMED_MODULE(ApplicationInfoModule, "ApplicationInfo");
TW_NAMED_MODULE(AssetLoaderModule, "AssetLoader");
TW_NAMED_MODULE(BuildConstantsModule, "BuildConstants");
TW_NAMED_MODULE(CryptoModule, "Crypto");
TW_NAMED_MODULE(DeviceInfoModule, "DeviceInfo");
TW_NAMED_MODULE(BuildServiceClientModule, "BuildServiceClient");
TW_NAMED_MODULE(FontLoaderModule, "FontLoader");
TW_NAMED_MODULE(ImagePickerModule, "ImagePicker");
TW_NAMED_MODULE(KeepAwakeModule, "KeepAwake");
TW_NAMED_MODULE(LocalAuthenticationModule, "LocalAuthentication");
TW_NAMED_MODULE(SecureStoreModule, "SecureStore");
TW_NAMED_MODULE(StoreReviewModule, "StoreReview");
TW_NAMED_MODULE(TrackingTransparencyModule, "TrackingTransparency");
TW_NAMED_MODULE(UpdatesModule, "Updates");
TW_NAMED_MODULE(WebBrowserModule, "WebBrowser");

#undef TW_NAMED_MODULE

}  // namespace services
