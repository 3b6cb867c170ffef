// Turning a frame whose page is a frameset into cells of child frames, each loading its source,
// and recording the structure as frame history records the host's history can restore.
#include <algorithm>
#include <cstring>

#include "pagekit/genfunc.h"
#include "pagekit/genshared.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmview.h"
#include "trailbook/history.h"

namespace {

// The frame records one frameset builds; the parser allows more cells than this.
constexpr int kWorkingFrames = 30;
constexpr LONG kNoSourceBit = LONG(0x80000000u);

// A FRAMESET's entry as the split sees it: sizes and the frame's settings.
HtmFrameDesc DescOf(const HtmFramesetRecord& set, const HtmFrameSize& entry) {
  HtmFrameDesc s;
  s.sizeValue = entry.value;
  s.sizeKind = entry.kind == 0 ? 1 : entry.kind == 1 ? 2 : 3;
  if (entry.frame) {
    const HtmFrameItem& f = *entry.frame;
    s.marginWidth = f.marginWidth;
    s.marginHeight = f.marginHeight;
    s.scrolling = f.scrolling;
    s.resizable = f.noResize ? 0 : 1;
    s.noBorder = f.noBorder || set.noBorder ? 1 : 0;
    s.name = f.name;
  } else if (entry.nested) {
    s.noBorder = entry.nested->noBorder;
  }
  return s;
}

const char* SourceOf(const HtmFrameItem& f) {
  if (!f.link) return nullptr;
  const char* full = f.link->GetFullURL();
  if (!full || !*full) full = f.link->GetURL();
  return full && *full ? full : nullptr;
}

CMarkRecord* AddRecord(CMarkRecordList* list, LONG frameId, const HtmFrameDesc& desc, const char* url,
                       const char* name, DWORD loadFlags) {
  auto* r = new CMarkRecord;
  r->m_bOwns = TRUE;
  r->m_nHead[0] = static_cast<LONG>(loadFlags);
  r->m_nHead[3] = desc.resizable ? 0 : 1;
  r->m_nHead[4] = desc.marginWidth;
  r->m_nHead[5] = desc.marginHeight;
  r->m_nHead[6] = desc.scrolling;
  r->m_nTail[0] = frameId;
  r->m_nTail[1] = 1;  // a frame record
  r->m_nTail[2] = static_cast<LONG>(loadFlags);
  if (url) r->m_pszText[0] = GENAllocStrcpy(url);
  if (name && *name) r->m_pszText4 = GENAllocStrcpy(name);
  list->m_records.Add(r);
  return r;
}

// Enters a child frame into the control's shared window list (and so the script object model)
// unless it is there already; 1 when it was.
int RegisterFrame(CHtmFrameWnd* frame) {
  CRURUrizareCtrl* control = frame->m_pControl;
  if (!control || !control->m_windowList.m_pArray) return 0;
  CHtmWindowList& list = control->m_windowList;
  if (list.FindById(frame->m_node.m_nFrameId, nullptr, nullptr)) return 1;
  const LONG parentId = frame->m_pParentFrame ? frame->m_pParentFrame->m_node.m_nFrameId : -1;
  list.m_pArray->Lock();
  list.AddEntry({HtmWindowWord(frame->GetSafeHwnd()), 0, frame->m_node.m_nFrameId, parentId, list.m_windowId,
                 list.m_openerId});
  list.m_pArray->Unlock();
  return 0;
}

// A frame whose source is the page of the frame itself or of one above it would build the same
// frameset again without end.
bool LoadsAnAncestor(CHtmFrameWnd* wnd, const char* url) {
  for (CHtmFrameWnd* f = wnd; f; f = f->m_pParentFrame)
    if (f->m_document.m_strAddress == url) return true;
  return false;
}

void ShowAsFrameset(CHtmFrameWnd* wnd) {
  wnd->m_bFrameSet = 1;
  wnd->RecalcLayout(FALSE);
  RECT client{0, 0, 0, 0};
  GetClientRect(wnd->GetSafeHwnd(), &client);
  wnd->m_frameSet.Resize(client.right, client.bottom);
  if (wnd->GetViewHwnd()) MoveWindow(wnd->GetViewHwnd(), 0, 0, 0, 0, TRUE);
}

}  // namespace

CMarkRecord* FindFrameHistoryRecord(CMarkRecordList* list, LONG frameId) { return HtmFindFrameRecord(list, frameId); }

