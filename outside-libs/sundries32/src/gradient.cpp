// The gradient operation: a gradation (type, centre point, angle, stops) turned into the paint
// library's gradient over a rectangle, and that gradient rendered into a DIB.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "paintkit/paintkit.h"
#include "sundries32/gradientfill.h"
#include "sundries32/sundries32.h"
#include "win32/globalmem.h"
#include "win32/library.h"
#include "win32/owned.h"

namespace {

// The paint library is bound by name at the first rendering and kept loaded: every program
// loads this library, few draw gradients, and the paint library brings the whole drawing stack.
struct PaintCalls {
  decltype(&PK_CreateImageContext) createImageContext = nullptr;
  decltype(&PK_SetOutline) setOutline = nullptr;
  decltype(&PK_SetGradient) setGradient = nullptr;
  decltype(&PK_Rectangle) rectangle = nullptr;
  decltype(&PK_DestroyContext) destroyContext = nullptr;
  decltype(&PK_GetImagePixel) getImagePixel = nullptr;
  decltype(&PK_FreeImage) freeImage = nullptr;
  bool ready = false;
};

const PaintCalls& Paint() {
  static const PaintCalls calls = [] {
    PaintCalls c;
    HMODULE lib = LoadLibraryA("paintkit.dll");
    if (!lib) return c;
    auto bind = [&](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(lib, name));
      return slot != nullptr;
    };
    c.ready = bind(c.createImageContext, "PK_CreateImageContext") & bind(c.setOutline, "PK_SetOutline") &
              bind(c.setGradient, "PK_SetGradient") & bind(c.rectangle, "PK_Rectangle") &
              bind(c.destroyContext, "PK_DestroyContext") & bind(c.getImagePixel, "PK_GetImagePixel") &
              bind(c.freeImage, "PK_FreeImage");
    return c;
  }();
  return calls;
}

constexpr int kMaxSide = 8192;

struct Stop {
  int position;
  COLORREF color;
};

int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// How far a stop's colour lies from what its neighbours would give at its position.
int Loss(const Stop& a, const Stop& m, const Stop& b) {
  double span = b.position - a.position;
  double f = span > 0 ? (m.position - a.position) / span : 0.5;
  int worst = 0;
  for (int shift : {0, 8, 16}) {
    double mixed = Channel(a.color, shift) + (Channel(b.color, shift) - Channel(a.color, shift)) * f;
    worst = std::max(worst, static_cast<int>(std::lround(std::fabs(mixed - Channel(m.color, shift)))));
  }
  return worst;
}

// The stops in ascending position, at most 16: the ends stay, and the inner stop whose loss is
// least goes first.
std::vector<Stop> Stops(const SunGradationStop* in, int count) {
  std::vector<Stop> stops;
  for (int i = 0; i < count; ++i) {
    SunGradationStop s;
    std::memcpy(&s, in + i, sizeof s);
    stops.push_back({std::clamp<int>(s.position, 0, 100), static_cast<COLORREF>(s.color & 0xFFFFFF)});
  }
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.position < b.position; });
  if (stops.size() == 1) stops.push_back(stops[0]);
  while (stops.size() > SUN_GRADIENT_MAX_STOPS) {
    size_t best = 1;
    int least = Loss(stops[0], stops[1], stops[2]);
    for (size_t i = 2; i + 1 < stops.size(); ++i) {
      int loss = Loss(stops[i - 1], stops[i], stops[i + 1]);
      if (loss < least) {
        least = loss;
        best = i;
      }
    }
    stops.erase(stops.begin() + static_cast<long>(best));
  }
  return stops;
}

