// The constraint language's compiler: what each operator builds, the errors and their offsets,
// the limits on nesting and literal lengths, and literals that carry any bytes.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "constraint/bldcnstr.h"
#include "constraint/memcorpus.h"
#include "../../ovkit/tests/recording_logger.h"

namespace orvane {
namespace {

class Compiler : public ::testing::Test {
 protected:
  // gtest builds a new fixture for every test, so names that one test defines in the corpus are
  // not seen by another.
  void SetUp() override { BuildSampleCorpus(&corpus_); }

  std::unique_ptr<Constraint> Compile(const std::string& text) {
    return std::unique_ptr<Constraint>(CompileConstraintString(text, &corpus_, &corpus_, nullptr, nullptr));
  }
  // The error's message and offset, or "compiled".
  std::string ErrorOf(const std::string& text) {
    // "compiled" means only that nothing was thrown; text that yields a null constraint, such as
    // "", would give it too.
    try {
      Compile(text);
      return "compiled";
    } catch (const ConstraintParseError& e) {
      return std::string(e.Message()) + "@" + std::to_string(e.Offset());
    }
  }

  MemoryCorpus corpus_;
};

TEST_F(Compiler, BuildsTheObjectsOfEachOperator) {
  // The kind of field picks the matcher class: title gives a TextMatcher, year an IntegerMatcher,
  // date a DateMatcher and price a RealMatcher. soundslike is the exception, since there the
  // operator itself decides.
  auto c = Compile("=(\"5\"title, \"3\"abc)");
  auto* field = dynamic_cast<FieldConstraint*>(c.get());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Field(), kSampleTitle);
  auto* text = dynamic_cast<TextMatcher*>(field->Matcher());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->FirstCode(), cmpcode::kEqual);
  EXPECT_EQ(text->Value(), "abc");

  // Assigning to c destroys the previous constraint, so field and text above dangle from here on;
  // each block takes new pointers from the new tree.
  c = Compile("hasterm(\"\", \"5\"tokyo)");
  auto* term = dynamic_cast<TermConstraint*>(c.get());
  ASSERT_NE(term, nullptr);
  EXPECT_EQ(term->Field(), 0);
  EXPECT_TRUE(term->HasTerm());
  // Operator names match in any letter case. A term the corpus lacks is no error either: the
  // constraint is built with HasTerm() false.
  c = Compile("HasTerm(\"4\"body, \"4\"nope)");
  EXPECT_FALSE(dynamic_cast<TermConstraint*>(c.get())->HasTerm());

  // A two-bound operator is split into two comparison codes, one for each value: ">=" goes with
  // 1990 and "<=" with 1999.
  c = Compile(">=<=(\"4\"year, \"4\"1990, \"4\"1999)");
  auto* range = dynamic_cast<IntegerMatcher*>(dynamic_cast<FieldConstraint*>(c.get())->Matcher());
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->FirstCode(), cmpcode::kGreaterEqual);
  EXPECT_EQ(range->FirstValue(), 1990);
  EXPECT_EQ(range->SecondCode(), cmpcode::kLessEqual);
  EXPECT_EQ(range->SecondValue(), 1999);

  // The literal is ten bytes long, spaces included. Dates are held as year * 10000 + month * 100 +
  // day, so 1 / 1 / 97 becomes 19970101 and plain integer order is date order.
  c = Compile("><(\"4\"date, \"10\"1 / 1 / 97, \"10\"1 / 1 / 98)");
  auto* dates = dynamic_cast<DateMatcher*>(dynamic_cast<FieldConstraint*>(c.get())->Matcher());
  ASSERT_NE(dates, nullptr);
  EXPECT_EQ(dates->FirstCode(), cmpcode::kGreater);
  EXPECT_EQ(dates->FirstValue(), 19970101);
  EXPECT_EQ(dates->SecondCode(), cmpcode::kLess);

  c = Compile("soundslike(\"4\"body, \"5\"smith)");
  EXPECT_NE(dynamic_cast<SoundsLikeMatcher*>(dynamic_cast<FieldConstraint*>(c.get())->Matcher()), nullptr);
  c = Compile("<(\"5\"price, \"3\"2.5)");
  EXPECT_NE(dynamic_cast<RealMatcher*>(dynamic_cast<FieldConstraint*>(c.get())->Matcher()), nullptr);

  c = Compile("|(hastype(\"\", \"5\"place), !(hasentity(\"5\"title, \"5\"tokyo, \"5\"place)))");
  auto* composite = dynamic_cast<CompositeConstraint*>(c.get());
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->IsOr(), 1);
  EXPECT_NE(dynamic_cast<TypeConstraint*>(composite->Members()[0]), nullptr);
  // The member under "!" is the EntityConstraint itself with its flag set, not a wrapper around
  // it, so the cast reaches it directly.
  auto* entity = dynamic_cast<EntityConstraint*>(composite->Members()[1]);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->Negated(), 1);
  EXPECT_EQ(entity->EntityType(), corpus_.CodeOf("place"));
}

