// The term spaces: the stores of a database's phrases as sequences of lexeme codes, each
// phrase numbered from the database's code counter. The term space (".tsq") is what this
// build writes; the old term space ("TSP") is read, extended and saved again in its own
// format, so that an old database stays old.
#pragma once

#include <cstdint>
#include <memory>

#include "corpus/termstore.h"
#include "ovkit/api.h"
#include "ovkit/intseqcache.h"
#include "ovkit/lrucache.h"

namespace orvane {

class CodeCounter;
class OSFile;

namespace detail {
// A page cache of the store's own when the engine has no shared one.
struct OwnPageCache {
  OwnPageCache(LRUCache* shared, int32_t pageSize, int32_t count = 16);
  LRUCache* Pages() const { return pages; }
  std::unique_ptr<LRUCache> own;
  LRUCache* pages;
};
}  // namespace detail

class ORV_API TermSpace : private detail::OwnPageCache, public TermStore, public FastIntSeqCache {
 public:
  static constexpr const char* kTag = "TSQ";
  static constexpr int kVersion = 0;
  static constexpr const char* kExtension = ".tsq";
  static constexpr int32_t kElementSize = 12;

  // New: modifiable. The morpher and the page cache are not owned; a null cache gives the
  // store a cache of its own.
  TermSpace(Morpher* morpher, LRUCache* shared, int32_t pageSize, OSFile* file);
  // Reopened: not modifiable until SetModifiable(1).
  TermSpace(Morpher* morpher, LRUCache* shared, OSFile* file);
  ~TermSpace() override;

  void Save() override;
  uint32_t GetVersionKey() override;
  const CreationStamp* GetFileRecord() override;
  void Clear() override;
  void SetModifiable(int32_t flag) override;
  int32_t IsModifiable() override;
  int AddTerm(const uint32_t* codes, int32_t n, TermRecord* record) override;
  int FindTerm(const uint32_t* codes, int32_t n, TermRecord* record) override;
  IntSeqIterator* NewComponentIterator(const uint32_t* location) override;
  TermRecordIterator* NewTermIterator() override;
  int32_t IsReadOnly() override;
  int GetCreationStamp(CreationStamp* stamp) override;
  // Numbers a phrase entered for the first time.
  virtual void NoteNewTerm(char* element);
  // The store's own state only, for an opener that set the morpher's mode itself.
  void SetOwnModifiable(int32_t flag);

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;

  int32_t PhraseCount();
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  void Read();
  char* Slot(const uint32_t* codes, int32_t n, bool add);

  int32_t modifiable_;
  // Opened with the phrases of earlier sessions (a box a merge goes into), not made new.
  bool reopened_ = false;
};

class ORV_API OldTermSpace : private detail::OwnPageCache, public TermStore, public IntSeqCache {
 public:
  static constexpr const char* kTag = "TSP";
  static constexpr int kVersion = 0;
  static constexpr int32_t kElementSize = 8;

  // Opened only, read-only until SetModifiable(1).
  OldTermSpace(Morpher* morpher, LRUCache* shared, OSFile* file);
  ~OldTermSpace() override;

  void Save() override;
  uint32_t GetVersionKey() override;
  const CreationStamp* GetFileRecord() override;
  void Clear() override;
  void SetModifiable(int32_t flag) override;
  int32_t IsModifiable() override;
  int AddTerm(const uint32_t* codes, int32_t n, TermRecord* record) override;
  int FindTerm(const uint32_t* codes, int32_t n, TermRecord* record) override;
  IntSeqIterator* NewComponentIterator(const uint32_t* location) override;
  TermRecordIterator* NewTermIterator() override;
  int32_t IsReadOnly() override;

  void SaveIn(int restart) override;
  void SetOwnModifiable(int32_t flag) { SetReadOnly(flag == 0); }

  int32_t PhraseCount();
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  void Read();
  char* Slot(const uint32_t* codes, int32_t n, bool add);
};

// The code counter behind a store's morpher, or null.
CodeCounter* CounterOf(Morpher* morpher);

}  // namespace orvane
