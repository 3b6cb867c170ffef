#include "figbuild/figwriter.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "com/storage.h"
#include "figfile/figfile.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "sundries32/sundries32.h"
#include "vessel/vessel.h"
#include "win32/eventlog.h"

namespace figbuild {

namespace {

using namespace figrec;

constexpr uint32_t kMaxRecord = 0xFFFF;  // lengths and member offsets are 16-bit
constexpr uint32_t kFlattenBuffer = 46408;
constexpr int32_t kFlattenCapacity = 46388;

uint8_t* NewRecord(size_t bytes) { return static_cast<uint8_t*>(std::calloc(1, bytes)); }

void WriteHeader(uint8_t* r, uint32_t mark, uint16_t type, uint32_t provisionalLength) {
  r[0] = static_cast<uint8_t>(mark);
  r[1] = 0;
  Put16(r + 2, kTypeBase + type);
  Put16(r + 4, provisionalLength);
}

void PutPoint(uint8_t* at, const FigPoint& p) {
  Put32(at, static_cast<uint32_t>(p.x));
  Put32(at + 4, static_cast<uint32_t>(p.y));
}

void LogDropped(int32_t limit) {
  HANDLE log = RegisterEventSourceA(nullptr, "figbuild");
  if (!log) return;
  std::string text = "figure page full: records past " + std::to_string(limit) + " are dropped";
  LPCSTR strings[] = {text.c_str()};
  ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

}  // namespace

CFigureDocWriter::~CFigureDocWriter() { FreeAll(); }

int CFigureDocWriter::Init() {
  FreeAll();
  storage = 0;
  model = 0;
  std::memset(pageInfo, 0, sizeof pageInfo);
  objectCount = droppedCount = 0;
  groupOpen = groupCount = fillGroupOpen = fillGroupCount = 0;
  recordMark = 0;
  points = nullptr;
  pointCount = lineWidth = color = color2 = 0;
  endFlags = nullptr;
  endFlagCount = lineStyle = closure = 0;
  radiusX = radiusY = 0;
  startAngle = endAngle = 0;
  rotation = 0;
  ellipseKind = 0;
  fillKind = fillBlockCount = 0;
  fillPattern = 0;
  fillFlags = 0;
  fillDataSize = 0;
  fillData = nullptr;
  lineExtension = nullptr;
  groupMembers = static_cast<uint8_t**>(std::calloc(kContainerMembers, sizeof(uint8_t*)));
  fillGroupMembers = static_cast<uint8_t**>(std::calloc(kContainerMembers, sizeof(uint8_t*)));
  if (!groupMembers || !fillGroupMembers) {
    FreeAll();
    return 0;
  }
  return 1;
}

int CFigureDocWriter::OpenPage(int create, uint32_t modelIn, uint32_t* block) {
  if (!block) return 0;
  if (create)
    for (int i = 0; i < 4; ++i) block[i] = SunHandleAlloc(0, 1);
  objectCount = droppedCount = 0;
  return FigModelOpenPage(modelIn, block, 2, 0) != 0 ? 1 : 0;
}

int CFigureDocWriter::SetPageInfo(uint32_t modelIn, uint32_t* block, int32_t pageFlag) {
  FigModelPageInfo(modelIn, block, pageFlag);
  return 1;
}

void CFigureDocWriter::ClosePage(uint32_t modelIn, uint32_t* block) {
  if (!block) return;
  FigModelClosePage(modelIn, block);
  for (int i = 0; i < 4; ++i)
    if (block[i]) {
      SunHandleFree(block[i]);
      block[i] = 0;
    }
}

int CFigureDocWriter::Save() {
  IStorage* target = nullptr;
  if (VesselStorageInterface(static_cast<VesselHandle>(storage), 2, &target) < 0 || !target) return 0;
  uint32_t slot = 0;
  uint16_t r = FIGFILE_SaveFIGMODEL(target, model, pageInfo, 3, &slot);
  target->Release();
  return r != FIGFILE_FAILED ? 1 : 0;
}

void CFigureDocWriter::DropMembers(uint8_t** members, int32_t* count) {
  if (!members) return;
  for (int32_t i = 0; i < kContainerMembers; ++i) {
    std::free(members[i]);
    members[i] = nullptr;
  }
  *count = 0;
}

void CFigureDocWriter::FreeAll() {
  DropMembers(groupMembers, &groupCount);
  DropMembers(fillGroupMembers, &fillGroupCount);
  std::free(groupMembers);
  std::free(fillGroupMembers);
  groupMembers = fillGroupMembers = nullptr;
  groupOpen = fillGroupOpen = 0;
}

// ---- Containers

int CFigureDocWriter::BeginGroup() {
  if (groupOpen || !groupMembers) return 0;
  groupOpen = 1;
  groupCount = 0;
  return 1;
}

int CFigureDocWriter::BeginFillGroup() {
  if (fillGroupOpen || !fillGroupMembers) return 0;
  fillGroupOpen = 1;
  fillGroupCount = 0;
  return 1;
}

int CFigureDocWriter::EndGroup() {
  if (!groupOpen) return 0;
  if (groupCount == 0) {
    groupOpen = 0;
    return 1;
  }
  if (!points || pointCount < 2) return 0;
  uint32_t m = static_cast<uint32_t>(groupCount);
  uint32_t total = kGroupHeader + 2 * m;
  for (uint32_t i = 0; i < m; ++i) total += Length(groupMembers[i]);
  // A container past 65,535 bytes cannot be described by its 16-bit length and offsets: it is
  // dropped whole and the end fails, so that the group does not stay open for later shapes.
  uint8_t* r = total <= kMaxRecord ? NewRecord(total) : nullptr;
  if (!r) {
    DropMembers(groupMembers, &groupCount);
    groupOpen = 0;
    return 0;
  }
  WriteHeader(r, recordMark, kGroup, total);
  Put16(r + 6, m);
  r[8] = static_cast<uint8_t>(lineStyle);
  Put32(r + 10, 0xFFFFFFFFu);
  PutPoint(r + 20, points[0]);
  PutPoint(r + 28, points[1]);
  FigPoint c{static_cast<int32_t>((int64_t{points[0].x} + points[1].x) / 2),
             static_cast<int32_t>((int64_t{points[0].y} + points[1].y) / 2)};
  PutPoint(r + 36, c);
  PutPoint(r + 44, c);
  uint32_t at = kGroupHeader + 2 * m;
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t len = Length(groupMembers[i]);
    Put16(r + kGroupHeader + 2 * i, at);
    std::memcpy(r + at, groupMembers[i], len);
    at += len;
  }
  DropMembers(groupMembers, &groupCount);
  groupOpen = 0;
  return PlaceContainer(r, false);
}

int CFigureDocWriter::EndFillGroup() {
  if (!fillGroupOpen) return 0;
  if (fillGroupCount == 0) {
    fillGroupOpen = 0;
    return 1;
  }
  if (!points || pointCount < 2 || (fillDataSize != 0 && !fillData)) return 0;
  uint32_t m = static_cast<uint32_t>(fillGroupCount);
  uint32_t d = fillDataSize != 0 ? 1 : 0;
  uint64_t total = kFillGroupHeader + 2 * (m + d) + uint64_t{fillDataSize};
  for (uint32_t i = 0; i < m; ++i) total += Length(fillGroupMembers[i]);
  uint8_t* r = total <= kMaxRecord ? NewRecord(static_cast<size_t>(total)) : nullptr;
  if (!r) {
    DropMembers(fillGroupMembers, &fillGroupCount);
    fillGroupOpen = 0;
    return 0;
  }
  WriteHeader(r, recordMark, kFillGroup, static_cast<uint32_t>(total));
  Put16(r + 6, m);
  r[12] = fillKind;
  r[13] = fillBlockCount;
  Put16(r + 14, static_cast<uint16_t>(fillPattern));
  Put16(r + 16, fillFlags & 0x0F);
  Put16(r + 18, (fillFlags >> 4) & 0xFF);
  PutPoint(r + 20, points[0]);
  PutPoint(r + 28, points[1]);
  Put32(r + 36, color);
  Put32(r + 40, color2);
  uint32_t at = kFillGroupHeader + 2 * (m + d);
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t len = Length(fillGroupMembers[i]);
    Put16(r + kFillGroupHeader + 2 * i, at);
    std::memcpy(r + at, fillGroupMembers[i], len);
    at += len;
  }
  if (d) {
    Put16(r + kFillGroupHeader + 2 * m, at);
    std::memcpy(r + at, fillData, fillDataSize);
  }
  DropMembers(fillGroupMembers, &fillGroupCount);
  fillGroupOpen = 0;
  return PlaceContainer(r, true);
}

