// The view's file commands, the clipboard, change, find, the context menu, help, the browser and
// the web search.
#include <cstring>

#include <string>

#include "com/oleauto.h"
#include "com/runtime.h"
#include "com/unknown.h"
#include "dialogs.h"
#include "keeperdata/inetoptions.h"
#include "linkshelf.h"
#include "rules.h"
#include "win32/file.h"
#include "win32/owned.h"
#include "win32/registry.h"
#include "win32/shellexec.h"
#include "win32/system.h"

namespace {

constexpr char kFilter[] = "HTML Files (*.htm)|*.htm||";
constexpr char kSameFolder[] = "すでに同名のフォルダが登録されています。";
constexpr char kNotFound[] = "検索対象が見つかりませんでした。";
constexpr char kUnreadable[] = "リンク集を読み込めませんでした。";
constexpr UINT kBrowserCommand = 32777;
// A web search object that never says "no more" must not keep the editor busy for ever.
constexpr int kMostResults = 10000;

// The desktop's opener along PATH, which opens a URL in the user's browser.
bool OpenerOnPath() {
  char path[8192] = "";
  const DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
  if (n == 0 || n >= sizeof path) return false;
  const std::string folders = path;
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start);
    if (!candidate.empty() && candidate[0] == '/') {
      candidate.append("/xdg-open");
      const DWORD attributes = GetFileAttributesA(candidate.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    }
    start = end + 1;
  }
  return false;
}

// Whether `item` is still one of the tree's items (a result may have been deleted since).
bool InTree(const CLinkCollection& tree, HTREEITEM first, HTREEITEM item) {
  for (HTREEITEM at = first; at; at = tree.GetNextSiblingItem(at)) {
    if (at == item) return true;
    if (HTREEITEM child = tree.GetChildItem(at); child && InTree(tree, child, item)) return true;
  }
  return false;
}

void Wipe(CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) text.SetAt(i, '\0');
  text.Empty();
}

VARIANT Bstr(LPCSTR text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = pel::com::BstrFromCp932(text ? text : "");
  return v;
}

VARIANT Long(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

CString TextOf(const VARIANT& v) {
  return v.vt == VT_BSTR ? CString(pel::com::Cp932FromBstr(v.bstrVal).c_str()) : CString();
}

// Summaries keep their line breaks as CR LF, as the site dialog gives them and the file writer
// expects (it drops the character before each LF).
CString WithCrLf(const CString& text) {
  std::string out;
  const std::string& in = text.str();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out += '\r';
    out += in[i];
  }
  return CString(out.c_str());
}

bool Truth(const VARIANT& v) {
  if (v.vt == VT_BOOL) return v.boolVal != VARIANT_FALSE;
  if (v.vt == VT_I4) return v.lVal != 0;
  if (v.vt == VT_I2) return v.iVal != 0;
  return false;
}

}  // namespace

// ---- settings read at creation

void DialupSettings::Clear() {
  collector = dial = disconnect = FALSE;
  Wipe(user);
  Wipe(password);
  entry.Empty();
}

DialupSettings ReadDialupSettings() {
  DialupSettings s;
  keeperdata::AccessDesk desk;
  const DWORD selfDial = desk.RegLoadDialupConnect();
  // Without the access manager or its entry the dial-up counts as not configured.
  if (desk.failed() || selfDial != 0) return s;
  const keeperdata::ConnectionSettings stored = keeperdata::LoadConnectionSettings(&desk);
  s.collector = TRUE;
  s.dial = stored.timerDialup;
  s.disconnect = stored.timerDisconnect;
  s.entry = stored.entry.c_str();
  return s;
}

void CLinkshelfView::ReadBrowser() {
  browser_.Empty();
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    char value[261] = {};
    DWORD size = 260;
    if (RegQueryValueExA(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS)
      browser_ = BrowserCommandFrom(value);
  }
  // URLs are opened through the desktop's opener; a registered browser program counts too.
  const bool registered = !browser_.IsEmpty() && GetFileAttributesA(browser_) != INVALID_FILE_ATTRIBUTES;
  browserFound_ = registered || OpenerOnPath();
}

// ---- files

