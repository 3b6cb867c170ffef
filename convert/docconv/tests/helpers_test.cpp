// Byte order, rounding, the wide-string search, number text, the ANSI conversions (checked
// against iconv's CP932) and the stream wrappers over a compound file read back by olefile.
#include <gtest/gtest.h>

#include <filesystem>
#include <iconv.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "byteorder.h"
#include "pel/testing.h"
#include "text.h"
#include "values.h"

namespace {

using namespace docconv;

TEST(DocconvByteOrder, SwapsAndRounding) {
  EXPECT_EQ(SwapBytes32U(0x57585960u), 0x60595857u);
  EXPECT_EQ(SwapBytes32(int32_t(0x80000001u)), int32_t(0x01000080u));
  // The two 16-bit halves change places while the bytes inside each keep their order.
  EXPECT_EQ(SwapWordHalves(0x57585960u), 0x59605758u);
  EXPECT_EQ(SwapBytes16(0x5758), 0x5857);
  EXPECT_EQ(SwapBytes16B(0x00FF), 0xFF00);
  char16_t text[] = {0x0102, 0x0304, 0, 0x0506};
  SwapWideStringBytes(text);
  EXPECT_EQ(text[0], 0x0201);
  EXPECT_EQ(text[1], 0x0403);
  EXPECT_EQ(text[3], 0x0506) << "stops at the terminator";
  uint16_t shorts[] = {0x0102, 0xA0B0};
  SwapShortArrayBytes(shorts, 2);
  EXPECT_EQ(shorts[1], 0xB0A0);
  uint32_t longs[] = {0x01020304u};
  SwapLongArrayBytes(longs, 1);
  EXPECT_EQ(longs[0], 0x04030201u);

  // Rounding goes away from zero, so 1 becomes 50 and -1 becomes -50, while exact multiples stay.
  // A step of 0 leaves the value alone. INT32_MAX stays too, because the next multiple of 50,
  // 2147483650, does not fit.
  struct {
    int32_t value, step, expected;
  } rounding[] = {{120, 50, 150}, {-120, 50, -150}, {100, 50, 100}, {0, 50, 0},  {-100, 50, -100},
                  {1, 50, 50},    {-1, 50, -50},    {7, 1, 7},      {5, 0, 5},   {INT32_MAX, 50, INT32_MAX}};
  for (const auto& r : rounding) {
    int32_t v = r.value;
    RoundAwayToMultiple(v, r.step);
    EXPECT_EQ(v, r.expected) << r.value << " step " << r.step;
  }
}

TEST(DocconvByteOrder, FindWideSubstring) {
  std::u16string_view hay = u"abcabd";
  // In the last case the match from index 0 fails on its third character; the search has to go
  // back to index 1 and not carry on behind the part already compared.
  struct {
    std::u16string_view text, sought;
    int32_t expected;
  } cases[] = {{hay, hay, 0},        {u"ab", u"abc", -1}, {hay, u"abd", 3}, {hay, u"b", 1},
               {hay, u"abx", -1},    {hay, u"d", 5},      {u"", u"a", -1}, {u"aaab", u"aab", 1}};
  // Lengths are passed in characters, so neither text needs a terminator.
  for (const auto& c : cases)
    EXPECT_EQ(FindWideSubstring(c.text.data(), int32_t(c.text.size()), c.sought.data(), int32_t(c.sought.size())),
              c.expected);
}

TEST(DocconvText, ParseNumberText) {
  // With decimal set, a hex digit among the digits still turns the whole number to base 16: "12a"
  // is 0x12A = 298. An x is accepted behind a single digit, so "2x" is 2 but "12x" is an error.
  // Values wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1. "-1f" gives 0 without an error.
  struct {
    std::u16string text;
    int32_t decimal, expected, error;
  } cases[] = {
      {u"12", 1, 12, 0},     {u"12a", 1, 298, 0},  {u"0x1F", 1, 31, 0},  {u"-7", 1, -7, 0},
      {u"-1f", 1, 0, 0},     {u"1 2", 1, 0, 1},    {u"", 1, 0, 0},       {u"+5", 0, 0, 1},
      {u"+5", 1, 5, 0},      {u"ff", 0, 255, 0},   {u"1x2", 0, 0x12, 0}, {u"2x", 1, 2, 0},
      {u"12x", 1, 0, 1},     {u"1-", 1, 0, 1},     {u"1.5", 1, 0, 1},    {u"4294967297", 1, 1, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value that no case expects, so the function has to store a result on success
    // too.
    int32_t error = 7;
    EXPECT_EQ(ParseNumberText(c.text.c_str(), c.decimal, &error), c.expected) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(error, c.error) << std::string(c.text.begin(), c.text.end());
  }
}

// The text is 2 wide characters or 4 ANSI bytes, so the smallest buffers that work are 3 and 5.
// One less gives 0, as do a zero and a negative size.
TEST(DocconvText, ToWideAndToNarrowNeedRoomForTheNul) {
  const char* ansi = "\x93\xfa\x96\x7b";  // 日本
  char16_t wide[3] = {};
  EXPECT_EQ(ToWide(ansi, wide, 2), 0);
  EXPECT_EQ(ToWide(ansi, wide, 0), 0);
  EXPECT_EQ(ToWide(ansi, wide, -1), 0);
  ASSERT_EQ(ToWide(ansi, wide, 3), 1);
  EXPECT_EQ(std::u16string(wide), u"日本");
  char narrow[5] = {};
  EXPECT_EQ(ToNarrow(u"日本", narrow, 4), 0);
  EXPECT_EQ(ToNarrow(u"日本", narrow, 0), 0);
  ASSERT_EQ(ToNarrow(u"日本", narrow, 5), 1);
  EXPECT_STREQ(narrow, ansi);
}

// Lengths are passed throughout, so NULs inside the text survive. A one-byte character can become
// two bytes, hence double the input plus some room; iconv counts the room down and the unused end
// is cut off.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, iconv_t(-1));
  std::string out(in.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  size_t left = in.size(), room = out.size();
  EXPECT_NE(iconv(cd, &src, &left, &dst, &room), size_t(-1));
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

TEST(DocconvText, LongRunsConvertWholeInPieces) {
  // 40,000 characters; one ASCII letter first puts a double-byte character across every byte
  // boundary of the pieces, and a NUL inside is kept.
  std::u16string run = u"a";
  const std::u16string_view mix = u"日本語のテキストｶﾀｶﾅ漢字表記";
  while (run.size() < 40000) run += mix;
  // The loop adds whole mixes and may run past the mark; this brings the text to exactly 40,000
  // characters.
  run.resize(40000);
  run[20001] = u'\0';
  // Taking the memory as it stands for UTF-16LE holds on a little-endian machine.
  std::string utf16le(reinterpret_cast<const char*>(run.data()), run.size() * 2);
  std::string expected = Iconv("CP932", "UTF-16LE", utf16le);
  std::string narrow;
  ASSERT_TRUE(ToNarrowLong(run, &narrow));
  EXPECT_EQ(narrow.size(), expected.size());
  // Compared as a truth value, so a mismatch does not print tens of thousands of characters; the
  // size check above gives the first hint.
  EXPECT_TRUE(narrow == expected);
  std::u16string back;
  ASSERT_TRUE(ToWideLong(expected, &back));
  EXPECT_EQ(back.size(), run.size());
  EXPECT_TRUE(back == run);
  // Confirms that every character of the sample survives the round trip in iconv itself, so a
  // difference above cannot come from an ambiguous mapping.
  EXPECT_EQ(Iconv("UTF-16LE", "CP932", expected), utf16le);
}

TEST(DocconvText, SurrogatePairsAreNotCutAtAPiece) {
  std::u16string pair = u"\U0001F600";
  char shortOut[16] = {};
  // The expected bytes come from a short conversion that needs no pieces, with the leading x taken
  // off again. The test thus fixes no particular replacement for a character CP932 lacks.
  ASSERT_EQ(ToNarrow((u"x" + pair).c_str(), shortOut, sizeof shortOut), 1);
  std::string alone = std::string(shortOut).substr(1);  // what the pair becomes as one character
  // The pair's halves land at indexes 15999 and 16000, so a cut after 16,000 units would separate
  // them.
  std::u16string run(15999, u'a');
  run += pair;
  run += u"b";
  std::string narrow;
  ASSERT_TRUE(ToNarrowLong(run, &narrow));
  EXPECT_EQ(narrow, std::string(15999, 'a') + alone + "b");
}

// ---- stream wrappers

struct Output {
  // There is no destructor that closes root: the test releases it itself, because the file has to
  // be complete before another program reads it.
  explicit Output(const std::string& p) : path(p) {
    std::u16string w(p.begin(), p.end());
    EXPECT_EQ(VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(w.c_str()), 0, &root), 0);
  }
  std::string path;
  VesselHandle root = VESSEL_NONE;
};

TEST(DocconvStreams, WrappersCutNamesSeekAndReportShortReads) {
  pel::testing::ScratchDir dir;
  Output out(dir / "wrapped.stg");
  // A compound file's element name has room for 31 characters and a terminator, so nine of these
  // forty must go.
  const char16_t* longName = u"A name of forty characters, 0123456789ab";
  ASSERT_EQ(std::u16string_view(longName).size(), 40u);
  VesselHandle a = 9, b = VESSEL_NONE, s = VESSEL_NONE;
  ASSERT_EQ(Stg_OpenStorageMode0(out.root, u"Outer", &a), 0);
  ASSERT_EQ(Stg_OpenStorageMode1(a, u"Inner", &b), 0);
  ASSERT_EQ(Stg_OpenStreamMode1(b, longName, &s), 0);
  ASSERT_EQ(Stg_Write(s, "ab", 2), 0);
  // Position 2 plus 3 is 5, so the z makes the stream 6 bytes long. Bytes 2 to 4 were not written
  // and are expected back as zeros.
  ASSERT_EQ(Stg_Seek(s, 0x1234, 3), 0) << "any other origin: from the current position";
  ASSERT_EQ(Stg_Write(s, "z", 1), 0);
  uint32_t size = 0;
  ASSERT_EQ(Stg_QueryInfo(s, &size), 0);
  EXPECT_EQ(size, 6u);
  // One back from 6, which is both the current position and the end, is byte 5, the z.
  ASSERT_EQ(Stg_Seek(s, 0x2000, -1), 0);
  char c = 0;
  ASSERT_EQ(Stg_Read(s, &c, 1), 0);
  EXPECT_EQ(c, 'z');
  ASSERT_EQ(Stg_Seek(s, 0, 1), 0);
  char rest[8] = {};
  EXPECT_EQ(Stg_Read(s, rest, 8), STG_E_READFAULT) << "fewer bytes than asked";
  EXPECT_EQ(Stg_ReleaseStream(s), 0);
  // The name's first 31 characters open it again; an absent element says so.
  std::u16string cut(longName, 31);
  ASSERT_EQ(Stg_OpenStreamMode3(b, cut.c_str(), &s), 0);
  Stg_ReleaseStream(s);
  EXPECT_EQ(Stg_OpenStreamMode3(b, u"Absent", &s), STG_E_FILENOTFOUND);
  // The variable still held the handle released just before, so this shows that a failed open
  // clears it.
  EXPECT_EQ(s, VESSEL_NONE);
  EXPECT_EQ(Stg_OpenStorageMode4(out.root, u"Absent", &s), STG_E_FILENOTFOUND);
  IStorage* storage = nullptr;
  ASSERT_EQ(Stg_GetStorageInterface(b, &storage), 0);
  // The interface is a counted reference of its own and is given back before the storage it came
  // from.
  storage->Release();
  Stg_ReleaseStorage(b);
  Stg_ReleaseStorage(a);
  ASSERT_EQ(Stg_ReleaseStorage(out.root), 0);

  // The checks above have already run; only the independent reading of the file is skipped without
  // olefile.
  if (access("/usr/bin/python3", X_OK) != 0 ||
      pel::testing::RunProgram({"/usr/bin/python3", "-c", "import olefile"}) != 0)
    GTEST_SKIP() << "python3-olefile is not installed (scripts/setup installs it)";
  pel::testing::ProgramRun run = pel::testing::RunCaptured(
      {"/usr/bin/python3", std::filesystem::path(pel::testing::DataPath("../../../../outside-libs/vessel/tests/data/ole_bytes.py")).lexically_normal().string(), out.path},
      dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  // The element's name shows the cut at 31 characters, and 61 62, three zeros and 7a are the bytes
  // written around the gap.
  EXPECT_EQ(run.out, "storage\tOuter\nstorage\tOuter/Inner\nstream\tOuter/Inner/A name of forty characters, 012\t61620000007a\n");
}

TEST(DocconvValues, ResizeKeepsContentsAndTheHolder) {
  void* bytes = nullptr;
  ASSERT_EQ(Val_CreateBytes(4, &bytes), 0);
  std::memcpy(bytes, "abcd", 4);
  // Growing may move the block, so the holder's address is passed; the two added bytes must be
  // zero.
  ASSERT_EQ(Val_Resize(&bytes, 6), 0);
  EXPECT_EQ(std::memcmp(bytes, "abcd\0\0", 6), 0);
  void* kept = bytes;
  // A size that cannot be met must leave both pointer and block as they were, or the free below
  // would be given a wrong address.
  EXPECT_LT(Val_Resize(&bytes, 0x7FFFFFFF), 0);
  EXPECT_EQ(bytes, kept) << "a failed resize leaves the holder";
  EXPECT_EQ(Val_Free(bytes), 0);
  char16_t* text = nullptr;
  ASSERT_EQ(Val_CreateWideString(3, &text), 0);
  // Copies three characters without a terminator. The comparison after the resize reads up to a
  // NUL, so the character behind them has to be zero.
  std::memcpy(text, u"abc", 6);
  void* holder = text;
  Val_ResizeNoResult(&holder, 5);
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(holder)), u"abc");
  // Freed through holder and not text, as text may point to the old place after the resize.
  EXPECT_EQ(Val_Free(holder), 0);
}

}  // namespace
