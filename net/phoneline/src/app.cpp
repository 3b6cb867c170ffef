// The library's application object and its login dialog as a class of the class library,
// which a caller can create by the class's name.
#include "app.h"

#include <mutex>

#include "binding.h"
#include "dialogs.h"

IMPLEMENT_DYNCREATE(CMainDlg, CDialog)

CDialupApp::CDialupApp() { m_bAutoDelete = FALSE; }

BOOL CDialupApp::InitInstance() {
  pel::phoneline::SetOsKind(pel::phoneline::GetOsKind());
  pel::phoneline::BindRasApi();
  return TRUE;
}

int CDialupApp::ExitInstance() {
  pel::phoneline::ReleaseRasApi();
  pel::phoneline::FreeEntryList(&pel::phoneline::ModuleEntries());
  return CWinThread::ExitInstance();
}

CDialupApp& TheDialupApp() {
  static CDialupApp app;
  return app;
}

void pel::phoneline::EnsureApplication() {
  static std::once_flag started;
  std::call_once(started, [] { TheDialupApp().InitInstance(); });
}

CMainDlg::CMainDlg(CWnd* owner) : CDialog(167, owner) {}

INT_PTR CMainDlg::DoModal() {
  return pel::phoneline::RunLoginDialog(m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr);
}
