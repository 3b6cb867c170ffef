/*
 * Holds the application object and the steps that start, idle and end a program. The CWinApp
 * constructor stores the object in g_app, so one must exist before AfxWinMain runs, which returns
 * -1 otherwise. AfxWinMain fills in the instance, command line and name, then goes through
 * InitApplication, InitInstance and Run. OnIdle refreshes command states and PreTranslateMessage
 * offers messages to the windows. Settings live in the registry below HKEY_CURRENT_USER, with keys
 * opened and closed within a call, and document commands go to the templates in m_templateList.
 */
#include <cstring>
#include <vector>

#include "mfc/afxwin.h"
#include "win32/process.h"
#include "win32/registry.h"

namespace {
CWinApp* g_app = nullptr;
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCSTR appName) {
  g_app = this;
  pel::mfc::SetCurrentThreadObject(this);
  m_bAutoDelete = FALSE;
  m_nThreadID = GetCurrentThreadId();
  if (appName) {
    appName_ = appName;
    // Points into appName_, so changing that string later means setting this pointer again.
    m_pszAppName = appName_;
  }
}

CWinApp::~CWinApp() {
  // The application owns its templates. GetNext moves p on before the delete, so the walk never
  // reads through a freed template.
  for (POSITION p = m_templateList.GetHeadPosition(); p;) delete static_cast<CDocTemplate*>(m_templateList.GetNext(p));
  m_templateList.RemoveAll();
  // Cleared only when it still names this object; a later application object keeps its place.
  if (g_app == this) g_app = nullptr;
  pel::mfc::SetCurrentThreadObject(nullptr);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() {
  // Goes by the calling thread's object, not by g_app, so a thread with its own main window gets
  // that one.
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}

LPCSTR AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : ""; }

int CWinApp::Run() { return CWinThread::Run(); }

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

