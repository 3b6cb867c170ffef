#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "ovkit/osfile.h"
#include "pagefile/pagefile.h"
#include "pel/testing.h"

using namespace orvane;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

void MakeFiles(const ScratchDir& dir, const std::string& prefix, int from, int to, const char* format) {
  for (int i = from; i <= to; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, format, i);
    WriteFile(dir / (prefix + name), "");
  }
}

}  // namespace

TEST(PageFile, NumberBeforeTheExtension) {
  struct Case {
    const char* name;
    int32_t page, start, width;
  } cases[] = {
      {"data/post0001.pag", 1, 9, 4},
      {"data/post7.pag", 7, 9, 1},
      {"data/post.pag", 0, 9, 0},
      {"post12", 12, 4, 2},
      {"v1.2/post3", 3, 9, 1},  // a dot of the directory is no extension
      {"idx/.pag", 0, 4, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t start = -1, width = -1;
    EXPECT_EQ(PageFile::ParseNumberedName(c.name, &start, &width), c.page) << c.name;
    EXPECT_EQ(start, c.start) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
  }
}

TEST(PageFile, NamesOfOtherPagesKeepTheSeriesForm) {
  ScratchDir dir;
  std::string data = dir.path() + "/";
  MakeFiles(dir, "post", 1, 12, "%04d.pag");
  PageFile padded((data + "post0001.pag").c_str(), nullptr, nullptr);
  EXPECT_EQ(padded.Page(), 1);
  EXPECT_EQ(padded.PageCount(), 12);
  ASSERT_EQ(padded.SetPage(12), 1);
  EXPECT_EQ(padded.MakeName(), data + "post0012.pag");

  ScratchDir plainDir;
  MakeFiles(plainDir, "post", 1, 12, "%d.pag");
  std::string plain = plainDir.path() + "/";
  PageFile seven((plain + "post7.pag").c_str(), nullptr, nullptr);
  EXPECT_EQ(seven.Page(), 7);
  EXPECT_EQ(seven.MakeName(), plain + "post7.pag");
  ASSERT_EQ(seven.SetPage(12), 1);
  EXPECT_EQ(seven.MakeName(), plain + "post12.pag");

  // A name without a number names page 0 of the same series.
  PageFile bare((plain + "post.pag").c_str(), nullptr, nullptr);
  EXPECT_EQ(bare.Page(), 0);
  ASSERT_EQ(bare.SetPage(3), 1);
  EXPECT_EQ(bare.MakeName(), plain + "post3.pag");
}

TEST(PageFile, CountsTheSeriesInItsFolder) {
  ScratchDir dir;
  MakeFiles(dir, "post", 1, 3, "%d.pag");
  WriteFile(dir / "notes.txt", "");
  WriteFile(dir / "post.pag", "");   // nothing between base name and extension
  WriteFile(dir / "other1.pag", "");
  PageFile pages((dir.path() + "/post1.pag").c_str(), nullptr, nullptr);
  EXPECT_EQ(pages.PageCount(), 3);
  EXPECT_EQ(pages.SetPage(3), 1);
  EXPECT_EQ(pages.SetPage(4), 0);
  EXPECT_EQ(pages.SetPage(0), 0);
  EXPECT_EQ(pages.Page(), 3);
}

TEST(PageFile, RootAndSubdirectoryGoBeforeTheName) {
  ScratchDir root;
  std::string idx = root.path() + "/idx";
  ASSERT_EQ(mkdir(idx.c_str(), 0700), 0);
  WriteFile(idx + "/post1.pag", "");
  WriteFile(idx + "/post2.pag", "");
  PageFile pages("post1.pag", "idx", (root.path() + "/").c_str());
  EXPECT_EQ(pages.PageCount(), 2);
  EXPECT_EQ(pages.MakeName(), root.path() + "/idx/post1.pag");

  PageFile relative("post1.pag", "idx", nullptr);
  EXPECT_STREQ(relative.MakeName(), "idx/post1.pag");
}

TEST(PageFile, MissingFolderHasNoPages) {
  PageFile pages("/nonexistent-folder-of-pages/post1.pag", nullptr, nullptr);
  EXPECT_EQ(pages.PageCount(), 0);
  EXPECT_EQ(pages.SetPage(1), 0);
}

TEST(PageFile, NamesThatDoNotFitRaise) {
  std::string longName(1100, 'a');
  longName += "1.pag";
  EXPECT_THROW(PageFile(longName.c_str(), nullptr, nullptr), FileException);
  std::string nearly(1000, 'a');
  PageFile pages((nearly + "1.pag").c_str(), "sub", nullptr);  // 1009 bytes with the subdirectory
  std::string root(30, 'r');
  PageFile rooted((nearly + "1.pag").c_str(), "sub", root.c_str());
  EXPECT_NO_THROW(pages.MakeName());
  EXPECT_THROW(rooted.MakeName(), FileException);
}
