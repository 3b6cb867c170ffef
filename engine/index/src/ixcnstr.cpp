// Constraints over a built database, and the evaluator the indexed corpus asks.

#include "index/ixcnstr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "constraint/bldcnstr.h"
#include "constraint/constraint.h"
#include "corpus/dbinfo.h"
#include "corpus/document.h"
#include "corpus/summaries.h"
#include "corpus/fldpost.h"
#include "index/idfstats.h"
#include "index/ixdoc.h"
#include "ovkit/eltrange.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/ranges.h"
#include "ovkit/rle.h"
#include "corpus/termstore.h"
#include "morpher/morpher.h"
#include "morpher/termlex.h"
#include "nlp/fieldmap.h"
#include "nlp/fields.h"

namespace orvane {

namespace {

// The subdocuments of an element's postings, as locations.
class PostingLocations : public LocationIterator {
 public:
  explicit PostingLocations(SubdocIterator* postings) : postings_(static_cast<IndexedCorpus_PostingIterator*>(postings)) {}
  bool Next(int32_t* location) override {
    uint32_t posting;
    if (!postings_ || !postings_->NextPosting(&posting)) return false;
    *location = static_cast<int32_t>(posting & kSubdocNumberMask);
    return true;
  }

 private:
  std::unique_ptr<IndexedCorpus_PostingIterator> postings_;
};

class NoLocations : public LocationIterator {
 public:
  bool Next(int32_t*) override { return false; }
};

// The texts of a document's fields of one tag, one field at a time.
class DocumentFieldTexts : public FieldTextIterator {
 public:
  DocumentFieldTexts(IndexedDocument* document, int32_t tag)
      : document_(document), fields_(document ? document->StartFieldIteration(tag) : nullptr) {}
  ~DocumentFieldTexts() override {
    fields_.reset();
    delete document_;
  }
  bool Next(std::string* text) override {
    FieldRegion* field;
    if (!fields_ || !fields_->Next(&field)) return false;
    std::unique_ptr<FieldRegion> owned(field);
    TxBuffer buffer(64, SystemAllocator::Instance());
    text->clear();
    if (field && field->GetText(&buffer)) {
      const char* s = buffer.CString();
      if (s) text->assign(s, static_cast<size_t>(buffer.Length()));
    }
    return true;
  }

 private:
  IndexedDocument* document_;
  std::unique_ptr<FieldIterator> fields_;
};

// The runs of a computed set over 0 .. highest, member and non-member runs alternating. They
// are copied out of the set (one record per run), so the result outlives the evaluation's
// element-range store.
class SetRuns : public ConstraintResult {
 public:
  SetRuns(ElementSet* set, int32_t highest) {
    if (highest < 0) return;
    int64_t next = 0;  // the first document no run covers yet
    auto add = [this, &next](int64_t first, int64_t last, int member) {
      if (last < first) return;
      if (!runs_.empty() && runs_.back().member == member)
        runs_.back().last = static_cast<int32_t>(last);
      else
        runs_.push_back(Run{static_cast<int32_t>(first), static_cast<int32_t>(last), member});
      if (member) count_ += static_cast<int32_t>(last - first + 1);
      next = last + 1;
    };
    auto take = [&add, &next, highest](int32_t lower, int32_t upper, int present) {
      int64_t first = std::max<int64_t>(lower, next), last = std::min<int64_t>(upper, highest);
      if (last < first) return;
      add(next, first - 1, 0);  // a stretch the set leaves out is no member
      add(first, last, present ? 1 : 0);
    };
    set->Rewind();
    int32_t lower, upper, present;
    if (auto* stored = dynamic_cast<StoredElementSet*>(set)) {
      // A block of runs at a time, without a call for each.
      constexpr int32_t kBlock = 512;
      int32_t uppers[kBlock];
      int32_t n;
      while (next <= highest && (n = stored->NextRanges(uppers, kBlock, &lower, &present)) > 0) {
        for (int32_t i = 0; i < n && next <= highest; ++i) {
          take(lower, uppers[i], present);
          lower = uppers[i] + 1;
          present ^= 1;
        }
      }
    } else {
      while (next <= highest && set->NextRange(&lower, &upper, &present)) take(lower, upper, present);
    }
    add(next, highest, 0);
  }
  void Rewind(int) override { next_ = 0; }
  bool NextRun(int32_t* first, int32_t* last, int* member) override {
    if (next_ >= runs_.size()) return false;
    const Run& r = runs_[next_++];
    *first = r.first;
    *last = r.last;
    *member = r.member;
    return true;
  }
  int32_t DocumentCount() override { return count_; }

