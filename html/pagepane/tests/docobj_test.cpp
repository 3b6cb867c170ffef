// The document, navigator, location, history, link, area and image objects with scriptkit's
// real engine: pages parsed from page streams or loaded from nginx on 127.0.0.1, its access log
// telling what was requested.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmsettings.h"
#include "quiethost.h"
#include "user/dialogs.h"

namespace {

// The window id the control under test answers to. Run, Eval and several direct calls also pass it
// as the frame id of the top frame, which has no separate id here.
constexpr LONG kWindow = 100;
// An id different from the control's own, so a dispatcher call made with it has to leave through
// HtmScriptOutside::Command.
constexpr LONG kOther = 777;

// Fixture for the script tests on top of Loading, which brings the control, the message pump and
// the server. A test shows or loads a page, then drives it in one of three ways: Run executes
// statements, Eval reads an expression back as text, and Call enters the dispatcher directly with
// numeric kinds and ids. Work that finishes through window messages is visible only after pumping,
// which is why many checks come after PumpUntil or PumpFor.
class ScriptObjects : public Loading {
 protected:
  // The base runs first, because Host() and Top() reach into what it sets up. The address on the
  // top frame gives relative links and origin checks something to work from even before a page is
  // shown.
  void SetUp() override {
    Loading::SetUp();
    HtmSetScripting(true);
    Host().m_nWindowId = kWindow;
    Top().m_strURL = "http://h.test/d/p.html";
  }
  // Command is shared beyond the fixture, and the tests install lambdas that capture their local
  // variables by reference. It is emptied before the base tears down, so nothing can call into a
  // finished test.
  void TearDown() override {
    HtmScriptOutside::Command() = nullptr;
    Loading::TearDown();
  }
  CHtmScriptHost& Host() { return control.m_scriptHost; }
  // Gives back RunScript's result, and the tests take 1 for a script that ran. A child frame
  // passes its own m_nFrameId and its own document, so the script runs with that frame's address
  // and origin; null means the top frame.
  int Run(const char* text, CHtmFrameWnd* frame = nullptr) {
    frame = frame ? frame : &Top();
    return Host().RunScript(kWindow, frame->IsTop() ? kWindow : frame->m_node.m_nFrameId, &frame->m_document, nullptr,
                            text);
  }
  // Same addressing as Run, but RunWatch writes the expression's value into a string. A value that
  // was never set reads as the word undefined, so tests can compare it like other text.
  std::string Eval(const char* expression, CHtmFrameWnd* frame = nullptr) {
    frame = frame ? frame : &Top();
    std::string out;
    Host().RunWatch(kWindow, frame->IsTop() ? kWindow : frame->m_node.m_nFrameId, &out, expression, &frame->m_document);
    return out;
  }
  // A page given as text, parsed to its end (its scripts run on the way).
  void Show(const std::string& page, const char* url = "http://h.test/d/p.html") { ASSERT_TRUE(ShowPage(Top(), page, url)); }
  // Waits for the page the last script left to be laid out.
  std::string ShownText() {
    // The wait's result is not checked here: if layout does not finish in five seconds, the
    // caller's text comparison is what fails. The extra 50 ms lets messages that follow the layout
    // run before the text is read.
    PumpUntil([&] { return Top().m_bLayoutDone; }, 5000);
    PumpFor(50);
    return PageText();
  }
  // The dispatcher called as the engine calls it, from the top frame's script.
  LONG Call(LONG window, LONG frame, LONG kind, LONG id, CArgList& in, CArgList* out = nullptr) {
    CArgList ignored;
    // A real call from the engine happens while a document's script is running; a direct call has
    // none, so the top document is put in its place for the duration and taken out again
    // afterwards.
    Host().m_pCurrentDocument = &Top().m_document;
    const LONG r = Host().OnEngineCallback(window, frame, kind, id, &in, out ? out : &ignored);
    Host().m_pCurrentDocument = nullptr;
    return r;
  }
};

TEST_F(ScriptObjects, WriteInAScriptBlockGoesInAtItsPlace) {
  Show("<p>a<script>document.write('<b>w' + (1 + 1) + '</b>')</script>z");
  // The script's sum is worked out before the write, so "w2" lands between the "a" in front of the
  // block and the "z" behind it.
  EXPECT_EQ(PageText(), "aw2z");
  // Text that leaves an element open waits for the rest.
  Show("<p>a<script>document.write('<select><option>o'); document.write('</select>')</script>z");
  // The first z found is also the last character, so the text after the script follows the written
  // list and appears once.
  EXPECT_EQ(PageText().find("z"), PageText().size() - 1);
}

// Text that waits for its element's end stops at the pending stream's limit, and says so.
TEST_F(ScriptObjects, AFullPendingWriteIsReported) {
  // In the page below, k doubles from one character to 1048576 in twenty steps. Nine writes of it
  // offer 9437184 characters, all held back behind the unfinished comment.
  std::vector<std::string> reports;
  HtmScriptOutside::ErrorReport() = [&](HWND, const char*, const char* message, const char*, const char*) -> INT_PTR {
    reports.push_back(message);
    return IDOK;
  };
  // An open comment keeps the text waiting.
  Show("<p>a<script>var k = 'k'; while (k.length < 1048576) k += k; document.write('<!--');"
       "for (var i = 0; i < 9; ++i) document.write(k);</script>z");
  // Removed before the assertions: the handler refers to the local vector, and a failing ASSERT
  // leaves the test at once.
  HtmScriptOutside::ErrorReport() = nullptr;
  ASSERT_EQ(reports.size(), 1u) << "once, however many writes it refuses";
  EXPECT_NE(reports[0].find("document.write"), std::string::npos) << reports[0];
  EXPECT_EQ(PageText().back(), 'z') << "the page goes on after the script";
}

TEST_F(ScriptObjects, WriteAfterLoadingShowsOneNewPageWhenTheHandlerEnds) {
  Show("<p>old");
  // Both calls belong to one run, so they must collect into one page. Had each write started its
  // own, only "two" would remain.
  ASSERT_EQ(Run("document.write('<p>one'); document.writeln('<p>two')"), 1);
  EXPECT_EQ(ShownText(), "onetwo ") << "the line end is a blank";
  EXPECT_EQ(Host().m_pWritten, nullptr);
}

TEST_F(ScriptObjects, OpenWriteCloseResolvesLinksAgainstTheScriptsPage) {
  Show("<p>old", "http://h.test/d/p.html");
  ASSERT_EQ(Run("var s = document.open('text/html'); document.write('<a href=\"x.html\">L</a>');"
                "status = 'open ' + s + ' close ' + document.close()"),
            1);
  EXPECT_EQ(ShownText(), "L");
  // Exactly one link also proves that the old page's content was replaced and not added to.
  ASSERT_EQ(Top().m_document.m_anchorLinks.size(), 1u);
  EXPECT_STREQ(Top().m_document.m_anchorLinks[0]->GetFullURL(), "http://h.test/d/x.html");
  // Plain text is shown as it is.
  ASSERT_EQ(Run("document.open('text/plain'); document.write('<b>'); document.close()"), 1);
  EXPECT_EQ(ShownText(), "<b>");
}

TEST_F(ScriptObjects, AnotherWindowGetsTheWrittenTextByCommand) {
  std::vector<std::pair<DWORD, std::string>> sent;
  // Plays the other window. The query 0x80000006 asks for its address and is answered with one of
  // the same origin, without being recorded, so sent holds just the commands that act on the
  // window.
  HtmScriptOutside::Command() = [&](LONG, LONG, DWORD code, const char* arg, std::string* reply) {
    if (code == 0x80000006) {
      *reply = "http://h.test/other.html";
      return 1;
    }
    sent.emplace_back(code, arg);
    return 1;
  };
  CArgList open, text, none;
  open.Add("strMimeType", "text/html");
  text.Add("strString", "<p>hello");
  CArgList out;
  // Under kind 172, id 199 opens with a type, 197 writes a text and 200 closes. They reach the
  // other window as commands 205, 206 and 207, in that order.
  EXPECT_EQ(Call(kOther, kOther, 172, 199, open, &out), 1);
  LONG status = 0;
  EXPECT_TRUE(out.FindName("iStatus", &status));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Call(kOther, kOther, 172, 197, text), 1);
  EXPECT_EQ(Call(kOther, kOther, 172, 200, none), 1);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], std::make_pair(DWORD{205}, std::string("text/html")));
  EXPECT_EQ(sent[1].first, 206u);
  // The base names the page of the writing script, p.html, and not the receiving window's
  // other.html, so relative links in the text resolve as the writer meant them.
  EXPECT_EQ(sent[1].second, "<base href=\"http://h.test/d/p.html\"><p>hello") << "the text, never a file name";
  EXPECT_EQ(sent[2], std::make_pair(DWORD{207}, std::string("DoIt")));
  // A window of another origin gets nothing.
  sent.clear();
  // This version records the address query as well, since asking for the address is the one thing
  // permitted before the refusal.
  HtmScriptOutside::Command() = [&](LONG, LONG, DWORD code, const char* arg, std::string* reply) {
    if (reply) *reply = "http://elsewhere.test/";
    sent.emplace_back(code, arg);
    return 1;
  };
  EXPECT_EQ(Call(kOther, kOther, 172, 197, text), 0);
  for (const auto& s : sent) EXPECT_EQ(s.first, 0x80000006u);
  // A javascript: address for another window does nothing there.
  HtmScriptOutside::Command() = [&](LONG, LONG, DWORD code, const char* arg, std::string* reply) {
    if (reply) *reply = "http://h.test/other.html";
    sent.emplace_back(code, arg);
    return 1;
  };
  sent.clear();
  CArgList script;
  script.Add("href", "javascript:'x'");
  EXPECT_EQ(Call(kOther, kOther, 455, 463, script), 0);
  CArgList page;
  page.Add("href", "q.html");
  // The relative address is made absolute against the script's page before it is sent: q.html
  // beside /d/p.html becomes /d/q.html.
  EXPECT_EQ(Call(kOther, kOther, 455, 463, page), 1);
  ASSERT_FALSE(sent.empty());
  // The last entry is compared because the address queries are recorded in the same list ahead of
  // it.
  EXPECT_EQ(sent.back(), std::make_pair(DWORD{6}, std::string("http://h.test/d/q.html")));
  for (const auto& s : sent) EXPECT_NE(s.second, "javascript:'x'");
}

