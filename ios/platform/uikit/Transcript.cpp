/*
 * Builds each line as prefix, text and a newline, then writes and flushes it to the stream under
 * one lock shared by every transcript, so lines from different threads do not interleave. close
 * clears the stream under that same lock, and any line written afterwards is dropped. A second
 * lock guards the current-transcript slot. current fills that slot the first time with a
 * transcript over standard output, and Scope swaps a transcript in and later puts the previous one
 * back.
 */
#include "Transcript.h"

#include <iostream>
#include <mutex>
#include <string>
#include <utility>

namespace uikit {

namespace {

std::mutex& writeMutex() {
    // Allocated on the heap and never freed, so the lock still exists during static destruction
    // when late lines may still be written.
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::mutex currentMutex;
std::shared_ptr<Transcript>& currentSlot() {
    static auto* slot = new std::shared_ptr<Transcript>;
    return *slot;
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

std::shared_ptr<Transcript> Transcript::current() {
    std::lock_guard lock(currentMutex);
    if (!currentSlot()) currentSlot() = std::make_shared<Transcript>(std::cout);
    return currentSlot();
}

Transcript::Scope::Scope(std::shared_ptr<Transcript> transcript) {
    std::lock_guard lock(currentMutex);
    // Keeps the replaced transcript so the destructor can restore it; nested scopes therefore
    // unwind in reverse order.
    previous_ = std::exchange(currentSlot(), std::move(transcript));
}

Transcript::Scope::~Scope() {
    std::lock_guard lock(currentMutex);
    currentSlot() = std::move(previous_);
}

}  // namespace uikit
