// Bitmaps, icons and cursors from resource bytes, and palettes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "metarecord.h"
#include "objects.h"
#include "user/cursorhook.h"
#include "user/resources.h"

namespace pel::gdi {

namespace {


// An icon or cursor: a colour bitmap and a mask of the same size, one mask element per pixel,
// where 1 leaves the ground showing and 0 shows the colour. Palettes are made with the same Kind,
// so the kind cannot tell the two apart; FindIcon and GetPaletteEntries rely on a dynamic cast to
// the concrete type instead.
struct IconData : Object {
  IconData() : Object(Kind::Palette) {}  // never selected into a DC
  std::shared_ptr<Bitmap> color, mask;
  bool isIcon = true;
};

// Holds its own copy of the entries, so the caller's LOGPALETTE need not outlive CreatePalette.
struct PaletteData : Object {
  PaletteData() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

// Copies a T out of the bytes when it lies wholly inside them, and leaves `out` untouched
// otherwise. The memcpy lets `at` be unaligned, which directory and DIB fields often are.
template <class T>
bool ReadAt(const BYTE* p, size_t size, size_t at, T* out) {
  // `at` is tested first so that size - at cannot wrap. With size 10 and at 8, a WORD fits (2
  // bytes left) and a DWORD does not.
  if (at > size || size - at < sizeof(T)) return false;
  memcpy(out, p + at, sizeof(T));
  return true;
}

// The bytes a DIB's pixels take after its header and colour table; 0 when malformed.
size_t DibLayout(const BYTE* p, size_t size, size_t* bitsOffset, int heightDivisor) {
  BITMAPINFOHEADER h;
  // The limits on width and height keep the stride and row products below small, and they rule out
  // the lowest negative height before std::abs is taken of it.
  if (!ReadAt(p, size, 0, &h) || h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biWidth > 16384 || h.biHeight < -32768 || h.biHeight > 32768 || h.biCompression != BI_RGB)
    return 0;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
  // Up to 8 bits per pixel a zero biClrUsed stands for the full table: 2, 16 or 256 entries.
  size_t colors = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
  if (colors > 256) return 0;
  size_t offset = h.biSize + colors * sizeof(RGBQUAD);
  // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes.
  size_t stride = ((size_t(h.biWidth) * bpp + 31) / 32) * 4;
  // The divisor is 2 for icon images, whose height covers colour and mask rows, and 1 for plain
  // bitmaps. A height of 1 with divisor 2 gives no rows and is refused below.
  size_t rows = size_t(std::abs(h.biHeight)) / size_t(heightDivisor);
  // `offset` is compared first so that size - offset cannot wrap. `bitsOffset` is written only
  // after this check, so callers may use it only when the result is not 0.
  if (offset > size || rows == 0 || stride * rows > size - offset) return 0;
  *bitsOffset = offset;
  return stride * rows;
}

}  // namespace

// Turns a packed DIB, with or without the 14-byte file header, into a 32-bit bitmap. DibLayout
// vets the sizes first, then StretchDIBits converts the source depth, colour table and row order
// in a single draw at the same size. Returns null for null or malformed bytes.
HBITMAP BitmapFromBytes(const void* data, size_t size) {
  auto* p = static_cast<const BYTE*>(data);
  if (!p) return nullptr;
  size_t start = 0;
  // The size is tested before the two letters are read, which also keeps size - start from
  // wrapping.
  if (size >= 14 && p[0] == 'B' && p[1] == 'M') start = 14;
  size_t bits;
  if (!DibLayout(p + start, size - start, &bits, 1)) return nullptr;
  BITMAPINFOHEADER h;
  memcpy(&h, p + start, sizeof h);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  // The negative height asks for a top-down section, while `h` keeps the source's own sign for the
  // reader to honour.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), h.biWidth, -std::abs(h.biHeight), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  // Here `bits` is the offset of the pixels, which is also the length of header plus colour table.
  // Rounding up to whole words makes room for the copy: 48 bytes take 12 words, 49 would take 13.
  int rows = std::abs(h.biHeight);
  // The header and colours copied to aligned memory: a file header leaves them misaligned.
  std::vector<uint32_t> header((bits + 3) / 4);
  memcpy(header.data(), p + start, bits);
  StretchDIBits(dc, 0, 0, h.biWidth, rows, 0, 0, h.biWidth, rows, p + start + bits,
                reinterpret_cast<const BITMAPINFO*>(header.data()), DIB_RGB_COLORS, SRCCOPY);
  // The bitmap is taken out of the DC before the DC goes, since the handle is returned to the
  // caller, who then owns it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

// Reads the 6-byte directory header (reserved 0, type 1 for icons or 2 for cursors, count). A
// directory that claims 5 entries in 70 bytes yields (70 - 6) / 16 = 4, and 0 means the bytes are
// no usable directory.
int IconCountOfBytes(const void* data, size_t size) {
  auto* p = static_cast<const BYTE*>(data);
  WORD reserved, type, count;
  if (!p || !ReadAt(p, size, 0, &reserved) || !ReadAt(p, size, 2, &type) || !ReadAt(p, size, 4, &count) ||
      reserved != 0 || (type != 1 && type != 2) || count == 0)
    return 0;
  // Only the directory entries (16 bytes each after the 6-byte header) that lie within the bytes.
  return int(std::min<size_t>(count, (size - 6) / 16));
}

// Builds an icon from one image of a directory in three steps: find the entry, check that colour
// and mask rows both fit, then decode the colours with StretchDIBits and the mask bit by bit. The
// first failed check returns null before anything is allocated.
HICON IconFromBytes(const void* data, size_t size, int index) {
  auto* p = static_cast<const BYTE*>(data);
  WORD type = 0;
  int count = IconCountOfBytes(data, size);
  // For null data the count is 0, so the index test rejects it before ReadAt touches `p`.
  if (index < 0 || index >= count || !ReadAt(p, size, 2, &type)) return nullptr;
  size_t entry = 6 + size_t(index) * 16;
  DWORD bytes, offset;
  // An entry keeps the image's length at byte 8 and its offset at byte 12. Testing the offset
  // first keeps size - offset from wrapping.
  if (!ReadAt(p, size, entry + 8, &bytes) || !ReadAt(p, size, entry + 12, &offset) || offset > size ||
      bytes > size - offset)
    return nullptr;
  const BYTE* dib = p + offset;
  size_t bitsOffset;
  // The image's height counts the colour and the mask rows together.
  size_t colorBytes = DibLayout(dib, bytes, &bitsOffset, 2);
  if (!colorBytes) return nullptr;
  BITMAPINFOHEADER h;
  memcpy(&h, dib, sizeof h);
  // A 32 x 32 image is stored with height 64, so 32 rows are left for the picture.
  int w = h.biWidth, rows = std::abs(h.biHeight) / 2;
  // Mask rows are 1 bit per pixel, padded to 32 bits: a width of 33 needs 8 bytes.
  size_t maskStride = ((size_t(w) + 31) / 32) * 4;
  // DibLayout has already shown that bitsOffset + colorBytes is at most `bytes`, so the
  // subtraction cannot wrap.
  if (maskStride * rows > bytes - bitsOffset - colorBytes) return nullptr;
  BITMAPINFOHEADER colorHeader = h;
  // The DIB reader must be told the halved height, or it would take the mask rows for colours. The
  // sign stays, since it gives the row order.
  colorHeader.biHeight = h.biHeight > 0 ? rows : -rows;
  std::vector<uint32_t> info((bitsOffset + 3) / 4);
  memcpy(info.data(), dib, bitsOffset);
  // Overwrites the header just copied, so it has to follow the copy of header and colour table.
  memcpy(info.data(), &colorHeader, sizeof colorHeader);
  auto icon = std::make_shared<IconData>();
  icon->isIcon = type == 1;
  icon->color = std::make_shared<Bitmap>();
  icon->color->width = w;
  icon->color->height = rows;
  icon->color->own.assign(size_t(w) * rows, 0);
  // `pixels` points into `own`, so it is set after the vector has its final size; a later resize
  // would leave it dangling.
  icon->color->pixels = icon->color->own.data();
  icon->mask = std::make_shared<Bitmap>();
  icon->mask->width = w;
  icon->mask->height = rows;
  icon->mask->bpp = 1;
  icon->mask->mono.assign(size_t(w) * rows, 0);
  // Colour rows through the DIB reader, mask rows by hand (bottom-up, as the image).
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap gets a handle just long enough to be drawn into. Deleting the handle afterwards
  // leaves the bitmap alive, as icon->color shares its ownership.
  HGDIOBJ bmpHandle = Insert(icon->color);
  HGDIOBJ old = SelectObject(dc, bmpHandle);
  StretchDIBits(dc, 0, 0, w, rows, 0, 0, w, rows, dib + bitsOffset, reinterpret_cast<const BITMAPINFO*>(info.data()),
                DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmpHandle);
  const BYTE* mask = dib + bitsOffset + colorBytes;
  for (int y = 0; y < rows; ++y) {
    // For a positive height the first stored row is the lowest: with 32 rows, y = 0 reads stored
    // row 31.
    const BYTE* line = mask + maskStride * size_t(h.biHeight > 0 ? rows - 1 - y : y);
    // The leftmost pixel sits in the highest bit: x = 10 is byte 1, bit 5.
    for (int x = 0; x < w; ++x) icon->mask->Put(x, y, (line[x / 8] >> (7 - x % 8)) & 1);
  }
  return static_cast<HICON>(Insert(icon));
}

// Gives null for a handle of some other type as well as for an unknown one.
std::shared_ptr<IconData> FindIcon(HICON icon) {
  auto o = Find(icon);
  return std::dynamic_pointer_cast<IconData>(o);
}

}  // namespace pel::gdi

using namespace pel::gdi;

namespace {

// The system's icons and cursors are small pictures of the layer's own, drawn on a 32-unit
// grid: stop (a red disc with a white cross), question and information (a white disc with a
// blue mark), exclamation (a yellow triangle with a black mark), the application (a window);
// the arrow, I-beam, hourglass, cross, sizing arrows and "no" sign for cursors.
class Picture {
 public:
  // Both planes start out empty: colours 0 and mask 1, so what no Dot touches stays transparent.
  // The stock mark makes DestroyIcon leave the handle alone.
  explicit Picture(int size) : size_(size), icon_(std::make_shared<IconData>()) {
    icon_->color = std::make_shared<Bitmap>();
    icon_->color->width = icon_->color->height = size;
    icon_->color->own.assign(size_t(size) * size, 0);
    icon_->color->pixels = icon_->color->own.data();
    icon_->mask = std::make_shared<Bitmap>();
    icon_->mask->width = icon_->mask->height = size;
    icon_->mask->bpp = 1;
    icon_->mask->mono.assign(size_t(size) * size, 1);  // clear: the ground shows through
    icon_->stock = true;
  }
  // One design unit (1/32 of the picture) at (x, y).
  void Dot(double x, double y, uint32_t rgb) {
    const double k = size_ / 32.0;
    // The second test of each loop paints at least one pixel when a unit is smaller than that. At
    // size 48 unit 1 covers pixels 1 and 2; at size 16 unit 2 runs from 1 to 1 and still paints
    // pixel 1.
    for (int py = static_cast<int>(y * k); py < static_cast<int>((y + 1) * k) || py == static_cast<int>(y * k); ++py)
      for (int px = static_cast<int>(x * k); px < static_cast<int>((x + 1) * k) || px == static_cast<int>(x * k); ++px)
        if (px >= 0 && py >= 0 && px < size_ && py < size_) icon_->color->Put(px, py, rgb), icon_->mask->Put(px, py, 0);
  }
  // Right and bottom are exclusive, so (15, 5, 17, 27) is 2 units wide and 22 high.
  void Box(int l, int t, int r, int b, uint32_t rgb) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Dot(x, y, rgb);
  }
  // A disc of radius `r` about (15.5, 15.5) with a one-unit ring.
  void Disc(double r, uint32_t fill, uint32_t ring) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // With r = 14.5 on row 15, x = 2 is 13.5 away and falls in the ring (beyond 13.3), x = 3
        // is 12.5 away and is filled, and x = 1 is just outside.
        const double d = std::hypot(x - 15.5, y - 15.5);
        if (d <= r) Dot(x, y, d > r - 1.2 ? ring : fill);
      }
  }
  // A pattern of '#' rows, each unit `scale` units large, its top-left at (x, y).
  void Glyph(const char* const* rows, int n, int x, int y, int scale, uint32_t rgb) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; rows[j][i]; ++i)
        if (rows[j][i] == '#') Box(x + i * scale, y + j * scale, x + (i + 1) * scale, y + (j + 1) * scale, rgb);
  }
  // A line of thickness `w` from (x0, y0) to (x1, y1).
  void Line(double x0, double y0, double x1, double y1, double w, uint32_t rgb) {
    // At least 1, so that a line whose ends coincide does not divide by zero.
    const double len = std::max(1.0, std::hypot(x1 - x0, y1 - y0));
    // Quarter steps along the line and half steps across it are finer than a unit, so slanted
    // strokes have no gaps; units hit repeatedly are just painted again.
    for (double t = 0; t <= len; t += 0.25)
      for (double a = -w / 2; a <= w / 2; a += 0.5) {
        const double x = x0 + (x1 - x0) * t / len - (y1 - y0) / len * a;
        const double y = y0 + (y1 - y0) * t / len + (x1 - x0) / len * a;
        // Floor, because the cast in Dot cuts towards zero and would pull -0.5 onto unit 0 instead
        // of leaving it off the picture.
        Dot(std::floor(x), std::floor(y), rgb);
      }
  }
  HICON Make() { return static_cast<HICON>(Insert(icon_)); }

 private:
  int size_;
  std::shared_ptr<IconData> icon_;
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kNavy = 0x000080, kGrey = 0x808080;