// The text another browser window receives for a page opened there (the dispatcher called as
// the engine calls it): HTML begins with the base line of the script's page, plain text has
// none; opened again with the same kind, only the second text arrives.
TEST_F(ScriptObjects, AnotherWindowGetsTheBaseLineOnlyForHtml) {
  std::vector<std::string> sent;
  HtmScriptOutside::Command() = [&](LONG, LONG, DWORD code, const char* arg, std::string* reply) {
    if (code == 0x80000006) *reply = "http://h.test/other.html";
    if (code == 206) sent.emplace_back(arg);
    return 1;
  };
  // A null name sends an empty argument list, which is what the closing call needs.
  auto call = [&](LONG id, const char* name, const char* value) {
    CArgList in;
    if (name) in.Add(name, value);
    return Call(kOther, kOther, 172, id, in);
  };
  struct Case {
    std::vector<std::pair<const char*, const char*>> opens;  // type, then the text written
    std::string text;
  } cases[] = {
      {{{"text/html", "<p>one"}}, "<base href=\"http://h.test/d/p.html\"><p>one"},
      {{{"text/plain", "<p>one"}}, "<p>one"},
      {{{"text/html", "<p>a much longer first text"}, {"text/html", "<p>b"}}, "<base href=\"http://h.test/d/p.html\"><p>b"},
      {{{"text/plain", "a much longer first text"}, {"text/css", "b"}}, "b"},
      {{{"text/plain", "plain"}, {"text/html", "<p>b"}}, "<base href=\"http://h.test/d/p.html\"><p>b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sent.clear();
    for (const auto& [type, text] : c.opens) {
      EXPECT_EQ(call(199, "strMimeType", type), 1);
      EXPECT_EQ(call(197, "strString", text), 1);
    }
    EXPECT_EQ(call(200, nullptr, nullptr), 1);
    // One text command per case, even where the page was opened twice: the text is held until the
    // close, and a second open discards what was held. In the last case the plain text vanishes
    // and the HTML text arrives with its base line.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.text);
  }
  EXPECT_EQ(Host().m_pWritten, nullptr);
}

// In the script's own frame: a document opened twice shows only the second text, and its
// relative link resolves against the script's page.
TEST_F(ScriptObjects, ReopenedPageShowsNoTailOfTheFirstText) {
  Show("<p>old");
  // The second text is deliberately shorter than the first. If the buffer were rewritten without
  // being cut, the end of the long text would show behind "short".
  ASSERT_EQ(Run("document.open('text/html'); document.write('<p>first text, long enough to leave a tail');"
                "document.open('text/html'); document.write('<a href=\"x.html\">short</a>'); document.close()"),
            1);
  EXPECT_EQ(ShownText(), "short");
  ASSERT_EQ(Top().m_document.m_anchorLinks.size(), 1u);
  EXPECT_STREQ(Top().m_document.m_anchorLinks[0]->GetFullURL(), "http://h.test/d/x.html");
  ASSERT_EQ(Run("document.open('text/plain'); document.write('<b>long plain text</b>');"
                "document.open('text/plain'); document.write('<i>'); document.close()"),
            1);
  EXPECT_EQ(ShownText(), "<i>");
}

// A frame of another origin neither writes into nor closes the top frame's page.
TEST_F(ScriptObjects, AFrameOfAnotherOriginCannotWriteThePage) {
  Show("<p>old");
  CHtmFrameWnd child(&control, &Top());
  child.Create(Top().GetSafeHwnd(), {0, 0, 100, 100});
  child.m_node.m_nFrameId = 302;
  child.m_strURL = "http://other.test/c.html";
  // Registers the child's document with the script host as frame 302, named c, under the top
  // window. The child lives on the stack, so ReleaseFrame must follow before it goes out of scope.
  Host().EntryFrame(kWindow, 302, 0, "c", kWindow, &child.m_document);
  // The result is ignored on purpose, as a refused statement may end the script; what counts is
  // the state of the top page afterwards.
  Run("top.document.write('<p>forged'); top.document.close(); top.document.bgColor = 'red'", &child);
  // Time for a forged page to be laid out, if one had been accepted. Without it the old text could
  // be read too early and the check would prove nothing.
  PumpFor(100);
  EXPECT_EQ(Host().m_pWritten, nullptr);
  EXPECT_EQ(PageText(), "old");
  EXPECT_EQ(Eval("document.bgColor"), "#FFFFFF");
  // Its own page it may write.
  Run("document.write('<p>own')", &child);
  EXPECT_EQ(Host().m_pWritten, nullptr) << "shown and gone at the end of the run";
  Host().ReleaseFrame(&child.m_document);
}

TEST_F(ScriptObjects, NavigatorTitleDateColoursAndCookie) {
  Show("<title>T</title><body bgcolor=\"#123456\">x");
  EXPECT_EQ(Eval("navigator.appName + '|' + navigator.appCodeName + '|' + navigator.appVersion + '|' + navigator.userAgent"),
            "Netscape|Mozilla|3.0 (Win95/NT)|Mozilla/3.0 (compatible; Lookwell3.0; Windows95/NT)");
  EXPECT_EQ(Eval("document.title"), "T");
  const std::string date = Eval("document.lastModified");
  ASSERT_EQ(date.size(), 17u) << date;
  // Position by position, a d in the pattern requires a digit and anything else requires a
  // non-digit; index 2 is a slash, so date[2] must not be a digit. The separators themselves are
  // not compared. The cast keeps isdigit's argument in its valid range for negative chars.
  for (size_t i = 0; i < date.size(); ++i) EXPECT_EQ(std::string("dd/dd/dd dd:dd:dd").substr(i, 1) == "d", std::isdigit(static_cast<unsigned char>(date[i])) != 0) << date;
  EXPECT_EQ(Eval("document.bgColor"), "#123456");
  // A frame without its own colour reports its parent's.
  CHtmFrameWnd child(&control, &Top());
  child.Create(Top().GetSafeHwnd(), {0, 0, 100, 100});
  child.m_node.m_nFrameId = 301;
  child.m_strURL = "http://h.test/d/c.html";
  Host().EntryFrame(kWindow, 301, 0, "c", kWindow, &child.m_document);
  EXPECT_EQ(Eval("document.bgColor", &child), "#123456");
  EXPECT_EQ(Eval("document.title", &child), "http://h.test/d/c.html") << "untitled: the address";
  Run("document.bgColor = 0x00FF00", &child);
  EXPECT_EQ(Eval("document.bgColor", &child), "#00FF00");
  // 16777216 is 0x1000000, the first value that no longer fits six hex digits. It is ignored and
  // not wrapped to black, so the green set before remains.
  Run("document.bgColor = 16777216", &child);  // above 0xFFFFFF: nothing
  EXPECT_EQ(Eval("document.bgColor", &child), "#00FF00");
  Run("document.fgColor = 'red'", &child);
  EXPECT_EQ(Eval("document.fgColor", &child), "#FF0000");
  // The cookie lives on the top frame, for every frame below it.
  EXPECT_EQ(Eval("'[' + document.cookie + ']'"), "[undefined]");
  Run("document.cookie = 'k=v; path=/'", &child);
  // Set from the child and read from the top frame. The text comes back whole, with "; path=/"
  // still in it, so it is stored as given and not split into attributes.
  EXPECT_EQ(Eval("document.cookie"), "k=v; path=/");
  Host().ReleaseFrame(&child.m_document);
}

TEST_F(ScriptObjects, CookieNeverReachesTheServer) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"a.html", "<p>a"}, {"b.html", "<p>b"}}));
  ASSERT_TRUE(Load(server.Url("/a.html")));
  Run("document.cookie = 'secret=42'");
  EXPECT_EQ(Eval("document.cookie"), "secret=42");
  // Same server, requested after the cookie was set, so this is the request that could have
  // carried it.
  ASSERT_TRUE(Load(server.Url("/b.html")));
  EXPECT_EQ(server.AccessLog().find("secret"), std::string::npos);
}

