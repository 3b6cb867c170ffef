// The engine: a parser into a small tree, the rewriting pass that shapes what groups capture,
// the prefix program (kept for its bounds and for tools), and a matcher over the tree whose
// backtracking is the table of choice points: every run decides afresh only what the table
// does not hold, and a failed run changes the highest-numbered point.
#include "seekstring/regexp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "win32/codepage.h"

namespace seekstring {

namespace {

constexpr int kMaxOps = 255;
constexpr int kMaxOperands = 255;
constexpr int kMaxPoints = 255;
constexpr int kMaxDepth = 128;
constexpr int kBytePatternLimit = 256;

template <class Unit>
unsigned Code(Unit u) {
  if constexpr (sizeof(Unit) == 1)
    return static_cast<unsigned char>(u);
  else
    return static_cast<unsigned>(u);
}

// The first position from p below length whose unit lies in one of the n (1 or 2) ranges,
// else length.
template <class Unit>
int ScanFor(const Unit* s, int p, int length, const unsigned* low, const unsigned* high, int n) {
  const unsigned low1 = low[n - 1], high1 = high[n - 1];
#ifdef __SSE2__
  if constexpr (sizeof(Unit) == 2) {
    const __m128i l0 = _mm_set1_epi16(short(low[0])), w0 = _mm_set1_epi16(short(high[0] - low[0])),
                  l1 = _mm_set1_epi16(short(low1)), w1 = _mm_set1_epi16(short(high1 - low1)),
                  zero = _mm_setzero_si128();
    for (; p + 8 <= length; p += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
      // In a range when the unit less its low end, saturated past its width, is 0.
      const __m128i in0 = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, l0), w0), zero);
      const __m128i in1 = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, l1), w1), zero);
      const int hit = _mm_movemask_epi8(_mm_or_si128(in0, in1));
      if (hit) return p + (__builtin_ctz(unsigned(hit)) >> 1);
    }
  }
#endif
  for (; p < length; ++p) {
    const unsigned c = Code(s[p]);
    if ((c >= low[0] && c <= high[0]) || (c >= low1 && c <= high1)) return p;
  }
  return length;
}

