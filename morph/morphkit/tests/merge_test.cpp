// Merging an old dictionary: progress block by block, old codes turned into current ones, what
// is carried over and what goes to the reject file.
#include "helpers.h"
#include "olddic.h"

using namespace morphtest;
using pel::testing::ScratchDir;

namespace {

constexpr uint8_t kUser = 0x20, kCandidates = 0x08;

// Ten blocks of words; the first words of each block carry the interesting entries.
std::vector<OldWord> OldWords() {
  std::vector<OldWord> words = {
      {"猫又", {OldEntry(10, kUser, "ﾈｺﾏﾀ")}},                                   // noun
      {"十五", {OldEntry(13, kUser, "ｼﾞｭｳｺﾞ")}},                                 // numeral: 22
      {"カナ", {OldEntry(10, kUser, "\x01")}},                                   // reading of its own
      {"書", {OldEntry(41, kUser, "ｶ")}},                                        // カ行五段
      {"ぬえ", {OldEntry(10, kUser | kCandidates, "ﾇｴ", {"鵺", "夜鳥"})}},
      {"社内", {OldEntry(10, 0, "ｼｬﾅｲ")}},                                       // the tools' own
      {"謎語", {OldEntry(11, kUser, "ﾅｿﾞｺﾞ"), OldEntry(486, kUser, "ﾅｿﾞ")}},   // unlisted, then 41
      {"大学", {OldEntry(10, kUser, "ﾀﾞｲｶﾞｸ")}},                                 // already in the dictionary
  };
  for (const auto& w : Katakana(40, 500)) words.push_back({w, {OldEntry(35, kUser, "")}});
  std::sort(words.begin(), words.end(), [](const OldWord& a, const OldWord& b) { return a.key < b.key; });
  return words;
}

}  // namespace

TEST(MorphMerge, CarriesTheUsersWordsOverBlockByBlock) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir, kTinyWords);
  pel::testing::WriteFile(dir / "old.dic", OldDictionary(OldWords(), 10));
  // The tiny dictionary's own 大学 is a system word: the old user's entry joins it.
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_MERGE_SOURCE, (dir / "old.dic").c_str()), 0);
  ASSERT_EQ(Morph_CreateRejectFile(0, (dir / "rejects.txt").c_str(), "NEW.DIC", "OLD.DIC", 1), 0);
  Word w;
  std::vector<std::pair<int, int>> steps;
  for (int r = 2; r == 2 && steps.size() < 20;) {
    r = Morph_MergeStep(&w);
    steps.emplace_back(r, w.r.number);
  }
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{
                       {2, 10}, {2, 20}, {2, 30}, {2, 40}, {2, 50}, {2, 60}, {2, 70}, {2, 80}, {2, 90}, {0, 100}}));
  EXPECT_EQ(w.r.registered, 47u);  // 48 user entries, one without a current code
  EXPECT_EQ(w.r.rejected, 1u);
  EXPECT_EQ(Morph_MergeStep(&w), 0);
  EXPECT_EQ(Morph_CloseRejectFile(), 0);
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_MERGE_SOURCE), 0);
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_MERGE_SOURCE), -1);

  using E = std::vector<std::pair<unsigned, std::string>>;
  EXPECT_EQ(Entries("猫又"), (E{{2, "ﾈｺﾏﾀ"}}));
  EXPECT_EQ(Entries("十五"), (E{{22, "ｼﾞｭｳｺﾞ"}}));
  EXPECT_EQ(Entries("カナ"), (E{{2, "ｶﾅ"}}));
  EXPECT_EQ(Entries("書"), (E{{60, "ｶ"}}));
  EXPECT_EQ(Entries("謎語"), (E{{41, "ﾅｿﾞ"}}));
  EXPECT_TRUE(Entries("社内").empty());
  EXPECT_EQ(Entries("大学").size(), 2u);
  EXPECT_EQ(Entries(Katakana(1, 500)[0]), (E{{5, ""}}));
  const MorphemeInfo* info = Morph_LookupWord("ぬえ");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->candidates[0], "鵺");
  EXPECT_STREQ(info->candidates[1], "夜鳥");
  Morph_FreeWordList();

  const std::string rejects = pel::testing::ReadFile(dir / "rejects.txt");
  EXPECT_NE(rejects.find("!!旧辞書マージ;未登録単語ファイル\r\n!!読み出し辞書;OLD.DIC\r\n!!書き込み辞書;NEW.DIC\r\n"),
            std::string::npos);
  EXPECT_EQ(BodyLines(rejects), (std::vector<std::string>{"謎語\tﾅｿﾞｺﾞ\t", "!!品詞の設定が不適切です"}));
}

TEST(MorphMerge, SourceAndStepFailures) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir, kTinyWords);
  const std::string old = OldDictionary(OldWords(), 10);
  Word w;
  EXPECT_EQ(Morph_MergeStep(&w), -1);  // no session, no source
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  EXPECT_EQ(Morph_MergeStep(&w), -1);  // no source

  auto patched = [&](const char* name, size_t at, uint8_t value) {
    std::string d = old;
    d[at] = char(value);
    pel::testing::WriteFile(dir / name, d);
    return dir / name;
  };
  struct Case {
    std::string path;
    int result;
  } cases[] = {{"old.dic", -6},
               {dir / "missing.dic", -1},
               {patched("sig.dic", 9, 'X'), -2},
               {patched("minor.dic", 19, 3), -3},
               {patched("entry.dic", 128 + 62, 13), -5},
               {patched("count.dic", 128 + 78, 0), -5}};
  for (const auto& c : cases) EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_MERGE_SOURCE, c.path.c_str()), c.result) << c.path;

  // A damaged old block stops its step with a read error; earlier blocks are merged.
  const uint32_t third = morph::dic::Get32(reinterpret_cast<const uint8_t*>(old.data()) + 768 + 12 * 2);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_MERGE_SOURCE, patched("block.dic", third, 0x7F).c_str()), 0);
  EXPECT_EQ(Morph_MergeStep(&w), 2);
  EXPECT_EQ(Morph_MergeStep(&w), 2);
  EXPECT_EQ(Morph_MergeStep(&w), MORPH_REG_READ_ERROR);
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_MERGE_SOURCE), 0);
  // A read-only session merges nothing.
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_READ, path.c_str()), 0);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_MERGE_SOURCE, patched("ok.dic", 0, 'D').c_str()), 0);
  EXPECT_EQ(Morph_MergeStep(&w), -1);
}
