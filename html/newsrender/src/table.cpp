#include "table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codes.h"
#include "newsrender/newsrender.h"
#include "settings.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/lasterror.h"
#include "win32/path.h"
#include "win32/stateroot.h"
#include "win32/time.h"

namespace nwr {
namespace {

constexpr size_t kMaxArticles = 20;
constexpr long kDefaultReserve = 0xA00000, kMinReserve = 0x28000;

std::string ArticleKey(std::string url) {
  if (!url.empty() && url.front() == '<') url.erase(0, 1);
  if (!url.empty() && url.back() == '>') url.pop_back();
  if (url.compare(0, 5, "news:") == 0) url.erase(0, 5);
  size_t q = url.find('?');
  if (q != std::string::npos) url.resize(q);
  return url;
}

// The system's temporary folder when no one else may write into it, else one under the state
// root: part files are read back by name, so nobody else may place or swap one.
std::string TemporaryFolder() {
  char path[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof path, path);
  if (length > 0 && length < MAX_PATH) {
    std::string folder(path, length);
    std::string bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    if (pel::win32::fs::IsPrivateFolder(bare)) return folder;
  }
  try {
    std::string own = pel::StatePath("tmp");
    if (pel::win32::fs::MakePrivateFolder(own)) return own + "/";
  } catch (const pel::StateRootError&) {
  }
  return {};
}

}  // namespace

// Copies text with its zero byte when it fits; the buffer's first byte is cleared first.
bool CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  buffer[0] = '\0';
  if (static_cast<size_t>(size) < text.size() + 1) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

PartFile::~PartFile() {
  if (!path.empty()) DeleteFileA(path.c_str());
}

DataBuffer::DataBuffer(long reserve)
    : buffer_(static_cast<LONG>(reserve == 0 ? kDefaultReserve : reserve < kMinReserve ? kMinReserve : reserve)) {}

bool DataBuffer::Append(const unsigned char* data, int length) {
  if (finished_) return false;
  if (!data || length <= 0) return true;
  if (length_ + static_cast<size_t>(length) >= 0x7FFF0000u) return false;
  BYTE* base = buffer_.GetBuffer(static_cast<LONG>(length_ + static_cast<size_t>(length)));
  if (!base) return false;
  for (int i = 0; i < length; ++i) {
    unsigned char c = data[i];
    if (c == '.' && lineState_ == kAfterLeadingDot) {
      lineState_ = kInLine;
      unstuffedAt_ = length_ - 1;
      continue;
    }
    base[length_++] = c;
    if (c == '\r' || c == '\n')
      lineState_ = kLineStart;
    else
      lineState_ = c == '.' && lineState_ == kLineStart ? kAfterLeadingDot : kInLine;
  }
  return true;
}

void DataBuffer::Finish() {
  finished_ = true;
  const char* d = Data();
  size_t end = length_;
  while (end > 0 && (d[end - 1] == '\r' || d[end - 1] == '\n')) --end;
  // A dot line that was stuffed is text, not the end line.
  if (end < length_ && end >= 1 && d[end - 1] == '.' && end - 1 != unstuffedAt_ &&
      (end == 1 || d[end - 2] == '\r' || d[end - 2] == '\n'))
    length_ = end - 1;
}

// Destroyed when the library unloads, deleting every part file.
Table& Table::Get() {
  static Table table;
  return table;
}

Article* Table::Find(int handle) {
  auto it = articles.find(handle);
  if (it == articles.end()) return nullptr;
  currentHandle = handle;
  return &it->second;
}

void Table::Discard(int handle) {
  auto it = articles.find(handle);
  if (it != articles.end()) {
    const std::string& key = it->second.key;
    for (auto p = parts.begin(); p != parts.end();) {
      const std::string& k = p->first;
      if (k == key || k.compare(0, key.size() + 6, key + "?part=") == 0)
        p = parts.erase(p);
      else
        ++p;
    }
    articles.erase(it);
  }
  std::erase(handles, handle);
  if (currentHandle == handle) currentHandle = articles.empty() ? 0 : articles.begin()->first;
}

const std::string& Table::CacheFolder() {
  if (!folderRead_) {
    folderRead_ = true;
    folder_ = ReadStringSetting("CacheDir");
    if (folder_.empty()) folder_ = TemporaryFolder();
    if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != '/') folder_ += '/';
    // The access manager names its cache folder before anything is cached there, so the folder
    // (and those above it) may not exist yet when the first article arrives.
    for (size_t at = folder_.find_first_of("\\/", 1); at != std::string::npos;
         at = folder_.find_first_of("\\/", at + 1))
      CreateDirectoryA(folder_.substr(0, at).c_str(), nullptr);
  }
  return folder_;
}

