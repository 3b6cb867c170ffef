// The web cache store. The table "PLCM" lies in one named mapping of fixed size that every
// process of the user maps; records come from other processes, so every walk checks each
// length and string before use, and a name read from the table or the index file is deleted
// or opened only when it is a plain cache file name of the cache folder.
#include "cache.h"

#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "internal.h"
#include "sharedtable.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/sync.h"

namespace accessdesk::cache {
namespace {

constexpr uint32_t kSize = 0x80000;
using shared::kBad;
constexpr char kMapName[] = "PlMmfVidOzeCacheData300";
constexpr char kDataMutex[] = "PlMtxVidOzeCacheData";
constexpr char kFileMutex[] = "PlMtxVidOzeCacheFile";
constexpr char kHeader3[] = "Lookwell3.0 Cache Management Data/1";
constexpr char kHeader2[] = "Lookwell2.0 Cache Management Data/2";
constexpr DWORD kNotCacheFile = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_DIRECTORY;

struct Process {
  pel::win32::UniqueHandle data, file;
  int count = 0;
  int64_t total = 0;
};
// Both freed only at the unloading: a loader may still look things up while the statics go.
Process& P() {
  static auto* p = detail::KeptUntilUnload(new Process);
  return *p;
}

shared::Table& T() {
  static auto* table = detail::KeptUntilUnload(new shared::Table(kMapName, "PLCM", kSize, 2, 5));
  return *table;
}
uint32_t Get32(size_t off) { return T().Get32(off); }
void Put32(size_t off, uint32_t v) { T().Put32(off, v); }
void MarkChanged() { T().MarkChanged(); }

// The data mutex, also without a table (the file-only operations open it by name); a holder
// that died leaves it to us, and the table is checked as always.
class Hold {
 public:
  Hold()
      : own_(P().data ? nullptr : CreateMutexA(nullptr, FALSE, kDataMutex)),
        hold_(P().data ? P().data.get() : own_.get()) {}

