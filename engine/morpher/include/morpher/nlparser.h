// The morpheme parser: each sentence of the preprocessor is split into morphemes by the
// analyser, symbol morphemes get their part of speech from their neighbours, every morpheme
// is looked up in the morpher's lexicons, and the language's phrase grammar (a table of
// states by class and a small word program) appends records to the word buffer and marks
// where terms end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ovkit/api.h"

namespace orvane {

class LanguageSpec;
class MemoryStack;
class Morpher;
class NuvaUtil;
class Preprocessor;
struct MorphTerm;
struct WordRecord;

// Opcodes of the grammar program.
enum GrammarOp : int32_t {
  kOpNext = 0,          // state := the entry's next state; the step ends
  kOpClose = 1,         // close; count := 0
  kOpCloseToo = 2,      // as 1
  kOpCloseIf = 3,       // with a close mode: close, then count := 0 unless the mode is 3
  kOpCloseKeep = 4,     // with a close mode: close, then count := 0 only when the mode is 2
  kOpAgain = 5,         // the same morpheme is stepped once more
  kOpAppend = 6,        // append the record
  kOpAppendClose = 7,   // L: append; label := L; close; count := 0
  kOpAppendLabel = 8,   // L K: append; label := L; close mode := K
  kOpLabel = 9,         // L K: label := L; close mode := K
  kOpIfClosed = 10,     // N: go on when the last record ends a term, else skip N + 2 words
  kOpIfLabel = 11,      // V N: go on when label = V, else skip N + 2 words
  kOpNextToo = 12,      // as 0
  kOpPushState = 13,    // save the base state; base state and state := the next state
  kOpPopState = 14,     // base state := the saved one (0 when none); state := base state
  kOpSkip = 15,         // N: skip N words
};

class ORV_API NLParser {
 public:
  // Grammar, end class and dictionary from the language; none of the three is owned. The
  // analyser's dictionary is opened here (the English edition has none).
  NLParser(const LanguageSpec* language, Preprocessor* preprocessor, Morpher* morpher);
  NLParser(const NLParser&) = delete;
  NLParser& operator=(const NLParser&) = delete;
  virtual ~NLParser();

  // Appends the records of the preprocessor's next sentence to the word buffer; record is a
  // scratch record of recordSize bytes.
  void Parse(MemoryStack* wordBuffer, WordRecord* record, int32_t recordSize);
  // Whether the sentences parsed from now on give number terms: the scanner's switch when the
  // parser is made, then the switch of each field the manager opens.
  void SetSkipNumbers(int skip);
  int SkipNumbers() const;

  // The grammar's visible state, for tools and tests.
  int32_t State() const { return state_; }
  int32_t BaseState() const { return baseState_; }

  // A morpheme's corrected part-of-speech code: previous is the code before it (-1: none),
  // next the code of the morpheme after it (-1: none), nextText its text (null: not known).
  // Returns the code, or -1 when no rule applies (the morpheme then takes the default
  // category).
  static int32_t CorrectSymbol(const char* text, int32_t length, int32_t previous, int32_t next,
                               const char* nextText, int32_t nextLength);
  static bool IsCorrectable(int32_t code);

  // Grammar steps given to one morpheme before it is let go (a program that always asks for
  // the same morpheme again would never end).
  static constexpr int32_t kMaxRepeats = 64;

 private:
  // The analyser's codes of a word it does not know, by its first character.
  static constexpr int32_t kUnknownLetterCode = 503;
  static constexpr int32_t kUnknownNumberCode = 502;

  void Correct(MorphTerm* term, int32_t previous);
  // The English edition: the grammar over the morpher's tokens of the sentence.
  void ParseTokens(MemoryStack* wordBuffer, WordRecord* record, int32_t recordSize);
  // Whether the step asked for the same record again and may have it (at most kMaxRepeats
  // times in a row, counted in `repeats`).
  bool RepeatRecord(int32_t* repeats);
  int NextToken(WordRecord* record, int32_t recordSize);
  void ClassifyUnknown(WordRecord* record);
  void Step(WordRecord* record, MemoryStack* wordBuffer, int32_t recordSize);
  // The sentence's end class through the grammar, then the last phrase closed.
  void Finish(WordRecord* record, MemoryStack* wordBuffer, int32_t recordSize);
  void Close(MemoryStack* wordBuffer, int32_t recordSize);
  void Append(const WordRecord* record, MemoryStack* wordBuffer, int32_t recordSize);

  const LanguageSpec* language_;
  const int32_t* program_;
  int32_t programSize_;
  Preprocessor* preprocessor_;
  Morpher* morpher_;
  uint8_t endClass_;
  std::vector<int32_t> stateStack_;  // keeps its room from sentence to sentence
  int32_t emitted_ = 0;
  int32_t again_ = 0;
  int32_t baseState_ = 0;
  int32_t state_ = 0;
  int32_t label_ = 1;
  int32_t count_ = 0;
  int32_t closeMode_ = 0;
  bool english_;
  std::unique_ptr<NuvaUtil> adapter_;
  std::unique_ptr<char[]> sentenceBuffer_;
};

}  // namespace orvane