 private:
  struct Run {
    int32_t first, last;
    int member;
  };
  std::vector<Run> runs_;
  size_t next_ = 0;
  int32_t count_ = 0;
};

// The member runs of a set, cut to 0 .. universe - 1.
std::vector<std::pair<int32_t, int32_t>> MemberRuns(ElementSet* set, int32_t universe) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  set->Rewind();
  int32_t lower, upper, present;
  while (set->NextRange(&lower, &upper, &present)) {
    if (!present) continue;
    lower = std::max(lower, 0);
    upper = std::min(upper, universe - 1);
    if (lower <= upper) runs.emplace_back(lower, upper);
  }
  return runs;
}

}  // namespace

// StoredElementSet

StoredElementSet::StoredElementSet(EltRangeSupport* store, int32_t universe, int complemented)
    : store_(store), universe_(universe > 0 ? universe : 0), complemented_(complemented ? 1 : 0) {
  if (universe_ > 0) set_.reset(store_->CreateSet(universe_ - 1, complemented_));
}

StoredElementSet::StoredElementSet(EltRangeSupport* store, ElementRangeSet* made, int32_t universe)
    : store_(store), set_(made), universe_(universe > 0 ? universe : 0), read_(true) {}

StoredElementSet::~StoredElementSet() = default;

void StoredElementSet::Rewind() {
  // Moved into its coded form on the first reading, and read from there again and again.
  if (set_) set_->Reset(0, 0);
  read_ = true;
}

int StoredElementSet::NextRange(int32_t* lower, int32_t* upper, int32_t* present) {
  if (!set_) return 0;
  if (!read_) Rewind();
  int32_t value;
  if (!set_->Next(lower, upper, &value)) return 0;
  *present = value ? 1 : 0;
  return 1;
}

int32_t StoredElementSet::NextRanges(int32_t* uppers, int32_t room, int32_t* firstLower, int32_t* firstPresent) {
  if (!set_ || room <= 0) return 0;
  if (!read_) Rewind();
  int32_t value;
  int32_t n;
  if (auto* coded = dynamic_cast<RLESet*>(set_.get())) {
    n = coded->NextRuns(uppers, room, firstLower, &value);
  } else {
    n = set_->Next(firstLower, uppers, &value) ? 1 : 0;
  }
  if (n) *firstPresent = value ? 1 : 0;
  return n;
}

void StoredElementSet::AddElement(int32_t element) {
  if (!set_ || element < 0 || element >= universe_) return;
  if (read_) Reopen();
  static_cast<EltRangeBuilder*>(set_.get())->AddElement(element);
}

void StoredElementSet::Reopen() {
  // A set read already takes more elements in a new builder, which gets the elements added so far.
  std::unique_ptr<ElementRangeSet> old(std::move(set_));
  set_.reset(store_->CreateSet(universe_ - 1, complemented_));
  auto* builder = static_cast<EltRangeBuilder*>(set_.get());
  old->Reset(0, 0);
  int32_t start, end, value;
  while (old->Next(&start, &end, &value))
    if ((value != 0) != (complemented_ != 0))
      for (int64_t e = start; e <= end; ++e) builder->AddElement(static_cast<int32_t>(e));
  read_ = false;
}

// StoredSetFactory

EltRangeSupport* StoredSetFactory::Store() const {
  EltRangeSupport* store = EltRangeContext::StoreOfThisThread();
  if (!store) ORV_RAISE(FatalException, "No element-range store for the constraint's sets", "StoredSetFactory");
  return store;
}

ElementSet* StoredSetFactory::NewSet(int32_t universe, int complemented) {
  return new StoredElementSet(Store(), universe, complemented);
}

ElementSet* StoredSetFactory::ConstantSet(int32_t universe, int complemented) {
  return new StoredElementSet(Store(), universe, complemented);
}

