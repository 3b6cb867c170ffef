// The bare frame window (private messages, layout steps, navigation, reset) and the control
// that owns the frame tree and fires the host's events.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <strings.h>

#include "accessdesk/accessdesk.h"
#include "pagekit/genfunc.h"
#include "pagekit/tmpfile.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmsettings.h"
#include "pagepane/htmview.h"
#include "trailbook/history.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/system.h"
#include "win32/time.h"

namespace {

// Shortest gap between two layout status texts. OnLayoutNodes checks it, so a page that arrives in
// many small steps does not flood the host.
constexpr DWORD kStatusIntervalMs = 800;
const char kFrameClass[] = "PLHtmFrame";

// One switch for the whole process, not one per control. It starts on; the first DrawData of a
// control may turn it off unless g_scriptInit was set before.
std::atomic<int> g_scripting{1};
std::atomic<bool> g_scriptInit{false};

// Set while a private message is handled on the window thread; messages that arrive in a
// modal loop further down wait here until the outer handler ends.
bool g_inPrivate = false;
// Holds the window handle and not the frame's address, because the frame may be destroyed while
// its message waits. OnPrivateMessage finds the object again from the handle.
struct PendingPrivate {
  HWND hwnd;
  WPARAM code;
  LPARAM argument;
};
std::deque<PendingPrivate> g_pending;

// Built on first use and shared by the frames of the process. Navigate resets it only for a top
// frame, since a child's navigation must not take away handles its siblings still use.
CHtmHandleTable& ImageHandles() {
  static CHtmHandleTable table;
  return table;
}

// True for the empty string too: find_first_not_of gives npos for "" as it does for "  ". Navigate
// relies on this to fall back from the location to the URL.
bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// Hands out a reference so that a caller can install the function by assignment. Until then it is
// empty, and calling an empty std::function throws, so test it first.
std::function<std::string(const char*)>& HtmStandIns::EvalScript() {
  static std::function<std::string(const char*)> f;
  return f;
}

// Has to run before the first DrawData to spare the control the test of the program's name. Run
// later, it still turns scripting back on.
void HtmJavaScriptInit() {
  g_scriptInit = true;
  g_scripting = 1;
}
bool HtmScriptingOn() { return g_scripting.load() != 0; }
void HtmSetScripting(bool on) { g_scripting = on ? 1 : 0; }

// ---- frame records

CMarkRecord* HtmFindFrameRecord(CMarkRecordList* list, LONG frameId) {
  if (!list) return nullptr;
  // Goes from the last record to the first and tests each record before the list inside it, so of
  // two records with the same id at one level the later one is found.
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    CMarkRecord* r = list->GetAt(i);
    if (!r) continue;
    if (r->m_nTail[0] == frameId) return r;
    if (CMarkRecord* inner = HtmFindFrameRecord(r->m_pFrames, frameId)) return inner;
  }
  return nullptr;
}

// Compares shape, not content. Two null lists count as the same through the pointer test; a null
// list against a real one does not.
bool HtmSameFrameStructure(CMarkRecordList* a, CMarkRecordList* b) {
  if (a == b) return true;
  if (!a || !b || a->m_nValue[1] != b->m_nValue[1] || a->GetCount() != b->GetCount()) return false;
  for (int i = a->GetCount() - 1; i >= 0; --i) {
    CMarkRecord *x = a->GetAt(i), *y = b->GetAt(i);
    if (!x || !y) return false;
    // The ids have to agree only for a plain frame. A record that holds a nested frameset may
    // differ in id, as long as the other one holds a frameset too and the inner lists match.
    if (!(x->m_nTail[0] == y->m_nTail[0] || x->m_pFrames)) return false;
    if (!x->m_pFrames != !y->m_pFrames) return false;
    if (x->m_pFrames && !HtmSameFrameStructure(x->m_pFrames, y->m_pFrames)) return false;
  }
  return true;
}

// ---- frame window

CHtmFrameWnd::CHtmFrameWnd(CRURUrizareCtrl* control, CHtmFrameWnd* parent)
    : m_pControl(control), m_pParentFrame(parent), m_node(this), m_document(this) {}

CHtmFrameWnd::~CHtmFrameWnd() {
  // The tree is told first, while the children, the document and the view still exist.
  m_node.NotifyTree(3);
  if (CHtmPageLoader* l = TakePageLoader()) l->Release();
  // The flag goes up before the pending requests are dropped, so a request made afterwards is
  // refused instead of being left in the emptied list. The files must be closed before the stream
  // is, as in ResetContent.
  m_document.m_bRefuseFileRequests = true;
  m_document.DropFileRequests();
  if (m_pPageStream) m_pPageStream->Close(2);
  m_pPageStream.reset();
  if (m_pControl && m_node.m_nFrameId) m_pControl->m_windowList.RemoveFrame(m_node.m_nFrameId);
  GENFreeString(&m_pszFormState);
  m_node.Unlink();
  // The child frames go before this window, each taking its own children down first.
  m_frameSet.Reset();
  m_pView.reset();
  m_hBackTile.reset();
  if (m_hWnd) {
    if (!m_bCleaned) {
      m_bCleaned = true;
      m_document.Cleanup(nullptr);
    }
    // From here on WndProc finds no object and uses the default handling. Without this, the
    // messages DestroyWindow sends would run Handle on a frame that is half torn down.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWnd);
  }
  MSG m;
  while (m_hWnd && PeekMessageA(&m, m_hWnd, 0, 0, PM_REMOVE)) {
  }
}

