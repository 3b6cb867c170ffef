// Page scripts: every access of a page object reaches the callback as (kind, id) with its
// arguments, frames keep their own globals, and scripts that do not end or grow are stopped
// and reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptkit/pagescript.h"

namespace {

// One callback call as it arrived. The input entries are copied, so a test can read them after the
// script has ended.
struct Seen {
  LONG window, frame, kind, id;
  std::vector<CArgList::Entry> input;
};

// Answers like a small control: status and name kept, location fixed, confirm says OK.
struct Recorder {
  // In order of arrival, which Find depends on.
  std::vector<Seen> calls;
  // `status` holds the last value a script wrote, while `name` is what a read of the window's name
  // gets.
  std::string status, name = "main";
  // Static so that it fits the engine's callback type; the recorder comes back through the context
  // pointer given to the CJavaScript constructor. The call is stored before it is answered, so
  // kinds without an answer here are recorded too.
  static LONG Callback(void* context, LONG w, LONG f, LONG kind, LONG id, CArgList* in, CArgList* out) {
    auto* r = static_cast<Recorder*>(context);
    r->calls.push_back({w, f, kind, id, in->Entries()});
    if (kind == 94 && id == 100) in->FindName("status", &r->status);
    if (kind == 94 && id == 103) out->Add("name", r->name.c_str());
    if (kind == 94 && id == 95) out->Add("location", "http://a.test/x.html");
    if (kind == 94 && id == 130) out->Add("iStatus", 1);
    if (kind == 94 && id == 131) {
      out->Add("iStatus", 1);
      out->Add("strString", "入力");
    }
    if (kind == 1 && id == 3) out->Add("strResult", "a+b");
    if (kind == 160 && id == 161) out->Add("length", 2);
    return 1;
  }
  // Gives the first matching call, not the latest. The pointer goes into `calls` and may dangle
  // once another script adds to the vector, so tests read it before the next run.
  const Seen* Find(LONG kind, LONG id) const {
    for (const auto& s : calls)
      if (s.kind == kind && s.id == id) return &s;
    return nullptr;
  }
};

// Numbers come back as decimal text, so one comparison serves both entry types. The two marker
// texts tell a call that never came from a call without that argument, and a null `s` is allowed,
// so the result of Find can be passed straight in.
std::string Text(const Seen* s, const char* name) {
  if (!s) return "<none>";
  for (const auto& e : s->input)
    if (e.name == name) return e.isText ? e.text : std::to_string(e.value);
  return "<missing>";
}

}  // namespace

// The script checks the values it reads itself and throws on a mismatch, which makes RunScript
// fail; the expectations after it check what went out to the callback.
TEST(PageScript, AccessesBecomeCallsWithKindsAndIds) {
  Recorder r;
  CJavaScript js(&r, &Recorder::Callback);
  ASSERT_TRUE(js.Open());
  js.EntryWindow(7, -1);
  ASSERT_TRUE(js.RunScript(7, -1,
                           "window.status = 'x'; status = 'y' + 1; var n = name; "
                           "var ok = confirm('really?'); var p = prompt('何?', 'def');"
                           "var h = '' + location; document.bgColor = 'red'; setTimeout('f()', 0);"
                           "var q = escape('a b'); history.go(-1); var l = frames.length;"
                           "window.mine = 5; var m = window.mine;"
                           "document.title2 = 1;"
                           "if (!(ok === true && p === '入力' && h == 'http://a.test/x.html' && q == 'a+b' && l == 2 && m == 5 && n == 'main')) throw new Error('wrong ' + [ok, p, h, q, l, m, n]);"));
  // Both the window.status and the bare status assignment reach the callback. The recorder keeps
  // the last one, 'y' + 1, while Find(94, 100) still gives the first, with 'x'.
  EXPECT_EQ(r.status, "y1");
  EXPECT_EQ(Text(r.Find(94, 130), "strMessage"), "really?");
  EXPECT_EQ(Text(r.Find(94, 131), "strMessage"), "何?");  // Shift-JIS both ways
  EXPECT_EQ(Text(r.Find(94, 131), "strFirstString"), "def");
  EXPECT_EQ(Text(r.Find(172, 176), "bgColor"), "red");
  EXPECT_EQ(Text(r.Find(94, 132), "strExpression"), "f()");
  EXPECT_EQ(Text(r.Find(94, 132), "nMsec"), "0");
  EXPECT_EQ(Text(r.Find(443, 454), "strPage"), "-1");
  // Asserted rather than expected, because the next lines dereference the result.
  ASSERT_NE(r.Find(94, 100), nullptr);
  EXPECT_EQ(r.Find(94, 100)->window, 7);
  EXPECT_EQ(r.Find(94, 100)->frame, -1);
  // Kind 1 with id 2 is the error report; its strMessage, strLine and strLineNo are read by other
  // tests here.
  EXPECT_EQ(r.Find(1, 2), nullptr);  // no error
  // A script's own names stay in the engine: no call for mine or title2.
  for (const auto& s : r.calls) EXPECT_TRUE(s.kind == 94 || s.kind == 172 || s.kind == 455 || s.kind == 1 ||
                                            s.kind == 443 || s.kind == 160) << s.kind;
}

