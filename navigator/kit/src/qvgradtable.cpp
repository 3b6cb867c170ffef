// The stored gradation settings and the user hatching patterns.
#include "qvkit/qvgradtable.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qvkit/qvprofile.h"

// Keeps two ordered lists of heap objects, gradations and hatching patterns, and moves the
// gradations to and from a profile. A table owns its entries: the add methods return pointers that
// stay the table's and go stale once RemoveAt, RemoveAll, Assign or Load deletes the entry. Assign
// is built from RemoveAll and Append, and Append makes copies, so two tables never share an entry.
// A pattern holds one bitmap for each of four sides, filled from text or from a packed byte
// record.
PEL_IMPLEMENT_DYNCREATE_RECORD(CxplGradationTable, CObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CxplGradation, CObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CxplHatchingPatternTable, CObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CxplHatchingPattern, CObject)

CxplGradation::CxplGradation(int type, int pointX, int pointY, int angle) {
  // Values go through the setters rather than straight into the fields. Load depends on this,
  // because it passes type 0 when the stored type is unusable and expects the default to remain.
  SetType(type);
  SetPointX(pointX);
  SetPointY(pointY);
  SetAngle(angle);
}

void CxplGradation::Copy(const CxplGradation& other) {
  type_ = other.type_;
  pointX_ = other.pointX_;
  pointY_ = other.pointY_;
  angle_ = other.angle_;
}

// The angle counts for types 1 and 3 only. Two type 2 gradations with angles 30 and 90 are equal
// if their points match, so IndexOf can return an entry whose angle differs from the one asked
// for.
BOOL CxplGradation::IsEqual(const CxplGradation& other) const {
  if (type_ != other.type_ || pointX_ != other.pointX_ || pointY_ != other.pointY_) return FALSE;
  if (type_ == 1 || type_ == 3) return angle_ == other.angle_;
  return TRUE;
}

CxplGradation* CxplGradationTable::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_.GetAt(entries_.FindIndex(index));
}

CxplGradation* CxplGradationTable::AddNew(int type, int pointX, int pointY, int angle) {
  auto* g = new CxplGradation(type, pointX, pointY, angle);
  entries_.AddTail(g);
  return g;
}

CxplGradation* CxplGradationTable::Add(const CxplGradation& gradation) {
  auto* g = new CxplGradation;
  g->Copy(gradation);
  entries_.AddTail(g);
  return g;
}

// An index out of range is ignored. The object is deleted before its node is removed, since the
// list holds bare pointers.
void CxplGradationTable::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return;
  POSITION at = entries_.FindIndex(index);
  delete entries_.GetAt(at);
  entries_.RemoveAt(at);
}

void CxplGradationTable::RemoveAll() {
  while (!entries_.IsEmpty()) delete entries_.RemoveHead();
}

// Gives the position of the first equal entry, or -1. GetNext moves p on before the comparison,
// while i still numbers the entry being compared.
int CxplGradationTable::IndexOf(const CxplGradation& gradation) const {
  int i = 0;
  for (POSITION p = entries_.GetHeadPosition(); p; ++i)
    if (entries_.GetNext(p)->IsEqual(gradation)) return i;
  return -1;
}

void CxplGradationTable::Append(const CxplGradationTable& other) {
  // Appending a table to itself needs the count fixed beforehand. The walk below would keep
  // meeting the entries it had just added and never reach the end.
  if (&other == this) {
    int n = GetCount();
    for (int i = 0; i < n; ++i) Add(*GetAt(i));
    return;
  }
  for (POSITION p = other.entries_.GetHeadPosition(); p;) Add(*other.entries_.GetNext(p));
}

void CxplGradationTable::Assign(const CxplGradationTable& other) {
  // Without this test, RemoveAll would empty the source as well and nothing would be left to copy.
  if (&other == this) return;
  RemoveAll();
  Append(other);
}

