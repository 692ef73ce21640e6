#pragma once

// Where the bundle's console prints: "js: TEXT", one line each, flushed whole. By default that is the
// current transcript (the running application's, else standard output), so the bundle's lines keep their
// place among the operating system's. Each line of a multi-line text gets its own "js: " prefix, so a
// bundle cannot print a line that reads as another source's.

#include <iosfwd>
#include <string_view>

namespace jsruntime {

// In the current host context; null restores the default. The stream must outlive its use there.
void setConsoleOutput(std::ostream* out);
void writeConsoleLine(std::string_view text);

}  // namespace jsruntime
