// Random callbacks into the script dispatcher (kinds of the object model and others, random
// ids, frames and argument lists) and random window feature texts: no crash, statuses 0 or 1,
// features within their bits, escaped text only of kept bytes and "%XX".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmwindowobj.h"
#include "../quiethost.h"
#include "user/dialogs.h"

namespace {

// A form of each kind of control in a frame's page.
void AddForm(CHtmDocument& document, std::vector<std::unique_ptr<CHtmFormControl>>& controls, int post) {
  // The form is a raw pointer until document.AddForm takes it; if SetAction fails it is deleted
  // here, and the document gets neither form nor controls.
  auto* form = new CHtmForm();
  if (!form->SetAction("file:///nonexistent/f", nullptr, post, 0, &document)) {
    delete form;
    return;
  }
  form->SetName("f");
  document.AddForm(form);
  // The controls vector owns each control and the form only receives the raw pointer, which is why
  // the vector has to outlive the documents.
  auto add = [&](CHtmFormControl* c, const char* name) {
    controls.emplace_back(c);
    c->m_strName = name;
    form->AddElement(c, nullptr);
  };
  add(new CHtmLineEditElement(), "t");
  auto* password = new CHtmLineEditElement();
  password->m_nType = 0;
  add(password, "pw");
  add(new CHtmSubmitElement(), "go");
  add(new CHtmResetElement(), "no");
  add(new CHtmButtonElement(), "b");
  add(new CHtmPlainControl(HTM_KIND_CHECKBOX, "checkbox"), "c");
  add(new CHtmPlainControl(HTM_KIND_RADIO, "radio"), "r");
  // A second radio under the same name, so that "r" stands for two elements of one form.
  add(new CHtmPlainControl(HTM_KIND_RADIO, "radio"), "r");
  add(new CHtmPlainControl(HTM_KIND_TEXTAREA, "textarea"), "a");
  auto* select = new CHtmPlainControl(HTM_KIND_SELECT, "select-one");
  // Three options give the option numbers 0 to 2 something to hit.
  select->m_options.resize(3);
  add(select, "s");
  form->FlushPendingSelect();
  form->Close();
}

// One control with two frames: the top frame, id 50, holds two forms, and the child, id 51, holds
// one. Members are destroyed in reverse order of declaration, so the child goes first, then the
// control, then the event host it points to, and the form controls last.
struct World {
  // The controls outlive the documents whose forms list them.
  std::vector<std::unique_ptr<CHtmFormControl>> controls;
  QuietControlHost events;
  CRURUrizareCtrl control{&events};
  std::unique_ptr<CHtmFrameWnd> child;
  World() {
    control.Create(nullptr, {0, 0, 200, 100});
    control.m_scriptHost.m_nWindowId = 50;
    control.GetTopFrame()->m_node.m_nFrameId = 50;
    control.GetTopFrame()->m_strURL = "file:///nonexistent/a/";
    child = std::make_unique<CHtmFrameWnd>(&control, control.GetTopFrame());
    child->m_node.m_nFrameId = 51;
    child->m_strName = "kid";
    // The child's address names a host and the top frame's does not, so callbacks meet two frames
    // of different origin.
    child->m_strURL = "file://b.test/";
    AddForm(control.GetTopFrame()->m_document, controls, 0);
    AddForm(control.GetTopFrame()->m_document, controls, 1);
    AddForm(child->m_document, controls, 1);
    // The replaced hooks answer at once, so no dialog waits for a user and no window is opened.
    HtmScriptOutside::MessageDialog() = [](HWND, const char*, const char*, UINT) { return IDOK; };
    HtmScriptOutside::Prompt() = [](HWND, const char*, std::string*) -> INT_PTR { return IDOK; };
    HtmScriptOutside::ErrorReport() = [](HWND, const char*, const char*, const char*, const char*) -> INT_PTR {
      return IDOK;
    };
    HtmScriptOutside::OpenWindow() = [](const HtmScriptOutside::NewWindow&) { return static_cast<LONG>(0); };
    // Reply and result follow the low bits of the window id: 50 is even and has bit 1 set, so it
    // replies with the ftp address and returns 2.
    HtmScriptOutside::Command() = [](LONG w, LONG, DWORD, const char*, std::string* reply) {
      if (reply) *reply = (w & 1) ? "file:///nonexistent/x" : "ftp://c.test/";
      return static_cast<int>(w & 2);
    };
  }
};

const LONG kKinds[] = {1,   53,  94,  160, 172, 443, 455, 279, 282, 297, 300, 307, 317, 327, 346, 358,
                       370, 382, 398, 414, 425, 430, 207, 210, 229, 276, 248, 251, 0,   -1,  9999};
// The table has fewer than 256 entries, so one byte modulo its size can reach each name; the two
// that appear twice are drawn more often.
const char* const kNames[] = {"strMessage", "strFirstString", "strExpression", "nMsec", "nID", "strURL",
                              "strName", "strFeatures", "bFeaturesFlag", "location", "status",
                              "defaultStatus", "name", "iX", "iY", "strString", "strLineNo", "strPt",
                              "strMimeType", "bgColor", "fgColor", "cookie", "URL", "hash", "host", "hostname",
                              "href", "pathname", "port", "protocol", "search", "target", "iReloadType",
                              "strPage", "iLinkNo", "iImageSw", "iImageNo", "src", "iFormNo", "iElementNo",
                              "iOptionNo", "value", "defaultValue", "checked", "defaultChecked", "selectedIndex",
                              "selected", "defaultSelected", "text", "method", "action", "encoding",
                              "strOptionText", "strOptionValue", "iDefaultChecked", "iSelected", "iFormNo",
                              "iElementNo"};

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  LONG Long() {
    LONG v = 0;
    // Bytes are joined high byte first, so 00 00 01 02 gives 258. The shift is done unsigned
    // because the running value may be negative.
    for (int i = 0; i < 4; ++i) v = static_cast<LONG>((static_cast<uint32_t>(v) << 8) | Byte());
    return v;
  }
  std::string Text() {
    const size_t len = Byte() % 40;
    std::string s;
    // At most 39 bytes, fewer if the input ends; the low bit is forced so that no NUL cuts the
    // text short when it is passed as a C string.
    for (size_t i = 0; i < len && n; ++i) s += static_cast<char>(Byte() | 1);
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto world = std::make_unique<World>();
  CHtmScriptHost& host = world->control.m_scriptHost;
  Reader r{data, size};
  // The whole input is used twice: here as one text, and through the reader as the source of the
  // callbacks.
  const std::string features(reinterpret_cast<const char*>(data), size);
  LONG w = -1, h = -1;
  DWORD f = 0;
  HtmParseWindowFeatures(features.c_str(), &w, &h, &f);
  // Both sizes start at -1, so this also fails if the parser leaves either one unset.
  if (w < 0 || h < 0 || f > 0x7F) std::abort();
  const std::string escaped = HtmUrlEscape(features.c_str(), HtmScriptEscapeTable());
  for (size_t i = 0; i < escaped.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(escaped[i]);
    // The test for 0x80 comes first and keeps the table index below 128. A '%' is accepted without
    // looking at the digits after it.
    if (c >= 0x80 || (c != '%' && !HtmScriptEscapeTable()[c])) std::abort();
  }
  HtmUrlUnescape(features.c_str());

  host.m_pCurrentDocument = (r.Byte() & 1) ? &world->child->m_document : &world->control.GetTopFrame()->m_document;
  for (int call = 0; call < 16 && r.n; ++call) {
    const uint8_t pick = r.Byte();
    // A pick below 200 chooses from the table, for example 64 % 31 = 2 gives kind 94; the rest
    // take any four bytes as the kind.
    const LONG kind = pick < 200 ? kKinds[pick % (sizeof kKinds / sizeof kKinds[0])] : r.Long();
    // Two bytes modulo 520 keep ids within 0 to 519, so 528 becomes 8.
    LONG id = (r.Byte() << 8 | r.Byte()) % 520;
    // Navigation would start real page loads; the document's, location's and image's writers
    // run with addresses on the file system instead (the frames show file: pages).
    if (id == 96 || id == 134) id = 95;
    const uint8_t frameSel = r.Byte();
    // Bytes 0 to 79 give -1, 80 to 159 the child, 160 to 199 the top frame, and higher ones an
    // arbitrary id.
    const LONG frame = frameSel < 80 ? -1 : frameSel < 160 ? 51 : frameSel < 200 ? 50 : r.Long();
    const LONG window = (r.Byte() & 3) ? 50 : r.Long();
    CArgList in, out;
    const int args = r.Byte() % 6;
    for (int i = 0; i < args; ++i) {
      const char* name = kNames[r.Byte() % (sizeof kNames / sizeof kNames[0])];
      const uint8_t how = r.Byte();
      // Small numbers name the forms, controls and options that are there.
      if (how & 2) in.Add(name, static_cast<LONG>(how >> 2) % 12 - 1);
      else if (how & 1) in.Add(name, r.Long());
      else in.Add(name, r.Text().c_str());
    }
    // The host is the same for all calls of a run, so state left by one callback is met by the
    // next, while the argument lists start empty each time.
    const LONG status = host.OnEngineCallback(window, frame, kind, id, &in, &out);
    if (status != 0 && status != 1) std::abort();
  }
  // Both documents are released from the host while they still exist, and the current document is
  // cleared before the child frame that may own it is destroyed.
  host.ReleaseFrame(&world->child->m_document);
  host.ReleaseFrame(&world->control.GetTopFrame()->m_document);
  host.m_pCurrentDocument = nullptr;
  world->child.reset();
  return 0;
}
