// The visit history: one table "PLKM" in a named mapping that every process of the user maps,
// 59 bucket chains over a list of records, kept in VstMgr20.dat in the cache folder. Records
// and chain offsets come from other processes: every record is checked whole, and a chain must
// run forward inside the list, before anything is read through it.
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cache.h"
#include "internal.h"
#include "sharedtable.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/mapping.h"
#include "win32/sync.h"

namespace accessdesk::visit {
namespace {

// Records visited URLs in memory shared between processes and guarded by a named mutex.
// InitVisitData sets up the mutex and size and calls LoadVisitData; the process that creates the
// mapping fills it from the file. Lookups by URL follow a bucket's chain, while saving, purging
// and listing step through the records by length. Links are offsets from the start of the mapping,
// since each process may map it at another address. Changes set a mark in the table, which
// SaveVisitData tests and clears, and the last TerminateVisitData saves and lets go.
constexpr uint32_t kBuckets = 59, kFirst = 8 + 4 * kBuckets, kMinSize = kFirst + 4, kMarks = 0x3;
// No offset can have this value. End uses it for a damaged list, FindInChain also for a URL that
// is simply not there.
constexpr size_t kBad = static_cast<size_t>(-1);
constexpr char kHeader3[] = "Lookwell3.0 Visit Management Data/1";

// An empty view means that nothing is loaded, which the public functions test before they touch
// the table. count is the number of InitVisitData calls still to be matched by TerminateVisitData.
struct Process {
  pel::win32::UniqueHandle map, mutex;
  pel::win32::UniqueView view;
  uint32_t size = 0;
  int count = 0;
  BYTE* Bytes() const { return static_cast<BYTE*>(view.get()); }
};
Process& P() {
  static auto* p = new Process;  // never destroyed: a thread may still look things up at exit
  return *p;
}

// Records follow each other without padding, so an offset may be unaligned, and memcpy copes with
// that. Nothing is checked here: the caller must have had the offset checked, usually by At.
uint32_t Get32(size_t off) {
  uint32_t v;
  std::memcpy(&v, P().Bytes() + off, 4);
  return v;
}
void Put32(size_t off, uint32_t v) { std::memcpy(P().Bytes() + off, &v, 4); }
// The mark is in the mapping itself, so a save by one process also covers the changes of the
// others. It must be set under the mutex, being a read followed by a write.
void MarkChanged() { Put32(4, Get32(4) | 1); }
// The table starts with the four-byte tag, then the word with the changed mark, then the heads.
// The last head, bucket 58, is at 240, and the first record at 8 + 4 * 59 = 244.
size_t Head(uint32_t b) { return 8 + 4 * b; }

// Helpers such as Append and Remove do not lock, so a public function must hold this over its
// whole sequence of lookup and change.
class Hold : public shared::MutexHold {
 public:
  Hold() : shared::MutexHold(P().mutex.get()) {}
};

// The views point straight into the mapping. They hold only while the mutex is held, and no longer
// once Remove has moved the records.
struct Rec {
  size_t off = 0;
  uint32_t len = 0, next = 0;
  std::string_view url, text, extra;
  size_t fields = 0;  // visit time, then flags
};

// Has three outcomes: true with a record, false with bad unset at the zero length that ends the
// list, and false with bad set for damage. The expression !(*bad = true) sets the flag and yields
// false in one go.
bool At(size_t off, Rec* r, bool* bad) {
  *bad = false;
  uint32_t size = P().size;
  if (off < kFirst || off + 4 > size) return !(*bad = true);
  uint32_t len = Get32(off);
  if (len == 0) return false;
  // The smallest record is 19 bytes: length and next offset (8), three terminating zeros (3), time
  // and flags (8). The 4 added are for the length field that must follow.
  if (len < 19 || off + len + 4 > size) return !(*bad = true);
  const char* base = reinterpret_cast<const char*>(P().Bytes()) + off;
  const char* end = base + len;
  const char* url = base + 8;
  const char* z1 = static_cast<const char*>(std::memchr(url, 0, static_cast<size_t>(end - url)));
  if (!z1) return !(*bad = true);
  const char* z2 = static_cast<const char*>(std::memchr(z1 + 1, 0, static_cast<size_t>(end - z1 - 1)));
  // From the zero that ends the text at least 10 bytes must remain: that zero, 8 of time and
  // flags, and the zero of the extra text. That last zero must also be the record's final byte, so
  // the length and the contents agree exactly.
  if (!z2 || end - z2 < 10) return !(*bad = true);
  const char* extra = z2 + 9;
  const char* z3 = static_cast<const char*>(std::memchr(extra, 0, static_cast<size_t>(end - extra)));
  if (z3 != end - 1) return !(*bad = true);
  r->off = off;
  r->len = len;
  r->next = Get32(off + 4);
  r->url = std::string_view(url, static_cast<size_t>(z1 - url));
  r->text = std::string_view(z1 + 1, static_cast<size_t>(z2 - z1 - 1));
  r->extra = std::string_view(extra, static_cast<size_t>(z3 - extra));
  r->fields = off + static_cast<size_t>(z2 + 1 - base);
  return true;
}

// Gives the offset of the zero length that closes the list, which is where Append writes.
size_t End() {
  Rec r;
  bool bad = false;
  size_t off = kFirst;
  while (At(off, &r, &bad)) off += r.len;
  return bad ? kBad : off;
}

uint32_t Hash(std::string_view url) {
  uint32_t h = 0;
  // Bytes from 0x80 up count as negative whatever the compiler's plain char is, so that each
  // process finds the same bucket. "ab" gives 97 * 33 + 98 = 3299, and 3299 % 59 = 54.
  for (char c : url) h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return h % kBuckets;
}

// Walks the URL's chain: the record's offset, kBad when the chain leaves the list or runs back.
size_t FindInChain(std::string_view url, Rec* out) {
  size_t o = Get32(Head(Hash(url))), prev = 0;
  bool bad = false;
  while (o != 0) {
    // Append adds at the end of the list, so offsets rise along a chain. Insisting on that keeps a
    // damaged chain from circling forever.
    if (o <= prev || !At(o, out, &bad)) return kBad;
    if (out->url == url) return o;
    prev = o;
    o = out->next;
  }
  return kBad;
}

void ClearTable() {
  // Clears 244 bytes from offset 4 on: the mark word, the heads and the first length, which makes
  // the list empty. The tag stays. The changed mark was wiped as well and is set again afterwards.
  std::memset(P().Bytes() + 4, 0, kFirst - 4 + 4);
  MarkChanged();
}

void Remove(const Rec& r) {
  size_t end = End();
  // If the list cannot be followed to its end, the records cannot be moved up properly, and the
  // whole table is emptied instead.
  if (end == kBad || end < r.off + r.len) {
    ClearTable();
    return;
  }
  uint32_t len = r.len, off = static_cast<uint32_t>(r.off);
  uint32_t next = r.next > off ? r.next - len : 0;
  // The move takes the closing zero length along, hence the 4. After it, the views in r show other
  // data.
  std::memmove(P().Bytes() + r.off, P().Bytes() + r.off + r.len, end + 4 - (r.off + r.len));
  // Links to the removed record get its successor, and links beyond it drop by its length. With
  // records at 244, 284 and 314, removing the one at 284 (30 bytes) turns links to 314 into 284.
  auto fix = [&](size_t at) {
    uint32_t v = Get32(at);
    if (v == off)
      Put32(at, next);
    else if (v > off)
      Put32(at, v - len);
  };
  for (uint32_t b = 0; b < kBuckets; ++b) fix(Head(b));
  Rec x;
  bool bad = false;
  for (size_t o = kFirst; At(o, &x, &bad); o += x.len) fix(o + 4);
  MarkChanged();
}

// Does not look for an existing record of the URL; SetVisitData removes that first. All checks
// come before the first write, so a failure leaves the table as it was.
bool Append(std::string_view url, std::string_view text, uint32_t time, uint32_t flags, std::string_view extra) {
  size_t end = End();
  size_t len = url.size() + text.size() + extra.size() + 19;
  // The 4 leaves room for the new closing zero length.
  if (end == kBad || end + len + 4 > P().size) return false;
  // The tail of the bucket's chain, walked with the same checks as a lookup.
  size_t link = Head(Hash(url)), o = Get32(link), prev = 0;
  Rec r;
  bool bad = false;
  while (o != 0) {
    if (o <= prev || !At(o, &r, &bad)) return false;
    link = o + 4;
    prev = o;
    o = r.next;
  }
  BYTE* p = P().Bytes() + end;
  // The length replaces the old closing zero. A new zero is put behind the record, and the chain
  // is linked last, when the record is complete.
  Put32(end, static_cast<uint32_t>(len));
  Put32(end + 4, 0);
  size_t at = end + 8;
  std::memcpy(p + 8, url.data(), url.size());
  at += url.size();
  P().Bytes()[at++] = 0;
  std::memcpy(P().Bytes() + at, text.data(), text.size());
  at += text.size();
  P().Bytes()[at++] = 0;
  Put32(at, time);
  Put32(at + 4, flags);
  at += 8;
  std::memcpy(P().Bytes() + at, extra.data(), extra.size());
  P().Bytes()[at + extra.size()] = 0;
  Put32(end + len, 0);
  Put32(link, static_cast<uint32_t>(end));
  MarkChanged();
  return true;
}

// Oldest means first in the list, since Append always adds at the end; the stored time is not
// compared. Records with a mark bit are passed over, and false means that none could be removed.
bool PurgeOldest() {
  Rec r;
  bool bad = false;
  for (size_t o = kFirst; At(o, &r, &bad); o += r.len) {
    if (Get32(r.fields + 4) & kMarks) continue;
    Remove(r);
    return true;
  }
  if (bad) ClearTable();
  return false;
}

std::string Folder() { return cache::Folder(); }
// The result is in 32-bit seconds, which hold up to 49710 days.
uint32_t Limit() { return RegLoadVisitDays() * 86400u; }
uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }

// Where the URL of a comma-format line ends (its commas may stand inside the URL); npos: none.
size_t CommaUrlEnd(std::string_view line) {
  std::vector<size_t> c;
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == ',') c.push_back(i);
  // Tries each group of four commas as the ends of URL, text, time and flags; the first whose
  // third field begins like a date and whose fourth is all digits wins. In "u,v,T,12-03-...,0,"
  // the first group finds "T" where the date should be, the second fits, and the URL is "u,v".
  for (size_t k = 3; k < c.size(); ++k) {
    size_t c1 = c[k - 3], c2 = c[k - 2], c3 = c[k - 1], c4 = c[k];
    std::string_view d = line.substr(c2 + 1);
    if (d.size() < 6 || !detail::IsDigit(d[0]) || !detail::IsDigit(d[1]) || d[2] != '-' || (d[3] != '0' && d[3] != '1') ||
        !detail::IsDigit(d[4]) || d[5] != '-')
      continue;
    bool digits = true;
    for (size_t i = c3 + 1; i < c4; ++i) digits = digits && detail::IsDigit(line[i]);
    if (digits) return c1;
  }
  return std::string_view::npos;
}

