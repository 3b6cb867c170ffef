/*
 * Pins down how dates in running text are read and turned into numbers. Most cases are tables run
 * through Check, which wraps each text in a Lookahead, looks it up with a DateLexicon and compares
 * the answer, the value and the unread rest. Other tests look at the record's extent, the printed
 * form, and DateValue and DateSatisfies, which work on plain text and date numbers without a
 * Lookahead.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lexicon/recognisers.h"
#include "lookahead.h"

using namespace orvane;

namespace {

struct DateCase {
  const char* text;
  int found;
  // Decimal year * 10000 + month * 100 + day, with zero for a part not given: "march 5" is 305 and
  // "march 1997" is 19970300. Compared only when the lookup succeeds, so failing cases carry 0.
  uint32_t value;
  const char* rest;  // what the next reader gets
};

void Check(DateLexicon& dates, const DateCase& c) {
  Lookahead in(c.text);
  int found;
  WordRecord r = in.Lookup(dates, &found);
  EXPECT_EQ(found, c.found) << c.text;
  if (found) {
    EXPECT_EQ(r.value, c.value) << c.text;
    // The date is one word to the caller, however many words of the look-ahead it took.
    EXPECT_EQ(r.wordCount, 1) << c.text;
  }
  // Compared after a failure too: a lookup that finds no date must hand back every word it tried.
  EXPECT_EQ(in.Rest(), c.rest) << c.text;
}

}  // namespace

TEST(DateLexicon, RecognisesDatesOverSeveralWords) {
  // The 3 and 9 come back as the record's category and tag. The last argument picks the bound a
  // range yields; with 0, "5 to 7 march 1997" gives the earlier, 19970305.
  DateLexicon dates(nullptr, 3, 9, 0);
  const DateCase cases[] = {
      {"monday , march 5 , 1997", 1, 19970305, ""},
      {"march 5 1997 later", 1, 19970305, "later"},
      {"5 march 97", 1, 19970305, ""},
      {"march 1997", 1, 19970300, ""},
      {"march 5", 1, 305, ""},
      {"1997", 1, 19970000, ""},
      {"970305", 1, 19970305, ""},
      {"3 / 5 / 97", 1, 19970305, ""},  // month first wins over day first
      {"25 / 12 / 97", 1, 19971225, ""},
      {"97 / 12 / 25", 1, 19971225, ""},
      {"3 / 5", 1, 305, ""},
      {"3 / 97", 1, 19970300, ""},
      {"3 / 5 / x", 1, 305, "/ x"},
      {"1997 / x", 1, 19970000, "/ x"},
      {"1997 . x", 1, 19970000, ". x"},  // a full stop before no date word is not read over
      {"3 5 97", 1, 19970305, ""},
      {"3 1997", 1, 19970300, ""},
      {"5 to 7 march 1997", 1, 19970305, ""},
      {"march 5 to 9", 1, 305, ""},
      {"march to april 1997", 1, 19970300, ""},
      {"5jan97", 1, 19970105, ""},
      {"97jan5", 1, 19970105, ""},
      {"dec . 5", 1, 1205, ""},
      {"wed , dec 31 , 2099", 1, 20991231, ""},
      {"wed , dec 31 , 2100", 1, 1231, ", 2100"},  // 2100 is no year
      // The year after a date is optional: what follows stays unread.
      {"march 5 , 31", 1, 305, ", 31"},
      {"march 5 and", 1, 305, "and"},
  };
  for (const DateCase& c : cases) Check(dates, c);
}

TEST(DateLexicon, LeavesTheLookaheadAsItWasWhenNoDateStartsThere) {
  DateLexicon dates(nullptr, 3, 9, 0);
  // A range must rise and end on a possible day: "7 to 5 march" fails, and "march 5 to 40" is
  // refused whole, not cut back to "march 5".
  const DateCase cases[] = {
      {"march", 0, 0, "march"},
      {"17", 0, 0, "17"},
      {"7 to 5 march", 0, 0, "7 to 5 march"},
      {"april to march", 0, 0, "april to march"},
      {"march 5 to 40", 0, 0, "march 5 to 40"},
      {"tuesday march", 0, 0, "tuesday march"},
      {"march april", 0, 0, "march april"},  // months without a year or a day
      {"5jan", 0, 0, "5jan"},
      {"32jan99", 0, 0, "32jan99"},
      {"march 2200", 0, 0, "march 2200"},
      {"999999999999999999999", 0, 0, "999999999999999999999"},
      {"hello march 5", 0, 0, "hello march 5"},
      {"", 0, 0, ""},
      // Date words match only in lower case, as the scanner hands them over.
      {"March 5 1997", 0, 0, "March 5 1997"},
      {"MAR 5", 0, 0, "MAR 5"},
  };
  for (const DateCase& c : cases) Check(dates, c);
  // The calendar does not check the length of a month: the recogniser only reads words.
  Check(dates, {"february 31 1997", 1, 19970231, ""});
}

TEST(DateLexicon, TwoDigitYearsAreOfTheNineteenHundreds) {
  DateLexicon dates(nullptr, 3, 9, 0);
  // After a month, a number that can be a day is taken as one: "march 05" is 305, while 45 is too
  // large and makes "march 45" the year 1945 without a day.
  const DateCase cases[] = {
      {"3 / 5 / 05", 1, 19050305, ""},
      {"5jan05", 1, 19050105, ""},
      {"march 5 , 05", 1, 305, ", 05"},  // after a date only 32 to 99 are years
      {"march 5 , 32", 1, 19320305, ""},
      {"march 05", 1, 305, ""},
      {"march 45", 1, 19450300, ""},
  };
  for (const DateCase& c : cases) Check(dates, c);
}

TEST(DateLexicon, RangesGiveTheirLaterBoundWhenAsked) {
  DateLexicon dates(nullptr, 3, 9, 1);
  // With the last argument 1, "march 5 to 9" is 309 instead of 305. "5 7 march" shows that a range
  // also works without "to".
  const DateCase cases[] = {
      {"5 to 7 march 1997", 1, 19970307, ""},
      {"march 5 to 9", 1, 309, ""},
      {"march to april 1997", 1, 19970400, ""},
      {"5 7 march", 1, 307, ""},
  };
  for (const DateCase& c : cases) Check(dates, c);
}

TEST(DateLexicon, RecordCoversTheDateAndCarriesTheCategory) {
  DateLexicon dates(nullptr, 3, 9, 0);
  // The 200 is where the text starts, so the record's offset must be 200, not 0.
  Lookahead in("march 5 , 1997 rest", 200);
  int found;
  WordRecord r = in.Lookup(dates, &found);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(r.offset, 200u);
  // Spaces and the comma inside the date count, the space before "rest" does not: 5 + 1 + 1 + 1 +
  // 1 + 1 + 4 = 14.
  EXPECT_EQ(r.length, 14u);
  EXPECT_EQ(r.category, 3);
  EXPECT_EQ(r.tag, 9);
  // A year that is not taken is not covered.
  Lookahead partial("march 5 , 31", 0);
  r = partial.Lookup(dates, &found);
  EXPECT_EQ(r.length, 7u);
  Lookahead stop("1997 . x", 0);
  r = stop.Lookup(dates, &found);
  EXPECT_EQ(r.length, 4u);
}

TEST(DateLexicon, PrintsEightDigitsAndRestoresTheStream) {
  DateLexicon dates(nullptr, 0, 0, 0);
  std::ostringstream out;
  out.fill('*');
  dates.PrintMorpheme(out, 305);
  out << ' ';
  dates.PrintMorpheme(out, 19970305);
  // A stream's fill character outlasts each output, so a zero fill left behind by PrintMorpheme
  // would show here as "007" instead of "**7".
  out.width(3);
  out << 7;
  EXPECT_EQ(out.str(), "00000305 19970305**7");
}

TEST(DateValue, TextsAndTheRangesTheySatisfy) {
  EXPECT_EQ(DateValue("march 5 , 1997"), 19970305);
  EXPECT_EQ(DateValue("3 / 5 / 97 and more"), 19970305);
  EXPECT_EQ(DateValue("not a date"), kNoDate);
  EXPECT_EQ(DateValue(""), kNoDate);
  EXPECT_EQ(DateValue(nullptr), kNoDate);

  const int32_t d = 19970305;
  const int32_t none = DateValue("garbage");
  // With a second condition both must hold: 19970305 passes 6 with 19970101 and 5 with 19971231,
  // but fails once the first bound moves to 19970401. Cases with a single condition leave the
  // second pair at 0.
  struct Case {
    int32_t date;
    int32_t first, firstValue, second, secondValue;
    bool satisfied;
  } cases[] = {
      {d, 3, 19980101, 0, 0, true},
      {d, 4, 19980101, 0, 0, false},
      {d, 2, d, 0, 0, true},
      {d, 1, d, 0, 0, false},
      {d, 6, 19970101, 5, 19971231, true},
      {d, 6, 19970401, 5, 19971231, false},
      {d, 4, 19970101, 3, 19970305, false},
      {d, 7, d, 0, 0, false},
      // An unrecognised date is no number below every other: it satisfies nothing.
      {none, 3, 19980101, 0, 0, false},
      {none, 1, d, 0, 0, false},
      {none, 5, 19980101, 0, 0, false},
      {d, 4, none, 0, 0, false},
      {d, 1, none, 0, 0, false},
      {d, 6, 19970101, 5, none, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateSatisfies(c.date, c.first, c.firstValue, c.second, c.secondValue), c.satisfied)
        << c.date << " " << c.first << " " << c.firstValue << " " << c.second << " " << c.secondValue;
}
