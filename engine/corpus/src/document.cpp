#include "corpus/document.h"

#include "corpus/corpusif.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

namespace orvane {

const Extent kEmptyExtent = {-1, 0, -1};

const SubdocChain NoSummaryKind = {nullptr};
const SubdocChain DocNumberSummaryKind = {nullptr};
const SubdocChain ExtentSummaryKind = {&DocNumberSummaryKind};

bool SubdocChain::Contains(const SubdocChain* kind) const {
  for (const SubdocChain* node = this; node; node = node->parent)
    if (node == kind) return true;
  return false;
}

namespace {

constexpr const char kFieldSeparator[] = "\n\n";

void RequireBuffer(const TxBuffer* buffer, const char* operation) {
  if (!buffer) InvalidArgumentError("buffer != NULL", operation);
}

}  // namespace

// Iterators

bool FieldIterator::Next(FieldRegion**) { return false; }
bool SubdocIterator::Next(SubdocRegion**) { return false; }
bool TermIterator::Next(Term**) { return false; }

BlockPool& EmptyFieldIterator::Pool() {
  static BlockPool& pool = NewPool("EmptyFieldIterator");
  return pool;
}

BlockPool& EmptySubdocIterator::Pool() {
  static BlockPool& pool = NewPool("EmptySubdocIterator");
  return pool;
}

BlockPool& EmptyTermIterator::Pool() {
  static BlockPool& pool = NewPool("EmptyTermIterator");
  return pool;
}

// DocumentRegion

CorpusInterface* DocumentRegion::GetCorpus() { return nullptr; }

bool DocumentRegion::GetText(TxBuffer*) { ORV_RAISE(SubclassResponsibility, "DocumentRegion", "GetText"); }

bool DocumentRegion::GetRawText(TxBuffer* buffer) { return GetText(buffer); }

TextFragment DocumentRegion::GetTextFragment(TxBuffer* buffer, int32_t, int32_t) {
  RequireBuffer(buffer, "DocumentRegion::GetTextFragment");
  int32_t before = buffer->Length();
  bool appended = GetText(buffer);
  return {0, appended ? buffer->Length() - before : 0};
}

TextFragment DocumentRegion::GetRawTextFragment(TxBuffer* buffer, int32_t start, int32_t length) {
  return GetTextFragment(buffer, start, length);
}

const Extent* DocumentRegion::GetExtent() { return &kEmptyExtent; }

void* DocumentRegion::GetAuxiliaryData() { return nullptr; }

int32_t DocumentRegion::GetRegionKind() { ORV_RAISE(SubclassResponsibility, "DocumentRegion", "GetRegionKind"); }

// Document

Document::Document(CorpusInterface* corpus, uint32_t number)
    : corpus_(corpus), number_(number), corpusCopy_(corpus), numberCopy_(number) {}

CorpusInterface* Document::GetCorpus() { return corpus_; }

int32_t Document::GetRegionKind() { return kDocumentKind; }

int32_t Document::GetStoredCount() { return 1; }

int32_t Document::GetSubdocCount() { return 1; }

void Document::GetSubdocRange(uint32_t* first, int32_t* count) {
  *first = number_;
  *count = 1;
}

bool Document::GetTitle(TxBuffer* buffer) { return GetFieldText(kTitleTag, buffer, " ") >= 1; }

int Document::GetField(int32_t tag, FieldRegion** field) {
  FieldIterator* it = StartFieldIteration(tag);
  FieldRegion* first = nullptr;
  int answer = 0;
  if (it->Next(&first)) {
    FieldRegion* second = nullptr;
    answer = it->Next(&second) ? 2 : 1;
    delete second;
    *field = first;
  }
  delete it;
  return answer;
}

bool Document::GetText(TxBuffer* buffer) {
  RequireBuffer(buffer, "Document::GetText");
  FieldIterator* it = StartFieldIteration(kAllFields);
  bool any = false, previous = false;
  FieldRegion* field;
  while (it->Next(&field)) {
    if (previous) buffer->Append(kFieldSeparator, 2);
    previous = field->GetText(buffer);
    any = any || previous;
    delete field;
  }
  delete it;
  return any;
}

int32_t Document::GetFieldText(int32_t tag, TxBuffer* buffer, const char* separator) {
  RequireBuffer(buffer, "Document::GetFieldText");
  FieldIterator* it = StartFieldIteration(tag);
  int32_t count = 0;
  bool previous = false;
  FieldRegion* field;
  while (it->Next(&field)) {
    if (previous && separator) buffer->Append(separator, 0);
    previous = field->GetText(buffer);
    if (previous) ++count;
    delete field;
  }
  delete it;
  return count;
}

bool Document::GetFieldValue(int32_t tag, int32_t* value) {
  FieldRegion* field = nullptr;
  if (GetField(tag, &field) == 0) return false;
  bool answer = field->GetValue(value);
  delete field;
  return answer;
}

FieldIterator* Document::StartFieldIteration(int32_t) { return new EmptyFieldIterator; }

TermIterator* Document::StartTermIteration(int32_t argument) { return new Document_TermIterator(this, argument); }

int32_t Document::GetPageCount() { return 0; }

int32_t Document::GetPageFile(int32_t, PageReceiver*, int32_t) { return 0; }

// The window [D + start, D + start + length) of the document's text, field by field, with
// two line feeds between pieces that gave text. A field wholly inside the window is appended
// whole; a field that crosses an end of the window gives its part inside it.
TextFragment Document::GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) {
  RequireBuffer(buffer, "Document::GetTextFragment");
  const int32_t before = buffer->Length();
  const int64_t D = GetExtent()->start;
  const int64_t windowStart = D + start, windowEnd = windowStart + length;
  FieldIterator* it = StartFieldIteration(kAllFields);
  bool previous = false, haveOffset = false;
  int64_t offset = 0;
  FieldRegion* field;
  while (it->Next(&field)) {
    const Extent* e = field->GetExtent();
    const int64_t F = e->start, L = e->length;
    if (F >= windowEnd) {
      delete field;
      break;
    }
    if (F >= windowStart && F + L <= windowEnd) {
      if (previous) buffer->Append(kFieldSeparator, 2);
      int32_t at = buffer->Length();
      previous = field->GetText(buffer) && buffer->Length() > at;
      if (previous && !haveOffset) {
        offset = F - D;
        haveOffset = true;
      }
    } else if (F + L >= windowStart) {
      int64_t relativeStart, relativeLength;
      if (windowStart <= F) {
        relativeStart = 0;
        relativeLength = length - (F - windowStart);
      } else {
        relativeStart = windowStart - F;
        relativeLength = windowEnd < F + L ? length : F + L - windowStart;
      }
      if (previous) buffer->Append(kFieldSeparator, 2);
      TextFragment piece = field->GetTextFragment(buffer, static_cast<int32_t>(relativeStart),
                                                  static_cast<int32_t>(relativeLength));
      previous = piece.length > 0;
      if (previous && !haveOffset) {
        offset = piece.offset + F - D;
        haveOffset = true;
      }
    }
    delete field;
  }
  delete it;
  return {static_cast<int32_t>(offset), buffer->Length() - before};
}

