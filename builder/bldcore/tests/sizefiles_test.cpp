// source.siz (header, enciphered total, edition check) and source.tim (records without a
// header), byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "lwdbbld/sizefiles.h"
#include "pel/testing.h"
#include "sundries32/sundries32.h"

using namespace lwdbbld;
using pel::testing::ReadFile;
using pel::testing::WriteFile;

namespace {

using bldtest::Hex;

std::string Bcd(int value) { return std::string(1, static_cast<char>((value / 10 % 10) << 4 | value % 10)); }

std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// The header with the date left out (offsets 21 to 23).
std::string UndatedHeader() {
  std::string h = "SIZ     LWDBBLDJ" + std::string(2, '\0') + std::string("\0\1\2", 3) + "ddd" + std::string(36, '\0') +
                  "\x19\x89\x02\x22" + "source.siz" + std::string(54, ' ');
  return h;
}

}  // namespace

TEST(SizeFile, HeaderAndEncipheredTotalAsWritten) {
  pel::testing::ScratchDir dir("sizfile");
  const std::string path = dir / "source.siz";
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  SetTotalSourceSize(0x0123456789ABCDEFull);
  HANDLE h = CreateSizeFile(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_NE(WriteSizeFile(h), 0);
  CloseHandle(h);
  GetLocalTime(&after);

  std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 136u);
  std::string date = bytes.substr(21, 3);
  bytes.replace(21, 3, "ddd");
  EXPECT_EQ(Hex(bytes.substr(0, 128)), Hex(UndatedHeader()));
  auto bcd = [](const SYSTEMTIME& t) { return Bcd(t.wYear % 100) + Bcd(t.wMonth) + Bcd(t.wDay); };
  EXPECT_TRUE(date == bcd(before) || date == bcd(after)) << Hex(date);

  // Both editions encipher the total under MERVOTAL.
  std::string block = bytes.substr(128, 8);
  EXPECT_NE(block, Le(0x0123456789ABCDEFull, 8));
  BYTE key[SUN_KEY_BYTES] = {};
  std::memcpy(key, "MERVOTAL", 8);
  SunCipherKeySetup(key);
  SunDecipher(block.data(), 8, key);
  EXPECT_EQ(block, Le(0x0123456789ABCDEFull, 8));

  SetTotalSourceSize(0);
  h = OpenSizeFile(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CheckSizeFileHeader(h), 1);
  ASSERT_NE(ReadSizeTotal(h), 0);
  EXPECT_EQ(TotalSourceSize(), 0x0123456789ABCDEFull);
  // Opened without sharing for the run.
  EXPECT_EQ(OpenSizeFile(path), INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST(SizeFile, DateIsBinaryCodedDecimal) {
  BYTE header[kSizeHeaderBytes];
  SYSTEMTIME date{};
  date.wYear = 1999;
  date.wMonth = 12;
  date.wDay = 31;
  MakeSourceFileHeader(date, header);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(header) + 21, 3)), "991231");
  date.wYear = 2007;
  date.wMonth = 3;
  date.wDay = 9;
  MakeSourceFileHeader(date, header);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(header) + 21, 3)), "070309");
}

TEST(SizeFile, EditionCheck) {
  pel::testing::ScratchDir dir("sizfile");
  struct Case {
    std::string version;
    char letter;
    size_t length;
    int accepted;
  };
  const Case cases[] = {
      {std::string("\0\1\2", 3), 'J', 136, 1},
      {std::string("\0\1\2", 3), 'E', 136, 0},
      {std::string("\0\1\1", 3), 'E', 136, 1},  // an earlier version: any edition
      {std::string("\0\1\0", 3), 'X', 128, 1},
      {std::string("\0\2\1", 3), 'E', 136, 0},
      {std::string("\0\1\1", 3), 'J', 127, 0},  // short header
  };
  for (const Case& c : cases) {
    std::string bytes = UndatedHeader() + Le(0, 8);
    bytes.replace(18, 3, c.version);
    bytes[15] = c.letter;
    bytes.resize(c.length);
    WriteFile(dir / "source.siz", bytes);
    SCOPED_TRACE(Hex(c.version) + c.letter);
    EXPECT_EQ(IsSizeFileOfThisEdition(dir / "source.siz"), c.accepted);
  }
  EXPECT_EQ(IsSizeFileOfThisEdition(dir / "missing.siz"), 0);
  EXPECT_EQ(CheckSizeFileHeader(INVALID_HANDLE_VALUE), 0);

  // A total cut short is not read.
  WriteFile(dir / "source.siz", UndatedHeader() + "1234");
  HANDLE h = OpenSizeFile(dir / "source.siz");
  SetTotalSourceSize(77);
  EXPECT_EQ(ReadSizeTotal(h), 0);
  EXPECT_EQ(TotalSourceSize(), 77u);
  CloseHandle(h);
}