// ---- Placing

int32_t CFigureDocWriter::AddToModel(const uint8_t* record) { return FigModelAddObject(model, record); }

int CFigureDocWriter::SendToModel(uint8_t* record) {
  if (objectCount >= kPageObjects) {
    // Dropped with success, as the page's callers expect; the event log says so once a page.
    if (droppedCount++ == 0) LogDropped(kPageObjects);
    std::free(record);
    return 1;
  }
  record[0] = static_cast<uint8_t>(recordMark);
  int32_t ok = AddToModel(record);
  std::free(record);
  if (!ok) return 0;
  ++objectCount;
  return 1;
}

int CFigureDocWriter::Place(uint8_t* record, bool isEllipse) {
  if (fillGroupOpen && fillGroupMembers) {
    if (fillGroupCount >= kContainerMembers) {
      std::free(record);
      return 0;
    }
    if (isEllipse) {
      uint8_t* flat = EllipseToPolygon(record);
      std::free(record);
      if (!flat) return 0;
      record = flat;
    }
    record[0] = kMemberMark;
    fillGroupMembers[fillGroupCount++] = record;
    return 1;
  }
  if (groupOpen && groupMembers) {
    if (groupCount >= kContainerMembers) {
      std::free(record);
      return 0;
    }
    record[0] = kMemberMark;
    groupMembers[groupCount++] = record;
    return 1;
  }
  return SendToModel(record);
}

