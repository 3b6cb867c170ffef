// The boolean query language: its keywords, the translation of each form into constraint text,
// left-to-right combination, its errors, and limits on what a query may ask.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "constraint/bldcnstr.h"
#include "constraint/boolpars.h"
#include "constraint/memcorpus.h"
#include "ovkit/memory.h"

namespace orvane {
namespace {

// Folds the three outcomes into one string: the translation, "none:" plus the output, or "error:"
// plus the reason. The output starts as "(untouched)" so that a query without a result also proves
// that it left the caller's string alone.
std::string Translate(const char* query) {
  std::string out = "(untouched)";
  try {
    if (!EvaluateBooleanQuery(query, &out)) return "none:" + out;
  } catch (const BoolParseError& e) {
    return std::string("error:") + e.Reason();
  }
  return out;
}

TEST(BoolKeywords, TableOrderAndSearch) {
  int32_t count = 0;
  const BoolKeyword* table = BoolKeywords(&count);
  // Must be an ASSERT, because the lines below index the table up to entry 62.
  ASSERT_EQ(count, 63);
  EXPECT_STREQ(table[0].name, "NOT");
  EXPECT_EQ(table[0].precedence, 1);
  EXPECT_STREQ(table[5].canonical, "|");
  EXPECT_EQ(table[5].precedence, 3);
  EXPECT_STREQ(table[62].name, "BEFORE");
  // The first of the two FROM and AFTER entries is the one found; THRU moves to the next.
  EXPECT_STREQ(FindBoolKeyword("from")->canonical, ">=<");
  // The lookup relies on table order: the "<=" form of FROM has to follow directly after the "<"
  // form, since THRU steps one entry forward. Sorting the table or inserting an entry between them
  // would change what ranges mean.
  EXPECT_STREQ((FindBoolKeyword("from") + 1)->canonical, ">=<=");
  EXPECT_STREQ(FindBoolKeyword("After")->canonical, "><");
  // Comparing addresses shows that every spelling reaches the same table entry, not merely an
  // equal one.
  for (const char* spelling : {"hasterm", "HasTerm", "HASTERM"}) EXPECT_EQ(FindBoolKeyword(spelling), &table[39]);
  EXPECT_EQ(FindBoolKeyword("hastermx"), nullptr);
}

// In a = x AND b = y the first comparison is reduced, AND then takes b alone, and the last = takes
// that whole conjunction as its left side. Parentheses are needed to get two comparisons joined.
// Operators made of symbols must stand apart: title=abc is a single word and, like any lone word,
// gives no result. Two adjacent words are joined with "&".
TEST(BooleanQuery, Translations) {
  struct Case {
    const char* query;
    const char* want;
  } cases[] = {
      {"((title HasTerm \"tokyo\"))", "hasterm(\"5\"title, \"5\"tokyo)"},
      {"year FROM 1990 THRU 1999", ">=<=(\"4\"year, \"4\"1990, \"4\"1999)"},
      {"year FROM 1990 BEFORE 1999", ">=<(\"4\"year, \"4\"1990, \"4\"1999)"},
      {"year AFTER 1990 THRU 1999", "><=(\"4\"year, \"4\"1990, \"4\"1999)"},
      {"(title contains tokyo) AND TermInDoc(smith)",
       "&(contains(\"5\"title, \"5\"tokyo), hasterm(\"0\", \"5\"smith))"},
      // No precedence: left to right as each right operand arrives.
      {"a = x AND b = y", "=(&(=(\"1\"a, \"1\"x), \"1\"b), \"1\"y)"},
      {"(a = x) AND (b = y)", "&(=(\"1\"a, \"1\"x), =(\"1\"b, \"1\"y))"},
      {"a = x OR b = y AND c = z", "=(&(=(|(=(\"1\"a, \"1\"x), \"1\"b), \"1\"y), \"1\"c), \"1\"z)"},
      {"x y", "&(\"1\"x, \"1\"y)"},
      {"NOT dochasterm smith", "!(hasterm(\"0\", \"5\"smith)) "},
      {"! (title hasterm tokyo)", "!(hasterm(\"5\"title, \"5\"tokyo)) "},
      {"title=abc", "none:(untouched)"},
      {"title == abc", "=(\"5\"title, \"3\"abc)"},
      {"title != abc", "#(\"5\"title, \"3\"abc)"},
      {"title Field<=(a, b)", "&(\"5\"title, <=(\"1\"a, \"1\"b))"},
      {"TermInField(title, tokyo)", "hasterm(\"5\"title, \"5\"tokyo)"},
      {"EntityInDoc(smith, person)", "hasentity(\"0\", \"5\"smith, \"6\"person)"},
      {"EntityInField(body, smith, person)", "hasentity(\"4\"body, \"5\"smith, \"6\"person)"},
      {"Within(year, 1990, 1999)", "><(\"4\"year, \"4\"1990, \"4\"1999)"},
      {"body hasentity smith oftype person", "hasentity(\"4\"body, \"5\"smith, \"6\"person)"},
      {"dochasentity smith oftype person", "hasentity(\"0\", \"5\"smith, \"6\"person)"},
      {"body hasreln purchase where [ buyer hasterm smith ]",
       "hasreln(\"4\"body, \"8\"purchase, \"27\"hasterm(\"5\"buyer, \"5\"smith))"},
      {"dochasreln purchase where [ dochasrole buyer ]",
       "hasreln(\"0\", \"8\"purchase, \"18\"hasrole(\"5\"buyer) )"},
      {"name equals smith", "maybeequals(\"4\"name, \"5\"smith)"},
      {"title contains \"new york\"", "contains(\"5\"title, \"8\"new york)"},
      {"title contains \"\" york", "contains(\"5\"title, \"4\"york)"},
      {"title hasterm \x95\x5C\x8E\x9A", "hasterm(\"5\"title, \"4\"\x95\x5C\x8E\x9A)"},
      {"\x81\x40title\x81\x40 hasterm a<b", "hasterm(\"7\"title\x81\x40, \"3\"a<b)"},
      {"", "none:(untouched)"},
      {" \t\r\n", "none:(untouched)"},
      {"smith", "none:(untouched)"},
      {"AND", "none:(untouched)"},
  };
  // The comparison is exact, including the space that "!" and hasrole leave after their closing
  // parenthesis. That space counts in nested literals: hasrole("5"buyer) is 17 bytes, but its
  // prefix says 18.
  for (const Case& c : cases) EXPECT_EQ(Translate(c.query), c.want) << c.query;
}

TEST(BooleanQuery, Errors) {
  struct Case {
    const char* query;
    const char* want;
  } cases[] = {
      {")", "expecting a matching open paren"},
      {"a b )", "expecting a matching open paren"},
      {"TermInField(title)", "expected 2 arguments"},
      {"TermInField(title smith)", "expected 2 arguments"},
      {"foo(a, b)", "expecting a binary/ternary predicate"},
      {"(a)", "unexpected nested type"},
      {"( = b )", "expecting a matching open paren"},
      {"a ]", "expecting a matching open bracket"},
      {"body hasreln r [ x hasterm y ]", "expecting WHERE"},
      {"a = (", "could not reduce stack"},
      {"title contains \"open", "unterminated quoted string"},
      {"title contains \"two\nlines\"", "unterminated quoted string"},
  };
  // Only the reason is compared, so these cases hold no matter where in the query the error was
  // noticed.
  for (const Case& c : cases) EXPECT_EQ(Translate(c.query), std::string("error:") + c.want) << c.query;
  // The limit on a quoted string is 255 bytes between the quotes: 255 pass and 256 are refused.
  std::string longest = "a hasterm \"" + std::string(255, 'x') + "\"";
  EXPECT_EQ(Translate(longest.c_str()).substr(0, 7), "hasterm");
  std::string tooLong = "a hasterm \"" + std::string(256, 'x') + "\"";
  EXPECT_EQ(Translate(tooLong.c_str()), "error:quoted string too long");
  // The call after an error starts from an empty stack.
  EXPECT_EQ(Translate("x = y"), "=(\"1\"x, \"1\"y)");
}

// Each NOT would put another "!(" around the output, so a long chain is refused. Redundant
// parentheses add nothing to the result, and 20000 pairs still reduce to the one comparison
// inside.
TEST(BooleanQuery, DeepQueriesAreRefused) {
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "NOT ";
  deep += "smith";
  EXPECT_EQ(Translate(deep.c_str()), "error:query nested too deeply");
  std::string parens = std::string(20000, '(') + "a = b" + std::string(20000, ')');
  EXPECT_EQ(Translate(parens.c_str()), "=(\"1\"a, \"1\"b)");
}

TEST(BooleanQuery, WritesIntoATextBuffer) {
  TxBuffer buffer(64, SystemAllocator::Instance());
  buffer.Append("old text");
  // A return of 0 leaves the buffer as it was, while a return of 1 replaces the old content
  // instead of appending to it.
  EXPECT_EQ(EvaluateBooleanQuery("   ", &buffer), 0);
  EXPECT_STREQ(buffer.CString(), "old text");
  EXPECT_EQ(EvaluateBooleanQuery("a = b", &buffer), 1);
  EXPECT_STREQ(buffer.CString(), "=(\"1\"a, \"1\"b)");
}

// A value with a double quote changes a quoted query's structure; the literal form keeps it.
TEST(BooleanQuery, ProgramBuiltConstraintsUseLiterals) {
  MemoryCorpus corpus;
  BuildSampleCorpus(&corpus);
  std::string viaQuery;
  ASSERT_EQ(EvaluateBooleanQuery("((title HasTerm \"tokyo\"))", &viaQuery), 1);
  // For a plain word both ways give the same text, so a program can switch from queries to
  // literals without changing the constraint.
  EXPECT_EQ(viaQuery, HasTermConstraint("title", "tokyo"));

  const std::string term = "to\"ky)o";
  std::string broken;
  // The quote inside the term closes the quoted string after "to", which leaves the rest to be
  // read as query syntax.
  const std::string query = "((title HasTerm \"" + term + "\"))";
  EXPECT_THROW(EvaluateBooleanQuery(query.c_str(), &broken), BoolParseError);
  // The literal carries the length 7, so the quote and the parenthesis in the term are plain bytes
  // to the compiler. An unknown term is not an error, which is why HasTerm() is false below.
  std::unique_ptr<Constraint> c(
      CompileConstraintString(HasTermConstraint("title", term), &corpus, &corpus, nullptr, nullptr));
  auto* t = dynamic_cast<TermConstraint*>(c.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Field(), kSampleTitle);
  EXPECT_FALSE(t->HasTerm()) << "the whole text was looked up as one term";
}

}  // namespace
}  // namespace orvane
