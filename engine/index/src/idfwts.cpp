/*
 * Keeps lists of fixed-size postings in a sequence store, ordered by masked document number, and
 * adds, finds and removes them by that order. The plain form writes just a document word; the
 * profile form puts a 4-byte weight argument behind it. Create picks the form from a flag, Open
 * from the header key. SaveIn writes the version keys from base to derived after the store's own
 * data, and Read checks them in the same order, so the two must change together.
 */
#include "index/idfwts.h"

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
  static TraceModule module("IDFWTS");
  return module;
}

// The comma expression calls Module() during static initialisation, so the trace module exists
// from load time and not just from its first use.
const int kModuleReady = (Module(), 1);

// Postings are ordered by their document numbers.
int CompareDocuments(const void* a, const void* b) {
  // Copied out bytewise, so postings need no alignment. Bits outside kDocumentMask don't count:
  // two words that differ only there compare equal.
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(x & kDocumentMask, y & kDocumentMask);
}

void CheckKey(BackingStore& store, const char* tag, const char* where) {
  uint32_t key = static_cast<uint32_t>(store.RetrieveInt());
  if (Version::CheckVersion(key, tag) != 0) ORV_RAISE(UnhandledVersionNumber, where, store.FileName());
}

}  // namespace

IDFWeights::IDFWeights(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t postingSize, int32_t align)
    : SequenceCache(lru, pageSize, file, postingSize, align, nullptr) {
  // After the 4-byte document word there is room either for nothing or for at least one more whole
  // word; 5 to 7 bytes are refused.
  if (postingSize != 4 && postingSize < 8) InvalidArgumentError("(postingSize == 4 || postingSize >= 8)", "IDFWeights::IDFWeights");
  SetWordOrder(kDocumentMask);  // CompareDocuments' order
}

IDFWeights::IDFWeights(LRUCache* lru, OSFile* file) : SequenceCache(lru, file, nullptr) {
  // Here the size comes with an existing file, so a bad one raises a file error instead of an
  // argument error.
  if (EltSize() != 4 && EltSize() < 8) {
    errno = 0;
    ORV_RAISE(FileException, store_->FileName(), "Damaged postings record in file");
  }
  SetWordOrder(kDocumentMask);
}

IDFWeights::~IDFWeights() = default;

IDFWeights* IDFWeights::Create(LRUCache* lru, int32_t pageSize, OSFile* file, int profile, int32_t postingSize,
                               int32_t align) {
  // A profile posting size of 4 becomes 8, while 12 stays 12.
  if (profile) return new IDFProfileWeights(lru, pageSize, file, postingSize < 8 ? 8 : postingSize, align);
  return new IDFWeights(lru, pageSize, file, postingSize, align);
}

IDFWeights* IDFWeights::Open(LRUCache* lru, OSFile* file, uint32_t headerKey) {
  IDFWeights* w = Version::MatchesKey(headerKey, IDFProfileWeights::kTag)
                      ? static_cast<IDFWeights*>(new IDFProfileWeights(lru, file))
                      : new IDFWeights(lru, file);
  // The caller gets the object only after Read has accepted its keys; if Read throws, the object
  // is deleted and the exception goes on.
  try {
    w->Read();
  } catch (...) {
    delete w;
    throw;
  }
  return w;
}

void IDFWeights::Read() { CheckKey(*store_, kTag, " in IDFWeights::Read"); }

void IDFWeights::Grow(int32_t* position, int32_t oldCount, int32_t added, int32_t* newCount) {
  ExtendSequence(position, oldCount, added, newCount);
}

char* IDFWeights::AddPosting(const uint32_t* documentWord, int32_t weightArgument, double weight, int32_t* position,
                             int32_t count) {
  // A list is made for the count its statistics record holds; none means no room at all.
  if (count <= 0) InvalidArgumentError("(count > 0)", "IDFWeights::AddPosting");
  char* p;
  // -1 marks a term without a list. With count 3, the first call makes room for three postings and
  // sets *position; later calls go straight to the append.
  if (*position == -1) AllocateSequence(count, position, &p, 0);
  char* at = AppendToSequence(position, count, &p);
  StorePosting(at, documentWord, weightArgument, weight);
  return at;
}

void IDFWeights::StorePosting(char* at, const uint32_t* documentWord, int32_t, double) {
  std::memcpy(at, documentWord, 4);
}

char* IDFWeights::FindPosting(uint32_t document, int32_t position, int32_t count) {
  if (position < 0 || count <= 0) return nullptr;
  return FindInSequence(&document, IdentityAccessor, CompareDocuments, position, count, 0);
}

int IDFWeights::RemoveRange(const uint32_t* first, const uint32_t* last, int32_t* position, int32_t* count,
                            uint32_t* lastRemaining) {
  int32_t value = 0;
  int32_t removed =
      SequenceCache::RemoveRange(first, last, IdentityAccessor, CompareDocuments, position, count, &value);
  // One posting left and no list any more: the word itself goes back through lastRemaining, so the
  // caller can keep it without a list. In other cases lastRemaining stays untouched. The result
  // says whether anything was removed, not how many.
  if (removed > 0 && *count == 1 && *position == -1 && lastRemaining) *lastRemaining = static_cast<uint32_t>(value);
  return removed > 0 ? 1 : 0;
}

int IDFWeights::RemoveRanges(const uint32_t* firsts, const uint32_t* lasts, int32_t ranges, int32_t* position,
                             int32_t* count, uint32_t* lastRemaining) {
  int32_t value = 0;
  int32_t removed = SequenceCache::RemoveWordRanges(firsts, lasts, ranges, IdentityAccessor, CompareDocuments,
                                                    position, count, &value);
  if (removed > 0 && *count == 1 && *position == -1 && lastRemaining) *lastRemaining = static_cast<uint32_t>(value);
  return removed > 0 ? 1 : 0;
}

void IDFWeights::Release(int32_t count, int32_t position, char* address) { FreeSequence(count, position, address); }

ElementIterator* IDFWeights::NewIterator(int32_t position, int32_t count) {
  return CreateSequenceIterator(position, count, 0);
}

int IDFWeights::GetStamp(CreationStamp::Record& record) {
  store_->GetCreationStamp(record);
  return 1;
}

void IDFWeights::SaveIn(int restart) {
  if (std::ostream* out = Module()->Stream(WriteMode)) {
    *out << "IWT>> Postings: " << Count() << "\tmisses: " << PageReads() << '\n';
    out->flush();
  }
  SequenceCache::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
}

uint32_t IDFWeights::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

IDFProfileWeights::IDFProfileWeights(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t postingSize, int32_t align)
    : IDFWeights(lru, pageSize, file, postingSize < 8 ? 8 : postingSize, align) {}

IDFProfileWeights::IDFProfileWeights(LRUCache* lru, OSFile* file) : IDFWeights(lru, file) {
  // The base constructor also accepts 4 bytes, but StorePosting writes 8 here.
  if (EltSize() < 8) {
    errno = 0;
    ORV_RAISE(FileException, store_->FileName(), "Damaged postings record in file");
  }
}

void IDFProfileWeights::Read() {
  IDFWeights::Read();
  CheckKey(*store_, kTag, " in IDFProfileWeights::Read");
}

void IDFProfileWeights::StorePosting(char* at, const uint32_t* documentWord, int32_t weightArgument, double) {
  std::memcpy(at, documentWord, 4);
  std::memcpy(at + 4, &weightArgument, 4);
}

void IDFProfileWeights::SaveIn(int restart) {
  IDFWeights::SaveIn(restart);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
}

uint32_t IDFProfileWeights::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

}  // namespace orvane