bool CHtmFrameWnd::Create(HWND parent, const RECT& rect) {
  // The window class belongs to the process, so it is registered once however many frames are
  // created, even if two threads get here together.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.lpszClassName = kFrameClass;
    RegisterClassA(&wc);
  });
  // Without a parent the frame is a popup of its own. WS_CLIPCHILDREN keeps the frame's painting
  // off the view that covers it.
  const DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN : WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  m_hWnd = CreateWindowExA(0, kFrameClass, "viewFrame", style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
  if (!m_hWnd) return false;
  SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (!m_frameSet.Init(this)) return false;
  if (!m_document.m_pPainter) m_document.m_pPainter = std::make_unique<CHtmPainter>(m_document.m_store);
  // The painter gets a pointer into the control's settings, not a copy, so the control has to
  // outlive the frame's painter.
  if (m_pControl) m_document.m_pPainter->m_pSettings = &m_pControl->Settings().color;
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  m_pView = std::make_unique<CHtmView>(this);
  m_pView->SetDocument(&m_document);
  if (!m_pView->Create(m_hWnd, client)) {
    // A view without a window is dropped again, so GetViewHwnd returns null for it.
    m_pView.reset();
    return false;
  }
  m_document.m_pPainter->m_hView = m_pView->GetSafeHwnd();
  m_node.Init(this, m_pParentFrame, 0);
  // The document gets its store and root block here, before OnSize works with the size of the
  // client area.
  ResetContent(nullptr);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  return true;
}

LRESULT CALLBACK CHtmFrameWnd::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The value is 0 during CreateWindowExA, before Create has stored the object, and again once the
  // destructor has cleared it. In both cases the message gets the default handling.
  auto* self = reinterpret_cast<CHtmFrameWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self) return self->Handle(msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND CHtmFrameWnd::GetViewHwnd() const { return m_pView ? m_pView->GetSafeHwnd() : nullptr; }

LONG CHtmFrameWnd::GetPageWidth() {
  // For example, 960 pixels give 960 * 2540 / 96 = 25400, which is ten inches. The division drops
  // the rest, so 1 pixel gives 26.
  return LONG(LayoutWidth()) * 2540 / 96;  // HIMETRIC at 96 pixels an inch
}

// Takes over the caller's reference without adding one, and gives up the one held for the loader
// before.
void CHtmFrameWnd::SetPageLoader(CHtmPageLoader* loader) {
  std::lock_guard<std::mutex> hold(m_loaderLock);
  if (m_pPageLoader) m_pPageLoader->Release();
  m_pPageLoader = loader;
}

// Passes the frame's reference to the caller, who must release it. As the member is cleared under
// the same lock, only one of several callers gets the loader and ends it.
CHtmPageLoader* CHtmFrameWnd::TakePageLoader() {
  std::lock_guard<std::mutex> hold(m_loaderLock);
  CHtmPageLoader* l = m_pPageLoader;
  m_pPageLoader = nullptr;
  return l;
}

// The reference is added while the lock is held, so no other thread can release the loader between
// the read and the AddRef. The caller releases it on every way out.
CHtmPageLoader* CHtmFrameWnd::GetPageLoader() {
  std::lock_guard<std::mutex> hold(m_loaderLock);
  if (m_pPageLoader) m_pPageLoader->AddRef();
  return m_pPageLoader;
}

void CHtmFrameWnd::ClearPageLoader(CHtmPageLoader* loader) {
  CHtmPageLoader* old = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_loaderLock);
    // A loader that ends late must not remove the one that has replaced it, so only a match is
    // cleared. The release waits until the lock is gone: the mutex is not recursive, and the last
    // release may run code that comes back here.
    if (m_pPageLoader == loader) {
      old = m_pPageLoader;
      m_pPageLoader = nullptr;
    }
  }
  if (old) old->Release();
}

// ---- private messages

LRESULT CHtmFrameWnd::OnPrivateMessage(WPARAM code, LPARAM argument) {
  if (g_inPrivate) {
    // A nested modal loop: carried out once the running handler ends, never dropped.
    g_pending.push_back({m_hWnd, code, argument});
    return 0;
  }
  g_inPrivate = true;
  RunPrivate(code, argument);
  // The flag stays set meanwhile, so messages that arrive during a queued one go to the end of the
  // same queue and keep their order. The loop touches no member of this frame, which an earlier
  // handler may have destroyed.
  while (!g_pending.empty()) {
    PendingPrivate p = g_pending.front();
    g_pending.pop_front();
    // The handle may belong to another frame than this one, or to one that is gone, in which case
    // the message is dropped.
    auto* target = reinterpret_cast<CHtmFrameWnd*>(GetWindowLongPtrA(p.hwnd, GWLP_USERDATA));
    if (target && IsWindow(p.hwnd)) target->RunPrivate(p.code, p.argument);
  }
  g_inPrivate = false;
  return 0;
}

