// The window object, the frames object and the global functions of page scripts, with their
// dialogs, window features and URL escaping.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "pagekit/genfunc.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmwindowobj.h"

namespace {

// Answers script calls on the window, frames, global and navigator objects, chosen by a numeric
// id. Each group function reads named arguments from c.input, adds named results to c.output, sets
// the status and returns whether it handled the id; g_registered installs the four groups during
// static initialisation. For calls aimed at a window, ReachWindow decides between acting on a
// local document and going through a command or hook to another window. The HtmScriptOutside hooks
// called here can be empty and are tested first. Feature parsing and URL escaping at the end serve
// the open and escape calls.
constexpr const char* kBoxTitle = "LOOKWELL - JavaScript";
constexpr UINT kCloseFrame = WM_USER + 201;
constexpr UINT kScrollFrame = WM_USER + 203;

std::string In(const HtmScriptContext& c, const char* name) {
  std::string v;
  c.input->FindName(name, &v);
  return v;
}

LONG InInt(const HtmScriptContext& c, const char* name) {
  // FindName's result is not checked, so the value starts at 0 for the case where nothing is
  // stored in it.
  LONG v = 0;
  c.input->FindName(name, &v);
  return v;
}

HWND OwnerOf(CHtmDocument* document) {
  // Null gives a dialog without an owner window.
  return document && document->m_pFrame ? document->m_pFrame->GetSafeHwnd() : nullptr;
}

// The text made absolute against the calling frame's base.
std::string Absolute(const HtmScriptContext& c, const std::string& text) {
  std::string base = c.current ? c.current->GetBaseURL() : std::string();
  // A frame without a base of its own resolves against its document's URL.
  if (base.empty()) base = CHtmScriptHost::DocumentURL(c.current);
  char* full = nullptr;
  // When no absolute form can be made, the text goes on unchanged rather than being lost.
  if (!HtmGetEntireURL(text.c_str(), base.c_str(), &full) || !full) return text;
  std::string out = full;
  // The returned string has to be released with GENFreeString, after the copy into out.
  GENFreeString(&full);
  return out;
}

void NavigateTo(CHtmDocument* d, const std::string& url) {
  // An empty URL is dropped here, so callers need not test for it.
  if (!d || !d->m_pFrame || url.empty()) return;
  HtmNavigation nav;
  nav.url = url;
  d->m_pFrame->Navigate(nav);
}

bool WindowExists(const HtmScriptContext& c, LONG windowId) {
  // Id 0 skips this shortcut and goes to the hook. Without a hook, any window other than the own
  // one counts as gone.
  if (windowId != 0 && windowId == c.host->OwnWindowId()) return true;
  auto& exists = HtmScriptOutside::WindowExists();
  return exists && exists(windowId);
}

// A reading property that another window answers by command.
bool ReadText(HtmScriptContext& c, const char* name, DWORD command, std::string (*local)(CHtmScriptHost*, CHtmDocument*),
              LONG* status) {
  // On failure neither the output nor *status is touched, so the 0 set by WindowGroup stands. The
  // local reader is a plain function pointer, which is why the lambdas passed in capture nothing
  // and receive the host as an argument.
  CHtmDocument* d = nullptr;
  const int reach = c.host->ReachWindow(c, false, &d);
  std::string value;
  if (reach == HTM_REACH_LOCAL) value = local(c.host, d);
  else if (reach != HTM_REACH_REMOTE || !c.host->SendCommand(c.windowId, c.frameId, command, nullptr, &value)) return false;
  c.output->Add(name, value.c_str());
  *status = 1;
  return true;
}

// Looks for the name first among this control's frames, then among the windows the hook knows, and
// only then asks for a new window. An empty name goes straight to the last step. The URL is made
// absolute up front because the receiver may have another base.
int Open(HtmScriptContext& c, LONG* status) {
  std::string url = In(c, "strURL");
  const std::string name = In(c, "strName");
  if (!url.empty()) url = Absolute(c, url);
  if (!name.empty()) {
    CHtmFrameNode* top = nullptr;
    // Climbs to the root node so that the search covers the whole frame tree, not just the part
    // below the calling frame.
    if (c.current && c.current->m_pFrame) {
      top = &c.current->m_pFrame->m_node;
      while (top->m_pParent) top = top->m_pParent;
    }
    // A frame of this control with that name is a link target: it navigates, nothing opens.
    if (CHtmFrameNode* f = top ? top->FindByName(name.c_str()) : nullptr) {
      if (!url.empty() && f->m_pWnd) NavigateTo(&f->m_pWnd->m_document, url);
      c.output->Add("iStatus", 1);
      // The frame lives in this control, so the script gets the control's own window id back.
      c.output->Add("iNewWindowID", c.host->OwnWindowId());
      return *status = 1;
    }
    auto& named = HtmScriptOutside::FindNamedWindow();
    if (LONG other = named ? named(name.c_str()) : 0) {
      std::string reply;
      // The found window answers with the id to use from here on, as decimal text. A failed
      // command or a reply of 0 falls through to opening a new window.
      if (c.host->SendCommand(other, other, 0x80000067, nullptr, &reply) && std::atol(reply.c_str()) != 0) {
        const LONG id = std::atol(reply.c_str());
        if (!url.empty()) c.host->SendCommand(id, id, 6, url.c_str(), nullptr);
        c.output->Add("iStatus", 1);
        c.output->Add("iNewWindowID", id);
        return *status = 1;
      }
    }
  }
  HtmScriptOutside::NewWindow request{c.windowId, url, name, 0, 0, 0};
  const std::string features = In(c, "strFeatures");
  // Without bFeaturesFlag the parser gets null, which means the default set; an empty feature
  // string with the flag set turns everything off instead.
  HtmParseWindowFeatures(InInt(c, "bFeaturesFlag") ? features.c_str() : nullptr, &request.width, &request.height,
                         &request.flags);
  auto& openWindow = HtmScriptOutside::OpenWindow();
  // A missing hook and a refused window both give id 0: iStatus is then 0 and no iNewWindowID is
  // added.
  const LONG id = openWindow ? openWindow(request) : 0;
  c.output->Add("iStatus", id ? 1 : 0);
  if (id) c.output->Add("iNewWindowID", id);
  return *status = id ? 1 : 0;
}

bool WindowGroup(LONG id, HtmScriptContext& c, LONG* status) {
  CHtmScriptHost* host = c.host;
  CHtmDocument* d = nullptr;
  *status = 0;
  switch (id) {
    case 95:
      ReadText(c, "location", 0x80000006, [](CHtmScriptHost*, CHtmDocument* x) { return CHtmScriptHost::DocumentURL(x); },
               status);
      return true;
    case 96: {
      // Resolved before the window is reached, since the base is that of the calling frame, not of
      // the target.
      const std::string url = Absolute(c, In(c, "location"));
      const int reach = host->ReachWindow(c, false, &d);
      if (reach == HTM_REACH_LOCAL) NavigateTo(d, url);
      else if (reach == HTM_REACH_REMOTE) host->SendCommand(c.windowId, c.frameId, 6, url.c_str(), nullptr);
      else return true;
      *status = 1;
      return true;
    }
    case 97:
      ReadText(c, "defaultStatus", 0x80000007,
               [](CHtmScriptHost* h, CHtmDocument* x) {
                 auto it = h->m_defaultStatus.find(x);
                 // A document that never had a default status set reads as an empty string.
                 return it == h->m_defaultStatus.end() ? std::string() : it->second;
               },
               status);
      return true;
    case 98:
    case 100: {
      const std::string text = In(c, id == 98 ? "defaultStatus" : "status");
      const int reach = host->ReachWindow(c, false, &d);
      if (reach == HTM_REACH_LOCAL) {
        // Only id 98 is remembered for later reads through id 97; id 100 just shows its text.
        if (id == 98) host->m_defaultStatus[d] = text;
        d->ShowStatusText(text.c_str());
      } else if (reach != HTM_REACH_REMOTE || !host->SendCommand(c.windowId, c.frameId, id == 98 ? 7 : 200, text.c_str(), nullptr)) {
        return true;
      }
      *status = 1;
      return true;
    }
    case 99:
      return true;
    case 103: {
      LONG ignored = 0;
      ReadText(c, "name", 0x80000065,
               [](CHtmScriptHost*, CHtmDocument* x) { return x->m_pFrame ? x->m_pFrame->m_strName : std::string(); },
               &ignored);
      return true;  // status 0 either way
    }
    case 104: {
      // The name can be given once, and only locally. A reserved target name in any letter case
      // leaves status 0, while a frame that already has a name keeps it and still answers 1.
      const std::string name = In(c, "name");
      if (host->ReachWindow(c, false, &d) != HTM_REACH_LOCAL || !d->m_pFrame) return true;
      static const char* const reserved[] = {"_top", "_parent", "_self", "_blank"};
      for (const char* r : reserved)
        if (strcasecmp(name.c_str(), r) == 0) return true;
      if (d->m_pFrame->m_strName.empty() && !name.empty()) d->m_pFrame->SetTargetName(name.c_str());
      *status = 1;
      return true;
    }
    case 105:
      c.output->Add("closed", WindowExists(c, c.windowId) ? 0 : 1);
      *status = 1;
      return true;
    case 129:
    case 130: {
      auto& box = HtmScriptOutside::MessageDialog();
      const std::string text = In(c, "strMessage");
      const int r = box ? box(OwnerOf(c.current), text.c_str(), kBoxTitle, id == 129 ? 0x30 : 0x21) : 0;
      // Only confirm (130) reports the button; for alert (129) the answer is dropped. With no
      // dialog hook r is 0, so confirm reads as not accepted.
      if (id == 130) c.output->Add("iStatus", r == IDOK ? 1 : 0);
      *status = 1;
      return true;
    }
    case 131: {
      auto& prompt = HtmScriptOutside::Prompt();
      // The hook edits this copy in place. On cancel, or without a hook, the script gets its
      // original first string back, read again from the input.
      std::string input = In(c, "strFirstString");
      const INT_PTR r = prompt ? prompt(OwnerOf(c.current), In(c, "strMessage").c_str(), &input) : IDCANCEL;
      c.output->Add("iStatus", r == IDOK ? 1 : 0);
      c.output->Add("strString", r == IDOK ? input.c_str() : In(c, "strFirstString").c_str());
      *status = 1;
      return true;
    }
    case 132: {
      if (host->ReachWindow(c, false, &d) != HTM_REACH_LOCAL) return true;
      const UINT_PTR timer =
          host->SetTimeout(d, In(c, "strExpression").c_str(), static_cast<UINT>(InInt(c, "nMsec")));
      c.output->Add("nID", static_cast<LONG>(timer));
      *status = timer ? 1 : 0;
      return true;
    }
    case 133:
      if (host->ReachWindow(c, false, &d) == HTM_REACH_LOCAL)
        *status = host->ClearTimeout(d, static_cast<UINT_PTR>(InInt(c, "nID")));
      return true;
    case 134:
      Open(c, status);
      return true;
    case 135: {
      const int reach = host->ReachWindow(c, false, &d);
      int closed = 0;
      if (reach == HTM_REACH_LOCAL && d->m_pFrame && d->m_pFrame->GetSafeHwnd()) {
        const HWND w = d->m_pFrame->GetSafeHwnd();
        // Posted, so the script call does not wait for the frame to close; closed = 1 means that
        // the message was queued.
        closed = PostMessageA(w, kCloseFrame, reinterpret_cast<WPARAM>(w), c.frameId) ? 1 : 0;
      } else if (reach == HTM_REACH_REMOTE) {
        auto& closeWindow = HtmScriptOutside::CloseWindow();
        closed = closeWindow ? closeWindow(c.windowId) : 0;
      }
      c.output->Add("iStatus", closed);
      *status = closed;
      return true;
    }
    case 136: {
      const LONG x = InInt(c, "iX"), y = InInt(c, "iY");
      // A scroll by nothing posts no message. The status stays 0 on every path of this case, even
      // when a scroll was posted.
      if (x == 0 && y == 0) return true;
      if (host->ReachWindow(c, false, &d) == HTM_REACH_LOCAL && d->m_pFrame && d->m_pFrame->GetSafeHwnd())
        PostMessageA(d->m_pFrame->GetSafeHwnd(), kScrollFrame, static_cast<WPARAM>(x), static_cast<LPARAM>(y));
      return true;
    }
    case 137:
    case 138: {
      if (host->ReachWindow(c, false, &d) != HTM_REACH_LOCAL || !d->m_pFrame) return true;
      HWND top = d->m_pFrame->GetSafeHwnd();
      while (top && GetParent(top)) top = GetParent(top);
      // 137 brings forward the window next below in the z-order, 138 the top-level window itself.
      // The status is 1 even if no window was found.
      if (id == 137 && top) top = GetWindow(top, GW_HWNDNEXT);
      if (top) SetForegroundWindow(top);
      *status = 1;
      return true;
    }
    case 139:
      c.output->Add("iStatus", WindowExists(c, c.windowId) ? 1 : 0);
      *status = 1;
      return true;
    default:
      // 101, 102 and 106-128 are the engine's own or not supported: answered 0.
      return id >= 101 && id <= 128;
  }
}

bool FramesGroup(LONG id, HtmScriptContext& c, LONG* status) {
  if (id != 161) return false;
  CHtmDocument* d = nullptr;
  LONG count = 0;
  // A window that cannot be reached locally has length 0, and the status is still 1.
  if (c.host->ReachWindow(c, false, &d) == HTM_REACH_LOCAL && d->m_pFrame)
    count = static_cast<LONG>(d->m_pFrame->m_node.m_children.size());
  c.output->Add("length", count);
  *status = 1;
  return true;
}

bool GlobalGroup(LONG id, HtmScriptContext& c, LONG* status) {
  switch (id) {
    case 2: {
      auto& report = HtmScriptOutside::ErrorReport();
      std::string url = In(c, "strURL");
      if (url.empty()) url = CHtmScriptHost::DocumentURL(c.current);
      // Caps the URL shown in the report at 256 characters.
      if (url.size() > 256) url.resize(256);
      // The temporary strings live until the end of this full expression, so their c_str()
      // pointers hold for the whole call. A missing hook counts as OK, and only Cancel gives
      // status 0.
      const INT_PTR r = report ? report(OwnerOf(c.current), url.c_str(), In(c, "strMessage").c_str(),
                                        In(c, "strLine").c_str(), In(c, "strPt").c_str())
                               : IDOK;
      *status = r == IDCANCEL ? 0 : 1;
      return true;
    }
    case 3:
    case 4: {
      const std::string text = In(c, "strString");
      const std::string out = id == 3 ? HtmUrlEscape(text.c_str(), HtmScriptEscapeTable()) : HtmUrlUnescape(text.c_str());
      c.output->Add("strResult", out.c_str());
      *status = 1;
      return true;
    }
    default:
      return false;
  }
}

bool NavigatorGroup(LONG id, HtmScriptContext& c, LONG* status) {
  const char* name = nullptr;
  const char* value = nullptr;
  switch (id) {
    case 54: name = "appCodeName", value = "Mozilla"; break;
    case 56: name = "appName", value = "Netscape"; break;
    case 58: name = "appVersion", value = "3.0 (Win95/NT)"; break;
    case 60: name = "userAgent", value = "Mozilla/3.0 (compatible; Lookwell3.0; Windows95/NT)"; break;
    // Returns here because the value is a number, while the shared Add below takes text. The cast
    // picks the LONG overload, as a bare 0 could also convert to a null pointer.
    case 62: c.output->Add("javaEnabled", static_cast<LONG>(0)); *status = 1; return true;
    default: return false;
  }
  c.output->Add(name, value);
  *status = 1;
  return true;
}

// The initialiser exists for its side effect: it runs before main and makes the four groups known
// without an explicit call.
const bool g_registered = [] {
  HtmSetScriptGroup(HTM_SG_WINDOW, &WindowGroup);
  HtmSetScriptGroup(HTM_SG_FRAMES, &FramesGroup);
  HtmSetScriptGroup(HTM_SG_GLOBAL, &GlobalGroup);
  HtmSetScriptGroup(HTM_SG_NAVIGATOR, &NavigatorGroup);
  return true;
}();

}  // namespace

