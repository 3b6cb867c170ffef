// The link editor: the application object, the frame of class "LINKSHELF" with its bars and
// stored placement, the empty document and the view over the link-collection tree.
#pragma once

#include <vector>

#include "dragtree.h"
#include "linkcollection/linkcollection.h"
#include "mfc/afxwin.h"
#include "win32/owned.h"

inline constexpr char kFrameClass[] = "LINKSHELF";
inline constexpr char kProcIdName[] = "linkshelf ProcID";
inline constexpr char kChangeEvent[] = "HFDB Event Change";
inline constexpr char kExitEvent[] = "HFDB Event Exit";
inline constexpr char kPlacementKey[] = "SOFTWARE\\Pellucrane\\boxkeeper\\LinkFrame";
inline constexpr char kSetupFolderKey[] = "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder";
inline constexpr char kTitle[] = "リンク集作成";
// The URL strip's child id: the tree keeps 990.
inline constexpr UINT kUrlPaneId = 991;

// DWORD values under HKEY_LOCAL_MACHINE.
class CHFRegistry : public CCmdTarget {
 public:
  LONG OpenKey(LPCSTR subKey, REGSAM access, HKEY* key, BOOL create);
  LONG ReadDword(LPCSTR name, HKEY key, DWORD* value);
  LONG WriteDword(LPCSTR name, HKEY key, DWORD value);
};

struct FramePlacement {
  RECT rect{};
  BOOL maximized = FALSE;
  DWORD toolbar = 1, statusbar = 1;
};
// The stored placement (TRUE) or the default one fitted to `workArea` (FALSE).
BOOL ReadPlacement(FramePlacement* out, const RECT& workArea);
// The default 768 by 576 rectangle centred in the work area, or the work area when it is smaller.
RECT DefaultPlacement(const RECT& workArea);

// Sets "HFDB Event Change" when the manager runs (it creates the event).
void NotifyCollectionChange();

// "リンク集作成", and " - " with the text when one is given.
CString EditorCaption(LPCSTR text);
// Asks for a help topic of the editor's help file (the running editor's, else the one the setup
// folder names).
void LinkshelfHelp(UINT context);

// The dial-up settings handed to the web search; the password lives in memory only.
struct DialupSettings {
  BOOL collector = FALSE, dial = FALSE, disconnect = FALSE;
  CString user, password, entry;
  void Clear();
};
// Reads them as the view does at creation: nothing when the access manager dials by itself or
// cannot be asked.
DialupSettings ReadDialupSettings();

// The URL strip: the launch button (id 0) inside it opens the URL through the view.
class CUrlPane : public CWnd {
 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// The strip's button: Return and Execute click it as well.
class CLaunchButton : public CButton {
 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// What a save decided: written, refused before writing, or failed while writing.
enum class SaveResult { kSaved, kRefused, kFailed };

class CLinkshelfView : public CView {
  DECLARE_DYNCREATE(CLinkshelfView)

 public:
  void OnDraw(CDC*) override {}
  CLinkTree& Tree() { return tree_; }
  const CString& CurrentPath() const { return path_; }
  // The view's own changes and the tree's moves and drops.
  BOOL IsModified() const { return modified_ || tree_.Moved(); }
  void SetModified(BOOL on) {
    modified_ = on;
    if (!on) tree_.ClearMoved();
  }
  // Whether the collection at the current path failed to read: it is never saved over.
  BOOL ReadFailed() const { return readFailed_; }

  // Reads `path` into an emptied tree; a file that exists but cannot be read marks the view.
  BOOL OpenCollection(LPCSTR path);
  // Writes the tree (or the folder `item`, when not null) to `path`; the change event is set
  // whenever the file written is the default collection.
  SaveResult SaveCollection(LPCSTR path, HTREEITEM folder = nullptr);
  // Asks to save changes: FALSE keeps the window open.
  BOOL SaveModified();
  void UpdateUrl();
  const CString& CurrentUrl() const { return url_; }
  HWND UrlPane() const { return pane_.GetSafeHwnd(); }
  BOOL CanCommand(UINT id);
  BOOL IsUntitled() const { return untitled_; }
  BOOL BrowserFound() const { return browserFound_; }
  const CString& BrowserCommand() const { return browser_; }
  const CString& SearchText() const { return search_; }
  // Opens the current URL in the browser (the strip's button and 32777).
  void LaunchBrowser();
  // Shows the context menu of the selected item (32810).
  void ShowItemMenu();
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnNew();
  afx_msg void OnSave();
  afx_msg void OnAddFolder();
  afx_msg void OnAddSite();
  afx_msg void OnDelete();
  afx_msg void OnUndo();
  afx_msg void OnSort();
  afx_msg void OnOpen();
  afx_msg void OnSaveAs();
  afx_msg void OnAddFile();
  afx_msg void OnSaveFolder();
  afx_msg void OnChangeDefault();
  afx_msg void OnCut();
  afx_msg void OnCopy();
  afx_msg void OnPaste();
  afx_msg void OnChange();
  afx_msg void OnFind();
  afx_msg void OnFindNext();
  afx_msg void OnFindPrevious();
  afx_msg void OnContextKey();
  afx_msg void OnHelp();
  afx_msg void OnBrowser();
  afx_msg void OnWebSearch();
  afx_msg void OnUpdateCommand(CCmdUI* ui);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  DECLARE_MESSAGE_MAP()

 private:
  HTREEITEM TargetFolder();
  // A chosen path from an open-type (open TRUE) or save-type dialog; empty on Cancel.
  CString PickFile(BOOL open, LPCSTR title, LPCSTR name, BOOL startInDefaultFolder);
  // Saves under a new name and reads the written file back; FALSE when nothing was saved.
  BOOL SaveAs();
  void SetCaption(LPCSTR text);
  void ShowUrl(LPCSTR url);
  void FindStep(int direction);
  void ReadBrowser();
  CImageList images_;
  CLinkTree tree_;
  CUrlPane pane_;
  CLaunchButton launch_;
  CStatic urlText_;
  CString url_, path_;
  BOOL untitled_ = FALSE, modified_ = FALSE, readFailed_ = FALSE;
  CString browser_;
  BOOL browserFound_ = TRUE;
  DialupSettings dialup_;
  std::vector<HTREEITEM> results_;
  std::vector<CString> resultTexts_;  // a handle of a deleted result may come back for another item
  CString search_;
  int resultIndex_ = 0;
};

class CLinkshelfDoc : public CDocument {
  DECLARE_DYNCREATE(CLinkshelfDoc)
 public:
  CLinkshelfView* view = nullptr;
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void ActivateFrame(int cmdShow = -1) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  CLinkshelfView* LinkView();
  CToolBar& ToolBar() { return toolbar_; }
  CStatusBar& StatusBar() { return status_; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnExit();
  afx_msg void OnAbout();
  DECLARE_MESSAGE_MAP()

 private:
  CToolBar toolbar_;
  CStatusBar status_;
};

class CLinkshelfApp : public CWinApp {
 public:
  BOOL InitApplication() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  void SetMainTitle(LPCSTR text);
  CLinkshelfView* GetLinkView();
  BOOL IsSecondInstance() const { return second_; }
  void ShowHelp(UINT context);
  const CString& HelpPath() const { return help_; }

 private:
  BOOL second_ = FALSE;
  pel::win32::UniqueHandle procId_;  // the mapping that names this process to the collector
  CString help_;
};
