// The document object of page scripts: colours, address, title, cookie, and the text scripts
// write, which goes into the page being parsed or into a written page shown when it is closed.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "pagekit/genbuffer.h"
#include "pagekit/genfunc.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmshared.h"
#include "user/dialogs.h"

// ---- argument helpers shared by the document, location and link objects

std::string HtmScriptText(const HtmScriptContext& c, const char* name) {
  // Without an input list, the result is the empty string, so callers see an absent input and an
  // empty one alike.
  std::string v;
  if (c.input) c.input->FindName(name, &v);
  return v;
}

LONG HtmScriptInt(const HtmScriptContext& c, const char* name) {
  LONG v = 0;
  if (c.input) c.input->FindName(name, &v);
  return v;
}

std::string HtmScriptAbsolute(const std::string& base, const std::string& text) {
  char* full = nullptr;
  // When no full address can be made, the text comes back as it was given, so callers still have
  // something to send or navigate to.
  if (!HtmGetEntireURL(text.c_str(), base.c_str(), &full) || !full) return text;
  std::string out = full;
  // The text is copied before GENFreeString releases the buffer that HtmGetEntireURL handed over.
  GENFreeString(&full);
  return out;
}

bool HtmScriptEval(CHtmDocument* document, const char* text, std::string* out) {
  // Cleared before the checks, so a caller that ignores the result finds empty text after a
  // failure. A run that yields empty text also returns false.
  out->clear();
  if (!document || !document->m_pFrame || !document->m_pFrame->m_pControl || !text) return false;
  CHtmScriptHost& host = document->m_pFrame->m_pControl->m_scriptHost;
  const LONG w = host.OwnWindowId();
  // The top frame, and a frame without an id, go under the window's own id. RunScript, FrameIdOf
  // and CHtmDocument::ScriptFrame use the same rule, and the host would look under different
  // frames if one of them differed.
  const LONG f = document->m_pFrame->IsTop() || !document->m_pFrame->m_node.m_nFrameId
                     ? w
                     : document->m_pFrame->m_node.m_nFrameId;
  return host.RunWatch(w, f, out, text, document) != 0 && !out->empty();
}

// The parser's script blocks run through the control's host.
bool CHtmDocument::RunScript(const char* text) {
  if (!m_pFrame || !m_pFrame->m_pControl || !text) return false;
  CHtmScriptHost& host = m_pFrame->m_pControl->m_scriptHost;
  const LONG w = host.OwnWindowId();
  const LONG f = m_pFrame->IsTop() || !m_pFrame->m_node.m_nFrameId ? w : m_pFrame->m_node.m_nFrameId;
  return host.RunScript(w, f, this, m_pParser, text) != 0;
}

// ---- written documents

namespace {

// 0x800000 is 8,388,608 bytes, the bound for text that waits in the pending stream until it can be
// parsed.
constexpr LONG kMaxPendingWrite = 0x800000;

bool IsHtmlType(const char* type) { return !type || !*type || strcasecmp(type, "text/html") == 0; }

// A fresh start opens a file for the given type; otherwise the file already there is rewound and
// used again. The type and the html flag are set before the attempt, so after a false return the
// entry no longer describes its old content and the callers delete it.
bool StartFile(HtmWrittenDocument* w, const char* type, const std::string& base, bool fresh) {
  w->type = type && *type ? type : "text/html";
  w->html = IsHtmlType(type);
  if (fresh ? !w->page.Open(w->type.c_str(), base.c_str()) : !w->page.Rewind(base.c_str())) return false;
  w->file = w->page.Name();
  return true;
}

LONG FrameIdOf(CHtmScriptHost* host, CHtmDocument* d) {
  if (!d || !d->m_pFrame || d->m_pFrame->IsTop() || !d->m_pFrame->m_node.m_nFrameId) return host->OwnWindowId();
  return d->m_pFrame->m_node.m_nFrameId;
}

// The document whose parser runs the current script: written text for it goes into the page.
bool ParsedNow(CHtmScriptHost* host, CHtmDocument* d) {
  // Both tests are needed: a script can be running without a parser, and a running parser may
  // belong to another document than the one written to.
  return host->m_pCurrentParser && d && d == host->m_pCurrentDocument;
}

}  // namespace