// The half-width kana pair: a kana unit other than the middle dot, then a sound mark.
template <class Unit>
bool PairLead(Unit u) {
  unsigned c = Code(u);
  if constexpr (sizeof(Unit) == 1)
    return c >= 0xA1 && c <= 0xDF && c != 0xA5;
  else
    return c >= 0xFF61 && c <= 0xFF9F && c != 0xFF65;
}
template <class Unit>
bool PairTrail(Unit u) {
  unsigned c = Code(u);
  if constexpr (sizeof(Unit) == 1)
    return c == 0xDE || c == 0xDF;
  else
    return c == 0xFF9E || c == 0xFF9F;
}
// A double-byte character of Shift-JIS is one character of the byte build, so that a trail byte
// (0x5C is one) is never read as an operator or matched on its own.
template <class Unit>
bool WideLead(Unit u) {
  if constexpr (sizeof(Unit) == 1) {
    unsigned c = Code(u);
    return pel::cp932::IsLeadByte(static_cast<unsigned char>(c));
  } else {
    (void)u;
    return false;
  }
}
template <class Unit>
bool IsControl(Unit u) {
  unsigned c = Code(u);
  if constexpr (sizeof(Unit) == 1)
    return c < 0x20 || c == 0x7F;
  else
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
bool IsMeta(unsigned c) { return c && c < 128 && std::strchr("$()*+.?[\\]^{|}", int(c)); }
unsigned Fold(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

enum class Kind : uint8_t { Lit, Any, LineEnd, BackRef, Class, Group };

// One character of a pattern: one unit, or the two of a kana pair (or, in the byte build, of a
// double-byte character: `wide`).
struct Char {
  unsigned u[2] = {0, 0};
  int n = 0;
  bool wide = false;
  bool operator==(const Char& o) const { return n == o.n && u[0] == o.u[0] && (n < 2 || u[1] == o.u[1]); }
};

struct Member {
  Char lo, hi;
  bool range = false;
};

struct Node;
using Seq = std::vector<Node>;

struct Node {
  Kind kind = Kind::Lit;
  Char ch;        // Lit
  int group = 0;  // Group: its number (0 for the whole pattern); BackRef: the group referred to
  bool negated = false;
  std::vector<Member> members;
  std::vector<Seq> alts;  // Group
  int altPoint = 0;       // Group with more than one alternative
  char rep = 0;           // 0, '*', '+', '?'
  int point = 0;
};

}  // namespace

template <class Unit>
struct RegExpProgram {
  Node top;  // a group of number 0
  bool anchorStart = false, anchorEnd = false;
  bool rewritten = false;
  int groups = 0;
  std::vector<uint8_t> ops;
  std::vector<uint16_t> operands;
  // The units a match can begin with, by case mode (0 exact, 1 letters folded), worked out on
  // the first search in that mode: start positions at other units are passed over without
  // running the program. `any` when every unit may begin one, or a match may be empty.
  struct FirstUnits {
    bool known = false;
    bool any = true;
    std::vector<uint64_t> bits;
    // The set as one or two ranges of units when it is so (a literal's first letter, both
    // cases of it, a class of digits or capitals): then found by a scan of several units at a
    // time. 0 when it is not.
    int ranges = 0;
    unsigned low[2] = {0, 0}, high[2] = {0, 0};
    bool Has(unsigned u) const { return (bits[u >> 6] >> (u & 63)) & 1; }
  };
  FirstUnits first[2];
};

namespace {

// ---- parsing

template <class Unit>
class Parser {
 public:
  Parser(const Unit* p, int len) : p_(p), len_(len) {}

  RegExpError Run(RegExpProgram<Unit>& prog, int& errorPos) {
    int pos = 0;
    if (len_ > 0 && p_[0] == '^') {
      prog.anchorStart = true;
      pos = 1;
      // A leading "^" under repeats: "*" or "?" drops the anchor, "+" keeps it.
      char rep = 0;
      while (pos < len_ && IsRepeat(p_[pos])) {
        rep = rep ? Combine(rep, char(p_[pos])) : char(p_[pos]);
        ++points_;
        ++pos;
      }
      if (rep == '*' || rep == '?') prog.anchorStart = false;
    }
    if (len_ > 0 && p_[len_ - 1] == '$' && !(len_ >= 2 && p_[len_ - 2] == '\\' && !EscapedBackslash(len_ - 2)) &&
        len_ - 1 >= pos)
      endAnchorAt_ = len_ - 1;
    pos_ = pos;
    prog.top.kind = Kind::Group;
    prog.top.group = 0;
    if (!ParseAlts(prog.top, 0)) {
      errorPos = errorPos_;
      return error_;
    }
    if (pos_ < len_) {  // a ")" without its "("
      errorPos = pos_;
      return REGEXP_ERR_PAREN;
    }
    prog.anchorEnd = endAnchorAt_ >= 0;
    prog.groups = groups_;
    return REGEXP_OK;
  }

  static bool IsRepeat(Unit c) { return c == '*' || c == '+' || c == '?'; }

  // A repeat directly over another repeat.
  static char Combine(char inner, char outer) {
    if (outer == '*') return '*';
    if (outer == '+') return inner == '+' ? '+' : '*';
    return inner == '?' ? '?' : '*';  // "?" over "*" or "+": "*"
  }

 private:
  // Whether the backslash at i is itself escaped (an odd run of backslashes before it).
  bool EscapedBackslash(int i) const {
    int n = 0;
    while (i - 1 - n >= 0 && p_[i - 1 - n] == '\\') ++n;
    return n % 2 == 1;
  }

  bool Fail(RegExpError e, int pos) {
    error_ = e;
    errorPos_ = pos;
    return false;
  }

  // A "|" that is a literal: first, right after a leading "^", last, or before a final "$".
  bool LiteralBar(int i) const {
    return i == 0 || (i == 1 && p_[0] == '^') || i == len_ - 1 || (i == len_ - 2 && p_[len_ - 1] == '$');
  }

  Char ReadChar(int& i) const {
    Char c;
    c.u[0] = Code(p_[i]);
    c.n = 1;
    if (WideLead(p_[i]) && i + 1 < len_) {
      c.u[1] = Code(p_[i + 1]);
      c.n = 2;
      c.wide = true;
      i += 2;
    } else if (PairLead(p_[i]) && i + 1 < len_ && PairTrail(p_[i + 1])) {
      c.u[1] = Code(p_[i + 1]);
      c.n = 2;
      i += 2;
    } else {
      ++i;
    }
    return c;
  }

  static Node Literal(unsigned u) {
    Node n;
    n.kind = Kind::Lit;
    n.ch.u[0] = u;
    n.ch.n = 1;
    return n;
  }

  bool ParseAlts(Node& group, int depth) {
    if (depth > kMaxDepth) return Fail(REGEXP_ERR_PROGRAM, pos_ - 1);
    group.alts.emplace_back();
    int groupStart = pos_;
    while (true) {
      if (!ParseSeq(group.alts.back(), depth)) return false;
      if (pos_ >= len_ || p_[pos_] == ')') return true;
      // A separating "|".
      if (pos_ == groupStart && depth > 0) return Fail(REGEXP_ERR_OPEN_BAR, pos_ - 1);
      if (pos_ > 0 && p_[pos_ - 1] == '|' && lastBarAt_ == pos_ - 1) return Fail(REGEXP_ERR_DOUBLE_BAR, pos_ - 1);
      int number = ++points_;
      if (!group.altPoint) group.altPoint = number;
      lastBarAt_ = pos_;
      ++pos_;
      group.alts.emplace_back();
    }
  }

  bool ParseSeq(Seq& seq, int depth) {
    while (pos_ < len_) {
      Unit c = p_[pos_];
      if (c == ')') return true;  // the caller closes the group, or reports an extra ")"
      if (c == '|' && !LiteralBar(pos_)) return true;
      if (IsRepeat(c)) {
        if (seq.empty()) return Fail(REGEXP_ERR_REPEAT, pos_ - 1);
        Node& last = seq.back();
        ++points_;
        if (last.rep) {
          last.rep = Combine(last.rep, char(c));
          last.point = points_;
        } else {
          last.rep = char(c);
          last.point = points_;
        }
        ++pos_;
        continue;
      }
      if (pos_ == endAnchorAt_) {
        ++pos_;
        continue;
      }
      switch (Code(c)) {
        case '.': {
          Node n;
          n.kind = Kind::Any;
          seq.push_back(n);
          ++pos_;
          break;
        }
        case '[':
          if (!ParseClass(seq)) return false;
          break;
        case '(': {
          Node n;
          n.kind = Kind::Group;
          n.group = ++groups_;
          ++pos_;
          if (!ParseAlts(n, depth + 1)) return false;
          if (pos_ >= len_ || p_[pos_] != ')') return Fail(REGEXP_ERR_PAREN, len_ - 1);
          ++pos_;
          seq.push_back(std::move(n));
          break;
        }
        case '\\':
          ParseEscape(seq);
          break;
        default: {
          Node n;
          n.kind = Kind::Lit;
          n.ch = ReadChar(pos_);
          seq.push_back(n);
          break;
        }
      }
    }
    return true;
  }

  void ParseEscape(Seq& seq) {
    if (pos_ + 1 >= len_) {  // a final backslash stands for itself
      seq.push_back(Literal('\\'));
      ++pos_;
      return;
    }
    unsigned e = Code(p_[pos_ + 1]);
    if (IsMeta(e)) {
      seq.push_back(Literal(e));
      pos_ += 2;
    } else if (e >= '1' && e <= '9') {
      Node n;
      n.kind = Kind::BackRef;
      n.group = int(e - '0');
      seq.push_back(n);
      pos_ += 2;
    } else if (e == 'f' || e == 'r' || e == 't') {
      seq.push_back(Literal(e == 'f' ? 12 : e == 'r' ? 13 : 9));
      pos_ += 2;
    } else if (e == 'n') {
      Node n;
      n.kind = Kind::LineEnd;
      seq.push_back(n);
      pos_ += 2;
    } else {  // the backslash and the character, both literal
      seq.push_back(Literal('\\'));
      ++pos_;
      Node n;
      n.kind = Kind::Lit;
      n.ch = ReadChar(pos_);
      seq.push_back(n);
    }
  }

  Char ClassChar(int& i) const {
    if (p_[i] == '\\' && i + 1 < len_) {
      unsigned e = Code(p_[i + 1]);
      unsigned v = e == '\\' ? '\\' : e == 'f' ? 12 : e == 'n' ? 10 : e == 'r' ? 13 : e == 't' ? 9 : 0;
      if (v) {
        i += 2;
        Char c;
        c.u[0] = v;
        c.n = 1;
        return c;
      }
      Char c;  // any other backslash is a member itself
      c.u[0] = '\\';
      c.n = 1;
      ++i;
      return c;
    }
    return ReadChar(i);
  }

  static void AddSingle(Node& n, const Char& c) {
    if (c.wide) {
      Member m;
      m.lo = c;
      n.members.push_back(m);
      return;
    }
    // A kana pair standing alone gives a member for each unit.
    for (int k = 0; k < c.n; ++k) {
      Member m;
      m.lo.u[0] = c.u[k];
      m.lo.n = 1;
      n.members.push_back(m);
    }
  }

  bool ParseClass(Seq& seq) {
    Node n;
    n.kind = Kind::Class;
    int i = pos_ + 1;
    if (i < len_ && p_[i] == '^') {
      n.negated = true;
      ++i;
    }
    // The member read last, while it may still become a range's low bound.
    Char pending;
    bool havePending = false;
    auto flush = [&] {
      if (havePending) AddSingle(n, pending);
      havePending = false;
    };
    if (i < len_ && (p_[i] == ']' || p_[i] == '-')) {
      pending.u[0] = Code(p_[i]);
      pending.n = 1;
      havePending = true;
      ++i;
    }
    while (true) {
      if (i >= len_) return Fail(REGEXP_ERR_CLASS, len_ - 1);
      if (p_[i] == ']') break;
      if (p_[i] == '-') {
        if (i + 1 < len_ && p_[i + 1] == ']') {  // a member before the "]"
          flush();
          pending.u[0] = '-';
          pending.n = 1;
          havePending = true;
          ++i;
          continue;
        }
        if (i + 1 < len_ && p_[i + 1] == '-') return Fail(REGEXP_ERR_HYPHENS, i);
        if (i + 1 >= len_) return Fail(REGEXP_ERR_CLASS, len_ - 1);
        ++i;
        if (havePending) {
          Member m;
          m.lo = pending;
          m.hi = ClassChar(i);
          m.range = true;
          n.members.push_back(m);
          havePending = false;
        } else {  // a hyphen with no bound before it
          Char c;
          c.u[0] = '-';
          c.n = 1;
          AddSingle(n, c);
        }
        continue;
      }
      flush();
      pending = ClassChar(i);
      havePending = true;
    }
    flush();
    pos_ = i + 1;
    seq.push_back(std::move(n));
    return true;
  }

  const Unit* p_;
  int len_;
  int pos_ = 0;
  int points_ = 0;
  int groups_ = 0;
  int lastBarAt_ = -2;
  int endAnchorAt_ = -1;
  RegExpError error_ = 0;
  int errorPos_ = 0;
};

// ---- the rewriting pass

bool IsUKind(const Node& n) {
  return n.kind == Kind::Lit || n.kind == Kind::Any || n.kind == Kind::LineEnd || n.kind == Kind::BackRef;
}
bool SameU(const Node& a, const Node& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Kind::Lit) return a.ch == b.ch;
  if (a.kind == Kind::BackRef) return a.group == b.group;
  return true;
}
// The item of a (u) group, or null.
const Node* GroupU(const Node& n) {
  if (n.kind != Kind::Group || n.alts.size() != 1 || n.alts[0].size() != 1) return nullptr;
  const Node& in = n.alts[0][0];
  return IsUKind(in) && !in.rep ? &in : nullptr;
}
bool XGroup(const Node& n) {
  if (n.kind != Kind::Group || n.alts.size() != 1 || n.alts[0].size() < 2) return false;
  for (const Node& in : n.alts[0])
    if (in.rep || !(in.kind == Kind::Lit || in.kind == Kind::LineEnd || in.kind == Kind::BackRef)) return false;
  return true;
}
bool SameX(const Node& a, const Node& b) {
  if (a.alts[0].size() != b.alts[0].size()) return false;
  for (size_t i = 0; i < a.alts[0].size(); ++i)
    if (!SameU(a.alts[0][i], b.alts[0][i])) return false;
  return true;
}

Node WithRep(Node n, char rep, int point) {
  n.rep = rep;
  n.point = point;
  return n;
}
Node NoRep(Node n) { return WithRep(std::move(n), 0, 0); }

// The rewrite of two neighbours, or false.
bool RewritePair(const Node& a, const Node& b, std::vector<Node>& out) {
  if (XGroup(a) && XGroup(b) && a.rep && !b.rep && SameX(a, b)) {  // (X)R (X)
    out = {NoRep(a), WithRep(b, a.rep, a.point)};
    return true;
  }
  const Node* ua = IsUKind(a) ? &a : GroupU(a);
  const Node* ub = IsUKind(b) ? &b : GroupU(b);
  if (!ua || !ub || !SameU(*ua, *ub)) return false;
  const bool ga = ua != &a, gb = ub != &b;
  const bool pair = ua->kind == Kind::Lit && ua->ch.n == 2 && !ua->ch.wide;
  const char ra = a.rep, rb = b.rep;
  if (!ga) {
    if (ra == 0) {
      if (rb == '*' && !pair) {  // u u*, u (u)*
        out = {WithRep(b, '+', b.point)};
        return true;
      }
      return false;
    }
    if (ra == '*') {
      if (rb == 0) {  // u* u, u* (u)
        out = {WithRep(b, '+', a.point)};
        return true;
      }
      out = {WithRep(b, rb == '?' ? '*' : rb, b.point)};  // u* uR, u* (u)R
      return true;
    }
    if (ra == '+') {
      if (rb == 0 || rb == '+') {  // u+ u, u+ (u), u+ u+, u+ (u)+
        out = {NoRep(a), WithRep(b, '+', rb ? b.point : a.point)};
        return true;
      }
      if (!gb) {  // u+ u*, u+ u?
        out = {a};
        return true;
      }
      out = {WithRep(b, '+', a.point)};  // u+ (u)*, u+ (u)?
      return true;
    }
    // ra == '?'
    if (rb == 0) {  // u? u, u? (u)
      out = {NoRep(a), WithRep(b, '?', a.point)};
      return true;
    }
    if (rb == '*' || rb == '+') {
      out = {b};
      return true;
    }
    return false;  // u? u? stays
  }
  // a is (u)
  if (ra == 0) {
    if (!gb && rb == '*' && !pair) {  // (u) u*
      out = {WithRep(a, '+', b.point)};
      return true;
    }
    return false;
  }
  if (ra == '*') {
    if (!gb) {  // (u)* u, (u)* uR
      out = {WithRep(a, (rb == 0 || rb == '+') ? '+' : '*', a.point)};
      return true;
    }
    if (rb == 0) {  // (u)* (u)
      out = {NoRep(a), WithRep(b, '*', a.point)};
      return true;
    }
    return false;
  }
  if (ra == '+') {
    if (rb == 0) {  // (u)+ u, (u)+ (u)
      out = {NoRep(a), WithRep(b, '+', a.point)};
      return true;
    }
    if (!gb && rb == '+') {  // (u)+ u+
      out = {NoRep(a), b};
      return true;
    }
    if (!gb) {  // (u)+ u*, (u)+ u?
      out = {a};
      return true;
    }
    return false;
  }
  // ra == '?'
  if (rb == 0) {  // (u)? u, (u)? (u)
    out = {NoRep(a), WithRep(b, '?', a.point)};
    return true;
  }
  if (!gb && (rb == '*' || rb == '+')) {  // (u)? u*, (u)? u+
    out = {WithRep(a, rb, a.point)};
    return true;
  }
  return false;
}

// Returns whether anything was rewritten.
bool RewriteSeq(Seq& seq);

bool RewriteNode(Node& n) {
  bool any = false;
  if (n.kind == Kind::Group)
    for (Seq& alt : n.alts) any |= RewriteSeq(alt);
  return any;
}

bool RewriteSeq(Seq& seq) {
  bool any = false;
  for (Node& n : seq) any |= RewriteNode(n);
  size_t i = 0;
  while (i + 1 < seq.size()) {
    std::vector<Node> out;
    if (!RewritePair(seq[i], seq[i + 1], out)) {
      ++i;
      continue;
    }
    any = true;
    seq.erase(seq.begin() + long(i), seq.begin() + long(i) + 2);
    seq.insert(seq.begin() + long(i), out.begin(), out.end());
    // Go on at the first repeat operator of the rewritten text.
    for (size_t k = 0; k < out.size(); ++k)
      if (out[k].rep) {
        i += k;
        break;
      }
  }
  return any;
}

// ---- the prefix program

struct Emitter {
  std::vector<uint8_t>& ops;
  std::vector<uint16_t>& operands;

  void Op(int op) { ops.push_back(uint8_t(op)); }
  void Arg(unsigned v) { operands.push_back(uint16_t(v)); }
  void CharArgs(const Char& c) {
    Arg(unsigned(c.n));
    for (int k = 0; k < c.n; ++k) Arg(c.u[k]);
  }

  void Item(const Node& n) {
    switch (n.kind) {
      case Kind::Lit:
        Op(5);
        CharArgs(n.ch);
        break;
      case Kind::Any:
        Op(1);
        break;
      case Kind::LineEnd:
        Op(6);
        Arg(1);
        Arg(10);
        break;
      case Kind::BackRef:
        Op(10);
        Arg(unsigned('0' + n.group));
        break;
      case Kind::Class:
        Op(2);
        if (n.negated) Op(4);
        for (const Member& m : n.members) {
          if (m.range) {
            Op(7);
            CharArgs(m.lo);
            CharArgs(m.hi);
          } else {
            Op(5);
            CharArgs(m.lo);
          }
        }
        Op(3);
        break;
      case Kind::Group:
        Op(8);
        Arg(unsigned(n.group));
        Alts(n);
        Op(9);
        break;
    }
  }

  void Alts(const Node& g) {
    if (g.alts.size() > 1) {
      Op(15);
      Arg(unsigned(g.altPoint));
    }
    for (size_t a = 0; a < g.alts.size(); ++a) {
      if (a) Op(14);
      Items(g.alts[a]);
    }
    if (g.alts.size() > 1) Op(16);
  }

  void Items(const Seq& seq) {
    size_t i = 0;
    while (i < seq.size()) {
      const Node& n = seq[i];
      if (!n.rep && (n.kind == Kind::Lit || n.kind == Kind::LineEnd)) {
        // A row of single literals, or of line ends, is one opcode.
        size_t j = i;
        while (j < seq.size() && !seq[j].rep && seq[j].kind == n.kind) ++j;
        Op(n.kind == Kind::Lit ? 5 : 6);
        unsigned count = 0;
        for (size_t k = i; k < j; ++k) count += n.kind == Kind::Lit ? unsigned(seq[k].ch.n) : 1;
        Arg(count);
        for (size_t k = i; k < j; ++k) {
          if (n.kind == Kind::Lit)
            for (int u = 0; u < seq[k].ch.n; ++u) Arg(seq[k].ch.u[u]);
          else
            Arg(10);
        }
        i = j;
        continue;
      }
      if (n.rep) {
        Op(n.rep == '*' ? 11 : n.rep == '+' ? 12 : 13);
        Arg(unsigned(n.point));
      }
      Item(n);
      ++i;
    }
  }
};

// ---- matching

constexpr int kAltKind = 'A';
constexpr int kPointWords = (kMaxPoints + 64) / 64;

template <class Unit>
class Matcher {
 public:
  Matcher(const RegExpProgram<Unit>& prog, const Unit* s, int len, int mode, long& steps)
      : prog_(prog), s_(s), len_(len), mode_(mode), steps_(steps),
        budget_(kRegExpStepLimit + 16L * long(len)) {}

  // 1: found (spans filled), 0: not at this start, -1: step limit.
  int TryAt(int start, int spans[10][2]) {
    std::memset(recorded_, 0, sizeof(recorded_));
    if (prog_.anchorStart && prog_.top.alts.size() == 1 && !(mode_ & REGEXP_MODE_SKIP_CONTROLS) &&
        !(start == 0 || s_[start - 1] == '\n'))
      return 0;
    while (true) {
      if (++steps_ > budget_) return -1;
      std::memset(spans_, 0, sizeof(spans_));
      int pos = start;
      if (mode_ & REGEXP_MODE_SKIP_CONTROLS) pos = SkipControls(pos);
      const int mstart = pos;
      topAlt_ = 0;
      bool ok = MatchAlts(prog_.top, pos, true);
      if (aborted_) return -1;
      if (ok) {
        if (mode_ & REGEXP_MODE_SKIP_CONTROLS) pos = SkipControls(pos);
        const int lastAlt = int(prog_.top.alts.size()) - 1;
        // A start anchor that does not hold fails the run, as the end anchor does, so that the
        // other alternatives are still tried at this position.
        if (prog_.anchorStart && topAlt_ == 0 && !(mstart == 0 || s_[mstart - 1] == '\n')) ok = false;
        if (prog_.anchorEnd && topAlt_ == lastAlt && !(pos == len_ || s_[pos] == '\n')) ok = false;
      }
      if (ok) {
        std::memcpy(spans, spans_, sizeof(spans_));
        spans[0][0] = mstart;
        spans[0][1] = pos;
        return 1;
      }
      if (!ChangeTable()) return 0;
    }
  }

  // The end of the run from `from` of units that one occurrence each of `n` takes, one unit
  // each (a character of two units ends it).
  int SingleUnitRun(const Node& n, int from) {
    int p = from;
    for (int next = p; p < len_ && MatchOnce(n, next) && next == p + 1; next = p) p = next;
    return p;
  }

 private:
  // A point's fields mean something only while its bit in recorded_ is set: a start position
  // empties the table by clearing the bits alone, and a failed run finds the highest recorded
  // point from the bits instead of walking every number.
  struct Point {
    int kind;
    int value;
    int alternatives;
  };

  bool Recorded(int p) const { return (recorded_[p >> 6] >> (p & 63)) & 1; }
  void Record(int p) { recorded_[p >> 6] |= uint64_t{1} << (p & 63); }
  void Drop(int p) { recorded_[p >> 6] &= ~(uint64_t{1} << (p & 63)); }
  // The highest recorded point, 0 when none is.
  int Highest() const {
    for (int w = kPointWords - 1; w >= 0; --w)
      if (recorded_[w]) return w * 64 + 63 - __builtin_clzll(recorded_[w]);
    return 0;
  }

  bool ChangeTable() {
    for (int p = Highest(); p >= 1; p = Highest()) {
      Point& pt = table_[p];
      bool exhausted;
      if (pt.kind == kAltKind) {
        exhausted = ++pt.value >= pt.alternatives;
      } else {
        --pt.value;
        exhausted = pt.value < (pt.kind == '+' ? 1 : 0);
      }
      if (!exhausted) return true;
      Drop(p);
    }
    return false;
  }

  bool Step() {
    if (++steps_ > budget_) aborted_ = true;
    return !aborted_;
  }

  int SkipControls(int pos) const {
    while (pos < len_ && IsControl(s_[pos])) ++pos;
    return pos;
  }

  // The subject's character at pos: a kana pair is one when `pairs`.
  Char SubjectChar(int pos, bool pairs) const {
    Char c;
    c.u[0] = Code(s_[pos]);
    c.n = 1;
    if (WideLead(s_[pos]) && pos + 1 < len_) {
      c.u[1] = Code(s_[pos + 1]);
      c.n = 2;
      c.wide = true;
    } else if (pairs && pos + 1 < len_ && PairLead(s_[pos]) && PairTrail(s_[pos + 1])) {
      c.u[1] = Code(s_[pos + 1]);
      c.n = 2;
    }
    return c;
  }

  unsigned F(unsigned u) const { return (mode_ & REGEXP_MODE_NOCASE) ? Fold(u) : u; }

  // A second unit (a sound mark, or a trail byte) is never folded.
  bool Equal(const Char& a, const Char& b) const {
    return a.n == b.n && F(a.u[0]) == F(b.u[0]) && (a.n < 2 || a.u[1] == b.u[1]);
  }
  // a <= b, unit by unit.
  bool NotAbove(const Char& a, const Char& b) const {
    unsigned x[2] = {F(a.u[0]), a.n > 1 ? a.u[1] : 0};
    unsigned y[2] = {F(b.u[0]), b.n > 1 ? b.u[1] : 0};
    if (x[0] != y[0]) return x[0] < y[0];
    return x[1] <= y[1];
  }

  bool MatchLiteral(const Char& lit, int& pos) const {
    const bool pairs = mode_ & REGEXP_MODE_KANA_PAIR;
    const bool skip = mode_ & REGEXP_MODE_SKIP_CONTROLS;
    if (pairs || lit.n == 1 || lit.wide) {
      if (skip && lit.n == 1 && IsControl(Unit(lit.u[0]))) return true;
      if (skip) pos = SkipControls(pos);
      if (pos >= len_) return false;
      Char c = SubjectChar(pos, pairs);
      if (!Equal(lit, c)) return false;
      pos += c.n;
      return true;
    }
    for (int k = 0; k < lit.n; ++k) {  // unit by unit
      if (skip) pos = SkipControls(pos);
      if (pos >= len_ || F(Code(s_[pos])) != F(lit.u[k])) return false;
      ++pos;
    }
    return true;
  }

  bool MatchClass(const Node& n, int& pos) const {
    if (pos >= len_) return false;
    Char c = SubjectChar(pos, mode_ & REGEXP_MODE_KANA_PAIR);
    bool in = false;
    for (const Member& m : n.members) {
      if (m.range ? (NotAbove(m.lo, c) && NotAbove(c, m.hi)) : Equal(m.lo, c)) {
        in = true;
        break;
      }
    }
    if (in == n.negated) return false;
    pos += c.n;
    return true;
  }

  bool MatchBackRef(int group, int& pos) const {
    if (group < 1 || group > 9) return true;
    int a = spans_[group][0], b = spans_[group][1];
    const bool pairs = mode_ & REGEXP_MODE_KANA_PAIR;
    int i = a;
    while (i < b) {
      Char want = SubjectChar(i, pairs);
      if (i + want.n > b) want.n = 1;
      if (pos >= len_) return false;
      Char got = SubjectChar(pos, pairs);
      if (!Equal(want, got)) return false;
      i += want.n;
      pos += got.n;
    }
    return true;
  }

  bool MatchLineEnd(int& pos) const {
    if (pos >= len_) return false;
    if (s_[pos] == '\n') {
      ++pos;
      return true;
    }
    if (s_[pos] != '\r') return false;
    while (pos < len_ && s_[pos] == '\r') ++pos;
    if (pos < len_ && s_[pos] == '\n') ++pos;
    return true;
  }

  bool MatchOnce(const Node& n, int& pos) {
    if (!Step()) return false;
    switch (n.kind) {
      case Kind::Lit:
        return MatchLiteral(n.ch, pos);
      case Kind::Any: {
        if (pos >= len_ || s_[pos] == '\n') return false;
        pos += SubjectChar(pos, true).n;
        return true;
      }
      case Kind::LineEnd:
        return MatchLineEnd(pos);
      case Kind::BackRef:
        return MatchBackRef(n.group, pos);
      case Kind::Class:
        return MatchClass(n, pos);
      case Kind::Group: {
        int start = pos;
        if (!MatchAlts(n, pos, false)) return false;
        if (n.group >= 1 && n.group <= 9) {
          spans_[n.group][0] = start;
          spans_[n.group][1] = pos;
        }
        return true;
      }
    }
    return false;
  }

  bool MatchElem(const Node& n, int& pos) {
    if (!n.rep) return MatchOnce(n, pos);
    const bool keep = n.point >= 1 && n.point <= kMaxPoints;
    Point* pt = keep ? &table_[n.point] : nullptr;
    const bool replay = pt && Recorded(n.point);
    int limit = replay ? pt->value : len_ + 2;
    if (n.rep == '?') limit = std::min(limit, 1);
    int count = 0;
    while (count < limit) {
      int saved[10][2];
      std::memcpy(saved, spans_, sizeof(saved));
      int next = pos;
      if (!MatchOnce(n, next)) {
        std::memcpy(spans_, saved, sizeof(saved));
        if (aborted_) return false;
        break;
      }
      ++count;
      bool advanced = next != pos;
      pos = next;
      if (!advanced) break;
    }
    if (replay && count > limit) count = limit;
    if (pt && !replay) {
      Record(n.point);
      pt->kind = n.rep;
      pt->value = count;
    }
    return !(n.rep == '+' && count == 0);
  }

  bool MatchSeq(const Seq& seq, int& pos) {
    for (const Node& n : seq)
      if (!MatchElem(n, pos)) return false;
    return true;
  }

  bool MatchAlts(const Node& g, int& pos, bool top) {
    int alt = 0;
    if (g.alts.size() > 1) {
      const bool keep = g.altPoint >= 1 && g.altPoint <= kMaxPoints;
      Point* pt = keep ? &table_[g.altPoint] : nullptr;
      if (pt && Recorded(g.altPoint)) {
        alt = pt->value;
      } else if (pt) {
        Record(g.altPoint);
        pt->kind = kAltKind;
        pt->value = 0;
        pt->alternatives = int(g.alts.size());
      }
    }
    if (top) topAlt_ = alt;
    return MatchSeq(g.alts[size_t(alt)], pos);
  }

  const RegExpProgram<Unit>& prog_;
  const Unit* s_;
  int len_;
  int mode_;
  long& steps_;
  const long budget_;  // the limit, plus room for a plain scan of a long subject
  bool aborted_ = false;
  int topAlt_ = 0;
  int spans_[10][2] = {};
  uint64_t recorded_[kPointWords] = {};
  Point table_[kMaxPoints + 1];  // left unset: read only where recorded_ says
};

// ---- the units a match can begin with: a superset is always safe, as it only spares runs
// of the program that could not succeed.

template <class Unit>
class FirstUnitsOf {
 public:
  using Set = typename RegExpProgram<Unit>::FirstUnits;

  FirstUnitsOf(Set& set, bool fold) : set_(set), fold_(fold) {
    set_.bits.assign(kUnits / 64, 0);
    set_.any = false;
  }

  // The whole pattern: a pattern that can match the empty text may match anywhere.
  void Pattern(const Node& top) {
    if (Alts(top)) set_.any = true;
    if (set_.any) set_.bits.clear();
    set_.ranges = 0;
    for (unsigned u = 0; !set_.bits.empty() && u < kUnits && set_.ranges <= 2;) {
      if (!set_.Has(u)) {
        ++u;
        continue;
      }
      const unsigned from = u;
      while (u < kUnits && set_.Has(u)) ++u;
      if (set_.ranges < 2) set_.low[set_.ranges] = from, set_.high[set_.ranges] = u - 1;
      ++set_.ranges;
    }
    if (set_.ranges > 2) set_.ranges = 0;
    set_.known = true;
  }

 private:
  static constexpr unsigned kUnits = 1u << (8 * sizeof(Unit));

  void Mark(unsigned u) {
    if (u < kUnits) set_.bits[u >> 6] |= uint64_t{1} << (u & 63);
  }
  // A unit and, folding, every unit that folds to the same letter.
  void MarkFolded(unsigned u) {
    Mark(u);
    if (fold_ && Fold(u) != u) Mark(Fold(u));
    if (fold_ && u >= 'A' && u <= 'Z') Mark(u - 'A' + 'a');
  }
  // Units whose folded form lies within [lo, hi] of folded forms.
  void MarkRange(unsigned lo, unsigned hi) {
    if (fold_) lo = Fold(lo), hi = Fold(hi);
    for (unsigned u = lo; u <= hi && u < kUnits; ++u) Mark(u);
    if (fold_)
      for (unsigned u = 'a'; u <= 'z'; ++u)
        if (Fold(u) >= lo && Fold(u) <= hi) Mark(u);
  }

  // Marks what an item can begin with; whether it can match the empty text.
  bool Item(const Node& n) {
    switch (n.kind) {
      case Kind::Lit:
        MarkFolded(n.ch.u[0]);
        return false;
      case Kind::LineEnd:
        Mark('\n');
        Mark('\r');
        return false;
      case Kind::Class:
        if (n.negated) {
          set_.any = true;
          return false;
        }
        for (const Member& m : n.members) {
          if (m.range)
            MarkRange(m.lo.u[0], m.hi.u[0]);
          else
            MarkFolded(m.lo.u[0]);
        }
        return false;
      case Kind::Group:
        return Alts(n);
      case Kind::Any:
      case Kind::BackRef:
        break;
    }
    set_.any = true;
    return true;
  }

  bool Alts(const Node& g) {
    bool empty = false;
    for (const Seq& alt : g.alts) empty |= Sequence(alt);
    return empty;
  }

  bool Sequence(const Seq& seq) {
    for (const Node& n : seq) {
      bool empty = Item(n);
      if (set_.any) return true;
      if (n.rep == '*' || n.rep == '?') empty = true;
      if (!empty) return false;
    }
    return true;
  }

  Set& set_;
  const bool fold_;
};

template <class Unit>
int Length(const Unit* p) {
  int n = 0;
  while (p[n]) ++n;
  return n;
}

template <class Unit>
StrInners<Unit>* NewBlock(const Unit* text, int length) {
  auto* b = static_cast<StrInners<Unit>*>(std::malloc(sizeof(StrInners<Unit>) + sizeof(Unit) * size_t(length)));
  if (!b) return nullptr;
  b->count = length + 1;
  if (length) std::memcpy(b->text, text, sizeof(Unit) * size_t(length));
  b->text[length] = 0;
  return b;
}

}  // namespace

