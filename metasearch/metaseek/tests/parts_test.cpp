// metaseek's parts on small inputs: codes, query URLs, options, definitions, extraction, output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "metaseek.h"
#include "pel/testing.h"

namespace metaseek {
// Declared here because the last test calls it directly; the signature has to match the library's
// definition, or the test program won't link.
void RemoveMatches(Text& text, const char* pattern);
}

namespace {

using namespace metaseek;

// Takes ints because values above 0x7F in a char list would be narrowing errors where char is
// signed; the cast keeps the low eight bits.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(char(c));
  return s;
}

TEST(Kanji, DetectionAndConversions) {
  EXPECT_EQ(DetectJapaneseCode("", 0), kCodeAscii);
  EXPECT_EQ(DetectJapaneseCode("abc", 3), kCodeAscii);
  // ESC $ B opens two-byte kanji and ESC ( B returns to ASCII. The pair 30 21 is the same
  // character as B0 A1 in EUC (each byte plus 0x80) and 88 9F in Shift_JIS, the value the
  // conversions below expect.
  std::string jis = "\x1B$B" + Bytes({0x30, 0x21}) + "\x1B(Bx";
  EXPECT_EQ(DetectJapaneseCode(jis.data(), jis.size()), kCodeJis);
  std::string line = jis;
  // With -1 the line's code is detected first; a fixed code would skip that step.
  ConvertLine(line, -1);
  EXPECT_EQ(line, Bytes({0x88, 0x9F, 'x'}));
  std::string euc = Bytes({0xB0, 0xA1});
  EXPECT_EQ(DetectJapaneseCode(euc.data(), 2), kCodeSjis);  // undecided: Shift_JIS wins
  line = euc;
  // Detection calls these two bytes Shift_JIS, where both are half-width katakana, so the line
  // stays as it is. Calling EucToSjis directly, as below, does convert them.
  ConvertLine(line, -1);
  EXPECT_EQ(line, euc);
  line = euc;
  EucToSjis(line);
  EXPECT_EQ(line, Bytes({0x88, 0x9F}));
  // In EUC, 8E announces one half-width katakana; Shift_JIS has the same character as the single
  // byte B1, so the prefix goes.
  line = Bytes({0x8E, 0xB1});
  EucToSjis(line);
  EXPECT_EQ(line, Bytes({0xB1}));
  // FE can't begin a Shift_JIS character, which settles the line as EUC even though the B0 A1
  // behind it fits both codes.
  std::string decided = Bytes({0xFE, 0xA1, 0xB0, 0xA1});
  EXPECT_EQ(DetectJapaneseCode(decided.data(), decided.size()), kCodeEuc);
  std::string sjis = Bytes({0x88, 0x9F});
  EXPECT_EQ(DetectJapaneseCode(sjis.data(), 2), kCodeSjis);
  // A kanji run that is not closed does not carry over: each line starts in ASCII.
  line = "\x1B$B" + Bytes({0x30, 0x21, 0x30});
  JisToSjis(line);
  EXPECT_EQ(line, Bytes({0x88, 0x9F, 0x30}));
  // The same two bytes without an escape in front are the ASCII text "0!" and must pass unchanged.
  line = Bytes({0x30, 0x21});
  JisToSjis(line);
  EXPECT_EQ(line, Bytes({0x30, 0x21}));
  // 0E shifts to half-width katakana and 0F back: 31 plus 0x80 gives B1, and both control bytes
  // disappear.
  line = "\x0E" + Bytes({0x31}) + "\x0F" + "a";
  JisToSjis(line);
  EXPECT_EQ(line, Bytes({0xB1, 'a'}));
}

