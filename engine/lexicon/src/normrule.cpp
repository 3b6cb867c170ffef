/*
 * Undoes an affix on a word by rewriting the stem that remains and looking the result up. A rule
 * first compares its affix, then runs each pattern on the stem, and for each form produced asks
 * the lexicon for the categories it lists. Patterns are small byte programs: Measure checks one
 * when it is loaded, and Apply runs it without an end bound, so Measure must come first. The forms
 * are built in a buffer shared by all patterns on a thread, so each one lasts only until the next.
 */
#include "lexicon/normrule.h"

#include <cstring>

#include "lexicon/lexicon.h"
#include "nlp/wordrecord.h"
#include "ovkit/exception.h"

namespace orvane {

namespace {

bool IsUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// c is the same letter as p once p is moved to the case of c.
bool SameLetter(uint8_t c, uint8_t p) {
  // Two bytes match only if they are equal or are the two cases of one letter from A to Z.
  if (IsUpper(p) && !IsUpper(c)) p = static_cast<uint8_t>(p + 32);
  else if (IsUpper(c) && !IsUpper(p)) p = static_cast<uint8_t>(p - 32);
  return c == p;
}

// The rewritten forms: one buffer that only grows. Per thread, so that two engines in one
// process never write into each other's output.
thread_local std::vector<char> output(32);

char* OutputFor(int32_t length) {
  // The extra byte is for the terminator. Growing may move the buffer, so pointers from an earlier
  // call must not be used again.
  if (static_cast<size_t>(length) + 1 > output.size()) {
    try {
      output.resize(static_cast<size_t>(length) + 1);
    } catch (const std::bad_alloc&) {
      Sysmem::ThrowMemoryExhausted();
    }
  }
  return output.data();
}

}  // namespace

bool ClassTable::Contains(int32_t cls, uint8_t c) const {
  if (c >= 0x80 || cls < 0 || cls >= count) return false;
  // Each class is a set of 128 bits in four words. For 'a', which is 97, class 2 tests bit 1 of
  // word 11. Bytes from 0x80 up belong to no class.
  return (words[4 * cls + c / 32] >> (c % 32)) & 1;
}

int32_t RewritePattern::Measure(const uint8_t* bytes, const uint8_t* end, int32_t classCount) {
  // Two count bytes come before the codes. The result counts them and the end code, and is -1 if
  // the end is not reached or an operand is missing or names an unknown class.
  const uint8_t* p = bytes + 2;
  while (p < end) {
    const uint8_t code = *p++;
    switch (code) {
      case kRewriteEnd:
        return static_cast<int32_t>(p - bytes);
      case kRewriteCopyClass:
      case kRewriteSkipClass:
        if (p >= end || *p >= classCount) return -1;
        ++p;
        break;
      case kRewriteCopyByte:
      case kRewritePut:
      case kRewriteSkipByte:
        if (p >= end) return -1;
        ++p;
        break;
      // Codes without an operand end up here, known or not. Apply must agree on which codes take
      // one, or the two would walk the same bytes differently.
      default:
        break;
    }
  }
  return -1;
}

int RewritePattern::Apply(const uint8_t* wordStart, const uint8_t* stem, int32_t S, bool atEnd,
                          const ClassTable& classes, const char** out, int32_t* outLength) const {
  // K is how many stem bytes the codes may read, and G is the change in length, which may be
  // negative. To turn "stopped" into "stop", the stem "stopp" has S 5; K 1, G -1 and one skip-same
  // code drop the second p and give length 4.
  const int32_t K = static_cast<int8_t>(bytes_[0]);
  const int32_t G = static_cast<int8_t>(bytes_[1]);
  if (K < 0 || S < K || S + G < 0) return 0;
  const int32_t length = S + G;
  char* buffer = OutputFor(length);
  // The part the codes work on, and where their output goes.
  const uint8_t* c = atEnd ? stem + (S - K) : stem;
  const uint8_t* const cEnd = c + K;
  // For a suffix, the unchanged S - K bytes come first and the codes write behind them. For a
  // prefix, the codes write from 0 and the unchanged bytes follow.
  int32_t w = atEnd ? S - K : 0;
  const int32_t wEnd = atEnd ? length : K + G;
  if (wEnd < w || wEnd > length) return 0;
  for (const uint8_t* op = bytes_ + 2;;) {
    const uint8_t code = *op++;
    if (code == kRewriteEnd) break;
    const bool reads = code == kRewriteCopyByte || code == kRewriteCopyClass || code == kRewriteSkipByte ||
                       code == kRewriteSkipClass || code == kRewriteSkipSame || code == kRewriteCopySame ||
                       code == kRewriteCopyOther;
    const bool writes = code == kRewriteCopyByte || code == kRewriteCopyClass || code == kRewritePut ||
                        code == kRewriteCopySame || code == kRewriteCopyOther;
    if (!reads && !writes) continue;  // unknown codes take no operand
    if (reads && c >= cEnd) return 0;
    if (writes && w >= wEnd) return 0;
    // A stem byte with no byte before it in the word is never "the same letter".
    const bool hasBefore = reads && c > wordStart;
    bool ok = true;
    switch (code) {
      case kRewriteCopyByte:
      case kRewriteSkipByte:
        ok = *c == *op++;
        break;
      case kRewriteCopyClass:
      case kRewriteSkipClass:
        ok = classes.Contains(*op++, *c);
        break;
      case kRewritePut:
        buffer[w++] = static_cast<char>(*op++);
        continue;
      case kRewriteSkipSame:
      case kRewriteCopySame:
        ok = hasBefore && SameLetter(*c, c[-1]);
        break;
      case kRewriteCopyOther:
        ok = !(hasBefore && SameLetter(*c, c[-1]));
        break;
    }
    if (!ok) return 0;
    if (writes) buffer[w++] = static_cast<char>(*c);
    ++c;
  }
  // A pattern that wrote other than K + G bytes leaves part of the output unset.
  if (w != wEnd) return 0;
  if (atEnd) {
    std::memcpy(buffer, stem, static_cast<size_t>(S - K));
  } else {
    std::memcpy(buffer + w, stem + K, static_cast<size_t>(S - K));
  }
  buffer[length] = '\0';
  *out = buffer;
  *outLength = length;
  return 1;
}

int NormalizationRule::Apply(const char* word, int32_t length, const ClassTable& classes, Lexicon* lexicon,
                             WordRecord* record) const {
  const int32_t A = affix[0];
  const bool suffix = affix[1] != 0;
  const int32_t S = length - A;
  // At least two bytes must remain as the stem. This also rejects an affix longer than the word
  // before memcmp can read outside it.
  if (S < 2) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(word);
  if (std::memcmp(suffix ? bytes + S : bytes, affix + 2, static_cast<size_t>(A)) != 0) return 0;
  const uint8_t* stem = suffix ? bytes : bytes + A;
  for (const uint8_t* pattern : patterns) {
    const char* out;
    int32_t outLength;
    if (!RewritePattern(pattern).Apply(bytes, stem, S, suffix, classes, &out, &outLength)) continue;
    // The low byte is the category or tag wanted, bit 31 says which, and bits 8 to 15 are the
    // category to report. 0x80000312 asks for tag 0x12 and reports category 3. With no lexicon, no
    // form is accepted.
    for (int32_t i = 0; i < categoryCount; ++i) {
      const uint32_t value = categories[i];
      if (lexicon && lexicon->LookupStringAs(out, outLength, static_cast<int32_t>(value & 0xFF),
                                             static_cast<int32_t>(value >> 31), record)) {
        record->category = static_cast<uint8_t>(value >> 8);
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace orvane
