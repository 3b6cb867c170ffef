// The automation object over the control, its type library and registration, and the
// control's own operations behind the host interface (stop, abort, target windows, container
// commands).
#include "pagepane/htmctrlauto.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "accessdesk/accstring.h"
#include "com/dragdrop.h"
#include "com/runtime.h"
#include "newsrender/newsrender.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmbrowsercmd.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmsettings.h"
#include "pagepane/htmprint.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmview.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/owned.h"

// ---- the control's side

LONG CRURUrizareCtrl::QueryContainerCmd(LONG command) {
  // The mail server is asked for only when a host says yes.
  LONG slot = command == 1007 ? 0 : command;
  if (m_pHost) m_pHost->CanExecContainerCmd(command, 0, 0, &slot);
  return slot;
}

// Null url and target reach the host as empty strings, so the host side needs no null checks of
// its own.
void CRURUrizareCtrl::FireDrawRequest(const char* url, LONG method, const std::string& post,
                                      const std::vector<std::string>& headers, const char* target, LONG targetId) {
  if (m_pHost) m_pHost->DrawRequest(url ? url : "", method, post, headers, target ? target : "", targetId);
}

// Three outcomes of ResolveTargetName are told apart: -1 means no such window, another non-zero id
// is a frame already found, and 0 leaves it open, so the frame tree is searched by name. Without a
// top frame nothing can exist.
BOOL CRURUrizareCtrl::ExistTargetWindow(const char* name) {
  if (!m_pTop) return FALSE;
  const LONG id = ResolveTargetName(&m_pTop->m_node, name);
  if (id == -1) return FALSE;
  if (id != 0) return TRUE;
  return m_pTop->m_node.FindByName(name ? name : "") ? TRUE : FALSE;
}

void CRURUrizareCtrl::StopDrawData() {
  if (!m_pTop) return;
  StopPage(FALSE);
}

// Lets the finish event be raised again for a page that already had it; LoadImage relies on this
// after it starts more image loads. The inner scope gives m_eventLock back before FinishLoading
// runs, so this function does not hold the lock while the finish is worked out.
void CRURUrizareCtrl::ReopenDrawFinish() {
  {
    std::lock_guard<std::recursive_mutex> hold(m_eventLock);
    m_bDrawFinishFired = false;
  }
  FinishLoading(0);
}

// The argument is inverted on its way out: notModal TRUE sends command 1100 with 0, FALSE sends it
// with 1. The result is 1 in both cases and tells nothing about the host.
int CRURUrizareCtrl::SetModalState(BOOL notModal) {
  m_bNotModal = notModal;
  FireExecContainerCmd(1100, notModal ? 0 : 1, 0);
  return 1;
}

// Puts the per-load state back to idle for a new target frame. The first URL belongs to m_pageLock
// and the rest to m_eventLock; the inner scope ends before the second lock is taken, so the two
// are never held together here and no lock order arises.
void CRURUrizareCtrl::ResetLoadState(LONG frameId) {
  {
    std::lock_guard<std::mutex> page(m_pageLock);
    m_strFirstURL.clear();
  }
  std::lock_guard<std::recursive_mutex> hold(m_eventLock);
  m_nTargetFrameId = frameId;
  m_strModifiedParam.clear();
  m_nModifiedFrameID = 0;
  m_bViewChanged = false;
  m_bLoadingFinished = true;
}

// Appends to the queue that ResumeDrawRequest empties from the front, so requests are carried out
// in order of arrival. A null request is ignored. Several requests for one frame are all kept; a
// caller that wants just one has to ask IsWaiting first.
void CRURUrizareCtrl::QueueDrawRequest(LONG frameId, std::shared_ptr<const HtmLinkRequest> request) {
  if (!request) return;
  m_drawQueue.emplace_back(frameId, std::move(request));
  m_bCollecting = true;
}

bool CRURUrizareCtrl::IsWaiting(LONG frameId) const {
  for (const auto& pair : m_drawQueue)
    if (pair.first == frameId) return true;
  return false;
}

// The flag goes down together with the queue; left up, it would report collecting with nothing
// left to resume.
void CRURUrizareCtrl::ClearDrawRequests() {
  m_drawQueue.clear();
  m_bCollecting = false;
}

// Carries out at most one waiting request per call. With check set it does nothing while any frame
// in the tree still counts a load. Example: the queue holds frames 3, 5 and 7, and 3 is gone; one
// call drops 3, handles 5 and returns with 7 still queued.
void CRURUrizareCtrl::ResumeDrawRequest(bool check) {
  if (!m_pTop) return;
  if (check && m_pTop->m_node.CountLoadsRecursive() > 0) return;
  // A request whose frame went away is dropped and the next one tried.
  while (!m_drawQueue.empty()) {
    // A copy, not a reference: the entry is erased on the next line, and the copied shared_ptr
    // keeps the request alive while HandleLinkRequest works on it. Erasing first also means that a
    // nested call cannot pick up the same request again.
    auto [frameId, request] = m_drawQueue.front();
    m_drawQueue.erase(m_drawQueue.begin());
    CHtmFrameNode* node = m_pTop->m_node.FindById(frameId);
    if (!node || !node->m_pWnd) continue;
    // Requests that arrive while this one is carried out keep waiting their turn.
    m_bCollecting = true;
    // The old value is saved and put back, not simply cleared, so that a resume nested inside
    // another one leaves the outer one still marked as resuming.
    const bool resuming = m_bResumingRequest;
    m_bResumingRequest = true;
    HandleLinkRequest(node->m_pWnd, *request);
    m_bResumingRequest = resuming;
    return;
  }
  // Reached only when the queue ran empty without a request being handled, so collecting ends one
  // call after the last request was carried out.
  m_bCollecting = false;
}