// FieldRegion

FieldRegion::FieldRegion(Document* document, int ownsDocument) : document_(document), ownsDocument_(ownsDocument) {}

FieldRegion::~FieldRegion() {
  if (ownsDocument_) delete document_;
}

CorpusInterface* FieldRegion::GetCorpus() { return document_ ? document_->GetCorpus() : nullptr; }

int32_t FieldRegion::GetRegionKind() { return kFieldKind; }

const char* FieldRegion::GetFieldName() {
  CorpusInterface* corpus = GetCorpus();
  return corpus ? corpus->GetFieldName(GetTag()) : nullptr;
}

int32_t FieldRegion::GetValueType() { return kTextValue; }

bool FieldRegion::GetValue(int32_t*) {
  int32_t type = GetValueType();
  return type == kIntegerValue || type == kDateValue;
}

int32_t FieldRegion::GetStoredNumber() { return 1; }

int32_t FieldRegion::GetTag() { return kBodyTag; }

SubdocIterator* FieldRegion::StartSubdocIteration() { return new EmptySubdocIterator; }

TextFragment FieldRegion::GetTextFragment(TxBuffer* buffer, int32_t start, int32_t length) {
  RequireBuffer(buffer, "FieldRegion::GetTextFragment");
  const int32_t before = buffer->Length();
  const int64_t F = GetExtent()->start;
  const int64_t windowStart = F + start, windowEnd = windowStart + length;
  SubdocIterator* it = StartSubdocIteration();
  bool anySubdoc = false, haveOffset = false;
  int64_t offset = 0;
  SubdocRegion* subdoc;
  while (it->Next(&subdoc)) {
    anySubdoc = true;
    const Extent* e = subdoc->GetExtent();
    const int64_t S = e->start, L = e->length;
    if (S >= windowEnd) {
      if (!haveOffset) {
        offset = static_cast<int64_t>(start) + length;
        haveOffset = true;
      }
      delete subdoc;
      break;
    }
    if (!(S < windowStart && S + L <= windowStart)) {
      int32_t at = buffer->Length();
      if (subdoc->GetText(buffer) && buffer->Length() > at && !haveOffset) {
        offset = S - F;
        haveOffset = true;
      }
    }
    delete subdoc;
  }
  delete it;
  if (!anySubdoc) return DocumentRegion::GetTextFragment(buffer, start, length);
  return {static_cast<int32_t>(offset), buffer->Length() - before};
}

