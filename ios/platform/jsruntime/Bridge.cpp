/*
 * Loads a JavaScript bundle into a ScriptContext and runs each attached root view's entry module
 * in it. A bridge is made on the main thread by bridgeWithDelegate, which records it in the
 * RuntimeState's live list, calls the creation observers and then runs setUp. setUp drops the old
 * context, asks the delegate for the source URL and makes a new context with the remembered
 * exposed functions and freshly built modules. It then reads the source, from the installed reader
 * or else the file, evaluates it, and runs the entry modules. The module setup, source reader and
 * creation observers are read and written under the RuntimeState mutex; the live list and the
 * reload flag are touched only on the main thread.
 */
#include "Bridge.h"

#include "FatalError.h"
#include "LinkDispatcher.h"
#include "RuntimeState.h"
#include "RootView.h"
#include "ScriptContext.h"

#include "foundation/DispatchQueue.h"
#include "foundation/ErrorOr.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSString.h"
#include "foundation/OpenedFile.h"
#include "foundation/NSUserActivity.h"
#include "objc/NSException.h"
#include "objc/Send.h"
#include "objc/WeakBoundCallback.h"
#include "uikit/UIApplicationDelegate.h"
#include "os/UIApplicationMain.h"

#include <glog/logging.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include <sys/stat.h>

namespace jsruntime {

OBJC_IMPLEMENT_CLASS(Bridge, objc::NSObject) {}

namespace {

// Raises, for example, "Bridge: creation off the main thread".
void requireMainThread(const char* what) {
    if (!foundation::DispatchQueue::isMainThread()) {
        objc::NSException::raise(objc::NSInternalInconsistencyException, std::string("Bridge: ") + what + " off the main thread");
    }
}

foundation::ErrorOr<Bridge::Source> readBundle(const Ref<NSURL>& url) {
    if (!url->isFileURL()) {
        return foundation::Error{"Unable to load the bundle at " + url->absoluteString() + ": only file URLs can be read"};
    }
    // An existing regular file that could not be opened or read is reported as unreadable.
    // Anything else, a directory included, is reported as "no such file".
    auto refused = [&] {
        std::error_code error;
        bool exists = std::filesystem::is_regular_file(url->path(), error);
        return foundation::Error{"Unable to load the bundle at " + url->absoluteString() +
                                 (exists ? ": the file cannot be read" : ": no such file")};
    };
    auto opened = foundation::OpenedFile::open(url->path());
    if (opened.isError()) return refused();
    struct stat status {};
    // If fstat fails, the size check is skipped and only readAll's cap limits the read.
    if (fstat(opened.value().descriptor(), &status) == 0 && static_cast<std::uint64_t>(status.st_size) > kMaximumBundleSize) {
        return foundation::Error{"Unable to load the bundle at " + url->absoluteString() + ": the file is larger than " +
                                 std::to_string(kMaximumBundleSize) + " bytes"};
    }
    auto text = opened.value().readAll(kMaximumBundleSize);
    if (text.isError()) return refused();
    return Bridge::Source{text.release(), url};
}

// The reader is copied under the lock and called outside it, so a reader may itself call
// setSourceReader without deadlocking on the mutex. An empty result from the reader falls back to
// the file.
foundation::ErrorOr<Bridge::Source> readSource(const Ref<NSURL>& url) {
    Bridge::SourceReader reader;
    {
        RuntimeState& state = RuntimeState::current();
        std::lock_guard lock(state.mutex);
        reader = state.sourceReader;
    }
    if (reader) {
        if (auto source = reader(*url)) return std::move(*source);
    }
    return readBundle(url);
}

// The bundle's initial URL: the launch URL, else the page URL of a web-browsing launch activity.
objc::id initialURLFrom(const Ref<NSDictionary>& options) {
    if (!options) return nullptr;
    // The launch URL wins over a browsing activity.
    if (auto url = options->objectForKey<NSURL>(uikit::UIApplicationLaunchOptionsURLKey)) {
        return foundation::NSString::with(url->absoluteString());
    }
    if (auto activities = options->objectForKey<NSDictionary>(uikit::UIApplicationLaunchOptionsUserActivityDictionaryKey)) {
        auto activity = activities->objectForKey<foundation::NSUserActivity>(uikit::UIApplicationLaunchOptionsUserActivityKey);
        // Only a web-browsing activity that has a page URL counts.
        if (activity && activity->activityType() == foundation::NSUserActivityTypeBrowsingWeb && activity->webpageURL()) {
            return foundation::NSString::with(activity->webpageURL()->absoluteString());
        }
    }
    return nullptr;
}

}  // namespace

// What the bridge's script context asks of it.
class Bridge::Host : public ScriptHost {
public:
    explicit Host(Bridge& bridge) : bridge_(bridge) {}

