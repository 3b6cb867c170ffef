/*
 * Compiles constraint text such as =("5"title, "3"cat) into a tree of Constraint objects, or
 * checks its form without building one. The lexer hands out one token at a time with no way back,
 * and BuildConstraint walks the tokens by recursive descent, so the order of its Expect calls is
 * the grammar. The field plan or, inside a relation, the vocabulary turns names into codes. A
 * relation's inner constraint travels as text inside a value literal and gets a BuildConstraint of
 * its own that carries the depth on. Errors are raised as ConstraintParseError with an offset into
 * the text being read.
 */
#include "constraint/bldcnstr.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "constraint/valvocab.h"
#include "corpus/locctbl.h"

namespace orvane {

namespace {

constexpr const char* kReason = "Constraint parse error: ";

struct Keyword {
  const char* text;
  int32_t code;
};

// Letters must be stored in upper case, because Next raises only the text's byte before comparing.
// The order of the rows is free, since the longest match wins.
constexpr Keyword kKeywords[] = {
    {"<=", cnstrtok::kLessEqual},
    {">=", cnstrtok::kGreaterEqual},
    {"CONTAINS", cnstrtok::kContains},
    {"CONTAINSEXACT", cnstrtok::kContainsExact},
    {"CONTAINEDBY", cnstrtok::kContainedBy},
    {"SOUNDSLIKE", cnstrtok::kSoundsLike},
    {"MAYBEEQUALS", cnstrtok::kMaybeEquals},
    {"HASTERM", cnstrtok::kHasTerm},
    {"HASTERMPART", cnstrtok::kHasTermPart},
    {"HASENTITY", cnstrtok::kHasEntity},
    {"HASENTITYPART", cnstrtok::kHasEntityPart},
    {"HASTYPE", cnstrtok::kHasType},
    {"HASRELNTYPE", cnstrtok::kHasRelnType},
    {"HASRELN", cnstrtok::kHasReln},
    {"HASROLE", cnstrtok::kHasRole},
    {"><", cnstrtok::kWithin},
    {">=<", cnstrtok::kFromBefore},
    {"><=", cnstrtok::kAfterThrough},
    {">=<=", cnstrtok::kFromThrough},
};

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The comparison code of a compare operator, or 0.
int32_t CompareCode(int32_t token) {
  // Callers read 0 as "not a comparison", so no code returned for an operator may be 0.
  switch (token) {
    case '#': return cmpcode::kNotEqual;
    case '=': return cmpcode::kEqual;
    case '<': return cmpcode::kLess;
    case '>': return cmpcode::kGreater;
    case cnstrtok::kLessEqual: return cmpcode::kLessEqual;
    case cnstrtok::kGreaterEqual: return cmpcode::kGreaterEqual;
    case cnstrtok::kContains: return cmpcode::kContains;
    case cnstrtok::kContainsExact: return cmpcode::kContainsExact;
    case cnstrtok::kContainedBy: return cmpcode::kContainedBy;
    case cnstrtok::kSoundsLike: return cmpcode::kSoundsLike;
    case cnstrtok::kMaybeEquals: return cmpcode::kMaybeEquals;
    default: return 0;
  }
}

// The lower and upper comparison codes of a range operator; false for any other token.
bool RangeCodes(int32_t token, int32_t* lower, int32_t* upper) {
  // The operator is spelt with the lower bound first: ">=<" takes the lower bound in and leaves
  // the upper one out. On false the outputs are not written.
  switch (token) {
    case cnstrtok::kWithin: *lower = cmpcode::kGreater; *upper = cmpcode::kLess; return true;
    case cnstrtok::kFromBefore: *lower = cmpcode::kGreaterEqual; *upper = cmpcode::kLess; return true;
    case cnstrtok::kAfterThrough: *lower = cmpcode::kGreater; *upper = cmpcode::kLessEqual; return true;
    case cnstrtok::kFromThrough: *lower = cmpcode::kGreaterEqual; *upper = cmpcode::kLessEqual; return true;
    default: return false;
  }
}

bool IsHas(int32_t token) {
  return token == cnstrtok::kHasTerm || token == cnstrtok::kHasEntity || token == cnstrtok::kHasType ||
         token == cnstrtok::kHasRelnType || token == cnstrtok::kHasReln || token == cnstrtok::kHasRole;
}

// The standard decimal conversion: leading blanks and a sign, digits up to the first other
// byte, 0 without digits; clamped to 32 bits rather than overflowing.
int32_t DecimalValue(const std::string& text) {
  errno = 0;
  // strtoll itself stops at the 64-bit limits, so the two tests below also catch a longer number:
  // "3000000000" gives 2147483647, and " -12abc" gives -12.
  long long n = std::strtoll(text.c_str(), nullptr, 10);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

}  // namespace

ConstraintParseError::ConstraintParseError(const char* message, int32_t offset, const std::string& text)
    : Exception(kReason, message), offset_(offset), text_(text) {}

ConstraintParseError::ConstraintParseError(const ConstraintParseError& other)
    : Exception(other), offset_(other.offset_), text_(other.text_) {}

void ConstraintParseError::Print(std::ostream& out) const {
  out << className_ << ": " << reason_ << "(at character offset" << offset_ << ")";
}

void ConstraintParseError::Report() const {
  LogConstraintParseError(text_.c_str(), reason_, className_, offset_, &location_);
}

// Skips blanks, then reads a value literal, the longest keyword or a single byte. At the end of
// the text it returns kEnd without moving, so further calls give kEnd again.
ConstraintToken ConstraintLexer::Next() {
  ConstraintToken t;
  for (;;) {
    if (pos_ >= length_) {
      t.code = cnstrtok::kEnd;
      t.offset = static_cast<int32_t>(length_);
      return t;
    }
    uint8_t c = static_cast<uint8_t>(text_[pos_]);
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') {
      ++pos_;
    } else if (c == 0x81 && pos_ + 1 < length_ && static_cast<uint8_t>(text_[pos_ + 1]) == 0x40) {
      // The pair 0x81 0x40 counts as one blank. Both bytes must lie within the text, so a lone
      // 0x81 at the end becomes a one-byte token instead.
      pos_ += 2;
    } else {
      break;
    }
  }
  t.offset = static_cast<int32_t>(pos_);
  // A value literal is a quote, a decimal byte count, one separator byte and then that many raw
  // bytes. Because the bytes are counted, a value may hold quotes, commas and parentheses without
  // escapes: "3"a,b gives a,b.
  if (text_[pos_] == '"') {
    ++pos_;
    size_t digits = 0;
    uint64_t n = 0;
    while (pos_ < length_ && text_[pos_] >= '0' && text_[pos_] <= '9') {
      // Too many digits end the token as kBad, with the offset still at the opening quote.
      if (++digits > static_cast<size_t>(kMaxLiteralDigits)) {
        t.code = cnstrtok::kBad;
        return t;
      }
      n = n * 10 + static_cast<uint64_t>(text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ < length_) ++pos_;  // the separator
    // A count that runs past the end is cut to the bytes left, so "9"abc gives abc. A literal
    // without digits counts as 0 and gives an empty value.
    size_t take = std::min<uint64_t>(n, length_ - pos_);
    t.code = cnstrtok::kValue;
    // The offset now moves from the quote to the first byte of the value, so that an error about a
    // name or value points at its text.
    t.offset = static_cast<int32_t>(pos_);
    t.value.assign(text_ + pos_, take);
    pos_ += take;
    return t;
  }
  // The longest keyword that begins here, matched without regard to the case of letters.
  size_t best = 0;
  // A keyword no longer than the best so far is passed over, and one longer than the rest of the
  // text is not compared. For ">=<=" the rows ">=", ">=<" and ">=<=" match in turn, and the last
  // is kept with length 4.
  for (const Keyword& k : kKeywords) {
    size_t n = std::strlen(k.text);
    if (n <= best || n > length_ - pos_) continue;
    size_t i = 0;
    while (i < n && Upper(static_cast<uint8_t>(text_[pos_ + i])) == static_cast<uint8_t>(k.text[i])) ++i;
    if (i == n) {
      best = n;
      t.code = k.code;
    }
  }
  if (best == 0) {
    // Without a keyword the byte is its own code, which lets the grammar test for '(' or ','. The
    // unsigned cast keeps bytes above 0x7F from turning negative.
    t.code = static_cast<uint8_t>(text_[pos_]);
    best = 1;
  }
  pos_ += best;
  return t;
}

// A null text stands for an empty one, whatever length says. The lexer is initialised from data_
// and size_, so the class must declare those two before it. depth is the nesting already used up
// by the text around this one.
BuildConstraint::BuildConstraint(const char* text, size_t length, ConstraintCorpus* corpus, FieldPlan* fieldPlan,
                                 MemoryStack* stringStack, const char* relationContext, int depth)
    : data_(text ? text : ""),
      size_(text ? length : 0),
      lexer_(data_, size_),
      corpus_(corpus),
      fieldPlan_(fieldPlan),
      stringStack_(stringStack),
      relationContext_(relationContext),
      depth_(depth) {
  // CompileOne uses the plan without testing it, so null is refused here. The corpus may be null
  // and is tested where it is dereferenced.
  if (!fieldPlan) InvalidArgumentError("fldPlan != NULL", "BuildConstraint::BuildConstraint");
}

// Callers rely on this not returning. The error gets its own copy of the text, because a nested
// text lives in a token that is gone once the raise has left CompileOne.
void BuildConstraint::Fail(const char* message, int32_t offset) {
  ORV_RAISE(ConstraintParseError, message, offset, std::string(data_, size_));
}

ConstraintToken BuildConstraint::Expect(int32_t code, const char* message) {
  ConstraintToken t = lexer_.Next();
  if (t.code != code) Fail(message, t.offset);
  return t;
}

Constraint* BuildConstraint::Compile() { return CompileOne(depth_); }

// Reads one constraint and passes its ownership to the caller. It raises rather than return null,
// so operands are used untested. Unfinished pieces sit in a unique_ptr, since a later Expect can
// raise.
Constraint* BuildConstraint::CompileOne(int depth) {
  ConstraintToken op = lexer_.Next();
  if (depth > kMaxConstraintDepth) Fail("constraint nested too deeply", op.offset);
  const int32_t code = op.code;
  if (code == '!') {
    Expect('(', "missing left paren");
    std::unique_ptr<Constraint> inner(CompileOne(depth + 1));
    // Negation adds no node: the operand itself is inverted and handed back.
    inner->InvertNegation();
    Expect(')', "missing right paren");
    return inner.release();
  }
  if (code == '&' || code == '|') {
    Expect('(', "missing left paren");
    std::unique_ptr<Constraint> first(CompileOne(depth + 1));
    Expect(',', "missing comma");
    std::unique_ptr<Constraint> second(CompileOne(depth + 1));
    Expect(')', "missing right paren");
    std::vector<Constraint*> members{first.get(), second.get()};
    // There are exactly two operands, so a longer chain has to be nested, as in &(a, &(b, c)). The
    // unique_ptrs let go only after the constructor has returned; until then a throw still frees
    // both operands.
    auto* composite = new CompositeConstraint(members, code == '|');
    first.release();
    second.release();
    return composite;
  }
  int32_t lowerCode = 0, upperCode = 0;
  const int32_t compare = CompareCode(code);
  const bool range = RangeCodes(code, &lowerCode, &upperCode);
  // Tested before the parenthesis is read, so that the offset points at the operator.
  if (!compare && !range && !IsHas(code)) Fail("unknown operation", op.offset);

  ValueVocabulary vocabulary(fieldPlan_->Vocabulary());
  Expect('(', "missing left paren");
  ConstraintToken name = Expect(cnstrtok::kValue, "field/role name expected");
  int32_t field;
  // Only the has operators accept an empty name, which gives field 0 without a lookup. Otherwise a
  // non-null relation context, even an empty string, makes the name a role of that relation.
  if (IsHas(code) && name.value.empty())
    field = 0;
  else if (!relationContext_)
    field = fieldPlan_->FieldCode(name.value.c_str());
  else
    field = vocabulary.RoleCode(relationContext_, name.value.c_str());
  if (field == kNoField) Fail("invalid field name", name.offset);

  // Of the operators that get this far, this one alone takes a single argument, so it is handled
  // before the comma is demanded.
  if (code == cnstrtok::kHasRole) {
    auto constraint = std::make_unique<RoleTermConstraint>(corpus_, field, nullptr, 1);
    Expect(')', "missing right paren");
    return constraint.release();
  }
  Expect(',', "missing comma");
  ConstraintToken value = Expect(cnstrtok::kValue, "value expected");
  std::unique_ptr<Constraint> result;
  switch (code) {
    case cnstrtok::kHasTerm:
      if (relationContext_) {
        // An empty term sets the last argument to 1, as hasrole does above; a given term sets it
        // to 0.
        result = std::make_unique<RoleTermConstraint>(corpus_, field, value.value.c_str(), value.value.empty());
      } else {
        int32_t fieldValue = 0;
        // The corpus is asked for a field value only when there is a field and a corpus. A
        // negative answer falls back to an ordinary term constraint.
        const int kept = field != 0 && corpus_ ? corpus_->FieldValueOf(field, value.value.c_str(), &fieldValue) : -1;
        if (kept >= 0)
          result = std::make_unique<FieldValueTermConstraint>(corpus_, field, kept, fieldValue);
        else {
          auto term = std::make_unique<TermConstraint>(corpus_, field, value.value.c_str());
          term->UseTermParts(value.value.c_str());
          result = std::move(term);
        }
      }
      Expect(')', "missing right paren");
      return result.release();
    case cnstrtok::kHasType:
    case cnstrtok::kHasRelnType:
      result = std::make_unique<TypeConstraint>(corpus_, field, vocabulary.TypeCode(value.value.c_str()),
                                                code == cnstrtok::kHasRelnType);
      Expect(')', "missing right paren");
      return result.release();
    case cnstrtok::kHasEntity: {
      auto entity = std::make_unique<EntityConstraint>(corpus_, field, value.value.c_str());
      Expect(',', "missing comma");
      ConstraintToken type = Expect(cnstrtok::kValue, "value expected");
      entity->SetEntityType(vocabulary.TypeCode(type.value.c_str()));
      Expect(')', "missing right paren");
      return entity.release();
    }
    case cnstrtok::kHasReln: {
      int32_t relation = vocabulary.RelationCode(value.value.c_str());
      Expect(',', "missing comma");
      ConstraintToken nestedText = Expect(cnstrtok::kValue, "value expected");
      // The context is the name the vocabulary gives for the code, not the spelling in the text. A
      // missing name becomes an empty string rather than null, so nested names are still looked up
      // as roles.
      const char* relationName = vocabulary.RelationName(relation);
      std::string context = relationName ? relationName : "";
      // An empty literal gives null here, and the relation constraint is then built with no inner
      // one. Passing depth + 1 makes the nesting limit hold across literals, not for each text
      // anew.
      std::unique_ptr<Constraint> nested(
          CompileConstraintString(nestedText.value, corpus_, fieldPlan_, stringStack_, context.c_str(), depth + 1));
      auto relationConstraint = std::make_unique<RelationConstraint>(corpus_, field, relation, nested.get());
      nested.release();
      Expect(')', "missing right paren");
      return relationConstraint.release();
    }
    default:
      break;
  }

  std::unique_ptr<FieldMatcher> matcher;
  // The has operators have all returned by now, so the operator is a comparison or a range, and
  // the field's type picks the matcher.
  switch (fieldPlan_->FieldType(field)) {
    case kTextFieldType:
      if (code == cnstrtok::kSoundsLike)
        matcher = std::make_unique<SoundsLikeMatcher>(value.value.c_str());
      else
        matcher = std::make_unique<TextMatcher>(range ? lowerCode : compare, corpus_ ? corpus_->Categories() : nullptr,
                                                value.value.c_str(), static_cast<int32_t>(value.value.size()));
      break;
    case kIntegerFieldType:
      if (!range) {
        matcher = std::make_unique<IntegerMatcher>(compare, DecimalValue(value.value));
      } else {
        Expect(',', "missing comma");
        ConstraintToken upper = Expect(cnstrtok::kValue, "value expected");
        // The range >=<("4"year, "4"1990, "4"2000) passes kGreaterEqual with 1990 and kLess with
        // 2000.
        matcher = std::make_unique<IntegerMatcher>(lowerCode, DecimalValue(value.value), upperCode,
                                                   DecimalValue(upper.value));
      }
      break;
    case kRealFieldType:
      matcher = std::make_unique<RealMatcher>(range ? lowerCode : compare, std::strtod(value.value.c_str(), nullptr));
      break;
    case kDateFieldType:
      if (!range) {
        matcher = std::make_unique<DateMatcher>(compare, value.value.c_str());
      } else {
        std::string lower = value.value;
        Expect(',', "missing comma");
        ConstraintToken upper = Expect(cnstrtok::kValue, "value expected");
        // A date range passes a flag for each bound, true when the bound itself counts: "><="
        // gives false, then true.
        matcher = std::make_unique<DateMatcher>(lowerCode == cmpcode::kGreaterEqual, lower.c_str(),
                                                upperCode == cmpcode::kLessEqual, upper.value.c_str());
      }
      break;
    default:
      Fail("unsupported field type", value.offset);
  }
  Expect(')', "missing right paren");
  auto constraint = std::make_unique<FieldConstraint>(field, matcher.get());
  matcher.release();
  return constraint.release();
}

// Uses up the lexer, so an object that has checked its text cannot compile it afterwards; that
// takes a new one.
bool BuildConstraint::CheckSyntax() {
  try {
    return CheckOne(depth_);
  } catch (const ConstraintParseError&) {
    return false;
  }
}

// Follows the grammar of CompileOne but looks up no names and builds nothing, so true says nothing
// about unknown fields. A new operator has to be added to both methods.
bool BuildConstraint::CheckOne(int depth) {
  if (depth > kMaxConstraintDepth) return false;
  const int32_t code = lexer_.Next().code;
  // Each call consumes a token, so the chains of && below must keep the order of the grammar; they
  // stop at the first mismatch.
  auto is = [this](int32_t wanted) { return lexer_.Next().code == wanted; };
  if (code == '!') return is('(') && CheckOne(depth + 1) && is(')');
  if (code == '&' || code == '|')
    return is('(') && CheckOne(depth + 1) && is(',') && CheckOne(depth + 1) && is(')');
  int32_t lower, upper;
  // The number of value literals that must follow the name.
  int values;
  if (code == cnstrtok::kHasRole)
    values = 0;
  else if (CompareCode(code) || code == cnstrtok::kHasTerm || code == cnstrtok::kHasType ||
           code == cnstrtok::kHasRelnType)
    values = 1;
  else if (RangeCodes(code, &lower, &upper) || code == cnstrtok::kHasEntity || code == cnstrtok::kHasReln)
    values = 2;
  else
    return false;
  if (!is('(') || !is(cnstrtok::kValue)) return false;
  for (int i = 0; i < values; ++i) {
    if (!is(',')) return false;
    ConstraintToken t = lexer_.Next();
    if (t.code != cnstrtok::kValue) return false;
    // The second value of hasreln is constraint text itself and is checked in turn. Empty text
    // passes, as it does when compiling.
    if (code == cnstrtok::kHasReln && i == 1 && !t.value.empty()) {
      BuildConstraint nested(t.value.data(), t.value.size(), corpus_, fieldPlan_, stringStack_, "", depth + 1);
      if (!nested.CheckOne(depth + 1)) return false;
    }
  }
  return is(')');
}

Constraint* CompileConstraintString(const std::string& text, ConstraintCorpus* corpus, FieldPlan* fieldPlan,
                                    MemoryStack* stringStack, const char* relationContext, int depth) {
  // Empty text means no constraint and gives null, not an error.
  if (text.empty()) return nullptr;
  BuildConstraint build(text.data(), text.size(), corpus, fieldPlan, stringStack, relationContext, depth);
  return build.Compile();
}

Constraint* CompileConstraintString(const char* text, ConstraintCorpus* corpus, FieldPlan* fieldPlan,
                                    MemoryStack* stringStack, const char* relationContext) {
  // The entry for a whole text: nesting is counted from 0 here, while nested literals come in
  // through the overload above.
  if (!text || !*text) return nullptr;
  return CompileConstraintString(std::string(text), corpus, fieldPlan, stringStack, relationContext, 0);
}

std::string ConstraintLiteral(const std::string& value) {
  // The count is in bytes, as the lexer reads it: abc becomes "3"abc.
  return std::string(1, '"').append(std::to_string(value.size())).append(1, '"').append(value);
}

// title and cat give hasterm("5"title, "3"cat). Both go in as counted literals, so their bytes
// need no escaping.
std::string HasTermConstraint(const std::string& field, const std::string& term) {
  return "hasterm(" + ConstraintLiteral(field) + ", " + ConstraintLiteral(term) + ")";
}

}  // namespace orvane
