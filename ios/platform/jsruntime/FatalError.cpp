#include "FatalError.h"

#include "objc/NSException.h"

#include <glog/logging.h>

#include <mutex>

namespace jsruntime {

namespace {

std::mutex handlerMutex;
FatalErrorHandler& handlerSlot() {
    static auto* handler = new FatalErrorHandler;
    return *handler;
}

}  // namespace

void setFatalErrorHandler(FatalErrorHandler handler) {
    std::lock_guard lock(handlerMutex);
    handlerSlot() = std::move(handler);
}

void reportFatalError(const std::string& message) {
    LOG(ERROR) << message;
    FatalErrorHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = handlerSlot();
    }
    if (handler) {
        handler(message);
        return;
    }
    objc::NSException::raise(RuntimeFatalException, message);
}

}  // namespace jsruntime