 private:
  pel::win32::UniqueHandle own_;  // first: closed after the mutex is released
  shared::MutexHold hold_;
};

struct Rec {
  shared::Table::Rec raw;
  size_t off = 0;
  uint32_t len = 0;
  std::string_view url, name;
  uint32_t Field(int i) const { return T().Field(raw, i); }
  void SetField(int i, uint32_t v) const { T().SetField(raw, i, v); }
};
enum { kSizeField, kLoaded, kExpires, kFlags, kLastModified };

bool At(size_t off, Rec* r, bool* bad) {
  if (!T().At(off, &r->raw, bad)) return false;
  r->off = r->raw.off;
  r->len = r->raw.len;
  r->url = r->raw.s[0];
  r->name = r->raw.s[1];
  return true;
}

size_t End() { return T().End(); }

size_t Find(std::string_view key, Rec* out) {
  bool bad = false;
  for (size_t off = 8; At(off, out, &bad); off += out->len)
    if (out->url == key) return off;
  return kBad;
}

void Remove(const Rec& r) { T().Remove(r.raw); }

bool Append(size_t end, std::string_view key, std::string_view name, uint32_t size, int32_t loaded, int32_t expires,
            uint32_t flags, int32_t lastModified) {
  return T().Append(end, {key, name},
                    {size, static_cast<uint32_t>(loaded), static_cast<uint32_t>(expires), flags,
                     static_cast<uint32_t>(lastModified)});
}

void DeleteCacheFile(std::string_view name) {
  std::string n(name);
  if (IsCacheFileName(n)) DeleteFileA((Folder() + n).c_str());
}

// The size of a cache file, -1 when it is missing or 4 GB or more.
int64_t CacheFileSize(const std::string& name) {
  WIN32_FIND_DATAA fd;
  pel::win32::UniqueFind h(FindFirstFileA((Folder() + name).c_str(), &fd));
  if (!h) return -1;
  return fd.nFileSizeHigh ? -1 : static_cast<int64_t>(fd.nFileSizeLow);
}

// Free space of the cache folder, in 64 bits (the folder need not lie on a lettered drive).
uint64_t FreeSpace() {
  ULARGE_INTEGER available{}, total{}, free{};
  std::string folder = Folder();
  if (folder.empty() || !GetDiskFreeSpaceExA(folder.c_str(), &available, &total, &free)) return 0;
  return available.QuadPart;
}

// Removes the oldest record not in use (with its file); gives the new end.
size_t PurgeOldest(bool* removed) {
  *removed = false;
  Rec r;
  bool bad = false;
  for (size_t off = 8; At(off, &r, &bad); off += r.len) {
    if (r.Field(kFlags) & kFlagInUse) continue;
    DeleteCacheFile(r.name);
    P().total -= r.Field(kSizeField);
    Remove(r);
    *removed = true;
    return End();
  }
  if (bad) Put32(8, 0);
  return End();
}

void Trim() {
  int64_t limit = static_cast<int64_t>(RegLoadMaxCacheSize()) * 1048576;
  uint64_t minimum = static_cast<uint64_t>(RegLoadMinCacheFreeSpace()) * 1048576, free = FreeSpace();
  Rec r;
  bool bad = false;
  size_t off = 8;
  while ((P().total >= limit || minimum >= free) && At(off, &r, &bad)) {
    if (r.Field(kFlags) & kFlagInUse) {
      off += r.len;
      continue;
    }
    DeleteCacheFile(r.name);
    P().total -= r.Field(kSizeField);
    free += r.Field(kSizeField);
    Remove(r);
  }
}

}  // namespace

std::string FormatCacheTime(int32_t v, bool loaded) {
  std::time_t t = v;
  std::tm tm{};
  if (v == -1 || !localtime_r(&t, &tm)) return loaded ? "00-00-00 00:00:00" : "";
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

int32_t ParseCacheTime(std::string_view s) {
  if (s.size() < 17 || s[0] == ',' || s[0] == '\t' || s[0] == '\n' || s[0] == '\r') return -1;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    char a = s[static_cast<size_t>(3 * i)], b = s[static_cast<size_t>(3 * i + 1)];
    if (!detail::IsDigit(a) || !detail::IsDigit(b)) return -1;
    v[i] = (a - '0') * 10 + (b - '0');
  }
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59) return -1;
  std::tm tm{};
  tm.tm_year = v[0] < 70 ? v[0] + 100 : v[0];
  tm.tm_mon = v[1] - 1;
  tm.tm_mday = v[2];
  tm.tm_hour = v[3];
  tm.tm_min = v[4];
  tm.tm_sec = v[5];
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? -1 : static_cast<int32_t>(t);
}

namespace {

// Where the URL of a comma-format line ends (its commas may stand inside the URL).
size_t CommaUrlEnd(std::string_view line) {
  std::vector<size_t> commas;
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == ',') commas.push_back(i);
  for (size_t k = 2; k < commas.size(); ++k) {
    size_t c1 = commas[k - 2], c2 = commas[k - 1], c3 = commas[k];
    if (line.substr(c1 + 1, 3) != "QCH") continue;
    bool digits = true;
    for (size_t i = c2 + 1; i < c3; ++i) digits = digits && detail::IsDigit(line[i]);
    if (!digits || c3 + 4 >= line.size()) continue;
    if (detail::IsDigit(line[c3 + 1]) && detail::IsDigit(line[c3 + 2]) && line[c3 + 3] == '-' &&
        (line[c3 + 4] == '0' || line[c3 + 4] == '1'))
      return c1;
  }
  return std::string_view::npos;
}

