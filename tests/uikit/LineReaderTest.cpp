// The event stream's line reader: lines split across blocks, the length limit, and a pipe read as its
// writer writes.

#include "uikit/LineReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using uikit::LineReader;

namespace {

// Every line of `reader` until the end, an error as "!REASON".
std::vector<std::string> readAll(LineReader& reader) {
    std::vector<std::string> out;
    while (auto line = reader.next()) out.push_back(line->isError() ? "!" + line->error().message : std::string(line->value()));
    return out;
}

std::vector<std::string> readAll(const std::string& input, std::size_t maxLength, std::size_t blockSize) {
    std::istringstream stream(input);
    LineReader reader(stream, maxLength, blockSize);
    return readAll(reader);
}

TEST(LineReader, SplitsLinesWhereverTheBlocksEnd) {
    const std::string input = "first\n\nthird line\r\n" + std::string(100, 'x') + "\nlast without a break";
    const std::vector<std::string> expected = {"first", "", "third line\r", std::string(100, 'x'), "last without a break"};
    for (std::size_t block : {1, 2, 3, 7, 64, 65536}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(readAll(input, 1000, block), expected);
    }
    EXPECT_EQ(readAll("", 1000, 4), std::vector<std::string>{});
    EXPECT_EQ(readAll("one\n", 1000, 4), std::vector<std::string>{"one"});
    EXPECT_EQ(readAll("\n\n", 1000, 4), (std::vector<std::string>{"", ""}));
}

TEST(LineReader, ALineOverTheLimitIsSkippedAndTheNextOneRead) {
    const std::string tooLong = "!line too long (more than 10 bytes)";
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"at the limit", "0123456789\nnext\n", {"0123456789", "next"}},
        {"one over", "0123456789a\nnext\n", {tooLong, "next"}},
        {"far over", std::string(1000, 'a') + "\nnext\n", {tooLong, "next"}},
        {"over at the end", "first\n" + std::string(50, 'a'), {"first", tooLong}},
        {"two in a row", std::string(30, 'a') + "\n" + std::string(30, 'b') + "\n\nok", {tooLong, tooLong, "", "ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blocks smaller than the limit, and one block that brings a whole long line with its break.
        for (std::size_t block : {3, 4096}) {
            SCOPED_TRACE(block);
            EXPECT_EQ(readAll(c.input, 10, block), c.lines);
        }
    }
}

TEST(LineReader, ALongLineWithinTheLimitArrivesWhole) {
    std::string line(3 * 1024 * 1024 + 17, 'u');
    for (std::size_t i = 0; i < line.size(); i += 4093) line[i] = static_cast<char>('a' + i % 26);
    std::vector<std::string> lines = readAll("short\n" + line + "\nafter\n", LineReader::kMaxLineLength, LineReader::kBlockSize);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], line);
    EXPECT_EQ(lines[2], "after");
}

TEST(LineReader, APipeLineIsHandedOutBeforeTheWriterWritesMore) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LineReader reader(fds[0]);
    auto write = [&](const std::string& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); };
    // A reader that waited for a full block would never return here: the writer waits for its answer.
    write("one\ntw");
    auto first = reader.next();
    ASSERT_TRUE(first && !first->isError());
    EXPECT_EQ(first->value(), "one");
    write("o\n");
    close(fds[1]);
    auto second = reader.next();
    ASSERT_TRUE(second && !second->isError());
    EXPECT_EQ(second->value(), "two");
    EXPECT_FALSE(reader.next());
    close(fds[0]);
}

}  // namespace