TEST_F(ScriptObjects, LocationPartsNavigateAndJavascriptShowsItsText) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p>p"}}));
  ASSERT_TRUE(Load(server.Url("/p.html?q=1#top")));
  EXPECT_EQ(Eval("location.search + '|' + location.hash + '|' + location.port + '|' + location.pathname"),
            "?q=1|#top|" + server.Url("").substr(17) + "|/p.html");
  // The value has no question mark; the setter supplies it, as the request for /p.html?r=2 shows.
  Run("location.search = 'r=2'");
  ASSERT_TRUE(PumpUntil([&] { return server.Requests("/p.html?r=2") == 1; }, 5000)) << server.AccessLog();
  // The request appears in the log before the page has finished loading, so the loads are drained
  // before location is read again.
  PumpUntil([&] { return Top().m_node.CountLoadsRecursive() == 0; }, 5000);
  EXPECT_EQ(Eval("location.search"), "?r=2");
  // history.go(0) repaints and asks for nothing.
  const std::string log = server.AccessLog();
  Run("history.go(0)");
  PumpFor(200);
  EXPECT_EQ(server.AccessLog(), log);
  // Going back and going forward are left to the host, which sees them as exec 350 and 351. The
  // count is given as a text to show that '2' is taken as a number.
  Run("history.back(); history.go('2')");
  std::vector<std::string> events = host.Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "exec 350"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "exec 351"), events.end());
  // A reload asks the host for the page again; the frame's name is the target.
  std::vector<std::string> asked;
  host.onDrawRequest = [&](const char* url, const char*, LONG) { asked.push_back(url); };
  Run("location.reload(); location.target = 'main'");
  // Cleared before the assertions, because the lambda refers to the local vector and an ASSERT can
  // return early.
  host.onDrawRequest = nullptr;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], server.Url("/p.html?r=2"));
  EXPECT_EQ(Eval("location.target"), "main");
  // A javascript: address whose value is a text shows the text.
  Run("location.href = 'javascript:\"<p>shown\"'");
  EXPECT_EQ(ShownText(), "shown");
  Top().m_strURL = "file:///C:/dir/a.html";
  // For a file address the drive's colon is given as a bar, and the path keeps its leading slash:
  // C:/dir becomes /C|/dir.
  EXPECT_EQ(Eval("location.pathname"), "/C|/dir/a.html");
}

