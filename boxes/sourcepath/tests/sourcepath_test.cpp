/*
 * Checks the stored form of source lists from both ends: byte strings made by Item and Record go
 * through ParseEntries and Describe, and Source values go through Store and Load on a registry
 * box. A test that uses Record adds one more NUL to end the list. The registry tests call MakeBox
 * first, since it selects the subkey and writes the box they use.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "boxregistry/boxregistry.h"
#include "sourcepath/sourcepath.h"

using namespace sourcepath;

namespace {

// The tag is followed by a four-byte length, low byte first: "me" gives 02 00 00 00. The NUL that
// userZero adds is not counted in that length.
void Item(std::string* out, const char* tag, const std::string& bytes, bool userZero = false) {
  *out += tag;
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((bytes.size() >> (8 * i)) & 0xFF));
  *out += bytes;
  if (userZero) out->push_back('\0');
}

// The reversed form also carries a "/X" item, which must not disturb the fields read around it.
std::string Record(const std::string& address, char flag, bool reversed) {
  std::string r = address + std::string(1, '\0') + flag + std::string(1, '\0');
  if (reversed) {
    Item(&r, "/D", "dd");
    Item(&r, "/X", "zz");
    Item(&r, "/P", "pw");
    Item(&r, "/U", "me", true);
  } else {
    Item(&r, "/U", "me", true);
    Item(&r, "/P", "pw");
    Item(&r, "/D", "dd");
  }
  r.push_back('\0');
  return r;
}

DWORD MakeBox() {
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  DBRecord r = {};
  std::strcpy(r.Name, "Box");
  std::strcpy(r.Path, "/tmp/box");
  r.Lang = 1;
  r.Status = 1;
  EXPECT_EQ(PlLWSL_DBStoreToRegistry(77, &r), 0);
  return 77;
}

}  // namespace

// The pad count brings the length to a multiple of 8: 17 bytes are stored as 24 with pad 7.
TEST(SourcePath, PadCountFollowsLength) {
  struct {
    size_t plain, stored;
    int pad;
  } const cases[] = {{16, 16, 0}, {17, 24, 7}, {23, 24, 1}};
  for (const auto& c : cases) {
    std::string bytes(c.plain, 'a'), original = bytes;
    int pad = Encipher(&bytes);
    EXPECT_EQ(bytes.size(), c.stored);
    EXPECT_EQ(pad, c.pad);
    // Only the first eight bytes are compared, because padding alone would make the whole strings
    // differ.
    EXPECT_NE(bytes.substr(0, 8), original.substr(0, 8));
    ASSERT_TRUE(Decipher(&bytes, pad));
    EXPECT_EQ(bytes, original);
  }
  std::string odd(9, 'a');
  EXPECT_FALSE(Decipher(&odd, 1));
}

// In the third row 0x95 and the backslash after it are one Shift-JIS character, so that backslash
// stays in the address while the next one becomes a slash.
TEST(SourcePath, ParsesItemsInAnyOrderAndPathForms) {
  struct {
    const char* stored;
    int kind;
    const char* address;
    const char* name;
  } const cases[] = {
      {"D:", kKindFolder, "file:///D:/", "D:\\"},
      {"\\\\srv\\share\\dir", kKindFolder, "file:////srv/share/dir/", "\\\\srv\\share\\dir"},
      {"C:\\Data\\\x95\\\\x", kKindFolder, "file:///C:/Data/\x95\\/x/", "C:\\Data\\\x95\\\\x"},
      {"x-Log:///3", kKindLog, "x-Log:///3", "x-Log:///3"},
      {"x-mail-Almail:///acct/in/box", kKindMail, "x-mail-Almail:///acct/in/box", "Almail : acct : box"},
      {"gopher://x", kKindUnknown, "gopher://x", "gopher://x"},
  };
  for (const auto& c : cases) {
    for (bool reversed : {false, true}) {
      std::string plain = Record(c.stored, '1', reversed) + std::string(1, '\0');
      std::vector<RawEntry> raw;
      ASSERT_TRUE(ParseEntries(plain, &raw)) << c.stored;
      ASSERT_EQ(raw.size(), 1u);
      Source s = Describe(raw[0]);
      EXPECT_EQ(s.kind, c.kind) << c.stored;
      EXPECT_EQ(s.address, c.address);
      EXPECT_EQ(s.name, c.name);
      // The flag is '1' in all these records, yet a log source is expected without subfolders.
      EXPECT_EQ(s.subfolders, c.kind != kKindLog);
      EXPECT_EQ(s.user, "me");
      EXPECT_EQ(s.password, "pw");
      EXPECT_EQ(s.data, "dd");
    }
  }
}

TEST(SourcePath, RejectsTruncatedRecords) {
  std::string whole = Record("D:\\x", '0', false) + std::string(1, '\0');
  std::vector<RawEntry> raw;
  // Of the 34 bytes, 3 ends inside the address, 12 leaves three of the four length bytes of "/U",
  // and 26 ends right after the "/D" tag.
  for (size_t cut : {size_t{3}, size_t{12}, whole.size() - 8}) {
    EXPECT_FALSE(ParseEntries(whole.substr(0, cut), &raw)) << cut;
    EXPECT_TRUE(raw.empty());
  }
  EXPECT_TRUE(ParseEntries(std::string(2, '\0'), &raw));
  EXPECT_TRUE(raw.empty());
}

TEST(SourcePath, StoresAndLoadsThroughTheRegistry) {
  DWORD box = MakeBox();
  Source folder;
  folder.kind = kKindFolder;
  folder.address = "file:///D:/Data/";
  folder.subfolders = true;
  folder.user = "u";
  folder.password = "secret";
  Source log;
  log.kind = kKindLog;
  log.address = "x-Log:///2";
  Source web;
  web.kind = kKindWeb;
  web.address = "http://example.com/";
  ASSERT_TRUE(Store(box, {folder, web, log}));
  EXPECT_GE(PlLWSL_LoadIscipher(box), 0);
  void* buffer = nullptr;
  DWORD size = 0;
  ASSERT_EQ(PlLWSL_DBLoadSourcePathInfo(box, &buffer, &size), 0);
  EXPECT_EQ(size % 8, 0u);
  EXPECT_EQ(std::string(static_cast<char*>(buffer), size).find("secret"), std::string::npos);
  std::free(buffer);
  std::vector<Source> back;
  ASSERT_TRUE(Load(box, &back));
  // The web source is left out by Store, and the two around it keep their order.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].address, "file:///D:/Data/");
  EXPECT_EQ(back[0].name, "D:\\Data");
  EXPECT_TRUE(back[0].subfolders);
  EXPECT_EQ(back[0].password, "secret");
  EXPECT_EQ(back[1].kind, kKindLog);
  EXPECT_FALSE(back[1].subfolders);

  // Only web sources: two zero bytes, read back as no sources.
  ASSERT_TRUE(Store(box, {web}));
  EXPECT_EQ(PlLWSL_GetDBSourcePathLength(box), 2u);
  // The vector still holds the two sources of the first load, so an empty result shows that Load
  // replaces its content.
  ASSERT_TRUE(Load(box, &back));
  EXPECT_TRUE(back.empty());
}

// The plain value is 32 bytes, a multiple of 8, so its length alone does not tell it from an
// enciphered one.
TEST(SourcePath, ValueWithoutPadCountIsPlain) {
  DWORD box = MakeBox();
  std::string plain = Record("D:", '0', false) + std::string(1, '\0');
  ASSERT_EQ(PlLWSL_DBStoreSourcePathInfo(box, plain.data(), static_cast<DWORD>(plain.size())), 0);
  std::vector<Source> back;
  ASSERT_TRUE(Load(box, &back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].address, "file:///D:/");
}
