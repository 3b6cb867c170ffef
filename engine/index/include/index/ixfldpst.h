// The stored field postings of a database (".fvi"): per field a value index of document sets in
// one element-range store. It answers range queries and walks its triples; it refuses changes.
#pragma once

#include <cstdint>
#include <memory>

#include "corpus/fldpost.h"
#include "ovkit/api.h"
#include "ovkit/creationstamp.h"
#include "ovkit/mapping.h"
#include "ovkit/stackseq.h"

namespace orvane {

class EltRangeSetFactory;
class EltRangeSupport;
class FieldInversion;
class FieldInversion_Iterator;
class IndexedFieldPostings;
class OSFile;

class IndexedFieldPostings_Iterator : public FieldPostings_Iterator {
 public:
  // field 0: every field in the order of the field table. Sets are read over 0 .. bound.
  IndexedFieldPostings_Iterator(IndexedFieldPostings* postings, int32_t field, int32_t bound);
  ~IndexedFieldPostings_Iterator() override;
  int Next(int32_t* field, int32_t* value, ElementRangeSet** set) override;

  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  IndexedFieldPostings* postings_;
  int32_t bound_;
  int32_t nextIndex_ = 0;
  int32_t field_ = 0;
  int32_t allFields_;
  FieldInversion_Iterator* values_ = nullptr;
};

class ORV_API IndexedFieldPostings : public FieldPostings {
 public:
  static constexpr const char* kTag = "FVI";
  static constexpr int kVersion = 0;

  // A new, empty store on the file (writable).
  IndexedFieldPostings(LRUCache* pageCache, int32_t pageSize, OSFile* file);
  // Reopens the store of the file.
  IndexedFieldPostings(LRUCache* pageCache, OSFile* file, int writable);
  ~IndexedFieldPostings() override;

  // The result is read while these field postings live: it may stand in their scratch store.
  ElementRangeSet* FetchValues(int32_t field, int32_t low, int lowInclusive, int32_t high, int highInclusive,
                               int negate) override;
  SetSupport* RangeSetFactory() override;
  FieldPostings_Iterator* NewIterator(int32_t field) override;
  // The same over another bound.
  IndexedFieldPostings_Iterator* NewIterator(int32_t field, int32_t bound);
  virtual int GetCreationStamp(CreationStamp::Record* stamp);
  virtual uint32_t VersionKey() const;
  virtual void Save();

  // The field's index and its inversion, made when create is set; -1 when it has none.
  int32_t FindInversion(int32_t field, FieldInversion** inversion, int create);
  FieldInversion* LoadInversion(int32_t index, int32_t headerPosition);
  // The field number and header position at an index of the field table; false past its end.
  bool FieldAt(int32_t index, int32_t* field, int32_t* headerPosition);
  int32_t FieldCount() const { return fields_.Count(); }
  int Writable() const { return writable_; }
  EltRangeSupport* Store() const { return store_.get(); }

 protected:
  // The loaded inversion of an index (null when not loaded).
  FieldInversion* InversionAt(int32_t index);
  void SetInversionAt(int32_t index, FieldInversion* inversion);
  // Deletes the loaded inversions and empties the list.
  void DropInversions();
  void ReadFieldTable();

  std::unique_ptr<EltRangeSupport> store_;
  std::unique_ptr<EltRangeSetFactory> factory_;
  LinStkMap fields_;        // field number -> header position, in insertion order
  StackSeq inversions_;     // FieldInversion* per field index
  int32_t writable_;

 private:
  // Builders of query results in a scratch store of their own: a database opened for reading
  // is never written, and results leave no space behind in the database's file.
  SetSupport* FetchFactory();
  std::unique_ptr<OSFile> scratchFile_;
  std::unique_ptr<EltRangeSupport> scratchStore_;
  std::unique_ptr<SetSupport> fetchFactory_;
};

}  // namespace orvane
