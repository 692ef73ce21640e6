#pragma once

// The bridge: runs the bundle in an engine context and connects it to native code.
//
// A bridge sets itself up when it is created and again after each reload command, on the main thread.
// Each set-up:
//   1. asks its delegate, which it holds without owning it, for its source (sourceURLForBridge:); an
//      answer that is not null and differs from the previous set-up's answer becomes the bundle's
//      location, any other answer keeps the location (none before the first set-up);
//   2. makes a new engine context with the bundle's host API, dropping the previous one with every
//      entry module and listener that the bundle had registered;
//   3. runs the native-module set-up (setModuleSetup) and keeps its result until the next set-up;
//   4. reads the bundle at its location (a file URL, opened once and read whole, or through the source
//      reader that claims the location) and runs it, with the URL it was read from as source URL;
//   5. runs the entry module of every root view on the bridge.
// No location, an unreadable bundle, and a bundle that does not parse or throws are fatal errors
// (FatalError.h), after which the bridge stays unloaded until a later set-up succeeds. An entry module
// or a listener that throws is a fatal error too.
//
// While the bundle has at least one "url" listener the bridge observes the link dispatcher's open-URL
// notification and delivers its user information to the bundle as the event "url".
//
// Main thread only, except where a method says otherwise.

#include "BridgeDelegate.h"
#include "BridgeModules.h"

#include "foundation/ErrorOr.h"
#include "foundation/HostContext.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSURL.h"
#include "objc/NSObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jsruntime {

using objc::Ref;
using foundation::NSDictionary;
using foundation::NSURL;

class RootView;
class ScriptContext;

inline constexpr const char* kNoBundleURLMessage =
    "No bundle URL present.\n\nMake sure you're running a packager server or have included a .jsbundle file in "
    "your application bundle.";

// A larger bundle is refused unread (see foundation/FileContents.h); real bundles are a few megabytes.
inline constexpr std::uint64_t kMaximumBundleSize = 256 * 1024 * 1024;

class Bridge : public objc::NSObject {
    OBJC_CLASS(Bridge)

    // The native-module system's set-up of a bridge's modules, for the bridges of a host context (the
    // second form: the current one). Any thread.
    using ModuleSetup = std::function<std::shared_ptr<BridgeModules>(Bridge& bridge)>;
    static void setModuleSetup(foundation::HostContext& context, ModuleSetup setup);
    static void setModuleSetup(ModuleSetup setup) { setModuleSetup(foundation::HostContext::current(), std::move(setup)); }

    // A native function for the bundle: it receives the arguments as foundation objects and answers a
    // foundation object (null for undefined). An NSException that it raises becomes a script exception
    // with the exception's reason, which the bundle may catch.
    using ExposedFunction = std::function<objc::id(const std::vector<objc::id>& arguments)>;

    using ListenerCountObserver = std::function<void(const std::string& event, std::size_t count)>;

    // Told of every new bridge before its first set-up, so that what it exposes is there when the
    // bundle first runs. Per host context, as the module set-up; observers are called on the main
    // thread, in the order added.
    using CreationObserver = std::function<void(const Ref<Bridge>& bridge)>;
    static void addCreationObserver(foundation::HostContext& context, CreationObserver observer);
    static void addCreationObserver(CreationObserver observer) {
        addCreationObserver(foundation::HostContext::current(), std::move(observer));
    }

    // A bundle's source as read: its text, and the URL it was read from (the script's source URL).
    struct Source {
        std::string text;
        Ref<NSURL> url;
    };
    // Reads the source at a location in place of the bridge's own reading of the file, for a layer
    // that must open its files its own way (the update component opens downloaded content without
    // following links, at every read). It answers nullopt for a location that is not its own, an error
    // that the set-up reports as fatal, or the source, which may come from another file. In the current
    // host context; called on the main thread.
    using SourceReader = std::function<std::optional<foundation::ErrorOr<Source>>(const NSURL& url)>;
    static void setSourceReader(SourceReader reader);

    // Makes a bridge and sets it up. `launchOptions` answer the bundle's host.initialURL().
    static Ref<Bridge> bridgeWithDelegate(const objc::id& delegate, Ref<NSDictionary> launchOptions);

    Bridge();
    ~Bridge() override;

    objc::id delegate() const { return delegate_.lock(); }
    // The bundle's location, or null before a set-up found one.
    const Ref<NSURL>& bundleURL() const { return bundleURL_; }
    // Whether the last set-up ran the bundle without a fatal error.
    bool isLoaded() const { return loaded_; }
    // The result of the last module set-up, or null when none is installed.
    const std::shared_ptr<BridgeModules>& modules() const { return modules_; }

    const Ref<NSDictionary>& launchOptions() const { return launchOptions_; }
    void setLaunchOptions(Ref<NSDictionary> launchOptions) { launchOptions_ = std::move(launchOptions); }

    // Tears the bridge down and sets it up anew, as the reload command does.
    void reload();
    // The reload command: reloads every bridge made in the current host context.
    static void reloadAll();

    // Calls every listener that the bundle registered for `event` through host.addListener, each with
    // `body` as an engine object, and answers their return values in the order the listeners were
    // added: a string as NSString, a number as NSNumber, anything else (or a listener that threw) as
    // null. Nothing else of an answer is read.
    std::vector<objc::id> emit(const std::string& event, const Ref<NSDictionary>& body);
    std::size_t listenerCount(const std::string& event) const;
    // Told every change of an event's listener count, including the drop to zero when a set-up
    // discards the old context.
    void addListenerCountObserver(ListenerCountObserver observer);

    // Makes host.modules[module][name](...args) callable from the bundle, now and after every reload.
    // The function must not hold the bridge strongly.
    void exposeFunction(const std::string& module, const std::string& name, ExposedFunction function);

    // For RootView: adds the view to the bridge and runs its entry module when the bundle is loaded.
    void attachRootView(const Ref<RootView>& view);

    // True while the open-URL notification is observed (for tests).
    bool observesOpenURL() const { return urlObserver_ != nullptr; }

private:
    class Host;

    void setUp();
    void tearDown();
    void runEntryModule(const RootView& view);
    void listenerCountChanged(const std::string& event, std::size_t count);
    void fail(const std::string& message);

    objc::Weak<objc::NSObject> delegate_;
    Ref<NSURL> bundleURL_;
    Ref<NSURL> previousAnswer_;
    Ref<NSDictionary> launchOptions_;
    bool loaded_ = false;
    std::unique_ptr<Host> host_;
    // Shared so that a call into the bundle keeps its context alive through a reload that it causes.
    std::shared_ptr<ScriptContext> context_;
    std::shared_ptr<BridgeModules> modules_;
    struct Exposed {
        std::string module;
        std::string name;
        ExposedFunction function;
    };
    std::vector<Exposed> exposed_;
    std::vector<objc::Weak<RootView>> rootViews_;
    std::vector<ListenerCountObserver> listenerCountObservers_;
    objc::id urlObserver_;
};

}  // namespace jsruntime
