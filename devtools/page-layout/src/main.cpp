// page-layout [-u] [--ppm OUT] FILE [WIDTH]
// Parses FILE (Shift-JIS HTML; UTF-8 with -u, converted first) on this thread, places its nodes into the root block (WIDTH
// HIMETRIC wide, 16000 when not given) and lays it out; prints the layout result and every line:
// its number, first position, item count, top and height, then its cells (UTF-8, layout codes
// as <n>); then the root's placed objects (block, anchor, rectangle) and each line's span
// between its limits. --ppm draws the lines' text cells one by one at their laid-out places, each over a
// pale box of its width, and the block's placed objects and floats as grey frames, into OUT (a
// PPM picture, one pixel a device pixel), to be looked at.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pagekit/genbuffer.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmparser.h"
#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "win32/codepage.h"
#include "win32/windows.h"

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

// The laid-out text cells of the current block drawn at their places.
bool DrawCells(CHtmBlockStore& store, const char* path) {
  const int32_t px = std::max(1, store.OnePixelX());
  const HtmBlockState& st = store.CurrentState();
  const int32_t lines = st.terminatingLine;
  if (lines <= 0) return false;
  const HtmLineRecord last = store.GetLine(DWORD(lines - 1));
  const int w = std::clamp((store.CurrentEntry().outer.right - store.CurrentEntry().outer.left) / px, 16, 4000);
  // Objects and floats placed in the block: drawn as grey frames, and the picture reaches
  // their bottoms.
  std::vector<HtmRect> boxes;
  int64_t bottom = int64_t(last.top) + last.ascent + last.descent;
  for (DWORD i = 0, n = store.GetObjectCount(store.Current()); i < n && i < 4096; ++i) {
    HtmObjectEntry o{};
    HtmBlockEntry e;
    if (store.ReadObjects(store.Current(), i, 1, &o) != 1 || !store.ReadBlockEntry(o.block, &e)) continue;
    const HtmRect& r = e.outer;
    if (r.left == kHtmNone || r.top == kHtmNone || r.right == kHtmNone || r.bottom == kHtmNone) continue;
    boxes.push_back(r);
    bottom = std::max<int64_t>(bottom, r.bottom);
  }
  const int h = int(std::clamp<int64_t>(bottom / px + 8, 16, 30000));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const pel::gdi::MemoryDC memory(CreateCompatibleDC(nullptr));
  HDC dc = memory.get();
  const pel::gdi::UniqueBitmap bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dc || !bitmap || !bits) return false;
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap.get());
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const pel::gdi::UniqueBrush pale(CreateSolidBrush(RGB(220, 235, 255)));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE);
  std::map<std::pair<int, int>, pel::gdi::UniqueFont> fonts;
  const int32_t left = st.innerBlock.left == kHtmNone ? 0 : st.innerBlock.left;
  for (int32_t n = 0; n < lines; ++n) {
    int count = 0;
    const HtmLineItem* items = store.MeasureLineItems(n, &count);
    if (!items) continue;
    const HtmLineRecord l = store.GetLine(DWORD(n));
    const int32_t base = store.GetLineBaseline(n);
    int64_t x = int64_t(left) + l.contentStart;
    for (int i = 0; i < count; ++i) {
      const HtmLineItem& it = items[i];
      if (it.code > 32) {
        const HtmCharAttr a = store.GetCharAttr(DWORD(it.pos));
        const int size = std::max(1, a.size / px);
        pel::gdi::UniqueFont& font = fonts[{a.style, size}];
        if (!font) {
          LOGFONTA lf{};
          lf.lfHeight = -size;
          lf.lfWeight = (a.flags & 0x7000000u) ? FW_BOLD : FW_NORMAL;
          lf.lfCharSet = SHIFTJIS_CHARSET;
          if (const HtmStyleRecord* r = store.GetStyleRecord(a.style)) {
            std::u16string face;
            for (int k = 0; k < LF_FACESIZE && r->font.lfFaceName[k]; ++k) face.push_back(char16_t(r->font.lfFaceName[k]));
            const std::string name = pel::cp932::FromUtf16(face).value_or("");
            std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", name.c_str());
          }
          font.reset(CreateFontIndirectA(&lf));
        }
        const int x0 = int(x / px), x1 = int((x + it.width) / px), y = int(base / px);
        RECT box{x0, y - size * 7 / 8, std::max(x0 + 1, x1), y + size / 8};
        FillRect(dc, &box, pale.get());
        HGDIOBJ oldFont = SelectObject(dc, font.get());
        const std::string text = pel::cp932::FromUtf16(std::u16string(1, char16_t(it.code))).value_or("?");
        TextOutA(dc, x0, y, text.data(), int(text.size()));
        SelectObject(dc, oldFont);
      }
      x += int64_t(it.width) + it.extra;
    }
  }
  const pel::gdi::UniqueBrush grey(CreateSolidBrush(RGB(128, 128, 128)));
  for (const HtmRect& r : boxes) {
    RECT box{int(r.left / px), int(r.top / px), int(r.right / px), int(r.bottom / px)};
    FrameRect(dc, &box, grey.get());
  }
  bool ok = false;
  if (FILE* out = std::fopen(path, "wb")) {
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    const auto* p = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(p[i] >> 16), static_cast<unsigned char>(p[i] >> 8),
                                    static_cast<unsigned char>(p[i])};
      std::fwrite(rgb, 1, 3, out);
    }
    ok = std::fclose(out) == 0;
  }
  SelectObject(dc, oldBitmap);  // the bitmap goes out of the DC before both go
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool utf8 = false;
  const char* picture = nullptr;
  while (argc > 1) {
    const std::string opt = argv[1];
    if (opt == "-u") {
      utf8 = true;
    } else if (opt == "--ppm" && argc > 2) {
      picture = argv[2];
      --argc;
      ++argv;
    } else {
      break;
    }
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: page-layout [-u] [--ppm OUT] FILE [WIDTH]\n");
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
  // The placed objects and floats of the root, and each line's free span beside them.
  for (DWORD i = 0, n = store.GetObjectCount(store.Root()); i < n && i < 4096; ++i) {
    HtmObjectEntry o{};
    HtmBlockEntry e;
    if (store.ReadObjects(store.Root(), i, 1, &o) != 1 || !store.ReadBlockEntry(o.block, &e)) continue;
    std::printf("object %d at %d: %d,%d-%d,%d\n", o.block, o.pos, e.outer.left, e.outer.top, e.outer.right,
                e.outer.bottom);
  }
  for (DWORD n = 0; n < lines; ++n) {
    const HtmLineRecord l = store.GetLine(n);
    std::printf("span %4u %d-%d\n", unsigned(n), l.limitLeft, l.limitRight);
  }
  if (picture && !DrawCells(store, picture)) {
    std::fprintf(stderr, "page-layout: %s cannot be written\n", picture);
    return 1;
  }
  return 0;
}