TEST(PageScript, FramesHaveOwnGlobalsAndReachEachOther) {
  Recorder r;
  CJavaScript js(&r, &Recorder::Callback);
  ASSERT_TRUE(js.Open());
  js.EntryWindow(7, -1);
  // The frame's id and its place in the frames list are separate numbers: parent.frames[1] in the
  // script means the frame with id 22.
  js.EntryFrame(7, 21, 0, "left", -1);
  js.EntryFrame(7, 22, 1, "right", -1);
  ASSERT_TRUE(js.RunScript(7, 21, "var v = 1; parent.frames[1].status = 'to right'; top.left.name;")) << Text(r.Find(1, 2), "strMessage");
  const Seen* s = r.Find(94, 100);
  ASSERT_NE(s, nullptr);
  // The script ran in frame 21, but the call names the frame whose object was touched.
  EXPECT_EQ(s->frame, 22);
  EXPECT_EQ(r.Find(94, 103)->frame, 21);
  // The other frame has its own globals.
  EXPECT_TRUE(js.RunScript(7, 22, "if (typeof v != 'undefined') throw 1;"));
  // Frame 21 had v = 1 from the first run. After Clean the same id starts with fresh globals, so
  // the typeof test passes.
  js.Clean(7, 21);
  EXPECT_TRUE(js.RunScript(7, 21, "if (typeof v != 'undefined') throw 1;"));
}

// The try/catch case shows that a script cannot outlive its time limit by catching the error and
// looping again.
TEST(PageScript, ErrorsAndLimitsAreReported) {
  struct Case {
    const char* script;
    // Matched anywhere in the message, whereas `line` must equal the reported source line in full:
    // the first case fails on its second line, so that line's text is expected.
    const char* message;  // a part of the reported message
    const char* line;
  };
  const Case cases[] = {
      {"var a = 1;\nnosuch();", "nosuch", "nosuch();"},
      {"for (;;) {}", "time limit", ""},
      {"while (true) { try { for (;;) {} } catch (e) {} }", "time limit", ""},
      {"var s = 'x'; var a = []; for (;;) a.push(s += s);", "", ""},
  };
  for (const auto& c : cases) {
    Recorder r;
    CJavaScript js(&r, &Recorder::Callback);
    // 4u << 20 is 4,194,304. The last case pushes strings of 2, 4, 8 and so on characters and
    // keeps them all, so 21 pushes already hold 4,194,302 characters.
    js.SetLimits(300, 4u << 20);
    ASSERT_TRUE(js.Open());
    EXPECT_FALSE(js.RunScript(3, -1, c.script)) << c.script;
    const Seen* s = r.Find(1, 2);
    ASSERT_NE(s, nullptr) << c.script;
    EXPECT_NE(Text(s, "strMessage").find(c.message), std::string::npos) << Text(s, "strMessage");
    EXPECT_EQ(Text(s, "strLine"), c.line) << Text(s, "strLineNo");
    // The engine goes on working after it.
    EXPECT_TRUE(js.RunScript(3, -1, "status = 'after'"));
    EXPECT_EQ(r.status, "after");
  }
}

// A script stopped at its time limit inside a native call (a getter of the inputs, a valueOf of
// an argument): what the call held is freed, or LeakSanitizer names it when the tests end.
TEST(PageScript, AScriptStoppedInsideANativeCallLeavesNothingBehind) {
  // These go straight to the native function under the page objects, with kind, id, window, frame
  // and inputs. 94, 100, 3, -1 is the status write of window 3; the second script puts the looping
  // object in place of the id.
  const char* scripts[] = {
      "__call(94, 100, 3, -1, {status: 'x', get loop() { for (;;) {} }});",
      "__call(94, {valueOf: function () { for (;;) {} }}, 3, -1, {status: 'x'});",
  };
  for (const char* script : scripts) {
    Recorder r;
    CJavaScript js(&r, &Recorder::Callback);
    js.SetLimits(300, 4u << 20);
    ASSERT_TRUE(js.Open());
    EXPECT_FALSE(js.RunScript(3, -1, script)) << script;
    EXPECT_TRUE(js.RunScript(3, -1, "status = 'after'"));
    EXPECT_EQ(r.status, "after");
  }
}

