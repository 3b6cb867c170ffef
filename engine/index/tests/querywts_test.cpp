// Query weights over a toy database of known document frequencies: the part-of-speech filter,
// IDF, the scoring modes, the working-set cut-off, time-outs, restriction, filter and
// highlighting.
#include "index/querywts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "constraintruns.h"
#include "corpus/textdoc.h"
#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/ixcorpus.h"
#include "index/qrytimer.h"
#include "nlp/wordrecord.h"
#include "ovkit/edition.h"
#include "ovkit/msgreg.h"
#include "../../ovkit/tests/testhelp.h"
#include "stores.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// The code also serves as the element number under which ToyDatabase posts the word, so the two
// tables have to agree: alpha is 1 here and Post(1, ...) there.
struct Word {
  uint32_t code;
  std::vector<uint8_t> parts;  // part-of-speech codes of its morphemes
};

// The words the toy term store knows; anything else has no term number.
const std::map<std::string, Word>& Dictionary() {
  static const std::map<std::string, Word> words = {
      {"alpha", {1, {10}}},     {"beta", {2, {10}}},       {"gamma", {3, {10}}},
      {"delta", {4, {10}}},     {"pron", {5, {37}}},       {"pronkeep", {6, {37, 60}}},
      {"pronlose", {7, {37, 20}}}, {"verbish", {8, {48}}},
  };
  return words;
}

// Next hands out pointers into records_. They stay good because the vector is filled in the
// constructor and does not grow afterwards, but they end with the iterator.
class Morphemes : public ComponentIterator {
 public:
  explicit Morphemes(const std::vector<uint8_t>& parts) {
    for (uint8_t p : parts) {
      WordRecord w{};
      w.category = p;
      records_.push_back(w);
    }
  }
  bool Next(WordRecord** out) override {
    if (next_ >= records_.size()) return false;
    *out = &records_[next_++];
    return true;
  }

 private:
  std::vector<WordRecord> records_;
  size_t next_ = 0;
};

class ToyTerm : public Term {
 public:
  // The span is a start offset and a length, not an end. text_ is declared ahead of span_, so the
  // size is read from the member after the text has been moved into it; with the declarations
  // swapped it would be read from a string not yet built.
  ToyTerm(std::string text, int32_t start) : text_(std::move(text)), span_{start, static_cast<int32_t>(text_.size())} {
    weight_ = 1.0;
  }
  void GetTermRecord(TermRecord* r) override {
    // A word outside the dictionary gets kNoTermRecord, which is how the "unknown" and "nothing"
    // of the tests come to have no term number.
    auto it = Dictionary().find(text_);
    *r = it == Dictionary().end() ? kNoTermRecord : TermRecord{it->second.code, 0, 0};
  }
  void StringRepresentation(TxBuffer* b) override { b->Append(text_.c_str()); }
  bool GetTextSpan(const int32_t** span, int32_t* size) override {
    *span = span_;
    *size = 2;
    return true;
  }
  ComponentIterator* StartMorphemeIteration(int32_t* count) override {
    auto it = Dictionary().find(text_);
    // Gives words outside the dictionary an empty list to refer to, so that parts can bind to a
    // lasting vector in both cases without a copy.
    static const std::vector<uint8_t> none;
    const auto& parts = it == Dictionary().end() ? none : it->second.parts;
    *count = static_cast<int32_t>(parts.size());
    return new Morphemes(parts);
  }
  TermIterator* StartSubtermObjectIteration(int32_t, int32_t, TermRecord*) override { return nullptr; }

 private:
  std::string text_;
  int32_t span_[2];
};

// Splits at blanks and gives each word its offset in the text. For "alpha beta" the first term
// starts at 0, at_ stops on the blank at 5, and the second call skips it and starts at 6. Repeated
// words come out as separate terms; counting them is left to the query.
class Words : public TermIterator {
 public:
  explicit Words(const std::string& text) : text_(text) {}
  bool Next(Term** term) override {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    if (at_ >= text_.size()) return false;
    size_t end = text_.find(' ', at_);
    if (end == std::string::npos) end = text_.size();
    *term = new ToyTerm(text_.substr(at_, end - at_), static_cast<int32_t>(at_));
    at_ = end;
    return true;
  }

