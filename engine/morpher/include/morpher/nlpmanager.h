// The NLP manager: walks the preprocessor's documents and fields, chooses from each field's
// plan whether it is analysed, handed over whole, skipped or consumed as cleared, runs the
// morpheme parser over each sentence of an analysed field and hands out the terms of every
// sentence in text order. Optionally it cuts a field into subdocuments of whole sentences
// within a minimum, a target and a maximum count.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "morpher/morpher.h"
#include "morpher/nlparser.h"
#include "nlp/fieldscan.h"
#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

namespace orvane {

class FieldMap;
class FieldScan;
class LanguageSpec;
class Preprocessor;

// Subdocument limits out of order, said before any work starts, naming the options.
class ORV_API SubdocLimitsRefused : public Exception {
 public:
  SubdocLimitsRefused(int32_t min, int32_t target, int32_t max);
  SubdocLimitsRefused(const SubdocLimitsRefused& other);
  void Print(std::ostream& out) const override;

 private:
  std::string text_;
};

// What NextTerm gives: {record size, records, first record}; valid until the next
// NextSentence.
using TermDescription = WordRecordArray;

class ORV_API NLPManager {
 public:
  static constexpr int32_t kTypeCount = 8;
  static constexpr uint32_t kJoinWordsBit = 1;

  // None of the four is owned; the language is the morpher's. With no field plan,
  // acceptAllFields says whether every field is analysed or none.
  NLPManager(FieldScan* scanner, Preprocessor* preprocessor, Morpher* morpher, FieldMap* fieldPlan,
             int acceptAllFields);
  NLPManager(const NLPManager&) = delete;
  NLPManager& operator=(const NLPManager&) = delete;
  virtual ~NLPManager();

  // Hooks for the field-wise managers.
  virtual void StartDocument() {}
  virtual void EndDocument() {}
  virtual void StartField();
  virtual void EndField() {}
  // An atomized field: 1 skips the rest of it, 0 says the override consumed it.
  virtual int ProcessField(int32_t fieldCode, int32_t valueType);

  // Bit 0 joins word-connector-word chains; bits 1 to 7 collect the term types.
  void SetOptions(uint32_t mask);
  // Turns splitting on; requires 0 < min <= target <= max (else InvalidArgument, nothing
  // changed).
  void SetSubdocLimits(int32_t min, int32_t target, int32_t max);
  // The limits the options give (-1: the option's value, the target's default being
  // max - min), checked before any work starts: limits out of order raise
  // SubdocLimitsRefused.
  static void ResolveSubdocLimits(int32_t* min, int32_t* target, int32_t* max);

  int NextDocument();
  int NextField();
  int NextParagraph();
  int NextSentenceAcrossFields();
  int NextSentence();
  int NextTerm(TermDescription* term, int32_t* type);
  int SplitNextSentence();
  int ParseNextSentence();

  // Every record of the sentence NextSentence prepared last, terms or not.
  WordRecordArray SentenceRecords();
  // The span of a term's sentence, as the term iterators take it.
  TextSpan CurrentSentenceSpan() const;

  Preprocessor* GetPreprocessor() const { return preprocessor_; }
  Morpher* GetMorpher() const { return morpher_; }
  FieldMap* FieldPlan() const { return fieldPlan_; }
  MemoryStack& WordBuffer() { return wordBuffer_; }
  int32_t RecordSize() const { return recordSize_; }
  int32_t FieldCode() const { return fieldCode_; }
  bool Splitting() const { return splitting_ != 0; }

  // The current region (a whole field, or a subdocument when splitting).
  int32_t regionStart = 0;
  int32_t regionLength = 0;
  int32_t regionTag = 0;
  int32_t handedOut = 1;
  int32_t buffered = 0;
  std::vector<TextSpan> sentenceSpans;

 protected:
  void SkipField();
  // EndField for the field that is open, if one is.
  void CloseField();
  // The region ends with the last sentence read.
  void EndAtLastSentence();
  void EndAtFieldEnd();

  const LanguageSpec* language_;
  FieldMap* fieldPlan_;
  FieldScan* scanner_;
  Preprocessor* preprocessor_;
  Morpher* morpher_;
  std::unique_ptr<NLParser> parser_;
  int32_t recordSize_;
  WordRecord* scratchRecord_;
  int32_t fieldCode_ = 0;
  int32_t subdocMin_ = 0, subdocTarget_ = 0, subdocMax_ = 0;
  int32_t nextRecord_ = 0;
  int32_t sentenceFirst_ = 0;
  std::vector<int32_t> sentenceEnds_;
  MemoryStack wordBuffer_;
  MemoryStack termStack_;
  int32_t typeEnabled_[kTypeCount] = {0, 1, 1, 1, 1, 1, 1, 1};
  int32_t splitting_ = 0;
  int32_t acceptAllFields_;
  int32_t joinWords_ = 0;
  int32_t forcedType5_ = 0;
  int32_t forcedType6_ = 0;
  int32_t fieldOpen_ = 0;
  int32_t documentOpen_ = 0;
};

}  // namespace orvane
