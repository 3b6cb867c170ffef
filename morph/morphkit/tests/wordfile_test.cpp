// Word files, reject files and list files: batch registration, the rules of a word line, the
// files' texts, and a listing that reads back in as the same dictionary.
#include <sys/stat.h>

#include "helpers.h"

using namespace morphtest;
using pel::testing::ScratchDir;

namespace {

struct Batch {
  std::vector<int> results;
  uint32_t registered = 0, rejected = 0;
};

// Registers a word file into the open session, refused words into `rejects`.
Batch RegisterFile(const std::string& words, const std::string& rejects) {
  Batch b;
  EXPECT_EQ(Morph_OpenWordFile(words.c_str()), 0);
  EXPECT_EQ(Morph_CreateRejectFile(0, rejects.c_str(), "A.DIC", "words.txt", 0), 0);
  Morph_BeginBatch();
  Word w;
  for (int r; (r = Morph_RegisterFromWordFile(&w)) != 1;) {
    b.results.push_back(r);
    if (r == MORPH_REG_READ_ERROR || b.results.size() > 1000) break;
  }
  EXPECT_EQ(w.r.number, 100);
  b.registered = w.r.registered;
  b.rejected = w.r.rejected;
  Morph_EndBatch();
  EXPECT_EQ(Morph_CloseRejectFile(), 0);
  EXPECT_EQ(Morph_CloseWordFile(), 0);
  return b;
}

// Lists every registered word of the open dictionary into `path`; the number of entries.
int ListAll(const std::string& path) {
  const RangeRecord all{"", ""};
  EXPECT_EQ(Morph_BeginRange(&all), 0);
  EXPECT_EQ(Morph_CreateListFile(0, path.c_str(), "A.DIC"), 0);
  Word w;
  int entries = 0;
  for (int r; (r = Morph_ListNextWord(&w)) != 0;) {
    if (r < 0) return -1;
    entries += r == 1;
  }
  EXPECT_EQ(w.r.number, 100);
  Morph_EndRange();
  EXPECT_EQ(Morph_CloseListFile(), 0);
  return entries;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    out.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return out;
}

}  // namespace

