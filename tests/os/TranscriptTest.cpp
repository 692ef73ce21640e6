// The transcript's held lines: kept only for the holding thread, written in order by any other thread's
// line, by the end of holding, by the size bound and by closing.

#include "os/Transcript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using uikit::Transcript;

namespace {

TEST(Transcript, WritesEachLineAtOnceUnlessItsThreadHoldsThem) {
    std::ostringstream out;
    Transcript transcript(out);
    transcript.os("a -> true");
    EXPECT_EQ(out.str(), "os: a -> true\n");

    transcript.hold(true);
    transcript.os("b -> true");
    transcript.line("js: b");
    EXPECT_EQ(out.str(), "os: a -> true\n");
    transcript.hold(false);
    EXPECT_EQ(out.str(), "os: a -> true\nos: b -> true\njs: b\n");

    // Not holding any more: at once again.
    transcript.os("c -> done");
    EXPECT_EQ(out.str(), "os: a -> true\nos: b -> true\njs: b\nos: c -> done\n");
}

TEST(Transcript, ALineOfAnotherThreadWritesTheHeldLinesFirst) {
    std::ostringstream out;
    Transcript transcript(out);
    transcript.hold(true);
    transcript.os("remoteNotification -> done");
    std::thread([&] { transcript.os("remoteNotification completion 0"); }).join();
    EXPECT_EQ(out.str(), "os: remoteNotification -> done\nos: remoteNotification completion 0\n");
    transcript.hold(false);
}

TEST(Transcript, HeldLinesAreWrittenWhenTheyFillTheBoundOrTheTranscriptCloses) {
    std::ostringstream out;
    Transcript transcript(out);
    transcript.hold(true);
    const std::string text(1000, 'x');
    std::size_t written = 0;
    while (out.str().empty()) {
        transcript.line(text);
        written += text.size() + 1;
        ASSERT_LE(written, Transcript::kMaxHeldBytes + text.size() + 1);
    }
    EXPECT_EQ(out.str().size(), written);
    transcript.line("last");
    transcript.close();
    EXPECT_EQ(out.str().size(), written + 5);
    // Closed: dropped.
    transcript.line("after");
    EXPECT_EQ(out.str().size(), written + 5);
}

}  // namespace
