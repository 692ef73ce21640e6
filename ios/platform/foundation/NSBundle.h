#pragma once

// A bundle over a folder: the main bundle is the folder that holds the running executable; tests may
// open any folder. Its information dictionary is read from Info.plist in that folder, once.

#include "NSDictionary.h"
#include "NSURL.h"
#include "PropertyList.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class NSBundle : public objc::NSObject {
    OBJC_CLASS(NSBundle)

    NSBundle() = default;
    explicit NSBundle(std::string path) : path_(std::move(path)) {}

    static Ref<NSBundle> mainBundle();
    // Null when the path is not a folder.
    static Ref<NSBundle> bundleWithPath(std::string_view path);

    const std::string& bundlePath() const { return path_; }

    // The information dictionary, or null when Info.plist is missing or is not a readable dictionary.
    Ref<NSDictionary> infoDictionary() const;
    // The outcome of reading Info.plist, with its error when there is no information dictionary.
    const ErrorOr<PropertyList::Contents, PropertyListError>& infoDictionaryResult() const;
    objc::id objectForInfoDictionaryKey(std::string_view key) const;

    // The file URL of the regular file "name.extension" at the top level of the folder, or null. The
    // name and the extension are given apart; neither may name another folder. An empty extension
    // means the name is the whole file name.
    Ref<NSURL> URLForResource(std::string_view name, std::string_view extension) const;

private:
    std::string path_;
    mutable std::once_flag infoOnce_;
    mutable std::optional<ErrorOr<PropertyList::Contents, PropertyListError>> info_;  // set once, by infoOnce_
};

}  // namespace foundation
