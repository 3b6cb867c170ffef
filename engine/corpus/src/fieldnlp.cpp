#include "corpus/fieldnlp.h"

#include "corpus/fldpost.h"
#include "lexicon/lexicon.h"
#include "nlp/fieldmap.h"
#include "nlp/preproc.h"

namespace orvane {

BlockPool& FieldNLP::Pool() {
  static BlockPool& pool = NewPool("FieldNLP");
  return pool;
}

FieldNLP::FieldNLP(FieldScan* scanner, Preprocessor* preprocessor, Morpher* morpher, DBInfo* dbInfo,
                   int recordAllFields)
    : NLPManager(scanner, preprocessor, morpher, dbInfo, 1),
      dbInfo_(dbInfo),
      builder_(dbInfo),
      recordAllFields_(recordAllFields ? 1 : 0) {}

FieldNLP::~FieldNLP() {
  for (int32_t i = 1; i < kLexiconCount; ++i) delete fieldLexicons[i];
}

void FieldNLP::StartDocument() { documentIndex_ = builder_.StartDocument(); }

void FieldNLP::EndDocument() {
  builder_.SetRegion(preprocessor_->document);
  dbInfo_->AddDocument(&builder_);
}

void FieldNLP::StartField() {
  NLPManager::StartField();
  termCount_ = 0;
  firstTermValue_ = -1;
  fieldValue_ = -1;
}

void FieldNLP::CountTerm(int32_t value) {
  if (!HasTermValue(firstTermValue_)) firstTermValue_ = value;
  ++termCount_;
}

void FieldNLP::EndField() {
  if (!preprocessor_->implicitField && !recordAllFields_) return;
  const uint32_t* info = dbInfo_->GetTagInfo(fieldCode_);
  const bool recorded = info ? (info[0] & kRecordedBit) != 0 : dbInfo_->recordUnknownFields != 0;
  if (!recorded) return;
  builder_.AddFieldValue(fieldCode_, firstTermValue_, termCount_, preprocessor_->field, fieldValue_);
}

int FieldNLP::ProcessField(int32_t fieldCode, int32_t valueType) {
  if (valueType < 0 || valueType >= kLexiconCount) return 1;
  Lexicon* lexicon = fieldLexicons[valueType];
  if (!lexicon) return 1;
  uint32_t value = 0;
  if (!lexicon->LookupValue(preprocessor_, &value)) return 1;
  fieldValue_ = static_cast<int32_t>(value);
  if (fieldPostings) fieldPostings->PostFieldValue(fieldCode, fieldValue_, documentIndex_);
  return valueType != kTextValue ? 1 : 0;
}

}  // namespace orvane
