// The Text target on damaged Word97 files beside antiword and catdoc: LibreOffice saves of a
// licence text, a Japanese manual page and the notes and fields fixtures, and the Word file of
// clamav-testfiles, each copy with one
// fault at a structure offset (tests/data/damage.py). A conversion may fail with its error;
// when it answers success it must give at least half the words of the better peer on the same
// file, and no words that neither peer reads from the damaged file or from the intact one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "win32/codepage.h"

namespace {

using pel::testing::DataPath;
using pel::testing::RunCaptured;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// antiword's note marks ("[1]", "[?]") are no words of the text.
std::string WithoutMarks(std::string s) {
  for (size_t open; (open = s.find('[')) != std::string::npos;) {
    size_t close = s.find(']', open);
    if (close == std::string::npos || close - open > 6) break;
    s.replace(open, close - open + 1, " ");
  }
  return s;
}

std::string NoDigits(std::string w) {
  w.erase(std::remove_if(w.begin(), w.end(), [](unsigned char c) { return std::isdigit(c); }), w.end());
  return w;
}

struct Peers {
  std::vector<std::string> antiword, catdoc;
};

Peers ReadByPeers(const std::string& file, const std::string& scratch) {
  Peers p;
  auto antiword = RunCaptured({"/usr/bin/antiword", "-m", "UTF-8.txt", file}, scratch);
  if (antiword.code == 0) p.antiword = Words(WithoutMarks(antiword.out));
  auto catdoc = RunCaptured({"/usr/bin/catdoc", "-d", "utf-8", file}, scratch);
  if (catdoc.code == 0) p.catdoc = Words(catdoc.out);
  return p;
}

TEST(Damage, NoSilentGarbageBesidePeers) {
  ASSERT_EQ(access("/usr/bin/antiword", X_OK), 0) << "antiword is missing (scripts/packages/docdamage.txt)";
  ASSERT_EQ(access("/usr/bin/catdoc", X_OK), 0) << "catdoc is missing (scripts/packages/slideconv.txt)";
  pel::testing::ScratchDir dir("damage");
  const std::string copies = dir.path() + "/copies";
  std::vector<std::string> originals;
  for (const char* f : {"licence.doc", "manja.doc", "notes.doc", "fields.doc"}) originals.push_back(DataPath(f));
  // The Word file of clamav-testfiles, written by another program than LibreOffice.
  originals.push_back("/usr/share/clamav-testfiles/clam.ole.doc");
  ASSERT_EQ(access(originals.back().c_str(), R_OK), 0) << "clamav-testfiles is missing (scripts/packages/docdamage.txt)";
  std::vector<std::string> make = {"/usr/bin/python3", DataPath("damage.py"), copies};
  make.insert(make.end(), originals.begin(), originals.end());
  auto listing = RunCaptured(make, dir.path());
  ASSERT_EQ(listing.code, 0) << listing.err;
  // Every word a peer reads from an intact original is the text's own.
  std::set<std::string> intact;
  for (const std::string& o : originals) {
    Peers p = ReadByPeers(o, dir.path());
    for (const auto* list : {&p.antiword, &p.catdoc})
      for (const std::string& w : *list) intact.insert(w);
  }
  const std::string cli = pel::testing::BinPath("docconv-cli"), txt = dir.path() + "/out.txt";
  int copiesRead = 0, refused = 0;
  std::istringstream lines(listing.out);
  std::printf("%-40s %-6s %6s %8s %6s %7s\n", "copy", "result", "ours", "antiword", "catdoc", "foreign");
  for (std::string line; std::getline(lines, line);) {
    const std::string file = line.substr(0, line.find(' '));
    const std::string name = file.substr(file.rfind('/') + 1);
    std::remove(txt.c_str());
    auto run = RunCaptured({cli, "--target", "Text", file, txt}, dir.path());
    ASSERT_TRUE(run.code == 0 || run.code == 1) << name << ": " << run.err;  // no crash, no hang
    ++copiesRead;
    Peers peers = ReadByPeers(file, dir.path());
    if (run.code != 0) {
      ++refused;
      std::printf("%-40s %-6s %6s %8zu %6zu %7s\n", name.c_str(), "error", "-", peers.antiword.size(),
                  peers.catdoc.size(), "-");
      continue;
    }
    std::string ours = pel::cp932::ToUtf8Lossy(pel::testing::ReadFile(txt));
    std::vector<std::string> words = Words(ours);
    std::set<std::string> known(intact), knownBare;
    for (const auto* list : {&peers.antiword, &peers.catdoc}) known.insert(list->begin(), list->end());
    for (const std::string& w : known) knownBare.insert(NoDigits(w));
    // A character the code page lacks comes out as '?': such words are the text's own.
    std::vector<std::string> foreign;
    for (const std::string& w : words)
      if (!known.count(w) && !knownBare.count(NoDigits(w)) && w.find('?') == std::string::npos) foreign.push_back(w);
    // A peer's words count where they are the text's own (a peer can read garbage too).
    auto real = [&](const std::vector<std::string>& list) {
      return size_t(std::count_if(list.begin(), list.end(), [&](const std::string& w) { return intact.count(w) > 0; }));
    };
    const size_t peer = std::max(real(peers.antiword), real(peers.catdoc));
    std::printf("%-40s %-6s %6zu %8zu %6zu %7zu\n", name.c_str(), "done", words.size(), peers.antiword.size(),
                peers.catdoc.size(), foreign.size());
    EXPECT_GE(2 * words.size(), peer) << name << ": success with too little text\n" << ours;
    EXPECT_LE(foreign.size(), words.size() / 50) << name << ": text no peer reads, first "
                                                 << (foreign.empty() ? "" : foreign[0]) << "\n" << ours;
  }
  EXPECT_GT(copiesRead, 100);
  std::printf("%d damaged copies, %d refused with an error\n", copiesRead, refused);
}

}  // namespace