LRESULT CHtmFrameWnd::RunPrivate(WPARAM code, LPARAM argument) {
  CHtmHandleTable& handles = m_document.m_handles;
  // For the codes that use it, the argument is a handle and not an address. The table gives back
  // an untyped pointer, so a node must have been put in as CHtmNode*; the dynamic_casts below
  // narrow it from there. A null result means there is nothing left to do.
  auto take = [&]() { return static_cast<CHtmNode*>(handles.Take(static_cast<DWORD>(argument))); };
  switch (code) {
    case 2:
    case 19:
      if (CHtmNode* n = take()) n->CreateControl(GetViewHwnd());
      // Asked even when the node is gone: FinishLoading counts the running loads itself and does
      // nothing while there are some.
      if (code == 19) m_pControl->FinishLoading(0);
      break;
    case 3:
      if (CHtmNode* n = take()) {
        // A form's request is carried out here and goes no further, so the host gets no
        // NodeRequest for it.
        if (auto* form = dynamic_cast<CHtmFormRequestNode*>(n)) {
          HandleLinkRequest(this, form->TakeRequest());
          break;
        }
        if (m_pControl->Host()) m_pControl->Host()->NodeRequest(n);
        auto* e = dynamic_cast<CHtmElement*>(n);
        // The host loads what a link asks for; a jump inside the page stays here.
        if (e && e->GetLink()) HandleLinkRequest(this, HtmRequestOfLink(e->GetLink()));
      }
      break;
    case 9:
      // A new image of the page: the frame counts it as a load until it reached its end.
      if (auto* e = dynamic_cast<CHtmImageElement*>(take()))
        if (e->m_pReference) m_node.m_loadList.AddImageLoader(e->m_pReference);
      break;
    case 4:
      OnFramesetReady();
      break;
    case 5:
    case 13:
      if (CHtmNode* n = take()) RelayoutFrom(n);
      break;
    case 10:
    case 11:
      // An EMBED's requests go to it; any other element's data is loaded for it.
      if (CHtmNode* n = take())
        if (!HtmRunEmbedRequest(this, UINT(code), n) && code == 11) LoadObject(n);
      break;
    case 17:
      m_pControl->m_scriptHost.KillTimer(static_cast<UINT_PTR>(argument));
      break;
    case 6:
      // Only the top frame names the page. The braces end the lock before FinishViewChange, which
      // takes the same mutex and would otherwise block on itself. An empty title is replaced there
      // by the page's address.
      if (IsTop()) {
        std::lock_guard<std::mutex> page(m_pControl->m_pageLock);
        m_pControl->m_strPageTitle = m_document.GetTitle() ? m_document.GetTitle() : "";
      }
      m_pControl->FinishViewChange(this);
      break;
    case 7:
      // The control that took the focus is the view's current one: the edit commands go to it.
      if (auto* control = dynamic_cast<CHtmFormControl*>(take())) {
        if (HasView()) View().SetFocusedFormControl(control, control->Window());
        if (m_pControl->Host()) m_pControl->Host()->Click();
      }
      break;
    case 8:
      // New page colours or background: the frame and its view are drawn again with them.
      if (HasView() && m_document.ReadyBackground()) View().m_bBackgroundLoaded = 1;
      InvalidateAll();
      break;
    case 12:
    case 22:
      // The argument is a loader's id. A loader that has ended in the meantime is not found, and
      // the message has no effect; one that is found comes with a reference to release.
      if (CHtmLoader* l = m_node.FindLoader(static_cast<DWORD>(argument))) {
        l->Abort(code == 12 ? 1 : 2);
        l->Release();
      }
      break;
    case 14:
      // GetKeyState is negative while the key is down, so the page's status text is held back as
      // long as Shift is pressed.
      if (GetKeyState(VK_SHIFT) >= 0 && m_pControl->Host()) m_pControl->Host()->StatusText(m_document.m_strStatusText.c_str());
      break;
    case 15: {
      std::string url;
      // The address is taken out before Navigate runs, so a second message of this kind finds it
      // empty and does not navigate again.
      url.swap(m_document.m_strPendingURL);
      if (!url.empty()) {
        HtmNavigation nav;
        nav.url = url;
        Navigate(nav);
      }
      break;
    }
    case 20:
      m_node.NotifyTree(2);
      ResetContent(m_document.m_strPendingURL.c_str());
      break;
    case 21:
      // The argument is only compared, never used: the document may be gone by now.
      HtmPrepareFrameScripting(this, reinterpret_cast<const CHtmDocument*>(argument));
      break;
    default:
      break;
  }
  return 0;
}

// ---- resource loads of elements

void CHtmFrameWnd::RelayoutFrom(CHtmNode* element) {
  if (!HasView()) return;
  CHtmNode* top = nullptr;
  View().RelayoutImages(element, TRUE, &top, FALSE);
  // A container that must be laid out again comes back; each in turn, never without end.
  for (int guard = 0; top && guard < 10000; ++guard) {
    CHtmNode* next = nullptr;
    View().RelayoutImages(top, TRUE, &next, FALSE);
    top = next;
  }
}

bool CHtmFrameWnd::StartResourceLoad(IHtmResourceSink* sink, const char* url) {
  // LoadObject passes null when the element wants no load and counts on the false result.
  if (!sink) return false;
  CHtmFrameWnd* root = m_pControl ? m_pControl->GetTopFrame() : nullptr;
  // Counted over the whole tree and before the new loader joins the list. Only a load that starts
  // while nothing else runs finds 0, so command 1000 marks the start of a run of loads and is not
  // sent for each picture.
  const int before = root ? root->m_node.CountLoadsRecursive() : m_node.CountLoadsRecursive();
  auto* loader = new CHtmResourceLoader(&m_node, &m_node.m_loadList);
  m_node.m_loadList.Add(loader);
  // Start holds the loader's lock across the request: no first block is dropped.
  const bool started = loader->Start(nullptr, sink, url) != 0;
  if (!started) m_node.m_loadList.Remove(loader);
  // Gives up the reference that came with the creation; the loader is not touched after this.
  loader->Release();
  if (started && before == 0 && m_pControl) m_pControl->FireExecContainerCmd(1000, 0, 0);
  return started;
}

void CHtmFrameWnd::LoadObject(CHtmNode* element) {
  if (element->m_nKind == 0x802A) {
    element->LoadStart(1, 0, 0);
    return;
  }
  // The sink's reference belongs to this function and is released below whether or not the load
  // started.
  IHtmResourceSink* sink = element->LoadQuery() ? element->MakeLoadSink() : nullptr;
  const bool started = StartResourceLoad(sink, nullptr);
  if (sink) sink->Release();
  // Reached also when there was no sink. After a successful start the element is not called from
  // here.
  if (!started) element->LoadStart(0, 0, 0);
}

