/*
 * Keeps the host context's transcript and reload-command handler behind one mutex. The transcript
 * getter makes a standard-output transcript on first use, and the setter returns whatever was
 * stored before.
 */
#include "OSState.h"

#include <iostream>
#include <utility>

namespace uikit {

std::shared_ptr<Transcript> OSState::transcript() {
    std::lock_guard lock(mutex_);
    if (!transcript_) transcript_ = std::make_shared<Transcript>(std::cout);
    return transcript_;
}

std::shared_ptr<Transcript> OSState::setTranscript(std::shared_ptr<Transcript> transcript) {
    std::lock_guard lock(mutex_);
    return std::exchange(transcript_, std::move(transcript));
}

std::function<void()> OSState::reloadCommandHandler() {
    std::lock_guard lock(mutex_);
    return reloadCommandHandler_;
}

void OSState::setReloadCommandHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    reloadCommandHandler_ = std::move(handler);
}

}  // namespace uikit
