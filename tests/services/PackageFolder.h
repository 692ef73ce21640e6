#pragma once

// An app package in a temporary folder, for the services' tests: property lists written from
// key/value entries given as XML property-list text.

#include "TempFolder.h"

#include "foundation/NSBundle.h"

#include <string>
#include <utility>
#include <vector>

namespace services_test {

// A key and its value as XML property-list text, e.g. {"Enabled", "<true/>"}.
using Entries = std::vector<std::pair<std::string, std::string>>;

inline std::string string(const std::string& text) { return "<string>" + text + "</string>"; }

inline std::string plist(const Entries& entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) text += "\t<key>" + key + "</key>\n\t" + value + "\n";
    return text + "</dict>\n</plist>\n";
}

class PackageFolder {
public:
    explicit PackageFolder(const Entries& info = {}) { folder_.write("Info.plist", plist(info)); }

    std::filesystem::path write(const std::string& name, const std::string& contents) const {
        return folder_.write(name, contents);
    }
    std::filesystem::path writePlist(const std::string& name, const Entries& entries) const {
        return folder_.write(name, plist(entries));
    }
    const std::filesystem::path& path() const { return folder_.path(); }
    objc::Ref<foundation::NSBundle> bundle() const { return foundation::NSBundle::bundleWithPath(folder_.path().string()); }

private:
    TempFolder folder_;
};

}  // namespace services_test
