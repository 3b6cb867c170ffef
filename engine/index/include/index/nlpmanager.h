// What sentence regions need of the language layer's NLP manager: documents and their
// sentences, the analysis options, the region count of a document, and the terms of a
// sentence.
#pragma once

#include <cstdint>

#include "corpus/document.h"

namespace orvane {

class NLPSentence;
class TermSink;

// What a term iterator keeps for the manager while it walks a sentence's terms.
struct NLPTermState {
  TermSink* sink = nullptr;
  uint32_t value = 0;
  uint32_t words[3] = {0, 0, 0};
};

class NLPPolicy {
 public:
  virtual ~NLPPolicy() = default;
  // The field's analysis settings, whose second word is its option mask, or null.
  virtual const uint32_t* FieldSettings(int32_t field) = 0;
  virtual uint32_t DefaultOptions() = 0;
};

class RegionNLPManager {
 public:
  RegionNLPManager() = default;
  RegionNLPManager(const RegionNLPManager&) = delete;
  RegionNLPManager& operator=(const RegionNLPManager&) = delete;
  virtual ~RegionNLPManager() = default;

  // 1 when a further text was entered (the manager reset, at its first field); 0 at the end.
  virtual int NextDocument() = 0;
  // 1 when a further non-empty sentence of the text is ready, moving on field by field.
  virtual int NextSentenceAcrossFields() = 0;
  // The next sentence of the current field, or null.
  virtual NLPSentence* NextSentence() = 0;
  virtual void SetOptions(uint32_t mask) = 0;
  // Keeps the first value of the document and counts every one.
  virtual void CountTerm(uint32_t value) = 0;
  // The sentence's next term, made from the state with weight 1; null when it has none left.
  virtual Term* NextTerm(NLPSentence* sentence, NLPTermState& state) = 0;

  virtual NLPPolicy* Policy() = 0;
  virtual int32_t CurrentField() = 0;
  virtual int32_t CurrentText() = 0;
  // The span of the current sentence or term; copied, never interpreted here.
  virtual Extent CurrentSpan() = 0;
};

// The terms of a run of sentences, sentence by sentence.
class NLPTermIterator : public TermIterator {
 public:
  NLPTermIterator(RegionNLPManager* manager, TermSink* sink, uint32_t value) : manager_(manager) {
    state_.sink = sink;
    state_.value = value;
  }
  bool Next(Term** term) override {
    while (sentence_) {
      if (Term* t = manager_->NextTerm(sentence_, state_)) {
        *term = t;
        return true;
      }
      sentence_ = manager_->NextSentence();
    }
    return false;
  }
  // Takes the manager's next sentence as the current one.
  void TakeSentence() { sentence_ = manager_->NextSentence(); }

 protected:
  RegionNLPManager* manager_;
  NLPTermState state_;
  NLPSentence* sentence_ = nullptr;
};

}  // namespace orvane
