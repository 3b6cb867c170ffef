#include "filterdesk/wildcard.h"

namespace filterdesk {
namespace {

// Steps of one match; patterns with many stars over long names would otherwise take
// exponential time.
constexpr long kBudget = 200000;

int Match(const WCHAR* p, const WCHAR* n, long& budget) {
  for (;;) {
    if (--budget < 0) return kNoMatch;
    WCHAR c = *p;
    if (c == 0) return *n == 0 ? kMatch : kNoMatch;
    if (c == u'?') {
      if (*n == 0) return kNoMatch;
      ++p;
      ++n;
      continue;
    }
    if (c == u'.') {
      if (*n == u'.') {
        ++p;
        ++n;
      } else if (*n == 0) {
        ++p;
      } else {
        return kNoMatch;
      }
      continue;
    }
    if (c == u'*') {
      ++p;
      for (;; ++p) {
        if (*p == u'?') {
          if (*n == 0) return kNoMatch;
          ++n;
        } else if (*p == u'*') {
          if (*n) ++n;
        } else {
          break;
        }
      }
      if (*p == 0) return kMatch;
      WCHAR wanted = (*p == u'\\' && p[1]) ? p[1] : *p;
      for (; *n; ++n) {
        if (--budget < 0) return kNoMatch;
        if (CompareCharNoCase(*n, wanted) && Match(p, n, budget) == kMatch) return kMatch;
      }
      continue;  // that character against the end of the name
    }
    if (*n == 0 || !CompareCharNoCase(c, *n)) return kNoMatch;
    ++p;
    ++n;
  }
}

}  // namespace

bool CompareCharNoCase(WCHAR a, WCHAR b) {
  auto fold = [](WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - 32) : c; };
  return fold(a) == fold(b);
}

int MatchWildcard(const WCHAR* pattern, const WCHAR* name) {
  if (!pattern || !name) return kNoMatch;
  long budget = kBudget;
  return Match(pattern, name, budget);
}

}  // namespace filterdesk
