#pragma once

// The JavaScript runtime's slot of the host context (foundation/HostContext.h): where the bundle's
// console prints, the fatal-error handler, the feature flags set at launch, the bridges' set-up hooks
// (module set-up, creation observers, source reader) and the bridges that exist. The functions of
// ConsoleOutput.h, FatalError.h, RuntimeFeatureFlags.h and Bridge's static hooks act on the current
// context's slot. Hooks and handlers are copied out under the lock and called outside it.

#include "Bridge.h"
#include "FatalError.h"
#include "RuntimeFeatureFlags.h"

#include "foundation/HostContext.h"

#include <iosfwd>
#include <mutex>
#include <vector>

namespace jsruntime {

struct RuntimeState {
    static RuntimeState& of(foundation::HostContext& context) { return context.state<RuntimeState>(); }
    static RuntimeState& current() { return of(foundation::HostContext::current()); }

    std::mutex mutex;
    std::ostream* consoleOutput = nullptr;  // owned by whoever set it; null means the current transcript
    FatalErrorHandler fatalErrorHandler;
    RuntimeFeatureFlags featureFlags;
    Bridge::ModuleSetup moduleSetup;
    Bridge::SourceReader sourceReader;
    std::vector<Bridge::CreationObserver> creationObservers;
    bool reloadCommandInstalled = false;

    // Every bridge made in this context, for the reload command. Main thread only, not under the lock.
    std::vector<objc::Weak<Bridge>> liveBridges;
};

}  // namespace jsruntime