TEST(Query, EncodingOperatorsAndCounts) {
  // Encoding works byte by byte: the blank becomes %20, not a plus sign, the tilde is encoded too,
  // and a two-byte character gives two escapes.
  EXPECT_EQ(UrlEncode("a b-._~\x82\xA0"), "a%20b-._%7E%82%A0");
  CEngineSet set;
  CEngine e(&set, "x");
  e.SetKey("ACTION", "http://h/s");
  e.SetKey("KEYWORD", "q");
  e.SetKey("CONDITION", "\\HS");
  e.SetKey("AND", "+");
  e.SetKey("OR", "|");
  EXPECT_EQ(e.andMode, 1);
  EXPECT_EQ(e.orMode, 2);
  EXPECT_FALSE(e.conditionParameter);
  // The third argument picks the operator form: 0 puts the AND sign before each word, 1 joins the
  // words with the OR sign. No COUNT key is set yet, so the wanted 10 leaves no trace in the URL.
  BuildQueryUrl(e, UrlEncode("a b"), 0, 10);
  EXPECT_EQ(*e.queryUrl, "http://h/s?q=%2Ba%20%2Bb");
  BuildQueryUrl(e, UrlEncode("a b"), 1, 10);
  EXPECT_EQ(*e.queryUrl, "http://h/s?q=a%7Cb");
  // This value doesn't clear the modes set before: the next URL still has the plus before its
  // word, and in addition sends the AND sign in a parameter named by the CONDITION value.
  e.SetKey("CONDITION", "\\H");
  EXPECT_EQ(e.conditionParameter.value_or(""), "\\H");
  e.SetKey("COUNT", "n");
  e.SetKey("NUMBER", "10,20,50");
  e.SetKey("NAME", "lang");
  e.SetKey("VALUE", "ja jp");
  BuildQueryUrl(e, "k", 0, 15);
  EXPECT_EQ(*e.queryUrl, "http://h/s?q=%2Bk&\\H=%2B&n=20&lang=ja%20jp");
  // 15 moves up to the next listed count, 20; 60 is past the list and gets its largest, 50. A
  // star, or no list at all, lets the wanted count through.
  EXPECT_EQ(PickCount(15, std::string("10,20,50")), 20);
  EXPECT_EQ(PickCount(60, std::string("10,20,50")), 50);
  EXPECT_EQ(PickCount(7, std::string("*,5")), 7);
  EXPECT_EQ(PickCount(7, std::nullopt), 7);
}

TEST(Buffer, LinesEndAtCrOrLf) {
  CDataBuffer b;
  b.Append("a\r\nb");
  b.Append("c\nlast");
  std::string line;
  std::vector<std::string> lines;
  while (b.ReadLine(line)) lines.push_back(line);
  // CR and LF each end a line, so CR LF yields an extra empty one. "b" and "c" join across the two
  // appends, and "last" is held back because no line end follows it.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "bc"}));
}

TEST(Options, GetOptionClustersValuesAndErrors) {
  const char* opts = "r:f:i:h:o:l:t:s:c:e:u:n:v:m:w:p:X";
  {
    // X has no colon in the option string, so the cluster goes on to v, which takes the next word
    // as its value. "rest" is no option and ends the parse with -1.
    char* argv[] = {(char*)"p", (char*)"-Xv", (char*)"2", (char*)"-ijoined", (char*)"word", (char*)"rest"};
    OptionState s;
    EXPECT_EQ(GetOption(s, 6, argv, opts), 'X');
    EXPECT_EQ(GetOption(s, 6, argv, opts), 'v');
    EXPECT_STREQ(s.value, "2");
    EXPECT_EQ(GetOption(s, 6, argv, opts), 'i');
    EXPECT_STREQ(s.value, "word");  // the joined text is ignored
    EXPECT_EQ(GetOption(s, 6, argv, opts), -1);
  }
  {
    // An error uses up its word and parsing goes on: first the unknown q, then n with nothing
    // behind it, then the end.
    char* argv[] = {(char*)"p", (char*)"-q", (char*)"-n"};
    OptionState s;
    s.printErrors = false;
    EXPECT_EQ(GetOption(s, 3, argv, opts), '?');
    EXPECT_EQ(s.failed, 'q');
    EXPECT_EQ(GetOption(s, 3, argv, opts), '?');  // no argument for -n
    EXPECT_EQ(GetOption(s, 3, argv, opts), -1);
  }
  {
    char* argv[] = {(char*)"p", (char*)"--", (char*)"-X"};
    OptionState s;
    EXPECT_EQ(GetOption(s, 3, argv, opts), -1);
  }
  // The ending is replaced just when the path ends in .exe; otherwise the new one is appended, as
  // the .exe.old case shows.
  EXPECT_EQ(SiblingPath("C:\\bin\\metaseek.exe", ".ini"), "C:\\bin\\metaseek.ini");
  EXPECT_EQ(SiblingPath("/opt/bin/metaseek", ".ini"), "/opt/bin/metaseek.ini");
  EXPECT_EQ(SiblingPath("/opt/bin/metaseek.exe.old", ".cfg"), "/opt/bin/metaseek.exe.old.cfg");
}

