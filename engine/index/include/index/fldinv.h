// The value index of one field: a B-tree from field value to the handle of the run-length coded
// set of the documents that carry the value, in the field postings' element-range store.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/btreemap.h"
#include "ovkit/rle.h"

namespace orvane {

class BuildRLE;
class ElementRangeSet;
class ExternalMemoryHeap;
class SetSupport;

class FieldInversion_Iterator {
 public:
  explicit FieldInversion_Iterator(BTreeMap* map);
  FieldInversion_Iterator(const FieldInversion_Iterator&) = delete;
  FieldInversion_Iterator& operator=(const FieldInversion_Iterator&) = delete;
  virtual ~FieldInversion_Iterator();
  // 1 with the next value in ascending order and a copy of its set handle, 0 at the end.
  virtual int Next(int32_t* value, SetDescriptor* handle);

  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  MapCursor* cursor_;
};

class ORV_API FieldInversion : public BTreeMap {
 public:
  static constexpr const char* kTag = "BFI";
  static constexpr int kVersion = 0;
  // The header: the B-tree's seven state words and the inversion's version key.
  static constexpr int32_t kHeaderBytes = 32;

  // A new, empty inversion in the factory's builder store.
  FieldInversion(LRUCache* pageCache, SetSupport* factory);
  // Reopens the inversion whose header lies at the store's position.
  FieldInversion(LRUCache* pageCache, SetSupport* factory, int writable);
  ~FieldInversion() override;

  // Writes the header at the store's position (the flag is not used: the store's own header
  // is its owner's business).
  void SaveIn(int flag) override;
  uint32_t VersionKey() const override;

  // Stores the builder's set as the value's documents, or unites it with those the value has.
  // 0 when the value was new, 1 when it had a set. Either way the builder holds its set no
  // longer: the caller restarts it.
  int AddValue(int32_t value, BuildRLE* builder);
  // The same for any range source (rewound and read; it stays the caller's).
  int AddValue(int32_t value, ElementRangeSet* source);
  // Takes documents first .. last out of the value's set; 0 when the value is absent.
  int RemoveDocuments(int32_t value, int32_t first, int32_t last);
  // Takes the members of `removed` (a set over the wide bound, rewound and read) out of the
  // value's set in one rewrite; 0 when the value is absent.
  int RemoveDocumentSet(int32_t value, ElementRangeSet* removed);
  // The documents with a value in the range (or with negate those with none) over 0 .. bound;
  // a new range source owned by the caller.
  ElementRangeSet* FetchValues(SetSupport* factory, int32_t bound, int32_t low, int lowInclusive, int32_t high,
                               int highInclusive, int negate);
  FieldInversion_Iterator* NewIterator();

  // The value's set handle; false when the value has none.
  bool FindValue(int32_t value, SetDescriptor* handle);

 private:
  // Enters or replaces the value's handle.
  void PutHandle(int32_t value, const SetDescriptor& handle);
  // Unites the stored set with a source of the wide bound and stores the result as the value's.
  void UniteInto(int32_t value, const SetDescriptor& old, ElementRangeSet* source);
  // Stores the old set less the removed documents as the value's and releases the old set.
  void RemoveFrom(int32_t value, const SetDescriptor& old, ElementRangeSet* removed);
  // Gives the space of a set that no entry names any more back to the store.
  void Release(const SetDescriptor& handle);

  SetSupport* factory_;
  int32_t writable_;
};

}  // namespace orvane