// ---- what the rest of the suite answers

std::function<int(HWND, const char*, const char*, UINT)>& HtmScriptOutside::MessageDialog() {
  // Built on first use and returned by reference, so a caller can put another dialog in its place.
  static std::function<int(HWND, const char*, const char*, UINT)> f = [](HWND owner, const char* text,
                                                                          const char* title, UINT style) {
    // alert and confirm: OK is the default button of both.
    if (HtmAnswerWithoutScreen(title, {text})) return IDOK;
    return MessageBoxA(owner, text, title, style);
  };
  return f;
}

std::function<int(LONG, LONG, DWORD, const char*, std::string*)>& HtmScriptOutside::Command() {
  static std::function<int(LONG, LONG, DWORD, const char*, std::string*)> f;
  return f;
}

std::function<LONG(const HtmScriptOutside::NewWindow&)>& HtmScriptOutside::OpenWindow() {
  static std::function<LONG(const NewWindow&)> f;
  return f;
}

std::function<LONG(const char*)>& HtmScriptOutside::FindNamedWindow() {
  static std::function<LONG(const char*)> f;
  return f;
}

std::function<bool(LONG)>& HtmScriptOutside::WindowExists() {
  static std::function<bool(LONG)> f;
  return f;
}

std::function<int(LONG)>& HtmScriptOutside::CloseWindow() {
  static std::function<int(LONG)> f;
  return f;
}

