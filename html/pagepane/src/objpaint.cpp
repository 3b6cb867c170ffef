// Object blocks in the paint pass: images with their borders and frames, and the raised frame
// that marks an object's place while it cannot be drawn.
#include <algorithm>

#include "gdi/owned.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmlayer.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmview.h"
#include "win32/windows.h"

namespace {

void Fill(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  pel::gdi::UniqueBrush b(CreateSolidBrush(c & 0x00FFFFFF));
  if (b) FillRect(dc, &r, b.get());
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

bool IsEmbedKind(DWORD kind) { return kind == HTM_KIND_PLUGIN || kind == HTM_KIND_OBJECT; }

// The plug-in has its window and its data: it paints itself.
bool StreamReady(const CHtmEmbedElement* e) {
  return (e->m_nState == CHtmEmbedElement::kRunning || e->m_nState == CHtmEmbedElement::kFetching) && e->m_pInstance &&
         e->m_pInstance->m_hWnd;
}

bool Placed(const HtmBlockEntry& e) {
  return e.placed.left != kHtmNone && e.placed.top != kHtmNone && e.placed.right != kHtmNone &&
         e.placed.bottom != kHtmNone;
}

}  // namespace

namespace {

constexpr int kFailIcon = 242, kWaitIcon = 243;

// The icon in the picture's top left corner, when it fits.
void DrawIcon(HDC dc, const RECT& picture, const RECT* clip, int id) {
  CHtmBitmapItem& icon = HtmResourceBitmapItem(id);
  RECT at{};
  if (icon.bitmap && HtmPlaceIcon(picture, SIZE{icon.width, icon.height}, &at)) HtmBlitBitmap(dc, at, clip, icon.bitmap);
}

// A content type that names no format the control decodes.
bool Undecodable(const CHtmImageData* image) {
  return image->m_format == kHtmImageUnknown && !image->m_contentType.empty() &&
         HtmSniffImageFormat(image->m_contentType.c_str(), nullptr, 0) == kHtmImageUnknown;
}

}  // namespace

int CHtmImageElement::Draw(HDC dc, const RECT& dest, const RECT* clip, COLORREF background, int frameArgument) {
  if (dest.right <= dest.left || dest.bottom <= dest.top) return 0;
  CHtmImageData* image = GetImage();
  int drawn = 0;
  bool failed = false, undecodable = false;
  int32_t status = kHtmImageLoading;
  if (image) {
    // The decoder's thread may replace or drop the frames: they are drawn under the image's lock.
    EnterCriticalSection(&image->m_lock);
    failed = (image->m_state & 8) != 0;
    status = image->m_state;
    undecodable = Undecodable(image);
    if (!failed && !image->m_frames.empty() && image->m_frames[0].dib && image->m_width > 0 && image->m_height > 0) {
      const std::vector<HtmAnimFrame> frames = HtmFramesOfImage(image);
      const int current = image->m_animator ? image->m_animator->CurrentFrame() : 0;
      const int last = static_cast<int>(frames.size()) - 1;
      const int n = std::clamp(HtmFrameIndex(frameArgument, current), 0, std::max(0, last));
      drawn = m_bitmaps.Draw(dc, dest, clip, frames, n, image->m_width, image->m_height, background, nullptr) ? 1 : 0;
    }
    LeaveCriticalSection(&image->m_lock);
  }
  // The page's handler runs outside the image's lock: a script may change this very image.
  if (drawn || failed) RunStatusEvent(status);
  if (drawn) return 1;
  if (failed) {
    DrawIcon(dc, dest, clip, kFailIcon);
    return 0;
  }
  // The alternative text's lines, laid out in the block, form the box over the frame.
  if (m_bAltText) return 0;
  DrawIcon(dc, dest, clip, undecodable ? kFailIcon : kWaitIcon);
  return 0;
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

RECT CHtmPainter::InsideSpaces(const HtmBlockEntry& e) const {
  const HtmRect inner{e.placed.left + e.margins.left, e.placed.top + e.margins.top, e.placed.right - e.margins.right,
                      e.placed.bottom - e.margins.bottom};
  RECT r = BlockRectToClient(inner);
  // The extent in the store's whole pixels, as the layout made it: converting both corners
  // could lose a pixel to rounding.
  const int32_t pixel = std::max(1, store_.OnePixelX());
  r.right = r.left + std::max(0, inner.right - inner.left) / pixel;
  r.bottom = r.top + std::max(0, inner.bottom - inner.top) / pixel;
  return r;
}

int CHtmPainter::PlaceEmbedWindow(CHtmEmbedElement* embed, const HtmBlockEntry* e) {
  if (!embed) return 0;
  if (!StreamReady(embed) || (!embed->m_bFullPage && (!e || (e->flags & 4) || !Placed(*e)))) {
    embed->Hide();
    return 0;
  }
  RECT client{0, 0, m_nViewWidth, m_nViewHeight};
  if (m_hView) GetClientRect(m_hView, &client);
  const RECT window = embed->m_bFullPage ? client : InsideSpaces(*e);
  RECT meet{};
  if (!IntersectRect(&meet, &window, &client)) {
    embed->Hide();
    return 0;
  }
  embed->Move(POINT{window.left, window.top}, TRUE, SIZE{window.right - window.left, window.bottom - window.top});
  embed->Show();
  return 1;
}

void CHtmPainter::RedrawWindowedObjects(HDC dc) {
  (void)dc;
  // While printing the blocks stand on paper; the repaint after it places the windows again.
  if (m_bPrinting) return;
  // Every block, not only those the update area met: a window scrolled out must go.
  const int32_t count = store_.Table().Count();
  for (int32_t id = 0; id < count; ++id) {
    HtmBlockEntry e;
    if (!store_.ReadBlockEntry(id, &e) || !e.node || !IsEmbedKind(e.node->m_nKind)) continue;
    PlaceEmbedWindow(dynamic_cast<CHtmEmbedElement*>(e.node), &e);
  }
}

int CHtmPainter::DrawObjectBlock(HDC dc, int32_t block, const HtmBlockEntry& e, int frameArgument) {
  (void)block;
  // A layer's background; its lines are painted over it.
  if (e.node && e.node->m_nKind == CHtmLayerElement::kKind) {
    DrawLayerBackground(dc, e);
    return 0;
  }
  if (e.node && IsEmbedKind(e.node->m_nKind)) {
    auto* embed = dynamic_cast<CHtmEmbedElement*>(e.node);
    if (!embed || !Placed(e)) return 0;
    if (StreamReady(embed)) return PlaceEmbedWindow(embed, &e), 1;
    // Waiting or failed: a raised frame in the spaces, the state's icon inside it. A plug-in's
    // frame only on a view (printing and the probes draw no placeholders of their own).
    const RECT r = BlockRectToClient(e.placed);
    const RECT inner = InsideSpaces(e);
    RECT clip{}, meet{};
    if (GetClipBox(dc, &clip) < NULLREGION || !IntersectRect(&meet, &clip, &r)) return 0;
    if (e.node->m_nKind == HTM_KIND_OBJECT || m_hView) {
      DrawFrame3D(dc, inner);
      embed->DrawPlaceholder(dc, RECT{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1});
    }
    return 1;
  }
  auto* image = dynamic_cast<CHtmImageElement*>(e.node);
  if (!image || e.placed.left == kHtmNone || e.placed.right == kHtmNone || e.placed.bottom == kHtmNone) return 0;
  // The picture lies inside the margins (space and border); the border wraps it.
  const RECT place = BlockRectToClient(e.placed);
  const RECT picture = InsideSpaces(e);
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
  const int drawn = image->Draw(dc, picture, &clip, background, frameArgument);
  // A click in the icon's room, from the picture's corner, loads the missing picture.
  const RECT room{picture.left - place.left, picture.top - place.top,
                  picture.left - place.left + std::min<LONG>(kHtmPlaceholderWidth, picture.right - picture.left),
                  picture.top - place.top + std::min<LONG>(kHtmPlaceholderHeight, picture.bottom - picture.top)};
  if (!m_bPrinting) image->m_rcIconRoom = drawn ? RECT{} : room;
  if (drawn) return 1;
  DrawFrame3D(dc, picture);
  // Alternative text, when the layout gave the block lines, is painted over the frame.
  return 0;
}