// SubdocRegion

int32_t SubdocRegion::GetRegionKind() { return kSubdocKind; }

const SubdocChain* SubdocRegion::GetSummary(SubdocSummary** record, int32_t* size, int32_t) {
  *record = nullptr;
  *size = 0;
  return &NoSummaryKind;
}

const Extent* SubdocRegion::GetExtent() {
  SubdocSummary* record;
  int32_t size;
  const SubdocChain* kind = GetSummary(&record, &size, 0);
  if (record && kind->Contains(&ExtentSummaryKind) &&
      size >= static_cast<int32_t>(offsetof(SubdocSummary, extent) + sizeof(Extent)))
    return &record->extent;
  return &kEmptyExtent;
}

void SubdocRegion::GetDocumentNumber(uint32_t* number) {
  SubdocSummary* record;
  int32_t size;
  const SubdocChain* kind = GetSummary(&record, &size, 0);
  if (record && kind->Contains(&DocNumberSummaryKind) &&
      size >= static_cast<int32_t>(offsetof(SubdocSummary, document) + sizeof(uint32_t)))
    *number = record->document;
  else
    *number = 0xFFFFFFFFu;
}

TermIterator* SubdocRegion::StartTermIteration(int32_t) { return new EmptyTermIterator; }

// Document_TermIterator

BlockPool& Document_TermIterator::Pool() {
  static BlockPool& pool = NewPool("Document_TermIterator");
  return pool;
}

Document_TermIterator::Document_TermIterator(Document* document, int32_t argument) : argument_(argument) {
  fields_ = document->StartFieldIteration(kAllFields);
  try {
    Advance();
  } catch (...) {
    Release();
    throw;
  }
}

Document_TermIterator::~Document_TermIterator() { Release(); }

void Document_TermIterator::Release() {
  delete terms_;
  delete subdoc_;
  delete subdocs_;
  delete field_;
  delete fields_;
  terms_ = nullptr;
  subdoc_ = nullptr;
  subdocs_ = nullptr;
  field_ = nullptr;
  fields_ = nullptr;
}

bool Document_TermIterator::Advance() {
  delete terms_;
  terms_ = nullptr;
  delete subdoc_;
  subdoc_ = nullptr;
  while (fields_) {
    if (subdocs_ && subdocs_->Next(&subdoc_)) {
      terms_ = subdoc_->StartTermIteration(argument_);
      return true;
    }
    subdoc_ = nullptr;
    delete subdocs_;
    subdocs_ = nullptr;
    delete field_;
    field_ = nullptr;
    if (!fields_->Next(&field_)) {
      field_ = nullptr;
      Release();
      return false;
    }
    subdocs_ = field_->StartSubdocIteration();
  }
  return false;
}

bool Document_TermIterator::Next(Term** term) {
  while (terms_) {
    if (terms_->Next(term)) return true;
    if (!Advance()) return false;
  }
  return false;
}

}  // namespace orvane
