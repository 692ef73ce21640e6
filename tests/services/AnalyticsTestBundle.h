#pragma once

// An app package in a temporary folder for the analytics client's tests: an Info.plist and a
// configuration file written from property-list entries.

#include "TempFolder.h"

#include "foundation/NSBundle.h"
#include "services/analytics/AnalyticsApp.h"

#include <string>
#include <utility>
#include <vector>

namespace analytics_test {

// A key and its value as XML property-list text, e.g. {"IS_ANALYTICS_ENABLED", "<false/>"}.
using Entries = std::vector<std::pair<std::string, std::string>>;

inline std::string string(const std::string& text) { return "<string>" + text + "</string>"; }

inline const char* const kAPIKey = "secret-api-key-7f3a9c";
inline const char* const kAppID = "1:123456789012:ios:0123456789abcdef";

inline std::string plist(const Entries& entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) text += "\t<key>" + key + "</key>\n\t" + value + "\n";
    return text + "</dict>\n</plist>\n";
}

// The configuration file of a sound app package.
inline Entries goodConfiguration() {
    return {{"API_KEY", string(kAPIKey)},
            {"GCM_SENDER_ID", string("123456789012")},
            {"PROJECT_ID", string("tests-project")},
            {"BUNDLE_ID", string("com.example.tests")},
            {"IS_ANALYTICS_ENABLED", "<true/>"},
            {"GOOGLE_APP_ID", string(kAppID)}};
}

inline Entries with(Entries entries, const std::string& key, const std::string& value) {
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = value;
            return entries;
        }
    }
    entries.emplace_back(key, value);
    return entries;
}

inline Entries without(Entries entries, const std::string& key) {
    std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
    return entries;
}

class AppPackage {
public:
    explicit AppPackage(const Entries& info = {}) { folder_.write("Info.plist", plist(info)); }

    void writeConfiguration(const Entries& entries) const { writeConfigurationText(plist(entries)); }
    void writeConfigurationText(const std::string& text) const { folder_.write("GoogleService-Info.plist", text); }

    objc::Ref<foundation::NSBundle> bundle() const { return foundation::NSBundle::bundleWithPath(folder_.path().string()); }
    const TempFolder& folder() const { return folder_; }

private:
    TempFolder folder_;
};

}  // namespace analytics_test
