/*
 * Runs the link editor as a single instance: a frame whose view holds the link tree above a strip
 * with the launch button and the selected URL. InitInstance turns away a second start, and
 * creating the view loads the default collection. Menu commands reach the view, change the tree
 * and mark the collection as modified; closing the frame or starting a new collection first goes
 * through SaveModified. SaveCollection refuses to overwrite a file that exists but could not be
 * read. The window placement is read in ActivateFrame and written back in OnDestroy.
 */
#include "linkshelf.h"

#include <unistd.h>

#include "dialogs.h"
#include "rules.h"
#include "gdi/owned.h"
#include "user/placement.h"
#include "user/resources.h"
#include "win32/file.h"
#include "win32/mapping.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace {

// Marks a registry value that was not found. As a LONG it is -2147483648, which is no usable
// window position.
constexpr DWORD kMissing = 0x80000000;
// The update ranges in the view's message map must cover these ids: a new one outside 32771 to
// 32810 and the three 576xx ranges would not reach OnUpdateCommand.
constexpr UINT kSave = 32798, kNew = 57600, kAddSite = 32771, kAddFolder = 32772, kDelete = 32774, kSort = 32775,
               kUndo = 32807, kExit = 32799, kCut = 57635, kCopy = 57634, kPaste = 57637, kChange = 32773,
               kSaveFolder = 32796, kWebSearch = 32776, kBrowser = 32777, kFindNext = 32805, kFindPrevious = 32804,
               kOpen = 57601, kSaveAs = 57604, kAddFile = 32783, kChangeDefault = 32800, kFind = 32802,
               kContextKey = 32810, kHelp = 57670, kAbout = 57664;
constexpr char kUntitledName[] = "新規リンク集";

// The programs' name, which the mutex and the window property carry.
LPCSTR ProgramName() {
  // The mutex and the window property must carry the same name in each running copy, so the
  // fallback is a fixed text.
  CWinApp* app = AfxGetApp();
  return app && app->m_pszAppName && *app->m_pszAppName ? app->m_pszAppName : "linkshelf";
}

// Tests the bar's own style bit. IsWindowVisible would also say no when just the frame is hidden,
// as it may be while it is destroyed.
DWORD BarShown(CWnd& bar) { return bar.m_hWnd && (GetWindowLongA(bar.m_hWnd, GWL_STYLE) & WS_VISIBLE) ? 1 : 0; }

// Compares the text without regard to case and does not resolve paths, so two spellings of one
// file differ. Null matches nothing.
bool SamePath(LPCSTR a, LPCSTR b) { return a && b && _stricmp(a, b) == 0; }

// "boxkeeper.hlp" in the folder "Lwhf" of the setup key names; `installed` tells whether the key opened.
CString HelpFile(bool* installed) {
  CString file;
  pel::win32::UniqueKey key;
  *installed = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSetupFolderKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
  if (*installed) {
    // The size passed is one less than the zeroed buffer, so a value stored without its terminator
    // still ends in a zero.
    char buf[261] = {};
    DWORD size = 260;
    if (RegQueryValueExA(key.get(), "Lwhf", nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &size) == ERROR_SUCCESS)
      file = buf;
  }
  // Appended even when no folder was found; the result is then "\boxkeeper.hlp".
  file += "\\boxkeeper.hlp";
  return file;
}

}  // namespace

// ---- registry

LONG CHFRegistry::OpenKey(LPCSTR subKey, REGSAM access, HKEY* key, BOOL create) {
  // Creation is tried only after opening fails, and only if the caller asks for it. The caller
  // must close the key it receives.
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, access, key);
  if (rc != ERROR_SUCCESS && create)
    rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, nullptr);
  return rc;
}

LONG CHFRegistry::ReadDword(LPCSTR name, HKEY key, DWORD* value) {
  // The size also states the room available, so a longer value is an error. A missing value leaves
  // *value as the caller set it, which ReadPlacement needs for its markers.
  DWORD size = sizeof(DWORD);
  return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size);
}

