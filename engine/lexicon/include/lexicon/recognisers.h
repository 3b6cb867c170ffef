// The built-in recognisers of English dates and numbers: lexicons without files that read
// the words at the preprocessor's look-ahead and give what they recognise one value.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "lexicon/lexicon.h"
#include "ovkit/api.h"

namespace orvane {

// Calendar dates over one or more words, as the number YYYYMMDD (year, month or day 0 when
// absent). Words match the date words only in lower case, as the scanner gives them.
class ORV_API DateLexicon : public Lexicon {
 public:
  // The tag is the language's tag of the category.
  DateLexicon(CategorySet* language, uint8_t category, int32_t rangeTakesEnd);
  DateLexicon(CategorySet* language, uint8_t category, uint8_t tag, int32_t rangeTakesEnd);

  int Lookup(Preprocessor* stream, WordRecord* record) override;
  // At least eight digits, zero-filled.
  void PrintMorpheme(std::ostream& out, uint32_t value) override;

  uint8_t category;
  uint8_t tag;
  // A range (5 to 7 march, march to april) gives its later bound when set, else the earlier.
  int32_t rangeTakesEnd;

 private:
  struct Token;
  Token NextToken();
  void Unread(const Token& token);
  bool Expect(int kind, Token* token);
  bool Parse();
  bool AfterNumber(uint32_t a);
  bool AfterTwoNumbers(uint32_t a, uint32_t b);
  bool AfterSlash(uint32_t a, const Token& slash);
  bool SingleNumber(uint32_t a);
  bool ResolveThree(uint32_t a, uint32_t b, uint32_t c);
  bool DayRange();
  bool YearPart();

  Preprocessor* stream = nullptr;
  uint32_t year = 0, month = 0, day = 0;
};

// Numbers in digits or in words, with ordinals (twenty first, 21st, xiv).
class ORV_API OrdinalLexicon : public Lexicon {
 public:
  OrdinalLexicon(CategorySet* language, uint8_t ordinalCategory, uint8_t numberCategory);

  int Lookup(Preprocessor* stream, WordRecord* record) override;
  void PrintMorpheme(std::ostream& out, uint32_t value) override;

  uint8_t ordinalCategory, ordinalTag;
  uint8_t numberCategory, numberTag;

 private:
  struct Token {
    int kind;
    int ordinal;
    double value;
    int magnitude;
  };
  Token NextToken(int previousKind);
  // Parses from the look-ahead; the number and its ordinal flag on success.
  bool ParseNumber(int level, int highest, double* value, int* ordinal);

  Preprocessor* stream = nullptr;
  int previousKind = 1;
};

// A word of digits only.
class ORV_API IntegerLexicon : public Lexicon {
 public:
  IntegerLexicon(CategorySet* language, uint8_t numberCategory);
  int Lookup(Preprocessor* stream, WordRecord* record) override;
  void PrintMorpheme(std::ostream& out, uint32_t value) override;
  uint8_t category, tag;
};

// A calibre such as 9mm: one to three digits and "mm".
class ORV_API CaliberLexicon : public Lexicon {
 public:
  CaliberLexicon(CategorySet* language, uint8_t caliberCategory);
  int Lookup(Preprocessor* stream, WordRecord* record) override;
  void PrintMorpheme(std::ostream& out, uint32_t value) override;
  uint8_t category, tag;
};

// Any word with a digit in it, with value 0.
class ORV_API AlphaNumericLexicon : public Lexicon {
 public:
  AlphaNumericLexicon(CategorySet* language, uint8_t category);
  int Lookup(Preprocessor* stream, WordRecord* record) override;
  void PrintMorpheme(std::ostream& out, uint32_t value) override;
  uint8_t category, tag;
};

// Date values of field texts and query texts.
constexpr int32_t kNoDate = -1;

// The date at the start of a text (blank-separated words) as YYYYMMDD, or kNoDate.
ORV_API int32_t DateValue(const char* text);

// Whether a date satisfies a comparison, or a pair of them for a range (second code 0: none).
// Codes: 1 not equal, 2 equal, 3 below, 4 above, 5 at most, 6 at least; any other fails.
// kNoDate never satisfies anything, neither as the date nor as a bound that takes part: as a
// number it would be below every date.
ORV_API bool DateSatisfies(int32_t date, int32_t firstCode, int32_t firstValue, int32_t secondCode = 0,
                   int32_t secondValue = 0);

}  // namespace orvane
