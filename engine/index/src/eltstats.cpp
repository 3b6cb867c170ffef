/*
 * Keeps fixed-size statistics records, indexed by element number, in a paged element cache backed
 * by a file. The counting and posting logic of the base class reaches its records through the
 * lookups here, which hand out a pointer into a cached page held by the caller's pin. SaveIn
 * writes the cache, then a version key, then the words of the base class; the reopening
 * constructor restores the cache and has Read take the rest back in that same order.
 */
#include "index/eltstats.h"

#include <cerrno>
#include <ostream>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

TraceModule& Module() {
  static TraceModule module("ELTSTATS");
  return module;
}

const int kModuleReady = (Module(), 1);

}  // namespace

EltStatistics::EltStatistics(LRUCache* lru, int32_t pageSize, OSFile* file, void* owner, DocumentSource* documents,
                             PostingsStore* postings, IDFStatistics* source)
    : IDFStatistics(owner, documents, postings, source),
      cache_(std::make_unique<ElementCache>(lru, pageSize, file, kRecordSize)) {}

EltStatistics::EltStatistics(LRUCache* lru, OSFile* file, void* owner, DocumentSource* documents,
                             PostingsStore* postings, IDFStatistics* source)
    : IDFStatistics(owner, documents, postings, source),
      cache_(std::make_unique<ElementCache>(lru, file, nullptr)) {
  Read();
}

EltStatistics::~EltStatistics() = default;

void EltStatistics::Read() {
  BackingStore& store = *cache_->Store();
  uint32_t key = static_cast<uint32_t>(store.RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in EltStatistics::Read", store.FileName());
  // The records are handed out as word pointers, so a file with another record size cannot be read
  // here. errno is cleared first so that an earlier, unrelated error number does not linger when
  // the exception is raised.
  if (cache_->EltSize() != kRecordSize) {
    errno = 0;
    ORV_RAISE(FileException, store.FileName(), "Damaged statistics record in file");
  }
  ReadWords(store, "EltStatistics::Read");
  // The released chain has to start at a record that exists. An empty chain has head -1 and
  // passes.
  if (releasedHead_ >= cache_->Count()) {
    errno = 0;
    ORV_RAISE(FileException, store.FileName(), "Damaged statistics record in file");
  }
}

void EltStatistics::Clear() {
  IDFStatistics::Clear();
  cache_->Clear();
}

uint32_t* EltStatistics::RecordForCounting(int32_t element, LRUPin* pin) { return Lookup(element, 1, pin); }

uint32_t* EltStatistics::Lookup(int32_t element, int create, LRUPin* pin) {
  // Elements compare on their low 29 bits; the bits above belong to the caller.
  if (IsNullElement(static_cast<uint32_t>(element))) return nullptr;
  int32_t index = static_cast<int32_t>(static_cast<uint32_t>(element) & kElementMask);
  // Counts the records missing up to this index: with 10 records, index 12 gives 3 and index 9
  // gives 0. Without `create` a missing record is answered with null.
  int32_t grow = index - cache_->Count() + 1;
  if (grow > 0) {
    if (!create) return nullptr;
    cache_->AllocateElements(grow);
  }
  return reinterpret_cast<uint32_t*>(cache_->GetElementPinned(index, pin, 1));
}

// Does not grow the cache and returns a const record; a record that is to be changed is fetched
// through Lookup.
const uint32_t* EltStatistics::Find(int32_t element, LRUPin* pin) {
  if (IsNullElement(static_cast<uint32_t>(element))) return nullptr;
  int32_t index = static_cast<int32_t>(static_cast<uint32_t>(element) & kElementMask);
  return reinterpret_cast<const uint32_t*>(cache_->GetElementPinned(index, pin, 0));
}

void EltStatistics::SaveIn(int restart) {
  cache_->SaveIn(restart);
  BackingStore& store = *cache_->Store();
  // Its own key: a derived store adds its key behind these words.
  store.StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  SaveWords(store);
  if (std::ostream* out = Module()->Stream(WriteMode)) {
    *out << "IST>> Stats: " << cache_->Count() << "\tSubdocs: " << documentCount_
         << "\tmisses: " << cache_->PageReads() << '\n';
    out->flush();
  }
}

uint32_t EltStatistics::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

int EltStatistics::IsWritable() const { return cache_->Store()->file->AccessMode() != 0 ? 1 : 0; }

int EltStatistics::GetStamp(CreationStamp::Record& record) {
  cache_->Store()->GetCreationStamp(record);
  return 1;
}

ElementIterator* EltStatistics::NewElementIterator() { return cache_->CreateIterator(1); }

}  // namespace orvane