template <class Unit>
RegExpEngine<Unit>::RegExpEngine() = default;

template <class Unit>
RegExpEngine<Unit>::~RegExpEngine() {
  std::free(owned_);
}

template <class Unit>
RegExpError RegExpEngine<Unit>::Compile(const Unit* pattern) {
  program_.reset();
  std::memset(spans_, 0, sizeof(spans_));
  searched_ = replaced_ = false;
  error_ = 0;
  errorPos_ = 0;
  static const Unit empty[1] = {0};
  if (!pattern) pattern = empty;
  const int len = Length(pattern);
  if constexpr (sizeof(Unit) == 1) {
    if (len > kBytePatternLimit) {
      error_ = REGEXP_ERR_TOO_LONG;
      errorPos_ = kBytePatternLimit;
      return error_;
    }
  }
  auto prog = std::make_unique<RegExpProgram<Unit>>();
  Parser<Unit> parser(pattern, len);
  int pos = 0;
  RegExpError e = parser.Run(*prog, pos);
  if (e) {
    error_ = e;
    errorPos_ = pos;
    return e;
  }
  for (Seq& alt : prog->top.alts) prog->rewritten |= RewriteSeq(alt);
  Emitter emit{prog->ops, prog->operands};
  emit.Alts(prog->top);
  if (int(prog->ops.size()) > kMaxOps || int(prog->operands.size()) > kMaxOperands) {
    error_ = REGEXP_ERR_PROGRAM;
    errorPos_ = len - 1;
    return error_;
  }
  program_ = std::move(prog);
  return 0;
}

