// bench_pagepane_text PAGE PATTERN OUT : the Shift-JIS HTML page through the parser and the
// layout into a block store; then every occurrence of PATTERN (UTF-8) found by the page
// search, one find after another until the search runs off the end, and the whole text
// exported and written to OUT as UTF-8. Prints "layout seconds S", "search found N seconds S"
// and "export chars N seconds S".
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchkit/clock.h"
#include "pagekit/genbuffer.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmparser.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace {

using benchkit::Now;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_pagepane_text PAGE PATTERN OUT\n");
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  CHtmBlockStore store;
  HtmBlockEntry root;
  if (page.empty() || !store.Open() || store.CreateRootBlock() == kHtmNone || !store.ReadBlockEntry(store.Root(), &root) ||
      !store.UpdateBlockRect(store.Root(), {0, 0, 16000, kHtmNone}, root.margins) || !store.SelectBlock(store.Root())) {
    std::fprintf(stderr, "bench_pagepane_text: no page or no block store\n");
    return 2;
  }
  const double t0 = Now();
  CHtmChainSink sink;
  {
    CGenByteStream stream;
    stream.SetData(reinterpret_cast<BYTE*>(page.data()), int(page.size()));
    stream.SetEOF();
    auto* parser = new CHtmParser(&sink, &stream);
    parser->Run();
    parser->Release();
  }
  CHtmLayout layout(store);
  if (!sink.First() || !store.SelectBlock(store.Root())) return 1;
  layout.LayoutRange(sink.First(), sink.Last(), true);
  std::printf("layout seconds %.4f\n", Now() - t0);

  const std::string pattern = pel::cp932::FromUtf8(argv[2]).value_or("");
  store.SetFindPattern(true, true, true, pattern.c_str());
  const double t1 = Now();
  int found = 0;
  while (store.FindText(0, nullptr) && found < (1 << 24)) ++found;
  std::printf("search found %d seconds %.4f\n", found, Now() - t1);

  const double t2 = Now();
  const DWORD n = store.ExportAllText(kHtmExportLines);
  std::u16string text(n, u'\0');
  if (n && store.CopyExportedText(n, reinterpret_cast<HtmTextUnit*>(text.data())) != n) return 1;
  std::printf("export chars %u seconds %.4f\n", unsigned(n), Now() - t2);
  std::string utf8(size_t(n) * 3 + 1, '\0');
  const int bytes = n ? WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(text.data()), int(n), utf8.data(),
                                            int(utf8.size()), nullptr, nullptr)
                      : 0;
  utf8.resize(size_t(std::max(0, bytes)));
  std::ofstream out(argv[3], std::ios::binary);
  out.write(utf8.data(), std::streamsize(utf8.size()));
  return out ? 0 : 1;
}