// ---- window features

void HtmParseWindowFeatures(const char* text, LONG* width, LONG* height, DWORD* flags) {
  struct Feature {
    const char* name;
    DWORD bit;
  };
  static const Feature kFeatures[] = {{"SCROLLBARS", 0x1}, {"RESIZABLE", 0x2},    {"TOOLBAR", 0x4},
                                      {"MENUBAR", 0x8},    {"LOCATION", 0x10},    {"DIRECTORIES", 0x20},
                                      {"STATUS", 0x40},    {"WIDTH", 0x80},       {"HEIGHT", 0x100}};
  LONG w = 0, h = 0;
  DWORD f = 0;
  if (!text) {
    // Null text switches on all seven on/off features; the size stays 0 by 0.
    f = 0x7F;
  } else {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto stop = [&](char c) { return c == 0 || c == ',' || blank(c); };
    const char* p = text;
    for (;;) {
      while (*p && (blank(*p) || *p == ',')) ++p;
      if (!*p) break;
      const Feature* found = nullptr;
      // Compares only the length of the known name, so a longer word starting with it matches too:
      // "statusbar" sets STATUS, and the leftover "bar" is then skipped as unknown.
      for (const Feature& k : kFeatures)
        if (strncasecmp(p, k.name, std::strlen(k.name)) == 0) {
          found = &k;
          break;
        }
      if (!found) {
        while (!stop(*p)) ++p;
        continue;
      }
      p += std::strlen(found->name);
      while (blank(*p)) ++p;
      // A bare name means on. Blanks before the '=' were skipped, so "toolbar =no" is still read
      // as a value.
      if (*p != '=') {
        f |= found->bit;
        continue;
      }
      ++p;
      // No blanks are skipped after the '=', so "toolbar= yes" has an empty value and leaves the
      // bit as it was; "yes" is then passed over as an unknown word.
      const char* v = p;
      while (!stop(*p)) ++p;
      const std::string value(v, p);
      if (found->bit == 0x80 || found->bit == 0x100) {
        long n = 0;
        for (char ch : value) {
          if (ch < '0' || ch > '9') break;
          // Digits stop being taken once n reaches 100000000, so the largest result is 999999999,
          // which fits a 32-bit LONG.
          if (n < 100000000) n = n * 10 + (ch - '0');
        }
        (found->bit == 0x80 ? w : h) = static_cast<LONG>(n);
      } else if (!value.empty() && value[0] == '0') {
        f &= ~found->bit;
      } else if (!value.empty() && value[0] >= '1' && value[0] <= '9') {
        f |= found->bit;
      } else if (strcasecmp(value.c_str(), "yes") == 0) {
        f |= found->bit;
      } else if (strcasecmp(value.c_str(), "no") == 0) {
        f &= ~found->bit;
      }
    }
    // A bare "width" or "height" sets its bit above; those two only tell the sizes apart and must
    // not reach the caller.
    f &= ~(0x80u | 0x100u);
  }
  if (width) *width = w;
  if (height) *height = h;
  if (flags) *flags = f;
}

