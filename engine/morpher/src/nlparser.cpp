/*
 * Groups the words of a sentence into labelled terms with a table-driven grammar and leaves the
 * word records on a MemoryStack. Parse draws tokens from the morphological analyser, or in the
 * English edition from the morpher through ParseTokens. Step looks up the current state and the
 * record's class, then runs a small program that pushes the record, closes a term or changes
 * state. Finish feeds the end class through the same path and closes what is still open. The
 * state, label, count and close mode carry over from token to token and are reset at each Parse.
 */
#include "morpher/nlparser.h"

#include <cstring>

#include "lexicon/langspec.h"
#include "morpher/morpher.h"
#include "morpher/nuvautil.h"
#include "nlp/fieldscan.h"
#include "nlp/preproc.h"
#include "nlp/wordrecord.h"
#include "ovkit/edition.h"
#include "ovkit/memory.h"

namespace orvane {

namespace {

constexpr int32_t kSentenceRoom = 2048;
// ReadSentence is given the buffer without a size, so the room must cover kSentenceBufferSize.
static_assert(kSentenceRoom >= kSentenceBufferSize);

// Shift-JIS characters: a one-byte character has second byte 0. Each table is sorted by first
// byte, then second byte.
using CharTable = uint16_t;

constexpr CharTable kUnit[] = {0x876F, 0x8770, 0x8771, 0x8772, 0x8773, 0x8774, 0x8775};
constexpr CharTable kSign[] = {0x2300, 0x2400, 0x2700, 0x2B00, 0x2D00, 0x4000, 0x5C00, 0x5E00, 0x814F, 0x8166,
                               0x817B, 0x817C, 0x817D, 0x818F, 0x8190, 0x8191, 0x8192, 0x8194, 0x8197, 0x81A7,
                               0x81F2, 0x876E, 0x877E, 0x8782, 0x878D, 0x878E, 0x878F, 0xFA59};
constexpr CharTable kShortMark[] = {0x2700, 0x814B, 0x8166, 0x818B, 0x818C, 0x818D};
constexpr CharTable kMark[] = {0x2200, 0x2700, 0x5E00, 0x814B, 0x814F, 0x8166, 0x8168, 0x818B, 0x818C, 0x818D};
constexpr CharTable kOperator[] = {0x2A00, 0x2B00, 0x2C00, 0x2D00, 0x2F00, 0x3A00, 0x3C00, 0x3D00,
                                   0x3E00, 0x7E00, 0x8143, 0x8145, 0x8146, 0x815C, 0x815E, 0x8160,
                                   0x817B, 0x817C, 0x817D, 0x817E, 0x8180, 0x8181, 0x8182, 0x8183,
                                   0x8184, 0x8185, 0x8186, 0x8196, 0x81E0, 0x81E1, 0x81E2, 0xA500};

// The length of the table's character at bytes (1 or 2), or 0 when it is not in the table.
template <size_t N>
int32_t Find(const CharTable (&table)[N], const unsigned char* bytes, int32_t room) {
  // Binary search, so a new table entry must keep the order. Byte 0x2B matches 0x2B00 and gives 1
  // whatever follows; 0x81 0x45 matches 0x8145 and gives 2. A lone 0x81 at the end of the text
  // gives 0.
  const unsigned first = bytes[0];
  const unsigned second = room > 1 ? bytes[1] : 0x100;  // no second byte: matches no pair
  size_t lo = 0, hi = N;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const unsigned f = table[mid] >> 8, s = table[mid] & 0xFF;
    int cmp;
    if (first != f) {
      cmp = first < f ? -1 : 1;
    } else if (s == 0) {
      return 1;
    } else {
      cmp = second < s ? -1 : second > s ? 1 : 0;
      if (cmp == 0) return 2;
    }
    if (cmp < 0) hi = mid;
    else lo = mid + 1;
  }
  return 0;
}

// Every character of the text is in the table (an empty text is).
template <size_t N>
bool AllIn(const CharTable (&table)[N], const char* text, int32_t length) {
  // Steps by whole characters, so the second byte of a pair is never tested as a character of its
  // own.
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  for (int32_t i = 0; i < length;) {
    const int32_t n = Find(table, b + i, length - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Codes accepted before a middle dot by the first rule of CorrectSymbol; InN, for the code after
// it, also accepts 39 and 40.
bool InP(int32_t c) {
  return (c >= 1 && c <= 11) || (c >= 16 && c <= 21) || (c >= 34 && c <= 36) || (c >= 43 && c <= 45) || c == 50 ||
         (c >= 93 && c <= 95) || c == 500 || c == 501 || c == 503 || c == 504 || c == 506 || c == 508;
}
bool InN(int32_t c) { return InP(c) || c == 39 || c == 40; }
bool Numeral(int32_t c) { return c == 22 || c == 23; }

// The Shift-JIS middle dot in its half-width form, 0xA5, or its full-width form, 0x8145.
bool MiddleDot(const char* t, int32_t n) {
  const auto* b = reinterpret_cast<const unsigned char*>(t);
  return (n == 1 && b[0] == 0xA5) || (n == 2 && b[0] == 0x81 && b[1] == 0x45);
}

// The operator rule: an operator character followed by signs.
bool OperatorText(const char* t, int32_t n) {
  // Unlike AllIn, this refuses an empty text. "+-" passes, since + is an operator and - a sign;
  // "+*" fails, since * is not in kSign.
  if (n <= 0) return false;
  const int32_t first = Find(kOperator, reinterpret_cast<const unsigned char*>(t), n);
  return first > 0 && AllIn(kSign, t + first, n - first);
}

}  // namespace

// Parse sends just these codes to Correct; every other code keeps the class the analyser's term
// came with.
bool NLParser::IsCorrectable(int32_t code) {
  return code == 492 || code == 493 || code == 494 || code == 495 || code == 505 || code == 509;
}

// Picks a new code for a symbol from its text and its neighbours: p is the code before it, n the
// one after, each negative when there is none. The result is -1 when no rule fits. The order of
// the rules matters, as the first match wins.
int32_t NLParser::CorrectSymbol(const char* t, int32_t length, int32_t p, int32_t n, const char* nextText,
                                int32_t nextLength) {
  const bool h = n >= 0;
  if (MiddleDot(t, length) && h && p >= 0 && InP(p) && InN(n)) return 43;
  if (p == 494 && h && n == 495 && AllIn(kUnit, t, length)) return 2;
  // After code 22 the sign rule is not tried. "+" between 23 and 22 becomes 42, but between 22 and
  // 22 it is not in kMark, goes on to the operator rule and becomes 58.
  if (p != 22) {
    if (h && Numeral(n) && AllIn(kSign, t, length)) return 42;
  } else if (h && Numeral(n)) {
    if (AllIn(kMark, t, length)) return 56;
  } else {
    // With no numeral following, the shorter table applies: an apostrophe after 22 still becomes
    // 56, while a double quote, found only in kMark, does not.
    if (AllIn(kShortMark, t, length)) return 56;
    if (!h) return -1;
  }
  // 56, 57 and 58 count as well as the numerals, so a symbol can follow one that was itself
  // corrected.
  const bool after = p == 22 || p == 23 || p == 56 || p == 57 || p == 58;
  if (h && after && OperatorText(t, length) &&
      (n == 22 || n == 23 || n == 42 || (nextText && AllIn(kSign, nextText, nextLength))))
    return 58;
  return -1;
}

// program_ points into the language's own storage, so the LanguageSpec must outlive the parser and
// its grammarProgram must not be changed meanwhile. In the English edition adapter_ and
// sentenceBuffer_ stay null, and the other methods choose their path by that.
NLParser::NLParser(const LanguageSpec* language, Preprocessor* preprocessor, Morpher* morpher)
    : language_(language),
      program_(language->grammarProgram.data()),
      programSize_(static_cast<int32_t>(language->grammarProgram.size())),
      preprocessor_(preprocessor),
      morpher_(morpher),
      endClass_(language->endClass),
      english_(IsEnglishEdition()) {
  // The English edition has no morphological analysis: the morpher's tokens feed the grammar.
  if (english_) return;
  adapter_ = std::make_unique<NuvaUtil>(language, preprocessor->Input() ? preprocessor->Input()->SkipNumbers() : 0);
  sentenceBuffer_.reset(new char[kSentenceRoom]());
}

NLParser::~NLParser() = default;

void NLParser::SetSkipNumbers(int skip) {
  if (adapter_) {
    adapter_->SetKeepNumbersApart(skip ? 1 : 0);
  } else if (preprocessor_ && preprocessor_->Input()) {
    // Without an analysis the scanner's tokens are the terms: it drops the numbers itself.
    preprocessor_->Input()->SetSkipNumbers(skip ? 1 : 0);
  }
}

int NLParser::SkipNumbers() const { return adapter_ ? adapter_->KeepNumbersApart() : 0; }

// Runs after NextTerm has delivered the term, so CurrentMorpheme describes the one behind it. The
// result goes into the term's code, category and class, which Parse then copies to the record.
void NLParser::Correct(MorphTerm* term, int32_t previous) {
  MorphTerm next{};
  const bool h = adapter_->CurrentMorpheme(&next) != 0;
  const char* nextText = nullptr;
  int32_t nextLength = 0;
  if (h) {
    // The following morpheme's own bytes, as they stand in the sentence.
    const int32_t at = next.offset - preprocessor_->sentence.start;
    // A morpheme that does not lie wholly inside the buffer leaves nextText null; CorrectSymbol
    // then decides by the next code alone.
    if (at >= 0 && next.span >= 0 && at + next.span <= kSentenceRoom - 1) {
      nextText = sentenceBuffer_.get() + at;
      nextLength = next.span;
    }
  }
  const int32_t c = CorrectSymbol(term->text, term->length, previous, h ? next.code : -1, nextText, nextLength);
  if (c < 0) {
    // The default category also makes Parse skip the lexicon look-up for this symbol.
    term->category = language_->defaultCategory;
    term->termClass = language_->defaultClass;
    return;
  }
  term->code = static_cast<int16_t>(c);
  const int32_t category = language_->CategoryOfCode(c);
  term->category = static_cast<unsigned char>(category);
  term->termClass = language_->TagOf(category);
}

void NLParser::Parse(MemoryStack* wordBuffer, WordRecord* record, int32_t recordSize) {
  emitted_ = again_ = baseState_ = state_ = count_ = closeMode_ = 0;
  label_ = 1;
  // Close labels only a record whose termType is 0, and the loop below does not clear it again.
  record->termType = 0;
  stateStack_.clear();
  if (english_) {
    ParseTokens(wordBuffer, record, recordSize);
    return;
  }
  // With no sentence to read, Finish is not run and nothing is pushed.
  if (!preprocessor_->ReadSentence(sentenceBuffer_.get())) return;
  adapter_->KorimoMorphAnalyze(sentenceBuffer_.get(), preprocessor_->sentence);
  const bool positions = recordSize >= kWordRecordSize;
  int32_t previous = -1;
  MorphTerm term{};
  int32_t repeats = 0;
  for (;;) {
    if (!RepeatRecord(&repeats)) {
      if (!adapter_->NextTerm(&term)) break;
      int32_t c = term.code;
      if (IsCorrectable(c)) {
        Correct(&term, previous);
        c = term.code;
      }
      // Taken after the correction, so the next symbol is judged by the corrected code.
      previous = c;
      // Also what a morpher that does not know the word leaves: no earlier morpheme's entry.
      record->code = 0xFFFFFFFFu;
      record->layer = -1;
      record->value = 0xFFFFFFFFu;
      record->wordCount = 1;
      if (term.category != language_->defaultCategory) morpher_->LookupTerm(term.text, term.length, record);
    }
    if (positions) {
      record->offset = static_cast<uint32_t>(term.offset);
      record->length = static_cast<uint32_t>(term.span);
    }
    // Written after LookupTerm, so the term's category and class replace any the look-up stored;
    // Step chooses the grammar entry by this tag.
    record->category = term.category;
    record->tag = term.termClass;
    // Cleared just before Step, so that a repeat is made only when this very step asks for one.
    again_ = 0;
    Step(record, wordBuffer, recordSize);
  }
  Finish(record, wordBuffer, recordSize);
}

// True when the last step asked to see the same record again. The limit of kMaxRepeats stops a
// grammar that keeps asking: the count returns to 0 and the caller fetches the next token.
bool NLParser::RepeatRecord(int32_t* repeats) {
  if (again_ && *repeats < kMaxRepeats) {
    ++*repeats;
    return true;
  }
  *repeats = 0;
  return false;
}

void NLParser::ParseTokens(MemoryStack* wordBuffer, WordRecord* record, int32_t recordSize) {
  int32_t repeats = 0;
  for (;;) {
    if (!RepeatRecord(&repeats) && !NextToken(record, recordSize)) break;
    again_ = 0;
    Step(record, wordBuffer, recordSize);
  }
  Finish(record, wordBuffer, recordSize);
}

int NLParser::NextToken(WordRecord* record, int32_t recordSize) {
  if (!preprocessor_->HasWord()) return 0;
  // Short records end before the text positions.
  std::memset(record, 0, recordSize < kWordRecordSize ? kShortWordRecordSize : kWordRecordSize);
  record->code = 0xFFFFFFFFu;
  record->value = 0xFFFFFFFFu;
  record->layer = -1;
  record->wordCount = 1;
  if (!morpher_->NextTerm(preprocessor_, record)) {
    // A word that no lexicon knows, met by a morpher that adds none: a token without a code,
    // as the analyser's morphemes that the morpher does not know.
    const char* text;
    int32_t length;
    if (!preprocessor_->ReadWord(&text, &length)) return 0;
    preprocessor_->SetPhraseExtent(record);
    record->category = language_->defaultCategory;
    record->tag = language_->defaultClass;
  }
  // Also reached when the morpher did deliver the word but left it in the default category.
  if (record->category == language_->defaultCategory) ClassifyUnknown(record);
  return 1;
}

void NLParser::ClassifyUnknown(WordRecord* record) {
  // A word no lexicon knows takes the code the analyser gives such a word by its first
  // character: a letter run is an unknown alphabetic word, a digit run a numeral.
  // The morpher has just read the word, so it is the scanner's current token.
  FieldScan* input = preprocessor_->Input();
  if (!input) return;
  const char* text = nullptr;
  int32_t length = 0;
  input->GetText(&text, &length);
  if (!text || length < 1) return;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  int32_t code;
  // Only the first byte decides, so "x86" is a word of letters and "3rd" a number. Any other first
  // byte keeps the default category.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) code = kUnknownLetterCode;
  else if (c >= '0' && c <= '9') code = kUnknownNumberCode;
  else return;
  const int32_t category = language_->CategoryOfCode(code);
  record->category = static_cast<unsigned char>(category);
  record->tag = language_->TagOf(category);
}

void NLParser::Finish(WordRecord* record, MemoryStack* wordBuffer, int32_t recordSize) {
  // Only the tag is replaced; the rest of the record is still that of the last token. A repeat
  // asked for by this step is not carried out.
  record->tag = endClass_;
  Step(record, wordBuffer, recordSize);
  Close(wordBuffer, recordSize);
  stateStack_.clear();
}

void NLParser::Close(MemoryStack* wordBuffer, int32_t recordSize) {
  // Without a record pushed in this parse, the top of the stack may belong to an earlier one and
  // must not be labelled.
  if (!emitted_ || wordBuffer->Size() < recordSize) return;
  auto* last = reinterpret_cast<WordRecord*>(wordBuffer->Top() - recordSize);
  // A term already closed keeps its label and span, so closing twice does no harm.
  if (last->termType != 0) return;
  last->termType = static_cast<uint8_t>(label_);
  // The label sits on the term's last record, and the span tells how many records were counted for
  // it: three words appended since the last reset give 3.
  last->span = count_;
}

void NLParser::Append(const WordRecord* record, MemoryStack* wordBuffer, int32_t recordSize) {
  wordBuffer->Push(record, recordSize);
  emitted_ = 1;
  ++count_;
}

void NLParser::Step(WordRecord* record, MemoryStack* wordBuffer, int32_t recordSize) {
  GrammarEntry entry{};
  if (!language_->Grammar(state_, record->tag, &entry)) {
    // A class the tables do not have: back to the start.
    state_ = 0;
    return;
  }
  const int32_t next = entry.nextState;
  int64_t pc = entry.programOffset;
  // Every jump is forward, so a program ends; running off its end ends the step as opcode 0.
  auto operand = [&](int32_t* value) {
    // The bounds test covers opcodes and operands alike, so a jump beyond the program ends the
    // step at the next read.
    if (pc < 0 || pc >= programSize_) return false;
    *value = program_[pc++];
    return true;
  };
  auto lastEndsTerm = [&] {
    if (!emitted_ || wordBuffer->Size() < recordSize) return false;
    return reinterpret_cast<const WordRecord*>(wordBuffer->Top() - recordSize)->termType != 0;
  };
  for (;;) {
    int32_t op, a = 0, b = 0;
    if (!operand(&op)) break;
    switch (op) {
      case kOpNext:
      case kOpNextToo:
        state_ = next;
        return;
      case kOpClose:
      case kOpCloseToo:
        Close(wordBuffer, recordSize);
        count_ = 0;
        break;
      case kOpCloseIf:
        // Mode 0 does nothing. Modes 1 and 2 close and restart the count; mode 3 closes but goes
        // on counting, so a later term's span includes these words.
        if (closeMode_) {
          Close(wordBuffer, recordSize);
          if (closeMode_ != 3) count_ = 0;
        }
        break;
      case kOpCloseKeep:
        // As above, but here only mode 2 restarts the count; modes 1 and 3 keep it.
        if (closeMode_) {
          Close(wordBuffer, recordSize);
          if (closeMode_ == 2) count_ = 0;
        }
        break;
      case kOpAgain:
        again_ = 1;
        break;
      case kOpAppend:
        Append(record, wordBuffer, recordSize);
        break;
      case kOpAppendClose:
        // Operands are read before anything is pushed, so a program cut short leaves the stack and
        // the label untouched.
        if (!operand(&a)) goto end;
        Append(record, wordBuffer, recordSize);
        label_ = a;
        Close(wordBuffer, recordSize);
        count_ = 0;
        break;
      case kOpAppendLabel:
        if (!operand(&a) || !operand(&b)) goto end;
        Append(record, wordBuffer, recordSize);
        label_ = a;
        closeMode_ = b;
        break;
      case kOpLabel:
        if (!operand(&a) || !operand(&b)) goto end;
        label_ = a;
        closeMode_ = b;
        break;
      case kOpIfClosed:
        if (!operand(&a) || a < 0) goto end;
        // The operand is the length of the part to pass over, and two more words go with it, as
        // many as a kOpSkip and its operand take. With a = 3 the jump is 5 words from behind the
        // operand.
        if (!lastEndsTerm()) pc += static_cast<int64_t>(a) + 2;
        break;
      case kOpIfLabel:
        if (!operand(&a) || !operand(&b) || b < 0) goto end;
        if (label_ != a) pc += static_cast<int64_t>(b) + 2;
        break;
      case kOpPushState:
        // Saves the outer base state and makes the entry's next state the new one; kOpPopState
        // goes back to the saved state, not to the entry's.
        stateStack_.push_back(baseState_);
        baseState_ = state_ = next;
        return;
      case kOpPopState:
        // A pop with nothing saved returns to the start state 0.
        if (stateStack_.empty()) {
          baseState_ = 0;
        } else {
          baseState_ = stateStack_.back();
          stateStack_.pop_back();
        }
        state_ = baseState_;
        return;
      case kOpSkip:
        if (!operand(&a) || a < 0) goto end;
        pc += a;
        break;
      default:
        break;
    }
  }
end:
  // Reached when the program runs out or an operand is missing or negative: the step still moves
  // to the entry's next state.
  state_ = next;
}

}  // namespace orvane
