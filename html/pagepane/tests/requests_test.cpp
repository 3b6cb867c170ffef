// Target names against a frame tree, the link-request dispatcher (host requests, jumps inside
// the page, script addresses) and mail forms sent through the real access manager to aiosmtpd.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "loadhelpers.h"
#include "pagepane/htmctrlmodule.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmrequest.h"
#include "tools.h"
#include "user/dialogs.h"

namespace {

// The tests feed link requests to a real control and check where each one ends: at the host, as a
// jump inside the page, in the script evaluator or as a mail. A recording host stores what the
// control asks of it, and these records are compared field by field with the request that went in.
// The mail tests build on the same fixture, but answer the send warning from a timer and look at
// the files a local SMTP server leaves behind. Records and hooks outlive a single request, so the
// tests clear them between steps.
struct Request {
  std::string url;
  LONG method;
  std::string post;
  std::vector<std::string> headers;
  std::string target;
  LONG id;
};

class RequestHost : public SmtpHost {
 public:
  void DrawRequest(const char* url, LONG method, const std::string& post, const std::vector<std::string>& headers,
                   const char* target, LONG id) override {
    // The braces fill the struct by position, so the order here has to follow the order of its
    // fields.
    requests.push_back({url, method, post, headers, target, id});
  }
  void Offered(const char* name, LONG port) override {
    EXPECT_EQ(port, 25) << "the port starts at 25";
    EXPECT_STREQ(name, "");
  }
  // A null text is kept as an empty string, because a std::string cannot be built from a null
  // pointer.
  void StatusText(const char* text) override { status.push_back(text ? text : ""); }
  std::vector<Request> requests;
  std::vector<std::string> status;
};

// The host is declared before the control because the control is built with its address; members
// are destroyed in reverse order, so the host also outlives the control.
class Requests : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    ASSERT_TRUE(RegSaveDialupConnect(1));
    HtmJavaScriptInit();  // the test program is no "lookwell": scripts run only by the host's word
    ASSERT_TRUE(control.Create(nullptr, {0, 0, 640, 480}));
    // Target names resolve to frame ids, so the root frame needs one before any request is made.
    Top().m_node.m_nFrameId = HtmMakeFrameId();
  }
  // The hooks are reached through static functions and may hold lambdas that refer to a finished
  // test's locals or fixture. Emptying them keeps the next test from calling into those.
  void TearDown() override {
    HtmStandIns::EvalScript() = nullptr;
    HtmMailStandIns::Confirm() = nullptr;
    HtmMailStandIns::Report() = nullptr;
    SetSilentMode(FALSE);
  }
  CHtmFrameWnd& Top() { return *control.GetTopFrame(); }
  // A child frame of the parent with its name and a fresh id.
  std::unique_ptr<CHtmFrameWnd> Child(CHtmFrameWnd& parent, const char* name) {
    // The new frame keeps no owner but the returned pointer. Tests declare a parent before its
    // child, so the child is destroyed first.
    auto f = std::make_unique<CHtmFrameWnd>(&control, &parent);
    f->m_node.Init(f.get(), &parent, 0);
    if (name) f->SetTargetName(name);
    return f;
  }
  bool Load(const std::string& url) { return LoadToFinish(control, host, url); }
  RequestHost host;
  CRURUrizareCtrl control{&host};
};

