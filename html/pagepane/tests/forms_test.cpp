// Forms from pages nginx serves: the tags, the submission in its three encodings posted to a
// python3 capture server and read back with urllib.parse and email, the escape table against
// python3, the control ids, Enter in a line edit and the saved form state.
#include "formhelpers.h"
#include "pagepane/htmwindowobj.h"

namespace {

// Loads pages from nginx, works their forms by clicks, typed keys or direct calls, and checks the
// requests, encoded text, mail and windows that result. A click's request reaches the recording
// host through the message loop, so tests pump until it arrives; the host keeps its list across
// loads, so it is emptied before a click whose request is read. The FormData tests need no server:
// they build forms from local objects or call the encoding helpers directly. Where possible
// python3 decodes the result, so an error made alike in encoder and test would still show.
class Forms : public FormPage {};

// "--_form_data_Boundary_", twelve digits, a point, eight upper-case hex digits.
bool BoundaryShape(const std::string& b) {
  const std::string head = "--_form_data_Boundary_";
  // The 21 characters after the head are 12 digits, 1 point and 8 hex digits; the length is
  // checked first so that the indexing below stays in range.
  if (b.size() != head.size() + 21 || b.compare(0, head.size(), head) != 0) return false;
  for (size_t i = 0; i < 21; ++i) {
    const char c = b[head.size() + i];
    // Index 0 to 11 must be a digit, 12 the point, 13 to 20 a hex digit. isxdigit also takes a to
    // f, so islower turns those away. The casts are needed because these functions are undefined
    // for a negative char.
    if (i < 12 ? !std::isdigit(static_cast<unsigned char>(c)) : i == 12 ? c != '.' : !std::isxdigit(static_cast<unsigned char>(c)) || std::islower(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

TEST_F(Forms, PostFormsReachACaptureServerInEveryEncoding) {
  NEED_NGINX();
  // Declared before the server that writes into it, so it is removed only after the server is
  // gone.
  pel::testing::ScratchDir captured("capture");
  CaptureServer capture(captured.path());
  ASSERT_EQ(capture.daemon.Problem(), "");
  const std::string action = capture.Url("/post");
  const std::string jp = "日本語";  // Shift-JIS in this program
  // The second submit button is never clicked, so its name must be missing from each body.
  auto page = [&](const char* enctype) {
    return std::string("<form method=post action=\"") + action + "\" enctype=\"" + enctype +
           "\"><input name=q value=\"a b+c\"><input type=hidden name=h value=\"" + jp +
           "\"><input type=submit name=go value=send><input type=submit name=other></form>";
  };
  ASSERT_TRUE(server.Serve({{"u.html", page("application/x-www-form-urlencoded")},
                            {"t.html", page("text/plain")},
                            {"m.html", page("multipart/form-data")}}));
  // One expected text serves all three encodings, in the decoder's format: name, tab, value as
  // hex. Only the clicked button adds a pair.
  const std::string expected = "q\t" + Hex("a b+c") + "\nh\t" + Hex(jp) + "\ngo\t" + Hex("send") + "\n";
  std::vector<std::string> boundaries;
  int n = 0;
  // The multipart page runs twice so that two boundaries can be compared.
  for (const char* file : {"u.html", "t.html", "m.html", "m.html"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(Load(server.Url(std::string("/") + file)));
    auto submits = Nodes<CHtmSubmitElement>();
    ASSERT_EQ(submits.size(), 2u);
    // Without this, requests[0] would be the request of the previous round and the wait below
    // would end at once.
    host.requests.clear();
    submits[0]->Click();
    ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
    const Request& r = host.requests[0];
    EXPECT_EQ(r.url, action);
    // Only the lowest bit is compared: it is set for a post, whatever the other bits hold.
    EXPECT_EQ(r.method & 1, 1);
    // The headers are a flat list, name then value, so index 1 is the content type.
    ASSERT_GE(r.headers.size(), 2u);
    EXPECT_EQ(r.headers[0], "Content-Type");
    if (!std::strcmp(file, "u.html")) {
      // The six Shift-JIS bytes are escaped one by one, also 7B, which is an ASCII character but
      // still has to be escaped.
      EXPECT_EQ(r.post, "q=a+b%2Bc&h=%93%FA%96%7B%8C%EA&go=send") << "a blank is \"+\", \"+\" is %2B";
    } else if (!std::strcmp(file, "t.html")) {
      EXPECT_EQ(r.headers, (std::vector<std::string>{"Content-Type", "text/plain", "Content-Disposition",
                                                     "inline; form-data", "Content-Transfer-Encoding", "base64"}));
    } else {
      const std::string prefix = "multipart/form-data; boundary=";
      ASSERT_EQ(r.headers[1].compare(0, prefix.size(), prefix), 0) << r.headers[1];
      const std::string boundary = r.headers[1].substr(prefix.size());
      EXPECT_TRUE(BoundaryShape(boundary)) << boundary;
      boundaries.push_back(boundary);
      // The Japanese value has bytes above 7F and is sent as base64; "a b+c" has none, so its part
      // must not carry the transfer header.
      EXPECT_NE(r.post.find("Content-Disposition: form-data; name=\"h\"\r\nContent-Transfer-Encoding: base64\r\n"),
                std::string::npos) << "the 8-bit value is base64";
      EXPECT_EQ(r.post.find("name=\"q\"\r\nContent-Transfer-Encoding"), std::string::npos) << "7-bit stays";
      // Guards the unsigned subtraction in the next check. The 8 is the four characters before the
      // closing boundary, CR LF and two hyphens, plus the four after it, two hyphens and CR LF.
      ASSERT_GT(r.post.size(), boundary.size() + 8);
      EXPECT_EQ(r.post.substr(r.post.size() - boundary.size() - 8), "\r\n--" + boundary + "--\r\n");
      // A delimiter line puts two hyphens before the boundary, which itself starts with two, so
      // the body opens with four.
      EXPECT_EQ(r.post.compare(0, boundary.size() + 4, "--" + boundary + "\r\n"), 0);
    }
    ASSERT_TRUE(PostAsViewer(r));
    // The server numbers its captures from req0, so n has to advance once for each post; the
    // failure text uses n - 1 because n has already moved on.
    const std::string got = RunPython(kDecoder, captured / ("req" + std::to_string(n++)));
    EXPECT_EQ(got, expected) << pel::testing::ReadFile(captured / ("req" + std::to_string(n - 1)));
  }
  ASSERT_EQ(boundaries.size(), 2u);
  EXPECT_NE(boundaries[0], boundaries[1]) << "a new boundary for each submission";
}

// A page that came in EUC-JP or ISO-2022-JP sends its form texts back in its own code; python3
// decodes them. The query string (and the saved state) keep the system's text.
TEST_F(Forms, FormsSendInThePagesOwnCode) {
  NEED_NGINX();
  // The same three characters in both codes: each EUC byte less 80 hex is the JIS byte, so C6 FC
  // becomes "F|". The JIS form wraps them in escape sequences that switch the character set on and
  // off.
  const std::string euc = "\xC6\xFC\xCB\xDC\xB8\xEC", jis = "\x1B$BF|K\\8l\x1B(B";  // 日本語
  auto page = [](const std::string& word, const char* method) {
    std::string text = "<html><body><p>";
    // The markup names no charset, so the repeated word gives the page plenty of text in its code.
    for (int i = 0; i < 200; ++i) text += word;
    return text + "</p><form method=" + method + " action=/r><input type=hidden name=h value=\"" + word +
           "\"><input type=submit></form></body></html>";
  };
  ASSERT_TRUE(server.Serve({{"euc.html", page(euc, "post")}, {"jis.html", page(jis, "post")},
                            {"sjis.html", page("日本語", "post")}, {"eucget.html", page(euc, "get")}}));
  struct Case {
    const char* file;
    const char* python;
    int code;
  };
  // The expected m_nCharsetCode is 2 for EUC-JP, 1 for ISO-2022-JP and 0 for Shift-JIS, the
  // system's own.
  for (const Case& c : {Case{"euc.html", "euc_jp", 2}, Case{"jis.html", "iso2022_jp", 1}, Case{"sjis.html", "cp932", 0}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(Load(server.Url(std::string("/") + c.file)));
    EXPECT_EQ(Top().m_document.m_nCharsetCode, c.code);
    host.requests.clear();
    Nodes<CHtmSubmitElement>()[0]->Click();
    ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
    const std::string body = host.requests[0].post;
    EXPECT_EQ(RunPython("import sys, urllib.parse\n"
                        "print(urllib.parse.parse_qs(sys.argv[1], encoding=sys.argv[2])['h'][0] == '\\u65e5\\u672c\\u8a9e')",
                        "'" + body + "' " + c.python),
              "True\n") << body;
  }
  ASSERT_TRUE(Load(server.Url("/eucget.html")));
  host.requests.clear();
  Nodes<CHtmSubmitElement>()[0]->Click();
  ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
  // The page is EUC-JP, yet the query holds the Shift-JIS bytes 93 FA and so on; in the page's
  // code it would start with %C6%FC.
  EXPECT_NE(host.requests[0].url.find("h=%93%FA%96%7B%8C%EA"), std::string::npos) << host.requests[0].url;
}

TEST_F(Forms, GetFormsEnterAndTheTags) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"solo.html", "<form action=\"/r?old=1\"><input name=q value=\"a+b c\"></form>"},
                            {"one.html", "<input name=out value=lost>"
                                         "<form action=\"/r?old=1\"><input name=q value=\"a b\"><select name=s>"
                                         "<option>one<option selected value=2>two</select>"
                                         "<textarea name=t>l1\nl2</textarea>"
                                         "<input type=checkbox name=c checked><input type=checkbox name=d>"
                                         "<input type=radio name=r value=1 checked><input type=radio name=r value=2 checked>"
                                         "<input type=hidden name=hs value=\"  a  b \"><input name=ts value=\"  a  b \">"
                                         "</form>"},
                            {"two.html", "<form action=/r><input name=a><input name=b></form>"}}));
  ASSERT_TRUE(Load(server.Url("/one.html")));
  auto edits = Nodes<CHtmLineEditElement>();
  // The two are q and ts; "out" stands before the FORM tag and is dropped.
  ASSERT_EQ(edits.size(), 2u) << "an INPUT outside any FORM makes nothing";
  CHtmForm* form = edits[0]->m_pForm;
  ASSERT_TRUE(form);
  EXPECT_EQ(form->GetRadioGroupSize("r"), 2);
  EXPECT_TRUE(edits[0]->OnEnter() == false) << "two line edits: Enter does not submit";
  std::string query, body;
  ASSERT_TRUE(form->EncodeParam(query, body, 0));
  // The unchecked box d sends nothing, while c, checked without a VALUE, sends "on". The text
  // field ts loses its outer blanks and its inner pair becomes one, unlike the hidden hs with the
  // same value.
  EXPECT_EQ(query, "q=a+b&s=2&t=l1%0D%0Al2&c=on&r=2&hs=++a++b+&ts=a+b")
      << "the last CHECKED radio wins, a lone LF becomes CR LF, a hidden value keeps its blanks";
  // Element 5 is the first radio, after q, s, t, c and d. Choosing it moves the group off its
  // default, so the reset has something to undo.
  form->CheckRadio(form->GetElement(5), true);
  form->Reset(true);
  // Emptied so that the text of the first call cannot satisfy the search below.
  query.clear();
  ASSERT_TRUE(form->EncodeParam(query, body, 0));
  EXPECT_NE(query.find("&r=2&"), std::string::npos) << "a reset restores the default";

  ASSERT_TRUE(Load(server.Url("/two.html")));
  edits = Nodes<CHtmLineEditElement>();
  ASSERT_EQ(edits.size(), 2u);
  host.requests.clear();
  EXPECT_FALSE(edits[1]->OnEnter());

  // One field: Enter submits, a GET whose query replaces the action's own.
  ASSERT_TRUE(Load(server.Url("/solo.html")));
  edits = Nodes<CHtmLineEditElement>();
  ASSERT_EQ(edits.size(), 1u);
  host.requests.clear();
  // Enter typed in the field's window.
  HWND view = Top().GetViewHwnd();
  PumpFor(100);
  // The layout may already have made the window; Realize is called only if it has not.
  ASSERT_TRUE(edits[0]->Window() || edits[0]->Realize(view, 100, nullptr));
  SetFocus(edits[0]->Window());
  SendMessageA(edits[0]->Window(), WM_CHAR, VK_RETURN, 0);
  ASSERT_TRUE(PumpUntil([&] { return !host.requests.empty(); }));
  // The action's "old=1" is gone, and the plus sign in the value is escaped so that it differs
  // from the blank.
  EXPECT_EQ(host.requests[0].url, server.Url("/r?q=a%2Bb+c"));
  EXPECT_EQ(host.requests[0].method & 1, 0);
  EXPECT_EQ(host.requests[0].post, "");
}

TEST_F(Forms, ActionsWithoutAnAddressAndIsIndex) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<form><input name=a></form><isindex prompt=\"Find:\">"}}));
  // Two question marks in the address tell the two cutting rules apart: the form without an ACTION
  // keeps "?x=1", the ISINDEX form keeps no query.
  ASSERT_TRUE(Load(server.Url("/p.html?x=1?y=2")));
  CHtmDocument& doc = Top().m_document;
  ASSERT_EQ(doc.GetFormCount(), 2);
  EXPECT_STREQ(doc.FindForm(0)->m_pLink->GetFullURL(), server.Url("/p.html?x=1").c_str()) << "up to the last ?";
  EXPECT_STREQ(doc.FindForm(1)->m_pLink->GetFullURL(), server.Url("/p.html").c_str()) << "up to the first ?";
  std::string text;
  // The prompt becomes ordinary text of the page, so the test collects the text nodes and looks
  // for it there.
  for (CHtmNode* n = doc.FirstNode(); n; n = n->m_pNext)
    if (n->IsKindOf(HTM_KIND_TEXT) && n->GetText()) text += n->GetText();
  EXPECT_NE(text.find("Find:"), std::string::npos);
  auto fields = Nodes<CHtmIsIndexField>();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_TRUE(fields[0]->IsKindOf(HTM_KIND_LINE_EDIT));
  fields[0]->SetValue("x y");
  std::string query, body;
  // Form 1 is the one ISINDEX made. Body and query differ here: the query keeps the "=" of a pair
  // with an empty name.
  ASSERT_TRUE(doc.FindForm(1)->EncodeParam(query, body, 0));
  EXPECT_EQ(body, "x+y") << "the field has no NAME: its value alone";
  EXPECT_EQ(query, "=x+y");
}

