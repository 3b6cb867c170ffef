/*
 * Translates a query such as title = cat AND (year > 1990) into constraint text with counted
 * literals. The query is cut into words, each word becomes a string, operator or punctuation node,
 * and the parser pushes it on a stack and reduces at once while the top matches a rule. A reduced
 * operator holds its operands and counts as a predicate, so the last node left is the root of a
 * tree that writes itself out. Nodes on the stack belong to the parser, attached ones to their
 * parent. Malformed queries raise BoolParseError.
 */
#include "constraint/boolpars.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ovkit/memory.h"

namespace orvane {

namespace {

// The first three columns are the spelling, the operator written out and the node kind. Order
// matters: the search takes the first row with a spelling, kAnd is picked by index, and the FROM
// and AFTER rows that leave out the upper bound are followed directly by the row that takes it in.
constexpr BoolKeyword kTable[] = {
    {"NOT", "!", 3, 1},
    {"!", "!", 3, 1},
    {"AND", "&", 4, 2},
    {"&&", "&", 4, 2},
    {"OR", "|", 4, 3},
    {"||", "|", 4, 3},
    {"Field=", "=", 12, 0},
    {"Field==", "=", 12, 0},
    {"Field!=", "#", 12, 0},
    {"Field<", "<", 12, 0},
    {"Field>", ">", 12, 0},
    {"Field<=", "<=", 12, 0},
    {"Field>=", ">=", 12, 0},
    {"TermInDoc", "hasterm", 11, 0},
    {"TermInField", "hasterm", 12, 0},
    {"TypeInDoc", "hastype", 11, 0},
    {"TypeInField", "hastype", 12, 0},
    {"RelnTypeInDoc", "hasrelntype", 11, 0},
    {"RelnTypeInField", "hasrelntype", 12, 0},
    {"EntityInDoc", "hasentity", 12, 0},
    {"EntityInField", "hasentity", 13, 0},
    {"FieldContains", "contains", 12, 0},
    {"FieldContainsExact", "containsexact", 12, 0},
    {"FieldContainedBy", "containedby", 12, 0},
    {"FieldSoundsLike", "soundslike", 12, 0},
    {"FromThrough", ">=<=", 13, 0},
    {"FromThru", ">=<=", 13, 0},
    {"FromBefore", ">=<", 13, 0},
    {"AfterThrough", "><=", 13, 0},
    {"AfterThru", "><=", 13, 0},
    {"Within", "><", 13, 0},
    {"=", "=", 4, 0},
    {"==", "=", 4, 0},
    {"!=", "#", 4, 0},
    {"<", "<", 4, 0},
    {">", ">", 4, 0},
    {"<=", "<=", 4, 0},
    {">=", ">=", 4, 0},
    {"dochasterm", "hasterm", 3, 0},
    {"hasterm", "hasterm", 4, 0},
    {"dochastype", "hastype", 3, 0},
    {"hastype", "hastype", 4, 0},
    {"dochasrelntype", "hasrelntype", 3, 0},
    {"hasrelntype", "hasrelntype", 4, 0},
    {"dochasentity", "hasentity", 6, 0},
    {"hasentity", "hasentity", 5, 0},
    {"oftype", "", 7, 0},
    {"dochasreln", "hasreln", 6, 0},
    {"hasreln", "hasreln", 5, 0},
    {"where", "", 8, 0},
    {"dochasrole", "hasrole", 3, 0},
    {"contains", "contains", 4, 0},
    {"containsexact", "containsexact", 4, 0},
    {"containedby", "containedby", 4, 0},
    {"soundslike", "soundslike", 4, 0},
    {"equals", "maybeequals", 4, 0},
    {"FROM", ">=<", 5, 0},
    {"FROM", ">=<=", 5, 0},
    {"AFTER", "><", 5, 0},
    {"AFTER", "><=", 5, 0},
    {"THROUGH", "", 9, 0},
    {"THRU", "", 9, 0},
    {"BEFORE", "", 10, 0},
};
constexpr int32_t kTableSize = static_cast<int32_t>(sizeof kTable / sizeof kTable[0]);
// A change in the number of rows stops the build here, a reminder to look again at kAnd and the
// paired rows.
static_assert(kTableSize == 63);

// Row 2 is "AND"; a row put in above it would shift the index.
const BoolKeyword* const kAnd = &kTable[2];

namespace kind {
// Kinds 3 to 13 are the numbers in the table's third column and must agree with it. 0 has to stay
// unused, since Parser::K returns it below the bottom of the stack.
constexpr int32_t kPredicate = 1;
constexpr int32_t kString = 2;
constexpr int32_t kPrefix = 3;
constexpr int32_t kInfix = 4;
constexpr int32_t kInfixThird = 5;
constexpr int32_t kDocThird = 6;
constexpr int32_t kOfType = 7;
constexpr int32_t kWhere = 8;
constexpr int32_t kThrough = 9;
constexpr int32_t kBefore = 10;
constexpr int32_t kFunction1 = 11;
constexpr int32_t kFunction2 = 12;
constexpr int32_t kFunction3 = 13;
constexpr int32_t kComma = 14;
constexpr int32_t kOpen = 15;
constexpr int32_t kClose = 16;
constexpr int32_t kOpenBracket = 17;
constexpr int32_t kCloseBracket = 18;
}  // namespace kind

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

bool SameWord(const std::string& word, const char* name) {
  size_t n = std::strlen(name);
  if (word.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Upper(static_cast<uint8_t>(word[i])) != Upper(static_cast<uint8_t>(name[i]))) return false;
  return true;
}

void Raise(const char* message) { ORV_RAISE(BoolParseError, message); }

class Node {
 public:
  explicit Node(int32_t k) : kind(k) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node() = default;
  virtual bool IsToken() const { return false; }
  virtual void Write(std::string& out) const = 0;

