#include "boxwidgets/sourcetree.h"

#include <cstring>
#include <utility>

#include "win32/codepage.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

namespace {
const char kCommonKey[] = "SOFTWARE\\Pellucrane\\Common";
const char kSwitchKey[] = "SOFTWARE\\Pellucrane\\boxkeeper";
constexpr int kStripPictures = 11;

bool ReadString(HKEY key, LPCSTR name, std::string* out) {
  char data[261] = {};
  DWORD type = 0, size = sizeof data - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  *out = data;
  return true;
}

bool ReadDword(HKEY key, LPCSTR name, DWORD* out) {
  DWORD type = 0, size = sizeof *out;
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

void WriteDword(HKEY key, LPCSTR name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The user's switch for a plug-in: a missing or mistyped one is written as 1 (shown).
bool SwitchedOn(HKEY switches, const std::string& name) {
  DWORD value = 0;
  if (!ReadDword(switches, name.c_str(), &value)) {
    WriteDword(switches, name.c_str(), 1);
    return true;
  }
  return value != 0;
}

// Case-blind comparison of the first n bytes, a double-byte character compared as it stands.
bool SamePrefix(const std::string& a, const std::string& b, size_t n) {
  if (a.size() < n || b.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (IsDBCSLeadByte(x) && i + 1 < n) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}
}  // namespace

CLWExtSourceTree::CLWExtSourceTree() {
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCommonKey, 0, KEY_READ, m_common.put());
  if (m_common) RegOpenKeyExA(m_common.get(), "HFPlugIn", 0, KEY_READ, m_plugins.put());
}

CLWExtSourceTree::~CLWExtSourceTree() { DeleteAllItems(); }

CLWExtSourceTree::Item* CLWExtSourceTree::insert(Item* parent, const std::string& text, int image, int selected) {
  auto item = std::make_unique<Item>();
  item->text = text;
  item->image = image;
  item->selectedImage = selected;
  item->parent = parent;
  Item* raw = item.get();
  (parent ? parent->children : m_roots).push_back(std::move(item));
  return raw;
}

void CLWExtSourceTree::AddFromRegistry(LPCSTR) {
  switch (m_treeKind) {
    case kTreeMailers:
      addMailers();
      break;
    case kTreeBrowsers:
      if (m_browserPass & 1) addFromPlugin(true, true);
      if (m_browserPass & 2) addFromPlugin(true, false);
      break;
    case kTreeFiles:
      addFromPlugin(false, false);
      if (!m_roots.empty()) {
        Expand(m_roots.front().get());
        m_selected = m_roots.front().get();
      }
      return;
    default:
      return;
  }
  if (!m_roots.empty()) m_selected = m_roots.front().get();
}

void CLWExtSourceTree::addMailers() {
  UniqueKey storage, switches;
  if (!m_common || RegOpenKeyExA(m_common.get(), "DSX\\Storage", 0, KEY_READ, storage.put()) != ERROR_SUCCESS) return;
  const std::string switchPath = std::string(kSwitchKey) + "\\Mailer";
  RegCreateKeyExA(HKEY_CURRENT_USER, switchPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, switches.put(),
                  nullptr);
  for (DWORD i = 0;; ++i) {
    char name[261] = {};
    DWORD size = 260;
    if (RegEnumKeyExA(storage.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!SamePrefix(name, "x-Mail", 6)) continue;
    UniqueKey provider;
    std::string mailer;
    if (RegOpenKeyExA(storage.get(), name, 0, KEY_READ, provider.put()) != ERROR_SUCCESS) continue;
    bool named = ReadString(provider.get(), "MailerName", &mailer) && !mailer.empty();
    if (!named) continue;
    if (switches && !SwitchedOn(switches.get(), mailer)) continue;
    auto wrap = std::make_unique<CLWExtMailerWrap>();
    wrap->m_treeKind = kTreeMailers;
    wrap->Initialize();
    void* root = wrap->OpenRootFolder(name);
    if (!root) {
      wrap.reset();
      DWORD now = 1;
      if (switches && !(ReadDword(switches.get(), mailer.c_str(), &now) && now == 0))
        RegDeleteValueA(switches.get(), mailer.c_str());
      continue;
    }
    m_wrappers.push_back(std::move(wrap));
    m_rootFolders.push_back(root);
    Item* top = insert(nullptr, mailer, 6, 6);
    insertDummyItem(top);
    Expand(top);
  }
}

void CLWExtSourceTree::addFromPlugin(bool browser, bool userPass) {
  const char* family = browser ? "Browser" : "File";
  UniqueKey list, switches;
  if (!m_plugins || RegOpenKeyExA(m_plugins.get(), family, 0, KEY_READ, list.put()) != ERROR_SUCCESS) return;
  if (userPass) {
    const std::string path = std::string(kSwitchKey) + "\\" + family;
    RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, switches.put(), nullptr);
  }
  for (DWORD i = 0;; ++i) {
    char name[261] = {};
    DWORD size = 260;
    if (RegEnumKeyExA(list.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    UniqueKey plugin;
    if (RegOpenKeyExA(list.get(), name, 0, KEY_READ, plugin.put()) != ERROR_SUCCESS) continue;
    DWORD link = 0;
    bool linked = ReadDword(plugin.get(), "Link", &link) && link != 0;
    // The pass decides which plug-ins it lists: every file plug-in without switches, else
    // the readers with Link, or those without it under the user's switches.
    bool listed = (!browser && !userPass) || (userPass ? !linked : linked);
    std::string display, path;
    bool haveName = false;
    if (listed && userPass) {
      haveName = ReadString(plugin.get(), nullptr, &display);
      if (haveName && switches && !SwitchedOn(switches.get(), display)) listed = false;
    }
    if (!listed) continue;
    bool havePath = ReadString(plugin.get(), "Path", &path);
    if (!havePath) break;  // a plug-in without a library hides those listed after it
    std::unique_ptr<CLWExtDllWrap> wrap;
    if (browser) wrap = std::make_unique<CLWExtBrowserWrap>();
    else wrap = std::make_unique<CLWExtFileWrap>();
    wrap->InitializeThis(path.c_str());
    wrap->m_treeKind = browser ? kTreeBrowsers : kTreeFiles;
    void* root = wrap->Initialize() ? wrap->OpenRootFolder(nullptr) : nullptr;
    if (!root) {
      wrap.reset();
      if (userPass && haveName && switches) RegDeleteValueA(switches.get(), display.c_str());
      continue;
    }
    std::string text = FetchText([&](char* b) { return wrap->GetMailerName(b); });
    int image = browser ? 0 : 7;
    if (void* icon = browser ? wrap->GetDefaultIcon() : wrap->GetIcon(root, 0)) image = imageOfIcon(icon);
    m_wrappers.push_back(std::move(wrap));
    m_rootFolders.push_back(root);
    Item* top = insert(nullptr, text, image, image);
    insertDummyItem(top);
    Expand(top);
  }
}

size_t CLWExtSourceTree::pluginOf(Item* item) const {
  while (item->parent) item = item->parent;
  for (size_t i = 0; i < m_roots.size(); ++i)
    if (m_roots[i].get() == item) return i;
  return m_roots.size();
}

CLWExtSourceTree::Folder CLWExtSourceTree::getCurrentFolder(Item* item) {
  if (!item) return {};
  const auto& siblings = item->parent ? item->parent->children : m_roots;
  int index = -1;
  for (const auto& s : siblings) {
    if (!s->IsPlaceholder()) ++index;
    if (s.get() == item) break;
  }
  size_t plugin = pluginOf(item);
  if (plugin >= m_wrappers.size()) return {};
  CLWExtDllWrap* wrap = m_wrappers[plugin].get();
  bool mail = m_treeKind == kTreeMailers;
  if (!item->parent) {
    m_currentPlugin = static_cast<int>(plugin);
    return {m_rootFolders[plugin], false};
  }
  Folder parent = getCurrentFolder(item->parent);
  if (!parent.folder) return {};
  Folder out;
  if (!item->parent->parent && wrap->GetAccountCount(parent.folder) >= 0)
    out = {wrap->GetAccount(parent.folder, index), mail};
  else
    out = {wrap->GetChildFolder(parent.folder, index), mail};
  release(parent);
  return out;
}

void CLWExtSourceTree::release(Folder& f) {
  if (f.owned && f.folder) {
    size_t plugin = m_currentPlugin >= 0 ? static_cast<size_t>(m_currentPlugin) : m_wrappers.size();
    if (plugin < m_wrappers.size()) m_wrappers[plugin]->CloseRootFolder(f.folder);
  }
  f = {};
}

int CLWExtSourceTree::imageOfIcon(void* icon) {
  for (auto& [handle, index] : m_iconCache)
    if (handle == icon) return index;
  const int index = kStripPictures + static_cast<int>(m_iconCache.size());
  m_iconCache.emplace_back(icon, index);
  return index;
}

void CLWExtSourceTree::imagesOf(CLWExtDllWrap* wrap, void* folder, int* image, int* selected) {
  auto pick = [&](int flag, int fallback) {
    int index = wrap->GetIconIndex(folder, flag);
    if (index == -1) {
      if (void* icon = wrap->GetIcon(folder, flag)) index = imageOfIcon(icon);
    }
    int count = kStripPictures + static_cast<int>(m_iconCache.size());
    return index == -1 || index >= count ? fallback : index;
  };
  *image = pick(0, 7);
  *selected = pick(1, 8);
}

void CLWExtSourceTree::Expand(Item* item) {
  if (!item || item->expanded) return;
  if (!item->children.empty() && item->children.front()->IsPlaceholder()) {
    item->children.erase(item->children.begin());
  } else if (item->expandedOnce) {
    item->expanded = true;
    return;
  }
  item->expandedOnce = true;
  item->expanded = true;
  Folder f = getCurrentFolder(item);
  size_t plugin = pluginOf(item);
  CLWExtDllWrap* wrap = plugin < m_wrappers.size() ? m_wrappers[plugin].get() : nullptr;
  if (!f.folder || !wrap) {
    insertDummyItem(item);
  } else if (m_treeKind == kTreeMailers) {
    bool inserted = false;
    for (int i = 0;; ++i) {
      void* child = wrap->GetChildFolder(f.folder, i);
      if (!child) break;
      int image, selected;
      imagesOf(wrap, child, &image, &selected);
      Item* added = insert(item, FetchText([&](char* b) { return wrap->GetName(child, b); }), image, selected);
      inserted = true;
      if (void* grandchild = wrap->GetChildFolder(child, 0)) {
        wrap->CloseRootFolder(grandchild);
        insertDummyItem(added);
      }
      wrap->CloseRootFolder(child);
    }
    if (!inserted) insertDummyItem(item);
  } else {
    bool top = !item->parent;
    int n;
    bool accounts = false;
    if (top) {
      n = wrap->GetChildFolderCount(f.folder);
    } else {
      int a = wrap->GetAccountCount(f.folder);
      accounts = a != -1;
      n = accounts ? a : wrap->GetChildFolderCount(f.folder);
    }
    if (n < 0) insertDummyItem(item);
    for (int i = 0; i < n; ++i) {
      void* x = accounts ? wrap->GetAccount(f.folder, i) : wrap->GetChildFolder(f.folder, i);
      if (!x) continue;
      std::string text = FetchText([&](char* b) { return wrap->GetName(x, b); });
      if (m_treeKind == kTreeBrowsers && wrap->GetFolderType(x) == 2) {
        int count = wrap->GetBookmarkCount(x);
        if (count >= 0) text += " (" + std::to_string(count) + ")";
      }
      int image, selected;
      imagesOf(wrap, x, &image, &selected);
      Item* added = insert(item, text, image, selected);
      bool more;
      if (m_treeKind == kTreeFiles) {
        std::string full = FetchText([&](char* b) { return wrap->GetFullPath(x, b); });
        bool drive = full.size() >= 3 && !IsDBCSLeadByte(static_cast<BYTE>(full[0])) &&
                     ((full[0] | 32) >= 'a' && (full[0] | 32) <= 'z') && full[1] == ':' && full[2] == '\\';
        more = top || !item->parent->parent || !drive || wrap->GetChildFolderCount(x) != 0;
      } else {
        more = wrap->GetChildFolderCount(x) != 0;
      }
      if (more) insertDummyItem(added);
    }
  }
  release(f);
  // The expanded notification: still only a placeholder below it, so it closes again.
  if (!item->children.empty() && item->children.front()->IsPlaceholder()) item->expanded = false;
}

void CLWExtSourceTree::deleteAllPlugins() {
  for (size_t i = m_wrappers.size(); i-- > 0;) {
    m_wrappers[i]->CloseRootFolder(m_rootFolders[i]);
    m_wrappers[i].reset();
  }
  m_wrappers.clear();
  m_rootFolders.clear();
  m_iconCache.clear();
}

int CLWExtSourceTree::DeleteAllItems() {
  m_selected = m_roots.empty() ? nullptr : m_roots.front().get();
  m_roots.clear();
  m_selected = nullptr;
  deleteAllPlugins();
  m_currentPlugin = -1;
  return TRUE;
}

int CLWExtSourceTree::GetFullPath(char* buffer) { return m_selected ? GetFullPath(m_selected, buffer) : -1; }

int CLWExtSourceTree::GetFullPath(Item* item, char* buffer) {
  Folder f = getCurrentFolder(item);
  size_t plugin = item ? pluginOf(item) : m_wrappers.size();
  if (!f.folder || plugin >= m_wrappers.size()) return -1;
  CLWExtDllWrap* wrap = m_wrappers[plugin].get();
  if (m_treeKind == kTreeFiles) {
    int n = wrap->GetFullPath(f.folder, buffer);
    release(f);
    return n;
  }
  std::string text = FetchText([&](char* b) { return wrap->GetShortName(b); });
  if (wrap->GetShortName(nullptr) == -1) {
    Item* top = item;
    while (top->parent) top = top->parent;
    text = top->text;
  }
  if (item->parent) {
    Folder p = getCurrentFolder(item->parent);
    int length = p.folder ? wrap->GetURL(p.folder, nullptr) : -1;
    std::string url;
    if (length > 0) url = FetchText([&](char* b) { return wrap->GetURL(p.folder, b); });
    else if (length == 0) url = FetchText([&](char* b) { return wrap->GetURL(f.folder, b); });
    release(p);
    std::string rest;
    if (length != -1) {
      size_t colon = url.find(':');
      if (colon != std::string::npos && colon + 4 <= url.size()) {
        rest = url.substr(colon + 4);
        rest = rest.substr(0, rest.find(m_treeKind == kTreeBrowsers ? '\n' : '/'));
      }
      if (!rest.empty()) text += " : " + rest;
    }
    std::string name = FetchText([&](char* b) { return wrap->GetName(f.folder, b); });
    if (!(!item->parent->parent && name == rest)) text += " : " + name;
  }
  release(f);
  if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

int CLWExtSourceTree::folderAnswer(int (CLWExtDllWrap::*op)(void*), int none) {
  if (!m_selected) return none;
  Folder f = getCurrentFolder(m_selected);
  size_t plugin = pluginOf(m_selected);
  if (!f.folder || plugin >= m_wrappers.size()) return none;
  int answer = (m_wrappers[plugin].get()->*op)(f.folder);
  release(f);
  return answer;
}

int CLWExtSourceTree::GetURL(char* buffer) {
  if (!m_selected) return -1;
  Folder f = getCurrentFolder(m_selected);
  size_t plugin = pluginOf(m_selected);
  if (!f.folder || plugin >= m_wrappers.size()) return -1;
  int n = m_wrappers[plugin]->GetURL(f.folder, buffer);
  release(f);
  return n;
}

int CLWExtSourceTree::GetLevel() { return folderAnswer(&CLWExtDllWrap::GetLevel, -1); }
int CLWExtSourceTree::GetSameSite() { return folderAnswer(&CLWExtDllWrap::GetSameSite, 1); }
int CLWExtSourceTree::GetParentLevel() { return folderAnswer(&CLWExtDllWrap::GetParentLevel, 1); }
int CLWExtSourceTree::GetItemType() { return folderAnswer(&CLWExtDllWrap::GetFolderType, -1); }

int CLWExtSourceTree::GetUserNameA(char* buffer) {
  if (m_currentPlugin < 0 || static_cast<size_t>(m_currentPlugin) >= m_wrappers.size()) return 0;
  const CString& s = m_wrappers[m_currentPlugin]->m_userName;
  if (buffer) std::memcpy(buffer, static_cast<LPCSTR>(s), s.GetLength() + 1);
  return s.GetLength();
}

int CLWExtSourceTree::GetPassword(char* buffer) {
  if (m_currentPlugin < 0 || static_cast<size_t>(m_currentPlugin) >= m_wrappers.size()) return 0;
  const CString& s = m_wrappers[m_currentPlugin]->m_password;
  if (buffer) std::memcpy(buffer, static_cast<LPCSTR>(s), s.GetLength() + 1);
  return s.GetLength();
}

DWORD CLWExtSourceTree::GetExistOptionSet(LPCSTR name) {
  const std::string wanted = name ? name : "";
  for (size_t i = 0; i < m_wrappers.size(); ++i) {
    std::string url = FetchText([&](char* b) { return m_wrappers[i]->GetURL(m_rootFolders[i], b); });
    if (SamePrefix(url, wanted, wanted.size())) return m_wrappers[i]->m_existOptionSet;
  }
  return 0xFFFFFFFF;
}