TEST_F(Requests, TargetNamesResolveAgainstTheTree) {
  auto left = Child(Top(), "left");
  auto inner = Child(*left, "inner");
  const LONG top = Top().m_node.m_nFrameId, mid = left->m_node.m_nFrameId, low = inner->m_node.m_nFrameId;
  // The two numbers are the ids expected when the root and when the innermost frame asks.
  // "_parent" gives the middle frame from inside, but the root itself from the root, which has no
  // parent. "_blank" gives -1. An ordinary name gives 0 even if such a frame exists, as "inner"
  // shows; "exists" is the separate answer to that question.
  struct Case {
    const char* name;
    LONG fromTop, fromInner;
    BOOL exists;
  } cases[] = {
      {"", top, low, TRUE},           {"_top", top, top, TRUE},    {"_TOP", 0, 0, FALSE},
      {"_parent", top, mid, TRUE},    {"_blank", -1, -1, FALSE},   {"_self", top, low, TRUE},
      {"_current", top, low, TRUE},   {"inner", 0, 0, TRUE},       {"nowhere", 0, 0, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveTargetName(&Top().m_node, c.name), c.fromTop) << c.name;
    EXPECT_EQ(ResolveTargetName(&inner->m_node, c.name), c.fromInner) << c.name;
    EXPECT_EQ(control.ExistTargetWindow(c.name), c.exists) << c.name;
  }
  // Special names find frames by id, ordinary ones by name; none found: the asking frame.
  EXPECT_EQ(HtmFindTargetFrame(inner.get(), "_parent"), left.get());
  EXPECT_EQ(HtmFindTargetFrame(inner.get(), "_top"), &Top());
  EXPECT_EQ(HtmFindTargetFrame(&Top(), "inner"), inner.get());
  // With no frame to find, the result is the asking frame and not null.
  EXPECT_EQ(HtmFindTargetFrame(inner.get(), "_blank"), inner.get());
  EXPECT_EQ(HtmFindTargetFrame(inner.get(), "_TOP"), inner.get());
  // A frame that is really called "_TOP" is found by that name (names are case-sensitive).
  auto odd = Child(Top(), "_TOP");
  // The same name gave FALSE in the table above; the new frame is the only difference.
  EXPECT_TRUE(control.ExistTargetWindow("_TOP"));
  EXPECT_EQ(HtmFindTargetFrame(inner.get(), "_TOP"), odd.get());
}