namespace {

// What travels with WM_USER+103: the file the parser waits for.
struct HtmFileRequest {
  // Shared with the side that asked for the file, so it stays alive until the last of them lets
  // go.
  std::shared_ptr<CGenSyncTmpFile> file;
};

// Needs a file that is not null. Exceptions of the CException family are thrown as pointers and
// must be deleted by whoever catches them. None may leave here, or a caller such as
// DropFileRequests would stop before its remaining files are closed.
void CloseQuietly(CFile* file) {
  try {
    file->Close();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

}  // namespace

void CHtmDocument::ForgetFileRequest(DWORD fileHandle) {
  std::lock_guard<std::mutex> hold(m_fileRequestLock);
  std::erase_if(m_fileRequests, [&](const auto& r) { return r.first == fileHandle; });
}

void CHtmDocument::DropFileRequests() {
  std::vector<std::pair<DWORD, DWORD>> pending;
  {
    std::lock_guard<std::mutex> hold(m_fileRequestLock);
    // The list is emptied under the lock but worked off outside it: closing a file wakes a waiting
    // parser, which may need the same lock at once.
    pending.swap(m_fileRequests);
  }
  // Whatever the window thread did not take yet is ours; each side frees what it took.
  for (const auto& [fileHandle, urlHandle] : pending) {
    // A null here means that OnFileRequest took this handle first and looks after the file.
    std::unique_ptr<HtmFileRequest> request(static_cast<HtmFileRequest*>(m_handles.Take(fileHandle)));
    std::unique_ptr<std::string> url(static_cast<std::string*>(m_handles.Take(urlHandle)));
    if (request && request->file) CloseQuietly(request->file.get());
  }
}

bool CHtmDocument::RequestToFile(const char* url, std::shared_ptr<CGenSyncTmpFile> file) {
  // False tells the caller not to wait. Null files end here, so OnFileRequest can close what it
  // gets without testing it.
  if (!url || !*url || !file || !m_pFrame || m_bRefuseFileRequests) return false;
  auto* request = new HtmFileRequest{std::move(file)};
  auto* address = new std::string(url);
  const DWORD fileHandle = m_handles.Put(request);
  // Handle 0 stands for failure, so the second handle is made only after the first succeeded, and
  // a nonzero urlHandle proves both.
  const DWORD urlHandle = fileHandle ? m_handles.Put(address) : 0;
  if (urlHandle) {
    // Listed before it is posted: the window thread may handle the message at once, and its
    // ForgetFileRequest must find the pair. Added afterwards, the pair would stay in the list for
    // good.
    std::lock_guard<std::mutex> hold(m_fileRequestLock);
    m_fileRequests.emplace_back(fileHandle, urlHandle);
  }
  if (urlHandle &&
      PostMessageA(m_pFrame->GetSafeHwnd(), HTM_WM_WINDOW_REQUEST, static_cast<WPARAM>(fileHandle), static_cast<LPARAM>(urlHandle)))
    return true;
  // Not asked: the parser does not wait for a file nobody fills.
  ForgetFileRequest(fileHandle);
  if (fileHandle) m_handles.Take(fileHandle);
  if (urlHandle) m_handles.Take(urlHandle);
  delete request;
  delete address;
  return false;
}

LRESULT CHtmFrameWnd::OnFileRequest(DWORD fileHandle, DWORD urlHandle) {
  m_document.ForgetFileRequest(fileHandle);
  std::unique_ptr<HtmFileRequest> request(static_cast<HtmFileRequest*>(m_document.m_handles.Take(fileHandle)));
  std::unique_ptr<std::string> url(static_cast<std::string*>(m_document.m_handles.Take(urlHandle)));
  if (!request) return 0;
  // The two functions given to the sink copy this pointer. The file therefore outlives the
  // request, which is deleted on return while the load still runs.
  std::shared_ptr<CGenSyncTmpFile> file = request->file;
  if (!url || url->empty()) {
    CloseQuietly(file.get());
    return 0;
  }
  // The file is closed at the end whatever the end is: closing releases the waiting parser.
  auto* sink = new CHtmFileSink(*url, [file] { return static_cast<CFile*>(file.get()); },
                                [file](bool, DWORD) { CloseQuietly(file.get()); });
  StartResourceLoad(sink, url->c_str());
  sink->Release();  // a load that did not start ends the sink here, closing the file
  return 0;
}

// ---- layout steps

void CHtmFrameWnd::OnLayoutNodes() {
  CHtmNode *first = nullptr, *last = nullptr;
  bool final = m_document.TakeFlushRange(first, last);
  // This comes with a reference of its own, or null; both the early return and the normal path
  // have to release it.
  CHtmPageLoader* loader = GetPageLoader();
  if (!first && !final) {
    // A step that finds nothing new (its range went with an earlier step) is not the page's
    // end, also for a page of the control's own: the end comes with the document's final flag.
    if (loader) loader->Release();
    return;
  }
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x300 it is
  // 0x400, or 1024 ms, which is past the interval.
  if (now - m_dwLastStatus >= kStatusIntervalMs && m_pControl->Host()) {
    m_dwLastStatus = now;
    m_pControl->Host()->StatusText("画面レイアウト処理中");
  }
  // The view lays the nodes out and shows what changed; the page's end finishes it.
  m_document.m_pLayout->SetPending(first, last, final);
  if (first) ++m_document.m_nBatches;
  if (final)
    FinishPage();
  else if (HasView())
    View().LayoutStep();
  // Set only after the nodes are laid out, and in the final step too, so whoever waits for it goes
  // on with the layout done.
  m_document.m_evLayout.SetEvent();
  const SIZE content = m_document.m_store.GetContentSize();
  m_nContentWidth = std::max<LONG>(m_nContentWidth, content.cx);
  // An expected length of 0 gives no percentage; such a page goes straight to 100 in its final
  // step.
  if (loader && loader->m_nExpected > 0) {
    const LONG consumed = m_document.m_nConsumed.load();
    // With 3000 of 4000 bytes consumed this is 75; 5000 of 4000 would be 125 and is cut to 100.
    // The product is formed in 64 bits, since 32 would overflow beyond some 21 million bytes.
    const LONG percent = static_cast<LONG>(std::min<int64_t>(100, int64_t(consumed) * 100 / loader->m_nExpected));
    // The figure never goes back, and an unchanged one below 100 is not reported again. In the
    // final step a lower value is passed over, because the block further down reports 100.
    if (percent == 100 || (percent > m_nPercent && !final)) {
      m_nPercent = percent;
      m_node.m_loadList.SetPercent(percent);
      m_pControl->FireProcessStatus();
    }
  }
  if (loader) loader->Release();
  if (!final) return;
  if (m_nPercent != 100) {
    m_nPercent = 100;
    m_node.m_loadList.SetPercent(100);
    m_pControl->FireProcessStatus();
  }
  m_bLayoutDone = true;
  RecalcLayout(TRUE);
  // Taken and not just read, so that OnEmptyPage or the destructor cannot end the same loader
  // again.
  if (CHtmPageLoader* l = TakePageLoader()) {
    l->Abort(1);
    l->Release();
  } else {
    // A page of the control's own has no loader whose end would tell.
    m_pControl->FinishLoading(0);
  }
  if (!m_pControl->m_bDrawInProgress) m_pControl->FinishViewChange(this);
}

void CHtmFrameWnd::OnEmptyPage() {
  ++m_nEmptyPages;
  m_pControl->FinishViewChange(this);
  if (CHtmPageLoader* l = TakePageLoader()) {
    l->Abort(1);
    l->Release();
  }
}

// ---- navigation

void CHtmFrameWnd::SetTargetName(const char* name) {
  // The first name stays: later ones are ignored. The four special words say where to go relative
  // to a frame and never become a name.
  if (!name || !m_strName.empty()) return;
  for (const char* special : {"_top", "_parent", "_self", "_blank"})
    if (std::strcmp(name, special) == 0) return;
  m_strName = name;
  if (GetViewHwnd()) SetWindowTextA(GetViewHwnd(), name);
}

// An anchor and a pending point exclude each other, so setting one clears the other. Null or an
// empty string clears both.
void CHtmFrameWnd::SetAnchor(const char* anchor) {
  m_strAnchor.clear();
  m_bPendingPoint = false;
  if (anchor && *anchor) m_strAnchor = anchor;
}

// ---- the page's background picture

void CHtmDocument::BackgroundTag(const char* url) {
  if (!url) return;
  while (*url == ' ' || *url == '\t') ++url;
  if (!*url) return;
  auto* e = new CHtmImageElement;
  e->m_nKind = kHtmKindBackgroundImage;
  e->m_pDocument = this;
  CHtmLink* link = AddLink(url, nullptr, nullptr, false);
  e->SetLink(link, this);
  // The reference from AddLink is given up once the element has been given the link.
  link->Release();
  const DWORD key = m_pFrame ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pFrame->GetSafeHwnd())) : 0;
  // The condition groups as (reload flag or m_bReloaded) ? 2 : 0, so either of the two is enough
  // for 2.
  e->StartImage(key, nullptr, (m_dwRequestFlags & ACC_RELOAD) || m_bReloaded ? 2 : 0, e, 0);
  {
    // A second BACKGROUND (a later BODY) replaces the first.
    std::lock_guard<std::mutex> hold(m_linkLock);
    std::swap(e, m_pBackground);
  }
  // After the swap this is the former background, or null for the first one. It is deleted outside
  // the lock, which is not recursive.
  delete e;
}

