// Bitmap, DIB, palette and frame drawing.
#include "qvkit/qvdraw.h"

#include <cstring>
#include <vector>

#include "gdi/owned.h"
#include "user/resources.h"

namespace {

// Place works this out for the drawing functions. Masked draws pass in half the bitmap's width, so
// w then covers one half and not the whole bitmap.
struct Placement {
  int x, y, w, h;  // where the picture goes and its drawn size
  int pictureW, pictureH;
};

// Stretching clears bits 0x02 and 0x04; the other flags pass unchanged. A second run changes
// nothing, so QvDrawBitmap can hand its normalised flags on to QvDrawBitmapDisabled.
UINT Normalise(UINT flags) { return (flags & QVDRAW_STRETCH) ? flags & ~0x06u : flags; }

// Stretching wins over centring. With neither flag the picture keeps its own size at the
// rectangle's top left, and nothing is clipped here.
Placement Place(const RECT& rect, int pictureW, int pictureH, UINT flags) {
  Placement p{rect.left, rect.top, pictureW, pictureH, pictureW, pictureH};
  if (flags & QVDRAW_STRETCH) {
    p.w = rect.right - rect.left;
    p.h = rect.bottom - rect.top;
  } else if (flags & QVDRAW_CENTRE) {
    // A 40-pixel picture in a 100-pixel rectangle moves in by 30; a 120-pixel one moves by -10 and
    // sticks out on both sides.
    p.x += ((rect.right - rect.left) - pictureW) / 2;
    p.y += ((rect.bottom - rect.top) - pictureH) / 2;
  }
  return p;
}

// On a null handle, or when GetObjectA fails, the result is false and w and h stay untouched.
bool BitmapSize(HBITMAP bitmap, int* w, int* h) {
  BITMAP b{};
  if (!bitmap || !::GetObjectA(bitmap, sizeof b, &b)) return false;
  *w = b.bmWidth;
  *h = b.bmHeight;
  return true;
}

// A one-pixel frame: top and left in `tl`, bottom and right in `br`; the rectangle shrinks.
void Frame(HDC dc, RECT* r, int tl, int br) {
  // The top and left strips stop one pixel short, so the second colour owns the top right and
  // bottom left corners. A rectangle one pixel wide shrinks to a negative width, and a following
  // call then returns at the size check.
  int w = r->right - r->left, h = r->bottom - r->top;
  if (w <= 0 || h <= 0) return;
  COLORREF a = ::GetSysColor(tl), b = ::GetSysColor(br);
  // An opaque ExtTextOutA without text paints the rectangle in the background colour, so no brush
  // is needed. The colour stays set in the DC, which is why the frame functions save and restore
  // it.
  auto fill = [&](int x, int y, int cx, int cy, COLORREF c) {
    RECT f{x, y, x + cx, y + cy};
    ::SetBkColor(dc, c);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &f, nullptr, 0, nullptr);
  };
  fill(r->left, r->top, w - 1, 1, a);
  fill(r->left, r->top, 1, h - 1, a);
  fill(r->right - 1, r->top, 1, h, b);
  fill(r->left, r->bottom - 1, w, 1, b);
  ::InflateRect(r, -1, -1);
}

