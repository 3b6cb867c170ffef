/*
 * Collects frames, embedded object blocks with their fills, and figures during conversion, and
 * writes them as big-endian tagged records into streams of their own. AddFrame hands out the frame
 * numbers by which blocks and fills are filed. An empty list writes no stream. Each record's
 * length is a fixed number in the writer and must match the bytes its builder appends.
 */
#include "frames.h"

#include <algorithm>
#include <vector>

#include "byteorder.h"
#include "values.h"

namespace docconv {

void AppendBe16(std::string* out, uint16_t v) {
  out->push_back(char(v >> 8));
  out->push_back(char(v));
}

void AppendBe32(std::string* out, uint32_t v) {
  AppendBe16(out, uint16_t(v >> 16));
  AppendBe16(out, uint16_t(v));
}

// Clears everything first, so fields not set below are zero; callers then change what differs.
void InitFrameDescription(FrameDescription* d) {
  *d = FrameDescription{};
  d->anchorKind = 1;
  d->f3 = 1;
  d->width = 6800;
  d->height = 3678;
  d->wrapDistance = 200;
  d->wrapMode = 1;
  d->f15 = 150;
  d->lineWidth = 40;
  d->f17 = 100, d->f18 = 200, d->f19 = 200;
  d->f21 = 0x808080;
  d->f22 = d->f23 = d->f24 = 1000;
  d->lineMask = 15;
  d->f34 = 1;
  d->f35 = 15;
  d->f37 = 500;
  d->contentKind = 1;
}

int32_t CFrameStore::AddFrame(FrameDescription d, uint16_t* number) {
  FrameRecord r{};
  r.number = int32_t(counter);
  r.contentKind = d.contentKind;
  r.order = d.order;
  const int16_t head[6] = {d.textShape, d.anchorKind, d.f3, d.f4, d.f5, d.f6};
  const int32_t place[5] = {d.x, d.y, d.width, d.height, d.wrapDistance};
  const int16_t wrap[3] = {d.wrapMode, d.f13, d.f14};
  std::copy(head, head + 6, r.head);
  std::copy(place, place + 5, r.place);
  std::copy(wrap, wrap + 3, r.wrap);
  if (number) *number = uint16_t(counter);
  // The counter moves on even if the insertion fails, so a number is not handed out twice.
  ++counter;
  return items.InsertOrReplace(r);
}

// Orders 3, 7, 7 become 1, 2, 3, provided the counter is at least 3. Frames with order 0 or below
// take no part.
void CFrameStore::CompactOrder() {
  // Each target t from 1 takes the smallest order above it (first frame number on ties) when
  // no frame holds t. One sorted pass gives the same result as the search per target.
  std::vector<std::pair<int32_t, uint32_t>> byOrder;
  byOrder.reserve(items.count);
  for (uint32_t i = 0; i < items.count; ++i)
    if (items[i].order > 0) byOrder.emplace_back(items[i].order, i);
  std::sort(byOrder.begin(), byOrder.end());
  size_t at = 0;
  for (int64_t t = 1; t <= int64_t(counter); ++t) {
    while (at < byOrder.size() && byOrder[at].first < t) ++at;
    if (at == byOrder.size()) break;
    // A frame that already holds t keeps it. The skip at the next t passes it and any others with
    // the same order: 1, 1, 5 becomes 1, 1, 2.
    if (byOrder[at].first == t) continue;
    items[byOrder[at].second].order = int32_t(t);
    ++at;
  }
}

// Gives 56 bytes: 10 for number, kind and order, 12 + 20 + 6 for the three arrays and 8 zero
// bytes. Write states this length before each record, so both must change together.
std::string CFrameStore::SwapFrameRecord(const FrameRecord& r) {
  std::string out;
  AppendBe32(&out, uint32_t(r.number));
  AppendBe16(&out, uint16_t(r.contentKind));
  AppendBe32(&out, uint32_t(r.order));
  for (int16_t v : r.head) AppendBe16(&out, uint16_t(v));
  for (int32_t v : r.place) AppendBe32(&out, uint32_t(v));
  for (int16_t v : r.wrap) AppendBe16(&out, uint16_t(v));
  AppendBe32(&out, 0);
  AppendBe32(&out, 0);
  return out;
}

namespace {

int32_t WriteStream(VesselHandle output, const char16_t* name, const std::string& bytes) {
  VesselHandle s = VESSEL_NONE;
  if (int32_t r = Stg_OpenStreamMode1(output, name, &s); r < 0) return r;
  int32_t r = Stg_Write(s, bytes.data(), uint32_t(bytes.size()));
  Stg_ReleaseStream(s);
  return r < 0 ? r : 0;
}

}  // namespace

// Not const, because the orders are closed up in the stored frames before they are written.
int32_t CFrameStore::Write(VesselHandle output) {
  if (items.count == 0) return 0;
  CompactOrder();
  std::string bytes;
  for (uint16_t v : {1, 4, 2, 1}) AppendBe16(&bytes, v);
  AppendBe16(&bytes, 0x0101);
  AppendBe16(&bytes, 4);
  AppendBe32(&bytes, items.count);
  for (uint32_t i = 0; i < items.count; ++i) {
    AppendBe16(&bytes, 0x0102);
    AppendBe16(&bytes, 56);
    bytes += SwapFrameRecord(items[i]);
  }
  if (int32_t r = WriteStream(output, u"Frame", bytes); r < 0) return r;
  std::string names;
  for (uint32_t v : {0x00010004u, 0x00010001u, 0xFFFF0000u}) AppendBe32(&names, v);
  return WriteStream(output, u"FrameName", names);
}

// Limits the values on the way out and leaves the description alone. The result is 84 bytes, 60
// for the wide values and 24 for the rest; AddBlock copies it into a fixed array and Write states
// that length.
std::string ObjectBlockBytes(const FrameDescription& d) {
  int32_t wide[15] = {d.f15, d.lineWidth, d.f17, d.f18, d.f19, d.lineColour, d.f21, d.f22, d.f23, d.f24,
                      d.f37, d.f25, d.f26, d.f27, d.f28};
  // Rounding comes before the limits below. For the rounded values those limits are multiples of
  // 50 themselves, so limiting does not undo it.
  RoundAwayToMultiple(wide[0], 50);
  RoundAwayToMultiple(wide[2], 50);
  for (int i = 11; i < 15; ++i) RoundAwayToMultiple(wide[i], 50);
  if (wide[0] < 50) wide[0] = 50;
  // A negative width becomes 10 and not 0; zero itself is kept.
  if (wide[1] < 0) wide[1] = 10;
  if (wide[1] > 1000) wide[1] = 1000;
  // Out of range on either side gives the lower limit: 12000 becomes 50, not 10000.
  if (wide[2] < 50 || wide[2] > 10000) wide[2] = 50;
  for (int i : {3, 4}) wide[i] = std::clamp(wide[i], -5000, 5000);
  for (int i = 11; i < 15; ++i) wide[i] = std::clamp(wide[i], -30000, 30000);
  std::string out;
  for (int32_t v : wide) AppendBe32(&out, uint32_t(v));
  AppendBe16(&out, 0);
  AppendBe16(&out, 0);
  AppendBe16(&out, uint16_t(d.fillFlag > 2 || d.fillFlag < 0 ? 0 : d.fillFlag));
  AppendBe16(&out, uint16_t(d.lineStyleFlag));
  // Too large a value is cut to 2 here, whereas the fill flag above falls back to 0.
  out.push_back(char(d.f31 > 2 ? 2 : d.f31));
  out.push_back(char(d.lineMask));
  out.push_back(0);
  out.push_back(char(d.f33));
  AppendBe16(&out, uint16_t(d.f34));
  out.push_back(char(d.f35));
  out.push_back(char(d.f36 > 1 ? 0 : d.f36));
  AppendBe32(&out, uint32_t(d.f38 > 1 ? 0 : d.f38));
  AppendBe32(&out, uint32_t(d.secondFill > 1 ? 0 : d.secondFill));
  return out;
}

int32_t CEmbedFrameList::AddBlock(int32_t frame, FrameDescription d) {
  Block b{};
  b.frame = frame;
  std::string bytes = ObjectBlockBytes(d);
  std::copy(bytes.begin(), bytes.end(), b.bytes);
  return blocks.InsertOrReplace(b);
}

int32_t CEmbedFrameList::AddFill(int32_t frame, FrameDescription d) {
  // The cast to 16 bits first keeps a negative flag from filling the upper half: -1 is stored as
  // 65535.
  return fills.InsertOrReplace(Fill{frame, uint32_t(uint16_t(d.fillFlag)), uint32_t(d.fillColour)});
}

int32_t CEmbedFrameList::Write(VesselHandle output) const {
  if (blocks.count == 0) return 0;
  std::string bytes;
  for (uint16_t v : {1, 4, 1, 1}) AppendBe16(&bytes, v);
  for (uint32_t i = 0; i < blocks.count; ++i) {
    AppendBe16(&bytes, 0x0401);
    AppendBe16(&bytes, 84);
    bytes.append(blocks[i].bytes, 84);
    // The fill is matched by its position in the list and not by frame number, so blocks and fills
    // pair up when both were added for the same frames.
    if (i < fills.count) {
      AppendBe16(&bytes, 0x0403);
      AppendBe16(&bytes, 8);
      AppendBe32(&bytes, fills[i].flag);
      AppendBe32(&bytes, fills[i].colour);
    }
  }
  return WriteStream(output, u"EmbedFrame", bytes);
}

int32_t CFigureTable::Add() {
  int32_t r = entries.InsertOrReplace(Entry{next});
  ++next;
  return r;
}

// Each record's 12 bytes are 4 + 2 + 2 + 2 + 1 + 1; of these just the entry's number varies.
int32_t CFigureTable::Write(VesselHandle output) const {
  if (entries.count == 0) return 0;
  std::string bytes;
  for (uint16_t v : {1, 4, 2, 1}) AppendBe16(&bytes, v);
  for (uint32_t i = 0; i < entries.count; ++i) {
    AppendBe16(&bytes, 0x0601);
    AppendBe16(&bytes, 12);
    AppendBe32(&bytes, 0);
    AppendBe16(&bytes, 0);
    AppendBe16(&bytes, 1);
    AppendBe16(&bytes, uint16_t(entries[i].number));
    bytes.push_back(1);
    bytes.push_back(0);
  }
  return WriteStream(output, u"Figure", bytes);
}

}  // namespace docconv