CString CLinkshelfView::PickFile(BOOL open, LPCSTR title, LPCSTR name, BOOL startInDefaultFolder) {
  const DWORD flags = OFN_HIDEREADONLY | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  CFileDialog dlg(open, nullptr, name, flags, kFilter, this);
  const CString folder = CollectionFolder(tree_.GetCollectionPath());
  dlg.m_ofn.lpstrTitle = title;
  if (startInDefaultFolder && !folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder;
  return dlg.DoModal() == IDOK ? dlg.GetPathName() : CString();
}

void CLinkshelfView::SetCaption(LPCSTR text) {
  if (CWnd* top = GetTopLevelParent()) top->SetWindowText(EditorCaption(text));
}

void CLinkshelfView::OnOpen() {
  if (!SaveModified()) return;
  const CString path = PickFile(TRUE, "開く", path_, untitled_);
  if (!path.IsEmpty()) {
    OpenCollection(path);
    SetCaption(path);
    untitled_ = FALSE;
    if (readFailed_) AfxMessageBox(kUnreadable, MB_ICONEXCLAMATION);
  }
  tree_.SetFocus();
}

BOOL CLinkshelfView::SaveAs() {
  const CString path = PickFile(FALSE, "名前を付けて保存", path_, untitled_);
  BOOL saved = FALSE;
  // A failed write keeps the tree as it is: reading the file back would lose it.
  if (!path.IsEmpty() && SaveCollection(path) == SaveResult::kSaved) {
    OpenCollection(path);
    SetCaption(path);
    untitled_ = FALSE;
    saved = TRUE;
  }
  tree_.SetFocus();
  return saved;
}

void CLinkshelfView::OnSaveAs() { SaveAs(); }

void CLinkshelfView::OnAddFile() {
  const CString path = PickFile(TRUE, "ﾌｧｲﾙからﾘﾝｸ集に追加", nullptr, TRUE);
  if (!path.IsEmpty()) {
    LinkReadOptions options;
    options.createMissing = false;
    if (tree_.LoadFile(path, TRUE, TRUE, options)) {
      modified_ = TRUE;
    } else {
      AfxMessageBox(kUnreadable, MB_ICONEXCLAMATION);
    }
    if (HTREEITEM root = tree_.GetRootItem()) {
      tree_.Expand(root, TVE_EXPAND);
      tree_.SelectItem(root);
    }
    UpdateUrl();
  }
  tree_.SetFocus();
  tree_.SendMessage(WM_VSCROLL, SB_TOP, 0);
}

void CLinkshelfView::OnSaveFolder() {
  HTREEITEM item = tree_.GetSelectedItem();
  if (!item || item == tree_.GetRootItem() || !tree_.IsFolder(item)) return;
  const CString path = PickFile(FALSE, "指定ﾌｫﾙﾀﾞ以下を保存", nullptr, TRUE);
  if (!path.IsEmpty()) SaveCollection(path, item);
  tree_.SetFocus();
}

void CLinkshelfView::OnChangeDefault() {
  const CString current = tree_.GetCollectionPath();
  CCustomFileDialog dlg(TRUE, nullptr, current, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
  dlg.m_ofn.lpstrTitle = "ﾃﾞﾌｫﾙﾄﾘﾝｸ集の変更";
  if (dlg.DoModal() == IDOK) {
    tree_.WriteCollectionPath(dlg.GetPathName());
    NotifyCollectionChange();
  }
  tree_.SetFocus();
}

// ---- editing

BOOL CLinkshelfView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // A key, a menu or the frame must not run a command that is greyed now.
  if (code == CN_COMMAND && !handlerInfo && !CanCommand(id)) return TRUE;
  return CView::OnCmdMsg(id, code, extra, handlerInfo);
}

void CLinkshelfView::OnCut() {
  HTREEITEM item = tree_.GetSelectedItem();
  if (!item || item == tree_.GetRootItem()) return;
  tree_.Cut();
  modified_ = TRUE;
  UpdateUrl();
}

void CLinkshelfView::OnCopy() {
  HTREEITEM item = tree_.GetSelectedItem();
  if (item && item != tree_.GetRootItem()) tree_.Copy();
}

void CLinkshelfView::OnPaste() {
  if (tree_.Paste()) {
    modified_ = TRUE;
    UpdateUrl();
  }
}

void CLinkshelfView::OnChange() {
  HTREEITEM item = tree_.GetSelectedItem();
  if (!item || item == tree_.GetRootItem()) return;
  if (tree_.IsFolder(item)) {
    const CString old = tree_.GetItemText(item);
    CFolderDlg dlg(2, this);
    dlg.name = old;
    if (dlg.DoModal() == IDOK && ValidateFolderName(dlg.name) && old.Compare(dlg.name) != 0) {
      if (tree_.HasFolderNamed(tree_.GetParentItem(item), dlg.name)) {
        AfxMessageBox(kSameFolder, MB_ICONEXCLAMATION);
      } else {
        tree_.RenameFolder(item, dlg.name);
        modified_ = TRUE;
      }
    }
  } else if (const CSiteInfo* record = tree_.SiteRecord(item)) {
    CLinkEntry old;
    old.kind = ENTRY_SITE;
    old.name = tree_.GetItemText(item);
    old.url = record->url;
    old.summary = record->summary;
    old.level = record->level;
    old.sameSite = record->sameSite;
    old.parent = record->parent;
    CSiteDlg dlg(2, this);
    dlg.title = old.name;
    dlg.url = old.url;
    dlg.summary = old.summary;
    dlg.level = old.level;
    dlg.sameSite = old.sameSite != 0;
    if (dlg.DoModal() == IDOK && ValidateSite(dlg.title, dlg.url)) {
      const CSiteInfo info = dlg.Record();
      tree_.ChangeSite(item, dlg.title, info, old);
      ShowUrl(info.url);
      modified_ = TRUE;
    }
  }
  tree_.SetFocus();
}

// ---- find

void CLinkshelfView::OnFind() {
  HTREEITEM root = tree_.GetRootItem();
  if (root) tree_.SelectItem(root);
  search_.Empty();
  CFindItemDlg dlg(this);
  if (dlg.DoModal() == IDOK && root) {
    search_ = dlg.text;
    results_.clear();
    tree_.FindItems(root, search_, results_);
    resultTexts_.clear();
    for (HTREEITEM item : results_) resultTexts_.push_back(tree_.GetItemText(item));
    resultIndex_ = 0;
    if (results_.empty()) {
      AfxMessageBox(kNotFound, MB_ICONEXCLAMATION);
    } else {
      tree_.SelectItem(results_[0]);
    }
  }
  tree_.SetFocus();
}

void CLinkshelfView::FindStep(int direction) {
  if (!results_.empty()) {
    const int count = static_cast<int>(results_.size());
    int at = resultIndex_ + direction;
    // Results deleted since the search are passed over.
    auto gone = [&](int i) {
      const size_t n = static_cast<size_t>(i);
      return !InTree(tree_, tree_.GetRootItem(), results_[n]) || tree_.GetItemText(results_[n]).Compare(resultTexts_[n]) != 0;
    };
    while (at >= 0 && at < count && gone(at)) at += direction;
    if (at >= 0 && at < count) {
      resultIndex_ = at;
      tree_.SelectItem(results_[static_cast<size_t>(at)]);
    } else {
      AfxMessageBox(kNotFound, MB_ICONEXCLAMATION);
    }
  }
  tree_.SetFocus();
}

void CLinkshelfView::OnFindNext() { FindStep(1); }
void CLinkshelfView::OnFindPrevious() { FindStep(-1); }

// ---- context menu and help

void CLinkshelfView::ShowItemMenu() {
  HTREEITEM item = tree_.GetSelectedItem();
  CRect rect;
  if (!item || !tree_.GetItemRect(item, &rect, TRUE)) tree_.GetClientRect(&rect);
  CPoint at((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  tree_.ClientToScreen(&at);
  tree_.ShowContextMenu(at, item);
}

void CLinkshelfView::OnContextKey() { ShowItemMenu(); }

void CLinkshelfView::OnHelp() { LinkshelfHelp(kHelpMain); }

// ---- browser

BOOL CUrlPane::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == 0 && HIWORD(wParam) == BN_CLICKED) {
    if (CWnd* view = GetParent()) view->SendMessage(WM_COMMAND, kBrowserCommand, 0);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CLaunchButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  constexpr WPARAM kReturn = 0x0D, kExecute = 0x2B;
  if (message == WM_KEYDOWN && (wParam == kReturn || wParam == kExecute) && IsWindowEnabled()) {
    if (CWnd* pane = GetParent())
      pane->SendMessage(WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
    *result = 0;
    return TRUE;
  }
  return CButton::OnWndMsg(message, wParam, lParam, result);
}

void CLinkshelfView::LaunchBrowser() {
  // Only web and ftp addresses: a file: or javascript: address in a collection must not be opened.
  if (!BrowsableUrl(url_)) {
    AfxMessageBox("http、https または ftp で始まるURLだけをブラウザで開けます。", MB_ICONEXCLAMATION);
  } else if (reinterpret_cast<INT_PTR>(ShellExecuteA(m_hWnd, "open", url_, nullptr, nullptr, SW_SHOWNORMAL)) <= 32) {
    AfxMessageBox("ブラウザの起動に失敗しました。", MB_OK);
  }
  tree_.SetFocus();
}

void CLinkshelfView::OnBrowser() {
  if (!url_.IsEmpty()) LaunchBrowser();
}

// ---- web search

namespace {

struct WebSearchCall {
  IDispatch* object;
  DISPID doModal = 0, getUrl2 = 0;

  bool Names() {
    LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"DoModal")),
                        const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"GetURL2"))};
    return SUCCEEDED(object->GetIDsOfNames(IID_NULL, &names[0], 1, LOCALE_USER_DEFAULT, &doModal)) &&
           SUCCEEDED(object->GetIDsOfNames(IID_NULL, &names[1], 1, LOCALE_USER_DEFAULT, &getUrl2));
  }

  // Arguments are given last first.
  bool Call(DISPID id, VARIANT* args, UINT count, VARIANT* result) {
    DISPPARAMS params{args, nullptr, count, 0};
    return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, nullptr));
  }
};

}  // namespace

