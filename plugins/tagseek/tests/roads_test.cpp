// The engine as users reach it: ifilter-dump through filterdesk and vessel, and vare-dump on the
// engine's own commands; Japanese manual pages rendered by groff and converted by nkf.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "pel/testing.h"
#include "support.h"

namespace {

using pel::testing::BinPath;
using pel::testing::RunCaptured;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

// Runs the built command-line tools on pages in scratch folders and judges them by exit code and
// output. Small fixed pages check decoding, properties and refused commands. Larger pages come
// from man and groff, are turned into Shift-JIS or ISO-2022-JP by nkf, and are compared with each
// other or with w3m's rendering. Those tests skip when a program or the manual pages are absent.
// String literals in UTF-8 pass through a cast, because the captured output is held in plain char
// strings.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Relies on the exit code of the shell's `command -v`, which is 0 only when the program is found.
bool Have(const char* program) {
  ScratchDir dir;
  return RunCaptured({"/bin/sh", "-c", std::string("command -v ") + program}, dir.path()).code == 0;
}

constexpr char kPages[] = "/usr/share/man/ja/man1";

// The Japanese manual pages of section 1, sorted.
std::vector<std::string> ManualPages() {
  std::vector<std::string> names;
  // A folder that cannot be opened leaves the list empty, which the callers turn into a skip.
  if (DIR* d = opendir(kPages)) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).ends_with(".1.gz")) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order; sorting makes the choice of pages repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the whole run so that callers can check the exit code before the text. The text is
// Shift-JIS, which is why the callers look for Shift-JIS bytes or convert it first.
pel::testing::ProgramRun FilterText(const std::string& path) {
  ScratchDir dir;
  return RunCaptured({BinPath("ifilter-dump"), "--text", path}, dir.path());
}

TEST(TagseekRoads, FilterHostGivesTheDecodedBodyText) {
  ScratchDir dir;
  WriteFile(dir / "page.html", "a&amp;b&#65;&#7;&nbsp;c");
  auto run = FilterText(dir / "page.html");
  ASSERT_EQ(run.code, 0) << run.err;
  // "&#7;" stays as written because 7 is not an accepted character number, while the non-breaking
  // space arrives as an ordinary one.
  EXPECT_NE(run.out.find("a&bA&#7; c"), std::string::npos) << run.out;
}

TEST(TagseekRoads, VareDumpListsMetaPropertiesAndChecksCommands) {
  ScratchDir dir;
  WriteFile(dir / "page.html",
            "<html><head><title>t</title><META NAME=\"keywords\" CONTENT=\"a,b\"></head><body>x</body></html>");
  auto run = RunCaptured({BinPath("vare-dump"), "--mode", "3", dir / "page.html"}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  for (std::string want : {std::string("engine format 0: HTML 0.0 (kind 0x20 class 0)"), std::string("<META>\n"),
                           std::string("<META NAME=>\n      = \"keywords\""), Utf8(u8"＠キーワード\n      = a,b"),
                           Utf8(u8"＠見出し\n      = t"), Utf8(u8"本文テキスト\n      = x")})
    EXPECT_NE(run.out.find(want), std::string::npos) << want << "\n" << run.out;
  // Numbers the engine does not accept as commands; each must give the same refusal, result and
  // status alike.
  for (const char* command : {"0", "14", "31"}) {
    auto bad = RunCaptured({BinPath("vare-dump"), "--engine", "tagseek.dll", "--command", command}, dir.path());
    EXPECT_EQ(bad.out, "command " + std::string(command) + ": result -1 status {3, 17}\n") << bad.err;
  }
}

// Feeds the same groff output through nkf twice, so the two files differ only in encoding and any
// difference in the filtered text comes from how the encodings are read.
TEST(TagseekRoads, ManualPageInShiftJisAndIsoJisGivesTheSameText) {
  if (!Have("man") || !Have("nkf") || !Have("groff")) GTEST_SKIP() << "man, groff and nkf are needed";
  std::vector<std::string> names = ManualPages();
  if (names.empty()) GTEST_SKIP() << "no Japanese manual pages (manpages-ja)";
  ScratchDir dir;
  int tried = 0;
  for (const std::string& name : names) {
    if (tried == 3) break;
    // groff writes the Japanese as numeric references; nkf makes them characters.
    auto html = RunCaptured({"man", "-Thtml", std::string(kPages) + "/" + name}, dir.path());
    // Failed or very short pages do not count towards the three, so the loop goes on to the next
    // name.
    if (html.code != 0 || html.out.size() < 4000) continue;
    ++tried;
    pel::testing::RunOptions feed;
    feed.input = html.out;
    feed.feedInput = true;
    auto sjis = RunCaptured({"nkf", "-s", "--numchar-input"}, dir.path(), feed);
    auto jis = RunCaptured({"nkf", "-j", "--numchar-input"}, dir.path(), feed);
    ASSERT_EQ(sjis.code, 0);
    ASSERT_EQ(jis.code, 0);
    // Without a double-byte escape in the file the comparison would say nothing about JIS runs.
    ASSERT_NE(jis.out.find("\x1B$B"), std::string::npos) << name;
    WriteFile(dir / "sjis.html", sjis.out);
    WriteFile(dir / "jis.html", jis.out);
    auto a = FilterText(dir / "sjis.html"), b = FilterText(dir / "jis.html");
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_GT(a.out.size(), 1000u) << name;
    EXPECT_EQ(a.out, b.out) << name;
    // Markup and styles are gone, the Japanese text is there.
    EXPECT_EQ(a.out.find("<p"), std::string::npos) << name;
    EXPECT_EQ(a.out.find("margin-top"), std::string::npos) << name;
    EXPECT_NE(a.out.find("\x96\xBC"), std::string::npos) << name;  // 名, from the NAME heading
  }
  // Keeps the test from passing when every page was passed over.
  EXPECT_GT(tried, 0);
}

// Words of a UTF-8 text: runs of ASCII letters of three or more (lower-cased), and every
// Japanese character on its own.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> out;
  std::string word;
  auto flush = [&] {
    // Shorter runs are dropped: "don't" splits at the apostrophe and leaves only "don".
    if (word.size() >= 3) out.insert(word);
    word.clear();
  };
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalpha(c)) {
      word.push_back(char(std::tolower(c)));
      ++i;
      continue;
    }
    flush();
    // Lead bytes E3 to E9 cover U+3000 to U+9FFF, each three bytes long; the bound check keeps a
    // cut character at the end from being taken.
    if (c >= 0xE3 && c <= 0xE9 && i + 2 < text.size()) {  // hiragana, katakana and kanji
      out.insert(text.substr(i, 3));
      i += 3;
    } else {
      // Skips a whole character by its lead byte, so that continuation bytes are not read as new
      // characters.
      i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
  }
  flush();
  return out;
}

