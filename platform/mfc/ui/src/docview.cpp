/*
 * Implements the document/view framework: a template creates a document and a frame, the frame
 * creates the view, and the view joins the document. A creation context carries the view class and
 * document through window creation to the view's OnCreate. Commands travel from the active view to
 * its document and template, then to the frame and the application. Closing runs the other way:
 * destroying frames removes views, and an auto-deleting document that loses its last view deletes
 * itself. Pointers to a document or frame may therefore be dead after a close or destroy call.
 */
#include <algorithm>
#include <cstring>

#include "mfc/afxwin.h"
#include "user/menus.h"
#include "user/resources.h"
#include "win32/file.h"
#include "win32/path.h"

// ---- frames

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR menuName,
                       DWORD exStyle, CCreateContext* context) {
  m_strTitle = title;
  // COLOR_WINDOW + 1 is the Windows convention for naming a system colour where a brush handle is
  // expected.
  if (!className)
    className = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr,
                                    reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
  HMENU menu = nullptr;
  if (menuName && !(menu = ::LoadMenuA(AfxGetResourceHandle(), menuName))) return FALSE;
  // rectDefault has CW_USEDEFAULT on the left and 0 on the right, so subtracting would give no
  // usable width; 640 by 480 is used instead. A rectangle from 10,10 to 210,110 gives 200 by 100.
  bool byDefault = rect.left == CW_USEDEFAULT && rect.right == 0;
  // FWS_ADDTOTITLE is a framework flag and not a window style, so it is masked out before the
  // window is made.
  if (!CreateEx(exStyle, className, title, style & ~FWS_ADDTOTITLE, rect.left, rect.top,
                byDefault ? 640 : rect.right - rect.left, byDefault ? 480 : rect.bottom - rect.top,
                parent ? parent->m_hWnd : nullptr, nullptr, context)) {
    // Until SetMenu the menu belongs to no window, so a failed creation has to free it here.
    if (menu) ::DestroyMenu(menu);
    return FALSE;
  }
  if (menu) ::SetMenu(m_hWnd, menu);
  return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  // Accelerators are tried for keyboard messages only. A translated key has already sent its
  // command, and TRUE keeps it from being dispatched as typing too.
  if (m_hAccelTable && m_hWnd && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST &&
      ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg))
    return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  CString strings;
  strings.LoadString(resourceId);
  // The resource string holds several sections separated by newlines, and the first is the window
  // title: "Editor\nUntitled" gives "Editor". An empty title falls back to the application name.
  int cut = strings.Find('\n');
  CString title = cut < 0 ? strings : strings.Left(cut);
  if (title.IsEmpty()) title = AfxGetAppName();
  m_nIDHelp = resourceId;
  // The menu and the accelerators of the resource id, where the resources hold them.
  HINSTANCE resources = AfxGetResourceHandle();
  // Tested in advance because Create fails when given a menu it cannot load, while a frame without
  // a menu is valid.
  const bool hasMenu = ::FindResourceA(resources, MAKEINTRESOURCEA(resourceId), RT_MENU) != nullptr;
  if (!Create(nullptr, title, style, rectDefault, parent, hasMenu ? MAKEINTRESOURCEA(resourceId) : nullptr, 0, context))
    return FALSE;
  // Null when the resources hold no table; PreTranslateMessage then skips accelerators.
  m_hAccelTable = ::LoadAcceleratorsA(resources, MAKEINTRESOURCEA(resourceId));
  if (style & FWS_ADDTOTITLE) ModifyStyle(0, 0);  // the flag lives on in m_strTitle updates
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // The context given to CreateEx arrives here as the creation parameter. It may be null, which
  // OnCreateClient accepts. Returning -1 makes the system abandon the window.
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  if (!OnCreateClient(cs, context)) return -1;
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (context && context->m_pNewViewClass) return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
  // A frame without a view class is valid and simply has no view.
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  // The class is checked before the object is made, since the static_cast below verifies nothing
  // at run time.
  if (!context || !context->m_pNewViewClass || !context->m_pNewViewClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)))
    return nullptr;
  auto* view = static_cast<CWnd*>(context->m_pNewViewClass->CreateObject());
  if (!view) return nullptr;
  CRect client;
  GetClientRect(&client);
  // The frame's client area is the starting size, and the pane id lets RecalcLayout and
  // InitialUpdateFrame find the view. Passing the context on is what lets CView::OnCreate join the
  // document.
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, id, context)) {
    // Never made: PostNcDestroy will not come for it.
    delete view;
    return nullptr;
  }
  return view;
}

