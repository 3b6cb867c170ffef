// The document's commands that open the box, source, schedule, mail and log dialogs.
#include "dlg_box.h"
#include "dlg_change.h"
#include "dlg_misc.h"
#include "dlg_schedule.h"
#include "dlg_sources.h"
#include "dlg_target.h"
#include "document.h"
#include "app.h"
#include "frame.h"
#include "view.h"
#include "messages.h"
#include "settings.h"
#include "user/dialogs.h"
#include "win32/process.h"

namespace boxkeeper {

void CKVTLDBDoc::OnScheduleList() { RunScheduleList(*this); }
void CKVTLDBDoc::OnAddSource() { AddSourceCommand(*this); }
void CKVTLDBDoc::OnRemoveSource() { RemoveSourceCommand(*this); }
void CKVTLDBDoc::OnNewBox() { RunNewBox(*this); }
void CKVTLDBDoc::OnProperties() { RunProperties(*this); }
void CKVTLDBDoc::OnChangeCollection() { RunChangeCollection(*this); }
void CKVTLDBDoc::OnLogDefinitions() { RunLogSettings(*this); }
void CKVTLDBDoc::OnSwitchBox() { RunSwitchBox(*this); }
void CKVTLDBDoc::OnMailPrograms() { RunMailerSettings(*this); }
void CKVTLDBDoc::OnBrowsers() { RunBrowserSelect(*this); }
void CKVTLDBDoc::OnAddTarget() { RunAddTarget(*this); }

void CKVTLDBDoc::OnLinkEditor() {
  // One editor: a running one comes forward.
  if (HWND editor = FindWindowA("linkshelf", nullptr)) {
    ComeForward(editor);
    return;
  }
  std::string folder;
  if (!ReadSetupFolder("pllib32", &folder)) {
    CWnd* main = AfxGetMainWnd();
    MessageBoxA(main ? main->m_hWnd : nullptr, "リンク集作成ツールが正常にインストールされていません。", kProgramTitle, MB_OK);
    return;
  }
  std::string program = folder + "\\linkshelf.exe";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  CloseHandle(pi.hThread);
  if (linkEditorProcess) CloseHandle(linkEditorProcess);
  linkEditorProcess = pi.hProcess;
  linkEditorStarted = 1;
}

ExitAnswer CKVTLDBView::ExitPrompt(CInfoBox& box) { return RunExitPrompt(box); }

// The exit stops and the schedule list of the box it asked about opens.
void CKVTLDBView::ShowScheduleList() {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kScheduleList);
}

}  // namespace boxkeeper
