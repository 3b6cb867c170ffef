// bench_pagepane_layout FILE WIDTH... : the Shift-JIS text of FILE stored in a block store's
// root (one code-10 break a line), laid out at each width (HIMETRIC between the margins), then
// 10,000 random hit tests on the last layout. Prints "layout width W lines N seconds S covered P%"
// (the share of the text laid out) and
// "hits 10000 seconds S".
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchkit/clock.h"
#include "pagepane/htmblock.h"
#include "win32/windows.h"

namespace {

using benchkit::Now;

std::u16string FromSjis(const std::string& in) {
  std::u16string out(in.size() + 1, u'\0');
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  if (cd == iconv_t(-1)) return u"";
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = reinterpret_cast<char*>(out.data());
  size_t room = out.size() * 2;
  while (left > 0 && iconv(cd, &src, &left, &dst, &room) == size_t(-1)) {
    ++src;  // an unconvertible byte is skipped
    --left;
  }
  iconv_close(cd);
  out.resize((out.size() * 2 - room) / 2);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_pagepane_layout FILE WIDTH...\n");
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::u16string text = FromSjis(ss.str());
  for (auto& c : text)
    if (c == u'\r' || (c < 32 && c != u'\n')) c = u' ';
  CHtmBlockStore s;
  if (text.empty() || !s.Open() || !s.SelectBlock(s.Root())) {
    std::fprintf(stderr, "bench_pagepane_layout: no text or no block store\n");
    return 2;
  }
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.size = s.BaseFontHeight();
  std::vector<HtmCharAttr> attrs(4096, a);
  for (size_t at = 0; at < text.size(); at += 4096) {
    DWORD n = DWORD(std::min<size_t>(4096, text.size() - at));
    if (!s.StoreRunText(DWORD(s.CurrentState().textLength), n, reinterpret_cast<const HtmTextUnit*>(text.data() + at),
                        attrs.data(), true))
      return 1;
  }
  HtmBlockEntry e;
  s.ReadBlockEntry(s.Root(), &e);
  int32_t height = 0;
  for (int i = 2; i < argc; ++i) {
    const int32_t width = int32_t(std::atol(argv[i]));
    s.UpdateBlockRect(s.Root(), {0, 0, width + e.margins.left + e.margins.right, kHtmNone}, e.margins);
    s.SelectBlock(s.Root());
    const double t0 = Now();
    if (!s.RunLayout(0)) return 1;
    const double t1 = Now();
    const HtmLineRecord end = s.GetLine(DWORD(s.CurrentState().terminatingLine));
    height = end.top;
    // The share of the text laid out: a block stops at its line limit.
    const double covered = 100.0 * (end.firstPos - 1) / std::max<int32_t>(1, s.CurrentState().textLength - 1);
    std::printf("layout width %d lines %d seconds %.4f covered %.1f%%%s\n", width, s.CurrentState().terminatingLine,
                t1 - t0, covered, s.LineCut() ? " (cut at the line limit)" : "");
  }
  srand(7);
  const int32_t width = int32_t(std::atol(argv[argc - 1]));
  int found = 0;
  const double t0 = Now();
  for (int i = 0; i < 10000; ++i) {
    int32_t x = 200 + int32_t(int64_t(rand()) * width / RAND_MAX), y = 200 + int32_t(int64_t(rand()) * rand() % std::max(1, height));
    int32_t b, l, p;
    found += s.HitTest(x, y, &b, &l, &p);
  }
  std::printf("hits 10000 found %d seconds %.4f\n", found, Now() - t0);
  return 0;
}
