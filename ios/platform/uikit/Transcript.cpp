#include "Transcript.h"

#include "UIKitState.h"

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

void Transcript::line(std::string_view text) {
    std::string whole(text);
    whole += '\n';
    std::lock_guard lock(writeMutex());
    if (!out_) return;
    out_->write(whole.data(), static_cast<std::streamsize>(whole.size()));
    out_->flush();
}

void Transcript::os(std::string_view text) {
    std::string whole = "os: ";
    whole += text;
    line(whole);
}

void Transcript::close() {
    std::lock_guard lock(writeMutex());
    out_ = nullptr;
}

std::shared_ptr<Transcript> Transcript::current() { return UIKitState::current().transcript(); }

}  // namespace uikit