void FillFace(HDC dc, const RECT& r, int color) {
  ::SetBkColor(dc, ::GetSysColor(color));
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

void QvDrawBitmap(CDC* dc, const RECT& rect, HBITMAP bitmap, UINT flags) {
  if (!dc || !dc->m_hDC || flags >= 256) return;
  flags = Normalise(flags);
  if (flags & QVDRAW_DISABLED) return QvDrawBitmapDisabled(dc, rect, bitmap, flags);
  int w = 0, h = 0;
  if (!BitmapSize(bitmap, &w, &h)) return;
  // Masked bitmaps hold two halves side by side: 32 pixels across make a 16-pixel picture.
  int pw = (flags & QVDRAW_MASKED) ? w / 2 : w;
  Placement p = Place(rect, pw, h, flags);
  pel::gdi::MemoryDC mem(::CreateCompatibleDC(dc->m_hDC));
  if (!mem) return;
  HGDIOBJ old = ::SelectObject(mem.get(), bitmap);
  // The left half goes first: SRCAND keeps the target where the mask is white and blackens it
  // where the mask is black. SRCPAINT then ORs in the right half, which must be black outside its
  // shape.
  if (flags & QVDRAW_MASKED) {
    ::StretchBlt(dc->m_hDC, p.x, p.y, p.w, p.h, mem.get(), 0, 0, pw, h, SRCAND);
    ::StretchBlt(dc->m_hDC, p.x, p.y, p.w, p.h, mem.get(), pw, 0, pw, h, SRCPAINT);
  } else {
    ::StretchBlt(dc->m_hDC, p.x, p.y, p.w, p.h, mem.get(), 0, 0, w, h, SRCCOPY);
  }
  ::SelectObject(mem.get(), old);
}

void QvDrawBitmapDisabled(CDC* dc, const RECT& rect, HBITMAP bitmap, UINT flags) {
  if (!dc || !dc->m_hDC || flags >= 256) return;
  flags = Normalise(flags);
  int w = 0, h = 0;
  if (!BitmapSize(bitmap, &w, &h)) return;
  HDC target = dc->m_hDC;
  Placement p = Place(rect, w, h, flags);
  pel::gdi::MemoryDC mem(::CreateCompatibleDC(target));
  if (!mem) return;
  HGDIOBJ oldBitmap = ::SelectObject(mem.get(), bitmap);
  // The clip to rect is undone by RestoreDC at the end, so a return added in between would leave
  // the caller's DC clipped.
  int saved = ::SaveDC(target);
  ::IntersectClipRect(target, rect.left, rect.top, rect.right, rect.bottom);
  if (!(flags & (QVDRAW_EMBOSSED | QVDRAW_HALFTONE))) {
    ::StretchBlt(target, p.x, p.y, p.w, p.h, mem.get(), 0, 0, w, h, SRCCOPY);
  } else {
    // The mask: 1 where the picture shows the face (with embossing, also the highlight).
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    pel::gdi::UniqueBitmap mask(::CreateBitmap(w, h, 1, 1, nullptr));
    pel::gdi::MemoryDC maskDc(::CreateCompatibleDC(target));
    HGDIOBJ oldMask = ::SelectObject(maskDc.get(), mask.get());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF c = ::GetPixel(mem.get(), x, y) & 0xFFFFFF;
        bool background = c == face || ((flags & QVDRAW_EMBOSSED) && c == light);
        ::SetPixel(maskDc.get(), x, y, background ? RGB(255, 255, 255) : RGB(0, 0, 0));
      }
    // A one-bit source takes the text colour for 0 bits and the background colour for 1 bits.
    // Black and white therefore feed the raster operations all zeros or all ones.
    COLORREF oldText = ::SetTextColor(target, RGB(0, 0, 0)), oldBack = ::SetBkColor(target, RGB(255, 255, 255));
    if (flags & QVDRAW_EMBOSSED) {
      // The highlight pass lies one pixel right and down and goes first, so that the shadow pass
      // at the true position lands on top of it.
      pel::gdi::UniqueBrush highlight(::CreateSolidBrush(light));
      pel::gdi::UniqueBrush shadow(::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW)));
      HGDIOBJ oldBrush = ::SelectObject(target, highlight.get());
      ::StretchBlt(target, p.x + 1, p.y + 1, p.w, p.h, maskDc.get(), 0, 0, w, h, 0x00B8074A);
      ::SelectObject(target, shadow.get());
      ::StretchBlt(target, p.x, p.y, p.w, p.h, maskDc.get(), 0, 0, w, h, 0x00B8074A);
      ::SelectObject(target, oldBrush);
    } else {
      // The pattern fills the whole rectangle, including what a smaller picture leaves free. The
      // picture and then the mask go over it.
      pel::gdi::UniqueBitmap pattern(QvCreateHalftoneBitmap());
      pel::gdi::UniqueBrush brush(::CreatePatternBrush(pattern.get()));
      HGDIOBJ oldBrush = ::SelectObject(target, brush.get());
      ::PatBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
      ::StretchBlt(target, p.x, p.y, p.w, p.h, mem.get(), 0, 0, w, h, SRCCOPY);
      ::StretchBlt(target, p.x, p.y, p.w, p.h, maskDc.get(), 0, 0, w, h, 0x00E20746);
      ::SelectObject(target, oldBrush);
    }
    ::SetTextColor(target, oldText);
    ::SetBkColor(target, oldBack);
    ::SelectObject(maskDc.get(), oldMask);
  }
  ::RestoreDC(target, saved);
  ::SelectObject(mem.get(), oldBitmap);
}

