// The English edition of the builder: its header letter and the language check, the
// preference value, the one-source size, its event source and log texts, and the engine's
// locale and edition that follow the program tag.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "fixture.h"
#include "lwdbbld/edition.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/settings.h"
#include "lwdbbld/sourcegen.h"
#include "lwdbbld/sizefiles.h"
#include "ovkit/edition.h"
#include "ovpol/options.h"
#include "pel/testing.h"

using namespace lwdbbld;
using bldtest::kBuilderKey;

namespace {

class EnglishEdition : public ::testing::Test {
 protected:
  void SetUp() override { SetEditionName("LWDBBLDE"); }
  void TearDown() override {
    SetEditionName("LWDBBLDJ");
    if (!saved_.empty()) std::filesystem::current_path(saved_);
  }
  void EnterScratch() {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  pel::testing::ScratchDir dir_{"bldeng"};
  std::filesystem::path saved_;
};

TEST_F(EnglishEdition, TheTagSelectsTheEngineEditionAndLocale) {
  EXPECT_TRUE(orvane::IsEnglishEdition());
  EXPECT_STREQ(orvane::OrvaneSupport::locale, "en_us");
  EXPECT_STREQ(CurrentEdition().notOurDatabase, "指定されたDBが英語DBではありません。");
  SetEditionName("LWDBBLDJ");
  EXPECT_FALSE(orvane::IsEnglishEdition());
  EXPECT_STREQ(orvane::OrvaneSupport::locale, "ja_JP");
  EXPECT_STREQ(CurrentEdition().notOurDatabase, "指定されたDBが日本語DBではありません。");
}

TEST_F(EnglishEdition, HeaderCarriesTheEnglishTagAndOnlyEnglishOrOldHeadersPass) {
  SYSTEMTIME date{};
  date.wYear = 2001;
  date.wMonth = 4;
  date.wDay = 9;
  BYTE header[kSizeHeaderBytes];
  MakeSourceFileHeader(date, header);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 8, 8), "LWDBBLDE");
  EXPECT_EQ(header[15], 0x45);

  struct Case {
    BYTE version[3];
    char letter;
    int accepted;
  };
  const Case cases[] = {
      {{0, 1, 2}, 'E', 1},    {{0, 1, 2}, 'J', 0},    {{0, 1, 1}, 'J', 1},  // old: no letter
      {{0, 1, 0}, 'X', 1},    {{0, 1, 0x80}, 'J', 1},                      // signed: below 2
      {{0, 2, 0}, 'E', 1},    {{0, 2, 0}, 'J', 0},
  };
  std::string path = dir_ / "source.siz";
  for (const Case& c : cases) {
    BYTE bytes[kSizeHeaderBytes + 8] = {};
    std::memcpy(bytes, header, kSizeHeaderBytes);
    std::memcpy(bytes + 18, c.version, 3);
    bytes[15] = static_cast<BYTE>(c.letter);
    pel::testing::WriteFile(path, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    SCOPED_TRACE(std::to_string(c.version[1]) + "." + std::to_string(c.version[2]) + c.letter);
    EXPECT_EQ(IsSizeFileOfThisEdition(path), c.accepted);
  }
}

TEST_F(EnglishEdition, PreferenceValueAndOneSourceSize) {
  // Twice the Japanese default (no builder key, so no size values).
  EXPECT_EQ(ComputeOneSourceSize(10), 524288u);
  SetEditionName("LWDBBLDJ");
  EXPECT_EQ(ComputeOneSourceSize(10), 262144u);
  SetEditionName("LWDBBLDE");

  std::string preferences = std::string(kBuilderKey) + "\\Preferences";
  bldtest::SetText(preferences, "Jp", "C:\\pl\\japanese");
  EXPECT_EQ(ReadDefaultPreferencesFile(), "");
  bldtest::SetText(preferences, "Eg", "C:\\pl\\english");
  EXPECT_EQ(ReadDefaultPreferencesFile(), "C:\\pl\\english");
  bldtest::SetText(preferences, "Eg", std::string(260, 'p'));
  EXPECT_EQ(ReadDefaultPreferencesFile(), "");
}

TEST_F(EnglishEdition, ReportsNameTheEnglishProgram) {
  ReportBuildEvent(kEventBuildStart, "C:\\db");
  auto lines = bldtest::EventLogLines();
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_GE(lines[0].size(), 5u);
  EXPECT_EQ(lines[0][1], "LWDBBLDE");
  EXPECT_EQ(lines[0][4], "0x400007D0");

  EnterScratch();
  bldtest::ReportWindows95();
  ReportBuildEvent(kEventBuildStart, "a.lst");
  ReportError("x", "y");
  CloseBuildLogFile();
  auto log = bldtest::FileLines("LWDBBLD.LOG");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(bldtest::AfterStamp(log[0], bldtest::kLogStamp), " LWDBBLDE :BUILD START a.lst.");
  EXPECT_EQ(bldtest::AfterStamp(log[1], bldtest::kLogStamp), " x. y. . . . .");
}

}  // namespace

namespace {

TEST_F(EnglishEdition, ASentenceIsAPeriodRightAfterALetter) {
  EXPECT_FALSE(ScoreTitleLine(u"Version 2.", 1024).sentenceEnd);
  EXPECT_TRUE(ScoreTitleLine(u"It works.", 1024).sentenceEnd);
  EXPECT_FALSE(ScoreTitleLine(u".It works", 1024).sentenceEnd);
  EXPECT_FALSE(ScoreTitleLine(u"終わり。", 1024).sentenceEnd);
  SetEditionName("LWDBBLDJ");
  EXPECT_TRUE(ScoreTitleLine(u"終わり。", 1024).sentenceEnd);
  EXPECT_FALSE(ScoreTitleLine(u"It works.", 1024).sentenceEnd);
}

}  // namespace