// "!" flips the flag of the constraint it encloses and returns that same object. Two of them
// therefore cancel out: 0 becomes 1, then 0 again.
TEST_F(Compiler, NegationInvertsTheInnerFlag) {
  auto once = Compile("!(hasterm(\"\", \"5\"tokyo))");
  EXPECT_NE(dynamic_cast<TermConstraint*>(once.get()), nullptr) << "no node of its own";
  EXPECT_EQ(once->Negated(), 1);
  EXPECT_EQ(Compile("!(!(hasterm(\"\", \"5\"tokyo)))")->Negated(), 0);
}

// Inside hasreln the field position of a nested hasterm names a role, which is resolved together
// with the relation: "buyer" under "purchase" is found as "purchase@buyer". The result is a
// RoleTermConstraint where the same operator outside would build a TermConstraint.
TEST_F(Compiler, RelationsCompileTheirNestedTextOverRoles) {
  int32_t purchase = corpus_.Define("purchase", 0x300, 0, 0);
  corpus_.SetText(purchase, "purchase", 0);
  int32_t buyer = corpus_.Define("purchase@buyer", 0x300, 0, 0);
  std::string nested = "hasterm(\"5\"buyer, \"5\"smith)";
  auto c = Compile("hasreln(\"4\"body, \"8\"purchase, " + ConstraintLiteral(nested) + ")");
  auto* relation = dynamic_cast<RelationConstraint*>(c.get());
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->Relation(), purchase);
  auto* role = dynamic_cast<RoleTermConstraint*>(relation->Nested());
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->Field(), buyer);
  EXPECT_EQ(role->AnyValue(), 0);
  // An empty role name stands for any role value and needs no enclosing relation to compile.
  auto any = Compile("hasrole(\"\")");
  EXPECT_EQ(dynamic_cast<RoleTermConstraint*>(any.get())->AnyValue(), 1);
  // No "purchase@seller" is defined, so the role is rejected. The offset counts from the start of
  // the nested text, not the outer one: "hasterm(" takes 8 bytes and the length prefix 3, which
  // puts seller at 11.
  EXPECT_EQ(ErrorOf("hasreln(\"4\"body, \"8\"purchase, " + ConstraintLiteral("hasterm(\"6\"seller, \"1\"x)") + ")"),
            "invalid field name@11");
}

// An offset is where the unexpected token begins after white space is skipped. For a well-formed
// literal that is the first byte of its text, past the length prefix: in =("5"title "1"x) the x is
// at 14, though its opening quote is at 11. The two >=<= cases show that text and real fields
// accept one value only, so the comma after the first value, at 19, is where the right paren was
// expected.
TEST_F(Compiler, ErrorsAndTheirOffsets) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"=(\"7\"nowhere, \"1\"x)", "invalid field name@5"},
      {">=<=(\"5\"title, \"1\"a, \"1\"b)", "missing right paren@19"},
      {">=<=(\"5\"price, \"1\"1, \"1\"2)", "missing right paren@19"},
      {"   \t", "unknown operation@4"},
      {"HASTERMPART(\"\", \"1\"x)", "unknown operation@0"},
      {"?(\"\", \"1\"x)", "unknown operation@0"},
      {"!hasterm(\"\", \"1\"x)", "missing left paren@1"},
      {"&(hasterm(\"\", \"1\"x) hasterm(\"\", \"1\"y))", "missing comma@20"},
      {"=(title, \"1\"x)", "field/role name expected@2"},
      {"=(\"5\"title \"1\"x)", "missing comma@14"},
      {"=(\"5\"title, abc)", "value expected@12"},
      {"=(\"5\"title, \"1\"x", "missing right paren@16"},
      // A length beyond the text takes the rest; then the end of input is what comes next.
      {"=(\"5\"title, \"99\"abc)", "missing right paren@20"},
      {"&(", "unknown operation@2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.want) << c.text;
  // Empty and null text give a null constraint without an error, unlike text of white space alone,
  // which fails at its end.
  EXPECT_EQ(Compile(""), nullptr);
  EXPECT_EQ(CompileConstraintString(static_cast<const char*>(nullptr), &corpus_, &corpus_, nullptr, nullptr), nullptr);
  // The third argument is required even for a constraint that names no field, term or role.
  EXPECT_THROW(CompileConstraintString("hasrole(\"\")", &corpus_, nullptr, nullptr, nullptr), InvalidArgument);
  EXPECT_EQ(ErrorOf("hasterm(\"\", \"1\"x) trailing text is ignored"), "compiled");
}

