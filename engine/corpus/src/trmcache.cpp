/*
 * Keeps weighted term records as fixed-size elements in a paged cache over a file. Weights become
 * fixed-point numbers with 8 fraction bits on the way in. Placeholders are stored like other
 * elements, and the iterator tells them apart by their unknown code.
 */
#include "corpus/trmcache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/pool.h"
#include "ovkit/version.h"
#include "ovpol/policyoptions.h"

namespace orvane {

namespace {

TraceModule gTermCacheTrace("TRMCACHE");
// Times 256 this is 2147483647, the largest int32_t, so a weight up to this bound can be converted
// without overflow.
constexpr double kLargestWeight = 8388607.99609375;  // 2^23 - 1/256
constexpr int32_t kLeastPages = 8;

BlockPool& IteratorPool() {
  static BlockPool& pool = NewPool("TermCache_Iterator");
  return pool;
}

// Said before the store is made: a page must hold an element.
int32_t CheckedPageSize(int32_t pageSize) {
  if (!(TermCache::kElementSize < pageSize)) InvalidArgumentError("eltStorage < pageSize", "ElementCache::ElementCache");
  return pageSize;
}

}  // namespace

const TermCacheElement TermCache::kPlaceholder = {kNoTermRecord.code, 0, 0, 0, 0};

// Rounds to the nearest 1/256, with halves going up: 1.5 becomes 384 and -0.3 becomes -77. NaN
// gives 0, and weights beyond the bounds are held at the int32_t limits.
int32_t FixedWeight(double weight) {
  if (std::isnan(weight)) return 0;
  if (weight > kLargestWeight) return INT32_MAX;
  if (weight < -kLargestWeight) return INT32_MIN;
  return static_cast<int32_t>(std::floor(weight * 256.0 + 0.5));
}

TermCache_Iterator::~TermCache_Iterator() { delete elements_; }

bool TermCache_Iterator::Next(char** element, int* isPlaceholder) {
  if (!elements_ || !elements_->Next(element)) return false;
  uint32_t code;
  // The term code is the first four bytes of an element; memcpy reads it without needing an
  // aligned address.
  std::memcpy(&code, *element, 4);
  if (isPlaceholder) *isPlaceholder = IsUnknownTermCode(code) ? 1 : 0;
  return true;
}

void* TermCache_Iterator::operator new(size_t size) { return IteratorPool().Take(size); }
void TermCache_Iterator::operator delete(void* block, size_t size) { IteratorPool().Give(block, size); }

TermCache::TermCache(OSFile* file, int32_t owner, int32_t pageSize)
    : OwnPageCache(nullptr, pageSize, std::max(PolicyOptions::TermsCacheSize, kLeastPages)),
      ElementCache(Pages(), CheckedPageSize(pageSize), file, kElementSize),
      owner_(owner) {}

void TermCache::SaveIn(int restart) {
  ElementCache::SaveIn(restart);
  // The version key goes out after the element cache's own data, so a reader must take them in
  // that order.
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  if (std::ostream* out = gTermCacheTrace->Stream(WriteMode))
    *out << "TMC>> Total length: " << Count() << "\tmisses: " << PageReads() << std::endl;
}

uint32_t TermCache::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

TermCache_Iterator* TermCache::NewIterator(int32_t argument) {
  return new TermCache_Iterator(CreateIterator(0), argument);
}

void TermCache::AddWeightedTerm(const TermRecord& record, int32_t value, double weight) {
  AddElement({record, value, FixedWeight(weight)});
}

void TermCache::AddElement(const TermCacheElement& element) { AppendElement(&element); }
void TermCache::AddPlaceholder() { AddElement(kPlaceholder); }

}  // namespace orvane
