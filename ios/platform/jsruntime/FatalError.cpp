/*
 * Stores the fatal-error handler in the current host context's state under its mutex; a report
 * logs the message, then calls that handler or, when none is set, raises the message as an
 * exception.
 */
#include "FatalError.h"

#include "RuntimeState.h"

#include "objc/NSException.h"

#include <glog/logging.h>

#include <mutex>

namespace jsruntime {

void setFatalErrorHandler(FatalErrorHandler handler) {
    RuntimeState& state = RuntimeState::current();
    std::lock_guard lock(state.mutex);
    state.fatalErrorHandler = std::move(handler);
}

void reportFatalError(const std::string& message) {
    LOG(ERROR) << message;
    FatalErrorHandler handler;
    {
        RuntimeState& state = RuntimeState::current();
        std::lock_guard lock(state.mutex);
        handler = state.fatalErrorHandler;
    }
    // The handler is a copy taken under the lock and runs after the lock is released.
    if (handler) {
        handler(message);
        return;
    }
    objc::NSException::raise(RuntimeFatalException, message);
}

}  // namespace jsruntime