LONG CHFRegistry::WriteDword(LPCSTR name, HKEY key, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

RECT DefaultPlacement(const RECT& work) {
  // A work area of 1024 by 740 at the origin moves the rectangle by 512 - 384 = 128 and 370 - 288
  // = 82, giving (128, 82) to (896, 658). If the work area does not hold both corners of the
  // unmoved rectangle, it is used whole.
  RECT r{0, 0, 768, 576};
  auto inside = [&](LONG x, LONG y) { return x >= work.left && x <= work.right && y >= work.top && y <= work.bottom; };
  if (!inside(r.left, r.top) || !inside(r.right, r.bottom)) return work;
  const LONG dx = (work.left + work.right) / 2 - (r.left + r.right) / 2;
  const LONG dy = (work.top + work.bottom) / 2 - (r.top + r.bottom) / 2;
  OffsetRect(&r, dx, dy);
  return r;
}

BOOL ReadPlacement(FramePlacement* out, const RECT& workArea) {
  // Width and height start at -1, so a missing one fails the test for a positive size.
  DWORD x = kMissing, y = kMissing, w = static_cast<DWORD>(-1), h = static_cast<DWORD>(-1), max = kMissing,
        tool = kMissing, status = kMissing;
  CHFRegistry reg;
  pel::win32::UniqueKey key;
  if (reg.OpenKey(kPlacementKey, KEY_READ, key.put(), TRUE) == ERROR_SUCCESS) {
    reg.ReadDword("x", key.get(), &x);
    reg.ReadDword("y", key.get(), &y);
    reg.ReadDword("Width", key.get(), &w);
    reg.ReadDword("Height", key.get(), &h);
    reg.ReadDword("Maximized", key.get(), &max);
    reg.ReadDword("Toolbar", key.get(), &tool);
    reg.ReadDword("Statusbar", key.get(), &status);
  }
  // All seven values are needed; if one is missing or a size is not positive, the default
  // placement replaces the whole set.
  if (x != kMissing && y != kMissing && max != kMissing && tool != kMissing && status != kMissing &&
      static_cast<LONG>(w) > 0 && static_cast<LONG>(h) > 0) {
    // The unsigned sums wrap, so a negative position works: x = -8 with a width of 800 gives a
    // right edge of 792.
    out->rect = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)};
    out->maximized = max != 0;
    out->toolbar = tool;
    out->statusbar = status;
    return TRUE;
  }
  out->rect = DefaultPlacement(workArea);
  out->maximized = FALSE;
  out->toolbar = out->statusbar = 1;
  // FALSE tells the caller that these are defaults; *out is filled either way.
  return FALSE;
}

void NotifyCollectionChange() {
  // The event is opened, not created, so nothing happens when no other program has made it.
  if (pel::win32::UniqueHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, kChangeEvent)); event)
    SetEvent(event.get());
}

// ---- view

