#include "Transcript.h"

#include "OSState.h"

#include "objc/Immortal.h"

#include <atomic>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>

namespace uikit {

namespace {

// One for every transcript, since they may share std::cout.
std::mutex& writeMutex() {
    static objc::Immortal<std::mutex> mutex;
    return *mutex;
}

// The transcript that keeps lines, if any: the run loop's. Read at the end of the process.
std::atomic<Transcript*> holdingTranscript{nullptr};

}  // namespace

Transcript::~Transcript() {
    Transcript* self = this;
    holdingTranscript.compare_exchange_strong(self, nullptr);
}

void Transcript::line(std::string_view text) { write("", text); }

void Transcript::os(std::string_view text) { write("os: ", text); }

void Transcript::write(std::string_view prefix, std::string_view text) {
    std::lock_guard lock(writeMutex());
    if (!out_) return;
    pending_.append(prefix).append(text) += '\n';
    if (holder_ == std::this_thread::get_id() && pending_.size() < kMaxHeldBytes) return;
    writePending();
}

void Transcript::writePending() {
    if (pending_.empty() || !out_) return;
    out_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    out_->flush();
    pending_.clear();
}

void Transcript::hold(bool holding) {
    std::lock_guard lock(writeMutex());
    if (holding) {
        holder_ = std::this_thread::get_id();
        holdingTranscript.store(this);
        return;
    }
    holder_ = std::thread::id();
    writePending();
}

void Transcript::close() {
    std::lock_guard lock(writeMutex());
    holder_ = std::thread::id();
    writePending();
    out_ = nullptr;
}

void Transcript::writeHeldLines() {
    Transcript* transcript = holdingTranscript.load();
    if (!transcript) return;
    // The process is ending: a thread that holds the lock is given a moment, but never waited for.
    std::unique_lock lock(writeMutex(), std::defer_lock);
    for (int attempt = 0; attempt < 1000 && !lock.try_lock(); ++attempt) std::this_thread::yield();
    if (lock.owns_lock()) transcript->writePending();
}

std::shared_ptr<Transcript> Transcript::current() { return OSState::current().transcript(); }

}  // namespace uikit
