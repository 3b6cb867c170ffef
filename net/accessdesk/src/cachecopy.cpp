// The cache protocol of one access: the lookup before loading, the new copy written as the
// response arrives, and its entry into the index at the end.
#include <cstring>
#include <string>

#include "cache.h"
#include "internal.h"
#include "sharedtable.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/sync.h"
#include "win32/time.h"

namespace accessdesk::cache {
namespace {

std::string AccessFolder(CAccessObject* a) {
  if (accflat::IsEmpty(a->cacheFolder)) {
    CAccString dir;
    RegLoadCacheDir(dir);
    accflat::Copy(&a->cacheFolder, dir);
  }
  std::string f = a->cacheFolder ? a->cacheFolder : "";
  // A Linux folder keeps its own separator, so the copy's file: URL stays one path.
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += f.find('\\') == std::string::npos && f[0] == '/' ? '/' : '\\';
  return f;
}

int PostLength(const CAccessObject* a) { return a->body ? static_cast<int>(a->bodyLength) : 0; }

// A free "QCH%05X.ext" name in the access's cache folder, made there exclusively.
bool MakeCacheFile(CAccessObject* a) {
  accflat::Empty(&a->cacheFile);
  std::string folder = AccessFolder(a);
  if (folder.empty()) return false;
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!CreatePluralDirectorys(folder.c_str(), nullptr)) return false;
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  CAccString ext;
  if (!a->contentType || !GetExtFromType(a->contentType, ext) || ext.IsEmpty()) {
    std::string url = a->url ? a->url : "";
    url = url.substr(0, url.find_first_of("?#"));
    size_t dot = url.rfind('.'), slash = url.rfind('/');
    ext = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? url.substr(dot + 1).c_str() : "";
  }
  std::string suffix(ext);
  for (char c : suffix)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || detail::IsDigit(c))) suffix.clear();
  if (suffix.size() > 8) suffix.clear();
  DWORD n = GetTickCount() & 0xFFFFF;
  for (DWORD tries = 0; tries < 0x100000; ++tries, n = (n + 1) & 0xFFFFF) {
    char name[32];
    std::snprintf(name, sizeof name, "QCH%05X.%s", static_cast<unsigned>(n), suffix.c_str());
    std::string path = folder + name;
    if (pel::win32::fs::CreatePrivateFile(path)) {
      accflat::Copy(&a->cacheFile, path.c_str());
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

std::string FileNameOf(const char* path) {
  std::string p = path ? path : "";
  size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

}  // namespace

void FindInCache(CAccessObject* a) {
  accflat::Empty(&a->cacheFile);
  accflat::Empty(&a->contentType);
  if (accflat::IsEmpty(a->url) || detail::StartsNoCase(a->url, "file:")) return;
  Entry e;
  if (!Lookup(a->url, PostLength(a), a->body, &e, true)) return;
  std::string path = AccessFolder(a) + e.fileName;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (!IsCacheFileName(e.fileName) || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    Store(a->url, PostLength(a), a->body, nullptr, -1, -1, 0, -1);
    a->expires = a->loadDate = a->lastModified = -1;
    a->cacheEntryFlags = 0;
    a->Clear(0x10000);
    return;
  }
  accflat::Copy(&a->cacheFile, path.c_str());
  a->loadDate = e.loadedTime;
  a->expires = e.expires;
  a->lastModified = e.lastModified;
  a->cacheEntryFlags = e.flags;
  a->Set(0x10000);
}

bool BeginCopy(CAccessObject* a) {
  pel::win32::UniqueHandle m(CreateMutexA(nullptr, FALSE, "PlMtxVidOzeCacheFile"));
  if (!m) return false;
  bool made;
  {
    shared::MutexHold hold(m.get());
    made = MakeCacheFile(a);
  }
  if (!made) return false;
  a->cacheWriteFile.reset(
      CreateFileA(a->cacheFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!a->cacheWriteFile) {
    DeleteFileA(a->cacheFile);
    accflat::Empty(&a->cacheFile);
    return false;
  }
  return true;
}

void WriteCopy(CAccessObject* a, const char* data, int count) {
  if (!a->cacheWriteFile || count <= 0) return;
  DWORD written = 0;
  if (!WriteFile(a->cacheWriteFile.get(), data, static_cast<DWORD>(count), &written, nullptr) ||
      written != static_cast<DWORD>(count))
    a->Set(0x800);  // a copy with a hole is dropped at the end
}

void EndCopy(CAccessObject* a) {
  a->cacheWriteFile.reset();
  if (a->Has(0x8)) {
    bool keep = (a->Has(0x40) || a->Has(0x400)) && !a->Has(0x80) && !a->Has(0x800) && !accflat::IsEmpty(a->cacheFile);
    if (keep && !accflat::IsEmpty(a->url)) {
      uint32_t flags = static_cast<uint32_t>(a->cacheEntryFlags);
      for (INT_PTR i = 0; a->headerPairs && i < a->pairCount; ++i)
        if (a->headerPairs[2 * i] && detail::EqualNoCase(a->headerPairs[2 * i], "Authorization")) flags |= kFlagAuthorization;
      if (a->requestFlags & ACC_POST) flags |= kFlagPost;
      Store(a->url, PostLength(a), a->body, FileNameOf(a->cacheFile).c_str(), static_cast<int32_t>(a->loadDate),
            static_cast<int32_t>(a->expires), flags, static_cast<int32_t>(a->lastModified));
    } else if (!accflat::IsEmpty(a->cacheFile)) {
      DeleteFileA(a->cacheFile);
      accflat::Empty(&a->cacheFile);
    }
    a->Clear(0x8);
  }
  if (a->Has(0x10000)) {
    a->Clear(0x10000);
    Release(a->url, PostLength(a), a->body);
  }
}

}  // namespace accessdesk::cache
