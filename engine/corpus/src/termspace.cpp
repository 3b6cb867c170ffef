/*
 * Stores phrases as sequences of lexeme identifiers and gives each new phrase an identifier from
 * the morpher's counter. TermSpace keeps slots of two location words followed by the identifier,
 * whereas OldTermSpace has one location word and then the identifier. AddTerm and FindTerm turn
 * codes into a key, reach the slot through Map or Lookup, and copy its words into a TermRecord.
 * The location words of that record later lead NewComponentIterator back to the lexemes. Both
 * spaces write a version key behind the data of their cache and check it on reopening.
 */
#include "corpus/termspace.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "morpher/morpher.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/pool.h"
#include "ovkit/storecache.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

TraceModule gTermSpaceTrace("TRMSPACE");
TraceModule gOldTermSpaceTrace("OLDTRMSP");

// A reopened store's page size is known only once its file is read: room for the largest.
constexpr int32_t kLargestPage = 65536;

// Slots are raw bytes, so words are copied in and out with memcpy instead of through a cast
// pointer.
uint32_t WordAt(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void SetWordAt(char* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A new phrase has no identifier until the counter gives it one.
void NoIdentifier(char* slot) { SetWordAt(slot + 8, kNoTermCode); }
void NoOldIdentifier(char* slot) { SetWordAt(slot + 4, kNoTermCode); }

// Stored lexemes are identifiers only: the flags of term codes are not part of them.
std::vector<int32_t> LexemeKey(const uint32_t* codes, int32_t n) {
  std::vector<int32_t> key(static_cast<size_t>(n));
  // Since flags are masked off, a phrase is found again whether or not its codes carry them. The
  // order of the lexemes is part of the key.
  for (int32_t i = 0; i < n; ++i) key[static_cast<size_t>(i)] = static_cast<int32_t>(codes[i] & kTermIdMask);
  return key;
}

// Whether AssignIdentifier would write the identifier.
bool NeedsIdentifier(Morpher* morpher, const char* identifier) {
  // False when the morpher has no counter, because AssignIdentifier would then leave the slot
  // alone.
  return CounterOf(morpher) && CodeCounter::IsInvalid(WordAt(identifier));
}

// Safe to repeat on a slot, since a valid identifier is kept. The counter therefore moves on for
// new phrases and not for known ones.
void AssignIdentifier(Morpher* morpher, char* identifier) {
  CodeCounter* counter = CounterOf(morpher);
  if (!counter) return;
  uint32_t id = WordAt(identifier);
  if (CodeCounter::IsInvalid(id)) {
    counter->AssignNext(&id);
    SetWordAt(identifier, id);
  }
}

BlockPool& TermSpacePool() {
  static BlockPool& pool = NewPool("TermSpace");
  return pool;
}
BlockPool& OldTermSpacePool() {
  static BlockPool& pool = NewPool("OldTermSpace");
  return pool;
}
BlockPool& RecordIteratorPool() {
  static BlockPool& pool = NewPool("TermSpace_TermIterator");
  return pool;
}

// Every phrase of a store, from a cursor over its sequence cache.
class PhraseIterator : public TermRecordIterator {
 public:
  // Takes over the cursor and deletes it at the end. A null cursor gives an empty iteration.
  PhraseIterator(MapCursor* cursor, bool old) : cursor_(cursor), old_(old) {}
  ~PhraseIterator() override { delete cursor_; }
  bool Next(TermRecord* record) override {
    char* slot;
    if (!cursor_ || !cursor_->Next(&slot)) return false;
    // The two layouts differ: the old slot has its identifier at byte 4 and a single location word
    // at 0, so the unused word of the record is set to kNoTermCode.
    if (old_)
      *record = {WordAt(slot + 4), kNoTermCode, WordAt(slot)};
    else
      *record = {WordAt(slot + 8), WordAt(slot), WordAt(slot + 4)};
    return true;
  }
  ORV_POOLED(RecordIteratorPool())

 private:
  MapCursor* cursor_;
  bool old_;
};

}  // namespace

// Null for a null morpher, and for one that is not an IndexMorpher. Phrases then get no identifier
// from here.
CodeCounter* CounterOf(Morpher* morpher) {
  auto* index = dynamic_cast<IndexMorpher*>(morpher);
  return index ? index->Counter() : nullptr;
}

// Uses the shared cache if there is one and otherwise makes its own, which lives as long as this
// object. It has to be constructed before the sequence cache, which takes Pages() in its
// constructor, and destroyed after it.
detail::OwnPageCache::OwnPageCache(LRUCache* shared, int32_t pageSize, int32_t count) : pages(shared) {
  if (!pages) {
    // Entries stay aligned whatever page size is asked for.
    const int32_t entry = (std::max(pageSize, 64) + static_cast<int32_t>(sizeof(CacheEntry)) + 7) & ~7;
    own = std::make_unique<LRUCache>(count, entry);
    pages = own.get();
  }
}

// TermSpace

TermSpace::TermSpace(Morpher* morpher, LRUCache* shared, int32_t pageSize, OSFile* file)
    : OwnPageCache(shared, pageSize),
      TermStore(morpher),
      FastIntSeqCache(Pages(), pageSize, file, kElementSize, NoIdentifier, nullptr, nullptr, nullptr),
      modifiable_(1) {}

TermSpace::TermSpace(Morpher* morpher, LRUCache* shared, OSFile* file)
    : OwnPageCache(shared, kLargestPage),
      TermStore(morpher),
      FastIntSeqCache(Pages(), file, NoIdentifier, nullptr, nullptr, nullptr),
      modifiable_(0),
      reopened_(true) {
  // Must come after the base constructor, which opens the store and leaves it at the version key
  // that SaveIn wrote last.
  Read();
}

TermSpace::~TermSpace() = default;

void TermSpace::Read() {
  const uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  // A key with another version raises an error, so a space with an unknown layout is not used.
  if (Version::CheckVersion(key, kTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in TermSpace::Read", store_->FileName());
}

void TermSpace::Save() { SaveIn(1); }

void TermSpace::SaveIn(int restart) {
  // The base data is written first and the version key after it; Read depends on this order.
  FastIntSeqCache::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  if (std::ostream* out = gTermSpaceTrace->Stream(WriteMode)) {
    *out << "TSQ>> Multi-word terms: " << PhraseCount() << "\tnumber of pairs: " << (pairs_ ? pairs_->Count() : 0)
         << "\n\t\tpairs misses: " << (pairs_ ? pairs_->PageReads() : 0) << "\tBT misses: " << map_.PageReads()
         << "\tMC misses: " << PageReads() << std::endl;
  }
}

uint32_t TermSpace::VersionKey() const { return Version::MakeKey(kTag, kVersion); }
uint32_t TermSpace::GetVersionKey() { return VersionKey(); }
const CreationStamp* TermSpace::GetFileRecord() { return &store_->creationStamp; }

// Pairs are counted in a structure of their own, which may be absent; longer phrases are counted
// in the map.
int32_t TermSpace::PhraseCount() { return map_.Count() + (pairs_ ? pairs_->Count() : 0); }

void TermSpace::Clear() {
  // A space that is not modifiable ignores the call, and the morpher is then not reset either.
  if (!modifiable_) return;
  FastIntSeqCache::Clear();
  if (morpher_) morpher_->Reset();
}

// Changes this space alone; writable_ in the sequence cache has to follow modifiable_.
// SetModifiable also switches the morpher.
void TermSpace::SetOwnModifiable(int32_t flag) {
  modifiable_ = flag != 0 ? 1 : 0;
  writable_ = modifiable_;
}

void TermSpace::SetModifiable(int32_t flag) {
  SetOwnModifiable(flag);
  // The morpher's mode has the opposite sense: 1 when the space may not be modified.
  if (morpher_) morpher_->SetMode(flag == 0);
}

int32_t TermSpace::IsModifiable() { return modifiable_; }
int32_t TermSpace::IsReadOnly() { return modifiable_ ? 0 : 1; }

int TermSpace::GetCreationStamp(CreationStamp* stamp) {
  *stamp = store_->creationStamp;
  return 1;
}

// Returns null for fewer than two codes, as a single lexeme is not a phrase here. A request to add
// turns into a plain lookup while the space is not modifiable, so unknown phrases then give null.
char* TermSpace::Slot(const uint32_t* codes, int32_t n, bool add) {
  if (!codes || n < 2) return nullptr;
  std::vector<int32_t> key = LexemeKey(codes, n);
  return add && modifiable_ ? Map(key.data(), n) : Lookup(key.data(), n);
}

int TermSpace::AddTerm(const uint32_t* codes, int32_t n, TermRecord* record) {
  char* slot = nullptr;
  if (modifiable_ && reopened_) {
    // A known phrase that has its identifier changes nothing: looked up, not mapped, so that its
    // page is not taken for writing (a merge into a box meets mostly known phrases; a new
    // space, all of whose pages are new, would only pay a second look for each new phrase).
    slot = Slot(codes, n, false);
    // A known phrase without an identifier is about to be written, so it is dropped here and
    // fetched again through Map.
    if (slot && NeedsIdentifier(morpher_, slot + 8)) slot = nullptr;
  }
  // Reached for new phrases, for those that lack an identifier, and whenever the first lookup was
  // skipped.
  if (!slot) slot = Slot(codes, n, true);
  if (!slot) return 0;
  // Must run before the record is built, which copies the identifier from the slot.
  if (modifiable_) NoteNewTerm(slot);
  const uint32_t rest = WordAt(slot), first = WordAt(slot + 4);
  *record = {WordAt(slot + 8), rest | kSingleLexemeBit, (rest & kLastCodeBit) ? first | kSingleLexemeBit : first};
  return 1;
}

// Gives the words as stored, without the kSingleLexemeBit that AddTerm puts in.
// NewComponentIterator accepts both forms, as it strips the added bit.
int TermSpace::FindTerm(const uint32_t* codes, int32_t n, TermRecord* record) {
  char* slot = Slot(codes, n, false);
  if (!slot) return 0;
  *record = {WordAt(slot + 8), WordAt(slot), WordAt(slot + 4)};
  return 1;
}

void TermSpace::NoteNewTerm(char* element) { AssignIdentifier(morpher_, element + 8); }

// Bit 30 of either word may have been added by AddTerm; bit 31 of the first marks a pair.
IntSeqIterator* TermSpace::NewComponentIterator(const uint32_t* location) {
  char slot[kElementSize] = {};
  // Rebuilds the start of a slot from a record's location. The pair mark in the first word must
  // survive, so just the added bit is cleared there; the second word is cut down to its
  // identifier. The identifier field of the slot stays zero.
  SetWordAt(slot, location[0] & ~kSingleLexemeBit);
  SetWordAt(slot + 4, location[1] & kTermIdMask);
  return CreateIterator(slot);
}

// The false selects the three-word slot layout.
TermRecordIterator* TermSpace::NewTermIterator() { return new PhraseIterator(CreateCursor(), false); }

void* TermSpace::operator new(size_t size) { return TermSpacePool().Take(size); }
// The size is handed back with the block, so the pool gets the same figure that it was asked for
// in operator new.
void TermSpace::operator delete(void* block, size_t size) { TermSpacePool().Give(block, size); }

// OldTermSpace

OldTermSpace::OldTermSpace(Morpher* morpher, LRUCache* shared, OSFile* file)
    : OwnPageCache(shared, kLargestPage),
      TermStore(morpher),
      IntSeqCache(Pages(), file, NoOldIdentifier, nullptr, nullptr, nullptr) {
  Read();
  // A space of this kind starts read-only. SetModifiable can lift that, and AddTerm then assigns
  // identifiers again.
  SetReadOnly(1);
}

OldTermSpace::~OldTermSpace() = default;

void OldTermSpace::Read() {
  const uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in OldTermSpace::Read", store_->FileName());
}

void OldTermSpace::Save() { SaveIn(1); }

void OldTermSpace::SaveIn(int restart) {
  // Same order as in TermSpace: the sequence data first, then the key that Read expects behind it.
  IntSeqCache::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  if (std::ostream* out = gOldTermSpaceTrace->Stream(WriteMode)) {
    *out << "TSP>> Multi-word terms: " << PhraseCount() << "\tBT misses: " << map_.PageReads()
         << "\tMC misses: " << PageReads() << std::endl;
  }
}

uint32_t OldTermSpace::GetVersionKey() { return Version::MakeKey(kTag, kVersion); }
const CreationStamp* OldTermSpace::GetFileRecord() { return &store_->creationStamp; }
int32_t OldTermSpace::PhraseCount() { return map_.Count(); }

void OldTermSpace::Clear() {
  // Leaves both the phrases and the morpher untouched while the space is read-only.
  if (ReadOnly()) return;
  IntSeqCache::Clear();
  if (morpher_) morpher_->Reset();
}

void OldTermSpace::SetModifiable(int32_t flag) {
  SetReadOnly(flag == 0);
  if (morpher_) morpher_->SetMode(flag == 0);
}

int32_t OldTermSpace::IsModifiable() { return ReadOnly() ? 0 : 1; }
int32_t OldTermSpace::IsReadOnly() { return ReadOnly() ? 1 : 0; }

char* OldTermSpace::Slot(const uint32_t* codes, int32_t n, bool add) {
  // One code is enough here, whereas TermSpace asks for two.
  if (!codes || n < 1) return nullptr;
  std::vector<int32_t> key = LexemeKey(codes, n);
  // Whether the space is read-only is not looked at here, in contrast to TermSpace::Slot; the
  // request goes to Map as it is.
  return add ? Map(key.data(), n) : Lookup(key.data(), n);
}

int OldTermSpace::AddTerm(const uint32_t* codes, int32_t n, TermRecord* record) {
  char* slot = Slot(codes, n, true);
  if (!slot) return 0;
  // While read-only, the slot is not written and the record reports whatever identifier is stored.
  if (!ReadOnly()) AssignIdentifier(morpher_, slot + 4);
  *record = {WordAt(slot + 4), kNoTermCode, WordAt(slot)};
  return 1;
}

// Builds the same record as AddTerm but changes nothing. The middle word is kNoTermCode, since
// this layout has one location word.
int OldTermSpace::FindTerm(const uint32_t* codes, int32_t n, TermRecord* record) {
  char* slot = Slot(codes, n, false);
  if (!slot) return 0;
  *record = {WordAt(slot + 4), kNoTermCode, WordAt(slot)};
  return 1;
}

IntSeqIterator* OldTermSpace::NewComponentIterator(const uint32_t* location) {
  char slot[kElementSize] = {};
  // The location word is the record's second one, matching where AddTerm and FindTerm put it;
  // location[0] is ignored.
  SetWordAt(slot, location[1]);
  return CreateIterator(slot);
}

// The true makes the iterator read the identifier at byte 4 rather than at byte 8.
TermRecordIterator* OldTermSpace::NewTermIterator() { return new PhraseIterator(CreateCursor(), true); }

void* OldTermSpace::operator new(size_t size) { return OldTermSpacePool().Take(size); }
void OldTermSpace::operator delete(void* block, size_t size) { OldTermSpacePool().Give(block, size); }

}  // namespace orvane