void CFrameWnd::RecalcLayout(BOOL) {
  // Control bars in the id range take their space first, and the first pane gets what is left.
  RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A minimised frame has no useful client area, so the panes keep their last layout.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::ActivateFrame(int cmdShow) {
  ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
  UpdateWindow();
}

// Changes which view receives commands and supplies the document for the title. With notify set,
// the old view hears of it before the new one; setting the same view again does nothing.
void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pViewActive;
  if (old == view) return;
  // Stored before the notifications, so a handler that asks the frame for its active view gets the
  // new one.
  m_pViewActive = view;
  if (notify) {
    if (old) old->OnActivateView(FALSE, view, old);
    if (view) view->OnActivateView(TRUE, view, old);
  }
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

namespace {
// Every view below a window, depth first (views of a splitter are its grandchildren).
void InitialUpdateViews(HWND parent) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    CWnd* w = CWnd::FromHandlePermanent(c);
    // Only windows with a permanent object are considered, so no temporary wrappers are made while
    // walking the tree.
    if (w && w->IsKindOf(RUNTIME_CLASS(CView))) static_cast<CView*>(w)->OnInitialUpdate();
    InitialUpdateViews(c);
  }
}
}  // namespace

// Runs once the document is ready: picks an active view if there is none, gives the views their
// first update, sets the title and optionally shows the frame.
void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible) {
  if (!m_pViewActive) {
    // The first pane: the frame's own view, or the top-left pane of its splitter.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c && !m_pViewActive; c = ::GetWindow(c, GW_HWNDNEXT)) {
      CWnd* w = FromHandlePermanent(c);
      // Activated without notification, so this does not move the focus while the frame may still
      // be hidden.
      if (w && w->IsKindOf(RUNTIME_CLASS(CView))) SetActiveView(static_cast<CView*>(w), FALSE);
    }
    CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    // If the first pane is not a view, as with a splitter, the same id is looked up once more
    // inside it.
    if (!m_pViewActive && pane && !pane->IsKindOf(RUNTIME_CLASS(CView))) pane = pane->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    if (!m_pViewActive && pane && pane->IsKindOf(RUNTIME_CLASS(CView))) SetActiveView(static_cast<CView*>(pane), FALSE);
  }
  InitialUpdateViews(m_hWnd);
  OnUpdateFrameTitle(TRUE);
  // The main window honours the show command the application was started with; other frames pass
  // -1, which ActivateFrame turns into SW_SHOW.
  if (makeVisible) ActivateFrame(AfxGetApp() && AfxGetApp()->m_pMainWnd == this ? AfxGetApp()->m_nCmdShow : -1);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  CDocument* doc = GetActiveDocument();
  // A document titled "a.txt" in a frame titled "Editor" shows "a.txt - Editor". Without a titled
  // document the frame's own title stands alone.
  if (addToTitle && doc && !doc->GetTitle().IsEmpty())
    SetWindowText(doc->GetTitle() + " - " + m_strTitle);
  else
    SetWindowText(m_strTitle);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  // The view (and through it the document) first, then the frame, then the application.
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, handlerInfo)) return TRUE;
  // Each level is tried only when the one before it did not handle the command, so a view's
  // handler hides one for the same id in the frame or application.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

void CFrameWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  // The document can veto the close, for example when the user cancels the save prompt.
  if (doc && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // The handle is copied to a local because this object may be deleted along with its window
    // while the documents close; no member may be read before the IsWindow test.
    HWND self = m_hWnd;
    app->CloseAllDocuments(FALSE);
    // Closing the documents may already have destroyed this frame.
    if (!::IsWindow(self)) return;
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  // The menu is detached before it is destroyed, so the window no longer refers to it when its own
  // destruction goes on.
  if (HMENU menu = ::GetMenu(m_hWnd)) {
    ::SetMenu(m_hWnd, nullptr);
    ::DestroyMenu(menu);
  }
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // Losing the main window ends the application: the pointer is cleared so nobody uses the dying
    // frame, and the quit message stops the message loop.
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  CWnd::OnDestroy();
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return 0; }

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
  // The window's system menu is left to Windows.
  if (sysMenu || !popup) return;
  // Walks the items before the pop-up is shown and lets the command handlers enable, check or
  // rename them through one CCmdUI, whose index advances with the loop.
  CCmdUI ui;
  ui.m_pMenu = popup;
  ui.m_nIndexMax = popup->GetMenuItemCount();
  for (ui.m_nIndex = 0; ui.m_nIndex < ui.m_nIndexMax; ++ui.m_nIndex) {
    ui.m_nID = popup->GetMenuItemID(static_cast<int>(ui.m_nIndex));
    ui.m_pSubMenu = nullptr;
    ui.m_pParentMenu = nullptr;
    if (ui.m_nID == 0) continue;  // a separator
    // GetMenuItemID returns -1 for an item that opens a pop-up, since such an item has no command
    // of its own.
    if (ui.m_nID == static_cast<UINT>(-1)) {
      // A pop-up item follows the first command of its pop-up; greyed for want of a handler
      // never, since the pop-up may hold other commands.
      CMenu* sub = popup->GetSubMenu(static_cast<int>(ui.m_nIndex));
      UINT first = sub ? sub->GetMenuItemID(0) : 0;
      // A pop-up that is missing, or starts with a separator or another pop-up, offers no command
      // to follow.
      if (!sub || first == 0 || first == static_cast<UINT>(-1)) continue;
      ui.m_pSubMenu = sub;
      ui.m_pParentMenu = popup;
      ui.m_nID = first;
      ui.DoUpdate(this, FALSE);
    } else {
      // An item without a handler is greyed only if the frame allows it and its id is below
      // 0xF000; from there on it keeps its state.
      ui.DoUpdate(this, m_bAutoMenuEnable && ui.m_nID < 0xF000);
    }
    ui.m_nIndexMax = popup->GetMenuItemCount();  // a handler may have added or removed items
  }
}

// ---- views

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
  // May delete the document: if this was its last view and it deletes itself, RemoveView leads to
  // OnCloseDocument.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  // The document is known only when the view was made with a context; otherwise the view starts
  // without one.
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnPaint() {
  // CPaintDC validates the update region when it is destroyed; without it Windows would keep
  // sending WM_PAINT.
  CPaintDC dc(this);
  OnDraw(&dc);
}

void CView::OnDestroy() {
  CFrameWnd* frame = GetParentFrame();
  // Otherwise the frame would go on routing commands to a destroyed view. No notification is sent,
  // as there is no new view to activate.
  if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

// The default ignores the hints and repaints everything; a view can override it to redraw less.
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView*, CView*) {
  if (activate && m_hWnd) ::SetFocus(m_hWnd);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo)) return TRUE;
  // The document sees a command only after the view has declined it.
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

// ---- documents

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

CDocument::~CDocument() {
  // Views that outlive the document lose their pointer to it, so their destructors do not call
  // RemoveView on freed memory.
  for (POSITION p = m_viewList.GetHeadPosition(); p;) static_cast<CView*>(m_viewList.GetNext(p))->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title) {
  m_strTitle = title;
  for (POSITION p = GetFirstViewPosition(); p;) {
    // The position advances before the frame is touched. A view without a parent frame is passed
    // over.
    CFrameWnd* frame = GetNextView(p)->GetParentFrame();
    if (frame) frame->OnUpdateFrameTitle(TRUE);
  }
}

void CDocument::SetPathName(LPCSTR path, BOOL) {
  auto full = pel::win32::FullPathName(path ? path : "");
  // If the full path cannot be worked out, the path is stored as it was given.
  m_strPathName = full ? CString(*full) : CString(path);
  CFile named;
  // No file is opened; the CFile object serves to split off the name, so "C:\docs\a.txt" gives the
  // title "a.txt".
  named.SetFilePath(m_strPathName);
  SetTitle(named.GetFileName());
}

