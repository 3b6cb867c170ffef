// The document's commands that open the box, source, schedule, mail and log dialogs.
#include "dlg_box.h"
#include "dlg_change.h"
#include "dlg_schedule.h"
#include "dlg_sources.h"
#include "document.h"

namespace boxkeeper {

void CKVTLDBDoc::OnScheduleList() { RunScheduleList(*this); }
void CKVTLDBDoc::OnAddSource() { AddSourceCommand(*this); }
void CKVTLDBDoc::OnRemoveSource() { RemoveSourceCommand(*this); }
void CKVTLDBDoc::OnNewBox() { RunNewBox(*this); }
void CKVTLDBDoc::OnProperties() { RunProperties(*this); }
void CKVTLDBDoc::OnChangeCollection() { RunChangeCollection(*this); }
void CKVTLDBDoc::OnLogDefinitions() { RunLogSettings(*this); }

}  // namespace boxkeeper
