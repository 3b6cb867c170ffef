// englex over small word lists of the Debian formats, with the production en.lng: which words
// stay bases, which take a base as their normal form (by a rule or an exception list), and the
// stop words split as the scanners split them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pel/testing.h"

namespace {

using pel::testing::ScratchDir;
using pel::testing::WriteFile;

// The lines of the written source, without its comment.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') lines.insert(l);
  return lines;
}

class Englex : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "words",
              "potato\npotatoes\nstudy\nstudies\nstop\nstopped\nnew\nnews\nnumb\nnumber\ncat\ncat's\nCats\n"
              "good\nbetter\nwon\nlet\nrunning\nrun\nworker\nwork\nbig\nbigger\nencode\nencoding\ndetect\n"
              "detector\nbuff\nbuffer\ndynamic\ndynamically\nhard\nhardly\n");
    std::filesystem::create_directory(dir_ / "wn");
    // WordNet's index lines start with the lemma; lines starting with a blank are its licence.
    WriteFile(dir_ / "wn/index.noun", "  1 licence text\npotato n 1\nstudy n 1\nnews n 1\nnumber n 1\ncat n 1\n"
                                      "child n 1\nwork n 1\nworker n 1\nfound n 1\n");
    WriteFile(dir_ / "wn/index.verb", "study v 1\nstop v 1\nrun v 1\nfind v 1\nwork v 1\nencode v 1\n"
                                      "detect v 1\nbuff v 1\n");
    WriteFile(dir_ / "wn/index.adj", "new a 1\nnumb a 1\ngood a 1\nbig a 1\ndynamic a 1\nhard a 1\n");
    WriteFile(dir_ / "wn/index.adv", "well r 1\ndynamically r 1\nhardly r 1\n");
    // Synsets: a pointer names its target by the byte offset of the target's line. "detector"
    // comes from "detect" in its one sense, "buffer" from "buff" in one of its two, the adverb
    // "dynamically" from "dynamic", "hardly" from nothing.
    const std::string verbs = "00000000 00 v 01 detect 0 000 | notice\n";
    const std::string buff = "00000000 00 v 01 buff 0 000 | polish\n";
    const std::string adjs = "00000000 00 a 01 dynamic 0 000 | moving\n";
    auto at = [](size_t offset) {
      char b[9];
      std::snprintf(b, sizeof b, "%08zu", offset);
      return std::string(b);
    };
    WriteFile(dir_ / "wn/data.verb", verbs + buff);
    WriteFile(dir_ / "wn/data.adj", adjs);
    WriteFile(dir_ / "wn/data.noun", "  1 licence text\n00000100 06 n 01 detector 0 001 + " + at(0) +
                                         " v 0101 | a device\n00000200 06 n 01 buffer 0 001 + " + at(verbs.size()) +
                                         " v 0101 | a polisher\n00000300 06 n 01 buffer 0 000 | memory\n");
    WriteFile(dir_ / "wn/data.adv", "00000100 02 r 01 dynamically 0 001 \\ " + at(0) +
                                        " a 0101 | in a dynamic way\n00000200 02 r 01 hardly 0 000 | almost not\n");
    WriteFile(dir_ / "wn/noun.exc", "children child\nfound_out find_out\n");
    WriteFile(dir_ / "wn/verb.exc", "ran run\nfound find\n");
    WriteFile(dir_ / "wn/adj.exc", "better good well\nbigger big\n");
    WriteFile(dir_ / "wn/adv.exc", "better well\n");
    WriteFile(dir_ / "stop.pm", "our @EXPORT = qw( getStopWords );\nsub _stopwords {\n  return qw(\n"
                                "  the of isn't won't let's\n  );\n}\n");
  }
  pel::testing::ProgramRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), pel::testing::BinPath("englex"));
    return pel::testing::RunCaptured(args, dir_.path());
  }
  ScratchDir dir_;
};

}  // namespace

TEST_F(Englex, BasesIrregularFormsAndStopWords) {
  const auto r = Run({"--lng", pel::testing::BinPath("en.lng"), "--words", dir_ / "words", "--wordnet",
                         dir_ / "wn", "--stopwords", dir_ / "stop.pm", "--out", dir_ / "out"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(pel::testing::ReadFile(dir_ / "out"));
  const std::set<std::string> expected = {
      // Bases, and words whose reduction WordNet does not confirm: "news" is not the plural of
      // the adjective "new", "number" a noun of its own, "worker" not more "work".
      "potato\tWORD503", "study\tWORD503", "stop\tWORD503", "new\tWORD503", "news\tWORD503", "numb\tWORD503",
      "number\tWORD503", "cat\tWORD503", "good\tWORD503", "won\tWORD503", "let\tWORD503", "run\tWORD503",
      "work\tWORD503", "worker\tWORD503", "big\tWORD503", "child\tWORD503", "encode\tWORD503", "detect\tWORD503",
      "buff\tWORD503", "dynamic\tWORD503", "hard\tWORD503",
      // Forms the rules join to their base read as the base, so that their own forms do too
      // ("encodings" through "encoding"); "buffer" is no "buff" in most of its senses, nor
      // "hardly" "hard".
      "potatoes\tWORD503\tpotato", "studies\tWORD503\tstudy", "stopped\tWORD503\tstop", "cats\tWORD503\tcat",
      "running\tWORD503\trun", "encoding\tWORD503\tencode", "detector\tWORD503\tdetect",
      "dynamically\tWORD503\tdynamic", "buffer\tWORD503", "hardly\tWORD503",
      // Irregular forms; "found" is a lemma of its own and stays unlisted as a form.
      "children\tWORD503\tchild", "better\tWORD503\tgood", "ran\tWORD503\trun", "bigger\tWORD503\tbig",
      // Stop words, split at the apostrophe: "isn" is no word of the list, "won" and "let" are.
      "the\tSTOP", "of\tSTOP", "isn\tSTOP", "t\tSTOP", "s\tSTOP",
      // The mark that joins an identifier's words, for a language with the category.
      "_\tJOIN"};
  EXPECT_EQ(lines, expected);
}

TEST_F(Englex, WithoutWordNetEveryWordIsABase) {
  const auto r = Run({"--lng", pel::testing::BinPath("en.lng"), "--words", dir_ / "words", "--out", dir_ / "out"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(pel::testing::ReadFile(dir_ / "out"));
  EXPECT_EQ(lines.count("potatoes\tWORD503"), 1u);
  EXPECT_EQ(lines.count("cats\tWORD503"), 1u);
  EXPECT_EQ(lines.count("the\tSTOP"), 0u);
}

TEST_F(Englex, RefusesMissingListsAndUnknownOptions) {
  const std::string lng = pel::testing::BinPath("en.lng");
  EXPECT_EQ(Run({"--lng", lng, "--words", dir_ / "none", "--out", dir_ / "out"}).code, 1);
  EXPECT_EQ(Run({"--lng", lng, "--words", dir_ / "words", "--wordnet", dir_ / "none", "--out", dir_ / "out"}).code, 1);
  EXPECT_EQ(Run({"--lng", lng, "--words", dir_ / "words", "--stopwords", dir_ / "none", "--out", dir_ / "out"}).code,
            1);
  EXPECT_EQ(Run({"--lng", lng, "--words", dir_ / "words", "--frobnicate", "x", "--out", dir_ / "out"}).code, 2);
  EXPECT_EQ(Run({"--words", dir_ / "words"}).code, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out"));
}
