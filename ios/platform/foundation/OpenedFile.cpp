/*
 * Opens files read-only and checks them through the descriptor it holds, so the thing checked is
 * the thing read. open follows the path as given. openBeneath walks a relative path one folder at
 * a time with openat and refuses a link below the root. Both paths go through regularFile, which
 * closes the descriptor on any refusal. readAll reads with pread from offset 0 up to a byte limit.
 */
#include "OpenedFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

// Gives a message for the two errors callers meet most, including ELOOP, which a link reached with
// O_NOFOLLOW produces; any other error falls back to the system text.
std::string reasonOf(int error) {
    if (error == ENOENT) return "no such file";
    if (error == ELOOP) return "a symbolic link";
    return std::strerror(error);
}

// Takes only a regular file; a pipe or device is opened without blocking, so that it can be refused.
ErrorOr<int> regularFile(int fd, const std::string& path) {
    // Closes the descriptor on every refusal, so a caller owns a descriptor only on success.
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        return Error{path + ": " + reasonOf(error)};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Error{path + ": " + (S_ISDIR(status.st_mode) ? "a folder" : "not a regular file")};
    }
    // Reads block again, as for any ordinary file.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

ErrorOr<OpenedFile> OpenedFile::open(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, so that regularFile can
    // refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Error{path + ": " + reasonOf(errno)};
    auto checked = regularFile(fd, path);
    if (checked.isError()) return checked.error();
    return OpenedFile(checked.value(), path);
}

ErrorOr<OpenedFile> OpenedFile::openBeneath(const std::string& root, const std::string& relative) {
    const std::string path = (std::filesystem::path(root) / relative).string();
    std::filesystem::path parts(relative);
    // An absolute relative path or one that holds a NUL is refused before anything is opened.
    if (parts.is_absolute() || relative.find('\0') != std::string::npos) return Error{path + ": not a path inside " + root};
    // The root is opened with O_PATH and follows links, so only the components below it are held
    // to O_NOFOLLOW.
    int folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return Error{root + ": " + reasonOf(errno)};
    std::vector<std::string> components;
    for (const auto& part : parts) {
        if (part == "..") {
            ::close(folder);
            return Error{path + ": not a path inside " + root};
        }
        // Drops the empty and "." parts: "a/./b/" becomes the components "a" and "b", while "."
        // alone leaves none and counts as a folder.
        if (!part.empty() && part != ".") components.push_back(part.string());
    }
    if (components.empty()) {
        ::close(folder);
        return Error{path + ": a folder"};
    }
    std::string reached = root;
    // Opens every component but the last as a folder, each relative to the one before. errno is
    // saved before close, which may change it, and the previous folder is closed on every step.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        reached += "/" + components[i];
        int next = ::openat(folder, components[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        ::close(folder);
        if (next < 0) {
            // O_NOFOLLOW with O_PATH opens a link itself, which O_DIRECTORY then refuses.
            struct stat status {};
            // The lstat is used only to word the message; the refusal itself already came from
            // openat.
            bool link = lstat(reached.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
            return Error{reached + ": " + (link ? std::string("a symbolic link") : reasonOf(error))};
        }
        folder = next;
    }
    // A link as the last component fails here with ELOOP, which reasonOf reports as "a symbolic
    // link".
    int fd = ::openat(folder, components.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    int error = errno;
    ::close(folder);
    if (fd < 0) return Error{path + ": " + reasonOf(error)};
    auto checked = regularFile(fd, path);
    if (checked.isError()) return checked.error();
    return OpenedFile(checked.value(), path);
}

// The moved-from object is left holding -1, so its destructor closes nothing.
OpenedFile::OpenedFile(OpenedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string OpenedFile::resolvedPath() const {
    std::error_code ec;
    // Reads the descriptor's entry under /proc, which exists on Linux; answers an empty string
    // when that fails.
    auto resolved = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd_), ec);
    return ec ? std::string() : resolved.string();
}

ErrorOr<std::string> OpenedFile::readAll(std::uint64_t limit) const {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return Error{path_ + ": cannot be read: " + std::strerror(errno)};
    auto tooLarge = [&] { return Error{path_ + ": larger than " + std::to_string(limit) + " bytes"}; };
    // Checks the measured size before the buffer is allocated, so an oversized file costs no
    // memory.
    if (static_cast<std::uint64_t>(status.st_size) > limit) return tooLarge();
    std::string contents(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    auto readAt = [&](char* into, std::size_t size) -> ssize_t {
        for (;;) {
            // pread at the offset already filled reads from the start whatever the descriptor's
            // position, and an EINTR is retried.
            ssize_t count = ::pread(fd_, into, size, static_cast<off_t>(filled));
            if (count >= 0 || errno != EINTR) return count;
        }
    };
    while (filled < contents.size()) {
        ssize_t count = readAt(contents.data() + filled, contents.size() - filled);
        if (count < 0) return Error{path_ + ": cannot be read: " + std::strerror(errno)};
        // A file that shrank ends early, and the resize below drops the unread tail.
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    contents.resize(filled);
    // The file may have grown since it was measured: read on to its end.
    char more[16 * 1024];
    for (;;) {
        ssize_t count = readAt(more, sizeof more);
        if (count < 0) return Error{path_ + ": cannot be read: " + std::strerror(errno)};
        if (count == 0) break;
        // The growth read is checked against the limit before it is appended: with limit 10 and 8
        // bytes held, a further read of 3 bytes is refused.
        if (filled + static_cast<std::size_t>(count) > limit) return tooLarge();
        contents.append(more, static_cast<std::size_t>(count));
        filled += static_cast<std::size_t>(count);
    }
    return contents;
}

}  // namespace foundation