TEST(PageScript, HandlersAndWatches) {
  Recorder r;
  CJavaScript js(&r, &Recorder::Callback);
  ASSERT_TRUE(js.Open());
  // A handler that returns false gives 0, and one that returns nothing gives 1. No link or form
  // was entered for window 4, and the handlers run all the same.
  EXPECT_EQ(js.RunScriptOnLinkAreaEvent(PL_EVENT_CLICK, 4, -1, 0, "return false"), 0);
  EXPECT_EQ(js.RunScriptOnFormEvent(PL_EVENT_SUBMIT, 4, -1, 0, "status = 'sent'"), 1);
  EXPECT_EQ(r.status, "sent");
  std::string v;
  // The value comes back as text, hence "3"; an undefined result makes the watch itself return
  // false.
  EXPECT_TRUE(js.RunWatch(4, -1, "1 + 2", &v, 1));
  EXPECT_EQ(v, "3");
  EXPECT_FALSE(js.RunWatch(4, -1, "undefined", &v, 1));
  // No I/O of any kind is there.
  EXPECT_TRUE(js.RunScript(4, -1, "if (typeof require != 'undefined' || typeof print != 'undefined' || "
                                  "typeof __resolve != 'undefined') throw 1;"));
}

TEST(PageScript, FormsLinksAndImagesCarryTheirIndices) {
  Recorder r;
  CJavaScript js(&r, &Recorder::Callback);
  ASSERT_TRUE(js.Open());
  js.EntryForm(5, -1, 0, "order");
  js.EntryElement(5, -1, 0, 0, "text", "who", -1);
  // Two controls share the name "size", and the last argument is the place within that group.
  // size[1] is therefore the control with element number 2, which the radio check below expects.
  js.EntryElement(5, -1, 0, 1, "radio", "size", 0);
  js.EntryElement(5, -1, 0, 2, "radio", "size", 1);
  js.EntryElement(5, -1, 0, 3, "select-one", "pick", -1);
  js.EntryImage(5, -1, 0, "logo", 0);
  js.EntryElement(5, -1, 99999999, 0, "text", "huge", -1);  // ignored, not grown to
  ASSERT_TRUE(js.RunScript(5, -1,
                           "document.order.who.value = 'me';"
                           "document.forms[0].size[1].checked = true;"
                           "var l = document.forms.order.elements.length;"
                           "document.order.pick.options[2] = new Option('T', 'V', false, true);"
                           "document.order.pick.options[1] = null;"
                           "document.order.submit();"
                           "var s = document.logo.src; var h = '' + document.links[3];"
                           "if (document.forms[1] !== undefined) throw 1;"))
      << Text(r.Find(1, 2), "strMessage");
  const Seen* value = r.Find(346, 352);  // text control: value written at +6
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(Text(value, "value"), "me");
  EXPECT_EQ(Text(value, "iFormNo"), "0");
  EXPECT_EQ(Text(value, "iElementNo"), "0");
  const Seen* checked = r.Find(398, 408);  // radio: checked written at +10
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(Text(checked, "checked"), "1");
  EXPECT_EQ(Text(checked, "iElementNo"), "2");
  // Only the arrival of this call matters; its arguments are left unchecked.
  EXPECT_NE(r.Find(297, 298), nullptr);
  // Storing an Option arrives as id 441 with its text, its slot and its selected state, 1 from the
  // constructor's fourth argument. Storing null in a slot arrives as id 442 with just the slot
  // checked.
  EXPECT_EQ(Text(r.Find(414, 441), "strOptionText"), "T");
  EXPECT_EQ(Text(r.Find(414, 441), "iSelected"), "1");
  EXPECT_EQ(Text(r.Find(414, 441), "iOptionNo"), "2");
  EXPECT_EQ(Text(r.Find(414, 442), "iOptionNo"), "1");
  EXPECT_EQ(Text(r.Find(282, 296), "iFormNo"), "0");
  EXPECT_EQ(Text(r.Find(251, 264), "iImageNo"), "0");
  // No link was entered, yet links[3] still reaches the callback with its index, unlike forms[1],
  // which the script sees as undefined.
  EXPECT_EQ(Text(r.Find(210, 217), "iLinkNo"), "3");
}
