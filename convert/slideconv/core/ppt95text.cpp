/*
 * Extracts the plain text of a presentation stream and writes it to a sink, with CR LF at each
 * line end. Run loads the stream; Convert notes the positions of its leading records in children_,
 * then goes through list entries, notes page, handout and slides with ForChildren, which hands
 * matching children to WriteTextTree or WriteTagText. Records are addressed by 64-bit stream
 * positions, and lengths are added in 64 bits so that a huge length cannot wrap a position back. A
 * negative result from a read or from the sink ends the conversion at once and leaves the text
 * already written.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "com/errors.h"
#include "framekit/framekit.h"
#include "slideconv/slideconv.h"
#include "textconv.h"

namespace slideconv {

namespace {

constexpr uint32_t kWalked[84] = {
    3,    10,   1000, 1001, 1010, 2000, 1008, 4041, 1025, 1026, 1002, 2027, 4040, 2006, 4016, 2005, 2031,
    2020, 1028, 3012, 2018, 2017, 4028, 4037, 4038, 4033, 2022, 4022, 4023, 4042, 2021, 4026, 4071, 2001,
    1006, 1007, 1005, 1015, 1017, 4057, 1012, 3008, 5000, 3000, 1009, 4058, 3009, 3005, 3014, 3016, 3018,
    3036, 4001, 4000, 4002, 4003, 2028, 4064, 2030, 2028, 3015, 3007, 3017, 3035, 3019, 4014, 4072, 4015,
    4044, 4053, 4045, 4035, 4036, 5001, 5002, 3010, 3011, 1029, 3013, 4066, 4067, 3001, 3002};
// Searching 83 places keeps the zero that fills the last one from making type 0 a walked type.
constexpr int kWalkedCount = 83;  // the 84th place is left empty

// A type listed here makes WriteTextTree step over the record with its contents even when it is a
// walked type. kText is listed too, so a text record counts only when it passes the extra test
// made there.
constexpr uint32_t kExcluded[30] = {10,   1001, 1025, 4040, 4038, 4033, 4023, 4026, 4071, 2001,
                                    1005, 1015, 1017, 1009, 4058, 3009, 3005, 3036, 4000, 4003,
                                    2030, 3015, 3007, 3017, 3035, 3019, 4015, 4036, 5001, 4021};

constexpr uint32_t kList = 2000, kNotes = 1008, kHandout = 4041, kDrawing = 3000, kShape = 3008, kText = 2030,
                   kTags = 5000, kTag = 5002, kString = 4026;

// The text of a record: every CR or VT, and the end, become CR LF; with `dropLfAfterCr` an LF
// right after a CR goes.
std::string LineText(const uint8_t* p, uint32_t n, bool dropLfAfterCr) {
  std::string out;
  out.reserve(n + 2);
  // The round at k == n adds the final line end, and testing it first keeps p[n] unread. An "a", a
  // CR and a "b" give "a", CR LF, "b", CR LF; an empty text gives a single CR LF.
  for (uint32_t k = 0; k <= n; ++k) {
    if (k == n || p[k] == '\r' || p[k] == '\v') {
      out += "\r\n";
    } else if (dropLfAfterCr && p[k] == '\n' && k > 0 && p[k - 1] == '\r') {
      continue;
    } else {
      out += char(p[k]);
    }
  }
  return out;
}

}  // namespace

bool CPpt95TextConverter::Walked(uint32_t type) {
  return std::find(kWalked, kWalked + kWalkedCount, type) != kWalked + kWalkedCount;
}

bool CPpt95TextConverter::Excluded(uint32_t type) { return std::find(std::begin(kExcluded), std::end(kExcluded), type) != std::end(kExcluded); }

CPpt95TextConverter::CPpt95TextConverter() {
  try {
    helper_ = new (framekit::Allocate(sizeof(CConvHelper))) CConvHelper;
  } catch (const framekit::Exception&) {
    g_outOfMemory = 1;
  }
}

// The helper was built in place in memory from framekit::Allocate, so it is destroyed by hand and
// its memory goes back through framekit::Release, not delete.
CPpt95TextConverter::~CPpt95TextConverter() {
  if (helper_) {
    helper_->~CConvHelper();
    framekit::Release(helper_);
  }
}

int32_t CPpt95TextConverter::Run(VesselHandle source, VesselHandle destination) {
  std::string bytes;
  if (int32_t r = LoadStream(source, "PowerPoint Document", &bytes); r < 0) return r;
  StreamSink sink(destination);
  return Convert(bytes, sink);
}

int32_t CPpt95TextConverter::ReadHeaderAt(MemStream& s, uint64_t position, Header* h) {
  uint8_t b[16];
  if (int32_t r = s.ReadAt(position, b, 16); r < 0) return r;
  h->type = Get32(b);
  h->second = Get32(b + 4);
  h->length = Get32(b + 8);
  h->fourth = Get32(b + 12);
  return 0;
}

// Goes over the direct children only and gives `each` the position of a matching child's header,
// not of its contents. The end comes from the parent's length; a negative result from `each` stops
// the loop and is passed on.
template <class F>
int32_t CPpt95TextConverter::ForChildren(MemStream& s, uint64_t position, uint32_t type, F each) {
  Header parent;
  if (int32_t r = ReadHeaderAt(s, position, &parent); r < 0) return r;
  uint64_t end = position + 16 + parent.length;
  for (uint64_t p = position + 16; p < end;) {
    Header h;
    if (int32_t r = ReadHeaderAt(s, p, &h); r < 0) return r;
    if (h.type == type)
      if (int32_t r = each(p); r < 0) return r;
    p += 16 + uint64_t(h.length);
  }
  return 0;
}

// Walks depth first without a stack: a step of 16 bytes enters a record, a step of 16 plus its
// length passes it, and after a last child the position is already at the parent's next sibling.
// The start record takes the same tests, so one that is not handled yields nothing.
int32_t CPpt95TextConverter::WriteTextTree(TextSink& sink, MemStream& s, uint64_t start) {
  Header top;
  if (int32_t r = ReadHeaderAt(s, start, &top); r < 0) return r;
  uint64_t end = start + 16 + top.length;
  uint64_t p = start;
  bool visited = false;
  uint64_t before = 0;
  while (p < end && (!visited || p > before)) {
    visited = true;
    before = p;
    Header h;
    if (int32_t r = ReadHeaderAt(s, p, &h); r < 0) return r;
    bool text = h.type == kText && h.fourth == 53 && h.length > 0;
    bool handled = Walked(h.type) && (!Excluded(h.type) || text);
    if (!handled) {
      p += 16 + uint64_t(h.length);
      continue;
    }
    if (text) {
      // The order of the two tests matters: the first keeps size() - p - 16 from wrapping below
      // zero.
      if (uint64_t(p) + 16 > s.size() || h.length > s.size() - p - 16) return STG_E_READFAULT;
      std::string out = LineText(s.data() + p + 16, h.length, false);
      if (int32_t r = sink.Write(out.data(), uint32_t(out.size())); r < 0) return r;
    }
    Header inner;
    if (int32_t r = ReadHeaderAt(s, p + 16, &inner); r < 0) return r;
    // A record of 40 bytes at 100 is entered at 116 when its contents begin with a walked type,
    // else passed to 156. For an empty record the header just read is the next one in the stream,
    // and both ways lead to it.
    p += Walked(inner.type) ? 16 : 16 + uint64_t(h.length);
  }
  return 0;
}

// Passes two records inside the tags record, enters the third and compares the first 15 bytes of
// its first child with a fixed name, ignoring ASCII case. The name decides which later record is
// taken for the text; if that one is not a kString, nothing is written and the result is still 0.
int32_t CPpt95TextConverter::WriteTagText(TextSink& sink, MemStream& s, uint64_t position) {
  Header h;
  if (int32_t r = ReadHeaderAt(s, position, &h); r < 0) return r;
  if (h.type != kTags) return 0;
  uint64_t e = position + 16;
  if (int32_t r = ReadHeaderAt(s, e, &h); r < 0) return r;
  e += 16 + uint64_t(h.length);
  if (int32_t r = ReadHeaderAt(s, e, &h); r < 0) return r;
  e += 16 + uint64_t(h.length);
  if (int32_t r = ReadHeaderAt(s, e, &h); r < 0) return r;
  e += 16;
  if (int32_t r = ReadHeaderAt(s, e, &h); r < 0) return r;
  char name[15];
  if (int32_t r = s.ReadAt(e + 16, name, 15); r < 0) return r;
  bool action = true;
  for (int i = 0; i < 15; ++i) {
    char c = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 'a' + 'A') : name[i];
    if (c != "ACTIONITEMSLIDE"[i]) action = false;
  }
  if (!action) {
    e += 16 + uint64_t(h.length);
    if (int32_t r = ReadHeaderAt(s, e, &h); r < 0) return r;
  } else {
    // In these four steps a kTag costs its header only, so the walk goes into it, while any other
    // record is passed whole.
    for (int i = 0; i < 4; ++i) {
      e += h.type == kTag ? 16 : 16 + uint64_t(h.length);
      if (int32_t r = ReadHeaderAt(s, e, &h); r < 0) return r;
    }
  }
  if (h.type != kString) return 0;
  if (e + 16 > s.size() || h.length > s.size() - e - 16) return STG_E_READFAULT;
  std::string out = LineText(s.data() + e + 16, h.length, true);
  return sink.Write(out.data(), uint32_t(out.size()));
}

int32_t CPpt95TextConverter::Convert(const std::string& stream, TextSink& sink) {
  MemStream s(stream);
  notesPage_ = handout_ = -1;
  children_[0] = 32;
  // Each header gives the position of the next record, so seven of them must be readable. The
  // notes page and handout indexes are those of the record just read, and a later match replaces
  // an earlier one.
  for (int i = 1; i < 8; ++i) {
    Header h;
    if (int32_t r = ReadHeaderAt(s, children_[i - 1], &h); r < 0) return r;
    children_[i] = children_[i - 1] + 16 + uint64_t(h.length);
    if (h.type == kNotes) notesPage_ = i - 1;
    if (h.type == kHandout) handout_ = i - 1;
  }
  auto tree = [&](uint64_t p) { return WriteTextTree(sink, s, p); };
  // Every listed record of a list at `position`: the count atom first, the records after it.
  auto eachListed = [&](uint64_t position, auto each) -> int32_t {
    uint8_t count[4];
    if (int32_t r = s.ReadAt(position + 32, count, 4); r < 0) return r;
    // The list's header (16), the count atom's header (16) and the count itself (4) put the first
    // entry at 36.
    uint64_t p = position + 36;
    for (uint32_t i = 0, n = Get32(count); i < n; ++i) {
      Header h;
      if (int32_t r = ReadHeaderAt(s, p, &h); r < 0) return r;
      if (int32_t r = each(p); r < 0) return r;
      p += 16 + uint64_t(h.length);
    }
    return 0;
  };
  // `count` records back to back from `p`, each given to `each`.
  auto eachOf = [&](uint64_t p, int count, auto each) -> int32_t {
    for (int i = 0; i < count; ++i) {
      Header h;
      if (int32_t r = ReadHeaderAt(s, p, &h); r < 0) return r;
      if (int32_t r = each(p); r < 0) return r;
      p += 16 + uint64_t(h.length);
    }
    return 0;
  };
  Header h;
  if (int32_t r = ReadHeaderAt(s, children_[3], &h); r < 0) return r;
  if (h.type == kList) {
    int32_t r = eachListed(children_[3], [&](uint64_t entry) {
      return ForChildren(s, entry, kDrawing, [&](uint64_t d) { return ForChildren(s, d, kShape, tree); });
    });
    if (r < 0) return r;
  }
  if (notesPage_ >= 0) {
    uint64_t at = children_[notesPage_];
    if (int32_t r = eachOf(at + 36, 6, [&](uint64_t p) { return ForChildren(s, p, kShape, tree); }); r < 0) return r;
  }
  if (handout_ >= 0) {
    uint64_t at = children_[handout_];
    if (int32_t r = eachOf(at + 16, 4, [&](uint64_t p) { return ForChildren(s, p, kShape, tree); }); r < 0) return r;
  }
  // Slide text comes last in the output. When this record is not a list, the text written so far
  // is the whole result.
  if (int32_t r = ReadHeaderAt(s, children_[2], &h); r < 0) return r;
  if (h.type != kList) return 0;
  return eachListed(children_[2], [&](uint64_t slide) {
    int32_t r = ForChildren(s, slide, kDrawing, tree);
    if (r >= 0) r = ForChildren(s, slide, kNotes, tree);
    if (r >= 0) r = ForChildren(s, slide, kTags, [&](uint64_t p) { return WriteTagText(sink, s, p); });
    return r;
  });
}

}  // namespace slideconv