// ---- escaping

const bool* HtmScriptEscapeTable() {
  // Filled once on first use. It has 128 entries, so a caller must check that a character is below
  // 0x80 before indexing.
  static const bool* table = [] {
    static bool t[128] = {};
    // Lower-case ASCII letters lie 32 above the capitals, so one loop marks both.
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 32] = true;
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    for (char c : std::string("*+-./@_")) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  return table;
}

// Space becomes '+', kept characters pass through and every other byte becomes '%' with two hex
// digits: byte 0xE9 gives "%E9". Null text gives an empty string, and a null table keeps nothing.
std::string HtmUrlEscape(const char* text, const bool* keep) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (!text) return out;
  // Three characters per byte is the worst case, so the string need not grow in the loop.
  out.reserve(std::strlen(text) * 3 + 16);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == ' ') {
      out += '+';
    } else if (*p < 0x80 && keep && keep[*p]) {
      out += static_cast<char>(*p);
    } else {
      out += '%';
      out += kHex[*p >> 4];
      out += kHex[*p & 15];
    }
  }
  return out;
}

// Takes one or two hex digits after '%': "%41" gives "A", "%4" at the end gives the byte 4, and
// "%zz" stays as it is. Null text gives an empty string.
std::string HtmUrlUnescape(const char* text) {
  std::string out;
  if (!text) return out;
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (const char* p = text; *p; ++p) {
    if (*p == '%') {
      int v = 0, n = 0;
      // Looks one character ahead and steps only over digits it uses, so p ends on the last one
      // and the loop's ++p goes on to the next character. The p[1] test stops at the end of the
      // text.
      while (n < 2 && p[1] && hex(p[1]) >= 0) {
        v = v * 16 + hex(p[1]);
        ++p;
        ++n;
      }
      // "%" with no digit after it stays as it is.
      out += n ? static_cast<char>(v) : '%';
    } else if (*p == '+') {
      out += ' ';
    } else {
      out += *p;
    }
  }
  return out;
}