// Works once: later calls return at the flag. It is set before the stop, so code that runs while
// the page is being stopped already sees the control as aborted.
void CRURUrizareCtrl::AbortDrawData() {
  if (m_bAborted) return;
  m_bAborted = true;
  StopDrawData();
}

// ---- the type library

namespace {

using pel::com::TypeLibMember;
using pel::com::TypeLibParam;

// By-reference types mark the parameters through which the callee hands a value back, as in
// GetHistoryData and the two container command events.
constexpr VARTYPE kBstrRef = VT_BYREF | VT_BSTR, kLongRef = VT_BYREF | VT_I4;

const TypeLibParam kParamsParams[] = {{u"lpszParam", kBstrRef}, {u"nParam", VT_I4}};
const TypeLibParam kTargetParams[] = {{u"lpszTarget", VT_BSTR}};
const TypeLibParam kHistoryParams[] = {
    {u"lpx", kLongRef}, {u"lpy", kLongRef}, {u"lpszHisoryData", kBstrRef}, {u"pFrameSet", kLongRef}};
// The order is the contract with CHtmControlAuto::DrawData, which reads its arguments by position:
// 0 is the URL, 2 the body, 10 the frame set handle. Moving an entry here means changing the
// indexes there.
const TypeLibParam kDrawDataParams[] = {
    {u"lpszURL", VT_BSTR},      {u"nMethod", VT_I4}, {u"param", VT_VARIANT},     {u"lpszTarget", VT_BSTR},
    {u"nTargetID", VT_I4},      {u"hAccess", VT_I4}, {u"lpszTrueURL", VT_BSTR},  {u"x", VT_I4},
    {u"y", VT_I4},              {u"lpszHistoryData", VT_BSTR},                    {u"pFrameSet", VT_I4}};
const TypeLibParam kCmdParams[] = {{u"nCmdID", VT_I4}, {u"nParam1", VT_I4}, {u"nParam2", VT_I4}};
const TypeLibParam kUrlParams[] = {{u"lpszURL", VT_BSTR}};
const TypeLibParam kInitParams[] = {{u"strParam", VT_BSTR}};
const TypeLibParam kShowParams[] = {{u"bShow", VT_BOOL}};

// Names and ids must agree with the table in CHtmControlAuto::DispatchEntries: a client bound
// through the type library calls by the id given here, and the call is dispatched by the id given
// there. The last number in a row is the length of its parameter array, written by hand, so a
// parameter added to an array needs its count raised too.
const TypeLibMember kMembers[] = {
    {u"WindowName", 1, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"URL", 2, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"MIMEType", 3, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"Title", 4, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"DataSize", 5, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"OrgDataSize", 6, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"CodeType", 7, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"LoadedDate", 8, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"LastModifiedDate", 9, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"Response", 10, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"CacheName", 11, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"UseCache", 12, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"ModifiedURL", 13, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"ModifiedFrameID", 14, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"EnableShortCutMenu", 15, INVOKE_PROPERTYGET, VT_BOOL, nullptr, 0},
    {u"ModifiedParam", 16, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"Params", 17, INVOKE_FUNC, VT_EMPTY, kParamsParams, 2},
    {u"StopDrawData", 18, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"ExistTargetWindow", 19, INVOKE_FUNC, VT_BOOL, kTargetParams, 1},
    {u"GetHistoryData", 20, INVOKE_FUNC, VT_BOOL, kHistoryParams, 4},
    {u"DrawData", 21, INVOKE_FUNC, VT_BOOL, kDrawDataParams, 11},
    {u"LoadImage", 22, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"ExecBrowserCmd", 23, INVOKE_FUNC, VT_I4, kCmdParams, 3},
    {u"CanExecBrowserCmd", 24, INVOKE_FUNC, VT_BOOL, kCmdParams, 3},
    {u"NotifyVisitedURL", 25, INVOKE_FUNC, VT_EMPTY, kUrlParams, 1},
    {u"CleanupView", 26, INVOKE_FUNC, VT_BOOL, nullptr, 0},
    {u"AbortDrawData", 27, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"JavaScriptInit", 28, INVOKE_FUNC, VT_EMPTY, kInitParams, 1},
    {u"ShowNewsHeader", 29, INVOKE_FUNC, VT_BOOL, kShowParams, 1},
    {u"AboutBox", -552, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
};

const TypeLibParam kAccessParams[] = {{u"hAccess", VT_I4}};
const TypeLibParam kFinishParams[] = {{u"lResult", VT_I4}};
// Same order as the six values that CHtmControlAuto::ProcessStatus puts in its argument array; the
// names here are what a host's programmer sees for them.
const TypeLibParam kStatusParams[] = {{u"nTotalURL", VT_I4},   {u"nCurrentURL", VT_I4}, {u"nTotalSize", VT_I4},
                                      {u"nCurrentSize", VT_I4}, {u"nTickCount", VT_I4},  {u"nParsRate", VT_I4}};
const TypeLibParam kMsgParams[] = {{u"lpszMsg", VT_BSTR}};
const TypeLibParam kResizeParams[] = {{u"x", VT_I4}, {u"y", VT_I4}};
const TypeLibParam kRequestParams[] = {{u"lpszURL", VT_BSTR},
                                       {u"nMethod", VT_I4},
                                       {u"param", VT_VARIANT},
                                       {u"lpszTarget", VT_BSTR},
                                       {u"nTargetID", VT_I4}};
const TypeLibParam kCanExecParams[] = {
    {u"nCmdID", VT_I4}, {u"nParam1", VT_I4}, {u"nParam2", VT_I4}, {u"lpbExec", kLongRef}};
const TypeLibParam kExecParams[] = {
    {u"nCmdID", VT_I4}, {u"nParam1", VT_I4}, {u"nParam2", VT_I4}, {u"lpnResult", kLongRef}};
const TypeLibParam kKeyParams[] = {{u"KeyCode", VT_BYREF | VT_I2}, {u"Shift", VT_I2}};

// Each row describes one Fire call further down. The ids are shared constants, but argument order,
// types and counts are repeated by hand in the firing methods, so the two places have to change
// together.
const TypeLibMember kEvents[] = {
    {u"DrawRefuse", kHtmEvDrawRefuse, INVOKE_FUNC, VT_EMPTY, kAccessParams, 1},
    {u"DrawFinish", kHtmEvDrawFinish, INVOKE_FUNC, VT_EMPTY, kFinishParams, 1},
    {u"ProcessStatus", kHtmEvProcessStatus, INVOKE_FUNC, VT_EMPTY, kStatusParams, 6},
    {u"DrawStatus", kHtmEvDrawStatus, INVOKE_FUNC, VT_EMPTY, kMsgParams, 1},
    {u"ViewChanged", kHtmEvViewChanged, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"Resize", kHtmEvResize, INVOKE_FUNC, VT_EMPTY, kResizeParams, 2},
    {u"MouseOnAnchor", kHtmEvMouseOnAnchor, INVOKE_FUNC, VT_EMPTY, kUrlParams, 1},
    {u"DrawRequest", kHtmEvDrawRequest, INVOKE_FUNC, VT_EMPTY, kRequestParams, 5},
    {u"Click", kHtmEvClick, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"CanExecContainerCmd", kHtmEvCanExecContainerCmd, INVOKE_FUNC, VT_EMPTY, kCanExecParams, 4},
    {u"ExecContainerCmd", kHtmEvExecContainerCmd, INVOKE_FUNC, VT_EMPTY, kExecParams, 4},
    {u"KeyDown", kHtmEvKeyDown, INVOKE_FUNC, VT_EMPTY, kKeyParams, 2},
};

const pel::com::TypeLibInterface kInterfaces[] = {
    {DIID__DRURUrizare, u"_DRURUrizare", u"Dispatch interface for RURUrizare Control", kMembers, std::size(kMembers)},
    {DIID__DRURUrizareEvents, u"_DRURUrizareEvents", u"Event interface for RURUrizare Control", kEvents,
     std::size(kEvents)},
};
// FSOURCE marks the events interface as one the object calls and the host implements. FDEFAULT
// appears on both because a coclass has one default interface for incoming calls and one for
// outgoing ones.
const pel::com::TypeLibImplType kImplTypes[] = {
    {DIID__DRURUrizare, IMPLTYPEFLAG_FDEFAULT},
    {DIID__DRURUrizareEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
const pel::com::TypeLibCoclass kCoclasses[] = {
    {CLSID_RURUrizare, u"RURUrizare", u"RURUrizare Control", kImplTypes, std::size(kImplTypes)}};
// The description holds pointers to the arrays above, not copies. All of them have static storage,
// so the reference that HtmControlTypeLibrary returns stays valid while the module is loaded.
const pel::com::TypeLibDescription kTypeLibrary = {LIBID_RURURIZARELib,
                                                   1,
                                                   0,
                                                   0x409,
                                                   u"RURURIZARELib",
                                                   u"RURUrizare OLE Control module",
                                                   kInterfaces,
                                                   std::size(kInterfaces),
                                                   kCoclasses,
                                                   std::size(kCoclasses)};

}  // namespace

const pel::com::TypeLibDescription& HtmControlTypeLibrary() { return kTypeLibrary; }

// ---- the automation object

CHtmControlAuto::CHtmControlAuto()
    : DispatchObject<CHtmControlAuto>(pel::com::ProcessModule()), m_pControl(std::make_unique<CRURUrizareCtrl>(this)) {}

// Order matters: the host is detached before the control dies, and the sinks are released after
// it. The handles of text blocks are dropped here while the blocks themselves are freed later with
// the m_textBlocks member, so no handle outlives its memory.
CHtmControlAuto::~CHtmControlAuto() {
  // The loads the control stops on its way down end the page: no event may reach an object
  // that is being destroyed (its sinks would call back in and release it a second time).
  m_pControl->DetachHost();
  m_pControl.reset();
  for (auto& s : m_sinks) s.second->Release();
  HtmDropHandle(m_hFrameRecords);
  HtmDropHandle(m_hActiveURL);
  for (auto& block : m_textBlocks) HtmDropHandle(block.first);
  if (m_pRevokedTarget) m_pRevokedTarget->Release();
}

bool CHtmControlAuto::AnswersIid(REFIID riid) { return riid == DIID__DRURUrizare; }

bool CHtmControlAuto::Create(HWND parent, const RECT& rect) {
  // Stored before the window is made, so a ProcessStatus raised while Create is still running is
  // already compared with the right thread.
  m_nThread = GetCurrentThreadId();
  return m_pControl->Create(parent, rect);
}

// Takes a reference to the sink, held until Unadvise or the destructor. A null sink gets 0 and is
// not stored. The same sink advised twice has two entries with two cookies and hears each event
// twice.
DWORD CHtmControlAuto::Advise(IDispatch* sink) {
  if (!sink) return 0;
  sink->AddRef();
  m_sinks.emplace_back(m_nextCookie, sink);
  return m_nextCookie++;
}

// An unknown cookie is ignored. The return right after the erase is needed because erasing makes
// the iterator invalid for the loop's increment.
void CHtmControlAuto::Unadvise(DWORD cookie) {
  for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
    if (it->first == cookie) {
      it->second->Release();
      m_sinks.erase(it);
      return;
    }
}

// Delivers one event to the sinks in the order they were advised. The arguments stand in the
// declared order of kEvents. All sinks get the same array, so for a by-reference argument the
// second sink sees what the first one wrote, and the last write is the answer. A handler's failure
// is not looked at and does not keep the event from the others.
void CHtmControlAuto::Fire(DISPID id, VARIANT* args, UINT count) {
  // A handler may unadvise or call back in: deliver to the sinks as they were.
  std::vector<IDispatch*> now;
  for (auto& s : m_sinks) {
    s.second->AddRef();
    now.push_back(s.second);
  }
  // Holds this object through the loop: a handler may let go of the host's last reference, and the
  // object would otherwise be destroyed in the middle of the delivery.
  AddRef();
  for (IDispatch* d : now) {
    pel::com::InvokeByDispid(d, id, DISPATCH_METHOD, args, count, nullptr);
    d->Release();
  }
  Release();
}

namespace {

// The result owns nothing, so it can be copied into argument arrays and forgotten without
// VariantClear.
VARIANT Long(LONG v) {
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_I4;
  a.lVal = v;
  return a;
}

// BSTR arguments are code page 932 text inside the control.
struct BstrArg : pel::com::Variant {
  explicit BstrArg(const char* text) {
    vt = VT_BSTR;
    bstrVal = pel::com::BstrFromCp932(text ? text : "");
  }
};

}  // namespace

// The answer goes through a local slot, which may live on the stack because Fire returns only
// after the handlers have. With no sink, or none that writes, the answer is 0, whatever the caller
// had in it.
void CHtmControlAuto::ExecContainerCmd(LONG command, LONG arg1, LONG arg2, LONG* answer) {
  LONG slot = 0;
  VARIANT args[4] = {Long(command), Long(arg1), Long(arg2), Long(0)};
  args[3].vt = VT_BYREF | VT_I4;
  args[3].plVal = &slot;
  Fire(kHtmEvExecContainerCmd, args, 4);
  if (answer) *answer = slot;
}

// The caller's value is the default when no sink writes. A handler writes just the low 16 bits:
// starting at 351, VARIANT_FALSE leaves 0; starting at 0, VARIANT_TRUE leaves 0xFFFF, read back as
// 65535. The answer is therefore to be tested against zero, not compared with TRUE.
void CHtmControlAuto::CanExecContainerCmd(LONG command, LONG arg1, LONG arg2, LONG* answer) {
  // A boolean by reference over a 32-bit slot, read back whole.
  int32_t slot = answer ? *answer : 0;
  VARIANT args[4] = {Long(command), Long(arg1), Long(arg2), Long(0)};
  args[3].vt = VT_BYREF | VT_BOOL;
  args[3].pboolVal = reinterpret_cast<VARIANT_BOOL*>(&slot);
  Fire(kHtmEvCanExecContainerCmd, args, 4);
  if (answer) *answer = slot;
}

// A page without a title shows its URL instead, set before the event so that a handler reading
// Title already gets it. The lock has to be gone before Fire: the property getters take the same
// non-recursive mutex, and a handler reading one would block on its own thread.
void CHtmControlAuto::ViewChanged() {
  {
    std::lock_guard<std::mutex> page(m_pControl->m_pageLock);
    if (m_pControl->m_strPageTitle.empty()) m_pControl->m_strPageTitle = m_pControl->m_strPageURL;
  }
  Fire(kHtmEvViewChanged, nullptr, 0);
}

void CHtmControlAuto::DrawFinish(LONG code) {
  VARIANT a = Long(code);
  Fire(kHtmEvDrawFinish, &a, 1);
}

void CHtmControlAuto::ProcessStatus(LONG requests, LONG requestsAtData, LONG expected, LONG received, LONG elapsed,
                                    LONG percent) {
  // Counters change on the loaders' threads; the sinks hear them on the host's thread only.
  if (GetCurrentThreadId() != m_nThread) return;
  VARIANT a[6] = {Long(requests), Long(requestsAtData), Long(expected), Long(received), Long(elapsed), Long(percent)};
  Fire(kHtmEvProcessStatus, a, 6);
}

// The event argument is 32 bits wide while the access object is a pointer, so a handle travels in
// its place. DrawData turns it back into the object and drops it, which makes each handle good for
// one retry.
void CHtmControlAuto::DrawRefuse(INT_PTR access) {
  // The host gets a handle it can give back with DrawData.
  VARIANT a = Long(HtmLiveHandle(reinterpret_cast<void*>(access)));
  Fire(kHtmEvDrawRefuse, &a, 1);
}

void CHtmControlAuto::Click() { Fire(kHtmEvClick, nullptr, 0); }

// The key code goes out by reference to the caller's own variable, so a handler can change it and
// the caller sees the new value. Shift is passed by value and cannot be changed.
void CHtmControlAuto::KeyDown(SHORT* key, SHORT shift) {
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BYREF | VT_I2;
  args[0].piVal = key;
  VariantInit(&args[1]);
  args[1].vt = VT_I2;
  args[1].iVal = shift;
  Fire(kHtmEvKeyDown, args, 2);
}

// Raises the event with the body as a byte array, the form DrawData accepts back in its third
// argument. The extra headers are not part of the event and are left out.
void CHtmControlAuto::DrawRequest(const char* url, LONG method, const std::string& post,
                                  const std::vector<std::string>&, const char* target, LONG targetId) {
  BstrArg u(url), t(target);
  pel::com::Variant body;
  body.vt = VT_ARRAY | VT_UI1;
  body.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(post.size()));
  if (!body.parray) {
    // Without an array the type must go back to empty; a variant marked as an array but holding a
    // null pointer would mislead the handler.
    body.vt = VT_EMPTY;
  } else if (!post.empty()) {
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(body.parray, &data))) {
      std::memcpy(data, post.data(), post.size());
      SafeArrayUnaccessData(body.parray);
    }
  }
  // These are bitwise copies: the strings and the array still belong to u, t and body, which live
  // until Fire has returned. Clearing an element of args would free them twice.
  VARIANT args[5] = {u, Long(method), body, t, Long(targetId)};
  Fire(kHtmEvDrawRequest, args, 5);
}

