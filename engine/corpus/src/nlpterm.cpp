/*
 * Splits a string into sentences and yields their terms as NLPTerm objects, each a view of
 * neighbouring word records. Text_TermIterator drives a SentenceTermSource in a fixed order:
 * document, paragraph across fields, sentence, then terms until they run out. The source is the
 * NLP manager when the morpher has a language and the plain word walk otherwise, unless a maker
 * has been installed. A term works out its code and record on demand, from its single word or
 * through a TermStore subterm iteration, and caches them. Views do not copy records, so a term
 * depends on the source that produced it.
 */
#include "corpus/nlpterm.h"

#include <cstring>
#include <vector>

#include "corpus/termstore.h"
#include "lexicon/lexicon.h"
#include "morpher/morpher.h"
#include "nlp/engfscan.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/pool.h"

namespace orvane {

namespace {

void RequireBuffer(const TxBuffer* buffer, const char* operation) {
  if (!buffer) InvalidArgumentError("buffer != NULL", operation);
}

void InsertEntry(Morpher* morpher, const WordRecord* record, TxBuffer* buffer) {
  // Words without a lexicon entry carry layer -1, as set in PlainSentenceTerms::Parse, and so add
  // no text.
  if (!morpher || record->layer < 0 || record->layer >= morpher->Lexicons().LayerCount()) return;
  morpher->Lexicons().Layer(record->layer)->InsertString(record->value, buffer);
}

BlockPool& ComponentPool() {
  static BlockPool& pool = NewPool("NLPTerm_ComponentIterator");
  return pool;
}

// Copies the view but not the records behind it, so those must outlive the walk. At the end Next
// returns false and leaves the caller's pointer unchanged.
class ComponentWalk : public ComponentIterator {
 public:
  explicit ComponentWalk(const TermComponents& components) : components_(components) {}
  bool Next(WordRecord** component) override {
    if (next_ >= components_.count) return false;
    *component = components_.At(next_++);
    return true;
  }
  ORV_POOLED(ComponentPool())

 private:
  TermComponents components_;
  int32_t next_ = 0;
};

// Shared by the whole process and read when a Text_TermIterator is constructed, so a change
// affects later iterators only. Null leaves the choice to that constructor.
SentenceTermSourceMaker gMaker = nullptr;

// The NLP manager over the text: no field plan, every field analysed.
class ManagerSentenceTerms : public SentenceTermSource {
 public:
  ManagerSentenceTerms(FieldScan* scan, Preprocessor* stream, Morpher* morpher)
      : manager_(scan, stream, morpher, nullptr, 1) {}
  void SetOptions(uint32_t options) override { manager_.SetOptions(options); }
  int NextDocument() override { return manager_.NextDocument(); }
  int NextSentenceAcrossFields() override { return manager_.NextSentenceAcrossFields(); }
  int NextSentence() override { return manager_.NextSentence(); }
  int NextTerm(TermDescription* term, int32_t* type) override { return manager_.NextTerm(term, type); }
  void SentenceSpan(int32_t* start, int32_t* length) override {
    const TextSpan span = manager_.CurrentSentenceSpan();
    *start = span.start;
    *length = span.length;
  }

 private:
  NLPManager manager_;
};

// Every word of a sentence as a term of its own, then the sentence of several words as one
// term; terms the morpher marks (a type with a span) are given as marked instead.
class PlainSentenceTerms : public SentenceTermSource {
 public:
  PlainSentenceTerms(Preprocessor* stream, Morpher* morpher) : stream_(stream), morpher_(morpher) {}

