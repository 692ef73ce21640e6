#pragma once

// The transcript: what the operating system gets back from the application, one line each, in the order
// it happens. Lines come from the run loop on the main thread and from completion handlers called on
// any thread, so each line is written whole under one lock, shared by every transcript (they may share
// std::cout). Once closed (the application has terminated), lines are dropped, since the stream may no
// longer exist.
//
// A driver reads the transcript while the session runs, so a line is written and flushed as it happens,
// with one exception that a driver cannot see: while the run loop holds the lines (the next event's line
// is already waiting, so nobody waits for these), the lines of the holding thread are kept and written
// together, with one write, when it stops holding, when they reach kMaxHeldBytes, when the transcript
// closes, or when the process ends on an uncaught exception. A line from any other thread writes the kept
// lines and itself at once. A line is a system call here: one each would cost more than the event.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace uikit {

class Transcript {
public:
    static constexpr std::size_t kMaxHeldBytes = 64 * 1024;

    explicit Transcript(std::ostream& out) : out_(&out) {}
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // Writes one whole line; the text carries no newline of its own.
    void line(std::string_view text);
    // Writes "os: TEXT", a line of the operating system.
    void os(std::string_view text);
    // Keeps the calling thread's lines (true) or writes what it kept and stops keeping them (false).
    void hold(bool holding);
    void close();

    // Writes the lines that any transcript keeps: for the end of the process.
    static void writeHeldLines();

    // The transcript of the current host context: the running UIApplicationMain's, or one over standard
    // output outside it, for the layers that print their own lines (the bundle's console) into the same
    // ordered stream.
    static std::shared_ptr<Transcript> current();

private:
    void write(std::string_view prefix, std::string_view text);
    void writePending();  // under the lock

    std::ostream* out_;        // owned by the caller of UIApplicationMain; null once closed; under the lock
    std::string pending_;      // lines not yet written; under the lock
    std::thread::id holder_;   // the thread whose lines are kept, or none; under the lock
};

}  // namespace uikit
