// The term that language analysis produces: one term of a sentence, made of one or more
// word records of the morpher, with its place in the text, a weight and, computed when first
// asked, its code in the database's term store. The text term iterator analyses one plain
// text and hands out its terms.
#pragma once

#include <cstdint>
#include <memory>

#include "corpus/document.h"
#include "corpus/term.h"
#include "morpher/nlpmanager.h"
#include "nlp/wordrecord.h"
#include "ovkit/api.h"

namespace orvane {

class FieldScan;
class Morpher;
class Preprocessor;
class StringFieldScan;

// {record size, count, first record}: a view of the morpher's records.
struct TermComponents {
  int32_t stride;
  int32_t count;
  WordRecord* first;
  WordRecord* At(int32_t i) const { return WordRecordAt(first, stride, i); }
};

// What a statistics object answers for a term code.
class TermValueSource {
 public:
  virtual ~TermValueSource() = default;
  // Nonzero with the value filled when the code is known.
  virtual int GetTermValue(uint32_t code, uint32_t* value) = 0;
};

class ORV_API NLPTerm : public Term {
 public:
  // The text the records' offsets refer to is given as its base or as a scanner that copies
  // spans of it; nothing is owned. location: the sentence's {start, length}, or null.
  NLPTerm(int32_t tag, const TermComponents& components, TermStore* store, const char* textBase,
          const int32_t* location, TermValueSource* statistics, double weight, int32_t attribute, uint32_t code);
  NLPTerm(int32_t tag, const TermComponents& components, TermStore* store, FieldScan* textSource,
          const int32_t* location, TermValueSource* statistics, double weight, int32_t attribute, uint32_t code);

  // The lexemes' texts, one blank apart.
  void StringRepresentation(TxBuffer* buffer) override;
  void SurfaceRepresentation(TxBuffer* buffer) override;
  bool GetTextSpan(const int32_t** span, int32_t* size) override;
  bool GetLocation(const int32_t** location, int32_t* size) override;
  void GetTermCode(uint32_t* code) override;
  TermStore* GetTermStore() override;
  double GetFrequency() override;
  Term* NewInstance(int32_t position, int32_t length, uint32_t code, double weight, int32_t attribute) override;
  ComponentIterator* StartMorphemeIteration(int32_t* count) override;
  void GetTermLocation(uint32_t location[2]) override;
  void GetTermRecord(TermRecord* record) override;
  TermIterator* StartSubtermObjectIteration(int32_t mode, int32_t weightMode, TermRecord* record) override;
  TermCodeIterator* StartSubtermIteration(int32_t mode, TermRecord* record) override;

  static void MorphemeRepresentation(const TermComponents& components, TermStore* store, TxBuffer* buffer);

  int32_t Tag() const { return word2_; }
  const TermComponents& Components() const { return components_; }
  TermValueSource* Statistics() const { return statistics_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  void Init(const int32_t* location);
  void ComputeRecord();
  bool SurfaceSpan();

  TermComponents components_;
  TermStore* store_;
  TermValueSource* statistics_;
  const char* textBase_ = nullptr;
  FieldScan* textSource_ = nullptr;
  int32_t span_[2] = {0, 0};
  int32_t location_[2] = {-1, 0};
  TermRecord record_;
  bool computed_ = false;
};

// The steps of the language analysis that the text term iterator takes, in the NLP
// manager's calling order. A term is {record size, count, first record}, valid until the
// next sentence.
class SentenceTermSource {
 public:
  virtual ~SentenceTermSource() = default;
  virtual void SetOptions(uint32_t options) = 0;
  virtual int NextDocument() = 0;
  virtual int NextSentenceAcrossFields() = 0;
  virtual int NextSentence() = 0;
  virtual int NextTerm(TermDescription* term, int32_t* type) = 0;
  // The sentence of the terms handed out.
  virtual void SentenceSpan(int32_t* start, int32_t* length) = 0;
};

// Makes the analysis over a scanner, its preprocessor and a morpher (none owned). Without
// one installed: the NLP manager for a morpher with a language; for one without, every
// word of a sentence is a term and so is the sentence of several words.
using SentenceTermSourceMaker = SentenceTermSource* (*)(FieldScan* scan, Preprocessor* stream, Morpher* morpher);
void SetSentenceTermSourceMaker(SentenceTermSourceMaker maker);
SentenceTermSource* NewPlainSentenceTerms(FieldScan* scan, Preprocessor* stream, Morpher* morpher);
SentenceTermSource* NewManagerSentenceTerms(FieldScan* scan, Preprocessor* stream, Morpher* morpher);

// The terms of one plain text analysed with the store's morpher. The text is not owned. A
// term's components live until the iterator moves to the next sentence: ask for its code first.
class ORV_API Text_TermIterator : public TermIterator {
 public:
  // Option bit 31 keeps numbers as words; bits 1 to 7 are the term types the NLP manager
  // collects, bit 0 joins connected words.
  static constexpr uint32_t kKeepNumbers = 0x80000000u;
  static constexpr uint32_t kAllTermTypes = 0xFEu;

  Text_TermIterator(const char* text, TermStore* store, uint32_t options);
  ~Text_TermIterator() override;
  bool Next(Term** term) override;

  StringFieldScan* Scanner() const { return scan_.get(); }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  TermStore* store_;
  Morpher* morpher_ = nullptr;
  std::unique_ptr<StringFieldScan> scan_;
  std::unique_ptr<Preprocessor> stream_;
  std::unique_ptr<SentenceTermSource> source_;
  int hasSentence_ = 0;
};

ORV_API TermIterator* StartTextTermIteration(const char* text, TermStore* store, uint32_t options);

}  // namespace orvane
