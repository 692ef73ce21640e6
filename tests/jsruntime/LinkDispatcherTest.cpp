// The link dispatcher: what it posts for URLs and user activities, and that it answers true.

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSUserActivity.h"
#include "jsruntime/LinkDispatcher.h"
#include "objc/Block.h"

#include <gtest/gtest.h>

namespace {

using namespace jsruntime;
using foundation::NSNotification;
using foundation::NSURL;
using foundation::NSUserActivity;

class LinkDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        observer_ = foundation::NSNotificationCenter::defaultCenter()->addObserverForName(
            RuntimeOpenURLNotification, nullptr, [this](const objc::Ref<NSNotification>& n) { posted.push_back(n); });
    }
    void TearDown() override { foundation::NSNotificationCenter::defaultCenter()->removeObserver(observer_); }

    void expectPosted(const std::string& url) {
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0]->object(), LinkDispatcher::sharedDispatcher());
        EXPECT_TRUE(posted[0]->userInfo()->isEqual(*foundation::NSDictionary::withEntries({{"url", foundation::NSString::with(url)}})));
        posted.clear();
    }

    std::vector<objc::Ref<NSNotification>> posted;

private:
    objc::id observer_;
};

TEST_F(LinkDispatcherTest, AnOpenedURLIsPostedWithItsAbsoluteStringAndAnsweredTrue) {
    auto options = foundation::NSDictionary::withEntries({{"UIApplicationOpenURLOptionsSourceApplicationKey", foundation::NSString::with("x")}});
    EXPECT_TRUE(LinkDispatcher::openURL(nullptr, NSURL::URLWithString("tarnwick://item/9?ref=mail#top"), options));
    expectPosted("tarnwick://item/9?ref=mail#top");
    EXPECT_TRUE(LinkDispatcher::openURL(nullptr, nullptr, nullptr));
    EXPECT_TRUE(posted.empty());
}

// The restoration block counts its calls, so the closing checks can show that no case ever ran it.
TEST_F(LinkDispatcherTest, OnlyAWebBrowsingActivityWithAPageIsPosted) {
    int restorations = 0;
    auto restoration = objc::makeBlock<void(objc::Ref<foundation::NSArray>)>([&](objc::Ref<foundation::NSArray>) { ++restorations; });
    auto page = NSURL::URLWithString("https://tarnwick.example/p/1");
    struct Case {
        std::string type;
        objc::Ref<NSURL> url;
        bool posts;
    };
    // Only the exact browsing-web type with a non-null URL posts; a case change, a shorter or
    // longer type, another type, or a nil URL posts nothing, yet every case still answers true.
    const std::vector<Case> cases = {
        {foundation::NSUserActivityTypeBrowsingWeb, page, true},
        {"nsuseractivitytypebrowsingweb", page, false},
        {"NSUserActivityTypeBrowsing", page, false},
        {"NSUserActivityTypeBrowsingWebX", page, false},
        {"com.tarnwick.handoff", page, false},
        {foundation::NSUserActivityTypeBrowsingWeb, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The application is nil in every case, so the answer and the post depend only on the
        // activity.
        EXPECT_TRUE(LinkDispatcher::continueUserActivity(nullptr, objc::make<NSUserActivity>(c.type, c.url), restoration));
        if (c.posts) expectPosted(page->absoluteString());
        else EXPECT_TRUE(posted.empty());
    }
    EXPECT_EQ(restorations, 0);
    // A count of one means no reference to the block is still held anywhere after the dispatcher
    // returns.
    EXPECT_EQ(restoration.use_count(), 1);
}

}  // namespace
