// The term cache (".trm"): an append-only list of weighted term entries in fixed elements of
// an element cache on a store of its own. The index builder appends one entry per occurrence
// it keeps and reads them back in order.
#pragma once

#include <cstdint>

#include "corpus/term.h"
#include "corpus/termspace.h"
#include "ovkit/api.h"
#include "ovkit/storecache.h"

namespace orvane {

// {term record, value, weight in signed 24.8 fixed point}
struct TermCacheElement {
  TermRecord record;
  int32_t value;
  int32_t weight;
};
static_assert(sizeof(TermCacheElement) == 20);

// Weight times 256, rounded; beyond the range the largest or smallest value.
ORV_API int32_t FixedWeight(double weight);

// Elements in order; placeholders are entries whose code is unknown.
class ORV_API TermCache_Iterator {
 public:
  TermCache_Iterator(ElementIterator* elements, int32_t argument) : elements_(elements), argument_(argument) {}
  TermCache_Iterator(const TermCache_Iterator&) = delete;
  TermCache_Iterator& operator=(const TermCache_Iterator&) = delete;
  virtual ~TermCache_Iterator();
  virtual bool Next(char** element, int* isPlaceholder);
  int32_t Argument() const { return argument_; }
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  ElementIterator* elements_;
  int32_t argument_;
};

class ORV_API TermCache : private detail::OwnPageCache, public ElementCache {
 public:
  static constexpr const char* kTag = "TMC";
  static constexpr int kVersion = 0;
  static constexpr const char* kExtension = ".trm";
  static constexpr int32_t kElementSize = 20;
  static constexpr int32_t kDefaultPageSize = 8192;

  // A new cache on a new store over the file, with a page cache of its own ("TermsCacheSize"
  // pages, at least 8).
  TermCache(OSFile* file, int32_t owner, int32_t pageSize = kDefaultPageSize);

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;
  virtual TermCache_Iterator* NewIterator(int32_t argument);
  virtual void AddWeightedTerm(const TermRecord& record, int32_t value, double weight);
  virtual void AddElement(const TermCacheElement& element);
  virtual void AddPlaceholder();

  int32_t Owner() const { return owner_; }
  static const TermCacheElement kPlaceholder;

 private:
  int32_t owner_;
};

}  // namespace orvane