TEST(MorphWordFiles, BatchRegistrationRejectsListingAndReimport) {
  ScratchDir dir;
  CloseAll closer;
  const std::string a = CompileTiny(dir, kTinyWords, "1 1\n0 0 0\n", "a");
  pel::testing::WriteFile(dir / "words.txt", WordFile({
                                                 "!!a comment",
                                                 "猫又,ねこまた,名詞",
                                                 "",
                                                 "猫又\tﾈｺﾏﾀ\t名詞",
                                                 "犬神,いぬがみ,固有一般,いぬ神,狗神",
                                                 "走,はし,ラ行五段",
                                                 "連れて来る,つれてくる,カ変動詞",
                                                 "ぬえ,ぬえ,名詞,”鵺”,\"ヌエ\"",
                                                 "ぬえ,ぬえ,名詞,鵺,夜鳥",
                                                 "bad,x",
                                                 "ことば,ことば,",
                                                 "ねこ,ねこ,名詞,ねこ",
                                             }));
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, a.c_str()), 0);
  const Batch b = RegisterFile(dir / "words.txt", dir / "rejects.txt");
  EXPECT_EQ(b.results, (std::vector<int>{0, MORPH_REG_EXISTS, 0, 0, 0, 0, MORPH_REG_EXISTS, MORPH_LINE_WORD_CHARS,
                                         MORPH_LINE_FORMAT, MORPH_LINE_CANDIDATE_IS_WORD}));
  EXPECT_EQ(b.registered, 5u);
  EXPECT_EQ(b.rejected, 5u);
  const std::vector<std::string> rejects = Lines(pel::testing::ReadFile(dir / "rejects.txt"));
  ASSERT_GE(rejects.size(), 6u);
  EXPECT_EQ(rejects[0], "!!KORIMO2");
  EXPECT_EQ(rejects[1], "!!一括登録;未登録単語ファイル");
  EXPECT_EQ(rejects[2], "!!対象辞書;A.DIC");
  EXPECT_EQ(rejects[3], "!!単語ファイル;words.txt");
  EXPECT_EQ(rejects[4].substr(0, 11), "!!出力日時;");
  EXPECT_EQ(rejects[4].size(), 11u + 14u);  // YY/MM/DD HH:MM
  EXPECT_EQ(rejects[5], "");
  EXPECT_EQ(std::vector<std::string>(rejects.begin() + 6, rejects.end()),
            (std::vector<std::string>{"猫又\tﾈｺﾏﾀ\t名詞", "!!すでに登録されています",
                                      "ぬえ,ぬえ,名詞,鵺,夜鳥", "!!すでに登録されています（訂正候補1）",
                                      "bad,x", "!!単語に不適切な文字が含まれています",
                                      "ことば,ことば,", "!!単語ファイルの書式が不適切です",
                                      "ねこ,ねこ,名詞,ねこ", "!!単語と同じ訂正候補があります"}));
  ASSERT_EQ(Morph_OpenDictionary(a.c_str(), 3), 0);
  EXPECT_TRUE(AnalysedAsWord("大学は猫又", "猫又"));

  ASSERT_EQ(ListAll(dir / "a.txt"), 5);
  const std::string listing = pel::testing::ReadFile(dir / "a.txt");
  const std::vector<std::string> head = Lines(listing);
  EXPECT_EQ(head[0], "!!KORIMO2");
  EXPECT_EQ(head[1], "!!一覧出力");
  EXPECT_EQ(head[2], "!!対象辞書;A.DIC");
  EXPECT_EQ(head[3].substr(0, 11), "!!出力日時;");
  const std::vector<std::string> body = BodyLines(listing);
  EXPECT_EQ(body, (std::vector<std::string>{"ぬえ\tﾇｴ\t名詞\t鵺\tヌエ\t夜鳥", "犬神\tｲﾇｶﾞﾐ\t固有一般\tいぬ神\t狗神",
                                            "走\tﾊｼ\tラ行五段", "猫又\tﾈｺﾏﾀ\t名詞", "連れて来る\tﾂﾚﾃｸﾙ\tカ変動詞"}));
  EXPECT_EQ(Morph_CloseDictionary(), 1);
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);

  // The listing reads into a dictionary without these words, with no rejects, and lists the same.
  const std::string b2 = CompileTiny(dir, kTinyWords, "1 1\n0 0 0\n", "b");
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, b2.c_str()), 0);
  const Batch again = RegisterFile(dir / "a.txt", dir / "rejects2.txt");
  EXPECT_EQ(again.results, std::vector<int>(5, 0));
  EXPECT_EQ(BodyLines(pel::testing::ReadFile(dir / "rejects2.txt")),
            std::vector<std::string>{"!!未登録単語はありません"});
  ASSERT_EQ(ListAll(dir / "b.txt"), 5);
  EXPECT_EQ(BodyLines(pel::testing::ReadFile(dir / "b.txt")), body);
  EXPECT_EQ(Entries("連れて来い").size(), 1u);
}

