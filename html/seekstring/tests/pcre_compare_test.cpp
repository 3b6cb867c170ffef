// The engine beside pcre2test (multiline) on generated patterns and subjects: literals, ".",
// classes, groups, alternation, a single repeat and the anchors. Patterns with a repeat inside
// an alternation, or repeats of repeats, are left out: there the choice-point table decides
// differently from a backtracking engine by design (one point for all repetitions of a group).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "seekstring/regexp.h"

namespace {

// A linear congruential generator whose state wraps at 32 bits, so a fixed seed repeats the same
// sequence. Next returns 0 to n - 1, and n must not be zero.
struct Rng {
  uint32_t state;
  uint32_t Next(uint32_t n) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a state repeat quickly, the lowest one just alternates, so the result
    // comes from the upper 16.
    return (state >> 16) % n;
  }
};

std::string Atom(Rng& r) {
  static const char* atoms[] = {"a", "b", "c", "a", "b", ".", "[ab]", "[^a]", "[a-b]", "[bc]"};
  return atoms[r.Next(10)];
}

// Joins one to maxLen items, about one in five a group of two atoms. It adds no repeat or "|", so
// Pattern can put its result inside either without nesting them.
std::string Plain(Rng& r, int maxLen) {
  std::string s;
  int n = 1 + int(r.Next(uint32_t(maxLen)));
  for (int i = 0; i < n; ++i) s += r.Next(5) == 0 ? "(" + Atom(r) + Atom(r) + ")" : Atom(r);
  return s;
}

std::string Pattern(Rng& r) {
  std::string body;
  // Values 2 and 3 both reach the default, so about half of the patterns hold a repeat.
  switch (r.Next(4)) {
    case 0:
      body = Plain(r, 4);
      break;
    case 1: {  // alternation, at top level or in a group
      std::string alts = Plain(r, 3) + "|" + Plain(r, 3);
      if (r.Next(2)) alts += "|" + Plain(r, 2);
      body = r.Next(2) ? alts : Plain(r, 2) + "(" + alts + ")" + Plain(r, 2);
      break;
    }
    default: {  // one repeat, of an atom or a group
      static const char* ops[] = {"*", "+", "?"};
      std::string item = r.Next(3) == 0 ? "(" + Plain(r, 2) + ")" : Atom(r);
      body = (r.Next(4) ? Plain(r, 2) : "") + item + ops[r.Next(3)] + (r.Next(3) ? Plain(r, 2) : "");
      break;
    }
  }
  // Around a top-level alternation the anchors bind to the outer branches only: "a|b" becomes
  // "^a|b$", not "^(a|b)$".
  if (r.Next(4) == 0) body = "^" + body;
  if (r.Next(4) == 0) body += "$";
  return body;
}

std::string Subject(Rng& r) {
  static const char* units[] = {"a", "b", "c", "a", "b", "\n"};
  std::string s;
  int n = 1 + int(r.Next(8));
  for (int i = 0; i < n; ++i) s += units[r.Next(6)];
  return s;
}

// pcre2test takes one subject per line and reads "\n" as an escape, so a raw newline would split
// the subject in two.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// pcre2test prints a newline as the four characters \x0a. Skipping 3 here and 1 in the loop header
// passes them: "a\x0ab" gives a, newline, b.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 4, "\\x0a") == 0) {
      out += '\n';
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Expect {
  bool matched = false;
  std::string whole, after;
  std::vector<std::string> groups;  // "" for unset or empty
};

