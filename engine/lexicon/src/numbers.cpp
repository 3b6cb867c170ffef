/*
 * Recognises numbers and words with digits in the input stream, without a stored word list on
 * file. OrdinalLexicon reads spelled, mixed and ordinal numbers of several words: NextToken
 * classifies one word, and ParseNumber joins the tokens, calling itself for the smaller parts. The
 * other lexicons judge a single word by its characters. A hit fills the record and sets the phrase
 * extent; a miss puts back what was read, so another lexicon can try the same place.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string_view>
#include <vector>

#include "lexicon/recognisers.h"
#include "nlp/preproc.h"

namespace orvane {

namespace {

// The order carries meaning, because ParseNumber compares kinds by size. From kUnits to kThousand
// the numbers also equal 8 plus a count of digits, which lets a written number stand in for a
// spelled one. Renumbering would break both.
enum Kind : int {
  kNoToken = 1,
  kStop = 2,
  kComma = 3,
  kAnd = 4,
  kInteger = 5,
  kDecimal = 6,
  kRoman = 7,
  kUnits = 9,
  kTens = 10,
  kHundred = 11,
  kThousand = 12,
  kMillion = 13,
  kBillion = 14,
  kTrillion = 15,
};

constexpr double kMaxValue = 4294967295.0;

struct NumberWord {
  std::string_view text;
  int kind;
  int ordinal;
  double value;
};

// The table is built on the first call and then shared. The views point to string literals, so
// they never dangle.
const std::vector<NumberWord>& NumberWords() {
  static const std::vector<NumberWord> words = [] {
    std::vector<NumberWord> w = {
        {".", kStop, 0, 0}, {",", kComma, 0, 0}, {"and", kAnd, 0, 0}, {"&", kAnd, 0, 0},
        {"hundred", kHundred, 0, 1e2}, {"hundredth", kHundred, 1, 1e2},
        {"thousand", kThousand, 0, 1e3}, {"thousandth", kThousand, 1, 1e3},
        {"million", kMillion, 0, 1e6}, {"millionth", kMillion, 1, 1e6},
        {"billion", kBillion, 0, 1e9}, {"billionth", kBillion, 1, 1e9},
        {"trillion", kTrillion, 0, 1e12}, {"trillionth", kTrillion, 1, 1e12},
    };
    // No "i": it is far more often the pronoun.
    static const char* const romans[] = {"ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "xi",
                                         "xii", "xiii", "xiv", "xv", "xvi", "xvii", "xviii", "xix", "xx"};
    // Roman numerals start at 2, so index 0 is "ii" and index 18 is "xx" for 20. They are marked
    // as ordinals.
    for (int i = 0; i < 19; ++i) w.push_back({romans[i], kRoman, 1, static_cast<double>(i + 2)});
    static const char* const units[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    static const char* const unitOrdinals[] = {"first", "second", "third", "fourth", "fifth",
                                               "sixth", "seventh", "eighth", "ninth"};
    for (int i = 0; i < 9; ++i) {
      w.push_back({units[i], kUnits, 0, static_cast<double>(i + 1)});
      w.push_back({unitOrdinals[i], kUnits, 1, static_cast<double>(i + 1)});
    }
    static const char* const teens[] = {"ten", "eleven", "twelve", "thirteen", "fourteen",
                                        "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const teenOrdinals[] = {"tenth", "eleventh", "twelfth", "thirteenth", "fourteenth",
                                               "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
    for (int i = 0; i < 10; ++i) {
      w.push_back({teens[i], kTens, 0, static_cast<double>(i + 10)});
      w.push_back({teenOrdinals[i], kTens, 1, static_cast<double>(i + 10)});
    }
    static const char* const tens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    static const char* const tenOrdinals[] = {"twentieth", "thirtieth", "fortieth", "fiftieth",
                                              "sixtieth", "seventieth", "eightieth", "ninetieth"};
    for (int i = 0; i < 8; ++i) {
      w.push_back({tens[i], kTens, 0, static_cast<double>((i + 2) * 10)});
      w.push_back({tenOrdinals[i], kTens, 1, static_cast<double>((i + 2) * 10)});
    }
    // FindNumberWord searches by halves and needs this same order by text.
    std::sort(w.begin(), w.end(), [](const NumberWord& a, const NumberWord& b) { return a.text < b.text; });
    return w;
  }();
  return words;
}

// The match is exact: "Hundred" with a capital is not found, as the table holds lower case only.
const NumberWord* FindNumberWord(const char* text, int32_t length) {
  std::string_view key(text, static_cast<size_t>(length));
  const std::vector<NumberWord>& words = NumberWords();
  auto it = std::lower_bound(words.begin(), words.end(), key,
                             [](const NumberWord& w, std::string_view k) { return w.text < k; });
  return it != words.end() && it->text == key ? &*it : nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint32_t Clamp(double value) {
  // Written as a negated less-than so that a NaN also takes this branch instead of reaching the
  // cast. Five billion becomes 4294967295, and 2.5 is cut to 2.
  if (!(value < kMaxValue)) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(value);
}

// The word read is a phrase of one word of `value`.
int OneWordPhrase(Preprocessor* stream, WordRecord* record, uint32_t value, uint8_t category, uint8_t tag) {
  record->value = value;
  record->category = category;
  record->tag = tag;
  record->wordCount = 1;
  stream->SetPhraseExtent(record);
  return 1;
}

const char* OrdinalSuffix(double value, int lastDigit) {
  // fmod, since a long digit string is past what a 64-bit integer holds.
  double hundreds = std::fmod(value, 100.0);
  // The numbers from 11 to 19 take "th" whatever their last digit: 113 gives "th", while 22 gives
  // "nd".
  if (hundreds >= 11 && hundreds < 20) return "th";
  switch (lastDigit) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

}  // namespace

// The tags are looked up while the members are initialised. This works because the base class,
// which holds the language, is built first, and it needs the category values to be loaded by then.
OrdinalLexicon::OrdinalLexicon(CategorySet* lang, uint8_t ordinalCat, uint8_t numberCat)
    : Lexicon(lang, "ordinal"),
      ordinalCategory(ordinalCat),
      ordinalTag(TagOf(ordinalCat)),
      numberCategory(numberCat),
      numberTag(TagOf(numberCat)) {
  SetIdentifier(0, 0, 0, 0x2D3D0000u);
}

// Reads one word and classifies it as digits first, then as a number word. An unknown word is put
// back and reported as kNoToken. After a separate "." the digits are taken as a fraction, so "."
// followed by "5" gives 0.5.
OrdinalLexicon::Token OrdinalLexicon::NextToken(int previous) {
  Token token = {kNoToken, 0, 0, 8};
  const char* text;
  int32_t length;
  if (!stream->ReadWord(&text, &length)) return token;
  const char* p = text;
  const char* end = text + length;
  double value = 0;
  int magnitude = 8;
  bool digit = false, significant = false;
  int lastDigit = -1;
  if (previous != kStop) {
    for (; p < end; ++p) {
      if (IsDigit(*p)) {
        int d = *p - '0';
        value = value * 10 + d;
        digit = true;
        lastDigit = d;
        if (d != 0) significant = true;
        // Counting begins at the first digit that is not zero: "007" has magnitude 9 and "1,234"
        // has 12, while "0" stays at 8. Commas are passed over without being counted.
        if (significant) ++magnitude;
      } else if (*p != ',') {
        break;
      }
    }
  }
  bool isDigitToken = false;
  if (p < end) {
    if (previous == kStop || *p == '.') {
      if (*p == '.') ++p;
      double scale = 0.1;
      bool fraction = false;
      // Each digit counts a tenth of the one before. Digits after the point do not change the
      // magnitude, and a fraction of zeros only, as in "3.0", still makes an integer.
      for (; p < end && IsDigit(*p); ++p, scale /= 10) {
        int d = *p - '0';
        value += d * scale;
        digit = true;
        if (d != 0) fraction = true;
      }
      if (p == end && digit) {
        token.kind = fraction ? kDecimal : kInteger;
        isDigitToken = true;
      }
    } else if (end - p == 2 && digit && std::memcmp(p, OrdinalSuffix(value, lastDigit), 2) == 0) {
      token.kind = kInteger;
      token.ordinal = 1;
      isDigitToken = true;
    }
  } else if (digit) {
    token.kind = kInteger;
    isDigitToken = true;
  }
  if (isDigitToken) {
    token.value = value;
    token.magnitude = magnitude;
    return token;
  }
  if (const NumberWord* word = FindNumberWord(text, length)) {
    token.kind = word->kind;
    token.ordinal = word->ordinal;
    token.value = word->value;
    return token;
  }
  stream->UnreadWord();
  return token;
}

// Reads tokens until one does not fit. Level is 0 for the outermost number; a nested call gets the
// kind it is added under as level and the largest kind it may use as highest. State is 0 before
// the number begins, 2 after a leading ".", and otherwise the size of the number held. In "two
// thousand three hundred and five", the nested calls give 5, then 305, and the result is 2305.
bool OrdinalLexicon::ParseNumber(int level, int highest, double* out, int* ordinalOut) {
  int state = 0;
  double value = 0;
  bool large = false;
  *ordinalOut = 0;
  for (;;) {
    // The mark and the previous kind are taken before each token, because both must be restored
    // together when the token is given back.
    int32_t mark = stream->MarkLookahead();
    int before = previousKind;
    Token t = NextToken(previousKind);
    // The token goes back; the number so far stands if it has begun.
    auto stop = [&] {
      stream->RewindLookahead(mark);
      previousKind = before;
      *out = value;
      return state > 0;
    };
    auto finish = [&](int ordinal) {
      *out = value;
      *ordinalOut = ordinal;
      return true;
    };
    // A number of the levels below the one held, added to it: whether the number goes on,
    // stops before it, or ends as an ordinal with it.
    enum class Added { kGoOn, kStop, kOrdinal };
    auto addLower = [&] {
      double sub;
      int ordinal;
      // The limit of state - 1 keeps the nested number from taking a word that belongs to the
      // outer one. In "two hundred five thousand" the nested call returns 5 and leaves "thousand",
      // which then multiplies 205.
      if (!ParseNumber(state, state - 1, &sub, &ordinal)) return Added::kStop;
      value += sub;
      return ordinal ? Added::kOrdinal : Added::kGoOn;
    };
    if (t.kind > highest) return stop();
    bool digits = t.kind == kInteger || t.kind == kDecimal;
    // After a lone "." only digits may follow. Anything else is no number at all, so this returns
    // false instead of keeping a value.
    if (state == 2) {
      if (!digits) {
        stream->RewindLookahead(mark);
        previousKind = before;
        return false;
      }
      state = 0;
    }
    if (state == 0) {
      if (t.kind == kStop && level == 0) {
        previousKind = t.kind;
        state = 2;
        continue;
      }
      if (digits && level == 0) {
        previousKind = t.kind;
        value = t.value;
        if (t.ordinal) return finish(1);
        // Up to four digits, or a decimal, may be followed by a multiplier: "2.5 million" goes on
        // from state 9 and gives 2500000. A plain zero or an integer of five digits or more ends
        // the number here.
        if ((t.magnitude >= 9 || t.kind == kDecimal) && t.magnitude <= 12) {
          state = t.magnitude;
          continue;
        }
        return finish(0);
      }
      if (t.kind == kRoman && level == 0) {
        previousKind = t.kind;
        value = t.value;
        return finish(1);
      }
      // A nested number may not begin with a multiplier, so "thousand hundred" stops after 1000.
      if (t.kind == kUnits || t.kind == kTens || (t.kind >= kHundred && t.kind <= kTrillion && level == 0)) {
        // A bare multiplier counts one of itself.
        previousKind = t.kind;
        value = t.value;
        state = t.kind;
        large = t.value >= 20;
        if (t.ordinal) return finish(1);
        continue;
      }
      return stop();
    }
    // A number of level state is held.
    if (t.kind == kAnd) {
      // A number may go on after "and" only from a hundred upwards. If no number follows, stop
      // gives back the "and" as well.
      if (state < kHundred) return stop();
      previousKind = t.kind;
      if (Added a = addLower(); a != Added::kGoOn) return a == Added::kStop ? stop() : finish(1);
      continue;
    }
    // This ends the number at a unit after a unit, as in "five six", at a repeated kind, and at
    // digits or punctuation after a number already held.
    if (t.kind < kUnits || t.kind > kTrillion || ((t.kind == kUnits || t.kind == kTens) && state <= kUnits) ||
        t.kind == state)
      return stop();
    if (t.kind < state) {
      // Large tells twenty from ten, as both are kTens: "twenty five" is 25, but "ten five" stops
      // at 10. It stays false after digits, so "300 five" stops at 300.
      if (!large) return stop();
      // The lower word begins a number of its own that is added: three hundred after two thousand.
      stream->RewindLookahead(mark);
      previousKind = before;
      if (Added a = addLower(); a != Added::kGoOn) return a == Added::kStop ? stop() : finish(1);
      continue;
    }
    previousKind = t.kind;
    // A larger kind multiplies everything held so far: "two hundred thousand" goes from 2 to 200
    // to 200000.
    value *= t.value;
    state = t.kind;
    large = t.value >= 20;
    if (t.ordinal) return finish(1);
  }
}

int OrdinalLexicon::Lookup(Preprocessor* preprocessor, WordRecord* record) {
  // The stream is kept in a member only while this call runs, for NextToken and ParseNumber. Both
  // ways out clear it, and one object therefore cannot serve two lookups at once.
  stream = preprocessor;
  previousKind = kNoToken;
  int32_t mark = stream->MarkLookahead();
  double value;
  int ordinal;
  if (!ParseNumber(0, kTrillion, &value, &ordinal)) {
    stream->RewindLookahead(mark);
    stream->EndMarking();
    stream = nullptr;
    return 0;
  }
  Preprocessor* read = stream;
  stream = nullptr;
  return OneWordPhrase(read, record, Clamp(value), ordinal ? ordinalCategory : numberCategory,
                       ordinal ? ordinalTag : numberTag);
}

void OrdinalLexicon::PrintMorpheme(std::ostream& out, uint32_t value) { out << value; }

IntegerLexicon::IntegerLexicon(CategorySet* lang, uint8_t numberCategory)
    : Lexicon(lang, "integer"), category(numberCategory), tag(TagOf(numberCategory)) {
  SetIdentifier(0, 0, 0, 0x12340000u);
}

int IntegerLexicon::Lookup(Preprocessor* stream, WordRecord* record) {
  int32_t mark = stream->MarkLookahead();
  const char* text;
  int32_t length;
  // An empty word is refused here; without the length test it would pass the loop below as the
  // number 0.
  if (stream->ReadWord(&text, &length) && length > 0) {
    double value = 0;
    int32_t i = 0;
    for (; i < length && IsDigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
    // The whole word must be digits, so "12a" and "1,234" are both refused.
    if (i == length) return OneWordPhrase(stream, record, Clamp(value), category, tag);
  }
  stream->RewindLookahead(mark);
  stream->EndMarking();
  return 0;
}

void IntegerLexicon::PrintMorpheme(std::ostream& out, uint32_t value) { out << value; }

CaliberLexicon::CaliberLexicon(CategorySet* lang, uint8_t caliberCategory)
    : Lexicon(lang, "caliber"), category(caliberCategory), tag(TagOf(caliberCategory)) {
  SetIdentifier(0, 0, 0, 0x12EE0000u);
}

int CaliberLexicon::Lookup(Preprocessor* stream, WordRecord* record) {
  const char* text;
  int32_t length;
  if (!stream->ReadWord(&text, &length)) return 0;
  // Three to five characters leave one to three digits before "mm", as in "9mm" or "105mm". The
  // value is at most 999, so no clamping is needed.
  if (length >= 3 && length <= 5 && text[length - 2] == 'm' && text[length - 1] == 'm') {
    uint32_t value = 0;
    int32_t i = 0;
    for (; i < length - 2 && IsDigit(text[i]); ++i) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    if (i == length - 2) return OneWordPhrase(stream, record, value, category, tag);
  }
  stream->UnreadWord();
  return 0;
}

void CaliberLexicon::PrintMorpheme(std::ostream& out, uint32_t value) { out << value << "mm"; }

AlphaNumericLexicon::AlphaNumericLexicon(CategorySet* lang, uint8_t cat)
    : Lexicon(lang, "alphanum"), category(cat), tag(TagOf(cat)) {
  SetIdentifier(0, 0, 0, 0xAB3D0000u);
}

int AlphaNumericLexicon::Lookup(Preprocessor* stream, WordRecord* record) {
  const char* text;
  int32_t length;
  if (!stream->ReadWord(&text, &length)) return 0;
  for (int32_t i = 0; i < length; ++i) {
    // One digit anywhere is enough. The value is 0 for every such word, so PrintMorpheme cannot
    // rebuild the text and prints a fixed mark.
    if (IsDigit(text[i])) return OneWordPhrase(stream, record, 0, category, tag);
  }
  stream->UnreadWord();
  return 0;
}

void AlphaNumericLexicon::PrintMorpheme(std::ostream& out, uint32_t) { out << "[???]"; }

}  // namespace orvane