IMPLEMENT_DYNCREATE(CLinkshelfView, CView)
BEGIN_MESSAGE_MAP(CLinkshelfView, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_COMMAND(kNew, OnNew)
  ON_COMMAND(kSave, OnSave)
  ON_COMMAND(kAddFolder, OnAddFolder)
  ON_COMMAND(kAddSite, OnAddSite)
  ON_COMMAND(kDelete, OnDelete)
  ON_COMMAND(kUndo, OnUndo)
  ON_COMMAND(kSort, OnSort)
  ON_COMMAND(kOpen, OnOpen)
  ON_COMMAND(kSaveAs, OnSaveAs)
  ON_COMMAND(kAddFile, OnAddFile)
  ON_COMMAND(kSaveFolder, OnSaveFolder)
  ON_COMMAND(kChangeDefault, OnChangeDefault)
  ON_COMMAND(kCut, OnCut)
  ON_COMMAND(kCopy, OnCopy)
  ON_COMMAND(kPaste, OnPaste)
  ON_COMMAND(kChange, OnChange)
  ON_COMMAND(kFind, OnFind)
  ON_COMMAND(kFindNext, OnFindNext)
  ON_COMMAND(kFindPrevious, OnFindPrevious)
  ON_COMMAND(kContextKey, OnContextKey)
  ON_COMMAND(kHelp, OnHelp)
  ON_COMMAND(kBrowser, OnBrowser)
  ON_COMMAND(kWebSearch, OnWebSearch)
  ON_UPDATE_COMMAND_UI_RANGE(32771, 32810, OnUpdateCommand)
  ON_UPDATE_COMMAND_UI_RANGE(57600, 57604, OnUpdateCommand)
  ON_UPDATE_COMMAND_UI_RANGE(57634, 57637, OnUpdateCommand)
  ON_UPDATE_COMMAND_UI_RANGE(57664, 57670, OnUpdateCommand)
END_MESSAGE_MAP()

int CLinkshelfView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  // From here on, a result of -1 for any failed child makes the creation of the view fail.
  if (!tree_.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                    CRect(0, 0, 0, 0), this, CLinkCollection::kControlId))
    return -1;
  // The strip: the launch button at (2, 2), the URL beside it.
  HBRUSH face = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  if (!pane_.CreateEx(0, AfxRegisterWndClass(0, nullptr, face), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                      m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kUrlPaneId))) ||
      !launch_.Create("ﾌﾞﾗｳｻﾞ起動", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_DISABLED, CRect(2, 2, 82, 22), &pane_, 0) ||
      !urlText_.Create("", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, CRect(88, 5, 88, 21), &pane_, 1))
    return -1;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  launch_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  urlText_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  // Gives the document a pointer back to this view.
  if (auto* doc = dynamic_cast<CLinkshelfDoc*>(GetDocument())) doc->view = this;
  images_.Create(16, 16, ILC_COLOR4 | ILC_MASK, 0, 1);
  pel::gdi::UniqueBitmap image(LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(138)));
  pel::gdi::UniqueBitmap mask(LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(137)));
  // The image list copies the bitmaps, so both may be freed when this method ends.
  if (image && mask) images_.Add(image.get(), mask.get());
  tree_.SetImageList(&images_, TVSIL_NORMAL);
  // Needs the tree's window, so it cannot come before Create.
  tree_.AcceptDrops();
  // browserFound_ has to be settled before OpenCollection, whose UpdateUrl enables the launch
  // button by it.
  ReadBrowser();
  dialup_ = ReadDialupSettings();
  // The result is ignored: the editor also opens when the default collection is missing or
  // unreadable, and readFailed_ remembers the latter.
  OpenCollection(tree_.GetCollectionPath());
  tree_.SendMessage(WM_VSCROLL, SB_TOP, 0);
  return 0;
}

void CLinkshelfView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  constexpr int kStrip = 24;
  // Size messages can arrive before the children exist, hence the handle tests. A client area of
  // 600 by 400 gives a tree 376 high, the strip at y = 376 and a URL text 508 wide; at a height of
  // 24 or less the tree gets none.
  if (tree_.m_hWnd) tree_.MoveWindow(0, 0, cx, cy > kStrip ? cy - kStrip : 0);
  if (pane_.m_hWnd) pane_.MoveWindow(0, cy > kStrip ? cy - kStrip : 0, cx, kStrip);
  if (urlText_.m_hWnd) urlText_.MoveWindow(88, 5, cx > 92 ? cx - 92 : 0, 16);
}

void CLinkshelfView::OnSetFocus(CWnd*) {
  // The view takes no keys itself and passes the focus on to the tree.
  if (tree_.m_hWnd) tree_.SetFocus();
}

BOOL CLinkshelfView::OpenCollection(LPCSTR path) {
  tree_.NewCollection();
  // Keeps undo from bringing back items of the collection that was just closed.
  tree_.ClearHistory();
  path_ = path;
  SetModified(FALSE);
  readFailed_ = FALSE;
  // Tested before the load, so that nothing LoadFile does to the file can change the answer.
  const bool existed = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  BOOL ok = tree_.LoadFile(path, FALSE, TRUE);
  // A missing file is a new collection; one that exists but does not read must stay as it is.
  if (!ok && existed) readFailed_ = TRUE;
  if (HTREEITEM root = tree_.GetRootItem()) {
    tree_.Expand(root, TVE_EXPAND);
    tree_.SelectItem(root);
  }
  UpdateUrl();
  return ok;
}