ElementSet* StoredSetFactory::Combine(int intersect, ElementSet* a, ElementSet* b, int32_t universe) {
  EltRangeSupport* store = Store();
  auto* x = dynamic_cast<StoredElementSet*>(a);
  auto* y = dynamic_cast<StoredElementSet*>(b);
  // Both read in step: a set with itself takes the way below, which reads one after the other.
  if (universe > 0 && x && y && x != y && x->set_ && y->set_ && x->universe_ == universe &&
      y->universe_ == universe && x->store_ == store && y->store_ == store) {
    x->Rewind();
    y->Rewind();
    return new StoredElementSet(
        store, store->CreateCombinedSet(intersect ? 1 : 0, x->set_.get(), y->set_.get(), universe - 1, 1), universe);
  }
  // Sets of other makers or universes: their member runs, combined and added.
  auto result = std::make_unique<StoredElementSet>(store, universe, 0);
  if (universe <= 0) return result.release();
  const auto p = MemberRuns(a, universe), q = MemberRuns(b, universe);
  auto addRun = [&result](int64_t first, int64_t last) {
    for (int64_t e = first; e <= last; ++e) result->AddElement(static_cast<int32_t>(e));
  };
  if (intersect) {
    size_t i = 0, j = 0;
    while (i < p.size() && j < q.size()) {
      addRun(std::max(p[i].first, q[j].first), std::min(p[i].second, q[j].second));
      if (p[i].second < q[j].second) ++i; else ++j;
    }
  } else {
    for (const auto& runs : {p, q})
      for (const auto& [first, last] : runs) addRun(first, last);
  }
  return result.release();
}

DatabaseConstraintCorpus::DatabaseConstraintCorpus(DatabaseCorpus* corpus, int32_t highestDocument)
    : corpus_(corpus), postings_(corpus->GetFieldPostings()), documents_(highestDocument + 1), locations_(0),
      universe_(highestDocument + 1) {
  if (documents_ < 0) documents_ = universe_ = 0;
  // Sets over locations take a byte per location: the count a file claims is held to the
  // summaries the store really has.
  int32_t subdocs = 0;
  corpus->SubdocCount(&subdocs);
  uint32_t stored = 0;
  if (corpus->Subdocs()) corpus->Subdocs()->GetLiveCount(&stored);
  if (subdocs > 0) locations_ = static_cast<int32_t>(std::min<int64_t>(subdocs, stored));
}

SetContext DatabaseConstraintCorpus::MakeSetContext() {
  SetContext context;
  context.universe = universe_;
  context.factory = &factory_;
  context.termPostings = this;
  context.fieldPostings = this;
  return context;
}

LocationIterator* DatabaseConstraintCorpus::StartLocationIteration(uint32_t termCode) {
  // An element without a statistics record has no postings: asking the corpus for them would
  // be fatal.
  IDFStatistics* statistics = corpus_->Statistics();
  const int32_t element = static_cast<int32_t>(termCode & kTermIdentifierMask);
  bool known = false;
  if (statistics) {
    LRUPin pin;
    known = statistics->Find(element, &pin) != nullptr;
    pin.Release();
  }
  if (!known) return new NoLocations;
  return new PostingLocations(corpus_->StartPostingIteration(element));
}

bool DatabaseConstraintCorpus::TermCodeOf(const char* text, uint32_t* code) {
  uint32_t element = 0;
  // A constraint only reads: a database opened for update must not enter the text.
  if (!text || !*text || !corpus_->GetTermStore() || !corpus_->LookupTerm(text, &element)) return false;
  *code = element;
  return true;
}

bool DatabaseConstraintCorpus::TermCodesOf(const char* text, std::vector<uint32_t>* codes) {
  return text && *text && corpus_->LookupTermParts(text, codes) != 0;
}

bool DatabaseConstraintCorpus::LocationDocument(int32_t location, int32_t* document, int32_t* field) {
  if (location < 0) return false;
  SubdocSummary* record;
  int32_t extra;
  const SubdocChain* kind = corpus_->GetSummary(static_cast<uint32_t>(location), &record, &extra, 0);
  if (!record || !kind || !kind->Contains(&ExtentSummaryKind)) return false;
  *document = static_cast<int32_t>(record->document);
  *field = record->tag;
  return true;
}

