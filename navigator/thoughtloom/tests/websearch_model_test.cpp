// The web search dialog's model: metaseek's result reader (against python3's csv module on
// generated files), the UI file's lines, the count, the query history and the site order.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "pel/testing.h"
#include "websearch_model.h"

namespace {

using namespace thlm::ws;

// The five fields land in f in line order, with the title in f[3] and the summary in f[4]. Text
// after the closing quote of the fifth field is ignored, so the second case still gives "s". In
// the third case the x stands where the fourth comma would be.
TEST(WebSearchReader, HitLinesTakeFiveQuotedFieldsAndSkipEverythingElse) {
  struct Case {
    const char* line;
    bool ok;
    const char* title;
    const char* summary;
  } cases[] = {
      {R"("goo", "http://a/", "10", "Title", "Sum, with comma")", true, "Title", "Sum, with comma"},
      {R"("goo"  ,"u" ,  "1","t" , "s" trailing text)", true, "t", "s"},
      {R"("goo", "u", "1", "t"x"s")", true, "t", "s"},  // any one character after the fourth field
      {R"("goo", "u", "1", "t")", false, "", ""},        // four fields
      {R"("goo"; "u", "1", "t", "s")", false, "", ""},   // the first three need commas
      {R"("goo", "u", "1", "t", "s)", false, "", ""},    // an open field
      {R"(goo, u, 1, t, s)", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    // A new array for each case, so that no text left by an earlier line can satisfy a later
    // comparison.
    std::array<std::string, 5> f;
    EXPECT_EQ(ParseHitLine(c.line, &f), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(f[3], c.title) << c.line;
      EXPECT_EQ(f[4], c.summary) << c.line;
    }
  }
}

TEST(WebSearchReader, UrlLinesGoToTheRecordOfTheLastHitsSite) {
  // The reader has to match engine "infoseek" with the display name "Infoseek Japan". The first
  // URL= line has no hit before it and is dropped. The second follows two infoseek hits and goes
  // to records[1], although records[2] bears the same name.
  std::vector<SiteRecord> records{{"goo", "", 1}, {"Infoseek Japan", "", 1}, {"Infoseek Japan", "", 0}};
  Hits hits;
  // The first infoseek line ends in CR LF and the others in LF, so both line ends pass through the
  // reader.
  ParseResults("URL=http://before/\n"
               "# KEYWORD=\"x\"\n"
               "   # a comment after blanks\n"
               "\"infoseek\", \"http://i/1\", \"5\", \"t1\", \"s1\"\r\n"
               "\"infoseek\", \"http://i/2\", \"4\", \"t2\", \"s2\"\n"
               "URL=http://infoseek/result?q=x\n"
               "\"goo\", \"http://g/1\", \"3\", \"t3\"\n",
               &hits, &records);
  ASSERT_EQ(hits.Count(), 2u) << "the four-field line is skipped";
  EXPECT_EQ(hits.url[1], "http://i/2");
  EXPECT_EQ(hits.score[0], "5");
  EXPECT_EQ(records[0].url, "") << "no URL= before the first hit reaches a record";
  EXPECT_EQ(records[1].url, "http://infoseek/result?q=x");
  EXPECT_EQ(records[2].url, "") << "only the first matching record";
}

// Files in metaseek's csv form with commas, blanks and Japanese text in titles and summaries,
// some four-field lines among them, read by the reader and by python3's csv module.
TEST(WebSearchReader, AgreesWithPythonsCsvModuleOnGeneratedFiles) {
  pel::testing::ScratchDir dir("ws-csv");
  // The fixed seed gives the same five files on each run, so a mismatch can be reproduced.
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a", "b c", ",", ", ", "ウェブ", "検索", "x,y", " ", "1", "&", "-"};
  // One to six pieces are joined. No piece holds a double quote or a line break, so the comparison
  // covers commas and blanks inside quotes but not escaped quotes.
  auto text = [&] {
    std::string s;
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) s += pieces[random() % pieces.size()];
    return s;
  };
  for (int file = 0; file < 5; ++file) {
    std::string csv = "# KEYWORD=\"q\"\n# ENGINE, URL, SCORE, TITLE\n";
    for (int line = 0; line < 40; ++line) {
      std::string l = "\"goo\", \"http://h/" + std::to_string(line) + "\", \"" + std::to_string(random() % 100) +
                      "\", \"" + text() + "\"";
      // About one line in five stays without a summary. Some 32 of the 40 lines are therefore
      // hits, which leaves room above the 20 demanded below.
      if (random() % 5) l += ", \"" + text() + "\"";
      csv += l + "\n";
      // A URL= line follows the 13th, 26th and 39th lines. Python reads it as a row of one field,
      // which its length test drops.
      if (line % 13 == 12) csv += "URL=http://goo/page\n";
    }
    const std::string path = dir.path() + "/r" + std::to_string(file) + ".csv";
    pel::testing::WriteFile(path, csv);
    // latin-1 keeps the CP932 bytes as they are on both sides.
    auto py = pel::testing::RunCaptured(
        {"/usr/bin/python3", "-c",
         "import csv,sys\n"
         "for r in csv.reader(open(sys.argv[1],encoding='latin-1',newline=''),skipinitialspace=True):\n"
         "  if len(r)==5 and not r[0].startswith('#'): sys.stdout.buffer.write(('\\x1f'.join(r)+'\\n').encode('latin-1'))\n",
         path},
        dir.path());
    ASSERT_EQ(py.code, 0) << py.err;
    Hits hits;
    // Without a record list the URL= lines have nowhere to go, and the hits must still be read.
    ParseResults(csv, &hits, nullptr);
    // Fields are joined with 0x1f, which no generated text contains, so a comma that slipped from
    // one field into the next shows up as a difference.
    std::string ours;
    for (size_t i = 0; i < hits.Count(); ++i)
      ours += hits.engine[i] + "\x1f" + hits.url[i] + "\x1f" + hits.score[i] + "\x1f" + hits.title[i] + "\x1f" +
              hits.summary[i] + "\n";
    // Two empty outputs would agree as well; this makes sure that there was something to compare.
    EXPECT_GT(hits.Count(), 20u);
    EXPECT_EQ(ours, py.out) << "file " << file;
  }
}

TEST(WebSearchUiFile, ControlCharactersCannotAddOptionLinesAndTheCountIsHeld) {
  UiFile ui;
  ui.libFolder = "D:\\Lib";
  ui.userLibFolder = "D:\\User";
  ui.resultFile = "D:\\User\\THL2.TMP";
  // The literal is split after \x01 because the escape would otherwise take the "e" of "end" as
  // another hex digit. With the control characters dropped, the pieces close up into one -i line.
  ui.query = "weather\r\n-o /tmp/evil\n-r x\t\x01" "end";
  ui.conditionAnd = false;
  ui.count = 250;
  ui.engines = {"dragon", "goo"};
  EXPECT_EQ(UiFileText(ui),
            "-r D:\\Lib\\metaseek.ini\n-i weather-o /tmp/evil-r xend\n-c or\n-n 100\n-e dragon\n-e goo\n"
            "-o D:\\User\\THL2.TMP\n-b D:\\User\n-t csv\n");
}

TEST(WebSearchUiFile, TheTypedCountIsHeldToOneToAHundred) {
  // Leading digits count and the rest is ignored, so "7x" gives 7. Text without digits gives the
  // lower bound, and a number too wide for a 32-bit int gives the upper one.
  const std::pair<const char*, int> cases[] = {{"0", 1}, {"", 1}, {"abc", 1}, {"250", 100}, {"99999999999999999", 100},
                                               {"30", 30}, {"100", 100}, {"7x", 7}};
  for (const auto& [text, n] : cases) EXPECT_EQ(ClampCount(text), n) << text;
}

TEST(WebSearchHistory, KeepsTwentyNewestLastAndMovesARepeatedQuery) {
  // The list runs from oldest to newest while removedAt counts from the newest, starting at 1:
  // with q1 to q20 stored, q20 is 1, q19 is 2 and q18 is 3. Adding q21 then pushes out q1, which
  // leaves q2 in front.
  std::vector<std::string> h;
  for (int i = 1; i <= 20; ++i) AddToHistory(h, "q" + std::to_string(i));
  HistoryChange c = AddToHistory(h, "q18");
  EXPECT_EQ(c.removedAt, 3) << "third from the top of the drop list";
  EXPECT_FALSE(c.dropOldest);
  EXPECT_EQ(h.back(), "q18");
  EXPECT_EQ(h.size(), 20u);
  c = AddToHistory(h, "q21");
  EXPECT_TRUE(c.dropOldest);
  EXPECT_EQ(h.size(), 20u);
  EXPECT_EQ(h.front(), "q2");
  EXPECT_EQ(std::set<std::string>(h.begin(), h.end()).size(), 20u);
}

TEST(WebSearchSites, TheResetDrawsEverySiteOnceAndTheOrderChangesWithTheSeed) {
  std::set<std::string> orders;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    auto order = RandomSiteOrder(seed);
    // A set drops repeats, so six elements mean six different sites were drawn.
    std::set<int> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), 6u);
    std::string s;
    for (int i : order) s += std::to_string(i);
    orders.insert(s);
  }
  EXPECT_GT(orders.size(), 10u);
  // The display name maps to the engine's name; a name without an exact match comes back
  // unchanged.
  EXPECT_EQ(EngineNameOf("Infoseek Japan"), "infoseek");
  EXPECT_EQ(EngineNameOf("infoseek japan"), "infoseek japan") << "exact comparison";
}

}  // namespace
