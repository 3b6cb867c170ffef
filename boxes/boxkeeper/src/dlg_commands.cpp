// The document's commands that open the box, source, schedule, mail and log dialogs.
#include "dlg_box.h"
#include "dlg_change.h"
#include "dlg_misc.h"
#include "dlg_schedule.h"
#include "dlg_sources.h"
#include "dlg_target.h"
#include "document.h"
#include "frame.h"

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

ExitAnswer FrameViews::ExitPrompt(CInfoBox& box) { return RunExitPrompt(box); }

// The exit stops and the schedule list of the box it asked about opens.
void FrameViews::ShowScheduleList() {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kScheduleList);
}

}  // namespace boxkeeper
