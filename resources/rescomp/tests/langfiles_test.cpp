// The language-specification and lexicon writers against files worked out by hand, and
// their refusals of broken sources.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "clxfixture.h"
#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"
#include "rescompruns.h"

using pel::testing::ScratchDir;
using rescompruns::Rescomp;
using rescompruns::Words;

namespace {

// What follows the store header.
std::string Image(const std::string& path) { return pel::testing::ReadFile(path).substr(clxfixture::kImageStart); }

void LanguageId(const std::string& lng, uint32_t id[4]) {
  orvane::OSFile f(lng.c_str(), 0, 0);
  orvane::BackingStore store(&f);
  const uint32_t words[4] = {store.creationStamp.w0, store.creationStamp.w1, store.creationStamp.w2,
                             store.creationStamp.w3};
  std::memcpy(id, words, sizeof words);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(RescompLanguage, WritesTheFileWorkedOutByHand) {
  const char* source =
      "# two categories, one class, one rule\n"
      "category noun 17\ncategory verb 34\ndefault verb\nclass N\nend-class N\ncharclass v ae\n"
      "rule suffix s\n  pattern 0 0\n  look noun as noun\nstates 1\ngo 0 N 0 0\nprogram 0\n";
  for (bool swapped : {false, true}) {
    ScratchDir dir;
    pel::testing::WriteFile(dir / "t.lngsrc", source);
    std::vector<std::string> args = {"lng", "--source", dir / "t.lngsrc", "--out", dir / "t.lng"};
    if (swapped) args.push_back("--swap");
    ASSERT_EQ(Rescomp(args), 0);
    const std::string expected =
        Words({0x4C4E4702,
               // categories, default, end class, byte, classes, lists, character classes, rules,
               // rule categories, rule strings, count, states, list values, rule text, program, names
               2, 1, 0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 6, 1, 12,
               17, 34,       // category values
               0, 5, 10,     // names: noun, verb, N
               0, 0, 0, 0x22,  // class v: a (97) and e (101), bits 1 and 5 of word 3
               1, 1, 0,      // the rule: one pattern, one category, affix at 0
               3,            // its pattern
               0,            // look up noun, write noun
               0, 0,         // state 0, class N: state 0, program word 0
               0},
              swapped) +
        std::string("\x01\x01s\x00\x00\x00", 6) + std::string("noun\0verb\0N\0", 12);
    EXPECT_EQ(Image(dir / "t.lng"), expected) << (swapped ? "swapped" : "native");
  }
}

TEST(RescompLexicon, WritesTheFilesWorkedOutByHand) {
  struct Case {
    const char* what;
    const char* source;
    std::vector<std::string> flags;
    bool v0, swapped;
  } cases[] = {
      {"version 1", clxfixture::kSourceV1, {}, false, false},
      {"version 0", clxfixture::kSourceV0, {"--version", "0"}, true, false},
      {"other byte order", clxfixture::kSourceV1, {"--swap"}, false, true},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    pel::testing::WriteFile(dir / "t.lngsrc", clxfixture::kLanguageSource);
    pel::testing::WriteFile(dir / "t.clxsrc", c.source);
    ASSERT_EQ(Rescomp({"lng", "--source", dir / "t.lngsrc", "--out", dir / "t.lng"}), 0);
    std::vector<std::string> args = {"clx", "--lng", dir / "t.lng", "--source", dir / "t.clxsrc", "--out",
                                     dir / "t.clx"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    ASSERT_EQ(Rescomp(args), 0) << c.what;
    uint32_t id[4];
    LanguageId(dir / "t.lng", id);
    const clxfixture::Image expected = c.v0 ? clxfixture::V0(id) : clxfixture::V1(id);
    EXPECT_EQ(Image(dir / "t.clx"), expected.Bytes(c.swapped)) << c.what;
  }
}

TEST(RescompLexicon, RefusesBrokenSources) {
  struct Case {
    const char* what;
    const char* language;
    const char* words;
    std::vector<std::string> flags;
  } cases[] = {
      {"unknown category", clxfixture::kLanguageSource, "cat\tanimal\n", {}},
      {"no category", clxfixture::kLanguageSource, "cat\n", {}},
      {"an unknown flag", clxfixture::kLanguageSource, "cat\tnoun\tcat\t+\n", {}},
      {"a value too large", clxfixture::kLanguageSource, "cat\tnoun\t#4294967296\n", {}},
      {"layers in version 0", clxfixture::kLanguageSource, "cat\tnoun\nlayer\ndog\tnoun\n", {"--version", "0"}},
      {"an unknown language line", "category noun 1\nfrobnicate\n", "cat\tnoun\n", {}},
      {"a pattern outside a rule", "category noun 1\npattern 0 0\n", "cat\tnoun\n", {}},
      {"an unknown operation", "category noun 1\nrule suffix s\npattern 0 0 twist\n", "cat\tnoun\n", {}},
      {"an unknown character class", "category noun 1\nrule suffix s\npattern 1 0 copy@v\n", "cat\tnoun\n", {}},
      {"no categories", "class N\n", "cat\tnoun\n", {}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    pel::testing::WriteFile(dir / "t.lngsrc", c.language);
    pel::testing::WriteFile(dir / "t.clxsrc", c.words);
    const int lng = Rescomp({"lng", "--source", dir / "t.lngsrc", "--out", dir / "t.lng"});
    std::vector<std::string> args = {"clx", "--lng", dir / "t.lng", "--source", dir / "t.clxsrc", "--out",
                                     dir / "t.clx"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    if (lng == 0) EXPECT_EQ(Rescomp(args), 1) << c.what;
    else EXPECT_EQ(lng, 1) << c.what;
    EXPECT_FALSE(Exists(dir / "t.clx")) << c.what;
  }
}

// Unchanged sources compile to the same bytes at any time, in any folder: a database that
// recorded a file's stamp keeps accepting a rebuilt one. Changed content changes the stamp.
TEST(RescompOutput, SameSourcesGiveTheSameFiles) {
  ScratchDir a, b;
  auto compile = [](const ScratchDir& dir, const char* words) {
    pel::testing::WriteFile(dir / "t.lngsrc", clxfixture::kLanguageSource);
    pel::testing::WriteFile(dir / "t.clxsrc", words);
    EXPECT_EQ(Rescomp({"lng", "--source", dir / "t.lngsrc", "--out", dir / "t.lng"}), 0);
    EXPECT_EQ(Rescomp({"clx", "--lng", dir / "t.lng", "--source", dir / "t.clxsrc", "--out", dir / "t.clx"}), 0);
  };
  compile(a, clxfixture::kSourceV1);
  sleep(1);  // a clock-made stamp or time would differ now
  setenv("TZ", "Pacific/Kiritimati", 1);
  compile(b, clxfixture::kSourceV1);
  unsetenv("TZ");
  for (const char* name : {"t.lng", "t.clx"})
    EXPECT_EQ(pel::testing::ReadFile(a / name), pel::testing::ReadFile(b / name)) << name;

  // The header names the final file, not the temporary one it was written as.
  orvane::OSFile f((a / "t.clx").c_str(), 0, 0);
  orvane::BackingStore store(&f);
  EXPECT_EQ(std::string(store.baseName, strnlen(store.baseName, 8)), "t");
  EXPECT_EQ(std::string(store.extension, strnlen(store.extension, 8)), "clx");

  ScratchDir c;
  compile(c, "other\tnoun\n");
  uint32_t before[4], after[4];
  LanguageId(a / "t.lng", before);
  LanguageId(c / "t.lng", after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  orvane::OSFile g((c / "t.clx").c_str(), 0, 0);
  orvane::BackingStore other(&g);
  EXPECT_NE(other.creationStamp, store.creationStamp);
}
