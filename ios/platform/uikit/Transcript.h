#pragma once

// The transcript: what the operating system gets back from the application, one line each, in the order
// it happens. Lines come from the run loop on the main thread and from completion handlers called on
// any thread, so each line is written and flushed whole under one lock, shared by every transcript (they
// may share std::cout). Once closed (the application has
// terminated), lines are dropped, since the stream may no longer exist.

#include <iosfwd>
#include <memory>
#include <string_view>

namespace uikit {

class Transcript {
public:
    explicit Transcript(std::ostream& out) : out_(&out) {}
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // Writes one whole line; the text carries no newline of its own.
    void line(std::string_view text);
    // Writes "os: TEXT", a line of the operating system.
    void os(std::string_view text);
    void close();

    // The transcript of the running UIApplicationMain, or one over standard output outside it, for the
    // layers that print their own lines (the bundle's console) into the same ordered stream.
    static std::shared_ptr<Transcript> current();
    // Makes `transcript` the current one until the returned guard goes; used by UIApplicationMain.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<Transcript> transcript);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<Transcript> previous_;
    };

private:
    void write(std::string_view prefix, std::string_view text);

    std::ostream* out_;  // owned by the caller of UIApplicationMain; null once closed; under the lock
};

}  // namespace uikit
