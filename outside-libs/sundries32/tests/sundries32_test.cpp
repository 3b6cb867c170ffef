// The cipher of stored values, path pieces, UTF-16 services and the ordinal table.
#include "sundries32/sundries32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "sundries32/stores.h"
#include "win32/windows.h"

namespace {

std::vector<BYTE> KeyText(const char* text) {
  // The zero fill pads short key texts to the full key length. The text must be no longer than
  // SUN_KEY_BYTES, and its terminator is not copied.
  std::vector<BYTE> key(SUN_KEY_BYTES, 0);
  std::memcpy(key.data(), text, std::strlen(text));
  return key;
}

// The data comes by value because the cipher works in place, which leaves the caller's input for
// comparison. With setUp false the plain key text goes straight to the cipher.
std::vector<BYTE> Enciphered(const char* keyText, std::vector<BYTE> data, bool setUp = true) {
  std::vector<BYTE> key = KeyText(keyText);
  if (setUp) {
    EXPECT_EQ(SunCipherKeySetup(key.data()), 1);
  }
  EXPECT_EQ(SunEncipher(data.data(), DWORD(data.size()), key.data()), 1);
  return data;
}

std::vector<BYTE> Deciphered(const char* keyText, std::vector<BYTE> data) {
  std::vector<BYTE> key = KeyText(keyText);
  SunCipherKeySetup(key.data());
  EXPECT_EQ(SunDecipher(data.data(), DWORD(data.size()), key.data()), 1);
  return data;
}

TEST(SundriesCipher, DecipherUndoesEncipherAndKeepsTheLength) {
  // The lengths are whole 8-byte blocks, or nothing at all; a length of 0 still counts as success.
  const std::vector<std::vector<BYTE>> inputs = {
      {}, {1, 2, 3, 4, 5, 6, 7, 8}, std::vector<BYTE>(64, 0), std::vector<BYTE>(8 * 37, 0xA5)};
  for (const char* k : {"MERVOTAL", "TOVRASEL", "GRELMOVA", "x"}) {
    for (const auto& in : inputs) {
      std::vector<BYTE> out = Enciphered(k, in);
      ASSERT_EQ(out.size(), in.size());
      // Empty data has nothing to change, so only the other inputs must differ from their
      // enciphered form.
      if (!in.empty()) {
        EXPECT_NE(out, in) << k;
      }
      EXPECT_EQ(Deciphered(k, out), in) << k;
    }
  }
}

TEST(SundriesCipher, BlocksAreIndependentAndATailStays) {
  // Two equal blocks under one key must give equal results, which would fail if a block were mixed
  // with the one before it.
  std::vector<BYTE> two(16, 7);
  std::vector<BYTE> out = Enciphered("MERVOTAL", two);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8, out.begin() + 8));  // one block, one result
  // Of 11 bytes the first 8 form a block; the last 3 come through unchanged, with no padding
  // added.
  std::vector<BYTE> odd = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  out = Enciphered("MERVOTAL", odd);
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 8, out.end()), std::vector<BYTE>({9, 10, 11}));
}

// The block function against the published XTEA vector (key 00..0f, plain "ABCDEFGH" read as
// two big-endian words), through a key form made by hand: words little-endian, then the tag.
TEST(SundriesCipher, BlockFunctionMatchesThePublishedVector) {
  std::vector<BYTE> key(SUN_KEY_BYTES, 0);
  // The key word 00010203 is laid out as 03 02 01 00, and the other three words likewise.
  const BYTE words[16] = {0x03, 0x02, 0x01, 0x00, 0x07, 0x06, 0x05, 0x04,
                          0x0B, 0x0A, 0x09, 0x08, 0x0F, 0x0E, 0x0D, 0x0C};
  std::memcpy(key.data(), words, sizeof words);
  // The tag follows the 16 bytes of key words. It marks the key as already set up, so the words
  // are used as given.
  std::memcpy(key.data() + 16, "SUNKEY01", 8);
  // ABCD read big-endian is the word 41424344, stored here as 44 43 42 41.
  std::vector<BYTE> block = {0x44, 0x43, 0x42, 0x41, 0x48, 0x47, 0x46, 0x45};
  const std::vector<BYTE> plain = block;
  ASSERT_EQ(SunEncipher(block.data(), 8, key.data()), 1);
  EXPECT_EQ(block, std::vector<BYTE>({0xD0, 0xF3, 0x7D, 0x49, 0xB5, 0x2C, 0x61, 0x72}));  // 497df3d0 72612cb5
  ASSERT_EQ(SunDecipher(block.data(), 8, key.data()), 1);
  EXPECT_EQ(block, plain);
}