  // Decides which rules the node fits. An operator starts with its table kind and becomes
  // kPredicate once its operands are attached.
  int32_t kind;
  // The height of the tree from this node down, 1 for a leaf.
  int depth = 1;
};

// Punctuation nodes are shared statics and must not be freed, so the parser and the parent nodes
// delete through this function.
void Delete(Node* node) {
  if (node && !node->IsToken()) delete node;
}

class TokenNode : public Node {
 public:
  explicit TokenNode(int32_t k) : Node(k) {}
  bool IsToken() const override { return true; }
  void Write(std::string&) const override {}
};

// A mark holds nothing but its kind, so one object serves wherever it occurs, and the same pointer
// may lie on the stack several times.
TokenNode gComma(kind::kComma), gOpen(kind::kOpen), gClose(kind::kClose), gOpenBracket(kind::kOpenBracket),
    gCloseBracket(kind::kCloseBracket), gOfType(kind::kOfType), gWhere(kind::kWhere), gThrough(kind::kThrough),
    gBefore(kind::kBefore);

void WriteLiteral(std::string& out, const std::string& bytes) {
  out += '"';
  out += std::to_string(bytes.size());
  out += '"';
  out += bytes;
}

class StringNode : public Node {
 public:
  explicit StringNode(std::string t) : Node(kind::kString), text(std::move(t)) {}
  void Write(std::string& out) const override { WriteLiteral(out, text); }
  std::string text;
};

class PredicateNode : public Node {
 public:
  explicit PredicateNode(const BoolKeyword* e) : Node(e->kind), entry(e) {}
  ~PredicateNode() override { Delete(argument); }
  void Write(std::string& out) const override {
    out += entry->canonical;
    out += '(';
    if (argument) argument->Write(out);
    out += ") ";
  }
  const BoolKeyword* entry;
  // In the derived classes this is the second operand written, after first.
  Node* argument = nullptr;
};

class BinaryPredicateNode : public PredicateNode {
 public:
  using PredicateNode::PredicateNode;
  ~BinaryPredicateNode() override { Delete(first); }
  // Writes first, argument and then whatever WriteRest adds, so title = cat gives =("5"title,
  // "3"cat). A ternary node overrides only WriteRest.
  void Write(std::string& out) const override {
    out += entry->canonical;
    out += '(';
    if (first) first->Write(out);
    out += ", ";
    if (argument) argument->Write(out);
    WriteRest(out);
    out += ')';
  }
  virtual void WriteRest(std::string&) const {}
  Node* first = nullptr;
};

class TernaryPredicateNode : public BinaryPredicateNode {
 public:
  using BinaryPredicateNode::BinaryPredicateNode;
  ~TernaryPredicateNode() override { Delete(third); }
  void WriteRest(std::string& out) const override {
    out += ", ";
    if (third) third->Write(out);
  }
  Node* third = nullptr;
};

// A nested predicate written as one value literal of its own text.
class BracketNode : public Node {
 public:
  // SetDepth is not run on a bracket, so its depth is set here; the limit is tested when the
  // bracket becomes an operand.
  explicit BracketNode(Node* i) : Node(kind::kPredicate), inner(i) { depth = i->depth + 1; }
  ~BracketNode() override { Delete(inner); }
  void Write(std::string& out) const override {
    std::string text;
    // The inner text goes to a string of its own first, because its length stands ahead of it:
    // =("4"name, "3"bob) is written as "18"=("4"name, "3"bob).
    inner->Write(text);
    WriteLiteral(out, text);
  }
  Node* inner;
};

// Children are attached before the depth is checked, so that a raise leaves every node owned.
void SetDepth(Node* target, std::initializer_list<const Node*> nodes) {
  // Chains grow to the left, so their length counts too: a AND b has depth 2, and a further AND c
  // makes it 3. The limit thereby bounds the recursion in Write and in the destructors.
  int d = 0;
  for (const Node* n : nodes)
    if (n) d = std::max(d, n->depth);
  target->depth = d + 1;
  if (target->depth > kMaxQueryDepth) Raise("query nested too deeply");
}

bool IsValue(const Node* n) { return n && !n->IsToken() && (n->kind == kind::kPredicate || n->kind == kind::kString); }

class Parser {
 public:
  // Frees what is left when a raise ends the parse early or when Finish has returned null.
  ~Parser() {
    for (Node* n : stack_) Delete(n);
  }