int CFigureDocWriter::PlaceContainer(uint8_t* record, bool isFillGroup) {
  if (isFillGroup && groupOpen && groupMembers) {
    if (groupCount >= kContainerMembers) {
      std::free(record);
      return 0;
    }
    record[0] = kMemberMark;
    groupMembers[groupCount++] = record;
    return 1;
  }
  return SendToModel(record);
}

// ---- Primitives

uint16_t CFigureDocWriter::AttributeStyle() const {
  return lineExtension ? 0x80 : static_cast<uint16_t>(lineStyle & 0x7F);
}

int CFigureDocWriter::EmitLine() {
  if (!model || !points || pointCount < 2 || (endFlags && endFlagCount < 2)) return 0;
  uint8_t* r = NewRecord(40);
  if (!r) return 0;
  uint32_t len = 32 + (lineExtension ? kExtensionBytes : 0);
  WriteHeader(r, recordMark, kLine, len);
  uint16_t attr = AttributeStyle();
  if (endFlags) attr |= static_cast<uint16_t>((endFlags[0] & 3) << 8 | (endFlags[1] & 3) << 10);
  Put16(r + 6, attr);
  Put16(r + 8, lineWidth);
  Put32(r + 10, color);
  PutPoint(r + 16, points[0]);
  PutPoint(r + 24, points[1]);
  if (lineExtension) std::memcpy(r + 32, lineExtension, kExtensionBytes);
  Put16(r + 4, FigModelRecordLength(model, r, 0));
  return Place(r, false);
}

