// Real decks: LibreOffice Impress files against LibreOffice's own reading of them and their
// properties against gsf; a hand-built deck against catppt; slideconv-cli as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "builders.h"
#include "fixtures.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

// Each line is converted by itself, so one with no Shift-JIS form becomes a lone "?" and shows up
// as a single differing line instead of ending the test.
std::vector<std::string> ReferenceLines(const std::string& name) {
  // The references are UTF-8; the converter writes Shift-JIS.
  std::vector<std::string> lines;
  std::istringstream in(pel::testing::ReadFile(pel::testing::DataPath(name)));
  for (std::string line; std::getline(in, line);) lines.push_back(pel::cp932::FromUtf8(line).value_or("?"));
  return lines;
}

pel::testing::ProgramRun Cli(const std::vector<std::string>& args, const pel::testing::ScratchDir& dir) {
  std::vector<std::string> argv = {pel::testing::BinPath("slideconv-cli")};
  argv.insert(argv.end(), args.begin(), args.end());
  return pel::testing::RunCaptured(argv, dir.path());
}

}  // namespace

TEST(SlideconvDecks, KindOfImpressDecks) {
  pel::testing::ScratchDir dir("kind");
  for (const char* deck : {"deck3.ppt", "deck120.ppt"}) {
    pel::testing::ProgramRun run = Cli({"--kind", Unpacked(deck, dir)}, dir);
    EXPECT_EQ(run.out, "MS PowerPoint 8.0\n") << deck;
    EXPECT_EQ(run.code, 0);
  }
  // No streams are written here, so the class id alone has to give version 7.0.
  std::string ppt95 = WriteDeck(dir / "p95.ppt", kClass95, {});
  EXPECT_EQ(Cli({"--kind", ppt95}, dir).out, "MS PowerPoint 7.0\n");
  // With no class id the content has to decide, and forty x's are not a presentation: the result
  // code is printed in place of a kind and the exit code is 1.
  std::string other = WriteDeck(dir / "other", kNoClass, {{u"PowerPoint Document", std::string(40, 'x')}});
  pel::testing::ProgramRun run = Cli({"--kind", other}, dir);
  EXPECT_EQ(run.out, "0x800FF000\n");
  EXPECT_EQ(run.code, 1);
}

