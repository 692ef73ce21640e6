// AppDelegate's two answers about where the bundle lies.

#include "ShellFixture.h"

#include "shell/AppDelegate.h"

#include "foundation/NSBundle.h"
#include "jsruntime/Bridge.h"
#include "objc/Send.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using foundation::NSBundle;
using foundation::NSURL;
using objc::Ref;

// The main bundle is the folder of the running test; the resource is put there and taken away, under
// the main bundle's lock.
class AppDelegateTest : public ::testing::Test {
protected:
    shell_test::MainBundleLock lock_;

    void SetUp() override { std::filesystem::remove(resource_); }
    void TearDown() override { std::filesystem::remove(resource_); }

    void addResource() { std::ofstream(resource_) << "// bundle\n"; }

    const std::filesystem::path resource_ = std::filesystem::path(NSBundle::mainBundle()->bundlePath()) / "main.jsbundle";
};

TEST_F(AppDelegateTest, IsTheRuntimesDelegateUnderItsOwnName) {
    EXPECT_EQ(objc::NSClassFromString("AppDelegate"), &AppDelegate::class_());
    EXPECT_TRUE(AppDelegate::class_().isSubclassOfClass(jsruntime::RuntimeAppDelegate::class_()));
}

TEST_F(AppDelegateTest, BothAnswersAreTheMainBundlesResourceOrNone) {
    auto delegate = objc::make<AppDelegate>();
    auto bridge = objc::make<jsruntime::Bridge>();  // never set up: only its identity is passed

    EXPECT_EQ(objc::send(delegate, sel::bundleURL), nullptr);
    EXPECT_EQ(objc::send(delegate, sel::sourceURLForBridge, nullptr), nullptr);
    EXPECT_EQ(objc::send(delegate, sel::sourceURLForBridge, bridge), nullptr);

    addResource();
    Ref<NSURL> expected = NSURL::fileURLWithPath(resource_.string());
    Ref<NSURL> location = objc::send(delegate, sel::bundleURL);
    ASSERT_NE(location, nullptr);
    EXPECT_TRUE(location->isEqual(*expected));
    // Asked again, the same answer; the callback answers the same for any bridge and for none.
    EXPECT_TRUE(objc::send(delegate, sel::bundleURL)->isEqual(*expected));
    EXPECT_TRUE(objc::send(delegate, sel::sourceURLForBridge, nullptr)->isEqual(*expected));
    EXPECT_TRUE(objc::send(delegate, sel::sourceURLForBridge, bridge)->isEqual(*expected));
}

TEST_F(AppDelegateTest, ASubclassThatMovesTheBundleMovesTheCallbacksAnswerToo) {
    addResource();
    Ref<NSURL> elsewhere = NSURL::URLWithString("file:///elsewhere/other.jsbundle");
    objc::Class& subclass = objc::Class::allocateClassPair(AppDelegate::class_(), "AppDelegateWithAnotherBundle");
    subclass.addMethod(sel::bundleURL, objc::Method::Function<Ref<NSURL>>([elsewhere](objc::NSObject&) { return elsewhere; }));
    subclass.registerClassPair();

    auto delegate = objc::cast<AppDelegate>(subclass.createInstance());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(objc::send(delegate, sel::sourceURLForBridge, nullptr), elsewhere);
    EXPECT_EQ(objc::send(delegate, sel::sourceURLForBridge, objc::make<jsruntime::Bridge>()), elsewhere);
}

}  // namespace
