/*
 * Walks documents, fields, paragraphs and sentences, and hands out the terms of each sentence. The
 * parser puts word records into one buffer; NextSentence turns the records of a sentence into
 * entries on a stack, and NextTerm pops them in text order. Once SetSubdocLimits has been called,
 * sentences are also counted and read ahead, so that a field is cut into subdocuments, preferably
 * at paragraph ends. Entries hold offsets into the word buffer, which is emptied as reading goes
 * on, so the terms of one sentence must be drained before the next is asked for.
 */
#include "morpher/nlpmanager.h"

#include <cstring>
#include <ostream>
#include <string>

#include "lexicon/langspec.h"
#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "nlp/preproc.h"
#include "ovkit/exception.h"
#include "ovkit/goal.h"

namespace orvane {

namespace {

// A term entry: byte offset of its first record in the word buffer, records, type.
struct TermEntry {
  int32_t offset;
  int32_t count;
  int32_t type;
};

constexpr int32_t kWordBufferSize = 2048, kWordBufferGrowth = 1024;
constexpr int32_t kTermStackSize = 512, kTermStackGrowth = 512;

}  // namespace

SubdocLimitsRefused::SubdocLimitsRefused(int32_t min, int32_t target, int32_t max)
    : Exception(nullptr, "SubdocLimitsRefused") {
  text_ = "SubdocMin " + std::to_string(min) + ", SubdocTarget " + std::to_string(target) + " and SubdocMax " +
          std::to_string(max) +
          " must satisfy 0 < SubdocMin <= SubdocTarget <= SubdocMax (without SubdocTarget the target is "
          "SubdocMax - SubdocMin): set SubdocTarget, or change SubdocMin or SubdocMax.";
  reason_ = text_.c_str();
}

// The copied reason_ would still point into the other exception's string, so it is set again to
// this object's own text.
SubdocLimitsRefused::SubdocLimitsRefused(const SubdocLimitsRefused& other) : Exception(other), text_(other.text_) {
  reason_ = text_.c_str();
}

void SubdocLimitsRefused::Print(std::ostream& out) const { out << text_; }

NLPManager::NLPManager(FieldScan* scanner, Preprocessor* preprocessor, Morpher* morpher, FieldMap* fieldPlan,
                       int acceptAllFields)
    : language_(morpher->Language()),
      fieldPlan_(fieldPlan),
      scanner_(scanner),
      preprocessor_(preprocessor),
      morpher_(morpher),
      parser_(std::make_unique<NLParser>(morpher->Language(), preprocessor, morpher)),
      recordSize_(scanner->wordRecordSize),
      scratchRecord_(scanner->NewWordRecord()),
      sentenceEnds_(1, 0),
      wordBuffer_(kWordBufferSize, kWordBufferGrowth, SystemAllocator::Instance()),
      termStack_(kTermStackSize, kTermStackGrowth, SystemAllocator::Instance()),
      acceptAllFields_(acceptAllFields) {
  // One slot is enough without splitting: buffered then stays put and each sentence overwrites the
  // one before.
  sentenceSpans.assign(1, TextSpan{0, 0});
}

NLPManager::~NLPManager() { FieldScan::DeleteWordRecord(scratchRecord_); }

void NLPManager::StartField() { fieldCode_ = scanner_->fieldCode; }

int NLPManager::ProcessField(int32_t, int32_t) { return 1; }

// Bit b of the mask switches term type b on, from bit 1 upwards; 0x22, for instance, sets types 1
// and 5. Bit 0 is not read as a type.
void NLPManager::SetOptions(uint32_t mask) {
  for (int32_t b = 1; b < kTypeCount; ++b) typeEnabled_[b] = (mask >> b) & 1;
  joinWords_ = mask & kJoinWordsBit;
  if (joinWords_) {
    typeEnabled_[1] = 1;
    // Joining needs the connectors, types 5 and 6, on the stack even where the mask leaves them
    // out. Such a type is marked as forced, so that NextTerm can use it to join words but does not
    // hand it out by itself.
    if (!typeEnabled_[5]) {
      typeEnabled_[5] = 1;
      forcedType5_ = 1;
    }
    if (!typeEnabled_[6]) {
      typeEnabled_[6] = 1;
      forcedType6_ = 1;
    }
  } else {
    forcedType5_ = forcedType6_ = 0;
  }
}

void NLPManager::SetSubdocLimits(int32_t min, int32_t target, int32_t max) {
  if (!((0 < min) && (min <= target) && (target <= max)))
    InvalidArgumentError("(0 < min) && (min <= target) && (target <= max)", "NLPManager::NLPManager");
  subdocMin_ = min;
  subdocTarget_ = target;
  subdocMax_ = max;
  // One slot more than the maximum: the read-ahead stops only when it holds max + 1 sentences,
  // which proves that the paragraph is too long. With a maximum of 3, slots 0 to 3 are filled.
  sentenceEnds_.assign(static_cast<size_t>(max) + 1, 0);
  sentenceSpans.assign(static_cast<size_t>(max) + 1, TextSpan{0, 0});
  buffered = 0;
  splitting_ = 1;
}

void NLPManager::ResolveSubdocLimits(int32_t* min, int32_t* target, int32_t* max) {
  // GetSubdocLimits takes the maximum before the target, unlike this method's own parameters.
  GetSubdocLimits(1, min, max, target);
  // Said here, before anything is built: the manager would refuse the limits only once a
  // build is under way.
  if (!((0 < *min) && (*min <= *target) && (*target <= *max))) ORV_RAISE(SubdocLimitsRefused, *min, *target, *max);
}

int NLPManager::NextDocument() {
  if (!preprocessor_->NextDocument()) return 0;
  documentOpen_ = 1;
  StartDocument();
  // The result is not looked at: a document without a field to index still counts as a document,
  // and NextField has then already ended it.
  NextField();
  return 1;
}

// Reads the field's words to the end and drops them. The field stays open; closing it is left to
// the caller.
void NLPManager::SkipField() {
  const char* text;
  int32_t length;
  while (preprocessor_->NextParagraph())
    while (preprocessor_->NextSentence())
      while (preprocessor_->ReadNextWord(&text, &length)) {
      }
}

int NLPManager::NextField() {
  ORV_GOAL("NLPMANAGER", "NLPManager", "NextField");
  // NextSentenceAcrossFields adds this length to regionStart, so a length left from the previous
  // field would shift the new region.
  regionLength = 0;
  for (;;) {
    if (!preprocessor_->NextField(&regionStart)) {
      // Once per document: the walk asks again after the last field has gone.
      if (documentOpen_) {
        documentOpen_ = 0;
        EndDocument();
      }
      return 0;
    }
    fieldOpen_ = 1;
    StartField();
    const int32_t code = scanner_->fieldCode;
    if (!fieldPlan_) {
      if (acceptAllFields_) return 1;
      SkipField();
      CloseField();
      continue;
    }
    // The first word of a description holds plan and value type, the second the parse options. The
    // second may be read only when the description is at least 8 bytes wide; options of 0 fall
    // back to the plan's default.
    const uint32_t* info = fieldPlan_->GetTagInfo(code);
    const int32_t plan = info ? FieldMap::FieldPlan(info[0]) : (fieldPlan_->defaultFieldPlan & 0xFF00);
    const int32_t valueType = info ? FieldMap::ValueType(info[0]) : 0;
    if (plan == kIndexFields) {
      uint32_t options = 0;
      if (info && fieldPlan_->DescriptionWidth() >= 8) options = info[1];
      SetOptions(options ? options : fieldPlan_->defaultParseOptions);
      // A field with parse options of its own keeps numbers only where they say so (a date
      // declared to skip them gives no number terms); the others keep what the scanner keeps.
      parser_->SetSkipNumbers(scanner_->SkipNumbers() || (options && !(options & kKeepNumbersBit)));
      return 1;
    }
    if (plan == kAtomizeFields) {
      // The setting taken here goes back to the scanner below, so the value is read without it and
      // later fields see it unchanged.
      const int skip = scanner_->TakeSkipNumbers();
      // ProcessField runs with the first sentence open, and not at all for a field without one. A
      // result of 0 leaves the rest of the field unread.
      if (preprocessor_->NextParagraph() && preprocessor_->NextSentence() && ProcessField(code, valueType))
        SkipField();
      scanner_->SetSkipNumbers(skip);
      CloseField();
      continue;
    }
    SkipField();
    // A cleared field is reported although its text has been skipped. It stays open, and the
    // caller's NextParagraph finds nothing and closes it.
    if (plan == kClearedField) return 1;
    CloseField();
  }
}

void NLPManager::CloseField() {
  // Once per field: a walk whose fields were all skipped asks for a paragraph once more.
  if (!fieldOpen_) return;
  fieldOpen_ = 0;
  EndField();
}

int NLPManager::NextParagraph() {
  if (preprocessor_->NextParagraph()) return 1;
  CloseField();
  return 0;
}

int NLPManager::ParseNextSentence() {
  // A caller that asks on after its unit ended must not write past the sentence table.
  if (static_cast<size_t>(buffered) >= sentenceEnds_.size() || static_cast<size_t>(buffered) >= sentenceSpans.size())
    return 0;
  if (!preprocessor_->NextSentence()) return 0;
  parser_->Parse(&wordBuffer_, scratchRecord_, recordSize_);
  // Ends are running record counts in the buffer, not lengths: sentences of 5 and 3 records read
  // after one another give 5 and 8.
  sentenceEnds_[static_cast<size_t>(buffered)] = wordBuffer_.Size() / recordSize_;
  sentenceSpans[static_cast<size_t>(buffered)] = preprocessor_->sentence;
  if (splitting_) ++buffered;
  return 1;
}

// Ends the region behind the last buffered sentence. With regionStart 100 and a last sentence at
// 160 of length 25, the length is 85.
void NLPManager::EndAtLastSentence() {
  const TextSpan& last = sentenceSpans[static_cast<size_t>(buffered > 0 ? buffered - 1 : 0)];
  regionLength = last.start + last.length - regionStart;
  regionTag = preprocessor_->field.extra;
  buffered = 0;
}

// Ends the region at the end of the field, so text behind the last sentence still belongs to it.
void NLPManager::EndAtFieldEnd() {
  regionLength = preprocessor_->field.start + preprocessor_->field.length - regionStart;
  regionTag = preprocessor_->field.extra;
  buffered = 0;
}

int NLPManager::SplitNextSentence() {
  ORV_GOAL("NLPMANAGER", "NLPManager", "SplitNextSentence");
  if (!splitting_) {
    wordBuffer_.Grow(-wordBuffer_.Size());
    for (;;) {
      if (ParseNextSentence()) {
        nextRecord_ = 0;
        return 1;
      }
      if (!preprocessor_->NextParagraph()) break;
    }
    regionStart = preprocessor_->field.start;
    regionLength = preprocessor_->field.length;
    regionTag = preprocessor_->field.extra;
    return 0;
  }
  // Sentences read ahead are handed out first. Their records are still in the buffer, which is why
  // it is emptied only below this point.
  if (handedOut < buffered) {
    ++handedOut;
    return 1;
  }
  wordBuffer_.Grow(-wordBuffer_.Size());
  nextRecord_ = 0;
  // Below the minimum a paragraph end does not close the subdocument; reading goes on into the
  // next paragraph, and only the end of the field stops it.
  while (handedOut < subdocMin_) {
    if (ParseNextSentence()) {
      ++handedOut;
      return 1;
    }
    if (!preprocessor_->NextParagraph()) {
      EndAtFieldEnd();
      return 0;
    }
  }
  // Between minimum and target the first paragraph end closes the subdocument.
  if (handedOut < subdocTarget_) {
    if (ParseNextSentence()) {
      ++handedOut;
      return 1;
    }
    EndAtLastSentence();
    return 0;
  }
  // Taken before the read-ahead, while the last buffered sentence is also the last one handed out.
  const TextSpan& last = sentenceSpans[static_cast<size_t>(buffered > 0 ? buffered - 1 : 0)];
  const int32_t cut = last.start + last.length;
  while (buffered <= subdocMax_) {
    if (!ParseNextSentence()) {
      if (buffered != handedOut) {
        ++handedOut;
        return 1;
      }
      EndAtLastSentence();
      return 0;
    }
  }
  // No paragraph end within the maximum: cut after the handed-out sentences and carry the
  // read-ahead into the next subdocument.
  regionLength = cut - regionStart;
  regionTag = preprocessor_->field.extra;
  // With limits 1, 2 and 3, two sentences are out when reading ahead brings buffered to 4. The cut
  // falls after the second, and sentences three and four move to slots 0 and 1. Their ends stay
  // valid because the word buffer is not emptied before they are handed out.
  const int32_t carried = buffered - handedOut;
  for (int32_t i = 0; i < carried; ++i) {
    sentenceEnds_[static_cast<size_t>(i)] = sentenceEnds_[static_cast<size_t>(handedOut + i)];
    sentenceSpans[static_cast<size_t>(i)] = sentenceSpans[static_cast<size_t>(handedOut + i)];
  }
  buffered = carried;
  return 0;
}

int NLPManager::NextSentenceAcrossFields() {
  if (splitting_) {
    handedOut = 0;
    regionStart += regionLength;
    // Carried sentences open the next subdocument; moving to another paragraph now would pass over
    // the rest of the current one.
    if (buffered > 0) return 1;
  }
  for (;;) {
    if (NextParagraph()) return 1;
    if (!NextField()) return 0;
  }
}

int NLPManager::NextSentence() {
  ORV_GOAL("NLPMANAGER", "NLPManager", "NextSentence");
  if (!SplitNextSentence()) return 0;
  if (handedOut < 1 || static_cast<size_t>(handedOut) > sentenceEnds_.size()) return 0;
  const int32_t end = sentenceEnds_[static_cast<size_t>(handedOut - 1)];
  // A record's span counts backwards from the term's last record, so the walk runs from the end,
  // and the stack then gives the terms in text order. With records 0 to 4 and a span of 2 at
  // record 4, the entry covers records 3 and 4 and the walk goes on at 2.
  for (int32_t i = end - 1; i >= nextRecord_;) {
    const WordRecord* r = WordRecordAt(wordBuffer_.Base(), recordSize_, i);
    const int32_t type = r->termType;
    if (type == 0 || type >= kTypeCount || !typeEnabled_[type]) {
      --i;
      continue;
    }
    // A span that reaches before the sentence is cut at its start.
    int32_t n = r->span;
    if (n < 1) n = 1;
    if (n > i - nextRecord_ + 1) n = i - nextRecord_ + 1;
    const TermEntry e{(i - n + 1) * recordSize_, n, type};
    termStack_.Push(&e, sizeof e);
    i -= n;
  }
  sentenceFirst_ = nextRecord_;
  nextRecord_ = end;
  return 1;
}

int NLPManager::NextTerm(TermDescription* term, int32_t* type) {
  ORV_GOAL("NLPMANAGER", "NLPManager", "NextTerm");
  constexpr int32_t kEntry = sizeof(TermEntry);
  TermEntry e;
  for (;;) {
    if (termStack_.Size() < kEntry) return 0;
    termStack_.Pop(&e, kEntry);
    if ((e.type == 5 && forcedType5_) || (e.type == 6 && forcedType6_)) continue;
    break;
  }
  if (e.type == 1 && joinWords_) {
    // The next entry in the text lies on top of the stack, the one after it below. Word, connector
    // and word join only if they touch: one record each at offsets 0, R and 2R gives a count of 3,
    // and the loop then tries the next pair, which would make it 5.
    while (termStack_.Size() >= 2 * kEntry) {
      TermEntry connector, word;
      std::memcpy(&connector, termStack_.Top() - kEntry, kEntry);
      std::memcpy(&word, termStack_.Top() - 2 * kEntry, kEntry);
      const int32_t end = e.offset + e.count * recordSize_;
      if (connector.offset != end || (connector.type != 5 && connector.type != 6)) break;
      if (word.offset != connector.offset + connector.count * recordSize_ || word.type != 1) break;
      termStack_.Drop(2 * kEntry);
      e.count += connector.count + word.count;
    }
  }
  term->recordSize = recordSize_;
  term->count = e.count;
  // The term points into the word buffer and holds only until the buffer is next filled or
  // emptied.
  term->base = reinterpret_cast<WordRecord*>(wordBuffer_.Base() + e.offset);
  *type = e.type;
  return 1;
}

// Gives all records of the sentence last returned by NextSentence, including those whose type is
// switched off.
WordRecordArray NLPManager::SentenceRecords() {
  WordRecordArray out{recordSize_, nextRecord_ - sentenceFirst_, nullptr};
  out.base = WordRecordAt(wordBuffer_.Base(), recordSize_, sentenceFirst_);
  return out;
}

TextSpan NLPManager::CurrentSentenceSpan() const {
  // With read-ahead the preprocessor is already further on, so the span comes from the table.
  if (handedOut >= 1) return sentenceSpans[static_cast<size_t>(handedOut - 1)];
  return preprocessor_->sentence;
}

}  // namespace orvane
