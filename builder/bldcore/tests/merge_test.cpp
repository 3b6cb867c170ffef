// Merge builds of further sources into the main database and the addition of a second one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "constraint/bldcnstr.h"
#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/sizefiles.h"
#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::WriteFile;
namespace fs = std::filesystem;

const std::vector<std::vector<std::string>> kMain = {
    {"file:///docs/a.txt", "alpha", "alpha text one"},
    {"file:///docs/b.txt", "beta", "beta text two"},
};
const std::vector<std::vector<std::string>> kMore = {
    {"file:///docs/c.txt", "gamma", "gamma text three"},
    {"file:///docs/d.txt", "delta", "delta text four"},
};

std::string Reports() {
  std::string text;
  for (const auto& line : bldtest::EventLogLines()) {
    for (const auto& t : line) text += t + " | ";
    text += "\n";
  }
  return text;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class Merge : public ::testing::Test {
 protected:
  void BuildMain(const std::string& folder) {
    fs::create_directories(f_ / folder);
    WriteFile(f_ / (folder + "/source"), bldtest::SourceText(kMain));
    auto run = f_.Run({"/s", "buildonly", folder});
    ASSERT_EQ(run.status, 100) << run.err;
  }
  bldtest::EngineFolder f_{"merge"};
};

TEST_F(Merge, MergeOnlyAddsTheDocumentsAndRemovesTheWorkFolder) {
  REQUIRE_ENGINE_DATA();
  BuildMain("DB");
  WriteFile(f_ / "DB/source01", bldtest::SourceText(kMore));
  // Left by an earlier stopped run: no builder holds the folder, so it does not stand in the way.
  fs::create_directories(f_ / "DB/TmpFld");
  WriteFile(f_ / "DB/TmpFld/source01.dbi", "stale");
  auto run = f_.Run({"/s", "mergeonly", "DB/source01"});
  EXPECT_FALSE(fs::exists(f_ / "DB/TmpFld"));
  ASSERT_EQ(run.status, 100) << run.err << Reports();
  EXPECT_EQ(Sorted(bldtest::DatabaseFieldTexts(f_ / "DB", "title")),
            (std::vector<std::string>{"alpha", "beta", "delta", "gamma"}));
  // The merged documents' words are the destination's terms, with their postings.
  EXPECT_EQ(bldtest::QueryTitles(f_ / "DB", "gamma"), (std::vector<std::string>{"gamma"}));
  EXPECT_EQ(bldtest::QueryTitles(f_ / "DB", "four"), (std::vector<std::string>{"delta"}));
  EXPECT_EQ(Sorted(bldtest::QueryTitles(f_ / "DB", "text")), (std::vector<std::string>{"alpha", "beta", "delta", "gamma"}));
  // The merge leaves each file of the box with the stamp its table records.
  EXPECT_FALSE(bldtest::BoxFileStamps(f_ / "DB").empty());
  EXPECT_EQ(bldtest::StampFaults(f_ / "DB"), "");
}

// Documents (url, title, writer) of a source whose writers are kept as whole values.
std::string WriterSource(const std::vector<std::vector<std::string>>& docs) {
  std::string text = "<!DOCTYPE PLDATA>\n";
  for (const auto& d : docs)
    text += "<doc>\n<_url>" + d[0] + "\n<title>" + d[1] + "\n<writer>" + d[2] + "\n<body>text\n</doc>\n";
  return text;
}

TEST_F(Merge, AtomizedValuesKeepTheirTextsInTheDestination) {
  REQUIRE_ENGINE_DATA();
  std::string format = ReadFile(f_ / "stdfscan.def");
  format.replace(format.find("au \"<au>\""), 9, "au \"<au>\" writer \"<writer>\" /ATOMIZEDSTRING");
  WriteFile(f_ / "stdfscan.def", format);
  fs::create_directories(f_ / "DB");
  WriteFile(f_ / "DB/source", WriterSource({{"file:///docs/a.txt", "alpha", "Tanaka Ichiro"},
                                            {"file:///docs/b.txt", "beta", "Suzuki"}}));
  ASSERT_EQ(f_.Run({"/s", "buildonly", "DB"}).status, 100);
  // A new writer, and one the destination has: their word numbers differ in the partial database.
  WriteFile(f_ / "DB/source01", WriterSource({{"file:///docs/c.txt", "gamma", "Sato"},
                                              {"file:///docs/d.txt", "delta", "Tanaka Ichiro"}}));
  auto run = f_.Run({"/s", "mergeonly", "DB/source01"});
  ASSERT_EQ(run.status, 100) << run.err << Reports();
  const struct {
    const char* writer;
    std::vector<std::string> titles;
  } cases[] = {{"sato", {"gamma"}}, {"Tanaka  Ichiro", {"alpha", "delta"}}, {"suzuki", {"beta"}}, {"tanaka", {}}};
  for (const auto& c : cases)
    EXPECT_EQ(bldtest::ConstraintTitles(f_ / "DB", orvane::HasTermConstraint("writer", c.writer)), c.titles)
        << c.writer;
}

TEST_F(Merge, FailedMergeBuildsLeaveNoWorkFolder) {
  REQUIRE_ENGINE_DATA();
  BuildMain("DB");
  // No such source.
  EXPECT_EQ(f_.Run({"/s", "mergeonly", "DB/source07"}).status, 255);
  EXPECT_FALSE(fs::exists(f_ / "DB/TmpFld"));
  // A source without documents builds no partial database.
  WriteFile(f_ / "DB/source02", "");
  EXPECT_EQ(f_.Run({"/s", "mergeonly", "DB/source02"}).status, 255);
  EXPECT_FALSE(fs::exists(f_ / "DB/TmpFld"));
  EXPECT_EQ(Sorted(bldtest::DatabaseFieldTexts(f_ / "DB", "title")), (std::vector<std::string>{"alpha", "beta"}));
}

TEST_F(Merge, SameDocumentsAgainReplaceTheirDuplicatesByIdentity) {
  REQUIRE_ENGINE_DATA();
  // Progress lines of the merge on the engine's trace stream.
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "IdentityField _url\nTraceMode 15\n");
  // Identity values that must stay one literal: a quote, and a character whose trail byte is 0x5C.
  const std::vector<std::vector<std::string>> odd = {
      {"file:///docs/q\"uote.txt", "quote", "quoted name"},
      {"file:///docs/\x95\x5C.txt", "table", "table name"},
  };
  // The same words as an identity value in another address: no duplicate.
  const std::vector<std::string> decoy = {"file:///docs/txt/\x95\x5C", "decoy", "other name"};
  fs::create_directories(f_ / "DB");
  std::vector<std::vector<std::string>> main = kMain;
  main.insert(main.end(), odd.begin(), odd.end());
  main.push_back(decoy);
  WriteFile(f_ / "DB/source", bldtest::SourceText(main));
  ASSERT_EQ(f_.Run({"/s", "buildonly", "DB"}).status, 100);
  std::vector<std::vector<std::string>> again = odd;
  again.push_back(kMain[0]);
  WriteFile(f_ / "DB/source01", bldtest::SourceText(again));
  auto run = f_.Run({"/s", "mergeonly", "DB/source01"});
  EXPECT_FALSE(fs::exists(f_ / "DB/TmpFld"));
  ASSERT_EQ(run.status, 100) << run.err << Reports();
  EXPECT_EQ(Sorted(bldtest::DatabaseFieldTexts(f_ / "DB", "title")),
            (std::vector<std::string>{"alpha", "beta", "decoy", "quote", "table"}));
  for (const auto& doc : again)
    EXPECT_NE(run.err.find("[Deleting duplicate document " + doc[0] + "]"), std::string::npos) << doc[0];
  EXPECT_EQ(run.err.find("[Deleting duplicate document " + decoy[0] + "]"), std::string::npos);
  EXPECT_EQ(run.err.find("[Deleting duplicate document " + kMain[1][0] + "]"), std::string::npos);
}