template <class Unit>
int RegExpEngine<Unit>::SetString(const Unit* text, int length) {
  std::free(owned_);
  owned_ = nullptr;
  subject_ = text;
  length_ = text ? std::max(length, 0) : 0;
  trailKnown_ = false;
  position_ = direction_ ? length_ : 0;
  std::memset(spans_, 0, sizeof(spans_));
  searched_ = replaced_ = false;
  error_ = 0;
  errorPos_ = 0;
  return 0;
}

template <class Unit>
int RegExpEngine<Unit>::SetString(const StrInners<Unit>* block) {
  if (!block) return SetString(nullptr, 0);
  return SetString(block->text, Length(block->text));
}

template <class Unit>
void RegExpEngine<Unit>::SetDirection(RegExpDir direction) {
  direction_ = direction;
  replaced_ = false;
}

template <class Unit>
void RegExpEngine<Unit>::SetPosition(int position) {
  if (position == -1 || position >= length_)
    position_ = length_;
  else
    position_ = std::max(position, 0);
  replaced_ = false;
}

// The first item of a pattern when a failed run from a start also rules out every start
// within the run of units that item repeats over: a pattern of one alternative beginning with
// X+ (its choice point kept, so that every count was tried), with no start anchor and no back
// reference. A match from inside the run would be one from the failed start with a longer X+.
bool HasBackRef(const Node& n) {
  if (n.kind == Kind::BackRef) return true;
  for (const Seq& alt : n.alts)
    for (const Node& m : alt)
      if (HasBackRef(m)) return true;
  return false;
}