 private:
  // An own copy, needed because ToyText passes a temporary string that is gone once
  // StartTermIteration returns.
  std::string text_;
  size_t at_ = 0;
};

class ToyText : public TextDocument {
 public:
  ToyText(const char* text, int32_t length) : TextDocument(text, length, 1, 0, nullptr) {}
  TermIterator* StartTermIteration(int32_t) override { return new Words(std::string(Text(), Length())); }
};

// Documents of two subdocuments each: subdocument s belongs to document s / 2.
class ToyDatabase : public QueryDatabase, public SubdocumentSource {
 public:
  ToyDatabase() {
    // The postings come first because the statistics take a plain pointer to them.
    postings.reset(IDFWeights::Create(&stores.lru, kPage, postingsFile.get(), 0));
    stats = std::make_unique<EltStatistics>(&stores.lru, kPage, statsFile.get(), nullptr, nullptr, postings.get(),
                                            nullptr);
    // element: (subdocument, frequency code) postings
    Post(1, {{0, 15}});                            // alpha: df 1
    // Frequency code 0 is a real posting, not an absent one: it counts as 0.53125, and code 15 as
    // 1.0.
    Post(2, {{0, 0}, {1, 15}});                    // beta: df 2
    Post(3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});     // gamma: df 4
    Post(4, {{4, 3}, {5, 3}, {6, 3}, {7, 3}});     // delta: df 4
    // The part-of-speech words share one posting each in subdocument 2. Their document frequency
    // of 1 puts an accepted one such as pronkeep ahead of gamma, whose frequency is 4.
    Post(5, {{2, 1}});
    Post(6, {{2, 1}});
    Post(7, {{2, 1}});
    Post(8, {{2, 1}});
    // The collection size N is 4, the number of documents, although there are 8 subdocuments.
    // Gamma and delta with four postings each therefore have an IDF of log(4 / 4) + 1 = 1.
    stats->SetDocumentCount(4);
  }
  void Post(int32_t element, std::vector<std::pair<uint32_t, uint32_t>> list) {
    for (auto [subdoc, code] : list) {
      // The subdocument sits in the low 28 bits and the code in the top four, so a code may not
      // exceed 15. Beta's {1, 15} becomes 0xF0000001.
      uint32_t word = subdoc | (code << 28);
      stats->AddElementPosting(element, &word, 256);
    }
  }

  IDFStatistics* Statistics() override { return stats.get(); }
  QueryTermStoreSettings* TermStoreSettings() override {
    flagSeen.push_back(settings.constraintFlag);
    return &settings;
  }
  Document* NewTextDocument(const char* text, int32_t length) override { return new ToyText(text, length); }
  bool SubdocumentDocument(uint32_t subdoc, int32_t* document) override {
    *document = static_cast<int32_t>(subdoc / 2);
    return true;
  }
  // A deleted document still answers true with its two subdocuments, and only the flag tells it
  // apart; false is for numbers past the last document. Document 3 has subdocuments 6 and 7.
  bool DocumentSubdocuments(int32_t document, uint32_t* first, int32_t* count, bool* deleted) override {
    if (document > 3) return false;
    *first = static_cast<uint32_t>(2 * document);
    *count = 2;
    *deleted = document == deletedDocument;
    return true;
  }
  int32_t HighestDocument() override { return 3; }
  // Reads "first-last" runs of documents, both ends included, and makes each a member. Reading
  // stops at the first piece that does not parse, so a text without numbers gives no runs.
  ConstraintResult* EvaluateConstraint(const CompiledConstraint& c, int32_t) override {
    std::istringstream in(c.text);
    std::vector<Runs::Run> runs;
    Runs::Run r;
    char dash;
    while (in >> r.first >> dash >> r.last) runs.push_back({r.first, r.last, 1});
    return new Runs(runs);
  }
  // The filter's text plays no part: even documents pass. The count of calls lets a test see
  // whether answers are reused between postings of one document.
  bool FilterAccepts(const CompiledConstraint&, int32_t document) override {
    ++filterCalls;
    return document % 2 == 0;
  }
  SubdocumentSource* Subdocuments() override { return this; }
  // Every subdocument reports 10 terms, a number the damping test relies on.
  bool SubdocumentRecord(uint32_t subdoc, int32_t* document, uint32_t* terms, int32_t* tag) override {
    *document = static_cast<int32_t>(subdoc / 2);
    *terms = 10;
    *tag = 4;
    return true;
  }

  // The order of the members matters, since they are destroyed from the bottom up: the statistics
  // go before the postings they point to, and the stores, which supply the files and the cache, go
  // last.
  Stores stores;
  std::unique_ptr<OSFile> statsFile = stores.Create("q.stt");
  std::unique_ptr<OSFile> postingsFile = stores.Create("q.wts");
  std::unique_ptr<IDFWeights> postings;
  std::unique_ptr<EltStatistics> stats;
  QueryTermStoreSettings settings;
  std::vector<int32_t> flagSeen;
  int32_t deletedDocument = -1;
  int filterCalls = 0;
};