// One index line into the table; false when the table is full.
bool ReadLine(std::string_view line, char sep) {
  size_t urlEnd = sep == '\t' ? line.find('\t') : CommaUrlEnd(line);
  if (urlEnd == std::string_view::npos || urlEnd == 0) return true;
  std::string_view url = line.substr(0, urlEnd), rest = line.substr(urlEnd + 1);
  size_t e = rest.find(sep);
  if (e == std::string_view::npos || e == 0) return true;
  std::string name(rest.substr(0, e));
  if (!IsCacheFileName(name)) return true;  // never touched: it is no file of the cache
  rest = rest.substr(e + 1);
  uint32_t size = 0;
  size_t i = 0;
  for (; i < rest.size() && rest[i] != sep; ++i) {
    if (!detail::IsDigit(rest[i])) {
      size = 0;
      while (i < rest.size() && rest[i] != sep) ++i;
      break;
    }
    size = size * 10 + static_cast<uint32_t>(rest[i] - '0');
  }
  int32_t loaded = i < rest.size() ? ParseCacheTime(rest.substr(i + 1)) : -1;
  if (size == 0 || loaded == -1) {
    DeleteFileA((Folder() + name).c_str());
    return true;
  }
  rest = rest.substr(std::min(rest.size(), i + 19));
  int32_t expires = -1;
  if (!rest.empty() && rest[0] != sep) {
    expires = ParseCacheTime(rest);
    rest = rest.substr(std::min<size_t>(rest.size(), 17));
  }
  if (!rest.empty() && rest[0] == sep) rest = rest.substr(1);
  uint32_t flags = 0;
  for (i = 0; i < rest.size() && rest[i] != sep; ++i) {
    if (!detail::IsDigit(rest[i])) {
      flags = 0;
      while (i < rest.size() && rest[i] != sep) ++i;
      break;
    }
    flags = flags * 10 + static_cast<uint32_t>(rest[i] - '0');
  }
  int32_t lastModified = i < rest.size() ? ParseCacheTime(rest.substr(i + 1)) : -1;
  if (!Append(End(), url, name, size, loaded, expires, flags & ~kTableOnly, lastModified)) return false;
  P().total += size;
  return true;
}

void ReadIndex() {
  auto text = pel::win32::fs::ReadWholeFile(Folder() + "CchMgr20.dat", 64u << 20);
  if (!text || text->empty()) return;
  std::vector<std::string_view> lines = shared::TextLines(*text);
  char sep = 0;
  if (lines[0] == kHeader3) sep = '\t';
  if (lines[0] == kHeader2) sep = ',';
  if (!sep) {
    DeleteAllCacheData();
    return;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].size() >= 1024) continue;
    if (!ReadLine(lines[i], sep)) {
      MarkChanged();
      break;
    }
  }
  Put32(4, Get32(4) & ~1u);
  if (P().total && lines.size() > 1 && End() == 8) MarkChanged();
}

bool OpenTable() {
  if (T().Mapped()) return true;
  Hold hold;
  bool created = false;
  if (!T().Map(&created)) return false;
  P().total = 0;
  if (created) ReadIndex();
  return true;
}

std::string UrlKey(const char* url, int postLength, const void* post) {
  return url && *url ? MakeKey(url, postLength, post) : std::string();
}

}  // namespace

std::string Folder() {
  CAccString dir;
  RegLoadCacheDir(dir);
  std::string s(static_cast<const char*>(dir));
  if (!s.empty() && s.back() != '\\' && s.back() != '/') s += s.find('\\') == std::string::npos && s[0] == '/' ? '/' : '\\';
  return s;
}

bool IsCacheFileName(const std::string& name) {
  if (name.size() < 4 || name.size() > 64 || !detail::StartsNoCase(name.c_str(), "QCH") ||
      name.find("..") != std::string::npos)
    return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || detail::IsDigit(c) || c == '.' || c == '_' || c == '-'))
      return false;
  return true;
}

std::string MakeKey(const char* url, int postLength, const void* post) {
  std::string key = url ? url : "";
  if (postLength > 0 && post) {
    uint32_t hash = 0;
    const auto* b = static_cast<const unsigned char*>(post);
    for (int i = 0; i < postLength; ++i) hash = hash * 33 + b[i];
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "??%x??", hash);
    key += suffix;
  }
  size_t hash = key.find('#');
  if (hash != std::string::npos && key.find('/', hash + 1) == std::string::npos) key.resize(hash);
  return key;
}

bool IsOpen() { return T().Mapped(); }