template <class Unit>
const Node* LeadRun(const RegExpProgram<Unit>& prog) {
  if (prog.anchorStart || prog.top.alts.size() != 1 || prog.top.alts[0].empty()) return nullptr;
  const Node& lead = prog.top.alts[0][0];
  if (lead.rep != '+' || lead.point < 1 || lead.point > kMaxPoints) return nullptr;
  if (lead.kind != Kind::Lit && lead.kind != Kind::Class && lead.kind != Kind::Any) return nullptr;
  return HasBackRef(prog.top) ? nullptr : &lead;
}

template <class Unit>
RegExpStatus RegExpEngine<Unit>::SearchFrom(int start) {
  long steps = 0;
  Matcher<Unit> m(*program_, subject_, length_, mode_, steps);
  int spans[10][2];
  const int stepBy = direction_ ? -1 : 1;
  // The byte build starts no match on a trail byte: the subject's trail bytes are found once,
  // not at every search.
  if constexpr (sizeof(Unit) == 1) {
    if (!trailKnown_) {
      trail_.assign(size_t(length_) + 1, false);
      for (int i = 0; i + 1 < length_; ++i)
        if (WideLead(subject_[i])) trail_[size_t(++i)] = true;
      trailKnown_ = true;
    }
  }
  auto& units = program_->first[(mode_ & REGEXP_MODE_NOCASE) ? 1 : 0];
  if (!units.known) FirstUnitsOf<Unit>(units, mode_ & REGEXP_MODE_NOCASE).Pattern(program_->top);
  // Skipped controls may come before the first unit.
  const bool filter = !units.any && !(mode_ & REGEXP_MODE_SKIP_CONTROLS);
  const Node* lead = stepBy > 0 && !(mode_ & REGEXP_MODE_SKIP_CONTROLS) ? LeadRun(*program_) : nullptr;
  for (int p = start; p >= 0 && p <= length_; p += stepBy) {
    if (filter) {
      // No match can begin at the end or at a unit outside the set: go to the next that can.
      if (stepBy > 0) {
        if (units.ranges)
          p = ScanFor(subject_, p, length_, units.low, units.high, units.ranges);
        else
          while (p < length_ && !units.Has(Code(subject_[p]))) ++p;
        if (p >= length_) break;
      } else {
        if (p == length_) --p;
        while (p >= 0 && !units.Has(Code(subject_[p]))) --p;
        if (p < 0) break;
      }
    }
    if constexpr (sizeof(Unit) == 1) {
      if (trail_[size_t(p)]) continue;
    }
    int r = m.TryAt(p, spans);
    if (r < 0) {
      error_ = REGEXP_ERR_STEP_LIMIT;
      return REGEXP_ERROR;
    }
    if (r == 0 && lead) {
      // Starts inside the run are passed over; the one at its end is tried.
      const int run = m.SingleUnitRun(*lead, p);
      if (run > p + 1) p = run - 1;
      continue;
    }
    if (r > 0) {
      std::memcpy(spans_, spans, sizeof(spans_));
      position_ = spans[0][0];
      searched_ = true;
      replaced_ = false;
      return REGEXP_FOUND;
    }
  }
  return REGEXP_NOT_FOUND;
}