TEST(SundriesCipher, KeysAndSetUp) {
  // Expected values from tests/data/keyform.py, written apart from the library.
  std::vector<BYTE> form = KeyText("MERVOTAL");
  // Set-up rewrites the buffer in place, so the key text is gone afterwards and the buffer holds
  // the form.
  ASSERT_EQ(SunCipherKeySetup(form.data()), 1);
  EXPECT_EQ(form, std::vector<BYTE>({0x20, 0x87, 0xBA, 0xE5, 0x75, 0x6F, 0x13, 0x84, 0xE4, 0xB2, 0xB6,
                                     0x91, 0xBC, 0x7A, 0x94, 0x7E, 0x53, 0x55, 0x4E, 0x4B, 0x45, 0x59,
                                     0x30, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  std::vector<BYTE> block = {0x34, 0x12, 0, 0, 0, 0, 0, 0};
  // The builder and every reader of its totals depend on this answer.
  EXPECT_EQ(Enciphered("MERVOTAL", block), std::vector<BYTE>({0x89, 0x87, 0x18, 0xDA, 0x4A, 0x36, 0x24, 0x45}));
  // A change in the last letter of the key alone must change the result.
  EXPECT_NE(Enciphered("MERVOTAL", block), Enciphered("MERVOTAM", block));
  // A key that was not set up beforehand must give the same answer as one that was.
  EXPECT_EQ(Enciphered("MERVOTAL", block, false), Enciphered("MERVOTAL", block));
  std::vector<BYTE> key = KeyText("MERVOTAL");
  SunCipherKeySetup(key.data());
  // A second set-up must leave the form as it is; deriving from it again would yield another key,
  // and earlier data could not be read.
  std::vector<BYTE> again = key;
  SunCipherKeySetup(again.data());
  EXPECT_EQ(again, key);
  EXPECT_EQ(SunCipherKeySetup(nullptr), 0);
  EXPECT_EQ(SunEncipher(block.data(), 8, nullptr), 0);
}

// Drive, folder and file put together spell the path again, so one row serves both the split and
// the join.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* folder;
  const char* file;
};

TEST(SundriesPaths, SplitAndJoin) {
  const SplitCase cases[] = {
      {"D:\\dir\\sub\\name.txt", "D:", "\\dir\\sub\\", "name.txt"},
      {"D:name.txt", "D:", "", "name.txt"},
      {"\\\\server\\share\\dir\\a.doc", "\\\\server\\share", "\\dir\\", "a.doc"},
      {"\\\\server\\share", "\\\\server\\share", "", ""},
      {"/home/user/notes.txt", "", "/home/user/", "notes.txt"},
      {"C:\\\x95\\\\a", "C:", "\\\x95\\\\", "a"},  // the trail byte 0x5C of a double-byte character
      {"name", "", "", "name"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    char drive[SUN_PATH_PART], folder[SUN_PATH_PART], file[SUN_PATH_PART], joined[SUN_JOINED_PATH];
    ASSERT_EQ(SunSplitPath(c.path, drive, folder, file), 1) << c.path;
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(file, c.file) << c.path;
    // Joining the parts just split must give back the same path, with no separator added or lost.
    ASSERT_EQ(SunJoinPath(joined, drive, folder, file), 1);
    EXPECT_STREQ(joined, c.path);
  }
  char joined[SUN_JOINED_PATH];
  // A folder without a closing separator gets one. It matches the folder's own style: a backslash
  // here, a slash in the case below.
  EXPECT_EQ(SunJoinPath(joined, "D:", "\\dir", "a.txt"), 1);
  EXPECT_STREQ(joined, "D:\\dir\\a.txt");
  EXPECT_EQ(SunJoinPath(joined, "", "/srv/x", "a"), 1);
  EXPECT_STREQ(joined, "/srv/x/a");
}

TEST(SundriesPaths, PartsThatDoNotFitFail) {
  // This name has as many characters as a part buffer has bytes, so its terminator finds no room.
  // One character less fits exactly.
  std::string longName(SUN_PATH_PART, 'a');
  char drive[SUN_PATH_PART], folder[SUN_PATH_PART], file[SUN_PATH_PART];
  EXPECT_EQ(SunSplitPath(("D:\\" + longName).c_str(), drive, folder, file), 0);
  EXPECT_EQ(SunSplitPath(("D:\\" + longName.substr(1)).c_str(), drive, folder, file), 1);
  char joined[SUN_JOINED_PATH];
  // The name, its four extra letters, the drive and the separator exceed the joined buffer. A
  // failed join leaves an empty string rather than a cut path.
  EXPECT_EQ(SunJoinPath(joined, "D:", "\\", (longName + "bcde").c_str()), 0);
  EXPECT_STREQ(joined, "");
  EXPECT_EQ(SunSplitPath(nullptr, drive, folder, file), 0);
}

TEST(SundriesPaths, SharesAndNetworkDrivesAreNeverMapped) {
  // The buffer starts as "x" so that the empty string expected below has to come from the call.
  char out[260] = "x";
  int type = 0;
  EXPECT_EQ(SunMapShareDrive(1, "\\\\server\\share", out, &type), 0);
  EXPECT_EQ(type, SUN_MAP_NONE);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(SunMapShareDrive(2, "C:", out, &type), 0);
  EXPECT_EQ(type, SUN_MAP_NONE);
  EXPECT_EQ(SunDriveType("\\\\server\\share"), UINT(DRIVE_NO_ROOT_DIR));
  EXPECT_EQ(SunDriveType("C:"), UINT(DRIVE_FIXED));
  EXPECT_EQ(SunDriveType(pel::testing::TempFolder().c_str()), UINT(DRIVE_FIXED));
  // The buffer was emptied above and is filled again, so that this call too must clear it.
  strcpy(out, "x");
  EXPECT_EQ(SunNetPathToUnc("C:\\dir", sizeof out, out), 0);
  EXPECT_STREQ(out, "");
}

TEST(SundriesWide, CompareLengthAndShiftJis) {
  EXPECT_EQ(SunWideCompare(u"abc", u"abc"), 0);
  EXPECT_LT(SunWideCompare(u"abc", u"abd"), 0);
  // The shorter text sorts first because its terminator, 0, is compared with the d.
  EXPECT_GT(SunWideCompare(u"abcd", u"abc"), 0);
  EXPECT_NE(SunWideCompare(u"filtertext.dll", u"FilterText.DLL"), 0);
  EXPECT_EQ(SunWideCompareNoCase(u"filtertext.dll", u"FilterText.DLL"), 0);
  EXPECT_NE(SunWideCompareNoCase(u"ａ", u"Ａ"), 0);  // only a-z fold
  EXPECT_EQ(SunWideCompare(nullptr, nullptr), 0);
  // A null pointer equals only another null; it sorts before an empty string.
  EXPECT_NE(SunWideCompare(nullptr, u""), 0);
  EXPECT_EQ(SunWideLength(u"本文テキスト"), 6);
  EXPECT_EQ(SunWideLength(nullptr), 0);

  char out[16];
  // The result counts bytes: 1 for a, 2 for 本 and 1 for b.
  EXPECT_EQ(SunWideToSjis(u"a本b", 3, out, 16, 0), 4);
  // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
  EXPECT_EQ(std::string(out, 4), "a\x96\x7B" "b");
  // A length of -1 means up to the terminator. After a one byte is left, too few for 本, so the
  // output stops there.
  EXPECT_EQ(SunWideToSjis(u"a本", -1, out, 2, 0), 1);  // no half of a double-byte character
  // A character that code page 932 lacks becomes one question mark, and the text after it goes on.
  EXPECT_EQ(SunWideToSjis(u"\u00e9x", 2, out, 16, 0), 2);
  EXPECT_EQ(std::string(out, 2), "?x");
}

TEST(SundriesWide, ShiftJisRunsAndCapitals) {
  WCHAR out[8] = {};
  // Single-byte characters give one unit each, NULs included; a double-byte one gives one.
  EXPECT_EQ(SunSjisToWide("a\0b ", 4, out, 8, 0), 4);
  // The explicit lengths matter: built from a bare pointer, either string would end at the NUL in
  // the middle.
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"a\0b ", 4));
  EXPECT_EQ(SunSjisToWide("\x96\x7B!", 3, out, 8, 0), 2);
  EXPECT_EQ(std::u16string(out, 2), u"本!");
  // Unlike the opposite direction, which stops at the last character that fits, an output too
  // small gives 0 here.
  EXPECT_EQ(SunSjisToWide("abc", 3, out, 2, 0), 0) << "too small an output";
  EXPECT_EQ(SunSjisToWide("abc", 0, out, 8, 0), 0);
  EXPECT_EQ(SunSjisToWide(nullptr, 3, out, 8, 0), 0);
  EXPECT_EQ(SunSjisToWide("\x80\x81", 2, out, 8, 0), 2) << "bytes that start no character";
  EXPECT_EQ(std::u16string(out, 2), u"\u30FB\u30FB");

  struct {
    WCHAR c;
    int ascii, wide;
    WCHAR upper;
  } cases[] = {{u'a', 1, 0, u'A'}, {u'z', 1, 0, u'Z'}, {u'A', 0, 0, u'A'}, {u'{', 0, 0, u'{'},
               {u'`', 0, 0, u'`'}, {u'ａ', 0, 1, u'Ａ'}, {u'ｚ', 0, 1, u'Ｚ'}, {u'Ａ', 0, 0, u'Ａ'},
               {u'é', 0, 0, u'é'}, {u'あ', 0, 0, u'あ'}};
  for (const auto& c : cases) {
    EXPECT_EQ(SunIsLowerAscii(c.c) != 0, c.ascii != 0) << int(c.c);
    EXPECT_EQ(SunIsLowerFullWidth(c.c) != 0, c.wide != 0) << int(c.c);
    // The class picks the function to try; characters of neither class are expected to be their
    // own capital.
    EXPECT_EQ(c.ascii ? SunToUpperAscii(c.c) : c.wide ? SunToUpperFullWidth(c.c) : c.c, c.upper) << int(c.c);
    // Each capital function leaves the letters of the other width alone.
    EXPECT_EQ(SunToUpperAscii(u'ａ'), u'ａ');
    EXPECT_EQ(SunToUpperFullWidth(u'a'), u'a');
  }
}

TEST(SundriesWide, FoldingIgnoresCaseAndFullWidth) {
  struct {
    char16_t in, out;
  } cases[] = {{u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'}, {u'ａ', u'A'}, {u'Ｚ', u'Z'}, {u'１', u'1'},
               {u'！', u'!'}, {u'～', u'~'}, {u'\u3000', u' '}, {u'あ', u'あ'}, {u'ｱ', u'ｱ'},
               {u'\u00e9', u'\u00e9'}, {u'{', u'{'}, {u'`', u'`'}, {0, 0}};
  // Width goes first, then case: ａ is 0xFF41, becomes 0x61 and then 0x41. Half-width ｱ lies above
  // 0xFF5E and stays.
  for (const auto& c : cases) EXPECT_EQ(SunFoldChar(c.in), c.out) << int(c.in);
}

TEST(SundriesExports, OrdinalsResolveToTheFunctions) {
  HMODULE lib = LoadLibraryA("sundries32.dll");
  ASSERT_NE(lib, nullptr);
  struct {
    WORD ordinal;
    FARPROC proc;
  } expected[] = {
      {5, reinterpret_cast<FARPROC>(&SunGradation)},
      {16, reinterpret_cast<FARPROC>(&SunSjisToWide)},        {17, reinterpret_cast<FARPROC>(&SunIsLowerAscii)},
      {18, reinterpret_cast<FARPROC>(&SunToUpperAscii)},      {19, reinterpret_cast<FARPROC>(&SunIsLowerFullWidth)},
      {20, reinterpret_cast<FARPROC>(&SunToUpperFullWidth)},
      {31, reinterpret_cast<FARPROC>(&SunWideToSjis)},        {211, reinterpret_cast<FARPROC>(&SunWideCompare)},
      {235, reinterpret_cast<FARPROC>(&SunWideCompareNoCase)}, {244, reinterpret_cast<FARPROC>(&SunWideLength)},
      {335, reinterpret_cast<FARPROC>(&SunFoldChar)},
      {340, reinterpret_cast<FARPROC>(&SunMapShareDrive)},     {373, reinterpret_cast<FARPROC>(&SunNetPathToUnc)},
      {393, reinterpret_cast<FARPROC>(&SunDriveType)},         {437, reinterpret_cast<FARPROC>(&SunJoinPath)},
      {475, reinterpret_cast<FARPROC>(&SunSplitPath)},         {492, reinterpret_cast<FARPROC>(&SunHandleFree)},
      {497, reinterpret_cast<FARPROC>(&SunStoreDelete)},       {500, reinterpret_cast<FARPROC>(&SunStoreEmpty)},
      {501, reinterpret_cast<FARPROC>(&SunStoreRead)},         {510, reinterpret_cast<FARPROC>(&SunStoreInsert)},
      {513, reinterpret_cast<FARPROC>(&SunHandleAlloc)},       {514, reinterpret_cast<FARPROC>(&SunStoreOverwrite)},
      {528, reinterpret_cast<FARPROC>(&SunCipherKeySetup)},
      {529, reinterpret_cast<FARPROC>(&SunEncipher)},          {530, reinterpret_cast<FARPROC>(&SunDecipher)},
      {600, reinterpret_cast<FARPROC>(&SunProfileOpen)},       {603, reinterpret_cast<FARPROC>(&SunProfileGetString)},
      {609, reinterpret_cast<FARPROC>(&SunProfileDeleteSection)}, {611, reinterpret_cast<FARPROC>(&SunProfileEnumSubKey)},
  };
  // Comparing addresses catches an ordinal bound to the wrong function even where the signatures
  // agree, as with the two lower-case tests.
  for (const auto& e : expected) EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCEA(e.ordinal)), e.proc) << e.ordinal;
  // This function is looked up by name, so the export table has to answer names as well as
  // ordinals.
  EXPECT_EQ(GetProcAddress(lib, "SunGradationDib"), reinterpret_cast<FARPROC>(&SunGradationDib));
  FreeLibrary(lib);
}

TEST(SundriesHandles, HandlesAreDistinctLiveUntilFreedAndFreedOnce) {
  DWORD a = SunHandleAlloc(0, 1), b = SunHandleAlloc(0, 1);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  ASSERT_NE(SunHandleBlock(a), nullptr);
  // A new block starts out zeroed.
  EXPECT_EQ(*static_cast<unsigned char*>(SunHandleBlock(a)), 0);
  EXPECT_NE(SunHandleFree(a), 0);
  // After the release the number leads to no block.
  EXPECT_EQ(SunHandleBlock(a), nullptr);
  EXPECT_EQ(SunHandleFree(a), 0);  // a second release is refused, not a double free
  EXPECT_EQ(SunHandleFree(0), 0);
  DWORD c = SunHandleAlloc(0, 1);
  // Store contents are kept under the handle number, so a number given out twice could let an old
  // holder reach a newer store.
  EXPECT_NE(c, a);  // numbers are not reused
  EXPECT_NE(SunHandleFree(c), 0);
  EXPECT_NE(SunHandleFree(b), 0);
}

}  // namespace
