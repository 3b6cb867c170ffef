// The document cache: a database's subdocument summaries kept as fixed-size elements of an
// element cache in their own store (the ".sbd" object), found by subdocument number. Caches
// of the oldest layout are converted in place when opened for update, on every access when
// opened read-only.
#pragma once

#include <cstdint>

#include "corpus/summaries.h"
#include "ovkit/api.h"
#include "ovkit/lrucache.h"
#include "ovkit/storecache.h"

namespace orvane {

class LRUCache;
class OSFile;

class ORV_API DocumentCache : public SubdocSummaries {
 public:
  static constexpr const char* kTag = "DCC";
  static constexpr int kVersion = 2;
  static constexpr const char* kExtension = ".sbd";
  // The free head is stored in 28 bits; all ones there is the empty list.
  static constexpr uint32_t kListWordMask = 0x0FFFFFFFu;

  // New cache on an empty file, pages cached in the given page cache (not owned).
  DocumentCache(LRUCache* lru, int32_t pageSize, OSFile* file, int32_t elementSize);
  // Reopens a saved cache; modifiable caches are opened for update.
  DocumentCache(LRUCache* lru, OSFile* file, int modifiable);
  ~DocumentCache() override;

  // The code counter that numbers subdocuments: reset goes to the index layer's operation.
  void ResetCounter() { ResetCache(); }
  virtual void ResetCache();
  void AssignNext(uint32_t* value) { *value = static_cast<uint32_t>(counter_++); }
  void PeekNext(uint32_t* value) const { *value = static_cast<uint32_t>(counter_); }
  int32_t CounterValue() const { return counter_; }

  // Every summary in subdocument order, in the current word order; owned by the caller.
  virtual ElementIterator* NewIterator(int32_t argument);
  bool GetCreationStamp(CreationStamp::Record* stamp) override;
  // The low 28 bits of the code are the element index; with grow the cache is extended to it.
  virtual SubdocSummary* GetSubdocSummary(uint32_t code, int forWrite, int32_t argument, int grow);
  SubdocSummary* GetRecord(uint32_t number, int writable, int32_t hint, int create) override {
    return GetSubdocSummary(number, writable, hint, create);
  }
  int32_t GetRecordSize() override { return cache_.EltSize(); }
  void NewSummary(uint32_t* number, SubdocSummary** record, int32_t* size) override;
  void Clear() override;

  // The element cache's state, then the version key and the two list words: the free count
  // and the free head.
  virtual void SaveIn(int restart);
  // After the element cache has read its own state.
  virtual void Read();

  ElementCache& Elements() { return cache_; }
  bool OldLayout() const { return oldLayout_ != 0; }
  bool Modifiable() const { return modifiable_ != 0; }
  // An element of the oldest layout in the current word order (up to seven words).
  static void ConvertOldLayout(const int32_t* old, int32_t* current, int32_t bytes);

 private:
  [[noreturn]] void Damaged() const;
  void CheckElementSize() const;

  // A read-only cache keeps the page of its last summary pinned: a search reads the summaries
  // of its hits in subdocument order, most of them from the page before.
  SubdocSummary* FromLastPage(int32_t index);
  void LetLastPage();

  ElementCache cache_;
  LRUPin lastPin_;
  int32_t lastPage_ = -1;      // the pinned page's address, -1 for none
  char* lastPageData_ = nullptr;
  // The elements of the pinned page by index: the first, at the page's start, and how many.
  int32_t lastFirst_ = 0;
  int32_t lastCount_ = 0;
  int32_t counter_ = 0;
  int32_t modifiable_;
  int32_t oldLayout_ = 0;
  int32_t conversion_[7] = {};
};

}  // namespace orvane
