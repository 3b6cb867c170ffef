// Browser command availability.
#include <cstring>

#include "pagepane/htmbrowsercmd.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmview.h"

namespace {

// The page holds text: a document outside a full-window plug-in whose open block has more
// than its end cell.
bool PageHasText(CHtmView* view) {
  CHtmDocument* d = view ? view->GetDocument() : nullptr;
  if (!d) return false;
  if (CHtmFrameWnd* frame = view->GetFrame(); frame && frame->m_bFullWindowPlugin) return false;
  CHtmBlockStore& store = d->m_store;
  if (store.Root() == kHtmNone) return false;
  // With no block open the root is judged instead.
  const int32_t open = store.Current() == kHtmNone ? store.Root() : store.Current();
  const int32_t keep = store.Current();
  const DWORD end = store.GetCellCountOfBlock(open);
  // Counting the cells may change the selection, so the block that was open is selected again.
  if (keep != kHtmNone && store.Current() != keep) store.SelectBlock(keep);
  return end != 1;
}

bool HasSelection(CHtmView* view) {
  if (!view) return false;
  // The painter is asked for only when the view has a document; otherwise the selection is tested
  // with a null painter.
  CHtmPainter* painter = view->GetDocument() ? &view->Painter() : nullptr;
  if (view->m_selection.HasSelection(painter)) return true;
  CHtmNode* field = view->FocusedField();
  // Text selected inside the focused form field counts as well, so copying stays available there.
  return field && field->EditHasSelection();
}

bool AddressChanged(const HtmBrowserCmdState& s) {
  CHtmDocument* d = s.view ? s.view->GetDocument() : nullptr;
  if (!s.ownFrameHasDocument || !d || d->m_strAddress.empty()) return false;
  // A missing current address is compared as an empty string, so a document with an address then
  // counts as changed.
  return std::strcmp(d->m_strAddress.c_str(), s.currentPageAddress ? s.currentPageAddress : "") != 0;
}

}  // namespace

BOOL HtmCanExecBrowserCmd(const HtmBrowserCmdState& s, LONG command, LONG argument) {
  switch (command) {
    case 102:
    case 205:
    case 5003:
      return PageHasText(s.view);
    case 103:
    case 206:
    case 1001:
    case 1002:
    case 1003:
    case 1012:
    case 4000:
    case 4001:
    case 4002:
    case 4003:
    case 4004:
      // These need no page, so they are available even when the view is null.
      return TRUE;
    case 200:
    case 5001:
    case 5002:
      return HasSelection(s.view);
    case 207:
    case 208:
      return s.findText && *s.findText;
    case 1000:
      return AddressChanged(s);
    case 5004:
      // A nonzero argument needs the flags to be exactly 1, a zero argument exactly 0; with flags
      // of 2 both are refused.
      return argument ? s.suspendFlags == 1 : s.suspendFlags == 0;
    default:
      return FALSE;
  }
}