ParseSettings Parsing() { return ParseSettings{16, 2, 0, 0, nullptr, nullptr}; }
QuerySettings Scoring(int32_t mode = 3) { return QuerySettings{mode, 2500, 0, 0, 0, 0}; }

// Keys are stripped to the subdocument number, as the bits above it may be set. The map loses the
// ranking, so tests of the order look at Entry(0) instead.
std::map<uint32_t, double> Scores(QueryResultList* list) {
  std::map<uint32_t, double> out;
  for (int32_t i = 0; i < list->Length(); ++i) out[list->Entry(i).key & kSubdocNumberMask] = list->Entry(i).score;
  return out;
}

// Alpha occurs in 1 of 4 documents: log(4 / 1) + 1, about 2.386.
const double kIdfAlpha = std::log(4.0) + 1.0;

// Neighbouring codes pin the edges of the accepted ranges. A single morpheme passes with 160 and
// fails with 161; 37 fails alone and with 58 but passes with 59; with 70 beside it, 274 fails and
// 275 passes. Rows for one morpheme give p and q the same code.
TEST(PartOfSpeech, FilterTable) {
  struct Case {
    int32_t count, p, q;
    bool accepted;
  } cases[] = {
      {1, 10, 10, true},   {1, 18, 18, false},  {1, 37, 37, false},  {1, 40, 40, false},  {1, 41, 41, true},
      {1, 46, 46, false},  {1, 54, 54, false},  {1, 55, 55, true},   {1, 100, 100, true},  {1, 120, 120, false}, {1, 160, 160, true},
      {1, 161, 161, false}, {1, 281, 281, false}, {1, 446, 446, false}, {1, 458, 458, true},
      {2, 37, 59, true},   {2, 37, 92, true},   {2, 37, 58, false},  {2, 38, 93, false},  {2, 38, 70, true},
      {2, 36, 20, true},   {2, 161, 70, false}, {2, 274, 70, false}, {2, 275, 70, true},  {2, 50, 70, false},
      {3, 18, 70, true},   {3, 224, 70, false}, {3, 160, 10, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AcceptedPartOfSpeech(c.count, c.p, c.q), c.accepted) << c.count << " " << c.p << " " << c.q;
}

TEST(QueryWeightsTerms, QueryTextKeepsKnownTermsThatPassTheFilter) {
  ToyDatabase db;
  QueryWeights q(Parsing(), "alpha unknown alpha pron pronkeep pronlose verbish gamma", &db, 0, nullptr, nullptr);
  std::vector<uint32_t> codes;
  for (auto* e : q.Entries()) codes.push_back(e->code);
  // pron (one morpheme, 37), pronlose (37 then 20) and verbish (48) are filtered; map order is
  // document frequency, then code.
  EXPECT_EQ(codes, (std::vector<uint32_t>{1, 6, 3}));
  // FindTerm takes the document frequency before the code, the same order in which the entries are
  // sorted. A wrong frequency misses the term even when the code is right.
  EXPECT_EQ(q.FindTerm(1, 1)->count, 2);
  EXPECT_EQ(q.MaximumFrequency(0), 2);
  EXPECT_EQ(q.DatabaseSize(), 4.0);

  q.SetText(nullptr, 0);
  EXPECT_EQ(q.EntryCount(), 0);
  EXPECT_EQ(q.Text(), "");
}

TEST(QueryWeightsTerms, SetTextRemovesZeroFrequencyEntriesOnlyAfterAText) {
  ToyDatabase db;
  TermRecord beta{2, 0, 0};
  QueryWeights fresh(Parsing(), nullptr, &db, 0, nullptr, nullptr);
  // The entry has a weight but a frequency of 0, which makes it a candidate for removal when a
  // text is replaced.
  fresh.AddTermInfo(nullptr, 1.0, 0, 0, "beta", &beta, nullptr);  // frequency 0
  fresh.SetText("alpha", 0);
  EXPECT_NE(fresh.FindTerm(2, 2), nullptr);  // no old text: nothing is removed
  EXPECT_NE(fresh.FindTerm(1, 1), nullptr);

  QueryWeights q(Parsing(), "alpha gamma gamma", &db, 0, nullptr, nullptr);
  q.SetText("gamma beta", 0);
  EXPECT_EQ(q.FindTerm(1, 1), nullptr);         // alpha went with the old text
  EXPECT_EQ(q.FindTerm(4, 3)->count, 1);        // gamma: 2 - 2 + 1
  EXPECT_NE(q.FindTerm(2, 2), nullptr);
  // The maximum was 2 from the two gammas of the old text, so replacing a text must be able to
  // lower it, not just raise it.
  EXPECT_EQ(q.MaximumFrequency(0), 1);
  EXPECT_EQ(q.Text(), "gamma beta");
}

TEST(QueryWeightsTerms, AddTermStringAnswersTrueOnlyForANewTerm) {
  ToyDatabase db;
  QueryWeights q(Parsing(), "beta", &db, 0, nullptr, nullptr);
  EXPECT_TRUE(q.AddTermString("alpha", 0.5, 1, 0));
  // False does not mean that nothing happened: the repeated alpha is still counted, giving 2. The
  // unknown word below also answers false, so the result alone cannot tell the two apart.
  EXPECT_FALSE(q.AddTermString("alpha", 0.5, 1, 0));
  EXPECT_EQ(q.FindTerm(1, 1)->count, 2);
  EXPECT_FALSE(q.AddTermString("nothing", 1.0, 1, 0));
}

TEST(QueryWeightsTerms, ComputeTermIdfAgainstTheCachedFrequency) {
  ToyDatabase db;
  QueryWeights q(Parsing(), nullptr, &db, 0, nullptr, nullptr);
  QueryWeightsEntry e{};
  double idf = -7.0;
  // The cached frequency is set against the N of 4: a frequency of 4 gives log(1) + 1 = 1, and 8
  // gives log(0.5) + 1, about 0.307. A frequency of 0 has no IDF; the call answers false and must
  // leave the output alone, which the -7 shows.
  e.cachedFrequency = 4.0;
  ASSERT_TRUE(q.ComputeTermIDF(e, &idf));
  EXPECT_DOUBLE_EQ(idf, 1.0);
  e.cachedFrequency = 8.0;
  ASSERT_TRUE(q.ComputeTermIDF(e, &idf));
  EXPECT_LT(idf, 1.0);
  idf = -7.0;
  e.cachedFrequency = 0.0;
  EXPECT_FALSE(q.ComputeTermIDF(e, &idf));
  EXPECT_EQ(idf, -7.0);
}

TEST(QueryWeightsTerms, ConstraintFlagWhileCompiling) {
  ToyDatabase db;
  QueryWeights q(Parsing(), nullptr, &db, 0, "0-1", "x");
  // The constructor compiles the restriction with the flag at 1 and the filter with 0, while
  // SetConstraints gives both 1, even for the same texts.
  EXPECT_EQ(q.Restriction()->findOnly, 1);
  EXPECT_EQ(q.Filter()->findOnly, 0);
  q.SetConstraints("0-1", "x");
  EXPECT_EQ(q.Filter()->findOnly, 1);
  // The settings object is shared through the database, so the flag has to be back at 0 after
  // compiling or it would carry over to whatever uses the settings next.
  EXPECT_EQ(db.settings.constraintFlag, 0);
  q.Clear();
  EXPECT_EQ(q.Restriction(), nullptr);
  EXPECT_EQ(q.Filter(), nullptr);
}

TEST(QueryScoring, ScorePerMode) {
  // One term, df 1 of N 4, a posting of code 15 (d = 1.0) in subdocument 0.
  const double idf = kIdfAlpha;
  // With one term of d = 1.0, mode 5 divides idf * idf by a document length of idf, which leaves
  // idf. All modes run on one QueryWeights, so scoring must not use up or alter its terms.
  struct Case {
    int32_t mode;
    double expected;
  } cases[] = {{0, idf * idf}, {1, idf},       {2, idf * idf}, {3, idf * idf},
               {4, 1.0},       {5, idf},       {6, idf * idf}, {7, idf}};
  ToyDatabase db;
  QueryWeights q(Parsing(), "alpha", &db, 0, nullptr, nullptr);
  for (const Case& c : cases) {
    std::unique_ptr<QueryResultList> list(q.ComputeScores(Scoring(c.mode)));
    ASSERT_EQ(list->Length(), 1);
    EXPECT_NEAR(list->Entry(0).score, c.expected, 1e-12) << "mode " << c.mode;
  }
}

TEST(QueryScoring, AvoidDocIdfGivesTheCodedFrequencies) {
  ToyDatabase db;
  QueryWeights q(Parsing(), "beta", &db, 0, nullptr, nullptr);
  QuerySettings s = Scoring();
  s.avoidDocIDF = 1;
  std::unique_ptr<QueryResultList> list(q.ComputeScores(s));
  auto scores = Scores(list.get());
  EXPECT_DOUBLE_EQ(scores[0], 0.53125);  // code 0
  EXPECT_DOUBLE_EQ(scores[1], 1.0);      // code 15
  EXPECT_EQ(list->Entry(0).key & kSubdocNumberMask, 1u);  // descending score
}

TEST(QueryScoring, DampingByTheTermsPerDocumentRatio) {
  ToyDatabase db;
  // 80 numbered terms over 4 documents: lambda 20, and every subdocument has 10 terms.
  while (db.stats->ElementCount() < 80) db.stats->NewElement();
  QueryWeights q(Parsing(), "alpha", &db, 0, nullptr, nullptr);
  QuerySettings s = Scoring();
  std::unique_ptr<QueryResultList> plain(q.ComputeScores(s));  // NormalizeOff
  // Only this setting differs between the two runs. The expected factor of one half equals 10
  // terms against a lambda of 20.
  s.normalize = 1;
  std::unique_ptr<QueryResultList> damped(q.ComputeScores(s));
  EXPECT_DOUBLE_EQ(plain->Entry(0).score, kIdfAlpha * kIdfAlpha);
  EXPECT_DOUBLE_EQ(damped->Entry(0).score, kIdfAlpha * kIdfAlpha / 2.0);
}

TEST(QueryScoring, ZeroWeightTermAddsNoDocumentButCountsInCosineLength) {
  ToyDatabase db;
  QueryWeights q(Parsing(), "alpha", &db, 0, nullptr, nullptr);
  TermRecord beta{2, 0, 0};
  q.AddTermInfo(nullptr, 0.0, 1, 0, "beta", &beta, nullptr);
  QuerySettings s = Scoring(3);
  std::unique_ptr<QueryResultList> raw(q.ComputeScores(s));
  EXPECT_EQ(raw->Length(), 1);  // beta's subdocument 1 is not added
  s.scoringMode = 5;
  std::unique_ptr<QueryResultList> cosine(q.ComputeScores(s));
  const double idfBeta = std::log(2.0) + 1.0;
  // Subdocument 0 holds beta with code 0, so beta adds (0.53125 * 1.693)², about 0.809, to the
  // length though its weight is zero. The score falls from about 2.386 to about 2.233.
  double dd = kIdfAlpha * kIdfAlpha + (0.53125 * idfBeta) * (0.53125 * idfBeta);
  EXPECT_NEAR(cosine->Entry(0).score, kIdfAlpha * kIdfAlpha / std::sqrt(dd), 1e-12);
}

TEST(QueryScoring, FullWorkingSetStopsAtTheNextFrequentTerm) {
  ToyDatabase db;
  // gamma (df 4) fills a working set of 2 and is scored in full; delta (df 4) is cut off.
  QueryWeights q(Parsing(), "gamma delta", &db, 0, nullptr, nullptr);
  QuerySettings s = Scoring();
  // Gamma alone has four postings, already more than the set holds. They all carry the same code,
  // so the test does not say which two survive, just that they are gamma's.
  s.workingSetSize = 2;
  std::unique_ptr<QueryResultList> list(q.ComputeScores(s));
  auto scores = Scores(list.get());
  EXPECT_EQ(scores.size(), 2u);
  for (auto [subdoc, score] : scores) EXPECT_LT(subdoc, 4u);  // gamma's, none of delta's
}

// The clock is passed as a plain function, so its state lives in globals and a test has to set
// them before scoring. Each reading returns the current time and then moves it on by a second.
uint32_t gSeconds;
int32_t gNanoseconds;
void SteppingClock(uint32_t* s, int32_t* ns) {
  *s = gSeconds;
  *ns = gNanoseconds;
  gSeconds += 1;
}

TEST(QueryScoring, TimeOutTruncatesAndTracesOnce) {
  ToyDatabase db;
  QueryWeights q(Parsing(), "alpha gamma delta", &db, 0, nullptr, nullptr);
  q.SetClock(SteppingClock);
  gSeconds = 100;
  gNanoseconds = 0;
  QuerySettings s = Scoring();
  // One step of the clock is enough to pass this limit, so the second reading is already too late.
  s.timeOut = 100;
  std::unique_ptr<QueryResultList> list;
  std::string trace;
  {
    orvane::testing::TraceCapture capture("QRYTIMER");
    ASSERT_TRUE(capture.Found());
    list.reset(q.ComputeScores(s));
    trace = capture.Text();
  }
  // The first term is taken without reading the clock; the next ask is past the deadline.
  auto scores = Scores(list.get());
  // Alpha is scored first because it has the lowest document frequency, so its one posting, in
  // subdocument 0, is all that a truncated result holds.
  EXPECT_EQ(scores.size(), 1u);
  EXPECT_TRUE(scores.count(0));
  EXPECT_EQ(trace,
            "QueryTimerCallback::Callback : query exceed alloted clock time.  Results are truncated.\n");
  EXPECT_EQ(q.Callback(), nullptr);  // uninstalled

  s.timeOut = 0;  // no callback: the query runs to the end
  std::unique_ptr<QueryResultList> all(q.ComputeScores(s));
  // Subdocument 0 from alpha, shared with gamma's 0 to 3, and 4 to 7 from delta.
  EXPECT_EQ(all->Length(), 8);
}

TEST(QueryScoring, AbandonedQueryGivesNoList) {
  ToyDatabase db;
  QueryWeights q(Parsing(), "alpha", &db, 0, nullptr, nullptr);
  QueryCallback abandon;
  // A stop of 2 gives a null pointer, unlike a time-out, which returns the partial list. A caller
  // has to test the pointer before using the result.
  abandon.stop = 2;
  q.SetCallback(&abandon);
  EXPECT_EQ(q.ComputeScores(Scoring()), nullptr);
}

TEST(QueryScoring, RestrictionCoversSubdocumentsAndWarnsOfADeletedEnd) {
  ToyDatabase db;
  db.deletedDocument = 1;
  QueryWeights q(Parsing(), "gamma", &db, 0, "1-1", nullptr);
  std::ostringstream trace;
  std::ostream* old = Tracer::traceStream;
  // The trace stream is global and now points to a local, so no check that leaves the test early
  // may stand between here and the restore.
  Tracer::traceStream = &trace;
  Tracer* module = Tracer::FindModule("QUERYWTS");
  module->localMode |= WarningMode;
  std::unique_ptr<QueryResultList> list(q.ComputeScores(Scoring()));
  module->localMode &= ~WarningMode;
  Tracer::traceStream = old;
  auto scores = Scores(list.get());
  // The deletion of document 1 causes just the warning: its subdocuments 2 and 3 are still scored.
  EXPECT_EQ(scores.size(), 2u);
  EXPECT_TRUE(scores.count(2) && scores.count(3));
  EXPECT_NE(trace.str().find("QueryWeights::ComputeRestriction: MAX 1 is a deleted document!\n"), std::string::npos);
  EXPECT_NE(trace.str().find("MIN 1"), std::string::npos);
}

TEST(QueryScoring, FilterIsAskedOncePerDocument) {
  ToyDatabase db;
  QueryWeights q(Parsing(), "gamma beta", &db, 0, nullptr, "even");
  std::unique_ptr<QueryResultList> list(q.ComputeScores(Scoring()));
  auto scores = Scores(list.get());
  EXPECT_EQ(scores.size(), 2u);  // subdocuments 0 and 1 of document 0
  EXPECT_TRUE(scores.count(0) && scores.count(1));
  // Gamma brings four postings and beta two, all in documents 0 and 1, so asking per posting would
  // have counted 6.
  EXPECT_EQ(db.filterCalls, 2);  // documents 0 and 1, each once over six postings
  EXPECT_EQ(list->Entry(0).document, 0);
}

TEST(Highlighting, MarksEveryOccurrenceOfAQueryTerm) {
  ToyDatabase db;
  QueryWeights q(Parsing(), "alpha", &db, 0, nullptr, nullptr);
  MarkingTxBuffer buffer;
  buffer.Append("alpha beta alpha x alpha");
  buffer.MoveCursor(0, 1);
  q.HighlightText(&buffer, Parsing(), 0);
  ASSERT_EQ(buffer.marks.size(), 3u);
  int32_t starts[] = {0, 11, 19};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buffer.marks[i].kind, MarkingTxBuffer::kQueryTermMark);
    EXPECT_EQ(buffer.marks[i].start, starts[i]);
    EXPECT_EQ(buffer.marks[i].length, 5);
  }
  // A new text rebuilds the terms: beta now, and a zero-weight term never.
  q.SetText("beta", 0);
  // SetText drops the highlight terms and does not rebuild them; that is left to the next
  // HighlightText. Gamma, added in between, is therefore seen by the rebuild and passed over for
  // its zero weight.
  EXPECT_FALSE(q.HasHighlightTerms());
  TermRecord gamma{3, 0, 0};
  q.AddTermInfo(nullptr, 0.0, 1, 0, "gamma", &gamma, nullptr);
  MarkingTxBuffer again;
  again.Append("alpha beta gamma");
  again.MoveCursor(0, 1);
  q.HighlightText(&again, Parsing(), 0);
  ASSERT_EQ(again.marks.size(), 1u);
  EXPECT_EQ(again.marks[0].start, 6);
}

TEST(QueryWeightsTerms, TheEnglishEditionWeightsEveryKnownTerm) {
  SetEngineEdition(EngineEdition::kEnglish);
  ToyDatabase db;
  QueryWeights q(Parsing(), "alpha unknown alpha pron pronkeep pronlose verbish gamma", &db, 0, "0-1", "x");
  // The edition is global, so it is set back as soon as the query is built, before any check. The
  // results below still follow the English edition because the terms and constraints were made in
  // the constructor.
  SetEngineEdition(EngineEdition::kJapanese);
  std::vector<uint32_t> codes;
  for (auto* e : q.Entries()) codes.push_back(e->code);
  // No word classes: pron, pronlose and verbish stay; only the unknown word is left out.
  EXPECT_EQ(codes.size(), 6u);
  EXPECT_EQ(q.FindTerm(1, 1)->count, 2);
  // Both constraint texts are compiled the same way, by the constructor and again.
  EXPECT_EQ(q.Restriction()->findOnly, 0);
  EXPECT_EQ(q.Filter()->findOnly, 0);
}

}  // namespace
