// Indexed documents, their fields and subdocuments, read from a database's stored objects.

#include "index/ixdoc.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "corpus/dbinfo.h"
#include "corpus/summaries.h"
#include "index/ixcorpus.h"
#include "ixgoals.h"
#include "ovkit/edition.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/msgreg.h"
#include "ovkit/strutil.h"
#include "pagefile/pagefile.h"

namespace orvane {

namespace {

TraceModule& DocumentModule() {
  static TraceModule module("IndexedDocument");
  return module;
}
const bool kDocumentModuleReady = (DocumentModule(), true);

void RequireBuffer(const TxBuffer* buffer, const char* location) {
  if (!buffer) InvalidArgumentError("buffer != NULL", location);
}

// The page-file path of a field-1 text: the part after the last "[" of a text that ends, at
// its first "]" more than four characters in, with "tif]" in any letter case.
bool PageFilePath(std::string text, std::string* path) {
  size_t close = text.find(']');
  while (close != std::string::npos && close <= 4) close = text.find(']', close + 1);
  if (close == std::string::npos) return false;
  const char* want = "tif";
  for (int i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(text[close - 3 + static_cast<size_t>(i)])) != want[i]) return false;
  text.resize(close);
  size_t open = text.rfind('[');
  *path = open == std::string::npos ? text : text.substr(open + 1);
  return !path->empty();
}

}  // namespace

// IndexedField

BlockPool& IndexedField::Pool() {
  static BlockPool& pool = NewPool("IndexedField");
  return pool;
}

IndexedField::IndexedField(IndexedDocument* document, const ValuePosting* record)
    : FieldRegion(document, 0), record_(record) {}

DatabaseCorpus* IndexedField::Corpus() const { return static_cast<IndexedDocument*>(document_)->Corpus(); }

bool IndexedField::GetText(TxBuffer* buffer) {
  IX_TRACE("IndexedField", "GetText");
  IX_SUBGOAL(Msg8058);
  RequireBuffer(buffer, "IndexedField::GetText");
  Corpus()->AppendText(*GetExtent(), buffer);
  return true;
}

const Extent* IndexedField::GetExtent() { return reinterpret_cast<const Extent*>(&record_->regionStart); }

const char* IndexedField::GetFieldName() { return Corpus()->GetFieldName(record_->fieldCode); }

int32_t IndexedField::GetValueType() { return Corpus()->GetFieldType(record_->fieldCode); }

bool IndexedField::GetValue(int32_t* value) {
  int32_t type = GetValueType();
  if (type != kIntegerValue && type != kDateValue) return false;
  *value = record_->handlerValue;
  return true;
}

int32_t IndexedField::GetStoredNumber() { return record_->termCount; }

int32_t IndexedField::GetTag() { return record_->fieldCode; }

SubdocIterator* IndexedField::StartSubdocIteration() { return new IndexedField_SubdocIterator(this); }

// IndexedField_SubdocIterator

BlockPool& IndexedField_SubdocIterator::Pool() {
  static BlockPool& pool = NewPool("IndexedField_SubdocIterator");
  return pool;
}

IndexedField_SubdocIterator::IndexedField_SubdocIterator(IndexedField* field)
    : field_(field),
      corpus_(field->Corpus()),
      next_(static_cast<uint32_t>(field->Record()->firstTerm)),
      remaining_(field->Record()->termCount) {
  IX_TRACE("IndexedField_SubdocIterator", "IndexedField_SubdocIterator");
  IX_SUBGOAL(Msg8059);
}

bool IndexedField_SubdocIterator::Next(SubdocRegion** subdoc) {
  IX_TRACE("IndexedField_SubdocIterator", "NextSubdoc");
  if (remaining_-- <= 0) {
    remaining_ = 0;
    return false;
  }
  *subdoc = new IndexedSubdoc(next_++, corpus_);
  return true;
}

// IndexedSubdoc

BlockPool& IndexedSubdoc::Pool() {
  static BlockPool& pool = NewPool("IndexedSubdoc");
  return pool;
}

CorpusInterface* IndexedSubdoc::GetCorpus() { return corpus_; }

bool IndexedSubdoc::GetText(TxBuffer* buffer) {
  IX_TRACE("IndexedSubdoc", "GetText");
  IX_SUBGOAL(Msg8060);
  RequireBuffer(buffer, "IndexedSubdoc::GetText");
  SubdocSummary* record;
  int32_t extra;
  corpus_->GetSummary(number_, &record, &extra, 0);
  if (!record) return false;
  corpus_->AppendText(record->extent, buffer);
  return true;
}