  // Takes ownership of the node. Every reduction leaves fewer nodes on the stack, so the loop
  // ends.
  void Push(Node* node) {
    stack_.push_back(node);
    while (ReduceOnce()) {
    }
  }

  // The one complete predicate left, or null.
  Node* Finish() {
    // Several nodes left mean that something found no partner, such as an open parenthesis. An
    // empty stack, a lone string or a lone operator gives null instead.
    if (stack_.size() > 1) Raise("could not reduce stack");
    if (stack_.size() == 1 && stack_[0]->kind == kind::kPredicate && !stack_[0]->IsToken()) {
      Node* result = stack_[0];
      stack_.clear();
      return result;
    }
    return nullptr;
  }

 private:
  // Counts from the top, with S(1) the newest node. Below the bottom S gives null and K gives 0,
  // so the rules may look deeper than the stack is high.
  Node* S(size_t i) const { return i <= stack_.size() ? stack_[stack_.size() - i] : nullptr; }
  int32_t K(size_t i) const { return i <= stack_.size() ? stack_[stack_.size() - i]->kind : 0; }
  // Takes nodes off without freeing them, so the caller must first hold on to those it still
  // needs.
  void Drop(size_t n) { stack_.resize(stack_.size() - n); }

  // The casts in the Set methods are unchecked and rely on NodeFor building the right class for
  // each kind. The target must already be on the stack, because SetDepth can raise and the stack
  // is then what frees it.
  static void SetThree(Node* target, Node* a, Node* b, Node* c) {
    auto* t = static_cast<TernaryPredicateNode*>(target);
    t->first = a;
    t->argument = b;
    t->third = c;
    t->kind = kind::kPredicate;
    SetDepth(t, {a, b, c});
  }
  static void SetTwo(Node* target, Node* a, Node* b) {
    auto* t = static_cast<BinaryPredicateNode*>(target);
    t->first = a;
    t->argument = b;
    t->kind = kind::kPredicate;
    SetDepth(t, {a, b});
  }
  static void SetOne(Node* target, Node* a) {
    auto* t = static_cast<PredicateNode*>(target);
    t->argument = a;
    t->kind = kind::kPredicate;
    SetDepth(t, {a});
  }
  static bool IsTernary(const Node* n) { return dynamic_cast<const TernaryPredicateNode*>(n) != nullptr; }

