// The PNG dump of a window: its pixels on the top-level window's surface.
#include <png.h>

#include <cstdio>
#include <functional>

#include "objects.h"

namespace {

// The window whole, frame first, then its children over it (the parent's ground covers them).
void RepaintTree(HWND hwnd) {
  // A wParam of 1 asks for the entire frame to be redrawn, not just an update region.
  SendMessageA(hwnd, WM_NCPAINT, 1, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  // UpdateWindow sends WM_PAINT at once instead of leaving it to the message loop, so this
  // window's ground is down before the recursion paints the children over it.
  UpdateWindow(hwnd);
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) || !(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE)) RepaintTree(c);
}

}  // namespace

namespace {

// Asks `at` for each pixel as 0x00RRGGBB, row by row from the top, so callers can crop or stack
// surfaces without building an image first. False means the file could not be opened, encoded or
// closed.
bool WritePng(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& at) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // With no error handler given, libpng reports a failure by jumping back to this setjmp, so later
  // errors also land in this branch, which removes the partial file. The null tests come first
  // because png_jmpbuf needs a valid png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    remove(path.c_str());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t v = at(x, y);
      // PNG wants the bytes in R, G, B order: 0x00336699 becomes 33, 66, 99 in hex.
      row[size_t(x) * 3] = (v >> 16) & 0xFF;
      row[size_t(x) * 3 + 1] = (v >> 8) & 0xFF;
      row[size_t(x) * 3 + 2] = v & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered bytes, so a write error may show up only here.
  return fclose(f) == 0;
}

// The top-level windows owned by `owner`, directly or through others, bottom of the order first.
void Owned(HWND owner, std::vector<HWND>* out, int depth = 0) {
  // Bounds the recursion: the first call has depth 0, so at most nine levels of ownership are
  // listed.
  if (depth > 8) return;
  struct Walk {
    HWND owner;
    std::vector<HWND> found;
  } walk{owner, {}};
  EnumThreadWindows(
      GetWindowThreadProcessId(owner, nullptr),
      [](HWND h, LPARAM p) -> BOOL {
        // The callback must convert to a plain function pointer and so captures nothing; its state
        // arrives through the LPARAM.
        auto* w = reinterpret_cast<Walk*>(p);
        if (GetWindow(h, GW_OWNER) == w->owner && IsWindowVisible(h)) w->found.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  // Listed top of the order first.
  for (auto it = walk.found.rbegin(); it != walk.found.rend(); ++it) {
    // An owner goes in before the windows it owns, which puts them above it. If A and B are found
    // with B on top, and A owns C, the order is A, C, B.
    out->push_back(*it);
    Owned(*it, out, depth + 1);
  }
}

}  // namespace

bool pel::gdi::SaveWindowPng(HWND hwnd, const std::string& path) {
  if (!IsWindow(hwnd)) return false;
  RepaintTree(hwnd);
  HWND top = GetAncestor(hwnd, GA_ROOT);
  auto surface = WindowSurface(top);
  RECT tr, wr;
  if (!surface || !GetWindowRect(top, &tr) || !GetWindowRect(hwnd, &wr)) return false;
  // Both rectangles are in screen coordinates, so their difference is the window's place on the
  // surface. With the top-level window at (100, 50) and a child at (110, 80), image pixel (0, 0)
  // reads surface pixel (10, 30).
  int x0 = wr.left - tr.left, y0 = wr.top - tr.top, w = wr.right - wr.left, h = wr.bottom - wr.top;
  if (w <= 0 || h <= 0) return false;
  return WritePng(path, w, h, [&](int x, int y) -> uint32_t {
    int sx = x0 + x, sy = y0 + y;
    // Parts of the window that reach past the surface come out black.
    return sx >= 0 && sy >= 0 && sx < surface->width && sy < surface->height ? surface->Get(sx, sy) : 0;
  });
}

bool pel::gdi::SaveCompositePng(HWND owner, const std::string& path) {
  if (!IsWindow(owner)) return false;
  HWND top = GetAncestor(owner, GA_ROOT);
  std::vector<HWND> layers{top};
  Owned(top, &layers);
  struct Layer {
    std::shared_ptr<Bitmap> surface;
    RECT rect;
  };
  std::vector<Layer> drawn;
  for (HWND h : layers) {
    RepaintTree(h);
    Layer l{WindowSurface(h), {}};
    // A window without a surface or rectangle is left out, and the picture is still made from the
    // others.
    if (!l.surface || !GetWindowRect(h, &l.rect)) continue;
    drawn.push_back(l);
  }
  if (drawn.empty()) return false;
  RECT all = drawn.front().rect;
  // The image spans the union of the windows, whose left and top may be negative on the screen;
  // `all.left` and `all.top` turn image pixels back into screen points.
  for (const Layer& l : drawn) UnionRect(&all, &all, &l.rect);
  return WritePng(path, all.right - all.left, all.bottom - all.top, [&](int x, int y) -> uint32_t {
    const int sx = all.left + x, sy = all.top + y;
    // The list runs bottom to top, so the search goes backwards and the first window holding the
    // point wins.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
      const int lx = sx - it->rect.left, ly = sy - it->rect.top;
      if (lx >= 0 && ly >= 0 && lx < it->rect.right - it->rect.left && ly < it->rect.bottom - it->rect.top &&
          lx < it->surface->width && ly < it->surface->height)
        return it->surface->Get(lx, ly);
    }
    return 0x808080;  // the desktop between the windows
  });
}

