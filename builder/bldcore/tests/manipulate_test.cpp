// The manipulation file: section and item lines, hexadecimal and enciphered fields, deletion by
// number over a small database, and the runs refused before anything is touched.
#include "lwdbbld/manipulate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "lwdbbld/maintain.h"
#include "lwdbbld/sizefiles.h"
#include "fixture.h"
#include "maintdb.h"
#include "pel/testing.h"
#include "sundries32/sundries32.h"

using namespace lwdbbld;

namespace {

using bldtest::EncipheredHex;

TEST(ManipulationFile, SectionLines) {
  // The keyword is compared without regard to case and must match whole, so a trailing space makes
  // "add " unknown. Parts after the colons become the arguments, a third one is dropped, and an
  // unknown keyword still fills them.
  struct Case {
    const char* line;
    int section;
    const char *argument1, *argument2;
  } cases[] = {
      {"add", kSectionAdd, "", ""},
      {"UPDATE", kSectionUpdate, "", ""},
      {"delete", kSectionDelete, "", ""},
      {"Delete:ID", kSectionDelete, "ID", ""},
      {"delete:field:title:ignored", kSectionDelete, "field", "title"},
      {"delete::title", kSectionDelete, "", "title"},
      {"remove:field", kSectionNone, "field", ""},
      {"add ", kSectionNone, "", ""},
  };
  for (const Case& c : cases) {
    // Both arguments start as "x", so an empty result proves that the parser cleared them and did
    // not just leave them alone.
    std::string a1 = "x", a2 = "x";
    EXPECT_EQ(ParseManipulationSection(c.line, &a1, &a2), c.section) << c.line;
    EXPECT_EQ(a1, c.argument1) << c.line;
    EXPECT_EQ(a2, c.argument2) << c.line;
  }
}

TEST(ManipulationFile, ItemFields) {
  SourceEntry e;
  // Fields are parted by tabs. The empty ones, "stray" without a slash and the unknown letter in
  // "/q1" are passed over, so FALSE is still found behind a doubled tab.
  ParseSourceItem("file:///d/a b/x.txt\t\tFALSE\t/uadmin/x\t\t/p\tstray\t/q1", &e);
  EXPECT_EQ(e.path, "file:///d/a b/x.txt");
  EXPECT_EQ(e.subfolders, 0);
  EXPECT_EQ(e.user, "admin/x");  // a slash inside a value is a character
  EXPECT_EQ(e.password, "");
  EXPECT_TRUE(e.data.empty());

  // The same entry is used again and again here, as a caller might do. Both /d and /D carry
  // hexadecimal bytes.
  ParseSourceItem("http://h/\tTRUE\t/d0a0B\t/D41", &e);
  EXPECT_EQ(e.subfolders, 1);
  EXPECT_EQ(e.data, (std::vector<BYTE>{0x41}));  // the later field replaces the earlier

  ParseSourceItem("http://h/", &e);
  EXPECT_EQ(e.subfolders, 1);
  // Small /u and /p carry plain text, capital /U and /P the enciphered form in hexadecimal. The
  // flag is read without regard to case.
  ParseSourceItem("http://h/\tfalse\t/U" + EncipheredHex("operator") + "\t/P" + EncipheredHex("a longer secret"), &e);
  EXPECT_EQ(e.subfolders, 0);
  EXPECT_EQ(e.user, "operator");
  EXPECT_EQ(e.password, "a longer secret");
  // An empty enciphered field leaves the value unset.
  ParseSourceItem("http://h/\tT\t/uname\t/U", &e);
  EXPECT_EQ(e.user, "name");
}

TEST(ManipulationFile, HexDigits) {
  EXPECT_EQ(DecodeItemHex("0a0B"), (std::vector<BYTE>{0x0A, 0x0B}));
  // A pair that is not hexadecimal gives a zero byte. Of the three characters "zz" makes one byte,
  // the single "1" is dropped and a zero byte takes its place, so two bytes come out.
  EXPECT_EQ(DecodeItemHex("zz1"), (std::vector<BYTE>{0x00, 0x00}));  // odd: the digit dropped, one more zero
  EXPECT_EQ(DecodeItemHex("f"), (std::vector<BYTE>{0x00}));
  EXPECT_TRUE(DecodeItemHex("").empty());
}

// Three documents numbered 0 to 2 with sizes 1, 20 and 300, so the total shows which one was
// deleted. The collector is swapped in before Make and put back afterwards.
class DeleteById : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = orvane::SetFieldElementCollector(&collector_);
    maintdb::Make(db_, &terms_, {{"a", 1, 1}, {"b", 20, 1}, {"c", 300, 1}});
  }
  void TearDown() override { orvane::SetFieldElementCollector(previous_); }
  pel::testing::ScratchDir dir_{"byid"};
  std::string db_ = dir_ / "db";
  maintdb::TermUniverseSupport terms_;
  orvane::PrivateDBPolicy policy_{nullptr, nullptr, &terms_};
  maintdb::WordCollector collector_;
  orvane::FieldElementCollector* previous_ = nullptr;
};

