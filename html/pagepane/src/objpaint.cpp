// Object blocks in the paint pass: images with their borders and frames, and the raised frame
// that marks an object's place while it cannot be drawn.
#include <algorithm>

#include "pagepane/htmanimate.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmview.h"
#include "win32/windows.h"

namespace {

void Fill(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(c & 0x00FFFFFF);
  if (!b) return;
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A band of `width` pixels around the inside of r.
void FillFrame(HDC dc, const RECT& r, int width, COLORREF c) {
  const LONG w = std::min<LONG>(width, std::max<LONG>(0, std::min(r.right - r.left, r.bottom - r.top)));
  if (w <= 0) return;
  Fill(dc, {r.left, r.top, r.right, r.top + w}, c);
  Fill(dc, {r.left, r.bottom - w, r.right, r.bottom}, c);
  Fill(dc, {r.left, r.top + w, r.left + w, r.bottom - w}, c);
  Fill(dc, {r.right - w, r.top + w, r.right, r.bottom - w}, c);
}

}  // namespace

int CHtmImageElement::Draw(HDC dc, const RECT& dest, const RECT* clip, COLORREF background, int frameArgument) {
  CHtmImageData* image = GetImage();
  if (!image || dest.right <= dest.left || dest.bottom <= dest.top) return 0;
  // The decoder's thread may replace or drop the frames: they are drawn under the image's lock.
  EnterCriticalSection(&image->m_lock);
  int drawn = 0;
  const bool failed = (image->m_state & 8) != 0;
  if (!failed && !image->m_frames.empty() && image->m_frames[0].dib && image->m_width > 0 && image->m_height > 0) {
    const std::vector<HtmAnimFrame> frames = HtmFramesOfImage(image);
    const int current = image->m_animator ? image->m_animator->CurrentFrame() : 0;
    const int last = static_cast<int>(frames.size()) - 1;
    const int n = std::clamp(HtmFrameIndex(frameArgument, current), 0, std::max(0, last));
    drawn = m_bitmaps.Draw(dc, dest, clip, frames, n, image->m_width, image->m_height, background, nullptr) ? 1 : 0;
  }
  LeaveCriticalSection(&image->m_lock);
  return drawn;
}

void CHtmPainter::DrawFrame3D(HDC dc, const RECT& r) const {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  COLORREF light, dark;
  GetEdgeColours(dc, true, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, &light, &dark);
  const RECT inner{r.left, r.top, r.right - 1, r.bottom - 1};
  Fill(dc, {inner.left, inner.top, inner.right, inner.top + 1}, light);
  Fill(dc, {inner.left, inner.top, inner.left + 1, inner.bottom}, light);
  Fill(dc, {inner.left, inner.bottom - 1, inner.right, inner.bottom}, dark);
  Fill(dc, {inner.right - 1, inner.top, inner.right, inner.bottom}, dark);
}

int CHtmPainter::DrawObjectBlock(HDC dc, int32_t block, const HtmBlockEntry& e, int frameArgument) {
  (void)block;
  auto* image = dynamic_cast<CHtmImageElement*>(e.node);
  if (!image || e.placed.left == kHtmNone || e.placed.right == kHtmNone || e.placed.bottom == kHtmNone) return 0;
  // The picture lies inside the margins (space and border); the border wraps it.
  const RECT place = BlockRectToClient(e.placed);
  // Its extent in the store's whole pixels (one size for both axes), as the layout made it:
  // converting the corners could lose a pixel to rounding and stretch the picture.
  const HtmRect inner{e.placed.left + e.margins.left, e.placed.top + e.margins.top, e.placed.right - e.margins.right,
                      e.placed.bottom - e.margins.bottom};
  RECT picture = BlockRectToClient(inner);
  picture.right = picture.left + (inner.right - inner.left) / std::max(1, store_.OnePixelX());
  picture.bottom = picture.top + (inner.bottom - inner.top) / std::max(1, store_.OnePixelX());
  RECT clip{}, meet{};
  if (GetClipBox(dc, &clip) < NULLREGION || !IntersectRect(&meet, &clip, &place)) return 0;
  if (frameArgument == kHtmCurrentFrame && m_pObjectFrames) {
    auto it = m_pObjectFrames->find(e.node);
    if (it != m_pObjectFrames->end()) frameArgument = it->second;
  }
  COLORREF background = 0xFFFFFF;
  bool tiled = false;
  GetBackgroundColour(e.node, &background, &tiled);
  const int border = static_cast<int>(std::clamp<LONG>(image->m_nBorder, 0, 1000));
  if (border > 0) {
    // Inside a link the border takes the link's colour, else the text's.
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    if (image->GetLink() && image->GetLink()->GetURL() && *image->GetLink()->GetURL()) a.link = e.node;
    const RECT outer{picture.left - border, picture.top - border, picture.right + border, picture.bottom + border};
    FillFrame(dc, outer, border, RunColour(a));
  }
  if (image->Draw(dc, picture, &clip, background, frameArgument)) return 1;
  DrawFrame3D(dc, picture);
  // Alternative text, when the layout gave the block lines, is painted over the frame.
  return 0;
}
