// The compiler refuses broken sources with a message and leaves no dictionary behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pel/testing.h"

using pel::testing::ScratchDir;

namespace {

const char* kWord = "語,0,0,100,名詞,一般,*,*,*,*,語,ゴ,ゴ\n";

int Compile(const ScratchDir& dir, const std::string& csv, const std::string& matrix, const std::string& map) {
  pel::testing::RunProgram({"mkdir", "-p", dir / "src"});
  pel::testing::WriteFile(dir / "src/words.csv", csv);
  if (!matrix.empty()) pel::testing::WriteFile(dir / "src/matrix.def", matrix);
  pel::testing::WriteFile(dir / "map.txt", map);
  return pel::testing::RunProgram({pel::testing::BinPath("rescomp"), "dic", "--source", dir / "src", "--map",
                                   dir / "map.txt", "--out", dir / "out.dic", "--charset", "CP932"});
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(Rescomp, RefusesBrokenSources) {
  const std::string map = pel::testing::ReadFile(RESCOMP_MAP_FILE);
  struct Case {
    const char* what;
    std::string csv, matrix, map;
  } cases[] = {
      {"no matrix", kWord, "", map},
      {"context id outside the matrix", "語,3,0,100,名詞,一般\n", "1 1\n0 0 0\n", map},
      {"bad word line", "語,x,0,100,名詞\n", "1 1\n0 0 0\n", map},
      {"no code for the word", "語,0,0,100,未知\n", "1 1\n0 0 0\n", map},
      {"code given two classes", kWord, "1 1\n0 0 0\n", "2 2 auto 名詞\n2 3 auto 動詞\n"},
      {"code outside 1-490", kWord, "1 1\n0 0 0\n", "491 2 auto 名詞\n"},
      {"range without by=", kWord, "1 1\n0 0 0\n", "10-20 2 auto 名詞\n"},
      {"range used up", "語,0,0,100,名詞,一般\n語,0,0,100,名詞,固有名詞\n", "1 1\n0 0 0\n",
       "10-10 2 auto 名詞 by=pos2\n"},
      {"ending codes used up", "書く,0,0,100,動詞,自立,*,*,五段・カ行イ音便,基本形,書く\n書か,0,0,100,動詞,自立,*,*,五段・カ行イ音便,未然形,書く\n",
       "1 1\n0 0 0\n", "100 2 auto 動詞\nstem 60 67 1 140-140 動詞\n"},
      {"bad stem line", kWord, "1 1\n0 0 0\n", "2 2 auto 名詞\nstem 60 67 0 140-150 動詞\n"},
      {"like code among the analyser's", kWord, "1 1\n0 0 0\n", "2 2 auto 名詞\nlike 495 2 名詞\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    EXPECT_EQ(Compile(dir, c.csv, c.matrix, c.map), 1) << c.what;
    EXPECT_FALSE(Exists(dir / "out.dic")) << c.what;
  }
  ScratchDir dir;
  EXPECT_EQ(Compile(dir, kWord, "1 1\n0 0 0\n", map), 0);
  EXPECT_TRUE(Exists(dir / "out.dic"));
  EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("rescomp"), "lng"}), 2);
}
