// Property lists in XML and binary form, and the three failures of a dictionary read.

#include "TempFolder.h"

#include "foundation/NSArray.h"
#include "foundation/NSData.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "foundation/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using foundation::NSDictionary;
using foundation::PropertyList;
using foundation::PropertyListFailure;

namespace {

// A sample with one value of each kind read back by expectSample. The data entry must come back as
// the three bytes that expectSample checks.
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
    // isBool must hold, so a true from <true/> stays a boolean instead of becoming the integer 1.
    EXPECT_TRUE(dict.objectForKey<foundation::NSNumber>("On")->isBool());
    EXPECT_TRUE(dict.objectForKey<foundation::NSNumber>("On")->boolValue());
    EXPECT_DOUBLE_EQ(dict.objectForKey<foundation::NSNumber>("Ratio")->doubleValue(), 0.5);
    EXPECT_EQ(dict.objectForKey<foundation::NSData>("Blob")->bytes(), (std::vector<std::uint8_t>{0, 1, 2}));
    auto list = dict.objectForKey<foundation::NSArray>("List");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(objc::cast<foundation::NSNumber>(list->objectAtIndex(1))->integerValue(), 7);
}

// Converts with the library's own writer, so the binary test reads exactly the XML sample's
// content. Both buffers the library allocates are freed here.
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
        ASSERT_TRUE(result) << result.error().message;
        expectSample(*result.value().dictionary);
    }
}

// Missing means nothing could be found at the path, including a link that points nowhere.
// Unreadable covers bad content and things that are not regular files. NotDictionary means a valid
// list whose top value is not a dictionary. Every message names the path.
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
    // resize_file makes a sparse file one byte over the limit without writing its contents, so the
    // size check must come before any read.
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
        EXPECT_EQ(result.error().failure, c.failure);
        EXPECT_NE(result.error().message.find(c.path), std::string::npos) << result.error().message;
    }
}

// A binary property list made by hand, since the library writes none of the files below: `objects`
// in order, the first at the top, references and offsets four bytes wide.
std::string bigEndian(std::uint64_t value, int size) {
    std::string out;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
    return out;
}
std::string ref(std::uint32_t index) { return bigEndian(index, 4); }
// The type goes in the high four bits and the count in the low four. That fits only counts below
// 15, which holds for every object these tests build.
std::string marker(int type, std::size_t count) { return std::string(1, static_cast<char>(type << 4 | count)); }
std::string ascii(const std::string& text) { return marker(0x5, text.size()) + text; }
// The count is in UTF-16 code units, and each unit is written as two big-endian bytes.
std::string utf16(const std::u16string& text) {
    std::string out = marker(0x6, text.size());
    for (char16_t unit : text) out += bigEndian(unit, 2);
    return out;
}
std::string barray(const std::vector<std::uint32_t>& items) {
    std::string out = marker(0xA, items.size());
    for (auto item : items) out += ref(item);
    return out;
}
// All key references come first, then all value references, in the same order.
std::string bdict(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
    std::string out = marker(0xD, entries.size());
    for (const auto& entry : entries) out += ref(entry.first);
    for (const auto& entry : entries) out += ref(entry.second);
    return out;
}
// After "bplist00", the objects are written in order with their offsets noted. Then comes the
// offset table, then a 32-byte trailer: six zero bytes, offset and reference widths of 4, the
// object count, top object 0, and the table's offset.
std::string binaryList(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    std::size_t table = out.size();
    for (std::size_t offset : offsets) out += bigEndian(offset, 4);
    return out + std::string(6, '\0') + "\x04\x04" + bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
}

// Arrays nested `levels` deep, the outermost being the first level.
std::string nestedXml(int levels) {
    std::string out = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < levels; ++i) out += "<array>";
    for (int i = 0; i < levels; ++i) out += "</array>";
    return out + "</plist>";
}
// Object i holds a reference to object i + 1, and the last object is an empty array; levels 3
// gives [ref 1], [ref 2], [].
std::string nestedBinary(int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i + 1 < levels; ++i) objects.push_back(barray({static_cast<std::uint32_t>(i + 1)}));
    objects.push_back(barray({}));
    return binaryList(objects);
}

// The library itself recurses over a deep file (300 000 levels overflow its stack), so the limit holds
// before it reads.
TEST(PropertyList, NestingBeyondTheLimitIsNotReadable) {
    for (auto [format, make] : {std::pair{"XML", &nestedXml}, std::pair{"binary", &nestedBinary}}) {
        // 256 is the deepest depth accepted and 257 the first refused. 300000 shows the limit
        // holds before the library would recurse.
        for (int levels : {1, 256, 257, 50000, 300000}) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(levels));
            auto parsed = PropertyList::parse(make(levels), "deep.plist");
            if (levels <= 256) {
                ASSERT_FALSE(parsed.isError()) << parsed.error().message;
                objc::id value = parsed.value();
                // Walks down levels - 1 times; the innermost array must be empty.
                for (int level = 1; level < levels; ++level) value = objc::cast<foundation::NSArray>(value)->objectAtIndex(0);
                EXPECT_EQ(objc::cast<foundation::NSArray>(value)->count(), 0u);
            } else {
                ASSERT_TRUE(parsed.isError());
                EXPECT_EQ(parsed.error().message, "deep.plist: nested deeper than 256 levels");
            }
        }
    }
}

