// The process-wide switches a host sets for its own process, and the message boxes through which
// the access manager speaks, so that silence, owner, caption and the panel hook live in one place.
#include <mutex>
#include <utility>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "mfc/afxwin.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

struct Switches {
  std::mutex lock;  // guards the texts and the cancelled-login list; the numbers are plain words
  CAccString appName;
  CAccString caption{"ｱｸｾｽﾏﾈｰｼﾞｬ"};
  CAccString authName;
  HWND mainWindow = nullptr;
  LONG autoDialup = -1;
  DialupProc dialup = nullptr;
  LPARAM dialupValue = 0;
  BOOL skipCancelledAuth = FALSE;
  std::vector<std::pair<CAccString, CAccString>> cancelledAuth;
  LONG cookieAccept = -1;
  LONG postWarning = -1;
  PanelNotifyProc panel = nullptr;
  LPARAM panelValue = 0;
  CAccString smtpServer;
  int smtpPort = 0;
  BOOL silent = FALSE;
};

Switches& State() {
  static Switches* s = accessdesk::detail::KeptUntilUnload(new Switches);  // outlives every loader thread at exit
  return *s;
}

}  // namespace

ACCESSDESK_API void SetAppNameToVidOze(const char* name) {
  if (!name || !*name) return;
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.appName = name;
  s.caption = name;
}

ACCESSDESK_API void SetAuthNameToVidOze(const char* name) {
  if (!name || !*name) return;
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.authName = name;
}

ACCESSDESK_API void SetMainFrameWnd(HWND window) {
  if (window && IsWindow(window)) State().mainWindow = window;
}

ACCESSDESK_API void SetAutoDialup(BOOL on) { State().autoDialup = on ? 0 : 1; }

ACCESSDESK_API BOOL GetAutoDialup() {
  LONG value = State().autoDialup;
  if (value == -1) value = static_cast<LONG>(RegLoadDialupConnect());
  return value == 0;
}

ACCESSDESK_API DialupProc SetDialupProc(DialupProc proc, LPARAM value) {
  Switches& s = State();
  s.dialup = proc;
  s.dialupValue = value;
  return proc;
}

ACCESSDESK_API void SetNotAccessCanceledAuth(BOOL on) { State().skipCancelledAuth = on; }
ACCESSDESK_API BOOL GetNotAccessCanceledAuth() { return State().skipCancelledAuth; }

ACCESSDESK_API void ClearCanceledAuth() {
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.cancelledAuth.clear();
}

ACCESSDESK_API void SetCookieAccept(LONG value) { State().cookieAccept = value; }
ACCESSDESK_API LONG GetCookieAccept() { return State().cookieAccept; }
ACCESSDESK_API void SetPostWarning(LONG value) { State().postWarning = value; }
ACCESSDESK_API LONG GetPostWarning() { return State().postWarning; }

ACCESSDESK_API void SetAccsPanelNotification(PanelNotifyProc proc, LPARAM value) {
  Switches& s = State();
  s.panel = proc;
  s.panelValue = value;
}

ACCESSDESK_API void SetSmtpServerAndPort(const char* server, int port) {
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.smtpServer = server ? server : "";
  s.smtpPort = port;
}

ACCESSDESK_API BOOL SetSilentMode(BOOL on) {
  State().silent = on;
  return on;
}

ACCESSDESK_API int AccsMessageBoxEx(const char* text, UINT style, UINT /*helpContext*/, HWND owner) {
  Switches& s = State();
  if (s.silent) return IDOK;  // also for Yes/No boxes: callers never test IDYES or IDNO
  if (!owner && IsWindow(s.mainWindow)) owner = s.mainWindow;
  if (!owner) {
    // The calling thread's own main window, when it is a class-library thread with one.
    CWinThread* thread = AfxGetThread();
    CWnd* main = thread ? thread->GetMainWnd() : nullptr;
    if (main && IsWindow(main->GetSafeHwnd())) owner = main->GetSafeHwnd();
  }
  CAccString caption;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    caption = s.caption;
  }
  PanelNotifyProc panel = s.panel;
  LPARAM value = s.panelValue;
  if (panel) panel(TRUE, value);
  int result = MessageBoxA(owner, text ? text : "", caption, style);
  if (panel) panel(FALSE, value);
  return result;
}

ACCESSDESK_API int AccsMessageBox(const char* text, UINT style, UINT helpContext) {
  return AccsMessageBoxEx(text, style, helpContext, nullptr);
}

BOOL IsSilentMode() { return State().silent; }

void GetAppNameToVidOze(CAccString& out) {
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  out = s.appName;
}

void GetAuthNameToVidOze(CAccString& out) {
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  out = s.authName;
}

HWND GetMainFrameWnd() { return State().mainWindow; }

void GetSmtpServerAndPort(CAccString& server, int* port) {
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  server = s.smtpServer;
  *port = s.smtpPort;
}

DialupProc GetDialupProc(LPARAM* value) {
  *value = State().dialupValue;
  return State().dialup;
}

namespace {
bool ListedLocked(const Switches& s, const char* host, const char* realm) {
  for (const auto& [h, r] : s.cancelledAuth)
    if (!h.CompareNoCase(host ? host : "") && !r.CompareNoCase(realm ? realm : "")) return true;
  return false;
}
}  // namespace

void AddCanceledAuth(const char* host, const char* realm) {
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!ListedLocked(s, host, realm)) s.cancelledAuth.emplace_back(CAccString(host ? host : ""), CAccString(realm ? realm : ""));
}

BOOL IsCanceledAuth(const char* host, const char* realm) {
  Switches& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return ListedLocked(s, host, realm);
}

void NotifyPanel(BOOL opening) {
  Switches& s = State();
  if (s.panel) s.panel(opening, s.panelValue);
}