// Draws in painter's order, later shapes over earlier ones, so the order of calls within a case
// matters. Unlisted numbers get the application's window.
HICON IconPicture(uintptr_t id, int size) {
  Picture p(size);
  static const char* const kQuestion[] = {".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##..", "..##.."};
  static const char* const kInfo[] = {"##", "##", "..", "##", "##", "##", "##", "##", "##"};
  static const char* const kBang[] = {"##", "##", "##", "##", "##", "##", "..", "##"};
  switch (id) {
    case 32513:  // stop
      p.Disc(14.5, kRed, 0x800000);
      p.Line(10, 10, 21, 21, 3, kWhite);
      p.Line(21, 10, 10, 21, 3, kWhite);
      break;
    case 32514:  // question
      p.Disc(14.5, kWhite, kBlack);
      p.Glyph(kQuestion, 9, 10, 6, 2, kBlue);
      break;
    case 32516:  // information
      p.Disc(14.5, kWhite, kBlack);
      p.Glyph(kInfo, 9, 14, 6, 2, kBlue);
      break;
    case 32515:  // exclamation
      for (int y = 2; y < 30; ++y) {
        // The triangle widens by 0.55 units a side per row. Row 2 has half-width 0 and paints
        // nothing, row 3 paints units 15 and 16, and row 29 is black all along as the base.
        const double half = (y - 2) * 0.55;
        for (int x = 0; x < 32; ++x) {
          const double d = std::fabs(x - 15.5);
          if (d <= half) p.Dot(x, y, d > half - 1.2 || y == 29 ? kBlack : kYellow);
        }
      }
      p.Glyph(kBang, 8, 14, 11, 2, kBlack);
      break;
    default:  // the application: a window with its caption
      p.Box(3, 5, 29, 27, kBlack);
      p.Box(4, 6, 28, 26, kWhite);
      p.Box(4, 6, 28, 10, kNavy);
      break;
  }
  return p.Make();
}