SaveResult CLinkshelfView::SaveCollection(LPCSTR path, HTREEITEM folder) {
  // Only the file that failed to read is protected; saving to another path goes ahead.
  if (readFailed_ && SamePath(path, path_)) {
    AfxMessageBox("リンク集を読み込めなかったため、上書保存できません。", MB_ICONEXCLAMATION);
    return SaveResult::kRefused;
  }
  const bool toDefault = SamePath(path, tree_.GetCollectionPath());
  // A folder saved over the default collection replaces all of it, so the user must agree first.
  if (folder && toDefault &&
      AfxMessageBox("デフォルトリンク集がこのフォルダ以下だけになります。保存しますか？", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return SaveResult::kRefused;
  BOOL ok = FALSE;
  if (folder) {
    // The writer saves the selected item's subtree.
    HTREEITEM selected = tree_.GetSelectedItem();
    tree_.SelectItem(folder);
    ok = tree_.SaveFile(path, FALSE);
    // Puts the user's selection back whether or not the save worked.
    tree_.SelectItem(selected);
  } else {
    ok = tree_.SaveFile(path, TRUE);
  }
  if (!ok) {
    AfxMessageBox("リンク集を保存できませんでした。", MB_ICONEXCLAMATION);
    return SaveResult::kFailed;  // the changes stay marked as unsaved
  }
  // Saving one folder leaves the rest of the collection unsaved, so the modified mark and the
  // untitled state stay.
  if (!folder) {
    SetModified(FALSE);
    untitled_ = FALSE;
    if (SamePath(path, path_)) readFailed_ = FALSE;
  }
  // Other programs are told only when the default collection has changed.
  if (toDefault) NotifyCollectionChange();
  return SaveResult::kSaved;
}

// TRUE means the caller may discard the collection: it was unchanged, it was saved, or the user
// chose not to save.
BOOL CLinkshelfView::SaveModified() {
  if (!IsModified()) return TRUE;
  CString question("リンク集 \"");
  if (untitled_) {
    question += kUntitledName;
    question += "\"は変更されています。保存しますか？";
  } else {
    question += path_;
    question += "\"は変更されています。更新しますか？";
  }
  BOOL agreed = FALSE;
  switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    // Yes counts only if the save succeeded. After a failed or refused save the caller must stop,
    // or the changes would be lost.
    case IDYES: agreed = untitled_ ? SaveAs() : SaveCollection(path_) == SaveResult::kSaved; break;
    case IDNO: agreed = TRUE; break;
    default: break;
  }
  if (tree_.m_hWnd) tree_.SetFocus();
  return agreed;
}

void CLinkshelfView::UpdateUrl() {
  HTREEITEM item = tree_.m_hWnd ? tree_.GetSelectedItem() : nullptr;
  // A folder has no site record, so it clears the URL just as an empty selection does.
  const CSiteInfo* site = item ? tree_.SiteRecord(item) : nullptr;
  ShowUrl(site ? static_cast<LPCSTR>(site->url) : nullptr);
}

void CLinkshelfView::ShowUrl(LPCSTR url) {
  // Null means that no site is selected; it empties the text and greys the launch button.
  url_ = url ? url : "";
  // The pane carries the bare URL as its window text, while the label inside it shows the URL with
  // its prefix.
  if (pane_.m_hWnd) pane_.SetWindowText(url_);
  if (urlText_.m_hWnd) {
    CString shown;
    if (!url_.IsEmpty()) {
      shown = "URL： ";
      shown += url_;
    }
    urlText_.SetWindowText(shown);
  }
  // The button follows a site's URL only when there is a browser to open it in.
  if (launch_.m_hWnd) launch_.EnableWindow(url && browserFound_);
}

BOOL CLinkshelfView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // Does not return, so the base class still sees the selection change.
  if (hdr && hdr->hwndFrom == tree_.m_hWnd && hdr->code == TVN_SELCHANGEDA) UpdateUrl();
  // The tree's drag start is the tree's own business.
  if (hdr && hdr->hwndFrom == tree_.m_hWnd && hdr->code == TVN_BEGINDRAGA) {
    tree_.BeginItemDrag();
    *result = 0;
    return TRUE;
  }
  return CView::OnNotify(wParam, lParam, result);
}

HTREEITEM CLinkshelfView::TargetFolder() {
  HTREEITEM item = tree_.GetSelectedItem();
  // New items go into the selected folder, or into the folder of the selected site. With nothing
  // selected they go under the root.
  if (!item) return tree_.GetRootItem();
  return tree_.IsFolder(item) ? item : tree_.GetParentItem(item);
}

