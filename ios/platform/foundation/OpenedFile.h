#pragma once

// A file opened for reading and held by its descriptor, so that what a caller checks is what it reads:
// nothing opens the path a second time. Move-only; the descriptor is closed with the last owner.
//
// openBeneath opens a path inside a folder without following a symbolic link at any component below
// the folder (the folder itself may be reached through links), and takes only a regular file: a link,
// a folder, a device or a pipe there is refused with an error that names the path and the reason.

#include "ErrorOr.h"

#include <cstdint>
#include <limits>
#include <string>

namespace foundation {

class OpenedFile {
public:
    // Opens `path` as it is, links followed; a regular file only.
    static ErrorOr<OpenedFile> open(const std::string& path);
    // Opens `relative` (no "..", no root) below the folder `root`, following no link below `root`.
    static ErrorOr<OpenedFile> openBeneath(const std::string& root, const std::string& relative);

    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();

    int descriptor() const { return fd_; }
    // The path the file was opened by, for messages.
    const std::string& path() const { return path_; }
    // Where the opened file lies now, as the system names it (links resolved).
    std::string resolvedPath() const;
    // The whole file from its start, read once into one buffer. A file of more than `limit` bytes is
    // refused before a byte of it is held, or as soon as it grows past the limit while it is read
    // ("PATH: larger than N bytes").
    ErrorOr<std::string> readAll(std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) const;

private:
    OpenedFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};

}  // namespace foundation
