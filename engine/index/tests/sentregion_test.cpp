// Sentence regions over a scripted NLP manager: numbering across fields and documents,
// the region descriptor, the end span and the listener, and the choice of analysis options.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "index/sentregion.h"

using namespace orvane;

namespace {

using Sentence = std::vector<int>;      // term values; empty: a sentence without text
using Field = std::vector<Sentence>;
using Text = std::vector<Field>;

// Plays the manager from a fixed script. The position starts before the first document, so
// NextDocument has to succeed before a sentence is asked for. NextSentenceAcrossFields then
// selects a sentence, NextSentence hands it over and NextTerm walks its terms.
class ScriptedManager : public RegionNLPManager, public NLPPolicy {
 public:
  explicit ScriptedManager(std::vector<Text> texts) : texts_(std::move(texts)) {}

  int NextDocument() override {
    // At the end the position stays put, so further asks keep answering 0, and resets counts just
    // the successful moves.
    if (doc_ + 1 >= static_cast<int>(texts_.size())) return 0;
    ++doc_;
    field_ = 0;
    sentence_ = -1;
    ++resets;
    return 1;
  }
  int NextSentenceAcrossFields() override {
    const Text& t = texts_[doc_];
    for (;;) {
      if (field_ >= static_cast<int>(t.size())) return 0;
      if (++sentence_ < static_cast<int>(t[field_].size())) {
        // Empty sentences are passed over but keep their index: in {{1, 2}, {}, {3}} the last
        // sentence has index 2 in the span, though it is the second one returned.
        if (t[field_][sentence_].empty()) continue;
        ready_ = true;
        term_ = 0;
        span_ = {doc_, sentence_, 0};
        return 1;
      }
      ++field_;
      // One before the first sentence, because the loop increments before it looks.
      sentence_ = -1;
    }
  }
  NLPSentence* NextSentence() override {
    if (!ready_) return nullptr;
    // A sentence is handed over once; another call gives null until the manager has moved on.
    ready_ = false;
    // The pointer is a Sentence in disguise, turned back in NextTerm; terms are disguised ints in
    // the same way. Code under test may pass these pointers along but must not look inside them.
    return reinterpret_cast<NLPSentence*>(&texts_[doc_][field_][sentence_]);
  }
  void SetOptions(uint32_t mask) override { options.push_back(mask); }
  void CountTerm(uint32_t value) override {
    if (first == 0xFFFFFFFFu) first = value;
    ++count;
  }
  Term* NextTerm(NLPSentence* sentence, NLPTermState& state) override {
    auto* s = reinterpret_cast<Sentence*>(sentence);
    seenValue = state.value;
    if (term_ >= s->size()) return nullptr;
    // Counts the terms given so far. The call that finds no more leaves it alone, so after {4, 5,
    // 6} it stays at 3.
    span_.extra = static_cast<int32_t>(term_ + 1);
    return reinterpret_cast<Term*>(&(*s)[term_++]);
  }
  NLPPolicy* Policy() override { return this; }
  int32_t CurrentField() override { return 100 + field_; }
  int32_t CurrentText() override { return 1000 + doc_; }
  Extent CurrentSpan() override { return span_; }

  const uint32_t* FieldSettings(int32_t field) override {
    auto it = fieldMasks.find(field);
    if (it == fieldMasks.end()) return nullptr;
    // The mask goes in the second word. The array is reused, so a returned pointer shows the mask
    // of the latest field found.
    settings_[1] = it->second;
    return settings_;
  }
  uint32_t DefaultOptions() override { return defaultMask; }

  std::map<int32_t, uint32_t> fieldMasks;
  uint32_t defaultMask = 0;
  std::vector<uint32_t> options;
  uint32_t first = 0xFFFFFFFFu;
  int count = 0;
  int resets = 0;
  uint32_t seenValue = 0;

 private:
  std::vector<Text> texts_;
  int doc_ = -1, field_ = 0, sentence_ = -1;
  size_t term_ = 0;
  bool ready_ = false;
  Extent span_{};
  uint32_t settings_[2] = {0, 0};
};

// Stands in for the document set and its counter and listener at once, so one object records all
// that the regions report.
class Set : public SentenceDocumentSet, public RegionCounter, public RegionListener {
 public:
  explicit Set(std::vector<Text> texts) : manager(std::move(texts)) {}
  RegionNLPManager* Manager() override { return &manager; }
  uint32_t TermValue() override { return 77; }
  RegionCounter* Counter() override { return this; }
  // Decided at each call, which lets a test withdraw the listener halfway through.
  RegionListener* Listener() override { return listen ? this : nullptr; }
  TermSink* Sink() override { return nullptr; }
  void NextNumber(int32_t* number) override { *number = next++; }
  void RegionComplete(DocumentRegion* region) override { completed.push_back(region); }