void CDocument::AddView(CView* view) {
  m_viewList.AddTail(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
  POSITION p = m_viewList.Find(view);
  // Safe to repeat: a view already removed is not found, and nothing further happens.
  if (!p) return;
  m_viewList.RemoveAt(p);
  view->m_pDocument = nullptr;
  // Must stay last, because an auto-deleting document may delete itself in this call once the list
  // is empty.
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  if (m_bAutoDelete && m_viewList.IsEmpty()) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  for (POSITION p = GetFirstViewPosition(); p;) {
    CView* v = GetNextView(p);
    // The sender is skipped because it made the change and is expected to show it already; a null
    // sender updates the whole list.
    if (v != sender) v->OnUpdate(sender, hint, hintObject);
  }
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

namespace {
void Report(CException* e, LPCSTR fallback) {
  char text[512];
  if (e && e->GetErrorMessage(text, sizeof text))
    AfxMessageBox(text, MB_ICONEXCLAMATION);
  else
    AfxMessageBox(fallback, MB_ICONEXCLAMATION);
}
}  // namespace

// Loads the document through Serialize. The path is not recorded here: OpenDocumentFile calls
// SetPathName after success.
BOOL CDocument::OnOpenDocument(LPCSTR path) {
  CFileException error;
  CFile file;
  // Opened before the contents are cleared, so a missing or locked file leaves the current
  // document as it was.
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
    Report(&error, "ファイルを開けません。");
    return FALSE;
  }
  DeleteContents();
  try {
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = this;
    Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    Report(e, "ファイルを読み込めません。");
    e->Delete();
    // Drops whatever was read before the failure, so a half-loaded document does not remain.
    DeleteContents();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR path) {
  // Written beside the target under a fresh name, then moved into place with a .bak of the
  // previous version, so a failed save never leaves a half-written document.
  CString target(path);
  CFile named;
  named.SetFilePath(target);
  // Cutting the file name off the end leaves the folder with its separator: "C:\docs\a.txt" has 13
  // characters, less 5 gives "C:\docs\". A bare name leaves nothing, and the current folder is
  // used.
  CString folder = target.Left(target.GetLength() - named.GetFileName().GetLength());
  if (folder.IsEmpty()) folder = ".";
  char temp[MAX_PATH];
  // Zero asks Windows for a unique name and also creates the file, so later failures have
  // something to delete.
  if (!GetTempFileNameA(folder, "doc", 0, temp)) {
    CFileException e(CFileException::OsErrorToException(static_cast<LONG>(GetLastError())),
                     static_cast<LONG>(GetLastError()), path);
    Report(&e, "ファイルを保存できません。");
    return FALSE;
  }
  try {
    CFile file(temp, CFile::modeWrite | CFile::shareExclusive);
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = this;
    Serialize(ar);
    // The archive is closed first to flush its buffer into the file; the file is then closed
    // because its exclusive handle would block the move.
    ar.Close();
    file.Close();
    // A first save has no earlier version, so there is nothing to back up.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
      CString backup = target + ".bak";
      if (!MoveFileExA(path, backup, MOVEFILE_REPLACE_EXISTING))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
    }
    if (!MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING))
      CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
  } catch (CException* e) {
    Report(e, "ファイルを保存できません。");
    e->Delete();
    // Leaving the try block has already destroyed the archive and the file, so no open handle
    // holds the temporary file.
    DeleteFileA(temp);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // Destroying the frames removes the views; the document must outlive that.
  BOOL autoDelete = m_bAutoDelete;
  // With the flag still set, removing the last view would enter this method again through
  // OnChangedViewList and delete the document inside the loop.
  m_bAutoDelete = FALSE;
  while (!m_viewList.IsEmpty()) {
    CView* view = static_cast<CView*>(m_viewList.GetHead());
    // A view's whole frame is closed rather than the view alone, which may take several views off
    // the list at once; hence the loop starts again from the head.
    CFrameWnd* frame = view->GetParentFrame();
    if (frame)
      frame->DestroyWindow();
    else
      view->DestroyWindow();
    // A view whose window is already gone leaves the list here.
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view) RemoveView(view);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // Nothing may touch the object after this, and callers must treat their pointer as dead if the
  // flag was set.
  if (m_bAutoDelete) delete this;
}

BOOL CDocument::DoFileSave() {
  // There is no file picker here: a document without a name cannot be saved.
  if (m_strPathName.IsEmpty()) return FALSE;
  return OnSaveDocument(m_strPathName);
}

// TRUE means the caller may go on and discard the document. No returns TRUE without saving, Cancel
// returns FALSE, and Yes depends on the save, so a document without a path stays open.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
  if (name.IsEmpty()) name = "無題";
  CString prompt;
  prompt.Format("%s への変更を保存しますか?", name);
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
  }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, handlerInfo)) return TRUE;
  // The template is the last stop on the document's part of the command route.
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

// ---- document templates

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {
  m_strDocStrings.LoadString(resourceId);
}

CDocTemplate::~CDocTemplate() = default;

