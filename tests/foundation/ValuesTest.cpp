// Value types: URLs, the shared empty dictionary, equality, the autorelease pool.

#include "foundation/AutoreleasePool.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/NSStringFromClass.h"
#include "foundation/NSURL.h"

#include <gtest/gtest.h>

using foundation::NSURL;

namespace {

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
        SCOPED_TRACE(c.text);
        auto url = NSURL::URLWithString(c.text);
        EXPECT_EQ(url != nullptr, c.valid);
        if (url) EXPECT_EQ(url->absoluteString(), c.text);
    }
}

TEST(URL, Components) {
    auto url = NSURL::URLWithString("https://user@example.com:8443/a%20b/c?x=1&y=2#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->path(), "/a b/c");
    EXPECT_EQ(url->query(), "x=1&y=2");
    EXPECT_FALSE(url->isFileURL());
}

TEST(Dictionary, SharedEmptyDictionaryAndCopies) {
    EXPECT_EQ(foundation::NSDictionary::empty(), foundation::NSDictionary::empty());
    EXPECT_EQ(foundation::NSDictionary::empty()->count(), 0u);
    auto a = foundation::NSDictionary::withEntries({{"k", foundation::NSNumber::numberWithInteger(1)}});
    auto b = foundation::NSDictionary::dictionaryWithDictionary(*a);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*foundation::NSDictionary::empty()));
}

TEST(Values, NumbersCompareByValue) {
    using foundation::NSNumber;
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
        EXPECT_EQ(weak.lock(), nullptr);
    }
    EXPECT_EQ(foundation::AutoreleasePool::depth(), 0);
}

}  // namespace