  ScriptedManager manager;
  int32_t next = 10;
  bool listen = true;
  std::vector<DocumentRegion*> completed;
};

// Takes ownership of each region the iterator hands out.
std::vector<std::unique_ptr<SentenceRegion>> Drain(RegionIterator* it) {
  std::vector<std::unique_ptr<SentenceRegion>> out;
  DocumentRegion* r;
  while (it->Next(&r)) out.emplace_back(static_cast<SentenceRegion*>(r));
  return out;
}

TEST(SentenceRegions, NumberedConsecutivelyOverNonEmptySentences) {
  Set set({Text{Field{{1, 2}, {}, {3}}, Field{{}, {4, 5}}}, Text{Field{{6}}}, Text{}, Text{Field{{7}}}});
  std::unique_ptr<RegionIterator> it(set.NewRegionIterator());
  auto regions = Drain(it.get());
  ASSERT_EQ(regions.size(), 5u);
  struct Want {
    int32_t number, field;
    // Numbers run on across fields and documents, while fields start again at 100 in each
    // document. The text without fields uses up no number, but its position still counts, hence
    // 1003 after 1001.
    uint32_t text;
  } want[] = {{10, 100, 1000}, {11, 100, 1000}, {12, 101, 1000}, {13, 100, 1001}, {14, 100, 1003}};
  for (size_t i = 0; i < regions.size(); ++i) {
    EXPECT_EQ(regions[i]->Number(), want[i].number);
    EXPECT_EQ(regions[i]->Field(), want[i].field);
    int32_t size;
    const auto* d = static_cast<const uint32_t*>(regions[i]->Descriptor(&size));
    // Seven 32-bit words, of which the text is the second and the field the last; words 3 to 5 are
    // left unchecked.
    ASSERT_EQ(size, 28);
    EXPECT_EQ(d[0], 0u);
    EXPECT_EQ(d[1], want[i].text);
    EXPECT_EQ(d[2], 0u);
    EXPECT_EQ(d[6], static_cast<uint32_t>(want[i].field));
  }
  EXPECT_EQ(set.manager.first, 10u);
  EXPECT_EQ(set.manager.count, 5);
  DocumentRegion* r;
  EXPECT_FALSE(it->Next(&r));
  EXPECT_FALSE(it->Next(&r));
  EXPECT_EQ(set.manager.resets, 4);
}

TEST(SentenceRegions, WithoutAdvancingTheWalkEndsWithTheDocument) {
  Set set({Text{Field{{1}, {2}}}, Text{Field{{3}}}});
  // The manager is placed on the first document by hand, and the final 0 keeps the iterator from
  // moving to the next, so the sentence {3} is not reached.
  SentenceRegionIterator it(&set, set.manager.NextDocument(), 0);
  EXPECT_EQ(Drain(&it).size(), 2u);
  Set none({});
  std::unique_ptr<RegionIterator> empty(none.NewRegionIterator());
  EXPECT_TRUE(Drain(empty.get()).empty());
  EXPECT_EQ(none.next, 10);
}

TEST(SentenceRegions, TermsEndWithTheSpanAndOneCompletion) {
  Set set({Text{Field{{4, 5, 6}, {7}}}});
  std::unique_ptr<RegionIterator> it(set.NewRegionIterator());
  DocumentRegion* r;
  ASSERT_TRUE(it->Next(&r));
  std::unique_ptr<SentenceRegion> region(static_cast<SentenceRegion*>(r));
  std::unique_ptr<TermIterator> terms(region->NewTermIterator(0));
  std::vector<int> got;
  Term* t;
  // The end span appears when Next fails, not with the last term, so its start is still -1 while 6
  // is being read.
  while (!region->HasEndSpan() && terms->Next(&t)) {
    EXPECT_EQ(region->EndSpan()->start, -1);
    got.push_back(*reinterpret_cast<int*>(t));
  }
  EXPECT_EQ(got, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(set.manager.seenValue, 77u);
  ASSERT_TRUE(region->HasEndSpan());
  Extent end = *region->EndSpan();
  EXPECT_EQ(end.start, 0);
  EXPECT_EQ(end.length, 0);
  EXPECT_EQ(end.extra, 3);
  ASSERT_EQ(set.completed.size(), 1u);
  EXPECT_EQ(set.completed[0], region.get());
  // The next sentence moves the manager on; the ended region keeps its end.
  ASSERT_TRUE(it->Next(&r));
  std::unique_ptr<SentenceRegion> second(static_cast<SentenceRegion*>(r));
  // The old iterator must neither take terms from the second sentence, which the manager now
  // stands on, nor report its region complete again.
  EXPECT_FALSE(terms->Next(&t));
  EXPECT_EQ(std::memcmp(region->EndSpan(), &end, sizeof end), 0);
  EXPECT_EQ(set.completed.size(), 1u);
  // Without a listener the end is still recorded.
  set.listen = false;
  std::unique_ptr<TermIterator> more(second->NewTermIterator(0));
  while (more->Next(&t)) {
  }
  EXPECT_TRUE(second->HasEndSpan());
  // For this manager the length is the sentence's index in its field, here 1 for {7}.
  EXPECT_EQ(second->EndSpan()->length, 1);
  EXPECT_EQ(set.completed.size(), 1u);
}

TEST(SentenceRegions, OptionsOfTheFieldThenThePolicyThenTheCaller) {
  // A mask of 0 counts as unset and passes the choice on: field settings of 0 yield to the
  // policy's 0x40, and a policy of 0 to the caller's 0x3. With all of them 0 the manager is still
  // told, once, with 0.
  struct Case {
    bool fieldHasSettings;
    uint32_t fieldMask, defaultMask, given, used;
  } cases[] = {
      {true, 0x12, 0x40, 0x3, 0x12},
      {true, 0, 0x40, 0x3, 0x40},
      {false, 0, 0x40, 0x3, 0x40},
      {true, 0, 0, 0x3, 0x3},
      {false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Set set({Text{Field{{1}}}});
    if (c.fieldHasSettings) set.manager.fieldMasks[100] = c.fieldMask;
    set.manager.defaultMask = c.defaultMask;
    std::unique_ptr<RegionIterator> it(set.NewRegionIterator());
    DocumentRegion* r;
    ASSERT_TRUE(it->Next(&r));
    std::unique_ptr<SentenceRegion> region(static_cast<SentenceRegion*>(r));
    std::unique_ptr<TermIterator> terms(region->NewTermIterator(c.given));
    ASSERT_EQ(set.manager.options.size(), 1u);
    EXPECT_EQ(set.manager.options[0], c.used) << "case " << (&c - cases);
  }
}

}  // namespace