const SubdocChain* IndexedSubdoc::GetSummary(SubdocSummary** record, int32_t* size, int32_t option) {
  const SubdocChain* kind = corpus_->GetSummary(number_, record, size, option);
  if (*record && corpus_->Subdocs()) *size = corpus_->Subdocs()->GetRecordSize();
  return kind;
}

TermIterator* IndexedSubdoc::StartTermIteration(int32_t options) {
  IX_TRACE("IndexedSubdoc", "StartTermIteration");
  IX_SUBGOAL(Msg8061);
  SubdocSummary* record;
  int32_t extra;
  corpus_->GetSummary(number_, &record, &extra, 0);
  if (!record || !corpus_->GetTermStore()) return SubdocRegion::StartTermIteration(options);
  const Extent span = record->extent;
  const int32_t summaryWord = record->tag;
  TxBuffer text(span.length > 0 ? span.length + 1 : 1, SystemAllocator::Instance());
  corpus_->AppendText(span, &text);
  const char* s = text.CString();
  // The English edition's terms ignore the case of ASCII letters.
  char* copy = IsEnglishEdition() ? StrUtil::DuplicateFolded(s ? s : "", s ? text.Length() : 0)
                                  : StrUtil::Duplicate(s ? s : "", s ? text.Length() : 0);
  return new IndexedCorpus_TermIterator(corpus_, static_cast<uint32_t>(options), copy, span.start, summaryWord, 1);
}

// IndexedDocument

BlockPool& IndexedDocument::Pool() {
  static BlockPool& pool = NewPool("IndexedDocument");
  return pool;
}

IndexedDocument::IndexedDocument(uint32_t number, DatabaseCorpus* corpus) : Document(corpus, number), database_(corpus) {
  if (DBInfo* info = corpus->GetDBInfo()) {
    fields_ = std::make_unique<DocumentValues>(info, static_cast<int32_t>(number), 1);
    span_ = Extent{fields_->record.regionStart, fields_->record.regionLength, fields_->record.regionTag};
  }
}

IndexedDocument::~IndexedDocument() { delete pageFile_; }

const Extent* IndexedDocument::GetExtent() { return &span_; }

int32_t IndexedDocument::GetStoredCount() { return fields_ ? fields_->record.valueCount : 0; }

int32_t IndexedDocument::GetSubdocCount() { return fields_ ? fields_->record.termCount : 0; }

void IndexedDocument::GetSubdocRange(uint32_t* first, int32_t* count) {
  *first = fields_ ? static_cast<uint32_t>(fields_->record.firstTerm) : 0xFFFFFFFFu;
  *count = fields_ ? fields_->record.termCount : 0;
}

int32_t IndexedDocument::Occurrences(int32_t tag, const ValuePosting** first) {
  *first = nullptr;
  if (!fields_) return 0;
  const ValuePosting* postings = fields_->Postings();
  int32_t n = fields_->PostingCount(), count = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (postings[i].fieldCode != tag) continue;
    if (!count) *first = &postings[i];
    ++count;
  }
  return count;
}

int IndexedDocument::GetField(int32_t tag, FieldRegion** field) {
  IX_TRACE("IndexedDocument", "GetField");
  IX_SUBGOAL_NUMBER(Msg8051, tag);
  const ValuePosting* first;
  int32_t count = Occurrences(tag, &first);
  if (!count) return 0;
  *field = new IndexedField(this, first);
  return count == 1 ? 1 : 2;
}

int32_t IndexedDocument::GetFieldText(int32_t tag, TxBuffer* buffer, const char* separator) {
  IX_TRACE("IndexedDocument", "GetFieldText");
  IX_SUBGOAL_NUMBER(Msg8052, tag);
  RequireBuffer(buffer, "IndexedDocument::GetFieldText");
  if (!fields_) return 0;
  const ValuePosting* postings = fields_->Postings();
  int32_t n = fields_->PostingCount(), count = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (postings[i].fieldCode != tag) continue;
    if (count && separator) buffer->Append(separator, 0);
    database_->AppendText(*reinterpret_cast<const Extent*>(&postings[i].regionStart), buffer);
    ++count;
  }
  return count;
}

bool IndexedDocument::GetFieldValue(int32_t tag, int32_t* value) {
  IX_TRACE("IndexedDocument", "GetFieldValue");
  IX_SUBGOAL_NUMBER(Msg8053, tag);
  int32_t type = database_->GetFieldType(tag);
  if (type != kIntegerValue && type != kDateValue) return false;
  const ValuePosting* first;
  if (!Occurrences(tag, &first)) return false;
  *value = first->handlerValue;
  return true;
}