// The entry stays owned by the host's list; TakeWrittenDocument is the call that hands it over. A
// null host counts as an empty list.
HtmWrittenDocument* HtmFindWrittenDocument(CHtmScriptHost* host, LONG windowId, LONG frameId) {
  for (HtmWrittenDocument* w = host ? host->m_pWritten : nullptr; w; w = w->pNext)
    if (w->windowId == windowId && w->frameId == frameId) return w;
  return nullptr;
}

// Keeps at most one entry for a window and frame pair, because an entry that is found is restarted
// instead of joined by a second. The list owns the returned entry.
HtmWrittenDocument* CHtmScriptHost::OpenWrittenDocument(LONG windowId, LONG frameId, const char* type) {
  // The base is the address of the document whose script runs, not that of the window being
  // written to.
  const std::string base = DocumentURL(m_pCurrentDocument);
  if (HtmWrittenDocument* w = HtmFindWrittenDocument(this, windowId, frameId)) {
    // The same kind starts empty again; the other kind gets a file of its own.
    const bool same = w->page.IsSameKind(type && *type ? type : "text/html");
    // A restarted entry keeps its openerId and serial; these are set just for a new one. If the
    // restart fails, the entry is unlinked and deleted so that later writes can't find it.
    if (StartFile(w, type, base, !same)) return w;
    delete TakeWrittenDocument(windowId, frameId);
    return nullptr;
  }
  auto* w = new HtmWrittenDocument;
  w->windowId = windowId;
  w->frameId = frameId;
  w->openerId = FrameIdOf(this, m_pCurrentDocument);
  w->serial = m_nRunSerial;
  // The entry joins the list after its file has started, so a failure here needs no unlinking.
  if (!StartFile(w, type, base, true)) {
    delete w;
    return nullptr;
  }
  // Added at the tail, so the list stays in the order of opening.
  HtmWrittenDocument** tail = &m_pWritten;
  while (*tail) tail = &(*tail)->pNext;
  *tail = w;
  return w;
}

// Unlinks the entry and passes its ownership to the caller, who must delete it or give it to
// HtmCloseWrittenDocument.
HtmWrittenDocument* CHtmScriptHost::TakeWrittenDocument(LONG windowId, LONG frameId) {
  for (HtmWrittenDocument** p = &m_pWritten; *p; p = &(*p)->pNext)
    if ((*p)->windowId == windowId && (*p)->frameId == frameId) {
      HtmWrittenDocument* w = *p;
      *p = w->pNext;
      w->pNext = nullptr;
      return w;
    }
  return nullptr;
}

LONG HtmCloseWrittenDocument(CHtmScriptHost* host, HtmWrittenDocument* document) {
  if (!host || !document) return 0;
  // The entry may still be linked or already taken out, as document.close does; in the second case
  // the loop finds nothing and changes nothing.
  for (HtmWrittenDocument** p = &host->m_pWritten; *p; p = &(*p)->pNext)
    if (*p == document) {
      *p = document->pNext;
      break;
    }
  // From here the entry is owned locally, so each return below deletes it, including the one for a
  // file that can't be read. Callers must not touch the pointer after the call.
  std::unique_ptr<HtmWrittenDocument> w(document);
  w->pNext = nullptr;
  LONG status = 1;
  if (CHtmDocument* d = host->FindScriptWindow(w->windowId, w->frameId)) {
    // While the page's parser runs the written text is dropped.
    if (!ParsedNow(host, d) && d->m_pFrame) {
      std::string text;
      if (!w->page.ReadAll(&text)) return 0;
      CHtmFrameWnd* frame = d->m_pFrame;
      // A page stream that document.open started and that hasn't ended is used as it is. A new one
      // is begun when there is none or the last has ended.
      if (!frame->m_pPageStream || frame->m_pPageStream->HasEnded()) frame->LoadFrameSet(w->type.c_str());
      if (!text.empty()) frame->m_pPageStream->Write(text.data(), static_cast<int>(text.size()));
      // Runs for empty text too, so a page opened and closed without a write still comes to its
      // end.
      frame->EndPageStream();
    }
  } else {
    // The window isn't among this host's own, so the text travels as command 206 and command 207
    // follows it. The returned status is the answer to 206 alone.
    std::string text;
    w->page.ReadAll(&text);
    status = host->SendCommand(w->windowId, w->frameId, 206, text.c_str(), nullptr);
    host->SendCommand(w->windowId, w->frameId, 207, "DoIt", nullptr);
  }
  return status;
}

