#include "LineReader.h"

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <string>

#include <unistd.h>

namespace uikit {

namespace {

const char* lineBreak(const char* from, std::size_t size) {
    return size > 0 ? static_cast<const char*>(std::memchr(from, '\n', size)) : nullptr;
}

std::string tooLong(std::size_t limit) { return "line too long (more than " + std::to_string(limit) + " bytes)"; }

}  // namespace

LineReader::LineReader(int fd, std::size_t maxLineLength, std::size_t blockSize)
    : fd_(fd), stream_(nullptr), maxLineLength_(maxLineLength), blockSize_(std::max<std::size_t>(blockSize, 1)) {}

LineReader::LineReader(std::istream& stream, std::size_t maxLineLength, std::size_t blockSize)
    : fd_(-1), stream_(&stream), maxLineLength_(maxLineLength), blockSize_(std::max<std::size_t>(blockSize, 1)) {}

LineReader::~LineReader() { std::free(buffer_); }

std::optional<foundation::ErrorOr<std::string_view>> LineReader::next() {
    for (;;) {
        if (const char* found = lineBreak(buffer_ + searched_, end_ - searched_)) {
            std::size_t at = static_cast<std::size_t>(found - buffer_);
            std::string_view line(buffer_ + begin_, at - begin_);
            begin_ = searched_ = at + 1;
            // One block may bring more than the limit before the line break.
            if (line.size() > maxLineLength_) return foundation::Error{tooLong(maxLineLength_)};
            return line;
        }
        searched_ = end_;
        if (end_ - begin_ > maxLineLength_) {
            // Skipped as it goes by: each block is searched for the line break and dropped.
            begin_ = end_ = searched_ = 0;
            while (!ended_) {
                if (!fill()) {
                    ended_ = true;
                    break;
                }
                if (const char* found = lineBreak(buffer_, end_)) {
                    begin_ = searched_ = static_cast<std::size_t>(found - buffer_) + 1;
                    break;
                }
                begin_ = end_ = searched_ = 0;
            }
            return foundation::Error{tooLong(maxLineLength_)};
        }
        if (ended_) {
            if (begin_ == end_) return std::nullopt;
            std::string_view last(buffer_ + begin_, end_ - begin_);
            begin_ = searched_ = end_;
            return last;
        }
        if (!fill()) ended_ = true;
    }
}

bool LineReader::hasLine() {
    // Either way, what lies before the break (or the whole rest) need not be searched again by next().
    if (const char* found = lineBreak(buffer_ + searched_, end_ - searched_)) {
        searched_ = static_cast<std::size_t>(found - buffer_);
        return true;
    }
    searched_ = end_;
    return ended_ && begin_ < end_;
}

bool LineReader::fill() {
    reserveRoom();
    std::size_t count = readSome(buffer_ + end_, capacity_ - end_);
    end_ += count;
    return count > 0;
}

void LineReader::reserveRoom() {
    if (begin_ == end_) {
        begin_ = end_ = searched_ = 0;
        // A long line is not kept in memory for the rest of the session.
        if (capacity_ > 16 * blockSize_) {
            std::free(buffer_);
            buffer_ = nullptr;
            capacity_ = 0;
        }
    }
    if (capacity_ - end_ >= blockSize_) return;
    if (begin_ > 0) {
        // Only the start of an unfinished line moves, and a line moves at most once: after this it
        // begins at the buffer's start until its line break is found.
        std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        searched_ -= begin_;
        begin_ = 0;
        if (capacity_ - end_ >= blockSize_) return;
    }
    std::size_t capacity = std::max(2 * capacity_, end_ + 2 * blockSize_);
    auto* grown = static_cast<char*>(std::realloc(buffer_, capacity));
    if (!grown) throw std::bad_alloc();
    buffer_ = grown;
    capacity_ = capacity;
}

std::size_t LineReader::readSome(char* into, std::size_t size) {
    if (stream_) {
        std::streambuf* source = stream_->rdbuf();
        std::streamsize count = source ? source->sgetn(into, static_cast<std::streamsize>(size)) : 0;
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    for (;;) {
        ssize_t count = ::read(fd_, into, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno == EINTR) continue;
        LOG(ERROR) << "The OS event stream cannot be read: " << std::strerror(errno);
        return 0;
    }
}

}  // namespace uikit