TEST_F(Requests, LinksGoToTheHostOrJumpInsideThePage) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><a href=\"q.html\" target=\"_top\">next</a> <a name=part>here</a>\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  // Only the anchor with an HREF counts as a link; the named anchor on the same page does not.
  ASSERT_EQ(Top().m_document.m_anchorLinks.size(), 1u);
  auto child = Child(Top(), "side");
  const LONG top = Top().m_node.m_nFrameId;

  // The page's own link, from the root frame and from a child frame.
  HtmLinkRequest click = HtmRequestOfLink(Top().m_document.m_anchorLinks[0]);
  // The result is 1 when the request was passed to the host and 0 when it was not.
  EXPECT_EQ(HandleLinkRequest(&Top(), click), 1);
  EXPECT_EQ(HandleLinkRequest(child.get(), click), 1);
  ASSERT_EQ(host.requests.size(), 2u);
  for (const Request& r : host.requests) {
    EXPECT_EQ(r.url, server.Url("/q.html"));
    EXPECT_EQ(r.target, "_top");
    // The child's click carries the root's id too, since the link's target "_top" is resolved
    // before the host is asked.
    EXPECT_EQ(r.id, top);
    EXPECT_EQ(r.method, 0);
    EXPECT_EQ(r.post, "");
  }
  host.requests.clear();

  // The loaded page is p.html, and "anchor" is what the frame must hold afterwards. Only the first
  // row jumps: its address matches up to the "#", it has a name after it, no data and no other
  // target. The p.htm and p.html2 rows would slip through if the addresses were compared only by
  // their beginnings.
  struct Case {
    std::string url, target, post;
    int method;
    bool requested;
    const char* anchor;
  } cases[] = {
      {server.Url("/p.html#part"), "", "", 0, false, "part"},
      {server.Url("/p.html#"), "", "", 0, true, ""},           // nothing after "#"
      {server.Url("/p.html#part"), "", "a=1", 1, true, ""},    // a form's data is sent
      {server.Url("/p.htm#part"), "", "", 0, true, ""},        // another page
      {server.Url("/p.html2#part"), "", "", 0, true, ""},      // another page, longer
      {server.Url("/p.html"), "side", "", 0, true, ""},        // a named frame
  };
  for (const Case& c : cases) {
    host.requests.clear();
    // Clears the "part" set by the first row, so that the later rows can prove they set no anchor.
    Top().SetAnchor(nullptr);
    HtmLinkRequest r;
    r.url = c.url;
    r.target = c.target;
    r.post = c.post;
    r.method = c.method;
    EXPECT_EQ(HandleLinkRequest(&Top(), r), c.requested ? 1 : 0) << c.url;
    EXPECT_EQ(host.requests.size(), c.requested ? 1u : 0u) << c.url;
    EXPECT_EQ(Top().m_strAnchor, c.anchor) << c.url;
    // A jump leaves no record to look at.
    if (host.requests.empty()) continue;
    EXPECT_EQ(host.requests[0].post, c.post) << c.url;
    // Only the lowest bit tells GET from POST. A request for the page already shown carries 16 as
    // well, so the full value would not match the table.
    EXPECT_EQ(host.requests[0].method & 1, c.method) << c.url;
    // A request without a target reaches the host under the name "_top" when the root frame asks.
    EXPECT_EQ(host.requests[0].target, c.target.empty() ? "_top" : c.target) << c.url;
  }
  // The same page again is marked with 16; flags keep their bits, bit 31 arrives as 0x200.
  host.requests.clear();
  HtmLinkRequest again;
  again.url = server.Url("/p.html");
  again.flags = kHtmRequestExtra | kHtmRequestForm | 0x4;
  EXPECT_EQ(HandleLinkRequest(&Top(), again), 1);
  ASSERT_EQ(host.requests.size(), 1u);
  // The sum is 0x214: 0x4 passes through unchanged, 0x200 stands for bit 31, and 16 is added
  // because p.html is the page on show.
  EXPECT_EQ(host.requests[0].method, 0x200 | 0x4 | 16);

  // A form's header pairs come apart from its data; an odd list is none.
  for (const auto& headers : {std::vector<std::string>{"Content-Type", "text/plain"}, std::vector<std::string>{"odd"}}) {
    host.requests.clear();
    HtmLinkRequest form;
    form.url = server.Url("/form");
    form.method = 1;
    form.post = "a=1&b=2";
    form.headers = headers;
    EXPECT_EQ(HandleLinkRequest(&Top(), form), 1);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].post, "a=1&b=2");
    // Two strings make one name and value and arrive as given. A single string has no partner, so
    // the list arrives empty while the form's data is still sent.
    EXPECT_EQ(host.requests[0].headers, headers.size() == 2 ? headers : std::vector<std::string>{});
    EXPECT_EQ(host.requests[0].method, 1);
  }

  // A server-side map clicked at (10, 20).
  host.requests.clear();
  HtmLinkRequest map;
  // The point is appended as "?x,y", so (10, 20) turns /map into /map?10,20.
  map.url = HtmServerMapURL(server.Url("/map").c_str(), 10, 20);
  EXPECT_EQ(HandleLinkRequest(&Top(), map), 1);
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0].url, server.Url("/map?10,20"));

  EXPECT_EQ(HandleLinkRequest(&Top(), HtmLinkRequest{}), 0) << "no address";
}

