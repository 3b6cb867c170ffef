// Image lists: same-sized pictures with an optional mask, drawn through the GDI pixel by pixel
// (they are small), blended with the highlight colour for selected items.
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "common.h"
#include "user/commctrl.h"
#include "user/ownedimagelist.h"

namespace {

struct Picture {
  std::vector<COLORREF> pixels;
  std::vector<uint8_t> ground;  // 1 where the mask lets the background show
};

struct List {
  int cx = 16, cy = 16;
  UINT flags = 0;
  COLORREF bk = CLR_NONE;
  std::vector<Picture> pictures;
};

std::mutex g_lock;
std::set<List*> g_lists;

List* Live(HIMAGELIST h) {
  auto* l = reinterpret_cast<List*>(h);
  std::lock_guard<std::mutex> guard(g_lock);
  return g_lists.count(l) ? l : nullptr;
}

bool Masked(const List* l) { return l->flags & ILC_MASK; }

// The pixels of a bitmap, read back through a memory DC.
bool ReadBitmap(HBITMAP bmp, int* w, int* h, std::vector<COLORREF>* out) {
  BITMAP bm{};
  if (!bmp || !GetObjectA(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  *w = bm.bmWidth, *h = bm.bmHeight;
  out->assign(static_cast<size_t>(*w) * *h, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int y = 0; y < *h; ++y)
    for (int x = 0; x < *w; ++x) (*out)[static_cast<size_t>(y) * *w + x] = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return true;
}

// Cuts a strip into pictures; `isGround` tells for each strip pixel whether it is ground.
template <class F>
int AddStrip(List* l, const std::vector<COLORREF>& strip, int w, int h, F isGround) {
  int count = w / l->cx;
  if (count <= 0) return -1;
  int first = static_cast<int>(l->pictures.size());
  for (int n = 0; n < count; ++n) {
    Picture p;
    p.pixels.assign(static_cast<size_t>(l->cx) * l->cy, 0);
    p.ground.assign(p.pixels.size(), 0);
    for (int y = 0; y < l->cy && y < h; ++y)
      for (int x = 0; x < l->cx; ++x) {
        size_t at = static_cast<size_t>(y) * w + n * l->cx + x, to = static_cast<size_t>(y) * l->cx + x;
        bool g = Masked(l) && isGround(at);
        p.ground[to] = g;
        p.pixels[to] = g ? 0 : strip[at];
      }
    l->pictures.push_back(std::move(p));
  }
  return first;
}

COLORREF Blend(COLORREF a, COLORREF b, int percentB) {
  auto mix = [&](int x, int y) { return static_cast<BYTE>((x * (100 - percentB) + y * percentB) / 100); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
  if (cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return nullptr;
  auto* l = new List;
  l->cx = cx, l->cy = cy, l->flags = flags;
  l->pictures.reserve(static_cast<size_t>(std::max(0, initial)));
  std::lock_guard<std::mutex> guard(g_lock);
  g_lists.insert(l);
  return reinterpret_cast<HIMAGELIST>(l);
}

size_t pel::user::ImageListCount() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_lists.size();
}

BOOL ImageList_Destroy(HIMAGELIST h) {
  List* l = Live(h);
  if (!l) return FALSE;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_lists.erase(l);
  }
  delete l;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) {
  List* l = Live(h);
  return l ? static_cast<int>(l->pictures.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST h, UINT count) {
  List* l = Live(h);
  if (!l) return FALSE;
  Picture blank;
  blank.pixels.assign(static_cast<size_t>(l->cx) * l->cy, 0);
  blank.ground.assign(blank.pixels.size(), Masked(l) ? 1 : 0);
  l->pictures.resize(count, blank);
  return TRUE;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  List* l = Live(h);
  std::vector<COLORREF> strip, bits;
  int w, hh, mw = 0, mh = 0;
  if (!l || !ReadBitmap(image, &w, &hh, &strip)) return -1;
  bool haveMask = mask && ReadBitmap(mask, &mw, &mh, &bits) && mw >= w && mh >= hh;
  return AddStrip(l, strip, w, hh, [&](size_t at) {
    if (!haveMask) return false;
    size_t x = at % static_cast<size_t>(w), y = at / static_cast<size_t>(w);
    return (bits[y * mw + x] & 0xFFFFFF) == 0xFFFFFF;
  });
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF mask) {
  List* l = Live(h);
  std::vector<COLORREF> strip;
  int w, hh;
  if (!l || !ReadBitmap(image, &w, &hh, &strip)) return -1;
  return AddStrip(l, strip, w, hh, [&](size_t at) { return mask != CLR_NONE && strip[at] == (mask & 0xFFFFFF); });
}

int ImageList_ReplaceIcon(HIMAGELIST h, int index, HICON icon) {
  List* l = Live(h);
  ICONINFO info{};
  if (!l || !GetIconInfo(icon, &info)) return -1;
  if (index >= static_cast<int>(l->pictures.size()) || index < -1) {
    DeleteObject(info.hbmColor), DeleteObject(info.hbmMask);
    return -1;
  }
  std::vector<COLORREF> color, mask;
  int w = 0, hh = 0, mw = 0, mh = 0;
  ReadBitmap(info.hbmColor, &w, &hh, &color);
  ReadBitmap(info.hbmMask, &mw, &mh, &mask);
  DeleteObject(info.hbmColor), DeleteObject(info.hbmMask);
  // An icon of another size is fitted to the list's by nearest pixels.
  Picture p;
  p.pixels.assign(static_cast<size_t>(l->cx) * l->cy, 0);
  p.ground.assign(p.pixels.size(), 0);
  for (int y = 0; y < l->cy && w > 0 && hh > 0; ++y)
    for (int x = 0; x < l->cx; ++x) {
      size_t sx = static_cast<size_t>(x) * w / l->cx, sy = static_cast<size_t>(y) * hh / l->cy;
      size_t to = static_cast<size_t>(y) * l->cx + x;
      bool g = mw == w && (mask[sy * mw + sx] & 0xFFFFFF) != 0;
      p.ground[to] = g;
      p.pixels[to] = g ? 0 : color[sy * w + sx];
    }
  if (index == -1) {
    l->pictures.push_back(std::move(p));
    return static_cast<int>(l->pictures.size()) - 1;
  }
  l->pictures[index] = std::move(p);
  return index;
}

BOOL ImageList_Replace(HIMAGELIST h, int index, HBITMAP image, HBITMAP mask) {
  List* l = Live(h);
  if (!l || index < 0 || index >= static_cast<int>(l->pictures.size())) return FALSE;
  size_t before = l->pictures.size();
  if (ImageList_Add(h, image, mask) < 0) return FALSE;
  l->pictures[index] = l->pictures[before];
  l->pictures.resize(before);
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST h, int index) {
  List* l = Live(h);
  if (!l) return FALSE;
  if (index == -1) {
    l->pictures.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(l->pictures.size())) return FALSE;
  l->pictures.erase(l->pictures.begin() + index);
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF colour) {
  List* l = Live(h);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = colour;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h) {
  List* l = Live(h);
  return l ? l->bk : CLR_NONE;
}

BOOL ImageList_DrawEx(HIMAGELIST h, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  List* l = Live(h);
  if (!l || !dc || index < 0 || index >= static_cast<int>(l->pictures.size())) return FALSE;
  const Picture& p = l->pictures[index];
  int w = dx > 0 ? std::min(dx, l->cx) : l->cx, hh = dy > 0 ? std::min(dy, l->cy) : l->cy;
  COLORREF ground = bk == CLR_DEFAULT ? l->bk : bk;
  int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  COLORREF tint = fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg;
  for (int yy = 0; yy < hh; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      size_t at = static_cast<size_t>(yy) * l->cx + xx;
      bool isGround = p.ground[at];
      if (style & ILD_MASK) {
        SetPixel(dc, x + xx, y + yy, isGround ? RGB(255, 255, 255) : RGB(0, 0, 0));
        continue;
      }
      COLORREF c;
      if (isGround) {
        if ((style & ILD_TRANSPARENT) || ground == CLR_NONE) continue;
        c = ground;
      } else {
        c = p.pixels[at];
        if (blend) c = Blend(c, tint, blend);
      }
      SetPixel(dc, x + xx, y + yy, c);
    }
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(h, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST h, int index, UINT) {
  List* l = Live(h);
  if (!l || index < 0 || index >= static_cast<int>(l->pictures.size())) return nullptr;
  const Picture& p = l->pictures[index];
  HBITMAP color = CreateBitmap(l->cx, l->cy, 1, 32, nullptr), mask = CreateBitmap(l->cx, l->cy, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, color);
  for (int y = 0; y < l->cy; ++y)
    for (int x = 0; x < l->cx; ++x) SetPixel(dc, x, y, p.pixels[static_cast<size_t>(y) * l->cx + x]);
  SelectObject(dc, mask);
  for (int y = 0; y < l->cy; ++y)
    for (int x = 0; x < l->cx; ++x)
      SetPixel(dc, x, y, p.ground[static_cast<size_t>(y) * l->cx + x] ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  List* l = Live(h);
  if (!l) return FALSE;
  if (cx) *cx = l->cx;
  if (cy) *cy = l->cy;
  return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST h, int index, IMAGEINFO* info) {
  List* l = Live(h);
  if (!l || !info || index < 0 || index >= static_cast<int>(l->pictures.size())) return FALSE;
  *info = IMAGEINFO{};
  info->rcImage = RECT{index * l->cx, 0, (index + 1) * l->cx, l->cy};
  return TRUE;
}

HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF mask, UINT type, UINT) {
  if (type != IMAGE_BITMAP) return nullptr;
  HBITMAP bmp = LoadBitmapA(instance, name);
  BITMAP bm{};
  if (!bmp || !GetObjectA(bmp, sizeof bm, &bm)) return nullptr;
  HIMAGELIST l = ImageList_Create(cx, bm.bmHeight, mask == CLR_NONE ? ILC_COLOR32 : (ILC_COLOR32 | ILC_MASK), 0, grow);
  if (l && (mask == CLR_NONE ? ImageList_Add(l, bmp, nullptr) : ImageList_AddMasked(l, bmp, mask)) < 0)
    ImageList_Destroy(l), l = nullptr;
  DeleteObject(bmp);
  return l;
}