  void SetOptions(uint32_t) override {}
  int NextDocument() override {
    if (!stream_->NextDocument()) return 0;
    // Forces the next NextSentenceAcrossFields to enter a field of the new document before it asks
    // for a paragraph.
    inField_ = false;
    return 1;
  }
  int NextSentenceAcrossFields() override {
    for (;;) {
      // Paragraphs of the current field come first; when they run out the loop enters the next
      // field, so fields without paragraphs are skipped.
      if (inField_ && stream_->NextParagraph()) return 1;
      int32_t start;
      if (!stream_->NextField(&start)) return 0;
      inField_ = true;
    }
  }
  int NextSentence() override {
    for (;;) {
      if (stream_->NextSentence()) {
        Parse();
        return 1;
      }
      // Paragraphs without sentences are passed over, but the walk stays inside the current field.
      // Returning 0 tells the caller to go on with NextSentenceAcrossFields.
      if (!stream_->NextParagraph()) return 0;
    }
  }
  int NextTerm(TermDescription* term, int32_t* type) override {
    if (next_ >= terms_.size()) return 0;
    // The description points into records_, so it holds only until the next sentence is parsed,
    // which clears and refills that vector.
    const Entry& e = terms_[next_++];
    *term = {kWordRecordSize, e.count, records_.data() + e.first};
    *type = e.type;
    return 1;
  }
  void SentenceSpan(int32_t* start, int32_t* length) override {
    *start = span_.start;
    *length = span_.length;
  }

 private:
  // A run of count records starting at index first in records_. Indexes are used because growth of
  // the vector may move the records while the sentence is being read.
  struct Entry {
    int32_t first;
    int32_t count;
    int32_t type;
  };

  // Reads the whole current sentence into records_, then lists its terms in terms_. It runs as
  // soon as the stream has moved to a sentence, so NextTerm only has to walk a finished list.
  void Parse() {
    records_.clear();
    terms_.clear();
    next_ = 0;
    span_ = stream_->sentence;
    for (;;) {
      // A fresh record each time, preset to no code and layer -1, keeps values from the previous
      // word or a failed morpher call out of it.
      WordRecord record{};
      record.code = kNoTermCode;
      record.layer = -1;
      if (morpher_ && morpher_->NextTerm(stream_, &record)) {
        records_.push_back(record);
        continue;
      }
      const char* word;
      int32_t length;
      if (!stream_->HasWord() || !stream_->ReadWord(&word, &length)) break;
      // A word the morpher gave no term for is passed over (left unread it would come again
      // for ever); without a morpher every word stands as itself, with no code.
      if (morpher_) continue;
      record.value = kNoTermCode;
      stream_->SetPhraseExtent(&record);
      records_.push_back(record);
    }
    const int32_t n = static_cast<int32_t>(records_.size());
    bool marked = false;
    for (int32_t i = 0; i < n; ++i) {
      const WordRecord& r = records_[static_cast<size_t>(i)];
      // A marked record closes a term that reaches back span words. At i = 2 a span of 2 gives
      // first 1 and count 2; a span of 4 is refused because it would start before the sentence.
      if (r.termType != 0 && r.span >= 1 && r.span <= i + 1) {
        terms_.push_back({i - r.span + 1, r.span, r.termType});
        marked = true;
      }
    }
    // One marked term is enough to suppress the word-by-word list below.
    if (marked) return;
    for (int32_t i = 0; i < n; ++i) terms_.push_back({i, 1, 1});
    // Three words give the entries {0,1}, {1,1}, {2,1} and then {0,3}. A single word gets no
    // second entry, since it would repeat the first.
    if (n > 1) terms_.push_back({0, n, 1});
  }

