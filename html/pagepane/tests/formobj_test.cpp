// The forms, form, control, select and option objects with scriptkit's real engine on pages
// parsed from page streams; form and control events reaching the page's scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "captureserver.h"
#include "daemons.h"
#include "loadhelpers.h"
#include "pel/testing.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmsettings.h"
#include "quiethost.h"

namespace {

// Drives the script side of forms in two ways: script text run through the page's script host, and
// engine callbacks made directly with argument lists built by hand. The fixture puts its own
// engine factory in place before the base set-up, so an engine made there logs the registered
// options and otherwise acts as the real one. A test loads markup with Show, acts through Run or
// Eval, then compares what scripts see with the form and control objects underneath. Calls about
// the top frame pass kWindow as both window and frame id.
constexpr LONG kWindow = 100;

// The real engine, with the options the control registers noted on the way.
class NotingEngine : public CJavaScript {
 public:
  // The vector is borrowed: it has to outlive every EntryOption call on this engine.
  NotingEngine(void* context, HtmScriptCallbackProc callback, std::vector<std::string>* notes)
      : CJavaScript(context, callback), notes_(notes) {}
  void EntryOption(LONG w, LONG f, LONG form, LONG element, LONG option, const char* text) override {
    // Form 0, element 5, option 1 with text B is noted as "0.5.1 B". Window and frame ids are left
    // out, so equal positions in two frames would read alike.
    notes_->push_back(std::to_string(form) + "." + std::to_string(element) + "." + std::to_string(option) + " " + text);
    CJavaScript::EntryOption(w, f, form, element, option, text);
  }

