// Target names, the link-request dispatcher and the table of handles the host gets in place of
// addresses.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "pagepane/htmform.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimagemap.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmmovie.h"
#include "pagepane/htmrequest.h"

// The ISMAP bit of an image element's flags.
constexpr DWORD kHtmImageServerMap = 0x4;

LONG ResolveTargetName(CHtmFrameNode* node, const char* name) {
  if (!node) return 0;
  if (!name || !*name) return node->m_nFrameId;
  if (std::strcmp(name, "_top") == 0) {
    CHtmFrameNode* top = node;
    while (top->m_pParent) top = top->m_pParent;
    return top->m_nFrameId;
  }
  if (std::strcmp(name, "_parent") == 0) return node->m_pParent ? node->m_pParent->m_nFrameId : node->m_nFrameId;
  if (std::strcmp(name, "_blank") == 0) return -1;
  if (std::strcmp(name, "_self") == 0 || std::strcmp(name, "_current") == 0) return node->m_nFrameId;
  return 0;
}

CHtmFrameWnd* HtmFindTargetFrame(CHtmFrameWnd* current, const char* name) {
  if (!current || !name || !*name) return current;
  CHtmFrameWnd* top = current->m_pControl ? current->m_pControl->GetTopFrame() : nullptr;
  if (!top) return current;
  CHtmFrameNode* found = nullptr;
  const LONG id = name[0] == '_' ? ResolveTargetName(&current->m_node, name) : 0;
  if (id != 0)
    found = top->m_node.FindById(id);
  else
    found = top->m_node.FindByName(name);
  return found && found->m_pWnd ? found->m_pWnd : current;
}

std::string HtmServerMapURL(const char* url, LONG x, LONG y) {
  std::string out = url ? url : "";
  char point[32];
  std::snprintf(point, sizeof point, "?%ld,%ld", static_cast<long>(x), static_cast<long>(y));
  return out.append(point);
}

DWORD HtmPostRequest(CHtmDocument* document, CHtmNode* node) {
  if (!document || !node) return 0;
  CHtmFrameWnd* frame = document->m_pFrame;
  CRURUrizareCtrl* control = frame ? frame->m_pControl : nullptr;
  if (control && control->IsCollectingRequests()) {
    std::shared_ptr<HtmLinkRequest> request;
    if (auto* form = dynamic_cast<CHtmFormRequestNode*>(node))
      request = std::make_shared<HtmLinkRequest>(form->TakeRequest());
    else if (auto* e = dynamic_cast<CHtmElement*>(node); e && e->GetLink())
      request = std::make_shared<HtmLinkRequest>(HtmRequestOfLink(e->GetLink()));
    if (request) control->QueueDrawRequest(frame->m_node.m_nFrameId, std::move(request));
    return 0;
  }
  return document->PostHandle(3, node);
}

namespace {

// The named map of the page has areas or a default to follow.
bool MapHasAreas(CHtmMapImageElement* image) {
  CHtmDocument* d = image->m_pDocument;
  if (!d || image->m_strMapName.IsEmpty()) return false;
  std::lock_guard<std::mutex> hold(d->m_mapLock);
  auto it = d->m_maps.find(static_cast<const char*>(image->m_strMapName));
  return it != d->m_maps.end() && it->second && (it->second->RegionCount() > 0 || it->second->DefaultLink());
}

// A click on the frame that stands for a picture not (yet) there, in its top-left icon's
// room, loads the picture now.
bool LoadOnPlaceholder(CHtmImageElement* image, POINT point) {
  CHtmImageData* data = image->GetImage();
  bool failed = false;
  if (data) {
    EnterCriticalSection(&data->m_lock);
    failed = (data->m_state & 8) != 0;
    LeaveCriticalSection(&data->m_lock);
  }
  if (data && !failed) return false;
  // The room as painted, inside the border and spaces; unpainted, the block's corner.
  const RECT room = IsRectEmpty(&image->m_rcIconRoom) ? RECT{0, 0, kHtmPlaceholderWidth, kHtmPlaceholderHeight}
                                                      : image->m_rcIconRoom;
  if (!PtInRect(&room, point)) return false;
  if (!image->GetSourceLink() || !image->m_pDocument) return false;
  CHtmFrameWnd* frame = image->m_pDocument->m_pFrame;
  const DWORD key = image->m_dwWindowKey ? image->m_dwWindowKey
                    : frame                ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(frame->GetSafeHwnd()))
                                           : 0;
  // A failed picture asks anew rather than taking the cache's failed record again.
  bool created = false;
  image->m_dwWindowKey = key;
  if (image->LoadImage(key, image, nullptr, 1, &created) && !created) image->QueuePendingImage(key);
  if (frame && frame->GetViewHwnd()) InvalidateRect(frame->GetViewHwnd(), nullptr, TRUE);
  return true;
}

}  // namespace

int ActivateImageAt(CHtmImageElement* image, POINT point) {
  if (!image) return 0;
  // A client-side map decides alone: its link at the point takes the place of the anchor's,
  // and a point that no area (nor a default) covers follows nothing.
  if (auto* mapped = dynamic_cast<CHtmMapImageElement*>(image); mapped && MapHasAreas(mapped))
    return mapped->ClickAt(image, point);
  CHtmLink* link = image->GetLink();
  // An image without a link plays its movie again, or loads a picture that is not there.
  if (!link && image->m_pMovie) {
    image->m_pMovie->Replay();
    return 1;
  }
  if (!link) return LoadOnPlaceholder(image, point) ? 1 : 0;
  if (image->m_dwFlags & kHtmImageServerMap) {
    CHtmLink* made = new CHtmLink(HtmServerMapURL(link->GetFullURL(), point.x, point.y).c_str());
    made->SetTarget(link->GetTarget());
    image->SetAnchorLink(made);
    made->Release();
  }
  HtmPostRequest(image->m_pDocument, image);
  return 1;
}

