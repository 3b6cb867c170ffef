// Normalisation rules: an affix test, rewrite patterns in a small byte code, and the lexicon
// look-ups that confirm the rewritten form.
#pragma once

#include <cstdint>
#include <vector>

#include "ovkit/api.h"

namespace orvane {

class Lexicon;
struct WordRecord;

// Operation codes of a rewrite pattern; any other code is ignored and takes no operand.
enum RewriteCode : uint8_t {
  kRewriteEnd = 0,
  kRewriteCopyByte = 1,   // byte b: the stem byte must be b; copied
  kRewriteCopyClass = 2,  // class n: the stem byte must be in class n; copied
  kRewritePut = 4,        // byte b: written, the stem does not move
  kRewriteSkipByte = 5,   // byte b: the stem byte must be b; skipped
  kRewriteSkipClass = 6,  // class n: the stem byte must be in class n; skipped
  kRewriteSkipSame = 7,   // the stem byte must be the letter before it; skipped
  kRewriteCopySame = 8,   // the stem byte must be the letter before it; copied
  kRewriteCopyOther = 9,  // the stem byte must not be the letter before it; copied
};

// A character-class table: four 32-bit words per class, a bitmap of the 128 ASCII values
// (byte c is bit c % 32 of word c / 32).
struct ClassTable {
  const uint32_t* words = nullptr;
  int32_t count = 0;
  bool Contains(int32_t cls, uint8_t c) const;
};

// A pattern: K (signed byte, the stem bytes it works on), G (signed byte, how much longer
// the output is than the stem), the operation codes, code 0.
class ORV_API RewritePattern {
 public:
  explicit RewritePattern(const uint8_t* bytes) : bytes_(bytes) {}
  // The stem lies inside the word that starts at wordStart (the byte before a stem byte
  // is looked at only down to wordStart). The output stays valid until the next call on
  // this thread.
  int Apply(const uint8_t* wordStart, const uint8_t* stem, int32_t stemLength, bool atEnd,
            const ClassTable& classes, const char** out, int32_t* outLength) const;
  // Length of a well-formed pattern starting at bytes (up to and with code 0) inside
  // [bytes, end), or -1; class operands must be below classCount.
  static int32_t Measure(const uint8_t* bytes, const uint8_t* end, int32_t classCount);

 private:
  const uint8_t* bytes_;
};

// Affix: byte 0 its length A, byte 1 non-zero for a suffix, then A bytes. Categories: bit 31
// asks the look-up to compare tags, bits 8-15 are the category written on success, the low
// byte the category (or tag) the look-up asks for.
struct ORV_API NormalizationRule {
  const uint8_t* affix = nullptr;
  std::vector<const uint8_t*> patterns;
  const uint32_t* categories = nullptr;
  int32_t categoryCount = 0;

  int Apply(const char* word, int32_t length, const ClassTable& classes, Lexicon* lexicon,
            WordRecord* record) const;
};

}  // namespace orvane
