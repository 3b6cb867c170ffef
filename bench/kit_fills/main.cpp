// Prints milliseconds per full paint of the drop-down gradation select's popup (4 x 3 cells of
// 48 x 36, the stored gradations) and of the hatching select's popup over the 90 built-in
// styles (4 x 4 visible of 32 x 32, every cell painted by scrolling through all rows), beside
// the same cells filled with cairo directly (linear and radial gradients; 8 x 8 repeating
// surface patterns), each the best of five rounds of 50 frames, against a 16-ms frame.
#include <cairo.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "mfc/afxwin.h"
#include "qvkit/qvdropselect.h"
#include "qvkit/qvregistry.h"

namespace {

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class F>
double BestMs(F&& frame) {
  constexpr int kFrames = 50;
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const double a = Seconds();
    for (int i = 0; i < kFrames; ++i) frame();
    best = std::min(best, (Seconds() - a) * 1000.0 / kFrames);
  }
  return best;
}

template <class T>
T* Make(CWnd& host, const char* cls) {
  HWND hwnd = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 4, 4, 120, 22, host.m_hWnd, nullptr, nullptr, nullptr);
  return dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd));
}

void Repaint(HWND popup) {
  ::InvalidateRect(popup, nullptr, FALSE);
  ::UpdateWindow(popup);
}

double CairoGradients() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3 * 48 + 2, 4 * 36 + 2);
  cairo_t* cr = cairo_create(s);
  double ms = BestMs([&] {
    for (int i = 0; i < 12; ++i) {
      double x = 1 + (i % 3) * 48, y = 1 + (i / 3) * 36;
      cairo_pattern_t* p = i % 2 ? cairo_pattern_create_radial(x + 24, y + 18, 0, x + 24, y + 18, 30)
                                 : cairo_pattern_create_linear(x, y, x + 48, y);
      cairo_pattern_add_color_stop_rgb(p, 0, 0, 0, 0);
      cairo_pattern_add_color_stop_rgb(p, 1, 1, 1, 1);
      cairo_set_source(cr, p);
      cairo_rectangle(cr, x + 1, y + 1, 46, 34);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    }
    cairo_surface_flush(s);
  });
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return ms;
}

double CairoHatches() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4 * 32 + 2, 23 * 32 + 2);
  cairo_t* cr = cairo_create(s);
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  double ms = BestMs([&] {
    for (int i = 0; i < 90; ++i) {
      unsigned char* d = cairo_image_surface_get_data(tile);
      int stride = cairo_image_surface_get_stride(tile);
      cairo_surface_flush(tile);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          reinterpret_cast<uint32_t*>(d + y * stride)[x] = ((x + y + i) % (i % 7 + 2)) ? 0xFFFFFF : 0;
      cairo_surface_mark_dirty(tile);
      cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
      cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
      cairo_set_source(cr, p);
      cairo_rectangle(cr, 2 + (i % 4) * 32, 2 + (i / 4) * 32, 30, 30);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    }
    cairo_surface_flush(s);
  });
  cairo_surface_destroy(tile);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return ms;
}

}  // namespace

int main() {
  // A state root of its own: the selects read and write the stored gradations.
  char root[] = "/tmp/kit-fills-XXXXXX";
  if (!mkdtemp(root)) return 1;
  setenv("PELLUCRANE_HOME", root, 1);
  CWnd host;
  if (!host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 300, 60, nullptr, nullptr)) return 1;
  QvCtrlCreateRequest g{u"{001EAA83-98B4-11D1-BE74-0020AF9CADDB}", nullptr, WS_CHILD, 0};
  QvCtrlCreateRequest h{u"{C4A314E7-707D-11D1-BE74-0020AF9CADDB}", nullptr, WS_CHILD, 0};
  if (!QvResolveCtrlClsid(&g, nullptr) || !QvResolveCtrlClsid(&h, nullptr)) return 1;
  auto* grad = Make<PLDropDownGradationSelect10>(host, "PLDropDownGradationSelect10");
  auto* hatch = Make<PLDropDownHatchingPatternSelect10>(host, "PLDropDownHatchingPatternSelect10");
  if (!grad || !hatch || !grad->DropDown()) return 1;
  const double kitGrad = BestMs([&] { Repaint(grad->Grid()->m_hWnd); });
  grad->CloseUp(grad->GetCurSel(), false);
  if (!hatch->DropDown()) return 1;
  // The 90 styles take 23 rows: one frame paints every row once, 4 visible at a time.
  const double kitHatch = BestMs([&] {
    for (int top = 0; top < 23; top += 4) {
      hatch->Grid()->ScrollTo(top * 4);
      Repaint(hatch->Grid()->m_hWnd);
    }
  });
  hatch->CloseUp(hatch->GetCurSel(), false);
  const double cairoGrad = CairoGradients(), cairoHatch = CairoHatches();
  std::printf("gradation popup, 12 cells: kit %.3f ms, cairo %.3f ms, ratio %.2f, frame 16 ms\n", kitGrad, cairoGrad,
              cairoGrad > 0 ? kitGrad / cairoGrad : 0.0);
  std::printf("hatching popup, 90 styles: kit %.3f ms, cairo %.3f ms, ratio %.2f, frame 16 ms\n", kitHatch, cairoHatch,
              cairoHatch > 0 ? kitHatch / cairoHatch : 0.0);
  host.DestroyWindow();
  return 0;
}