int CFigureDocWriter::EmitEllipse() {
  if (!model || !points || pointCount < 1 || (endFlags && endFlagCount < 2)) return 0;
  uint8_t* r = NewRecord(42);
  if (!r) return 0;
  WriteHeader(r, recordMark, kEllipse, 34 + (lineExtension ? kExtensionBytes : 0));
  uint16_t attr = AttributeStyle();
  if (endFlagCount != 0 && endFlags) attr |= static_cast<uint16_t>((endFlags[0] & 1) << 8 | (endFlags[1] & 1) << 9);
  Put16(r + 6, attr);
  Put16(r + 8, lineWidth);
  Put32(r + 10, color);
  PutPoint(r + 16, points[0]);
  Put16(r + 24, static_cast<uint32_t>(radiusX));
  Put16(r + 26, static_cast<uint32_t>(radiusY));
  Put16(r + 28, static_cast<uint16_t>(startAngle));
  Put16(r + 30, static_cast<uint16_t>(endAngle));
  Put16(r + 32, rotation <= 23030 ? rotation : 0);
  if (lineExtension) std::memcpy(r + 34, lineExtension, kExtensionBytes);
  Put16(r + 4, FigModelRecordLength(model, r, 0));
  return Place(r, true);
}

int CFigureDocWriter::EmitPath(bool polygon) {
  if (!model || !points || pointCount < (polygon ? 3u : 2u) || (endFlags && endFlagCount < 2)) return 0;
  bool closing = (polygon || closure == 1 || closure == 2) && !(points[pointCount - 1] == points[0]);
  uint64_t n = uint64_t{pointCount} + (closing ? 1 : 0);
  uint32_t extra = endFlags && endFlagCount > 2 ? 2 * (endFlagCount - 1) : 0;
  uint64_t len = 18 + 8 * n + extra + (lineExtension ? kExtensionBytes : 0);
  // A path whose count or length does not fit their 16-bit fields is refused, not wrapped.
  if (n > 0xFFFF || len > kMaxRecord) return 0;
  uint8_t* r = NewRecord(static_cast<size_t>(len) + 16);
  if (!r) return 0;
  WriteHeader(r, recordMark, kPolyline, static_cast<uint32_t>(len));
  uint16_t attr = AttributeStyle();
  if (endFlags) {
    attr |= static_cast<uint16_t>((endFlags[0] & 1) << 15);
    if (endFlagCount <= 2) attr |= static_cast<uint16_t>((endFlags[1] & 3) << 8);
  }
  attr |= static_cast<uint16_t>((closure & 3) << 10);
  Put16(r + 6, attr);
  Put16(r + 8, lineWidth);
  Put32(r + 10, color);
  Put16(r + 16, static_cast<uint32_t>(n));
  for (uint32_t i = 0; i < pointCount; ++i) PutPoint(r + 18 + 8 * i, points[i]);
  if (closing) PutPoint(r + 18 + 8 * pointCount, points[0]);
  uint8_t* at = r + 18 + 8 * n;
  if (extra)
    for (uint32_t i = 1; i < endFlagCount; ++i, at += 2) Put16(at, endFlags[i]);
  if (lineExtension) std::memcpy(at, lineExtension, kExtensionBytes);
  Put16(r + 4, FigModelRecordLength(model, r, 0));
  return Place(r, false);
}

int CFigureDocWriter::EmitPolyline() { return EmitPath(false); }
int CFigureDocWriter::EmitPolygon() { return EmitPath(true); }