namespace {
// A null key gives the bare "COMMON\" path.
std::string CommonPath(const char* key) {
  std::string path = "COMMON\\";
  if (key) path.append(key);
  return path;
}
// Section numbers start at 1, so the first entry is stored under "Gradation1". The buffer has room
// for the 9 letters, any int and the final zero.
std::string Section(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", "Gradation", n);
  return name;
}
}  // namespace

int CxplGradationTable::Load(const char* key) {
  CQvProfile profile;
  profile.Open(CommonPath(key).c_str());
  if (!profile.IsOpen()) return 0;
  int count = 0;
  if (!profile.GetInt(nullptr, "Count", &count, 0)) return 0;
  if (count < 0 || count > kMaxEntries) return 0;
  // The old entries go only after the count has been read and checked, so a load that returns 0
  // leaves the table as it was.
  RemoveAll();
  for (int n = 1; n <= count; ++n) {
    std::string section = Section(n);
    // These defaults match the ones given to GetInt. A section without a Type reads as 1 and so
    // becomes type 2 in memory.
    int angle = 0, x = 0, y = 0, type = 1;
    profile.GetInt(section.c_str(), "Angle", &angle, 0);
    profile.GetInt(section.c_str(), "PointX", &x, 0);
    profile.GetInt(section.c_str(), "PointY", &y, 0);
    profile.GetInt(section.c_str(), "Type", &type, 1);
    // type + 1 without overflow: an out-of-range stored value just leaves the default.
    AddNew(type >= 0 && type < 100 ? type + 1 : 0, x, y, angle);
  }
  profile.Close();
  return 1;
}

int CxplGradationTable::Save(const char* key) const {
  CQvProfile profile;
  profile.Open(CommonPath(key).c_str());
  if (!profile.IsOpen()) return 0;
  int old = 0;
  profile.GetInt(nullptr, "Count", &old, 0);
  // Limits the delete loop when the stored count is absurdly large. A negative count simply runs
  // the loop zero times.
  if (old > kMaxEntries) old = kMaxEntries;
  // The old sections are deleted first, because a shorter table would not overwrite them all.
  // Going from 5 entries to 3 would otherwise leave Gradation4 and Gradation5 behind.
  for (int n = 1; n <= old; ++n) profile.DeleteSection(Section(n).c_str());
  if (!profile.WriteInt(nullptr, "Count", GetCount())) return 0;
  int n = 1;
  for (POSITION p = entries_.GetHeadPosition(); p; ++n) {
    const CxplGradation* g = entries_.GetNext(p);
    std::string section = Section(n);
    profile.WriteInt(section.c_str(), "Angle", g->GetAngle());
    profile.WriteInt(section.c_str(), "PointX", g->GetPointX());
    profile.WriteInt(section.c_str(), "PointY", g->GetPointY());
    // The stored type is one less than the type in memory: type 1 is written as 0, and Load adds
    // the 1 back.
    profile.WriteInt(section.c_str(), "Type", g->GetType() - 1);
  }
  profile.Close();
  return 1;
}

// ---- hatching patterns

namespace {
constexpr int kSides[4] = {8, 16, 24, 32};
// Where each side's bits start in a packed record. Byte 0 holds the flags, then come side * side /
// 8 bytes per pattern: 1 + 8 = 9, 9 + 32 = 41, 41 + 72 = 113. The last pattern takes 128 bytes, so
// a full record is 241 bytes long.
constexpr int kOffsets[4] = {1, 9, 41, 113};
}

CxplHatchingPattern::CxplHatchingPattern() {
  for (int i = 0; i < 4; ++i) bits_[i].Create(kSides[i], 0);
}

// The delegated constructor first makes all four sides blank, so a text that SetText refuses
// leaves that side blank.
CxplHatchingPattern::CxplHatchingPattern(const char* text8, const char* text16, const char* text24,
                                         const char* text32)
    : CxplHatchingPattern() {
  const char* texts[4] = {text8, text16, text24, text32};
  for (int i = 0; i < 4; ++i) SetText(kSides[i], texts[i]);
}

CxplHatchingPattern::CxplHatchingPattern(const BYTE* record) : CxplHatchingPattern() { Unpack(record); }

