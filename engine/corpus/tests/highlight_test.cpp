#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corpus/highlight.h"
#include "corpus/querytermset.h"
#include "nlp/wordrecord.h"

using namespace orvane;

namespace {

constexpr uint32_t kLexeme = 0x40000000u;
constexpr uint32_t kMark = HighlightTermSet::kHighlightBit;
constexpr uint32_t kTokyo = kLexeme | 11, kTower = kLexeme | 12, kBridge = kLexeme | 13;
constexpr uint32_t kTokyoTower = 21, kTowerBridge = 22, kBigTokyoTower = 23;

class Codes : public TermCodeIterator {
 public:
  explicit Codes(std::vector<uint32_t> codes) : codes_(std::move(codes)) {}
  bool Next(uint32_t* code) override {
    if (at_ >= codes_.size()) return false;
    *code = codes_[at_++];
    return true;
  }

 private:
  std::vector<uint32_t> codes_;
  size_t at_ = 0;
};

class Morphemes : public ComponentIterator {
 public:
  explicit Morphemes(std::vector<WordRecord>* words) : words_(words) {}
  bool Next(WordRecord** word) override {
    if (at_ >= words_->size()) return false;
    *word = &(*words_)[at_++];
    return true;
  }

 private:
  std::vector<WordRecord>* words_;
  size_t at_ = 0;
};

// A term of a text or a query: its code, the lexemes it is made of and the known phrases and
// lexemes inside it (what a term store gives for modes 2 and 3).
class FakeTerm : public Term {
 public:
  FakeTerm(uint32_t code, std::vector<uint32_t> lexemes, std::vector<uint32_t> phrases = {})
      : code_(code), phrases_(std::move(phrases)) {
    for (uint32_t c : lexemes) {
      WordRecord w{};
      w.code = c;
      words_.push_back(w);
    }
    weight_ = 1.0;
  }
  void GetTermCode(uint32_t* code) override { *code = code_; }
  ComponentIterator* StartMorphemeIteration(int32_t* count) override {
    *count = static_cast<int32_t>(words_.size());
    return new Morphemes(&words_);
  }
  TermCodeIterator* StartSubtermIteration(int32_t mode, TermRecord* record) override {
    if (record) *record = {code_, 0, 0};
    std::vector<uint32_t> out;
    if (mode == 0 || words_.size() < 2) return new Codes(out);
    out = phrases_;
    if (mode != 2)
      for (const WordRecord& w : words_) out.push_back(w.code);
    return new Codes(out);
  }

 private:
  uint32_t code_;
  std::vector<WordRecord> words_;
  std::vector<uint32_t> phrases_;
};

}  // namespace

TEST(HighlightTermSet, CodesAreKeysWhateverTheirTopBits) {
  HighlightTermSet set(4);
  set.AddCode(5);
  EXPECT_TRUE(set.IsHighlightedCode(5));
  EXPECT_TRUE(set.IsHighlightedCode(5 | kLexeme));
  EXPECT_FALSE(set.IsHighlightedCode(6));

  // A component stored unmarked is not highlighted until AddCode marks it.
  FakeTerm phrase(kTokyoTower, {kTokyo, kTower});
  set.AddTerm(&phrase, &set);
  EXPECT_FALSE(set.IsHighlightedCode(kTokyo));
  set.AddCode(kTokyo);
  EXPECT_TRUE(set.IsHighlightedCode(kTokyo));
  // A marked code stays marked when it comes again as a component.
  FakeTerm again(kTowerBridge, {kTokyo, kBridge});
  set.AddTerm(&again, &set);
  EXPECT_TRUE(set.IsHighlightedCode(kTokyo));
  EXPECT_FALSE(set.IsHighlightedCode(kBridge));

  std::unique_ptr<HighlightCodeIterator> it(set.NewIterator());
  std::vector<uint32_t> stored;
  uint32_t code;
  while (it->Next(&code)) stored.push_back(code);
  EXPECT_EQ(stored, (std::vector<uint32_t>{5 | kMark, kTokyo | kMark, kTower, kBridge, kTokyoTower | kMark,
                                           kTowerBridge | kMark}));
}

TEST(HighlightTermSet, APhraseIsMarkedAndItsLoneWordsAreNot) {
  HighlightTermSet set(8);
  FakeTerm query(kTokyoTower, {kTokyo, kTower});
  set.AddTerm(&query, &set);
  EXPECT_TRUE(set.IsHighlightedCode(kTokyoTower));
  EXPECT_FALSE(set.IsHighlightedCode(kTokyo));
  EXPECT_FALSE(set.IsHighlightedCode(kTower));

  struct Case {
    const char* text;
    FakeTerm term;
    bool highlighted;
  } cases[] = {
      {"tokyo", FakeTerm(kTokyo, {kTokyo}), false},
      {"tower", FakeTerm(kTower, {kTower}), false},
      {"tokyo tower", FakeTerm(kTokyoTower, {kTokyo, kTower}), true},
      {"tower bridge", FakeTerm(kTowerBridge, {kTower, kBridge}), false},
      {"big tokyo tower", FakeTerm(kBigTokyoTower, {kLexeme | 14, kTokyo, kTower}, {kTokyoTower}), true},
      {"bridge", FakeTerm(kBridge, {kBridge}), false},
  };
  for (Case& c : cases) EXPECT_EQ(set.IsHighlighted(&c.term), c.highlighted) << c.text;

  // A lone query word is marked wherever it stands.
  FakeTerm word(kBridge, {kBridge});
  set.AddTerm(&word, nullptr);
  FakeTerm text(kTowerBridge, {kTower, kBridge});
  EXPECT_TRUE(set.IsHighlighted(&text));
}

TEST(HighlightTermSet, TermsOfAQueryOfWeightZeroAreLeftOut) {
  QueryTermSet query({4, {0, 0, 0}, 0, nullptr}, "tokyo tower", nullptr, 0, nullptr, nullptr, 0, 0, nullptr);
  const int32_t stats[2] = {0, 0};
  query.SetTermInfo(3, stats, 0, 1.0, 1, {kTokyo, 0, 0}, 0, nullptr, nullptr);
  query.SetTermInfo(4, stats, 0, 0.0, 1, {kTower, 0, 0}, 0, nullptr, nullptr);
  query.SetTermInfo(2, stats, 0, 0.5, 1, {kTokyoTower, 0, 0}, 0, nullptr, nullptr);

  class Collection : public DocumentCollection {
   public:
    bool NextDocument(Document** document) override {
      if (given_) return false;
      given_ = true;
      // A document made for the caller, who deletes it: a query of its own.
      auto* copy = new QueryTermSet({4, {0, 0, 0}, 0, nullptr}, "x", nullptr, 0, nullptr, nullptr, 0, 0, nullptr);
      const int32_t stats[2] = {0, 0};
      copy->SetTermInfo(1, stats, 0, 1.0, 1, {kBridge, 0, 0}, 0, nullptr, nullptr);
      *document = copy;
      return true;
    }

   private:
    bool given_ = false;
  } collection;

  HighlightTermSet set(8);
  set.AddTermsOf(&query, nullptr);
  EXPECT_TRUE(set.IsHighlightedCode(kTokyo));
  EXPECT_TRUE(set.IsHighlightedCode(kTokyoTower));
  EXPECT_FALSE(set.IsHighlightedCode(kTower));
  EXPECT_EQ(set.Count(), 2);
  set.AddTermsOfAll(&collection, nullptr);
  EXPECT_TRUE(set.IsHighlightedCode(kBridge));
}