int CFigureDocWriter::EmitBezier() {
  if (!model || !points || pointCount < 4 || (endFlags && endFlagCount < 4)) return 0;
  uint64_t n = pointCount;
  uint32_t extra = endFlags && endFlagCount > 4 ? 2 * (endFlagCount - 1) : 0;
  uint64_t len = 18 + 8 * n + extra + (lineExtension ? kExtensionBytes : 0);
  if (len > kMaxRecord) return 0;
  uint8_t* r = NewRecord(static_cast<size_t>(len) + 2);
  if (!r) return 0;
  WriteHeader(r, recordMark, kBezier, static_cast<uint32_t>(len));
  uint16_t attr = AttributeStyle();
  if (endFlags) {
    attr |= static_cast<uint16_t>((endFlags[0] & 3) << 8 | (endFlags[1] & 3) << 10 | (endFlags[2] & 1) << 15);
    if (endFlagCount <= 4) attr |= static_cast<uint16_t>((endFlags[3] & 3) << 12);
  } else {
    attr |= 2 << 12;
  }
  Put16(r + 6, attr);
  Put16(r + 8, lineWidth);
  Put32(r + 10, color);
  Put16(r + 16, static_cast<uint32_t>(n <= 4 ? 2 : (n + 2) / 3));
  uint8_t* at = r + 18;
  for (uint32_t i = 0; i < n; i += 3, at += 8) PutPoint(at, points[i]);
  for (uint32_t j = 1; j < n; j += 3) {
    PutPoint(at, points[j]);
    at += 8;
    if (j + 1 < n) {
      PutPoint(at, points[j + 1]);
      at += 8;
    }
  }
  if (extra)
    for (uint32_t i = 1; i < endFlagCount; ++i, at += 2) Put16(at, endFlags[i]);
  if (lineExtension) std::memcpy(at, lineExtension, kExtensionBytes);
  Put16(r + 4, FigModelRecordLength(model, r, 0));
  return Place(r, false);
}

uint8_t* CFigureDocWriter::EllipseToPolygon(const uint8_t* ellipse) {
  auto* buffer = static_cast<uint8_t*>(std::calloc(1, kFlattenBuffer));
  if (!buffer) return nullptr;
  int32_t got = FigModelFlattenEllipse(model, ellipse, buffer, 40, kFlattenCapacity);
  uint32_t n = got > 0 ? U32(buffer) : 0;
  if (n < 2 || n > (kFlattenCapacity - 4) / 8) {
    std::free(buffer);
    return nullptr;
  }
  if (ellipseKind == 1) {  // a sector: on to the centre and back to the start
    std::memcpy(buffer + 4 + 8 * n, ellipse + 16, 8);
    std::memcpy(buffer + 4 + 8 * (n + 1), buffer + 4, 8);
    n += 2;
  }
  uint32_t extra = endFlags && endFlagCount > 2 ? 2 * (endFlagCount - 1) : 0;
  uint64_t len = 18 + 8 * uint64_t{n} + extra + (lineExtension ? kExtensionBytes : 0);
  uint8_t* r = len <= kMaxRecord ? NewRecord(static_cast<size_t>(len)) : nullptr;
  if (!r) {
    std::free(buffer);
    return nullptr;
  }
  WriteHeader(r, recordMark, kPolyline, static_cast<uint32_t>(len));
  uint16_t attr = AttributeStyle() | 1 << 8 | 2 << 10;
  if (endFlags) attr |= static_cast<uint16_t>((endFlags[0] & 1) << 15);
  Put16(r + 6, attr);
  Put16(r + 8, U16(ellipse + 8));
  Put32(r + 10, U32(ellipse + 10));
  Put16(r + 16, n);
  std::memcpy(r + 18, buffer + 4, 8 * n);
  uint8_t* at = r + 18 + 8 * n;
  if (extra)
    for (uint32_t i = 1; i < endFlagCount; ++i, at += 2) Put16(at, endFlags[i]);
  if (lineExtension) std::memcpy(at, lineExtension, kExtensionBytes);
  Put16(r + 4, FigModelRecordLength(model, r, 0));
  std::free(buffer);
  return r;
}

}  // namespace figbuild