void CHtmDocument::DropBackground() {
  CHtmImageElement* e = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_linkLock);
    std::swap(e, m_pBackground);
  }
  delete e;
}

// Null stands both for a page without a background and for one whose picture has not arrived, so
// callers need not tell them apart.
CHtmImageData* CHtmDocument::ReadyBackground() {
  std::lock_guard<std::mutex> hold(m_linkLock);
  CHtmImageData* image = m_pBackground ? m_pBackground->GetImage() : nullptr;
  return image && image->IsReady() ? image : nullptr;
}

bool CHtmFrameWnd::TileBackground(HDC dc, HWND wnd, const RECT& area) {
  if (m_pControl && m_pControl->Settings().color.nonDocColor) return false;
  CHtmImageData* image = m_document.ReadyBackground();
  // The kept bitmap belongs to one picture. A different one, or none, discards it before the early
  // return below, so an old page's tile is not drawn for a new page.
  if (image != m_pBackTileOf) m_hBackTile.reset();
  m_pBackTileOf = image;
  CHtmPainter* painter = Painter();
  if (!image || !painter || !dc || !wnd) return false;
  RECT client{0, 0, 0, 0};
  GetClientRect(wnd, &client);
  HBITMAP kept = HtmDrawTiled(image, dc, client, painter->ScrollX(), painter->ToDevice(painter->m_scroll.y), area,
                             m_hBackTile.get());
  // A null result leaves the bitmap held so far in place; the function still returns true.
  if (kept) m_hBackTile.reset(kept);
  return true;
}

void CHtmFrameWnd::ApplyFontSettings() {
  if (!m_pControl) return;
  const HtmFontSettings& f = m_pControl->Settings().font;
  // The three face names are temporary strings that end with this statement, so their pointers
  // must not be kept beyond the call.
  m_document.m_store.SetBaseFont(f.size, HtmFontSettings::Face(f.oubun).c_str(), HtmFontSettings::Face(f.wabun).c_str(),
                                 HtmFontSettings::Face(f.fixed).c_str());
}

void CHtmFrameWnd::SetPendingPoint(LONG x, LONG y) {
  m_strAnchor.clear();
  m_bPendingPoint = true;
  // Negative positions become 0: (-20, 300) is stored as (0, 300).
  m_ptPending = {std::max<LONG>(0, x), std::max<LONG>(0, y)};
}

