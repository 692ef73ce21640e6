// Value types: URLs, the shared empty dictionary, equality, the autorelease pool.

#include "foundation/AutoreleasePool.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/NSStringFromClass.h"
#include "foundation/NSURL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using foundation::NSURL;

namespace {

// Each text must parse exactly when it is marked valid, and any text that parses must give itself
// back unchanged. The two quote-and-parenthesis texts differ only by spaces, and only the one
// without spaces parses: the parser judges the characters and their form, not what they mean. A
// scheme must be present and must not start with a digit.
TEST(URL, AcceptsOnlyValidAbsoluteURLs) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c#d", true}, {"tarnwick://open/item/1", true}, {"mailto:a@b.c", true},
        {"x://a\"); host.evil(); (\"", false},  // white space is not allowed
        {"x://a\");host.evil();(\"", true},     {"relative/path", false}, {"://no-scheme", false},
        {"1http://x", false},                   {"", false},              {"http://a b", false},
        {"http://a\nb", false},
    };
    for (const Case& c : cases) {
        // Tags any failure inside the loop with the case's text, so the failing entry can be told
        // apart.
        SCOPED_TRACE(c.text);
        auto url = NSURL::URLWithString(c.text);
        EXPECT_EQ(url != nullptr, c.valid);
        if (url) {
            EXPECT_EQ(url->absoluteString(), c.text);
        }
    }
}

TEST(URL, Components) {
    // The user and port in the authority do not change host(). path() comes back percent-decoded
    // ("%20" becomes a space), while query() stays as written.
    auto url = NSURL::URLWithString("https://user@example.com:8443/a%20b/c?x=1&y=2#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->path(), "/a b/c");
    EXPECT_EQ(url->query(), "x=1&y=2");
    EXPECT_FALSE(url->isFileURL());
}

// The user info is everything before the last '@': "a:b@c@signin" gives "a:b@c". A bare '@' gives
// an empty user info, not none, and "signin:" gives an empty port. A bracketed IPv6 host keeps its
// brackets. Without "//" there is no authority, so the host is empty.
TEST(URL, TheAuthoritysUserInfoHostAndPort) {
    using Part = std::optional<std::string>;
    struct Case {
        const char* text;
        Part userInfo;
        const char* host;
        Part port;
    };
    const Case cases[] = {
        {"tarnwick://signin/callback", std::nullopt, "signin", std::nullopt},
        {"tarnwick://evil@signin/callback", "evil", "signin", std::nullopt},
        {"tarnwick://a:b@c@signin/x", "a:b@c", "signin", std::nullopt},
        {"tarnwick://@signin/", "", "signin", std::nullopt},
        {"tarnwick://signin:8443/callback", std::nullopt, "signin", "8443"},
        {"tarnwick://signin:/callback", std::nullopt, "signin", ""},
        {"https://u:p@[::1]:80/x", "u:p", "[::1]", "80"},
        {"https://[::1]/x", std::nullopt, "[::1]", std::nullopt},
        {"tarnwick:signin/callback", std::nullopt, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = NSURL::URLWithString(c.text);
        // Stops this test at the first text that fails to parse, because the lines below
        // dereference url.
        ASSERT_TRUE(url);
        EXPECT_EQ(url->percentEncodedUserInfo(), c.userInfo);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
    }
}

TEST(Dictionary, SharedEmptyDictionaryAndCopies) {
    // empty() hands back the same object on every call, so the pointers compare equal.
    EXPECT_EQ(foundation::NSDictionary::empty(), foundation::NSDictionary::empty());
    EXPECT_EQ(foundation::NSDictionary::empty()->count(), 0u);
    auto a = foundation::NSDictionary::withEntries({{"k", foundation::NSNumber::numberWithInteger(1)}});
    auto b = foundation::NSDictionary::dictionaryWithDictionary(*a);
    // The copy is a separate object, but isEqual compares the entries, so the two are still equal.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*foundation::NSDictionary::empty()));
}

TEST(Values, NumbersCompareByValue) {
    using foundation::NSNumber;
    // Equality goes by numeric value across signed, unsigned and double, but a bool true is not
    // equal to the integer 2.
    EXPECT_TRUE(NSNumber::numberWithInteger(2)->isEqual(*NSNumber::numberWithUnsignedInteger(2)));
    EXPECT_TRUE(NSNumber::numberWithDouble(2.0)->isEqual(*NSNumber::numberWithInteger(2)));
    EXPECT_FALSE(NSNumber::numberWithBool(true)->isEqual(*NSNumber::numberWithInteger(2)));
}

TEST(Values, NSStringFromClassGivesTheClassName) {
    EXPECT_EQ(foundation::NSStringFromClass(foundation::NSURL::class_())->str(), "NSURL");
}

TEST(AutoreleasePool, KeepsObjectsUntilItDrains) {
    objc::Weak<foundation::NSString> weak;
    {
        foundation::AutoreleasePool outer;
        {
            foundation::AutoreleasePool inner;
            auto string = foundation::NSString::with("kept");
            weak = string;
            foundation::AutoreleasePool::autorelease(string);
            EXPECT_EQ(foundation::AutoreleasePool::depth(), 2);
        }
        // The string was autoreleased into the inner pool. It is gone once that pool ends, even
        // though the outer pool is still open, and depth() is back to 0 after both.
        EXPECT_EQ(weak.lock(), nullptr);
    }
    EXPECT_EQ(foundation::AutoreleasePool::depth(), 0);
}

}  // namespace
