#include "icons.h"

#include <functional>

#include "gdi/gdi.h"
#include "gdi/owned.h"

namespace deepskiff {
namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);  // the transparent colour of every picture

// Draws in a 16-unit square mapped onto the picture's place.
struct Pen {
  HDC dc;
  int x0, y0, w, h;
  int X(int u) const { return x0 + u * w / 16; }
  int Y(int u) const { return y0 + u * h / 16; }
  // Runs `draw` with a brush of `fill` and a pen of `line` selected.
  template <typename Draw>
  void With(COLORREF fill, COLORREF line, Draw draw) const {
    pel::gdi::UniqueBrush brush(CreateSolidBrush(fill));
    pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, line));
    HGDIOBJ oldB = SelectObject(dc, brush.get()), oldP = SelectObject(dc, pen.get());
    draw();
    SelectObject(dc, oldB);
    SelectObject(dc, oldP);
  }
  void Box(int l, int t, int r, int b, COLORREF fill, COLORREF line) const {
    With(fill, line, [&] { Rectangle(dc, X(l), Y(t), X(r), Y(b)); });
  }
  void Round(int l, int t, int r, int b, COLORREF fill, COLORREF line) const {
    With(fill, line, [&] { Ellipse(dc, X(l), Y(t), X(r), Y(b)); });
  }
  void Shape(std::initializer_list<POINT> units, COLORREF fill, COLORREF line) const {
    POINT pts[12];
    int n = 0;
    for (POINT p : units)
      if (n < 12) pts[n++] = POINT{X(p.x), Y(p.y)};
    With(fill, line, [&] { Polygon(dc, pts, n); });
  }
  void Line(int ax, int ay, int bx, int by, COLORREF colour, int width = 1) const {
    pel::gdi::UniquePen pen(CreatePen(PS_SOLID, width, colour));
    HGDIOBJ old = SelectObject(dc, pen.get());
    MoveToEx(dc, X(ax), Y(ay), nullptr);
    LineTo(dc, X(bx), Y(by));
    SelectObject(dc, old);
  }
};

const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128),
               kYellow = RGB(255, 224, 96), kDarkYellow = RGB(160, 120, 0), kBlue = RGB(40, 90, 200),
               kGreen = RGB(0, 150, 40), kRed = RGB(210, 30, 30), kSky = RGB(150, 200, 255);

void Page(const Pen& p, COLORREF paper = kWhite) {
  p.Shape({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}, paper, kBlack);
  p.Line(10, 1, 10, 4, kBlack);
  p.Line(10, 4, 13, 4, kBlack);
}
void Lines(const Pen& p) {
  for (int y = 7; y < 14; y += 2) p.Line(5, y, 11, y, kGrey);
}
void Folder(const Pen& p, COLORREF face) {
  p.Shape({{1, 4}, {6, 4}, {7, 5}, {15, 5}, {15, 14}, {1, 14}}, face, kDarkYellow);
  p.Line(1, 7, 15, 7, kDarkYellow);
}
void Globe(const Pen& p, COLORREF sea) {
  p.Round(2, 2, 15, 15, sea, kBlue);
  p.Line(2, 8, 15, 8, kBlue);
  p.Round(6, 2, 11, 15, sea, kBlue);
}
void Cross(const Pen& p, int l, int t, int r, int b) {
  p.Line(l, t, r, b, kRed, 2);
  p.Line(l, b, r, t, kRed, 2);
}
void Check(const Pen& p) {
  p.Line(9, 12, 11, 14, kGreen, 2);
  p.Line(11, 14, 15, 9, kGreen, 2);
}
void Arrow(const Pen& p, COLORREF colour, bool down) {
  if (down) p.Shape({{9, 8}, {15, 8}, {12, 14}}, colour, colour);
  else p.Shape({{9, 14}, {15, 14}, {12, 8}}, colour, colour);
}

using Drawing = std::function<void(const Pen&)>;

// One picture per drawing, each on the key colour, into a list of w by h images with masks.
HIMAGELIST Make(int w, int h, const Drawing* drawings, int count, bool wideLeft = false) {
  HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, count, 2);
  pel::gdi::WindowDC screen(nullptr);
  pel::gdi::MemoryDC dc(CreateCompatibleDC(screen.get()));
  for (int i = 0; i < count; ++i) {
    pel::gdi::UniqueBitmap bmp(CreateCompatibleBitmap(screen.get(), w, h));
    HGDIOBJ old = SelectObject(dc.get(), bmp.get());
    RECT all{0, 0, w, h};
    FillRect(dc.get(), &all, pel::gdi::UniqueBrush(CreateSolidBrush(kKey)).get());
    // A wider picture keeps its square drawing at the left.
    const int side = wideLeft ? h : w;
    drawings[i](Pen{dc.get(), 0, 0, side, h});
    SelectObject(dc.get(), old);
    ImageList_AddMasked(list, bmp.get(), kKey);
  }
  return list;
}

}  // namespace

HIMAGELIST MakeSiteTreeImages() {
  Drawing d[8];
  for (int image = 0; image < 8; ++image) {
    const bool folder = image & 4, ownOff = image & 2, underOff = image & 1;
    d[image] = [=](const Pen& p) {
      if (folder) Folder(p, underOff ? RGB(220, 220, 200) : kYellow);
      else Globe(p, underOff ? RGB(220, 220, 220) : kSky);
      if (ownOff) Cross(p, 9, 9, 15, 15);
      else if (!underOff) Check(p);
    };
  }
  return Make(16, 16, d, 8);
}