TEST(MorphWordFiles, RulesOfAWordLine) {
  ScratchDir dir;
  std::string kanji51, kana26;
  for (int i = 0; i < 51; ++i) kanji51 += "字";
  for (int i = 0; i < 26; ++i) kana26 += "が";
  struct Case {
    const char* header;
    std::string line;
    int result;
    const char *word = "", *reading = "", *pos = "", *candidate1 = "";
  } cases[] = {
      {"!!korimo2", "猫", 0, "猫", "", "名詞", ""},
      {"!!KORIMO2", "猫,ねこ,,", 0, "猫", "ﾈｺ", "名詞", ""},
      {"!!KORIMO2", "猫,ねこ,", MORPH_LINE_FORMAT},
      {"!!KORIMO2", "猫,ねこ,名詞,あ,い,う,え", MORPH_LINE_FORMAT},
      {"!!KORIMO2", "猫、ねこ、副詞，ねこ", 0, "猫", "ﾈｺ", "副詞", "ねこ"},
      {"!!KORIMO2", "猫\tねこ\t41\t根子", 0, "猫", "ﾈｺ", "単漢字", "根子"},
      {"!!KORIMO2", "'猫'x,ねこ", MORPH_LINE_FORMAT},
      {"!!KORIMO2", "’猫,ねこ", MORPH_LINE_FORMAT},
      {"!!KORIMO2", "猫,ねこ,名詞,\"根,子\"", MORPH_LINE_CANDIDATE_CHARS},  // one quoted field
      {"!!KORIMO2", "猫,ねこ,42", MORPH_LINE_PART_OF_SPEECH},
      {"!!KORIMO2", "猫,ねこ,動詞", MORPH_LINE_PART_OF_SPEECH},
      {"!!KORIMO2", kanji51 + ",じ", MORPH_LINE_WORD_LENGTH},
      {"!!KORIMO2", "猫,猫", MORPH_LINE_READING_CHARS},
      {"!!KORIMO2", "猫," + kana26, MORPH_LINE_READING_LENGTH},
      {"!!KORIMO2", "猫,ねこ,名詞," + kanji51, MORPH_LINE_CANDIDATE_LENGTH},
      {"!!KORIMO2", "猫,ねこ,名詞,根子,根子", MORPH_LINE_CANDIDATE_REPEATED},
      {"!!KORIMO2", "猫,ねこ,名詞," + std::string(250, 'a'), MORPH_LINE_FORMAT},
      {"!!KORIMO1", "猫,接尾辞", 0, "猫", "", "接尾語", ""},
      {"!!KORIMO1", "猫,22,根子", 0, "猫", "", "ハ行四段", "根子"},
      {"!!KORIMO1", "猫,固有人名", 0, "猫", "", "固有人他", ""},
      {"!!KORIMO1", "猫,固有人姓", 0, "猫", "", "固有人姓", ""},
      {"!!KORIMO1", "猫,34", MORPH_LINE_PART_OF_SPEECH},
      {"!!KORIMO1", "猫\t名詞", MORPH_LINE_FORMAT},
      {"!!MAVLIT10", "ねこ,猫,名詞", 0, "猫", "ﾈｺ", "名詞", ""},
      {"!!MAVLIT10", "ねこ\t猫\t名詞", MORPH_LINE_FORMAT},
      {"!!MAVLIT11", "ねこ\t猫\t名詞", 0, "猫", "ﾈｺ", "名詞", ""},
      {"!!MAVLIT11", "ねこ,猫,名詞,根子", MORPH_LINE_FORMAT},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir / ("w" + std::to_string(n++));
    pel::testing::WriteFile(path, std::string(c.header) + "\r\n" + c.line + "\n");
    ASSERT_EQ(Morph_OpenWordFile(path.c_str()), 0) << c.line;
    Word w;
    EXPECT_EQ(Morph_ReadWord(&w), c.result) << c.header << " " << c.line;
    EXPECT_EQ(std::string(w.line), c.line.substr(0, 250) + "\r\n");
    EXPECT_GT(w.r.number, 0);
    if (c.result == 0) {
      EXPECT_STREQ(w.word, c.word) << c.line;
      EXPECT_STREQ(w.reading, c.reading) << c.line;
      EXPECT_STREQ(w.pos, c.pos) << c.line;
      EXPECT_STREQ(w.c1, c.candidate1) << c.line;
    }
    EXPECT_EQ(Morph_ReadWord(&w), 1);
    EXPECT_EQ(w.r.number, 100);
    EXPECT_EQ(Morph_CloseWordFile(), 0);
  }
  // Opening: the path, the file and its first line.
  pel::testing::WriteFile(dir / "empty.txt", "");
  pel::testing::WriteFile(dir / "noheader.txt", "猫,ねこ\r\n");
  pel::testing::RunProgram({"mkdir", "-p", dir / "folder"});
  struct Open {
    std::string path;
    int result;
  } opens[] = {{dir / "missing.txt", -1}, {dir / "empty.txt", -2}, {dir / "noheader.txt", -2},
               {"words.txt", -3},         {dir / "folder", -3}};
  for (const auto& o : opens) EXPECT_EQ(Morph_OpenWordFile(o.path.c_str()), o.result) << o.path;
  Word w;
  EXPECT_EQ(Morph_ReadWord(&w), MORPH_REG_READ_ERROR);  // nothing open
}