TEST_F(Forms, SavedStateGivesEachControlOneOffer) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"s.html", "<form><input name=b value=B><input name=a value=A><input name=c></form>"}}));
  ASSERT_TRUE(Load(server.Url("/s.html")));
  CHtmDocument& doc = Top().m_document;
  std::string state;
  ASSERT_TRUE(doc.SaveFormState(state));
  // Pairs follow the order of the page, and an empty field is saved too.
  EXPECT_EQ(state, "b=B&a=A&c=");
  // Controls are asked in page order and the pair moves on only when taken: b is offered a=1 and
  // refuses, a takes it, c is then offered b=2 and refuses. The third pair is never reached.
  doc.RestoreFormValues("a=1&b=2&c=3");
  auto edits = Nodes<CHtmLineEditElement>();
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0]->m_strValue, "B") << "b rejects the pair of a";
  EXPECT_EQ(edits[1]->m_strValue, "1") << "a takes it";
  EXPECT_EQ(edits[2]->m_strValue, "") << "c is offered b=2 and rejects it";
  // An escape cut short, separators without pairs and an empty state: the calls only have to
  // return.
  doc.RestoreFormValues("%");
  doc.RestoreFormValues("&&&");
  doc.RestoreFormValues("");
}

// A mailto: form reaches aiosmtpd once the user agreed, its dots stuffed once: the reader gets
// the lines as the page wrote them.
TEST_F(Forms, MailFormsAreConfirmedAndStuffedOnce) {
  NEED_NGINX();
  pel::testing::ScratchDir dir("smtpd");
  MailServer smtpd(dir.path());
  if (!smtpd.daemon.Problem().empty()) GTEST_SKIP() << smtpd.daemon.Problem() << " (package python3-aiosmtpd)";
  host.smtpPort = smtpd.port;
  RegSaveSendMailWarning(0);
  RegSaveMailAddress("taro@example.jp");
  int asked = 0;
  bool agree = false;
  // Stands in for the question to the user. It refers to asked and agree, so it has to be taken
  // out before they go out of scope.
  HtmMailStandIns::Confirm() = [&](const std::string&) {
    ++asked;
    return agree;
  };
  ASSERT_TRUE(server.Serve({{"m.html", "<form method=post action=\"mailto:a@x?subject=hi\" enctype=text/plain>"
                                       "<textarea>.dot\n.x</textarea><input type=submit></form>"}}));
  // Declined first, then agreed. The mails are numbered by arrival, so the agreed one is expected
  // as mail-1 and nothing as mail-2.
  for (bool yes : {false, true}) {
    agree = yes;
    ASSERT_TRUE(Load(server.Url("/m.html")));
    auto submits = Nodes<CHtmSubmitElement>();
    ASSERT_EQ(submits.size(), 1u);
    submits[0]->Click();
    // asked is never set back, so the first round waits for 1 and the second for 2.
    ASSERT_TRUE(PumpUntil([&] { return asked == (yes ? 2 : 1); }));
    // Leaves time for a mail to arrive, whether the agreed one or one sent despite the refusal.
    PumpFor(300);
  }
  HtmMailStandIns::Confirm() = nullptr;
  EXPECT_TRUE(host.requests.empty()) << "a mail form loads nothing";
  const std::string mail = pel::testing::ReadFile(dir / "mail-1.eml");
  ASSERT_FALSE(mail.empty()) << pel::testing::ReadFile(dir / "server.log");
  EXPECT_NE(::access((dir / "mail-2.eml").c_str(), F_OK), 0) << "declined: nothing sent";
  std::string out;
  // The receiving side takes off one leading dot a line. Had the dots been stuffed twice, the
  // payload would still show "..dot". The text area has no NAME, so the body is its text alone.
  EXPECT_TRUE(adtest::Tool({"/usr/bin/python3", "-c",
                            "import email,sys\nm=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                            "print(repr(m.get_payload()))",
                            dir / "mail-1.eml"},
                           "", &out));
  EXPECT_EQ(out, "'.dot\\n.x\\n'\n") << mail;
}