void ReadFile() {
  auto text = pel::win32::fs::ReadWholeFile(Folder() + "VstMgr20.dat", 64u << 20);
  if (!text || text->empty()) return;
  std::vector<std::string_view> lines = shared::TextLines(*text);
  char sep = 0;
  bool flagged = true;
  if (lines[0] == kHeader3) sep = '\t';
  if (lines[0] == "Lookwell2.0 Visit Management Data/2") sep = ',';
  if (lines[0] == "Lookwell2.0 Visit Management Data/1" || lines[0] == "Lookwell32 Visit Management Data/1.0") {
    sep = ',';
    flagged = false;
  }
  // An unknown first line means another format: nothing is read from the file, and the table is
  // not marked as changed.
  if (!sep) return;
  uint32_t limit = Limit(), now = Now();
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.size() >= 1024) {
      // Skipping a line marks the table as changed, so that the next save writes the file without
      // it.
      MarkChanged();
      continue;
    }
    size_t urlEnd = sep == '\t' ? line.find('\t') : CommaUrlEnd(line);
    if (urlEnd == std::string_view::npos || urlEnd == 0) {
      MarkChanged();
      continue;
    }
    std::string_view url = line.substr(0, urlEnd), rest = line.substr(urlEnd + 1);
    size_t t = rest.find(sep);
    if (t == std::string_view::npos || t == 0 || rest.size() - t - 1 < 18) {
      MarkChanged();
      continue;
    }
    std::string_view textField = rest.substr(0, t);
    int32_t time = cache::ParseCacheTime(rest.substr(t + 1));
    if (time == -1) {
      MarkChanged();
      continue;
    }
    // Behind the text come its separator and 18 bytes, the time and the separator that ends it, so
    // the remainder starts at t + 19.
    std::string_view after = rest.substr(t + 19);
    uint32_t flags = 0;
    if (flagged) {
      size_t k = 0;
      while (k < after.size() && detail::IsDigit(after[k])) flags = flags * 10 + static_cast<uint32_t>(after[k++] - '0');
      // k + 1 steps over the separator after the digits. If the line ends with the digits, the min
      // keeps substr from throwing.
      after = after.substr(std::min(after.size(), k + 1));
    }
    // Old records are dropped unless a mark bit protects them. The difference is unsigned, so a
    // time ahead of the clock wraps to a huge age and counts as old.
    if (now - static_cast<uint32_t>(time) > limit && !(flags & kMarks)) {
      MarkChanged();
      continue;
    }
    if (!Append(url, textField, static_cast<uint32_t>(time), flags, after)) {
      MarkChanged();
      return;
    }
  }
}

}  // namespace

