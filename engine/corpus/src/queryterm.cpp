/*
 * Presents a stored query entry through the Term interface, using the document for texts and the
 * corpus for work that needs a real term. Reads of location, frequency and record words go
 * straight to the entry, while morphemes, new instances and subterm objects pass to a corpus term
 * that Resolve looks up on first need. When there is no such term, those calls fall back to the
 * Term defaults. The entry is shared and not owned here, so it must outlive this object.
 */
#include "corpus/queryterm.h"

#include <cstring>

#include "corpus/corpusif.h"
#include "corpus/document.h"
#include "corpus/termstore.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

namespace orvane {

namespace {

void RequireBuffer(const TxBuffer* buffer, const char* operation) {
  if (!buffer) InvalidArgumentError("buffer != NULL", operation);
}

}  // namespace

// code_ and weight_ are copies taken here. A later change to the entry's code shows in
// GetEntryCode but not in GetTermCode.
QueryTerm::QueryTerm(QueryTermDocument* document, QueryTermEntry* entry)
    : document_(document), entry_(entry), code_(entry ? entry->record.code : kNoTermCode) {
  if (entry) weight_ = entry->weight;
}

// The result is cached only on success, so a failed lookup is tried again on the next call. The
// lookup goes by text, which is why it needs a document with term texts, a corpus and an entry.
bool QueryTerm::Resolve() {
  if (resolved_) return true;
  CorpusInterface* corpus = GetCorpus();
  if (document_ && corpus && document_->HasTermTexts() && entry_) {
    if (const char* text = document_->TermText(entry_->textId)) resolved_ = corpus->GetTermByText(text);
  }
  return resolved_ != nullptr;
}

void QueryTerm::StringRepresentation(TxBuffer* buffer) {
  RequireBuffer(buffer, "QueryTerm::StringRepresentation");
  if (!document_) return;
  if (document_->HasTermTexts()) {
    if (const char* text = document_->TermText(entry_->textId)) buffer->Append(text, static_cast<int32_t>(std::strlen(text)));
    return;
  }
  Term::StringRepresentation(buffer);
}

// The source of the text depends on surfaceLength: nonzero means a span of the query text, while
// zero means surfaceOffset holds a text number instead. Without term texts the string
// representation stands in.
void QueryTerm::SurfaceRepresentation(TxBuffer* buffer) {
  RequireBuffer(buffer, "QueryTerm::SurfaceRepresentation");
  if (!document_) return;
  const int32_t before = buffer->Length();
  if (entry_->surfaceLength != 0) {
    int32_t length = 0;
    const char* text = document_->QueryText(&length);
    // Widened to 64 bits so that from + count cannot overflow. With a text of 10 characters,
    // offset 7 and length 5, 12 exceeds 10 and n becomes 3.
    const int64_t from = entry_->surfaceOffset, count = entry_->surfaceLength;
    // A span outside the query text gives what of it lies inside.
    if (text && from >= 0 && count > 0 && from < length) {
      const int64_t n = from + count > length ? length - from : count;
      buffer->Append(text + from, static_cast<int32_t>(n));
    }
  } else if (document_->HasTermTexts()) {
    if (const char* text = document_->TermText(entry_->surfaceOffset))
      buffer->Append(text, static_cast<int32_t>(std::strlen(text)));
  } else {
    StringRepresentation(buffer);
  }
  // Only what was appended here, which lies just before the cursor.
  const int32_t appended = buffer->Length() - before;
  if (appended > 0) buffer->CompressWhitespace(-appended, 0);
}

// The span is a pointer into the entry, not a copy: 8 bytes that begin at surfaceOffset. It is
// valid as long as the entry is.
bool QueryTerm::GetTextSpan(const int32_t** span, int32_t* size) {
  *span = &entry_->surfaceOffset;
  *size = 8;
  return true;
}

void QueryTerm::SetWeight(double weight) {
  // Entries chained behind this one belong to the same text and take the weight too; those ahead
  // of it in the chain are not reached.
  for (QueryTermEntry* e = entry_; e; e = e->next) e->weight = weight;
  weight_ = weight;
}

void QueryTerm::GetTermCode(uint32_t* code) { *code = code_; }

uint32_t* QueryTerm::GetEntryCode(uint32_t* code) {
  *code = entry_->record.code;
  return code;
}

CorpusInterface* QueryTerm::GetCorpus() { return document_ ? document_->GetCorpus() : nullptr; }

TermStore* QueryTerm::GetTermStore() {
  CorpusInterface* corpus = GetCorpus();
  return corpus ? corpus->GetTermStore() : nullptr;
}

double QueryTerm::GetFrequency() { return entry_->frequency; }

Term* QueryTerm::NewInstance(int32_t position, int32_t length, uint32_t code, double weight, int32_t attribute) {
  if (Resolve()) return resolved_->NewInstance(position, length, code, weight, attribute);
  return Term::NewInstance(position, length, code, weight, attribute);
}

ComponentIterator* QueryTerm::StartMorphemeIteration(int32_t* count) {
  if (Resolve()) return resolved_->StartMorphemeIteration(count);
  return Term::StartMorphemeIteration(count);
}

void QueryTerm::GetTermLocation(uint32_t location[2]) {
  location[0] = entry_->record.first;
  location[1] = entry_->record.second;
}

void QueryTerm::GetTermRecord(TermRecord* record) {
  *record = {code_, entry_->record.first, entry_->record.second};
}

TermIterator* QueryTerm::StartSubtermObjectIteration(int32_t mode, int32_t weightMode, TermRecord* record) {
  if (Resolve()) return resolved_->StartSubtermObjectIteration(mode, weightMode, record);
  return Term::StartSubtermObjectIteration(mode, weightMode, record);
}

// With a store at hand the subterms come from the entry's own record and no corpus term is looked
// up.
TermCodeIterator* QueryTerm::StartSubtermIteration(int32_t mode, TermRecord* record) {
  TermStore* store = GetTermStore();
  if (!store) {
    if (Resolve()) return resolved_->StartSubtermIteration(mode, record);
    return Term::StartSubtermIteration(mode, record);
  }
  if (record) *record = entry_->record;
  // A single lexeme has no parts, so the Term default supplies an empty iteration; the record was
  // already filled above.
  if (entry_->record.code & kSingleLexemeBit) return Term::StartSubtermIteration(mode, record);
  return new TermStore_SubtermIterator(store, entry_->record, mode);
}

void* QueryTerm::GetAuxiliaryData() { return document_ ? document_->GetAuxiliaryData() : nullptr; }

}  // namespace orvane
