// The corpus of a built database, as far as the corpus layer asks it: its documents by
// number and an iteration over all its terms. The index side gives it the rest.
#pragma once

#include <cstdint>

#include "corpus/corpusif.h"

namespace orvane {

class Document;
class TermIterator;

class IndexedCorpus : public CorpusInterface {
 public:
  // The document of the number, made for the caller (who destroys it), or null.
  virtual Document* GetDocument(uint32_t number) = 0;
  // Argument 0: every term of the corpus, each with its postings.
  virtual TermIterator* StartTermIteration(int32_t argument) = 0;
};

}  // namespace orvane