TEST_F(ScriptObjects, LinksAreasAndAnchors) {
  Show("<a name=n>N</a><a href=\"a.html#f\">A</a><a href=\"mailto:x@y.test\">M</a><a href=\"b.html?q\">B</a>"
       "<map name=m><area shape=rect coords=0,0,5,5 href=\"c.html\"><area shape=rect coords=5,5,9,9 nohref>"
       "<area shape=default href=\"d.html\"></map>");
  // The four are a.html, b.html, c.html and d.html; the area with nohref drops out, and the named
  // anchor is counted in the other collection.
  EXPECT_EQ(Eval("document.links.length + '|' + document.anchors.length"), "4|1")
      << "mailto: links are not counted, the areas with an address are";
  // Areas are numbered after the two ordinary links, so they start at index 2 in this page.
  EXPECT_EQ(Eval("document.links[2].href + '|' + document.links[3].href"), "http://h.test/d/c.html|http://h.test/d/d.html");
  EXPECT_EQ(Eval("document.links[0].hash + '|' + document.links[0].href"), "#f|http://h.test/d/a.html#f");
  // An area's ids are the link's, 19 lower.
  CArgList in, out;
  in.Add("iLinkNo", LONG{1});
  // Index 1 is b.html although the mailto link stands between it and a.html, so skipped links use
  // up no number.
  EXPECT_EQ(Call(kWindow, -1, 229, 236, in, &out), 1);
  std::string href;
  EXPECT_TRUE(out.FindName("href", &href));
  EXPECT_EQ(href, "http://h.test/d/b.html?q");
  // Given without the number sign, the new part replaces "#f" and leaves the rest of the address
  // alone.
  Run("document.links[0].hash = 'g'");
  EXPECT_STREQ(Top().m_document.m_anchorLinks[0]->GetFullURL(), "http://h.test/d/a.html#g");
  Run("document.links[0].href = 'javascript:void(0)'");
  // A javascript: address is kept as written, not joined to the page's directory like a relative
  // one.
  EXPECT_STREQ(Top().m_document.m_anchorLinks[0]->GetFullURL(), "javascript:void(0)");
  // The target setter answers 1 when it applied the name, 0 when the link is not there.
  CArgList target;
  target.Add("iLinkNo", LONG{0});
  target.Add("target", "main");
  EXPECT_EQ(Call(kWindow, -1, 210, 228, target), 1);
  EXPECT_STREQ(Top().m_document.m_anchorLinks[0]->GetTarget(), "main");
  CArgList missing;
  missing.Add("iLinkNo", LONG{9});
  missing.Add("target", "main");
  // A setter reports a link number outside the table as a failure, whereas the getter below
  // answers 1 for the same number.
  EXPECT_EQ(Call(kWindow, -1, 210, 228, missing), 0);
  CArgList outside;
  outside.Add("iLinkNo", LONG{9});
  EXPECT_EQ(Call(kWindow, -1, 210, 211, outside), 1) << "a getter outside the table answers the empty text";
}