// ---- properties

void CHtmControlAuto::SetWindowName(std::string v) {
  // The name is kept here and given to the top frame only if that has none yet, so a name set
  // earlier on the frame wins.
  m_strWindowName = std::move(v);
  if (CHtmFrameWnd* top = m_pControl->GetTopFrame())
    if (top->m_strName.empty()) top->SetTargetName(m_strWindowName.c_str());
}

// Makes a getter and setter pair over a member of the control, both under m_pageLock because loads
// on other threads touch the same page data. The getter's copy is made before the lock is let go.
// The member's name may differ from the property's: ModifiedURL reads m_strFirstURL, which
// ResetLoadState clears.
#define HTM_PAGE_PROPERTY(Name, Type, member)                   \
  Type CHtmControlAuto::Get##Name() {                           \
    std::lock_guard<std::mutex> page(m_pControl->m_pageLock);   \
    return m_pControl->member;                                  \
  }                                                             \
  void CHtmControlAuto::Set##Name(Type v) {                     \
    std::lock_guard<std::mutex> page(m_pControl->m_pageLock);   \
    m_pControl->member = std::move(v);                          \
  }
HTM_PAGE_PROPERTY(URL, std::string, m_strPageURL)
HTM_PAGE_PROPERTY(MIMEType, std::string, m_strPageType)
HTM_PAGE_PROPERTY(Title, std::string, m_strPageTitle)
HTM_PAGE_PROPERTY(CacheName, std::string, m_strPageCacheFile)
HTM_PAGE_PROPERTY(ModifiedURL, std::string, m_strFirstURL)
HTM_PAGE_PROPERTY(DataSize, int32_t, m_nPageReceived)
#undef HTM_PAGE_PROPERTY

