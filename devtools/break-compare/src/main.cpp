// break-compare FILE...
// Reads the text lines of manual-page sources (gzip or plain; request lines starting with "."
// and lines without a non-ASCII character are left out) and lists, for each line, where the
// layout's Japanese rules allow a break that ICU's Japanese line breaker does not ("+") and
// where ICU allows one that the rules refuse ("-"), then the totals. The differences are for
// a reviewer to read: the two follow different rules by design.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pagepane/htmbreak.h"

namespace {

std::vector<std::string> ReadLines(const char* path) {
  std::vector<std::string> lines;
  gzFile f = gzopen(path, "rb");
  if (!f) return lines;
  std::string line;
  char buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) {
    for (int i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += buf[i];
      }
    }
  }
  if (!line.empty()) lines.push_back(line);
  gzclose(f);
  return lines;
}

bool Wanted(const std::string& l) {
  if (l.empty() || l[0] == '.' || l[0] == '\'') return false;
  for (unsigned char c : l)
    if (c >= 0x80) return true;
  return false;
}

std::string Utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: break-compare FILE...\n");
    return 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> icuBreaks(icu::BreakIterator::createLineInstance(icu::Locale::getJapanese(), status));
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "break-compare: ICU's line breaker is missing\n");
    return 2;
  }
  long lines = 0, boundaries = 0, oursOnly = 0, icuOnly = 0, same = 0;
  std::vector<HtmLineItem> items(kHtmLineItems);
  for (int a = 1; a < argc; ++a) {
    for (const std::string& raw : ReadLines(argv[a])) {
      if (!Wanted(raw)) continue;
      icu::UnicodeString text = icu::UnicodeString::fromUTF8(raw);
      int32_t len = std::min<int32_t>(text.length(), kHtmLineItems - 1);
      if (len < 2) continue;
      text.truncate(len);
      CHtmBlockStore store;
      if (!store.Open() || !store.SelectBlock(store.Root())) return 2;
      std::vector<HtmCharAttr> attrs(static_cast<size_t>(len));
      for (auto& at : attrs) HtmRunAttrInit(&at);
      if (!store.StoreRunText(1, DWORD(len), reinterpret_cast<const HtmTextUnit*>(text.getBuffer()), attrs.data(), true))
        continue;
      HtmFilledLine l = HtmFillLine(store, 1, 0, 1 << 30, items.data());
      std::set<int32_t> ours, theirs;
      for (int k = 1; k < l.count; ++k) {
        int idx = k - 1;
        DWORD next = DWORD(items[k].pos);
        CorrectBreak(store, items.data(), &idx, &next);
        if (idx == k - 1) ours.insert(items[k].pos - 1);  // a break before cell k, as a text offset
      }
      icuBreaks->setText(text);
      for (int32_t b = icuBreaks->next(); b != icu::BreakIterator::DONE; b = icuBreaks->next())
        if (b > 0 && b < len) theirs.insert(b);
      ++lines;
      std::string marks;
      for (int32_t b = 1; b < len; ++b) {
        bool o = ours.count(b), t = theirs.count(b);
        ++boundaries;
        if (o == t) {
          ++same;
          continue;
        }
        (o ? oursOnly : icuOnly)++;
        marks += (o ? " +" : " -") + std::to_string(b) + ":" + Utf8(text.tempSubString(std::max(0, b - 2), 2)) +
                 "|" + Utf8(text.tempSubString(b, 2));
      }
      if (!marks.empty()) std::printf("%s\n %s\n", raw.c_str(), marks.c_str());
    }
  }
  std::printf("lines %ld, boundaries %ld, agree %ld, rules only %ld, ICU only %ld\n", lines, boundaries, same, oursOnly,
              icuOnly);
  return 0;
}