namespace {
// An explicit biClrUsed wins. Otherwise 4 bits give 16 entries, 8 bits give 256, and deeper
// formats have no table.
int ColourCount(const BITMAPINFOHEADER& h) {
  if (h.biClrUsed) return static_cast<int>(h.biClrUsed);
  return h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
}
}  // namespace

void QvDrawDib(CDC* dc, const RECT& rect, const BITMAPINFO* info, HPALETTE palette, UINT flags) {
  if (!dc || !dc->m_hDC || !info || flags >= 256) return;
  flags = Normalise(flags);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // The pixels follow the header and colour table directly: a 40-byte header with 256 colours puts
  // them at 40 + 256 * 4 = 1064.
  const BYTE* bits = reinterpret_cast<const BYTE*>(info) + h.biSize + ColourCount(h) * sizeof(RGBQUAD);
  // A negative height marks a top-down DIB; placement and blits need the positive row count.
  int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  int pw = (flags & QVDRAW_MASKED) ? w / 2 : w;
  Placement p = Place(rect, pw, ht, flags);
  HDC target = dc->m_hDC;
  HPALETTE oldPalette = nullptr;
  if (palette) {
    // With QVDRAW_BACKPALETTE the palette is realised as a background one, mapping to colours
    // already present where it can.
    oldPalette = ::SelectPalette(target, palette, (flags & QVDRAW_BACKPALETTE) != 0);
    ::RealizePalette(target);
  }
  // SetDIBitsToDevice takes no raster operation and does not scale, so it serves just the plain
  // copy at natural size.
  if (flags & QVDRAW_MASKED) {
    ::StretchDIBits(target, p.x, p.y, p.w, p.h, 0, 0, pw, ht, bits, info, DIB_RGB_COLORS, SRCAND);
    ::StretchDIBits(target, p.x, p.y, p.w, p.h, pw, 0, pw, ht, bits, info, DIB_RGB_COLORS, SRCPAINT);
  } else if (flags & QVDRAW_STRETCH) {
    ::StretchDIBits(target, p.x, p.y, p.w, p.h, 0, 0, w, ht, bits, info, DIB_RGB_COLORS, SRCCOPY);
  } else {
    ::SetDIBitsToDevice(target, p.x, p.y, w, ht, 0, 0, 0, ht, bits, info, DIB_RGB_COLORS);
  }
  if (palette) ::SelectPalette(target, oldPalette, FALSE);
}

namespace {
// An 8 x 8 checkerboard, rows 0xAA and 0x55, in two colours (0 bits, 1 bits).
HBITMAP Checkerboard(COLORREF zero, COLORREF one) {
  // The size is 40 + 8 + 32 = 80 bytes. A row needs one byte for its 8 pixels but is padded to the
  // 4-byte DIB boundary.
  BYTE dib[sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + 8 * 4] = {};
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib);
  h->biSize = sizeof *h;
  h->biWidth = 8;
  h->biHeight = 8;
  h->biPlanes = 1;
  h->biBitCount = 1;
  h->biClrUsed = 2;
  auto* colours = reinterpret_cast<RGBQUAD*>(dib + sizeof *h);
  COLORREF c[2] = {zero, one};
  for (int i = 0; i < 2; ++i) colours[i] = RGBQUAD{GetBValue(c[i]), GetGValue(c[i]), GetRValue(c[i]), 0};
  BYTE* rows = dib + sizeof *h + 2 * sizeof(RGBQUAD);
  for (int y = 0; y < 8; ++y) rows[y * 4] = (y % 2) ? 0x55 : 0xAA;
  return pel::gdi::BitmapFromBytes(dib, sizeof dib);
}
}  // namespace