// ---- the document object

namespace {

typedef COLORREF CHtmDocContext::PageColors::*ColorField;

struct ColorProperty {
  // The write id is the read id plus one: 173 reads alinkColor and 174 sets it. A new row must
  // keep that pairing, since DocumentGroup tests for it.
  LONG readId;
  const char* name;
  ColorField field;
  // In each row the read command is the write command with the top bit set, as in 4 and
  // 0x80000004.
  DWORD readCommand, writeCommand;
};

const ColorProperty kColors[] = {
    {173, "alinkColor", &CHtmDocContext::PageColors::active, 0x80000004, 4},
    {175, "bgColor", &CHtmDocContext::PageColors::background, 0x80000001, 1},
    {177, "fgColor", &CHtmDocContext::PageColors::text, 0x80000002, 2},
    {181, "linkColor", &CHtmDocContext::PageColors::link, 0x80000003, 3},
    {187, "vlinkColor", &CHtmDocContext::PageColors::visited, 0x80000005, 5},
};

// A real colour uses the low 24 bits, so this value can't be one. ParseColor masks its result,
// which keeps a script from storing it by accident.
constexpr COLORREF kUnset = 0xFFFFFFFF;

// The control's own colour for the field, white while its setting is not in use.
COLORREF ControlColor(const HtmColorSettings& s, ColorField field) {
  if (field == &CHtmDocContext::PageColors::background) return s.bBack ? s.back : 0xFFFFFF;
  if (field == &CHtmDocContext::PageColors::text) return s.bFont ? s.font : 0xFFFFFF;
  if (field == &CHtmDocContext::PageColors::link) return s.bAncer1 ? s.anchor1 : 0xFFFFFF;
  if (field == &CHtmDocContext::PageColors::visited) return s.bAncer2 ? s.anchor2 : 0xFFFFFF;
  return s.bAncer3 ? s.anchor3 : 0xFFFFFF;
}

// Climbs from the document's frame towards the top and takes the first colour that is set. A frame
// without a colour of its own thus shows its parent's, and the control's setting comes in when the
// whole chain is unset.
COLORREF EffectiveColor(CHtmDocument* d, ColorField field) {
  CRURUrizareCtrl* control = d->m_pFrame ? d->m_pFrame->m_pControl : nullptr;
  if (!control) return 0;
  COLORREF value = kUnset;
  for (CHtmFrameWnd* f = d->m_pFrame; f && value == kUnset; f = f->m_pParentFrame) value = f->m_document.Colors().*field;
  const HtmColorSettings& s = control->Settings().color;
  // The nonDocColor setting wins even over a colour that the page or a script has set.
  if (value == kUnset || s.nonDocColor) return ControlColor(s, field);
  return value & 0xFFFFFF;
}

// A COLORREF holds red in its lowest byte, the reverse of the page notation, so the parts are
// printed one by one: 0x0000FF becomes "#FF0000".
std::string ColorText(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(GetRValue(c)), static_cast<unsigned>(GetGValue(c)),
                static_cast<unsigned>(GetBValue(c)));
  return text;
}

