// The paged engine file: its header byte for byte in both byte orders, older headers, pages
// and runs, damaged files, and the creation stamps and version keys it carries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/catalogue.h"
#include "ovkit/creationstamp.h"
#include "ovkit/osfile.h"
#include "ovkit/scanhelp.h"
#include "ovkit/version.h"
#include "pel/testing.h"
#include "recording_logger.h"

using namespace orvane;
using orvane::testing::RecordingLogger;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint32_t BE32(const std::string& b, size_t at) { return __builtin_bswap32(U32(b, at)); }
std::string Field(const char* text, size_t size) {
  std::string s(text, strnlen(text, size));
  s.resize(size, '\0');
  return s;
}
unsigned char Byte(const std::string& b, size_t at) { return static_cast<unsigned char>(b[at]); }

std::string Native(std::initializer_list<uint32_t> words, bool swapped) {
  std::string out;
  for (uint32_t w : words) {
    if (swapped) w = __builtin_bswap32(w);
    out.append(reinterpret_cast<const char*>(&w), 4);
  }
  return out;
}

void Patch(const std::string& path, size_t at, const std::string& bytes) {
  std::string b = ReadFile(path);
  b.replace(at, bytes.size(), bytes);
  WriteFile(path, b);
}

// A saved store of page size 8192 with the header page reserved.
void MakeStore(const std::string& path, const std::function<void(BackingStore&)>& after = nullptr) {
  OSFile f(path.c_str(), 2, kCreate);
  BackingStore s(&f, 8192, true);
  s.Save();
  if (after) after(s);
}

}  // namespace

TEST(BackingStore, NewStoreSavedOnceIsItsHeaderByteForByte) {
  ScratchDir dir;
  std::string name = dir / "terms.idx";
  OSFile f(name.c_str(), 2, kCreate);
  BackingStore s(&f, 8192, true);
  s.Save();
  EXPECT_EQ(s.position, 672);
  std::string b = ReadFile(name);
  ASSERT_EQ(b.size(), 672u);

  // Lead block, numbers big-endian.
  EXPECT_EQ(b.substr(0, 8), Field("idx", 8));
  EXPECT_EQ(b.substr(8, 8), Field("terms", 8));
  EXPECT_EQ(b.substr(16, 2), std::string(2, '\0'));
  EXPECT_EQ(Byte(b, 18), 0x00);
  EXPECT_EQ(Byte(b, 19), 0x01);
  EXPECT_EQ(Byte(b, 20), 0);  // saves of a new store leave the update count alone
  std::time_t created = s.createTime;
  std::tm tm{};
  localtime_r(&created, &tm);
  EXPECT_EQ(Byte(b, 21), ((tm.tm_year / 10) << 4 | tm.tm_year % 10) & 0xFF);
  EXPECT_EQ(Byte(b, 22), ((tm.tm_mon + 1) / 10) << 4 | (tm.tm_mon + 1) % 10);
  EXPECT_EQ(Byte(b, 23), (tm.tm_mday / 10) << 4 | tm.tm_mday % 10);
  EXPECT_EQ(b.substr(24, 36), std::string(36, '\0'));  // reserved text is zero in a new store
  EXPECT_EQ(b.substr(60, 4), std::string("\x19\x89\x02\x22", 4));
  EXPECT_EQ(b.substr(64, 64), Field("PLQLW inverted file", 64));
  EXPECT_EQ(b.substr(128, 384), std::string(384, '\0'));

  // Header, numbers in the machine's order.
  struct Word {
    size_t at;
    uint32_t value;
  } words[] = {
      {512, 0x42535403u},
      {516, 0x01020304u},
      {600, 0x19890922u},
      {604, static_cast<uint32_t>(s.createTime)},
      {608, static_cast<uint32_t>(s.modifyTime)},
      {644, 1u},
      {648, s.creationStamp.w0},
      {652, s.creationStamp.w1},
      {656, s.creationStamp.w2},
      {660, s.creationStamp.w3},
      {664, 8192u},
      {668, 8192u},
  };
  for (const Word& w : words) EXPECT_EQ(U32(b, w.at), w.value) << "offset " << w.at;
  EXPECT_EQ(b.substr(520, 8), Field("idx", 8));
  EXPECT_EQ(b.substr(528, 8), Field("terms", 8));
  EXPECT_EQ(b.substr(536, 64), Field("PLQLW inverted file", 64));
  // The zero reserved text, scrambled by position: the key bytes themselves.
  StringScrambler key(s.creationStamp);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(Byte(b, 612 + i), key.KeyByte(612 + i)) << i;
  EXPECT_EQ(std::string(s.reservedText, 32), std::string(32, '\0'));
}

