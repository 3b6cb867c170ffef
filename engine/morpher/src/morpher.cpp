#include "morpher/morpher.h"

#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>

#include "lexicon/compiledlex.h"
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
#include "recentslots.h"

namespace orvane {

namespace {

// The analyser's code of a word of letters that no dictionary knows; the English words of the
// compiled lexicons are entered under its category.
constexpr int32_t kUnknownLetterWordCode = 503;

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

// What the compiled lexicons answered for recent words. A compiled lexicon is a read-only file:
// its answer to a word is a function of the word, and a build asks it for the same morphemes
// again and again (each costs a walk through its pages in the shared cache). A word too long
// for a slot is always asked.
class IndexMorpher::RecentWords {
 public:
  // Whether LookupStringAs of this layer may be answered from here: only the compiled
  // lexicons' own look-up (a subclass could answer otherwise).
  static bool Answers(const Lexicon* layer) {
    const std::type_info& type = typeid(*layer);
    return type == typeid(CachedLexicon) || type == typeid(FastLexicon);
  }

  int LookupStringAs(Lexicon* layer, const char* text, int32_t length, int32_t wanted, WordRecord* record) {
    const uint32_t h =
        HashBytes(static_cast<uint32_t>(wanted) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(layer) >> 4),
                  text, length);
    Slot* slot = length > 0 && length <= kTextRoom ? slots_.At(h) : nullptr;
    if (!slot) return layer->LookupStringAs(text, length, wanted, 0, record);
    if (slot->layer != layer || slot->wanted != wanted || slot->length != length ||
        std::memcmp(slot->text, text, static_cast<size_t>(length)) != 0) {
      slot = slots_.Miss(h);
      if (!slot) return layer->LookupStringAs(text, length, wanted, 0, record);
      // The lexicon writes these four fields of a word it knows and nothing else (the record
      // may be a short one). A look-up that throws leaves the slot empty.
      slot->layer = nullptr;
      WordRecord answer{};
      slot->found = layer->LookupStringAs(text, length, wanted, 0, &answer) != 0;
      slot->layer = layer;
      slot->wanted = wanted;
      slot->length = static_cast<uint8_t>(length);
      std::memcpy(slot->text, text, static_cast<size_t>(length));
      slot->wordCount = answer.wordCount;
      slot->value = answer.value;
      slot->category = answer.category;
      slot->tag = answer.tag;
    }
    if (!slot->found) return 0;
    record->wordCount = slot->wordCount;
    record->value = slot->value;
    record->category = slot->category;
    record->tag = slot->tag;
    return 1;
  }

 private:
  static constexpr int32_t kTextRoom = 30;
  struct Slot {
    const Lexicon* layer;
    int32_t wanted;
    uint32_t value;
    uint8_t length;
    bool found;
    uint8_t wordCount;
    uint8_t category;
    uint8_t tag;
    char text[kTextRoom];
  };
  RecentSlots<Slot> slots_{1 << 10, 1 << 15};
};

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

int Morpher::JoinBrokenWord(Preprocessor* stream, WordRecord* record) {
  FieldScan* input = stream->Input();
  if (!languageSpec_ || !input || !input->BrokenAtLineEnd()) return 0;
  const int32_t mark = stream->MarkLookahead();
  const char* text;
  int32_t length;
  std::string joined;
  if (stream->ReadWord(&text, &length)) {
    joined.assign(text, static_cast<size_t>(length));
    if (stream->ReadWord(&text, &length) && length > 0) joined.append(text, static_cast<size_t>(length));
  }
  bool letters = joined.size() >= 3;
  for (char c : joined) letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  if (letters) {
    // Only the compiled lexicons: whether a broken word joins must not depend on what the
    // documents before it entered into the database's own word list.
    const int32_t word = languageSpec_->CategoryOfCode(kUnknownLetterWordCode);
    const int32_t n = static_cast<int32_t>(joined.size());
    for (int32_t i = 0; i < lexicons_.LayerCount(); ++i) {
      Lexicon* layer = lexicons_.Layer(i);
      if (!dynamic_cast<CompiledLexicon*>(layer)) continue;
      if (layer->LookupStringAs(joined.data(), n, word, 0, record) ||
          languageSpec_->Normalize(joined.data(), n, layer, record)) {
        record->layer = i;
        stream->SetPhraseExtent(record);
        return 1;
      }
    }
  }
  stream->RewindLookahead(mark);
  stream->EndMarking();
  return 0;
}

int Morpher::NextTerm(Preprocessor* stream, WordRecord* record) {
  if (!stream->HasWord()) return 0;
  if (IsEnglishEdition() && JoinBrokenWord(stream, record)) {
    stream->ClearLookahead();
    return 1;
  }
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

IndexMorpher::~IndexMorpher() = default;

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

namespace {

// An English plural or third person of a word that no lexicon knows, and its base by the
// endings alone: -ies is -y, -ches, -shes, -sses, -xes and -zes drop -es, any other -s but -ss,
// -us, -is and -fs (procfs) drops the -s. The base is what both forms are entered as, so that
// "namespaces" and "namespace", "mutexes" and "mutex" are one term whichever a text holds.
bool UnknownWordBase(const char* text, int32_t length, std::string* base) {
  if (length < 4) return false;
  for (int32_t i = 0; i < length; ++i)
    if (text[i] < 'a' || text[i] > 'z') return false;
  const std::string_view w(text, static_cast<size_t>(length));
  auto ends = [&](std::string_view tail) { return w.size() > tail.size() + 1 && w.ends_with(tail); };
  if (ends("ies")) {
    *base = std::string(w.substr(0, w.size() - 3)) + "y";
  } else if (ends("ches") || ends("shes") || ends("sses") || ends("xes") || ends("zes")) {
    *base = std::string(w.substr(0, w.size() - 2));
  } else if (w.back() == 's' && !ends("ss") && !ends("us") && !ends("is") && !ends("fs")) {
    *base = std::string(w.substr(0, w.size() - 1));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int IndexMorpher::NextTerm(Preprocessor* stream, WordRecord* record) {
  if (Morpher::NextTerm(stream, record)) return 1;
  const char* text;
  int32_t length;
  if (!stream->ReadWord(&text, &length)) return 0;
  std::string base;
  if (IsEnglishEdition() && UnknownWordBase(text, length, &base)) {
    // The base found in (or, while building, entered into) the database's words.
    LookupTerm(base.data(), static_cast<int32_t>(base.size()), record);
  } else {
    NewWord(text, length, record);
  }
  stream->SetPhraseExtent(record);
  return 1;
}

int IndexMorpher::LookupTerm(const char* text, int32_t length, WordRecord* record) {
  record->layer = -1;
  int32_t wanted = languageSpec_ ? languageSpec_->defaultCategory : 0;
  for (int32_t i = 0; i < lexicons_.LayerCount(); ++i) {
    Lexicon* layer = lexicons_.Layer(i);
    int found;
    if (mode_ == 0 && RecentWords::Answers(layer)) {
      if (!recentWords_) recentWords_ = std::make_unique<RecentWords>();
      found = recentWords_->LookupStringAs(layer, text, length, wanted, record);
    } else {
      found = layer->LookupStringAs(text, length, wanted, 0, record);
    }
    if (found) {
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
