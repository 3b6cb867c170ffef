/*
 * Turns the drawing state held in the writer's fields into binary figure records and hands them to
 * the figure model. The emitting methods build a record and pass it to AddRecord, which puts it in
 * the open fill group, else in the open group, else on towards the page. Ending a group packs the
 * collected members into one container record, and a finished fill group becomes a member of the
 * group around it. ResetWriter, which Init also runs, allocates the member lists, so it has to
 * succeed before a group can begin.
 */
#include "figbuild/figwriter.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "com/storage.h"
#include "figbuild/primitives.h"
#include "figfile/figfile.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "sundries32/sundries32.h"
#include "vessel/vessel.h"
#include "win32/eventlog.h"

namespace figbuild {

namespace {

using namespace figrec;

// Twenty bytes more than the capacity given to the flattener, so that a sector's two extra points
// fit: 5798 points end at byte 46388, two more of 8 bytes end at 46404.
constexpr uint32_t kFlattenBuffer = 46408;
constexpr int32_t kFlattenCapacity = 46388;

}  // namespace

CFigureDocWriter::~CFigureDocWriter() { FreeAll(); }

// The memory is zero-filled, so record bytes that no code writes come out as 0. It pairs with
// std::free.
uint8_t* CFigureDocWriter::NewRecord(size_t bytes) { return static_cast<uint8_t*>(std::calloc(1, bytes)); }
void* CFigureDocWriter::NewList(size_t bytes) { return std::calloc(1, bytes); }
int32_t CFigureDocWriter::AddToModel(const uint8_t* record) { return FigModelAddObject(model, record); }

// A failed allocation goes through NoMemory and the null is still returned, so callers have to
// test the result.
uint8_t* CFigureDocWriter::Record(size_t bytes) {
  uint8_t* r = NewRecord(bytes);
  if (!r) NoMemory();
  return r;
}

// Best effort: if the event source cannot be registered, the text is lost and the caller carries
// on.
void CFigureDocWriter::LogDrop(const std::string& text) const {
  HANDLE log = RegisterEventSourceA(nullptr, logSource_);
  if (!log) return;
  LPCSTR strings[] = {text.c_str()};
  ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

int CFigureDocWriter::Init() {
  // Has to come before ResetWriter, which zeroes the counts and frees the two arrays but not the
  // records they point to.
  FreeAll();
  storage = 0;
  model = 0;
  std::memset(pageInfo, 0, sizeof pageInfo);
  objectCount = droppedCount = 0;
  return ResetWriter();
}

// Pointers such as points and fillData are dropped without being freed; their memory is not the
// writer's to release. If either list cannot be allocated both end up null, and BeginGroup and
// BeginFillGroup then refuse.
int CFigureDocWriter::ResetWriter() {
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
  blockPointers = nullptr;
  blockLengths = nullptr;
  std::free(groupMembers);
  std::free(fillGroupMembers);
  groupMembers = static_cast<uint8_t**>(NewList(kContainerMembers * sizeof(uint8_t*)));
  fillGroupMembers = static_cast<uint8_t**>(NewList(kContainerMembers * sizeof(uint8_t*)));
  if (!groupMembers || !fillGroupMembers) {
    std::free(groupMembers);
    std::free(fillGroupMembers);
    groupMembers = fillGroupMembers = nullptr;
    return 0;
  }
  return 1;
}

int CFigureDocWriter::OpenPage(int create, uint32_t modelIn, uint32_t* block) {
  if (!block) return 0;
  if (create)
    for (int i = 0; i < 4; ++i) block[i] = SunHandleAlloc(0, 1);
  // The object limit and the single log entry apply per page, so both counters restart here.
  objectCount = droppedCount = 0;
  return FigModelOpenPage(modelIn, block, 2, 0) != 0 ? 1 : 0;
}

int CFigureDocWriter::SetPageInfo(uint32_t modelIn, uint32_t* block, int32_t pageFlag) {
  FigModelPageInfo(modelIn, block, pageFlag);
  return 1;
}

void CFigureDocWriter::ClosePage(uint32_t modelIn, uint32_t* block) {
  if (!block) return;
  // The model closes the page while the four handles still exist. Each is zeroed once freed, so a
  // second call passes over it.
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

// Walks all the slots instead of the first count ones, which relies on unused slots being null
// from the zero-filled allocation.
void CFigureDocWriter::FreeRecords(uint8_t** list, int32_t* count, int32_t slots) {
  if (list)
    for (int32_t i = 0; i < slots; ++i) {
      std::free(list[i]);
      list[i] = nullptr;
    }
  *count = 0;
}

void CFigureDocWriter::FreeAll() {
  FreeRecords(groupMembers, &groupCount, kContainerMembers);
  FreeRecords(fillGroupMembers, &fillGroupCount, kContainerMembers);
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

// A fill group may begin while a group is open, but not inside another fill group.
int CFigureDocWriter::BeginFillGroup() {
  if (fillGroupOpen || !fillGroupMembers) return 0;
  fillGroupOpen = 1;
  fillGroupCount = 0;
  return 1;
}

int CFigureDocWriter::EndGroup() {
  if (!groupOpen) return 0;
  // A group without members ends with success and produces no record.
  if (groupCount == 0) {
    groupOpen = 0;
    return 1;
  }
  // The first two points are the corners of the group's rectangle. Without them the call fails and
  // the group stays open with its members intact.
  if (!points || pointCount < 2) return 0;
  uint32_t m = static_cast<uint32_t>(groupCount);
  // Layout: the header, one 16-bit offset per member, then the members themselves. Three members
  // take 6 bytes of offsets.
  uint64_t total = kGroupHeader + 2 * m;
  for (uint32_t i = 0; i < m; ++i) total += Length(groupMembers[i]);
  // A container past 65,535 bytes cannot be described by its 16-bit length and offsets: it is
  // dropped whole and the end fails, so that the group does not stay open for later shapes.
  uint8_t* r = total <= kMaxRecordLength ? Record(static_cast<size_t>(total)) : nullptr;
  if (!r) {
    if (total > kMaxRecordLength) LogDrop("figure group of " + std::to_string(total) + " bytes is too large");
    FreeRecords(groupMembers, &groupCount, kContainerMembers);
    groupOpen = 0;
    return 0;
  }
  WriteRecordHeader(r, recordMark, kGroup, static_cast<uint32_t>(total));
  Put16(r + 6, m);
  r[8] = static_cast<uint8_t>(lineStyle);
  Put32(r + 10, 0xFFFFFFFFu);
  PutRecordPoint(r + 20, points[0]);
  PutRecordPoint(r + 28, points[1]);
  // The sum is formed in 64 bits because two large 32-bit coordinates could overflow; 100 and 301
  // give 200.
  FigPoint c{static_cast<int32_t>((int64_t{points[0].x} + points[1].x) / 2),
             static_cast<int32_t>((int64_t{points[0].y} + points[1].y) / 2)};
  PutRecordPoint(r + 36, c);
  PutRecordPoint(r + 44, c);
  // Offsets count from the start of the record. With two members of 40 and 60 bytes they are the
  // header size plus 4 and plus 44.
  uint32_t at = kGroupHeader + 2 * m;
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t len = Length(groupMembers[i]);
    Put16(r + kGroupHeader + 2 * i, at);
    std::memcpy(r + at, groupMembers[i], len);
    at += len;
  }
  FreeRecords(groupMembers, &groupCount, kContainerMembers);
  groupOpen = 0;
  return PlaceOutside(r);
}

int CFigureDocWriter::EndFillGroup() {
  if (!fillGroupOpen) return 0;
  if (fillGroupCount == 0) {
    fillGroupOpen = 0;
    return 1;
  }
  // Fill data comes either from the block arrays or, failing those, from fillData as a single
  // block; with fillDataSize 0 there is no block at all. Blocks follow the members and share their
  // offset table.
  bool many = blockPointers && blockLengths && fillBlockCount > 0;
  if (!points || pointCount < 2 || (!many && fillDataSize != 0 && !fillData)) return 0;
  uint32_t m = static_cast<uint32_t>(fillGroupCount);
  uint32_t blocks = many ? fillBlockCount : (fillDataSize != 0 ? 1 : 0);
  uint64_t total = kFillGroupHeader + 2 * (m + blocks);
  for (uint32_t i = 0; i < m; ++i) total += Length(fillGroupMembers[i]);
  for (uint32_t b = 0; b < blocks; ++b) total += many ? blockLengths[b] : uint64_t{fillDataSize};
  // A block with a length but no pointer fails before anything is allocated, leaving the fill
  // group open. A null pointer with length 0 is accepted.
  if (many)
    for (uint32_t b = 0; b < blocks; ++b)
      if (blockLengths[b] != 0 && !blockPointers[b]) return 0;
  uint8_t* r = total <= kMaxRecordLength ? Record(static_cast<size_t>(total)) : nullptr;
  if (!r) {
    if (total > kMaxRecordLength) LogDrop("figure fill group of " + std::to_string(total) + " bytes is too large");
    FreeRecords(fillGroupMembers, &fillGroupCount, kContainerMembers);
    fillGroupOpen = 0;
    return 0;
  }
  WriteRecordHeader(r, recordMark, kFillGroup, static_cast<uint32_t>(total));
  Put16(r + 6, m);
  r[12] = fillKind;
  r[13] = fillBlockCount;
  Put16(r + 14, static_cast<uint16_t>(fillPattern));
  // The flags are split over two fields: 0x123 stores 3 here and 0x12 in the next.
  Put16(r + 16, fillFlags & 0x0F);
  Put16(r + 18, (fillFlags >> 4) & 0xFF);
  PutRecordPoint(r + 20, points[0]);
  PutRecordPoint(r + 28, points[1]);
  Put32(r + 36, color);
  Put32(r + 40, color2);
  uint32_t at = kFillGroupHeader + 2 * (m + blocks);
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t len = Length(fillGroupMembers[i]);
    Put16(r + kFillGroupHeader + 2 * i, at);
    std::memcpy(r + at, fillGroupMembers[i], len);
    at += len;
  }
  for (uint32_t b = 0; b < blocks; ++b) {
    uint32_t len = many ? blockLengths[b] : fillDataSize;
    const void* data = many ? blockPointers[b] : fillData;
    Put16(r + kFillGroupHeader + 2 * (m + b), at);
    // An empty block still gets its offset, but a possibly null pointer must not reach memcpy.
    if (len) std::memcpy(r + at, data, len);
    at += len;
  }
  FreeRecords(fillGroupMembers, &fillGroupCount, kContainerMembers);
  fillGroupOpen = 0;
  // The fill group is already closed here, so its container can join the enclosing group as an
  // ordinary member.
  if (groupOpen && groupMembers) return ToList(groupMembers, &groupCount, r);
  return PlaceOutside(r);
}

// ---- Placing

int CFigureDocWriter::SendToModel(uint8_t* record) {
  if (objectCount >= kPageObjects) {
    // Dropped with success, as the page's callers expect; the event log says so once a page.
    if (droppedCount++ == 0)
      LogDrop("figure page full: records past " + std::to_string(kPageObjects) + " are dropped");
    std::free(record);
    return 1;
  }
  // Replaces whatever mark the builder left in byte 0 with the current one; members of a container
  // get kMemberMark in ToList instead.
  record[0] = static_cast<uint8_t>(recordMark);
  int32_t ok = AddToModel(record);
  std::free(record);
  if (!ok) return 0;
  ++objectCount;
  return 1;
}

// Takes over the record in every case: a full list frees it and fails, unlike a full page, which
// drops it with success.
int CFigureDocWriter::ToList(uint8_t** list, int32_t* count, uint8_t* record) {
  if (*count >= kContainerMembers) {
    std::free(record);
    return 0;
  }
  record[0] = kMemberMark;
  list[(*count)++] = record;
  return 1;
}

// The innermost container wins, so the fill group is tested first.
int CFigureDocWriter::AddRecord(uint8_t* record) {
  if (!record) return 0;
  if (fillGroupOpen && fillGroupMembers) return ToList(fillGroupMembers, &fillGroupCount, record);
  if (groupOpen && groupMembers) return ToList(groupMembers, &groupCount, record);
  return PlaceOutside(record);
}

// ---- Primitives

int CFigureDocWriter::EmitLine() {
  // The builder works out the size and allocates through Record, so a memory failure is reported
  // the same way for every primitive.
  uint8_t* r = BuildLineRecord(*this, [this](size_t bytes) { return Record(bytes); });
  return r ? AddRecord(r) : 0;
}

int CFigureDocWriter::EmitEllipse() {
  uint8_t* r = BuildEllipseRecord(*this, [this](size_t bytes) { return Record(bytes); });
  if (!r) return 0;
  if (!fillGroupOpen) return AddRecord(r);
  // Fill groups hold outlines only: the ellipse enters as its polyline.
  if (fillGroupCount >= kContainerMembers) {
    std::free(r);
    return 0;
  }
  uint8_t* flat = EllipseToPolygon(r);
  std::free(r);
  return flat ? AddRecord(flat) : 0;
}

int CFigureDocWriter::EmitPath(bool polygon) {
  uint8_t* r = BuildPathRecord(*this, polygon, [this](size_t bytes) { return Record(bytes); });
  return r ? AddRecord(r) : 0;
}

int CFigureDocWriter::EmitPolyline() { return EmitPath(false); }
int CFigureDocWriter::EmitPolygon() { return EmitPath(true); }

int CFigureDocWriter::EmitBezier() {
  uint8_t* r = BuildBezierRecord(*this, [this](size_t bytes) { return Record(bytes); });
  return r ? AddRecord(r) : 0;
}

// Leaves the ellipse record to the caller and returns a new polyline record, or null if flattening
// fails or the result does not fit.
uint8_t* CFigureDocWriter::EllipseToPolygon(const uint8_t* ellipse) {
  auto* buffer = static_cast<uint8_t*>(std::calloc(1, kFlattenBuffer));
  if (!buffer) return nullptr;
  // The buffer receives a 32-bit point count followed by points of 8 bytes each.
  int32_t got = FigModelFlattenEllipse(model, ellipse, buffer, 40, kFlattenCapacity);
  uint32_t n = got > 0 ? U32(buffer) : 0;
  if (n < 2 || n > (kFlattenCapacity - 4) / 8) {
    std::free(buffer);
    return nullptr;
  }
  // With 10 flattened points the centre becomes point 10, the start is repeated as point 11, and
  // the count rises to 12.
  if (ellipseKind == 1) {  // a sector: on to the centre and back to the start
    std::memcpy(buffer + 4 + 8 * n, ellipse + 16, 8);
    std::memcpy(buffer + 4 + 8 * (n + 1), buffer + 4, 8);
    n += 2;
  }
  // Flag 0 goes into bit 15 of the attributes below, so only the others need room: 5 flags take 8
  // bytes.
  uint32_t extra = flattenKeepsValues_ && endFlags && endFlagCount > 2 ? 2 * (endFlagCount - 1) : 0;
  uint64_t len = 18 + 8 * uint64_t{n} + extra + (lineExtension ? kExtensionBytes : 0);
  uint8_t* r = len <= kMaxRecordLength ? Record(static_cast<size_t>(len)) : nullptr;
  if (!r) {
    std::free(buffer);
    return nullptr;
  }
  WriteRecordHeader(r, recordMark, kPolyline, static_cast<uint32_t>(len));
  uint16_t attr = PrimitiveLineStyle(*this) | 1 << 8 | 2 << 10;
  if (endFlags) attr |= static_cast<uint16_t>((endFlags[0] & 1) << 15);
  Put16(r + 6, attr);
  Put16(r + 8, U16(ellipse + 8));
  Put32(r + 10, U32(ellipse + 10));
  Put16(r + 16, n);
  std::memcpy(r + 18, buffer + 4, 8 * size_t{n});
  uint8_t* at = r + 18 + 8 * size_t{n};
  if (extra)
    for (uint32_t i = 1; i < endFlagCount; ++i, at += 2) Put16(at, endFlags[i]);
  if (lineExtension) std::memcpy(at, lineExtension, kExtensionBytes);
  // Runs last because the model works out the length from the finished record.
  Put16(r + 4, FigModelRecordLength(model, r, 0));
  std::free(buffer);
  return r;
}

}  // namespace figbuild
