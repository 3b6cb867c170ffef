// The item model, the collection path, the editing primitives, the searches and the menus.
#include <cstring>

#include "linkcollection/linkcollection.h"
#include "user/clipboard.h"
#include "user/menus.h"
#include "user/ownedmenu.h"
#include "win32/codepage.h"
#include "win32/globalmem.h"
#include "win32/owned.h"
#include "win32/registry.h"
#include "win32/stateroot.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace {

const char kLinksKey[] = "SOFTWARE\\pellucrane\\boxkeeper\\User\\InternetLinks";
const char kRootText[] = "リンク集";

// "\\\\" in a stored path stands for one backslash (the first of each pair is kept).
CString SingleBackslashes(const char* text) {
  CString out;
  for (const char* p = text; *p;) {
    size_t n = pel::cp932::IsLeadByte(static_cast<unsigned char>(*p)) && p[1] ? 2 : 1;
    out += CString(p, static_cast<int>(n));
    if (n == 1 && p[0] == '\\' && p[1] == '\\') ++p;
    p += n;
  }
  return out;
}

}  // namespace

CLinkCollection::CLinkCollection() {
  pel::win32::UniqueKey key;
  char value[261] = {};
  DWORD size = sizeof value - 1, type = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLinksKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS &&
      RegQueryValueExA(key.get(), "Path", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
      type == REG_SZ && value[0]) {
    path_ = SingleBackslashes(value);
  } else {
    WriteCollectionPath(DefaultCollectionPath());
  }
}

CLinkCollection::~CLinkCollection() = default;

CString CLinkCollection::ProgramFolder() {
  static const CString folder = [] {
    char name[1024] = {};
    DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
    std::string_view whole(name, n < sizeof name ? n : 0);
    size_t cut = pel::cp932::LastSeparator(whole);
    return cut == std::string_view::npos ? CString() : CString(name, static_cast<int>(cut + 1));
  }();
  return folder;
}

CString CLinkCollection::DefaultCollectionPath() {
  try {
    return CString(pel::StatePath("user").c_str()) + "/LWHFMark.htm";
  } catch (const pel::StateRootError&) {
    return CString();
  }
}

void CLinkCollection::WriteCollectionPath(LPCSTR path) {
  path_ = path ? path : "";
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLinksKey, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, key.put()) !=
          ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLinksKey, 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                      nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key.get(), "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(path_)),
                 static_cast<DWORD>(path_.GetLength()));
}

BOOL CLinkCollection::IsFolder(HTREEITEM item) const {
  return item && GetSafeHwnd() && static_cast<LONG_PTR>(GetItemData(item)) == -1;
}

const CSiteInfo* CLinkCollection::SiteRecord(HTREEITEM item) const {
  if (!item || IsFolder(item)) return nullptr;
  size_t index = static_cast<size_t>(GetItemData(item));
  return index < records_.size() ? &records_[index] : nullptr;
}

void CLinkCollection::Redraw(BOOL on) {
  SendMessage(WM_SETREDRAW, on);
  if (on) Invalidate();
}

void CLinkCollection::NewCollection() {
  DeleteAllItems();
  ClearHistory();
  HTREEITEM root = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, kRootText, kRootImage,
                              kRootImage, 0, 0, static_cast<LPARAM>(-1), TVI_ROOT, TVI_LAST);
  SelectItem(root);
}

HTREEITEM CLinkCollection::InsertAt(HTREEITEM parent, HTREEITEM after, LPCSTR text, BOOL folder, int record) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, folder ? kFolderImage : kSiteImage,
                    folder ? kFolderOpenImage : kSiteImage, 0, 0, folder ? static_cast<LPARAM>(-1) : record, parent,
                    after);
}

HTREEITEM CLinkCollection::InsertLinkItem(HTREEITEM parent, LPCSTR text, BOOL folder, int record,
                                          BOOL followSelection) {
  if (!parent) return nullptr;
  HTREEITEM after = TVI_LAST;
  if (followSelection) {
    HTREEITEM selected = GetSelectedItem();
    after = !selected || IsFolder(selected) ? TVI_FIRST : selected;
  }
  HTREEITEM item = InsertAt(parent, after, text, folder, record);
  if (item && followSelection) SelectItem(item);
  return item;
}

int CLinkCollection::AppendRecord(const CSiteInfo& record) {
  records_.push_back(record);
  return static_cast<int>(records_.size() - 1);
}

BOOL CLinkCollection::GetRecord(int index, CSiteInfo& out) const {
  if (index < 0 || index >= RecordCount()) return FALSE;
  out = records_[index];
  return TRUE;
}

BOOL CLinkCollection::SetRecord(int index, const CSiteInfo& record) {
  if (index < 0 || index >= RecordCount()) return FALSE;
  records_[index] = record;
  return TRUE;
}

#define PEL_RECORD_SETTER(Name, field, Type)                    \
  BOOL CLinkCollection::SetRecord##Name(int index, Type value) { \
    if (index < 0 || index >= RecordCount()) return FALSE;      \
    records_[index].field = value;                              \
    return TRUE;                                                \
  }
PEL_RECORD_SETTER(Url, url, LPCSTR)
PEL_RECORD_SETTER(Summary, summary, LPCSTR)
PEL_RECORD_SETTER(Level, level, int)
PEL_RECORD_SETTER(SameSite, sameSite, int)
PEL_RECORD_SETTER(Parent, parent, int)
#undef PEL_RECORD_SETTER

HTREEITEM CLinkCollection::AddFolder(HTREEITEM parent, LPCSTR name) {
  HTREEITEM item = InsertLinkItem(parent, name, TRUE, -1, TRUE);
  if (item) RecordInsertion(item);
  return item;
}