int BuildFrameSet(CHtmFrameWnd* wnd, LONG frameId, HtmFramesetRecord* frameset, CMarkRecord* parent, CHtmFrameWnd* owner,
                  DWORD loadFlags) {
  (void)owner;
  if (!wnd || !frameset || frameset->sizes.empty()) return 0;
  CRURUrizareCtrl* control = wnd->m_pControl;
  wnd->m_frameSet.Reset();
  // Only the first frames are built; the rest of a larger frameset is left out.
  const int count = std::min<int>(kWorkingFrames, static_cast<int>(frameset->sizes.size()));
  std::vector<HtmFrameDesc> descs;
  descs.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) descs.push_back(DescOf(*frameset, frameset->sizes[static_cast<size_t>(i)]));
  const int direction = frameset->orientation == 2 ? 1 : 0;
  if (!wnd->m_frameSet.Split(0, direction, frameset->borderWidth, static_cast<int>(frameset->borderColor), descs, control))
    return 0;

  CMarkRecordList* list = parent ? parent->m_pFrames : nullptr;
  bool keep = true;
  if (list) {
    // Built again: the records describe the frames as they are now.
    for (int i = 0; i < list->GetCount(); ++i) delete list->GetAt(i);
    list->m_records.RemoveAll();
  } else {
    list = new CMarkRecordList;
    list->m_bOwns = TRUE;
    if (control && !control->GetFrameRecords())
      control->SetFrameRecords(list);
    else if (parent)
      parent->m_pFrames = list;
    else
      keep = false;
  }
  list->m_nValue[0] = frameset->rows;
  list->m_nValue[1] = count;
  list->m_nValue[2] = frameset->cols;
  list->m_nValue[3] = frameset->borderWidth;
  list->m_nValue[4] = frameset->noBorder;

  for (int i = 0; i < count; ++i) {
    HtmFrameSize& entry = frameset->sizes[static_cast<size_t>(i)];
    const HtmFrameDesc& s = descs[static_cast<size_t>(i)];
    CHtmFrameWnd* child = wnd->m_frameSet.SlotFrame(s.slot);
    if (!child) continue;
    if (entry.nested) {
      CMarkRecord* r = AddRecord(list, child->m_node.m_nFrameId, s, nullptr, nullptr, loadFlags);
      // A nested split that fails leaves its cell an empty frame; the frames built so far stay.
      if (BuildFrameSet(child, child == wnd ? frameId : 0, entry.nested.get(), r, owner, loadFlags))
        ShowAsFrameset(child);
    } else if (!entry.frame || !SourceOf(*entry.frame)) {
      // Nothing is loaded; the record still holds the cell's place in the structure.
      AddRecord(list, HtmMakeFrameId() | kNoSourceBit, s, nullptr, entry.frame ? entry.frame->name.c_str() : nullptr,
                loadFlags);
    } else if (LoadsAnAncestor(wnd, SourceOf(*entry.frame))) {
      // The cell stays empty, as for a frame without a source.
      AddRecord(list, child->m_node.m_nFrameId, s, SourceOf(*entry.frame), entry.frame->name.c_str(), loadFlags);
    } else {
      const char* url = SourceOf(*entry.frame);
      HtmNavigation nav;
      nav.url = url;
      nav.flags = loadFlags;
      nav.target = entry.frame->name;
      nav.frameId = child->m_node.m_nFrameId;
      child->Navigate(nav);
      AddRecord(list, child->m_node.m_nFrameId, s, url, entry.frame->name.c_str(), loadFlags);
      if (HtmScriptingOn()) RegisterFrame(child);
    }
  }
  if (!keep) delete list;
  return 1;
}

void BuildFrameSetOfWindow(CHtmFrameWnd* wnd, HtmFramesetRecord* frameset) {
  if (!wnd || !frameset) return;
  CMarkRecordList* root = wnd->m_pControl ? wnd->m_pControl->GetFrameRecords() : nullptr;
  CMarkRecord* record = wnd->IsTop() ? nullptr : FindFrameHistoryRecord(root, wnd->m_node.m_nFrameId);
  if (!BuildFrameSet(wnd, 0, frameset, record, wnd, wnd->m_dwFlags)) return;
  ShowAsFrameset(wnd);
}

void CHtmFrameWnd::OnFramesetReady() {
  HtmFramesetRecord* frameset = m_document.GetFrameset();
  if (!frameset || frameset->rows < 1 || frameset->cols < 1) return;
  GENFreeString(&m_node.m_pszFramesetLoad);
  GENFreeString(&m_node.m_pszFramesetUnload);
  if (!frameset->onLoad.empty()) m_node.m_pszFramesetLoad = GENAllocStrcpy(frameset->onLoad.c_str());
  if (!frameset->onUnload.empty()) m_node.m_pszFramesetUnload = GENAllocStrcpy(frameset->onUnload.c_str());
  BuildFrameSetOfWindow(this, frameset);
}

void CHtmFrameWnd::DissolveFrameset() {
  if (!m_bFrameSet) return;
  std::vector<CHtmFrameWnd*> children;
  for (CHtmFrameWnd* c = m_frameSet.GetFirstChildFrame(); c; c = m_frameSet.GetNextChildFrame()) children.push_back(c);
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->DissolveFrameset();
  m_frameSet.Reset();
  m_bFrameSet = 0;
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  if (GetViewHwnd()) MoveWindow(GetViewHwnd(), 0, 0, client.right, client.bottom, TRUE);
  RecalcLayout(TRUE);
}
