#include "browsenotes/items.h"
#include "win32/owned.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "win32/filesystem.h"

using pel::win32::UniqueHandle;

namespace brw {
namespace {

struct LiveSet {
  std::mutex lock;
  std::unordered_set<const void*> items;
};

// An object, not a leaked pointer: the reader library may be unloaded and loaded again.
LiveSet& Live() {
  static LiveSet set;
  return set;
}

}  // namespace

int CopyOut(const std::string& text, char* buffer) {
  if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

CTreeItem::CTreeItem() {
  std::lock_guard<std::mutex> g(Live().lock);
  Live().items.insert(this);
}

CTreeItem::~CTreeItem() {
  while (!children.empty()) children.pop_back();  // the last child first
  std::lock_guard<std::mutex> g(Live().lock);
  Live().items.erase(this);
}

bool IsLiveItem(const void* item) {
  if (!item) return false;
  std::lock_guard<std::mutex> g(Live().lock);
  return Live().items.count(item) != 0;
}

int CTreeItem::GetInfo(int kind, char* buffer) const {
  if (kind == 0) return GetURL(buffer);
  if (kind == 1) return CopyOut(name, buffer);
  return -1;
}

CTreeItem* CTreeItem::FindChild(const std::string& key, int kind) {
  // A walk down the prefix chain: a loop, so that no depth of folders can exhaust the stack.
  CTreeItem* at = this;
  while (at) {
    const std::string& own = kind == 0 ? at->url : at->name;
    if (own == key) return at;
    CTreeItem* next = nullptr;
    for (const auto& child : at->children) {
      const std::string& s = kind == 0 ? child->url : child->name;
      size_t shared = 0;
      while (shared < s.size() && shared < key.size() && s[shared] == key[shared]) ++shared;
      if (shared == s.size() && shared == key.size()) return child.get();
      if (kind == 0 && shared == s.size()) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return nullptr;
}

CTreeItem* CTreeItem::GetChild(int index) const {
  return index < 0 || index >= GetChildCount() ? nullptr : children[static_cast<size_t>(index)].get();
}

CTreeItem* CTreeItem::Append(std::unique_ptr<CTreeItem> child) {
  children.push_back(std::move(child));
  return children.back().get();
}

void CTreeItem::MergeSameFolders() {
  for (size_t i = 0; i < children.size(); ++i) {
    CTreeItem* first = children[i].get();
    if (first->GetFolderType() != 2) continue;
    bool merged = false;
    for (size_t j = i + 1; j < children.size();) {
      if (children[j]->GetFolderType() == 2 && children[j]->url == first->url) {
        for (auto& moved : children[j]->children) first->children.push_back(std::move(moved));
        children[j]->children.clear();
        children.erase(children.begin() + static_cast<long>(j));
        merged = true;
      } else {
        ++j;
      }
    }
    if (merged) first->MergeSameFolders();
  }
}

CAccountItem::~CAccountItem() = default;

int CBookmarkFolderItem::GetBookmarkCount() {
  int total = 0;
  for (const auto& child : children) {
    int type = child->GetFolderType();
    if (type == 3) ++total;
    else if (type == 2) total += child->GetBookmarkCount();
  }
  return total;
}

namespace {
using pel::cp932::IsTrailByte;
}  // namespace

bool EndsWithSeparator(const std::string& path) {
  if (path.empty()) return false;
  if (path.back() == '/') return true;
  if (path.back() != '\\') return false;
  // Count the possible lead bytes before it, each followed by a possible trail byte.
  size_t count = 0;
  for (size_t i = path.size() - 1; i > 0; --i) {
    unsigned char c = static_cast<unsigned char>(path[i - 1]);
    if (!IsLeadByte(c) || !IsTrailByte(static_cast<unsigned char>(path[i]))) break;
    ++count;
  }
  return count % 2 == 0;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return EndsWithSeparator(folder) ? folder + name : folder + "\\" + name;
}

std::string CollapseDoubledBackslashes(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c) && i + 1 < path.size()) {
      out += path[i];
      out += path[++i];
      continue;
    }
    out += path[i];
    if (c == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
  }
  return out;
}

bool ReadWholeFile(const std::string& path, std::string* out, size_t limit) {
  auto head = pel::win32::fs::ReadFileHead(path, limit, FILE_SHARE_READ | FILE_SHARE_WRITE);
  *out = head ? std::move(*head) : std::string();
  return head.has_value();
}

std::string RegString(HKEY key, const char* name, DWORD max) {
  std::string buf(max + 1, '\0');
  DWORD size = max, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return "";
  buf.resize(std::min<size_t>(size, max));
  return buf.substr(0, buf.find('\0'));
}

bool ProgramVersion(const std::string& program, DWORD* ms, DWORD* ls) {
  DWORD handle = 0, size = GetFileVersionInfoSizeA(program.c_str(), &handle);
  if (size == 0) return false;
  std::string block(size, '\0');
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  if (!GetFileVersionInfoA(program.c_str(), handle, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len) || len < sizeof *fixed)
    return false;
  *ms = fixed->dwFileVersionMS;
  *ls = fixed->dwFileVersionLS;
  return true;
}

int32_t FileSize(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  UniqueHandle h(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) return -1;
  DWORD size = GetFileSize(h.get(), nullptr);
  h.reset();
  return size == INVALID_FILE_SIZE ? -1 : static_cast<int32_t>(size);
}

int32_t FileTimeToRecordTime(uint32_t low, uint32_t high) {
  FILETIME utc = {low, high}, local = {};
  WORD date = 0, clock = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &clock)) return -1;
  tm fields = {};
  fields.tm_year = (date >> 9) + 80;
  fields.tm_mon = ((date >> 5) & 15) - 1;
  fields.tm_mday = date & 31;
  fields.tm_hour = clock >> 11;
  fields.tm_min = (clock >> 5) & 63;
  fields.tm_sec = 0;
  fields.tm_isdst = 0;
  time_t t = mktime(&fields);
  return t == static_cast<time_t>(-1) || t > INT32_MAX || t < INT32_MIN ? -1 : static_cast<int32_t>(t);
}

uint32_t U32At(const std::string& bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return 0;
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

uint16_t U16At(const std::string& bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) return 0;
  uint16_t v;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}

std::string TextAt(const std::string& bytes, size_t at, size_t max) {
  if (at >= bytes.size()) return "";
  size_t n = std::min(max, bytes.size() - at);
  const char* p = bytes.data() + at;
  const void* zero = std::memchr(p, 0, n);
  return std::string(p, zero ? static_cast<const char*>(zero) - p : n);
}

}  // namespace brw
