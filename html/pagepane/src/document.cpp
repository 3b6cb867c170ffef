// The frame's document: the node queue that hands parsed nodes to the window thread in
// batches, the link tables, the posted window-thread requests and the clean-up for a new page.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pagekit/genfunc.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmform.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmobject.h"
#include "user/queuequery.h"
#include "user/user.h"
#include "win32/thread.h"

namespace {

// Counted in bytes read from the parser's input, not in nodes.
constexpr LONG kFlushInterval = 2048;
constexpr DWORD kLayoutWaitMs = 50;
std::atomic<LONG> g_lostRequests{0};

// Text nodes count as a break when any of bits 16 to 19 of their packed word is set.
bool IsBreakPoint(CHtmNode* node) {
  if (node->m_nKind == HTM_KIND_BREAK) return true;
  return node->m_nKind == HTM_KIND_TEXT && (node->GetPackedWord() & 0xF0000u) != 0;
}

}  // namespace

LONG HtmLostRequests() { return g_lostRequests.load(); }

// The event starts signalled and is reset by hand, so the first flush of a document doesn't wait
// for a layout that hasn't begun.
CHtmDocument::CHtmDocument(CHtmFrameWnd* frame) : m_pFrame(frame), m_pLayout(std::make_unique<CHtmLayout>(m_store)), m_evLayout(TRUE, TRUE) {}

CHtmDocument::~CHtmDocument() {
  DropBackground();
  FreeForms();
  FreeNodes();
  // Each list holds a reference of its own, which AddLink takes for the anchors; this gives it
  // back.
  for (CHtmLink* l : m_anchorLinks) l->Release();
  for (CHtmLink* l : m_imageLinks) l->Release();
}

// ---- node queue

void CHtmDocument::AppendNode(CHtmNode* node) {
  if (!node) return;
  // Without a parser or an input the position is 0.
  const LONG position = m_pParser && m_pParser->m_pInput ? m_pParser->m_pInput->GetNumReadBytes() : 0;
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    // There is one chain of nodes. The queue and the flush range are pairs of pointers into that
    // chain, so they own nothing and the nodes are deleted through m_pFirstNode alone.
    node->m_pNext = nullptr;
    if (m_pLastNode)
      m_pLastNode->m_pNext = node;
    else
      m_pFirstNode = node;
    m_pLastNode = node;
  }
  // Called after the lock is released, because QueueNode takes the same mutex and std::mutex can't
  // be locked twice by one thread.
  QueueNode(node, position);
}

// A null node stands for the end of the data. It flushes whatever the distance, and a second one
// is ignored once m_bFinal is set.
void CHtmDocument::QueueNode(CHtmNode* node, LONG position) {
  CHtmNode *first = nullptr, *last = nullptr;
  bool flush = false, final = false;
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    if (m_bFinal && !node) return;
    m_nCurrentPos = position;
    if (node) {
      if (!m_pQueueFirst) m_pQueueFirst = node;
      m_pQueueLast = node;
      HWND wnd = m_pFrame ? m_pFrame->GetSafeHwnd() : nullptr;
      // Normally a batch needs more than 2048 bytes since the last flush, a break to end on and no
      // private or script message waiting. With m_nFlushPos at 1000, position 3048 isn't enough
      // and 3049 is. Immediate and undisplayed documents flush at each node.
      if (m_bImmediate || m_bUndisplayed ||
          (position - m_nFlushPos > kFlushInterval && IsBreakPoint(node) &&
           !pel::user::HasPostedMessage(wnd, HTM_WM_PRIVATE, HTM_WM_SCRIPT))) {
        flush = true;
        first = m_pQueueFirst;
        last = m_pQueueLast;
        m_pQueueFirst = m_pQueueLast = nullptr;
        m_nFlushPos = position;
      }
    } else {
      flush = final = true;
      // The rest of the queue is handed over for end reason 1. For other reasons it is forgotten
      // here, while the nodes stay in the chain until FreeNodes.
      if (GetEndReason() == 1) {
        first = m_pQueueFirst;
        last = m_pQueueLast;
      }
      m_pQueueFirst = m_pQueueLast = nullptr;
      m_nFlushPos = position;
    }
  }
  if (flush) FlushQueue(first, last, final);
}

