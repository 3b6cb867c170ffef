// The figure document model: documents of pages of record copies, kept per model handle.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "figmodel/figmodel.h"
#include "figmodel/records.h"

namespace {

// FigModelAddObject creates a page with its first record; choosing a page number alone adds
// nothing to `pages`. The ordered map is what gives FigModelCollect its ascending page numbers.
struct Document {
  std::array<uint32_t, 4> block{};
  int32_t kind = 0, option = 0;
  bool open = true;
  int32_t currentPage = 1;
  std::map<int32_t, std::vector<std::vector<uint8_t>>> pages;
  uint64_t order = 0;  // when it was last opened
};

// Two blocks with the same first handle mean the same document; the other three handles are stored
// but not compared.
struct Model {
  std::map<uint32_t, Document> documents;  // by the block's first handle
  uint64_t opens = 0;
};

// One registry for the process. `lock` guards the map and also the contents of each model in it.
struct Models {
  std::mutex lock;
  std::map<uint32_t, std::unique_ptr<Model>> live;
  uint32_t next = 1;
};

Models& All() {
  static Models m;
  return m;
}

// The caller must hold the lock and keep it while using the pointer, because FigModelEnd destroys
// the model.
Model* Find(uint32_t model) {
  auto& all = All();
  auto it = all.live.find(model);
  return it == all.live.end() ? nullptr : it->second.get();
}

// The highest `order` among open documents wins. Open A, then B: objects go to B; close B and they
// go to A again.
Document* Current(Model* m) {
  Document* best = nullptr;
  for (auto& [key, d] : m->documents)
    if (d.open && (!best || d.order > best->order)) best = &d;
  return best;
}

// A record is taken only when its length covers what its counts need and, for a container,
// every member lies inside it and is itself well formed.
bool WellFormed(const uint8_t* r, uint32_t length, int depth) {
  // The outermost record has depth 0 and depth 4 is the deepest accepted, which bounds the
  // recursion.
  if (length < 6 || depth > 4) return false;
  uint32_t need = figrec::NeededLength(r, length);
  if (need == 0 || need > length) return false;
  uint16_t type = figrec::Type(r);
  if (type != figrec::kGroup && type != figrec::kFillGroup) return true;
  uint32_t header = type == figrec::kGroup ? figrec::kGroupHeader : figrec::kFillGroupHeader;
  uint32_t members = figrec::U16(r + 6);
  for (uint32_t i = 0; i < members; ++i) {
    // The needed length checked above includes the offset table, so this read stays inside the
    // record.
    uint32_t at = figrec::U16(r + header + 2 * i);
    // A member has to start after the table: in a group of two, at 52 + 4 = 56 or later. Its 6
    // header bytes must fit too.
    if (at < header + 2 * members || at + 6 > length) return false;
    uint32_t len = figrec::Length(r + at, length - at);
    if (at + len > length || !WellFormed(r + at, len, depth + 1)) return false;
  }
  return true;
}

constexpr double kPi = 3.14159265358979323846;
// 5760 / 64 is 90 degrees, which gives pi / 2.
double Radians(double sixtyFourths) { return sixtyFourths / 64.0 * kPi / 180.0; }

}  // namespace

uint32_t FigModelInit() {
  auto& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  // Handles count up from 1 and are not reused. Once the counter wraps to 0, each later call
  // fails, so 0 stays free to mean failure.
  if (all.next == 0) return 0;
  uint32_t h = all.next++;
  all.live[h] = std::make_unique<Model>();
  return h;
}

void FigModelEnd(uint32_t model) {
  auto& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  all.live.erase(model);
}

int32_t FigModelOpenPage(uint32_t model, const uint32_t* block, int32_t kind, int32_t option) {
  auto& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  Model* m = Find(model);
  if (!m || !block || block[0] == 0) return 0;
  // Creates the document if the handle is new. Reopening keeps its pages and current page but
  // replaces kind and option.
  Document& d = m->documents[block[0]];
  std::copy(block, block + 4, d.block.begin());
  d.kind = kind;
  d.option = option;
  d.open = true;
  // A fresh number makes this document the target of FigModelAddObject, also when it is reopened.
  d.order = ++m->opens;
  return 1;
}

void FigModelClosePage(uint32_t model, const uint32_t* block) {
  auto& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  Model* m = Find(model);
  if (!m || !block) return;
  auto it = m->documents.find(block[0]);
  if (it != m->documents.end()) it->second.open = false;
}