  // Applies the first rule that fits the top of the stack and returns whether one did. Operators
  // have no precedence: a OR b AND c groups as (a OR b) AND c, because a OR b is reduced before
  // AND arrives.
  bool ReduceOnce() {
    const int32_t k1 = K(1);
    if (k1 == kind::kPredicate || k1 == kind::kString) {
      const int32_t k2 = K(2);
      // Two values side by side mean AND. In a NOT b the prefix is reduced first, and its result
      // then stands next to a and is joined to it.
      if (k2 == kind::kPredicate || k2 == kind::kString) {
        Node* s1 = S(1);
        Node* s2 = S(2);
        auto* both = new BinaryPredicateNode(kAnd);
        Drop(2);
        stack_.push_back(both);
        SetTwo(both, s2, s1);
        return true;
      }
      // A prefix operator such as NOT or dochasterm takes just the one value after it and stays in
      // its place on the stack.
      if (k2 == kind::kPrefix) {
        Node* s1 = S(1);
        Drop(1);
        SetOne(S(1), s1);
        return true;
      }
      // The left operand must be a value: an operator after "(" or another operator waits.
      if (k2 == kind::kInfix && IsValue(S(3))) {
        Node* s1 = S(1);
        Node* s2 = S(2);
        Node* s3 = S(3);
        Drop(3);
        stack_.push_back(s2);
        if (IsTernary(s2))
          SetThree(s2, s3, s1, nullptr);
        else
          SetTwo(s2, s3, s1);
        return true;
      }
      // body hasentity Paris oftype city gives hasentity("4"body, "5"Paris, "4"city). Until the
      // type arrives no rule fits the operator's kind, so it waits with its operands on the stack.
      if (k2 == kind::kOfType) {
        if (K(4) == kind::kInfixThird && IsValue(S(5)) && IsValue(S(3))) {
          Node *s1 = S(1), *s3 = S(3), *s4 = S(4), *s5 = S(5);
          Drop(5);
          stack_.push_back(s4);
          SetThree(s4, s5, s3, s1);
          return true;
        }
        // The document form has no field on its left, so the first operand is supplied here and
        // only four nodes are taken.
        if (K(4) == kind::kDocThird && IsValue(S(3))) {
          Node *s1 = S(1), *s3 = S(3), *s4 = S(4);
          Drop(4);
          stack_.push_back(s4);
          SetThree(s4, new StringNode(""), s3, s1);
          return true;
        }
        return false;
      }
      if ((k2 == kind::kThrough || k2 == kind::kBefore) && K(4) == kind::kInfixThird && IsValue(S(5)) &&
          IsValue(S(3))) {
        Node *s1 = S(1), *s3 = S(3), *s4 = S(4), *s5 = S(5);
        Drop(5);
        auto* t = static_cast<TernaryPredicateNode*>(s4);
        // year FROM 1990 starts with the row for ">=<", the first one found. THROUGH moves on to
        // the next row, ">=<=", which takes in the upper bound, while BEFORE keeps the row.
        if (k2 == kind::kThrough && t->entry + 1 < kTable + kTableSize) t->entry = t->entry + 1;
        stack_.push_back(s4);
        SetThree(s4, s5, s3, s1);
        return true;
      }
      return false;
    }
    if (k1 == kind::kClose) return ReduceClose();
    if (k1 == kind::kCloseBracket) return ReduceBracket();
    return false;
  }