// Windows of the line edits and buttons: the text goes both ways, Tab walks past controls
// without a window and wraps, a password prints one "*" a byte.
TEST_F(Forms, ControlWindowsAndTheFocusWalk) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"w.html", "<form action=/r><input name=a value=x size=5 maxlength=3>"
                                       "<input type=radio name=r><input type=password name=p value=\"日本\">"
                                       "<input type=submit></form>"}}));
  ASSERT_TRUE(Load(server.Url("/w.html")));
  HWND view = Top().GetViewHwnd();
  ASSERT_TRUE(view);
  auto edits = Nodes<CHtmLineEditElement>();
  auto submits = Nodes<CHtmSubmitElement>();
  ASSERT_EQ(edits.size(), 2u);
  ASSERT_EQ(submits.size(), 1u);
  // The casts give the list one element type. The names are needed in the message because three
  // different kinds go through the same check.
  for (CHtmFormControl* c : {static_cast<CHtmFormControl*>(edits[0]), static_cast<CHtmFormControl*>(edits[1]),
                             static_cast<CHtmFormControl*>(submits[0])})
    ASSERT_EQ(c->Realize(view, 100, nullptr), 1) << c->GetTypeName();
  EXPECT_GT(edits[0]->m_nWidth, 0);
  EXPECT_GT(submits[0]->m_nWidth, 0);
  EXPECT_EQ(edits[0]->WindowText(), "x");
  EXPECT_EQ(GetWindowLongA(edits[0]->Window(), GWL_STYLE) & ES_AUTOHSCROLL, 0) << "MAXLENGTH 3 fits 5 columns: no scrolling";
  EXPECT_EQ(GetWindowLongA(edits[1]->Window(), GWL_STYLE) & ES_AUTOHSCROLL, ES_AUTOHSCROLL) << "no MAXLENGTH";
  EXPECT_EQ(GetWindowLongA(edits[1]->Window(), GWL_STYLE) & ES_PASSWORD, ES_PASSWORD);
  // Setting the text from code is not held to MAXLENGTH, so all five letters go in. Their
  // appearance in the query shows that encoding reads the window and not the page's value.
  SetWindowTextA(edits[0]->Window(), "typed");
  std::string query, body;
  ASSERT_TRUE(edits[0]->m_pForm->EncodeParam(query, body, 0));
  EXPECT_EQ(query.rfind("a=typed&", 0), 0u) << query;
  // Each of the two characters is two bytes in Shift-JIS, hence four stars.
  EXPECT_STREQ(edits[1]->GetPrintText(), "****") << "two double-byte characters";
  CHtmForm* form = edits[0]->m_pForm;
  auto radios = Nodes<CHtmRadioElement>();
  ASSERT_EQ(radios.size(), 1u);
  ASSERT_TRUE(radios[0]->Window()) << "the layout gave every control its window";
  SetFocus(edits[0]->Window());
  // The order of the walk is edit a, the radio, the password, the submit button; true goes
  // forward, false back.
  form->MoveFocus(edits[0], true);
  EXPECT_EQ(GetFocus(), radios[0]->Window());
  // A control without a window is passed over.
  HWND radio = radios[0]->m_hWnd;
  // Takes the handle away for one step, so that the walk goes from a straight to the password, and
  // puts it back before any other step needs it.
  radios[0]->m_hWnd = nullptr;
  form->MoveFocus(edits[0], true);
  radios[0]->m_hWnd = radio;
  EXPECT_EQ(GetFocus(), edits[1]->Window());
  form->MoveFocus(submits[0], true);
  EXPECT_EQ(GetFocus(), edits[0]->Window()) << "the walk wraps";
  // Backwards from the first control wraps to the last.
  form->MoveFocus(edits[0], false);
  EXPECT_EQ(GetFocus(), submits[0]->Window());
  form->Reset(true);
  EXPECT_EQ(edits[0]->WindowText(), "x");

  // A focus handler's own focus call comes back as a notification: that one runs nothing.
  std::vector<int> events;
  // The hook takes the events in place of the page's scripts, so the list shows exactly which
  // handlers would have run.
  CHtmFormControl::EventHook() = [&](CHtmFormControl*, int code, const std::string&) {
    events.push_back(code);
    return 1;
  };
  // The focus has to be elsewhere first; if edits[0] already had it, FireFocus would cause no
  // notification and there would be no echo to swallow.
  SetFocus(edits[1]->Window());
  edits[0]->SetOnFocus("f()");
  edits[0]->SetOnClick("c()");
  // Gives the first 5, and moving the focus makes the window notify, which must add nothing. The
  // second FireFocus gives the other 5, so ignoring the echo does not silence later events.
  edits[0]->FireFocus();
  EXPECT_EQ(GetFocus(), edits[0]->Window()) << "the window's own focus notification was the echo";
  edits[0]->FireFocus();
  edits[0]->FireClick();
  // The hook refers to the local events, so it is removed before the test ends.
  CHtmFormControl::EventHook() = nullptr;
  EXPECT_EQ(events, (std::vector<int>{5, 5})) << "the echo is swallowed; the line edit keeps no click text";
}

