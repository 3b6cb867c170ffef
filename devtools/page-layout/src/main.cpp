// page-layout [-u] FILE [WIDTH]
// Parses FILE (Shift-JIS HTML; UTF-8 with -u, converted first) on this thread, places its nodes into the root block (WIDTH
// HIMETRIC wide, 16000 when not given) and lays it out; prints the layout result and every line:
// its number, first position, item count, top and height, then its cells (UTF-8, layout codes
// as <n>).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pagekit/genbuffer.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmparser.h"
#include "win32/codepage.h"

namespace {

void PutUtf8(std::string* out, unsigned c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xc0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3f)));
  } else {
    out->push_back(char(0xe0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3f)));
    out->push_back(char(0x80 | (c & 0x3f)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool utf8 = argc > 1 && std::string(argv[1]) == "-u";
  if (utf8) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: page-layout [-u] FILE [WIDTH]\n");
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "page-layout: %s cannot be read\n", argv[1]);
    return 2;
  }
  std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Characters without a Shift-JIS form become "?".
  if (utf8) page = pel::cp932::FromUtf8Lossy(page, '?');
  const long width = argc == 3 ? std::atol(argv[2]) : 16000;
  if (width <= 0 || width > 1000000) {
    std::fprintf(stderr, "page-layout: the width must be between 1 and 1000000\n");
    return 2;
  }
  CHtmBlockStore store;
  if (!store.Open() || store.CreateRootBlock() == kHtmNone) {
    std::fprintf(stderr, "page-layout: the block store cannot be opened\n");
    return 2;
  }
  HtmBlockEntry root;
  if (!store.ReadBlockEntry(store.Root(), &root) ||
      !store.UpdateBlockRect(store.Root(), {0, 0, int32_t(width), kHtmNone}, root.margins) ||
      !store.SelectBlock(store.Root())) {
    std::fprintf(stderr, "page-layout: the root block cannot be set up\n");
    return 2;
  }
  CHtmChainSink sink;
  {
    CGenByteStream stream;
    if (!page.empty()) stream.SetData(reinterpret_cast<BYTE*>(page.data()), int(page.size()));
    stream.SetEOF();
    auto* parser = new CHtmParser(&sink, &stream);
    parser->Run();
    parser->Release();
  }
  if (!sink.First()) {
    std::printf("no nodes\n");
    return 0;
  }
  CHtmLayout layout(store);
  const int result = layout.LayoutRange(sink.First(), sink.Last(), true);
  if (!store.SelectBlock(store.Root())) return 1;
  const DWORD lines = store.GetLineCount();
  const DWORD cells = DWORD(store.CurrentState().textLength);
  std::printf("result %d, %u cells, %u lines%s\n", result, unsigned(cells), unsigned(lines),
              store.LineCut() ? " (cut)" : "");
  for (DWORD n = 0; n < lines; ++n) {
    const HtmLineRecord l = store.GetLine(n);
    const DWORD end = n + 1 < lines ? DWORD(store.GetLine(n + 1).firstPos) : cells;
    std::string text;
    for (DWORD p = DWORD(l.firstPos); p < end && p < cells; ++p) {
      const unsigned c = store.HtmTextCharAt(p);
      if (c < 32) {
        text.push_back('<');
        text.append(std::to_string(c)).push_back('>');
      } else {
        PutUtf8(&text, c);
      }
    }
    std::printf("%4u pos %d items %d top %d height %d |%s|\n", unsigned(n), l.firstPos, l.itemCount, l.top,
                l.ascent + l.descent, text.c_str());
  }
  return 0;
}