void CHtmFrameWnd::ResetContent(const char* address) {
  DissolveFrameset();
  GENFreeString(&m_node.m_pszFramesetUnload);
  m_document.m_bImmediate = 0;  // a page stream of the control's own sets it again
  // A child frame loses only bit 0x4 and keeps the rest, so 0x7 becomes 0x3; the top frame starts
  // from nothing.
  if (IsTop())
    m_dwState = 0;
  else
    m_dwState &= ~0x4u;
  m_bFullWindowPlugin = 0;  // the next page starts the plug-in that fills it again
  // The current control goes with the page.
  if (HasView()) View().SetFocusedFormControl(nullptr, nullptr);
  // A parser waiting for a script file would hold up its stop: the files are closed first.
  m_document.m_bRefuseFileRequests = true;
  m_document.DropFileRequests();
  // The stream was made with a pointer to the document, so it is stopped and gone before the
  // document is cleaned.
  if (m_pPageStream) {
    m_pPageStream->Close(2);
    m_pPageStream.reset();
  }
  m_document.Cleanup(address);
  // The engine forgot the frame with its page; the frame itself stays. Once scripts ran in the
  // control, a page is prepared as it starts, so that the other frames' scripts reach it (a
  // frame made after the others were prepared would stay unknown).
  CHtmFrameWnd* top = m_pControl ? m_pControl->GetTopFrame() : nullptr;
  if (m_document.ScriptingPrepared())
    m_document.EnterScriptFrame();
  else if (top && top != this && top->m_document.ScriptingPrepared())
    m_document.PrepareScripting();
  // Requests are let in again only now, when those of the last page are gone and the document is
  // clean.
  m_document.m_bRefuseFileRequests = false;
  // Left in place, the last page's frameset would swallow this page's content.
  m_document.ClearFrameset();
  CHtmBlockStore& store = m_document.m_store;
  HtmBlockEntry root{};
  // If the store does not open, the page gets no root block, but the redraw and the counters below
  // are still done.
  const bool opened = store.Open();
  if (opened) ApplyFontSettings();
  if (opened && store.CreateRootBlock() != kHtmNone && store.ReadBlockEntry(store.Root(), &root)) {
    // The frame's own margins (MARGINWIDTH, MARGINHEIGHT of its FRAME) replace the page's.
    HtmRect margins = root.margins;
    // A margin of 10 pixels gives 10 * 2540 / 96 = 264. Zero or less leaves the root block's own
    // margin as it is.
    if (m_nMarginWidth > 0) margins.left = margins.right = static_cast<int32_t>(int64_t(m_nMarginWidth) * 2540 / 96);
    if (m_nMarginHeight > 0) margins.top = margins.bottom = static_cast<int32_t>(int64_t(m_nMarginHeight) * 2540 / 96);
    store.UpdateBlockRect(store.Root(), {0, 0, static_cast<int32_t>(GetPageWidth()), kHtmNone}, margins);
    store.SelectBlock(store.Root());
  }
  if (GetViewHwnd()) {
    // UpdateWindow paints at once instead of with a later message, so the old page leaves the
    // screen before the new one has any content.
    InvalidateRect(GetViewHwnd(), nullptr, TRUE);
    UpdateWindow(GetViewHwnd());
  }
  // OnLayoutNodes lets the width and the percentage only grow, so both must start from 0 for each
  // page.
  m_nContentWidth = 0;
  m_nPercent = 0;
  m_bLayoutDone = false;
}

CHtmPageStream* CHtmFrameWnd::LoadFrameSet(const char* contentType) {
  m_node.NotifyTree(2);
  ResetContent(m_document.m_strAddress.c_str());
  m_pPageStream = std::make_unique<CHtmPageStream>(&m_document);
  m_pPageStream->Open(contentType);
  // m_bPageStarted makes FinishLoading hold back DrawFinish until the view change has been
  // announced.
  m_pControl->m_bPageStarted = m_pControl->m_bDrawStarted = true;
  // The frame keeps ownership; the pointer is good until the next ResetContent.
  return m_pPageStream.get();
}

