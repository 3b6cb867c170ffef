// browsenotes-ie: the browser-information reader of Internet Explorer 3, 4 and 5: the
// favourites folder, the cache and the history, in one tree without accounts.
#include <algorithm>
#include <memory>
#include <string>

#include "browsenotes/exports.h"
#include "browsenotes/items.h"
#include "formats.h"
#include "win32/owned.h"

using pel::win32::UniqueFind;
using pel::win32::UniqueKey;

namespace {

constexpr char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr int kMaxFavouritesDepth = 32;

using brw::RegString;

// A string value below root\path (keys opened for reading and closed again); "" when missing.
std::string ValueAt(HKEY root, const std::string& path, const char* name) {
  UniqueKey key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return "";
  std::string value = RegString(key.get(), name, 1024);
  return value;
}

class Favourites : public brw::CBookmarkFolderItem {
 public:
  // Lists the folder by absolute paths: the process's current folder stays as it is.
  int Load(const std::string& folder, int depth) {
    if (depth > kMaxFavouritesDepth) return 0;
    WIN32_FIND_DATAA fd;
    UniqueFind find(FindFirstFileA(brw::JoinPath(folder, "*").c_str(), &fd));
    if (!find) return 0;
    do {
      std::string entry = fd.cFileName, full = brw::JoinPath(folder, entry);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (entry == "." || entry == "..") continue;
        auto sub = std::make_unique<Favourites>();
        sub->url = url;
        sub->SetName(entry);
        sub->Load(full, depth + 1);
        Append(std::move(sub));
      } else if (lstrcmpiA(entry.c_str(), "DESKTOP.INI") != 0) {
        std::string bytes;
        if (!brw::ReadWholeFile(full, &bytes, 1u << 20)) continue;
        std::string address = brwie::ShortcutUrl(bytes);
        if (address.empty()) continue;
        auto link = std::make_unique<brw::CBookmarkItem>();
        link->name = entry.size() > 4 ? entry.substr(0, entry.size() - 4) : "";
        link->url = address;
        Append(std::move(link));
      }
    } while (FindNextFileA(find.get(), &fd));
    find.reset();
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
      bool af = a->GetFolderType() == 2, bf = b->GetFolderType() == 2;
      if (af != bf) return af;
      return lstrcmpiA(a->name.c_str(), b->name.c_str()) < 0;
    });
    return 1;
  }
};

int32_t SizeOf(const std::string& path) { return brw::FileSize(path); }

class IeReader;
IeReader& Ie();

class CacheFolder : public brw::CCacheFolderItem {
 protected:
  int Load(std::vector<brw::CacheEntry>& out) override;
};

class HistoryFolder : public brw::CHistoryFolderItem {
 protected:
  int Load(std::vector<brw::HistoryEntry>& out) override;
};

class IeReader : public brw::Reader {
 public:
  int Initialize() override {
    std::string program = ValueAt(HKEY_LOCAL_MACHINE, std::string(kCurrentVersion) + "\\App Paths\\IEXPLORE.EXE", "");
    longName = "Internet Explorer ";
    shortName = "IE";
    if (program.empty()) return 0;
    DWORD ms = 0, ls = 0;
    if (!brw::ProgramVersion(program, &ms, &ls)) return 0;
    DWORD major = ms >> 16, minor = ms & 0xFFFF, build = ls >> 16, revision = ls & 0xFFFF;
    version = static_cast<DWORD>(-1);
    if (major == 4 && minor == 70 && build == 0 && revision <= 1155) version = 3;
    else if (major == 4 && minor == 72 && (build < 3110 || (build == 3110 && revision == 0))) version = 4;
    else if (major == 5 && minor == 0 && (build < 2919 || (build == 2919 && revision <= 6304))) version = 5;
    if (version == static_cast<DWORD>(-1)) return 0;
    longName += std::to_string(version);
    shortName += std::to_string(version);
    return 1;
  }

  brw::CRootItem* OpenRoot() override {
    auto root = std::make_unique<brw::CRootItem>();
    Open(root.get());
    return root.release();
  }

  void CloseRoot(brw::CRootItem* root) override {
    delete root;
    cache = nullptr;
    history = nullptr;
  }

  bool HasAccounts() const override { return false; }
  brw::CTreeItem* CacheFolderOf(brw::CTreeItem*) override { return Live(cache); }
  brw::CTreeItem* HistoryFolderOf(brw::CTreeItem*) override { return Live(history); }
  brw::CCacheFolderItem* CacheEntries(brw::CTreeItem*) override { return Supported() ? Live(cache) : nullptr; }
  brw::CHistoryFolderItem* HistoryEntries(brw::CTreeItem*) override { return Supported() ? Live(history) : nullptr; }

  int Version() const { return static_cast<int>(version); }

  CacheFolder* cache = nullptr;
  HistoryFolder* history = nullptr;

 private:
  bool Supported() const { return version >= 3 && version <= 5; }
  template <typename T>
  static T* Live(T* folder) {
    return brw::IsLiveItem(folder) ? folder : nullptr;
  }