void CLinkshelfView::OnWebSearch() {
  HTREEITEM selected = tree_.GetSelectedItem();
  if (!selected || selected == tree_.GetRootItem()) return;
  const HRESULT init = CoInitialize(nullptr);
  CLSID clsid{};
  pel::com::ComPtr<IDispatch> object;
  if (SUCCEEDED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"DA.DovIzivazOvidid.1"), &clsid)) &&
      SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(object.Out()))) &&
      object) {
    WebSearchCall call{object.Get()};
    HTREEITEM folder = TargetFolder();
    if (call.Names() && folder) {
      // The login is deciphered for this call alone and wiped after it.
      CString user, password;
      if (dialup_.collector && !dialup_.entry.IsEmpty()) {
        std::string u, p;
        if (keeperdata::LoadEntryCredentials(static_cast<LPCSTR>(dialup_.entry), &u, &p)) {
          user = u.c_str();
          password = p.c_str();
        }
        explicit_bzero(p.data(), p.size());
      }
      VARIANT args[9] = {Bstr(dialup_.entry), Bstr(password), Bstr(user), Long(dialup_.disconnect), Long(dialup_.dial),
                         Long(dialup_.collector), Long(0), Bstr("Web検索"), Bstr(tree_.GetItemText(folder))};
      pel::com::Variant result;
      const bool chosen = call.Call(call.doModal, args, 9, &result) && result.vt == VT_I4 && result.lVal == 1;
      for (VARIANT& v : args) {
        if (v.vt == VT_BSTR && v.bstrVal) {
          for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) v.bstrVal[i] = 0;
        }
        VariantClear(&v);
      }
      Wipe(user);
      Wipe(password);
      if (chosen) {
        // The first page goes first in the folder, each further one after the one before.
        tree_.SelectItem(folder);
        CString last;
        bool added = false;
        for (int n = 0; n < kMostResults; ++n) {
          pel::com::Variant url, title, summary, more;
          VARIANT get[4];
          get[0] = Long(n == 0 ? 1 : 0);
          get[1].vt = VT_BYREF | VT_VARIANT, get[1].pvarVal = &summary;
          get[2].vt = VT_BYREF | VT_VARIANT, get[2].pvarVal = &title;
          get[3].vt = VT_BYREF | VT_VARIANT, get[3].pvarVal = &url;
          if (!call.Call(call.getUrl2, get, 4, &more)) break;
          // Nothing handed back: no page at this position.
          if (url.vt == VT_BSTR) {
            CString pageUrl = TextOf(url), pageTitle = TextOf(title);
            if (pageTitle.IsEmpty()) pageTitle = pageUrl;
            if (ValidateSite(pageTitle, pageUrl)) {
              CSiteInfo info;
              info.url = pageUrl;
              info.summary = WithCrLf(TextOf(summary));
              info.level = 1;
              info.sameSite = 1;
              info.parent = 0;
              if (tree_.AddSite(folder, pageTitle, info)) {
                modified_ = TRUE;
                added = true;
                last = pageUrl;
              }
            }
          }
          if (!Truth(more)) break;
        }
        if (added) ShowUrl(last);
      }
    }
  }
  object.Reset();
  if (SUCCEEDED(init)) CoUninitialize();
  tree_.SetFocus();
}
