#include "sharedtable.h"

#include <cstring>
#include <utility>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/mapping.h"
#include "win32/sync.h"

namespace accessdesk::shared {

bool Table::Map(bool* created) {
  *created = false;
  if (view_) return true;
  for (int attempt = 0; attempt < 3; ++attempt) {
    pel::win32::UniqueHandle map(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name_));
    bool made = false;
    if (!map) {
      map.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size_, name_));
      if (!map) return false;
      made = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    pel::win32::UniqueView view(MapViewOfFile(map.get(), FILE_MAP_ALL_ACCESS, 0, 0, size_));
    if (!view) return false;
    map_ = std::move(map);
    view_ = std::move(view);
    if (made) {
      std::memcpy(View(), tag_, 4);
      Clear();
      *created = true;
      return true;
    }
    if (std::memcmp(View(), tag_, 4) == 0) return true;
    Unmap();
  }
  return false;
}

void Table::Unmap() {
  view_.reset();
  map_.reset();
}

uint32_t Table::Get32(size_t off) const {
  uint32_t v;
  std::memcpy(&v, View() + off, 4);
  return v;
}

void Table::Put32(size_t off, uint32_t v) { std::memcpy(View() + off, &v, 4); }

void Table::Clear() {
  Put32(4, 0);
  Put32(8, 0);
}

bool Table::At(size_t off, Rec* r, bool* bad) const {
  *bad = false;
  if (off + 4 > size_) return !(*bad = true);
  uint32_t len = Get32(off);
  if (len == 0) return false;
  uint32_t fixed = 4 + 4u * static_cast<uint32_t>(fields_);
  if (len < fixed + static_cast<uint32_t>(strings_) || len > size_ || off + len + 4 > size_) return !(*bad = true);
  const char* p = reinterpret_cast<const char*>(View()) + off + 4 + (fieldsFirst_ ? 4u * fields_ : 0);
  size_t room = len - fixed, used = 0;
  for (int i = 0; i < strings_; ++i) {
    const char* z = static_cast<const char*>(std::memchr(p + used, 0, room - used));
    if (!z) return !(*bad = true);
    r->s[i] = std::string_view(p + used, static_cast<size_t>(z - (p + used)));
    used += r->s[i].size() + 1;
  }
  if (used != room) return !(*bad = true);
  r->off = off;
  r->len = len;
  return true;
}

size_t Table::End() const {
  Rec r;
  bool bad = false;
  size_t off = 8;
  while (At(off, &r, &bad)) off += r.len;
  return bad ? kBad : off;
}

void Table::Remove(const Rec& r) {
  size_t end = End();
  if (end == kBad || end < r.off + r.len)
    Put32(8, 0);
  else
    std::memmove(View() + r.off, View() + r.off + r.len, end + 4 - (r.off + r.len));
  MarkChanged();
}

bool Table::Append(size_t end, std::initializer_list<std::string_view> strings, std::initializer_list<uint32_t> fields) {
  size_t len = 4 + 4 * fields.size();
  for (std::string_view s : strings) len += s.size() + 1;
  if (end == kBad || end + len + 4 > size_) return false;
  size_t at = end + 4;
  auto putFields = [&] {
    for (uint32_t f : fields) {
      Put32(at, f);
      at += 4;
    }
  };
  if (fieldsFirst_) putFields();
  for (std::string_view s : strings) {
    std::memcpy(View() + at, s.data(), s.size());
    View()[at + s.size()] = 0;
    at += s.size() + 1;
  }
  if (!fieldsFirst_) putFields();
  Put32(end, static_cast<uint32_t>(len));
  Put32(end + len, 0);
  MarkChanged();
  return true;
}

std::vector<std::string_view> TextLines(std::string_view all) {
  std::vector<std::string_view> lines;
  while (!all.empty()) {
    size_t lf = all.find('\n');
    std::string_view l = all.substr(0, lf);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    if (lf == std::string_view::npos) break;
    all.remove_prefix(lf + 1);
  }
  return lines;
}

MutexHold::MutexHold(HANDLE mutex, DWORD wait) : h_(mutex) {
  DWORD w = h_ ? WaitForSingleObject(h_, wait) : WAIT_FAILED;
  ok_ = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
}

MutexHold::~MutexHold() {
  if (ok_) ReleaseMutex(h_);
}

}  // namespace accessdesk::shared