// Publishes a batch for the window thread and then paces the caller. It must be called without
// m_queueLock, which it takes itself.
void CHtmDocument::FlushQueue(CHtmNode* first, CHtmNode* last, bool final) {
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    if (m_bFinal) return;
    m_nConsumed = m_nFlushPos;
    if (final) {
      m_bFinal = true;
      // For another end reason the untaken range, the file requests and the handles are dropped,
      // and no layout message is posted.
      if (GetEndReason() != 1) {
        m_pRangeFirst = m_pRangeLast = nullptr;
        DropFileRequests();
        m_handles.Reset();
        return;
      }
    }
    if (first) {
      // A range not yet taken is lengthened instead of replaced. If nodes 1 to 5 still wait and 6
      // to 9 arrive, the range becomes 1 to 9, which holds because batches follow each other in
      // the chain.
      if (!m_pRangeFirst) m_pRangeFirst = first;
      m_pRangeLast = last;
    }
  }
  // The range has been recorded by now, so it can still be taken for an undisplayed document; just
  // the wait and the message are left out.
  if (m_bUndisplayed || !m_pFrame) return;
  // Waits up to 50 ms for the layout signal. If it doesn't come, this thread drops below normal
  // priority to leave time for the window thread, and returns to normal at the next flush that
  // finds the signal.
  const bool came = WaitForSingleObject(m_evLayout, kLayoutWaitMs) == WAIT_OBJECT_0;
  SetThreadPriority(GetCurrentThread(), came ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_BELOW_NORMAL);
  // Reset before the message is posted; the other way round, a quick layout could set the event
  // first and have its signal wiped out.
  m_evLayout.ResetEvent();
  // Posted for an empty final batch as well, since that is how the window thread gets to see
  // m_bFinal.
  PostMessageA(m_pFrame->GetSafeHwnd(), HTM_WM_LAYOUT, 0, 0);
}

void CHtmDocument::FlushToLastBreak() {
  CHtmNode *first = nullptr, *last = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    if (m_bFinal || !m_pQueueFirst) return;
    CHtmNode* brk = nullptr;
    for (CHtmNode* n = m_pQueueFirst; n; n = n->m_pNext) {
      if (n->m_nKind == HTM_KIND_BREAK) brk = n;
      // The walk must stop at the queue's last node: AppendNode links a node into the chain before
      // QueueNode puts it in the queue, so the chain can run further.
      if (n == m_pQueueLast) break;
    }
    HWND wnd = m_pFrame ? m_pFrame->GetSafeHwnd() : nullptr;
    // With a layout message already waiting, or no break in the queue, the nodes simply stay
    // queued for a later flush.
    if (!brk || !wnd || pel::user::HasPostedMessage(wnd, HTM_WM_LAYOUT, HTM_WM_LAYOUT)) return;
    first = m_pQueueFirst;
    last = brk;
    if (brk == m_pQueueLast) {
      m_pQueueFirst = m_pQueueLast = nullptr;
    } else {
      // The nodes after the break remain queued: from text, break, text the first two go out and
      // the last becomes the new queue front.
      m_pQueueFirst = brk->m_pNext;
    }
    m_nFlushPos = m_nCurrentPos;
  }
  FlushQueue(first, last, false);
}

// Empties the range as it reads it, so a batch is handed out once. True means that no further
// batch will come; the range can be empty even then.
bool CHtmDocument::TakeFlushRange(CHtmNode*& first, CHtmNode*& last) {
  std::lock_guard<std::mutex> hold(m_queueLock);
  first = m_pRangeFirst;
  last = m_pRangeLast;
  m_pRangeFirst = m_pRangeLast = nullptr;
  return m_bFinal;
}

CHtmNode* CHtmDocument::FirstNode() {
  std::lock_guard<std::mutex> hold(m_queueLock);
  return m_pFirstNode;
}

void CHtmDocument::SetTitle(char* title) {
  CHtmDocContext::SetTitle(title);
  CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr;
  // Just the top frame's title becomes the control's page title; the title of an inner frame stays
  // with its document.
  if (!control || !m_pFrame->IsTop() || !GetTitle()) return;
  std::lock_guard<std::mutex> page(control->m_pageLock);
  control->m_strPageTitle = GetTitle();
}

