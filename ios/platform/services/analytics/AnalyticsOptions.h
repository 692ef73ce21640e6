#pragma once

// What the analytics client keeps of its configuration file, the resource "GoogleService-Info" of type
// "plist": the identifiers it needs and its collection setting, never a credential.
//
// The file's keys that the client reads:
//   GOOGLE_APP_ID         the application identifier, required, of the form
//                         <version>:<project number>:ios:<app hash>, where <version> is one digit 1-9,
//                         <project number> 1 to 20 decimal digits and <app hash> 16 to 64 lower-case
//                         hexadecimal digits, e.g. "1:100000000000:ios:0123456789abcdef".
//   GCM_SENDER_ID         the sender identifier (a string).
//   PROJECT_ID            the project name (a string).
//   BUNDLE_ID             the bundle identifier the file was made for (a string).
//   IS_ANALYTICS_ENABLED  a Boolean; false deactivates analytics collection. Absent, or not a number,
//                         counts as true.
//   API_KEY               a credential: its presence is noted, its value is dropped at once.
// Every other key is dropped too, so that a credential the client does not know of is never held.

#include "foundation/ErrorOr.h"
#include "foundation/NSDictionary.h"

#include <string>
#include <string_view>

namespace services {

using objc::Ref;

class AnalyticsOptions : public objc::NSObject {
    OBJC_CLASS(AnalyticsOptions)

    static constexpr std::string_view kGoogleAppIDKey = "GOOGLE_APP_ID";
    static constexpr std::string_view kGCMSenderIDKey = "GCM_SENDER_ID";
    static constexpr std::string_view kProjectIDKey = "PROJECT_ID";
    static constexpr std::string_view kBundleIDKey = "BUNDLE_ID";
    static constexpr std::string_view kIsAnalyticsEnabledKey = "IS_ANALYTICS_ENABLED";
    static constexpr std::string_view kAPIKeyKey = "API_KEY";

    // The options of a file read as a dictionary. The error says why the application identifier was
    // rejected; it never repeats a value of the file.
    static foundation::ErrorOr<Ref<AnalyticsOptions>> fromDictionary(const foundation::NSDictionary& contents);

    // Whether the text has the application identifier's form (see above).
    static bool isValidGoogleAppID(std::string_view appID);

    explicit AnalyticsOptions(Ref<foundation::NSDictionary> kept, bool hasAPIKey)
        : kept_(std::move(kept)), hasAPIKey_(hasAPIKey) {}

    std::string googleAppID() const { return string(kGoogleAppIDKey); }
    std::string gcmSenderID() const { return string(kGCMSenderIDKey); }
    std::string projectID() const { return string(kProjectIDKey); }
    std::string bundleID() const { return string(kBundleIDKey); }
    bool isAnalyticsCollectionEnabled() const;
    bool hasAPIKey() const { return hasAPIKey_; }

    // The entries kept from the file: the keys above, less the credential.
    const Ref<foundation::NSDictionary>& dictionary() const { return kept_; }

    std::string description() const override;

private:
    std::string string(std::string_view key) const;

    const Ref<foundation::NSDictionary> kept_;
    const bool hasAPIKey_;
};

}  // namespace services