void MarkVisitDataChanged() {
  if (!P().view) return;
  Hold hold;
  MarkChanged();
}

}  // namespace accessdesk::visit

namespace visit = accessdesk::visit;
namespace cache = accessdesk::cache;

// Needs the mutex and size that InitVisitData sets. The mutex is held throughout, so other
// processes wait until the creator has filled the table.
BOOL LoadVisitData() {
  visit::Process& p = visit::P();
  if (p.view) return TRUE;
  visit::Hold hold;
  if (!hold.ok()) return FALSE;
  for (int attempt = 0; attempt < 3; ++attempt) {
    pel::win32::UniqueHandle map(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "PlMmfVidOzeVisitData300"));
    bool created = false;
    if (!map) {
      map.reset(
          CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, p.size, "PlMmfVidOzeVisitData300"));
      if (!map) return FALSE;
      // Another program may have created the mapping between the two calls. Then it counts as
      // existing and must not be initialised over. The error code has to be read before any other
      // system call.
      created = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    pel::win32::UniqueView mapped(MapViewOfFile(map.get(), FILE_MAP_ALL_ACCESS, 0, 0, p.size));
    if (!mapped) return FALSE;
    p.map = std::move(map);
    // ReadFile reaches the table through the shared Process object, so the view has to be stored
    // there before it is called.
    p.view = std::move(mapped);
    BYTE* view = p.Bytes();
    if (created) {
      std::memcpy(view, "PLKM", 4);
      std::memset(view + 4, 0, visit::kFirst - 4 + 4);
      visit::ReadFile();
      return TRUE;
    }
    if (std::memcmp(view, "PLKM", 4) == 0) return TRUE;
    // A mapping without the tag is let go and the opening is tried again, three times in all.
    p.view.reset();
    p.map.reset();
  }
  return FALSE;
}