template <class Unit>
bool RegExpEngine<Unit>::Ready() {
  if (!program_) {
    error_ = REGEXP_ERR_NO_PATTERN;
    return false;
  }
  if (!subject_) {
    error_ = REGEXP_ERR_NO_SUBJECT;
    return false;
  }
  return true;
}

template <class Unit>
RegExpStatus RegExpEngine<Unit>::SearchFirst() {
  if (searched_) return SearchNext();
  if (!Ready()) return REGEXP_ERROR;
  return SearchFrom(position_);
}

template <class Unit>
RegExpStatus RegExpEngine<Unit>::SearchNext() {
  if (!searched_) return SearchFirst();
  if (!Ready()) return REGEXP_ERROR;
  int start;
  if (direction_) {
    start = spans_[0][0] - 1;
    if (start < 0) return REGEXP_BEFORE_START;
  } else {
    start = replaced_ ? spans_[0][1] : spans_[0][0] + 1;
    if (start > length_) return REGEXP_PAST_END;
  }
  return SearchFrom(start);
}

template <class Unit>
int RegExpEngine<Unit>::GetFoundPos(int n) const {
  return n >= 0 && n <= 9 ? spans_[n][0] : 0;
}

template <class Unit>
int RegExpEngine<Unit>::GetFoundLen(int n) const {
  return n >= 0 && n <= 9 ? spans_[n][1] - spans_[n][0] : 0;
}

