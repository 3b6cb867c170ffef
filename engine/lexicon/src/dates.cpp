/*
 * Recognises English dates by recursive descent over the preprocessor's look-ahead, and compares
 * date values. NextToken turns words into tokens, Parse branches on the first one, and its helpers
 * fill year, month and day, which Lookup packs into one number. Each token remembers where it
 * began, so optional parts can be given back; a failed parse may leave words read, because Lookup
 * rewinds to its own start. DateValue runs the same recogniser over a plain text, and
 * DateSatisfies tests its results against bounds.
 */
#include <cstring>
#include <ostream>

#include "lexicon/recognisers.h"
#include "nlp/catset.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"

namespace orvane {

namespace {

enum Kind : int {
  kNone = 0,
  kWeekday = 1,
  kMonth = 2,
  kNumber = 3,
  kRange = 4,
  kComma = 5,
  kStop = 6,
  kSlash = 7,
  kCompact = 8,
};

// The value is the month's number, or the weekday's counted from sunday as 1; it is 0 for the
// other kinds.
struct DateWord {
  const char* text;
  int kind;
  uint32_t value;
};

// Sorted by bytes; matched whole.
const DateWord kDateWords[] = {
    {",", kComma, 0},          {".", kStop, 0},         {"/", kSlash, 0},        {"apr", kMonth, 4},
    {"april", kMonth, 4},      {"aug", kMonth, 8},      {"august", kMonth, 8},   {"dec", kMonth, 12},
    {"december", kMonth, 12},  {"feb", kMonth, 2},      {"february", kMonth, 2}, {"fri", kWeekday, 6},
    {"frid", kWeekday, 6},     {"friday", kWeekday, 6}, {"jan", kMonth, 1},      {"january", kMonth, 1},
    {"jul", kMonth, 7},        {"july", kMonth, 7},     {"jun", kMonth, 6},      {"june", kMonth, 6},
    {"mar", kMonth, 3},        {"march", kMonth, 3},    {"may", kMonth, 5},      {"mon", kWeekday, 2},
    {"monday", kWeekday, 2},   {"nov", kMonth, 11},     {"november", kMonth, 11}, {"oct", kMonth, 10},
    {"october", kMonth, 10},   {"sat", kWeekday, 7},    {"saturday", kWeekday, 7}, {"sep", kMonth, 9},
    {"sept", kMonth, 9},       {"september", kMonth, 9}, {"sun", kWeekday, 1},   {"sunday", kWeekday, 1},
    {"thu", kWeekday, 5},      {"thur", kWeekday, 5},   {"thurs", kWeekday, 5},  {"thursday", kWeekday, 5},
    {"to", kRange, 0},         {"tue", kWeekday, 3},    {"tues", kWeekday, 3},   {"tuesday", kWeekday, 3},
    {"wed", kWeekday, 4},      {"wednesday", kWeekday, 4},
};

// A binary search that depends on the table's order. The common length is compared first and the
// shorter entry comes first on a tie, so "mar" is before "march". The text needs no closing zero
// byte.
const DateWord* FindDateWord(const char* text, int32_t length) {
  size_t lo = 0, hi = sizeof kDateWords / sizeof kDateWords[0];
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const char* entry = kDateWords[mid].text;
    size_t entryLength = std::strlen(entry);
    size_t n = entryLength < static_cast<size_t>(length) ? entryLength : static_cast<size_t>(length);
    int c = std::memcmp(entry, text, n);
    if (c == 0) c = entryLength < static_cast<size_t>(length) ? -1 : (entryLength > static_cast<size_t>(length) ? 1 : 0);
    if (c == 0) return &kDateWords[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from p onwards; the value stops growing past any date-like size, so long runs of
// digits cannot overflow.
uint32_t DigitsValue(const char* p, const char* end) {
  // Nine digits still fit in 32 bits. For 1234567890 the value is 123456789 before the last digit,
  // which then sets it to 0xFFFFFFFF; from there it stays, and no day, month or year test accepts
  // it.
  uint32_t value = 0;
  for (; p < end; ++p) {
    if (value < 100000000u) value = value * 10 + static_cast<uint32_t>(*p - '0');
    else value = 0xFFFFFFFFu;
  }
  return value;
}

bool ValidDay(uint32_t d) { return d >= 1 && d <= 31; }
bool ValidMonth(uint32_t m) { return m >= 1 && m <= 12; }
// Both bounds are exclusive: 1901 to 2099.
bool InYearBounds(uint32_t y) { return y > 1900 && y < 2100; }
// Two-digit years are of the 1900s.
bool YearRule(uint32_t y, uint32_t* year) {
  // 97 becomes 1997 and 5 becomes 1905, while 0 stays 0 and is refused. The output is written only
  // on success.
  if (y >= 1 && y <= 99) y += 1900;
  if (!InYearBounds(y)) return false;
  *year = y;
  return true;
}

}  // namespace

// A number, month or weekday is in n[0]. A compact date uses all three in written order, so 5jan97
// gives 5, 1, 97 and 97jan5 gives 97, 1, 5.
struct DateLexicon::Token {
  int kind = kNone;
  uint32_t n[3] = {0, 0, 0};
  int32_t mark = 0;  // the look-ahead before the token's words
};

// The tag can only be asked for once the base class has its language, so it is set after the
// delegated constructor.
DateLexicon::DateLexicon(CategorySet* lang, uint8_t cat, int32_t takesEnd)
    : DateLexicon(lang, cat, 0, takesEnd) {
  tag = TagOf(cat);
}

DateLexicon::DateLexicon(CategorySet* lang, uint8_t cat, uint8_t t, int32_t takesEnd)
    : Lexicon(lang, "dates"), category(cat), tag(t), rangeTakesEnd(takesEnd) {
  SetIdentifier(0, 0, 0, 0xDA7E0000u);
}

// Reads one token and leaves the look-ahead after it. At the end of the words, or at a word that
// fits no kind, the token is kNone and the look-ahead is back at its mark.
DateLexicon::Token DateLexicon::NextToken() {
  Token token;
  token.mark = stream->MarkLookahead();
  const char* text;
  int32_t length;
  for (;;) {
    if (!stream->ReadWord(&text, &length)) {
      stream->RewindLookahead(token.mark);
      return token;
    }
    const char* end = text + length;
    const char* p = text;
    while (p < end && IsDigit(*p)) ++p;
    if (p == end && length > 0) {
      token.kind = kNumber;
      token.n[0] = DigitsValue(text, end);
      return token;
    }
    if (p > text) {
      // digits, letters, digits: 5jan97
      const char* letters = p;
      while (p < end && !IsDigit(*p)) ++p;
      const char* trailing = p;
      while (p < end && IsDigit(*p)) ++p;
      const DateWord* word = trailing > letters ? FindDateWord(letters, static_cast<int32_t>(trailing - letters)) : nullptr;
      if (p == end && trailing < end && word && word->kind == kMonth) {
        token.kind = kCompact;
        token.n[0] = DigitsValue(text, letters);
        token.n[1] = word->value;
        token.n[2] = DigitsValue(trailing, end);
        return token;
      }
    } else if (const DateWord* word = FindDateWord(text, length)) {
      // The mark stays before the full stop, so giving the token back gives back the stop as well.
      if (word->kind == kStop) continue;
      token.kind = word->kind;
      token.n[0] = word->value;
      return token;
    }
    // Given back with a full stop skipped before it.
    stream->RewindLookahead(token.mark);
    return token;
  }
}

// A kNone token has already been given back by NextToken.
void DateLexicon::Unread(const Token& token) {
  if (token.kind != kNone) stream->RewindLookahead(token.mark);
}

// On a mismatch the word is given back but the token is overwritten. Callers that ignore the
// result use this to skip an optional part.
bool DateLexicon::Expect(int kind, Token* token) {
  *token = NextToken();
  if (token->kind == kind) return true;
  Unread(*token);
  return false;
}

// The stream is held only during the call and cleared on both ways out.
int DateLexicon::Lookup(Preprocessor* preprocessor, WordRecord* record) {
  stream = preprocessor;
  int32_t mark = stream->MarkLookahead();
  year = month = day = 0;
  bool parsed = Parse();
  // A month alone, as in "may", is not enough: a year, or a month with a day, is needed.
  if (parsed && (year != 0 || (month != 0 && day != 0))) {
    // march 5 1997 gives 19970305, march 1997 gives 19970300 and march 5 gives 305.
    record->value = year * 10000 + month * 100 + day;
    record->category = category;
    record->tag = tag;
    record->wordCount = 1;
    stream->SetPhraseExtent(record);
    stream = nullptr;
    return 1;
  }
  stream->RewindLookahead(mark);
  stream->EndMarking();
  year = 0;
  stream = nullptr;
  return 0;
}

bool DateLexicon::Parse() {
  Token first = NextToken();
  Token t;
  switch (first.kind) {
    case kWeekday:
      Expect(kComma, &t);
      if (!Expect(kMonth, &t)) return false;
      month = t.n[0];
      if (!Expect(kNumber, &t) || !ValidDay(t.n[0])) return false;
      day = t.n[0];
      return YearPart();
    case kMonth: {
      month = first.n[0];
      t = NextToken();
      if (t.kind == kNumber) {
        // A number up to 31 after a month is a day, so "march 12" is not a year, while "march 97"
        // is march 1997.
        if (ValidDay(t.n[0])) {
          day = t.n[0];
          return DayRange();
        }
        return YearRule(t.n[0], &year);
      }
      // The second month must be later than the first: "march to april" passes and "april to
      // march" fails. A comma read here is simply passed, so "march , 1997" still reaches its
      // year.
      if (t.kind == kRange && !Expect(kMonth, &t)) return false;
      if (t.kind == kMonth) {
        if (t.n[0] <= month) return false;
        if (rangeTakesEnd) month = t.n[0];
      }
      // Anything else stays read.
      return YearPart();
    }
    case kNumber:
      return AfterNumber(first.n[0]);
    case kCompact: {
      uint32_t lead = first.n[0], trail = first.n[2];
      month = first.n[1];
      // The day is tried in front first, so 5jan12 is 5 january 1912, and only a leading number
      // that cannot be a day, as in 97jan5, is taken as the year.
      if (ValidDay(lead)) {
        day = lead;
        return YearRule(trail, &year);
      }
      if (!ValidDay(trail)) return false;
      day = trail;
      return YearRule(lead, &year);
    }
    default:
      return false;
  }
}

bool DateLexicon::AfterNumber(uint32_t a) {
  Token t = NextToken();
  switch (t.kind) {
    case kMonth:
      if (!ValidDay(a)) return false;
      day = a;
      month = t.n[0];
      return YearPart();
    case kNumber:
      return AfterTwoNumbers(a, t.n[0]);
    case kRange: {
      if (!Expect(kNumber, &t)) return false;
      uint32_t b = t.n[0];
      // The range must ascend; equal bounds are refused too.
      if (!ValidDay(a) || !ValidDay(b) || a >= b) return false;
      day = rangeTakesEnd ? b : a;
      if (!Expect(kMonth, &t)) return false;
      month = t.n[0];
      return YearPart();
    }
    case kSlash:
      return AfterSlash(a, t);
    default:
      // The token after the number, such as a comma, is not part of a date that is one number.
      Unread(t);
      return SingleNumber(a);
  }
}

// A year alone, or a six-digit YYMMDD number.
bool DateLexicon::SingleNumber(uint32_t a) {
  if (InYearBounds(a)) {
    year = a;
    return true;
  }
  // 970305 gives year 1997, month 3, day 5. The lower bound makes 1910 the earliest year in this
  // form.
  if (a >= 100101 && a <= 991231) {
    uint32_t m = (a / 100) % 100, d = a % 100;
    if (!ValidMonth(m) || !ValidDay(d)) return false;
    year = 1900 + a / 10000;
    month = m;
    day = d;
    return true;
  }
  return false;
}

bool DateLexicon::AfterTwoNumbers(uint32_t a, uint32_t b) {
  Token t = NextToken();
  // Two days before a month are a range without its "to": "5 7 march" is read like "5 to 7 march".
  if (t.kind == kMonth) {
    if (!ValidDay(a) || !ValidDay(b) || a >= b) return false;
    day = rangeTakesEnd ? b : a;
    month = t.n[0];
    return YearPart();
  }
  // If a third number makes no date it is given back, and the first two may still be month and
  // year, as in "3 1997".
  if (t.kind == kNumber && ResolveThree(a, b, t.n[0])) return true;
  Unread(t);
  if (ValidMonth(a) && InYearBounds(b)) {
    month = a;
    year = b;
    return true;
  }
  return false;
}

bool DateLexicon::AfterSlash(uint32_t a, const Token& slash) {
  Token t;
  if (!Expect(kNumber, &t)) {
    // Expect has given back only what followed the slash; the slash itself must go back too, so
    // that "1997 /" covers just the year.
    Unread(slash);
    return SingleNumber(a);
  }
  uint32_t b = t.n[0];
  Token second;
  if (Expect(kSlash, &second)) {
    if (Expect(kNumber, &t)) return ResolveThree(a, b, t.n[0]);
    // A second slash without a number after it is not part of the date.
    Unread(second);
  }
  // Two parts are month and day before month and year: 3/5 is march 5 without a year, and 3/97 is
  // march 1997 because 97 cannot be a day.
  if (ValidMonth(a) && ValidDay(b)) {
    month = a;
    day = b;
    return true;
  }
  if (ValidMonth(a) && YearRule(b, &year)) {
    month = a;
    return true;
  }
  return false;
}

bool DateLexicon::ResolveThree(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t y;
  // The order of the tests settles ambiguous dates: month first, then day first, then year first.
  // 3 5 97 is march 5, 25 12 97 is december 25 because 25 is no month, and 97 3 5 falls through to
  // the last form.
  if (YearRule(c, &y) && ValidMonth(a) && ValidDay(b)) {
    year = y, month = a, day = b;
    return true;
  }
  if (YearRule(c, &y) && ValidDay(a) && ValidMonth(b)) {
    year = y, month = b, day = a;
    return true;
  }
  if (YearRule(a, &y) && ValidMonth(b) && ValidDay(c)) {
    year = y, month = b, day = c;
    return true;
  }
  return false;
}

bool DateLexicon::DayRange() {
  Token t;
  if (Expect(kRange, &t)) {
    // The first day is already in `day`, and the second must be later, so "march 7 to 5" fails as
    // a whole.
    if (!Expect(kNumber, &t) || t.n[0] <= day || t.n[0] > 31) return false;
    if (rangeTakesEnd) day = t.n[0];
  }
  return YearPart();
}

// An optional year; without one the words after the date are given back.
bool DateLexicon::YearPart() {
  // Marked before the optional comma, so a comma that introduces no year is given back with the
  // words after it.
  int32_t mark = stream->MarkLookahead();
  Token t;
  Expect(kComma, &t);
  if (Expect(kNumber, &t)) {
    uint32_t y = t.n[0];
    // Stricter than YearRule: numbers up to 31 are not taken as years here, so in "march 5 12" the
    // 12 is given back.
    if (y >= 32 && y <= 99) y += 1900;
    if (InYearBounds(y)) {
      year = y;
      return true;
    }
  }
  year = 0;
  stream->RewindLookahead(mark);
  return true;
}

void DateLexicon::PrintMorpheme(std::ostream& out, uint32_t value) {
  char fill = out.fill('0');
  // Writing the value resets the stream's width to 0, so the caller's width is put back
  // afterwards, like the fill. 305 prints as 00000305.
  std::streamsize width = out.width(8);
  out << value;
  out.fill(fill);
  out.width(width);
}

int32_t DateValue(const char* text) {
  if (!text) return kNoDate;
  CategorySet language;
  // With the tag given, the empty category set is not asked for one. The last 0 makes a range give
  // its earlier bound.
  DateLexicon dates(&language, 0, 0, 0);
  StringFieldScan scan(text, 0, 0, 0, 0);
  Preprocessor stream(&scan);
  int32_t start;
  // The scan must be moved down to a sentence, level by level, before words can be read.
  if (!stream.NextDocument() || !stream.NextField(&start) || !stream.NextParagraph() || !stream.NextSentence())
    return kNoDate;
  WordRecord record = {};
  record.layer = -1;
  if (!dates.Lookup(&stream, &record)) return kNoDate;
  // Words after the date are ignored. Missing parts stay 0, so "1997" gives 19970000, which is
  // below every full date of that year.
  return static_cast<int32_t>(record.value);
}

namespace {

// The comparison of x with v under a code; false for codes outside 1 to 6.
bool Compare(int32_t x, int32_t code, int32_t v) {
  switch (code) {
    case 1: return x != v;
    case 2: return x == v;
    case 3: return x < v;
    case 4: return x > v;
    case 5: return x <= v;
    case 6: return x >= v;
    default: return false;
  }
}

}  // namespace

// Both comparisons must hold: 19970305 satisfies code 6 with 19970101 and code 5 with 19971231.
// With second code 0 the second value is not looked at, so it may be kNoDate.
bool DateSatisfies(int32_t date, int32_t firstCode, int32_t firstValue, int32_t secondCode, int32_t secondValue) {
  if (date == kNoDate || firstValue == kNoDate) return false;
  if (secondCode != 0 && (secondValue == kNoDate || !Compare(date, secondCode, secondValue))) return false;
  return Compare(date, firstCode, firstValue);
}

}  // namespace orvane