void FigModelPageInfo(uint32_t model, const uint32_t* block, int32_t page) {
  auto& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  Model* m = Find(model);
  if (!m || !block) return;
  auto it = m->documents.find(block[0]);
  if (it != m->documents.end()) it->second.currentPage = page;
}

int32_t FigModelAddObject(uint32_t model, const void* record) {
  if (!record) return 0;
  auto* r = static_cast<const uint8_t*>(record);
  // The length comes from the record itself, so the caller must pass the record complete. Checking
  // it touches no shared state and is done before taking the lock.
  uint32_t length = figrec::Length(r);
  if (!WellFormed(r, length, 0)) return 0;
  auto& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  Model* m = Find(model);
  if (!m) return 0;
  Document* d = Current(m);
  if (!d) return 0;
  // Copies by the length field, not the computed need, so extra bytes the builder counted in are
  // kept.
  d->pages[d->currentPage].emplace_back(r, r + length);
  return 1;
}

uint16_t FigModelRecordLength(uint32_t /*model*/, const void* record, int32_t /*reserved*/) {
  if (!record) return 0;
  auto* r = static_cast<const uint8_t*>(record);
  // The writer asks about records it has just built in full.
  uint32_t need = figrec::NeededLength(r, 0xFFFF);
  if (need == 0) return 0;
  uint32_t stored = figrec::Length(r);
  // A stored length of 20 against a need of 34 gives 34; a stored 60 gives 60.
  return static_cast<uint16_t>(stored >= need ? stored : need);
}

int32_t FigModelFlattenEllipse(uint32_t /*model*/, const void* record, void* out, int32_t /*unit*/,
                               int32_t capacity) {
  // The smallest capacity accepted, 36, gives `most` = 2, so n - 1 below is at least 1 as a
  // divisor.
  if (!record || !out || capacity < 4 + 2 * 8 + 16) return 0;
  auto* r = static_cast<const uint8_t*>(record);
  if (figrec::U16(r + 2) != figrec::kTypeBase + figrec::kEllipse) return 0;
  double cx = figrec::I32(r + 16), cy = figrec::I32(r + 20);
  double rx = std::abs(figrec::I16(r + 24)), ry = std::abs(figrec::I16(r + 26));
  int32_t start = figrec::I16(r + 28), end = figrec::I16(r + 30);
  double rot = Radians(figrec::U16(r + 32));
  // The remainder keeps the sign of its dividend, hence the second step. From 17280 to 5760 the
  // difference is -11520, which becomes a sweep of 11520 through angle 0.
  int32_t sweep = ((end - start) % 23040 + 23040) % 23040;
  bool whole = sweep == 0;
  if (whole) sweep = 23040;
  int32_t most = (capacity - 4) / 8 - 2;
  // A quarter arc gets 360 * 5760 / 23040 + 1 = 91 points, counting both ends.
  int32_t n = whole ? FIGMODEL_ELLIPSE_POINTS + 1
                    : std::max<int32_t>(2, static_cast<int32_t>(FIGMODEL_ELLIPSE_POINTS * int64_t{sweep} / 23040) + 1);
  n = std::min(n, most);
  auto* o = static_cast<uint8_t*>(out);
  double c = std::cos(rot), s = std::sin(rot);
  for (int32_t i = 0; i < n; ++i) {
    double t = Radians(start + static_cast<double>(sweep) * i / (n - 1));
    // Uses the start angle itself, so the last point rounds to exactly the first.
    if (whole && i == n - 1) t = Radians(start);
    double px = rx * std::cos(t), py = ry * std::sin(t);  // 90 degrees point down the page
    figrec::Put32(o + 4 + 8 * i, static_cast<uint32_t>(static_cast<int32_t>(std::lround(cx + px * c - py * s))));
    figrec::Put32(o + 8 + 8 * i, static_cast<uint32_t>(static_cast<int32_t>(std::lround(cy + px * s + py * c))));
  }
  figrec::Put32(o, static_cast<uint32_t>(n));
  return n;
}