// The same numbers mean other pictures here than in IconPicture: 32513 is the I-beam, not the stop
// sign. Unlisted numbers get the arrow.
HICON CursorPicture(uintptr_t id, int size) {
  Picture p(size);
  switch (id) {
    case 32513:  // I-beam
      p.Box(15, 5, 17, 27, kBlack);
      p.Box(12, 4, 15, 5, kBlack), p.Box(17, 4, 20, 5, kBlack);
      p.Box(12, 27, 15, 28, kBlack), p.Box(17, 27, 20, 28, kBlack);
      break;
    case 32514:  // hourglass
      p.Box(8, 2, 24, 4, kBlack), p.Box(8, 28, 24, 30, kBlack);
      for (int y = 4; y < 28; ++y) {
        // The glass narrows towards row 16 and widens again: row 4 gives 12 * 7 / 12 = 7, row 16
        // gives 0, which is raised to 1 so that the neck stays open.
        const int half = std::max(1, std::abs(y - 16) * 7 / 12);
        p.Box(16 - half - 1, y, 16 + half + 1, y + 1, kBlack);
        p.Box(16 - half, y, 16 + half, y + 1, y > 16 && y < 27 ? kGrey : kWhite);
      }
      break;
    case 32515:  // cross
      p.Box(15, 4, 17, 28, kBlack), p.Box(4, 15, 28, 17, kBlack);
      break;
    case 32642: case 32643: case 32644: case 32645: case 32646: case 32640: {  // sizing arrows
      auto twoHeaded = [&](double x0, double y0, double x1, double y1) {
        p.Line(x0, y0, x1, y1, 2, kBlack);
        const double dx = (x1 - x0) / std::hypot(x1 - x0, y1 - y0), dy = (y1 - y0) / std::hypot(x1 - x0, y1 - y0);
        for (int end = 0; end < 2; ++end) {
          // (sx, sy) is the unit vector from this end back along the shaft. The two head strokes
          // add it to its perpendiculars, which gives 45-degree barbs: from (3, 16) on a
          // horizontal shaft they run to (8, 21) and (8, 11).
          const double ex = end ? x1 : x0, ey = end ? y1 : y0, sx = end ? -dx : dx, sy = end ? -dy : dy;
          p.Line(ex, ey, ex + 5 * (sx - sy), ey + 5 * (sy + sx), 2, kBlack);
          p.Line(ex, ey, ex + 5 * (sx + sy), ey + 5 * (sy - sx), 2, kBlack);
        }
      };
      if (id == 32644 || id == 32646 || id == 32640) twoHeaded(3, 16, 29, 16);
      if (id == 32645 || id == 32646 || id == 32640) twoHeaded(16, 3, 16, 29);
      if (id == 32642) twoHeaded(5, 5, 27, 27);
      if (id == 32643) twoHeaded(27, 5, 5, 27);
      break;
    }
    case 32648:  // no
      p.Disc(13.5, kWhite, kRed);
      p.Disc(10.5, kWhite, kRed);
      p.Line(8, 8, 24, 24, 3, kRed);
      break;
    default:  // the arrow
      for (int y = 0; y < 17; ++y) {
        const int w = std::min(y, 11);
        for (int x = 0; x <= w; ++x) p.Dot(x, y, x == 0 || x == w || y == 16 ? kBlack : kWhite);
      }
      p.Line(6, 15, 10, 23, 3, kBlack);
      // A thinner white line over the black one leaves the tail with a black outline.
      p.Line(6.5, 15.5, 9.5, 22, 1, kWhite);
      break;
  }
  return p.Make();
}