TEST(BackingStore, SavesAndReopensKeepTheirCounts) {
  ScratchDir dir;
  std::string name = dir / "db.dbi";
  CreationStamp stamp;
  int32_t storedModify;
  {
    OSFile f(name.c_str(), 2, kCreate);
    BackingStore s(&f, 8192, true);
    s.Save();
    s.Save();
    EXPECT_EQ(s.saveCount, 2);
    stamp = s.creationStamp;
    storedModify = s.modifyTime = 1000;  // an old modification time, to see who keeps it
    s.Save();
  }
  std::string b = ReadFile(name);
  EXPECT_EQ(U32(b, 644), 3u);
  EXPECT_EQ(Byte(b, 18) << 8 | Byte(b, 19), 1);
  {
    OSFile f(name.c_str(), 0, 0);
    BackingStore r(&f);
    EXPECT_TRUE(r.openedExisting);
    EXPECT_EQ(r.position, 672);
    EXPECT_EQ(r.saveCount, 3);
    EXPECT_EQ(r.creationStamp, stamp);
    EXPECT_EQ(r.modifyTime, storedModify);  // read-only: the stored time
    uint16_t kind;
    std::memcpy(&kind, r.leadBlock + 18, 2);
    EXPECT_EQ(kind, 1);  // in machine order in memory
    EXPECT_EQ(std::string(r.reservedText, 32), std::string(32, '\0'));

    CreationStamp::Record record;
    r.GetCreationStamp(record);
    EXPECT_EQ(std::string(record.headerText), "PLQLW inverted file");
    EXPECT_EQ(record.saveCount, 3);
    EXPECT_EQ(static_cast<uint32_t>(record.headerSignature), 0x19890922u);
    EXPECT_EQ(record.modifyTime, 1000);
    std::time_t old = 1000;
    std::tm tm{};
    localtime_r(&old, &tm);
    EXPECT_EQ(record.modification.date, (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
  }
  {
    OSFile f(name.c_str(), 2, 0);
    BackingStore w(&f);
    EXPECT_GT(w.modifyTime, storedModify);  // opened for writing: now
    w.Save();
    w.Save();
  }
  b = ReadFile(name);
  EXPECT_EQ(Byte(b, 20), 2);  // raised by each save of an opened store
  EXPECT_EQ(U32(b, 644), 5u);
}

TEST(BackingStore, OtherByteOrderOpensWithEveryWordReversed) {
  ScratchDir dir;
  std::string name = dir / "swap.idx";
  std::vector<uint32_t> page(1024);
  for (size_t i = 0; i < page.size(); ++i) page[i] = 0x01000000u * (i % 251) + static_cast<uint32_t>(i);
  std::vector<uint32_t> original = page;
  CreationStamp stamp;
  {
    OSFile f(name.c_str(), 2, kCreate);
    BackingStore s(&f, 4096, true);
    // As a machine of the other byte order would have made it.
    s.swapBytes = true;
    s.orderMarker = __builtin_bswap32(BackingStore::kOrderMarker);
    int32_t at = s.AllocatePage();
    ASSERT_EQ(at, 4096);
    s.StorePage(at, page.data(), BackingStore::kWordPage, true);
    EXPECT_EQ(page, original);  // restored after the write
    s.Save();
    s.StoreInt(0x11223344);
    stamp = s.creationStamp;
  }
  std::string b = ReadFile(name);
  EXPECT_EQ(BE32(b, 512), 0x42535403u);
  EXPECT_EQ(b.substr(516, 4), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(BE32(b, 664), 4096u);
  EXPECT_EQ(BE32(b, 668), 8192u);
  EXPECT_EQ(BE32(b, 672), 0x11223344u);
  EXPECT_EQ(BE32(b, 4096 + 4 * 7), original[7]);
  EXPECT_EQ(Byte(b, 18) << 8 | Byte(b, 19), 1);  // the lead block is big-endian in either order

  OSFile f(name.c_str(), 0, 0);
  BackingStore r(&f);
  EXPECT_TRUE(r.swapBytes);
  EXPECT_EQ(r.pageSize, 4096);
  EXPECT_EQ(r.endOffset, 8192);
  EXPECT_EQ(r.saveCount, 1);
  EXPECT_EQ(r.creationStamp, stamp);
  EXPECT_EQ(std::string(r.reservedText, 32), std::string(32, '\0'));
  EXPECT_EQ(r.RetrieveInt(), 0x11223344);
  std::vector<uint32_t> back(1024);
  r.RetrievePage(4096, back.data(), BackingStore::kWordPage);
  EXPECT_EQ(back, original);
  r.RetrievePage(4096, back.data(), BackingStore::kRawPage);
  EXPECT_EQ(back[7], __builtin_bswap32(original[7]));
}

TEST(BackingStore, OlderHeadersOpenAndAreRewrittenAsCurrent) {
  struct Case {
    int version;
    bool swapped;
  } cases[] = {{0, false}, {1, false}, {2, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + (c.swapped ? " swapped" : ""));
    ScratchDir dir;
    std::string name = dir / "old.idx";
    const std::string marker = c.swapped ? std::string("\x01\x02\x03\x04", 4) : Native({0x01020304u}, false);
    std::string bytes = Native({0x42535400u | static_cast<uint32_t>(c.version)}, c.swapped) + marker;
    if (c.version == 2) bytes += Native({7}, c.swapped);
    if (c.version >= 1) bytes += Native({0xA1, 0xB2, 0xC3, 0xD4}, c.swapped);
    bytes += Native({2048, 4096, 0x5EED}, c.swapped);
    WriteFile(name, bytes);
    {
      OSFile f(name.c_str(), 2, 0);
      BackingStore s(&f);
      EXPECT_EQ(s.swapBytes, c.swapped);
      EXPECT_EQ(s.pageSize, 2048);
      EXPECT_EQ(s.endOffset, 4096);
      EXPECT_EQ(s.saveCount, c.version == 2 ? 7 : 0);
      EXPECT_EQ(s.position, static_cast<int32_t>(bytes.size()) - 4);  // the owner's record follows
      EXPECT_EQ(s.RetrieveInt(), 0x5EED);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(s.leadBlock), 128), std::string(128, '\0'));
      if (c.version >= 1) {
        EXPECT_EQ(s.creationStamp, (CreationStamp{0xA1, 0xB2, 0xC3, 0xD4}));
        EXPECT_NE(s.scrambler, nullptr);
      } else {
        // No stamp, no scrambler: scrambling leaves the bytes as they are.
        EXPECT_EQ(s.scrambler, nullptr);
        char text[] = "plain";
        s.position = 100;
        s.StoreChars(text, 5, true, false);
        EXPECT_EQ(ReadFile(name).substr(100, 5), "plain");
      }
      s.Save();
    }
    std::string b = ReadFile(name);
    ASSERT_GE(b.size(), 672u);
    EXPECT_EQ(U32(b, 512), c.swapped ? 0x03545342u : 0x42535403u);
    OSFile f(name.c_str(), 0, 0);
    BackingStore again(&f);
    EXPECT_EQ(again.pageSize, 2048);
    EXPECT_EQ(again.saveCount, (c.version == 2 ? 7 : 0) + 1);
    EXPECT_EQ(again.position, 672);
    EXPECT_EQ(again.swapBytes, c.swapped);
  }
}

TEST(BackingStore, NameFieldsAreCut) {
  struct Case {
    const char* file;
    const char* extension;
    const char* base;
  } cases[] = {
      {"x.abcdefghij", "abcdefgh", "x"},
      {"noextensionname", "", "noextens"},
      {"longbasename.oft", "oft", "longbase"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string name = dir / c.file;
    OSFile f(name.c_str(), 2, kCreate);
    BackingStore s(&f, 8192, true);
    EXPECT_EQ(std::string(s.extension, 8), Field(c.extension, 8)) << c.file;
    EXPECT_EQ(std::string(s.baseName, 8), Field(c.base, 8)) << c.file;
  }
}

TEST(BackingStore, PagesAndRuns) {
  ScratchDir dir;
  std::string name = dir / "runs.idx";
  OSFile f(name.c_str(), 2, kCreate);
  BackingStore s(&f, 1024, true);
  s.Save();

  // A page beyond the end of the file reads as zeros.
  std::vector<unsigned char> page(1024, 0xEE);
  s.RetrievePage(8 * 1024, page.data(), BackingStore::kWordPage);
  EXPECT_EQ(page, std::vector<unsigned char>(1024, 0));

  // After a short page read the next byte transfer goes where the position says.
  s.RetrievePage(0, page.data(), BackingStore::kRawPage);
  EXPECT_EQ(s.position, 1024);
  s.StoreInt(0x7E57);
  std::string b = ReadFile(name);
  ASSERT_EQ(b.size(), 1028u);
  EXPECT_EQ(U32(b, 1024), 0x7E57u);

  // Page transfers between byte runs: the runs go on where their position says.
  char head[] = "head", tail[] = "tail";
  s.position = 100;
  s.StoreChars(head, 4, false, false);
  std::vector<unsigned char> marked(1024, 0x33);
  s.StorePage(1024, marked.data(), BackingStore::kRawPage, true);
  s.RetrievePage(0, page.data(), BackingStore::kRawPage);
  s.position = 104;
  s.StoreChars(tail, 4, false, false);
  s.RetrievePage(1024, page.data(), BackingStore::kRawPage);
  EXPECT_EQ(page, marked);
  char run[9] = {};
  s.position = 100;
  EXPECT_EQ(s.RetrieveChars(run, 8, false), 8);
  EXPECT_STREQ(run, "headtail");
  b = ReadFile(name);
  ASSERT_EQ(b.size(), 2048u);
  EXPECT_EQ(b.substr(100, 8), "headtail");
  EXPECT_EQ(b.substr(1024), std::string(1024, '\x33'));

  // Scrambled pages: the file holds each byte XORed with the key byte of its offset.
  StringScrambler key(s.creationStamp);
  for (int i = 0; i < 1024; ++i) page[i] = static_cast<unsigned char>(i * 7);
  std::vector<unsigned char> original = page;
  int32_t at = s.AllocatePage();
  EXPECT_EQ(at, 1024);
  s.StorePage(at, page.data(), BackingStore::kScrambledPage, true);
  EXPECT_EQ(page, original);
  b = ReadFile(name);
  for (int i = 0; i < 1024; i += 97) EXPECT_EQ(Byte(b, 1024 + i), original[i] ^ key.KeyByte(i)) << i;
  std::vector<unsigned char> back(1024);
  s.RetrievePage(at, back.data(), BackingStore::kScrambledPage);
  EXPECT_EQ(back, original);

  // Scrambled runs: each byte XORed with the key byte of its file offset.
  char text[] = "scrambled text";
  s.position = 2100;
  EXPECT_EQ(s.StoreChars(text, 14, true, true), 14);
  EXPECT_STREQ(text, "scrambled text");
  char read[15] = {};
  s.position = 2100;
  EXPECT_EQ(s.RetrieveChars(read, 14, true), 14);
  EXPECT_STREQ(read, "scrambled text");
  s.position = 2100;
  EXPECT_EQ(s.RetrieveChars(read, 14, false), 14);
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(static_cast<unsigned char>(read[i]), static_cast<unsigned char>(text[i] ^ key.KeyByte(2100 + i))) << i;

  // Integer runs and the end of the file.
  int32_t ints[3] = {1, -2, 3};
  s.position = 3000;
  s.StoreIntSeq(ints, 12, true);
  int32_t got[3] = {};
  s.position = 3000;
  EXPECT_EQ(s.RetrieveIntSeq(got, 12), 12);
  EXPECT_EQ(std::vector<int32_t>(got, got + 3), (std::vector<int32_t>{1, -2, 3}));
  s.position = 3008;
  EXPECT_EQ(s.RetrieveIntSeq(got, 12), 4);
  EXPECT_EQ(s.RetrieveChars(read, 4, false), 0);
  s.position = 3010;
  EXPECT_THROW(s.RetrieveInt(), FileException);  // an integer past the end raises

  // Given-back pages are taken first, the last one first.
  EXPECT_EQ(s.AllocatePage(), 2048);
  s.FreePage(1024);
  s.FreePage(2048);
  EXPECT_EQ(s.AllocatePage(), 2048);
  EXPECT_EQ(s.AllocatePage(), 1024);
  EXPECT_EQ(s.AllocatePage(), 3072);
}

// A store opened for reading reads short runs ahead; what it gives must stay the file's bytes.
TEST(BackingStore, ReadOnlyRunsGiveTheFilesBytesAndSeeChangesWhenReadAgain) {
  ScratchDir dir;
  std::string name = dir / "ahead.idx";
  std::string pattern;
  MakeStore(name, [&](BackingStore& s) {
    for (int i = 0; i < 10000; ++i) pattern += static_cast<char>(i * 31 + i / 256);
    s.position = 1024;
    s.StoreChars(pattern.data(), static_cast<int32_t>(pattern.size()), false, false);
  });
  OSFile f(name.c_str(), 0, 0);
  BackingStore s(&f);
  const std::string file = ReadFile(name);
  ASSERT_EQ(file.size(), 11024u);

  // Runs one after another, across window ends, with a page read and a jump between them.
  s.position = 1024;
  std::string got;
  for (int size : {4, 4, 3, 4000, 100, 17, 4095, 8, 4, 1}) {
    std::string run(static_cast<size_t>(size), '\0');
    ASSERT_EQ(s.RetrieveChars(run.data(), size, false), size);
    got += run;
    if (size == 100) {
      std::vector<char> page(8192);
      s.RetrievePage(0, page.data(), BackingStore::kRawPage);
      s.position = 1024 + static_cast<int32_t>(got.size());
    }
  }
  EXPECT_EQ(got, file.substr(1024, got.size()));
  s.position = 9000;
  EXPECT_EQ(s.RetrieveInt(), static_cast<int32_t>(U32(file, 9000)));

  // Another writer changes bytes already read: reading them again gives the new bytes.
  Patch(name, 9000, "ABCD");
  s.position = 9000;
  char four[5] = {};
  EXPECT_EQ(s.RetrieveChars(four, 4, false), 4);
  EXPECT_STREQ(four, "ABCD");

  // A run that reaches the end of the file is short, and the next read gives nothing.
  s.position = 11020;
  char tail[8] = {};
  EXPECT_EQ(s.RetrieveChars(tail, 8, false), 4);
  EXPECT_EQ(std::string(tail, 4), file.substr(11020, 4));
  EXPECT_EQ(s.RetrieveChars(tail, 4, false), 0);
  EXPECT_THROW(s.RetrieveInt(), FileException);
}

// Once a page read has mapped a store opened for reading, its runs come from the mapping: the
// file's bytes, a change by another writer seen when read again, a run past the mapped pages (in
// what the file grew by since) read from the file. A file cut short under the mapping reads as
// its pages do: zeros past the new end within the system's last page, and from a page wholly
// past it on the store goes back to reads of the file, which end at the new end.
TEST(BackingStore, RunsOfAMappedStoreAreTheFilesBytesWhateverTheFileDoes) {
  ScratchDir dir;
  std::string name = dir / "mapped.idx";
  std::string pattern;
  constexpr int32_t kPages = 9;  // mapped: at least 64 KB of whole pages
  for (int i = 0; i < (kPages - 1) * 8192 + 5000; ++i) pattern += static_cast<char>(i * 7 + i / 251);
  MakeStore(name, [&](BackingStore& s) {
    s.position = 8192;
    s.StoreChars(pattern.data(), static_cast<int32_t>(pattern.size()), false, false);
  });
  OSFile f(name.c_str(), 0, 0);
  BackingStore s(&f);
  std::vector<char> page(8192);
  s.RetrievePage(8192, page.data(), BackingStore::kRawPage);
  ASSERT_TRUE(s.PagesMapped());
  auto run = [&s](int32_t at, int32_t size) {
    std::string out(static_cast<size_t>(size), '\0');
    s.position = at;
    out.resize(static_cast<size_t>(s.RetrieveChars(out.data(), size, false)));
    return out;
  };
  std::string file = ReadFile(name);
  ASSERT_EQ(file.size(), kPages * 8192u + 5000u);
  // Inside the mapping, across its end (the last part page is not mapped) and past it.
  for (auto [at, size] : {std::pair{8192, 4}, {9000, 3000}, {kPages * 8192 - 10, 20}, {kPages * 8192 + 100, 8}, {100, 16}})
    EXPECT_EQ(run(at, size), file.substr(static_cast<size_t>(at), static_cast<size_t>(size))) << at;
  Patch(name, 20000, "WXYZ");
  EXPECT_EQ(run(20000, 4), "WXYZ");
  // Grown by another writer: the new bytes lie past the mapping and are read.
  {
    std::string grown = ReadFile(name) + std::string(9000, 'g');
    WriteFile(name, grown);
  }
  EXPECT_EQ(run(kPages * 8192 + 5000, 10), std::string(10, 'g'));
  // Cut under the mapping.
  const int32_t end = 2 * 8192 + 10;
  const int32_t system = static_cast<int32_t>(sysconf(_SC_PAGESIZE));
  const int32_t pastLastPage = (end + system - 1) / system * system;
  ASSERT_LT(pastLastPage + 8, kPages * 8192);
  ASSERT_EQ(truncate(name.c_str(), end), 0);
  file = ReadFile(name);
  EXPECT_EQ(run(end - 10, 20), file.substr(static_cast<size_t>(end - 10)) + std::string(10, '\0'));
  EXPECT_EQ(run(pastLastPage, 8), "");
  EXPECT_FALSE(s.PagesMapped());
  EXPECT_EQ(run(8192 + 16, 8), file.substr(8192 + 16, 8));
  EXPECT_EQ(run(end - 4, 8), file.substr(static_cast<size_t>(end - 4)));
}

// A store whose bytes from 1024 on are 6,000 of a pattern; the pattern.
std::string StorePattern(const std::string& name, int step, int every) {
  std::string pattern;
  for (int i = 0; i < 6000; ++i) pattern += static_cast<char>(i * step + i / every);
  MakeStore(name, [&](BackingStore& s) {
    s.position = 1024;
    s.StoreChars(pattern.data(), static_cast<int32_t>(pattern.size()), false, false);
  });
  return pattern;
}

// A store open for writing reads its header and an owner's record through the window too; what
// it writes between records, by runs or by pages, is what its next record read gives.
TEST(BackingStore, WritableStoreReadsRecordsAheadAndSeesItsOwnWrites) {
  ScratchDir dir;
  std::string name = dir / "ahead.oft";
  const std::string pattern = StorePattern(name, 7, 300);
  OSFile f(name.c_str(), 2, 0);
  BackingStore s(&f);
  EXPECT_EQ(s.pageSize, 8192);
  auto record = [&s](int32_t at, int32_t size) {
    BackingStore::RecordReading reading(s);
    s.position = at;
    std::string got(static_cast<size_t>(size), '\0');
    for (int32_t done = 0; done < size; done += 4) EXPECT_EQ(s.RetrieveChars(&got[done], 4, false), 4);
    return got;
  };
  EXPECT_EQ(record(1024, 64), pattern.substr(0, 64));
  // Written by a run inside the window just read, then by a page over it: each is read back.
  s.position = 1040;
  char run[] = "RUN!";
  s.StoreChars(run, 4, false, false);
  std::string expected = pattern.substr(0, 64);
  expected.replace(16, 4, "RUN!");
  EXPECT_EQ(record(1024, 64), expected);
  std::string page(8192, 'P');
  s.StorePage(0, page.data(), BackingStore::kRawPage, false);
  EXPECT_EQ(record(1024, 64), std::string(64, 'P'));
  // Outside a record the store reads the file at each call, as before.
  Patch(name, 1028, "XYZW");
  s.position = 1028;
  char four[5] = {};
  EXPECT_EQ(s.RetrieveChars(four, 4, false), 4);
  EXPECT_STREQ(four, "XYZW");
  EXPECT_EQ(record(1024, 8), "PPPPXYZW");
}

// A file handed over with its descriptor moved (read or sought by its owner before) opens as
// one just opened: the store's reads and writes through the descriptor land where they say.
TEST(BackingStore, OpensFromAMovedDescriptorAndTransfersAtItsOwnPositions) {
  ScratchDir dir;
  std::string name = dir / "moved.oft";
  const std::string pattern = StorePattern(name, 13, 200);
  OSFile f(name.c_str(), 2, 0);
  f.Seek(5000, 0);
  BackingStore s(&f);
  EXPECT_EQ(s.pageSize, 8192);
  // Outside a record a writable store reads the file at its position: the start, here.
  s.position = 0;
  char lead[8] = {};
  EXPECT_EQ(s.RetrieveChars(lead, 8, false), 8);
  EXPECT_EQ(std::string(lead, 8), ReadFile(name).substr(0, 8));
  f.Seek(3000, 0);
  s.position = 1040;
  char run[] = "RUN!";
  s.StoreChars(run, 4, false, false);
  EXPECT_EQ(ReadFile(name).substr(1036, 8), pattern.substr(12, 4) + "RUN!");
}

// Scrambled runs, words and word runs read one after another, as an opened store's header and
// records are: from the read-ahead window each gives what was written and moves the position
// past it, in either byte order, read-only and inside a writable store's record; outside a
// record the writable store reads the file.
TEST(BackingStore, ScrambledRunsAndWordsReadInTurnGiveWhatWasWritten) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "other byte order" : "native byte order");
    ScratchDir dir;
    std::string name = dir / "turns.idx";
    std::vector<std::string> runs;
    std::vector<int32_t> words;
    constexpr int32_t kStart = 8192 + 5;  // not on a word: the scrambler's key is taken by offset
    MakeStore(name, [&](BackingStore& s) {
      s.swapBytes = swapped;
      s.orderMarker = swapped ? __builtin_bswap32(BackingStore::kOrderMarker) : BackingStore::kOrderMarker;
      s.Save();
      ASSERT_NE(s.scrambler, nullptr);
      s.position = kStart;
      for (int i = 0; i < 60; ++i) {
        std::string run(static_cast<size_t>(1 + (i * 7) % 23), '\0');
        for (size_t k = 0; k < run.size(); ++k) run[k] = static_cast<char>(i * 13 + k * 5);
        std::string written = run;
        s.StoreChars(written.data(), static_cast<int32_t>(written.size()), true, false);
        runs.push_back(run);
        words.push_back(static_cast<int32_t>(0x01020304u * static_cast<uint32_t>(i + 1)));
        s.StoreInt(words.back());
        int32_t pair[2] = {words.back() ^ 0x55, -i};
        if (swapped)
          for (int32_t& w : pair) w = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(w)));
        s.StoreChars(pair, 8, false, false);
      }
    });
    auto readAll = [&](BackingStore& s) {
      s.position = kStart;
      int32_t at = kStart;
      for (size_t i = 0; i < runs.size(); ++i) {
        std::string got(runs[i].size(), '\0');
        ASSERT_EQ(s.RetrieveChars(got.data(), static_cast<int32_t>(got.size()), true), static_cast<int32_t>(got.size()));
        EXPECT_EQ(got, runs[i]) << i;
        EXPECT_EQ(s.RetrieveInt(), words[i]) << i;
        int32_t pair[2] = {};
        ASSERT_EQ(s.RetrieveIntSeq(pair, 8), 8);
        EXPECT_EQ(pair[0], words[i] ^ 0x55) << i;
        EXPECT_EQ(pair[1], -static_cast<int32_t>(i)) << i;
        at += static_cast<int32_t>(runs[i].size()) + 12;
        ASSERT_EQ(s.position, at);
      }
    };
    {
      OSFile f(name.c_str(), 0, 0);
      BackingStore s(&f);
      EXPECT_EQ(s.swapBytes, swapped);
      readAll(s);
    }
    OSFile f(name.c_str(), 2, 0);
    BackingStore s(&f);
    {
      BackingStore::RecordReading reading(s);
      readAll(s);
    }
    // A word changed behind the store is seen by the next read outside a record.
    s.position = kStart + static_cast<int32_t>(runs[0].size());
    uint32_t changed = swapped ? __builtin_bswap32(0x0A0B0C0Du) : 0x0A0B0C0Du;
    Patch(name, static_cast<size_t>(s.position), std::string(reinterpret_cast<const char*>(&changed), 4));
    EXPECT_EQ(s.RetrieveInt(), 0x0A0B0C0D);
  }
}

