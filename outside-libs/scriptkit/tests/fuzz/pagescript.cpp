// Page scripts from any server through the page-script engine with its time and memory limits,
// against a small control that answers every read and call: a window with two frames, a form
// with its controls and options, a link and an image. The input's first byte picks the road
// (a plain run, a watch, or a window, form, link, image or control handler) and the limits; the
// rest is the script. No script may crash the engine, run past its limits, or hand the control
// an argument list that does not hold what it names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scriptkit/pagescript.h"

namespace {

// Each kind's reads come back with plausible values; everything else reads as undefined.
LONG Answer(void*, LONG, LONG, LONG kind, LONG id, CArgList* input, CArgList* output) {
  for (const CArgList::Entry& e : input->Entries())
    if (e.name.empty() || (!e.isText && !e.text.empty())) std::abort();
  if (kind == 94 && id == 103) output->Add("name", "main");
  if (kind == 94 && id == 95) output->Add("location", "http://a.test/dir/page.html?q=1#top");
  if (kind == 94 && id == 130) output->Add("iStatus", 1);
  if (kind == 94 && id == 131) {
    output->Add("iStatus", 1);
    output->Add("strString", "入力");
  }
  if (kind == 1 && id == 3) output->Add("strResult", "a%20b");
  if (kind == 160 && id == 161) output->Add("length", 2);
  if (kind >= 300 && kind < 440) {
    output->Add("value", "text");
    output->Add("checked", 1);
    output->Add("selectedIndex", 0);
    output->Add("length", 2);
  }
  if (kind == 172) {
    output->Add("title", "題名");
    output->Add("lastModified", "01/02/97 10:00:00");
    output->Add("cookie", "a=1; b=2");
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t road = data[0];
  const std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
  CJavaScript js(nullptr, &Answer);
  // Short limits keep the runs quick; the engine's own are longer but of the same kind.
  js.SetLimits((road & 0x80) ? 50 : 200, (road & 0x40) ? (1u << 20) : (4u << 20));
  if (!js.Open()) std::abort();
  js.EntryWindow(1, -1);
  js.EntryFrame(1, 2, 0, "left", -1);
  js.EntryFrame(1, 3, 1, "right", -1);
  js.EntryOpener(1, 9);
  js.EntryForm(1, -1, 0, "order");
  js.EntryElement(1, -1, 0, 0, "text", "who", -1);
  js.EntryElement(1, -1, 0, 1, "radio", "size", 0);
  js.EntryElement(1, -1, 0, 2, "select-one", "pick", -1);
  js.EntryOption(1, -1, 0, 2, 0, "一");
  js.EntryOption(1, -1, 0, 2, 1, "two");
  js.EntryLinkArea(1, -1, 0, "home");
  js.EntryImage(1, -1, 0, "logo", 0);
  js.EntryEmbed(1, -1, 0, "clip");
  js.EntryPlugin(1, -1, 0, "Player", "player.dll", "A player", "1.0");
  js.EntryMimeType(1, -1, 0, "audio/x-wav", "wav", "Wave sound");
  const LONG frame = (road & 0x20) ? 2 : -1;
  const char* text = script.c_str();
  switch (road & 0x0F) {
    case 0: js.RunScript(1, frame, text); break;
    case 1: {
      std::string result;
      js.RunWatch(1, frame, text, &result, road >> 4 & 1);
      break;
    }
    case 2: js.RunScriptOnWindowEvent(PL_EVENT_LOAD + (road >> 4) % 13, 1, frame, text); break;
    case 3: js.RunScriptOnFrameEvent(PL_EVENT_UNLOAD, 1, 2, text); break;
    case 4: js.RunScriptOnFormEvent(PL_EVENT_SUBMIT, 1, frame, 0, text); break;
    case 5: js.RunScriptOnLinkAreaEvent(PL_EVENT_CLICK, 1, frame, 0, text); break;
    case 6: js.RunScriptOnImageEvent(PL_EVENT_ERROR, 1, frame, 0, text); break;
    case 7: js.RunScriptOnElementEvent(PL_EVENT_CHANGE, 1, frame, 0, 2, text, 1); break;
    default:
      // A script, then a handler and a watch in the world it left.
      js.RunScript(1, frame, text);
      js.RunScriptOnElementEvent(PL_EVENT_CLICK, 1, -1, 0, 0, "this.form.who.value = 'x'; return true", -1);
      {
        std::string result;
        js.RunWatch(1, -1, "document.title + ':' + typeof order", &result, 0);
      }
      break;
  }
  js.Clean(1, 2);
  js.Close();
  return 0;
}
