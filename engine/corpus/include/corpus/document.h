// The document model: a document is a region of text that holds fields, a field a region
// that holds subdocuments, a subdocument the unit that yields terms. Every operation has a
// default body, so that a concrete document kind overrides only what it knows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nlp/fields.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class CorpusInterface;
class Document;
class FieldRegion;
class PageReceiver;
class SubdocRegion;
class Term;
class TxBuffer;

enum RegionKind : int32_t { kDocumentKind = 0, kFieldKind = 1, kSubdocKind = 2 };

// The window that a text-fragment operation appended: the offset of its first byte from the
// region's start, and the number of bytes.
struct TextFragment {
  int32_t offset;
  int32_t length;
};

// One empty extent for the whole program, handed out by address.
extern ORV_API const Extent kEmptyExtent;

// Summary kinds form chains; a kind counts as every kind on its chain.
struct ORV_API SubdocChain {
  const SubdocChain* parent;
  // Called on the kind to be tested: true when the given kind is this one or a parent.
  bool Contains(const SubdocChain* kind) const;
};
extern ORV_API const SubdocChain NoSummaryKind;
extern ORV_API const SubdocChain DocNumberSummaryKind;
extern ORV_API const SubdocChain ExtentSummaryKind;  // its parent is DocNumberSummaryKind

// The summary record of a stored subdocument. Stores may keep shorter records (the size goes
// with the record).
struct SubdocSummary {
  int32_t link;       // next freed number, on a store's free list
  uint32_t document;  // owning document
  int32_t state;      // -1 freed, 0 or more in use
  Extent extent;
  int32_t tag;        // tag of the containing field
};
constexpr int32_t kSubdocSummarySize = 28;
static_assert(sizeof(SubdocSummary) == kSubdocSummarySize);

// Iterations: the asking operation makes the iterator, the caller destroys it and every
// item it hands out. The bases are empty iterations.
class ORV_API FieldIterator {
 public:
  virtual ~FieldIterator() = default;
  virtual bool Next(FieldRegion** field);
};

class ORV_API SubdocIterator {
 public:
  virtual ~SubdocIterator() = default;
  virtual bool Next(SubdocRegion** subdoc);
  virtual void Stop() {}
  virtual void Restart() {}
};

class ORV_API TermIterator {
 public:
  virtual ~TermIterator() = default;
  virtual bool Next(Term** term);
  virtual int32_t Stop() { return 0; }
};

// Pooled empty iterations.
class EmptyFieldIterator : public FieldIterator {
 public:
  ORV_POOLED(Pool())
  static BlockPool& Pool();
};

class EmptySubdocIterator : public SubdocIterator {
 public:
  ORV_POOLED(Pool())
  static BlockPool& Pool();
};

class ORV_API EmptyTermIterator : public TermIterator {
 public:
  ORV_POOLED(Pool())
  static BlockPool& Pool();
};

class ORV_API DocumentRegion {
 public:
  DocumentRegion() = default;
  DocumentRegion(const DocumentRegion&) = delete;
  DocumentRegion& operator=(const DocumentRegion&) = delete;
  virtual ~DocumentRegion() = default;

  virtual CorpusInterface* GetCorpus();
  // Appends the region's text; tells whether anything was appended.
  virtual bool GetText(TxBuffer* buffer);
  virtual bool GetRawText(TxBuffer* buffer);
  // Appends the text of the window [start, start + length) of the region.
  virtual TextFragment GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length);
  virtual TextFragment GetRawTextFragment(TxBuffer* buffer, int32_t start, int32_t length);
  virtual const Extent* GetExtent();
  virtual void* GetAuxiliaryData();
  virtual int32_t GetRegionKind();
};

class ORV_API Document : public DocumentRegion {
 public:
  Document(CorpusInterface* corpus, uint32_t number);

  CorpusInterface* GetCorpus() override;
  // The fields' texts with two line feeds between fields that gave text.
  bool GetText(TxBuffer* buffer) override;
  TextFragment GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) override;
  int32_t GetRegionKind() override;

  virtual int32_t GetStoredCount();
  virtual int32_t GetSubdocCount();
  virtual void GetSubdocRange(uint32_t* first, int32_t* count);
  virtual bool GetTitle(TxBuffer* buffer);
  // 0: no such field; 1: the only one (handed out); 2: the first of several (handed out).
  virtual int GetField(int32_t tag, FieldRegion** field);
  // The texts of the fields of a tag, the separator between two that gave text; answers
  // how many gave text.
  virtual int32_t GetFieldText(int32_t tag, TxBuffer* buffer, const char* separator);
  virtual bool GetFieldValue(int32_t tag, int32_t* value);
  // Tag 0: all fields.
  virtual FieldIterator* StartFieldIteration(int32_t tag);
  // The terms of every subdocument of every field.
  virtual TermIterator* StartTermIteration(int32_t argument);
  virtual int32_t GetPageCount();
  virtual int32_t GetPageFile(int32_t page, PageReceiver* receiver, int32_t mode);

  uint32_t DocumentNumber() const { return number_; }

 protected:
  CorpusInterface* corpus_;
  uint32_t number_;
  CorpusInterface* corpusCopy_;
  uint32_t numberCopy_;
};

class ORV_API FieldRegion : public DocumentRegion {
 public:
  // With ownsDocument set, destroying the field destroys the document.
  FieldRegion(Document* document, int ownsDocument);
  ~FieldRegion() override;

  CorpusInterface* GetCorpus() override;
  // The whole subdocuments that reach into the window.
  TextFragment GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) override;
  int32_t GetRegionKind() override;

  virtual const char* GetFieldName();
  // kTextValue, kIntegerValue or kDateValue.
  virtual int32_t GetValueType();
  virtual bool GetValue(int32_t* value);
  virtual int32_t GetStoredNumber();
  virtual int32_t GetTag();
  virtual SubdocIterator* StartSubdocIteration();

  Document* GetDocument() const { return document_; }

 protected:
  Document* document_;
  int32_t ownsDocument_;
  int32_t extra_ = 0;
};

class ORV_API SubdocRegion : public DocumentRegion {
 public:
  // The extent inside the summary record when the summary carries one.
  const Extent* GetExtent() override;
  int32_t GetRegionKind() override;

  // The owning document's number from the summary, -1 without one.
  virtual void GetDocumentNumber(uint32_t* number);
  virtual const SubdocChain* GetSummary(SubdocSummary** record, int32_t* size, int32_t option);
  virtual TermIterator* StartTermIteration(int32_t argument);
};

// Walks the fields of a document, their subdocuments and the subdocuments' terms.
class Document_TermIterator : public TermIterator {
 public:
  Document_TermIterator(Document* document, int32_t argument);
  ~Document_TermIterator() override;
  bool Next(Term** term) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  // Moves to the next subdocument that exists, across fields, and starts its terms.
  bool Advance();
  void Release();

  int32_t argument_;
  FieldIterator* fields_ = nullptr;
  FieldRegion* field_ = nullptr;
  SubdocIterator* subdocs_ = nullptr;
  SubdocRegion* subdoc_ = nullptr;
  TermIterator* terms_ = nullptr;
};

}  // namespace orvane
