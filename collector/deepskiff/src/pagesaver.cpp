/*
 * Works out where a cached page goes and copies it there. InitPageSaver has to run first, since it
 * sets the spool folder, write mode and cache folder that the later steps read. SaveCachedPage
 * cuts the cache file's name out of its path and hands over to SavePageFile, which derives a name
 * and folders from the URL, settles the target by write mode, finds where the data start and only
 * then creates the target. Failures travel back as SaveCode values, which SaveCachedPage turns
 * into text.
 */
#include "pagesaver.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "accessdesk/accessdesk.h"
#include "urltools.h"
#include "user/commdlg.h"
#include "win32/confined.h"
#include "win32/file.h"
#include "win32/owned.h"

namespace deepskiff {
namespace {

constexpr size_t kMaxPath = 256;
constexpr DWORD kCopyBlock = 32766;

// The base marker; the access manager's loader knows its lower-case form.
constexpr char kMarker[] = "<SKIFFBASE HREF=\"%s\">";

bool SystemForm(const std::string& path) {
  return path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':');
}

// The local-time difference the saved dates get: now minus the UTC wall clock read as local.
std::time_t LocalOffset() {
  // On a clock nine hours ahead of UTC, mktime takes the UTC fields for local ones and lands
  // 32,400 seconds early, so the difference is +32,400.
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // -1 lets mktime decide whether summer time holds; the zero left by gmtime_r would force
  // standard time.
  utc.tm_isdst = -1;
  return now - std::mktime(&utc);
}

}  // namespace

// Two pairs differ only in their last character: the open error ends in ':' for the cache file and
// '.' for the target, the name error in '.' for an unusable name and ':' for a path that is too
// long.
const char* SaveErrorText(int code) {
  switch (code) {
    case kSaveDiskFull: return "Disk full error.";
    case kSaveCancelled: return "Cancel save as.";
    case kSaveNoName: return "No filename error.";
    case kSaveCacheOpen: return "File open error:";
    case kSaveTargetOpen: return "File open error.";
    case kSavePathTooLong: return "No filename error:";
    default: return "Unknown error!";
  }
}

bool HasRoomForSpool(const std::string& folder) {
  if (folder.empty()) return false;
  ULARGE_INTEGER free{}, total{}, all{};
  if (!GetDiskFreeSpaceExA(folder.c_str(), &free, &total, &all)) return false;
  return free.QuadPart >= kSpoolRoom;
}

// In "HTTP/1.0 200\r\n\r\nabc" the second line feed stands at index 15, so the data start at 16.
// offset and afterLineFeed carry over from block to block, so an empty line split between two
// reads is still found.
int64_t FindCacheDataStart(const std::function<int(char*, int)>& read) {
  char block[1024];
  int n = read(block, sizeof block);
  if (n < 0) return -1;
  if (n <= 6 || strncasecmp(block, "HTTP/", 5) != 0) return 0;
  int64_t offset = 0;
  bool afterLineFeed = false;  // a line feed, then only carriage returns
  for (;;) {
    for (int i = 0; i < n; ++i) {
      if (block[i] == '\n') {
        if (afterLineFeed) return offset + i + 1;
        afterLineFeed = true;
      } else if (block[i] != '\r') {
        afterLineFeed = false;
      }
    }
    // A block that is not full is taken as the end of the file, so `read` has to fill the buffer
    // while data remain. Without an empty line the whole file counts as data.
    if (n < static_cast<int>(sizeof block)) return 0;
    offset += n;
    n = read(block, sizeof block);
    if (n < 0) return -1;
  }
}

void CCachePageSaver::InitPageSaver(const std::string& spoolFolder, HWND owner, int writeMode, bool makeFolders,
                                    bool fileDate) {
  spool_ = Trim(spoolFolder);
  owner_ = owner;
  writeMode_ = writeMode;
  makeFolders_ = makeFolders;
  fileDate_ = fileDate;
  CAccString dir;
  RegLoadCacheDir(dir);
  cacheFolder_ = static_cast<const char*>(dir);
}

// strchr also matches the terminating NUL, hence the extra test of c. Slashes pass unchanged,
// because MakeUrlFolders splits at them afterwards.
std::string CCachePageSaver::ReplaceNameCharacters(std::string text) {
  for (char& c : text)
    if (std::strchr("\"*:<>?|", c) && c) c = '_';
  return text;
}

