// Bitmap drawing. The transparent members compose in a work bitmap and touch the target once,
// so nothing of the background shows between the steps; tiling fills its work bitmap by copies
// of doubling length, so n tiles take about log2(n) copies.
#include <algorithm>
#include <cstdlib>

#include "pagepane/htmdraw.h"
#include "gdi/owned.h"

namespace {

// Raster operation that clears the target where the source is white and keeps it where the source
// is black.
constexpr DWORD kDestAndNotSource = 0x00220326;

// Gate for DIB input: *w and *h are written only on true, and the height comes back positive for
// top-down pictures too. The range test precedes abs, so the lowest LONG never reaches it.
bool PictureSize(const BITMAPINFO* info, const void* bits, int* w, int* h) {
  if (!info || !bits) return false;
  const BITMAPINFOHEADER& hd = info->bmiHeader;
  if (hd.biWidth <= 0 || hd.biWidth > kHtmMostPictureSide || hd.biHeight == 0 || hd.biHeight < -kHtmMostPictureSide ||
      hd.biHeight > kHtmMostPictureSide ||
      static_cast<long long>(hd.biWidth) * std::abs(hd.biHeight) > kHtmMostPicturePixels)
    return false;
  *w = hd.biWidth;
  *h = std::abs(hd.biHeight);
  return true;
}

bool BitmapSize(HBITMAP b, int* w, int* h) {
  BITMAP bm{};
  if (!b || !GetObjectA(b, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  *w = bm.bmWidth;
  *h = bm.bmHeight;
  return true;
}

// A memory context with a bitmap selected, put back and deleted at scope end.
class SelectedDC {
 public:
  // Selection fails for a bitmap that is already in another DC, so callers test ok() before
  // drawing. The bitmap must outlive this object; callers therefore declare it first.
  SelectedDC(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)) {
    if (dc_ && bitmap) old_ = SelectObject(dc_.get(), bitmap);
  }
  ~SelectedDC() {
    if (dc_ && old_) SelectObject(dc_.get(), old_);
  }
  SelectedDC(const SelectedDC&) = delete;
  SelectedDC& operator=(const SelectedDC&) = delete;
  HDC get() const { return dc_.get(); }
  bool ok() const { return dc_ && old_; }

 private:
  pel::gdi::MemoryDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The mask bits as a 1-bit bitmap (1 where the picture is opaque).
HBITMAP MonoFromBits(HDC like, const BITMAPINFO* info, const void* bits) {
  int w, h;
  if (!PictureSize(info, bits, &w, &h)) return nullptr;
  pel::gdi::UniqueBitmap mono(CreateBitmap(w, h, 1, 1, nullptr));
  if (!mono) return nullptr;
  SelectedDC m(like, mono.get());
  // StretchDIBits reduces the mask to black and white. The destructor of m selects the bitmap out
  // on return, so the caller gets it free to select again.
  if (!m.ok() || !StretchDIBits(m.get(), 0, 0, w, h, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY)) return nullptr;
  return mono.release();
}

// place is in target coordinates, while work always starts at 0,0. Without a callback the pixels
// now on the target serve as background.
void FillBackground(HDC target, HDC work, const RECT& place, int w, int h, const HtmBackground* background) {
  if (background && background->draw) background->draw(work, &place, background->user);
  else BitBlt(work, 0, 0, w, h, target, place.left, place.top, SRCCOPY);
}

// A work bitmap of cw x ch over the background at place, with the picture (image and mask
// bitmaps of iw x ih) stretched onto it: the mask clears the opaque pixels, the image is ORed in.
HBITMAP ComposeBitmaps(HDC dc, const RECT& place, int cw, int ch, HBITMAP image, HBITMAP mask, int iw, int ih,
                       const HtmBackground* background) {
  if (cw <= 0 || ch <= 0) return nullptr;
  pel::gdi::UniqueBitmap work(CreateCompatibleBitmap(dc, cw, ch));
  if (!work.get()) return nullptr;
  {
    SelectedDC w(dc, work.get()), i(dc, image), m(dc, mask);
    if (!w.ok() || !i.ok() || !m.ok()) return nullptr;
    FillBackground(dc, w.get(), place, cw, ch, background);
    // This mode drops surplus rows and columns instead of merging them, which would alter the
    // edges of mask and image when shrinking.
    SetStretchBltMode(w.get(), COLORONCOLOR);
    // With the default DC colours a mask bit of 1 becomes white and clears the pixel, while 0
    // keeps the background.
    StretchBlt(w.get(), 0, 0, cw, ch, m.get(), 0, 0, iw, ih, kDestAndNotSource);
    // The image must be black outside its opaque part. A background of 0x336699 cleared to 0 takes
    // the image colour; where the mask kept it, OR with 0 leaves 0x336699.
    StretchBlt(w.get(), 0, 0, cw, ch, i.get(), 0, 0, iw, ih, SRCPAINT);
  }
  return work.release();
}

HBITMAP ComposeBits(HDC dc, const RECT& place, int cw, int ch, const BITMAPINFO* info, const void* bits,
                    const BITMAPINFO* maskInfo, const void* maskBits, const HtmBackground* background) {
  int iw, ih, mw, mh;
  // Image and mask are later read with one common size, so unequal sizes are refused and nothing
  // is drawn.
  if (!PictureSize(info, bits, &iw, &ih) || !PictureSize(maskInfo, maskBits, &mw, &mh) || mw != iw || mh != ih)
    return nullptr;
  pel::gdi::UniqueBitmap image(HtmCreateDIBSection(dc, info, bits));
  pel::gdi::UniqueBitmap mask(MonoFromBits(dc, maskInfo, maskBits));
  if (!image.get() || !mask.get()) return nullptr;
  // The temporary image and mask are deleted on return; only the composed bitmap passes to the
  // caller.
  return ComposeBitmaps(dc, place, cw, ch, image.get(), mask.get(), iw, ih, background);
}

BOOL Show(HDC dc, int x, int y, int w, int h, HBITMAP work, const RECT* clip) {
  SelectedDC s(dc, work);
  if (!s.ok()) return FALSE;
  // Saving and restoring keeps the narrowed clip region from outlasting this call.
  int saved = SaveDC(dc);
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  BOOL done = BitBlt(dc, x, y, w, h, s.get(), 0, 0, SRCCOPY);
  RestoreDC(dc, saved);
  return done;
}

BOOL StretchShow(HDC dc, const RECT& r, HBITMAP work, int w, int h) {
  SelectedDC s(dc, work);
  if (!s.ok()) return FALSE;
  SetStretchBltMode(dc, COLORONCOLOR);
  return StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, s.get(), 0, 0, w, h, SRCCOPY);
}

int Phase(int offset, int tile) {
  // The remainder takes the sign of offset: -3 with a tile of 10 gives -3, then 7.
  int p = offset % tile;
  return p < 0 ? p + tile : p;
}

// Tiles into target across (horizontal), down (vertical) or both.
BOOL Tile(HDC dc, HBITMAP tile, const RECT* target, const RECT* origin, int sx, int sy, bool across, bool down) {
  // Builds a tiled strip or sheet off screen, then copies the part that starts at the phase. An
  // empty target is a success with nothing to draw.
  int tw, th;
  if (!target || !origin || !BitmapSize(tile, &tw, &th)) return FALSE;
  const int w = target->right - target->left, h = target->bottom - target->top;
  if (w <= 0 || h <= 0) return TRUE;
  const int px = Phase(target->left - origin->left + sx, tw), py = Phase(target->top - origin->top + sy, th);
  // One tile more than the target leaves room for the phase, which is always less than a tile. A
  // direction that is not tiled gets a single tile.
  const int ww = across ? w + tw : tw, wh = down ? h + th : th;
  HtmSelectSharedPalette(dc);
  pel::gdi::UniqueBitmap work(CreateCompatibleBitmap(dc, ww, wh));
  if (!work.get()) return FALSE;
  SelectedDC wdc(dc, work.get()), tdc(dc, tile);
  if (!wdc.ok() || !tdc.ok()) return FALSE;
  BitBlt(wdc.get(), 0, 0, tw, th, tdc.get(), 0, 0, SRCCOPY);
  // Each copy takes what is already filled. With tw 30 and ww 130 the copies are 30, 60 and a last
  // 10 wide. The row must be complete before the next loop copies it downwards at full width.
  for (int filled = tw; filled < ww; filled *= 2)
    BitBlt(wdc.get(), filled, 0, std::min(filled, ww - filled), th, wdc.get(), 0, 0, SRCCOPY);
  for (int filled = th; filled < wh; filled *= 2)
    BitBlt(wdc.get(), 0, filled, ww, std::min(filled, wh - filled), wdc.get(), 0, 0, SRCCOPY);
  // In a direction that is not tiled, only the rest of the one tile after the phase is drawn: a
  // tile 20 high with py 5 gives at most 15 rows.
  return BitBlt(dc, target->left, target->top, std::min(w, ww - px), std::min(h, wh - py), wdc.get(), px, py,
                SRCCOPY);
}

}  // namespace

HPALETTE HtmSelectSharedPalette(HDC) { return nullptr; }

HBITMAP HtmCreateDIBSection(HDC dc, const BITMAPINFO* info, const void* bits) {
  int w, h;
  if (!PictureSize(info, bits, &w, &h)) return nullptr;
  BITMAPINFO section{};
  // The negative height makes the section top-down. Whatever the depth of the source, the result
  // has 32 bits, as StretchDIBits converts the colours.
  section.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  pel::gdi::UniqueBitmap b(CreateDIBSection(dc, &section, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (!b.get()) return nullptr;
  SelectedDC m(dc, b.get());
  if (!m.ok() || !StretchDIBits(m.get(), 0, 0, w, h, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY))
    return nullptr;
  return b.release();
}

// Shows the picture unscaled and cut to rect: 100 pixels in a rect 60 wide show the left 60. The
// caller owns the returned copy, which holds the whole picture and comes back even if showing it
// failed.
HBITMAP HtmDrawImagePlain(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits) {
  int w, h;
  if (!rect || !PictureSize(info, bits, &w, &h)) return nullptr;
  HtmSelectSharedPalette(dc);
  HBITMAP b = HtmCreateDIBSection(dc, info, bits);
  if (b) Show(dc, rect->left, rect->top, std::min<int>(w, rect->right - rect->left),
              std::min<int>(h, rect->bottom - rect->top), b, nullptr);
  return b;
}

HBITMAP HtmDrawImageStretchedPlain(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits) {
  int w, h;
  if (!rect || !PictureSize(info, bits, &w, &h)) return nullptr;
  HtmSelectSharedPalette(dc);
  HBITMAP b = HtmCreateDIBSection(dc, info, bits);
  if (b) StretchShow(dc, *rect, b, w, h);
  return b;
}

HBITMAP HtmDrawImageTiled(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits) {
  if (!rect) return nullptr;
  HtmSelectSharedPalette(dc);
  HBITMAP b = HtmCreateDIBSection(dc, info, bits);
  // Using rect as its own origin puts the first tile exactly in its top left corner.
  if (b) HtmTileArea(dc, b, rect, rect, 0, 0);
  return b;
}

// Only the corner of rect is used: the picture keeps its own size and clip alone limits it. The
// returned bitmap, owned by the caller, has the background composed in.
HBITMAP HtmDrawImage(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits, const BITMAPINFO* maskInfo,
                     const void* maskBits, const HtmBackground* background, const RECT* clip) {
  int w, h;
  if (!rect || !PictureSize(info, bits, &w, &h)) return nullptr;
  HtmSelectSharedPalette(dc);
  HBITMAP work = ComposeBits(dc, *rect, w, h, info, bits, maskInfo, maskBits, background);
  if (work) Show(dc, rect->left, rect->top, w, h, work, clip);
  return work;
}

HBITMAP HtmDrawImageMaskedStretchedPlain(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits,
                                         const BITMAPINFO* maskInfo, const void* maskBits,
                                         const HtmBackground* background) {
  int w, h;
  if (!rect || !PictureSize(info, bits, &w, &h)) return nullptr;
  HtmSelectSharedPalette(dc);
  // Composed at the size of the picture; the finished bitmap, background included, is then
  // stretched to rect.
  HBITMAP work = ComposeBits(dc, *rect, w, h, info, bits, maskInfo, maskBits, background);
  if (work) StretchShow(dc, *rect, work, w, h);
  return work;
}

HBITMAP HtmDrawStretchedImage(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits,
                              const BITMAPINFO* maskInfo, const void* maskBits, const HtmBackground* background) {
  if (!rect) return nullptr;
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  HtmSelectSharedPalette(dc);
  // Here the work bitmap has the size of rect, so only picture and mask are stretched and the
  // background keeps its scale.
  HBITMAP work = ComposeBits(dc, *rect, w, h, info, bits, maskInfo, maskBits, background);
  if (work) Show(dc, rect->left, rect->top, w, h, work, nullptr);
  return work;
}

// Draws in two steps straight on dc, without a work bitmap, and returns no copy. Mask and image
// are stretched separately, so their sizes may differ.
BOOL HtmDrawStretchedImageDirect(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits,
                                 const BITMAPINFO* maskInfo, const void* maskBits) {
  int iw, ih, mw, mh;
  if (!rect || !PictureSize(info, bits, &iw, &ih) || !PictureSize(maskInfo, maskBits, &mw, &mh)) return FALSE;
  HtmSelectSharedPalette(dc);
  SetStretchBltMode(dc, COLORONCOLOR);
  // Right and bottom count as part of the area: 0 to 9 is 10 pixels wide.
  const int w = rect->right - rect->left + 1, h = rect->bottom - rect->top + 1;
  pel::gdi::UniqueBitmap image(HtmCreateDIBSection(dc, info, bits)), mask(MonoFromBits(dc, maskInfo, maskBits));
  if (!image.get() || !mask.get()) return FALSE;
  SelectedDC i(dc, image.get()), m(dc, mask.get());
  if (!i.ok() || !m.ok()) return FALSE;
  StretchBlt(dc, rect->left, rect->top, w, h, m.get(), 0, 0, mw, mh, kDestAndNotSource);
  return StretchBlt(dc, rect->left, rect->top, w, h, i.get(), 0, 0, iw, ih, SRCPAINT);
}

// The bitmap holds two halves side by side: a 32-wide one is a 16-wide image on the left and its
// mask on the right. A width below 2 has no halves and gives FALSE.
BOOL HtmDrawIcon(HDC dc, int x, int y, HBITMAP icon, const HtmBackground* background) {
  int iw, ih;
  if (!BitmapSize(icon, &iw, &ih) || iw < 2) return FALSE;
  const int w = iw / 2;
  const RECT place{x, y, x + w, y + ih};
  pel::gdi::UniqueBitmap work(CreateCompatibleBitmap(dc, w, ih));
  if (!work.get()) return FALSE;
  SelectedDC wdc(dc, work.get()), idc(dc, icon);
  if (!wdc.ok() || !idc.ok()) return FALSE;
  FillBackground(dc, wdc.get(), place, w, ih, background);
  // This mask works the other way round from kDestAndNotSource: white keeps the background and
  // black clears it for the image.
  BitBlt(wdc.get(), 0, 0, w, ih, idc.get(), w, 0, SRCAND);
  BitBlt(wdc.get(), 0, 0, w, ih, idc.get(), 0, 0, SRCPAINT);
  return BitBlt(dc, x, y, w, ih, wdc.get(), 0, 0, SRCCOPY);
}

BOOL HtmTileRow(HDC dc, HBITMAP tile, const RECT* target, const RECT* origin, int sx, int sy) {
  return Tile(dc, tile, target, origin, sx, sy, true, false);
}

BOOL HtmTileColumn(HDC dc, HBITMAP tile, const RECT* target, const RECT* origin, int sx, int sy) {
  return Tile(dc, tile, target, origin, sx, sy, false, true);
}

BOOL HtmTileArea(HDC dc, HBITMAP tile, const RECT* target, const RECT* origin, int sx, int sy) {
  return Tile(dc, tile, target, origin, sx, sy, true, true);
}

namespace {

BOOL MaskOnly(HDC dc, const RECT& place, int w, int h, const BITMAPINFO* maskInfo, const void* maskBits,
              const HtmBackground* background) {
  int mw, mh;
  if (w <= 0 || h <= 0 || !PictureSize(maskInfo, maskBits, &mw, &mh)) return FALSE;
  pel::gdi::UniqueBitmap mask(MonoFromBits(dc, maskInfo, maskBits)), work(CreateCompatibleBitmap(dc, w, h));
  if (!mask.get() || !work.get()) return FALSE;
  SelectedDC wdc(dc, work.get()), m(dc, mask.get());
  if (!wdc.ok() || !m.ok()) return FALSE;
  FillBackground(dc, wdc.get(), place, w, h, background);
  SetStretchBltMode(wdc.get(), COLORONCOLOR);
  // White mask pixels leave the background as it is and black ones turn it black; no image is
  // added.
  StretchBlt(wdc.get(), 0, 0, w, h, m.get(), 0, 0, mw, mh, SRCAND);
  return BitBlt(dc, place.left, place.top, w, h, wdc.get(), 0, 0, SRCCOPY);
}

}  // namespace

BOOL HtmDrawMask(HDC dc, const RECT* rect, const BITMAPINFO* maskInfo, const void* maskBits,
                 const HtmBackground* background) {
  int w, h;
  if (!rect || !PictureSize(maskInfo, maskBits, &w, &h)) return FALSE;
  return MaskOnly(dc, *rect, w, h, maskInfo, maskBits, background);
}

BOOL HtmDrawMaskStretched(HDC dc, const RECT* rect, const BITMAPINFO* maskInfo, const void* maskBits,
                          const HtmBackground* background) {
  if (!rect) return FALSE;
  // As in HtmDrawStretchedImageDirect, the right and bottom edges are included, hence the added 1.
  return MaskOnly(dc, *rect, rect->right - rect->left + 1, rect->bottom - rect->top + 1, maskInfo, maskBits,
                  background);
}

// Both handles stay with the caller and must not be selected in another DC during the call. The
// result is a third bitmap, of the image's size, which the caller must delete.
HBITMAP HtmDrawBitmapMasked(HDC dc, const RECT* rect, HBITMAP image, HBITMAP mask, const HtmBackground* background) {
  int w, h, mw, mh;
  if (!rect || !BitmapSize(image, &w, &h) || !BitmapSize(mask, &mw, &mh)) return nullptr;
  HtmSelectSharedPalette(dc);
  HBITMAP work = ComposeBitmaps(dc, *rect, w, h, image, mask, w, h, background);
  if (work) StretchShow(dc, *rect, work, w, h);
  return work;
}

BOOL HtmDrawBitmapMaskedStretched(HDC dc, const RECT* rect, HBITMAP image, HBITMAP mask) {
  int w, h, mw, mh;
  if (!rect || !BitmapSize(image, &w, &h) || !BitmapSize(mask, &mw, &mh)) return FALSE;
  HtmSelectSharedPalette(dc);
  SelectedDC i(dc, image), m(dc, mask);
  if (!i.ok() || !m.ok()) return FALSE;
  SetStretchBltMode(dc, COLORONCOLOR);
  // Right and bottom are outside the area here, unlike in HtmDrawStretchedImageDirect: 0 to 9 is 9
  // pixels wide.
  const int rw = rect->right - rect->left, rh = rect->bottom - rect->top;
  StretchBlt(dc, rect->left, rect->top, rw, rh, m.get(), 0, 0, mw, mh, kDestAndNotSource);
  return StretchBlt(dc, rect->left, rect->top, rw, rh, i.get(), 0, 0, w, h, SRCPAINT);
}