TEST_F(Merge, IdentityValuesWithManyCandidatesFindExactlyTheirDocuments) {
  REQUIRE_ENGINE_DATA();
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "IdentityField _url\nTraceMode 15\n");
  // Every address holds the same words: each value's candidates are all the documents.
  std::vector<std::vector<std::string>> many;
  for (int i = 0; i < 80; ++i)
    many.push_back({"file:///docs/" + std::to_string(i) + ".txt", "title" + std::to_string(i), "text of many"});
  fs::create_directories(f_ / "DB");
  WriteFile(f_ / "DB/source", bldtest::SourceText(many));
  ASSERT_EQ(f_.Run({"/s", "buildonly", "DB"}).status, 100);
  WriteFile(f_ / "DB/source01", bldtest::SourceText({many[3], many[70], many[5]}));
  auto run = f_.Run({"/s", "mergeonly", "DB/source01"});
  ASSERT_EQ(run.status, 100) << run.err << Reports();
  EXPECT_EQ(bldtest::DatabaseFieldTexts(f_ / "DB", "title").size(), 80u);
  size_t deletions = 0;
  for (size_t at = run.err.find("[Deleting duplicate document "); at != std::string::npos;
       at = run.err.find("[Deleting duplicate document ", at + 1))
    ++deletions;
  EXPECT_EQ(deletions, 3u);
  for (int i : {3, 70, 5})
    EXPECT_NE(run.err.find("[Deleting duplicate document " + many[i][0] + "]"), std::string::npos) << i;
}