uint16_t FigModelCurvePoints(uint32_t /*model*/, const void* record, int32_t wanted, int32_t* out) {
  if (!record || !out || wanted < 2) return 0;
  auto* r = static_cast<const uint8_t*>(record);
  if (figrec::U16(r + 2) != figrec::kTypeBase + figrec::kBezier) return 0;
  uint32_t a = figrec::U16(r + 16);
  // The anchor test has to be separate: for fewer than two anchors the needed length is 0, which
  // no length falls below.
  if (a < 2 || figrec::Length(r) < figrec::NeededLength(r, figrec::Length(r))) return 0;
  const uint8_t* anchors = r + 18;
  // The a anchors are followed by two controls for each of the a - 1 segments, 3a - 2 points in
  // all.
  const uint8_t* controls = anchors + 8 * a;
  uint32_t segments = a - 1;
  if (wanted > 0xFFFF) wanted = 0xFFFF;
  for (int32_t i = 0; i < wanted; ++i) {
    double pos = static_cast<double>(segments) * i / (wanted - 1);
    // With 3 anchors and 5 points, `pos` runs 0, 0.5, 1, 1.5, 2. The last would select a third
    // segment; the limit keeps it in the second with t = 1, its end anchor.
    uint32_t seg = std::min<uint32_t>(static_cast<uint32_t>(pos), segments - 1);
    double t = pos - seg, u = 1 - t;
    double p0x = figrec::I32(anchors + 8 * seg), p0y = figrec::I32(anchors + 8 * seg + 4);
    double p3x = figrec::I32(anchors + 8 * seg + 8), p3y = figrec::I32(anchors + 8 * seg + 12);
    // The first control is relative to the segment's start anchor, the second to its end anchor.
    double p1x = p0x + figrec::I32(controls + 16 * seg), p1y = p0y + figrec::I32(controls + 16 * seg + 4);
    double p2x = p3x + figrec::I32(controls + 16 * seg + 8), p2y = p3y + figrec::I32(controls + 16 * seg + 12);
    double x = u * u * u * p0x + 3 * u * u * t * p1x + 3 * u * t * t * p2x + t * t * t * p3x;
    double y = u * u * u * p0y + 3 * u * u * t * p1y + 3 * u * t * t * p2y + t * t * t * p3y;
    out[2 * i] = static_cast<int32_t>(std::lround(x));
    out[2 * i + 1] = static_cast<int32_t>(std::lround(y));
  }
  return static_cast<uint16_t>(wanted);
}

int16_t FigModelSine(int16_t angle) {
  // Brings negative angles into range: -5760 becomes 17280.
  int32_t a = ((angle % 23040) + 23040) % 23040;
  return static_cast<int16_t>(std::lround(std::sin(Radians(a)) * 16384.0));
}

int16_t FigModelCosine(int16_t angle) {
  int32_t a = ((angle % 23040) + 23040) % 23040;
  return static_cast<int16_t>(std::lround(std::cos(Radians(a)) * 16384.0));
}

int32_t FigModelLength(int32_t a, int32_t b) {
  // Doubles keep large components from overflowing when squared.
  return static_cast<int32_t>(std::lround(std::hypot(static_cast<double>(a), static_cast<double>(b))));
}

uint16_t FigModelDirection(const int32_t* from, const int32_t* to) {
  if (!from || !to) return 0;
  // Widened before subtracting, since the difference of two int32 values may not fit in one.
  double dx = static_cast<double>(to[0]) - from[0], dy = static_cast<double>(to[1]) - from[1];
  if (dx == 0 && dy == 0) return 0;
  double deg = std::atan2(dy, dx) * 180.0 / kPi;
  long v = std::lround(deg * 64.0);
  // atan2 gives -180 to 180 degrees; straight up, -5760, becomes 17280.
  v = ((v % 23040) + 23040) % 23040;
  return static_cast<uint16_t>(v);
}

// Copies all records under the lock, so later changes to the model do not reach the result. A
// closed document can still be collected.
bool FigModelCollect(uint32_t model, const uint32_t* block, std::vector<FigModelPage>* pages) {
  auto& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  Model* m = Find(model);
  if (!m || !block || !pages) return false;
  auto it = m->documents.find(block[0]);
  if (it == m->documents.end()) return false;
  pages->clear();
  for (const auto& [number, records] : it->second.pages) pages->push_back({number, records});
  return true;
}

// Replaces whatever pages the document had and leaves it closed, so it takes no objects until
// FigModelOpenPage. If a page number occurs twice, the later entry wins.
bool FigModelLoad(uint32_t model, const uint32_t* block, const std::vector<FigModelPage>& pages) {
  auto& all = All();
  std::lock_guard<std::mutex> hold(all.lock);
  Model* m = Find(model);
  if (!m || !block || block[0] == 0) return false;
  Document& d = m->documents[block[0]];
  std::copy(block, block + 4, d.block.begin());
  d.open = false;
  d.pages.clear();
  for (const auto& p : pages) d.pages[p.number] = p.records;
  return true;
}
