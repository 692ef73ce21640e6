/*
 * Reads the update configuration from a bundle and turns it into an active or inactive controller,
 * then serves the launch asset to the JavaScript bridge. start() installs a bridge source reader,
 * picks the launch asset on the serial queue_, and reports the result to the delegate on the main
 * queue. The mutex guards the delegate, the start state and the picked launch asset, which are
 * touched from both queues. When the launch asset cannot be opened or read, sourceFor serves the
 * app package's embedded bundle instead.
 */
#include "UpdatesController.h"

#include "objc/Send.h"

#include <glog/logging.h>

namespace services {

OBJC_IMPLEMENT_CLASS(UpdatesController, objc::NSObject) {}

namespace fs = std::filesystem;

// The Ref is heap-allocated and never freed, so the process-wide controller is never destroyed.
// Function-local static initialisation makes the first call from any thread create it exactly
// once.
Ref<UpdatesController> UpdatesController::sharedController() {
    static const auto* controller =
        new Ref<UpdatesController>(objc::make<UpdatesController>(*foundation::NSBundle::mainBundle()));
    return *controller;
}

UpdatesController::UpdatesController(const foundation::NSBundle& bundle, Build build)
    : configuration_(UpdatesConfiguration::fromBundle(bundle)),
      queue_(foundation::DispatchQueue::makeSerial("updates.start", foundation::QualityOfService::UserInitiated)) {
    using State = UpdatesConfiguration::State;
    // Each early return leaves active_ false, which makes start() and sourceFor do nothing. Only a
    // Usable configuration reaches the folder and build checks.
    switch (configuration_.state()) {
    case State::Missing:
    case State::SwitchedOff:
        LOG(INFO) << "Updates are off: " << configuration_.problem();
        return;
    case State::Incomplete:
    case State::Malformed:
        LOG(ERROR) << "Updates are off, the configuration is refused: " << configuration_.problem();
        return;
    case State::Usable:
        break;
    }
    // ec absorbs filesystem errors. A folder that does not exist, or whose existence cannot be
    // checked, passes; only an existing non-directory is refused.
    std::error_code ec;
    const fs::path& folder = configuration_.launchAssetFolder();
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
        LOG(ERROR) << "Updates are off: the launch asset folder " << folder.string() << " is not a folder";
        return;
    }
    if (build == Build::Debug) {
        // A debug build runs the bundle it was built with, never an update.
        LOG(INFO) << "Updates are off: this is a debug build of the application";
        return;
    }
    active_ = true;
}

objc::id UpdatesController::delegate() const {
    std::lock_guard lock(mutex_);
    // delegate_ is weak, so this answers null once the delegate is gone.
    return delegate_.lock();
}