TEST(BackingStore, OffsetsPastTwoGigabytesRaise) {
  ScratchDir dir;
  std::string name = dir / "big.idx";
  OSFile f(name.c_str(), 2, kCreate);
  BackingStore s(&f, 8192, true);
  s.Save();
  s.position = INT32_MAX - 2;
  EXPECT_THROW(s.StoreInt(1), FileException);
  char c[8];
  EXPECT_THROW(s.RetrieveChars(c, 8, false), FileException);
  std::vector<char> page(8192);
  EXPECT_THROW(s.RetrievePage(INT32_MAX - 100, page.data(), 0), FileException);
  EXPECT_THROW(s.StorePage(INT32_MAX - 8191, page.data(), 0, false), FileException);
  EXPECT_THROW(s.RetrievePage(-8192, page.data(), 0), FileException);
  s.endOffset = INT32_MAX - 2 * 8192 + 1;
  EXPECT_EQ(s.AllocatePage(), INT32_MAX - 2 * 8192 + 1);
  EXPECT_THROW(s.AllocatePage(), FileException);
  EXPECT_EQ(ReadFile(name).size(), 672u);  // nothing was written
}

TEST(BackingStore, FailedWritesRaiseAndKeepTheCallersBuffer) {
  ScratchDir dir;
  std::string name = dir / "ro.idx";
  MakeStore(name);
  OSFile f(name.c_str(), 0, 0);
  BackingStore s(&f, 1024, true);  // a new store on a file opened for reading only
  EXPECT_THROW(s.Save(), FileException);
  char text[] = "keep me";
  s.position = 700;
  try {
    s.StoreChars(text, 7, true, false);
    FAIL();
  } catch (const FileException& e) {
    EXPECT_STREQ(e.ClassName(), "Failure writing file");
    EXPECT_EQ(std::string(e.FileName()), name);
  }
  EXPECT_STREQ(text, "keep me");
  std::vector<unsigned char> page(1024, 0x5A);
  EXPECT_THROW(s.StorePage(1024, page.data(), BackingStore::kScrambledPage, false), FileException);
  EXPECT_EQ(page, std::vector<unsigned char>(1024, 0x5A));
}