// Shared by the definition, extraction and report tests, so a change here shifts their rule counts
// and indexes. It holds a key before any section, a TITLE set ahead of its RULE and a pattern with
// an unclosed parenthesis.
const char* kDefinition =
    "CAPTION=ahead of any section\n"
    "[eng]\n"
    "CAPTION=Engine \n"
    "  ACTION=http://127.0.0.1/s\n"
    "KEYWORD=q\n"
    "TITLE=1\n"
    "RULE=<a href=\"([^\"]*)\">(.*)</a>\n"
    "URL=1\n"
    "TITLE=2\n"
    "RULE=score=([0-9]+)\n"
    "SCORE=1\n"
    "RULE=Total ([0-9,]+) hits\n"
    "TOTAL=1\n"
    "BEGIN=<summary>\n"
    "RULE=^(.*)$\n"
    "SUMMARY=1+\n"
    "RULE=(never\n"
    "END=</summary>\n"
    "[other]\n"
    "CAPTION=Other\n";

TEST(Definitions, SectionsKeysScopesAndFieldRules) {
  pel::testing::ScratchDir dir("def");
  pel::testing::WriteFile(dir / "eng.ini", kDefinition);
  CEngineSet set;
  ASSERT_TRUE(LoadEngineDefinitions(set, dir / "eng.ini"));
  ASSERT_EQ(set.engines.size(), 2u);
  CEngine& e = *set.engines[0];
  EXPECT_EQ(e.name, "eng");
  EXPECT_EQ(e.caption.value_or(""), "Engine ");  // blanks behind the value stay
  EXPECT_EQ(e.action.value_or(""), "http://127.0.0.1/s");
  // The link, score and total rules belong to the root; the two between BEGIN and END belong to
  // its child scope.
  EXPECT_EQ(e.root.rules.size(), 3u);
  ASSERT_EQ(e.root.children.size(), 1u);
  // A pattern that doesn't compile keeps its place in the list with an error code, and the load
  // still succeeds.
  EXPECT_EQ(e.root.children[0]->rules[1]->error, REGEXP_ERR_PAREN);
  EXPECT_TRUE(e.fields[kSummary].append);
  // A field key refers to the RULE read before it, and the later TITLE replaces the earlier. The
  // field holds a plain pointer to a rule that the scope owns.
  EXPECT_EQ(e.fields[kTitle].rule, e.root.rules[0].get());  // set again after the RULE
  EXPECT_FALSE(LoadEngineDefinitions(set, dir / "missing.ini"));
}

TEST(Extraction, RecordsTotalsAndAppendingScopes) {
  pel::testing::ScratchDir dir("ext");
  pel::testing::WriteFile(dir / "eng.ini", kDefinition);
  CEngineSet set;
  ASSERT_TRUE(LoadEngineDefinitions(set, dir / "eng.ini"));
  CEngine& e = *set.engines[0];
  e.page.Append(
      "Total 1,234 hits\n"
      "<a href=\"http://a/1\"><b>One</b> \"q\"\t</a>\nscore=5\n<summary>\nfirst\nsecond\n</summary>\n"
      "Total 99 hits\n"
      "<a href=\"http://a/2\">Two</a>\nscore=9\n<summary>\nonly\n</summary>\n"
      "<a href=\"http://a/3\">Three</a>\nscore=5\n<summary>\nx\n</summary>\n"
      "tail\n");
  AnalyzePage(e, 2);
  // The comma is dropped from "1,234", and the later "Total 99 hits" doesn't replace the first
  // total.
  EXPECT_EQ(e.totalHits, 1234);
  // The page has three records; the count of 2 passed to AnalyzePage stops it before the third.
  ASSERT_EQ(e.results.size(), 2u);
  EXPECT_EQ(e.results[0].url.value_or(""), "http://a/1");
  EXPECT_EQ(e.results[0].title.value_or(""), "One \"q\"\t");
  EXPECT_EQ(e.results[0].score, 5);
  // The plus in "SUMMARY=1+" appends each matching line with nothing between, and the next record
  // starts with an empty summary.
  EXPECT_EQ(e.results[0].summary.value_or(""), "firstsecond");
  EXPECT_EQ(e.results[1].summary.value_or(""), "only");
}

TEST(Extraction, NoFieldRulesEmitsEmptyRecordsUpToTheCount) {
  CEngineSet set;
  CEngine e(&set, "bare");
  e.page.Append("1\n2\n3\n4\n5\n6\n");
  AnalyzePage(e, 3);
  // With no field rules each line counts as a record, so six lines would give six; the count cuts
  // them to three.
  EXPECT_EQ(e.results.size(), 3u);
  EXPECT_FALSE(e.results[0].url);
}