void CHtmControlAuto::SetEnableShortCutMenu(bool v) {
  // The setting is held in two places, this object for the property getter and the control for its
  // own use, so both are written together.
  m_bEnableShortCutMenu = v;
  m_pControl->m_bShortCutMenu = v;
  // A host without the menu keeps no images cached (the cache takes its own lock), and its
  // converted bitmaps go back to the starting limit.
  if (!v) {
    CHtmImageCache::Get().SetLimits(0, 0);
    HtmSetBitmapLimit(50);
  }
}

// ---- methods

HRESULT CHtmControlAuto::Params(pel::com::DispatchCall&) { return S_OK; }

void CHtmControlAuto::StopDrawData() { m_pControl->StopDrawData(); }

bool CHtmControlAuto::ExistTargetWindow(std::string target) {
  return m_pControl->ExistTargetWindow(target.c_str()) != FALSE;
}

// Each out pointer may be null and is then skipped. The scroll position is 0, 0 unless the top
// frame has a view with a document. The result is true in every case, so a host cannot tell an
// empty control from a page at its top.
bool CHtmControlAuto::GetHistoryData(int32_t* x, int32_t* y, BSTR* history, int32_t* frameSet) {
  CHtmFrameWnd* top = m_pControl->GetTopFrame();
  CHtmView* view = top && top->HasView() && top->View().GetDocument() ? &top->View() : nullptr;
  if (x) *x = view ? view->Painter().ScrollX() : 0;
  if (y) *y = view ? view->Painter().ScrollY() : 0;
  if (history) {
    // The string is an in-out argument: the old one has to be freed before the pointer is
    // overwritten, or it would leak. SysFreeString accepts null.
    SysFreeString(*history);
    *history = pel::com::BstrFromCp932("");
  }
  // One frame record handle is valid at a time. A new call drops the previous one, and DrawData
  // compares what it gets with the handle stored here.
  HtmDropHandle(m_hFrameRecords);
  m_hFrameRecords = HtmLiveHandle(m_pControl->GetFrameRecords());
  if (frameSet) *frameSet = m_hFrameRecords;
  return true;
}