TEST(SizeFile, TotalGrowsBySourcesAndNeverWrapsBelowZero) {
  pel::testing::ScratchDir dir("sizfile");
  const std::string docType = "<!DOCTYPE PLDATA>";
  auto source = [&](const std::string& name, const std::string& text) {
    HANDLE h = CreateFileA((dir / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    DWORD written = 0;
    ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return h;
  };
  SetTotalSourceSize(1000);
  AddSourceFileSize(source("s0", docType + "\n"), docType.size());  // only its document-type line
  EXPECT_EQ(TotalSourceSize(), 1000u);
  std::string full = docType + "\n<_url>x\n";
  HANDLE sizeFile = CreateSizeFile(dir / "source.siz");
  EXPECT_EQ(CloseSourceAndSizeFiles(source("s1", full), sizeFile, docType.size()), 1);
  EXPECT_EQ(TotalSourceSize(), 1000u + full.size());
  EXPECT_EQ(CloseSourceAndSizeFiles(INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, docType.size()), 1);

  SetTotalSourceSize(0);
  HANDLE h = OpenSizeFile(dir / "source.siz");
  ASSERT_NE(ReadSizeTotal(h), 0);
  CloseHandle(h);
  EXPECT_EQ(TotalSourceSize(), 1000u + full.size());

  ReduceTotalSourceSize(1000);
  EXPECT_EQ(TotalSourceSize(), full.size());
  ReduceTotalSourceSize(full.size() + 1);
  EXPECT_EQ(TotalSourceSize(), 0u);
}

TEST(TimeFile, RecordsAreByteExactAndReadBackByPathAndFlag) {
  pel::testing::ScratchDir dir("timfile");
  const std::string path = dir / "source.tim";
  std::vector<SourceTimeEntry> table = {
      {"C:\\docs", 1, 0x01D2C3B4A5968778ull},
      {"C:\\skipped", 0, 0},
      {"file:///C:/表", 0, 42},
  };
  ASSERT_GT(WriteTimeFile(path, table), 0);
  std::string expected = "C:\\docs" + std::string(1, '\0') + Le(1, 4) + std::string(1, '\0') +
                         Le(0x01D2C3B4A5968778ull, 8) + "\n" + "file:///C:/表" + std::string(1, '\0') + Le(0, 4) +
                         std::string(1, '\0') + Le(42, 8) + "\n";
  EXPECT_EQ(Hex(ReadFile(path)), Hex(expected));

  std::vector<SourceTimeEntry> read = {
      {"C:\\docs\\", 1, 0},      // a trailing "\" does not match
      {"C:\\docs", 0, 0},        // nor another flag
      {"C:\\docs", 1, 0},
      {"C:\\docs", 1, 0},        // only the first equal entry
      {"file:///C:/表", 0, 0},
  };
  ASSERT_EQ(ReadTimeFile(path, read), 0);
  EXPECT_EQ(read[0].time, 0u);
  EXPECT_EQ(read[1].time, 0u);
  EXPECT_EQ(read[2].time, 0x01D2C3B4A5968778ull);
  EXPECT_EQ(read[3].time, 0u);
  EXPECT_EQ(read[4].time, 42u);

  // A rewrite keeps the old file as ".bak".
  ASSERT_GT(WriteTimeFile(path, {{"C:\\a", 0, 0}}), 0);
  EXPECT_EQ(ReadFile(path), "\n");
  EXPECT_EQ(Hex(ReadFile(path + ".bak")), Hex(expected));
}

TEST(TimeFile, BrokenAndMissingFiles) {
  pel::testing::ScratchDir dir("timfile");
  std::vector<SourceTimeEntry> table = {{"C:\\a", 1, 0}, {"C:\\b", 1, 0}};
  EXPECT_EQ(ReadTimeFile(dir / "missing.tim", table), -1);
  WriteFile(dir / "empty.tim", "");
  EXPECT_EQ(ReadTimeFile(dir / "empty.tim", table), -1);

  // A record cut short, or one whose separators are off, ends the walk.
  std::string a = "C:\\a" + std::string(1, '\0') + Le(1, 4) + std::string(1, '\0') + Le(5, 8) + "\n";
  std::string b = "C:\\b" + std::string(1, '\0') + Le(1, 4) + std::string(1, '\0') + Le(6, 8) + "\n";
  WriteFile(dir / "cut.tim", a + b.substr(0, b.size() - 1));
  EXPECT_EQ(ReadTimeFile(dir / "cut.tim", table), 0);
  EXPECT_EQ(table[0].time, 5u);
  EXPECT_EQ(table[1].time, 0u);
  std::string bad = b;
  bad[bad.size() - 1] = 'x';
  WriteFile(dir / "bad.tim", bad + a);
  table[0].time = 0;
  EXPECT_EQ(ReadTimeFile(dir / "bad.tim", table), 0);
  EXPECT_EQ(table[0].time, 0u);
  EXPECT_EQ(table[1].time, 0u);

  EXPECT_EQ(WriteTimeFile(dir / "no-folder/source.tim", table), -1);
}

TEST(SizeNumbers, FormatAndParse) {
  EXPECT_EQ(FormatUInt64(0), "");
  EXPECT_EQ(FormatUInt64(18446744073709551615ull), "18446744073709551615");
  EXPECT_EQ(FormatUInt64(1200), "1200");
  struct Case {
    const char* text;
    bool ok;
    uint64_t value;
  };
  const Case cases[] = {
      {"", true, 0},
      {"0", true, 0},
      {"007", true, 7},
      {"18446744073709551615", true, 18446744073709551615ull},
      {"18446744073709551616", false, 0},
      {"12a", false, 0},
      {" 1", false, 0},
      {"-1", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t v = 99;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseUInt64(c.text, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  EXPECT_EQ(TimeIsAfter(0x100000000ull, 0xFFFFFFFFull), 1);
  EXPECT_EQ(TimeIsAfter(5, 5), 0);
}