TEST(FormData, ImageButtonsSendTheClickPoint) {
  CHtmDocument doc(nullptr);
  // With a name the point is sent as "pic.x" and "pic.y"; without one as plain "x" and "y", with
  // no dot.
  for (const char* name : {"pic", ""}) {
    CHtmForm form;
    ASSERT_TRUE(form.SetAction("http://127.0.0.1/f?old", nullptr, 0, 0, &doc));
    CHtmImageInputElement image;
    image.SetName(name);
    form.AddElement(&image, nullptr);
    std::string query, body;
    ASSERT_TRUE(form.EncodeParam(query, body, 0));
    EXPECT_EQ(query, "") << "not clicked: nothing";
    // The click itself submits, so the request is read from the form without a host. The point 3,
    // 4 replaces the "old" query of the action.
    image.ClickAt(nullptr, {3, 4});
    EXPECT_EQ(form.LastRequest().url, *name ? "http://127.0.0.1/f?pic.x=3&pic.y=4" : "http://127.0.0.1/f?x=3&y=4");
    EXPECT_EQ(image.m_strName, name) << "the name is put back";
    // The form holds the address of a local that is destroyed before it, so its list is emptied
    // first.
    form.m_controls.clear();
  }
}

TEST(FormData, EscapeTableMatchesPythonQuotePlus) {
  std::string source;
  // Starts at 1 because a zero byte would end the C string that is escaped below.
  for (int b = 1; b < 256; ++b) source += static_cast<char>(b);
  // python3 is told to leave "*" and "@" alone, as the form table does. The tilde is the one
  // remaining difference and is handled in the comparison.
  const std::string python = RunPython(
      "import urllib.parse\nfor b in range(1, 256): print(urllib.parse.quote_plus(bytes([b]), safe='*@'))\n");
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = python.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(python.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 255u) << python;
  for (int b = 1; b < 256; ++b) {
    const char one[2] = {static_cast<char>(b), 0};
    const std::string ours = HtmUrlEscape(one, HtmFormEscapeTable());
    EXPECT_EQ(ours, b == '~' ? "%7E" : lines[static_cast<size_t>(b - 1)]) << b;
    EXPECT_EQ(HtmUrlUnescape(ours.c_str()), std::string(one)) << b;
  }
}

