// The engine's adapter to the morphological analyser: opens the one morphology dictionary of
// the process, analyses a piece of text and turns the analyser's morphemes into index terms
// (joining katakana compounds, letter words and decimal numbers, choosing each term's text
// and category, and marking the morphemes the options say to ignore).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "morphkit/morphkit.h"
#include "ovkit/api.h"

namespace orvane {

class CategorySet;
class JMorphDic;
class LanguageSpec;
struct TextSpan;

// One term built from one or more morphemes.
struct MorphTerm {
  const char* text;
  int32_t length;
  int32_t offset;  // in the document, of the first byte
  int32_t span;    // input bytes covered
  unsigned char category;
  unsigned char termClass;
  int16_t code;    // -1 for a stopword
};

// The text of one morpheme and its detailed part of speech (0 without an attribute record).
struct MorphemeText {
  const char* text;
  int32_t length;
  uint16_t detailedCode;
};

class ORV_API NuvaUtil {
 public:
  // Bytes of analysed text, without the NUL.
  static constexpr int32_t kTextRoom = 2048;
  static constexpr int32_t kBufferRoom = 256;

  // Opens the dictionary attached to the language (or the one the options name).
  NuvaUtil(const LanguageSpec* language, int keepNumbersApart);
  // The same with the categories and the dictionary resource apart: language gives the
  // category of a code and the class of a category; dictionary may be null.
  NuvaUtil(const CategorySet* language, const JMorphDic* dictionary, int keepNumbersApart);
  NuvaUtil(const NuvaUtil&) = delete;
  NuvaUtil& operator=(const NuvaUtil&) = delete;

  // Makes sure the dictionary is open: the resource attached to the language, or without one
  // the dictionary the options JMorphDic and KorimoDic name. Answers 1 or raises
  // JMorphException. The same resource stays open; another one, or none after a resource,
  // closes the dictionary and opens the other.
  static int InitMorph(const LanguageSpec* language);
  static int InitMorphDictionary(const JMorphDic* resource);
  // Closes the dictionary once when it is open (1), else answers 0.
  static int ExitMorph();

  // Analyses the extent.length bytes at input; extent.start is their offset in the document.
  void KorimoMorphAnalyze(const char* input, const TextSpan& extent);
  // Morph_AnalyzeText through a bounded cache of whole results keyed by the text (up to its
  // first NUL or line feed), emptied whenever the dictionary is opened or closed. The list is
  // valid until the next analysis, as the analyser's own.
  static const MorphemeEntry* AnalyzeText(const char* text, int16_t* error);
  // The cache's room in bytes (0 turns it off and empties it); ORVANE_ANALYSISCACHE gives a
  // process's starting room in megabytes. Off unless asked for: a fresh build meets too few
  // repeated sentences to pay for the copies. kAnalysisCacheRoom holds the changed documents of
  // an update of 1 % of about 18,000 man pages, analysed first as new and then as old.
  static constexpr size_t kAnalysisCacheRoom = size_t(32) << 20;
  static void SetAnalysisCacheRoom(size_t bytes);
  static size_t AnalysisCacheHits();
  int NextTerm(MorphTerm* term);
  int CurrentMorpheme(MorphTerm* span);
  // Numbers are no terms (and are not joined) while set; a field that skips numbers sets it.
  void SetKeepNumbersApart(int apart) { keepNumbersApart_ = apart; }
  int KeepNumbersApart() const { return keepNumbersApart_; }
  void DecodeMorpheme(const MorphemeEntry* entry, MorphemeText* out);
  // The text a morpheme stands for, its surface at `surface`: the dictionary form where the
  // options fold spelling variants and the morpheme's detailed part of speech is one of the
  // variant codes, else the surface folded to one width and case into `fold` (`room` bytes)
  // when that changes it.
  static void MorphemeTextAt(const MorphemeEntry* entry, const char* surface, char* fold, int32_t room,
                             MorphemeText* out);
  // Appends to a NUL-terminated join buffer when the text fits below `limit` bytes.
  static bool AppendText(const MorphemeText& t, char* buffer, int32_t* joined, int32_t limit);

  static int IsNumberSeparator(const char* bytes, int32_t length);
  // The class letter of the character at bytes ("0", "A", "^", "k", "~", "!") and its length;
  // at most `room` bytes are read.
  static char CharClass(const char* bytes, int32_t room, int32_t* length);
  static char RunClass(const char* bytes, int32_t length, int32_t* kanaCount);
  // The words of a katakana run that the joining keeps as one term (ログデーモン: ログ,
  // デーモン), each as the text a term of it alone has; empty unless the analyser reads the
  // run as two or more dictionary words of two kana or more. Needs the dictionary open.
  static std::vector<std::string> KatakanaParts(const char* text, int32_t length);

  // Process-wide state.
  static int32_t morphOpen;
  static int32_t openedByDefault;
  static const void* openedResource;

  // The analysed copy of the input (without CR and LF) and its length.
  const char* Text() const { return text_; }
  int32_t TextLength() const { return textLength_; }

 private:
  const MorphemeEntry* BreakAtLineEnds(const MorphemeEntry* list, const std::vector<std::pair<int32_t, int32_t>>& joins,
                                       int16_t* error);
  bool AtMorpheme() const;
  // The input span and document offset of one morpheme.
  int32_t SpanOf(const MorphemeEntry* entry) const;
  int32_t OffsetOf(const MorphemeEntry* entry) const;
  // Appends to the join buffer when the text fits below `limit` bytes.
  bool Append(const MorphemeText& t, int32_t limit);
  void SetCategory(MorphTerm* term, int32_t code, uint16_t detailed) const;
  // DecodeMorpheme within one NextTerm: the morpheme decoded last is not decoded again (its
  // text still stands where the decoding left it).
  void DecodeInTerm(const MorphemeEntry* entry, MorphemeText* out);

  int32_t keepNumbersApart_;
  const CategorySet* language_;
  unsigned char ignoredCategory_ = 0;
  unsigned char ignoredClass_ = 0;
  const MorphemeEntry* current_ = nullptr;
  int32_t baseOffset_ = 0;
  int32_t inputLength_ = 0;
  int32_t textLength_ = 0;
  int32_t joined_ = 0;
  const MorphemeEntry* decoded_ = nullptr;
  MorphemeText decodedText_ = {};
  char text_[kTextRoom + 1] = {};
  uint16_t sourceIndex_[kTextRoom + 1] = {};
  char normalBuffer_[kBufferRoom];
  char joinBuffer_[kBufferRoom];
};

}  // namespace orvane