  // Ends either a function's arguments or a group. Within(year, 1990, 2000) fills S(8) down to
  // S(1). Arguments must be strings, so two unquoted words in one place fail: they have already
  // been joined by AND.
  bool ReduceClose() {
    if (stack_.size() < 3) Raise("expecting a matching open paren");
    const int32_t k3 = K(3);
    if (k3 == kind::kComma) {
      if (K(2) == kind::kString && K(4) == kind::kString && K(5) == kind::kComma && K(6) == kind::kString &&
          K(7) == kind::kOpen && K(8) == kind::kFunction3) {
        Node *s2 = S(2), *s4 = S(4), *s6 = S(6), *s8 = S(8);
        // Leaves the function node on top, where it takes the arguments and becomes a predicate.
        Drop(7);
        SetThree(s8, s6, s4, s2);
        return true;
      }
      if (K(2) == kind::kString && K(4) == kind::kString && K(5) == kind::kOpen && K(6) == kind::kFunction2) {
        Node *s2 = S(2), *s4 = S(4), *s6 = S(6);
        Drop(5);
        // The entity sought in the whole document, as with "dochasentity".
        if (IsTernary(s6))
          SetThree(s6, new StringNode(""), s4, s2);
        else
          SetTwo(s6, s4, s2);
        return true;
      }
      Raise("expecting a binary/ternary predicate");
    }
    if (k3 == kind::kOpen) {
      if (K(4) == kind::kFunction1 && K(2) == kind::kString) {
        Node *s2 = S(2), *s4 = S(4);
        Drop(3);
        SetOne(s4, s2);
        return true;
      }
      // Tested before the grouping rule, which would drop the parentheses around a predicate and
      // leave the function without its arguments.
      if (K(4) == kind::kFunction2) Raise("expected 2 arguments");
      // Plain grouping drops the marks and puts the predicate back, so the next round can join it
      // to an operator on its left. A lone string in parentheses is refused.
      if (K(2) == kind::kPredicate && !S(2)->IsToken()) {
        Node* s2 = S(2);
        Drop(3);
        stack_.push_back(s2);
        return true;
      }
      Raise("unexpected nested type");
    }
    Raise("expecting a matching open paren");
    return false;
  }

  // From the bottom the nodes are field, hasreln, relation, WHERE, "[", inner value and "]"; the
  // document form lacks the field. The inner value becomes the third operand, written as a
  // literal.
  bool ReduceBracket() {
    if (!IsValue(S(2)) || K(3) != kind::kOpenBracket) Raise("expecting a matching open bracket");
    if (K(4) != kind::kWhere) Raise("expecting WHERE");
    if (K(6) == kind::kInfixThird && IsValue(S(7)) && IsValue(S(5))) {
      Node *s5 = S(5), *s6 = S(6), *s7 = S(7);
      // Built only once the rule is known to fit: the bracket owns S(2), so a raise with that node
      // still on the stack would free it twice.
      auto* bracket = new BracketNode(S(2));
      Drop(7);
      stack_.push_back(s6);
      SetThree(s6, s7, s5, bracket);
      return true;
    }
    if (K(6) == kind::kDocThird && IsValue(S(5))) {
      Node *s5 = S(5), *s6 = S(6);
      auto* bracket = new BracketNode(S(2));
      Drop(6);
      stack_.push_back(s6);
      SetThree(s6, new StringNode(""), s5, bracket);
      return true;
    }
    Raise("expecting a binary/ternary predicate");
    return false;
  }

