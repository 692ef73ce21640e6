/*
 * Reads Updates.plist from the bundle and turns it into a configuration whose state says either
 * why updates are off or that they are usable. fromBundle checks in a fixed order: the file, its
 * readability, Enabled, the two path strings, and then where the folder and the asset lie. It
 * returns at the first problem. Only a Usable result carries the package, folder and asset paths;
 * any other carries a problem sentence.
 */
#include "UpdatesConfiguration.h"

#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/PropertyList.h"

#include <algorithm>
#include <optional>

namespace services {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFile = "Updates.plist";

// A relative path that cannot climb out of where it starts: no root, no "..", no NUL.
bool staysBelow(const std::string& text) {
    if (text.find('\0') != std::string::npos) return false;
    fs::path path(text);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    // For example "assets/../x" is refused for its ".." part, even though it would end inside.
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace

bool UpdatesConfiguration::liesInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    // weakly_canonical resolves symbolic links in the existing part of the path, so a link that
    // points out of the folder is caught; a filesystem error counts as outside.
    fs::path resolvedFolder = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    fs::path resolvedPath = fs::weakly_canonical(path, ec);
    if (ec) return false;
    // Compared part by part, so that "updates2" is not taken for a place inside "updates".
    auto folderEnd = std::find_if(resolvedFolder.begin(), resolvedFolder.end(), [](const fs::path& part) { return part.empty(); });
    // The path lies inside when every folder part matches its leading parts; the folder itself
    // counts too, because the mismatch then reaches folderEnd.
    return std::mismatch(resolvedFolder.begin(), folderEnd, resolvedPath.begin(), resolvedPath.end()).first == folderEnd;
}

UpdatesConfiguration UpdatesConfiguration::fromBundle(const foundation::NSBundle& bundle) {
    objc::Ref<foundation::NSURL> url = bundle.URLForResource(kResourceName, kResourceExtension);
    if (!url) return {State::Missing, std::string("the app package has no ") + kFile};

    auto read = foundation::PropertyList::readDictionary(url->path());
    if (read.isError()) return {State::Malformed, read.error().message};
    const std::vector<std::string>& refused = read.value().refused;
    const foundation::NSDictionary& entries = *read.value().dictionary;

    objc::id enabled = entries.objectForKey(kEnabledKey);
    if (!enabled) return {State::Incomplete, std::string(kFile) + " has no " + kEnabledKey};
    auto enabledNumber = objc::cast<foundation::NSNumber>(enabled);
    if (!enabledNumber || !enabledNumber->isBool()) {
        return {State::Malformed, std::string(kFile) + ": " + kEnabledKey + " is not a boolean"};
    }
    // Returns before the path keys are read, so with Enabled false they may be absent or wrong.
    if (!enabledNumber->boolValue()) return {State::SwitchedOff, std::string(kFile) + " switches updates off"};

    auto text = [&](const char* key, std::string& out) -> std::optional<UpdatesConfiguration> {
        // A key in refused is reported as holding a NUL character before its value is looked up.
        if (std::find(refused.begin(), refused.end(), key) != refused.end()) {
            return UpdatesConfiguration(State::Malformed, std::string(kFile) + ": " + key + " holds a NUL character");
        }
        objc::id value = entries.objectForKey(key);
        if (!value) return UpdatesConfiguration(State::Incomplete, std::string(kFile) + " has no " + key);
        auto string = objc::cast<foundation::NSString>(value);
        if (!string || string->str().empty()) {
            return UpdatesConfiguration(State::Malformed, std::string(kFile) + ": " + key + " is not a non-empty string");
        }
        out = string->str();
        return std::nullopt;
    };
    std::string folderText;
    std::string assetText;
    if (auto refused = text(kLaunchAssetFolderKey, folderText)) return *refused;
    if (auto refused = text(kLaunchAssetKey, assetText)) return *refused;

    fs::path package(bundle.bundlePath());
    fs::path folder = (package / folderText).lexically_normal();
    // Both checks are needed: staysBelow refuses ".." and absolute text, and liesInside refuses a
    // folder that escapes through a symbolic link.
    if (!staysBelow(folderText) || !liesInside(folder, package)) {
        return {State::Malformed, std::string(kFile) + ": " + kLaunchAssetFolderKey + " '" + folderText +
                                      "' lies outside the app package"};
    }
    fs::path asset = (folder / assetText).lexically_normal();
    // A LaunchAsset of "." or one ending in a separator normalizes to a path with no file name and
    // is refused.
    if (!staysBelow(assetText) || asset.filename().empty() || !liesInside(asset, folder)) {
        return {State::Malformed, std::string(kFile) + ": " + kLaunchAssetKey + " '" + assetText +
                                      "' lies outside its folder '" + folderText + "'"};
    }

    UpdatesConfiguration configuration(State::Usable, {});
    configuration.package_ = std::move(package);
    configuration.folder_ = std::move(folder);
    configuration.asset_ = std::move(asset);
    return configuration;
}

}  // namespace services