bool Lookup(const char* url, int postLength, const void* post, Entry* out, bool mark) {
  std::string key = UrlKey(url, postLength, post);
  if (!IsOpen() || key.empty()) return false;
  Hold hold;
  Rec r;
  if (Find(key, &r) == kBad) return false;
  out->fileName = std::string(r.name);
  out->loadedTime = static_cast<int32_t>(r.Field(kLoaded));
  out->expires = static_cast<int32_t>(r.Field(kExpires));
  out->flags = r.Field(kFlags);
  out->lastModified = static_cast<int32_t>(r.Field(kLastModified));
  if (mark) r.SetField(kFlags, out->flags | kFlagInUse);
  return true;
}

bool Store(const char* url, int postLength, const void* post, const char* fileName, int32_t loaded, int32_t expires,
           uint32_t flags, int32_t lastModified) {
  std::string key = UrlKey(url, postLength, post);
  if (!IsOpen() || key.empty()) return false;
  std::string name = fileName ? fileName : "";
  Hold hold;
  Rec r;
  if (Find(key, &r) != kBad) {
    bool sameFile = !name.empty() && detail::EqualNoCase(std::string(r.name).c_str(), name.c_str());
    if (sameFile && static_cast<int32_t>(r.Field(kLoaded)) == loaded &&
        static_cast<int32_t>(r.Field(kExpires)) == expires &&
        static_cast<int32_t>(r.Field(kLastModified)) == lastModified &&
        (r.Field(kFlags) & ~kTableOnly) == (flags & ~kTableOnly)) {
      r.SetField(kFlags, (r.Field(kFlags) | kFlagConfirmed) & ~kFlagInUse);
      return true;
    }
    P().total -= r.Field(kSizeField);
    if (!sameFile) DeleteCacheFile(r.name);
    Remove(r);
  }
  size_t end = End();
  if (end == kBad) return false;
  if (name.empty()) return true;
  if (!IsCacheFileName(name)) return false;
  int64_t size = CacheFileSize(name);
  if (size <= 0) {
    DeleteCacheFile(name);
    return true;
  }
  size_t len = key.size() + name.size() + 26;
  while (end != kBad && end + len + 4 > kSize) {
    bool removed = false;
    end = PurgeOldest(&removed);
    if (!removed) break;
  }
  // Every record in use (or one larger than the table): the copy is not kept.
  if (!Append(end, key, name, static_cast<uint32_t>(size), loaded, expires, flags | kFlagConfirmed, lastModified)) {
    DeleteCacheFile(name);
    return false;
  }
  P().total += size;
  Trim();
  return true;
}

bool Renew(const char* url, int postLength, const void* post) {
  std::string key = UrlKey(url, postLength, post);
  if (!IsOpen() || key.empty()) return false;
  Hold hold;
  Rec r;
  if (Find(key, &r) == kBad) return false;
  std::string name(r.name);
  uint32_t size = r.Field(kSizeField), expires = r.Field(kExpires), flags = r.Field(kFlags),
           lastModified = r.Field(kLastModified);
  Remove(r);
  return Append(End(), key, name, size, LocalTimeToGMT(static_cast<int32_t>(std::time(nullptr))),
                static_cast<int32_t>(expires), flags | kFlagConfirmed, static_cast<int32_t>(lastModified));
}

void Release(const char* url, int postLength, const void* post) {
  std::string key = UrlKey(url, postLength, post);
  if (!IsOpen() || key.empty()) return;
  Hold hold;
  Rec r;
  if (Find(key, &r) != kBad) r.SetField(kFlags, r.Field(kFlags) & ~kFlagInUse);
}

}  // namespace accessdesk::cache

namespace cache = accessdesk::cache;

namespace {

// The names of the cache folder's files that belong to the cache (none of read-only, hidden,
// system or folder).
std::vector<std::string> CacheFolderFiles() {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  pel::win32::UniqueFind h(FindFirstFileA((cache::Folder() + "QCH*.*").c_str(), &fd));
  if (!h) return out;
  do {
    if (!(fd.dwFileAttributes & cache::kNotCacheFile) && cache::IsCacheFileName(fd.cFileName))
      out.push_back(fd.cFileName);
  } while (FindNextFileA(h.get(), &fd));
  return out;
}

}  // namespace