bool CCachePageSaver::PageFileName(const std::string& url, std::string* name) {
  *name = "index$.html";
  if (url.empty() || url.back() == '/') return false;
  size_t slash = url.rfind('/');
  if (slash == std::string::npos || slash == 0 || url[slash - 1] == '/') return false;
  *name = url.substr(slash + 1);
  return true;
}

bool CCachePageSaver::MakeUrlFolders(const std::string& url, std::string* folder, std::vector<std::string>* parts) {
  folder->clear();
  parts->clear();
  std::string rest = url;
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) rest.erase(0, scheme + 3);
  size_t last = rest.rfind('/');
  if (last == std::string::npos) return false;
  std::string path = ReplaceNameCharacters(rest.substr(0, last + 1));
  std::vector<std::string> names;
  for (size_t start = 0; start < path.size();) {
    size_t slash = path.find('/', start);
    names.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  // All names are checked before the first folder is made. On each failure *folder and *parts stay
  // empty.
  for (const std::string& n : names)
    if (!pel::win32::fs::IsPlainName(n)) return false;
  if (!pel::win32::fs::MakeFoldersBelow(spool_, names)) return false;
  folder->assign(1, '/');
  folder->append(path, 0, path.size() - 1);
  *parts = names;
  return true;
}

void CCachePageSaver::NextFreeName(std::string& name) {
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  size_t paren = base.rfind('(');
  long n = paren == std::string::npos ? 0 : std::atol(base.c_str() + paren + 1);
  // "page.html" becomes "page(1.html", and that becomes "page(2.html". The digit test is needed
  // because atol would also accept blanks or a sign after the bracket.
  if (paren != std::string::npos && n > 0 && base[paren + 1] >= '0' && base[paren + 1] <= '9') {
    base = base.substr(0, paren + 1) + std::to_string(n + 1);
  } else {
    base += "(1";
  }
  name = base + ext;
}

std::string CCachePageSaver::Join(const std::string& sub, const std::string& name) const {
  std::string path = spool_;
  path += sub;
  path += '/';
  path += name;
  if (SystemForm(spool_))
    for (char& c : path)
      if (c == '/') c = '\\';
  return path;
}

std::string CCachePageSaver::MapUrlToSpoolPath(const std::string& url) {
  std::string name, sub;
  std::vector<std::string> parts;
  PageFileName(url, &name);
  name = ReplaceNameCharacters(name);
  // This creates the folders as well as naming them. No free name is looked for, so in write mode
  // 1 SavePageFile may store the page under another name.
  if (makeFolders_) MakeUrlFolders(url, &sub, &parts);
  return Join(sub, name);
}

