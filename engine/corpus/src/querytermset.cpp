/*
 * Collects the weighted terms of a query, holding one entry for a pair of frequency and term
 * identifier. SetTermInfo builds an image of the entry, AddTermInstance either adds its count to a
 * stored entry or copies it into a pool block, and a new entry is then linked into the chain of
 * its text record. The map holds pointers to these blocks, so map, pool and text chains must be
 * changed in step. GetTerm and the iterator call PrepareScoring first and hand out fresh query
 * term objects over the stored entries.
 */
#include "corpus/querytermset.h"

#include <cstring>
#include <ostream>

#include "corpus/corpusif.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"

namespace orvane {

namespace {

TraceModule gTrace("QRYTERMS");

// A map key is the pointer to an entry, not the entry itself; EntryOfSlot follows it so that
// CompareEntries sees the entries.
constexpr int32_t kKeySize = static_cast<int32_t>(sizeof(QueryTermSetEntry*));

const void* EntryOfSlot(const void* slot) {
  QueryTermSetEntry* entry;
  // Copied bytewise, because a slot is plain character storage with no promise of pointer
  // alignment.
  std::memcpy(&entry, slot, sizeof entry);
  return entry;
}

QueryTermSetEntry* SlotEntry(const char* slot) {
  return static_cast<QueryTermSetEntry*>(const_cast<void*>(EntryOfSlot(slot)));
}

// A key to look an entry up by.
QueryTermSetEntry KeyEntry(int32_t frequency, uint32_t code) {
  // Just the two fields that CompareEntries reads are filled. The key serves lookups and is not
  // stored in the map.
  QueryTermSetEntry key{};
  key.Frequency() = frequency;
  key.term.record.code = code;
  return key;
}

// An estimate of zero or less becomes 16, so the map and pool never start with a size of zero.
int32_t Expected(const QueryTermSetSetup& setup) { return setup.expectedEntries > 0 ? setup.expectedEntries : 16; }

// The query term over an entry: its two words are the entry's count and 1.
class SetQueryTerm : public QueryTerm {
 public:
  SetQueryTerm(QueryTermSet* set, QueryTermSetEntry* entry) : QueryTerm(set, &entry->term) {
    word1_ = entry->count;
    word2_ = 1;
  }
  // Objects come from a pool shared by the class. It is a function-local static, so it is built on
  // first use, whatever the order of static initialization.
  ORV_POOLED(Pool())
  static BlockPool& Pool() {
    static BlockPool& pool = NewPool("QueryTerm");
    return pool;
  }
};

}  // namespace

BlockPool& QueryTermSet::Pool() {
  static BlockPool& pool = NewPool("QueryTermSet");
  return pool;
}

BlockPool& QueryTermSet_TermIterator::Pool() {
  static BlockPool& pool = NewPool("QueryTermSet_TermIterator");
  return pool;
}

// Frequency decides first, then the identifier without its flag bits. Codes that differ in flags
// alone therefore meet in one entry, while the same identifier with frequencies 2 and 3 gives two
// entries.
int QueryTermSet::CompareEntries(const void* a, const void* b) {
  const auto* x = static_cast<const QueryTermSetEntry*>(a);
  const auto* y = static_cast<const QueryTermSetEntry*>(b);
  if (int c = ThreeWay(x->Frequency(), y->Frequency())) return c;
  return ThreeWay(x->term.record.code & kTermIdMask, y->term.record.code & kTermIdMask);
}

QueryTermSet::QueryTermSet(const QueryTermSetSetup& setup, const char* text, TermTextMapping* mapping,
                           int32_t length, const char* constraint, const char* secondConstraint,
                           int copyConstraints, int copyText, CorpusInterface* corpus, int32_t entrySize)
    : QueryDocument(text, mapping, length, constraint, secondConstraint, copyConstraints, copyText,
                    setup.documentNumber, corpus),
      entryMap_(kKeySize, 0, &EntryOfSlot, &CompareEntries, 1, 1, nullptr, Expected(setup) * kKeySize,
                Expected(setup) * kKeySize),
      unknownTermObserver_(setup.observer),
      // A smaller record could not hold what the set writes.
      entrySize_(entrySize < static_cast<int32_t>(sizeof(QueryTermSetEntry))
                     ? static_cast<int32_t>(sizeof(QueryTermSetEntry))
                     : entrySize),
      entryPool_(Expected(setup) * entrySize_, entrySize_, 1),
      setup_(setup) {}

QueryTermSet::~QueryTermSet() {
  // The mapping may be gone by now: the owner calls ReleaseTerms while it lives.
  entryMap_.Clear();
}

// Scoring is prepared before the cursor is made, so the iteration starts on the prepared set. The
// argument is ignored.
TermIterator* QueryTermSet::StartTermIteration(int32_t) {
  if (std::ostream* out = gTrace->Stream(EntryMode)) *out << " >\tQueryTermSet::StartTermIteration\n";
  PrepareScoring();
  return new QueryTermSet_TermIterator(this);
}

void QueryTermSet::Reset() {
  QueryDocument::Reset();
  // The map goes first, since its slots point into the blocks that the pool reset gives up.
  entryMap_.Clear();
  entryPool_.Reset();
}

// A corpus that is a QueryTermKeySource may supply the key under which the term was entered.
// Otherwise the term's own frequency, cut to an integer, and its code are used. The result is a
// new object, or null when the set has no such entry.
Term* QueryTermSet::GetTerm(Term* term) {
  if (!term) return nullptr;
  int32_t frequency;
  uint32_t code;
  auto* keys = dynamic_cast<QueryTermKeySource*>(GetCorpus());
  if (!keys || !keys->GetQueryTermKey(term, &frequency, &code)) {
    frequency = static_cast<int32_t>(term->GetFrequency());
    term->GetTermCode(&code);
  }
  PrepareScoring();
  QueryTermSetEntry* entry = FindTerm(frequency, code);
  return entry ? NewQueryTerm(entry) : nullptr;
}

// Takes the entries out of the chains of the text mapping, which would otherwise keep pointers to
// them. Entries are found through textId, so the map must still be filled here and is cleared
// last.
void QueryTermSet::ReleaseTerms() {
  if (mapping_) {
    const int32_t n = entryMap_.Count();
    for (int32_t i = 0; i < n; ++i) {
      QueryTermSetEntry* entry = SlotEntry(entryMap_.GetNthSlot(i));
      if (TermTextRecord* record = mapping_->FindByNumber(entry->term.textId)) UnlinkTermInstance(entry, record);
    }
  }
  entryMap_.Clear();
}

// Returns the stored entry, never the caller's record. For a known key just the count grows: a
// stored 2 and a new 3 make 5, and the other fields of the record are dropped.
QueryTermSetEntry* QueryTermSet::AddTermInstance(const QueryTermSetEntry* record) {
  char* slot;
  if (entryMap_.MapSlot(&record, 1, &slot)) {
    QueryTermSetEntry* stored = SlotEntry(slot);
    stored->count += record->count;
    return stored;
  }
  // The slot is in the map already: fill it before anything can fail and leave it empty.
  std::memcpy(slot, &record, sizeof record);
  char* block;
  try {
    block = entryPool_.Allocate(entrySize_);
  } catch (...) {
    // Without this the map would keep a pointer to the caller's record, which is a local variable
    // in SetTermInfo.
    entryMap_.Unmap(slot, nullptr);
    throw;
  }
  // Blocks may be larger than QueryTermSetEntry when entrySize asks for it. The assignment below
  // covers the base part, so the extra bytes need this zeroing.
  std::memset(block, 0, static_cast<size_t>(entrySize_));
  auto* entry = reinterpret_cast<QueryTermSetEntry*>(block);
  *entry = *record;
  // The slot now moves from the caller's record to the lasting copy. Both have the same key, so
  // the order in the map is not disturbed.
  std::memcpy(slot, &entry, sizeof entry);
  return entry;
}

// Adds a term or raises the count of a known one, and returns the stored entry. Text link, surface
// data and frequency are set when the entry is new; forceWeight applies to known entries as well.
QueryTermSetEntry* QueryTermSet::SetTermInfo(int32_t frequency, const int32_t statistics[2], int32_t numberKey,
                                             double termWeight, int32_t count, const TermRecord& termKey,
                                             int forceWeight, const void* chainKey, const int32_t sourcePair[2]) {
  QueryTermSetEntry image{};
  image.term.next = nullptr;
  image.term.textId = -1;
  if (statistics) {
    image.Statistics()[0] = statistics[0];
    image.Statistics()[1] = statistics[1];
  }
  image.Frequency() = frequency;
  image.term.record = termKey;
  image.position = 0;
  image.count = count;
  image.term.weight = 0.0;
  // A negative frequency marks an entry that is not set up yet. It is replaced below once the text
  // link is made.
  image.term.frequency = -1.0;

  QueryTermSetEntry* entry = AddTermInstance(&image);
  // Tells a new entry from a known one: adding 2 to nothing leaves 2, whereas adding 2 to a stored
  // 2 leaves 4 and skips the setup.
  if (entry->count == count) {
    if (entry->term.frequency < 0.0) {
      entry->term.weight = termWeight;
      entry->term.textId = -1;
      entry->term.next = nullptr;
      if (mapping_) {
        if (TermTextRecord* record = mapping_->FindByKey(chainKey)) {
          entry->term.textId = record->number;
          // Entries of one text share a weight, so a newcomer takes that of the chain's head. With
          // termWeight 2.0 and a head at 3.5 it gets 3.5, unless forceWeight is set.
          if (record->chain) entry->term.weight = record->chain->weight;
          entry->term.next = record->chain;
          record->chain = &entry->term;
          if (IsUnknownTermCode(record->code) && unknownTermObserver_)
            unknownTermObserver_->UnknownTerm(record->code);
        }
      }
    }
    entry->term.frequency = static_cast<double>(frequency);
    if (numberKey != 0 && mapping_) {
      if (TermTextRecord* record = mapping_->FindByNumber(numberKey)) {
        entry->term.surfaceOffset = record->number;
        // Zero length tells QueryTerm::SurfaceRepresentation to read surfaceOffset as a text
        // number rather than a position in the query.
        entry->term.surfaceLength = 0;
      }
    } else if (numberKey == 0 && sourcePair) {
      entry->term.surfaceOffset = sourcePair[0];
      entry->term.surfaceLength = sourcePair[1];
    }
  }
  if (forceWeight) entry->term.weight = termWeight;
  return entry;
}

// Returns 1 if an entry was removed and 0 if the key is unknown.
int32_t QueryTermSet::RemoveTermEntry(int32_t frequency, uint32_t code, const void* chainKey) {
  QueryTermSetEntry key = KeyEntry(frequency, code);
  const QueryTermSetEntry* keyAddress = &key;
  QueryTermSetEntry* removed = nullptr;
  if (!entryMap_.RemoveByKey(keyAddress, nullptr, &removed)) return 0;
  if (mapping_) {
    if (TermTextRecord* record = mapping_->FindForRemoval(chainKey)) UnlinkTermInstance(removed, record);
  }
  // Released after the unlinking, because the chain would otherwise run through a block that the
  // pool can hand out again.
  entryPool_.Release(removed, entrySize_);
  return 1;
}

QueryTermSetEntry* QueryTermSet::FindTerm(int32_t frequency, uint32_t code) {
  QueryTermSetEntry key = KeyEntry(frequency, code);
  char* slot = entryMap_.Find(&key);
  return slot ? SlotEntry(slot) : nullptr;
}

// Walks by the address of the link, so removing the head needs no special case. An entry that is
// not in this chain is left as it is.
void QueryTermSet::UnlinkTermInstance(QueryTermSetEntry* entry, TermTextRecord* record) {
  if (!entry || !record) return;
  QueryTermEntry* target = &entry->term;
  for (QueryTermEntry** link = &record->chain; *link; link = &(*link)->next) {
    if (*link == target) {
      *link = target->next;
      target->next = nullptr;
      return;
    }
  }
}

Term* QueryTermSet::NewQueryTerm(QueryTermSetEntry* entry) { return new SetQueryTerm(this, entry); }

// QueryTermSet_TermIterator

QueryTermSet_TermIterator::QueryTermSet_TermIterator(QueryTermSet* set)
    : cursor_(set->EntryMap().NewCursor(nullptr, nullptr, nullptr)), set_(set) {}

QueryTermSet_TermIterator::~QueryTermSet_TermIterator() { delete cursor_; }

bool QueryTermSet_TermIterator::Next(Term** term) {
  char* slot;
  if (!cursor_->Next(&slot)) return false;
  *term = set_->NewQueryTerm(SlotEntry(slot));
  return true;
}

}  // namespace orvane