int CHtmFrameWnd::Navigate(const HtmNavigation& nav) {
  // The new id is taken even when the address is empty and nothing is loaded.
  if (nav.newFrameId) m_node.m_nFrameId = nav.newFrameId;
  if (nav.url.empty()) return 0;
  m_strURL = nav.url;
  m_strLocation = nav.location;
  const std::string address = !IsBlank(nav.location) ? nav.location : nav.url;
  // A request for another frame is passed to it with newFrameId cleared, so that frame keeps its
  // own id. There the ids agree and this test is false, which ends the passing on. An id that is
  // not found leaves the navigation here.
  if (nav.frameId && nav.frameId != m_node.m_nFrameId) {
    CHtmFrameNode* found = m_node.FindById(nav.frameId);
    if (found && found != &m_node) {
      HtmNavigation inner = nav;
      inner.newFrameId = 0;
      return found->m_pWnd->Navigate(inner);
    }
  }
  m_document.ReleaseContent();
  m_dwFlags = nav.flags;
  m_node.NotifyTree(2);
  if (CMarkRecordList* records = m_pControl->GetFrameRecords()) {
    if (IsTop()) {
      // The top frame keeps the records only when the same address is reloaded; any other page has
      // other frames. A child frame drops just the records below its own.
      if (!((nav.flags & ACC_RELOAD) && address == m_document.m_strAddress)) m_pControl->SetFrameRecords(nullptr);
    } else if (CMarkRecord* mine = HtmFindFrameRecord(records, m_node.m_nFrameId)) {
      delete mine->m_pFrames;
      mine->m_pFrames = nullptr;
    }
  }
  if (nav.history) {
    // With an access object the load in progress is cancelled, and the title comes from the
    // history record instead of from a page.
    if (nav.access) {
      CancelLoading(nav.access);
      if (nav.history->m_pszText) {
        std::lock_guard<std::mutex> page(m_pControl->m_pageLock);
        m_pControl->m_strPageTitle = nav.history->m_pszText;
        if (IsTop()) m_pControl->m_strPageURL = address;
      }
      m_pControl->FinishViewChange(this);
    }
    // The frames are rebuilt from the record by the full frame windows.
    ResetContent(address.c_str());
    return 1;
  }
  // Asked for again, because the records may have been deleted above.
  if (CMarkRecordList* records = m_pControl->GetFrameRecords())
    if (CMarkRecord* mine = HtmFindFrameRecord(records, m_node.m_nFrameId)) {
      GENFreeString(&mine->m_pszText[0]);
      // The record owns copies of both strings, so the old ones are freed first. An empty post is
      // stored as null, not as an empty string.
      mine->m_pszText[0] = GENAllocStrcpy(nav.url.c_str());
      GENFreeString(&mine->m_pszText[1]);
      mine->m_pszText[1] = nav.post.empty() ? nullptr : GENAllocStrcpy(nav.post.c_str());
      mine->m_nHead[0] = static_cast<LONG>(nav.flags);
    }
  if (!nav.target.empty()) SetTargetName(nav.target.c_str());
  ResetContent(address.c_str());
  if (IsTop()) ImageHandles().Reset();
  // 11 is the length of the prefix, which is matched in any case: "JavaScript:1+1" evaluates
  // "1+1". A result becomes the content of the page; an empty one leaves the page as it was reset.
  if (strncasecmp(nav.url.c_str(), "javascript:", 11) == 0) {
    const std::string result = m_document.EvalScriptText(nav.url.c_str() + 11);
    if (!result.empty()) {
      // The script may itself have opened a stream that is still running. Its result then goes
      // into that one instead of starting the page over.
      if (!m_pPageStream || m_pPageStream->HasEnded()) LoadFrameSet("text/html");
      m_pPageStream->Write(result.c_str(), -1);
      m_pPageStream->SetEOF();
    }
  }
  // Counted before the page load joins the list, or the test for a first load below could never
  // find 0.
  const int before = m_node.CountLoadsRecursive();
  const HtmPageRequest r{nav.url,    nav.flags,    nav.post, static_cast<LONG>(nav.post.size()), nav.target,
                         nav.access, nav.location, nav.posX, nav.posY,                           nav.anchor};
  CHtmPageLoader* loader = m_node.m_loadList.StartPageLoad(r, &m_document);
  if (loader) {
    // The frame takes over the reference that StartPageLoad returned.
    SetPageLoader(loader);
    m_pControl->m_bDrawStarted = true;
  }
  if (!nav.access && loader && before == 0) m_pControl->FireExecContainerCmd(1000, 0, 0);
  m_document.m_bUnreloadable = nav.post.empty() ? 0 : 1;
  // A restored page goes back to where the user left it; its position wins over an anchor.
  if (nav.posX > 0 || nav.posY > 0)
    SetPendingPoint(nav.posX, nav.posY);
  else
    SetAnchor(nav.anchor.c_str());
  return loader ? 1 : 0;
}

// ---- control

CRURUrizareCtrl::CRURUrizareCtrl(IHtmControlEvents* host) : m_pHost(host) {}

CRURUrizareCtrl::~CRURUrizareCtrl() {
  if (m_pTop) m_pTop->m_node.NotifyTree(3);
  // The frames go by hand and not with the members, since their destructors still use this
  // control's window list.
  m_pTop.reset();
  SetFrameRecords(nullptr);
}

bool CRURUrizareCtrl::Create(HWND parent, const RECT& rect) {
  m_pTop = std::make_unique<CHtmFrameWnd>(this, nullptr);
  return CreateControlWindow(parent, rect);
}

// Takes ownership of the list. Setting the same list again does not delete it.
void CRURUrizareCtrl::SetFrameRecords(CMarkRecordList* records) {
  if (m_pFrameRecords != records) delete m_pFrameRecords;
  m_pFrameRecords = records;
}

BOOL CRURUrizareCtrl::DrawData(const HtmNavigation& in) {
  if (!m_pTop) return FALSE;
  // A navigation lets automatic refreshes act again after a stop.
  HtmRefreshWord() &= ~4u;
  if (m_bFirstCall) {
    m_bFirstCall = false;
    // Runs once per control. Without an earlier HtmJavaScriptInit, scripting stays on only if the
    // program's file name matches; "/opt/bin/App" is compared as "app". If the name cannot be
    // read, scripting goes off.
    if (!g_scriptInit.load()) {
      char path[1024] = {0};
      const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path - 1);
      std::string base = n ? std::string(path, n) : "";
      const size_t slash = base.find_last_of("/\\");
      if (slash != std::string::npos) base.erase(0, slash + 1);
      std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      if (base != "lookwell") g_scripting = 0;
    }
  }
  {
    std::lock_guard<std::mutex> page(m_pageLock);
    m_strFirstURL.clear();
  }
  {
    // Cleared before the navigation starts, so events of the last page do not count for this one.
    // DrawFinish can then fire once more.
    std::lock_guard<std::recursive_mutex> hold(m_eventLock);
    m_bViewChanged = m_bLoadingFinished = m_bDrawFinishFired = m_bPageStarted = m_bDrawStarted = false;
    m_bDrawInProgress = false;
  }
  HtmNavigation nav = in;
  CHtmFrameNode& top = m_pTop->m_node;
  // -1 means the top frame, whatever target is named. Otherwise a name is looked up only when
  // there is no id, and an unknown name or id ends as 0, which Navigate takes as the top frame
  // itself.
  if (nav.frameId == -1) {
    nav.frameId = top.m_nFrameId;
    nav.target.clear();
  } else if (nav.frameId == 0 && !nav.target.empty()) {
    CHtmFrameNode* f = top.FindByName(nav.target.c_str());
    nav.frameId = f ? f->m_nFrameId : 0;
  } else if (nav.frameId && !top.FindById(nav.frameId)) {
    nav.frameId = 0;
  }
  // FinishViewChange waits for this frame; with 0 it waits for the top frame.
  m_nTargetFrameId = nav.frameId;
  // A reload fetches the page anew instead of going back to a record.
  if (nav.flags & ACC_RELOAD) nav.history = nullptr;
  if (nav.history) {
    if (m_pFrameRecords && HtmSameFrameStructure(m_pFrameRecords, nav.history)) {
      if (nav.access) {
        CancelLoading(nav.access);
        FinishViewChange(m_pTop.get());
      }
    }
    // Frames are rebuilt from records by the full frame windows; nothing starts here.
    FinishLoading(0);
    return TRUE;
  }
  nav.newFrameId = 0;
  return m_pTop->Navigate(nav) ? TRUE : FALSE;
}

