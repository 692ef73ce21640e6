#pragma once

// The OS stand-in's slot of the host context (foundation/HostContext.h): the transcript of the running
// application and the handler of the runtime's reload command. Any thread.

#include "Transcript.h"

#include "foundation/HostContext.h"

#include <functional>
#include <memory>
#include <mutex>

namespace uikit {

class OSState {
public:
    static OSState& of(foundation::HostContext& context) { return context.state<OSState>(); }
    static OSState& current() { return of(foundation::HostContext::current()); }

    // The transcript that UIApplicationMain writes, or, outside it, one over standard output.
    std::shared_ptr<Transcript> transcript();
    // Answers the previous one (null for the standard-output default), for UIApplicationMain to restore.
    std::shared_ptr<Transcript> setTranscript(std::shared_ptr<Transcript> transcript);

    std::function<void()> reloadCommandHandler();
    void setReloadCommandHandler(std::function<void()> handler);

private:
    std::mutex mutex_;
    std::shared_ptr<Transcript> transcript_;
    std::function<void()> reloadCommandHandler_;
};

}  // namespace uikit
