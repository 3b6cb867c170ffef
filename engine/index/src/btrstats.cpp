/*
 * Keeps two words per element, a count and a position, in a B-tree inside a paged file. Lookup()
 * can create or revive a record, while Find() only reads; both mask the element first and treat a
 * count word of -1 as no record. SaveIn() writes the map, then the version key, then the counters,
 * and the opening constructor with Read() takes them back in that order.
 */
#include "index/btrstats.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

TraceModule& Module() {
  static TraceModule module("BTRSTATS");
  return module;
}

// Forces the trace module into being at program start instead of at its first use.
const int kModuleReady = (Module(), 1);

// Only the bits in kElementMask count, so keys that differ elsewhere are the same element. The
// words are copied out because the pointers need not be aligned.
int CompareElements(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(x & kElementMask, y & kElementMask);
}

// A record whose first word is -1 is absent.
bool Absent(const uint32_t* r) { return r[0] == 0xFFFFFFFFu; }

}  // namespace

BTreeStatistics::BTreeStatistics(LRUCache* lru, int32_t pageSize, OSFile* file, void* owner,
                                 DocumentSource* documents, PostingsStore* postings, IDFStatistics* source)
    : IDFStatistics(owner, documents, postings, source),
      store_(std::make_unique<BackingStore>(file, pageSize, true)),
      map_(std::make_unique<BTreeMap>(lru, store_.get(), 4, 8, IdentityAccessor, CompareElements, nullptr)) {}

BTreeStatistics::BTreeStatistics(LRUCache* lru, OSFile* file, void* owner, DocumentSource* documents,
                                 PostingsStore* postings, IDFStatistics* source)
    : IDFStatistics(owner, documents, postings, source), store_(std::make_unique<BackingStore>(file)) {
  map_ = std::make_unique<BTreeMap>(lru, store_.get(), IdentityAccessor, CompareElements, nullptr);
  // The code below reads entries as a 4-byte key with two 4-byte words, so a map with other sizes
  // cannot be used.
  if (map_->KeySize() != 4 || map_->ValueSize() != 8) {
    errno = 0;
    ORV_RAISE(FileException, store_->FileName(), "Damaged statistics record in file");
  }
  Read();
}

BTreeStatistics::~BTreeStatistics() {
  // The map works on the store through a plain pointer and so has to go first.
  map_.reset();
  store_.reset();
}

void BTreeStatistics::Read() {
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in BTreeStatistics::Read", store_->FileName());
  ReadWords(*store_, "BTreeStatistics::Read");
}

void BTreeStatistics::Clear() {
  IDFStatistics::Clear();
  map_->Clear();
}

uint32_t* BTreeStatistics::RecordForCounting(int32_t element, LRUPin* pin) { return Lookup(element, 1, pin); }

// Returns a pointer into the map's own entry, so writing through it changes the record. A null
// element gives nullptr even when create is set.
uint32_t* BTreeStatistics::Lookup(int32_t element, int create, LRUPin*) {
  uint32_t k = static_cast<uint32_t>(element) & kElementMask;
  if (IsNullElement(k)) return nullptr;
  char* entry = map_->Find(&k, 1);
  if (!entry) {
    if (!create) return nullptr;
    // A new record starts with count 0 and position -1, meaning no place yet. Key and value fill
    // the 12 bytes of the entry, and the copy after MapSlot() writes them all.
    uint32_t rec[3] = {k, 0, 0xFFFFFFFFu};
    map_->MapSlot(rec, 0, &entry);
    std::memcpy(entry, rec, sizeof rec);
  }
  uint32_t* r = reinterpret_cast<uint32_t*>(map_->ValueOf(entry));
  // An entry can be in the tree yet marked absent; with create set it is brought back in the same
  // state as a new one.
  if (Absent(r)) {
    if (!create) return nullptr;
    r[0] = 0;
    r[1] = 0xFFFFFFFFu;
  }
  return r;
}

// Never adds an entry, and an absent record looks the same to the caller as a missing one.
const uint32_t* BTreeStatistics::Find(int32_t element, LRUPin*) {
  uint32_t k = static_cast<uint32_t>(element) & kElementMask;
  if (IsNullElement(k)) return nullptr;
  char* entry = map_->Find(&k, 0);
  if (!entry) return nullptr;
  const uint32_t* r = reinterpret_cast<const uint32_t*>(map_->ValueOf(entry));
  return Absent(r) ? nullptr : r;
}

void BTreeStatistics::SaveIn(int restart) {
  map_->SaveIn(restart);
  // The key must directly precede the counters, as Read() checks it before reading them.
  store_->StoreInt(static_cast<int32_t>(VersionKey()));
  SaveWords(*store_);
  if (std::ostream* out = Module()->Stream(WriteMode)) {
    *out << "ISB>> Stats: " << map_->Count() << "\tSubdocs: " << documentCount_ << "\tmisses: " << map_->PageReads()
         << '\n';
    out->flush();
  }
}

uint32_t BTreeStatistics::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

int BTreeStatistics::IsWritable() const { return store_->file->AccessMode() != 0 ? 1 : 0; }

int BTreeStatistics::GetStamp(CreationStamp::Record& record) {
  store_->GetCreationStamp(record);
  return 1;
}

MapCursor* BTreeStatistics::NewElementIterator() { return map_->NewCursor(nullptr, nullptr, nullptr, 1); }

}  // namespace orvane
