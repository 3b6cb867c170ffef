// Browsing the registered words by key range: order, the cursor at both ends, crossing blocks,
// positions, and the words that are not the user's.
#include <algorithm>

#include "helpers.h"

using namespace morphtest;
using pel::testing::ScratchDir;

namespace {

struct Step {
  int result;
  std::string word;
  int number;
};

// Calls `next` until it gives 0 (or an error): the entries and how many block changes.
std::vector<std::string> Walk(int16_t (*next)(UserWordRecord*), int* crossings) {
  std::vector<std::string> words;
  *crossings = 0;
  Word w;
  for (int r; (r = next(&w)) != 0;) {
    if (r < 0 || words.size() > 5000) {
      words.push_back("error");
      break;
    }
    if (r == 2) ++*crossings;
    if (r == 1) words.push_back(w.word);
  }
  return words;
}

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = SmallBlocks(dir_);
    words_ = Katakana(450);
    ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path_.c_str()), 0);
    for (const auto& w : words_) {
      Word rec(w, "");
      ASSERT_EQ(Morph_RegisterWord(&rec), 0);
    }
    sorted_ = words_;
    std::sort(sorted_.begin(), sorted_.end());
    ASSERT_GE(BlockCount(path_), 3);
  }
  void TearDown() override { CloseAll(); }
  int16_t Begin(const std::string& from, const std::string& to) {
    const RangeRecord r{from.c_str(), to.c_str()};
    return Morph_BeginRange(&r);
  }

  ScratchDir dir_;
  std::string path_;
  std::vector<std::string> words_, sorted_;
};

}  // namespace

TEST_F(BrowseTest, BothDirectionsAndBothEnds) {
  ASSERT_EQ(Begin("", ""), 0);
  int crossings;
  EXPECT_EQ(Walk(Morph_NextWord, &crossings), sorted_);
  EXPECT_EQ(crossings, BlockCount(path_) - 1);  // each block change is its own call
  Word w;
  EXPECT_EQ(Morph_NextWord(&w), 0);  // the end stays the end
  // From the end backwards: the last entry first, down to the first, then the start.
  std::vector<std::string> back = Walk(Morph_PreviousWord, &crossings);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, sorted_);
  EXPECT_EQ(Morph_PreviousWord(&w), 0);
  ASSERT_EQ(Morph_NextWord(&w), 1);
  EXPECT_EQ(w.word, sorted_[0]);
  ASSERT_EQ(Morph_NextWord(&w), 1);
  ASSERT_EQ(Morph_PreviousWord(&w), 1);  // the cursor lies between entries
  EXPECT_EQ(w.word, sorted_[1]);

  // A fresh range walked backwards starts at its last key.
  ASSERT_EQ(Begin(sorted_[10], sorted_[40]), 0);
  back = Walk(Morph_PreviousWord, &crossings);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, std::vector<std::string>(sorted_.begin() + 10, sorted_.begin() + 41));
  ASSERT_EQ(Begin(sorted_[10], sorted_[40]), 0);
  EXPECT_EQ(Walk(Morph_NextWord, &crossings), std::vector<std::string>(sorted_.begin() + 10, sorted_.begin() + 41));
  Morph_EndRange();
  EXPECT_EQ(Morph_NextWord(&w), -1);
}

TEST_F(BrowseTest, EntriesOfOneWordPositionsAndRangeChecks) {
  const std::string& word = sorted_[100];
  Word second(word, "ｱ");
  ASSERT_EQ(Morph_RegisterWord(&second), 0);
  ASSERT_EQ(Begin(word, word), 0);
  Word w;
  std::vector<Step> steps;
  for (int r; (r = Morph_NextWordNumbered(&w)) != 0;) steps.push_back({r, w.word, w.r.number});
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].number, 0);
  EXPECT_EQ(steps[1].number, 1);
  EXPECT_EQ(steps[1].word, word);
  EXPECT_STREQ(w.reading, "ｱ");
  // Back onto the word: the same-key call starts its entries again from the first.
  ASSERT_EQ(Morph_PreviousWordNumbered(&w), 1);
  EXPECT_EQ(w.r.number, 1);
  ASSERT_EQ(Morph_NextWordSameKey(&w), 1);
  EXPECT_STREQ(w.reading, "");

  // The dictionary's own words are not listed.
  ASSERT_EQ(Begin("大学", "大学"), 0);
  EXPECT_EQ(Morph_NextWord(&w), 0);

  // A remembered position.
  ASSERT_EQ(Begin("", ""), 0);
  Word at(sorted_[150], "");
  at.r.number = 0;
  ASSERT_EQ(Morph_SeekRange(&at), 0);
  int r;
  while ((r = Morph_NextWord(&w)) == 2) {
  }
  ASSERT_EQ(r, 1);
  EXPECT_EQ(w.word, sorted_[150]);
  Word pos;
  EXPECT_EQ(Morph_GetRangePosition(&pos), 0);
  EXPECT_EQ(pos.word, sorted_[150]);
  EXPECT_EQ(pos.r.number, 0);
  ASSERT_EQ(Begin(sorted_[0], sorted_[20]), 0);
  Word beyond(sorted_[21], "");
  EXPECT_EQ(Morph_SeekRange(&beyond), -1);

  std::string long101;
  for (int i = 0; i < 51; ++i) long101 += "ア";
  struct Case {
    std::string from, to;
    int result;
  } cases[] = {{sorted_[5], sorted_[4], -3}, {"ab", sorted_[4], -2}, {sorted_[4], "ア。", -2}, {long101, "", -1}};
  for (const auto& c : cases) EXPECT_EQ(Begin(c.from, c.to), c.result) << c.from;
}