TEST_F(Merge, DuplicatesSharingAFieldValueAreAllReplaced) {
  REQUIRE_ENGINE_DATA();
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "IdentityField _url\n");
  // Bodies of one length: the documents share their "_size" value, whose document set each
  // deletion rewrites within the one merge transaction.
  const std::vector<std::vector<std::string>> same = {{"file:///docs/a.txt", "alpha", "alpha text one"},
                                                      {"file:///docs/b.txt", "beta", "betas text two"},
                                                      {"file:///docs/c.txt", "gamma", "gamma text six"}};
  fs::create_directories(f_ / "DB");
  WriteFile(f_ / "DB/source", bldtest::SourceText(same));
  ASSERT_EQ(f_.Run({"/s", "buildonly", "DB"}).status, 100);
  WriteFile(f_ / "DB/source01", bldtest::SourceText({same[0], same[1], same[2]}));
  auto run = f_.Run({"/s", "mergeonly", "DB/source01"});
  ASSERT_EQ(run.status, 100) << run.err << Reports();
  EXPECT_EQ(Sorted(bldtest::DatabaseFieldTexts(f_ / "DB", "title")), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(bldtest::ConstraintTitles(f_ / "DB", "=(\"5\"_size, \"2\"14)").size(), 3u);
}

TEST_F(Merge, WithFillHolesADuplicatesReplacementTakesItsPlace) {
  REQUIRE_ENGINE_DATA();
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "IdentityField _url\nFillDocSubdocHoles TRUE\n");
  fs::create_directories(f_ / "DB");
  std::vector<std::vector<std::string>> main = kMain;
  main.push_back(kMore[0]);
  WriteFile(f_ / "DB/source", bldtest::SourceText(main));
  ASSERT_EQ(f_.Run({"/s", "buildonly", "DB"}).status, 100);
  // The second document again: its old numbers are freed before the merge places it.
  WriteFile(f_ / "DB/source01", bldtest::SourceText({kMain[1]}));
  auto run = f_.Run({"/s", "mergeonly", "DB/source01"});
  ASSERT_EQ(run.status, 100) << run.err << Reports();
  EXPECT_EQ(bldtest::DatabaseFieldTexts(f_ / "DB", "title"), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(bldtest::QueryTitles(f_ / "DB", "two"), (std::vector<std::string>{"beta"}));
  // The next merge goes behind the last document.
  WriteFile(f_ / "DB/source02", bldtest::SourceText({kMore[1]}));
  ASSERT_EQ(f_.Run({"/s", "mergeonly", "DB/source02"}).status, 100);
  EXPECT_EQ(bldtest::DatabaseFieldTexts(f_ / "DB", "title"),
            (std::vector<std::string>{"alpha", "beta", "gamma", "delta"}));
  EXPECT_EQ(bldtest::QueryTitles(f_ / "DB", "four"), (std::vector<std::string>{"delta"}));
}