BOOL InitCacheData() {
  cache::Process& p = cache::P();
  if (p.count++ > 0) return TRUE;
  p.data.reset(CreateMutexA(nullptr, FALSE, cache::kDataMutex));
  p.file.reset(CreateMutexA(nullptr, FALSE, cache::kFileMutex));
  if (p.data && p.file && cache::OpenTable()) return TRUE;
  p.data.reset();
  p.file.reset();
  p.count = 0;
  return FALSE;
}

BOOL TerminateCacheData() {
  cache::Process& p = cache::P();
  if (p.count <= 0) return TRUE;
  if (--p.count > 0) return TRUE;
  SaveCacheData();
  cache::T().Unmap();
  p = cache::Process{};
  return TRUE;
}

BOOL SaveCacheData() {
  if (!cache::IsOpen() || !(cache::Get32(4) & 1)) return TRUE;
  std::string folder = cache::Folder();
  if (folder.empty()) return FALSE;
  cache::Hold hold;
  std::string text = std::string(cache::kHeader3) + "\r\n";
  cache::Rec r;
  bool bad = false;
  for (size_t off = 8; cache::At(off, &r, &bad); off += r.len) {
    if (r.url.size() + r.name.size() + 79 >= 1024) continue;
    char numbers[64];
    text += std::string(r.url) + "\t" + std::string(r.name) + "\t";
    std::snprintf(numbers, sizeof numbers, "%u", r.Field(cache::kSizeField));
    text += std::string(numbers) + "\t" + cache::FormatCacheTime(static_cast<int32_t>(r.Field(cache::kLoaded)), true) + "\t" +
            cache::FormatCacheTime(static_cast<int32_t>(r.Field(cache::kExpires)), false) + "\t";
    std::snprintf(numbers, sizeof numbers, "%u", r.Field(cache::kFlags) & ~cache::kTableOnly);
    text += std::string(numbers) + "\t" +
            cache::FormatCacheTime(static_cast<int32_t>(r.Field(cache::kLastModified)), false) + "\r\n";
  }
  std::string tmp = folder + "CchMgr20.tmp", dat = folder + "CchMgr20.dat", bak = folder + "CchMgr20.bak";
  if (!pel::win32::fs::WriteWholeFile(tmp, text, pel::win32::fs::Keep::Plain)) {
    DeleteFileA(tmp.c_str());
    return FALSE;
  }
  DeleteFileA(bak.c_str());
  MoveFileA(dat.c_str(), bak.c_str());
  if (!MoveFileA(tmp.c_str(), dat.c_str())) return FALSE;
  cache::Put32(4, cache::Get32(4) & ~1u);
  return TRUE;
}

BOOL GetCacheDataEx(const char* url, int postLength, const void* post, CAccString& fileName, DWORD* loaded,
                    DWORD* expires, DWORD* flags, DWORD* lastModified) {
  cache::Entry e;
  bool found = cache::Lookup(url, postLength, post, &e, false);
  fileName = e.fileName.c_str();
  if (loaded) *loaded = static_cast<DWORD>(e.loadedTime);
  if (expires) *expires = static_cast<DWORD>(e.expires);
  if (flags) *flags = e.flags;
  if (lastModified) *lastModified = static_cast<DWORD>(e.lastModified);
  return found ? TRUE : FALSE;
}

BOOL GetCacheData(const char* url, CAccString& fileName, DWORD* loaded, DWORD* expires, DWORD* flags,
                  DWORD* lastModified) {
  return GetCacheDataEx(url, 0, nullptr, fileName, loaded, expires, flags, lastModified);
}

BOOL DeleteAllCacheData() {
  cache::Hold hold;
  if (cache::IsOpen()) {
    cache::Put32(4, 0);
    cache::Put32(8, 0);
    cache::P().total = 0;
  }
  std::string folder = cache::Folder();
  if (folder.empty()) return FALSE;
  for (const std::string& name : CacheFolderFiles()) DeleteFileA((folder + name).c_str());
  DeleteFileA((folder + "CchMgr20.dat").c_str());
  DeleteFileA((folder + "CchMgr20.bak").c_str());
  return TRUE;
}