void QvFillHalftone(CDC* dc, const RECT& rect, COLORREF foreground, COLORREF background) {
  if (!dc || !dc->m_hDC) return;
  HDC target = dc->m_hDC;
  // The halftone pattern as a monochrome brush draws it: text colour for 0, background for 1.
  pel::gdi::UniqueBitmap pattern(Checkerboard(foreground, background));
  pel::gdi::UniqueBrush brush(::CreatePatternBrush(pattern.get()));
  // Foreground stands for the 0 bits both in the pattern's colour table and in the DC, so the two
  // colour sources agree.
  COLORREF oldText = ::SetTextColor(target, foreground), oldBack = ::SetBkColor(target, background);
  HGDIOBJ old = ::SelectObject(target, brush.get());
  ::PatBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
  ::SelectObject(target, old);
  ::SetTextColor(target, oldText);
  ::SetBkColor(target, oldBack);
}

// The caller owns the bitmap. Its system colours are read now and do not follow a later change.
HBITMAP QvCreateHalftoneBitmap() {
  return Checkerboard(::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

HBITMAP QvLoadBitmapResource(HINSTANCE module, LPCSTR name) {
  if (!::FindResourceA(module, name, RT_BITMAP)) return nullptr;
  return ::LoadBitmapA(module, name);
}

HPALETTE QvCreateDibPalette(const BITMAPINFO* info) {
  if (!info) return nullptr;
  int n = ColourCount(info->bmiHeader);
  // A larger biClrUsed is cut to the 256 entries the buffer below has room for.
  if (n > 256) n = 256;
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(n);
  for (int i = 0; i < n; ++i) {
    const RGBQUAD& q = info->bmiColors[i];
    // RGBQUAD stores blue first and PALETTEENTRY red first, so the fields are matched by name; the
    // reserved byte lands in the entry's flags.
    lp->palPalEntry[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, q.rgbReserved};
  }
  return ::CreatePalette(lp);
}

// The two-pixel 3D edge, sunken for a pressed or checked face.
static void FrameTwice(HDC d, RECT* r, bool sunken) {
  // Frame shrinks the rectangle, so the second call draws just inside the first and r ends two
  // pixels smaller on each side.
  if (sunken) {
    Frame(d, r, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT);
    Frame(d, r, COLOR_BTNSHADOW, COLOR_3DLIGHT);
  } else {
    Frame(d, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    Frame(d, r, COLOR_3DLIGHT, COLOR_BTNSHADOW);
  }
}

// The caller's rect changes just with QVFRAME_INNER, and then becomes the area left inside the
// edges.
void QvDrawButtonFrame(CDC* dc, RECT* rect, UINT flags) {
  if (!dc || !dc->m_hDC || !rect || flags >= 32) return;
  HDC d = dc->m_hDC;
  COLORREF back = ::GetBkColor(d);
  RECT r = *rect;
  if (!(flags & QVFRAME_NOFACE)) FillFace(d, r, (flags & QVFRAME_CHECKED) ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE);
  if (flags & QVFRAME_DEFAULT) Frame(d, &r, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW);
  // A pressed default button gets a flat second frame instead of the 3D edge. From 0..20 it leaves
  // 2..18, while an unpressed default button leaves 3..17.
  if ((flags & QVFRAME_DEFAULT) && (flags & QVFRAME_PRESSED)) {
    Frame(d, &r, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
  } else {
    FrameTwice(d, &r, flags & (QVFRAME_PRESSED | QVFRAME_CHECKED));
  }
  ::SetBkColor(d, back);
  if (flags & QVFRAME_INNER) *rect = r;
}

// Unlike QvDrawButtonFrame, a checked face keeps the normal colour and QVFRAME_DEFAULT has no
// effect.
void QvDrawEdgeFrame(CDC* dc, RECT* rect, UINT flags) {
  if (!dc || !dc->m_hDC || !rect || flags >= 32) return;
  HDC d = dc->m_hDC;
  COLORREF back = ::GetBkColor(d);
  RECT r = *rect;
  if (!(flags & QVFRAME_NOFACE)) FillFace(d, r, COLOR_BTNFACE);
  FrameTwice(d, &r, flags & (QVFRAME_PRESSED | QVFRAME_CHECKED));
  ::SetBkColor(d, back);
  if (flags & QVFRAME_INNER) *rect = r;
}