// Measures how many of the distinct words w3m shows are also in the engine's text. Extra words on
// the engine's side do not count against it.
TEST(TagseekRoads, BodyTextSharesItsWordsWithW3m) {
  if (!Have("man") || !Have("nkf") || !Have("groff") || !Have("w3m"))
    GTEST_SKIP() << "man, groff, nkf and w3m are needed";
  std::vector<std::string> names = ManualPages();
  if (names.empty()) GTEST_SKIP() << "no Japanese manual pages (manpages-ja)";
  ScratchDir dir;
  size_t shared = 0, total = 0;
  int pages = 0;
  // Spreads the samples over the sorted list: 23 names give a step of 4. The minimum of 1 keeps
  // the loop moving when there are fewer than five.
  for (size_t i = 0; i < names.size() && pages < 5; i += std::max<size_t>(1, names.size() / 5)) {
    auto html = RunCaptured({"man", "-Thtml", std::string(kPages) + "/" + names[i]}, dir.path());
    if (html.code != 0 || html.out.size() < 4000) continue;
    ++pages;
    pel::testing::RunOptions feed;
    feed.input = html.out;
    feed.feedInput = true;
    auto sjis = RunCaptured({"nkf", "-s", "--numchar-input"}, dir.path(), feed);
    ASSERT_EQ(sjis.code, 0);
    WriteFile(dir / "page.html", sjis.out);
    auto ours = FilterText(dir / "page.html");
    ASSERT_EQ(ours.code, 0) << ours.err;
    feed.input = ours.out;
    // Words expects UTF-8, so the filter's Shift-JIS is converted; w3m is asked for UTF-8
    // directly.
    auto oursUtf8 = RunCaptured({"nkf", "-w", "-S"}, dir.path(), feed);
    // The wide column setting keeps w3m from breaking lines inside words.
    auto w3m = RunCaptured({"w3m", "-dump", "-T", "text/html", "-I", "Shift_JIS", "-O", "UTF-8", "-cols", "1000",
                            dir / "page.html"},
                           dir.path());
    ASSERT_EQ(w3m.code, 0) << w3m.err;
    std::set<std::string> theirs = Words(w3m.out), mine = Words(oursUtf8.out);
    size_t here = 0;
    for (const std::string& w : theirs) here += mine.count(w);
    // A page with few words would make the percentage below meaningless.
    EXPECT_GT(theirs.size(), 50u) << names[i];
    // Ninety per cent in whole numbers: 200 words need 180 shared, as 180 * 100 equals 200 * 90.
    EXPECT_GE(here * 100, theirs.size() * 90) << names[i] << ": " << here << " of " << theirs.size();
    shared += here;
    total += theirs.size();
  }
  // Stops before the summary when no page was usable, as there would be no total to divide by.
  ASSERT_GT(pages, 0);
  printf("word overlap with w3m -dump: %zu of %zu (%.1f%%) over %d pages\n", shared, total,
         100.0 * double(shared) / double(total), pages);
}

}  // namespace