int CCachePageSaver::SavePageFile(const std::string& url, std::string* nameInOut, bool marker) {
  const std::string cacheName = *nameInOut;
  std::string name, sub, path;
  std::vector<std::string> parts;
  PageFileName(url, &name);
  name = ReplaceNameCharacters(name);
  // parts is empty too after a failure, so the text path and the folder names given to the
  // confined calls agree on the spool folder.
  if (makeFolders_ && !MakeUrlFolders(url, &sub, &parts)) sub.clear();
  bool confined = true;
  switch (writeMode_) {
    case 1:
      if (!pel::win32::fs::IsPlainName(name)) return kSaveNoName;
      // The bound keeps a folder full of taken names from holding the loop forever.
      for (int guard = 0; guard < 10000 && pel::win32::fs::KindBelow(spool_, parts, name) != pel::win32::fs::Kind::Missing;
           ++guard)
        NextFreeName(name);
      path = Join(sub, name);
      break;
    case 2:
      path = Join(sub, name);
      break;
    case 3: {
      char file[kMaxPath] = {}, title[kMaxPath] = {};
      std::snprintf(file, sizeof file, "%s", name.c_str());
      std::string initial = spool_ + sub;
      OPENFILENAMEA ofn = {};
      ofn.lStructSize = sizeof ofn;
      ofn.hwndOwner = owner_;
      ofn.lpstrFilter = "*.htm;*.html\0*.htm;*.html\0*.*\0*.*\0";
      ofn.nFilterIndex = 1;
      ofn.lpstrFile = file;
      ofn.nMaxFile = sizeof file;
      ofn.lpstrFileTitle = title;
      ofn.nMaxFileTitle = sizeof title;
      ofn.lpstrInitialDir = initial.c_str();
      ofn.Flags = 0x1806;
      if (!GetSaveFileNameA(&ofn)) return kSaveCancelled;
      path = file;
      confined = false;  // the user's own choice
      break;
    }
    default:
      return kSaveNoName;
  }
  // Mode 2 has its name checked here for the first time. A path from the dialog is exempt, since
  // name no longer describes the target then.
  if (path.empty() || (confined && !pel::win32::fs::IsPlainName(name))) return kSaveNoName;
  if (path.size() > kMaxPath) return kSavePathTooLong;

  pel::win32::UniqueHandle cache;
  std::string cachePath = cacheFolder_;
  if (!cachePath.empty() && cachePath.back() != '\\' && cachePath.back() != '/') cachePath += SystemForm(cachePath) ? '\\' : '/';
  cachePath += cacheName;
  cache.reset(CreateFileA(cachePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!cache) return kSaveCacheOpen;
  int64_t start = FindCacheDataStart([&](char* buffer, int size) {
    DWORD got = 0;
    return ReadFile(cache.get(), buffer, static_cast<DWORD>(size), &got, nullptr) ? static_cast<int>(got) : -1;
  });
  LARGE_INTEGER at;
  at.QuadPart = start;
  // The scan has moved the file position on by whole blocks, so it is set back to the first data
  // byte before copying.
  if (start < 0 || !SetFilePointerEx(cache.get(), at, nullptr, FILE_BEGIN)) return kSaveCacheOpen;
  *nameInOut = path;
  if (!HasRoomForSpool(spool_)) return kSaveDiskFull;
  pel::win32::UniqueHandle target(confined ? pel::win32::fs::CreateFileBelow(spool_, parts, name, 0)
                                            : CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!target) return kSaveTargetOpen;
  auto failed = [](DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? kSaveDiskFull : kSaveTargetOpen; };
  DWORD written = 0;
  if (marker && !url.empty()) {
    // The "%s" counts two bytes that the URL replaces: a 10-character URL gets 31 bytes for 29 of
    // text. So n, not the buffer size, is the length to write.
    std::string text(std::strlen(kMarker) + url.size(), '\0');
    int n = std::snprintf(text.data(), text.size() + 1, kMarker, url.c_str());
    if (!WriteFile(target.get(), text.data(), static_cast<DWORD>(n), &written, nullptr) || written != static_cast<DWORD>(n))
      return failed(GetLastError());
  }
  std::vector<char> block(kCopyBlock);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(cache.get(), block.data(), kCopyBlock, &got, nullptr)) return kSaveCacheOpen;
    if (got && (!WriteFile(target.get(), block.data(), got, &written, nullptr) || written != got)) return failed(GetLastError());
    // A length that is an exact multiple of the block size takes one more read, which returns 0
    // bytes and writes nothing.
    if (got < kCopyBlock) break;
  }
  if (fileDate_) {
    CAccString file;
    DWORD v1 = 0, v2 = 0, v3 = 0, v4 = static_cast<DWORD>(-1);
    // When the lookup fails or v4 is still -1, the file keeps its time of writing and the page
    // still counts as saved.
    if (GetCacheData(url.c_str(), file, &v1, &v2, &v3, &v4) && v4 != static_cast<DWORD>(-1)) {
      int64_t t = static_cast<int32_t>(v4) + static_cast<int64_t>(LocalOffset());
      // FILETIME counts 100-nanosecond ticks from 1601, which is 11,644,473,600 seconds before
      // 1970; t = 0 gives 116,444,736,000,000,000.
      uint64_t ticks = static_cast<uint64_t>(t + 11644473600LL) * 10000000ULL;
      FILETIME ft;
      ft.dwLowDateTime = static_cast<DWORD>(ticks);
      ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
      SetFileTime(target.get(), nullptr, &ft, &ft);
    }
  }
  return kSaved;
}

int CCachePageSaver::SaveCachedPage(const std::string& url, const std::string& cacheFolder, const std::string& cacheFile,
                                    std::string* result, bool marker) {
  // The cache file's name: the text after its last separator.
  size_t cut = cacheFile.find_last_of("\\/");
  std::string name = cut == std::string::npos ? cacheFile : cacheFile.substr(cut + 1);
  // A folder given here stays in force for later calls; an empty one keeps the folder set before.
  if (!cacheFolder.empty()) cacheFolder_ = cacheFolder;
  int code = SavePageFile(url, &name, marker);
  if (code != kSaved) {
    *result = SaveErrorText(code);
    return 0;
  }
  *result = name;
  return 1;
}

}  // namespace deepskiff
