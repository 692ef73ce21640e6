#include "Transcript.h"

#include "OSState.h"

#include "objc/Immortal.h"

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

}  // namespace

void Transcript::line(std::string_view text) { write("", text); }

void Transcript::os(std::string_view text) { write("os: ", text); }

void Transcript::write(std::string_view prefix, std::string_view text) {
    std::string whole;
    whole.reserve(prefix.size() + text.size() + 1);
    whole.append(prefix).append(text) += '\n';
    std::lock_guard lock(writeMutex());
    if (!out_) return;
    // One write and one flush a line: a driver reads the transcript while the session runs.
    out_->write(whole.data(), static_cast<std::streamsize>(whole.size()));
    out_->flush();
}

void Transcript::close() {
    std::lock_guard lock(writeMutex());
    out_ = nullptr;
}

std::shared_ptr<Transcript> Transcript::current() { return OSState::current().transcript(); }

}  // namespace uikit
