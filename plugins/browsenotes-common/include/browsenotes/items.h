// The item tree of a browser-information reader: a root, accounts, bookmark folders and
// bookmarks, and the cache and history folders with their entry lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace brw {

struct CacheEntry {
  std::string url;
  int32_t time = -1;
  std::string file;
  int32_t size = 0;
};

struct HistoryEntry {
  std::string url;
  int32_t time = -1;
  std::string title;
};

// Copies text into buffer when it is not null; the text's length.
int CopyOut(const std::string& text, char* buffer);

class CTreeItem {
 public:
  CTreeItem();
  virtual ~CTreeItem();
  CTreeItem(const CTreeItem&) = delete;
  CTreeItem& operator=(const CTreeItem&) = delete;

  virtual const char* ClassName() const { return "CTreeItem"; }
  virtual int GetBookmarkCount() { return -1; }
  int GetInfo(int kind, char* buffer) const;
  const std::string& GetName() const { return name; }
  const std::string& GetFullPath() const { return path; }
  int GetChildCount() const { return static_cast<int>(children.size()); }
  // kind 0: by address, descending through children whose address is a prefix of key;
  // kind 1: the item or one of its children by name.
  CTreeItem* FindChild(const std::string& key, int kind);
  CTreeItem* GetChild(int index) const;
  virtual int GetFolderType() const { return -1; }
  int GetURL(char* buffer) const { return CopyOut(url, buffer); }
  CTreeItem* Append(std::unique_ptr<CTreeItem> child);
  // Bookmark folders of one address among the children become one folder, recursively.
  void MergeSameFolders();

  std::string url, name, path;
  std::vector<std::unique_ptr<CTreeItem>> children;
};

// True while item is an item of an open tree: stale and foreign handles answer as null.
bool IsLiveItem(const void* item);

class CFolderItem : public CTreeItem {
 public:
  const char* ClassName() const override { return "CFolderItem"; }
  int SetPath(const std::string& p) {
    path = p;
    position = 0;
    endPosition = -1;
    return 1;
  }
  int position = 0, endPosition = -1;
};

class CRootItem : public CTreeItem {
 public:
  const char* ClassName() const override { return "CRootItem"; }
  int GetFolderType() const override { return kRoot; }
  DWORD version = 0;
  static constexpr int kRoot = 0;
};

class CAccountItem : public CTreeItem {
 public:
  ~CAccountItem() override;
  const char* ClassName() const override { return "CAccountItem"; }
  int GetFolderType() const override { return 1; }
  DWORD version = 0;
  pel::win32::UniqueKey key;  // the profile's open key (browsers below 4.5)
};

class CBookmarkFolderItem : public CFolderItem {
 public:
  int GetFolderType() const override { return 2; }
  int GetBookmarkCount() override;
  // name = n; the address gets a line feed and the name.
  void SetName(const std::string& n) {
    name = n;
    url += '\n';
    url += n;
  }
};

class CBookmarkItem : public CFolderItem {
 public:
  int GetFolderType() const override { return 3; }
};

// An entry folder reads its entries at the first count request.
template <typename Entry, int Type>
class CEntryFolderItem : public CFolderItem {
 public:
  int GetFolderType() const override { return Type; }
  int Count() {
    if (!loaded_) {
      loaded_ = true;
      return Load(entries);
    }
    return static_cast<int>(entries.size());
  }
  // The entry at index, or null for an index outside the list.
  const Entry* At(int index) {
    int n = Count();
    return index < 0 || index >= n || index >= static_cast<int>(entries.size()) ? nullptr : &entries[index];
  }
  std::vector<Entry> entries;

 protected:
  // Fills the list; the answer of the first count request.
  virtual int Load(std::vector<Entry>& out) {
    (void)out;
    return 0;
  }

 private:
  bool loaded_ = false;
};

using CCacheFolderItem = CEntryFolderItem<CacheEntry, 4>;
using CHistoryFolderItem = CEntryFolderItem<HistoryEntry, 5>;

// The reader a library is built as: each reader library defines TheReader().
class Reader {
 public:
  virtual ~Reader() = default;
  virtual int Initialize() = 0;
  // A new tree; null only when memory runs out.
  virtual CRootItem* OpenRoot() = 0;
  virtual void CloseRoot(CRootItem* root) { delete root; }
  // Accounts: false when the browser has none (the account entries answer -1 or null).
  virtual bool HasAccounts() const = 0;
  // The folder of the item's account (or the reader's current one).
  virtual CTreeItem* CacheFolderOf(CTreeItem* item) = 0;
  virtual CTreeItem* HistoryFolderOf(CTreeItem* item) = 0;
  // The folders the entry functions work on when given folder.
  virtual CCacheFolderItem* CacheEntries(CTreeItem* folder) = 0;
  virtual CHistoryFolderItem* HistoryEntries(CTreeItem* folder) = 0;

  DWORD version = 0;
  void* icon = nullptr;
  std::string longName, shortName;
};

Reader& TheReader();

