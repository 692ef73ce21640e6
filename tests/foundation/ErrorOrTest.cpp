// ErrorOr and TRY: a value passes through, the first error is returned at once and stops the work.

#include "foundation/ErrorOr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using foundation::Error;
using foundation::ErrorOr;

// An error type of the caller's own, with more than a message.
struct LineProblem {
    int line;
    std::string reason;
};

// Accepts only a non-empty run of decimal digits, so "-1" and "" are errors, and the error carries
// the 1-based line number.
ErrorOr<int, LineProblem> number(int line, const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return LineProblem{line, "not a number: " + text};
    return std::stoi(text);
}

// On success returns an empty ErrorOr<void>, which TRY accepts without a value.
ErrorOr<void, LineProblem> positive(int line, int value) {
    if (value <= 0) return LineProblem{line, "not positive"};
    return {};
}

// Sums the lines; every step after the first error must not run.
ErrorOr<int, LineProblem> sum(const std::vector<std::string>& lines, std::vector<int>& checked) {
    int total = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        // TRY yields the value on success. On an error it returns that error from sum at once, so
        // later lines are never examined.
        int value = TRY(number(i + 1, lines[i]));
        TRY(positive(i + 1, value));
        checked.push_back(i + 1);
        total += value;
    }
    return total;
}

TEST(ErrorOr, TryPassesValuesAndReturnsTheFirstErrorAtOnce) {
    struct Case {
        std::vector<std::string> lines;
        int total;  // when no error
        int errorLine;  // 0: none
        std::string reason;
        std::vector<int> checked;
    };
    // The cases cover all lines valid, no lines (total 0 with no error), a parse failure and a
    // check failure. After an error, checked holds only the lines before it.
    const std::vector<Case> cases = {
        {{"1", "2", "3"}, 6, 0, "", {1, 2, 3}},
        {{}, 0, 0, "", {}},
        {{"1", "x", "y"}, 0, 2, "not a number: x", {1}},
        {{"4", "0", "z"}, 0, 2, "not positive", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        std::vector<int> checked;
        auto result = sum(c.lines, checked);
        EXPECT_EQ(checked, c.checked);
        if (c.errorLine == 0) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result.value(), c.total);
        } else {
            ASSERT_TRUE(result.isError());
            EXPECT_EQ(result.error().line, c.errorLine);
            EXPECT_EQ(result.error().reason, c.reason);
        }
    }
}

ErrorOr<std::unique_ptr<std::string>> owned(bool fail) {
    // Error is the default error type, and its message is checked after it passes through TRY into
    // ErrorOr<std::size_t>.
    if (fail) return Error{"nothing to own"};
    return std::make_unique<std::string>("owned");
}

ErrorOr<std::size_t> ownedLength(bool fail) {
    // The unique_ptr can only be moved, so this compiles only if TRY moves the value out of the
    // result. "owned" has 5 characters.
    std::unique_ptr<std::string> text = TRY(owned(fail));
    return text->size();
}

TEST(ErrorOr, TryMovesAValueOutAndCarriesTheDefaultErrorIntoAnotherValueType) {
    auto length = ownedLength(false);
    ASSERT_TRUE(length);
    EXPECT_EQ(length.value(), 5u);

    auto failed = ownedLength(true);
    ASSERT_TRUE(failed.isError());
    EXPECT_EQ(failed.error().message, "nothing to own");
}

}  // namespace