void CHtmDocument::OnEndOfData(int) {
  const LONG position = m_pParser && m_pParser->m_pInput ? m_pParser->m_pInput->GetNumReadBytes() : m_nCurrentPos;
  QueueNode(nullptr, position);
}

// Resets pointers and counters without deleting nodes. Clearing m_bFinal is what lets QueueNode
// and FlushQueue work for the next page.
void CHtmDocument::ResetQueue() {
  std::lock_guard<std::mutex> hold(m_queueLock);
  m_pQueueFirst = m_pQueueLast = m_pRangeFirst = m_pRangeLast = nullptr;
  m_bFinal = false;
  m_nFlushPos = m_nCurrentPos = 0;
  m_nConsumed = 0;
}

void CHtmDocument::FreeNodes() {
  CHtmNode* n;
  {
    std::lock_guard<std::mutex> hold(m_queueLock);
    n = m_pFirstNode;
    // The chain is detached under the lock and deleted outside it, so FirstNode already answers
    // null while the nodes are being destroyed.
    m_pFirstNode = m_pLastNode = nullptr;
  }
  while (n) {
    CHtmNode* next = n->m_pNext;
    delete n;
    n = next;
  }
}

// ---- scripts (the engine comes later: the stand-in answers)

bool CHtmDocument::EvalScript(const char* expression, std::string& out) {
  // A function set in HtmStandIns takes precedence over the script host. With scripting off,
  // neither is asked and out is left unchanged.
  if (HtmScriptingOn() && !HtmStandIns::EvalScript()) return HtmScriptEval(this, expression, &out);
  if (!HtmScriptingOn() || !HtmStandIns::EvalScript()) return false;
  out = HtmStandIns::EvalScript()(expression ? expression : "");
  return true;
}

std::string CHtmDocument::EvalScriptText(const char* text) {
  std::string out;
  EvalScript(text, out);
  return out;
}

bool CHtmDocument::ScriptFrame(CHtmScriptHost** host, LONG* windowId, LONG* frameId) {
  CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr;
  // The three results are written just when true is returned.
  if (!control || !HtmScriptingOn()) return false;
  *host = &control->m_scriptHost;
  *windowId = (*host)->OwnWindowId();
  *frameId = m_pFrame->IsTop() || !m_pFrame->m_node.m_nFrameId ? *windowId : m_pFrame->m_node.m_nFrameId;
  return true;
}

void CHtmDocument::PrepareScripting() {
  CHtmScriptHost* host = nullptr;
  LONG w = 0, f = 0;
  // The order of the two tests matters: the flag is set after ScriptFrame succeeds, so a call made
  // while scripting is off doesn't use up the one preparation.
  if (!ScriptFrame(&host, &w, &f) || m_bScriptingPrepared.exchange(true)) return;
  // The other frames' documents are prepared on the window thread, so that a script here can
  // reach their objects from its next run on.
  PostCode(21, reinterpret_cast<LPARAM>(this));
  host->EntryMimeTypes(this);
  EnterScriptFrame();
  CHtmForm* first = nullptr;
  {
    // The lock covers reading the pointer and is released before the forms register themselves.
    std::lock_guard<std::recursive_mutex> hold(m_formLock);
    first = m_pFirstForm;
  }
  if (first) first->RegisterScriptObjects();
  LONG links = 0;
  std::vector<HtmScriptImage> images;
  {
    // The flag is set: an image added from here on registers itself.
    std::lock_guard<std::mutex> hold(m_linkLock);
    links = static_cast<LONG>(m_anchorLinks.size());
    images.resize(m_imageLinks.size());
    // There may be fewer names than images; those without one keep an empty name.
    for (size_t i = 0; i < images.size() && i < m_imageNames.size(); ++i) images[i].name = m_imageNames[i];
  }
  host->EntryLinkAreas(w, f, links, this);
  if (!images.empty()) host->EntryImages(w, f, images, this);
}