BOOL CLinkshelfView::CanCommand(UINT id) {
  HTREEITEM item = tree_.GetSelectedItem();
  HTREEITEM root = tree_.GetRootItem();
  // With the root selected there is no adding of sites, changing, cutting, copying or deleting.
  // Sorting is still allowed there, since it needs just a folder.
  const bool notRoot = item && item != root;
  switch (id) {
    case kUndo: return tree_.CanUndo();
    case kCut: case kCopy: case kAddSite: case kChange: case kDelete: case kWebSearch: return notRoot;
    case kPaste: return tree_.CanPaste();
    case kSaveFolder: return notRoot && tree_.IsFolder(item);
    case kSort: return item && tree_.IsFolder(item);
    case kBrowser: return item && !tree_.IsFolder(item) && browserFound_;
    case kFindNext: case kFindPrevious: return !search_.IsEmpty();
    // A command without a condition of its own is enabled.
    default: return TRUE;
  }
}

void CLinkshelfView::OnUpdateCommand(CCmdUI* ui) { ui->Enable(CanCommand(ui->m_nID)); }

void CLinkshelfView::OnNew() {
  // Must come first, since everything below discards the current collection.
  if (!SaveModified()) return;
  tree_.NewCollection();
  tree_.ClearHistory();
  // An empty path together with untitled_ makes the next save ask for a name through SaveAs.
  path_.Empty();
  SetCaption(kUntitledName);
  untitled_ = TRUE;
  SetModified(FALSE);
  readFailed_ = FALSE;
  UpdateUrl();
}

void CLinkshelfView::OnSave() {
  // An untitled collection goes to SaveAs even when unchanged; a named one is written only if it
  // was modified.
  if (untitled_) {
    SaveAs();
  } else if (IsModified()) {
    SaveCollection(path_);
  }
  tree_.SetFocus();
}

void CLinkshelfView::OnAddFolder() {
  CFolderDlg dlg(1, this);
  // The name is checked after the dialog has closed, so a refused name ends the command and is not
  // asked for again.
  if (dlg.DoModal() != IDOK || !ValidateFolderName(dlg.name)) return;
  HTREEITEM folder = TargetFolder();
  if (tree_.HasFolderNamed(folder, dlg.name)) {
    AfxMessageBox("すでに同名のフォルダが登録されています。", MB_ICONEXCLAMATION);
  } else if (tree_.AddFolder(folder, dlg.name)) {
    // Set only when the folder was really added, so a refused name does not lead to a question
    // about saving.
    modified_ = TRUE;
  }
  tree_.SetFocus();
}

void CLinkshelfView::OnAddSite() {
  CSiteDlg dlg(1, this);
  // OK in the dialog follows SiteOkEnabled, while ValidateSite decides here whether the entry is
  // taken.
  if (dlg.DoModal() != IDOK || !ValidateSite(dlg.title, dlg.url)) return;
  if (tree_.AddSite(TargetFolder(), dlg.title, dlg.Record())) {
    modified_ = TRUE;
    UpdateUrl();
  }
  tree_.SetFocus();
}

void CLinkshelfView::OnDelete() {
  HTREEITEM item = tree_.GetSelectedItem();
  // Repeats the menu's condition, because a command can arrive without the menu state having been
  // updated.
  if (!item || item == tree_.GetRootItem()) return;
  CString question(tree_.IsFolder(item) ? "フォルダ\"" : "\"");
  question += tree_.GetItemText(item);
  question += "\"を削除します。よろしいですか？";
  // The second button, No, is the default, so pressing Enter at once deletes nothing.
  if (AfxMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES) {
    tree_.DeleteLinkItem(item);
    modified_ = TRUE;
    UpdateUrl();
  }
  tree_.SetFocus();
}

void CLinkshelfView::OnUndo() {
  if (!tree_.CanUndo()) return;
  tree_.Undo();
  // An undo counts as a change even if it leads back to the state last saved.
  modified_ = TRUE;
  UpdateUrl();
}

void CLinkshelfView::OnSort() {
  HTREEITEM item = tree_.GetSelectedItem();
  if (!item || !tree_.IsFolder(item)) return;
  tree_.SortChildren(item);
  modified_ = TRUE;
}

IMPLEMENT_DYNCREATE(CLinkshelfDoc, CDocument)