// Guards g_stock, which both the loaders and SetCursor go through.
std::mutex g_stockLock;
std::map<std::pair<uintptr_t, int>, HICON> g_stock;  // by number (+0x10000 for cursors) and size

// Makes a picture at its first request and hands out the same handle from then on. The lock is
// held while drawing, so two threads cannot both make it.
HICON Stock(LPCSTR name, bool cursor, int size) {
  std::mutex& m = g_stockLock;
  auto& made = g_stock;
  std::lock_guard<std::mutex> guard(m);
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // Numbers accepted by IS_INTRESOURCE are below 0x10000, so the added 0x10000 keeps cursors clear
  // of icons with the same number; SetCursor uses the same bound to recognise them.
  auto& h = made[{id + (cursor ? 0x10000 : 0), size}];
  if (!h) h = cursor ? CursorPicture(id, size) : IconPicture(id, size);
  return h;
}

// `size` is written only when the resource is found, so callers start it at 0.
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
  DWORD size = 0;
  // A null instance is the program to the class library (its instance handle is null): an icon
  // its tables hold is its own; any other number is one of the system's.
  const void* p = ResourceBytes(instance, name, RT_ICON, &size);
  // The stock picture is for a resource that is not there. One that is there but malformed gives
  // null from IconFromBytes.
  if (!p && !instance && IS_INTRESOURCE(name)) return Stock(name, false, 32);
  // The resource is read as a whole directory, and its first image is taken.
  return p ? IconFromBytes(p, size) : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  DWORD size = 0;
  const void* p = ResourceBytes(instance, name, RT_CURSOR, &size);  // as for icons
  if (!p && !instance && IS_INTRESOURCE(name)) return Stock(name, true, 32);
  return p ? IconFromBytes(p, size) : nullptr;
}

