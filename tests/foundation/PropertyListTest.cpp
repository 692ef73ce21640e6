// Property lists in XML and binary form, and the three failures of a dictionary read.

#include "TempFolder.h"

#include "foundation/NSArray.h"
#include "foundation/NSData.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>

using foundation::NSDictionary;
using foundation::PropertyList;
using foundation::PropertyListFailure;

namespace {

constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>Name</key><string>Tarnwick</string>
  <key>Count</key><integer>-3</integer>
  <key>On</key><true/>
  <key>Ratio</key><real>0.5</real>
  <key>Blob</key><data>AAEC</data>
  <key>List</key><array><string>a</string><integer>7</integer></array>
</dict>
</plist>
)";

void expectSample(const NSDictionary& dict) {
    EXPECT_EQ(dict.objectForKey<foundation::NSString>("Name")->str(), "Tarnwick");
    EXPECT_EQ(dict.objectForKey<foundation::NSNumber>("Count")->integerValue(), -3);
    EXPECT_TRUE(dict.objectForKey<foundation::NSNumber>("On")->isBool());
    EXPECT_TRUE(dict.objectForKey<foundation::NSNumber>("On")->boolValue());
    EXPECT_DOUBLE_EQ(dict.objectForKey<foundation::NSNumber>("Ratio")->doubleValue(), 0.5);
    EXPECT_EQ(dict.objectForKey<foundation::NSData>("Blob")->bytes(), (std::vector<std::uint8_t>{0, 1, 2}));
    auto list = dict.objectForKey<foundation::NSArray>("List");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(objc::cast<foundation::NSNumber>(list->objectAtIndex(1))->integerValue(), 7);
}

std::string toBinary(const std::string& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    std::string out(bin, length);
    std::free(bin);
    plist_free(root);
    return out;
}

TEST(PropertyList, ReadsXmlAndBinaryDictionaries) {
    TempFolder folder;
    for (const auto& [name, contents] : {std::pair{"xml.plist", std::string(kXml)}, std::pair{"bin.plist", toBinary(kXml)}}) {
        SCOPED_TRACE(name);
        auto result = PropertyList::readDictionary(folder.write(name, contents).string());
        ASSERT_TRUE(result) << result.error.message;
        expectSample(*result.dictionary);
    }
}

TEST(PropertyList, TellsItsFailuresApart) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string path;
        PropertyListFailure failure;
    };
    std::filesystem::create_directories(folder.path() / "folder.plist");
    std::filesystem::create_symlink("/dev/zero", folder.path() / "device.plist");
    std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.plist");
    std::filesystem::resize_file(folder.write("huge.plist", ""), PropertyList::kMaximumFileSize + 1);
    const Case cases[] = {
        {"missing", (folder.path() / "none.plist").string(), PropertyListFailure::Missing},
        {"garbage", folder.write("garbage.plist", "this is not a plist {").string(), PropertyListFailure::Unreadable},
        {"empty", folder.write("empty.plist", "").string(), PropertyListFailure::Unreadable},
        {"broken XML", folder.write("broken.plist", "<plist><dict><key>a</key>").string(), PropertyListFailure::Unreadable},
        {"a folder", (folder.path() / "folder.plist").string(), PropertyListFailure::Unreadable},
        {"a link to a device, which would never end", (folder.path() / "device.plist").string(), PropertyListFailure::Unreadable},
        {"a dangling link", (folder.path() / "dangling.plist").string(), PropertyListFailure::Missing},
        {"over the size limit (sparse)", (folder.path() / "huge.plist").string(), PropertyListFailure::Unreadable},
        {"array root", folder.write("array.plist", "<plist><array><string>a</string></array></plist>").string(),
         PropertyListFailure::NotDictionary},
        {"binary string root", folder.write("bin.plist", toBinary("<plist><string>a</string></plist>")).string(),
         PropertyListFailure::NotDictionary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = PropertyList::readDictionary(c.path);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error.failure, c.failure);
        EXPECT_NE(result.error.message.find(c.path), std::string::npos) << result.error.message;
    }
}

}  // namespace