// Returns an empty string when no check fails, otherwise the findings joined by "; ".
std::string pel::gdi::LookFaults(HWND hwnd) {
  if (!IsWindow(hwnd)) return "no window";
  RepaintTree(hwnd);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return "no surface";
  RECT win{};
  GetWindowRect(hwnd, &win);
  const int w = win.right - win.left, h = win.bottom - win.top;
  std::string faults;
  auto fault = [&](const std::string& f) { faults += (faults.empty() ? "" : "; ") + f; };
  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  char cls[32] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  // "#32770" is the system's class name for dialog boxes.
  const bool dialog = std::string(cls) == "#32770";
  // The ground: client pixels that no child covers.
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  std::vector<RECT> children;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    if (IsWindowVisible(c) && GetWindowRect(c, &r)) children.push_back(r);
  }
  int ground = 0, black = 0, face = 0;
  for (int y = 0; y < client.bottom; y += 3)
    for (int x = 0; x < client.right; x += 3) {
      POINT s{origin.x + x, origin.y + y};
      bool covered = false;
      for (const RECT& r : children) covered = covered || PtInRect(&r, s);
      if (covered) continue;
      // The window DC has its origin at the window's outer corner, not the client area's, so the
      // screen point is taken relative to `win`.
      const COLORREF c = GetPixel(dc, s.x - win.left, s.y - win.top);
      ++ground;
      black += c == RGB(0, 0, 0);
      face += c == GetSysColor(COLOR_BTNFACE);
    }
  // Of 100 sampled ground pixels, 51 black ones are reported and 50 are not.
  if (ground > 0 && black * 2 > ground) fault("black ground");
  if (dialog && ground > 0 && face * 2 < ground) fault("dialog ground not COLOR_BTNFACE");
  // The frame's outer pixels.
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) ||
      (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME)) {
    if (GetPixel(dc, w / 2, 0) != GetSysColor(COLOR_3DLIGHT) || GetPixel(dc, w / 2, h - 1) != GetSysColor(COLOR_3DDKSHADOW))
      fault("frame edge not drawn");
  } else if (style & WS_BORDER) {
    if (GetPixel(dc, w / 2, 0) != GetSysColor(COLOR_WINDOWFRAME)) fault("border not drawn");
  }
  // The caption band: its colour, and the title's glyphs when there is a title.
  pel::user::NonClientRects nc{};
  // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared; a plain border
  // would otherwise pass for a caption.
  if ((style & WS_CAPTION) == WS_CAPTION && pel::user::GetNonClientRects(hwnd, &nc) && !IsRectEmpty(&nc.caption)) {
    int band = 0, coloured = 0, glyphs = 0;
    for (int y = nc.caption.top; y < nc.caption.bottom - 1; ++y)
      for (int x = nc.caption.left; x < nc.caption.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        ++band;
        // Either state's colour counts, so the result does not depend on whether the window is
        // active.
        coloured += c == GetSysColor(COLOR_ACTIVECAPTION) || c == GetSysColor(COLOR_INACTIVECAPTION);
        glyphs += c == GetSysColor(COLOR_CAPTIONTEXT) || c == GetSysColor(COLOR_INACTIVECAPTIONTEXT);
      }
    if (coloured * 2 < band) fault("caption band without its colour");
    if (GetWindowTextLengthA(hwnd) > 0 && glyphs < 10) fault("caption without its title");
  } else if ((style & WS_CAPTION) == WS_CAPTION) {
    fault("caption not reserved");
  }
  ReleaseDC(hwnd, dc);
  return faults;
}
