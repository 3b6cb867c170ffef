// A page's objects reach the script engine at its first script, on real pages from nginx: forms,
// links and images numbered (also those parsed after the first script ran), the frames of a
// frameset reaching each other's forms, script timers on the frame window that go with their
// frame, and the form control that takes the focus becoming the view's current control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmview.h"
#include "user/dialogs.h"

namespace {

constexpr LONG kWindow = 100;

class ScriptPreparation : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    HtmSetScripting(true);
    Host().m_nWindowId = kWindow;
    // A script error is recorded instead of waiting in the modal report.
    HtmScriptOutside::ErrorReport() = [this](HWND, const char*, const char* message, const char*, const char*) -> INT_PTR {
      errors.push_back(message);
      return IDOK;
    };
  }
  void TearDown() override {
    HtmScriptOutside::ErrorReport() = nullptr;
    EXPECT_TRUE(errors.empty()) << errors.front();
    Loading::TearDown();
  }
  CHtmScriptHost& Host() { return control.m_scriptHost; }
  static LONG FrameIdOf(CHtmFrameWnd& frame) { return frame.IsTop() ? kWindow : frame.m_node.m_nFrameId; }
  std::string Eval(CHtmFrameWnd& frame, const char* expression) {
    std::string out;
    Host().RunWatch(kWindow, FrameIdOf(frame), &out, expression, &frame.m_document);
    return out;
  }
  std::vector<CHtmFrameWnd*> Children(CHtmFrameWnd& f) {
    std::vector<CHtmFrameWnd*> out;
    for (CHtmFrameWnd* c = f.m_frameSet.GetFirstChildFrame(); c; c = f.m_frameSet.GetNextChildFrame()) out.push_back(c);
    return out;
  }
  bool LoadFrames(const std::string& url, size_t frames) {
    HtmNavigation nav;
    nav.url = url;
    control.DrawData(nav);
    return PumpUntil([&] {
      if (!Top().m_bFrameSet) return false;
      std::vector<CHtmFrameWnd*> kids = Children(Top());
      if (kids.size() != frames) return false;
      for (CHtmFrameWnd* k : kids)
        if (!k->m_bLayoutDone) return false;
      return true;
    });
  }
  std::vector<std::string> errors;
  std::vector<int> FormNumbers(CHtmDocument& d) {
    std::vector<int> out;
    for (CHtmForm* f = d.m_pFirstForm; f; f = f->m_pNext) out.push_back(f->m_nNumber);
    return out;
  }
};

// The page's scripts see its forms, links and images numbered; a form and an image parsed after
// the first script are numbered as they come. A page without scripts leaves its forms alone
// until something runs in it.
TEST_F(ScriptPreparation, FormsLinksAndImagesAreNumberedForThePagesScripts) {
  NEED_NGINX();
  const std::string scripted =
      "<html><body><form name=first><input name=a><select name=s><option>o1<option>o2</select></form>"
      "<a href=\"x.html\">x</a><a href=\"y.html\">y</a><img name=pic src=\"none.gif\" width=8 height=8>"
      "<script>document.write('[' + document.forms.length + '|' + document.links.length + '|' +"
      " document.images.length + '|' + document.forms[0].name + '|' + document.forms[0].elements[1].name +"
      " '|' + document.forms[0].s.options.length + '|' + document.pic.name + ']')</script>"
      "<form name=second><input type=radio name=r value=1><input type=radio name=r value=2></form>"
      "<img name=late src=\"none2.gif\" width=8 height=8><a href=\"z.html\">z</a>"
      "<script>document.write('[' + document.forms.length + '|' + document.forms[1].name + '|' +"
      " document.second.elements[1].type + '|' + document.images.length + '|' + document.late.name + '|' +"
      " document.links.length + ']')</script></body></html>";
  ASSERT_TRUE(server.Serve({{"plain.html", "<form name=p1><input name=a></form><form name=p2></form><p>plain"},
                            {"scripted.html", scripted}}));
  ASSERT_TRUE(Load(server.Url("/plain.html")));
  PumpFor(50);
  EXPECT_EQ(FormNumbers(Top().m_document), (std::vector<int>{-1, -1})) << "no script ran in the page";
  EXPECT_EQ(Eval(Top(), "document.forms[1].name + '|' + document.p1.a.name"), "p2|a");
  EXPECT_EQ(FormNumbers(Top().m_document), (std::vector<int>{0, 1}));

  ASSERT_TRUE(Load(server.Url("/scripted.html")));
  PumpFor(50);
  const std::string text = PageText();
  EXPECT_NE(text.find("[1|2|1|first|s|2|pic]"), std::string::npos) << text;
  EXPECT_NE(text.find("[2|second|radio|2|late|3]"), std::string::npos) << text;
  EXPECT_EQ(FormNumbers(Top().m_document), (std::vector<int>{0, 1}));
}

