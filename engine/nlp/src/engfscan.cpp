#include "nlp/engfscan.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ovkit/edition.h"

namespace orvane {

namespace {

// In ascending byte order, for the binary search.
const char* const kAbbreviations[] = {
    "a",   "apr",  "aug",  "b",     "brig", "bros", "c",    "capt", "co",   "corp", "cos",   "d",    "dec", "dr",
    "e",   "ed",   "eds",  "est",   "etc",  "f",    "feb",  "fri",  "frid", "g",    "gen",   "gov",  "h",   "i",
    "inc", "j",    "jan",  "jr",    "jul",  "jun",  "k",    "l",    "lt",   "ltd",  "m",     "maj",  "mar", "mon",
    "mr",  "mrs",  "ms",   "mt",    "n",    "no",   "nov",  "o",    "oct",  "p",    "prof",  "q",    "r",   "rd",
    "rep", "repr", "rev",  "s",     "sen",  "sep",  "sept", "sgt",  "sr",   "st",   "t",     "thu",  "thur", "thurs",
    "tue", "tues", "u",    "v",     "vs",   "w",    "wed",  "x",    "y",    "z",
};

bool IsBlank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
int32_t EnglishBlank(unsigned char first, unsigned char) { return IsBlank(first) || first == '-' ? 1 : 0; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAlnum(unsigned char c) { return IsDigit(c) || IsLetter(c); }
bool IsClosing(unsigned char c) {
  return c == '"' || c == '\'' || c == ')' || c == '>' || c == ']' || c == '}';
}

// Byte-wise with unsigned bytes; a proper prefix sorts first.
int Compare(const char* text, int32_t length, const char* word) {
  for (int32_t i = 0; i < length; ++i) {
    unsigned char w = static_cast<unsigned char>(word[i]);
    if (w == 0) return 1;
    unsigned char t = static_cast<unsigned char>(text[i]);
    if (t != w) return t < w ? -1 : 1;
  }
  return word[length] == '\0' ? 0 : -1;
}

}  // namespace

StringFieldScan* NewPlainStringScan(const char* text, int ownsText, int32_t fieldCode, int skipNumbers,
                                    int32_t baseOffset) {
  if (IsEnglishEdition()) return new EnglishStringFieldScan(text, ownsText, fieldCode, skipNumbers, baseOffset);
  return new StringFieldScan(text, ownsText, fieldCode, skipNumbers, baseOffset);
}

int32_t WellKnownAbbreviationCount() { return static_cast<int32_t>(std::size(kAbbreviations)); }

const char* WellKnownAbbreviation(int32_t index) {
  return index >= 0 && index < WellKnownAbbreviationCount() ? kAbbreviations[index] : nullptr;
}

int IsWellKnownAbbreviation(const char* text, int32_t length) {
  if (!text || length <= 0 || length >= 16) return 0;
  const char* const* first = std::begin(kAbbreviations);
  const char* const* last = std::end(kAbbreviations);
  while (first < last) {
    const char* const* middle = first + (last - first) / 2;
    int order = Compare(text, length, *middle);
    if (order == 0) return 1;
    if (order < 0)
      last = middle;
    else
      first = middle + 1;
  }
  return 0;
}

BlockPool& EnglishStringFieldScan::Pool() {
  static BlockPool& pool = NewPool("EnglishStringFieldScan");
  return pool;
}

ScanToken EnglishStringFieldScan::ScanWord(Preprocessor*) {
  ScanToken start;
  if (StartToken(&start)) return start;
  for (;;) {
    if (SkipToToken(EnglishBlank)) return ScanToken::EndParagraph;
    BeginToken();
    unsigned char c = ByteAt(cursor_);
    if (IsDigit(c)) {
      bool onlyDigits = true;
      ++cursor_;
      for (;;) {
        unsigned char x = ByteAt(cursor_);
        if (IsDigit(x)) {
          ++cursor_;
        } else if (IsLetter(x)) {
          onlyDigits = false;
          ++cursor_;
        } else if ((x == ',' || x == '.') && IsAlnum(ByteAt(cursor_ + 1))) {
          cursor_ += 2;
        } else {
          break;
        }
      }
      tokenLength_ = static_cast<int32_t>(cursor_ - tokenStart_);
      if (onlyDigits && skipNumbers_) continue;
      return ScanToken::Word;
    }
    if (c == 0) {
      state_ = kAtEnd;
      tokenLength_ = 0;
      return ScanToken::EndOfInput;
    }
    if (IsLetter(c)) {
      while (IsAlnum(ByteAt(cursor_))) ++cursor_;
      tokenLength_ = static_cast<int32_t>(cursor_ - tokenStart_);
      return ScanToken::Word;
    }
    ++cursor_;
    tokenLength_ = 1;
    if (c == '.') {
      if (IsWellKnownAbbreviation(previousStart_, previousLength_)) return ScanToken::Word;
      if (ByteAt(cursor_) == '.') {
        ++cursor_;
        if (ByteAt(cursor_) == '.') ++cursor_;
        tokenLength_ = static_cast<int32_t>(cursor_ - tokenStart_);
        return ScanToken::Word;
      }
      return CheckSentenceEnd();
    }
    if (c == '!' || c == '?') return CheckSentenceEnd();
    return ScanToken::Word;
  }
}

ScanToken EnglishStringFieldScan::CheckSentenceEnd() {
  unsigned char c = ByteAt(cursor_);
  if (c == 0 || IsBlank(c)) return ScanToken::EndSentence;
  if (!IsClosing(c)) return ScanToken::Word;
  while (IsClosing(ByteAt(cursor_))) {
    ++cursor_;
    ++tokenLength_;
  }
  return ScanToken::EndSentence;
}

}  // namespace orvane
