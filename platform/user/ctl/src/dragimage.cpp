// Drag images: the picture shown at the pointer while an item is dragged, drawn over the lock
// window's surface with the pixels under it kept for putting back, as the drag moves or hides.
#include "dragimage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common.h"
#include "gdi/gdi.h"

namespace {

// Keeps the one drag in progress in g_drag and paints its image straight onto the lock window
// through a window DC. ImageList_BeginDrag records the list, index and hot spot,
// ImageList_DragEnter names the window and shows the image, and moving, hiding, leaving and ending
// go through PutBack, which restores the pixels Show saved before it drew. The old place has to be
// restored before the pointer or the window changes, because the saved pixels belong to one
// rectangle of one window. TreeDragImage stands apart from that state and renders a tree item into
// a new list.
struct DragImage {
  HIMAGELIST list = nullptr;
  int index = 0;
  POINT hot{};
  HWND lock = nullptr;
  bool entered = false, shown = false;
  POINT pointer{};  // the hot spot's place, in window coordinates
  // What the image covers while it is shown.
  HBITMAP under = nullptr;
  RECT underRect{};
};

// A non-null list marks a drag as running; a second one is refused until ImageList_EndDrag resets
// this.
DragImage g_drag;

void PutBack() {
  if (!g_drag.shown) return;
  g_drag.shown = false;
  if (!g_drag.under) return;
  // The window may have been destroyed during the drag; then the saved pixels are only freed.
  if (IsWindow(g_drag.lock)) {
    HDC dc = GetWindowDC(g_drag.lock);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, g_drag.under);
    const RECT& r = g_drag.underRect;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(g_drag.lock, dc);
  }
  DeleteObject(g_drag.under);
  g_drag.under = nullptr;
}

void Show() {
  if (g_drag.shown || !g_drag.entered || !IsWindow(g_drag.lock)) return;
  int cx = 0, cy = 0;
  if (!ImageList_GetIconSize(g_drag.list, &cx, &cy)) return;
  // Paint that is still due would cover the image and make the kept pixels stale.
  UpdateWindow(g_drag.lock);
  // The image's top left is the pointer less the hot spot: pointer (100, 80) with hot spot (5, 8)
  // gives (95, 72).
  const int x = g_drag.pointer.x - g_drag.hot.x, y = g_drag.pointer.y - g_drag.hot.y;
  HDC dc = GetWindowDC(g_drag.lock);
  HDC mem = CreateCompatibleDC(dc);
  g_drag.under = CreateCompatibleBitmap(dc, cx, cy);
  HGDIOBJ old = SelectObject(mem, g_drag.under);
  // The pixels are read before the image is drawn, or putting them back would leave the image
  // behind.
  BitBlt(mem, 0, 0, cx, cy, dc, x, y, SRCCOPY);
  // Out of the DC again, the bitmap outlives it and PutBack can select and delete it.
  SelectObject(mem, old);
  DeleteDC(mem);
  g_drag.underRect = RECT{x, y, x + cx, y + cy};
  ImageList_Draw(g_drag.list, g_drag.index, dc, x, y, ILD_TRANSPARENT);
  ReleaseDC(g_drag.lock, dc);
  g_drag.shown = true;
}

}  // namespace

BOOL ImageList_BeginDrag(HIMAGELIST list, int track, int dxHotspot, int dyHotspot) {
  if (g_drag.list || track < 0 || track >= ImageList_GetImageCount(list)) return FALSE;
  g_drag = DragImage{};
  g_drag.list = list, g_drag.index = track, g_drag.hot = POINT{dxHotspot, dyHotspot};
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  // A null window is accepted and stands for the desktop.
  if (!g_drag.list || (lock && !IsWindow(lock))) return FALSE;
  PutBack();
  g_drag.lock = lock ? lock : GetDesktopWindow();
  g_drag.entered = true;
  g_drag.pointer = POINT{x, y};
  Show();
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  if (!g_drag.list) return FALSE;
  // A hidden image stays hidden while it moves, but the pointer is still recorded, so the next
  // show draws it at the latest place.
  const bool wasShown = g_drag.shown;
  PutBack();
  g_drag.pointer = POINT{x, y};
  if (wasShown) Show();
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  if (!g_drag.list || !g_drag.entered) return FALSE;
  if (show)
    Show();
  else
    PutBack();
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  if (!g_drag.list) return FALSE;
  PutBack();
  // Until the next ImageList_DragEnter, Show does nothing.
  g_drag.entered = false;
  return TRUE;
}

void ImageList_EndDrag() {
  PutBack();
  g_drag = DragImage{};
}

// Both out pointers may be null, and the list returned is the drag's own, not a copy.
HIMAGELIST ImageList_GetDragImage(POINT* at, POINT* hotspot) {
  if (!g_drag.list) return nullptr;
  if (at) *at = g_drag.pointer;
  if (hotspot) *hotspot = g_drag.hot;
  return g_drag.list;
}

namespace pel::ctl {

// The caller owns the list returned and destroys it.
HIMAGELIST TreeDragImage(HWND tree, HTREEITEM item) {
  std::string text(1024, '\0');
  TVITEMA tv{};
  tv.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE;
  tv.hItem = item;
  tv.pszText = text.data();
  tv.cchTextMax = static_cast<int>(text.size());
  if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return nullptr;
  text.resize(std::strlen(text.c_str()));
  auto icons = reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  int iconX = 0, iconY = 0;
  if (!icons || !ImageList_GetIconSize(icons, &iconX, &iconY)) iconX = iconY = 0;

  HDC screen = GetDC(tree);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ oldFont = SelectObject(dc, FontOr(reinterpret_cast<HFONT>(SendMessageA(tree, WM_GETFONT, 0, 0))));
  SIZE label{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &label);
  // An icon 16 wide and a label of 40 make the picture 16 + 2 + 44 = 62 wide; without an icon the
  // gap goes too.
  const int gap = iconX ? 2 : 0, labelW = static_cast<int>(label.cx) + 4;
  const int w = std::max(1, iconX + gap + labelW), h = std::max({1, iconY, FontHeight(nullptr) + 3,
                                                                 static_cast<int>(label.cy) + 2});
  HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ oldBitmap = SelectObject(dc, picture);
  // Around the icon the pointer's ground shows through; the label keeps the window's colours.
  const COLORREF key = RGB(255, 0, 255);
  HBRUSH keyBrush = CreateSolidBrush(key);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, keyBrush);
  DeleteObject(keyBrush);
  if (iconX) ImageList_Draw(icons, tv.iImage, dc, 0, (h - iconY) / 2, ILD_TRANSPARENT);
  RECT box{iconX + gap, 0, w, h};
  FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  TextOutA(dc, box.left + 2, (h - static_cast<int>(label.cy)) / 2, text.c_str(), static_cast<int>(text.size()));
  // The picture has to leave the DC before it can be added to the list.
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  ReleaseDC(tree, screen);

  HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 1, 0);
  if (list && ImageList_AddMasked(list, picture, key) < 0) ImageList_Destroy(list), list = nullptr;
  DeleteObject(picture);
  return list;
}

}  // namespace pel::ctl
