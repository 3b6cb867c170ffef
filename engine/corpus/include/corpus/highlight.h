// The term codes that the highlighting of result text tests words against: the codes of the
// query's terms, marked, and the codes of the words and phrases inside multi-word query terms,
// unmarked, so that a word of a phrase is known as such without being highlighted by itself.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/mapping.h"
#include "ovkit/pool.h"

namespace orvane {

class Document;
class Term;

// Documents handed out one by one, each made for the caller.
class DocumentCollection {
 public:
  virtual ~DocumentCollection() = default;
  virtual bool NextDocument(Document** document) = 0;
};

class ORV_API HighlightCodeIterator {
 public:
  explicit HighlightCodeIterator(LinStkMap* set) : cursor_(set->NewCursor(nullptr, nullptr, nullptr)) {}
  ~HighlightCodeIterator() { delete cursor_; }
  HighlightCodeIterator(const HighlightCodeIterator&) = delete;
  HighlightCodeIterator& operator=(const HighlightCodeIterator&) = delete;
  // The next stored code with its flag bits.
  bool Next(uint32_t* code);
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  MapCursor* cursor_;
};

// Codes are one key whatever their top three bits; bit 29 of a stored code marks a term to
// highlight.
class ORV_API HighlightTermSet : public LinStkMap {
 public:
  static constexpr uint32_t kHighlightBit = 0x20000000u;

  explicit HighlightTermSet(int32_t capacity);

  // Marks the code the term's GetEntryCode gives and stores it (an unmarked code becomes
  // marked). A term new to the set, or any term given a context, also stores its sub-term
  // codes (phrases and lexemes inside it) unmarked where no equal code is stored.
  virtual void AddTerm(Term* term, const void* context);
  virtual void AddCode(uint32_t code);
  // AddTermsOf for every document of the collection (each deleted after use).
  virtual void AddTermsOfAll(DocumentCollection* documents, const void* context);
  // Every term of the document of a query weight above 0, with the document as context.
  virtual void AddTermsOf(Document* document, const void* context);
  // A text term is highlighted when one of its lexemes is marked or, when one is stored
  // unmarked (part of a query phrase), when its own code or a phrase inside it is marked.
  virtual bool IsHighlighted(Term* term);
  virtual bool IsHighlightedCode(uint32_t code);
  virtual HighlightCodeIterator* NewIterator();

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  // The stored form of the code, or null.
  uint32_t* Stored(uint32_t code);
  void PutMarked(uint32_t code);
};

}  // namespace orvane