// A NUL character trips the library's own assertions when a string or key is read as a C string.
TEST(PropertyList, AStringWithANulIsLeftOutAndNamedAndAKeyWithOneIsNotReadable) {
    using namespace std::string_literals;
    // References below are indexes into this list: 0 the root dictionary, 1 to 5 and 11 to 12 its
    // keys and values, 6 the inner dictionary, 7 "List", 8 its array, and 9 and 10 the array's two
    // items.
    TempFolder folder;
    // {CFBundleName: "Tarnwick", X: "a\0x", Outer: {List: ["ok", u"b\0"]}, Y: "kept"}
    std::string bin = binaryList({
        bdict({{1, 2}, {3, 4}, {5, 6}, {11, 12}}),
        ascii("CFBundleName"), ascii("Tarnwick"), ascii("X"), ascii("a\0x"s), ascii("Outer"),
        bdict({{7, 8}}), ascii("List"), barray({9, 10}), ascii("ok"), utf16(u"b\0"s),
        ascii("Y"), ascii("kept"),
    });
    auto result = PropertyList::readDictionary(folder.write("nul.plist", bin).string());
    ASSERT_TRUE(result) << result.error().message;
    const NSDictionary& dict = *result.value().dictionary;
    EXPECT_EQ(dict.objectForKey<foundation::NSString>("CFBundleName")->str(), "Tarnwick");
    EXPECT_EQ(dict.objectForKey<foundation::NSString>("Y")->str(), "kept");
    EXPECT_FALSE(dict.objectForKey("X"));
    auto list = dict.objectForKey<NSDictionary>("Outer")->objectForKey<foundation::NSArray>("List");
    ASSERT_EQ(list->count(), 1u);
    // A string value with a NUL is dropped and named by its path, as a dotted key or an [index].
    // The rest of its dictionary or array is kept, so the list shrinks to 1 item.
    EXPECT_EQ(result.value().refused, (std::vector<std::string>{"X", "Outer.List[1]"}));

    const std::string xmlHead = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    // The s suffix makes the literal a std::string, so the embedded NUL stays in the input;
    // without it the text would end at the NUL.
    auto xmlString = PropertyList::parse(xmlHead + "<key>X</key><string>a\0b"s + "</string><key>Z</key><string>z</string></dict></plist>", "x");
    ASSERT_FALSE(xmlString.isError()) << xmlString.error().message;
    EXPECT_FALSE(objc::cast<NSDictionary>(xmlString.value())->objectForKey("X"));

    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // A NUL in a key, a key that is not a string, a cycle (object 0 refers to 1 and 1 refers back
    // to 0), a reference to object 5 when only object 0 exists, and a NUL in XML outside string
    // content all make the whole file unreadable rather than dropping one entry.
    const Case unreadable[] = {
        {"binary key", binaryList({bdict({{1, 2}}), ascii("X\0y"s), ascii("v")}), "a dictionary key that holds a NUL character"},
        {"binary UTF-16 key", binaryList({bdict({{1, 2}}), utf16(u"X\0"s), ascii("v")}), "a dictionary key that holds a NUL character"},
        {"binary key not a string", binaryList({bdict({{1, 2}}), barray({}), ascii("v")}), "a dictionary key that is not a string"},
        {"array that holds itself", binaryList({barray({1}), barray({0})}), "a value that contains itself"},
        {"reference past the objects", binaryList({barray({5})}), "not a valid binary property list"},
        {"XML key", xmlHead + "<key>X\0y"s + "</key><string>v</string></dict></plist>", "a NUL character outside a string"},
        {"XML key in CDATA", xmlHead + "<key><![CDATA[X\0y"s + "]]></key><string>v</string></dict></plist>",
         "a NUL character outside a string"},
        {"XML integer", xmlHead + "<key>N</key><integer>1\0"s + "</integer></dict></plist>", "a NUL character outside a string"},
    };
    for (const Case& c : unreadable) {
        SCOPED_TRACE(c.what);
        auto parsed = PropertyList::parse(c.bytes, "f.plist");
        ASSERT_TRUE(parsed.isError());
        // The message is the name passed to parse, a colon and a space, then the reason.
        EXPECT_EQ(parsed.error().message, std::string("f.plist: ") + c.reason);
    }
}

}  // namespace