HIMAGELIST MakeReceivedListImages() {
  Drawing d[7];
  for (int kind = 0; kind < 7; ++kind) {
    d[kind] = [kind](const Pen& p) {
      Page(p, kind == 3 ? RGB(255, 255, 210) : kWhite);
      Lines(p);
      switch (kind) {
        case 0: Arrow(p, kGreen, true); break;
        case 2: Cross(p, 8, 8, 15, 15); break;
        case 3: p.Box(9, 9, 15, 15, kBlue, kBlack); p.Box(10, 9, 14, 11, kWhite, kWhite); break;
        case 5: Arrow(p, kBlue, true); break;
        case 6: Arrow(p, RGB(230, 140, 0), false); break;
        default: break;
      }
    };
  }
  return Make(24, 16, d, 7, true);
}

HIMAGELIST MakeReceivedTreeImages() {
  Drawing d[8];
  for (int image = 0; image < 8; ++image) {
    d[image] = [image](const Pen& p) {
      Page(p);
      switch (image) {
        case 3: Lines(p); break;
        case 4: p.Box(4, 6, 12, 13, kSky, kBlue); p.Shape({{4, 13}, {7, 9}, {10, 13}}, kGreen, kGreen); break;
        case 5: p.Round(5, 10, 9, 14, kBlack, kBlack); p.Line(8, 12, 8, 5, kBlack); p.Line(8, 5, 11, 6, kBlack); break;
        case 6: p.Box(4, 6, 12, 13, kBlack, kBlack); p.Shape({{7, 7}, {10, 9}, {7, 11}}, kWhite, kWhite); break;
        case 7: p.Round(6, 7, 10, 11, kGrey, kGrey); break;
        default: break;
      }
    };
  }
  return Make(16, 16, d, 8);
}

HIMAGELIST MakeToolbarImages(int side) {
  // In the bar's order: start, timer, stop, options, open, save list, save selected, new folder,
  // add, delete, received to send, browser URLs, delete all, connect, disconnect, tree view,
  // viewer, visit list, help.
  const Drawing d[kToolbarImageCount] = {
      [](const Pen& p) { p.Shape({{4, 2}, {14, 8}, {4, 14}}, kGreen, kBlack); },
      [](const Pen& p) { p.Round(1, 1, 15, 15, kWhite, kBlack); p.Line(8, 8, 8, 3, kBlack); p.Line(8, 8, 12, 10, kRed); },
      [](const Pen& p) { p.Box(3, 3, 13, 13, kRed, kBlack); },
      [](const Pen& p) { p.Box(2, 2, 14, 14, kWhite, kBlack); for (int y = 5; y < 13; y += 3) { p.Box(4, y, 6, y + 2, kGreen, kBlack); p.Line(8, y + 1, 12, y + 1, kBlack); } },
      [](const Pen& p) { Folder(p, kYellow); p.Shape({{3, 8}, {16, 8}, {13, 14}, {1, 14}}, RGB(255, 240, 160), kDarkYellow); },
      [](const Pen& p) { p.Box(2, 2, 14, 14, kBlue, kBlack); p.Box(4, 2, 12, 7, kWhite, kBlack); p.Box(5, 10, 11, 14, kGrey, kBlack); },
      [](const Pen& p) { Page(p); Lines(p); p.Box(8, 8, 15, 15, kBlue, kBlack); p.Box(9, 8, 14, 11, kWhite, kBlack); },
      [](const Pen& p) { Folder(p, kYellow); p.Line(12, 0, 12, 6, kRed, 2); p.Line(9, 3, 15, 3, kRed, 2); },
      [](const Pen& p) { p.Line(8, 2, 8, 14, kGreen, 3); p.Line(2, 8, 14, 8, kGreen, 3); },
      [](const Pen& p) { Cross(p, 3, 3, 13, 13); },
      [](const Pen& p) { Page(p); p.Shape({{1, 8}, {6, 4}, {6, 12}}, kGreen, kBlack); },
      [](const Pen& p) { Globe(p, kSky); p.Shape({{9, 9}, {15, 12}, {12, 13}, {11, 16}}, kWhite, kBlack); },
      [](const Pen& p) { Page(p); Lines(p); Cross(p, 4, 4, 12, 12); },
      [](const Pen& p) { p.Box(1, 6, 7, 10, kGrey, kBlack); p.Box(7, 6, 15, 10, kGreen, kBlack); },
      [](const Pen& p) { p.Box(1, 6, 6, 10, kGrey, kBlack); p.Box(10, 6, 15, 10, kGrey, kBlack); p.Line(7, 4, 9, 12, kRed, 2); },
      [](const Pen& p) { p.Line(3, 3, 3, 13, kBlack); p.Line(3, 7, 8, 7, kBlack); p.Line(3, 13, 8, 13, kBlack); p.Box(1, 1, 6, 5, kYellow, kBlack); p.Box(8, 5, 14, 9, kWhite, kBlack); p.Box(8, 11, 14, 15, kWhite, kBlack); },
      [](const Pen& p) { p.Box(1, 2, 15, 14, kWhite, kBlack); p.Box(1, 2, 15, 5, kBlue, kBlack); Globe(Pen{p.dc, p.X(5), p.Y(6), p.w / 2, p.h / 2}, kSky); },
      [](const Pen& p) { p.Box(2, 1, 14, 15, kWhite, kBlack); for (int y = 4; y < 14; y += 3) { p.Round(4, y, 6, y + 2, kRed, kRed); p.Line(8, y + 1, 12, y + 1, kBlack); } },
      [](const Pen& p) { p.Round(1, 1, 15, 15, kYellow, kDarkYellow); p.Line(6, 5, 10, 5, kBlue, 2); p.Line(10, 5, 10, 8, kBlue, 2); p.Line(10, 8, 8, 9, kBlue, 2); p.Box(7, 11, 9, 13, kBlue, kBlue); },
  };
  return Make(side, side, d, kToolbarImageCount);
}

}  // namespace deepskiff
