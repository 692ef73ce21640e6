/*
 * Builds analytics options from a configuration dictionary: fromDictionary first checks the
 * application identifier's presence, type and form with isValidGoogleAppID. It then copies only
 * the listed keys into a fresh dictionary and records whether an API key was present without
 * keeping its value. The accessors read that copy alone, answering an empty string for an entry
 * that is missing or is not a string.
 */
#include "AnalyticsOptions.h"

#include "foundation/NSNumber.h"
#include "foundation/NSString.h"

#include <array>
#include <cstdio>

namespace services {

OBJC_IMPLEMENT_CLASS(AnalyticsOptions, objc::NSObject) {}

using foundation::NSDictionary;
using foundation::NSNumber;
using foundation::NSString;

namespace {

// Only what the client needs is kept; anything else in the file, known or not, may be a credential.
constexpr std::array<std::string_view, 5> kKeptKeys = {
    AnalyticsOptions::kGoogleAppIDKey, AnalyticsOptions::kGCMSenderIDKey, AnalyticsOptions::kProjectIDKey,
    AnalyticsOptions::kBundleIDKey,    AnalyticsOptions::kIsAnalyticsEnabledKey,
};

// True when every character passes the test. It is also true for empty text, so a caller that
// needs at least one character must check for emptiness itself.
bool allOf(std::string_view text, bool (*accept)(char)) {
    for (char c : text) {
        if (!accept(c)) return false;
    }
    return true;
}

bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f'); }

}  // namespace

// Splits at colons into exactly four fields: each of the first three must end at a colon, and the
// last must contain none. For "1:100000000000:ios:0123456789abcdef" the fields are "1",
// "100000000000", "ios" and a 16-digit hash. "1:2:ios" fails at the third field, which finds no
// colon, and "1:2:ios:ab:cd" fails at the fourth, which still finds one.
bool AnalyticsOptions::isValidGoogleAppID(std::string_view appID) {
    std::array<std::string_view, 4> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::size_t colon = appID.find(':', start);
        bool last = i + 1 == fields.size();
        if (last != (colon == std::string_view::npos)) return false;
        fields[i] = appID.substr(start, last ? std::string_view::npos : colon - start);
        start = colon + 1;
    }
    auto [version, projectNumber, platform, hash] = fields;
    return version.size() == 1 && version[0] >= '1' && version[0] <= '9' &&                   //
           !projectNumber.empty() && projectNumber.size() <= 20 && allOf(projectNumber, isDecimal) &&  //
           platform == "ios" &&                                                                //
           hash.size() >= 16 && hash.size() <= 64 && allOf(hash, isLowerHex);
}

foundation::ErrorOr<Ref<AnalyticsOptions>> AnalyticsOptions::fromDictionary(const NSDictionary& contents) {
    // The key is copied into a std::string so that it can be joined into the error messages below.
    const std::string key(kGoogleAppIDKey);
    objc::id appID = contents.objectForKey(kGoogleAppIDKey);
    if (!appID) return foundation::Error{"'" + key + "' is missing"};
    auto appIDString = objc::cast<NSString>(appID);
    if (!appIDString) return foundation::Error{"'" + key + "' is not a string"};
    if (!isValidGoogleAppID(appIDString->str())) {
        return foundation::Error{"'" + key + "' does not have the form <version>:<project number>:ios:<app hash>"};
    }
    // Only keys that are both listed and present are copied. The application identifier is one of
    // them and has passed the checks above, so it is always in the result.
    NSDictionary::Entries kept;
    for (std::string_view name : kKeptKeys) {
        if (objc::id value = contents.objectForKey(name)) kept.emplace(std::string(name), std::move(value));
    }
    // Only the key's presence is recorded; its value is never copied.
    bool hasAPIKey = contents.objectForKey(kAPIKeyKey) != nullptr;
    return objc::make<AnalyticsOptions>(NSDictionary::withEntries(std::move(kept)), hasAPIKey);
}

std::string AnalyticsOptions::string(std::string_view key) const {
    auto value = kept_->objectForKey<NSString>(key);
    return value ? value->str() : std::string();
}

bool AnalyticsOptions::isAnalyticsCollectionEnabled() const {
    // Only a number that is false turns collection off, as with the Info.plist switches.
    auto value = kept_->objectForKey<NSNumber>(kIsAnalyticsEnabledKey);
    return !value || value->boolValue();
}

std::string AnalyticsOptions::description() const {
    char address[32];
    // 32 bytes is ample for a pointer printed with %p.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<AnalyticsOptions: " + std::string(address) + " app " + googleAppID() + ", project " + projectID() +
           ", bundle " + bundleID() + ", analytics collection " + (isAnalyticsCollectionEnabled() ? "on" : "off") + ">";
}

}  // namespace services
