/*
 * Turns the state of a CFigureWriter into one binary record: a line, an ellipse, a polyline or a
 * cubic Bezier. Each builder checks the writer's fields, asks the caller's allocator for memory,
 * writes the header and its own coordinates from byte 16 on, and hands its attribute bits to
 * Finish. Finish adds the fields common to the four and replaces the provisional length with the
 * one FigModelRecordLength computes, so it must run last. A null return means the input was
 * refused or the allocator returned null.
 */
#include "figbuild/primitives.h"

#include <cstring>

#include "figmodel/figmodel.h"
#include "figmodel/records.h"

namespace figbuild {

using namespace figrec;

void WriteRecordHeader(uint8_t* r, uint32_t mark, uint16_t type, uint32_t provisionalLength) {
  r[0] = static_cast<uint8_t>(mark);
  r[1] = 0;
  Put16(r + 2, kTypeBase + type);
  Put16(r + 4, provisionalLength);
}

void PutRecordPoint(uint8_t* at, const FigPoint& p) {
  Put32(at, static_cast<uint32_t>(p.x));
  Put32(at + 4, static_cast<uint32_t>(p.y));
}

// Bit 0x80 takes the place of the seven style bits when an extension is present, so lineStyle is
// ignored then.
uint16_t PrimitiveLineStyle(const CFigureWriter& w) {
  return w.lineExtension ? 0x80 : static_cast<uint16_t>(w.lineStyle & 0x7F);
}

namespace {

// The attribute word, width and colour every primitive has, the extension at `tail` and the
// record's final length.
uint8_t* Finish(const CFigureWriter& w, uint8_t* r, uint16_t attr, uint8_t* tail) {
  Put16(r + 6, attr);
  Put16(r + 8, w.lineWidth);
  Put32(r + 10, w.color);
  if (w.lineExtension) std::memcpy(tail, w.lineExtension, kExtensionBytes);
  Put16(r + 4, FigModelRecordLength(w.model, r, 0));
  return r;
}

}  // namespace

uint8_t* BuildLineRecord(const CFigureWriter& w, const RecordAllocator& alloc) {
  if (!w.model || !w.points || w.pointCount < 2 || (w.endFlags && w.endFlagCount < 2)) return nullptr;
  uint8_t* r = alloc(40);
  if (!r) return nullptr;
  // 32 bytes are 16 of common fields plus two points of 8; the extension follows at byte 32.
  WriteRecordHeader(r, w.recordMark, kLine, 32 + (w.lineExtension ? kExtensionBytes : 0));
  uint16_t attr = PrimitiveLineStyle(w);
  // Two bits per end: flags 1 and 2 give 1 << 8 | 2 << 10, which is 0x900.
  if (w.endFlags) attr |= static_cast<uint16_t>((w.endFlags[0] & 3) << 8 | (w.endFlags[1] & 3) << 10);
  PutRecordPoint(r + 16, w.points[0]);
  PutRecordPoint(r + 24, w.points[1]);
  return Finish(w, r, attr, r + 32);
}

uint8_t* BuildEllipseRecord(const CFigureWriter& w, const RecordAllocator& alloc) {
  if (!w.model || !w.points || w.pointCount < 1 || (w.endFlags && w.endFlagCount < 2)) return nullptr;
  uint8_t* r = alloc(42);
  if (!r) return nullptr;
  WriteRecordHeader(r, w.recordMark, kEllipse, 34 + (w.lineExtension ? kExtensionBytes : 0));
  uint16_t attr = PrimitiveLineStyle(w);
  if (w.endFlags) attr |= static_cast<uint16_t>((w.endFlags[0] & 1) << 8 | (w.endFlags[1] & 1) << 9);
  PutRecordPoint(r + 16, w.points[0]);
  Put16(r + 24, static_cast<uint32_t>(w.radiusX));
  Put16(r + 26, static_cast<uint32_t>(w.radiusY));
  Put16(r + 28, static_cast<uint16_t>(w.startAngle));
  Put16(r + 30, static_cast<uint16_t>(w.endAngle));
  // A rotation above 23030 is stored as 0, not clamped.
  Put16(r + 32, w.rotation <= 23030 ? w.rotation : 0);
  return Finish(w, r, attr, r + 34);
}

uint8_t* BuildPathRecord(const CFigureWriter& w, bool polygon, const RecordAllocator& alloc) {
  if (!w.model || !w.points || w.pointCount < (polygon ? 3u : 2u) || (w.endFlags && w.endFlagCount < 2))
    return nullptr;
  // The first point is appended only where the caller has not already repeated it. A polygon of
  // three distinct points gets n = 4 and a length of 18 + 8 * 4 = 50 before flags and extension.
  bool closing = (polygon || w.closure == 1 || w.closure == 2) && !(w.points[w.pointCount - 1] == w.points[0]);
  uint64_t n = uint64_t{w.pointCount} + (closing ? 1 : 0);
  // The first flag lives in attribute bit 15; with more than two flags the rest follow the points
  // as 16-bit words, so five flags add 8 bytes.
  uint32_t extra = w.endFlags && w.endFlagCount > 2 ? 2 * (w.endFlagCount - 1) : 0;
  uint64_t len = 18 + 8 * n + extra + (w.lineExtension ? kExtensionBytes : 0);
  // A path whose count or length does not fit their 16-bit fields is refused, not wrapped.
  if (n > 0xFFFF || len > kMaxRecordLength) return nullptr;
  uint8_t* r = alloc(static_cast<size_t>(len) + 16);
  if (!r) return nullptr;
  WriteRecordHeader(r, w.recordMark, kPolyline, static_cast<uint32_t>(len));
  uint16_t attr = PrimitiveLineStyle(w);
  if (w.endFlags) {
    attr |= static_cast<uint16_t>((w.endFlags[0] & 1) << 15);
    if (w.endFlagCount <= 2) attr |= static_cast<uint16_t>((w.endFlags[1] & 3) << 8);
  }
  attr |= static_cast<uint16_t>((w.closure & 3) << 10);
  Put16(r + 16, static_cast<uint32_t>(n));
  for (uint32_t i = 0; i < w.pointCount; ++i) PutRecordPoint(r + 18 + 8 * i, w.points[i]);
  if (closing) PutRecordPoint(r + 18 + 8 * w.pointCount, w.points[0]);
  uint8_t* at = r + 18 + 8 * n;
  if (extra)
    for (uint32_t i = 1; i < w.endFlagCount; ++i, at += 2) Put16(at, w.endFlags[i]);
  return Finish(w, r, attr, at);
}

uint8_t* BuildBezierRecord(const CFigureWriter& w, const RecordAllocator& alloc) {
  if (!w.model || !w.points || w.pointCount < 4 || (w.endFlags && w.endFlagCount < 4)) return nullptr;
  uint64_t n = w.pointCount;
  uint32_t extra = w.endFlags && w.endFlagCount > 4 ? 2 * (w.endFlagCount - 1) : 0;
  uint64_t len = 18 + 8 * n + extra + (w.lineExtension ? kExtensionBytes : 0);
  if (len > kMaxRecordLength) return nullptr;
  uint8_t* r = alloc(static_cast<size_t>(len) + 2);
  if (!r) return nullptr;
  WriteRecordHeader(r, w.recordMark, kBezier, static_cast<uint32_t>(len));
  uint16_t attr = PrimitiveLineStyle(w);
  if (w.endFlags) {
    attr |= static_cast<uint16_t>((w.endFlags[0] & 3) << 8 | (w.endFlags[1] & 3) << 10 | (w.endFlags[2] & 1) << 15);
    if (w.endFlagCount <= 4) attr |= static_cast<uint16_t>((w.endFlags[3] & 3) << 12);
  } else {
    attr |= 2 << 12;
  }
  // The stored count is of anchors, not points: 4 points give 2, 7 give 3 and 28 give 10.
  Put16(r + 16, static_cast<uint32_t>(n <= 4 ? 2 : (n + 2) / 3));
  // Anchors first (every third point), then the control pairs between them.
  uint8_t* at = r + 18;
  for (uint32_t i = 0; i < n; i += 3, at += 8) PutRecordPoint(at, w.points[i]);
  // Seven points are stored in the order 0, 3, 6, 1, 2, 4, 5. The test on j + 1 stops a read past
  // the end when only one trailing control is left, as with 5 points.
  for (uint32_t j = 1; j < n; j += 3) {
    PutRecordPoint(at, w.points[j]);
    at += 8;
    if (j + 1 < n) {
      PutRecordPoint(at, w.points[j + 1]);
      at += 8;
    }
  }
  if (extra)
    for (uint32_t i = 1; i < w.endFlagCount; ++i, at += 2) Put16(at, w.endFlags[i]);
  return Finish(w, r, attr, at);
}

}  // namespace figbuild