std::unique_ptr<PartFile> Table::NewPartFile(const std::string& suffix) {
  const std::string& folder = CacheFolder();
  if (folder.empty()) return nullptr;
  DWORD tick = GetTickCount();
  for (DWORD clash = 0; clash < 0x100000; ++clash, ++tick) {
    char name[64];
    std::snprintf(name, sizeof name, "NWR%05x.", static_cast<unsigned>(tick % 0x100000));
    std::string path = folder + name + (suffix.empty() ? "htm" : suffix);
    if (path.size() >= MAX_PATH) return nullptr;
    if (pel::win32::fs::CreatePrivateFile(path)) {
      auto file = std::make_unique<PartFile>();
      file->path = path;
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}

PartFile* Table::Enter(std::unique_ptr<PartFile> file) {
  PartFile* raw = file.get();
  parts[raw->key] = std::move(file);
  return raw;
}

PartFile* Table::FindPart(int handle, const char* part) {
  Article* a = Find(handle);
  if (!a) return nullptr;
  std::string key = a->key;
  if (part) key += std::string("?part=") + part;
  auto it = parts.find(key);
  return it == parts.end() ? nullptr : it->second.get();
}

}  // namespace nwr

using nwr::Table;
using nwr::CopyOut;

#define NWR_GUARD                   \
  Table& table = Table::Get();      \
  std::lock_guard<std::recursive_mutex> hold(table.lock)

NWR_API int NWROpen(const char* url) {
  try {
    if (!url || !*url) return 0;
    NWR_GUARD;
    int mode = nwr::ReadKanjiConvMode();
    std::string key = nwr::ArticleKey(url);
    for (auto& [handle, article] : table.articles) {
      if (article.key != key) continue;
      if (article.state != 3) return -1;
      if (article.mode == mode) {
        ++article.openCount;
        table.currentHandle = handle;
        return handle;
      }
      table.Discard(handle);
      break;
    }
    if (table.handles.size() >= nwr::kMaxArticles) {
      int victim = 0;
      for (int h : table.handles) {
        nwr::Article* a = table.Find(h);
        if (a && a->state == 3 && a->openCount < 1) {
          victim = h;
          break;
        }
      }
      if (!victim) return -1;
      table.Discard(victim);
    }
    if (table.lastHandle == 0x7FFFFFFF) return 0;
    nwr::Article article;
    article.key = key;
    article.mode = mode;
    article.data = std::make_unique<nwr::DataBuffer>();
    article.openCount = 1;
    int handle = ++table.lastHandle;
    table.articles.emplace(handle, std::move(article));
    table.handles.push_back(handle);
    table.currentHandle = handle;
    return handle;
  } catch (...) {
    return 0;
  }
}

NWR_API int NWRClose(int handle) {
  try {
    NWR_GUARD;
    nwr::Article* a = table.Find(handle);
    if (!a) {
      table.Discard(handle);
      return 1;
    }
    --a->openCount;
    if (a->state != 3) {
      table.Discard(handle);
      return 1;
    }
    return a->openCount > 0 ? 0 : 1;
  } catch (...) {
    return 0;
  }
}

NWR_API int NWRSetHeader(int handle, const char* text) {
  if (!text) return 1;
  return NWRSetData(handle, reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
}

NWR_API int NWRSetData(int handle, const unsigned char* data, int length) {
  try {
    NWR_GUARD;
    nwr::Article* a = table.Find(handle);
    if (!a) return 0;
    if (a->state == 3) return 1;
    if (data || length != 0) {
      if (a->state == 1) a->state = 2;
      if (!data || length <= 0) return 1;
      return a->data && a->data->Append(data, length) ? 1 : 0;
    }
    if (!a->data) return 0;
    a->data->Finish();
    if (a->state != 2) return 0;
    int result = nwr::RenderArticle(table, *a);
    a->state = 3;
    a->data.reset();
    return result;
  } catch (...) {
    return 0;
  }
}

namespace {

// The length NWRGetDisplayHeader would copy, or 0 for the numbers whose header is not shown.
int HeaderLength(const nwr::PartFile& f, const char* part) {
  if (part) {
    std::string n = part;
    size_t dots = static_cast<size_t>(std::count(n.begin(), n.end(), '.'));
    bool endsOne = n.size() >= 2 && n.compare(n.size() - 2, 2, ".1") == 0;
    if (n == "1" || (dots > 0 && dots % 2 == 0 && endsOne)) return 0;
  }
  return static_cast<int>((nwr::Table::Get().showFlag == 16 ? f.fullHeader : f.shortHeader).size());
}

}  // namespace

NWR_API int NWRGetFileName(int handle, const char* part, char* buffer, int size, int* headerLength, int) {
  try {
    if (buffer && size > 0) buffer[0] = '\0';
    NWR_GUARD;
    nwr::PartFile* f = table.FindPart(handle, part);
    if (!f) return 0;
    if (headerLength) *headerLength = HeaderLength(*f, part);
    return CopyOut(f->path, buffer, size) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

NWR_API int NWRGetDisplayHeader(int handle, const char* part, char* buffer, int size) {
  try {
    if (buffer && size > 0) buffer[0] = '\0';
    NWR_GUARD;
    nwr::PartFile* f = table.FindPart(handle, part);
    if (!f) return 0;
    return CopyOut(table.showFlag == 16 ? f->fullHeader : f->shortHeader, buffer, size) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

NWR_API int NWRGetOriginalFileName(int handle, const char* part, char* buffer, int size) {
  try {
    if (buffer && size > 0) buffer[0] = '\0';
    NWR_GUARD;
    nwr::PartFile* f = table.FindPart(handle, part);
    if (!f || f->originalName.empty()) return 0;
    CopyOut(f->originalName, buffer, size);
    return 1;
  } catch (...) {
    return 0;
  }
}

NWR_API int NWRGetContentType(int handle, const char* part, char* buffer, int size) {
  try {
    if (buffer && size > 0) buffer[0] = '\0';
    NWR_GUARD;
    nwr::PartFile* f = table.FindPart(handle, part);
    if (!f) return 0;
    if (f->contentType.empty()) {
      CopyOut("text/plain", buffer, size);
      return 0;
    }
    CopyOut(f->contentType, buffer, size);
    return 1;
  } catch (...) {
    return 0;
  }
}

NWR_API int NWRSetShowHeader(int on) {
  NWR_GUARD;
  table.showFlag = on ? 16 : 32;
  return 1;
}

NWR_API int NWRGetBodyPos(int handle, const char* part) {
  try {
    NWR_GUARD;
    nwr::PartFile* f = table.FindPart(handle, part);
    return f ? static_cast<int>(f->bodyPos) : 0;
  } catch (...) {
    return 0;
  }
}

NWR_API int NWRGetContentTypeFromSuffix(const char* suffix, CString& type) {
  try {
    if (!suffix) return 0;
    std::string found = nwr::TypeForSuffix(suffix);
    if (found.empty()) return 0;
    type = found.c_str();
    return 1;
  } catch (...) {
    return 0;
  }
}