int CxplHatchingPattern::Slot(int side) {
  for (int i = 0; i < 4; ++i)
    if (kSides[i] == side) return i;
  return -1;
}

// The text may describe a pattern of another side than the one asked for. It is read at its own
// size into a temporary and resized there, so a failure returns 0 with the slot unchanged. Null or
// empty text resets the slot to a blank pattern and counts as success.
int CxplHatchingPattern::SetText(int side, const char* text) {
  int slot = Slot(side);
  if (slot < 0) return 0;
  if (!text || !*text) {
    bits_[slot].Clear();
    bits_[slot].Create(side, 0);
    return 1;
  }
  int own = CQvPatternBits::CheckText(text);
  if (!own) return 0;
  CQvPatternBits read;
  if (!read.SetFromText(text, own)) return 0;
  if (own != side && !read.Resize(side)) return 0;
  bits_[slot].Assign(read);
  return 1;
}

// Bit i of byte 0 says that slot i is present, so sides 8 and 24 alone give 1 + 4 = 5. The bytes
// of an absent slot are not written and keep whatever the caller's buffer held.
void CxplHatchingPattern::Pack(BYTE* record) const {
  if (!record) return;
  record[0] = 0;
  for (int i = 0; i < 4; ++i) {
    const CQvPatternBits& b = bits_[i];
    if (!b.GetBitsBuffer() || b.GetSize() != kSides[i]) continue;
    record[0] |= static_cast<BYTE>(1 << i);
    std::memcpy(record + kOffsets[i], b.GetBitsBuffer(), static_cast<size_t>(CQvPatternBits::ByteCount(kSides[i])));
  }
}

// Takes the layout Pack writes, and no length is passed, so the caller must supply a record that
// reaches the end of every pattern flagged in byte 0. Slots without a flag become blank instead of
// keeping their old bits.
void CxplHatchingPattern::Unpack(const BYTE* record) {
  if (!record) return;
  for (int i = 0; i < 4; ++i) {
    if (record[0] & (1 << i)) {
      bits_[i].SetBits(record + kOffsets[i], kSides[i]);
    } else {
      bits_[i].Clear();
      bits_[i].Create(kSides[i], 0);
    }
  }
}

void CxplHatchingPattern::Copy(const CxplHatchingPattern& other) {
  if (&other == this) return;
  for (int i = 0; i < 4; ++i) bits_[i].Assign(other.bits_[i]);
}

CQvPatternBits* CxplHatchingPattern::GetBits(int side) {
  int slot = Slot(side);
  return slot < 0 ? nullptr : &bits_[slot];
}

const CQvPatternBits* CxplHatchingPattern::GetBits(int side) const {
  int slot = Slot(side);
  return slot < 0 ? nullptr : &bits_[slot];
}

void CxplHatchingPattern::Draw(int side, PKCTX context, const RECT& rect, COLORREF foreground,
                               COLORREF background) const {
  if (const CQvPatternBits* b = GetBits(side)) b->Draw(context, rect, foreground, background);
}

CxplHatchingPattern* CxplHatchingPatternTable::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_.GetAt(entries_.FindIndex(index));
}

CxplHatchingPattern* CxplHatchingPatternTable::Add(const char* text8, const char* text16, const char* text24,
                                                   const char* text32) {
  auto* p = new CxplHatchingPattern(text8, text16, text24, text32);
  entries_.AddTail(p);
  return p;
}

void CxplHatchingPatternTable::RemoveAll() {
  while (!entries_.IsEmpty()) delete entries_.RemoveHead();
}

void CxplHatchingPatternTable::Append(const CxplHatchingPatternTable& other) {
  // The count is taken once, so appending a table to itself doubles it and then stops.
  int n = other.GetCount();
  for (int i = 0; i < n; ++i) {
    auto* p = new CxplHatchingPattern;
    p->Copy(*other.GetAt(i));
    entries_.AddTail(p);
  }
}

void CxplHatchingPatternTable::Assign(const CxplHatchingPatternTable& other) {
  if (&other == this) return;
  RemoveAll();
  Append(other);
}
