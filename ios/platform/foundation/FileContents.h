#pragma once

// The whole contents of a file of the app package, read with a size limit. Only a regular file is
// read (a link is followed to what it leads to): a folder, a device or a pipe is refused before it is
// opened, so that nothing blocks or reads without end, and a file over the limit is refused before a
// byte of it is held. A read that fails part-way is an error, never a shorter file.

#include "ErrorOr.h"

#include <cstdint>
#include <string>

namespace foundation {

enum class FileFailure { Missing, Unreadable };

// The contents, or an error whose message says what was wrong without the path ("no such file", "is
// a folder", "is not a regular file", "is larger than N bytes", "cannot be read: ..."); `failure`, when
// given, tells a missing file from one that cannot be used.
ErrorOr<std::string> readFileContents(const std::string& path, std::uint64_t limit, FileFailure* failure = nullptr);

}  // namespace foundation