template <class Unit>
RegExpStatus RegExpEngine<Unit>::CompileReplaceStr(const Unit* text) {
  replacement_.clear();
  hasReplacement_ = false;
  replacementRefs_ = false;
  if (!text) {
    error_ = REGEXP_ERR_NO_REPLACE;
    return REGEXP_ERROR;
  }
  const int len = Length(text);
  for (int i = 0; i < len; ++i) {
    unsigned c = Code(text[i]);
    if (c != '\\' || i + 1 >= len) {
      replacement_.push_back(int(c));
      continue;
    }
    unsigned e = Code(text[i + 1]);
    ++i;
    if (e == 'n') {
      if constexpr (sizeof(Unit) == 1) replacement_.push_back('\r');
      replacement_.push_back('\n');
    } else if (e == 't') {
      replacement_.push_back('\t');
    } else if (e == 'f') {
      replacement_.push_back(12);
    } else if (IsMeta(e)) {
      replacement_.push_back(int(e));
    } else if (e >= '1' && e <= '9') {
      replacement_.push_back(-int(e - '0'));
      replacementRefs_ = true;
    } else {
      replacement_.push_back('\\');
      replacement_.push_back(int(e));
    }
  }
  hasReplacement_ = true;
  return replacementRefs_ ? REGEXP_REPLACE_GROUPS : REGEXP_REPLACE_PLAIN;
}