// A server-side map of a page from nginx, clicked: the window thread gets the link with the point.
TEST_F(Requests, ServerSideMapsAskForTheirLinkWithThePoint) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<a href=\"map\" target=\"side\"><img src=\"i.gif\" ismap></a>"
                                       "<a href=\"plain\"><img src=\"i.gif\"></a>\r\n"},
                            {"map", "<p>map</p>"}}));
  // The elements are looked up again at each use, because every load builds the page anew and
  // earlier pointers no longer belong to it.
  auto images = [&] {
    std::vector<CHtmImageElement*> found;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* e = dynamic_cast<CHtmImageElement*>(n)) found.push_back(e);
    return found;
  };
  std::vector<std::string> asked;
  // Reads the link at the moment the request arrives. "?" marks a node that is no element or has
  // no link, so a wrong sender shows up in the final comparison.
  host.onRequest = [&](CHtmNode* n) {
    auto* e = dynamic_cast<CHtmElement*>(n);
    asked.push_back(e && e->GetLink() ? std::string(e->GetLink()->GetFullURL()) + " " + e->GetLink()->GetTarget() : "?");
  };
  // Each request navigates the frame, so the page is loaded for each click.
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(Load(server.Url("/p.html")));
    ASSERT_EQ(images().size(), 2u);
    EXPECT_EQ(ActivateImageAt(images()[i], {10, 20}), 1);
    // The click only asks for the link; the request itself arrives through the message loop, so
    // messages are pumped until one more has been recorded.
    ASSERT_TRUE(PumpUntil([&] { return asked.size() == i + 1; }));
  }
  // Only the ISMAP image adds the point. The second entry ends in a space because its link has no
  // target.
  EXPECT_EQ(asked, (std::vector<std::string>{server.Url("/map?10,20") + " side", server.Url("/plain") + " "}));
  CHtmImageElement bare;
  EXPECT_EQ(ActivateImageAt(&bare, {1, 1}), 0) << "no link";
  EXPECT_EQ(ActivateImageAt(nullptr, {1, 1}), 0);
}

TEST_F(Requests, ScriptAddressesRunOnlyWhileNothingLoads) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"slow/long.html", Paragraphs(64 * 1024)}}));
  int calls = 0;
  // Stands in for the script engine and counts its calls.
  HtmStandIns::EvalScript() = [&](const char*) {
    ++calls;
    return std::string("<p>written</p>");
  };
  HtmNavigation nav;
  nav.url = server.Url("/slow/long.html");
  control.DrawData(nav);
  // The refusal below proves something only while a load is really running.
  ASSERT_GT(Top().m_node.CountLoadsRecursive(), 0);
  HtmLinkRequest r;
  r.url = "javascript:document.write('x')";
  // The result is 0 whether the script runs or is refused, so only the call count tells the two
  // apart.
  EXPECT_EQ(HandleLinkRequest(&Top(), r), 0);
  EXPECT_EQ(calls, 0) << "a script address while a frame loads does nothing";
  control.StopDrawData();
  // Stopping takes effect at once, with no messages pumped in between.
  EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 0);
  EXPECT_EQ(HandleLinkRequest(&Top(), r), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(host.requests.empty());
}

// ---- mail forms

TEST(MailForms, MailtoAddressesAndTheMailText) {
  // The address is passed by reference and comes back without its scheme, so it has to be a
  // variable.
  std::string url = "mailto:a@x, b@y?subject=hi&cc=c@z&novalue&=x";
  CAccStringArray to;
  std::string headers;
  ParseMailtoURL(url, to, headers);
  EXPECT_EQ(url, "a@x, b@y?subject=hi&cc=c@z&novalue&=x");
  ASSERT_EQ(to.GetSize(), 2);
  EXPECT_STREQ(to.GetAt(0), "a@x");
  EXPECT_STREQ(to.GetAt(1), "b@y");
  // The query fields come first, in their order, and To is added last. "novalue" has no "=" and
  // "=x" has no name, so neither becomes a header. The cc address appears as a header but not
  // among the two recipients.
  EXPECT_EQ(headers, "subject: hi\r\ncc: c@z\r\nTo: a@x, b@y\r\n");

  // The default subject is added only if there are recipients and the query names no subject in
  // either case. Percent codes stay as they are: "%41" is not turned into "A". Control characters
  // are dropped, which joins "hi\r\nBcc: d@w" into the single value "hiBcc: d@w" and makes
  // "x\x01y" the name "xy".
  struct Case {
    const char* url;
    const char* headers;
  } cases[] = {
      {"mailto:a@x", "To: a@x\r\nSubject: from Lookwell\r\n"},
      {"mailto:,, a@x ,b@y,", "To: a@x, b@y\r\nSubject: from Lookwell\r\n"},
      {"mailto:?subject=s", "subject: s\r\n"},  // no recipient: neither To nor Subject
      {"mailto:a@x ?Subject=%41", "Subject: %41\r\nTo: a@x\r\n"},
      {"MAILTO:a@x?subject=hi\r\nBcc: d@w", "subject: hiBcc: d@w\r\nTo: a@x\r\n"},
      {"mailto:a@x\r\n?x\x01y=v\x7f", "xy: v\r\nTo: a@x\r\nSubject: from Lookwell\r\n"},
      {"mailto:", ""},
      {"nocolon", "To: nocolon\r\nSubject: from Lookwell\r\n"},  // nothing to cut
  };
  for (const Case& c : cases) {
    // The recipient array is used again for each row without being emptied, so a row also fails if
    // recipients of an earlier one leak into its To line.
    std::string u = c.url, h;
    ParseMailtoURL(u, to, h);
    EXPECT_EQ(h, c.headers) << c.url;
  }

  HtmLinkRequest r;
  r.url = "mailto:a@x?subject=hi";
  r.method = 1;
  r.flags = kHtmRequestForm;
  r.headers = {"Content-Type", "text/plain"};
  r.post = "name=taro";
  // The order is the address's headers, the form's header pairs, an empty line and the data.
  EXPECT_EQ(HtmMailText(r), "subject: hi\r\nTo: a@x\r\nContent-Type: text/plain\r\n\r\nname=taro");
  r.headers.push_back("odd");
  // With three strings the list no longer splits into pairs, and the complete Content-Type pair is
  // dropped with the odd one.
  EXPECT_EQ(HtmMailText(r), "subject: hi\r\nTo: a@x\r\n\r\nname=taro") << "an odd list adds none";
}