// Unbounded recursion would exhaust the stack, so depth must end in an ordinary parse error. The
// test fixes no exact limit: 100 levels compile and 10000 do not.
TEST_F(Compiler, WhatIsTooDeepOrTooLongIsAParseError) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "!(";
  deep += "hasterm(\"\", \"1\"x)";
  // rfind with position 0 is a starts-with test; the offset after the '@' is left open.
  EXPECT_EQ(ErrorOf(deep).rfind("constraint nested too deeply@", 0), 0u) << ErrorOf(deep);
  std::string fine;
  for (int i = 0; i < 100; ++i) fine += "!(";
  fine += "hasterm(\"\", \"1\"x)" + std::string(100, ')');
  EXPECT_EQ(ErrorOf(fine), "compiled");

  // The twenty-digit length is beyond a signed 64-bit integer. Such a literal is rejected as a
  // whole, with the offset at its opening quote rather than at its text.
  EXPECT_EQ(ErrorOf("=(\"5\"title, \"12345678901234567890\"x)"), "value expected@12");
  EXPECT_EQ(ErrorOf("=(\"12345678901234567890\"title, \"1\"x)"), "field/role name expected@2");

  // A relation nested in its own nested text, over and over.
  std::string reln = "hasterm(\"\", \"1\"x)";
  // Each round wraps the text so far as the nested literal of a new hasreln, so the depth has to
  // carry over into the compilation of nested text. A count restarted for each text would never
  // see more than one level.
  for (int i = 0; i < 1100; ++i) reln = "hasreln(\"\", \"1\"r, " + ConstraintLiteral(reln) + ")";
  EXPECT_EQ(ErrorOf(reln).rfind("constraint nested too deeply@", 0), 0u);
}

TEST_F(Compiler, LiteralsCarryAnyBytes) {
  // A quote, a closing parenthesis, a backslash and a double-byte character whose trail byte
  // is a backslash.
  const std::string value = "a\"b)c\\d\x95\x5C, e";
  // The length prefix alone says where a value ends, so quotes, parentheses and backslashes need
  // no escaping and must come back byte for byte.
  auto c = Compile("contains(" + ConstraintLiteral("title") + ", " + ConstraintLiteral(value) + ")");
  auto* text = dynamic_cast<TextMatcher*>(dynamic_cast<FieldConstraint*>(c.get())->Matcher());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Value(), value);
  EXPECT_EQ(text->FirstCode(), cmpcode::kContains);

  const std::string big(1000, 'q');
  c = Compile("=(\"5\"title, " + ConstraintLiteral(big) + ")");
  EXPECT_EQ(dynamic_cast<TextMatcher*>(dynamic_cast<FieldConstraint*>(c.get())->Matcher())->Value(), big);
  // No digits: the empty value; the ideographic space separates tokens.
  c = Compile("\x81\x40=(\"5\"title,\x81\x40\"\")");
  EXPECT_EQ(dynamic_cast<TextMatcher*>(dynamic_cast<FieldConstraint*>(c.get())->Matcher())->Value(), "");
  EXPECT_EQ(HasTermConstraint("title", "say \"hi\""), "hasterm(\"5\"title, \"8\"say \"hi\")");
}

// CheckSyntax looks at the form only. The unknown field nowhere passes, and so do two bounds
// whatever type the field has, while the number of arguments still counts: hasentity needs three.
// The nested text of hasreln is checked as well, so "bad" fails the whole constraint although an
// empty nested text is accepted.
TEST_F(Compiler, SyntaxCheck) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"hasterm(\"7\"nowhere, \"1\"x)", true},
      {"&(hasrole(\"\"), ><(\"1\"f, \"1\"a, \"1\"b))", true},
      {"hasreln(\"\", \"1\"r, \"\")", true},
      {"hasreln(\"\", \"1\"r, \"3\"bad)", false},
      {"hasentity(\"\", \"1\"x)", false},
      {"=(\"1\"f, \"1\"a, \"1\"b)", false},
      {"hastermpart(\"\", \"1\"x)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The length is passed separately, so the builder gets exactly the bytes of the literal
    // without its terminator.
    BuildConstraint build(c.text, std::string(c.text).size(), &corpus_, &corpus_, nullptr, nullptr);
    EXPECT_EQ(build.CheckSyntax(), c.ok) << c.text;
  }
}

TEST_F(Compiler, AnErrorIsLoggedOnceWithTheConstraint) {
  testing::RecordingLogger logger;
  const std::string text = "=(\"5\"title \"1\"x)";
  // The logger must exist before this call, since the message is recorded while the error is
  // raised. One message is expected for one failure, even though the exception also reaches the
  // caller.
  EXPECT_THROW(Compile(text), ConstraintParseError);
  ASSERT_EQ(logger.messages.size(), 1u);
  EXPECT_EQ(logger.messages[0].number, 4005u);
  EXPECT_EQ(logger.messages[0].text,
            "Error parsing constraint \"" + text + "\" (Constraint parse error: missing comma) at offset 14");
}

TEST(ConstraintParseError, PrintsMessageReasonAndOffset) {
  ConstraintParseError e("missing comma", 12, "x");
  std::ostringstream out;
  // Print puts no space between "offset" and the number, and the third constructor argument does
  // not appear in the output.
  e.Print(out);
  EXPECT_EQ(out.str(), "missing comma: Constraint parse error: (at character offset12)");
}

}  // namespace
}  // namespace orvane