void CHtmDocument::EnterScriptFrame() {
  CHtmScriptHost* host = nullptr;
  LONG w = 0, f = 0;
  CHtmFrameWnd* parent = m_pFrame ? m_pFrame->m_pParentFrame : nullptr;
  // Does nothing for a frame without a parent or before the preparation. PrepareScripting sets the
  // flag before it calls this.
  if (!parent || !m_bScriptingPrepared.load() || !ScriptFrame(&host, &w, &f)) return;
  // window.frames and parent find the frame by its place among its parent's children.
  const auto& siblings = parent->m_node.m_children;
  const LONG index = static_cast<LONG>(std::find(siblings.begin(), siblings.end(), &m_pFrame->m_node) - siblings.begin());
  const LONG parentId = parent->IsTop() || !parent->m_node.m_nFrameId ? w : parent->m_node.m_nFrameId;
  host->EntryFrame(w, f, index, m_pFrame->m_strName.c_str(), parentId, this);
}

void CHtmDocument::RegisterScriptImage(LONG index, const char* name) {
  if (index < 0) return;
  {
    std::lock_guard<std::mutex> hold(m_linkLock);
    // Indexes may arrive in any order; skipped places get empty names until their own image is
    // registered.
    if (m_imageNames.size() <= static_cast<size_t>(index)) m_imageNames.resize(static_cast<size_t>(index) + 1);
    m_imageNames[static_cast<size_t>(index)] = name ? name : "";
  }
  // Before the preparation the image goes with the others; after it, on its own.
  CHtmScriptHost* host = nullptr;
  LONG w = 0, f = 0;
  // The name is stored before the flag is read, while PrepareScripting sets the flag before it
  // copies the names. Thus an image added at that moment is caught by at least one of the two.
  if (m_bScriptingPrepared.load() && ScriptFrame(&host, &w, &f)) host->EntryImage(w, f, index, -1, name ? name : "", this);
}

void CHtmDocument::ReleaseScripts() {
  // Whether scripts are on now or not: a timer of this page must not outlive it.
  if (CRURUrizareCtrl* control = m_pFrame ? m_pFrame->m_pControl : nullptr) control->m_scriptHost.ReleaseFrame(this);
}

// ---- links

CHtmLink* CHtmDocument::MakeLink(const char* url) { return AddLink(url, nullptr, nullptr, false); }

CHtmLink* CHtmDocument::AddLink(const char* url, const char* target, const char* name, bool reg) {
  (void)name;
  auto* link = new CHtmLink(url, this);
  link->MarkUnknown();  // the access manager is asked when the link is first shown
  link->m_strTarget = target && *target ? target : GetBaseTarget();
  if (reg) {
    // The list's own reference, apart from the one that the caller works with; Cleanup or the
    // destructor releases it.
    link->AddRef();
    std::lock_guard<std::mutex> hold(m_linkLock);
    // The low four bits are kept and the link's place in the list goes above them, so the third
    // link, at index 2, gets 0x20. Size and insertion share one lock, which keeps the number equal
    // to the place.
    link->m_dwState = (link->m_dwState & 0xF) | (static_cast<DWORD>(m_anchorLinks.size()) << 4);
    m_anchorLinks.push_back(link);
  }
  return link;
}

CHtmLink* CHtmDocument::CreateLink(const char* url, const char* target) {
  auto* link = new CHtmLink(url, this);
  link->MarkUnknown();
  // Unlike AddLink, this goes through SetTarget and leaves the target empty if it is refused. The
  // link isn't entered in m_anchorLinks.
  if (!link->SetTarget(target && *target ? target : GetBaseTarget().c_str())) link->m_strTarget.clear();
  return link;
}

// ---- client-side image maps

void CHtmDocument::StartMap(const std::string& name) {
  std::lock_guard<std::mutex> hold(m_mapLock);
  // A map name used twice continues the first map, so its areas add up.
  std::unique_ptr<CHtmImageMap>& slot = m_maps[name];
  if (!slot) slot = std::make_unique<CHtmImageMap>(name);
  m_pCurrentMap = slot.get();
}

void CHtmDocument::EndMap() {
  std::lock_guard<std::mutex> hold(m_mapLock);
  m_pCurrentMap = nullptr;
}