TEST(RegExpBesidePcre, MatchesAgreeOnGeneratedCases) {
  pel::testing::ScratchDir dir("pcre");
  Rng r{20261229u};
  std::vector<std::string> patterns;
  std::vector<std::vector<std::string>> subjects;
  std::ostringstream in;
  for (int p = 0; p < 400; ++p) {
    patterns.push_back(Pattern(r));
    in << "/" << patterns.back() << "/m,aftertext\n";
    subjects.emplace_back();
    // 400 patterns with six subjects each make 2400 answers, and the count check below relies on
    // this six.
    for (int k = 0; k < 6; ++k) {
      subjects.back().push_back(Subject(r));
      in << "    " << Escape(subjects.back().back()) << "\n";
    }
    in << "\n";
  }
  pel::testing::WriteFile(dir / "in.txt", in.str());
  auto run = pel::testing::RunCaptured({"/usr/bin/pcre2test", dir / "in.txt", dir / "out.txt"}, dir.path());
  if (run.code == -1 || run.code == 127) GTEST_SKIP() << "pcre2test is not installed (pcre2-utils)";
  ASSERT_EQ(run.code, 0) << run.err;

  // Read the answers back in order: one block per subject line.
  std::ifstream out(dir / "out.txt");
  std::string line;
  std::vector<Expect> answers;
  while (std::getline(out, line)) {
    // pcre2test echoes the subject line with its four-space indent, which opens a new answer; the
    // result lines that follow fill it in.
    if (line.rfind("    ", 0) == 0) {
      answers.emplace_back();
    } else if (!answers.empty() && line == "No match") {
      answers.back().matched = false;
    } else if (!answers.empty() && line.rfind(" 0: ", 0) == 0) {
      answers.back().matched = true;
      answers.back().whole = Unescape(line.substr(4));
    } else if (!answers.empty() && line.rfind(" 0+ ", 0) == 0) {
      answers.back().after = Unescape(line.substr(4));
    } else if (!answers.empty() && line.size() > 4 && line[0] == ' ' && line[1] >= '1' && line[1] <= '9' &&
               line[2] == ':') {
      size_t g = size_t(line[1] - '0');
      // Group g is stored at g - 1. Trailing groups that pcre2test does not list stay absent and
      // are compared as "" later.
      answers.back().groups.resize(std::max(answers.back().groups.size(), g));
      std::string text = line.substr(4);
      answers.back().groups[g - 1] = text == "<unset>" ? "" : Unescape(text);
    }
  }
  // Answers are paired with subjects by position alone, so one missing block would shift all the
  // later ones.
  ASSERT_EQ(answers.size(), patterns.size() * 6);

  size_t at = 0, groupChecks = 0, matches = 0;
  for (size_t p = 0; p < patterns.size(); ++p) {
    CByteRegExp re;
    ASSERT_EQ(re.Compile(patterns[p].c_str()), 0) << patterns[p];
    for (const std::string& subject : subjects[p]) {
      const Expect& want = answers[at++];
      re.SetString(subject.data(), int(subject.size()));
      int status = re.SearchFirst();
      std::string label = "/" + patterns[p] + "/ on \"" + Escape(subject) + "\"";
      ASSERT_EQ(status == REGEXP_FOUND, want.matched) << label;
      if (!want.matched) continue;
      ++matches;
      const size_t start = size_t(re.GetFoundPos()), len = size_t(re.GetFoundLen());
      EXPECT_EQ(subject.substr(start, len), want.whole) << label;
      EXPECT_EQ(subject.substr(start + len), want.after) << label;
      // For a rewritten pattern only the whole match and the text after it are compared, not the
      // groups.
      if (re.Rewritten()) continue;
      for (int g = 1; g <= 9; ++g) {
        // substr throws if the position lies past the end of the subject, so a group that took no
        // part must still report a position within it.
        std::string ours = subject.substr(size_t(re.GetFoundPos(g)), size_t(re.GetFoundLen(g)));
        std::string theirs = size_t(g) <= want.groups.size() ? want.groups[size_t(g) - 1] : "";
        EXPECT_EQ(ours, theirs) << label << " group " << g;
        ++groupChecks;
      }
    }
  }
  // These floors keep the test from passing with little compared. Each match that reaches the
  // group loop adds 9 checks, so 12 of them pass the first floor with 108.
  EXPECT_GT(groupChecks, 100u);
  EXPECT_GT(matches, 400u);  // the cases are not mostly misses
}

}  // namespace