TEST(BackingStore, DamagedHeadersRaiseFileErrorsNamingTheFile) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"empty", [](const std::string& p) { WriteFile(p, ""); }},
      {"three bytes", [](const std::string& p) { WriteFile(p, "BST"); }},
      {"cut in the lead block", [](const std::string& p) { WriteFile(p, ReadFile(p).substr(0, 100)); }},
      {"cut at the header", [](const std::string& p) { WriteFile(p, ReadFile(p).substr(0, 515)); }},
      {"cut in the header", [](const std::string& p) { WriteFile(p, ReadFile(p).substr(0, 600)); }},
      {"cut before the page size", [](const std::string& p) { WriteFile(p, ReadFile(p).substr(0, 664)); }},
      {"lead signature", [](const std::string& p) { Patch(p, 61, "\x88"); }},
      {"lead kind", [](const std::string& p) { Patch(p, 18, "\x01\x00"); }},
      {"header signature", [](const std::string& p) { Patch(p, 600, Native({0x19890921u}, false)); }},
      {"page size 0", [](const std::string& p) { Patch(p, 664, Native({0}, false)); }},
      {"page size 1000", [](const std::string& p) { Patch(p, 664, Native({1000}, false)); }},
      {"negative page size", [](const std::string& p) { Patch(p, 664, Native({0xFFFFE000u}, false)); }},
      {"page size 1 GiB", [](const std::string& p) { Patch(p, 664, Native({1u << 30}, false)); }},
      {"end inside a page", [](const std::string& p) { Patch(p, 668, Native({100}, false)); }},
      {"negative end", [](const std::string& p) { Patch(p, 668, Native({0xFFFFE000u}, false)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string name = dir / "bad.idx";
    MakeStore(name);
    c.damage(name);
    RecordingLogger log;
    OSFile f(name.c_str(), 0, 0);
    try {
      BackingStore s(&f);
      ADD_FAILURE() << "opened";
    } catch (const FileException& e) {
      EXPECT_EQ(std::string(e.FileName()), name);
    }
  }

  // A short header is reported inside the goal that names what was being read.
  ScratchDir dir;
  std::string name = dir / "short.idx";
  WriteFile(name, "AB");
  RecordingLogger log;
  OSFile f(name.c_str(), 0, 0);
  EXPECT_THROW(BackingStore s(&f), FileException);
  bool reported = false;
  for (const auto& m : log.messages)
    if (m.number == 1076)
      reported = m.args[0] == "reading version header information" && m.args[1] == name;
  EXPECT_TRUE(reported);
}

TEST(BackingStore, ForeignKeysAreDamageAndNewerKeysVersionErrors) {
  ScratchDir dir;
  std::string name = dir / "key.idx";
  MakeStore(name);
  Patch(name, 512, Native({Version::MakeKey("XLG", 0)}, false));
  {
    OSFile f(name.c_str(), 0, 0);
    EXPECT_THROW(BackingStore s(&f), FileException);
  }
  // A foreign key names the file as damaged. A byte-order marker in neither order: the key counts as 0, which no tag matches.
  MakeStore(name);
  Patch(name, 516, "\xAA\xBB\xCC\xDD");
  {
    OSFile f(name.c_str(), 0, 0);
    EXPECT_THROW(BackingStore s(&f), FileException);
  }
  MakeStore(name);
  Patch(name, 512, Native({Version::MakeKey("BST", 4)}, false));
  OSFile f(name.c_str(), 0, 0);
  try {
    BackingStore s(&f);
    FAIL();
  } catch (const UnhandledVersionNumber& e) {
    EXPECT_STREQ(e.Reason(), " in BackingStore::BackingStore");
    EXPECT_EQ(std::string(e.ClassName()), name);
  }
}

// Offset 0 holds only the older headers, offset 512 (after a lead block) only the current one:
// a header in the other place is refused.
TEST(BackingStore, HeaderOfTheWrongVersionForItsPlaceIsRefused) {
  ScratchDir dir;
  std::string name = dir / "moved.idx";
  MakeStore(name);
  const std::string current = ReadFile(name);
  const std::string older = ReadFile(pel::testing::DataPath("fuzz-ovkit_storeheader/v0"));
  const std::string older2 = ReadFile(pel::testing::DataPath("fuzz-ovkit_storeheader/v2-swapped"));
  for (const std::string& bytes : {current.substr(512) + std::string(512, '\0'), current.substr(0, 512) + older,
                                   current.substr(0, 512) + older2}) {
    WriteFile(name, bytes);
    OSFile f(name.c_str(), 0, 0);
    EXPECT_THROW(BackingStore s(&f), UnhandledVersionNumber);
  }
}

TEST(CreationStamp, UniqueStampsReadInPrintedOrder) {
  CreationStamp a, b;
  a.MakeUniqueId();
  b.MakeUniqueId();
  EXPECT_NE(a, b);
  // A random identifier: version 4 in the third field, the variant in the first byte of the
  // eight-byte field.
  EXPECT_EQ((a.w1 >> 12) & 0xF, 4u);
  EXPECT_EQ(a.w2 >> 30, 2u);
  CreationStamp copy = a;
  EXPECT_EQ(copy, a);
}

TEST(CreationStamp, DateFieldsInLocalTime) {
  std::tm tm{};
  tm.tm_year = 99;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 58;
  tm.tm_isdst = -1;
  CreationStamp::Record r{};
  r.createTime = static_cast<int32_t>(std::mktime(&tm));
  r.modifyTime = r.createTime + 3;
  CreationStamp::ComputeDateFields(r);
  EXPECT_EQ(r.creation.date, 19991231);
  EXPECT_EQ(r.creation.timeOfDay, 235958);
  EXPECT_EQ(r.creation.broken[3], 31);
  EXPECT_EQ(r.creation.broken[4], 11);
  EXPECT_EQ(r.creation.broken[5], 99);
  EXPECT_EQ(r.creation.broken[9], 0);
  EXPECT_EQ(r.modification.date, 20000101);
  EXPECT_EQ(r.modification.timeOfDay, 1);
}

TEST(CreationStamp, MismatchPrintsBothNames) {
  CreationStamp_Mismatch e("x.oft", "y.dbi");
  std::ostringstream out;
  e.Print(out);
  EXPECT_EQ(out.str(), "\"x.oft\" is not what is required by \"y.dbi\"");
  EXPECT_STREQ(e.Reason(), "x.oft");
  EXPECT_STREQ(e.ClassName(), "Creation stamp mismatch");
  CreationStamp_Mismatch copy(e);
  EXPECT_STREQ(copy.Reason(), "x.oft");
}

TEST(Version, KeysAndTheirChecks) {
  EXPECT_EQ(Version::MakeKey("BST", 3), 0x42535403u);
  EXPECT_EQ(Version::TagBits("BST"), 0x42535400u);
  EXPECT_EQ(Version::MakeKey("SEQS", 1), Version::MakeKey("SEQ", 1));
  EXPECT_TRUE(Version::MatchesKey(Version::MakeKey("SEQ", 7), "SEQ"));
  EXPECT_FALSE(Version::MatchesKey(Version::MakeKey("SEQ", 7), "QES"));
  EXPECT_EQ(Version::KeyVersion(Version::MakeKey("XHR", 255)), 255);
  EXPECT_EQ(Version::CheckVersion(Version::MakeKey("MEM", 1), "MEM"), 1);
  RecordingLogger log;
  EXPECT_THROW(Version::CheckVersion(Version::MakeKey("MEM", 1), "ELT"), VersionMismatch);
  ASSERT_FALSE(log.messages.empty());
  EXPECT_EQ(log.messages.back().number, 1083u);  // the check's goal reports the failure
}

TEST(Version, BannerHasTheFixedForm) {
  // Month, day, year, time, system, build name, processor, then the compiler in brackets.
  std::string banner = Version::BuildString();
  std::istringstream words(banner);
  std::string month, day, year, time, system, build, processor, rest;
  words >> month >> day >> year >> time >> system >> build >> processor;
  std::getline(words, rest);
  EXPECT_EQ(month.size(), 3u) << banner;
  EXPECT_TRUE(day.size() == 1 || day.size() == 2) << banner;
  EXPECT_EQ(year.size(), 4u) << banner;
  EXPECT_EQ(time.size(), 8u) << banner;
  EXPECT_EQ(time[2], ':');
  EXPECT_FALSE(processor.empty());
  EXPECT_EQ(rest.substr(0, 2), " (") << banner;
  EXPECT_EQ(rest.back(), ')') << banner;
  EXPECT_EQ(banner.find("  "), std::string::npos) << banner;
  EXPECT_EQ(Version::BuildString(), Version::BuildString());
}