// ---- frame

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_COMMAND(kExit, OnExit)
  ON_COMMAND(kAbout, OnAbout)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  // The class is registered in InitApplication, which runs before the frame is created.
  cs.lpszClass = kFrameClass;
  return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  if (!toolbar_.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, 59392) ||
      !toolbar_.LoadToolBar(128))
    return -1;
  toolbar_.ModifyStyle(0, TBSTYLE_FLAT);
  toolbar_.SetWindowText("ﾘﾝｸ集ﾂｰﾙﾎﾞｯｸｽ");
  static const UINT kPanes[] = {ID_SEPARATOR};
  if (!status_.Create(this) || !status_.SetIndicators(kPanes, 1)) return -1;
  RecalcLayout();
  return 0;
}

// Null when there is no active view or it is of another class; callers must test for it.
CLinkshelfView* CMainFrame::LinkView() { return dynamic_cast<CLinkshelfView*>(GetActiveView()); }

// The show command passed in is ignored, because the stored placement decides it.
void CMainFrame::ActivateFrame(int) {
  RECT work{};
  // If the work area cannot be read, the whole screen stands in for it.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  FramePlacement p;
  const BOOL stored = ReadPlacement(&p, work);
  // Without a stored placement both bars are shown; with one, a bar shows only if its value is
  // exactly 1.
  ShowControlBar(&toolbar_, !stored || p.toolbar == 1, FALSE);
  ShowControlBar(&status_, !stored || p.statusbar == 1, FALSE);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  wp.rcNormalPosition = p.rect;
  // Moves a maximized window up and left by the frame's width, so that its border lies off the
  // screen: a border of 4 gives (-4, -4).
  wp.ptMaxPosition = POINT{-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
  wp.showCmd = p.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  SetWindowPlacement(m_hWnd, &wp);
  CFrameWnd::ActivateFrame(p.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void CMainFrame::OnDestroy() {
  // RunningEditor finds the editor by this property, and a window must remove its properties
  // before it is gone.
  RemovePropA(m_hWnd, ProgramName());
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (GetWindowPlacement(m_hWnd, &wp)) {
    CHFRegistry reg;
    pel::win32::UniqueKey key;
    if (reg.OpenKey(kPlacementKey, KEY_WRITE, key.put(), TRUE) == ERROR_SUCCESS) {
      // This is the restored rectangle, so closing while maximized keeps the normal size. Sizes
      // are stored instead of far edges: 100 to 900 is written as x 100 and Width 800, and
      // ReadPlacement adds them up again.
      const RECT& r = wp.rcNormalPosition;
      reg.WriteDword("x", key.get(), static_cast<DWORD>(r.left));
      reg.WriteDword("y", key.get(), static_cast<DWORD>(r.top));
      reg.WriteDword("Width", key.get(), static_cast<DWORD>(r.right - r.left));
      reg.WriteDword("Height", key.get(), static_cast<DWORD>(r.bottom - r.top));
      // By the window's own state: the frame may already be hidden while it is destroyed.
      reg.WriteDword("Maximized", key.get(), ::IsIconic(m_hWnd) || ::IsZoomed(m_hWnd) ? 1 : 0);
      reg.WriteDword("Toolbar", key.get(), BarShown(toolbar_));
      reg.WriteDword("Statusbar", key.get(), BarShown(status_));
    }
  }
  CFrameWnd::OnDestroy();
}

void CMainFrame::OnClose() {
  // The frame stays open if the user cancels or the save does not succeed.
  if (CLinkshelfView* view = LinkView(); view && !view->SaveModified()) return;
  CFrameWnd::OnClose();
}

// The application sets the caption from the collection path; the document has no title.
void CMainFrame::OnUpdateFrameTitle(BOOL) {}

// Goes through WM_CLOSE so that OnClose can ask about unsaved changes.
void CMainFrame::OnExit() { SendMessage(WM_CLOSE); }

void CMainFrame::OnAbout() {
  CAboutDlg about(this);
  about.DoModal();
  if (CLinkshelfView* view = LinkView()) view->Tree().SetFocus();
}

// ---- application

const PelResourceTable* LinkshelfResources();

BOOL CLinkshelfApp::InitApplication() {
  static const PelResourceTable* table = LinkshelfResources();  // keeps the program's tables linked in
  (void)table;
  WNDCLASSA wc = {};
  // AfxWndProc hands the frame's messages to the MFC window object.
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(128));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kFrameClass;
  RegisterClassA(&wc);
  return CWinApp::InitApplication();
}

namespace {

// The running editor's frame: the top-level window, of any process, that carries the
// program's property.
HWND RunningEditor() {
  struct Seek {
    CString name;
    HWND found = nullptr;
  } seek{ProgramName(), nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Seek*>(p);
        // TRUE goes on to the next window; FALSE at the first match ends the enumeration.
        if (!GetPropA(w, s->name)) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&seek));
  return seek.found;
}

}  // namespace

BOOL CLinkshelfApp::InitInstance() {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, ProgramName());
  // The last error must be read directly after CreateMutexA, which succeeds even when the name is
  // already in use. If no mutex could be made, the program starts as the first one.
  if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    if (HWND other = RunningEditor()) {
      if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
      SetForegroundWindow(other);
    }
    // Tells ExitInstance not to announce the end of an editor that is still running.
    second_ = TRUE;
    return FALSE;
  }
  // The mutex stays owned until the process ends.
  AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(CLinkshelfDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CLinkshelfView)));
  CCommandLineInfo line;
  ParseCommandLine(line);
  // Creates the document, frame and view, and with them loads the default collection, so the calls
  // below already find a main window.
  if (!ProcessShellCommand(line) || !m_pMainWnd) return FALSE;
  if (CLinkshelfView* view = GetLinkView()) SetMainTitle(view->Tree().GetCollectionPath());
  else SetMainTitle(nullptr);
  // RunningEditor tests only that the property is not null, so the value carries no further
  // meaning.
  SetPropA(m_pMainWnd->m_hWnd, ProgramName(), reinterpret_cast<HANDLE>(1));
  // Four bytes hold one DWORD, the process id. The mapping lasts as long as a handle to it is
  // open, so procId_ keeps it until ExitInstance.
  procId_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, kProcIdName));
  if (procId_) {
    // The view is needed just for this write and is unmapped at once.
    if (pel::win32::UniqueView view(MapViewOfFile(procId_.get(), FILE_MAP_WRITE, 0, 0, 0)); view)
      *static_cast<DWORD*>(view.get()) = GetCurrentProcessId();
  }
  bool installed = false;
  help_ = HelpFile(&installed);
  // A missing setup key brings a message but does not stop the start.
  if (!installed) AfxMessageBox("dizurizirazが正常にインストールされていません。", MB_OK);
  return TRUE;
}

