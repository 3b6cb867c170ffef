// The engine's callback: (kind, id) to the handler through the kinds' fall-through chains, and
// the rule by which a handler reaches the frame or window it acts on.
#include <cctype>
#include <cstring>

#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"

namespace {

// Routes an engine callback to handlers kept in a table with one slot per group. OnEngineCallback
// looks up the chain of groups for the kind and asks them in turn until one accepts the id. A
// handler that acts on a frame or window can call ReachWindow, which finds the document here or
// asks another browser window for its address, and compares origins before granting access.
// HtmSetScriptGroup has to fill a slot before callbacks can reach it.
HtmScriptGroupProc g_groups[HTM_SG_COUNT] = {};

// The groups a kind's ids are looked for in, in order.
struct Chain {
  LONG kind;
  int groups[6];  // ends at -1
};

// Kinds 94, 160, 443, 455 and 297 enter one common sequence at successive points. The longest
// chains fill all six places with five groups and the -1, so a longer one needs a bigger array.
const Chain kChains[] = {
    {1, {HTM_SG_GLOBAL, HTM_SG_NAVIGATOR, -1}},
    {53, {HTM_SG_NAVIGATOR, -1}},
    {94, {HTM_SG_WINDOW, HTM_SG_FRAMES, HTM_SG_HISTORY, HTM_SG_LOCATION, HTM_SG_LIST_LENGTH, -1}},
    {160, {HTM_SG_FRAMES, HTM_SG_HISTORY, HTM_SG_LOCATION, HTM_SG_LIST_LENGTH, -1}},
    {443, {HTM_SG_HISTORY, HTM_SG_LOCATION, HTM_SG_LIST_LENGTH, -1}},
    {455, {HTM_SG_LOCATION, HTM_SG_LIST_LENGTH, -1}},
    {297, {HTM_SG_LIST_LENGTH, -1}},
    {172, {HTM_SG_DOCUMENT, -1}},
    {279, {HTM_SG_FORMS, -1}},
    {282, {HTM_SG_FORM, HTM_SG_ELEMENTS, HTM_SG_OPTIONS, HTM_SG_LINKS, HTM_SG_IMAGES, -1}},
};

const LONG kElementKinds[] = {300, 307, 317, 327, 346, 358, 370, 382, 398};
const LONG kOptionKinds[] = {414, 425, 430};
const LONG kLinkKinds[] = {207, 210, 229, 276};
const LONG kImageKinds[] = {248, 251};

template <size_t N>
bool In(const LONG (&list)[N], LONG kind) {
  for (LONG k : list)
    if (k == kind) return true;
  return false;
}

// The chain of a kind; false for a kind without handlers.
bool ChainOf(LONG kind, int* out) {
  // The element, option, link and image kinds share this list and start 0, 1, 2 or 3 places in:
  // kind 414 looks in options, links and images.
  static const int elements[] = {HTM_SG_ELEMENTS, HTM_SG_OPTIONS, HTM_SG_LINKS, HTM_SG_IMAGES, -1};
  const int* from = nullptr;
  for (const Chain& c : kChains)
    if (c.kind == kind) from = c.groups;
  if (!from) {
    if (In(kElementKinds, kind)) from = elements;
    else if (In(kOptionKinds, kind)) from = elements + 1;
    else if (In(kLinkKinds, kind)) from = elements + 2;
    else if (In(kImageKinds, kind)) from = elements + 3;
  }
  if (!from) return false;
  int i = 0;
  for (; from[i] >= 0; ++i) out[i] = from[i];
  // The end mark is copied too, so out needs room for six entries.
  out[i] = -1;
  return true;
}

// An empty scheme marks an address without an origin, and port -1 means that none is known.
struct Origin {
  std::string scheme, host;
  int port = -1;
};

Origin OriginOf(const std::string& url) {
  Origin o;
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return o;
  for (size_t i = 0; i < colon; ++i) o.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  size_t p = colon + 1;
  // Without "//" only the scheme is known. The empty host then keeps HtmSameOrigin from matching,
  // except between two file addresses.
  if (url.compare(p, 2, "//") != 0) return o;
  p += 2;
  size_t end = url.find_first_of("/?#", p);
  std::string authority = url.substr(p, end == std::string::npos ? std::string::npos : end - p);
  // User data ends at the last @, so an @ inside it cannot be taken for the start of the host.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  std::string port;
  const size_t bracket = authority.rfind(']');
  const size_t pc = authority.rfind(':');
  // Colons inside brackets belong to an IPv6 address; only one after the closing bracket starts a
  // port.
  if (pc != std::string::npos && (bracket == std::string::npos || pc > bracket)) {
    port = authority.substr(pc + 1);
    authority.erase(pc);
  }
  for (char c : authority) o.host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // An omitted port takes the scheme's default, so http with and without 80 compare equal. Schemes
  // not listed keep -1.
  if (!port.empty()) {
    o.port = 0;
    for (char c : port) {
      // Testing before each multiplication keeps the int from overflowing however many digits
      // follow.
      if (c < '0' || c > '9' || o.port > 65535) return Origin{};  // not an address to trust
      o.port = o.port * 10 + (c - '0');
    }
  } else if (o.scheme == "http") {
    o.port = 80;
  } else if (o.scheme == "https") {
    o.port = 443;
  } else if (o.scheme == "ftp") {
    o.port = 21;
  }
  return o;
}

}  // namespace

