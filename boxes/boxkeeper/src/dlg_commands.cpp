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
#include "boxmodel/settings.h"
#include "user/dialogs.h"
#include "win32/library.h"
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
  pel::win32::UniqueHandle thread(pi.hThread);
  linkEditorProcess.reset(pi.hProcess);
  linkEditorStarted = 1;
}

// The box-creation wizard runs in its own library, which stays loaded once used: its pages'
// window classes live in it. The boxes and schedules it made are read back from the registry.
void CKVTLDBDoc::OnWizard() {
  static HMODULE wizard = LoadLibraryA("boxguide.DLL");
  using Call = int32_t (*)();
  auto call = wizard ? reinterpret_cast<Call>(GetProcAddress(wizard, "CallExpressWizard")) : nullptr;
  if (!call) {
    AfxMessageBox("対話作成のﾗｲﾌﾞﾗﾘ boxguide.DLL を読み込めません。", MB_ICONSTOP);
    return;
  }
  call();  // its result is not used
  const int bits = ReloadBoxes(true);
  ReloadSchedules();
  if (views) views->RefreshLists((bits & 1 ? 1 : 0) | (bits & 2 && currentBox ? 4 | 8 : 0));
  auto* frame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd());
  if ((bits & 2) && currentBox && frame && !frame->IsSourceColumnShown())
    frame->SendMessage(WM_COMMAND, 32804);  // the source column
}

ExitAnswer CKVTLDBView::ExitPrompt(CInfoBox& box) { return RunExitPrompt(box); }

// The exit stops and the schedule list of the box it asked about opens.
void CKVTLDBView::ShowScheduleList() {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kScheduleList);
}

}  // namespace boxkeeper