// The axis of the gradation over w x h with the centre point p: the start colour at `start`,
// the end colour at `end`.
void Axis(int type, int angle, double px, double py, int w, int h, POINT* start, POINT* end) {
  double a = angle * 3.14159265358979323846 / 180.0;
  double ux = std::cos(a), uy = -std::sin(a);  // y grows downwards: 90 degrees points up
  auto at = [](double x, double y) { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; };
  switch (type) {
    case 0: {  // linear: across the whole rectangle, its middle at the centre point
      double half = (std::fabs(w * ux) + std::fabs(h * uy)) / 2;
      *start = at(px - ux * half, py - uy * half);
      *end = at(px + ux * half, py + uy * half);
      return;
    }
    case 1: {  // radial: from the centre point out to the farthest corner
      double cx = px * 2 < w ? w : 0, cy = py * 2 < h ? h : 0;
      *start = at(px, py);
      *end = at(cx, cy);
      return;
    }
    case 2: {  // box: from the centre point to the border in the angle's direction
      double reach = 1e9;
      if (ux > 1e-9) reach = std::min(reach, (w - px) / ux);
      if (ux < -1e-9) reach = std::min(reach, -px / ux);
      if (uy > 1e-9) reach = std::min(reach, (h - py) / uy);
      if (uy < -1e-9) reach = std::min(reach, -py / uy);
      *start = at(px, py);
      *end = at(px + ux * reach, py + uy * reach);
      return;
    }
    case 3:  // ellipse: from the centre point up or down to the farther border
      *start = at(px, py);
      *end = at(px, py * 2 < h ? h : 0);
      return;
    default:  // rectangle: from the centre point left or right to the farther border
      *start = at(px, py);
      *end = at(px * 2 < w ? w : 0, py);
      return;
  }
}

}  // namespace

SUN_API int SunGradation(int w, int h, const void* record, SunGradient* out) {
  if (!record || !out) return 0;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return 0;
  SunGradationHeader head;
  std::memcpy(&head, record, sizeof head);
  if (head.type < 0 || head.type > 4 || head.count < 1 || head.count > SUN_GRADATION_MAX_STOPS) return 0;
  std::vector<Stop> stops =
      Stops(reinterpret_cast<const SunGradationStop*>(static_cast<const BYTE*>(record) + sizeof head), head.count);
  pel::win32::UniqueGlobal block(GlobalAlloc(GMEM_FIXED, stops.size() * sizeof(SunGradientStop)));
  auto* list = static_cast<SunGradientStop*>(GlobalLock(block.get()));  // fixed: the address is the block
  if (!list) return 0;
  for (size_t i = 0; i < stops.size(); ++i) list[i] = SunGradientStop{stops[i].position, stops[i].color};
  int angle = ((head.angle % 360) + 360) % 360;
  double px = std::clamp<int32_t>(head.pointX, 0, 100) * w / 100.0;
  double py = std::clamp<int32_t>(head.pointY, 0, 100) * h / 100.0;
  SunGradient g{};
  g.kind = head.type + 1;
  g.value = 32;
  POINT start{}, end{};
  Axis(head.type, angle, px, py, w, h, &start, &end);
  g.startX = start.x;
  g.startY = start.y;
  g.endX = end.x;
  g.endY = end.y;
  g.width = w;
  g.height = h;
  g.count = static_cast<int>(stops.size());
  g.stops = list;
  *out = g;
  block.release();  // the caller's, through g.stops
  return 1;
}

SUN_API HGLOBAL SunGradationDib(int width, int height, const void* record) {
  SunGradient g{};
  const PaintCalls& pk = Paint();
  if (!pk.ready) return nullptr;
  if (!SunGradation(width, height, record, &g)) return nullptr;
  const pel::win32::UniqueGlobal stops(GlobalHandle(g.stops));  // ours: the record is read here only
  const PKGradient fill = SunGradientFill(g);
  int w = g.width, h = g.height;
  PKImageRecord image{};
  image.width = w;
  image.height = h;
  image.bitsPerPixel = 24;
  PKCTX ctx = pk.createImageContext(&image);
  if (!ctx) return nullptr;
  pk.setOutline(ctx, 0);
  pk.setGradient(ctx, &fill);
  pk.rectangle(ctx, 0, 0, w + 1, h + 1);
  pk.destroyContext(ctx);
  size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
  pel::win32::UniqueGlobal block(
      GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * static_cast<size_t>(h)));
  pel::win32::GlobalLockGuard lock(block.get());
  auto* head = lock.as<BITMAPINFOHEADER>();
  if (!head) {
    pk.freeImage(image.image);
    return nullptr;
  }
  head->biSize = sizeof(BITMAPINFOHEADER);
  head->biWidth = w;
  head->biHeight = h;
  head->biPlanes = 1;
  head->biBitCount = 24;
  head->biCompression = BI_RGB;
  head->biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(h));
  BYTE* bits = reinterpret_cast<BYTE*>(head + 1);
  for (int y = 0; y < h; ++y) {
    BYTE* row = bits + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      COLORREF c = pk.getImagePixel(image.image, x, y);
      row[x * 3] = GetBValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetRValue(c);
    }
  }
  lock.reset();
  pk.freeImage(image.image);
  return block.release();
}