// An index out of range is ignored. A null proc empties the slot, and dispatch then moves on to
// the next group.
void HtmSetScriptGroup(int group, HtmScriptGroupProc proc) {
  if (group >= 0 && group < HTM_SG_COUNT) g_groups[group] = proc;
}

HtmScriptGroupProc HtmGetScriptGroup(int group) {
  return group >= 0 && group < HTM_SG_COUNT ? g_groups[group] : nullptr;
}

bool HtmSameOrigin(const char* a, const char* b) {
  const Origin x = OriginOf(a ? a : ""), y = OriginOf(b ? b : "");
  // An address without a scheme and host is nobody's origin.
  if (x.scheme.empty() || y.scheme.empty()) return false;
  // File addresses are compared by host alone, so two local ones with empty hosts match.
  if (x.scheme == "file" && y.scheme == "file") return x.host == y.host;
  return !x.host.empty() && x.scheme == y.scheme && x.host == y.host && x.port == y.port;
}

// The frame's address comes before the document's own. Without a document the result is empty,
// which HtmSameOrigin never matches.
std::string CHtmScriptHost::DocumentURL(CHtmDocument* document) {
  if (!document) return {};
  if (document->m_pFrame && !document->m_pFrame->m_strURL.empty()) return document->m_pFrame->m_strURL;
  return document->m_strAddress;
}

LONG CHtmScriptHost::OnEngineCallback(LONG windowId, LONG frameId, LONG kind, LONG id, CArgList* input,
                                      CArgList* output) {
  // Any suspend flag makes callbacks answer 0 without reaching a handler.
  if (m_dwSuspend) return 0;
  if (frameId < 0) frameId = windowId;
  int chain[8];
  if (!ChainOf(kind, chain)) return 0;
  const bool global = kind == 1 || kind == 53;
  HtmScriptContext context{this, global ? nullptr : m_pCurrentDocument, windowId, frameId, input, output};
  if (global) context.current = m_pCurrentDocument;  // the error report shows the running frame's address
  for (int i = 0; chain[i] >= 0; ++i) {
    HtmScriptGroupProc proc = g_groups[chain[i]];
    LONG status = 0;
    // False means that the group does not know the id, so the next is asked; a handler that
    // accepts it ends the search even with status 0.
    if (!proc || !proc(id, context, &status)) continue;
    // This answer stops further callbacks and events until flag 4 is cleared, as ReleaseFrame
    // does.
    if (kind == 1 && id == 2 && status == 0) SetSuspendFlags(4);
    return status;
  }
  return 0;
}

// Finds a document only inside this host's own window. The search climbs from the running document
// to the top frame first, so it covers the whole frame tree and not just the frames below the
// caller.
CHtmDocument* CHtmScriptHost::FindScriptWindow(LONG windowId, LONG frameId) {
  if (windowId == 0 || windowId != OwnWindowId()) return nullptr;
  if (frameId < 0) frameId = windowId;
  CHtmDocument* from = m_pCurrentDocument;
  if (!from || !from->m_pFrame) return nullptr;
  CHtmFrameNode* top = &from->m_pFrame->m_node;
  while (top->m_pParent) top = top->m_pParent;
  // The top frame's id is the window id, whatever its node was given.
  if (frameId == windowId) return top->m_pWnd ? &top->m_pWnd->m_document : nullptr;
  CHtmFrameNode* found = top->FindById(frameId);
  return found && found->m_pWnd ? &found->m_pWnd->m_document : nullptr;
}

// LOCAL comes with the document in local, REMOTE means that SendCommand has to be used, and NONE
// refuses. The running document reaches itself without an origin check.
int CHtmScriptHost::ReachWindow(const HtmScriptContext& context, bool formData, CHtmDocument** local) {
  if (local) *local = nullptr;
  const std::string own = DocumentURL(context.current);
  if (CHtmDocument* d = FindScriptWindow(context.windowId, context.frameId)) {
    if (d != context.current) {
      if (!HtmSameOrigin(own.c_str(), DocumentURL(d).c_str())) return HTM_REACH_NONE;
      // With this setting at 1, form data stays closed even between frames of the same origin.
      if (formData && HtmReadSettingInt("Image", "InterFrameExchange", 0) == 1) return HTM_REACH_NONE;
    }
    if (local) *local = d;
    return HTM_REACH_LOCAL;
  }
  // Another browser window: only a page of the same origin is acted on; its forms never.
  if (formData || context.windowId == OwnWindowId()) return HTM_REACH_NONE;
  std::string url;
  // The other window's reply is used as its page address; without a reply there is nothing to
  // compare, so access is refused.
  if (!SendCommand(context.windowId, context.frameId, 0x80000006, nullptr, &url)) return HTM_REACH_NONE;
  return HtmSameOrigin(own.c_str(), url.c_str()) ? HTM_REACH_REMOTE : HTM_REACH_NONE;
}
