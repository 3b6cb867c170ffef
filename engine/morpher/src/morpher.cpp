#include "morpher/morpher.h"

#include <cstring>

#include "lexicon/langspec.h"
#include "morpher/jmorphscan.h"
#include "morpher/normlex.h"
#include "morpher/termlex.h"
#include "nlp/engfscan.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/edition.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

namespace orvane {

namespace {

// The records of the last AnalyzeString, for the whole process.
MemoryStack& TermBuffer() {
  static MemoryStack buffer(Morpher::kTermBufferStep, Morpher::kTermBufferStep, SystemAllocator::Instance());
  return buffer;
}

WordRecord* NewRecord(MemoryStack& buffer) {
  int32_t at = buffer.Push(nullptr, kWordRecordSize);
  auto* record = reinterpret_cast<WordRecord*>(buffer.AddressOf(at));
  std::memset(record, 0, sizeof *record);
  record->code = 0xFFFFFFFFu;
  record->layer = -1;
  return record;
}

}  // namespace

Morpher::Morpher(LanguageSpec* resources)
    : lexicons_(resources), normSource_(resources), dictionarySource_(resources), languageSpec_(resources) {}

Morpher::~Morpher() { normLexicon_.reset(); }

void Morpher::Reset() {}

int32_t Morpher::AddLexicon(Lexicon* lexicon) {
  lexicons_.AddLayer(lexicon);
  return lexicons_.LayerCount() - 1;
}

void Morpher::AddNormLexicon(LRUCache* lru, int32_t pageSize) {
  if (normLexicon_) FatalError("Morpher::AddNormLexicon called more than once.");
  if (!languageSpec_) return;
  normLexicon_.reset(new NormLexicon(normSource_, lru, pageSize));
  AddLexicon(normLexicon_.get());
}

int Morpher::NextTerm(Preprocessor* stream, WordRecord* record) {
  if (!stream->HasWord()) return 0;
  if (lexicons_.Lookup(stream, record)) {
    stream->ClearLookahead();
    return 1;
  }
  if (!languageSpec_) return 0;
  const char* text;
  int32_t length;
  if (!stream->ReadWord(&text, &length)) return 0;
  if (languageSpec_->Normalize(text, length, &lexicons_, record)) {
    if (normLexicon_ && mode_ == 0) normLexicon_->RecordWord(text, length, *record);
    stream->SetPhraseExtent(record);
    return 1;
  }
  stream->UnreadWord();
  return 0;
}

int Morpher::LookupTerm(const char*, int32_t, WordRecord*) { return 0; }
void Morpher::VisitRecord(WordRecord*) {}

void Morpher::VisitRecords(const WordRecordArray& records) {
  for (int32_t i = records.count - 1; i >= 0; --i) VisitRecord(records.At(i));
}

void Morpher::SetMode(int32_t mode) {
  for (int32_t i = lexicons_.LayerCount() - 1; i >= 0; --i) lexicons_.Layer(i)->SetReadOnly(mode);
  mode_ = mode;
}

int Morpher::GetCreationStamp(CreationStamp*) { return 0; }

const JMorphDic* Morpher::Dictionary() const {
  return dictionarySource_ ? dictionarySource_->dictionary : nullptr;
}

void Morpher::AnalyzeString(const char* text, WordRecordArray* result) {
  // The English edition has no morphological analysis: always the plain scanner.
  std::unique_ptr<StringFieldScan> scan(useMorphology && !IsEnglishEdition()
                                            ? new JMorphStringFieldScan(text, Dictionary(), 0, 4, 0, 0)
                                            : NewPlainStringScan(text, 0, 4, 0, 0));
  Preprocessor stream(scan.get());
  MemoryStack& buffer = TermBuffer();
  buffer.Drop(buffer.Size());
  int32_t count = 0;
  int32_t start;
  while (stream.NextDocument())
    while (stream.NextField(&start))
      while (stream.NextParagraph())
        while (stream.NextSentence())
          for (;;) {
            if (NextTerm(&stream, NewRecord(buffer))) {
              ++count;
              continue;
            }
            buffer.Drop(kWordRecordSize);
            // A word that gave no term is passed over: left unread, the sentence would
            // offer it again for ever.
            const char* word;
            int32_t length;
            if (!stream.HasWord() || !stream.ReadWord(&word, &length)) break;
          }
  result->recordSize = kWordRecordSize;
  result->count = count;
  result->base = count ? reinterpret_cast<WordRecord*>(buffer.Base()) : nullptr;
}

// IndexMorpher

IndexMorpher::IndexMorpher(LanguageSpec* language, CodeCounter* counter) : Morpher(language), counter_(counter) {}

void IndexMorpher::Reset() {
  if (mode_ != 0) return;
  if (counter_) counter_->Reset();
  if (termLexicon_) termLexicon_->Clear();
}

void IndexMorpher::SetTermLexicon(TermLexicon* lexicon) {
  termLexicon_ = lexicon;
  termLayer_ = AddLexicon(lexicon);
}

void IndexMorpher::NewWord(const char* text, int32_t length, WordRecord* record) {
  if (mode_ == 0) {
    if (!termLexicon_ || !counter_) FatalError("IndexMorpher: a new word met before the term lexicon was set.");
    uint32_t code;
    counter_->AssignNext(&code);
    termLexicon_->AddWord(text, length, code, record);
    record->layer = termLayer_;
    return;
  }
  record->category = languageSpec_ ? languageSpec_->defaultCategory : 0;
  record->tag = languageSpec_ ? languageSpec_->defaultClass : 0;
  record->wordCount = 1;
  record->layer = -1;
}

int IndexMorpher::NextTerm(Preprocessor* stream, WordRecord* record) {
  if (Morpher::NextTerm(stream, record)) return 1;
  const char* text;
  int32_t length;
  if (!stream->ReadWord(&text, &length)) return 0;
  NewWord(text, length, record);
  stream->SetPhraseExtent(record);
  return 1;
}

int IndexMorpher::LookupTerm(const char* text, int32_t length, WordRecord* record) {
  record->layer = -1;
  int32_t wanted = languageSpec_ ? languageSpec_->defaultCategory : 0;
  for (int32_t i = 0; i < lexicons_.LayerCount(); ++i) {
    if (lexicons_.Layer(i)->LookupStringAs(text, length, wanted, 0, record)) {
      if (record->layer < 0) record->layer = i;
      return 1;
    }
  }
  NewWord(text, length, record);
  return 1;
}

void IndexMorpher::VisitRecord(WordRecord* record) {
  if (termLexicon_ && record->layer == termLayer_ && IsUncoded(record->code))
    record->code = termLexicon_->GetCode(record->value);
}

}  // namespace orvane