TEST(MailForms, EveryResultHasItsOwnText) {
  struct Case {
    int result;
    bool box;
    const char* text;
  } cases[] = {{0, false, "メール送信完了"},
               {1, true, "通信のエラーが発生しました"},
               {2, true, "送信情報が足りません"},
               {3, true, "メールアドレスの設定が不正です"},
               {4, true, "すべての宛先がメールサーバに拒否されました"},
               {5, true, "SMTPサーバの設定がされていません"},
               {6, false, "メール送信中止"},
               {10, true, "メールサーバの応答が不正です"},
               {11, false, "メールは送信されましたが、メールサーバの終了応答がありません"},
               {7, true, "メールを送信できませんでした"}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a function that leaves the flag untouched
    // fails.
    bool box = !c.box;
    EXPECT_STREQ(HtmMailResultText(c.result, &box), c.text) << c.result;
    EXPECT_EQ(box, c.box) << c.result;
  }
}

// Globals, because a timer callback is given no pointer to the test that started it.
int g_answer = IDOK;
int g_asked = 0;
// Clicks the access manager's send warning (the dialog "警告") with the answer when it shows.
void CALLBACK ClickWarning(HWND, UINT, UINT_PTR, DWORD) {
  HWND dlg = FindWindowA("#32770", "警告");
  // The timer fires again before a posted click has closed the dialog. The property marks a dialog
  // as answered, so it is clicked once and counted once.
  if (!dlg || !IsWindowVisible(dlg) || GetPropA(dlg, "clicked")) return;
  SetPropA(dlg, "clicked", reinterpret_cast<HANDLE>(1));
  ++g_asked;
  // Posted and not sent, so the callback returns before the dialog acts on the click.
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(g_answer, BN_CLICKED), 0);
}

// A server that greets, takes HELO and MAIL and then hangs up.
class HangUpServer {
 public:
  HangUpServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which lets the system choose a free one;
    // getsockname then reads which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns: it waits in the queue until accept runs.
    listen(fd_, 1);
    thread_ = std::thread([this] {
      const int c = accept(fd_, nullptr, nullptr);
      // Reached when the socket is shut down before any client came.
      if (c < 0) return;
      auto say = [c](const char* s) { (void)!write(c, s, std::strlen(s)); };
      auto hear = [c] {
        char b[512];
        return read(c, b, sizeof b) > 0;
      };
      say("220 hello\r\n");
      if (hear()) say("250 ok\r\n");
      // The second command is read but gets no answer, so the client is left waiting for a reply
      // when the connection closes.
      hear();
      close(c);
    });
  }
  ~HangUpServer() {
    // Wakes a thread still blocked in accept. Without that the join below could wait forever, and
    // destroying a thread that was not joined ends the program.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
  std::thread thread_;
};