// Path helpers shared by both readers (the system's text, CP932).
using pel::cp932::IsLeadByte;
bool EndsWithSeparator(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
std::string CollapseDoubledBackslashes(const std::string& path);
// A whole file (at most limit bytes of it) through the platform's file layer.
bool ReadWholeFile(const std::string& path, std::string* out, size_t limit = 64u << 20);
// A string value (REG_SZ) of at most max bytes; "" when it is missing or of another type.
std::string RegString(HKEY key, const char* name, DWORD max = 1024);
// The file version words of a program's version block; false when it has none.
bool ProgramVersion(const std::string& program, DWORD* ms, DWORD* ls);
// The length of a file that opens, else -1.
int32_t FileSize(const std::string& path);
// The calendar time of a FILETIME as the records keep it (local, to the even minute), -1 when
// it does not convert.
int32_t FileTimeToRecordTime(uint32_t low, uint32_t high);
// Little-endian numbers of a byte string; 0 past its end.
uint32_t U32At(const std::string& bytes, size_t at);
uint16_t U16At(const std::string& bytes, size_t at);
// The zero-terminated text at `at`, at most max bytes of it.
std::string TextAt(const std::string& bytes, size_t at, size_t max);

}  // namespace brw

// The export table of a reader library: every BRW_ function under its ordinal.
#define BRW_EXPORT_TABLE()                                                                                            \
  PEL_EXPORT_TABLE({"BRW_CloseRootFolder", 1, PEL_EXPORT_FN(BRW_CloseRootFolder)},                                    \
                   {"BRW_GetAccount", 2, PEL_EXPORT_FN(BRW_GetAccount)},                                              \
                   {"BRW_GetAccountCount", 3, PEL_EXPORT_FN(BRW_GetAccountCount)},                                    \
                   {"BRW_GetAccountFromName", 4, PEL_EXPORT_FN(BRW_GetAccountFromName)},                              \
                   {"BRW_GetBookmarkCount", 5, PEL_EXPORT_FN(BRW_GetBookmarkCount)},                                  \
                   {"BRW_GetBrowserName", 6, PEL_EXPORT_FN(BRW_GetBrowserName)},                                      \
                   {"BRW_GetCacheCount", 7, PEL_EXPORT_FN(BRW_GetCacheCount)},                                        \
                   {"BRW_GetCacheFileName", 8, PEL_EXPORT_FN(BRW_GetCacheFileName)},                                  \
                   {"BRW_GetCacheFileSize", 9, PEL_EXPORT_FN(BRW_GetCacheFileSize)},                                  \
                   {"BRW_GetCacheFolder", 10, PEL_EXPORT_FN(BRW_GetCacheFolder)},                                     \
                   {"BRW_GetCacheTime", 11, PEL_EXPORT_FN(BRW_GetCacheTime)},                                         \
                   {"BRW_GetCacheURL", 12, PEL_EXPORT_FN(BRW_GetCacheURL)},                                           \
                   {"BRW_GetChildFolder", 13, PEL_EXPORT_FN(BRW_GetChildFolder)},                                     \
                   {"BRW_GetChildFolderCount", 14, PEL_EXPORT_FN(BRW_GetChildFolderCount)},                           \
                   {"BRW_GetChildFolderFromName", 15, PEL_EXPORT_FN(BRW_GetChildFolderFromName)},                     \
                   {"BRW_GetChildFolderFromURL", 16, PEL_EXPORT_FN(BRW_GetChildFolderFromURL)},                       \
                   {"BRW_GetDefaultIcon", 17, PEL_EXPORT_FN(BRW_GetDefaultIcon)},                                     \
                   {"BRW_GetFolderName", 18, PEL_EXPORT_FN(BRW_GetFolderName)},                                       \
                   {"BRW_GetFolderType", 19, PEL_EXPORT_FN(BRW_GetFolderType)},                                       \
                   {"BRW_GetFullPath", 20, PEL_EXPORT_FN(BRW_GetFullPath)},                                           \
                   {"BRW_GetHistoryCount", 21, PEL_EXPORT_FN(BRW_GetHistoryCount)},                                   \
                   {"BRW_GetHistoryFolder", 22, PEL_EXPORT_FN(BRW_GetHistoryFolder)},                                 \
                   {"BRW_GetHistoryTime", 23, PEL_EXPORT_FN(BRW_GetHistoryTime)},                                     \
                   {"BRW_GetHistoryTitle", 24, PEL_EXPORT_FN(BRW_GetHistoryTitle)},                                   \
                   {"BRW_GetHistoryURL", 25, PEL_EXPORT_FN(BRW_GetHistoryURL)},                                       \
                   {"BRW_GetLevel", 26, PEL_EXPORT_FN(BRW_GetLevel)},                                                 \
                   {"BRW_GetParentLevel", 27, PEL_EXPORT_FN(BRW_GetParentLevel)},                                     \
                   {"BRW_GetRootFolderPath", 28, PEL_EXPORT_FN(BRW_GetRootFolderPath)},                               \
                   {"BRW_GetSameSite", 29, PEL_EXPORT_FN(BRW_GetSameSite)},                                           \
                   {"BRW_GetShortBrowserName", 30, PEL_EXPORT_FN(BRW_GetShortBrowserName)},                           \
                   {"BRW_GetURL", 31, PEL_EXPORT_FN(BRW_GetURL)},                                                     \
                   {"BRW_Initialize", 32, PEL_EXPORT_FN(BRW_Initialize)},                                             \
                   {"BRW_OpenRootFolder", 33, PEL_EXPORT_FN(BRW_OpenRootFolder)},                                     \
                   {"BRW_Terminate", 34, PEL_EXPORT_FN(BRW_Terminate)})