std::string Capture(const std::function<void(std::FILE*)>& write) {
  char* data = nullptr;
  size_t size = 0;
  // The C library sets data and size when the stream is flushed or closed, so the string is built
  // after fclose. The buffer comes from malloc and is freed here.
  std::FILE* f = open_memstream(&data, &size);
  write(f);
  std::fclose(f);
  std::string s(data, size);
  std::free(data);
  return s;
}

TEST(Output, FormsOrdersAndEscaping) {
  CEngineSet set;
  set.engines.push_back(std::make_unique<CEngine>(&set, "A"));
  CEngine& a = *set.engines[0];
  a.enabled = 1;
  a.finished = 1;
  a.caption = "Cap";
  a.queryUrl = "http://h/?q=x";
  auto add = [&](const char* url, const char* title, int score) {
    CResult r;
    r.engine = &a;
    r.url = url;
    r.title = title;
    r.score = score;
    a.results.push_back(r);
  };
  add("http://b/", "t<script>\"", 5);
  add("http://a/", "u", 9);
  add("http://b/", "dup", 5);
  add("http://c/", "v", 5);
  set.outputForm = 1;
  set.sortKey = 2;
  std::string csv = Capture([&](std::FILE* f) { WriteOutput(f, "k", set, {"A"}); });
  EXPECT_EQ(csv,
            "# KEYWORD=\"k\"\n# ENGINE, URL, SCORE, TITLE\n"
            "\"A\", \"http://a/\", \"9\", \"u\", \"(null)\"\n"
            "\"A\", \"http://b/\", \"5\", \"t<script>\", \"(null)\"\n"
            "\"A\", \"http://c/\", \"5\", \"v\", \"(null)\"\n");
  set.sortKey = 1;
  csv = Capture([&](std::FILE* f) { WriteOutput(f, "k", set, {"A"}); });
  EXPECT_NE(csv.find("c/\""), std::string::npos);
  EXPECT_LT(csv.find("http://c/"), csv.find("http://a/"));  // descending
  set.outputForm = 2;
  set.sortKey = 0;
  std::string html = Capture([&](std::FILE* f) { WriteOutput(f, "<k>", set, {"A"}); });
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("t&lt;script&gt;&quot;"), std::string::npos);
  EXPECT_NE(html.find("Meta Search for \"&lt;k&gt;\""), std::string::npos);
  EXPECT_NE(html.find("</a></font>\n\n"), std::string::npos);  // no summary: an empty line
  set.outputForm = 0;
  std::string bookmark = Capture([&](std::FILE* f) { WriteOutput(f, "k", set, {}); });
  EXPECT_EQ(bookmark.find("<DT><H3"), std::string::npos);  // site order without -e: nothing
  bookmark = Capture([&](std::FILE* f) { WriteOutput(f, "k", set, {"A"}); });
  EXPECT_NE(bookmark.find("<DT><H3 ADD_DATE=\"906693943\">Cap</H3>"), std::string::npos);
}

TEST(Output, ReportListsSettingsAndScopes) {
  pel::testing::ScratchDir dir("rep");
  pel::testing::WriteFile(dir / "eng.ini", kDefinition);
  CEngineSet set;
  ASSERT_TRUE(LoadEngineDefinitions(set, dir / "eng.ini"));
  for (auto& e : set.engines) {
    e->finished = 1;
    e->verbosity = 2;
  }
  set.report.Append("TIME=0.000000\n");
  std::string report = Capture([&](std::FILE* f) { WriteReport(f, set); });
  EXPECT_EQ(report.rfind("[generic]\nTIME=", 0), 0u);
  // Engines that weren't enabled are reported too; no query was built for this one, hence the
  // "(null)" URL.
  EXPECT_NE(report.find("\n[eng]\nENABLE=0\nURL=(null)\n"), std::string::npos);
  // Comes from the unclosed "(never" rule; the text is compared as bytes in the build's execution
  // character set.
  EXPECT_NE(report.find("REGEXP_ERROR=( と )の数が違う\n"), std::string::npos);
  EXPECT_NE(report.find("BEGIN=<summary>\n"), std::string::npos);
  EXPECT_NE(report.find("SUMMARY=SCOPE("), std::string::npos);
  EXPECT_LT(report.find("BEGIN=<summary>"), report.find("REGEXP(1)="));  // children before the scope
}

TEST(Output, CleaningRemovesEveryTag) {
  Text t = std::string("<b>a</b><<i>b>c");
  RemoveMatches(t, "<[^>]*>");
  // One pass from the left: after both b tags, "<<i>" matches as a single tag, which leaves "a"
  // and "b>c". The text isn't scanned again.
  EXPECT_EQ(*t, "ab>c");
}

}  // namespace