// The base fixture with a sender address, the warning switched on and a timer that answers it.
// Error texts are gathered in a list in place of being shown.
class MailFormSend : public Requests {
 protected:
  void SetUp() override {
    // Has to come first: the base switches silent mode on, which is undone right after it.
    Requests::SetUp();
    // The access manager's warning is on and answered as a click would.
    SetSilentMode(FALSE);
    // The dialog is shown from inside the tested call. Its own message loop dispatches this timer
    // every 20 ms, so the click arrives although the test itself is blocked.
    clicker = SetTimer(nullptr, 0, 20, &ClickWarning);
    RegSaveSendMailWarning(1);
    RegSaveMailAddress("taro@example.jp");
    RegSaveMailName("");
    g_answer = IDOK;
    g_asked = 0;
    HtmMailStandIns::Report() = [this](const char* text) { boxes.push_back(text); };
  }
  void TearDown() override {
    KillTimer(nullptr, clicker);
    // The server setting is not part of the control, so it is reset for the tests that follow.
    SetSmtpServerAndPort("", 0);
    Requests::TearDown();
  }
  // Method 1 posts the form, 0 makes it a GET form; the data and the header pair are the same in
  // both.
  HtmLinkRequest Form(const std::string& action, int method = 1) {
    HtmLinkRequest r;
    r.url = action;
    r.method = method;
    r.flags = kHtmRequestForm;
    r.headers = {"Content-Type", "text/plain"};
    r.post = "name=taro&note=hello";
    return r;
  }
  std::vector<std::string> boxes;
  UINT_PTR clicker = 0;
};

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Subject, To, Cc and Bcc of a received mail as python's email package reads them.
std::string Headers(const std::string& file) {
  std::string out;
  EXPECT_TRUE(adtest::Tool({"/usr/bin/python3", "-c",
                            "import email,sys\nm=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                            "for k in ('Subject','To','Cc','Bcc','Content-Type'): print(k, ' '.join(str(m[k]).split()))\n"
                            "print('body', repr(m.get_payload()))",
                            file},
                           "", &out));
  return out;
}

