/*
 * Finds bundles as folders on disk: the main bundle from the path that started the executable, any
 * other from a folder it is given. A bundle answers its Info.plist and its resource files. The
 * Info.plist is read once per bundle, on first request, and that result is kept even when it is an
 * error. infoDictionary and the key lookup answer null when the read failed.
 */
#include "NSBundle.h"

#include "NSString.h"

#include <filesystem>

#include <sys/auxv.h>

namespace foundation {

OBJC_IMPLEMENT_CLASS(NSBundle, objc::NSObject) {}

namespace fs = std::filesystem;

Ref<NSBundle> NSBundle::mainBundle() {
    // As on a device, the main bundle is the folder that holds the running executable: the path it was
    // started by, links not followed, so an executable linked into another package runs that package.
    static const Ref<NSBundle> main = [] {
        std::error_code ec;
        fs::path executable;
        auto started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
        // A started path with no slash, or a failure to make it absolute, leads to /proc/self/exe
        // instead.
        if (started && std::string_view(started).find('/') != std::string_view::npos) {
            executable = fs::absolute(started, ec).lexically_normal();
        }
        if (executable.empty() || ec) executable = fs::read_symlink("/proc/self/exe", ec);
        // If reading /proc/self/exe also fails, the current working directory becomes the bundle
        // path.
        return objc::make<NSBundle>(ec ? fs::current_path().string() : executable.parent_path().string());
    }();
    return main;
}

Ref<NSBundle> NSBundle::bundleWithPath(std::string_view path) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(path), ec)) return nullptr;
    return objc::make<NSBundle>(fs::absolute(fs::path(path), ec).lexically_normal().string());
}

const ErrorOr<PropertyList::Contents, PropertyListError>& NSBundle::infoDictionaryResult() const {
    // call_once makes concurrent first callers wait for a single read.
    std::call_once(infoOnce_, [this] { info_.emplace(PropertyList::readDictionary((fs::path(path_) / "Info.plist").string())); });
    return *info_;
}

Ref<NSDictionary> NSBundle::infoDictionary() const {
    const auto& info = infoDictionaryResult();
    return info ? info.value().dictionary : nullptr;
}

objc::id NSBundle::objectForInfoDictionaryKey(std::string_view key) const {
    auto info = infoDictionary();
    return info ? info->objectForKey(key) : nullptr;
}

Ref<NSURL> NSBundle::URLForResource(std::string_view name, std::string_view extension) const {
    auto namesFolder = [](std::string_view part) {
        // Rejects any part that holds a slash or a NUL, or that is "." or "..", so the file lies
        // directly in the bundle folder; a name such as "../x" answers null.
        return part.find('/') != std::string_view::npos || part == "." || part == ".." || part.find('\0') != std::string_view::npos;
    };
    if (name.empty() || namesFolder(name) || namesFolder(extension)) return nullptr;
    std::string fileName(name);
    if (!extension.empty()) fileName += "." + std::string(extension);
    fs::path file = fs::path(path_) / fileName;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    return NSURL::fileURLWithPath(file.string());
}

}  // namespace foundation
