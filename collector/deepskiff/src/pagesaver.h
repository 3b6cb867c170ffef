// Copies one cached page into the spool folder as an ordinary file: a name from the URL, the
// server and folders of the URL mirrored below the spool (never outside it), the HTTP head the
// cache file may begin with stripped, and the base-URL marker before HTML pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace deepskiff {

enum SaveCode {
  kSaved = 0,
  kSaveDiskFull = 1,
  kSaveCancelled = 2,
  kSaveNoName = 3,
  kSaveCacheOpen = 4,
  kSaveTargetOpen = 5,
  kSavePathTooLong = 6,
};
const char* SaveErrorText(int code);

constexpr uint64_t kSpoolRoom = 10485760;
// The folder is not empty and its file system has at least 10,485,760 bytes free.
bool HasRoomForSpool(const std::string& folder);

// Where the data of a cache file begin: after the first empty line when the file begins with an
// HTTP status line, else 0. `read` fills up to 1,024 bytes and returns the count, -1 on an error
// (then the result is -1).
int64_t FindCacheDataStart(const std::function<int(char* buffer, int size)>& read);

class CCachePageSaver {
 public:
  void InitPageSaver(const std::string& spoolFolder, HWND owner, int writeMode, bool makeFolders, bool fileDate);
  // 1 saved (*result: the saved path), 0 failed (*result: the error text).
  int SaveCachedPage(const std::string& url, const std::string& cacheFolder, const std::string& cacheFile,
                     std::string* result, bool marker);
  // *name in: the cache file's name; out: the saved path (set also when a later step fails).
  int SavePageFile(const std::string& url, std::string* name, bool marker);
  std::string MapUrlToSpoolPath(const std::string& url);
  // The file name of a URL; false (and "index$.html") when the URL names no file.
  static bool PageFileName(const std::string& url, std::string* name);
  // The folders a URL is stored under, made below the spool folder: "/" + server + "/" +
  // folders into *folder and the names into *parts. False when a name would climb or split
  // (".", "..", a '\' or NUL) or a folder cannot be made: the page then goes into the spool
  // folder itself.
  bool MakeUrlFolders(const std::string& url, std::string* folder, std::vector<std::string>* parts);
  static void NextFreeName(std::string& name);
  static std::string ReplaceNameCharacters(std::string text);

 private:
  std::string Join(const std::string& sub, const std::string& name) const;

  std::string spool_;
  HWND owner_ = nullptr;
  int writeMode_ = 1;
  bool makeFolders_ = false;
  bool fileDate_ = false;
  std::string cacheFolder_;
};

}  // namespace deepskiff
