// The figure file: what the save writes reads back the same, and the reader refuses what it
// did not write.
#include "figfile/figfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/unknown.h"
#include "figmodel/records.h"

namespace {

// With a zero attribute word a line needs exactly 32 bytes, the length stored here. `x` goes into
// the geometry at 16 to tell records apart.
std::vector<uint8_t> Line(int32_t x) {
  std::vector<uint8_t> r(32, 0);
  r[0] = 1;
  figrec::Put16(&r[2], figrec::kTypeBase + figrec::kLine);
  figrec::Put16(&r[4], 32);
  figrec::Put32(&r[16], static_cast<uint32_t>(x));
  return r;
}

// Lays out the image by hand instead of calling the save, so the parser is held to the format and
// not to its own writer. Records go in unchecked, which lets a test plant a malformed one.
std::vector<uint8_t> FileOf(const std::vector<FigModelPage>& pages) {
  std::vector<uint8_t> b = {'P', 'F', 'I', 'G', 'D', 'O', 'C', '1', 3, 0, 0, 0, 0, 0, 0, 0};
  figrec::Put32(&b[12], static_cast<uint32_t>(pages.size()));
  for (const auto& p : pages) {
    size_t at = b.size();
    b.resize(at + 8);
    figrec::Put32(&b[at], static_cast<uint32_t>(p.number));
    figrec::Put32(&b[at + 4], static_cast<uint32_t>(p.records.size()));
    for (const auto& r : p.records) b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

TEST(FigFileParse, ReadsWhatTheFormatSaysAndRefusesDamage) {
  std::vector<FigModelPage> pages = {{1, {Line(5), Line(6)}}, {2, {Line(7)}}};
  auto bytes = FileOf(pages);
  std::vector<FigModelPage> back;
  int32_t format = 0;
  std::string error;
  ASSERT_TRUE(FigFileParse(bytes.data(), bytes.size(), &back, &format, &error)) << error;
  EXPECT_EQ(format, 3);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].records, pages[0].records);
  EXPECT_EQ(back[1].number, 2);

  // The first page header is at 16, so its record count is at 20; the first record starts at 24,
  // with its type word at 26 and its length at 28. A length of 4 is below the 6-byte record
  // header, and 900 is more than the 104 bytes that remain of 128. Nine pages run out of data
  // after the second.
  struct {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
  } damage[] = {{"magic", 0, 'X', 1},          {"page count", 12, 9, 4},   {"record count", 20, 1000, 4},
                {"record length", 24 + 4, 4, 2}, {"record length", 24 + 4, 900, 2}, {"type", 24 + 2, 0x1234, 2}};
  for (const auto& d : damage) {
    auto b = bytes;
    if (d.width == 1) b[d.at] = static_cast<uint8_t>(d.value);
    if (d.width == 2) figrec::Put16(&b[d.at], d.value);
    if (d.width == 4) figrec::Put32(&b[d.at], d.value);
    EXPECT_FALSE(FigFileParse(b.data(), b.size(), &back, &format, &error)) << d.what;
  }
  // Counts and lengths stand ahead of what they describe, so any shorter prefix leaves something
  // promised but absent.
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(FigFileParse(bytes.data(), cut, &back, &format, &error)) << cut;
  // A last record too short to hold its point count is refused without reading past it.
  std::vector<uint8_t> stub = {1, 0, 0x06, 0x60, 6, 0};
  // The stub is 6 bytes long, and a record under 8 bytes is said to need 8, so it fails before its
  // count at 16 is looked at.
  auto shortLast = FileOf({{1, {stub}}});
  EXPECT_FALSE(FigFileParse(shortLast.data(), shortLast.size(), &back, &format, &error));
  EXPECT_EQ(error, "record shorter than its counts need");
  auto longer = bytes;
  longer.push_back(0);
  // Parsing ends at 128 while the size is 129, and the leftover byte is refused.
  EXPECT_FALSE(FigFileParse(longer.data(), longer.size(), &back, &format, &error));
}

TEST(FigFileSave, SavesIntoAStorageAndReadsBack) {
  pel::com::ComPtr<ILockBytes> bytes;
  pel::com::ComPtr<IStorage> storage;
  ASSERT_EQ(pel::com::CreateMemoryLockBytes(nullptr, 0, bytes.Out()), S_OK);
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                         storage.Out()),
            S_OK);
  uint32_t m = FigModelInit();
  uint32_t block[4] = {41, 42, 43, 44};
  ASSERT_NE(FigModelOpenPage(m, block, 2, 0), 0);
  // Page 1 is where a new document starts anyway; the call states it.
  FigModelPageInfo(m, block, 1);
  auto a = Line(1), b = Line(2);
  ASSERT_NE(FigModelAddObject(m, a.data()), 0);
  ASSERT_NE(FigModelAddObject(m, b.data()), 0);
  uint32_t written = 0;
  EXPECT_NE(FIGFILE_SaveFIGMODEL(storage.Get(), m, block, 3, &written), FIGFILE_FAILED);
  // File header, one page header and two 32-byte records: 88 bytes.
  EXPECT_EQ(written, 16u + 8 + 64);
  std::vector<FigModelPage> back;
  int32_t format = 0;
  std::string error;
  ASSERT_TRUE(FigFileRead(storage.Get(), &back, &format, &error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].records, (std::vector<std::vector<uint8_t>>{a, b}));
  // Documents are looked up by the first handle, and 99 was not opened, so the save fails before
  // it touches the storage.
  uint32_t other[4] = {99, 0, 0, 0};
  EXPECT_EQ(FIGFILE_SaveFIGMODEL(storage.Get(), m, other, 3, &written), FIGFILE_FAILED);  // no such document
  EXPECT_EQ(FIGFILE_SaveFIGMODEL(nullptr, m, block, 3, &written), FIGFILE_FAILED);
  FigModelEnd(m);
}

}  // namespace