// Takes the raw call because most arguments may be left out and the body may have either of two
// types. Bad counts and failed conversions come back as an HRESULT before the control is touched;
// a load that could not start is S_OK with a false result.
HRESULT CHtmControlAuto::DrawData(pel::com::DispatchCall& call) {
  // A missing argument counts as success and leaves the target variable at its default, so the
  // defaults of HtmNavigation apply to whatever the host omits. The number helper works the same
  // way.
  auto text = [&](UINT i, std::string& out) -> HRESULT {
    if (call.Missing(i)) return S_OK;
    pel::com::Variant v;
    HRESULT hr = call.Get(i, VT_BSTR, &v);
    if (SUCCEEDED(hr)) out = pel::com::Cp932FromBstr(v.bstrVal);
    return hr;
  };
  auto number = [&](UINT i, LONG& out) -> HRESULT {
    if (call.Missing(i)) return S_OK;
    pel::com::Variant v;
    HRESULT hr = call.Get(i, VT_I4, &v);
    if (SUCCEEDED(hr)) out = v.lVal;
    return hr;
  };
  if (call.Count() < 1) return DISP_E_BADPARAMCOUNT;
  if (call.Count() > 11) return DISP_E_BADPARAMCOUNT;
  HtmNavigation nav;
  LONG method = 0, access = 0, records = 0;
  std::string history;
  HRESULT hr = S_OK;
  // Converts the arguments in order and stops at the first failure. Index 2 is absent from the
  // list because the body is a variant that is looked at by type below.
  for (auto step : std::initializer_list<std::function<HRESULT()>>{
           [&] { return text(0, nav.url); }, [&] { return number(1, method); },
           [&] { return text(3, nav.target); }, [&] { return number(4, nav.frameId); },
           [&] { return number(5, access); }, [&] { return text(6, nav.location); },
           [&] { return number(7, nav.posX); }, [&] { return number(8, nav.posY); },
           [&] { return text(9, history); }, [&] { return number(10, records); }})
    if (FAILED(hr = step())) return hr;
  nav.flags = static_cast<DWORD>(method);
  // The body of a POST: a byte array, or a text.
  if (!call.Missing(2)) {
    VARIANT* p = pel::com::RefTarget(call.Arg(2));
    if (p && p->vt == (VT_ARRAY | VT_UI1) && p->parray) {
      // The starting values 0 and -1 describe an empty array, so if the bounds cannot be read
      // nothing is copied. Bounds are inclusive, hence the + 1: 0 to 4 is 5 bytes.
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(p->parray, 1, &lo);
      SafeArrayGetUBound(p->parray, 1, &hi);
      void* data = nullptr;
      if (hi >= lo && SUCCEEDED(SafeArrayAccessData(p->parray, &data))) {
        nav.post.assign(static_cast<const char*>(data), static_cast<size_t>(hi - lo + 1));
        SafeArrayUnaccessData(p->parray);
      }
    } else if (p && p->vt == VT_BSTR) {
      nav.post = pel::com::Cp932FromBstr(p->bstrVal);
    }
  }
  // The object is looked up before the handle is dropped, since the handle is the only way to it.
  // Dropping it makes a second DrawData with the same number find nothing.
  nav.access = static_cast<CAccessObject*>(HtmLiveObject(access));
  if (access) HtmDropHandle(access);
  // Only the history list this control handed out is taken back.
  if (records && records == m_hFrameRecords) nav.history = m_pControl->GetFrameRecords();
  nav.anchor.clear();
  m_pControl->m_strModifiedParam.clear();
  m_pControl->m_nModifiedFrameID = 0;
  m_nSecurityLevel = 0;
  // A host that never called JavaScriptInit makes this control the first browser of a chain.
  m_pControl->m_windowList.Init("", m_pControl->GetTopFrame(), &m_pControl->m_scriptHost);
  const BOOL ok = m_pControl->DrawData(nav);
  if (VARIANT* r = call.Result()) pel::com::detail::SetResult(r, ok != FALSE);
  return S_OK;
}