TEST(MorphWordFiles, RejectAndListFileTexts) {
  ScratchDir dir;
  CloseAll closer;
  // Nothing read, nothing refused, nothing listed: each file says so.
  ASSERT_EQ(Morph_CreateRejectFile(0, (dir / "r1.txt").c_str(), "A.DIC", "w.txt", 1), 0);
  EXPECT_EQ(Morph_CloseRejectFile(), 0);
  const std::vector<std::string> r1 = Lines(pel::testing::ReadFile(dir / "r1.txt"));
  EXPECT_EQ(r1[1], "!!旧辞書マージ;未登録単語ファイル");
  EXPECT_EQ(r1[2], "!!読み出し辞書;w.txt");
  EXPECT_EQ(r1[3], "!!書き込み辞書;A.DIC");
  EXPECT_EQ(BodyLines(pel::testing::ReadFile(dir / "r1.txt")), std::vector<std::string>{"!!対象単語はありません"});
  ASSERT_EQ(Morph_CreateListFile(0, (dir / "l1.txt").c_str(), "A.DIC"), 0);
  EXPECT_EQ(Morph_CloseListFile(), 0);
  EXPECT_EQ(BodyLines(pel::testing::ReadFile(dir / "l1.txt")), std::vector<std::string>{"!!出力単語はありません"});

  // Appending goes over a final end-of-file byte; the message names the candidates held.
  pel::testing::WriteFile(dir / "r2.txt", "old\r\n\x1A");
  ASSERT_EQ(Morph_CreateRejectFile(1, (dir / "r2.txt").c_str(), "A.DIC", "w.txt", 0), 0);
  Word w("猫", "ﾈｺ", "名詞", {"根子", "寝子", "猫子"});
  w.r.number = 5;
  EXPECT_EQ(Morph_WriteReject(MORPH_REG_EXISTS, &w), 0);
  EXPECT_EQ(Morph_WriteReject(MORPH_REG_OLD_MISSING, &w), -1);  // no message of its own
  EXPECT_EQ(Morph_CloseRejectFile(), 0);
  const std::string r2 = pel::testing::ReadFile(dir / "r2.txt");
  EXPECT_EQ(r2.substr(0, 16), "old\r\n!!KORIMO2\r\n");
  EXPECT_EQ(r2.find('\x1A'), std::string::npos);
  EXPECT_EQ(BodyLines(r2), (std::vector<std::string>{"猫\tﾈｺ\t名詞\t根子\t寝子\t猫子",
                                                     "!!すでに登録されています（訂正候補1，3）"}));

  const std::string readOnly = dir / "ro.txt";
  pel::testing::WriteFile(readOnly, "");
  chmod(readOnly.c_str(), 0444);
  struct Case {
    int16_t append;
    std::string path;
    int result;
  } cases[] = {{0, "r.txt", -2}, {0, dir.path(), -2}, {0, readOnly, -3}, {1, dir / "missing.txt", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Morph_CreateRejectFile(c.append, c.path.c_str(), "A", "B", 0), c.result) << c.path;
    EXPECT_EQ(Morph_CreateListFile(c.append, c.path.c_str(), "A"), c.result) << c.path;
  }
  EXPECT_EQ(Morph_CloseRejectFile(), -1);
}