BOOL RestoreCacheData() {
  if (!cache::IsOpen()) return FALSE;
  cache::Hold hold;
  std::string folder = cache::Folder();
  std::vector<std::string> named;
  cache::Rec r;
  bool bad = false;
  size_t off = 8;
  while (cache::At(off, &r, &bad)) {
    DWORD attributes = GetFileAttributesA((folder + std::string(r.name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & cache::kNotCacheFile)) {
      cache::P().total -= r.Field(cache::kSizeField);
      cache::Remove(r);
      continue;
    }
    named.emplace_back(r.name);
    off += r.len;
  }
  for (const std::string& name : CacheFolderFiles()) {
    bool known = false;
    for (const std::string& n : named) known = known || accessdesk::detail::EqualNoCase(n.c_str(), name.c_str());
    if (!known) DeleteFileA((folder + name).c_str());
  }
  return TRUE;
}

BOOL ChangeCacheDir(const char* folder) {
  if (!folder || !*folder) return FALSE;
  char full[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(folder, sizeof full, full, nullptr);
  if (n == 0 || n > MAX_PATH) return FALSE;
  DWORD attributes = GetFileAttributesA(full);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    char probe[MAX_PATH + 1];
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || !GetTempFileNameA(full, "T", 0, probe)) return FALSE;
    DeleteFileA(probe);
  } else if (!CreatePluralDirectorys(full, nullptr)) {
    return FALSE;
  }
  std::vector<std::string> moved;
  {
    cache::Hold hold;
    std::string from = cache::Folder(), to = full;
    if (!to.empty() && to.back() != '\\' && to.back() != '/') to += '\\';
    if (accessdesk::detail::EqualNoCase(from.c_str(), to.c_str())) return TRUE;
    std::vector<std::string> names = CacheFolderFiles();
    for (const char* f : {"CchMgr20.dat", "CchMgr20.bak", "VstMgr20.dat", "VstMgr20.bak", "Cookie.dat", "Cookie.bak"})
      names.push_back(f);
    bool ok = true;
    for (const std::string& name : names) {
      DeleteFileA((to + name).c_str());
      if (GetFileAttributesA((from + name).c_str()) != INVALID_FILE_ATTRIBUTES &&
          !MoveFileExA((from + name).c_str(), (to + name).c_str(), MOVEFILE_COPY_ALLOWED)) {
        ok = false;
        break;
      }
      moved.push_back(name);
    }
    if (!ok) {
      for (const std::string& name : moved) MoveFileExA((to + name).c_str(), (from + name).c_str(), MOVEFILE_COPY_ALLOWED);
      return FALSE;
    }
    RegSaveCacheDir(full);
    if (cache::IsOpen()) cache::MarkChanged();
  }
  if (cache::IsOpen()) {
    RestoreCacheData();
    cache::Hold hold;
    cache::Trim();
  }
  accessdesk::visit::MarkVisitDataChanged();
  return TRUE;
}

BOOL GetCacheManagementData(DWORD* count, DWORD* capacity, DWORD* used, DWORD* cached) {
  DWORD c = 0, cap = 0, u = 0, total = 0;
  BOOL ok = FALSE;
  if (cache::IsOpen()) {
    cache::Hold hold;
    cache::Rec r;
    bool bad = false;
    size_t off = 8;
    for (; cache::At(off, &r, &bad); off += r.len) ++c;
    cap = cache::kSize;
    u = static_cast<DWORD>(off);
    total = static_cast<DWORD>(std::max<int64_t>(0, cache::P().total));
    ok = TRUE;
  }
  if (count) *count = c;
  if (capacity) *capacity = cap;
  if (used) *used = u;
  if (cached) *cached = total;
  return ok;
}

BOOL GetCacheList(CAccStringArray& urls, CAccStringArray& fileNames) {
  if (!cache::IsOpen()) return FALSE;
  cache::Hold hold;
  cache::Rec r;
  bool bad = false;
  for (size_t off = 8; cache::At(off, &r, &bad); off += r.len) {
    urls.Add(std::string(r.url).c_str());
    fileNames.Add(std::string(r.name).c_str());
  }
  return TRUE;
}