// Restarts the top frame's images and lets the finish event come again for them. With delayed
// loading on, the first call uses mode 0 and the second mode 2; with it off, the first call uses
// mode 2 already. Calls count even while there is no top frame.
void CHtmControlAuto::LoadImage() {
  ++m_nImageLoads;
  // The first call after delayed loading fetches what was held back; later ones reload.
  const int mode = m_nImageLoads == 1 && HtmModule().delay != 0 ? 0 : 2;
  if (CHtmFrameWnd* top = m_pControl->GetTopFrame()) HtmLoadFrameImages(&top->m_node, mode);
  m_pControl->ReopenDrawFinish();
}

int32_t CHtmControlAuto::CountImages() {
  CHtmFrameWnd* top = m_pControl->GetTopFrame();
  return top ? static_cast<int32_t>(top->m_document.m_imageLinks.size()) : 0;
}

// Climbs from the focused window through its parents until one belongs to a frame of this control.
// If the focus is elsewhere the climb ends at null and the top frame is the answer. GetFocus sees
// only the calling thread's windows, so this has to run on the thread that owns them.
CHtmFrameWnd* CHtmControlAuto::ActiveFrame() {
  // The frame whose view has the focus is the active one; the root's until one has.
  CHtmFrameWnd* top = m_pControl->GetTopFrame();
  for (HWND w = top ? GetFocus() : nullptr; w; w = GetParent(w))
    if (CHtmFrameNode* n = top->m_node.FindByWindow(w)) return n->m_pWnd;
  return top;
}

namespace {

CHtmView* ViewOf(CHtmFrameWnd* frame) { return frame && frame->HasView() ? &frame->View() : nullptr; }

// A movable block's text, zero byte included; empty for none.
std::string TakeGlobalText(HGLOBAL block) {
  std::string text;
  // Ownership is taken at once, so the block is freed on every way out, also when it cannot be
  // locked. The length search is bounded by the block's size, in case the text has no zero byte.
  pel::win32::UniqueGlobal owned(block);
  if (pel::win32::GlobalLockGuard bytes{owned.get()}) text.assign(bytes.as<const char>(), strnlen(bytes.as<const char>(), bytes.size()));
  return text;
}

}  // namespace

// Gives the host the whole text of a page as a handle, or 0. The URL must equal that of the top
// frame or the active one, with the top frame tried first. The text is copied into a block of its
// own, kept in m_textBlocks under its handle until the host returns it with command 101 or this
// object goes away.
int32_t CHtmControlAuto::PageTextBlock(LONG urlHandle) {
  const char* url = static_cast<const char*>(HtmLiveObject(urlHandle));
  CHtmFrameWnd* top = m_pControl->GetTopFrame();
  CHtmFrameWnd* active = ActiveFrame();
  if (!url || !top) return 0;
  CHtmFrameWnd* frame = top->m_strURL == url ? top : active && active->m_strURL == url ? active : nullptr;
  CHtmView* view = ViewOf(frame);
  const std::string text = view ? TakeGlobalText(view->CopyAllText()) : std::string();
  if (text.empty()) return 0;
  auto block = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(block.get(), text.c_str(), text.size() + 1);
  const LONG handle = HtmLiveHandle(block.get());
  if (!handle) return 0;
  m_textBlocks.emplace(handle, std::move(block));
  return handle;
}