    objc::id initialURL() override { return initialURLFrom(bridge_.launchOptions_); }
    std::vector<std::string> moduleNames() override {
        return bridge_.modules_ ? bridge_.modules_->moduleNames() : std::vector<std::string>{};
    }
    void uncaughtScriptError(const std::string& description) override { reportFatalError(description); }
    void listenerCountChanged(const std::string& event, std::size_t count) override {
        bridge_.listenerCountChanged(event, count);
    }

private:
    Bridge& bridge_;  // owns this host
};

// Takes effect at each bridge's next set-up, so running bridges keep their modules until a reload.
void Bridge::setModuleSetup(foundation::HostContext& context, ModuleSetup setup) {
    RuntimeState& state = RuntimeState::of(context);
    std::lock_guard lock(state.mutex);
    state.moduleSetup = std::move(setup);
}

void Bridge::setSourceReader(SourceReader reader) {
    RuntimeState& state = RuntimeState::current();
    std::lock_guard lock(state.mutex);
    state.sourceReader = std::move(reader);
}

// Observers see only bridges made later, and each sees its bridge before setUp runs.
void Bridge::addCreationObserver(foundation::HostContext& context, CreationObserver observer) {
    RuntimeState& state = RuntimeState::of(context);
    std::lock_guard lock(state.mutex);
    state.creationObservers.push_back(std::move(observer));
}

Ref<Bridge> Bridge::bridgeWithDelegate(const objc::id& delegate, Ref<NSDictionary> launchOptions) {
    requireMainThread("creation");
    RuntimeState& state = RuntimeState::current();
    // Main thread only, so the flag needs no lock.
    if (!state.reloadCommandInstalled) {
        state.reloadCommandInstalled = true;
        uikit::setReloadCommandHandler([] { Bridge::reloadAll(); });
    }

    auto bridge = objc::make<Bridge>();
    bridge->delegate_ = delegate;
    bridge->launchOptions_ = std::move(launchOptions);
    // The host keeps a reference to the bridge that owns it, so the host never outlives it.
    bridge->host_ = std::make_unique<Host>(*bridge);
    auto& live = state.liveBridges;
    // Expired entries are pruned on each creation so the list does not grow.
    live.erase(std::remove_if(live.begin(), live.end(), [](const objc::Weak<Bridge>& b) { return b.expired(); }), live.end());
    live.push_back(bridge);
    std::vector<CreationObserver> observers;
    {
        std::lock_guard lock(state.mutex);
        observers = state.creationObservers;
    }
    // Observers are called outside the lock, so an observer may add another observer.
    for (const auto& observer : observers) observer(bridge);
    bridge->setUp();
    return bridge;
}

Bridge::Bridge() = default;

Bridge::~Bridge() {
    if (urlObserver_) foundation::NSNotificationCenter::defaultCenter()->removeObserver(urlObserver_);
    if (context_) context_->detach();
}

void Bridge::reload() { setUp(); }

// Strong references are collected first, because a reload may create bridges and append to
// liveBridges while the loop runs.
void Bridge::reloadAll() {
    requireMainThread("reload");
    std::vector<Ref<Bridge>> bridges;
    for (const auto& weak : RuntimeState::current().liveBridges) {
        if (auto bridge = weak.lock()) bridges.push_back(std::move(bridge));
    }
    for (const auto& bridge : bridges) bridge->reload();
}

void Bridge::tearDown() {
    loaded_ = false;
    if (!context_) return;
    // context_ is cleared before the notifications below, so listenerCount reports 0 to observers.
    std::shared_ptr<ScriptContext> old = std::exchange(context_, nullptr);
    // The old context's listeners go with it.
    for (const std::string& event : old->eventsWithListeners()) listenerCountChanged(event, 0);
    old->detach();
}

void Bridge::setUp() {
    requireMainThread("set-up");
    tearDown();

    Ref<NSURL> answer = objc::send(delegate_.lock(), sel::sourceURLForBridge, self<Bridge>());
    // A null answer keeps the last URL, and an answer equal to the previous one leaves bundleURL_
    // unchanged.
    if (answer && !(previousAnswer_ && previousAnswer_->isEqual(*answer))) bundleURL_ = answer;
    previousAnswer_ = answer;

    context_ = std::make_shared<ScriptContext>(host_.get());
    // Functions exposed earlier are kept in exposed_, so each new context gets them again.
    for (const Exposed& exposed : exposed_) context_->exposeFunction(exposed.module, exposed.name, exposed.function);

    ModuleSetup setup;
    {
        RuntimeState& state = RuntimeState::current();
        std::lock_guard lock(state.mutex);
        setup = state.moduleSetup;
    }
    // Modules are rebuilt on every set-up; without an installed setup there are none.
    modules_ = setup ? setup(*this) : nullptr;

    // A missing URL or an unreadable source leaves the new context in place but unloaded and
    // reports a fatal error.
    if (!bundleURL_) return fail(kNoBundleURLMessage);
    auto source = readSource(bundleURL_);
    if (source.isError()) return fail(source.error().message);

    std::shared_ptr<ScriptContext> context = context_;
    // A failed evaluation returns with loaded_ still false, as tearDown left it.
    if (!context->evaluate(source.value().text, source.value().url->absoluteString())) return;
    // The bundle may have caused another set-up while it ran; that one ran the entry modules.
    if (context != context_) return;
    loaded_ = true;

    // Strong copies are taken first, since an entry module may attach more views.
    std::vector<Ref<RootView>> views;
    for (const auto& weak : rootViews_) {
        if (auto view = weak.lock()) views.push_back(std::move(view));
    }
    for (const auto& view : views) runEntryModule(*view);
}

void Bridge::fail(const std::string& message) {
    loaded_ = false;
    reportFatalError(message);
}

// Expired views are pruned. A view attached before loading runs its entry module at the next
// successful set-up.
void Bridge::attachRootView(const Ref<RootView>& view) {
    requireMainThread("attaching a root view");
    rootViews_.erase(std::remove_if(rootViews_.begin(), rootViews_.end(), [](const objc::Weak<RootView>& v) { return v.expired(); }),
                     rootViews_.end());
    rootViews_.push_back(view);
    if (loaded_) runEntryModule(*view);
}

void Bridge::runEntryModule(const RootView& view) {
    // The local copy keeps the context alive if the entry module triggers a reload.
    std::shared_ptr<ScriptContext> context = context_;
    const std::string& name = view.moduleName()->str();
    if (context->runEntryModule(name, view.properties()) == ScriptContext::EntryRun::NotRegistered) {
        LOG(ERROR) << "Entry module \"" << name << "\" has not been registered by the bundle";
    }
}

// Returns the listeners' results, or an empty vector when there is no context.
std::vector<objc::id> Bridge::emit(const std::string& event, const Ref<NSDictionary>& body) {
    requireMainThread("emit");
    std::shared_ptr<ScriptContext> context = context_;
    if (!context) return {};
    return context->emit(event, body);
}

std::size_t Bridge::listenerCount(const std::string& event) const { return context_ ? context_->listenerCount(event) : 0; }

void Bridge::addListenerCountObserver(ListenerCountObserver observer) { listenerCountObservers_.push_back(std::move(observer)); }

void Bridge::exposeFunction(const std::string& module, const std::string& name, ExposedFunction function) {
    requireMainThread("exposeFunction");
    // An existing function with the same module and name is replaced. The function is remembered
    // for later contexts and also given to the current one.
    auto it = std::find_if(exposed_.begin(), exposed_.end(), [&](const Exposed& e) { return e.module == module && e.name == name; });
    if (it != exposed_.end()) it->function = function;
    else exposed_.push_back({module, name, function});
    if (context_) context_->exposeFunction(module, name, std::move(function));
}

void Bridge::listenerCountChanged(const std::string& event, std::size_t count) {
    // Only "url" is tracked here. The first listener adds a notification observer and a count of 0
    // removes it.
    if (event == "url") {
        auto center = foundation::NSNotificationCenter::defaultCenter();
        if (count > 0 && !urlObserver_) {
            urlObserver_ = center->addObserverForName(
                RuntimeOpenURLNotification, nullptr,
                objc::bindWeak(self<Bridge>(), [](Bridge& bridge, const Ref<foundation::NSNotification>& notification) {
                    bridge.emit("url", notification->userInfo());
                }));
        } else if (count == 0 && urlObserver_) {
            center->removeObserver(urlObserver_);
            urlObserver_ = nullptr;
        }
    }
    // Copied: an observer may add another.
    auto observers = listenerCountObservers_;
    for (const auto& observer : observers) observer(event, count);
}

}  // namespace jsruntime
