// Bitmaps, icons and cursors from resource bytes, and palettes.
#include <cstring>

#include "objects.h"
#include "user/resources.h"

namespace pel::gdi {

namespace {


struct IconData : Object {
  IconData() : Object(Kind::Palette) {}  // never selected into a DC
  std::shared_ptr<Bitmap> color, mask;
  bool isIcon = true;
};

struct PaletteData : Object {
  PaletteData() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

template <class T>
bool ReadAt(const BYTE* p, size_t size, size_t at, T* out) {
  if (at > size || size - at < sizeof(T)) return false;
  memcpy(out, p + at, sizeof(T));
  return true;
}

// The bytes a DIB's pixels take after its header and colour table; 0 when malformed.
size_t DibLayout(const BYTE* p, size_t size, size_t* bitsOffset, int heightDivisor) {
  BITMAPINFOHEADER h;
  if (!ReadAt(p, size, 0, &h) || h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biWidth > 16384 || h.biHeight < -32768 || h.biHeight > 32768 || h.biCompression != BI_RGB)
    return 0;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
  size_t colors = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
  if (colors > 256) return 0;
  size_t offset = h.biSize + colors * sizeof(RGBQUAD);
  size_t stride = ((size_t(h.biWidth) * bpp + 31) / 32) * 4;
  size_t rows = size_t(std::abs(h.biHeight)) / size_t(heightDivisor);
  if (offset > size || rows == 0 || stride * rows > size - offset) return 0;
  *bitsOffset = offset;
  return stride * rows;
}

}  // namespace

HBITMAP BitmapFromBytes(const void* data, size_t size) {
  auto* p = static_cast<const BYTE*>(data);
  if (!p) return nullptr;
  size_t start = 0;
  if (size >= 14 && p[0] == 'B' && p[1] == 'M') start = 14;
  size_t bits;
  if (!DibLayout(p + start, size - start, &bits, 1)) return nullptr;
  BITMAPINFOHEADER h;
  memcpy(&h, p + start, sizeof h);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), h.biWidth, -std::abs(h.biHeight), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  int rows = std::abs(h.biHeight);
  // The header and colours copied to aligned memory: a file header leaves them misaligned.
  std::vector<uint32_t> header((bits + 3) / 4);
  memcpy(header.data(), p + start, bits);
  StretchDIBits(dc, 0, 0, h.biWidth, rows, 0, 0, h.biWidth, rows, p + start + bits,
                reinterpret_cast<const BITMAPINFO*>(header.data()), DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

HICON IconFromBytes(const void* data, size_t size) {
  auto* p = static_cast<const BYTE*>(data);
  WORD reserved, type, count;
  if (!p || !ReadAt(p, size, 0, &reserved) || !ReadAt(p, size, 2, &type) || !ReadAt(p, size, 4, &count) ||
      reserved != 0 || (type != 1 && type != 2) || count == 0)
    return nullptr;
  DWORD bytes, offset;
  if (!ReadAt(p, size, 6 + 8, &bytes) || !ReadAt(p, size, 6 + 12, &offset) || offset > size || bytes > size - offset)
    return nullptr;
  const BYTE* dib = p + offset;
  size_t bitsOffset;
  // The image's height counts the colour and the mask rows together.
  size_t colorBytes = DibLayout(dib, bytes, &bitsOffset, 2);
  if (!colorBytes) return nullptr;
  BITMAPINFOHEADER h;
  memcpy(&h, dib, sizeof h);
  int w = h.biWidth, rows = std::abs(h.biHeight) / 2;
  size_t maskStride = ((size_t(w) + 31) / 32) * 4;
  if (maskStride * rows > bytes - bitsOffset - colorBytes) return nullptr;
  BITMAPINFOHEADER colorHeader = h;
  colorHeader.biHeight = h.biHeight > 0 ? rows : -rows;
  std::vector<uint32_t> info((bitsOffset + 3) / 4);
  memcpy(info.data(), dib, bitsOffset);
  memcpy(info.data(), &colorHeader, sizeof colorHeader);
  auto icon = std::make_shared<IconData>();
  icon->isIcon = type == 1;
  icon->color = std::make_shared<Bitmap>();
  icon->color->width = w;
  icon->color->height = rows;
  icon->color->own.assign(size_t(w) * rows, 0);
  icon->color->pixels = icon->color->own.data();
  icon->mask = std::make_shared<Bitmap>();
  icon->mask->width = w;
  icon->mask->height = rows;
  icon->mask->bpp = 1;
  icon->mask->mono.assign(size_t(w) * rows, 0);
  // Colour rows through the DIB reader, mask rows by hand (bottom-up, as the image).
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ bmpHandle = Insert(icon->color);
  HGDIOBJ old = SelectObject(dc, bmpHandle);
  StretchDIBits(dc, 0, 0, w, rows, 0, 0, w, rows, dib + bitsOffset, reinterpret_cast<const BITMAPINFO*>(info.data()),
                DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmpHandle);
  const BYTE* mask = dib + bitsOffset + colorBytes;
  for (int y = 0; y < rows; ++y) {
    const BYTE* line = mask + maskStride * size_t(h.biHeight > 0 ? rows - 1 - y : y);
    for (int x = 0; x < w; ++x) icon->mask->Put(x, y, (line[x / 8] >> (7 - x % 8)) & 1);
  }
  return static_cast<HICON>(Insert(icon));
}

std::shared_ptr<IconData> FindIcon(HICON icon) {
  auto o = Find(icon);
  return std::dynamic_pointer_cast<IconData>(o);
}

}  // namespace pel::gdi

using namespace pel::gdi;

namespace {

// A small built-in picture for the system's icons and cursors: a framed square.
HICON Builtin(int size) {
  auto icon = std::make_shared<IconData>();
  icon->color = std::make_shared<Bitmap>();
  icon->color->width = icon->color->height = size;
  icon->color->own.assign(size_t(size) * size, 0xFFFFFF);
  icon->color->pixels = icon->color->own.data();
  for (int i = 0; i < size; ++i) {
    icon->color->Put(i, 0, 0);
    icon->color->Put(i, size - 1, 0);
    icon->color->Put(0, i, 0);
    icon->color->Put(size - 1, i, 0);
  }
  icon->mask = std::make_shared<Bitmap>();
  icon->mask->width = icon->mask->height = size;
  icon->mask->bpp = 1;
  icon->mask->mono.assign(size_t(size) * size, 0);
  icon->stock = true;
  return static_cast<HICON>(Insert(icon));
}

HICON Stock(LPCSTR name, int size) {
  static std::mutex m;
  static std::map<uintptr_t, HICON> made;
  std::lock_guard<std::mutex> guard(m);
  uintptr_t key = reinterpret_cast<uintptr_t>(name) + static_cast<uintptr_t>(size) * 0x10000;
  auto& h = made[key];
  if (!h) h = Builtin(size);
  return h;
}

const void* ResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC r = FindResourceA(reinterpret_cast<HMODULE>(instance), name, type);
  if (!r) return nullptr;
  *size = SizeofResource(nullptr, r);
  return LockResource(LoadResource(nullptr, r));
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  DWORD size = 0;
  const void* p = name ? ResourceBytes(instance, name, RT_BITMAP, &size) : nullptr;
  return p ? BitmapFromBytes(p, size) : nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  if (!instance && IS_INTRESOURCE(name)) return Stock(name, 32);
  DWORD size = 0;
  const void* p = ResourceBytes(instance, name, RT_ICON, &size);
  return p ? IconFromBytes(p, size) : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  if (!instance && IS_INTRESOURCE(name)) return Stock(reinterpret_cast<LPCSTR>(reinterpret_cast<uintptr_t>(name) + 1), 32);
  DWORD size = 0;
  const void* p = ResourceBytes(instance, name, RT_CURSOR, &size);
  return p ? IconFromBytes(p, size) : nullptr;
}

BOOL DestroyIcon(HICON icon) {
  auto i = FindIcon(icon);
  if (!i) return FALSE;
  if (!i->stock) DeleteObject(icon);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  auto i = FindIcon(icon);
  if (!i || !info) return FALSE;
  auto copy = [](const std::shared_ptr<Bitmap>& b) {
    auto c = std::make_shared<Bitmap>();
    c->width = b->width, c->height = b->height, c->bpp = b->bpp;
    c->mono = b->mono;
    if (b->bpp != 1) c->own.assign(b->pixels, b->pixels + size_t(b->width) * b->height), c->pixels = c->own.data();
    return static_cast<HBITMAP>(Insert(c));
  };
  info->fIcon = i->isIcon;
  info->xHotspot = static_cast<DWORD>(i->color->width / 2);
  info->yHotspot = static_cast<DWORD>(i->color->height / 2);
  info->hbmColor = copy(i->color);
  info->hbmMask = copy(i->mask);
  return TRUE;
}

HICON CreateIconIndirect(PICONINFO info) {
  auto color = info ? FindAs<Bitmap>(info->hbmColor, Kind::Bitmap) : nullptr;
  auto mask = info ? FindAs<Bitmap>(info->hbmMask, Kind::Bitmap) : nullptr;
  if (!color || (mask && (mask->width != color->width || mask->height != color->height))) return nullptr;
  auto icon = std::make_shared<IconData>();
  icon->isIcon = info->fIcon;
  icon->color = std::make_shared<Bitmap>();
  icon->color->width = color->width, icon->color->height = color->height;
  icon->color->own.resize(size_t(color->width) * color->height);
  icon->color->pixels = icon->color->own.data();
  icon->mask = std::make_shared<Bitmap>();
  icon->mask->width = color->width, icon->mask->height = color->height, icon->mask->bpp = 1;
  icon->mask->mono.assign(size_t(color->width) * color->height, 0);
  for (int y = 0; y < color->height; ++y)
    for (int x = 0; x < color->width; ++x) {
      uint32_t c = color->Get(x, y);
      icon->color->Put(x, y, color->bpp == 1 ? (c ? 0xFFFFFF : 0) : c);
      // A 32-bit mask counts white as the ground.
      if (mask) icon->mask->Put(x, y, mask->bpp == 1 ? mask->Get(x, y) : (mask->Get(x, y) & 0xFFFFFF) == 0xFFFFFF);
    }
  return static_cast<HICON>(Insert(icon));
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  auto dc = FindDC(hdc);
  auto i = FindIcon(icon);
  if (!dc || !i) return FALSE;
  for (int yy = 0; yy < i->color->height; ++yy)
    for (int xx = 0; xx < i->color->width; ++xx)
      if (!i->mask->Get(xx, yy)) {
        int sx, sy;
        if (Visible(*dc, x + xx, y + yy, &sx, &sy)) dc->bitmap->Put(sx, sy, i->color->Get(xx, yy));
      }
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  return old;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
  auto p = std::make_shared<PaletteData>();
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(Insert(p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto p = std::dynamic_pointer_cast<PaletteData>(Find(palette));
  if (!p) return 0;
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  for (; n < count && start + n < p->entries.size(); ++n) entries[n] = p->entries[start + n];
  return n;
}