// Switches both ways of dropping on the view: the WM_DROPFILES style and the OLE drop target.
// Switching off parks the view's target in m_pRevokedTarget with a reference; switching on
// registers it again and lets that reference go, as RegisterDragDrop holds its own.
void CHtmControlAuto::AcceptDrops(bool on) {
  CHtmFrameWnd* top = m_pControl->GetTopFrame();
  HWND view = top ? top->GetViewHwnd() : nullptr;
  if (!view || !IsWindow(view)) return;
  DragAcceptFiles(view, on ? TRUE : FALSE);
  if (on) {
    // The view's own target comes back; one that is still registered stays as it is.
    if (m_pRevokedTarget) {
      RegisterDragDrop(view, m_pRevokedTarget);
      m_pRevokedTarget->Release();
      m_pRevokedTarget = nullptr;
    }
    return;
  }
  // The target is fetched before the revoke, which gives up OLE's reference to it. If none is
  // registered, as on a second switch off, the one parked earlier is kept.
  if (IDropTarget* target = pel::ole::DropTargetOf(view)) {
    if (m_pRevokedTarget) m_pRevokedTarget->Release();
    m_pRevokedTarget = target;
    RevokeDragDrop(view);
  }
}

// Runs one numbered command of the host. An unknown number returns 0, and so do several known
// ones, so 0 does not by itself mean failure. Commands about the page or its links read the top
// frame; those about selection, printing and finding use the active frame's view.
int32_t CHtmControlAuto::ExecBrowserCmd(int32_t command, int32_t arg1, int32_t arg2) {
  CHtmFrameWnd* top = m_pControl->GetTopFrame();
  CHtmFrameWnd* active = ActiveFrame();
  CHtmView* view = ViewOf(active);
  // A frame that never got a page holds only its blank document.
  const bool hasPage = view && view->GetDocument() && view->GetDocument()->m_store.Root() != kHtmNone &&
                       !active->m_document.m_strAddress.empty();
  switch (command) {
    case 100:
      return PageTextBlock(arg1);
    case 101: {
      // Only blocks this control handed out are freed.
      auto it = m_textBlocks.find(arg1);
      if (it != m_textBlocks.end()) {
        HtmDropHandle(it->first);
        m_textBlocks.erase(it);
      }
      // The answer is 1 for an unknown handle too, so returning a block twice does no harm.
      return 1;
    }
    case 103:
      return 1;
    case 102:
      return hasPage ? HtmPrintView(view, nullptr) : 0;
    case 200:
      if (!view) return 0;
      view->CopySelection();
      return 1;
    case 205:
      return hasPage ? view->SelectAll() : 0;
    case 207:
    case 208:
      // The entries of the last find request, upwards (207) or downwards (208).
      if (view && !view->m_strFind.empty()) {
        // A copy, so that the text being searched for stays valid even if the find writes
        // m_strFind again.
        const std::string text = view->m_strFind;
        view->FindFromDialog(view->m_dwFindOptions | (command == 207 ? kHtmFindUp : 0), text.c_str());
      }
      return 0;
    case 1000: {
      // The handle stands for the member string itself, not for a copy made for the host. The next
      // call overwrites the text, so the old handle is dropped first and the host must read the
      // text before asking again.
      HtmDropHandle(m_hActiveURL);
      m_hActiveURL = 0;
      m_strActiveURL = top && active ? active->m_strURL : "";
      m_hActiveURL = HtmLiveHandle(&m_strActiveURL);
      return m_hActiveURL;
    }
    case 1001:
      m_pControl->FireExecContainerCmd(351, 0, 0);
      return 0;
    case 1002:
      return m_nSecurityLevel;
    case 1003:
      return 0;
    case 1012:
      AcceptDrops(arg1 != 0);
      return 0;
    case 4000:
      return top ? static_cast<int32_t>(top->m_document.m_anchorLinks.size()) : 0;
    case 4001:
      return CountImages();
    case 4002:
      return top ? top->m_document.GetDocumentDate() : -1;
    case 4003:
    case 4004: {
      // The index counts from 0: with 3 links, 0 to 2 are good and 3 returns 0. The second
      // argument is a handle to a string the caller owns. The result 1 says the index was good;
      // the string stays as it was if the link has no full URL.
      if (!top || arg1 < 0) return 0;
      const std::vector<CHtmLink*>& links =
          command == 4003 ? top->m_document.m_anchorLinks : top->m_document.m_imageLinks;
      if (static_cast<size_t>(arg1) >= links.size()) return 0;
      auto* out = static_cast<CAccString*>(HtmLiveObject(arg2));
      if (out && links[static_cast<size_t>(arg1)]->GetFullURL()) *out = links[static_cast<size_t>(arg1)]->GetFullURL();
      return 1;
    }
    case 5001:
      if (view) view->ClearSelection();
      return 0;
    case 5002:
    case 5003: {
      // The movable block goes to the host as a handle; the host frees the block and drops it.
      if (!hasPage) return 0;
      pel::win32::UniqueGlobal block(command == 5002 ? view->CopyToClipboard() : view->CopyAllText());
      const LONG handle = block ? HtmLiveHandle(block.get()) : 0;
      // Ownership passes to the host only once it has a handle; if none could be made, the block
      // is still owned here and is freed on return.
      if (handle) block.release();
      return handle;
    }
    case 206:
      m_pControl->FindDialog().Open(m_pControl.get());
      return 0;
    default:
      return 0;
  }
}

// Gathers what the decision needs into a plain state and leaves the decision to
// HtmCanExecBrowserCmd. The state holds bare pointers into page and the view's find text, so both
// must outlive the call.
bool CHtmControlAuto::CanExecBrowserCmd(int32_t command, int32_t arg1, int32_t) {
  CRURUrizareCtrl& c = Control();
  CHtmFrameWnd* active = ActiveFrame();
  HtmBrowserCmdState state;
  state.view = ViewOf(active);
  state.ownFrameHasDocument = active && !active->m_document.m_strAddress.empty();
  if (state.view) state.findText = state.view->m_strFind.c_str();
  // Declared outside the locked scope because its characters are used after it. Copying lets the
  // lock go before the check runs.
  std::string page;
  {
    std::lock_guard<std::mutex> hold(c.m_pageLock);
    page = c.m_strPageURL;
  }
  state.currentPageAddress = page.c_str();
  state.suspendFlags = c.m_scriptHost.SuspendFlags();
  return HtmCanExecBrowserCmd(state, command, arg1) != FALSE;
}