bool IndexedDocument::GetRawText(TxBuffer* buffer) {
  IX_TRACE("IndexedDocument", "GetRawText");
  IX_SUBGOAL(Msg8054);
  RequireBuffer(buffer, "IndexedDocument::GetRawText");
  database_->AppendText(span_, buffer);
  return true;
}

TextFragment IndexedDocument::GetRawTextFragment(TxBuffer* buffer, int32_t start, int32_t length) {
  IX_TRACE("IndexedDocument", "GetRawTextFragment");
  IX_SUBGOAL(Msg8055);
  RequireBuffer(buffer, "IndexedDocument::GetRawTextFragment");
  // A negative start or length is no window into the text.
  if (start < 0 || length <= 0 || start >= span_.length) return TextFragment{0, 0};
  int32_t n = length < span_.length - start ? length : span_.length - start;
  database_->AppendText(Extent{span_.start + start, n, span_.extra}, buffer);
  return TextFragment{start, n};
}

FieldIterator* IndexedDocument::StartFieldIteration(int32_t tag) { return new IndexedDocument_FieldIterator(this, tag); }

bool IndexedDocument::UsePageFileField() {
  TxBuffer text(64, SystemAllocator::Instance());
  GetFieldText(kPageFileTag, &text, " ");
  const char* s = text.CString();
  std::string path;
  if (!s || !PageFilePath(s, &path)) return false;
  // A relative path names pages below the database's folder.
  bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
  if (!pageFile_) pageFile_ = new PageFile(path.c_str(), absolute ? nullptr : database_->Name(), nullptr);
  return true;
}

int32_t IndexedDocument::GetPageCount() {
  IX_TRACE("IndexedDocument", "GetPageCount");
  IX_SUBGOAL(Msg8056);
  if (pageCount_ != -1) return pageCount_;
  pageCount_ = 0;
  const ValuePosting* first;
  if (Occurrences(kPageImageListTag, &first) > 0)
    pageCount_ = Occurrences(kPageImageTag, &first);
  else if (UsePageFileField())
    pageCount_ = pageFile_->PageCount();
  return pageCount_;
}

int32_t IndexedDocument::GetPageFile(int32_t page, PageReceiver* receiver, int32_t mode) {
  IX_TRACE("IndexedDocument", "GetPageFile");
  IX_SUBGOAL_NUMBER(Msg8057, page);
  if (mode == 1 || page <= 0 || !receiver) return 0;
  int32_t count = GetPageCount();
  if (count <= 0 || page > count) return 0;
  const ValuePosting* first;
  if (Occurrences(kPageImageListTag, &first) > 0) {
    std::unique_ptr<FieldIterator> it(StartFieldIteration(kPageImageTag));
    FieldRegion* field;
    for (int32_t n = 1; it->Next(&field); ++n) {
      std::unique_ptr<FieldRegion> owned(field);
      if (n != page) continue;
      TxBuffer text(64, SystemAllocator::Instance()), work(64, SystemAllocator::Instance());
      if (!field->GetText(&text)) {
        if (std::ostream* out = DocumentModule()->Stream(WarningMode))
          *out << "GetPageFile: Could not get text corresponding to the PageImageFieldName field" << '\n';
        return 0;
      }
      receiver->TakePageText(this, page, &text, &work);
      return 1;
    }
    return 0;
  }
  if (!UsePageFileField() || !pageFile_->SetPage(page)) return 0;
  receiver->TakePageFileName(pageFile_->MakeName());
  return 1;
}

// IndexedDocument_FieldIterator

BlockPool& IndexedDocument_FieldIterator::Pool() {
  static BlockPool& pool = NewPool("IndexedDocument_FieldIterator");
  return pool;
}

IndexedDocument_FieldIterator::IndexedDocument_FieldIterator(IndexedDocument* document, int32_t tag)
    : document_(document) {
  if (document->Fields()) {
    document->Fields()->Postings();
    values_.reset(new FieldPostings_ValueIterator(document->Fields(), tag));
  }
}

bool IndexedDocument_FieldIterator::Next(FieldRegion** field) {
  const ValuePosting* posting;
  if (!values_ || !values_->NextValue(&posting)) return false;
  *field = new IndexedField(document_, posting);
  return true;
}

}  // namespace orvane
