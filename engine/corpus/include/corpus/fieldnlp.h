// The field-wise NLP manager: the NLP manager that an index build drives. Beside the terms
// of every field it keeps, per document, what the database information stores: one value
// posting per recorded field and the document's record at its end. A field that the plan
// atomizes is turned into one value by the lexicon of its value type and posted to the field
// postings.
#pragma once

#include <cstdint>

#include "corpus/dbinfo.h"
#include "corpus/docinfo.h"
#include "morpher/nlpmanager.h"
#include "ovkit/api.h"
#include "ovkit/pool.h"

namespace orvane {

class FieldPostings;
class Lexicon;

class ORV_API FieldNLP : public NLPManager {
 public:
  static constexpr int32_t kLexiconCount = 7;

  // dbInfo is the field plan too; none of the four is owned.
  FieldNLP(FieldScan* scanner, Preprocessor* preprocessor, Morpher* morpher, DBInfo* dbInfo, int recordAllFields);
  ~FieldNLP() override;

  void StartDocument() override;
  void EndDocument() override;
  void StartField() override;
  void EndField() override;
  int ProcessField(int32_t fieldCode, int32_t valueType) override;

  // Called with the value of every term handed out from this manager.
  void CountTerm(int32_t value);

  // Indexed by value type. Entry 0 (the term lexicon) is the owner's; entries 1 to 6 are
  // deleted with the manager.
  Lexicon* fieldLexicons[kLexiconCount] = {};
  FieldPostings* fieldPostings = nullptr;  // not owned

  int32_t DocumentIndex() const { return documentIndex_; }
  int32_t FieldValue() const { return fieldValue_; }
  int32_t FirstTermValue() const { return firstTermValue_; }
  int32_t TermCount() const { return termCount_; }
  DocumentInfoBuilder& Builder() { return builder_; }

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  int32_t fieldValue_ = -1;
  DBInfo* dbInfo_;
  DocumentInfoBuilder builder_;
  int32_t recordAllFields_;
  int32_t documentIndex_ = -1;
  int32_t firstTermValue_ = -1;
  int32_t termCount_ = 0;
};

}  // namespace orvane
