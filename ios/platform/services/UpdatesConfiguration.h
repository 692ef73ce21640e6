#pragma once

// The update component's configuration: the property list "Updates.plist" at the top of the app
// package, with
//   Enabled            boolean, required: false switches updates off (the other keys are not read);
//   LaunchAssetFolder  string, required: a folder of the app package, as a relative path;
//   LaunchAsset        string, required: the launch asset's file, as a path relative to that folder.
// A missing file, Enabled false and a missing key leave updates off; so does a configuration that is
// malformed (not a readable dictionary, a value of the wrong type or empty or holding a NUL character)
// or that names a folder outside the app package or a launch asset outside its folder, also through a
// symbolic link.

#include "foundation/NSBundle.h"

#include <filesystem>
#include <string>

namespace services {

class UpdatesConfiguration {
public:
    enum class State { Missing, SwitchedOff, Incomplete, Malformed, Usable };

    static constexpr const char* kResourceName = "Updates";
    static constexpr const char* kResourceExtension = "plist";
    static constexpr const char* kEnabledKey = "Enabled";
    static constexpr const char* kLaunchAssetFolderKey = "LaunchAssetFolder";
    static constexpr const char* kLaunchAssetKey = "LaunchAsset";

    static UpdatesConfiguration fromBundle(const foundation::NSBundle& bundle);

    State state() const { return state_; }
    bool isUsable() const { return state_ == State::Usable; }
    // What was wrong or why updates are off, a sentence that names the file and the key.
    const std::string& problem() const { return problem_; }

    // Usable only: the launch-asset folder and the launch asset, as absolute paths, and the app package.
    const std::filesystem::path& launchAssetFolder() const { return folder_; }
    const std::filesystem::path& launchAssetPath() const { return asset_; }
    const std::filesystem::path& packagePath() const { return package_; }
    // The package's own bundle, loaded when the launch asset is refused.
    std::filesystem::path embeddedBundlePath() const { return package_ / kEmbeddedBundle; }

    static constexpr const char* kEmbeddedBundle = "main.jsbundle";

    // Whether `path`, with its symbolic links resolved, lies inside `folder` (resolved the same way).
    static bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder);

private:
    UpdatesConfiguration(State state, std::string problem) : state_(state), problem_(std::move(problem)) {}

    State state_;
    std::string problem_;
    std::filesystem::path package_;
    std::filesystem::path folder_;
    std::filesystem::path asset_;
};

}  // namespace services