// Returns how many loads still run, and 0 when none do. DrawFinish needs both this end and the
// view change; whichever of this method and FinishViewChange comes second fires it, and
// m_bDrawFinishFired keeps it to once.
int CRURUrizareCtrl::FinishLoading(LONG code) {
  if (!m_pTop) return 0;
  const int count = m_pTop->m_node.CountLoadsRecursive();
  if (count) return count;
  if (!HtmModule().synchronous) m_pTop->PlaceArrivedImages();
  {
    std::lock_guard<std::recursive_mutex> hold(m_eventLock);
    m_bLoadingFinished = true;
    if (m_bDrawFinishFired || !m_bDrawStarted) return 0;
    // A page that never started shows no view change: its end is announced now.
    if (m_bPageStarted && !m_bViewChanged) return 0;
    m_bDrawFinishFired = true;
    m_bDrawInProgress = false;
    // The host is called with the lock held. The lock is recursive, so the host may call back into
    // the control on the same thread, for instance to start another load.
    if (m_pHost) m_pHost->DrawFinish(code);
  }
  m_bCollecting = false;
  ResumeDrawRequest(true);
  return 0;
}

void CRURUrizareCtrl::FinishViewChange(CHtmFrameWnd* wnd) {
  HtmRefreshWord() &= ~2u;
  {
    std::lock_guard<std::mutex> page(m_pageLock);
    if (m_strPageTitle.empty()) m_strPageTitle = m_strPageURL;
  }
  // With target 7 only frame 7 passes, and the top frame returns unless that is its id. With
  // target 0 the top frame passes, and a child with id 3 returns.
  if ((m_nTargetFrameId || !wnd->IsTop()) && wnd->m_node.m_nFrameId != m_nTargetFrameId) return;
  {
    std::lock_guard<std::recursive_mutex> hold(m_eventLock);
    // The host hears of one view change per navigation; later ones stop here.
    if (m_bViewChanged) return;
    m_bViewChanged = true;
    if (m_pHost) m_pHost->ViewChanged();
    if (!m_bLoadingFinished || m_bDrawFinishFired) return;
    m_bDrawFinishFired = true;
    m_bDrawInProgress = false;
    if (m_pHost) m_pHost->DrawFinish(0);
  }
  m_bCollecting = false;
  ResumeDrawRequest(true);
}

void CRURUrizareCtrl::FireProcessStatus() {
  if (!m_pTop) return;
  LONG sums[6] = {0, 0, 0, 0, 0, 0};
  m_pTop->m_node.SumTotals(sums);
  if (m_pHost) m_pHost->ProcessStatus(sums[0], sums[1], sums[2], sums[3], sums[4], sums[5]);
}

LONG CRURUrizareCtrl::FireExecContainerCmd(LONG command, LONG arg1, LONG arg2) {
  // Stays 0 without a host, or when the host writes no answer.
  LONG answer = 0;
  if (command == 1000) {
    std::lock_guard<std::recursive_mutex> hold(m_eventLock);
    // A new run of loads has begun, so DrawFinish has to wait for another FinishLoading.
    m_bLoadingFinished = false;
  }
  if (m_pHost) m_pHost->ExecContainerCmd(command, arg1, arg2, &answer);
  return answer;
}

void CRURUrizareCtrl::FireDrawRefuse(CAccessObject* access) {
  // The host gets the address as a plain number; no reference is added for it.
  if (m_pHost) m_pHost->DrawRefuse(reinterpret_cast<INT_PTR>(access));
}

void CRURUrizareCtrl::RefreshVisited(const char* url) {
  if (!m_pTop || !url) return;
  std::vector<CHtmFrameNode*> order{&m_pTop->m_node};
  // The list grows while it is walked, so it is read by index: push_back may move the elements and
  // would break an iterator. Parents come before their children.
  for (size_t i = 0; i < order.size(); ++i)
    for (auto it = order[i]->m_children.rbegin(); it != order[i]->m_children.rend(); ++it) order.push_back(*it);
  for (CHtmFrameNode* f : order) {
    bool changed = false;
    for (CHtmLink* l : f->GetDocument()->m_anchorLinks) {
      const char* full = l->GetFullURL();
      // The full addresses must match exactly, including case. A link whose low four bits are
      // already 1 is left alone and causes no redraw.
      if (full && std::strcmp(full, url) == 0 && (l->m_dwState & 0xF) != 1) {
        l->MarkUnknown();
        changed = true;
      }
    }
    // One redraw per frame, however many of its links changed.
    if (changed && f->m_pWnd) InvalidateRect(f->m_pWnd->GetSafeHwnd(), nullptr, TRUE);
  }
}