int CHtmDocument::AddArea(CHtmParser* parser, const char* attributes) {
  std::lock_guard<std::mutex> hold(m_mapLock);
  if (!m_pCurrentMap) return 0;
  return m_pCurrentMap->AddArea(attributes, [&](const char* href, const char* target) -> CHtmLink* {
    std::vector<char> clean(href, href + std::strlen(href) + 1);
    if (parser) parser->CleanValueText(clean.data(), CHtmParser::VALUE_SKIP_LEADING | CHtmParser::VALUE_DROP_LINE_ENDS);
    if (!clean[0]) return nullptr;
    // AddLink takes m_linkLock while m_mapLock is held. Code that needs both must take them in
    // this order, or two threads can block each other.
    return AddLink(clean.data(), target, nullptr, true);
  });
}

CHtmLink* CHtmDocument::MapLinkAt(const std::string& name, POINT p) {
  std::lock_guard<std::mutex> hold(m_mapLock);
  auto it = m_maps.find(name);
  return it == m_maps.end() ? nullptr : it->second->FindLink(p);
}

void CHtmDocument::Deferred(const char* handler, const char* attributes, const char*) {
  // The tag's own parser: inside a table cell that is the cell's nested one, whose nodes go
  // into the cell.
  CHtmParser* running = CHtmParser::Running();
  CHtmParser* parser = running && running->m_pDoc == this ? running : m_pParser;
  if (handler && std::strcmp(handler, "anchor") == 0 && parser) AnchorTag(parser, attributes);
  if (handler && std::strcmp(handler, "image") == 0 && parser) ImageTag(parser, attributes);
  if (handler && std::strcmp(handler, "background") == 0) BackgroundTag(attributes);
  // The tests aren't alternatives: FormTag is offered each named handler, including those already
  // dealt with above.
  if (handler && parser) parser->FormTag(handler, attributes);
  // The window thread builds the frames once the outermost frameset is read.
  if (handler && std::strcmp(handler, "frames ready") == 0) PostCode(4, 0);
  if (handler && std::strcmp(handler, "embed") == 0 && parser) HtmEmbedTag(this, parser, attributes);
}

void CHtmDocument::AnchorTag(CHtmParser* parser, const char* attributes) {
  std::string text = attributes ? attributes : "";
  std::string name, href, target, mailForm, click, over, out;
  bool post = false, hasHref = false;
  char* cursor = text.data();
  // The last attribute is still processed when the parse reports that nothing more follows; the
  // loop ends after it. A repeated attribute overrides the earlier one, except where its value is
  // ignored.
  for (int more = 1; more;) {
    char *attr = nullptr, *value = nullptr;
    more = HtmParseAttribute(cursor, attr, value);
    if (!attr) break;
    const DWORD code = GENConvAttr(attr);
    std::string v = value ? value : "";
    if (code == HTM_ATTR_NAME || strcasecmp(attr, "name") == 0) {
      // One leading # is dropped, so "#top" and "top" name the same anchor. A lone "#" leaves no
      // name and changes nothing.
      if (!v.empty() && v[0] == '#') v.erase(0, 1);
      if (!v.empty()) name = v;
    } else if (strcasecmp(attr, "href") == 0) {
      hasHref = true;
      std::vector<char> clean(v.begin(), v.end());
      clean.push_back(0);
      parser->CleanValueText(clean.data(), CHtmParser::VALUE_SKIP_LEADING | CHtmParser::VALUE_DROP_LINE_ENDS);
      href = clean.data();
    } else if (strcasecmp(attr, "method") == 0) {
      post = strcasecmp(v.c_str(), "post") == 0;
    } else if (strcasecmp(attr, "plmailform") == 0) {
      mailForm = v;
    } else if (strcasecmp(attr, "target") == 0) {
      // A target of blanks is ignored, which lets the page's base target apply.
      if (v.find_first_not_of(" \t\r\n") != std::string::npos) target = v;
    } else if (strcasecmp(attr, "onclick") == 0) {
      click = v;
    } else if (strcasecmp(attr, "onmouseover") == 0) {
      over = v;
    } else if (strcasecmp(attr, "onmouseout") == 0) {
      out = v;
    }
  }
  if (!name.empty()) {
    parser->AddNode(new CHtmNamedAnchor(name.c_str()), 0);
    ++m_nAnchors;
  }
  // The presence of href decides, not its content, so an empty href still makes a link.
  if (!hasHref) return;
  CHtmLink* link = nullptr;
  if (strncasecmp(href.c_str(), "mailto:", 7) != 0) {
    link = AddLink(href.c_str(), target.c_str(), name.c_str(), true);
  } else {
    std::vector<char> mail(href.begin(), href.end());
    mail.push_back(0);
    // A mail address that can't be normalised leaves before EndLink, so the parser's current link
    // isn't touched.
    if (!HtmNormalizeMailto(mail.data())) return;
    link = CreateLink(mail.data(), target.empty() ? nullptr : target.c_str());
    if (!mailForm.empty()) link->m_strRequestBody = mailForm;
  }
  parser->EndLink();
  parser->m_pLink = link;
  // Keeps the top bit, sets bit 0 for the post method and clears the rest.
  link->m_dwFlags = (link->m_dwFlags & 0x80000000u) | (post ? 1u : 0u);
  if (!click.empty()) link->m_strClick = click;
  if (!over.empty()) link->m_strMouseOver = over;
  if (!out.empty()) link->m_strMouseOut = out;
}