  Preprocessor* stream_;
  Morpher* morpher_;
  std::vector<WordRecord> records_;
  std::vector<Entry> terms_;
  size_t next_ = 0;
  TextSpan span_ = {-1, 0};
  bool inField_ = false;
};

}  // namespace

// NLPTerm

BlockPool& NLPTerm::Pool() {
  static BlockPool& pool = NewPool("NLPTerm");
  return pool;
}

// The given code is stored without marking the record as computed, so ComputeRecord may later
// replace it.
NLPTerm::NLPTerm(int32_t tag, const TermComponents& components, TermStore* store, const char* textBase,
                 const int32_t* location, TermValueSource* statistics, double weight, int32_t attribute,
                 uint32_t code)
    : components_(components), store_(store), statistics_(statistics), textBase_(textBase),
      record_{code, kNoTermCode, kNoTermCode} {
  weight_ = weight;
  word1_ = attribute;
  word2_ = tag;
  Init(location);
}

NLPTerm::NLPTerm(int32_t tag, const TermComponents& components, TermStore* store, FieldScan* textSource,
                 const int32_t* location, TermValueSource* statistics, double weight, int32_t attribute,
                 uint32_t code)
    : components_(components), store_(store), statistics_(statistics), textSource_(textSource),
      record_{code, kNoTermCode, kNoTermCode} {
  weight_ = weight;
  word1_ = attribute;
  word2_ = tag;
  Init(location);
}

void NLPTerm::Init(const int32_t* location) {
  // A negative count or missing records become an empty term, so later code can trust a positive
  // count to have records behind it.
  if (components_.count < 0 || !components_.first) components_.count = 0;
  if (location) {
    location_[0] = location[0];
    location_[1] = location[1];
  }
}

void NLPTerm::MorphemeRepresentation(const TermComponents& components, TermStore* store, TxBuffer* buffer) {
  RequireBuffer(buffer, "NLPTerm::MorphemeRepresentation");
  Morpher* morpher = store ? store->GetLexicons() : nullptr;
  for (int32_t i = 0; i < components.count; ++i) {
    if (i > 0) buffer->PutChar(' ');
    InsertEntry(morpher, components.At(i), buffer);
  }
}

void NLPTerm::StringRepresentation(TxBuffer* buffer) { MorphemeRepresentation(components_, store_, buffer); }

bool NLPTerm::SurfaceSpan() {
  // Records with a stride below kWordRecordSize are too short to be read as full word records, so
  // their offsets are not used.
  if ((!textBase_ && !textSource_) || components_.stride < kWordRecordSize || components_.count <= 0) return false;
  const WordRecord* first = components_.At(0);
  const WordRecord* last = components_.At(components_.count - 1);
  span_[0] = static_cast<int32_t>(first->offset);
  // Runs from the start of the first word to the end of the last. Offsets 10 and 17 with a last
  // length of 5 give start 10 and length 22 - 10 = 12. A negative length, from words out of text
  // order, counts as no span.
  span_[1] = static_cast<int32_t>(last->offset + last->length) - span_[0];
  return span_[1] >= 0;
}

void NLPTerm::SurfaceRepresentation(TxBuffer* buffer) {
  RequireBuffer(buffer, "NLPTerm::SurfaceRepresentation");
  if (!SurfaceSpan()) {
    // Without a usable span the base class supplies the text instead.
    Term::SurfaceRepresentation(buffer);
    return;
  }
  const int32_t before = buffer->Length();
  if (textSource_)
    textSource_->ExtractText(span_[0], span_[1], buffer);
  else
    buffer->Append(textBase_ + span_[0], span_[1]);
  const int32_t appended = buffer->Length() - before;
  // The negative start limits the compression to what was just appended, so text already in the
  // buffer keeps its spacing.
  if (appended > 0) buffer->CompressWhitespace(-appended, 0);
}

bool NLPTerm::GetTextSpan(const int32_t** span, int32_t* size) {
  // The reported size is in bytes, two int32_t values making 8. The caller gets a pointer to
  // span_, which the next SurfaceSpan call rewrites.
  if (!SurfaceSpan()) return false;
  *span = span_;
  *size = 8;
  return true;
}

bool NLPTerm::GetLocation(const int32_t** location, int32_t* size) {
  *location = location_;
  *size = 8;
  // A start of -1, which is 0xFFFFFFFF when unsigned, means no location. The outputs are filled in
  // even then, so the result must be tested.
  return static_cast<uint32_t>(location_[0]) != 0xFFFFFFFFu;
}

// One component supplies its own record; several need the store. With no components, or several
// and no store, nothing is cached and record_ keeps the code given at construction.
void NLPTerm::ComputeRecord() {
  if (computed_) return;
  if (components_.count == 1) {
    WordRecord* only = components_.At(0);
    // Sets the bit in the shared word record, not just in this term's copy, so other views of the
    // same word see it too.
    only->code |= kSingleLexemeBit;
    record_ = {only->code, static_cast<uint32_t>(only->layer), only->value};
    computed_ = true;
  } else if (store_ && components_.count > 1) {
    TermRecord record = kNoTermRecord;
    // Created only for the record its constructor fills in, then deleted without being walked.
    delete new TermStore_TermSubtermIterator(store_, this, 0, 0, &record);
    record_ = record;
    computed_ = true;
  }
}

void NLPTerm::GetTermCode(uint32_t* code) {
  ComputeRecord();
  *code = record_.code;
}

TermStore* NLPTerm::GetTermStore() { return store_; }

double NLPTerm::GetFrequency() {
  if (!statistics_) return Term::GetFrequency();
  uint32_t code, value = 0;
  GetTermCode(&code);
  // The statistics are asked by term code; if they have no value for it, the base class answer is
  // used.
  if (statistics_->GetTermValue(code, &value)) return static_cast<double>(value);
  return Term::GetFrequency();
}

Term* NLPTerm::NewInstance(int32_t position, int32_t length, uint32_t code, double weight, int32_t attribute) {
  if (!textBase_ && !textSource_) return nullptr;
  // Comparing with count - position avoids the overflow that position + length could cause. With 5
  // components, position 3 and length 3 are refused because 3 > 2.
  if (position < 0 || length < 1 || length > components_.count - position) return nullptr;
  const TermComponents view = {components_.stride, length, components_.At(position)};
  int32_t tag = word2_;
  // A single word with a type of its own takes that as its tag; longer pieces inherit this term's
  // tag.
  if (length == 1 && view.first->termType != 0) tag = view.first->termType;
  if (textSource_) return new NLPTerm(tag, view, store_, textSource_, location_, statistics_, weight, attribute, code);
  return new NLPTerm(tag, view, store_, textBase_, location_, statistics_, weight, attribute, code);
}

ComponentIterator* NLPTerm::StartMorphemeIteration(int32_t* count) {
  if (count) *count = components_.count;
  return new ComponentWalk(components_);
}

void NLPTerm::GetTermLocation(uint32_t location[2]) {
  // A single word is read straight from its record, without ComputeRecord and so without setting
  // the lexeme bit.
  if (components_.count == 1) {
    location[0] = static_cast<uint32_t>(components_.first->layer);
    location[1] = components_.first->value;
    return;
  }
  ComputeRecord();
  location[0] = record_.first;
  location[1] = record_.second;
}

void NLPTerm::GetTermRecord(TermRecord* record) {
  ComputeRecord();
  *record = record_;
}

TermIterator* NLPTerm::StartSubtermObjectIteration(int32_t mode, int32_t weightMode, TermRecord* record) {
  if (!store_) {
    if (record) GetTermRecord(record);
    // The record has already been answered above, so the base class is passed null.
    return Term::StartSubtermObjectIteration(mode, weightMode, nullptr);
  }
  // With the record known or cheap to get, the iterator is started without asking for it.
  if (computed_ || components_.count <= 1) {
    if (record) GetTermRecord(record);
    return new TermStore_TermSubtermObjects(new TermStore_TermSubtermIterator(store_, this, mode, weightMode, nullptr));
  }
  TermRecord found = kNoTermRecord;
  // One construction both starts the walk and finds the record. Calling ComputeRecord first would
  // build a second iterator just for the record, so the result is cached here instead.
  auto* codes = new TermStore_TermSubtermIterator(store_, this, mode, weightMode, &found);
  record_ = found;
  computed_ = true;
  if (record) *record = found;
  return new TermStore_TermSubtermObjects(codes);
}

TermCodeIterator* NLPTerm::StartSubtermIteration(int32_t mode, TermRecord* record) {
  if (!store_) {
    if (record) GetTermRecord(record);
    return Term::StartSubtermIteration(mode, nullptr);
  }
  // Same scheme as StartSubtermObjectIteration, but the codes are returned without the object
  // wrapper.
  if (computed_ || components_.count <= 1) {
    if (record) GetTermRecord(record);
    return new TermStore_TermSubtermIterator(store_, this, mode, 0, nullptr);
  }
  TermRecord found = kNoTermRecord;
  auto* codes = new TermStore_TermSubtermIterator(store_, this, mode, 0, &found);
  record_ = found;
  computed_ = true;
  if (record) *record = found;
  return codes;
}

// Text_TermIterator

void SetSentenceTermSourceMaker(SentenceTermSourceMaker maker) { gMaker = maker; }

// The scan parameter is unused; it is there so that both makers fit SentenceTermSourceMaker.
SentenceTermSource* NewPlainSentenceTerms(FieldScan*, Preprocessor* stream, Morpher* morpher) {
  return new PlainSentenceTerms(stream, morpher);
}

SentenceTermSource* NewManagerSentenceTerms(FieldScan* scan, Preprocessor* stream, Morpher* morpher) {
  return new ManagerSentenceTerms(scan, stream, morpher);
}

BlockPool& Text_TermIterator::Pool() {
  static BlockPool& pool = NewPool("Text_TermIterator");
  return pool;
}

Text_TermIterator::Text_TermIterator(const char* text, TermStore* store, uint32_t options)
    : store_(store), morpher_(store ? store->GetLexicons() : nullptr) {
  // Null text is treated as empty. The option is passed inverted: kKeepNumbers set gives 0, clear
  // gives 1.
  scan_.reset(NewPlainStringScan(text ? text : "", 0, 4, (options & kKeepNumbers) ? 0 : 1, 0));
  stream_.reset(new Preprocessor(scan_.get()));
  SentenceTermSourceMaker maker = gMaker;
  if (!maker) maker = morpher_ && morpher_->Language() ? NewManagerSentenceTerms : NewPlainSentenceTerms;
  source_.reset(maker(scan_.get(), stream_.get(), morpher_));
  // Options go in before the source first moves, so they are in force when the first sentence is
  // read.
  source_->SetOptions(options);
  if (source_->NextDocument() && source_->NextSentenceAcrossFields()) hasSentence_ = source_->NextSentence();
}

Text_TermIterator::~Text_TermIterator() {
  // Taken down in reverse order of construction, because the source uses the stream and the scan,
  // and the stream uses the scan.
  source_.reset();
  stream_.reset();
  scan_.reset();
}

bool Text_TermIterator::Next(Term** term) {
  while (hasSentence_) {
    TermDescription found;
    int32_t type = 0;
    if (source_->NextTerm(&found, &type)) {
      if (morpher_) morpher_->VisitRecords(found);
      int32_t location[2];
      // The location handed to the term is that of its whole sentence. The term also keeps a
      // pointer to this iterator's scan for its surface text, so the iterator must still exist
      // when that text is asked for.
      source_->SentenceSpan(&location[0], &location[1]);
      *term = new NLPTerm(type, {found.recordSize, found.count, found.base}, store_, scan_.get(), location, nullptr,
                          1.0, 1, kNoTermCode);
      return true;
    }
    // Looks for another sentence in the current field first, and crosses into later paragraphs and
    // fields only when there is none.
    hasSentence_ = source_->NextSentence();
    if (!hasSentence_ && source_->NextSentenceAcrossFields()) hasSentence_ = source_->NextSentence();
  }
  return false;
}

TermIterator* StartTextTermIteration(const char* text, TermStore* store, uint32_t options) {
  return new Text_TermIterator(text, store, options);
}

}  // namespace orvane
