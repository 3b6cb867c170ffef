#include "corpus/highlight.h"

#include <cstring>

#include "corpus/document.h"
#include "corpus/term.h"
#include "nlp/wordrecord.h"

namespace orvane {

namespace {

int CompareCodes(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return ThreeWay(x & kTermIdMask, y & kTermIdMask);
}

constexpr int32_t kCodeSize = static_cast<int32_t>(sizeof(uint32_t));

// Deletes what it holds when the scope ends, also by an exception.
template <class T>
struct Owned {
  T* p;
  ~Owned() { delete p; }
};

}  // namespace

BlockPool& HighlightCodeIterator::Pool() {
  static BlockPool& pool = NewPool("HighlightCodeIterator");
  return pool;
}

bool HighlightCodeIterator::Next(uint32_t* code) {
  char* slot;
  if (!cursor_->Next(&slot)) return false;
  if (code) std::memcpy(code, slot, sizeof *code);
  return true;
}

BlockPool& HighlightTermSet::Pool() {
  static BlockPool& pool = NewPool("HighlightTermSet");
  return pool;
}

HighlightTermSet::HighlightTermSet(int32_t capacity)
    : LinStkMap(kCodeSize, 0, &IdentityAccessor, &CompareCodes, 1, 1, nullptr,
                (capacity > 0 ? capacity : 1) * kCodeSize, (capacity > 0 ? capacity : 1) * kCodeSize) {}

uint32_t* HighlightTermSet::Stored(uint32_t code) { return reinterpret_cast<uint32_t*>(Find(&code)); }

void HighlightTermSet::PutMarked(uint32_t code) {
  code |= kHighlightBit;
  char* slot;
  MapSlot(&code, 1, &slot);
  std::memcpy(slot, &code, sizeof code);
}

void HighlightTermSet::AddTerm(Term* term, const void* context) {
  uint32_t word = 0;
  uint32_t* code = term->GetEntryCode(&word);
  *code |= kHighlightBit;
  const bool present = Stored(*code) != nullptr;
  PutMarked(*code);
  if (present && !context) return;
  // A context asks for the phrases and the lexemes inside the term; without one the term
  // store gives none.
  Owned<TermCodeIterator> subterms{term->StartSubtermIteration(context ? 3 : 0, nullptr)};
  if (!subterms.p) return;
  uint32_t sub;
  while (subterms.p->Next(&sub)) {
    char* slot;
    if (!MapSlot(&sub, 1, &slot)) std::memcpy(slot, &sub, sizeof sub);
  }
}

void HighlightTermSet::AddCode(uint32_t code) { PutMarked(code); }

void HighlightTermSet::AddTermsOfAll(DocumentCollection* documents, const void* context) {
  Document* document;
  while (documents->NextDocument(&document)) {
    Owned<Document> owned{document};
    AddTermsOf(document, context);
  }
}

void HighlightTermSet::AddTermsOf(Document* document, const void*) {
  Owned<TermIterator> terms{document->StartTermIteration(2)};
  Term* term;
  while (terms.p->Next(&term)) {
    Owned<Term> owned{term};
    if (term->Weight() > 0.0) AddTerm(term, document);
  }
}

bool HighlightTermSet::IsHighlighted(Term* term) {
  bool partOfPhrase = false;
  {
    int32_t count = 0;
    Owned<ComponentIterator> morphemes{term->StartMorphemeIteration(&count)};
    WordRecord* morpheme;
    while (morphemes.p && morphemes.p->Next(&morpheme)) {
      if (!morpheme) continue;
      if (const uint32_t* stored = Stored(morpheme->code)) {
        if (*stored & kHighlightBit) return true;
        partOfPhrase = true;
      }
    }
  }
  if (!partOfPhrase) return false;
  TermRecord record = kNoTermRecord;
  Owned<TermCodeIterator> subterms{term->StartSubtermIteration(2, &record)};
  // A term without a record of its own has only its phrases to offer.
  if (!IsUnknownTermCode(record.code)) {
    if (const uint32_t* stored = Stored(record.code); stored && (*stored & kHighlightBit)) return true;
  }
  uint32_t sub;
  while (subterms.p && subterms.p->Next(&sub)) {
    if (const uint32_t* stored = Stored(sub); stored && (*stored & kHighlightBit)) return true;
  }
  return false;
}

bool HighlightTermSet::IsHighlightedCode(uint32_t code) {
  const uint32_t* stored = Stored(code);
  return stored && (*stored & kHighlightBit);
}

HighlightCodeIterator* HighlightTermSet::NewIterator() { return new HighlightCodeIterator(this); }

}  // namespace orvane