// ---- window-thread requests

DWORD CHtmDocument::PostHandle(UINT code, void* object) {
  const DWORD handle = m_handles.Put(object);
  if (!handle) {
    // The table is full: the request is lost, and said so.
    ++g_lostRequests;
    std::fprintf(stderr, "pagepane: request %u lost: the handle table has no free slot\n", code);
  }
  PostCode(code, static_cast<LPARAM>(handle));
  return handle;
}

void CHtmDocument::PostCode(UINT code, LPARAM value) {
  if (m_pFrame) PostMessageA(m_pFrame->GetSafeHwnd(), HTM_WM_PRIVATE, code, value);
}

void CHtmDocument::SetIdEntry(const std::string& id, void* object) {
  std::lock_guard<std::mutex> hold(m_linkLock);
  // A repeated id replaces the earlier entry. The table doesn't own the objects; Cleanup clears it
  // without deleting them.
  m_ids[id] = object;
}

void* CHtmDocument::FindIdEntry(const std::string& id) {
  std::lock_guard<std::mutex> hold(m_linkLock);
  auto it = m_ids.find(id);
  return it == m_ids.end() ? nullptr : it->second;
}

void CHtmDocument::ShowStatusText(const char* text) {
  m_strStatusText = text ? text : "";
  PostCode(14, 0);
}

void CHtmDocument::ReleaseContent() {
  if (CHtmLink* l = GetRefreshLink()) {
    (void)l;
    SetRefresh(nullptr, -1);
  }
}

int CHtmDocument::Cleanup(const char* address) {
  // Comes first, so that the page's scripts and timers are let go before the forms and nodes are
  // freed.
  ReleaseScripts();
  m_store.Close();
  m_pLayout = std::make_unique<CHtmLayout>(m_store);
  m_dwRequestFlags = 0;
  {
    std::lock_guard<std::mutex> hold(m_linkLock);
    for (CHtmLink* l : m_anchorLinks) l->Release();
    for (CHtmLink* l : m_imageLinks) l->Release();
    m_anchorLinks.clear();
    m_imageLinks.clear();
    m_imageNames.clear();
  }
  DropBackground();
  {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pendingImages.clear();
  }
  FreeForms();
  FreeNodes();
  {
    std::lock_guard<std::mutex> hold(m_linkLock);
    m_ids.clear();
  }
  {
    std::lock_guard<std::mutex> hold(m_mapLock);
    m_maps.clear();
    m_pCurrentMap = nullptr;
  }
  SetBaseURL("");
  // A null address clears the stored one; an equal address is left alone.
  if (address && m_strAddress != address) m_strAddress = address;
  if (!address) m_strAddress.clear();
  SetBaseTarget("");
  GENFreeString(&m_pszTitle);  // the next page's TITLE is its own
  Colors() = PageColors();
  ReleaseContent();
  DropFileRequests();
  m_handles.Reset();
  // Follows FreeNodes, because the queue and range pointers would otherwise still refer to deleted
  // nodes.
  ResetQueue();
  ResetEndReason();
  m_nBatches = 0;
  // Signalled as at construction, so the next page's first flush doesn't spend the 50 ms waiting
  // for a layout of the old one.
  m_evLayout.SetEvent();
  return 1;
}
