/*
 * Presents a document as one field holding one subdocument, both covering the whole text. The
 * field and subdocument objects hold no text and pass requests on to the document, so it must
 * outlive their use. Their iterators hand out one region and then end. TextDocument supplies the
 * text, either from a copy it owns or from the caller's buffer.
 */
#include "corpus/textdoc.h"

#include <cstdlib>
#include <cstring>

#include "ovkit/edition.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/strutil.h"

namespace orvane {

namespace {

bool IsBodyTag(int32_t tag) { return tag == kAllFields || tag == kBodyTag; }

// One record serves all subdocuments: GetSummary overwrites it on each call and returns its
// address, so a caller must use or copy the result before the next call.
SubdocSummary gWholeTextSummary;

// Exactly n bytes and a NUL, letters lowered when asked: the text may hold NUL bytes of its
// own within its length.
char* CopyText(const char* text, int32_t n, bool lower) {
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (!copy) Sysmem::ThrowMemoryExhausted();
  for (int32_t i = 0; i < n; ++i)
    copy[i] = lower ? static_cast<char>(StrUtil::Lower(static_cast<unsigned char>(text[i]))) : text[i];
  copy[n] = '\0';
  return copy;
}

}  // namespace

// SimpleDocument

bool SimpleDocument::GetText(TxBuffer*) { return false; }

int SimpleDocument::GetField(int32_t tag, FieldRegion** field) {
  if (!IsBodyTag(tag)) return 0;
  *field = new WholeTextField(this);
  return 1;
}

// Another tag gives an iterator without a document, which ends at once; the caller gets an empty
// iteration and not a null pointer.
FieldIterator* SimpleDocument::StartFieldIteration(int32_t tag) {
  return new WholeTextFieldIterator(IsBodyTag(tag) ? this : nullptr);
}

// Subclasses that are asked for terms must override this; the base can only raise.
TermIterator* SimpleDocument::StartTermIteration(int32_t) {
  ORV_RAISE(SubclassResponsibility, "SimpleDocument", "StartTermIteration");
}

// Whole-text regions

BlockPool& WholeTextField::Pool() {
  static BlockPool& pool = NewPool("WholeTextField");
  return pool;
}

bool WholeTextField::GetText(TxBuffer* buffer) { return document_->GetText(buffer); }

const Extent* WholeTextField::GetExtent() { return document_->GetExtent(); }

void* WholeTextField::GetAuxiliaryData() { return document_->GetAuxiliaryData(); }

SubdocIterator* WholeTextField::StartSubdocIteration() { return new WholeTextSubdocIterator(this); }

BlockPool& WholeTextSubdoc::Pool() {
  static BlockPool& pool = NewPool("WholeTextSubdoc");
  return pool;
}

CorpusInterface* WholeTextSubdoc::GetCorpus() { return document_->GetCorpus(); }

bool WholeTextSubdoc::GetText(TxBuffer* buffer) { return document_->GetText(buffer); }

const Extent* WholeTextSubdoc::GetExtent() { return document_->GetExtent(); }

void* WholeTextSubdoc::GetAuxiliaryData() { return document_->GetAuxiliaryData(); }

const SubdocChain* WholeTextSubdoc::GetSummary(SubdocSummary** record, int32_t* size, int32_t) {
  gWholeTextSummary = SubdocSummary{0, 0, 1, *document_->GetExtent(), kBodyTag};
  *record = &gWholeTextSummary;
  *size = kSubdocSummarySize;
  return &ExtentSummaryKind;
}

TermIterator* WholeTextSubdoc::StartTermIteration(int32_t argument) {
  return document_->StartTermIteration(argument);
}

BlockPool& WholeTextFieldIterator::Pool() {
  static BlockPool& pool = NewPool("WholeTextFieldIterator");
  return pool;
}

bool WholeTextFieldIterator::Next(FieldRegion** field) {
  if (!document_) return false;
  *field = new WholeTextField(document_);
  // Clearing the pointer marks the one field as handed out, so the next call returns false.
  document_ = nullptr;
  return true;
}

BlockPool& WholeTextSubdocIterator::Pool() {
  static BlockPool& pool = NewPool("WholeTextSubdocIterator");
  return pool;
}

bool WholeTextSubdocIterator::Next(SubdocRegion** subdoc) {
  if (!field_) return false;
  *subdoc = new WholeTextSubdoc(static_cast<SimpleDocument*>(field_->GetDocument()));
  // The cast above relies on the field having been made for a SimpleDocument, as GetField and the
  // field iterator do. Clearing the field ends the iteration.
  field_ = nullptr;
  return true;
}

// TextDocument

TextDocument::TextDocument(const char* text, int32_t length, int copy, uint32_t number, CorpusInterface* corpus)
    : SimpleDocument(corpus, number) {
  if (copy && !text) InvalidArgumentError("src != NULL", "StrUtil::Duplicate");
  if (text) {
    // A length of zero or less means the text is measured up to its NUL, so passing 0 does not
    // make a nonempty text empty.
    if (length <= 0) length = static_cast<int32_t>(std::strlen(text));
    if (copy) {
      // The English edition's own copies ignore the case of ASCII letters.
      text_ = CopyText(text, length, IsEnglishEdition());
      ownsText_ = 1;
    } else {
      // Borrowed text is neither copied nor freed, so the buffer must stay valid for as long as
      // the document uses it.
      text_ = const_cast<char*>(text);
      if (text_[length] != '\0') text_[length] = '\0';
    }
    length_ = length;
  }
  extent_ = {0, length_, -1};
}

// Setting a null text frees an owned copy and leaves a borrowed one alone.
TextDocument::~TextDocument() { SetText(nullptr, 0, 0); }

// Returns true even when there is no text to append, unlike the base class, which has none to
// give.
bool TextDocument::GetText(TxBuffer* buffer) {
  if (!buffer) InvalidArgumentError("buffer != NULL", "TextDocument::GetText");
  if (text_ && length_ > 0) buffer->Append(text_, length_);
  return true;
}

const Extent* TextDocument::GetExtent() { return &extent_; }

int32_t TextDocument::GetFieldText(int32_t tag, TxBuffer* buffer, const char*) {
  if (!IsBodyTag(tag)) return 0;
  GetText(buffer);
  return 1;
}

// Replaces the text and its extent. The old copy is freed before the new text is read, so the
// argument must not point into it.
void TextDocument::SetText(const char* text, int32_t length, int copy) {
  if (ownsText_) std::free(text_);
  // The fields are cleared before CopyText, which can throw; otherwise the destructor would free
  // the old block a second time.
  text_ = nullptr;
  ownsText_ = 0;
  length_ = 0;
  if (text) {
    if (length <= 0) length = static_cast<int32_t>(std::strlen(text));
    if (copy) {
      text_ = CopyText(text, length, true);
      ownsText_ = 1;
    } else {
      text_ = const_cast<char*>(text);
    }
    length_ = length;
  }
  // The one subdocument's summary follows the text.
  extent_ = {0, length_, -1};
}

}  // namespace orvane