TEST(FormData, ControlIdsWrapAfter5000) {
  // The counter is shared by the whole process, so it is set to a known start. 4001 calls then
  // give 1000 up to 5000, and the next one begins again at 1000.
  HtmSetNextControlId(1000);
  int id = 0;
  for (int i = 0; i < 4001; ++i) id = HtmNextControlId();
  EXPECT_EQ(id, 5000);
  EXPECT_EQ(HtmNextControlId(), 1000);
  EXPECT_EQ(HtmNextControlId(), 1001);
}

TEST(FormData, DotStuffingAndBase64) {
  // A dot is doubled at the start of the text and after a line feed, even one without a carriage
  // return; the dot inside "c.d" stays single.
  EXPECT_EQ(HtmDotStuff(".a\r\n.b\r\nc.d\n."), "..a\r\n..b\r\nc.d\n..");
  std::string seven = "plain text";
  // The answer tells whether the string was replaced in place: 0 leaves 7-bit text untouched, 1
  // means it now holds base64.
  EXPECT_EQ(HtmBase64IfNeeded(seven), 0);
  EXPECT_EQ(seven, "plain text");
  std::string eight = "日本";
  EXPECT_EQ(HtmBase64IfNeeded(eight), 1);
  // The text can go to the shell without quotes because base64 has only letters, digits, "+", "/"
  // and "=".
  EXPECT_EQ(RunPython("import base64,sys\nprint(base64.b64decode(sys.argv[1]).hex())", eight), Hex("日本") + "\n");
  EXPECT_NE(HtmMakeBoundary(), HtmMakeBoundary());
  EXPECT_TRUE(BoundaryShape(HtmMakeBoundary()));
}

TEST(FormData, MailtoFormsAreDotStuffed) {
  CHtmForm form;
  CHtmDocument doc(nullptr);
  ASSERT_TRUE(form.SetAction("mailto:a@example.com", nullptr, 1, HTM_ENC_TEXT, &doc));
  // Once the form has a link, a second action is refused, so the encoding below is still that of
  // the mail form.
  EXPECT_FALSE(form.SetAction("http://x/", nullptr, 1, 0, &doc)) << "the link stays";
  CHtmLineEditElement edit;
  edit.SetName("n");
  edit.SetValue("line\n.dot");
  form.AddElement(&edit, nullptr);
  std::string query, body;
  ASSERT_TRUE(form.EncodeParam(query, body, 0));
  // The dot after the line feed is doubled, and the mail's end, a dot on its own line, is already
  // part of the body. The lone line feed is kept here.
  EXPECT_EQ(body, "n=line\n..dot\r\n.\r\n");
  // edit is a local destroyed before the form, so the form must not still point to it.
  form.m_controls.clear();
}

}  // namespace