// The value as a plain colour; false when it is a number out of range.
bool ParseColor(std::string value, COLORREF* out) {
  // Just text that starts with a digit is checked for its range; names and text with a leading #
  // go straight to the conversion.
  if (!value.empty() && value[0] >= '0' && value[0] <= '9' && !HtmNormalizeColorValue(value)) return false;
  std::vector<char> text(value.begin(), value.end());
  text.push_back(0);
  *out = GENMakeColorRef(text.data()) & 0xFFFFFF;
  return true;
}

std::string LastModified(CHtmDocument* d) {
  // A negative date means that none is known, and the current time is given instead. Zero counts
  // as a real date.
  const time_t when = d->m_nFirstDate >= 0 ? static_cast<time_t>(d->m_nFirstDate) : time(nullptr);
  struct tm local {};
  localtime_r(&when, &local);
  char text[64];
  strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
  return text;
}

std::string Title(CHtmDocument* d) {
  if (d->GetTitle() && *d->GetTitle()) return d->GetTitle();
  return CHtmScriptHost::DocumentURL(d);
}

// Returns the argument itself when it is null or has no frame, so the result can be null and the
// cookie setter tests for it.
CHtmDocument* TopDocument(CHtmDocument* d) {
  if (!d || !d->m_pFrame) return d;
  CHtmFrameWnd* f = d->m_pFrame;
  while (f->m_pParentFrame) f = f->m_pParentFrame;
  return &f->m_document;
}

// A reading property: the local value, or the other window's reply to the command.
void Read(HtmScriptContext& c, const char* name, DWORD command, const std::function<std::string(CHtmDocument*)>& local,
          LONG* status) {
  // Filled in by ReachWindow and used for a local window alone. When the window can't be reached
  // or the command fails, nothing is added to the output and the status keeps the 0 that
  // DocumentGroup gave it.
  CHtmDocument* d = nullptr;
  const int reach = c.host->ReachWindow(c, false, &d);
  std::string value;
  if (reach == HTM_REACH_LOCAL) value = local(d);
  else if (reach != HTM_REACH_REMOTE || !c.host->SendCommand(c.windowId, c.frameId, command, nullptr, &value)) return;
  c.output->Add(name, value.c_str());
  *status = 1;
}

void Navigate(CHtmDocument* d, const std::string& url) {
  if (!d || !d->m_pFrame || url.empty()) return;
  HtmNavigation nav;
  nav.url = url;
  d->m_pFrame->Navigate(nav);
}

// Relative addresses are resolved against the page that runs the script, by its base address if it
// has one and otherwise by its own address.
std::string CallerBase(const HtmScriptContext& c) {
  std::string base = c.current ? c.current->GetBaseURL() : std::string();
  return base.empty() ? CHtmScriptHost::DocumentURL(c.current) : base;
}

// A full pending stream is reported, never cut silently.
void ReportFullStream(HtmScriptContext& c) {
  auto& report = HtmScriptOutside::ErrorReport();
  const std::string url = CHtmScriptHost::DocumentURL(c.current);
  // The report function is optional. When it answers IDCANCEL, the host's suspend flag 4 is set;
  // any other answer lets the script go on.
  if (report && report(c.current && c.current->m_pFrame ? c.current->m_pFrame->GetSafeHwnd() : nullptr, url.c_str(),
                       "document.write: too much text for the page", "", "") == IDCANCEL)
    c.host->SetSuspendFlags(4);
}

