// browsenotes-netscape: the browser-information reader of Netscape Communicator 4.0x and
// 4.5 to 4.7x. Profiles come from the registry (before 4.5) or the browser's own registry
// file nsreg.dat (4.5 on); each profile shows its bookmarks, cache and history.
#include <memory>
#include <string>

#include "browsenotes/exports.h"
#include "browsenotes/items.h"
#include "formats.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Netscape\\Netscape Navigator";

using brw::RegString;

std::string RegistryFilePath() {
  char folder[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(folder, sizeof folder);
  return n == 0 || n >= sizeof folder ? "" : brw::JoinPath(folder, "nsreg.dat");
}

std::string RegistryFile() {
  std::string bytes, path = RegistryFilePath();
  if (!path.empty()) brw::ReadWholeFile(path, &bytes, 16u << 20);
  return bytes;
}

class CacheFolder : public brw::CCacheFolderItem {
 protected:
  int Load(std::vector<brw::CacheEntry>& out) override {
    std::string bytes;
    if (!brw::ReadWholeFile(brw::JoinPath(path, "FAT.DB"), &bytes)) return 0;
    out = brwns::ParseCacheIndex(bytes, path);
    return static_cast<int>(out.size());
  }
};

class HistoryFolder : public brw::CHistoryFolderItem {
 protected:
  int Load(std::vector<brw::HistoryEntry>& out) override {
    std::string bytes;
    if (!brw::ReadWholeFile(path, &bytes)) return 0;
    out = brwns::ParseHistory(bytes);
    return static_cast<int>(out.size());
  }
};

int OpenAccount(brw::CAccountItem* account, const std::string& profile, DWORD version) {
  account->version = version;
  std::string folder;
  if ((version & 0xFFFF) < 50) {
    folder = RegString(account->key.get(), "DirRoot", 259);
  } else {
    folder = brwns::RegistryFileValue(RegistryFile(), "Users\\" + profile, "ProfileLocation");
  }
  if (folder.empty() || folder.size() > 259) return 0;
  account->path = folder;
  account->name = profile;
  std::string prefsText;
  if (!brw::ReadWholeFile(brw::JoinPath(folder, "Prefs.js"), &prefsText, 4u << 20)) return 0;
  brwns::Prefs prefs = brwns::ParsePrefs(prefsText);
  std::string bookmarks = prefs.bookmarkFile.empty() ? brw::JoinPath(folder, "bookmark.htm") : prefs.bookmarkFile;
  auto root = std::make_unique<brw::CBookmarkFolderItem>();
  root->url = "x-Bookmark-NS4:///" + profile;
  root->name = "ﾌﾞｯｸﾏｰｸ";
  std::string bytes;
  if (brw::ReadWholeFile(brw::CollapseDoubledBackslashes(bookmarks), &bytes)) brwns::ParseBookmarkFile(bytes, root.get());
  account->Append(std::move(root));
  auto cache = std::make_unique<CacheFolder>();
  cache->url = "x-Cache-NS4:///" + profile;
  cache->name = "ｷｬｯｼｭ";
  cache->SetPath(prefs.cacheFolder.empty() ? brw::JoinPath(folder, "Cache") : prefs.cacheFolder);
  account->Append(std::move(cache));
  auto history = std::make_unique<HistoryFolder>();
  history->url = "x-History-NS4:///" + profile;
  history->name = "履歴";
  history->SetPath(brw::JoinPath(folder, "netscape.hst"));
  account->Append(std::move(history));
  return 1;
}

void LoadAccounts(brw::CRootItem* root) {
  if ((root->version & 0xFFFF) >= 50) {
    for (const auto& name : brwns::RegistryFileSubkeys(RegistryFile(), "Users")) {
      auto account = std::make_unique<brw::CAccountItem>();
      if (OpenAccount(account.get(), name, root->version) == 1) root->Append(std::move(account));
    }
    return;
  }
  UniqueKey users;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kSettingsKey) + "\\Users").c_str(), 0, KEY_READ, users.put()) !=
      ERROR_SUCCESS)
    return;
  for (DWORD i = 0;; ++i) {
    char name[261] = {};
    DWORD size = 260;
    if (RegEnumKeyExA(users.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    auto account = std::make_unique<brw::CAccountItem>();
    if (RegOpenKeyExA(users.get(), name, 0, KEY_READ, account->key.put()) != ERROR_SUCCESS) continue;
    if (OpenAccount(account.get(), name, root->version) == 1) root->Append(std::move(account));
  }
}

brw::CTreeItem* FirstOfType(brw::CTreeItem* item, int type) {
  if (!item) return nullptr;
  for (const auto& child : item->children)
    if (child->GetFolderType() == type) return child.get();
  return nullptr;
}

class NetscapeReader : public brw::Reader {
 public:
  int Initialize() override {
    longName = "Netscape Communicator ";
    shortName = "Communicator";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, settings_.put()) != ERROR_SUCCESS) return 0;
    std::string current = RegString(settings_.get(), "CurrentVersion");
    if (current.empty()) return 0;
    std::string text = current.substr(0, current.find(' '));
    longName += text;
    shortName += text;
    UniqueKey versionKey, mainKey;
    if (RegOpenKeyExA(settings_.get(), current.c_str(), 0, KEY_READ, versionKey.put()) != ERROR_SUCCESS) return 0;
    LONG r = RegOpenKeyExA(versionKey.get(), "Main", 0, KEY_READ, mainKey.put());
    versionKey.reset();
    if (r != ERROR_SUCCESS) return 0;
    std::string install = RegString(mainKey.get(), "Install Directory", 259);
    if (install.empty()) return 0;
    std::string program = install + (install.back() == '\\' ? "" : "\\") + "Program\\netscape.exe";
    DWORD ms = 0, ls = 0;
    if (!brw::ProgramVersion(program, &ms, &ls)) return 0;
    version = ms;
    DWORD major = version >> 16, minor = version & 0xFFFF;
    return major == 4 && (minor < 10 || (minor >= 50 && minor <= 79)) ? 1 : 0;
  }

  brw::CRootItem* OpenRoot() override {
    if ((version & 0xFFFF) >= 50) {
      UniqueKey user;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, user.put()) != ERROR_SUCCESS) return nullptr;
    }
    auto root = std::make_unique<brw::CRootItem>();
    root->version = version;
    LoadAccounts(root.get());
    return root.release();
  }

  bool HasAccounts() const override { return true; }
  brw::CTreeItem* CacheFolderOf(brw::CTreeItem* item) override { return FirstOfType(item, 4); }
  brw::CTreeItem* HistoryFolderOf(brw::CTreeItem* item) override { return FirstOfType(item, 5); }
  brw::CCacheFolderItem* CacheEntries(brw::CTreeItem* folder) override {
    return folder && folder->GetFolderType() == 4 ? static_cast<brw::CCacheFolderItem*>(folder) : nullptr;
  }
  brw::CHistoryFolderItem* HistoryEntries(brw::CTreeItem* folder) override {
    return folder && folder->GetFolderType() == 5 ? static_cast<brw::CHistoryFolderItem*>(folder) : nullptr;
  }

 private:
  UniqueKey settings_;
};

}  // namespace

namespace brw {
Reader& TheReader() {
  static NetscapeReader reader;
  return reader;
}
}  // namespace brw

BRW_EXPORT_TABLE()
