// GDI objects and device contexts.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gdi/gdi.h"

namespace pel::gdi {

enum class Kind { Bitmap, Brush, Pen, Font, Region, Palette, DC };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
};

// A surface: 32-bit pixels (0x00RRGGBB) or 1-bit ones (0 or 1, a byte each).
struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int width = 0, height = 0, bpp = 32;
  std::vector<uint32_t> own;
  uint32_t* pixels = nullptr;  // 32-bit: own.data() or the section's memory
  std::vector<uint8_t> mono;   // 1-bit
  int selectedIn = 0;
  uint32_t Get(int x, int y) const { return bpp == 1 ? mono[size_t(y) * width + x] : pixels[size_t(y) * width + x]; }
  void Put(int x, int y, uint32_t v) {
    if (bpp == 1)
      mono[size_t(y) * width + x] = v ? 1 : 0;
    else
      pixels[size_t(y) * width + x] = v;
  }
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<Bitmap> pattern;  // BS_PATTERN: the pattern's pixels (1-bit: DC colours)
  bool halftone = false;
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID, width = 1;
  COLORREF color = 0;
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTA log{};
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  std::vector<RECT> rects;  // disjoint
  // A polygon region keeps its outline, tested exactly; its rectangles are the pixels whose
  // centres it holds, for filling and clipping.
  std::vector<POINT> polygon;
  int fillMode = 1;
};

// Whether the polygon holds the centre of pixel (x, y) by the fill rule (ALTERNATE or WINDING).
bool PolygonHoldsPixel(const std::vector<POINT>& polygon, int fillMode, int x, int y);

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
};

struct DCState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  HGDIOBJ penHandle = nullptr, brushHandle = nullptr, fontHandle = nullptr, bitmapHandle = nullptr;
  COLORREF text = 0, bk = 0xFFFFFF;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretch = BLACKONWHITE;
  UINT align = TA_LEFT | TA_TOP;
  POINT pos{0, 0}, brushOrg{0, 0}, viewport{0, 0};
  std::optional<std::vector<RECT>> clip;  // in device coordinates; none: the whole surface
};

struct PrintJob;  // printer.cpp

struct DC : Object {
  DC() : Object(Kind::DC) {}
  std::shared_ptr<Bitmap> bitmap;
  HWND window = nullptr;   // a window DC
  HWND top = nullptr;      // and the top-level window whose surface it draws on
  bool desktop = false;    // GetDC(null): the whole screen, drawn over it on the display
  POINT origin{0, 0};      // where device (0,0) lies on the surface
  RECT bounds{0, 0, 0, 0}; // the part of the surface the DC may touch
  DCState s;
  std::vector<DCState> saved;
  std::shared_ptr<PrintJob> print;  // a printer DC's document and page
};

HGDIOBJ Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> FindAs(HGDIOBJ handle, Kind kind) {
  auto o = Find(handle);
  return o && o->kind == kind ? std::static_pointer_cast<T>(o) : nullptr;
}
std::shared_ptr<DC> FindDC(HDC dc);
std::shared_ptr<Brush> BrushOf(HBRUSH brush);  // also (HBRUSH)(COLOR_x + 1)

inline uint32_t ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline COLORREF ToColor(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// Device point -> surface, with clipping; false when outside.
bool Visible(const DC& dc, int x, int y, int* sx, int* sy);
// Writes a pixel through the DC's binary raster operation.
void PlotPen(DC& dc, int x, int y, COLORREF color);
// The brush colour at device point (x, y).
uint32_t BrushPixel(const DC& dc, const Brush& brush, int x, int y);
void FillDeviceRect(DC& dc, const RECT& r, const Brush& brush);

// The window surface a window DC draws on (the top-level window's).
std::shared_ptr<Bitmap> WindowSurface(HWND topLevel);

std::mutex& Lock();

// A character a printer DC's page lays over its surface as text: the face's file, em and style,
// its glyph index and pen position on the baseline (device units).
struct PrintedGlyph {
  std::string file;
  int em = 0;
  bool bold = false, italic = false;
  char32_t code = 0;
  unsigned index = 0;
  int x = 0, y = 0;
  COLORREF colour = 0;
  int escapement = 0;  // tenths of a degree counter-clockwise, about the pen position
};
void PrintGlyph(DC& dc, const PrintedGlyph& g);
// GetDeviceCaps of a printer DC.
int PrinterCaps(const DC& dc, int index);
// Escape on a printer DC.
int PrinterEscape(HDC dc, int escape, int inSize, LPCSTR in, LPVOID out);

}  // namespace pel::gdi
