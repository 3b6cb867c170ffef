// Where DBInfo::AddDocument takes a document from: the builder that the field-wise NLP
// manager fills while it indexes a document, and the merge document that copies the live
// documents of one database into another. Beside them the holder of one document's record and
// value postings, and the iterator over those postings.
#pragma once

#include <cstdint>

#include "corpus/dbinfo.h"
#include "nlp/fields.h"
#include "ovkit/api.h"
#include "ovkit/mapping.h"
#include "ovkit/memory.h"
#include "ovkit/pool.h"

namespace orvane {

// One document's record, loaded with or without its value postings.
class ORV_API DocumentValues {
 public:
  explicit DocumentValues(DBInfo* dbinfo);
  DocumentValues(DBInfo* dbinfo, int32_t document, int withPostings);
  DocumentValues(const DocumentValues&) = delete;
  DocumentValues& operator=(const DocumentValues&) = delete;
  ~DocumentValues();

  // 1 when the document is live.
  int Load(int32_t document, int withPostings);
  // The postings, read now when they were not loaded with the record.
  const ValuePosting* Postings();
  // The postings that the loaded data really holds (never more than the record counts).
  int32_t PostingCount();

  DBInfo* dbinfo;
  int32_t document = -1;
  DocumentRecord record;
  int32_t postingsSize = 0;
  char* postings = nullptr;
  int32_t withPostings = 0;

 private:
  void ClearRecord();
  int32_t loadedBytes_ = 0;
};

// A document's postings in stored order, only those of one field unless the field is 0.
class ORV_API FieldPostings_ValueIterator : public ValueIterator {
 public:
  FieldPostings_ValueIterator(DocumentValues* holder, int32_t field);
  int NextValue(const ValuePosting** posting) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  const ValuePosting* current_;
  int32_t remaining_;
  int32_t field_;
};

// Filled per document while a database is built; offers its postings as one block.
class ORV_API DocumentInfoBuilder : public DocumentInfoSource {
 public:
  explicit DocumentInfoBuilder(DBInfo* dbInfo);

  const DocumentRecord* Record() override { return &record_; }
  const ValuePosting* ValueBlock() override;
  ValueIterator* NewValueIterator() override;
  virtual int32_t DocumentIndex() { return index_; }

  // The index that the document will get.
  int32_t StartDocument();
  void AddFieldValue(int32_t fieldCode, int32_t firstTerm, int32_t termCount, const Extent& region,
                     int32_t handlerValue);
  void SetRegion(const Extent& region);

  int32_t PostingCount() const { return postings_.Size() / kValuePostingSize; }

 private:
  void Reset();

  DBInfo* dbInfo_;
  DocumentRecord record_;
  MemoryStack postings_;
  int32_t index_ = -1;
};

// The live documents of a DBInfo in index order.
class ORV_API DBInfoDocumentIterator {
 public:
  DBInfoDocumentIterator(DBInfo* dbInfo, int loadValues);
  // 1 with the next live document loaded.
  int Next(DocumentValues** state);
  DBInfo* Source() const { return dbInfo_; }

 private:
  DBInfo* dbInfo_;
  int32_t loadValues_;
  int32_t next_ = 0;
  DocumentValues state_;
};

// The atom tables of two databases as a merge sees them: the text of an atom, and the atom of
// a text (a writable table adds a text it lacks).
class MergeAtomTable {
 public:
  virtual ~MergeAtomTable() = default;
  // Null when the table has no such atom.
  virtual const char* AtomString(int32_t atom) = 0;
  // -1 when the table has no atom for the text and cannot add one.
  virtual int32_t MapString(const char* text) = 0;
};

// The documents of a source database as the merge transaction adds them to a target: term
// values moved up by the term offset, field codes and region tags mapped to the target's.
class ORV_API MergeDocument : public DocumentInfoSource {
 public:
  // fieldCodes[c] is the target field of source field c, for c below fieldCount.
  MergeDocument(DBInfo* source, int32_t termOffset, MergeAtomTable* sourceAtoms, MergeAtomTable* targetAtoms,
                const int32_t* fieldCodes, int32_t fieldCount);
  ~MergeDocument() override;

  // The next live document of the source, or null.
  const DocumentRecord* Record() override;
  ValueIterator* NewValueIterator() override;

  // The word tables of atomized string values: a value of such a source field is the number
  // of its text in the source's table and becomes the number of that text in the target's.
  void SetValueAtoms(MergeAtomTable* sourceValues, MergeAtomTable* targetValues);

  // The amount the next documents' subdocument numbers move by (a merge that spreads the
  // documents over holes moves each by its own).
  void SetTermOffset(int32_t termOffset) {
    termOffset_ = static_cast<int32_t>(static_cast<uint32_t>(termOffset) & kTermValueMask);
  }
  int32_t RemapTag(int32_t tag);
  // The value of a source field as the target keeps it.
  int32_t MapValue(int32_t field, int32_t value);
  int32_t MoveTerm(int32_t value) const;
  int32_t MapField(int32_t field) const;
  DocumentValues* Current() const { return current_; }

 private:
  DBInfoDocumentIterator documents_;
  DocumentValues* current_ = nullptr;
  int32_t termOffset_;
  MergeAtomTable* sourceAtoms_;
  MergeAtomTable* targetAtoms_;
  const int32_t* fieldCodes_;
  int32_t fieldCount_;
  LinStkMap tags_;
  DocumentRecord record_;
  MergeAtomTable* sourceValues_ = nullptr;
  MergeAtomTable* targetValues_ = nullptr;
};

}  // namespace orvane