template <class Unit>
RegExpStatus RegExpEngine<Unit>::CompileReplaceStr(const StrInners<Unit>* block) {
  return CompileReplaceStr(block ? block->text : nullptr);
}

template <class Unit>
bool RegExpEngine<Unit>::ExpandReplacement(String& out) {
  out.clear();
  if (!hasReplacement_) {
    error_ = REGEXP_ERR_NO_REPLACE;
    return false;
  }
  if (!subject_) {
    error_ = REGEXP_ERR_NO_SUBJECT;
    return false;
  }
  if (replaced_) {
    out.assign(subject_ + spans_[0][0], size_t(spans_[0][1] - spans_[0][0]));
    return true;
  }
  for (int v : replacement_) {
    if (v >= 0) {
      out.push_back(Unit(v));
    } else {
      int g = -v;
      out.append(subject_ + spans_[g][0], size_t(spans_[g][1] - spans_[g][0]));
    }
  }
  return true;
}

template <class Unit>
StrInners<Unit>* RegExpEngine<Unit>::GetReplaceStr() {
  String text;
  if (!ExpandReplacement(text)) return nullptr;
  return NewBlock(text.data(), int(text.size()));
}

template <class Unit>
int RegExpEngine<Unit>::GetReplaceStr(Unit* buffer, int size) {
  String text;
  if (!ExpandReplacement(text)) return error_ == REGEXP_ERR_NO_REPLACE ? 0 : REGEXP_ERROR;
  if (!buffer || size < int(text.size()) + 1) {
    error_ = REGEXP_ERR_BUFFER;
    return -1;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return 0;
}

template <class Unit>
StrInners<Unit>* RegExpEngine<Unit>::Replace() {
  if (!hasReplacement_) {
    error_ = REGEXP_ERR_NO_REPLACE;
    return nullptr;
  }
  if (!subject_) {
    error_ = REGEXP_ERR_NO_SUBJECT;
    return nullptr;
  }
  if (!searched_) {
    error_ = REGEXP_ERR_NO_MATCH;
    return nullptr;
  }
  if (replaced_) return owned_;
  String with;
  ExpandReplacement(with);
  String whole(subject_, size_t(spans_[0][0]));
  whole.append(with);
  whole.append(subject_ + spans_[0][1], size_t(length_ - spans_[0][1]));
  StrInners<Unit>* block = NewBlock(whole.data(), int(whole.size()));
  if (!block) {
    error_ = REGEXP_ERR_BUFFER;
    return nullptr;
  }
  std::free(owned_);
  owned_ = block;
  subject_ = block->text;
  length_ = int(whole.size());
  trailKnown_ = false;
  spans_[0][1] = spans_[0][0] + int(with.size());
  replaced_ = true;
  return owned_;
}

template <class Unit>
void RegExpEngine<Unit>::Reset() {
  std::free(owned_);
  owned_ = nullptr;
  subject_ = nullptr;
  length_ = 0;
  trailKnown_ = false;
  position_ = 0;
  searched_ = replaced_ = false;
  std::memset(spans_, 0, sizeof(spans_));
}

template <class Unit>
const std::vector<uint8_t>& RegExpEngine<Unit>::Opcodes() const {
  static const std::vector<uint8_t> none;
  return program_ ? program_->ops : none;
}
template <class Unit>
const std::vector<uint16_t>& RegExpEngine<Unit>::Operands() const {
  static const std::vector<uint16_t> none;
  return program_ ? program_->operands : none;
}
template <class Unit>
bool RegExpEngine<Unit>::AnchoredAtStart() const {
  return program_ && program_->anchorStart;
}
template <class Unit>
bool RegExpEngine<Unit>::Rewritten() const {
  return program_ && program_->rewritten;
}
template <class Unit>
bool RegExpEngine<Unit>::AnchoredAtEnd() const {
  return program_ && program_->anchorEnd;
}

template class RegExpEngine<char16_t>;
template class RegExpEngine<char>;

}  // namespace seekstring

const char* RegExpErrorText(int code) {
  switch (code) {
    case 1: return "[ と ]の数が違う";
    case 2: return "( と )の数が違う";
    case 3: return "単独の '*', '?', '+' の場合";
    case 4: return "'(|'の場合";
    case 5: return "'||'の場合";
    case 6: return "- が連続出現";
    case 7: return "X-Y で X>Yの場合";
    case 13: return "パターンが長すぎる";
    case 14: return "パターンが複雑すぎる";
    default: return nullptr;
  }
}