  std::vector<Node*> stack_;
};

bool IsBlank(uint8_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// "&" and "|" may start a word, which is how "&&" and "||" are read. Marks such as "(" or "=" may
// not, and the scanner takes them singly.
bool StartsWord(uint8_t c) {
  if (c == 0 || IsBlank(c) || c == 0x80 || (c >= 0xA0 && c <= 0xE0)) return false;
  return !std::strchr("\"!(),;<=>?[]", c);
}

// Looser than StartsWord: "=", "!", "<" and ">" may stand inside a word, so that "Field>=" is read
// as one keyword. An operator therefore needs a blank before it: title=cat is one word, title =cat
// is three.
bool ContinuesWord(uint8_t c) {
  if (c == 0 || IsBlank(c) || c >= 0xFD) return false;
  return !std::strchr("\"(),;", c);
}

// Quoted text becomes a plain string whatever it holds, so "and" or "(" in quotes is neither an
// operator nor a mark.
Node* NodeFor(const std::string& text, bool quoted) {
  if (!quoted && text.size() == 1) {
    switch (text[0]) {
      case '(': return &gOpen;
      case ')': return &gClose;
      case ',': return &gComma;
      case '[': return &gOpenBracket;
      case ']': return &gCloseBracket;
      default: break;
    }
  }
  const BoolKeyword* e = quoted ? nullptr : FindBoolKeyword(text);
  if (!e) return new StringNode(text);
  const std::string canonical = e->canonical;
  switch (e->kind) {
    case kind::kPrefix:
    case kind::kFunction1:
      // These operators are written with two values but take only one from the query. SetOne fills
      // argument alone, so first has to be set here.
      if (canonical == "hasterm" || canonical == "hastype" || canonical == "hasrelntype") {
        auto* n = new BinaryPredicateNode(e);
        n->first = new StringNode("");
        return n;
      }
      return new PredicateNode(e);
    case kind::kInfix:
    case kind::kFunction2:
      // EntityInDoc takes two arguments but is written with three, so it needs the ternary node;
      // ReduceClose supplies the first operand.
      if (canonical == "hasentity" || canonical == "hasreln") return new TernaryPredicateNode(e);
      return new BinaryPredicateNode(e);
    case kind::kInfixThird:
    case kind::kDocThird:
    case kind::kFunction3: return new TernaryPredicateNode(e);
    case kind::kOfType: return &gOfType;
    case kind::kWhere: return &gWhere;
    case kind::kThrough: return &gThrough;
    case kind::kBefore: return &gBefore;
    default: return new StringNode(text);
  }
}

// The lexor's token buffer holds 256 bytes with the terminator.
constexpr size_t kMaxQuoted = 255;

}  // namespace

// Returns the static table itself, which the caller must not free. count may be null.
const BoolKeyword* BoolKeywords(int32_t* count) {
  if (count) *count = kTableSize;
  return kTable;
}

// Compares without regard to the case of ASCII letters. For "from" and "after", which have two
// rows each, the first is returned.
const BoolKeyword* FindBoolKeyword(const std::string& word) {
  for (const BoolKeyword& k : kTable)
    if (SameWord(word, k.name)) return &k;
  return nullptr;
}

// Returns 1 with the constraint text in out. A null or blank query, or a single plain word, gives
// 0 and leaves out untouched; a malformed query raises.
int EvaluateBooleanQuery(const char* query, std::string* out) {
  if (!query) return 0;
  Parser parser;
  const auto* p = reinterpret_cast<const uint8_t*>(query);
  for (;;) {
    while (*p && (IsBlank(*p) || (p[0] == 0x81 && p[1] == 0x40))) p += (*p == 0x81) ? 2 : 1;
    if (!*p) break;
    std::string text;
    bool quoted = false;
    if (*p == '"') {
      const uint8_t* q = p + 1;
      while (*q && *q != '"' && *q != '\n' && *q != '\f') ++q;
      // A string that does not end, or that overflows the token buffer, would change what is
      // asked: refused rather than cut.
      if (*q != '"') Raise("unterminated quoted string");
      if (static_cast<size_t>(q - p - 1) > kMaxQuoted) Raise("quoted string too long");
      text.assign(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(q - p - 1));
      quoted = true;
      p = q + 1;
    } else if ((p[0] == '!' || p[0] == '>' || p[0] == '<' || p[0] == '=') && p[1] == '=') {
      // Two-byte operators are taken before single bytes; otherwise "!=" would be read as NOT
      // followed by "=".
      text = std::string(reinterpret_cast<const char*>(p), 2);
      p += 2;
    } else if (StartsWord(*p)) {
      const uint8_t* q = p + 1;
      while (ContinuesWord(*q)) ++q;
      text.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
      p = q;
    } else {
      text.assign(1, static_cast<char>(*p));
      ++p;
    }
    // Only a pair of quotes with nothing between them arrives here without text, and it adds no
    // node.
    if (text.empty()) continue;
    parser.Push(NodeFor(text, quoted));
  }
  Node* result = parser.Finish();
  if (!result) return 0;
  std::string written;
  result->Write(written);
  // Finish has taken the tree away from the parser, so it is freed here.
  Delete(result);
  *out = std::move(written);
  return 1;
}

int EvaluateBooleanQuery(const char* query, TxBuffer* out) {
  std::string text;
  if (!EvaluateBooleanQuery(query, &text)) return 0;
  // The buffer is changed only after the translation has succeeded, so a return of 0 or a parse
  // error leaves its old content in place.
  out->MoveCursor(0, 1);
  out->Delete(out->Length(), nullptr);
  out->Append(text.data(), static_cast<int32_t>(text.size()));
  return 1;
}

}  // namespace orvane