BOOL InitVisitData() {
  visit::Process& p = visit::P();
  // Only the first call does the work; later ones just count.
  if (p.count++ > 0) return TRUE;
  p.mutex.reset(CreateMutexA(nullptr, FALSE, "PlMtxVidOzeVisitData2"));
  DWORD size = RegLoadVisitDataMaxSize();
  // Every process of the user reads the same setting, so all map one size.
  p.size = size == 0 ? 0x80000 : std::max<DWORD>(size, visit::kMinSize);
  if (p.mutex && LoadVisitData()) return TRUE;
  // Resets the count too, so that a later call starts afresh and does not take the history for
  // loaded.
  p = visit::Process{};
  return FALSE;
}

BOOL SaveVisitData() {
  visit::Process& p = visit::P();
  // Nothing loaded or nothing changed counts as success, and the file is not touched.
  if (!p.view || !(visit::Get32(4) & 1)) return TRUE;
  std::string folder = visit::Folder();
  if (folder.empty()) return FALSE;
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ? !CreatePluralDirectorys(folder.c_str(), nullptr)
                                            : !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return FALSE;
  visit::Hold hold;
  std::string text = std::string(visit::kHeader3) + "\r\n";
  uint32_t limit = visit::Limit(), now = visit::Now();
  visit::Rec r;
  bool bad = false;
  for (size_t o = visit::kFirst; visit::At(o, &r, &bad); o += r.len) {
    if (r.url.empty()) continue;
    uint32_t time = visit::Get32(r.fields), flags = visit::Get32(r.fields + 4);
    char number[16];
    int d = std::snprintf(number, sizeof number, "%u", flags);
    std::string_view extra = r.extra;
    // 23 more characters surround these fields: four tabs, 17 for the time, and CR LF. From 1001
    // on the line would reach 1024, the length at which ReadFile rejects it, so the extra text is
    // given up first and the record only if that is not enough.
    if (extra.size() + static_cast<size_t>(d) + r.text.size() + r.url.size() >= 1001) extra = {};
    if (now - time >= limit && !(flags & visit::kMarks)) continue;
    if (static_cast<size_t>(d) + extra.size() + r.text.size() + r.url.size() + 23 >= 1024) continue;
    text += std::string(r.url) + "\t" + std::string(r.text) + "\t" +
            cache::FormatCacheTime(static_cast<int32_t>(time), true) + "\t" + number + "\t" + std::string(extra) +
            "\r\n";
  }
  std::string tmp = folder + "VstMgr20.tmp";
  if (!pel::win32::fs::WriteWholeFile(tmp, text, pel::win32::fs::Keep::Plain)) {
    DeleteFileA(tmp.c_str());
    return FALSE;
  }
  // MoveFileA does not replace an existing file, so the old backup must go first. The new text is
  // complete in the .tmp file before the .dat file is renamed, so a failed write costs nothing.
  DeleteFileA((folder + "VstMgr20.bak").c_str());
  MoveFileA((folder + "VstMgr20.dat").c_str(), (folder + "VstMgr20.bak").c_str());
  if (!MoveFileA(tmp.c_str(), (folder + "VstMgr20.dat").c_str())) return FALSE;
  // Cleared only after the last rename, so that a failed save is tried again next time.
  visit::Put32(4, visit::Get32(4) & ~1u);
  return TRUE;
}