TEST_F(ScriptObjects, ImageSourceIsRequestedOnceAndOtherSettersRefuse) {
  NEED_NGINX();
  // BMPs of 24-bit pixels, rows padded to four bytes.
  auto Bmp = [](uint32_t w, uint32_t h) {
    std::string bmp("BM", 2);
    // Low byte first, as the BMP format stores its numbers.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i)); };
    auto u16 = [&](uint16_t v) { bmp += static_cast<char>(v); bmp += static_cast<char>(v >> 8); };
    // A row of w pixels takes w * 3 bytes, rounded up to a multiple of four. For 2x2 that is 6 to
    // 8, 16 bytes in all; for 5x3 it is 15 to 16, 48 in all.
    const uint32_t pixels = (w * 3 + 3) / 4 * 4 * h;
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset of the
    // pixels. The comma operator runs the calls from left to right, so the fields are appended in
    // file order.
    u32(54 + pixels), u32(0), u32(54), u32(40), u32(w), u32(h), u16(1), u16(24), u32(0), u32(pixels), u32(2835), u32(2835), u32(0), u32(0);
    bmp += std::string(pixels, '\x40');
    return bmp;
  };
  ASSERT_TRUE(server.Serve({{"p.html", "<img name=pic src=a.bmp border=3 hspace=4><img src=c.bmp name=other>"},
                            {"a.bmp", Bmp(2, 2)}, {"b.bmp", Bmp(6, 4)}, {"c.bmp", Bmp(5, 3)}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  EXPECT_EQ(Eval("document.images.length + '|' + document.images[0].border + '|' + document.images[0].hspace"), "2|3|4");
  // The tag's NAME finds the image in the collection and on the document.
  EXPECT_EQ(Eval("document.images[0].name + '|' + document.images['other'].src + '|' + document.pic.hspace"),
            "pic|" + server.Url("/c.bmp") + "|4");
  EXPECT_EQ(Eval("document.images[0].src"), server.Url("/a.bmp"));
  EXPECT_TRUE(PumpUntil([&] { return Eval("document.images[0].complete") == "true"; }, 5000)) << "a.bmp";
  Run("document.images[0].src = 'b.bmp'");
  EXPECT_TRUE(PumpUntil([&] { return server.Requests("/b.bmp") == 1; }, 5000)) << server.AccessLog();
  ASSERT_TRUE(PumpUntil([&] { return Eval("document.images[0].complete") == "true"; }, 5000)) << Eval("document.images[0].src");
  // b.bmp is 6x4, yet the element keeps reporting 2x2: a new source does not change the size
  // scripts read.
  EXPECT_EQ(Eval("document.images[0].width + 'x' + document.images[0].height"), "2x2") << "the old picture's size stays";
  Run("document.images[0].src = 'b.bmp'");
  // Leaves time for a mistaken second request to reach the log before it is counted.
  PumpFor(200);
  EXPECT_EQ(server.Requests("/b.bmp"), 1) << "the address the loaded image shows asks for nothing";
  // The picture the other image shows comes from the cache: nothing is asked, and the element is
  // measured again with it.
  std::vector<CHtmImageElement*> e;
  // The node list is walked in document order, so e[0] is the image named pic and e[1] the one
  // named other.
  for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
    if (auto* i = dynamic_cast<CHtmImageElement*>(n)) e.push_back(i);
  ASSERT_EQ(e.size(), 2u);
  // c.bmp must be fully loaded before pic is pointed at it, otherwise the cache would have no
  // finished picture to share.
  ASSERT_TRUE(PumpUntil([&] { return e[1]->GetImage() && e[1]->GetImage()->IsReady(); }, 5000));
  Run("document.images[0].src = 'c.bmp'");
  // The same image object, not an equal copy.
  EXPECT_EQ(e[0]->GetImage(), e[1]->GetImage());
  {
    // The block ends the lock before the pumping below. That wait takes the same std::mutex on
    // this thread, which must not be locked twice. The queue is inspected before any pumping,
    // while the element is still waiting in it.
    std::lock_guard<std::mutex> hold(Top().m_document.m_pendingLock);
    const auto& queue = Top().m_document.m_pendingImages;
    EXPECT_NE(std::find(queue.begin(), queue.end(), e[0]), queue.end()) << "queued to be measured";
  }
  EXPECT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> hold(Top().m_document.m_pendingLock);
    return Top().m_document.m_pendingImages.empty();
  }, 5000)) << "measured on WM_USER+153";
  // The single request is the one the page itself made for the second image.
  EXPECT_EQ(server.Requests("/c.bmp"), 1);
  EXPECT_EQ(Eval("document.images[0].complete + '|' + document.images[0].width"), "true|2");
  CArgList in;
  in.Add("iImageSw", LONG{0});
  in.Add("iImageNo", LONG{0});
  in.Add("border", LONG{9});
  // The list carries the image's number and a border value, so the 0 is a refusal by the setter
  // and not the result of an empty argument list.
  for (LONG id : {253L, 260L, 261L, 269L}) EXPECT_EQ(Call(kWindow, -1, 251, id, in), 0) << id;
  Run("document.images[0].name = 'pic'");
  EXPECT_EQ(Eval("document.images[0].name"), "pic");
}

TEST(ScriptImageSettings, ThePropertyPageReachesEveryControl) {
  QuietControlHost events;
  // Two controls on one host, neither named in the calls below, so a setting has to reach both by
  // itself.
  CRURUrizareCtrl a(&events), b(&events);
  // Starts at a value neither round sets, so a 1 read later must have been written by the call.
  LONG aync = -1;
  HtmApplyImagePage(1, 0);
  EXPECT_EQ(a.GetImageSettings(&aync), 1);
  EXPECT_EQ(b.GetImageSettings(&aync), 1);
  // Both values are flipped from the first round, so a control that kept its earlier settings
  // would fail. The first argument comes back as the result, the second through the out parameter.
  HtmApplyImagePage(0, 1);
  EXPECT_EQ(a.GetImageSettings(&aync), 0);
  EXPECT_EQ(aync, 1);
  EXPECT_EQ(b.GetImageSettings(&aync), 0);
}

}  // namespace