BOOL DestroyIcon(HICON icon) {
  auto i = FindIcon(icon);
  if (!i) return FALSE;
  // Stock handles are shared through g_stock; deleting one would leave a dead handle there for the
  // next load. The call still reports success.
  if (!i->stock) DeleteObject(icon);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// Hands out copies of both planes under new handles, so the caller owns them and may delete or
// draw on them without changing the icon.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
  auto i = FindIcon(icon);
  if (!i || !info) return FALSE;
  auto copy = [](const std::shared_ptr<Bitmap>& b) {
    auto c = std::make_shared<Bitmap>();
    c->width = b->width, c->height = b->height, c->bpp = b->bpp;
    c->mono = b->mono;
    // Copied from `pixels` rather than from `own`, and the copy's pointer is set after its vector
    // is filled. A 1-bit bitmap needs just `mono`.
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

// Copies the pixels into a new icon, so the two bitmaps stay the caller's. The colour bitmap is
// required and a mask must match its size; without a mask the mask plane stays 0 and the icon is
// opaque throughout.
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
      // A 1-bit colour bitmap yields 0 or nonzero, which is widened to black or white.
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
  if (pel::gdi::meta::Recording(hdc)) {
    // A metafile holds the icon as the mask ANDed in, then the colours ORed over it.
    const int w = i->color->width, h = i->color->height;
    BITMAPINFO info{};
    // The negative height marks the rows as top-down, which is the order the loops below fill them
    // in.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> mask(size_t(w) * h), colour(size_t(w) * h);
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        bool ground = i->mask->Get(xx, yy) != 0;
        mask[size_t(yy) * w + xx] = ground ? 0xFFFFFF : 0;
        // Ground pixels are AND 0xFFFFFF, OR 0 and keep the target. The others are AND 0, which
        // blackens the target, then OR the colour. The AND must therefore be drawn before the OR.
        colour[size_t(yy) * w + xx] = ground ? 0 : i->color->Get(xx, yy);
      }
    StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, mask.data(), &info, DIB_RGB_COLORS, SRCAND);
    StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, colour.data(), &info, DIB_RGB_COLORS, SRCPAINT);
    return TRUE;
  }
  for (int yy = 0; yy < i->color->height; ++yy)
    for (int xx = 0; xx < i->color->width; ++xx)
      if (!i->mask->Get(xx, yy)) {
        int sx, sy;
        // Visible both decides whether the pixel may be painted and translates it to a position on
        // the DC's bitmap.
        if (Visible(*dc, x + xx, y + yy, &sx, &sy)) dc->bitmap->Put(sx, sy, i->color->Get(xx, yy));
      }
  return TRUE;
}