BOOL TerminateVisitData() {
  visit::Process& p = visit::P();
  if (p.count <= 0) return TRUE;
  if (--p.count > 0) return TRUE;
  // The save needs the view and the mutex, so it comes before the reset that lets them go.
  if (p.view && p.map && p.mutex) SaveVisitData();
  p = visit::Process{};
  return TRUE;
}

BOOL GetVisitData(const char* url, CAccString& text, DWORD* time, DWORD* flags, CAccString& extra) {
  text.Empty();
  extra.Empty();
  // These defaults remain when the URL is not found; a time of 0xFFFFFFFF stands for no visit.
  if (time) *time = 0xFFFFFFFFu;
  if (flags) *flags = 0;
  if (!visit::P().view || !url || !*url) return FALSE;
  visit::Hold hold;
  visit::Rec r;
  if (visit::FindInChain(url, &r) == visit::kBad) return FALSE;
  text = std::string(r.text).c_str();
  extra = std::string(r.extra).c_str();
  if (time) *time = visit::Get32(r.fields);
  if (flags) *flags = visit::Get32(r.fields + 4);
  return TRUE;
}

BOOL SetVisitData(const char* url, const char* text, DWORD time, DWORD flags, const char* extra) {
  if (!visit::P().view || !url || !*url) return FALSE;
  // The caller cannot set the two mark bits here. They are carried over from the old record, and
  // so must be read before Remove moves the data.
  flags &= ~visit::kMarks;
  visit::Hold hold;
  visit::Rec r;
  bool bad = false;
  for (size_t o = visit::kFirst; visit::At(o, &r, &bad); o += r.len) {
    if (r.url != url) continue;
    flags |= visit::Get32(r.fields + 4) & visit::kMarks;
    visit::Remove(r);
    // r no longer describes a record after the removal, so the walk must not go on from it.
    break;
  }
  if (bad) return FALSE;
  // An empty text means deletion: the old record is already gone and no new one is written.
  if (!text || !*text) return TRUE;
  std::string_view e = extra ? extra : "";
  size_t need = std::strlen(url) + std::strlen(text) + e.size() + 19;
  // Each round removes at least one record or ends the loop, so it cannot run forever. End is
  // taken anew because the removal moved it.
  for (;;) {
    size_t end = visit::End();
    if (end == visit::kBad) return FALSE;
    if (end + need + 4 <= visit::P().size) break;
    if (!visit::PurgeOldest()) return FALSE;
  }
  return visit::Append(url, text, time, flags, e) ? TRUE : FALSE;
}