// Tries the destinations in a fixed order: a written document already open for the frame, then the
// page being parsed, then a written document opened for this text. The order matters, since an
// open one takes the text even while a parser runs.
LONG WriteText(HtmScriptContext& c, const std::string& text) {
  CHtmScriptHost* host = c.host;
  CHtmDocument* d = nullptr;
  const int reach = host->ReachWindow(c, false, &d);
  if (reach == HTM_REACH_NONE) return 0;
  if (HtmWrittenDocument* w = HtmFindWrittenDocument(host, c.windowId, c.frameId))
    return w->page.Write(text.data(), text.size()) ? 1 : 0;
  if (reach == HTM_REACH_LOCAL && ParsedNow(host, d)) {
    // The stream outlives the call: text that isn't complete yet stays in it and the next write
    // adds to it.
    if (!host->m_pPendingWrite) {
      try {
        host->m_pPendingWrite = new CGenByteStream(kMaxPendingWrite, kMaxPendingWrite);
      } catch (...) {
        return 0;
      }
      host->m_pPendingWrite->SetNowait(1);
    }
    CGenByteStream* s = host->m_pPendingWrite;
    // The end mark comes off to let text in, is set again for the completeness check, and comes
    // off once more if the stream goes on waiting.
    s->ResetEOF();
    // Must be read before SetData, because it tells the first overflow, which is reported, from
    // later ones on the same stream.
    const bool wasFull = s->IsExhausted() != 0;
    const bool stored = s->SetData(reinterpret_cast<BYTE*>(const_cast<char*>(text.data())), static_cast<int>(text.size())) != 0;
    if (!stored && !wasFull) ReportFullStream(c);  // once for the stream
    s->SetEOF();
    CGenBuffer buffer(0x10000);
    const bool complete = CHtmParser::IsWrittenTextComplete(s, &buffer, 0) != 0;
    // The check has read from the stream, so it goes back to the start before the parser or a
    // later check reads it.
    s->BackToStart();
    if (complete) {
      // Complete text is parsed inside the script's own call, so its nodes are in the page before
      // the script's next statement runs.
      host->m_pCurrentParser->ParseWritten(s);
      delete s;
      host->m_pPendingWrite = nullptr;
    } else {
      s->ResetEOF();
    }
    return stored ? 1 : 0;
  }
  // A write without an open implies one, with the type text/html.
  HtmWrittenDocument* w = host->OpenWrittenDocument(c.windowId, c.frameId, "text/html");
  return w && w->page.Write(text.data(), text.size()) ? 1 : 0;
}