// The server numbers the mails it stores, so a missing mail-3 shows that a declined form sent
// nothing. The steps depend on this count and cannot be reordered freely.
TEST_F(MailFormSend, FormsReachAiosmtpdAsTheUserAgreed) {
  pel::testing::ScratchDir dir("smtpd");
  const int port = adtest::FreePort();
  adtest::Daemon smtpd({"/usr/bin/python3", pel::testing::DataPath("../../../../net/accessdesk/tests/data/smtpd.py"),
                        std::to_string(port), dir.path()},
                       dir.path() + "/server.log", [port] { return adtest::Greeting(port).rfind("220", 0) == 0; });
  // Without the mail server package there is nothing to test against, so the test is skipped and
  // not failed.
  if (!smtpd.Problem().empty()) GTEST_SKIP() << smtpd.Problem() << " (package python3-aiosmtpd)";
  host.smtpPort = port;

  // The result is 0 although the mail went out, since nothing is to be loaded. Sending is finished
  // when the call returns: the files are read straight away.
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:a@x, b@y?subject=hi&cc=c@z")), 0);
  EXPECT_EQ(g_asked, 1) << "the user was asked";
  EXPECT_TRUE(host.requests.empty()) << "nothing is loaded";
  ASSERT_FALSE(pel::testing::ReadFile(dir.path() + "/mail-1.eml").empty()) << pel::testing::ReadFile(dir / "server.log");
  EXPECT_EQ(pel::testing::ReadFile(dir.path() + "/mail-1.rcpt"), "a@x\nb@y");
  EXPECT_EQ(Headers(dir.path() + "/mail-1.eml"),
            "Subject hi\nTo a@x, b@y\nCc c@z\nBcc None\nContent-Type text/plain; charset=US-ASCII\n"
            "body 'name=taro&note=hello\\n'\n");
  EXPECT_EQ(host.status, (std::vector<std::string>{"メール送信完了"}));
  EXPECT_TRUE(boxes.empty());

  // A line break in the query writes no header line and adds no recipient.
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:a@x?subject=hi\r\nBcc: d@w&x=1\nBcc: e@v")), 0);
  ASSERT_FALSE(pel::testing::ReadFile(dir.path() + "/mail-2.eml").empty());
  EXPECT_EQ(pel::testing::ReadFile(dir.path() + "/mail-2.rcpt"), "a@x");
  const std::string raw = pel::testing::ReadFile(dir.path() + "/mail-2.eml");
  // Looks for the word at the start of a line. The text itself is still in the mail, but inside
  // the subject, as the next check shows.
  EXPECT_EQ(raw.find("\nBcc"), std::string::npos) << raw;
  EXPECT_NE(raw.find("Subject: hiBcc: d@w\r\n"), std::string::npos) << raw;

  // Declined at the warning: nothing goes out (the access manager reports it as done).
  g_answer = IDCANCEL;
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:a@x?subject=no")), 0);
  EXPECT_FALSE(Exists(dir.path() + "/mail-3.eml"));

  // With the warning switched off the control asks itself.
  g_answer = IDOK;
  g_asked = 0;
  RegSaveSendMailWarning(0);
  std::string asked;
  HtmMailStandIns::Confirm() = [&](const std::string& to) {
    asked = to;
    return false;
  };
  // The earlier sends have left their own texts here, and the comparison below wants just the one.
  host.status.clear();
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:a@x,b@y")), 0);
  // The question gets the cleaned list, with ", " between the recipients where the address had
  // only a comma.
  EXPECT_EQ(asked, "a@x, b@y");
  // The timer is still running, so 0 means that the access manager's dialog never appeared.
  EXPECT_EQ(g_asked, 0);
  EXPECT_EQ(host.status, (std::vector<std::string>{"メール送信中止"}));
  EXPECT_FALSE(Exists(dir.path() + "/mail-3.eml"));
  HtmMailStandIns::Confirm() = [&](const std::string&) { return true; };
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:a@x")), 0);
  // This mail takes number 3, so the two declined forms before it used none.
  EXPECT_EQ(pel::testing::ReadFile(dir.path() + "/mail-3.rcpt"), "a@x");
  EXPECT_NE(pel::testing::ReadFile(dir.path() + "/mail-3.eml").find("Subject: from Lookwell\r\n"), std::string::npos);

  // A GET form with a mailto: action sends and loads nothing.
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:a@x", 0)), 0);
  EXPECT_FALSE(Exists(dir.path() + "/mail-4.eml"));
  EXPECT_TRUE(host.requests.empty());

  // Every recipient refused: its own message, nothing sent.
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:refuse1@x, refuse2@y")), 0);
  // A single entry also proves that none of the sends before this one reported an error.
  EXPECT_EQ(boxes, (std::vector<std::string>{"すべての宛先がメールサーバに拒否されました"}));
  EXPECT_FALSE(Exists(dir.path() + "/mail-4.eml"));
}

// The access manager takes a connection closed before the reply as an unexpected reply.
TEST_F(MailFormSend, AServerHangingUpMidDialogueHasItsOwnMessage) {
  HangUpServer server;
  host.smtpPort = server.port();
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:a@x")), 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"メールサーバの応答が不正です"}));
  // The failure goes to the error report and not to the status line, where a finished or cancelled
  // mail is announced.
  EXPECT_TRUE(host.status.empty());
  // Without a server from the host or the settings: the settings' own message.
  boxes.clear();
  // The host's port, the current setting and the stored server are all emptied, because any one of
  // them could still supply a server.
  host.smtpPort = 0;
  SetSmtpServerAndPort("", 0);
  RegSaveSmtpServer("");
  EXPECT_EQ(HandleLinkRequest(&Top(), Form("mailto:a@x")), 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"SMTPサーバの設定がされていません"}));
}

}  // namespace