TEST_F(DeleteById, TheNumberedDocumentGoesWithItsSize) {
  std::unique_ptr<orvane::DatabaseCorpus> corpus(policy_.OpenCorpus(db_.c_str(), 1));
  SetTotalSourceSize(1000);
  // The number is read from the front of the text: a plus sign is accepted and what follows the
  // digits is ignored. Document 2 has size 300, so 1000 becomes 700.
  EXPECT_EQ(DeleteDocumentById(corpus.get(), "+2xyz"), 1);
  EXPECT_EQ(TotalSourceSize(), 700u);
  EXPECT_FALSE(corpus->IsDocumentValid(2));
  EXPECT_TRUE(corpus->IsDocumentValid(0));
  // Gone, out of range, negative, too large; a text without digits names document 0.
  for (const char* text : {"2", "99", "-1", "99999999999"}) EXPECT_EQ(DeleteDocumentById(corpus.get(), text), 0) << text;
  EXPECT_EQ(TotalSourceSize(), 700u);
  // This reads as 0 and therefore deletes document 0, whose size of 1 brings the total to 699.
  EXPECT_EQ(DeleteDocumentById(corpus.get(), "x"), 1);
  EXPECT_FALSE(corpus->IsDocumentValid(0));
  EXPECT_EQ(TotalSourceSize(), 699u);
}

TEST(ManipulationRun, RefusedBeforeAnythingIsTouched) {
  pel::testing::ScratchDir dir("manip");
  RunState& run = lwdbbld::Run();
  run.silent.store(1);
  run.noBackup.store(1);
  // The results tell the causes apart: -3 for a manipulation file that cannot be found, -4 for a
  // first line that names no usable folder, and -1 for a folder without a size file.
  EXPECT_EQ(RunManipulation(run, 5, dir / "missing.txt"), -3);
  pel::testing::WriteFile(dir / "empty.txt", "\nadd\n");
  EXPECT_EQ(RunManipulation(run, 5, dir / "empty.txt"), -4);
  // A folder holding a quote would split the command list's word.
  const std::string quoted = dir / "a\"b";
  ASSERT_EQ(::mkdir(quoted.c_str(), 0700), 0);
  // With a size file in place the run cannot stop for the lack of one, so the -4 comes from the
  // quote. The file is still empty afterwards, which shows that the run did not write to it.
  pel::testing::WriteFile(quoted + "/source.siz", "");
  pel::testing::WriteFile(dir / "quote.txt", quoted + "/\ndelete:id\n\t0\n");
  EXPECT_EQ(RunManipulation(run, 5, dir / "quote.txt"), -4);
  EXPECT_EQ(pel::testing::ReadFile(quoted + "/source.siz"), "");
  pel::testing::WriteFile(dir / "nofolder.txt", dir / "nowhere" + "\n");
  EXPECT_EQ(RunManipulation(run, 5, dir / "nofolder.txt"), -4);
  // No size file.
  pel::testing::WriteFile(dir / "nosize.txt", dir.path() + "/\n");
  EXPECT_EQ(RunManipulation(run, 5, dir / "nosize.txt"), -1);
}

}  // namespace

namespace {

TEST(ManipulationRun, LineOneAloneLeavesNoSourceAndACommandListWithoutBuilds) {
  pel::testing::ScratchDir dir("manipone");
  const std::string db = dir / "db";
  ASSERT_EQ(::mkdir(db.c_str(), 0700), 0);
  // The total is set only to get it into the size file and then cleared. The 1234 found after the
  // run can therefore only have come from that file.
  SetTotalSourceSize(1234);
  HANDLE size = CreateSizeFile(db + "/source.siz");
  ASSERT_NE(size, INVALID_HANDLE_VALUE);
  ASSERT_EQ(WriteSizeFile(size), 1);
  // Closed before the run, which opens the same file itself.
  CloseHandle(size);
  SetTotalSourceSize(0);
  RunState& run = lwdbbld::Run();
  run.silent.store(1);
  run.noBackup.store(1);
  run.commandListPath = dir / "Source.lst";
  // Line one names the folder. The unknown section and its item are ignored without an error, so
  // the run ends with 0 and has nothing to build or merge.
  pel::testing::WriteFile(dir / "m.txt", db + "/\n\nunknown:section\n\tignored item\n");
  EXPECT_EQ(RunManipulation(run, 5, dir / "m.txt"), 0);
  // The total came back from the size file and went out again unchanged.
  EXPECT_EQ(TotalSourceSize(), 1234u);
  // The list is read as text because the run only writes the commands; neither a build nor a merge
  // may be among them.
  const std::string list = pel::testing::ReadFile(dir / "Source.lst");
  EXPECT_EQ(list.find("buildonly"), std::string::npos) << list;
  EXPECT_EQ(list.find("mergeonly"), std::string::npos) << list;
  // No empty generated source is left behind.
  for (const auto& e : std::filesystem::directory_iterator(db))
    EXPECT_EQ(e.path().filename().string(), "source.siz");
}

}  // namespace