BOOL CWinApp::OnIdle(LONG count) {
  // Idle work takes two rounds: count 0 updates the command states and asks for another call with
  // TRUE, the next one frees the temporary wrappers and returns FALSE to end the idle work.
  if (count == 0) {
    if (m_pMainWnd && m_pMainWnd->m_hWnd) {
      m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
      // Floating bars sit in windows the main window owns.
      HWND main = m_pMainWnd->m_hWnd;
      EnumThreadWindows(
          GetCurrentThreadId(),
          [](HWND h, LPARAM owner) -> BOOL {
            // Ownership is tested because these are top-level windows, which the walk over the
            // main window's descendants does not reach.
            if (::GetWindow(h, GW_OWNER) == reinterpret_cast<HWND>(owner) && ::IsWindowVisible(h))
              ::SendMessageA(h, WM_IDLEUPDATECMDUI, TRUE, 0);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(main));
    }
    return TRUE;
  }
  CWnd::DeleteTempMap();
  return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  // Starts at the window the message is for and climbs through its parents, so the innermost
  // object gets the first say. Windows without a permanent object are passed over, and a message
  // with no window ends in FALSE at once.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (w && w->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

int CWinApp::DoMessageBox(LPCSTR text, UINT type, UINT) {
  // An icon is picked only when the caller named none: questions with Yes and No get the question
  // mark, OK and OK/Cancel the exclamation mark, and other button sets stay without one.
  if (!(type & MB_ICONMASK)) {
    switch (type & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
      case MB_YESNO:
      case MB_YESNOCANCEL: type |= MB_ICONQUESTION; break;
      default: break;
    }
  }
  HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  // A main window disabled by a modal dialog cannot sensibly own the box, so the active window
  // does.
  if (owner && !::IsWindowEnabled(owner)) owner = ::GetActiveWindow();
  return ::MessageBoxA(owner, text, m_pszAppName, type);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  if (g_app) return g_app->DoMessageBox(text, type, helpId);
  return ::MessageBoxA(nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId);
  // A help id of -1 means none was given; the text's own id then serves as the help id.
  return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? textId : helpId);
}

// ---- profile settings

void CWinApp::SetRegistryKey(LPCSTR key) {
  registryKey_ = key;
  m_pszRegistryKey = registryKey_;
}

HKEY CWinApp::GetAppRegistryKey() {
  // Builds Software\K\N for a registry key K and application name N, or Software\N when no key was
  // set. The key is created when absent, so even reading a setting can leave an empty key behind.
  // The caller closes the result.
  CString path("Software\\");
  if (!registryKey_.IsEmpty()) path += registryKey_ + "\\";
  path += AfxGetAppName();
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

HKEY CWinApp::GetSectionKey(LPCSTR section) {
  HKEY app = GetAppRegistryKey();
  if (!app) return nullptr;
  HKEY key = nullptr;
  LONG r = RegCreateKeyExA(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // The section key stays valid after its parent is closed, so the caller has one handle to close.
  RegCloseKey(app);
  return r == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
  HKEY key = GetSectionKey(section);
  if (!key) return static_cast<UINT>(defaultValue);
  DWORD type = 0, value = 0, size = sizeof value;
  LONG r = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type or width counts as missing, and the default is returned instead.
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return static_cast<UINT>(defaultValue);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  DWORD v = static_cast<DWORD>(value);
  LONG r = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) {
  HKEY key = GetSectionKey(section);
  if (!key) return CString(defaultValue);
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size);
  // The default stands unless both the size query and the read succeed on a string value.
  CString out(defaultValue);
  if (r == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<BYTE> data(size + 1, 0);
    r = RegQueryValueExA(key, entry, nullptr, &type, data.data(), &size);
    if (r == ERROR_SUCCESS) out = CString(reinterpret_cast<const char*>(data.data()), static_cast<int>(size));
  }
  RegCloseKey(key);
  return out;
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  if (!section) return FALSE;
  // A null entry deletes the whole section with its subkeys. Here, as with a null value below,
  // something already absent counts as deleted.
  if (!entry) {
    HKEY app = GetAppRegistryKey();
    if (!app) return FALSE;
    LONG r = RegDeleteTreeA(app, section);
    RegCloseKey(app);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  LONG r;
  if (!value) {
    r = RegDeleteValueA(key, entry);
    if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  } else {
    // The stored size includes the terminating zero, as the registry expects of string values.
    r = RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  }
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes) {
  *data = nullptr;
  *bytes = 0;
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size);
  if (r == ERROR_SUCCESS && type == REG_BINARY) {
    // At least one byte is allocated, so an empty stored value still gives a non-null pointer and
    // TRUE, with a count of 0. On success the caller owns the buffer and frees it with delete[].
    BYTE* buffer = new BYTE[size ? size : 1];
    r = RegQueryValueExA(key, entry, nullptr, &type, buffer, &size);
    if (r == ERROR_SUCCESS) {
      *data = buffer;
      *bytes = size;
    } else {
      delete[] buffer;
    }
  }
  RegCloseKey(key);
  return *data != nullptr;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes) {
  HKEY key = GetSectionKey(section);
  if (!key) return FALSE;
  LONG r = RegSetValueExA(key, entry, 0, REG_BINARY, data, bytes);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// ---- documents

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) { m_templateList.AddTail(docTemplate); }

CDocument* CWinApp::OpenDocumentFile(LPCSTR path) {
  POSITION p = GetFirstDocTemplatePosition();
  // The first template in the list opens the document, whatever the file's extension; with no
  // template the answer is null.
  return p ? GetNextDocTemplate(p)->OpenDocumentFile(path) : nullptr;
}

void CWinApp::OnFileNew() {
  POSITION p = GetFirstDocTemplatePosition();
  if (p) GetNextDocTemplate(p)->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit() {
  // Sent as a close message rather than destroying the window, so the window's own close handling
  // still decides.
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::SaveAllModified() {
  // Stops at the first template that refuses, leaving later templates unasked.
  for (POSITION p = GetFirstDocTemplatePosition(); p;)
    if (!GetNextDocTemplate(p)->SaveAllModified()) return FALSE;
  return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
  for (POSITION p = GetFirstDocTemplatePosition(); p;) GetNextDocTemplate(p)->CloseAllDocuments(endSession);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int cmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_hInstance = instance;
  app->m_lpCmdLine = cmdLine;
  app->m_nCmdShow = cmdShow;
  if (!app->m_pszAppName) {
    CString title;
    if (title.LoadString(AFX_IDS_APP_TITLE)) app->m_pszAppName = strdup(title);
  }
  // A failed start still goes through ExitInstance, whose value becomes the exit code, after a
  // main window made so far is destroyed.
  if (!app->InitApplication() || !app->InitInstance()) {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}

// ---- the command line

void CCommandLineInfo::ParseParam(LPCSTR param, BOOL flag, BOOL last) {
  (void)last;
  CString p = param ? param : "";
  if (flag) {
    if (p.CompareNoCase("pt") == 0) m_nShellCommand = FilePrintTo;
    else if (p.CompareNoCase("p") == 0) m_nShellCommand = FilePrint;
    else if (p.CompareNoCase("dde") == 0) m_nShellCommand = FileDDE;
    else if (p.CompareNoCase("Unregister") == 0 || p.CompareNoCase("Unregserver") == 0) m_nShellCommand = AppUnregister;
    else if (p.CompareNoCase("Embedding") == 0) m_bRunEmbedded = TRUE, m_bShowSplash = FALSE;
    else if (p.CompareNoCase("Automation") == 0) m_bRunAutomated = TRUE, m_bShowSplash = FALSE;
    // An unknown flag is dropped here and is not taken for a file name.
    return;
  }
  // Plain words: the file, then (printing to) the printer, driver and port.
  if (m_strFileName.IsEmpty()) {
    m_strFileName = p;
    // Only the default command turns into an open: "a.txt" gives FileOpen, while "/p a.txt" has
    // already set FilePrint and keeps it.
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
  } else if (m_nShellCommand == FilePrintTo) {
    if (m_strPrinterName.IsEmpty()) m_strPrinterName = p;
    else if (m_strDriverName.IsEmpty()) m_strDriverName = p;
    else if (m_strPortName.IsEmpty()) m_strPortName = p;
  }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  std::vector<std::string> args;
  if (m_lpCmdLine) {
    args = pel::win32::SplitCommandLine(m_lpCmdLine);
  } else {
    const auto& all = pel::win32::ProgramArguments();
    // The first program argument is the program itself and is skipped.
    if (!all.empty()) args.assign(all.begin() + 1, all.end());
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" or "/" is a plain word, since a flag needs at least one character after its mark.
    // "/pt" reaches ParseParam as "pt" with flag TRUE.
    bool flag = a.size() > 1 && (a[0] == '/' || a[0] == '-');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // The command route comes first so that a program's own handler for ID_FILE_NEW wins over
      // the built-in one. Success is judged by whether a main window exists afterwards.
      if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
      // No printing here: the document is opened and the program ends, as after printing.
      OpenDocumentFile(info.m_strFileName);
      return FALSE;
    case CCommandLineInfo::FileDDE:
      return TRUE;
    case CCommandLineInfo::AppUnregister:
      return FALSE;
    case CCommandLineInfo::FileNothing:
    default:
      return TRUE;
  }
}
