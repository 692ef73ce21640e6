// Bundle look-ups by name and extension, and the information dictionary.

#include "TempFolder.h"

#include "foundation/NSBundle.h"
#include "foundation/NSString.h"

#include <gtest/gtest.h>

using foundation::NSBundle;

namespace {

// Each test gets a bundle over a fresh folder that holds several near-miss files: the same name
// with other extensions, another name, a file with no extension, a match one folder deeper, and a
// folder named like a resource.
class Bundle : public testing::Test {
protected:
    void SetUp() override {
        folder.write("main.jsbundle", "x");
        folder.write("main.js", "x");
        folder.write("other.jsbundle", "x");
        folder.write("main", "x");
        folder.write("assets/deep.jsbundle", "x");
        // A folder named like a resource, so that the "dir"/"jsbundle" case shows that only
        // regular files are found.
        std::filesystem::create_directories(folder.path() / "dir.jsbundle");
        bundle = NSBundle::bundleWithPath(folder.path().string());
        ASSERT_TRUE(bundle);
    }
    TempFolder folder;
    objc::Ref<NSBundle> bundle;
};

TEST_F(Bundle, FindsOnlyTheTopLevelFileOfThatNameAndExtension) {
    struct Case {
        const char* name;
        const char* extension;
        const char* found;  // file name, or null
    };
    // An empty extension matches the whole file name, so "main" finds the bare file and
    // "main.jsbundle" finds the bundle file. Matching is case-sensitive and exact. Nothing is
    // found in subfolders, and any slash or ".." in the name or the extension finds nothing.
    const Case cases[] = {
        {"main", "jsbundle", "main.jsbundle"},
        {"main", "js", "main.js"},
        {"main", "", "main"},
        {"main.jsbundle", "", "main.jsbundle"},
        {"main", "JSBUNDLE", nullptr},
        {"Main", "jsbundle", nullptr},
        {"main", "jsbundl", nullptr},
        {"mai", "jsbundle", nullptr},
        {"main", "txt", nullptr},
        {"deep", "jsbundle", nullptr},
        {"assets/deep", "jsbundle", nullptr},
        {"../main", "jsbundle", nullptr},
        {"dir", "jsbundle", nullptr},
        {"", "jsbundle", nullptr},
        {"main", "/jsbundle", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " . " + c.extension);
        auto url = bundle->URLForResource(c.name, c.extension);
        if (!c.found) {
            EXPECT_EQ(url, nullptr);
            continue;
        }
        ASSERT_TRUE(url);
        EXPECT_TRUE(url->isFileURL());
        // The found path must be the fixture folder joined with the file name, with no other
        // normalisation.
        EXPECT_EQ(url->path(), (folder.path() / c.found).string());
    }
}

// Each lookup gives a new URL object: the two Refs differ, yet isEqual calls them equal, so
// callers should compare URLs with isEqual.
TEST_F(Bundle, RepeatedLookupsGiveEqualURLs) {
    auto a = bundle->URLForResource("main", "jsbundle");
    auto b = bundle->URLForResource("main", "jsbundle");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqual(*b));
}

// In the URL text the space becomes %20 and the # becomes %23, while path() decodes it back to the
// name on disk.
TEST_F(Bundle, FileURLsEscapeAndDecodeTheirPath) {
    folder.write("with space#.jsbundle", "x");
    auto url = bundle->URLForResource("with space#", "jsbundle");
    ASSERT_TRUE(url);
    EXPECT_NE(url->absoluteString().find("with%20space%23.jsbundle"), std::string::npos);
    EXPECT_EQ(url->path(), (folder.path() / "with space#.jsbundle").string());
}

TEST_F(Bundle, InformationDictionaryFromInfoPlist) {
    // The fixture folder has no Info.plist, so the dictionary is null and the result reports
    // Missing rather than Unreadable.
    EXPECT_EQ(bundle->infoDictionary(), nullptr);
    EXPECT_EQ(bundle->infoDictionaryResult().error().failure, foundation::PropertyListFailure::Missing);

    TempFolder other;
    // A minimal plist with no XML declaration is enough for a key to be read.
    other.write("Info.plist", "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>Tarnwick</string></dict></plist>");
    auto withInfo = NSBundle::bundleWithPath(other.path().string());
    auto name = objc::cast<foundation::NSString>(withInfo->objectForInfoDictionaryKey("CFBundleName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->str(), "Tarnwick");
}

TEST(MainBundle, IsTheFolderOfTheRunningExecutable) {
    auto main = NSBundle::mainBundle();
    EXPECT_EQ(main, NSBundle::mainBundle());
    // The path comes from the Linux /proc/self/exe link, so the main bundle is the folder that
    // holds the test binary. Repeated calls give the same object.
    EXPECT_EQ(main->bundlePath(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(BundleWithPath, RefusesWhatIsNotAFolder) {
    // A missing path and a regular file are both refused with null.
    EXPECT_EQ(NSBundle::bundleWithPath("/nonexistent/folder"), nullptr);
    TempFolder folder;
    EXPECT_EQ(NSBundle::bundleWithPath(folder.write("file", "x").string()), nullptr);
}

}  // namespace