void CHtmControlAuto::NotifyVisitedURL(std::string url) { m_pControl->RefreshVisited(url.c_str()); }

// Sets the abort flag itself and stops directly. Going through AbortDrawData would skip the stop
// if the page had been aborted before, and the control must not be closed with loads still
// running.
bool CHtmControlAuto::CleanupView() {
  m_pControl->m_bAborted = true;
  m_pControl->StopDrawData();
  return m_pControl->CloseControl() != 0;
}

void CHtmControlAuto::AbortDrawData() { m_pControl->AbortDrawData(); }

void CHtmControlAuto::JavaScriptInit(std::string param) {
  HtmJavaScriptInit();
  m_pControl->m_windowList.Init(param.c_str(), m_pControl->GetTopFrame(), &m_pControl->m_scriptHost);
}

bool CHtmControlAuto::ShowNewsHeader(bool show) { return NWRSetShowHeader(show ? 1 : 0) != 0; }

namespace {

// Returning TRUE for WM_INITDIALOG lets the system set the focus. IDCANCEL is handled beside IDOK
// because Esc and the close box arrive as that command; without it they would not end the dialog.
INT_PTR CALLBACK AboutProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void CHtmControlAuto::AboutBox() {
  // Modal: the call returns to the host only after the dialog is closed.
  DialogBoxParamA(CRURUrizareCtrl::ResourceModule(), MAKEINTRESOURCEA(1), m_pControl->GetSafeHwnd(), &AboutProc, 0);
}

std::span<const pel::com::DispatchEntry> CHtmControlAuto::DispatchEntries() {
  using C = CHtmControlAuto;
  using pel::com::DispMethod;
  using pel::com::DispProperty;
  using pel::com::DispRawMethod;
  // Built once and shared by all instances, which is what keeps the returned span valid. An
  // entry's C++ signature decides how its arguments are converted; the two raw entries, Params and
  // DrawData, get the call itself and convert for themselves.
  static const pel::com::DispatchEntry table[] = {
      DispProperty<&C::GetWindowName, &C::SetWindowName>(u"WindowName", 1),
      DispProperty<&C::GetURL, &C::SetURL>(u"URL", 2),
      DispProperty<&C::GetMIMEType, &C::SetMIMEType>(u"MIMEType", 3),
      DispProperty<&C::GetTitle, &C::SetTitle>(u"Title", 4),
      DispProperty<&C::GetDataSize, &C::SetDataSize>(u"DataSize", 5),
      DispProperty<&C::GetOrgDataSize, &C::SetOrgDataSize>(u"OrgDataSize", 6),
      DispProperty<&C::GetCodeType, &C::SetCodeType>(u"CodeType", 7),
      DispProperty<&C::GetLoadedDate, &C::SetLoadedDate>(u"LoadedDate", 8),
      DispProperty<&C::GetLastModifiedDate, &C::SetLastModifiedDate>(u"LastModifiedDate", 9),
      DispProperty<&C::GetResponse, &C::SetResponse>(u"Response", 10),
      DispProperty<&C::GetCacheName, &C::SetCacheName>(u"CacheName", 11),
      DispProperty<&C::GetUseCache, &C::SetUseCache>(u"UseCache", 12),
      DispProperty<&C::GetModifiedURL, &C::SetModifiedURL>(u"ModifiedURL", 13),
      DispProperty<&C::GetModifiedFrameID, &C::SetModifiedFrameID>(u"ModifiedFrameID", 14),
      DispProperty<&C::GetEnableShortCutMenu, &C::SetEnableShortCutMenu>(u"EnableShortCutMenu", 15),
      DispProperty<&C::GetModifiedParam, &C::SetModifiedParam>(u"ModifiedParam", 16),
      DispRawMethod<&C::Params>(u"Params", 17),
      DispMethod<&C::StopDrawData>(u"StopDrawData", 18),
      DispMethod<&C::ExistTargetWindow>(u"ExistTargetWindow", 19),
      DispMethod<&C::GetHistoryData>(u"GetHistoryData", 20),
      DispRawMethod<&C::DrawData>(u"DrawData", 21),
      DispMethod<&C::LoadImage>(u"LoadImage", 22),
      DispMethod<&C::ExecBrowserCmd>(u"ExecBrowserCmd", 23),
      DispMethod<&C::CanExecBrowserCmd>(u"CanExecBrowserCmd", 24),
      DispMethod<&C::NotifyVisitedURL>(u"NotifyVisitedURL", 25),
      DispMethod<&C::CleanupView>(u"CleanupView", 26),
      DispMethod<&C::AbortDrawData>(u"AbortDrawData", 27),
      DispMethod<&C::JavaScriptInit>(u"JavaScriptInit", 28),
      DispMethod<&C::ShowNewsHeader>(u"ShowNewsHeader", 29),
      DispMethod<&C::AboutBox>(u"AboutBox", -552),
  };
  return table;
}

CHtmPropertyPageObject::CHtmPropertyPageObject(UINT captionId)
    : DispatchObject<CHtmPropertyPageObject>(pel::com::ProcessModule()) {
  char text[256] = {0};
  // Text longer than 255 characters is cut to fit the buffer with its zero byte. If the string
  // cannot be loaded, the caption is not assigned and keeps its default.
  if (LoadStringA(CRURUrizareCtrl::ResourceModule(), captionId, text, sizeof text) > 0) m_strCaption = text;
}

std::span<const pel::com::DispatchEntry> CHtmPropertyPageObject::DispatchEntries() {
  using C = CHtmPropertyPageObject;
  static const pel::com::DispatchEntry table[] = {pel::com::DispProperty<&C::GetCaption>(u"Caption", 1)};
  return table;
}