void UpdatesController::setDelegate(const objc::id& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

void UpdatesController::start() {
    if (!active_) return;
    {
        std::lock_guard lock(mutex_);
        // A start that is still running will report once, when it ends. A finished start reports
        // its result again without picking the asset again, asynchronously on the main queue as
        // the first report was.
        if (start_ == Start::Running) return;
        if (start_ == Start::Finished) {
            foundation::DispatchQueue::main().async([self = self<UpdatesController>()] { self->reportStarted(); });
            return;
        }
        start_ = Start::Running;
    }
    // From now on every bridge that reads the launch asset reads it through this controller.
    jsruntime::Bridge::setSourceReader([weak = objc::Weak<UpdatesController>(self<UpdatesController>())](const foundation::NSURL& url)
                                           -> std::optional<foundation::ErrorOr<jsruntime::Bridge::Source>> {
        // Only a weak reference is held, so the bridge does not keep the controller alive. Once
        // the controller is gone the reader answers no source, as sourceFor does for URLs it does
        // not serve.
        auto controller = weak.lock();
        return controller ? controller->sourceFor(url) : std::nullopt;
    });
    // The strong capture keeps the controller alive until its report has run on the main queue.
    queue_->async([self = self<UpdatesController>()] {
        self->pickLaunchAsset();
        foundation::DispatchQueue::main().async([self] {
            // Finished only once the report is on the main queue, so a start asked for in between
            // still joins this one instead of reporting twice.
            {
                std::lock_guard lock(self->mutex_);
                self->start_ = Start::Finished;
            }
            self->reportStarted();
        });
    });
}

foundation::ErrorOr<foundation::OpenedFile> UpdatesController::openLaunchAsset() const {
    const fs::path& asset = configuration_.launchAssetPath();
    // The asset is opened relative to the package path, computed lexically: package /p with asset
    // /p/js/main.js gives js/main.js.
    auto opened = foundation::OpenedFile::openBeneath(configuration_.packagePath().string(),
                                                      asset.lexically_relative(configuration_.packagePath()).string());
    if (opened.isError()) return opened;
    // What was opened, wherever its path now leads.
    std::string resolved = opened.value().resolvedPath();
    // An empty resolved path is refused as well as one outside the launch asset folder.
    if (resolved.empty() || !UpdatesConfiguration::liesInside(resolved, configuration_.launchAssetFolder())) {
        return foundation::Error{asset.string() + ": opened outside its folder " + configuration_.launchAssetFolder().string()};
    }
    return opened;
}

std::optional<foundation::ErrorOr<jsruntime::Bridge::Source>> UpdatesController::sourceFor(const foundation::NSURL& url) const {
    // Only a file URL whose path exactly equals the configured launch asset path is served; any
    // other URL gets nullopt.
    if (!active_ || !url.isFileURL() || url.path() != configuration_.launchAssetPath().string()) return std::nullopt;
    auto opened = openLaunchAsset();
    if (!opened.isError()) {
        auto text = opened.value().readAll(jsruntime::kMaximumBundleSize);
        if (!text.isError()) return jsruntime::Bridge::Source{text.release(), foundation::NSURL::fileURLWithPath(url.path())};
        // A read failure is folded into `opened`, so the single log line below covers both an open
        // failure and a read failure.
        opened = foundation::Error{text.error().message};
    }
    const std::string embedded = configuration_.embeddedBundlePath().string();
    LOG(ERROR) << "Updates: the launch asset is refused: " << opened.error().message << "; loading the app package's "
               << UpdatesConfiguration::kEmbeddedBundle << " instead";
    auto fallback = foundation::OpenedFile::open(embedded);
    // An open failure is turned into a failed read, so a single check covers both.
    auto text = fallback.isError() ? foundation::ErrorOr<std::string>(fallback.error())
                                   : fallback.value().readAll(jsruntime::kMaximumBundleSize);
    Ref<foundation::NSURL> embeddedURL = foundation::NSURL::fileURLWithPath(embedded);
    if (text.isError()) {
        return foundation::Error{"Unable to load the bundle at " + embeddedURL->absoluteString() + ": no such file"};
    }
    return jsruntime::Bridge::Source{text.release(), embeddedURL};
}

// Runs on queue_. launchAsset_ stays null when the asset cannot be opened, and reportStarted
// reports that as success false.
void UpdatesController::pickLaunchAsset() {
    const fs::path& asset = configuration_.launchAssetPath();
    Ref<foundation::NSURL> picked;
    // Checked again here: the package may have changed since the configuration was read.
    auto opened = openLaunchAsset();
    if (!opened.isError()) {
        picked = foundation::NSURL::fileURLWithPath(asset.string());
    } else {
        LOG(INFO) << "Updates: no launch asset at " << asset.string() << " (" << opened.error().message << ")";
    }
    std::lock_guard lock(mutex_);
    launchAsset_ = std::move(picked);
}

void UpdatesController::reportStarted() {
    objc::id delegate;
    bool success;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
        success = launchAsset_ != nullptr;
    }
    // The delegate is any object, so the message is sent only when it implements the selector.
    if (delegate && objc::responds(delegate, sel::updatesController_didStartWithSuccess)) {
        objc::send(delegate, sel::updatesController_didStartWithSuccess, self<UpdatesController>(), success);
    }
}

Ref<foundation::NSURL> UpdatesController::launchAssetURL() const {
    std::lock_guard lock(mutex_);
    return launchAsset_;
}

}  // namespace services