HtmLinkRequest HtmRequestOfLink(CHtmLink* link) {
  HtmLinkRequest r;
  if (!link) return r;
  r.url = link->GetFullURL() ? link->GetFullURL() : "";
  r.target = link->GetTarget();
  return r;
}

namespace {

// The address the frame shows: where its page came from.
const std::string& ShownAddress(CHtmFrameWnd* frame) {
  return !frame->m_document.m_strAddress.empty() ? frame->m_document.m_strAddress : frame->m_strURL;
}

bool RunScriptAddress(CHtmFrameWnd* frame, const HtmLinkRequest& r) {
  CHtmFrameWnd* top = frame->m_pControl->GetTopFrame();
  // A script may navigate or write pages: not while any frame of the control is loading.
  if (top && top->m_node.CountLoadsRecursive() > 0) return false;
  CHtmFrameWnd* target = HtmFindTargetFrame(frame, r.target.c_str());
  const std::string result = target->m_document.EvalScriptText(r.url.c_str() + 11);
  if (result.empty()) return true;
  if (!target->m_pPageStream || target->m_pPageStream->HasEnded()) target->LoadFrameSet("text/html");
  target->m_pPageStream->Write(result.c_str(), -1);
  target->m_pPageStream->SetEOF();
  return true;
}

// A jump to a place of the page already shown: nothing is loaded.
bool JumpInsidePage(CHtmFrameWnd* frame, const HtmLinkRequest& r) {
  const size_t hash = r.url.find('#');
  if (!r.post.empty() || hash == std::string::npos || hash + 1 >= r.url.size()) return false;
  CHtmFrameWnd* target = HtmFindTargetFrame(frame, r.target.c_str());
  const std::string& shown = ShownAddress(target);
  // The shown address must end where the request's fragment begins ("p.html2" is another page).
  if (shown.size() < hash || shown.compare(0, hash, r.url, 0, hash) != 0) return false;
  if (shown.size() > hash && shown[hash] != '#') return false;
  target->SetAnchor(r.url.c_str() + hash + 1);
  if (target->GetViewHwnd()) InvalidateRect(target->GetViewHwnd(), nullptr, TRUE);
  return true;
}

}  // namespace

int HandleLinkRequest(CHtmFrameWnd* frame, const HtmLinkRequest& r) {
  if (!frame || !frame->m_pControl || r.url.empty()) return 0;
  const char* url = r.url.c_str();
  if (strncasecmp(url, "mailto:", 7) == 0 && (r.flags & kHtmRequestForm)) {
    SendMailForm(frame, r);
    return 0;
  }
  if (strncasecmp(url, "javascript:", 11) == 0) {
    RunScriptAddress(frame, r);
    return 0;
  }
  if (JumpInsidePage(frame, r)) return 0;
  CRURUrizareCtrl* control = frame->m_pControl;
  // A frame whose earlier request still waits cannot start this one ahead of it: it waits
  // behind, and is served at once when nothing loads.
  if (!control->IsResumingRequest() && control->IsWaiting(frame->m_node.m_nFrameId)) {
    control->QueueDrawRequest(frame->m_node.m_nFrameId, std::make_shared<HtmLinkRequest>(r));
    control->ResumeDrawRequest(true);
    return 0;
  }

  frame->m_node.m_loadList.AbortAll(1);
  // The body and its header pairs go apart (a host would post header strings as data).
  std::string body;
  std::vector<std::string> headers;
  if (r.method == 1 && !r.post.empty()) {
    body = r.post;
    if (r.headers.size() % 2 == 0) headers = r.headers;
  }
  LONG method = static_cast<LONG>(r.flags & ~(kHtmRequestForm | kHtmRequestExtra));
  if (r.flags & kHtmRequestExtra) method |= 0x200;
  if (r.method == 1) method |= 1;
  if (r.url == ShownAddress(frame)) method |= 16;
  const LONG id = ResolveTargetName(&frame->m_node, r.target.c_str());
  CHtmFrameWnd* top = control->GetTopFrame();
  const bool toTop = top && id != 0 && id == top->m_node.m_nFrameId;
  control->FireDrawRequest(url, method, body, headers, toTop ? "_top" : r.target.c_str(), id);
  return 1;
}

// ---- handles

namespace {

struct LiveTable {
  std::mutex lock;
  std::map<LONG, void*> objects;
  LONG next = 1;
};

LiveTable& Live() {
  static LiveTable table;
  return table;
}

}  // namespace

LONG HtmLiveHandle(void* object) {
  if (!object) return 0;
  LiveTable& t = Live();
  std::lock_guard<std::mutex> hold(t.lock);
  // Handles are positive and never reused while their object is registered; they wrap.
  auto step = [](LONG h) { return h >= 0x7FFFFFFF || h <= 0 ? 1 : h + 1; };
  while (t.objects.count(t.next)) t.next = step(t.next);
  const LONG h = t.next;
  t.next = step(t.next);
  t.objects[h] = object;
  return h;
}

void* HtmLiveObject(LONG handle) {
  LiveTable& t = Live();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

void HtmDropHandle(LONG handle) {
  LiveTable& t = Live();
  std::lock_guard<std::mutex> hold(t.lock);
  t.objects.erase(handle);
}