bool DatabaseConstraintCorpus::GetFieldValue(int32_t document, int32_t field, int32_t* value) {
  // A text field has no value: its texts are matched instead.
  if (corpus_->GetFieldType(field) == kTextValue) return false;
  return corpus_->GetFieldValue(document, field, value);
}

int DatabaseConstraintCorpus::FieldValueOf(int32_t field, const char* text, int32_t* value) {
  DBInfo* info = corpus_->GetDBInfo();
  const uint32_t* type = info && field > 0 && field != kNoTag ? info->GetTagInfo(field) : nullptr;

  if (!type || FieldMap::FieldPlan(type[0]) != kAtomizeFields || FieldMap::ValueType(type[0]) != kTextValue)
    return -1;
  TermStore* terms = corpus_->GetTermStore();
  auto* morpher = terms ? dynamic_cast<IndexMorpher*>(terms->GetLexicons()) : nullptr;
  TermLexicon* words = morpher ? morpher->GetTermLexicon() : nullptr;
  uint32_t number = 0;
  // Without its word list no value of the field can be told.
  if (!words || !text || !words->FindValue(text, static_cast<int32_t>(std::strlen(text)), &number)) return 0;
  *value = static_cast<int32_t>(number);
  return 1;
}

FieldTextIterator* DatabaseConstraintCorpus::StartFieldIteration(int32_t document, int32_t field) {
  IndexedDocument* d = corpus_->GetIndexedDocument(document);
  if (!d) return nullptr;
  return new DocumentFieldTexts(d, field);
}

int32_t DatabaseConstraintCorpus::FieldCode(const char* name) {
  DBInfo* info = corpus_->GetDBInfo();
  if (!name || !info) return kNoField;
  const int32_t tag = info->GetTag(name);
  if (tag <= 0 || !info->GetTagInfo(tag)) return kNoField;
  return tag;
}

int32_t DatabaseConstraintCorpus::FieldType(int32_t code) {
  switch (corpus_->GetFieldType(code)) {
    case kIntegerValue: return kIntegerFieldType;
    case kDateValue: return kDateFieldType;
    default: return kTextFieldType;
  }
}

ElementSet* DatabaseConstraintCorpus::ValueRange(int32_t field, int32_t lower, int lowerInclusive, int32_t upper,
                                                 int upperInclusive, int complemented) {
  // Members are added to a set that holds the rest when complemented.
  ElementSet* result = factory_.NewSet(universe_, complemented);
  if (!postings_) return result;
  std::unique_ptr<ElementRangeSet> found(postings_->FetchValues(field, lower, lowerInclusive, upper, upperInclusive, 0));
  if (!found) return result;
  found->Reset(0, 0);
  int32_t start, end, value;
  while (found->Next(&start, &end, &value)) {
    if (!value) continue;
    if (start < 0) start = 0;
    for (int64_t e = start; e <= end && e < universe_; ++e) result->AddElement(static_cast<int32_t>(e));
    if (end >= universe_) break;
  }
  return result;
}

ConstraintResult* DatabaseConstraintEvaluator::Evaluate(const char* text, const ConstraintEvaluation& evaluation,
                                                       MemoryStack* stack) {
  if (!text || !*text || !evaluation.corpus) return nullptr;
  // The sets live in the element-range store of the evaluation: the caller's, else one made here.
  std::optional<EltRangeScope> scope;
  if (!EltRangeContext::StoreOfThisThread()) scope.emplace(0);
  DatabaseConstraintCorpus corpus(evaluation.corpus, evaluation.highestDocument);
  std::unique_ptr<Constraint> constraint(CompileConstraintString(text, &corpus, &corpus, stack, nullptr));
  if (!constraint) return nullptr;
  std::unique_ptr<ElementSet> set(constraint->ComputeSet(corpus.MakeSetContext(), 0));
  return new SetRuns(set.get(), evaluation.highestDocument);
}

DatabaseConstraintEvaluator* DatabaseConstraints() {
  static DatabaseConstraintEvaluator evaluator;
  return &evaluator;
}

namespace {

// Constraints evaluate against a database as soon as the library is loaded.
struct InstallConstraints {
  InstallConstraints() {
    if (!GetConstraintEvaluator()) SetConstraintEvaluator(DatabaseConstraints());
  }
} gInstallConstraints;

}  // namespace

}  // namespace orvane