// Replacements of documents that lie apart, and a new one, in one merge: each replacement takes
// the numbers its old version left, the new one goes behind; words, field values and the next
// merge find them all.
TEST_F(Merge, ReplacementsThatLieApartEachTakeTheirOldPlace) {
  REQUIRE_ENGINE_DATA();
  bldtest::KeepUpdateTexts keep;
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "IdentityField _url\n");
  fs::create_directories(f_ / "DB");
  WriteFile(f_ / "DB/source", bldtest::SourceText({kMain[0], kMain[1], kMore[0], kMore[1]}));
  ASSERT_EQ(f_.Run({"/s", "buildonly", "DB"}).status, 100);
  WriteFile(f_ / "DB/source01", bldtest::SourceText({{kMain[0][0], "alpha2", "alpha words renewed"},
                                                     {kMore[0][0], "gamma2", "gamma words renewed"},
                                                     {"file:///docs/e.txt", "epsilon", "epsilon words"}}));
  auto run = f_.Run({"/s", "mergeonly", "DB/source01"});
  ASSERT_EQ(run.status, 100) << run.err << Reports();
  EXPECT_EQ(bldtest::DatabaseFieldTexts(f_ / "DB", "title"),
            (std::vector<std::string>{"alpha2", "beta", "gamma2", "delta", "epsilon"}));
  struct Case {
    const char* query;
    std::vector<std::string> titles;
  } cases[] = {{"renewed", {"alpha2", "gamma2"}}, {"two", {"beta"}}, {"four", {"delta"}}, {"epsilon", {"epsilon"}},
               {"one", {}},                       {"three", {}}};
  for (const Case& c : cases)
    EXPECT_EQ(Sorted(bldtest::QueryTitles(f_ / "DB", c.query)), c.titles) << c.query;
  // The field values moved with their documents.
  EXPECT_EQ(bldtest::ConstraintTitles(f_ / "DB", "=(\"5\"_size, \"2\"19)"), (std::vector<std::string>{"alpha2", "gamma2"}));
  EXPECT_EQ(bldtest::ConstraintTitles(f_ / "DB", "=(\"5\"_size, \"2\"13)"), (std::vector<std::string>{"beta", "epsilon"}));
  WriteFile(f_ / "DB/source02", bldtest::SourceText({{kMain[1][0], "beta2", "beta words renewed"}}));
  ASSERT_EQ(f_.Run({"/s", "mergeonly", "DB/source02"}).status, 100);
  EXPECT_EQ(Sorted(bldtest::QueryTitles(f_ / "DB", "renewed")), (std::vector<std::string>{"alpha2", "beta2", "gamma2"}));
  EXPECT_EQ(bldtest::DatabaseFieldTexts(f_ / "DB", "title"),
            (std::vector<std::string>{"alpha2", "beta2", "gamma2", "delta", "epsilon"}));
  // A source keeps its file while one of its documents lives; once every one is replaced it goes.
  EXPECT_TRUE(fs::exists(f_ / "DB/source01"));
  WriteFile(f_ / "DB/source03", bldtest::SourceText({{kMain[0][0], "alpha3", "alpha third"},
                                                     {kMore[0][0], "gamma3", "gamma third"},
                                                     {"file:///docs/e.txt", "epsilon3", "epsilon third"}}));
  ASSERT_EQ(f_.Run({"/s", "mergeonly", "DB/source03"}).status, 100);
  EXPECT_FALSE(fs::exists(f_ / "DB/source01"));
  EXPECT_TRUE(fs::exists(f_ / "DB/source02"));
  EXPECT_TRUE(fs::exists(f_ / "DB/source"));
  const std::map<std::string, std::string> live = bldtest::LiveDocuments(f_ / "DB");
  ASSERT_EQ(live.size(), 5u);
  EXPECT_NE(live.at(kMain[1][0]).find("beta words renewed"), std::string::npos);
  EXPECT_NE(live.at(kMore[1][0]).find("delta text four"), std::string::npos);
  EXPECT_NE(live.at("file:///docs/e.txt").find("epsilon third"), std::string::npos);
  EXPECT_EQ(Sorted(bldtest::QueryTitles(f_ / "DB", "third")), (std::vector<std::string>{"alpha3", "epsilon3", "gamma3"}));
}

