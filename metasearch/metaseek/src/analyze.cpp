// Result extraction: the page's lines through the engine's scopes and rules.
#include <cstdlib>

#include "metaseek.h"

namespace metaseek {

namespace {

// Bits 0 to 3 stand for the fields of one result (1 + 2 + 4 + 8); the total belongs to the page
// and has no bit.
constexpr int kAllFields = 15;

// Copies the stretches between matches into a new string; a pattern that does not compile leaves
// the text as it was.
void RemoveAll(Text& text, const char* pattern) {
  if (!text) return;
  CByteRegExp re;
  if (re.Compile(pattern)) return;
  re.SetString(text->data(), int(text->size()));
  std::string out;
  size_t at = 0;
  while (re.SearchNext() == REGEXP_FOUND) {
    size_t pos = size_t(re.GetFoundPos()), len = size_t(re.GetFoundLen());
    if (pos < at) continue;
    out.append(*text, at, pos - at);
    at = pos + len;
    // An empty match removes nothing: the character after it is kept and stepped over. At the
    // text's end this leaves at one past size(), where append would throw, hence the test after
    // the loop.
    if (len == 0) {
      if (at < text->size()) out.push_back((*text)[at]);
      ++at;
    }
  }
  if (at < text->size()) out.append(*text, at, std::string::npos);
  *text = out;
}

// Past resultCount the result is dropped, but the fields are still cleared, or appended text would
// run on into the next result.
void Emit(CEngine& e, int resultCount, Text acc[4]) {
  if (int(e.results.size()) < resultCount) {
    RemoveAll(acc[kTitle], "<[^>]*>");
    RemoveAll(acc[kSummary], "<[^>]*>");
    CResult r;
    r.engine = &e;
    r.url = acc[kUrl];
    r.title = acc[kTitle];
    r.summary = acc[kSummary];
    r.score = acc[kScore] ? std::atoi(acc[kScore]->c_str()) : 0;
    e.results.push_back(std::move(r));
  }
  for (int i = 0; i < 4; ++i)
    if (acc[i]) acc[i]->clear();
}

std::string SubMatch(const CRule& r, const std::string& line, int sub) {
  int pos = r.re.GetFoundPos(sub), len = r.re.GetFoundLen(sub);
  if (pos < 0 || len <= 0 || size_t(pos + len) > line.size()) return std::string();
  return line.substr(size_t(pos), size_t(len));
}

}  // namespace

// Removes every match of the pattern from the text (the csv output's cleaning too).
void RemoveMatches(Text& text, const char* pattern) { RemoveAll(text, pattern); }

void AnalyzePage(CEngine& e, int resultCount) {
  CScope* scope = &e.root;
  Text acc[4];
  Text total;
  int start = 0;
  // A field without a rule counts as found from the start: with rules for fields 0 and 1 only,
  // start is 4 + 8 = 12, and the result is complete at 12 + 1 + 2 = 15.
  for (int f = 0; f < 4; ++f)
    if (!e.fields[f].rule) start |= 1 << f;
  int flags = start;
  e.page.Rewind();
  std::string line;
  while (e.page.ReadLine(line)) {
    if (flags == kAllFields) {
      Emit(e, resultCount, acc);
      flags = start;
    }
    ConvertLine(line, e.resultCoding);
    // An appending field can grow with each line of its scope, so its bit is set only when that
    // scope ends; other fields set theirs on the match.
    if (scope->end && scope->parent && scope->end->Finds(line)) {
      for (int f = 0; f < 4; ++f)
        if (e.fields[f].append && e.fields[f].scope == scope) flags |= 1 << f;
      scope = scope->parent;
      continue;
    }
    CScope* entered = nullptr;
    for (size_t c = 1; c <= scope->children.size() && !entered; ++c) {
      CScope* child = scope->children[c % scope->children.size()].get();  // the first-defined last
      if (child->begin && child->begin->Finds(line)) entered = child;
    }
    if (entered) {
      scope = entered;
      continue;
    }
    CRule* hit = nullptr;
    // The first matching rule in definition order takes the line; several fields may share it,
    // each with its own group.
    for (auto& rule : scope->rules)
      if (rule->Finds(line)) {
        hit = rule.get();
        break;
      }
    if (!hit) continue;
    for (int f = 0; f < kFieldCount; ++f) {
      CFieldRule& fr = e.fields[f];
      if (!fr.rule || fr.sub < 0 || fr.rule != hit || fr.scope != scope) continue;
      Text& target = f == kTotal ? total : acc[f];
      std::string part = SubMatch(*hit, line, fr.sub);
      if (fr.append) {
        if (!target) target = std::string();
        *target += part;
      } else {
        target = part;
        if (f != kTotal) flags |= 1 << f;
      }
      // The first total found is kept. Blanks and commas go first because atoi stops at them:
      // "1,234" would give 1 instead of 1234.
      if (f == kTotal && !fr.append && e.totalHits == -1) {
        std::string digits;
        for (char c : *total)
          if (c != ' ' && c != ',') digits.push_back(c);
        e.totalHits = std::atoi(digits.c_str());
      }
    }
  }
}

void FetchBanner(CEngine& e) {
  if (!e.banner) return;
  if (e.name != "infoseek") {
    FetchUrl(*e.owner, e.bannerData, *e.banner);
    return;
  }
  CDataBuffer work;
  FetchUrl(*e.owner, work, e.queryUrl.value_or(""));
  std::string line;
  bool inside = false;
  while (work.ReadLine(line)) {
    ConvertLine(line, e.resultCoding);
    // Testing for the end before the copy and for the start after it keeps both marker lines out
    // of the banner.
    if (line.find("<!-- END_Banner -->") != std::string::npos) {
      e.bannerData.Append("</BODY>\n</HTML>");
      break;
    }
    if (inside) {
      e.bannerData.Append(line);
      e.bannerData.Append("\n");
    }
    if (line.find("<!-- START_Banner -->") != std::string::npos) {
      inside = true;
      std::string head = "<HTML>\n<BODY>\n<BASE href=\"";
      head += EscapeMarkup(InfoseekBase(e));
      head += "\">\n";
      e.bannerData.Append(head);
    }
  }
}

}  // namespace metaseek
