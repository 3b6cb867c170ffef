// The print painter: a page window of the document onto a printer page. Runs and tables go
// through the painter the screen uses, at the printer's scale; embedded objects print here:
// controls by their texts (put into their blocks and laid out as text), check boxes and radio
// buttons as boxes, images with their 3D borders, plug-ins as frames.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "gdi/owned.h"
#include "blockcalls.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmprint.h"
#include "sundries32/sundries32.h"

namespace {

constexpr COLORREF kNone = 0xFFFFFFFF;
constexpr COLORREF kPaletteBit = 0x02000000;

int ColourSum(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

void Fill(HDC dc, const RECT& r, COLORREF c) {
  FillRect(dc, &r, pel::gdi::UniqueBrush(CreateSolidBrush(c & 0x00FFFFFF)).get());
}

void FillPolygon(HDC dc, const POINT* pts, int n, COLORREF c) {
  pel::gdi::UniqueBrush b(CreateSolidBrush(c & 0x00FFFFFF));
  pel::gdi::UniquePen pen(CreatePen(PS_NULL, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, b.get()), oldPen = SelectObject(dc, pen.get());
  Polygon(dc, pts, n);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

void Frame(HDC dc, const RECT& r) {
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

bool Meets(HDC dc, const RECT& r) {
  RECT clip{}, both{};
  return GetClipBox(dc, &clip) > NULLREGION && IntersectRect(&both, &clip, &r);
}

bool ControlTextKind(DWORD kind) {
  switch (kind) {
    case 0x8009: case 0x800D: case 0x800E: case 0x800F: case 0x8010: case 0x8011: case 0x8029: case 0x802C:
      return true;
    default:
      return false;
  }
}

// The first frame of a ready image drawn into r; false when there is none to draw.
bool DrawImageData(HDC dc, const RECT& r, CHtmImageData* image) {
  if (!image) return false;
  std::vector<HtmAnimFrame> frames = HtmFramesOfImage(image);
  if (frames.empty() || !frames[0].dib) return false;
  HGLOBAL block = frames[0].dib;
  const SIZE_T size = GlobalSize(block);
  const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
  if (!p) return false;
  bool drawn = false;
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
  if (size >= sizeof(BITMAPINFOHEADER) && h->biSize >= sizeof(BITMAPINFOHEADER) && h->biSize <= size &&
      h->biWidth > 0 && h->biHeight != 0) {
    const uint64_t palette = (h->biClrUsed ? h->biClrUsed : h->biBitCount <= 8 ? 1u << h->biBitCount : 0) * 4ull;
    const uint64_t rows = uint64_t(h->biHeight < 0 ? -int64_t(h->biHeight) : h->biHeight);
    const uint64_t need = h->biSize + palette + (uint64_t(h->biWidth) * h->biBitCount + 31) / 32 * 4 * rows;
    if (need <= size)
      drawn = StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, h->biWidth, int(rows),
                            p + h->biSize + palette, reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS,
                            SRCCOPY) > 0;
  }
  GlobalUnlock(block);
  return drawn;
}

}  // namespace

CHtmPrintPainter::CHtmPrintPainter(CHtmBlockStore& store) : m_painter(store), store_(store) { m_painter.m_bPaperRules = true; }

int32_t CHtmPrintPainter::HimetricOfPixels(int pixels) const {
  // Screen pixels of the page (96 an inch) in document units.
  return int32_t(int64_t(pixels) * 2540 / 96);
}

RECT CHtmPrintPainter::ObjectRect(const HtmBlockEntry& e) const { return m_painter.BlockRectToClient(e.placed); }

COLORREF CHtmPrintPainter::LightColour(HDC dc, COLORREF own) const {
  COLORREF c = own != kNone && !m_bIgnoreColours ? own : m_bCustomLight ? m_customLight : (0xDDDDDD | kPaletteBit);
  // On a printer whose white is not pure, a light edge no brighter than its white is white.
  const COLORREF white = GetNearestColor(dc, 0xFFFFFF | kPaletteBit) & 0x00FFFFFF;
  if (white != 0xFFFFFF && ColourSum(GetNearestColor(dc, c) & 0x00FFFFFF) <= ColourSum(white))
    c = 0xFFFFFF | kPaletteBit;
  return c;
}

COLORREF CHtmPrintPainter::DarkColour(COLORREF own) const {
  if (own != kNone && !m_bIgnoreColours) return own;
  return m_bCustomDark ? m_customDark : (0x606060 | kPaletteBit);
}

void CHtmPrintPainter::DrawFrame3d(HDC dc, const RECT& r, int w, COLORREF light, COLORREF dark) {
  if (w <= 0) return;
  Fill(dc, {r.left, r.top, r.right, r.top + w}, light);
  Fill(dc, {r.left, r.top, r.left + w, r.bottom}, light);
  Fill(dc, {r.right - w, r.top + w, r.right, r.bottom}, dark);
  Fill(dc, {r.left + w, r.bottom - w, r.right, r.bottom}, dark);
  if (w > 1) {
    // The corners where light meets dark are cut diagonally, the dark side below the cut.
    const POINT topRight[4] = {{r.right - w, r.top + w}, {r.right, r.top}, {r.right, r.top + w}, {r.right - w, r.top + w}};
    const POINT bottomLeft[4] = {{r.left, r.bottom}, {r.left + w, r.bottom - w}, {r.left + w, r.bottom}, {r.left, r.bottom}};
    FillPolygon(dc, topRight, 4, dark);
    FillPolygon(dc, bottomLeft, 4, dark);
  }
}

int CHtmPrintPainter::AddControlText(int32_t block, const char* text) {
  if (!text) return 0;
  std::string copy;
  for (const char* s = text; *s; ++s) {
    if (*s == '\r') {
      copy.push_back('\n');
      if (s[1] == '\n') ++s;
    } else {
      copy.push_back(*s);
    }
  }
  if (copy.empty()) return 0;
  std::vector<WCHAR> units(copy.size() + 1);
  const int n = SunSjisToWide(copy.data(), int(copy.size()), units.data(), int(units.size()), 0);
  if (n <= 0) return 0;
  std::vector<HtmTextUnit> cells(units.begin(), units.begin() + n);
  HtmCharAttr attr;
  HtmRunAttrInit(&attr);
  attr.sizeNumber = 3;
  attr.size = store_.FontHeightEntry(3);
  std::vector<HtmCharAttr> attrs(size_t(n), attr);
  // The text goes after the block's own cells, which stay for the screen.
  const DWORD before = store_.GetCellCountOfBlock(block);
  if (!store_.SetRunTextOfBlock(block, DWORD(n), cells.data(), attrs.data())) return 0;
  store_.FlushAppendBuffer();
  store_.SelectAndLayout(block, false);
  texted_.push_back(block);
  textedFrom_.push_back(before);
  return 1;
}

void CHtmPrintPainter::RemoveControlTexts() {
  // Appending runs only adds: the cells the paper got are deleted again.
  for (size_t i = 0; i < texted_.size(); ++i) {
    const int32_t block = texted_[i];
    const DWORD now = store_.GetCellCountOfBlock(block);
    if (now > textedFrom_[i] && store_.SelectBlock(block) && store_.DeleteCells(textedFrom_[i], now - textedFrom_[i]))
      store_.SelectAndLayout(block, false);
  }
  texted_.clear();
  textedFrom_.clear();
}

int CHtmPrintPainter::PrintObject(int32_t block, const HtmBlockEntry& e, HDC dc) {
  if (block == m_nExcludedBlock || !e.node) return 1;
  const RECT r = ObjectRect(e);
  if (!Meets(dc, r)) return 1;
  CHtmNode* node = e.node;
  const DWORD kind = node->m_nKind;
  if (ControlTextKind(kind)) {
    Frame(dc, r);
    ++m_nObjectsPrinted;
    const char* text = node->GetPrintText();
    if (!text || !*text) return 1;
    if (std::find(texted_.begin(), texted_.end(), block) != texted_.end()) return 2;
    return AddControlText(block, text) ? 2 : 1;
  }
  switch (kind) {
    case 0x800A:
    case 0x800B: {
      const char* text = node->GetPrintText();
      if (!text) return 1;
      const bool checked = std::string(text) != "off";
      const int side = std::min(r.right - r.left, r.bottom - r.top);
      RECT box{r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side, r.top + (r.bottom - r.top - side) / 2 + side};
      DrawFrameControl(dc, &box, DFC_BUTTON,
                       (kind == 0x800A ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | (checked ? DFCS_CHECKED : 0) | DFCS_FLAT);
      ++(checked ? m_nBoxesChecked : m_nBoxesClear);
      ++m_nObjectsPrinted;
      return 0;
    }
    case 0x8003:
    case 0x8004:
    case 0x8005: {
      auto* image = dynamic_cast<CHtmImageElement*>(node);
      if (!image) return 1;
      ++m_nObjectsPrinted;
      if (image->m_nBorder > 0) {
        const int w = std::max(1, m_painter.ToDevice(HimetricOfPixels(int(image->m_nBorder))));
        const RECT outer{r.left - w, r.top - w, r.right + w, r.bottom + w};
        DrawFrame3d(dc, outer, w, LightColour(dc, kNone), DarkColour(kNone));
      }
      if (!DrawImageData(dc, r, image->GetImage())) {
        Frame(dc, r);
        return 1;
      }
      return 0;
    }
    case 0x8013:
    case 0x8028:
      return 1;  // tables are drawn with the runs
    case 0x801E:
    case 0x802A:
    case 0x8033:
    case 0x800C:
      Frame(dc, r);
      ++m_nObjectsPrinted;
      return 1;
    default:
      return 1;
  }
}

int32_t CHtmPrintPainter::DocumentPer100(HDC dc) const {
  const int num = std::max(1, m_nScaleNum), den = std::max(1, m_nScaleDen);
  const HtmOutsideCalls& c = HtmOutside();
  if (c.paintCreate && c.paintDestroy && c.paintBind && c.paintSetMapping && c.paintDeviceToLayout && c.paintScalePage) {
    // A paintkit context on the printer: HIMETRIC at 100:1, the page's factor over it.
    PKCTX ctx = c.paintCreate(0);
    const PKMapping mapping{100, 1, 100, 1, 4, {0, 0, 0}};
    POINT zero{0, 0}, hundred{100, 0}, a{}, b{};
    const bool got = ctx && c.paintBind(ctx, dc) && c.paintSetMapping(ctx, &mapping) && c.paintScalePage(ctx, num, den) &&
                     c.paintDeviceToLayout(ctx, &zero, &a) && c.paintDeviceToLayout(ctx, &hundred, &b);
    if (ctx) c.paintDestroy(ctx);
    if (got && b.x > a.x) return int32_t(b.x - a.x);
  }
  return int32_t(std::max<int64_t>(1, int64_t(254000.0 / std::max(1, m_nDpi) * den / num + 0.5)));
}

int CHtmPrintPainter::PrintPage(HDC dc, const HtmPrintPage& page) {
  // Document units of 100 printer pixels, the page's factor taken in.
  const int64_t per100 = std::max<int32_t>(1, DocumentPer100(dc));
  m_painter.m_nHimetric100 = int32_t(per100);
  m_pageHm = page.window;
  m_painter.m_scroll = {0, int32_t(page.window.top - int64_t(page.content.top) * per100 / 100)};
  m_nPageOffset = page.window.top;
  const int saved = SaveDC(dc);
  const int height = m_painter.ToDevice(page.window.bottom) - m_painter.ToDevice(page.window.top);
  IntersectClipRect(dc, 0, page.content.top, page.printable.right, page.content.top + std::max(0, height));
  // The objects' nodes: a block's own, or the one the layout placed in it.
  std::unordered_map<int32_t, CHtmNode*> placed;
  if (m_pLayout)
    for (CHtmNode* n : m_pLayout->PlacedNodes())
      if (const int32_t id = m_pLayout->NodeBlock(n); id != kHtmNone) placed[id] = n;
  auto entry = [&](int32_t id, HtmBlockEntry* e) {
    if (!store_.ReadBlockEntry(id, e) || (e->flags & 4)) return false;
    if (!e->node)
      if (auto it = placed.find(id); it != placed.end()) e->node = it->second;
    return e->node != nullptr;
  };
  // Control texts go into their blocks before the runs are painted, so that they print as text.
  const int32_t count = store_.Table().Count();
  for (int32_t id = 0; id < count; ++id) {
    HtmBlockEntry e;
    if (!entry(id, &e) || !ControlTextKind(e.node->m_nKind)) continue;
    if (e.placed.top == kHtmNone || e.placed.bottom < page.window.top || e.placed.top > page.window.bottom) continue;
    if (std::find(texted_.begin(), texted_.end(), id) != texted_.end()) continue;
    if (const char* text = e.node->GetPrintText(); text && *text) AddControlText(id, text);
  }
  m_painter.Paint(dc);
  for (int32_t id = 0; id < count; ++id) {
    HtmBlockEntry e;
    if (!entry(id, &e)) continue;
    if (e.placed.left == kHtmNone || e.placed.top == kHtmNone) continue;
    PrintObject(id, e, dc);
  }
  RestoreDC(dc, saved);
  return 1;
}
