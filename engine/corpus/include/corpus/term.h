// The term: one indexable unit of meaning (a word, a compound or a phrase) as the language
// analysis found it in a text or as a query names it. Every term kind answers to this base;
// each body here is what a term that knows nothing more answers.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

class ComponentIterator;
class CorpusInterface;
class IntSeqIterator;
class TermCodeIterator;
class TermIterator;
class TermStore;
class TxBuffer;
struct WordRecord;

// Term codes: the identifier in the low 29 bits (all set: no entry), bit 30 for a term of
// one lexeme, bit 31 marks the last element of a stored code sequence.
constexpr uint32_t kTermIdMask = 0x1FFFFFFFu;
constexpr uint32_t kSingleLexemeBit = 0x40000000u;
constexpr uint32_t kLastCodeBit = 0x80000000u;
constexpr uint32_t kNoTermCode = 0xFFFFFFFFu;
inline bool IsUnknownTermCode(uint32_t code) { return (code & kTermIdMask) == kTermIdMask; }
// A stored lexeme code as a term code of one lexeme.
inline uint32_t SingleLexemeCode(uint32_t code) { return (code & ~kLastCodeBit) | kSingleLexemeBit; }

// {code, layer index, entry id} for a single lexeme; {code, location, location} for a phrase,
// the location words being the store's own. All three 0xFFFFFFFF: no term.
struct TermRecord {
  uint32_t code;
  uint32_t first;
  uint32_t second;
  bool IsNone() const { return code == kNoTermCode && first == kNoTermCode && second == kNoTermCode; }
};
static_assert(sizeof(TermRecord) == 12);
constexpr TermRecord kNoTermRecord = {kNoTermCode, kNoTermCode, kNoTermCode};

// Iterations made for the caller, who destroys them. The bases are empty iterations.
class ORV_API TermCodeIterator {
 public:
  virtual ~TermCodeIterator() = default;
  virtual bool Next(uint32_t* code);
};

// The components of a term: word records of the morpher, in text order.
class ORV_API ComponentIterator {
 public:
  virtual ~ComponentIterator() = default;
  virtual bool Next(WordRecord** component);
};

class ORV_API Term {
 public:
  Term() = default;
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;
  virtual ~Term() = default;

  virtual int32_t GetTermClass();
  // Appends the term's text as its store writes it.
  virtual void StringRepresentation(TxBuffer* buffer);
  // Appends the text as it stood; the base gives the string representation.
  virtual void SurfaceRepresentation(TxBuffer* buffer);
  // {offset, length} of the term's text.
  virtual bool GetTextSpan(const int32_t** span, int32_t* size);
  // {offset, length} of the term's sentence.
  virtual bool GetLocation(const int32_t** location, int32_t* size);
  virtual void SetWeight(double weight);
  virtual void GetTermCode(uint32_t* code);
  virtual uint32_t* GetEntryCode(uint32_t* code);
  virtual CorpusInterface* GetCorpus();
  virtual TermStore* GetTermStore();
  // The term's document frequency (or the value its statistics give).
  virtual double GetFrequency();
  // A term over part of this one: length components from position.
  virtual Term* NewInstance(int32_t position, int32_t length, uint32_t code, double weight, int32_t attribute);
  virtual ComponentIterator* StartMorphemeIteration(int32_t* count);
  // Words 1 and 2 of the term record.
  virtual void GetTermLocation(uint32_t location[2]);
  virtual void GetTermRecord(TermRecord* record);
  // Mode 1: the lexemes; 2: the known phrases inside the term; 3: both. Weight mode 2 gives
  // the sub-terms this term's weight, anything else 1.0.
  virtual TermIterator* StartSubtermObjectIteration(int32_t mode, int32_t weightMode, TermRecord* record);
  virtual TermCodeIterator* StartSubtermIteration(int32_t mode, TermRecord* record);
  virtual void* GetAuxiliaryData();

  double Weight() const { return weight_; }
  // The integer that follows the weight; sub-terms take it from their parent.
  int32_t Attribute() const { return word1_; }

 protected:
  double weight_ = 0.0;
  int32_t word1_ = 0;
  int32_t word2_ = 0;
};

}  // namespace orvane