// The return value says whether the id belongs to this group; the script's own result is in
// status. True with status 0 means that the call was recognised but not carried out.
bool DocumentGroup(LONG id, HtmScriptContext& c, LONG* status) {
  CHtmScriptHost* host = c.host;
  CHtmDocument* d = nullptr;
  *status = 0;
  for (const ColorProperty& p : kColors) {
    if (id == p.readId) {
      Read(c, p.name, p.readCommand, [&](CHtmDocument* x) { return ColorText(EffectiveColor(x, p.field)); }, status);
      return true;
    }
    if (id == p.readId + 1) {
      COLORREF value = 0;
      // The text is kept beside the parsed value: a local document stores the number, while
      // another window is sent the text as the script gave it.
      const std::string text = HtmScriptText(c, p.name);
      if (!ParseColor(text, &value)) return true;
      const int reach = host->ReachWindow(c, false, &d);
      if (reach == HTM_REACH_LOCAL) {
        d->Colors().*p.field = value;
        d->PostCode(8, 0);
      } else if (reach != HTM_REACH_REMOTE || !host->SendCommand(c.windowId, c.frameId, p.writeCommand, text.c_str(), nullptr)) {
        return true;
      }
      *status = 1;
      return true;
    }
  }
  switch (id) {
    case 179:
      Read(c, "lastModified", 0x80000066, LastModified, status);
      return true;
    case 183:
    case 191:
      Read(c, id == 183 ? "location" : "URL", 0x80000006, CHtmScriptHost::DocumentURL, status);
      return true;
    case 184:
    case 192: {
      // Made absolute before the window is reached, so another window receives a full address and
      // needs no knowledge of the caller's base.
      const std::string url = HtmScriptAbsolute(CallerBase(c), HtmScriptText(c, id == 184 ? "location" : "URL"));
      const int reach = host->ReachWindow(c, false, &d);
      if (reach == HTM_REACH_LOCAL) Navigate(d, url);
      else if (reach != HTM_REACH_REMOTE || !host->SendCommand(c.windowId, c.frameId, 6, url.c_str(), nullptr)) return true;
      *status = 1;
      return true;
    }
    case 185:
      Read(c, "title", 0x80000064, Title, status);
      return true;
    case 193: {
      // The calling frame's own top frame keeps it.
      auto it = host->m_cookies.find(TopDocument(c.current));
      // A missing entry still answers status 1, with no cookie value in the output.
      if (it != host->m_cookies.end()) c.output->Add("cookie", it->second.c_str());
      *status = 1;
      return true;
    }
    case 194:
      // The new text replaces the old as a whole; nothing is merged by name.
      if (CHtmDocument* top = TopDocument(c.current)) host->m_cookies[top] = HtmScriptText(c, "cookie");
      *status = 1;
      return true;
    case 197:
    case 198: {
      std::string text = HtmScriptText(c, "strString");
      if (id == 198) text += "\r\n";
      *status = text.empty() ? 1 : WriteText(c, text);
      return true;
    }
    case 199: {
      std::string type = HtmScriptText(c, "strMimeType");
      if (type.empty()) type = "text/html";
      const int reach = host->ReachWindow(c, false, &d);
      LONG opened = 0;
      if (reach == HTM_REACH_LOCAL) {
        // While its own page is parsed, open reports success and opens nothing, so the writes that
        // follow go on into that page.
        if (ParsedNow(host, d)) {
          opened = 1;
        } else {
          if (d->m_pFrame) d->m_pFrame->LoadFrameSet(type.c_str());
          opened = host->OpenWrittenDocument(c.windowId, c.frameId, type.c_str()) ? 1 : 0;
        }
      } else if (reach == HTM_REACH_REMOTE) {
        // The text for another window is collected here until close; the window is sent command
        // 205 when the entry has been opened.
        opened = host->OpenWrittenDocument(c.windowId, c.frameId, type.c_str()) ? 1 : 0;
        if (opened) host->SendCommand(c.windowId, c.frameId, 205, type.c_str(), nullptr);
      }
      // The script finds success or failure in iStatus; the call's own status is 1 in both cases.
      c.output->Add("iStatus", opened);
      *status = 1;
      return true;
    }
    case 200: {
      const int reach = host->ReachWindow(c, false, &d);
      LONG closed = 0;
      if (reach == HTM_REACH_NONE) {
        // Another origin's written page is not this script's to close.
      } else if (HtmWrittenDocument* w = host->TakeWrittenDocument(c.windowId, c.frameId)) {
        closed = HtmCloseWrittenDocument(host, w);
      } else if (reach == HTM_REACH_LOCAL) {
        closed = 1;
      } else if (reach == HTM_REACH_REMOTE) {
        host->SendCommand(c.windowId, c.frameId, 207, "DoIt", nullptr);
        closed = 1;
      }
      c.output->Add("iStatus", closed);
      *status = 1;
      return true;
    }
    case 201: {
      const int reach = host->ReachWindow(c, false, &d);
      if (reach == HTM_REACH_LOCAL) {
        // Refused with status 0 while the page is still parsed or a written document for the frame
        // is open.
        if (ParsedNow(host, d) || HtmFindWrittenDocument(host, c.windowId, c.frameId)) return true;
        d->PostResetContent();
        *status = 1;
      } else if (reach == HTM_REACH_REMOTE) {
        *status = host->SendCommand(c.windowId, c.frameId, 204, "Clear", nullptr) ? 1 : 0;
      }
      return true;
    }
    default:
      // 180, 186, 189, 190, 195 and 196 answer 0.
      return id >= 173 && id <= 201;
  }
}

// The initialiser does the work: it registers the group during static initialisation, and the
// constant is there to make it run.
const bool g_registered = [] {
  HtmSetScriptGroup(HTM_SG_DOCUMENT, &DocumentGroup);
  return true;
}();

}  // namespace
