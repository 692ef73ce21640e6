#pragma once

// The reader of the OS event stream's lines. It reads its input in large blocks and splits the lines
// itself, handing out each one as a view into its one buffer, valid until the next call: a line is never
// copied. Reading ahead does not change the order of work: the caller takes the next line only when it
// is done with the previous one, and a block read returns what the input has, so a driver that waits for
// an answer before it writes the next line is served at once.
//
// Limits: a line holds at most kMaxLineLength bytes, its line break not counted. A longer line is skipped
// as it is read, never held whole, and comes out as an error; the line after it is read as usual. A
// line within the limit costs its size about once: the buffer grows by doubling (its pages are only
// touched as far as the line reaches) and every byte is searched for the line break once.
//
// A line ends at "\n"; the last line needs none. Nothing else is removed ("\r" stays, the event parser
// takes it for white space). A failed read ends the input as its end would, after a log line.

#include "foundation/ErrorOr.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace uikit {

class LineReader {
public:
    static constexpr std::size_t kMaxLineLength = 16 * 1024 * 1024;
    static constexpr std::size_t kBlockSize = 64 * 1024;

    // Reads the file descriptor (standard input: 0), which stays open.
    explicit LineReader(int fd, std::size_t maxLineLength = kMaxLineLength, std::size_t blockSize = kBlockSize);
    // Reads a stream that holds the whole input (tests): a block read waits until the block is full.
    explicit LineReader(std::istream& stream, std::size_t maxLineLength = kMaxLineLength,
                        std::size_t blockSize = kBlockSize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, or an error naming why it was skipped; nullopt at the end of the input. A view is
    // valid until the next call.
    std::optional<foundation::ErrorOr<std::string_view>> next();
    // Whether the next line is already read whole, so that next() answers without waiting for input.
    bool hasLine();

private:
    // Reads one block after the buffered bytes; false at the end of the input.
    bool fill();
    std::size_t readSome(char* into, std::size_t size);
    void reserveRoom();

    const int fd_;                  // -1 when reading stream_
    std::istream* const stream_;    // owned by the caller, who keeps it alive while this reads
    const std::size_t maxLineLength_;
    const std::size_t blockSize_;
    char* buffer_ = nullptr;        // malloc'd, so that growing a large buffer need not copy it
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;         // the start of the unread bytes
    std::size_t end_ = 0;           // the end of the bytes read
    std::size_t searched_ = 0;      // [begin_, searched_) holds no line break
    bool ended_ = false;
};

}  // namespace uikit