  void Open(brw::CRootItem* root) {
    std::string favourites = ValueAt(HKEY_CURRENT_USER, std::string(kCurrentVersion) + "\\Explorer\\Shell Folders",
                                     "Favorites");
    if (favourites.empty()) return;
    auto top = std::make_unique<Favourites>();
    top->url = "x-Bookmark-IE:///";
    top->name = "お気に入り";
    top->Load(favourites, 0);
    root->Append(std::move(top));
    const std::string settings = std::string(kCurrentVersion) + "\\Internet Settings\\Cache";
    std::string cacheFolder = ValueAt(HKEY_LOCAL_MACHINE, settings + "\\Paths", "Directory");
    if (cacheFolder.empty()) return;
    auto c = std::make_unique<CacheFolder>();
    c->url = "x-Cache-IE:///";
    c->name = "ｷｬｯｼｭ";
    c->SetPath(cacheFolder);
    if (!Live(cache)) cache = c.get();
    root->Append(std::move(c));
    std::string historyKey = ValueAt(HKEY_LOCAL_MACHINE, settings + "\\Special Paths\\History", "");
    std::string historyFolder = historyKey.empty() ? "" : ValueAt(HKEY_LOCAL_MACHINE, historyKey, "Directory");
    if (historyFolder.empty()) return;
    auto h = std::make_unique<HistoryFolder>();
    h->url = "x-History-IE:///";
    h->name = "履歴";
    h->SetPath(historyFolder);
    if (!Live(history)) history = h.get();
    root->Append(std::move(h));
  }
};

IeReader& Ie() {
  static IeReader reader;
  return reader;
}

int CacheFolder::Load(std::vector<brw::CacheEntry>& out) {
  const std::string paths = std::string(kCurrentVersion) + "\\Internet Settings\\Cache\\Paths";
  if (Ie().Version() == 3) {
    for (int i = 1; i <= 4; ++i) {
      std::string folder = ValueAt(HKEY_LOCAL_MACHINE, paths + "\\path" + std::to_string(i), "CachePath");
      if (folder.empty()) return 0;  // what was read so far stays for the next count
      for (auto [file, size] : {std::pair<const char*, size_t>{"MM2048.dat", 2048}, {"MM256.dat", 256}}) {
        std::string bytes;
        if (!brw::ReadWholeFile(brw::JoinPath(folder, file), &bytes)) continue;
        for (auto& e : brwie::ParseRecordCache(bytes, size, folder, SizeOf)) out.push_back(std::move(e));
      }
    }
    return static_cast<int>(out.size());
  }
  std::string bytes;
  if (!brw::ReadWholeFile(brw::JoinPath(path, "index.dat"), &bytes)) return 0;
  out = brwie::ParseContainerCache(bytes, Ie().Version(), path, SizeOf);
  return static_cast<int>(out.size());
}

int HistoryFolder::Load(std::vector<brw::HistoryEntry>& out) {
  if (Ie().Version() == 3) {
    for (auto [file, size] : {std::pair<const char*, size_t>{"MM2048.dat", 2048}, {"MM256.dat", 256}}) {
      std::string bytes;
      if (!brw::ReadWholeFile(brw::JoinPath(path, file), &bytes)) continue;
      for (auto& e : brwie::ParseRecordHistory(bytes, size)) out.push_back(std::move(e));
    }
    return static_cast<int>(out.size());
  }
  OSVERSIONINFOA os = {};
  os.dwOSVersionInfoSize = sizeof os;
  HKEY root = GetVersionExA(&os) && os.dwPlatformId == VER_PLATFORM_WIN32_NT ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  const std::string key = std::string(kCurrentVersion) +
                          (Ie().Version() == 4 ? "\\Internet Settings\\Cache" : "\\Internet Settings\\5.0\\Cache") +
                          "\\Extensible Cache";
  UniqueKey containers;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, containers.put()) != ERROR_SUCCESS) return 0;
  std::string last;
  for (DWORD i = 0;; ++i) {
    char name[260] = {};
    DWORD size = 259;
    if (RegEnumKeyExA(containers.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        !name[0])
      break;
    UniqueKey sub;
    if (RegOpenKeyExA(containers.get(), name, 0, KEY_READ, sub.put()) != ERROR_SUCCESS) continue;
    std::string folder = RegString(sub.get(), "CachePath", 259);
    if (folder.empty()) continue;
    std::string file = brw::JoinPath(folder, "index.dat"), bytes;
    last = file;
    if (!brw::ReadWholeFile(file, &bytes) || !brwie::HasHashBlock(bytes)) continue;
    for (auto& e : brwie::ParseContainerHistory(bytes, Ie().Version())) out.push_back(std::move(e));
  }
  for (int cut = 0; cut < 2 && !last.empty(); ++cut) {
    size_t at = last.find_last_of("\\/");
    last = at == std::string::npos ? "" : last.substr(0, at);
  }
  if (!last.empty()) SetPath(last);
  return static_cast<int>(out.size());
}

}  // namespace

namespace brw {
Reader& TheReader() { return Ie(); }
}  // namespace brw

BRW_EXPORT_TABLE()
