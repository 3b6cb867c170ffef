// The text of damaged LibreOffice Impress decks (tests/data/damage.py: one record type, length
// or persist offset changed, or the file cut short). A conversion may fail with its error; when
// it answers success its words are words of LibreOffice's own reading of the intact deck
// (deckN.soffice.txt), none more often than there, and at least half of them; for the deck of
// clamav-testfiles catppt's reading of the intact file is the reference. catppt's count on each
// copy stands beside ours (it reads only the slide lists' text, which LibreOffice does not use).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "win32/codepage.h"

namespace {

std::map<std::string, int> Counts(const std::string& text, size_t* total) {
  std::map<std::string, int> out;
  std::istringstream in(text);
  *total = 0;
  for (std::string w; in >> w; ++*total) ++out[w];
  return out;
}

TEST(SlideDamage, NoSilentGarbageOrDoubles) {
  pel::testing::ScratchDir dir("damage");
  const bool catppt = access("/usr/bin/catppt", X_OK) == 0;
  std::printf("%-38s %-6s %5s %6s %s\n", "copy", "result", "ours", "catppt", "problem");
  int copies = 0, refused = 0;
  // The presentation of clamav-testfiles, read by catppt when intact (its text is in the slide list).
  const std::string clam = "/usr/share/clamav-testfiles/clam.ppt";
  ASSERT_EQ(access(clam.c_str(), R_OK), 0) << "clamav-testfiles is missing (scripts/packages/docdamage.txt)";
  ASSERT_TRUE(catppt) << "catppt (catdoc) is missing";
  for (std::string deck : {"deck3", "deck120", "clam"}) {
    size_t referenceWords = 0;
    const bool ours = deck != "clam";
    const auto reference = Counts(
        ours ? pel::testing::ReadFile(pel::testing::DataPath(deck + ".soffice.txt"))
             : pel::testing::RunCaptured({"/usr/bin/catppt", "-d", "utf-8", clam}, dir.path()).out,
        &referenceWords);
    auto listing = pel::testing::RunCaptured(
        {"/usr/bin/python3", pel::testing::DataPath("damage.py"), dir / "copies",
         ours ? pel::testing::DataPath(deck + ".ppt.gz") : clam},
        dir.path());
    ASSERT_EQ(listing.code, 0) << listing.err;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
      const std::string file = line.substr(0, line.find(' ')), name = file.substr(file.rfind('/') + 1);
      const std::string out = dir / "out.txt";
      std::remove(out.c_str());
      auto run = pel::testing::RunCaptured({pel::testing::BinPath("slideconv-cli"), "--to", "text", file, out}, dir.path());
      ASSERT_TRUE(run.code == 0 || run.code == 1) << name << ": " << run.err;  // no crash, no hang
      ++copies;
      size_t peerWords = 0;
      if (catppt) Counts(pel::testing::RunCaptured({"/usr/bin/catppt", "-d", "utf-8", file}, dir.path()).out, &peerWords);
      if (run.code != 0) {
        ++refused;
        std::printf("%-38s %-6s %5s %6zu\n", name.c_str(), "error", "-", peerWords);
        continue;
      }
      size_t words = 0;
      const auto got = Counts(pel::cp932::ToUtf8Lossy(pel::testing::ReadFile(out)), &words);
      std::string problem;
      for (const auto& [w, n] : got) {
        auto it = reference.find(w);
        if (it == reference.end()) problem = "a word LibreOffice does not read: " + w;
        else if (n > it->second) problem = "more often than LibreOffice reads it: " + w;
      }
      if (2 * words < referenceWords) problem = "success with too little text";
      std::printf("%-38s %-6s %5zu %6zu %s\n", name.c_str(), "done", words, peerWords, problem.c_str());
      EXPECT_EQ(problem, "") << name;
    }
  }
  EXPECT_GT(copies, 60);
  std::printf("%d damaged copies, %d refused with an error\n", copies, refused);
}

}  // namespace
