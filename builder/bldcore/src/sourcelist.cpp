// Reading the scheduler's source list into the source entries and the source time table.
#include "lwdbbld/sourcelist.h"

#include <algorithm>
#include <new>

#include "lwdbbld/edition.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/settings.h"
#include "lwdbbld/text.h"
#include "sundries32/sundries32.h"
#include "win32/windows.h"

namespace lwdbbld {

namespace {

constexpr int kEnd = -1;

std::vector<SourceEntry> gEntries;
std::vector<SourceTimeEntry> gTimes;

bool EndsField(int c) { return c == '\t' || c == '\n' || c == kEnd; }

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // any other character counts as 0
}

// Two digits a byte, high half first; an odd last digit is dropped.
std::vector<BYTE> DecodeHex(const std::string& digits) {
  std::vector<BYTE> bytes(digits.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<BYTE>(HexDigit(static_cast<unsigned char>(digits[2 * i])) << 4 |
                                 HexDigit(static_cast<unsigned char>(digits[2 * i + 1])));
  return bytes;
}

std::string DecipherText(const std::string& digits) {
  std::vector<BYTE> bytes = DecodeHex(digits);
  size_t count = bytes.size();
  bytes.push_back(0);  // the zero that ends a value filling its last block
  DecipherSourceCredential(bytes.data(), static_cast<DWORD>(count));
  return std::string(reinterpret_cast<const char*>(bytes.data()));
}

void StoreField(int letter, const std::string& value, SourceEntry* entry) {
  switch (letter) {
    case 'u': entry->user = value; break;
    case 'p': entry->password = value; break;
    case 'U': entry->user = DecipherText(value); break;
    case 'P': entry->password = DecipherText(value); break;
    case 'd': case 'D': entry->data = DecodeHex(value); break;
    default: break;
  }
}

// Appends c, and its trail byte when c leads a double-byte character; answers the next
// character to look at.
int TakeChar(TextReader& in, int c, std::string* out) {
  out->push_back(static_cast<char>(c));
  int next = in.Get();
  if (pel::cp932::IsLeadByte(static_cast<unsigned char>(c)) && next >= 0x40) {
    out->push_back(static_cast<char>(next));
    next = in.Get();
  }
  return next;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && _strnicmp(text.c_str(), prefix, n) == 0;
}

void ReportBadList(const char* failure, const std::string& path) {
  ReportError(failure, path.c_str(), "更新・作成処理はできません。");
}

// A source line that names no URL, or lacks the tab and flag after it, would otherwise end the
// list or reach no provider, and the box would be built empty: the line is refused by number.
bool RefuseSourceLine(const std::string& path, int number, const SourceEntry& entry, bool ended) {
  const bool url = entry.path.find("://") != std::string::npos;
  if (!ended && url) return false;
  const std::string where = path + ":" + std::to_string(number);
  const char* cause = !url ? InEdition("the line is not a URL (file:///folder, a tab, then TRUE or FALSE)",
                                       "行が URL ではありません (file:///フォルダ、タブ、TRUE または FALSE)")
                           : InEdition("the URL is not followed by a tab and TRUE or FALSE",
                                       "URL の後にタブと TRUE または FALSE がありません");
  ReportError("処理内容記述ファイルが不正です", where.c_str(), cause, entry.path.c_str(), "更新・作成処理はできません。");
  return true;
}

// Reads the list through `keep`, which takes each entry; -1 as ReadSourceList answers. With
// `checked`, a line that is no source is refused.
template <class Keep>
int ReadList(const std::string& path, Keep keep, bool checked = false) {
  TextReader in;
  if (!in.Open(path)) return -1;
  try {
    std::string line;
    if (!in.ReadLine(&line)) {
      ReportBadList("処理内容記述ファイルが不正です", path);
      LWDBBLD_TRACE(-1);
      return -1;
    }
    for (int number = 2;; ++number) {
      SourceEntry entry;
      int r = ReadSourceEntry(in, &entry);
      // An empty line ends the list.
      if (checked && !entry.path.empty() && RefuseSourceLine(path, number, entry, r == 2)) return -1;
      if (r == 2) break;
      keep(std::move(entry));
      if (r == 0) break;
    }
  } catch (const std::bad_alloc&) {
    ReportBadList("メモリが不足しています", path);
    return -1;
  }
  LWDBBLD_TRACE(0);
  return 0;
}

}  // namespace

int ReadSourceEntry(TextReader& in, SourceEntry* entry) {
  *entry = SourceEntry();
  int c = in.Get();
  while (c == ' ' || c == '\t') c = in.Get();
  if (c == kEnd) return 2;
  while (!EndsField(c)) c = TakeChar(in, c, &entry->path);
  if (c != '\t') return 2;

  c = in.Get();
  while (c == ' ' || c == '\t') c = in.Get();
  entry->subfolders = (c == 'F' || c == 'f') ? 0 : 1;
  while (!EndsField(c)) c = in.Get();

  // Fields: "/", a letter, the value up to a tab, a line end or the next "/" (which drops the
  // unfinished value). Anything outside a field is skipped.
  while (c != '\n' && c != kEnd) {
    if (c != '/') {
      c = in.Get();
      continue;
    }
    int letter = in.Get();
    if (letter == '\n' || letter == kEnd || letter == '/') {
      c = letter;
      continue;
    }
    std::string value;
    c = in.Get();
    while (!EndsField(c) && c != '/') c = TakeChar(in, c, &value);
    if (c != '/') StoreField(letter, value, entry);
  }
  if (StartsWithNoCase(entry->path, "x-lotus-notes")) entry->subfolders = 1;
  return c == '\n' ? 1 : 0;
}

// ---- credentials

std::string SourceListKey() {
  static const std::string key = ReadCipherKey("SourceListKey", "TOVRASEL");
  return key;
}

int DecipherSourceCredential(BYTE* bytes, DWORD count) {
  BYTE key[SUN_KEY_BYTES];
  PrepareCipherKey(SourceListKey(), key);
  return SunDecipher(bytes, count, key);
}

// ---- source entries

std::vector<SourceEntry>& SourceEntries() { return gEntries; }

int AppendSourceEntry(SourceEntry entry) {
  try {
    gEntries.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

int ReadSourceList(const std::string& path) {
  return ReadList(
      path,
      [](SourceEntry entry) {
        StripTrailingSeparator(&entry.path);
        gEntries.push_back(std::move(entry));
      },
      true);
}

void FreeSourceList() { std::vector<SourceEntry>().swap(gEntries); }

// ---- source time table

std::vector<SourceTimeEntry>& SourceTimes() { return gTimes; }

int ReadSourceTimeList(const std::string& path) {
  std::vector<SourceTimeEntry> read;
  int result = ReadList(path, [&read](SourceEntry entry) {
    read.push_back(SourceTimeEntry{std::move(entry.path), entry.subfolders, 0});
  });
  if (result == 0) gTimes.insert(gTimes.begin(), std::make_move_iterator(read.rbegin()), std::make_move_iterator(read.rend()));
  return result;
}

void FreeSourceTimeList() { std::vector<SourceTimeEntry>().swap(gTimes); }

void SetSourceTime(const std::string& path, uint64_t time) {
  for (SourceTimeEntry& e : gTimes)
    if (e.path == path) {
      e.time = time;
      return;
    }
}

bool SourcePathCovers(const SourceTimeEntry& entry, const std::string& url) {
  if (url == entry.path) return true;
  if (url.size() < entry.path.size()) return false;
  std::string path = NormaliseSlashes(entry.path);
  std::string u = NormaliseSlashes(url);
  if (u == path) return true;
  // Cut the URL back one folder at a time: once when it must lie directly in the path, as far
  // as the path's length when it may lie anywhere below.
  do {
    size_t cut = LastSeparator(u, true);
    if (cut == std::string::npos) return false;
    u.resize(cut);
    if (u == path) return true;
  } while (entry.subfolders && u.size() > path.size());
  return false;
}

void SetSourceTimeByPrefix(const std::string& url, uint64_t time) {
  for (SourceTimeEntry& e : gTimes)
    if (SourcePathCovers(e, url)) {
      e.time = time;
      return;
    }
}

uint64_t GetSourceTimeByPrefix(const std::string& url) {
  for (const SourceTimeEntry& e : gTimes)
    if (SourcePathCovers(e, url)) return e.time;
  return 0;
}

uint64_t GetSourceTime(const std::string& path, int subfolders) {
  for (const SourceTimeEntry& e : gTimes)
    if (e.path == path && e.subfolders == subfolders) return e.time;
  return 0;
}

}  // namespace lwdbbld