 private:
  std::vector<std::string>* notes_;
};

class FormObjects : public Loading {
 protected:
  void SetUp() override {
    // Set before the base SetUp, or an engine made during it would be the plain one and the
    // options list would stay empty.
    HtmScriptEngineStandIn() = [this](void* context, HtmScriptCallbackProc callback) -> CJavaScript* {
      return new NotingEngine(context, callback, &options);
    };
    Loading::SetUp();
    HtmSetScripting(true);
    // Run, Eval and Call pass kWindow, so the host has to carry the same id.
    Host().m_nWindowId = kWindow;
  }
  void TearDown() override {
    // The factory goes last and must go: its lambda holds this fixture's address, which is dead
    // once the next test runs.
    Loading::TearDown();
    HtmScriptEngineStandIn() = nullptr;
  }
  std::vector<std::string> options;  // the options registered, as form.element.option text
  CHtmScriptHost& Host() { return control.m_scriptHost; }
  // Runs the text against the top frame's document. The tests take 1 as "the script ran", which
  // says nothing about whether an assignment in it had an effect.
  int Run(const std::string& text) { return Host().RunScript(kWindow, kWindow, &Top().m_document, nullptr, text.c_str()); }
  // The value comes back as text, so expectations compare with "2", "false" or "undefined"; out
  // stays empty if nothing is written to it.
  std::string Eval(const std::string& expression) {
    std::string out;
    Host().RunWatch(kWindow, kWindow, &out, expression.c_str(), &Top().m_document);
    return out;
  }
  void Show(const std::string& page) { ASSERT_TRUE(ShowPage(Top(), page)); }
  CHtmForm* Form(int i) { return Top().m_document.FindForm(i); }
  // Does what the engine does when a script touches an object, but with a kind, id and arguments
  // chosen by the test. The current document is set for the length of the call only, so no later
  // step depends on a pointer left behind.
  LONG Call(LONG kind, LONG id, CArgList& in, CArgList* out) {
    Host().m_pCurrentDocument = &Top().m_document;
    const LONG r = Host().OnEngineCallback(kWindow, kWindow, kind, id, &in, out);
    Host().m_pCurrentDocument = nullptr;
    return r;
  }
};

// Positions matter to the tests: in form f the controls are t 0, pw 1, c 2, the two r 3 and 4, s 5
// and go 6; in form g the empty select e is 0 and m is 1. Option B has no VALUE on purpose.
const char kPage[] =
    "<form name=f action=\"/post\" method=get onsubmit=\"return false\" enctype=\"multipart/form-data\">"
    "<input name=t value=tv><input type=password name=pw value=secret>"
    "<input type=checkbox name=c value=cv><input type=radio name=r value=1 checked><input type=radio name=r value=2>"
    "<select name=s><option value=a>A<option>B</select><input type=submit name=go value=Go></form>"
    "<form name=g><select name=e></select><select name=m multiple><option>1<option>2</select></form>";

TEST_F(FormObjects, FormPropertiesAndMethods) {
  Show(kPage);
  EXPECT_EQ(Eval("document.forms.length"), "2");
  EXPECT_EQ(Eval("document.forms[0].length"), "7");
  EXPECT_EQ(Eval("document.forms[0].elements.length"), "7");
  EXPECT_EQ(Eval("document.f.name"), "f") << "found by its registered name";
  EXPECT_EQ(Eval("document.forms[0].action"), "http://h.test/post");
  EXPECT_EQ(Eval("document.forms[0].encoding"), "application/x-www-form-urlencoded") << "also for multipart";
  EXPECT_EQ(Eval("document.forms[0].method"), "get");
  ASSERT_EQ(Run("document.forms[0].method = 'put'"), 1);
  EXPECT_EQ(Eval("document.forms[0].method"), "get") << "put changes nothing";
  // Mixed case is accepted and reads back in lower case. The relative action resolves against the
  // page's address, which lies in /d/, while the page's own "/post" went to the root.
  ASSERT_EQ(Run("document.forms[0].method = 'POST'; document.forms[0].action = 'other.cgi'"), 1);
  EXPECT_EQ(Eval("document.forms[0].method"), "post");
  EXPECT_EQ(Eval("document.forms[0].action"), "http://h.test/d/other.cgi");
  // Targets: a name or _top is taken, "#..." ignored, empty removes.
  ASSERT_EQ(Run("document.forms[0].target = '_top'"), 1);
  // The script still succeeds with 1 although the target is refused; only reading it back shows
  // that "_top" stayed.
  ASSERT_EQ(Run("document.forms[0].target = '#x'"), 1);
  EXPECT_EQ(Eval("document.forms[0].target"), "_top");
  ASSERT_EQ(Run("document.forms[0].target = ''"), 1);
  EXPECT_EQ(Eval("document.forms[0].target"), "");
  // submit() posts although onSubmit would cancel.
  ASSERT_EQ(Run("document.forms[0].submit()"), 1);
  // The form keeps its last request, so the test can read it without a host that records; method 1
  // is a post.
  const HtmLinkRequest& r = Form(0)->LastRequest();
  EXPECT_EQ(r.method, 1);
  EXPECT_EQ(r.url, "http://h.test/d/other.cgi");
  EXPECT_NE(r.post.find("tv"), std::string::npos) << r.post;
}

// submit() posts, with the method a script set, although onSubmit would cancel; the request is
// sent through the access manager as the viewer program sends what the control asks for.
TEST_F(FormObjects, SubmitPostsToACaptureServerPastOnSubmit) {
  // Declared before the server so that it is destroyed after it: the server writes its captures in
  // this folder.
  pel::testing::ScratchDir captured("formcapture");
  CaptureServer capture(captured.path());
  ASSERT_EQ(capture.daemon.Problem(), "");
  const std::string action = capture.Url("/post");
  // The page's value "a b" must not turn up in the capture, because the script replaces it before
  // it submits.
  Show("<form action=\"" + action + "\" onsubmit=\"return false\"><input name=q value=\"a b\"></form>");
  ASSERT_EQ(Run("document.forms[0].method = 'Post'; document.forms[0].q.value = 'by script'; "
                "document.forms[0].submit()"),
            1);
  const HtmLinkRequest r = Form(0)->LastRequest();
  // These two stop the test before anything is sent to an address other than the capture server's.
  ASSERT_EQ(r.url, action);
  ASSERT_EQ(r.method, 1);
  EXPECT_TRUE(PostAsViewer(r));
  // The first captured request is req0; the blank of "by script" arrives as a plus sign.
  EXPECT_EQ(CapturedBody(captured / "req0"), "q=by+script");
}

TEST_F(FormObjects, FormEventsReachTheScriptsAndCanCancel) {
  // The typeof test lets the first run start from 0, as reading an undeclared n would be an error.
  // n then counts how often onSubmit ran.
  Show("<form action=\"/x\" onsubmit=\"n = (typeof n == 'undefined' ? 0 : n) + 1; return false\""
       " onreset=\"m = 1; return false\"><input name=a value=1><input type=submit></form>");
  CHtmForm* f = Form(0);
  ASSERT_NE(f, nullptr);
  // Submit answers true even when the handler cancels, whereas Reset below answers false, so
  // cancellation of a submission shows only in the empty request.
  EXPECT_TRUE(f->Submit(true));
  EXPECT_EQ(Eval("n"), "1") << "onSubmit ran in the page's scripts";
  EXPECT_TRUE(f->LastRequest().url.empty()) << "and cancelled the submission";
  // Moves the value away from the page's "1", so that a reset that went through would be visible.
  f->m_controls[0]->SetValue("changed");
  EXPECT_FALSE(f->Reset(true));
  EXPECT_EQ(Eval("m"), "1");
  EXPECT_EQ(f->m_controls[0]->GetScriptValue(), "changed") << "onReset cancelled";
  ASSERT_EQ(Run("document.forms[0].reset()"), 1);
  EXPECT_EQ(f->m_controls[0]->GetScriptValue(), "1") << "reset() skips onReset";
  ASSERT_EQ(Run("document.forms[0].submit()"), 1);
  // The count still at 1 together with a filled request proves that the form was sent without the
  // handler.
  EXPECT_EQ(Eval("n"), "1") << "submit() skips onSubmit";
  EXPECT_FALSE(f->LastRequest().url.empty());
}

TEST_F(FormObjects, ControlsCheckedStatesAndClicks) {
  // Controls of the first form by index: t 0, pw 1, c 2, radios 3 and 4, b 5. The second form
  // repeats the radio name r to show that groups do not cross forms.
  Show("<form><input name=t value=tv onclick=\"x=1\"><input type=password name=pw value=secret>"
       "<input type=checkbox name=c><input type=radio name=r value=1 checked><input type=radio name=r value=2>"
       "<input type=button name=b value=B onclick=\"clicked = (typeof clicked == 'undefined' ? 0 : clicked) + 1\">"
       "</form><form><input type=radio name=r></form>");
  EXPECT_EQ(Eval("document.forms[0].t.type"), "text");
  EXPECT_EQ(Eval("document.forms[0].t.value"), "tv");
  EXPECT_EQ(Eval("document.forms[0].elements[1].type"), "password");
  EXPECT_EQ(Eval("typeof document.forms[0].elements[1].value"), "undefined") << "a password is not read";
  // Writing a password is allowed though reading is not, so the new value is checked on the
  // control itself.
  ASSERT_EQ(Run("document.forms[0].elements[1].value = 'new'"), 1);
  EXPECT_EQ(Form(0)->m_controls[1]->GetScriptValue(), "new");
  ASSERT_EQ(Run("document.forms[0].t.defaultValue = 'dv'; document.forms[0].t.name = 'u'"), 1);
  EXPECT_EQ(Eval("document.forms[0].elements[0].defaultValue"), "dv");
  EXPECT_EQ(Eval("document.forms[0].elements[0].name"), "u");
  // Check box and radio buttons.
  EXPECT_EQ(Eval("document.forms[0].c.checked"), "false");
  ASSERT_EQ(Run("document.forms[0].c.checked = 1"), 1);
  EXPECT_EQ(Form(0)->m_controls[2]->m_nChecked, 1);
  EXPECT_EQ(Eval("document.forms[0].elements[4].length"), "2") << "its group in its own form";
  EXPECT_EQ(Eval("document.forms[1].elements[0].length"), "1");
  ASSERT_EQ(Run("document.forms[0].elements[4].checked = 1"), 1);
  EXPECT_EQ(Form(0)->m_controls[3]->m_nChecked, 0) << "one of a group";
  // Checking radio 4 cleared the state of radio 3 but not its default, which comes from the page's
  // CHECKED.
  EXPECT_EQ(Eval("document.forms[0].elements[3].defaultChecked"), "true");
  ASSERT_EQ(Run("document.forms[0].b.click(); document.forms[0].b.click()"), 1);
  EXPECT_EQ(Eval("clicked"), "2");
  // The select method on a check box is handled and does nothing.
  ASSERT_EQ(Run("document.forms[0].c.select ? 0 : 0"), 1);

  // The checked setter answers 1 when applied, 0 only when the control is not there.
  CArgList in, out;
  // Arguments are found by name. Element 2 is the check box that a script has just checked, so
  // setting 0 is a visible change.
  in.Add("iFormNo", LONG{0});
  in.Add("iElementNo", LONG{2});
  in.Add("checked", LONG{0});
  // The id is the kind plus an offset: 382 + 10 here, 346 + 11 for select below.
  EXPECT_EQ(Call(382, 392, in, &out), 1);
  EXPECT_EQ(Form(0)->m_controls[2]->m_nChecked, 0);
  CArgList missing;
  missing.Add("iFormNo", LONG{0});
  // The form has six controls, so index 40 finds none.
  missing.Add("iElementNo", LONG{40});
  missing.Add("checked", LONG{1});
  EXPECT_EQ(Call(382, 392, missing, &out), 0);
  // select (+11) on a check box reached through a text kind's id: handled.
  EXPECT_EQ(Call(346, 357, in, &out), 1);
}

TEST_F(FormObjects, SelectAndOptions) {
  Show(kPage);
  const std::string s = "document.forms[0].s";
  EXPECT_EQ(Eval(s + ".type"), "select-one");
  EXPECT_EQ(Eval(s + ".length"), "2");
  EXPECT_EQ(Eval(s + ".options[0].value"), "a");
  EXPECT_EQ(Eval(s + ".options[1].value"), "B") << "the text without a VALUE";
  EXPECT_EQ(Eval("document.forms[1].e.selectedIndex"), "-1") << "nothing selected";
  // Every option the page gave is the engine's, under its select.
  EXPECT_EQ(options, (std::vector<std::string>{"0.5.0 A", "0.5.1 B", "1.1.0 1", "1.1.1 2"}));
  // Emptied so that the next comparison sees only what the assignment registers.
  options.clear();
  // The list has two options, so assigning index 5 first fills 2, 3 and 4 with empty ones: four
  // registrations and a length of 6.
  ASSERT_EQ(Run(s + ".options[5] = new Option('six', 'v6')"), 1);
  EXPECT_EQ(options, (std::vector<std::string>{"0.5.2 ", "0.5.3 ", "0.5.4 ", "0.5.5 six"})) << "the empty ones too";
  EXPECT_EQ(Eval(s + ".length"), "6");
  EXPECT_EQ(Eval(s + ".options[3].text"), "");
  EXPECT_EQ(Eval(s + ".options[5].text"), "six");
  EXPECT_EQ(Eval(s + ".options[5].value"), "v6");
  ASSERT_EQ(Run(s + ".selectedIndex = 5"), 1);
  EXPECT_EQ(Eval(s + ".selectedIndex"), "5");
  EXPECT_EQ(Eval(s + ".options[0].selected"), "false") << "one choice at a time";
  // The order counts: removing option 2 moves the last one from 5 to 4, so its text has to be set
  // while it is still at 5.
  ASSERT_EQ(Run(s + ".options[5].text = 'SIX'; " + s + ".options[2] = null"), 1);
  EXPECT_EQ(Eval(s + ".length"), "5");
  EXPECT_EQ(Eval(s + ".options[4].text"), "SIX");
  EXPECT_EQ(Eval(s + ".options[4].index"), "4");
  EXPECT_EQ(Eval("typeof " + s + ".options[9].text"), "undefined") << "outside the range";
  // A list of many choices keeps each one selected.
  const std::string m = "document.forms[1].m";
  EXPECT_EQ(Eval(m + ".type"), "select-multiple");
  ASSERT_EQ(Run(m + ".options[0].selected = true; " + m + ".options[1].selected = true"), 1);
  EXPECT_EQ(Eval(m + ".options[0].selected"), "true");
  // With options 0 and 1 both selected, selectedIndex gives the first.
  EXPECT_EQ(Eval(m + ".selectedIndex"), "0");
}

// Form data of another frame is reached only under "InterFrameExchange" 0 and the origin rule.
TEST_F(FormObjects, OtherFramesFormsFollowTheOriginRule) {
  Show("<p>top");
  CHtmFrameWnd child(&control, &Top());
  child.Create(Top().GetSafeHwnd(), {0, 0, 100, 100});
  // The callbacks below name the child by this id.
  child.m_node.m_nFrameId = 303;
  child.m_strURL = "http://h.test/f.html";
  auto* form = new CHtmForm();
  ASSERT_TRUE(form->SetAction("/x", nullptr, 0, 0, &child.m_document));
  child.m_document.AddForm(form);
  Host().m_pCurrentDocument = &Top().m_document;
  CArgList in, out;
  EXPECT_EQ(Host().OnEngineCallback(kWindow, 303, 279, 280, &in, &out), 1) << "same origin";
  HtmWriteSettingInt("Image", "InterFrameExchange", 1);
  CArgList out2;
  EXPECT_EQ(Host().OnEngineCallback(kWindow, 303, 279, 280, &in, &out2), 0) << "exchange off";
  EXPECT_EQ(Host().OnEngineCallback(kWindow, kWindow, 279, 280, &in, &out2), 1) << "its own forms stay";
  // Back to 0 first, so that the refusal that follows can come only from the changed address.
  HtmWriteSettingInt("Image", "InterFrameExchange", 0);
  child.m_strURL = "http://elsewhere.test/f.html";
  CArgList out3;
  EXPECT_EQ(Host().OnEngineCallback(kWindow, 303, 279, 280, &in, &out3), 0) << "another origin";
  Host().m_pCurrentDocument = nullptr;
  // The host belongs to the fixture and outlives child, a local, so it has to let go of the
  // child's document here.
  Host().ReleaseFrame(&child.m_document);
}

}  // namespace
