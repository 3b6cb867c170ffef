// Document information: dates, the Info texts as Shift-JIS, the property block and the options.
#include <cstring>

#include "leaftext/leaftext.h"
#include "leaftext_core.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueKey;

namespace leaftext {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool Valid(const SYSTEMTIME& t) {
  FILETIME f;
  return t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 && t.wHour < 24 && t.wMinute < 60 &&
         t.wSecond < 60 && SystemTimeToFileTime(&t, &f);
}

void Put32(std::string& out, uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

void Set32(std::string& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

// A local time as the file time of its UTC instant.
FILETIME ToFileTime(const SYSTEMTIME& local) {
  FILETIME lf{}, utc{};
  SystemTimeToFileTime(&local, &lf);
  if (!LocalFileTimeToFileTime(&lf, &utc)) utc = lf;
  return utc;
}

}  // namespace

std::optional<SYSTEMTIME> ParsePdfDate(std::string_view text, bool monthForm) {
  SYSTEMTIME t{};
  if (text.size() == 16 && text.substr(0, 2) == "D:") {
    std::string_view d = text.substr(2);
    for (char c : d)
      if (!IsDigit(c)) return std::nullopt;
    t.wYear = WORD(Number(d.substr(0, 4)));
    t.wMonth = WORD(Number(d.substr(4, 2)));
    t.wDay = WORD(Number(d.substr(6, 2)));
    t.wHour = WORD(Number(d.substr(8, 2)));
    t.wMinute = WORD(Number(d.substr(10, 2)));
    t.wSecond = WORD(Number(d.substr(12, 2)));
    if (!Valid(t)) return std::nullopt;
    return t;
  }
  if (!monthForm) return std::nullopt;
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  int months = 0, month = 0;
  for (int m = 0; m < 12; ++m)
    for (size_t at = upper.find(kMonths[m]); at != std::string::npos; at = upper.find(kMonths[m], at + 1)) {
      ++months;
      month = m + 1;
    }
  int days = 0, years = 0, day = 0, year = 0;
  for (size_t i = 0; i < upper.size();) {
    if (!IsDigit(upper[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < upper.size() && IsDigit(upper[j])) ++j;
    bool ended = j == upper.size() || upper[j] == ' ' || upper[j] == ',' || upper[j] == '/' || upper[j] == '-';
    if (ended && j - i <= 2) ++days, day = Number(std::string_view(upper).substr(i, j - i));
    if (ended && j - i == 4) ++years, year = Number(std::string_view(upper).substr(i, 4));
    i = j;
  }
  if (months != 1 || days != 1 || years != 1) return std::nullopt;
  t.wYear = WORD(year);
  t.wMonth = WORD(month);
  t.wDay = WORD(day);
  if (!Valid(t)) return std::nullopt;
  return t;
}

std::string InfoText(std::string_view raw) {
  if (raw.size() < 2 || uint8_t(raw[0]) != 0xFE || uint8_t(raw[1]) != 0xFF) return std::string(raw);
  std::u16string wide;
  for (size_t i = 2; i + 1 < raw.size(); i += 2) wide += char16_t(uint8_t(raw[i]) << 8 | uint8_t(raw[i + 1]));
  // A language escape: U+001B, a code, U+001B.
  if (!wide.empty() && wide[0] == 0x1B) {
    size_t close = wide.find(char16_t(0x1B), 1);
    wide.erase(0, close == std::u16string::npos ? wide.size() : close + 1);
  }
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(932, 0, wide.data(), int(wide.size()), nullptr, 0, "?", nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(932, 0, wide.data(), int(wide.size()), out.data(), n, "?", nullptr);
  return out;
}

std::string BuildSummaryBlock(const DocumentInfo& info, bool withTitle) {
  struct Pair {
    uint32_t id;
    const std::string* text;
    const std::optional<SYSTEMTIME>* time;
    bool zeroTime;
  };
  static const std::string kEmpty, kRevision = "0";
  const Pair pairs[9] = {
      {2, withTitle ? &info.title : &kEmpty, nullptr, false},
      {4, &info.author, nullptr, false},
      {12, nullptr, &info.created, false},
      {5, &info.keywords, nullptr, false},
      {7, &kEmpty, nullptr, false},
      {8, &kEmpty, nullptr, false},
      {13, nullptr, &info.modified, false},
      {9, &kRevision, nullptr, false},
      {10, nullptr, nullptr, true},
  };
  std::string block(80, '\0');
  uint32_t count = 9;
  for (size_t i = 0; i < 9; ++i) {
    const Pair& p = pairs[i];
    Set32(block, 8 + i * 8, p.id);
    if (p.text) {
      Set32(block, 12 + i * 8, uint32_t(block.size()));
      Put32(block, 30);  // VT_LPSTR
      Put32(block, uint32_t(p.text->size() + 1));
      block += *p.text;
      block += '\0';
      while (block.size() % 4) block += '\0';
    } else if (p.zeroTime || (p.time && *p.time)) {
      Set32(block, 12 + i * 8, uint32_t(block.size()));
      Put32(block, 64);  // VT_FILETIME
      FILETIME f{};
      if (!p.zeroTime) f = ToFileTime(**p.time);
      Put32(block, f.dwLowDateTime);
      Put32(block, f.dwHighDateTime);
    } else {
      --count;  // offset stays 0
    }
  }
  Set32(block, 0, uint32_t(block.size()));
  Set32(block, 4, count);
  return block;
}

std::optional<std::vector<std::pair<uint32_t, SummaryValue>>> ParseSummaryBlock(std::string_view block) {
  auto get = [&](size_t at, uint32_t* v) {
    if (at > block.size() || block.size() - at < 4) return false;
    std::memcpy(v, block.data() + at, 4);
    return true;
  };
  uint32_t size = 0, count = 0;
  if (!get(0, &size) || !get(4, &count) || size > block.size() || block.size() < 80) return std::nullopt;
  std::vector<std::pair<uint32_t, SummaryValue>> values;
  for (size_t i = 0; i < 9; ++i) {
    uint32_t id = 0, offset = 0;
    get(8 + i * 8, &id);
    get(12 + i * 8, &offset);
    if (offset == 0) continue;
    SummaryValue v;
    if (offset < 80 || !get(offset, &v.type)) return std::nullopt;
    if (v.type == 30) {
      uint32_t length = 0;
      if (!get(size_t(offset) + 4, &length) || length == 0 || uint64_t(offset) + 8 + length > size)
        return std::nullopt;
      v.text.assign(block.data() + offset + 8, length - 1);
    } else if (v.type == 64) {
      if (!get(size_t(offset) + 4, &v.time.dwLowDateTime) || !get(size_t(offset) + 8, &v.time.dwHighDateTime))
        return std::nullopt;
    } else {
      return std::nullopt;
    }
    values.emplace_back(id, std::move(v));
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

Options ReadOptions() {
  Options o;
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLeaftextOptionKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return o;
  auto dword = [&](const char* name, uint32_t* value) {
    DWORD v = 0, size = sizeof v, type = 0;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof v)
      *value = v;
  };
  dword("VerticalThreshold", &o.vertical);
  dword("HorizontalThreshold", &o.horizontal);
  dword("ExtractTitle", &o.extractTitle);
  char text[257];
  DWORD size = sizeof text - 1, type = 0;
  if (RegQueryValueExA(key.get(), "Password", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    text[size] = 0;
    o.password = std::string(text);
  }
  return o;
}

}  // namespace leaftext
