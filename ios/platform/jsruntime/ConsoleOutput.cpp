/*
 * Splits the bundle's console text into "js: "-prefixed lines and writes them in one piece to the
 * stream set for the current host context, or to the current transcript when none is set; the
 * runtime state's mutex guards the stream pointer. For example "a\r\nb" becomes "js: a\njs: b".
 */
#include "ConsoleOutput.h"

#include "RuntimeState.h"

#include "os/Transcript.h"

#include <mutex>
#include <ostream>
#include <string>

namespace jsruntime {

void setConsoleOutput(std::ostream* out) {
    RuntimeState& state = RuntimeState::current();
    std::lock_guard lock(state.mutex);
    state.consoleOutput = out;
}

void writeConsoleLine(std::string_view text) {
    std::string lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find_first_of("\r\n", start);
        lines += "js: ";
        lines += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) break;
        // A CR LF pair is one line break.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        lines += '\n';
    }
    RuntimeState& state = RuntimeState::current();
    std::unique_lock lock(state.mutex);
    if (state.consoleOutput) {
        *state.consoleOutput << lines << '\n' << std::flush;
        return;
    }
    // The lock is released first, so the transcript write runs outside the runtime state's mutex.
    lock.unlock();
    uikit::Transcript::current()->line(lines);
}

}  // namespace jsruntime