int CLinkshelfApp::ExitInstance() {
  // A second start must leave the exit event alone, since the first editor goes on running.
  if (!second_) {
    if (pel::win32::UniqueHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, kExitEvent)); event)
      SetEvent(event.get());
    procId_.reset();
  }
  UnregisterClassA(kFrameClass, AfxGetInstanceHandle());
  return CWinApp::ExitInstance();
}

CString EditorCaption(LPCSTR text) {
  CString caption(kTitle);
  // Null gives the bare program title, without the dash.
  if (text) {
    caption += " - ";
    caption += text;
  }
  return caption;
}

void CLinkshelfApp::SetMainTitle(LPCSTR text) {
  if (m_pMainWnd) m_pMainWnd->SetWindowText(EditorCaption(text));
}

void CLinkshelfApp::ShowHelp(UINT context) {
  // Works on a copy, or each call would add the suffix to help_ again. In a WinHelp file name, the
  // part after ">" names the help window to use.
  CString file(help_);
  file += ">Proc1";
  WinHelpA(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, file, HELP_CONTEXT, context);
}

void LinkshelfHelp(UINT context) {
  // The application found its help file at start and keeps it, so the registry is read again only
  // when there is no such application object.
  if (auto* app = dynamic_cast<CLinkshelfApp*>(AfxGetApp())) return app->ShowHelp(context);
  // Without the running editor's application object: the help file the setup folder names.
  bool installed = false;
  CString file = HelpFile(&installed);
  file += ">Proc1";
  WinHelpA(nullptr, file, HELP_CONTEXT, context);
}

CLinkshelfView* CLinkshelfApp::GetLinkView() {
  // Null before the frame exists or when the main window is of another class.
  auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  return frame ? frame->LinkView() : nullptr;
}