BOOL ModifyVisitFlags(const char* url, DWORD flags) {
  if (!visit::P().view || !url || !*url) return FALSE;
  visit::Hold hold;
  visit::Rec r;
  if (visit::FindInChain(url, &r) != visit::kBad) {
    // Replaces the whole word, mark bits included, in contrast to SetVisitData. An unknown URL
    // still gives TRUE.
    visit::Put32(r.fields + 4, flags);
    visit::MarkChanged();
  }
  return TRUE;
}

BOOL GetFirstVisitData(DWORD_PTR* cursor) {
  if (cursor) *cursor = static_cast<DWORD_PTR>(-1);
  if (!visit::P().view || !cursor) return FALSE;
  // The mutex stays held after the return, so that the records cannot move during the listing. The
  // same thread must call GetNextVisitDataEnd, but only if this returned TRUE. An abandoned mutex
  // is owned as well, hence the second accepted value.
  DWORD w = WaitForSingleObject(visit::P().mutex.get(), INFINITE);
  if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) return FALSE;
  *cursor = visit::kFirst;
  return TRUE;
}

BOOL GetNextVisitData(DWORD_PTR* cursor, char** url, char** text, DWORD* time, DWORD* flags, char** extra) {
  for (char** p : {url, text, extra})
    if (p) *p = nullptr;
  if (time) *time = 0;
  if (flags) *flags = 0;
  visit::Rec r;
  bool bad = false;
  if (!cursor || !visit::P().view || *cursor == static_cast<DWORD_PTR>(-1) || !visit::At(*cursor, &r, &bad)) {
    if (cursor) *cursor = static_cast<DWORD_PTR>(-1);
    return FALSE;
  }
  // The pointers lead into the mapping itself and are valid only until GetNextVisitDataEnd. At has
  // checked that each text ends in a zero.
  if (url) *url = const_cast<char*>(r.url.data());
  if (text) *text = const_cast<char*>(r.text.data());
  if (extra) *extra = const_cast<char*>(r.extra.data());
  if (time) *time = visit::Get32(r.fields);
  if (flags) *flags = visit::Get32(r.fields + 4);
  *cursor += r.len;
  return TRUE;
}

BOOL GetNextVisitDataEnd() {
  if (visit::P().mutex) ReleaseMutex(visit::P().mutex.get());
  return TRUE;
}

BOOL IsVisited(const char* url) {
  if (!visit::P().view || !url || !*url) return FALSE;
  visit::Hold hold;
  visit::Rec r;
  if (visit::FindInChain(url, &r) == visit::kBad) return FALSE;
  // The age must be below the limit even for a record that its mark bits keep in the table.
  return visit::Now() - visit::Get32(r.fields) < visit::Limit() ? TRUE : FALSE;
}

BOOL DeleteAllVisitData() {
  visit::Hold hold;
  // Clearing sets the changed mark, so a later save writes a file with just the header line.
  if (visit::P().view) visit::ClearTable();
  DeleteFileA((visit::Folder() + "VstMgr20.dat").c_str());
  return TRUE;
}

BOOL GetVisitManagementData(DWORD* count, DWORD* size, DWORD* used) {
  DWORD c = 0, s = 0, u = 0;
  BOOL ok = FALSE;
  if (visit::P().view) {
    visit::Hold hold;
    visit::Rec r;
    bool bad = false;
    size_t o = visit::kFirst;
    for (; visit::At(o, &r, &bad); o += r.len) ++c;
    s = visit::P().size;
    // Counts the header too, so an empty table reports 244. If the list is damaged, this is where
    // the walk stopped.
    u = static_cast<DWORD>(o);
    ok = TRUE;
  }
  if (count) *count = c;
  if (size) *size = s;
  if (used) *used = u;
  return ok;
}

BOOL ClearAllVisitMarks() {
  if (!visit::P().view) return FALSE;
  visit::Hold hold;
  visit::Rec r;
  bool bad = false;
  for (size_t o = visit::kFirst; visit::At(o, &r, &bad); o += r.len) {
    uint32_t f = visit::Get32(r.fields + 4);
    if (f & visit::kMarks) {
      // Only the flags word changes and no record moves, so the walk can go on from the same r.
      visit::Put32(r.fields + 4, f & ~visit::kMarks);
      visit::MarkChanged();
    }
  }
  return TRUE;
}
