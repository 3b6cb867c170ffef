// The string field scanner with the single-byte word rules: words are runs of ASCII letters
// and digits, numbers may hold "," and "." inside, other bytes are words of their own, and
// ".", "!" and "?" end sentences unless the "." follows a well-known abbreviation or is part
// of an ellipsis.
#pragma once

#include <cstdint>

#include "nlp/strfscan.h"
#include "ovkit/api.h"

namespace orvane {

// 1 when the length bytes are exactly one of the lower-case abbreviations ("etc", "mr",
// "jan", single letters...); letter case counts.
ORV_API int IsWellKnownAbbreviation(const char* text, int32_t length);
// The list itself, in ascending byte order (80 entries).
ORV_API int32_t WellKnownAbbreviationCount();
const char* WellKnownAbbreviation(int32_t index);

class ORV_API EnglishStringFieldScan : public StringFieldScan {
 public:
  EnglishStringFieldScan(const char* text, int ownsText, int32_t fieldCode, int skipNumbers, int32_t baseOffset)
      : StringFieldScan(text, ownsText, fieldCode, skipNumbers, baseOffset) {}

  ScanToken ScanWord(Preprocessor* consumer) override;
  // Unlike the plain string scanner, 0x1A after the mark does not end the sentence.
  ScanToken CheckSentenceEnd() override;

  ORV_POOLED(Pool())
  static BlockPool& Pool();
};

// The plain string scanner of the running edition: the single-byte rules in English.
ORV_API StringFieldScan* NewPlainStringScan(const char* text, int ownsText, int32_t fieldCode, int skipNumbers,
                                    int32_t baseOffset);

}  // namespace orvane
