// The string field scanner whose words are the morphemes of the Japanese analyser, with
// katakana words, letter words and decimal numbers joined into one token each. Each token
// has two texts: its span in the string and its term text (the folded surface or the
// dictionary form).
#pragma once

#include <cstdint>

#include "morphkit/morphkit.h"
#include "nlp/strfscan.h"
#include "ovkit/api.h"

namespace orvane {

class JMorphDic;
struct MorphemeText;

class ORV_API JMorphStringFieldScan : public StringFieldScan {
 public:
  static constexpr int32_t kFoldRoom = 257;
  static constexpr int32_t kJoinRoom = 259;
  // Analyser offsets are signed 16-bit: the longest line it can take.
  static constexpr int32_t kLongestLine = 32767;

  // Opens the dictionary (null: the one the options name) unless it is open already.
  JMorphStringFieldScan(const char* text, const JMorphDic* dictionary, int ownsText, int32_t fieldCode,
                        int skipNumbers, int32_t baseOffset);

  ScanToken ScanWord(Preprocessor* consumer) override;
  // The term text of the current token.
  void GetText(const char** start, int32_t* length) override;
  void Reset(const char* text, int ownsText, int32_t fieldCode, int skipNumbers, int32_t baseOffset,
             int startDocument) override;

  void MorphAnalyzeCurrentText();
  ScanToken NextMorphemeToken();
  void MorphemeTextOf(const MorphemeEntry* entry, MorphemeText* out);

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  const char* StartOf(const MorphemeEntry* e) const { return analysisStart_ + e->offset; }
  char RunClassOf(const MorphemeEntry* e, int32_t* kanaCount) const;
  bool Append(const MorphemeText& t);
  void Take(const MorphemeEntry* e);

  const MorphemeEntry* morpheme_ = nullptr;
  const char* analysisStart_ = nullptr;
  int32_t analysed_ = 0;
  int32_t joined_ = 0;
  const char* termText_ = nullptr;
  int32_t termLength_ = 0;
  char foldBuffer_[kFoldRoom];
  char joinBuffer_[kJoinRoom];
};

}  // namespace orvane