// Draws the icon stretched to cx by cy; a size of 0 or less stands for the icon's own.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  auto dc = FindDC(hdc);
  auto i = FindIcon(icon);
  if (!dc || !i || i->color->width <= 0 || i->color->height <= 0) return FALSE;
  if (cx <= 0) cx = i->color->width;
  if (cy <= 0) cy = i->color->height;
  for (int yy = 0; yy < cy; ++yy)
    for (int xx = 0; xx < cx; ++xx) {
      // Takes the nearest source pixel by integer division: a 32-pixel icon drawn 16 wide reads
      // source column 10 for xx = 5. Since xx < cx, the index stays inside the icon.
      const int ix = xx * i->color->width / cx, iy = yy * i->color->height / cy;
      if (i->mask->Get(ix, iy)) continue;
      int sx, sy;
      if (Visible(*dc, x + xx, y + yy, &sx, &sy)) dc->bitmap->Put(sx, sy, i->color->Get(ix, iy));
    }
  return TRUE;
}

// Returns the cursor set before, and tells the display only when the handle changes.
HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  if (cursor != old) {
    // The display shows a standard cursor by its number; a program's own shows as the arrow.
    int id = 0;
    {
      // The map is keyed by number, so finding a handle takes a walk through it. The inner block
      // drops the lock before the display is called.
      std::lock_guard<std::mutex> guard(g_stockLock);
      for (auto& [key, h] : g_stock)
        if (h == cursor && key.first >= 0x10000) id = static_cast<int>(key.first - 0x10000);
    }
    pel::user::DisplayCursorShape(cursor ? id : 0);
  }
  return old;
}

namespace {
// Its constructor runs while the program's globals are set up, so the handler is in place without
// an explicit call. A class without a cursor gets the arrow.
struct ClassCursorAtLoad {
  ClassCursorAtLoad() {
    pel::user::SetClassCursorHandler([](HCURSOR c) { SetCursor(c ? c : LoadCursorA(nullptr, IDC_ARROW)); });
  }
} g_classCursorAtLoad;
}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
  auto p = std::make_shared<PaletteData>();
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(Insert(p));
}

// With null `entries` the result is the palette's size; otherwise it is the number copied.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto p = std::dynamic_pointer_cast<PaletteData>(Find(palette));
  if (!p) return 0;
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  // Stops at the palette's end: of 16 entries, start 12 and count 10 copy 4. A start past the end
  // copies none.
  for (; n < count && start + n < p->entries.size(); ++n) entries[n] = p->entries[start + n];
  return n;
}