// Extracts one section of the newline-separated string. In "Editor\nUntitled\nText", index 1
// starts at 7 and ends at 15, giving "Untitled". A missing or empty section returns FALSE.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
  out.Empty();
  int start = 0;
  for (int i = 0; i < index; ++i) {
    int cut = m_strDocStrings.Find('\n', start);
    if (cut < 0) return FALSE;
    start = cut + 1;
  }
  int end = m_strDocStrings.Find('\n', start);
  out = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
  return !out.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* doc) { doc->m_pDocTemplate = nullptr; }

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass || !m_pDocClass->IsDerivedFrom(RUNTIME_CLASS(CDocument))) return nullptr;
  auto* doc = static_cast<CDocument*>(m_pDocClass->CreateObject());
  // Registered at once through the virtual AddDocument, so the template knows the document before
  // any view exists.
  if (doc) AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
  if (!m_pFrameClass || !m_pFrameClass->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd))) return nullptr;
  CCreateContext context;
  // The context is a local, valid only during LoadFrame; views must take what they need from it
  // while they are being created.
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = doc;
  context.m_pNewDocTemplate = this;
  context.m_pCurrentFrame = other;
  auto* frame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
  if (!frame) return nullptr;
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    // A frame that got a window deleted itself when it was destroyed.
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
  frame->InitialUpdateFrame(doc, makeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  // Restarts from the first position each time because closing a document changes the set being
  // walked.
  for (POSITION p = GetFirstDocPosition(); p; p = GetFirstDocPosition()) {
    CDocument* doc = GetNextDoc(p);
    // Read beforehand, since the document may no longer exist after OnCloseDocument.
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->OnCloseDocument();
    // A document that stays (not auto-deleting) must not be visited again.
    if (!autoDelete) RemoveDocument(doc);
  }
}

BOOL CDocTemplate::SaveAllModified() {
  for (POSITION p = GetFirstDocPosition(); p;)
    if (!GetNextDoc(p)->SaveModified()) return FALSE;
  return TRUE;
}

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                       CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  // The surviving document must not call RemoveDocument on a destroyed template.
  if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  // With at most one document, the position is the document pointer itself; GetNextDoc turns it
  // back and clears it, so a walk ends after one step.
  return m_pOnlyDoc ? reinterpret_cast<POSITION>(m_pOnlyDoc) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const {
  CDocument* doc = reinterpret_cast<CDocument*>(pos);
  pos = nullptr;
  return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* doc) {
  CDocTemplate::AddDocument(doc);
  m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  CDocTemplate::RemoveDocument(doc);
  // Compared first, so removing some other document does not drop the current one.
  if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* doc) {
  CString title;
  if (!GetDocString(title, docName)) title = "無題";
  doc->SetTitle(title);
}

// Opens a path, or starts a new document when path is null. An existing document and its frame are
// reused after offering to save; otherwise both are created. Null means the user cancelled or
// something failed.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (doc) {
    if (!doc->SaveModified()) return nullptr;
    POSITION p = doc->GetFirstViewPosition();
    if (p) frame = doc->GetNextView(p)->GetParentFrame();
  } else {
    doc = CreateNewDocument();
    if (!doc) return nullptr;
    created = true;
  }
  if (!frame) {
    frame = CreateNewFrame(doc, nullptr);
    // The pointer is compared before deleting: a document that has already closed itself has
    // cleared m_pOnlyDoc through RemoveDocument.
    if (!frame) {
      // A view made before the frame failed may already have closed the new document.
      if (created && m_pOnlyDoc == doc) delete doc;
      return nullptr;
    }
  }
  CWinApp* app = AfxGetApp();
  bool becameMain = false;
  if (app && !app->m_pMainWnd) {
    // Lets the first frame become the main window before the document is loaded; becameMain
    // records this so that a failure can undo it.
    app->m_pMainWnd = frame;
    becameMain = true;
  }
  BOOL ok;
  if (!path) {
    SetDefaultTitle(doc);
    ok = doc->OnNewDocument();
  } else {
    ok = doc->OnOpenDocument(path);
    // Recorded only after a successful load, so a failed open does not rename the document.
    if (ok) doc->SetPathName(path);
  }
  if (!ok) {
    // Only objects made in this call are torn down; a reused frame stays open after a failure.
    if (created) {
      // Cleared before the frame is destroyed; otherwise CFrameWnd::OnDestroy would take it for
      // the main window and post the quit message.
      if (becameMain) app->m_pMainWnd = nullptr;
      frame->DestroyWindow();  // takes the view and with it the new document
    }
    return nullptr;
  }
  // Comes after loading, so the views' first update already sees the document's contents.
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}
