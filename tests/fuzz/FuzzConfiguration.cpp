// The app package's three configuration files (Info.plist, the analytics configuration, the update
// configuration), XML or binary: the input is written as each of them and read by every reader of
// its keys. None may crash; what a reader accepts must be what it promises.

#include "FuzzSupport.h"

#include "foundation/NSBundle.h"
#include "foundation/PropertyList.h"
#include "modules/ModuleManifestLookup.h"
#include "objc/NSException.h"
#include "services/analytics/AnalyticsOptions.h"
#include "services/signin/SignInService.h"
#include "services/updates/UpdatesConfiguration.h"

#include <glog/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& packageFolder() {
    static const fs::path folder = [] {
        // In memory where the machine offers it: rewriting files on a disk costs a flush each time.
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "tarnwick-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) fuzz::fail("cannot make a package folder");
        std::atexit([] { std::error_code ec; fs::remove_all(packageFolder(), ec); });
        return fs::path(pattern);
    }();
    return folder;
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) fuzz::fail("cannot write " + path.string());
}

bool hasQueryOrFragment(const foundation::NSURL& url) {
    return url.absoluteString().find_first_of("?#") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FLAGS_minloglevel = google::GLOG_FATAL;  // the readers log every refusal; the fuzzer needs none
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path& folder = packageFolder();

    // The reader itself: any root, or an error that names the input.
    auto parsed = foundation::PropertyList::parse(bytes, "input");
    if (parsed.isError()) fuzz::check(parsed.error().message.find("input") != std::string::npos, "an error that does not name the file");
    else fuzz::text(fuzz::toJSON(parsed.value()));

    for (const char* name : {"Info.plist", "GoogleService-Info.plist", "Updates.plist"}) write(folder / name, bytes);

    // A dictionary read from the file exactly when the bytes parse as one.
    auto read = foundation::PropertyList::readDictionary((folder / "GoogleService-Info.plist").string());
    bool isDictionary = parsed && objc::cast<foundation::NSDictionary>(parsed.value());
    fuzz::check(bool(read) == isDictionary, "the file and its bytes read differently");
    if (read) {
        auto options = services::AnalyticsOptions::fromDictionary(*read.value().dictionary);
        if (options) {
            fuzz::check(services::AnalyticsOptions::isValidGoogleAppID(options.value()->googleAppID()), "an application identifier of the wrong form was accepted");
            fuzz::check(!options.value()->dictionary()->objectForKey(services::AnalyticsOptions::kAPIKeyKey), "the credential was kept");
        } else {
            fuzz::check(!options.error().message.empty(), "a refusal without a reason");
        }
    } else {
        fuzz::check(!read.error().message.empty(), "a failed read without a reason");
    }

    // Info.plist's keys.
    foundation::NSBundle bundle(folder.string());
    fuzz::check(bool(bundle.infoDictionaryResult()) == isDictionary, "Info.plist and its bytes read differently");
    auto signIn = services::SignInService::configurationFromBundle(bundle);
    if (signIn) {
        const auto& configuration = signIn.value();
        fuzz::check(configuration.callbackURL && configuration.authorizationURL, "a sign-in configuration without its URLs");
        fuzz::check(!hasQueryOrFragment(*configuration.callbackURL), "a callback URL with a query or fragment was accepted");
        fuzz::check(configuration.authorizationURL->absoluteString().find('#') == std::string::npos, "an authorization URL with a fragment was accepted");
    }
    try {
        fuzz::check(modules::lookUpModuleProvider(bundle, "ModuleManifest") != nullptr, "no module provider");
    } catch (const objc::NSException&) {
        // A provider class that cannot be made raises, as on the device; none is registered here.
    }

    // The update configuration: a usable one names an asset inside its folder, inside the package.
    auto updates = services::UpdatesConfiguration::fromBundle(bundle);
    if (updates.isUsable()) {
        fuzz::check(services::UpdatesConfiguration::liesInside(updates.launchAssetFolder(), folder), "a launch asset folder outside the package");
        fuzz::check(services::UpdatesConfiguration::liesInside(updates.launchAssetPath(), updates.launchAssetFolder()), "a launch asset outside its folder");
    } else {
        fuzz::check(!updates.problem().empty(), "updates off without a reason");
    }
    return 0;
}
