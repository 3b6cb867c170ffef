// The documents of a built database: a document read back from its database information
// record and field table, its fields, and the subdocuments read back through their summaries.
#pragma once

#include <cstdint>
#include <memory>

#include "corpus/docinfo.h"
#include "corpus/document.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class DatabaseCorpus;
class IndexedDocument;
class PageFile;

// Tags with a fixed meaning for page images.
constexpr int32_t kPageFileTag = 1;       // its text may end in a bracketed page-file path
constexpr int32_t kPageImageListTag = 24; // present: the pages are page-image fields
constexpr int32_t kPageImageTag = 26;     // one occurrence per page, its text names the image

// What a document hands its pages to.
class PageReceiver {
 public:
  virtual ~PageReceiver() = default;
  virtual void TakePageText(Document* document, int32_t page, TxBuffer* text, TxBuffer* work) = 0;
  virtual void TakePageFileName(const char* name) = 0;
};

// One field occurrence of an indexed document; the record lies in the document's field table
// and lives as long as the document.
class IndexedField : public FieldRegion {
 public:
  IndexedField(IndexedDocument* document, const ValuePosting* record);

  bool GetText(TxBuffer* buffer) override;
  const Extent* GetExtent() override;
  const char* GetFieldName() override;
  int32_t GetValueType() override;
  // Integer and date fields only.
  bool GetValue(int32_t* value) override;
  // The number of subdocuments the field spans.
  int32_t GetStoredNumber() override;
  int32_t GetTag() override;
  SubdocIterator* StartSubdocIteration() override;

  const ValuePosting* Record() const { return record_; }
  DatabaseCorpus* Corpus() const;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  const ValuePosting* record_;
};

class IndexedField_SubdocIterator : public SubdocIterator {
 public:
  explicit IndexedField_SubdocIterator(IndexedField* field);
  bool Next(SubdocRegion** subdoc) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  IndexedField* field_;
  DatabaseCorpus* corpus_;
  uint32_t next_;
  int32_t remaining_;
};

// A subdocument of a database; number may carry flag bits above the low 28.
class ORV_API IndexedSubdoc : public SubdocRegion {
 public:
  IndexedSubdoc(uint32_t number, DatabaseCorpus* corpus) : number_(number), corpus_(corpus) {}

  CorpusInterface* GetCorpus() override;
  // False without a summary.
  bool GetText(TxBuffer* buffer) override;
  const SubdocChain* GetSummary(SubdocSummary** record, int32_t* size, int32_t option) override;
  TermIterator* StartTermIteration(int32_t options) override;

  uint32_t Number() const { return number_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  uint32_t number_;
  DatabaseCorpus* corpus_;
};

class ORV_API IndexedDocument : public Document {
 public:
  IndexedDocument(uint32_t number, DatabaseCorpus* corpus);
  ~IndexedDocument() override;

  bool GetRawText(TxBuffer* buffer) override;
  TextFragment GetRawTextFragment(TxBuffer* buffer, int32_t start, int32_t length) override;
  // The document's text span: words 5 to 7 of its record.
  const Extent* GetExtent() override;
  // Word 2 of the record.
  int32_t GetStoredCount() override;
  int32_t GetSubdocCount() override;
  void GetSubdocRange(uint32_t* first, int32_t* count) override;
  int GetField(int32_t tag, FieldRegion** field) override;
  // Every occurrence in field-table order, the separator before all but the first.
  int32_t GetFieldText(int32_t tag, TxBuffer* buffer, const char* separator) override;
  bool GetFieldValue(int32_t tag, int32_t* value) override;
  FieldIterator* StartFieldIteration(int32_t tag) override;
  int32_t GetPageCount() override;
  int32_t GetPageFile(int32_t page, PageReceiver* receiver, int32_t mode) override;

  DatabaseCorpus* Corpus() const { return database_; }
  DocumentValues* Fields() { return fields_.get(); }
  // A constrained set hands out its documents with their place in the set.
  void SetPlacement(const void* set, int32_t position) {
    placementSet_ = set;
    numberCopy_ = static_cast<uint32_t>(position);
  }
  const void* PlacementSet() const { return placementSet_; }
  int32_t Position() const { return static_cast<int32_t>(numberCopy_); }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  // The page-file rule of field 1: true with the page file made when the text names one.
  bool UsePageFileField();
  int32_t Occurrences(int32_t tag, const ValuePosting** first);

  DatabaseCorpus* database_;
  PageFile* pageFile_ = nullptr;
  int32_t pageCount_ = -1;
  std::unique_ptr<DocumentValues> fields_;
  const void* placementSet_ = nullptr;
  Extent span_ = {0, 0, -1};
};

// The occurrences of one tag (0: every field) of an indexed document.
class IndexedDocument_FieldIterator : public FieldIterator {
 public:
  IndexedDocument_FieldIterator(IndexedDocument* document, int32_t tag);
  bool Next(FieldRegion** field) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  IndexedDocument* document_;
  std::unique_ptr<FieldPostings_ValueIterator> values_;
};

}  // namespace orvane