// The settings can still keep a merge from filling holes: the replacements then go behind.
TEST_F(Merge, SettingsThatSayNotToFillHolesAppendTheReplacements) {
  REQUIRE_ENGINE_DATA();
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "IdentityField _url\nFillDocSubdocHoles FALSE\n");
  fs::create_directories(f_ / "DB");
  WriteFile(f_ / "DB/source", bldtest::SourceText({kMain[0], kMain[1], kMore[0]}));
  ASSERT_EQ(f_.Run({"/s", "buildonly", "DB"}).status, 100);
  WriteFile(f_ / "DB/source01", bldtest::SourceText({{kMain[0][0], "alpha2", "alpha words renewed"}}));
  ASSERT_EQ(f_.Run({"/s", "mergeonly", "DB/source01"}).status, 100);
  EXPECT_EQ(bldtest::DatabaseFieldTexts(f_ / "DB", "title"), (std::vector<std::string>{"beta", "gamma", "alpha2"}));
  EXPECT_EQ(bldtest::QueryTitles(f_ / "DB", "renewed"), (std::vector<std::string>{"alpha2"}));
}

// A size file of this edition with a zero total.
void WriteSizeFile(const std::string& path) {
  SYSTEMTIME date{};
  date.wYear = 2026;
  date.wMonth = 1;
  date.wDay = 1;
  BYTE header[lwdbbld::kSizeHeaderBytes];
  lwdbbld::MakeSourceFileHeader(date, header);
  WriteFile(path, std::string(reinterpret_cast<const char*>(header), sizeof header) + std::string(8, '\0'));
}

TEST_F(Merge, MergeListAddsADifferenceDatabaseAndCopiesItsSource) {
  REQUIRE_ENGINE_DATA();
  BuildMain("DB");
  WriteSizeFile(f_ / "DB/source.siz");
  fs::create_directories(f_ / "Diff");
  WriteFile(f_ / "Diff/source05", bldtest::SourceText(kMore));
  ASSERT_EQ(f_.Run({"/s", "mbuildonly", "Diff/source05"}).status, 100);
  WriteSizeFile(f_ / "Diff/source.siz");
  WriteFile(f_ / "list", "DB\n" + (f_ / "Diff") + "\n");
  auto run = f_.Run({"/b", "/s", "merge", "list"});
  ASSERT_EQ(run.status, 100) << run.err << Reports();
  EXPECT_EQ(Sorted(bldtest::DatabaseFieldTexts(f_ / "DB", "title")),
            (std::vector<std::string>{"alpha", "beta", "delta", "gamma"}));
  EXPECT_EQ(ReadFile(f_ / "DB/source05"), ReadFile(f_ / "Diff/source05"));
  EXPECT_EQ(bldtest::QueryTitles(f_ / "DB", "four"), (std::vector<std::string>{"delta"}));
}

TEST_F(Merge, AFailedAdditionLeavesTheTargetAndNoWorkCopy) {
  REQUIRE_ENGINE_DATA();
  BuildMain("DB");
  WriteSizeFile(f_ / "DB/source.siz");
  // A difference folder with its source and size file but no database.
  fs::create_directories(f_ / "Diff");
  WriteFile(f_ / "Diff/source05", bldtest::SourceText(kMore));
  WriteSizeFile(f_ / "Diff/source.siz");
  WriteFile(f_ / "list", "DB\n" + (f_ / "Diff") + "\n");
  auto run = f_.Run({"/s", "merge", "list"});
  EXPECT_EQ(run.status, 255) << run.err << Reports();
  EXPECT_EQ(Sorted(bldtest::DatabaseFieldTexts(f_ / "DB", "title")), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_FALSE(fs::exists(f_ / "DB/source05"));
  EXPECT_FALSE(fs::exists(f_ / "DB.bak/source.oft"));
}

}  // namespace