TEST(SlideconvDecks, ImpressDecksGiveWhatLibreOfficeReadsBack) {
  pel::testing::ScratchDir dir("impress");
  for (const char* deck : {"deck3", "deck120"}) {
    SCOPED_TRACE(deck);
    std::string out = dir / (std::string(deck) + ".txt");
    pel::testing::ProgramRun run = Cli({"--to", "text", Unpacked(std::string(deck) + ".ppt", dir), out}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    // Eleven characters are the ten of the result code and its LF; whatever the tool prints after
    // that line is not compared.
    EXPECT_EQ(run.out.substr(0, 11), "0x00000000\n");
    std::string text = pel::testing::ReadFile(out);
    // CR LF ends every line; no bare LF.
    ASSERT_GE(text.size(), 2u);
    // The size check before this has to be fatal: with fewer than two bytes, size() - 2 would wrap
    // round and substr would throw.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) ASSERT_EQ(text[i - 1], '\r');
    std::vector<std::string> lines = Lines(text);
    std::vector<std::string> expected = ReferenceLines(std::string(deck) + ".soffice.txt");
    // The sets ignore order and repeats. If they agree and the comparison of the lists below
    // fails, the text is right but its order or number of copies is not.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), std::set<std::string>(expected.begin(), expected.end()));
    // The masters hold placeholders only; then slide by slide: title, outline, box, notes.
    EXPECT_EQ(lines, expected);
  }
}

TEST(SlideconvDecks, SummaryOfAnImpressDeckParsesToWhatGsfReports) {
  Library lib;
  pel::testing::ScratchDir dir("summary");
  TextRun run = ConvertToText(lib, Unpacked("deck3.ppt", dir), PowerPoint(8));
  EXPECT_EQ(run.result, 0);
  // What gsf props (libgsf-bin) reported on the source, made once: dc:title and dc:creator.
  std::istringstream gsf(pel::testing::ReadFile(pel::testing::DataPath("deck3.gsfprops.txt")));
  std::string line, title, author;
  while (std::getline(gsf, line)) {
    size_t q = line.find('"');
    // Takes what stands between the first and the last quote: in `a "deck1"` q is 2 and the last
    // quote is at 8, so 8 - 2 - 1 = 5 characters are kept.
    std::string value = line.substr(q + 1, line.rfind('"') - q - 1);
    (line.rfind("dc:title", 0) == 0 ? title : author) = value;
  }
  EXPECT_EQ(title, "deck1");
  EXPECT_TRUE(run.hasTitle);
  EXPECT_EQ(pel::cp932::ToUtf8(pel::cp932::FromUtf16(run.title).value()).value(), title);
  // The author (PIDSI_AUTHOR, 4) is in the copied section as a VT_LPSTR.
  EXPECT_NE(run.section.find(author), std::string::npos);
  ASSERT_GE(run.section.size(), 8u);
  // The section opens with its own size in bytes, little-endian, and that size counts these four
  // bytes too: 2C 01 00 00 means 300. The uint8_t casts keep bytes above 0x7F from being
  // sign-extended.
  EXPECT_EQ(uint32_t(uint8_t(run.section[0]) | uint8_t(run.section[1]) << 8 | uint8_t(run.section[2]) << 16 |
                     uint8_t(run.section[3]) << 24),
            run.section.size());
}

TEST(SlideconvDecks, OutlineTextAgainstCatppt) {
  if (access("/usr/bin/catppt", X_OK) != 0) GTEST_SKIP() << "catppt (catdoc) is not installed; scripts/setup installs it";
  pel::testing::ScratchDir dir("catppt");
  Deck97 deck;
  for (int i = 1; i <= 12; ++i) {
    std::string n = std::to_string(i);
    deck.slides.push_back({{Bytes("Slide " + n), Chars(u"Body line " + std::u16string(n.begin(), n.end()))}, {}, {}});
  }
  // Slide 4 gets a third text with a CR inside it, so both programs must break that text in the
  // same way for the sets to match.
  deck.slides[3].outline.push_back(Bytes("first\rsecond"));
  std::string path = WriteDeck(dir / "outline.ppt", kClass97, {{u"PowerPoint Document", Stream97(deck)}});
  std::string out = dir / "outline.txt";
  ASSERT_EQ(Cli({"--to", "text", path, out}, dir).code, 0);
  std::vector<std::string> ours = Lines(pel::testing::ReadFile(out));
  pel::testing::ProgramRun peer = pel::testing::RunCaptured({"/usr/bin/catppt", path}, dir.path());
  ASSERT_EQ(peer.code, 0) << peer.err;
  // catppt starts each slide after the first with a form feed.
  std::vector<std::string> theirs;
  for (std::string line : Lines(peer.out)) {
    // The form feed goes before the test for emptiness, so a line that held nothing else is
    // dropped as well.
    if (!line.empty() && line[0] == '\f') line.erase(0, 1);
    if (!line.empty()) theirs.push_back(line);
  }
  // Without this, a run in which both programs gave no text would compare two empty sets and pass.
  ASSERT_FALSE(theirs.empty()) << "catppt read nothing";
  EXPECT_EQ(std::set<std::string>(ours.begin(), ours.end()), std::set<std::string>(theirs.begin(), theirs.end()));
}

TEST(SlideconvDecks, CliRefusesWhatItCannotConvert) {
  pel::testing::ScratchDir dir("refuse");
  // Neither "a" nor "b" exists, yet the code is 2 and not the 1 of a missing source: an unknown
  // target is told apart from a conversion that fails.
  EXPECT_EQ(Cli({"--to", "pdf", "a", "b"}, dir).code, 2);
  EXPECT_EQ(Cli({"--to", "text", dir / "missing.ppt", dir / "o.txt"}, dir).code, 1);
  std::string deck = WriteDeck(dir / "d.ppt", kClass97, {{u"PowerPoint Document", Stream97(Deck97{})}});
  // The deck's class says version 8.0, but the version given on the command line is the one that
  // counts, and 8.1 is refused.
  pel::testing::ProgramRun run = Cli({"--source-version", "8.1", "--to", "text", deck, dir / "o.txt"}, dir);
  EXPECT_EQ(run.out, "0x800F0010\n");
  EXPECT_EQ(run.code, 1);
}