// A frame that runs no script of its own is prepared by the first script of another frame: the
// second frame's script reaches the first frame's form by index, by the frame's name and by the
// form's and control's names.
TEST_F(ScriptPreparation, AFramesScriptReachesTheFormsOfTheOtherFrame) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"two.html", "<frameset cols=\"*,*\"><frame name=left src=\"l.html\">"
                                         "<frame name=right src=\"r.html\"></frameset>"},
                            {"l.html", "<form name=lf><input name=q value=v></form><form name=lg></form><p>left"},
                            {"r.html", "<p>right<script>var here = 'r'</script>"}}));
  ASSERT_TRUE(LoadFrames(server.Url("/two.html"), 2));
  PumpFor(50);
  std::vector<CHtmFrameWnd*> kids = Children(Top());
  ASSERT_EQ(kids.size(), 2u);
  CHtmFrameWnd& left = *kids[0];
  CHtmFrameWnd& right = *kids[1];
  EXPECT_TRUE(left.m_document.ScriptingPrepared());
  EXPECT_EQ(FormNumbers(left.m_document), (std::vector<int>{0, 1}));
  EXPECT_EQ(Eval(right, "here + '|' + parent.frames[0].document.forms.length + '|' + parent.left.document.forms[1].name"
                        " + '|' + parent.frames[0].document.lf.q.value"),
            "r|2|lg|v");
  // The left frame gets another page: its frame and its new form are known again.
  ASSERT_TRUE(server.Serve({{"l2.html", "<form name=again><input name=w value=x></form><p>left again"}}));
  left.m_bLayoutDone = false;
  HtmNavigation nav;
  nav.url = server.Url("/l2.html");
  left.Navigate(nav);
  ASSERT_TRUE(PumpUntil([&] { return left.m_bLayoutDone; }));
  PumpFor(50);
  EXPECT_EQ(Eval(right, "parent.left.document.forms.length + '|' + parent.frames[0].document.again.w.value"), "1|x");
}

// Frames made after a script ran in the control are known to it at once: the top page's next
// script reaches the forms of a frameset's frames that run no script of their own.
TEST_F(ScriptPreparation, FramesOfAPageAfterAScriptedOneAreReachableFromTheTop) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"first.html", "<p>first<script>var x = 1</script>"},
                            {"two.html", "<frameset cols=\"*,*\"><frame name=left src=\"l.html\">"
                                         "<frame name=right src=\"r.html\"></frameset>"},
                            {"l.html", "<form name=lf><input name=q value=v></form><p>left"},
                            {"r.html", "<form name=rf></form><p>right"}}));
  ASSERT_TRUE(Load(server.Url("/first.html")));
  ASSERT_TRUE(LoadFrames(server.Url("/two.html"), 2));
  PumpFor(50);
  EXPECT_EQ(Eval(Top(), "frames[0].document.lf.q.value + '|' + window.right.document.forms[0].name"), "v|rf");
}

// A timeout lives on its frame's window and goes with the frame: one whose frame was destroyed
// never runs, and its record is freed; a cleared one never runs either.
TEST_F(ScriptPreparation, ATimerWhoseFrameIsDestroyedNeverRuns) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"two.html", "<frameset cols=\"*,*\"><frame name=left src=\"l.html\">"
                                         "<frame name=right src=\"r.html\"></frameset>"},
                            {"l.html", "<p>left<script>clearTimeout(setTimeout(\"status = 'cleared'\", 30))</script>"},
                            {"r.html", "<p>right<script>setTimeout(\"parent.status = 'soon'\", 30);"
                                       "setTimeout(\"parent.status = 'late'\", 600)</script>"},
                            {"p.html", "<p>plain"}}));
  ASSERT_TRUE(LoadFrames(server.Url("/two.html"), 2));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_document.m_strStatusText == "soon"; }, 5000))
      << "a timer of a frame that stays runs";
  CHtmFrameWnd* left = Children(Top())[0];
  CHtmFrameWnd* right = Children(Top())[1];
  PumpFor(100);
  EXPECT_NE(left->m_document.m_strStatusText, "cleared");
  ASSERT_NE(Host().m_pTimers, nullptr);
  EXPECT_EQ(Host().m_pTimers->hwnd, right->GetSafeHwnd()) << "the frame window carries the timer";
  EXPECT_EQ(Host().m_pTimers->pNext, nullptr);
  ASSERT_TRUE(Load(server.Url("/p.html")));
  EXPECT_EQ(Host().m_pTimers, nullptr) << "freed with its frame";
  PumpFor(900);
  EXPECT_NE(Top().m_document.m_strStatusText, "late");
}

// The form control that takes the focus becomes the view's current control: the edit commands
// are offered for it until the page goes.
TEST_F(ScriptPreparation, AFocusedControlIsTheViewsCurrentControlUntilThePageGoes) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"form.html", "<form><input name=q value=v></form>"}, {"p.html", "<p>plain"}}));
  ASSERT_TRUE(Load(server.Url("/form.html")));
  CHtmForm* form = Top().m_document.m_pFirstForm;
  ASSERT_NE(form, nullptr);
  CHtmFormControl* field = form->GetElement(0);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return field->Window() != nullptr; }));
  EXPECT_EQ(Top().View().FocusedField(), nullptr);
  EXPECT_FALSE(control.CanRunCommand(kHtmKeyPaste));
  SetFocus(field->Window());
  ASSERT_TRUE(PumpUntil([&] { return Top().View().FocusedField() == field; }, 3000));
  EXPECT_TRUE(control.CanRunCommand(kHtmKeyPaste));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  EXPECT_EQ(Top().View().FocusedField(), nullptr);
  EXPECT_FALSE(control.CanRunCommand(kHtmKeyPaste));
}

}  // namespace
