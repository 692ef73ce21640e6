#pragma once

// The update component's controller: decides, once, whether updates are active, and when started picks
// the launch asset that the bundle is loaded from.
//
// It is inactive when its configuration (UpdatesConfiguration.h) is missing, switched off, incomplete
// or malformed, when it fails to initialize (the launch-asset folder names something that is not a
// folder), or in a debug build of the application (built with CMAKE_BUILD_TYPE Debug); the reason is
// logged once, at error level for a configuration that was refused. An inactive controller never
// starts and has no launch asset.
//
// An active controller starts once: on a private serial queue it picks the configured launch asset
// when it is a regular file that still lies inside its folder, else none, and then reports on the
// main queue to its delegate (held without owning it) with updatesController:didStartWithSuccess:,
// success meaning that a launch asset was found. Starting again after that reports again.
//
// The launch asset is downloaded content: it is checked at every read, on the file actually opened.
// It is opened below the app package without following a symbolic link at any component (LaunchAssetFolder
// and LaunchAsset), must be a regular file, and must still lie inside its folder once opened. A started
// controller is the bridges' source reader for its launch asset's URL (Bridge::setSourceReader): an
// asset refused at a read (swapped for a link since the start, say) is logged at error level and the
// package's own main.jsbundle is read instead, as when the component is inactive.
//
// launchAssetURL may be asked from any thread.

#include "UpdatesConfiguration.h"

#include "foundation/DispatchQueue.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "foundation/OpenedFile.h"
#include "jsruntime/Bridge.h"
#include "objc/NSObject.h"

#include <memory>
#include <mutex>
#include <optional>

namespace services {
class UpdatesController;
}

namespace sel {
inline constexpr objc::Selector<void(objc::Ref<services::UpdatesController>, bool)> updatesController_didStartWithSuccess{
    "updatesController:didStartWithSuccess:"};
}  // namespace sel

namespace services {

using objc::Ref;

class UpdatesController : public objc::NSObject {
    OBJC_CLASS(UpdatesController)

    // The process's controller, made from the main bundle on first use.
    static Ref<UpdatesController> sharedController();

    // Whether the application is a debug build, which never runs updates.
    enum class Build { Release, Debug };
#ifdef TARNWICK_DEBUG_BUILD
    static constexpr Build kThisBuild = Build::Debug;
#else
    static constexpr Build kThisBuild = Build::Release;
#endif

    // A controller for the app package of `bundle`, in a build of kind `build`.
    explicit UpdatesController(const foundation::NSBundle& bundle, Build build = kThisBuild);

    bool isActive() const { return active_; }
    const UpdatesConfiguration& configuration() const { return configuration_; }

    objc::id delegate() const;
    void setDelegate(const objc::id& delegate);

    // Inactive: does nothing.
    void start();

    // The launch asset's file URL, or null before the start has picked one or when it found none.
    Ref<foundation::NSURL> launchAssetURL() const;

    // Opens the configured launch asset as described above; an error names the path and the reason.
    foundation::ErrorOr<foundation::OpenedFile> openLaunchAsset() const;
    // The source for a bridge at `url`: nullopt unless it is this controller's launch asset.
    std::optional<foundation::ErrorOr<jsruntime::Bridge::Source>> sourceFor(const foundation::NSURL& url) const;

private:
    enum class Start { NotStarted, Running, Finished };

    void pickLaunchAsset();
    void reportStarted();

    const UpdatesConfiguration configuration_;
    bool active_ = false;
    const std::shared_ptr<foundation::DispatchQueue> queue_;
    mutable std::mutex mutex_;
    objc::Weak<objc::NSObject> delegate_;
    Start start_ = Start::NotStarted;
    Ref<foundation::NSURL> launchAsset_;
};

}  // namespace services