HTREEITEM CLinkCollection::AddSite(HTREEITEM parent, LPCSTR name, const CSiteInfo& record) {
  if (!parent) return nullptr;
  HTREEITEM item = InsertLinkItem(parent, name, FALSE, AppendRecord(record), TRUE);
  if (item) RecordInsertion(item);
  return item;
}

void CLinkCollection::RenameFolder(HTREEITEM folder, LPCSTR name) {
  if (!folder) return;
  CLinkEntry old;
  old.kind = ENTRY_FOLDER_OPEN;
  old.name = GetItemText(folder);
  RecordChange(folder, old);
  SetItemText(folder, name);
}

void CLinkCollection::ChangeSite(HTREEITEM site, LPCSTR name, const CSiteInfo& record, const CLinkEntry& old) {
  if (!site || IsFolder(site)) return;
  RecordChange(site, old);
  SetItemText(site, name);
  SetRecord(static_cast<int>(GetItemData(site)), record);
}

void CLinkCollection::DeleteLinkItem(HTREEITEM item) {
  if (!item) return;
  RecordDeletion(item);
  Redraw(FALSE);
  HTREEITEM selected = GetSelectedItem();
  HTREEITEM next = selected ? GetPrevSiblingItem(selected) : nullptr;
  if (!next && selected) next = GetParentItem(selected);
  DeleteItem(item);
  if (next) SelectItem(next);
  Redraw(TRUE);
}

BOOL CLinkCollection::HasFolderNamed(HTREEITEM item, LPCSTR name) const {
  if (!item || !name) return FALSE;
  HTREEITEM child;
  if (IsFolder(item)) {
    child = GetChildItem(item);
  } else {
    HTREEITEM parent = GetParentItem(item);
    child = parent ? GetChildItem(parent) : GetRootItem();
  }
  for (; child; child = GetNextSiblingItem(child))
    if (IsFolder(child) && GetItemText(child) == name) return TRUE;
  return FALSE;
}

CString CLinkCollection::GetFolderPath(HTREEITEM item) const {
  CString path;
  HTREEITEM root = GetRootItem();
  for (HTREEITEM at = item; at && at != root; at = GetParentItem(at))
    if (IsFolder(at)) path = GetItemText(at) + "\n" + path;
  return path;
}

HTREEITEM CLinkCollection::FindFolderByPath(HTREEITEM first, LPCSTR path) const {
  HTREEITEM found = nullptr;
  for (HTREEITEM at = first; at; at = GetNextSiblingItem(at)) {
    if (IsFolder(at) && GetFolderPath(at) == path) {
      found = at;
      break;
    }
    if (HTREEITEM child = GetChildItem(at))
      if (HTREEITEM deeper = FindFolderByPath(child, path)) found = deeper;
  }
  return found;
}

namespace {

CString Lower(const CString& text) {
  std::string s(static_cast<LPCSTR>(text));
  _mbslwr(reinterpret_cast<unsigned char*>(s.data()));
  return s.c_str();
}

CString HalfWidthOf(const CString& text) {
  if (text.IsEmpty()) return text;
  int n = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_HALFWIDTH, text, text.GetLength(), nullptr, 0);
  if (n <= 0) return text;
  std::string out(static_cast<size_t>(n), '\0');
  LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_HALFWIDTH, text, text.GetLength(), out.data(), n);
  return CString(out.data(), n);
}

bool Contains(const CString& text, const CString& search) {
  return _mbsstr(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(text)),
                 reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(search))) != nullptr;
}

}  // namespace

void CLinkCollection::FindItems(HTREEITEM first, LPCSTR text, std::vector<HTREEITEM>& results) const {
  if (!text) return;
  const CString search = text, lowSearch = Lower(search), halfSearch = HalfWidthOf(lowSearch);
  for (HTREEITEM at = first; at; at = GetNextSiblingItem(at)) {
    CString itemText = GetItemText(at);
    if (Contains(itemText, search)) {
      results.push_back(at);
    } else {
      CString low = Lower(itemText);
      if (Contains(low, lowSearch) || Contains(HalfWidthOf(low), halfSearch)) results.push_back(at);
    }
    if (HTREEITEM child = GetChildItem(at)) FindItems(child, text, results);
  }
}

void CLinkCollection::ShowContextMenu(CPoint screen, HTREEITEM item) {
  if (!item) return;
  UINT id = item == GetRootItem() ? 130 : IsFolder(item) ? 131 : 132;
  pel::user::UniqueMenu menu(LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)));
  if (!menu) return;
  CWnd* frame = reinterpret_cast<CWnd*>(GetParentFrame());
  HWND owner = frame ? frame->GetSafeHwnd() : GetSafeHwnd();
  if (HMENU popup = GetSubMenu(menu.get(), 0))
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
}

BOOL CLinkCollection::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      buttonDown_ = CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      UINT flags = 0;
      HTREEITEM item = HitTest(buttonDown_, &flags);
      if (item && (flags & TVHT_ONITEMLABEL)) SelectItem(item);
      break;
    }
    case WM_RBUTTONUP: {
      // The right click the tree would report: the item under the pointer gets its menu.
      CPoint client(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      if (HTREEITEM item = HitTest(client)) {
        SelectItem(item);
        CPoint at = client;
        ClientToScreen(&at);
        ShowContextMenu(at, item);
      }
      *result = 0;
      return TRUE;
    }
    default:
      break;
  }
  return CTreeCtrl::OnWndMsg(message, wParam, lParam, result);
}
