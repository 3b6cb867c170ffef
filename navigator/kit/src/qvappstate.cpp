// The application state, the kit's application class and its MDI frame handlers.
#include "qvkit/qvappstate.h"

#include <cstring>
#include <string>

#include "mfc/afxapp.h"
#include "mfc/afxdocv.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvregistry.h"
#include "user/placement.h"
#include "user/resources.h"
#include "win32/process.h"
#include "win32/system.h"
#include "win32/codepage.h"

#ifndef SC_NEXTWINDOW
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_TASKLIST 0xF130
#endif

int CQvAppState::GetProductName(char* buffer, DWORD size) {
  return profile_.GetString("SETUP\\ProductName", "Detail", buffer, size, "PlApplication");
}

CQvWinApp::CQvWinApp(LPCSTR appName, LPCSTR profilePath) : CWinApp(appName) {
  if (profilePath) profilePath_ = profilePath;
}

CQvAppState& CQvWinApp::GetAppState() {
  if (!stateOpen_) {
    stateOpen_ = true;
    CString path = profilePath_.IsEmpty() ? CString(m_pszAppName ? m_pszAppName : "") : profilePath_;
    if (!path.IsEmpty()) state_.Open(path);
  }
  return state_;
}

void CQvWinApp::GetAppTitle(char* buffer, int size) {
  if (!QvGetAppTitle()) {
    char name[260] = {};
    GetAppState().GetProductName(name, sizeof name);
    name[sizeof name - 1] = 0;
    // Cut at the first blank, double-byte characters kept whole.
    for (char* p = name; *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (pel::cp932::IsLeadByte(c)) {
        if (!p[1]) break;
        ++p;
        continue;
      }
      if (c == ' ') {
        *p = 0;
        break;
      }
    }
    QvSetAppTitle(name);
  }
  const char* title = QvGetAppTitle();
  if (buffer && title && static_cast<int>(std::strlen(title)) < size) std::strcpy(buffer, title);
}

namespace {
void (*g_printerRelease)() = nullptr;
}  // namespace

void QvSetPrinterCacheRelease(void (*release)()) { g_printerRelease = release; }
void QvFreePrinterCache() {
  if (g_printerRelease) g_printerRelease();
}

void CQvMDIFrame::StoreWindowState() {
  auto* app = dynamic_cast<CQvWinApp*>(AfxGetApp());
  if (!app) return;
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  if (!::GetWindowPlacement(m_hWnd, &p)) return;
  CQvAppState& state = app->GetAppState();
  // Minimised comes back normal; so does a window the system hid on its way out, so that the
  // next start does not begin hidden.
  int show = static_cast<int>(p.showCmd);
  state.WriteShowCmd(show == SW_SHOWMINIMIZED || show == SW_HIDE ? SW_SHOWNORMAL : show);
  RECT r = p.rcNormalPosition;
  if (hasRestoreRect_ && p.showCmd != SW_SHOWMAXIMIZED) {
    RECT now;
    ::GetWindowRect(m_hWnd, &now);
    r = restoreRect_;
    ::OffsetRect(&r, p.rcNormalPosition.left - now.left, p.rcNormalPosition.top - now.top);
  }
  state.WriteLeft(r.left);
  state.WriteTop(r.top);
  state.WriteWidth(r.right - r.left);
  state.WriteHeight(r.bottom - r.top);
}

LRESULT CQvMDIFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* app = dynamic_cast<CQvWinApp*>(AfxGetApp());
  switch (msg) {
    case WM_CREATE: {
      if (CFrameWnd::WindowProc(msg, wParam, lParam) == -1) return -1;
      OSVERSIONINFOA v{};
      v.dwOSVersionInfoSize = sizeof v;
      if (::GetVersionExA(&v) && ((v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMajorVersion < 5) ||
                                  (v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion <= 3)))
        wheelMessage_ = ::RegisterWindowMessageA("MSWHEEL_ROLLMSG");
      return 0;
    }
    case WM_CLOSE:
      if (app && !app->CanCloseFrame()) return 0;
      break;
    case WM_DESTROY: {
      StoreWindowState();
      LRESULT r = CFrameWnd::WindowProc(msg, wParam, lParam);
      if (app) app->OnAppEnd();
      return r;
    }
    case WM_GETMINMAXINFO:
      if ((options_ & 1) && lParam) {
        RECT limit;
        GetLimitRect(&limit);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMaxSize = POINT{limit.right - limit.left, limit.bottom - limit.top};
        info->ptMaxPosition = POINT{limit.left, limit.top};
        info->ptMaxTrackSize = info->ptMaxSize;
      }
      break;
    case WM_ENDSESSION:
      if (wParam && app) app->OnAppEnd();
      break;
    case WM_SYSCOMMAND:
      if (swallowNextSysCommand_) {
        switch (wParam & 0xFFF0) {
          case SC_SIZE: case SC_MOVE: case SC_MINIMIZE: case SC_MAXIMIZE: case SC_NEXTWINDOW:
          case SC_PREVWINDOW: case SC_CLOSE: case SC_RESTORE: case SC_TASKLIST:
            swallowNextSysCommand_ = FALSE;
            return 0;
          default:
            break;
        }
      }
      break;
    case WM_SETTINGCHANGE:
    case WM_DEVMODECHANGE:
    case WM_FONTCHANGE: {
      LRESULT r = CFrameWnd::WindowProc(msg, wParam, lParam);
      QvFreePrinterCache();
      return r;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case QV_ID_HELP: case QV_ID_CONTEXT_HELP: case QV_ID_DEFAULT_HELP: case QV_ID_HELP_FINDER:
          ::WinHelpA(m_hWnd, helpFile_, LOWORD(wParam) == QV_ID_HELP_FINDER ? HELP_FINDER : HELP_CONTENTS, 0);
          return 0;
        default:
          break;
      }
      break;
    default:
      if (msg && app) {
        if (msg == QV_WM_QUERYMULTIEXEC) return app->OnQueryMultiExec();
        if (msg == QV_WM_MULTIEXEC) return app->OnMultiExec(wParam, lParam);
        if (msg == QV_WM_CSTMRESDLL) return app->OnCustomResourceDll(wParam, lParam);
      }
      break;
  }
  return CFrameWnd::WindowProc(msg, wParam, lParam);
}
