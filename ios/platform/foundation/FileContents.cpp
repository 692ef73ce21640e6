#include "FileContents.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

ErrorOr<std::string> readFileContents(const std::string& path, std::uint64_t limit, FileFailure* failure) {
    auto fail = [&](FileFailure kind, std::string reason) {
        if (failure) *failure = kind;
        return Error{std::move(reason)};
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A dangling link or a loop of links leads to no file either.
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return fail(FileFailure::Missing, "no such file");
        return fail(FileFailure::Unreadable, std::string("cannot be read: ") + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) return fail(FileFailure::Unreadable, "is a folder");
    if (!S_ISREG(info.st_mode)) return fail(FileFailure::Unreadable, "is not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        return fail(FileFailure::Unreadable, "is larger than " + std::to_string(limit) + " bytes");
    }
    // Non-blocking, in case the file was replaced by a pipe since it was looked at.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return fail(FileFailure::Unreadable, std::string("cannot be read: ") + std::strerror(errno));
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return fail(FileFailure::Unreadable, "is not a regular file");
    std::string contents;
    contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(FileFailure::Unreadable, std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0) break;
        // The file may have grown since it was looked at; the limit holds for what is read.
        if (contents.size() + static_cast<std::size_t>(n) > limit) {
            return fail(FileFailure::Unreadable, "is larger than " + std::to_string(limit) + " bytes");
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return contents;
}

}  // namespace foundation
