// The web search object as linkshelf uses it: "DA.DovIzivazOvidid.1" created by its ProgID,
// DoModal run over the real list, viewer and picture-list controls, a stand-in metaseek that
// records what it was given and writes a canned result file, a stand-in opener and access
// manager; the dialog driven from a thread timer as a person would drive it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <sstream>

#include "com/control.h"
#include "com/dispatch.h"
#include "com/runtime.h"
#include "framekit/occ.h"
#include "gdi/gdi.h"
#include "pel/testing.h"
#include "user/dialogs.h"
#include "user/resources.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/eventlog.h"
#include "win32/library.h"
#include "win32/system.h"
#include "win32/time.h"

namespace {

using pel::testing::BinPath;
// DoModal gets this as the dialog's caption, and the script finds both the dialog and its message
// boxes by it. The bytes are CP932, so the comparison with GetWindowTextA is byte for byte.
const std::string kCaption = "Web検索ﾃｽﾄ";

// The value is written by the regtool program in a process of its own. A failed ASSERT returns
// from this helper only: the test is marked failed, but the caller runs on.
void Reg(const std::string& key, const std::string& name, const std::string& type, const std::string& data) {
  ASSERT_EQ(0, pel::testing::RunProgram(
                   {BinPath("regtool"), "set", "HKLM\\SOFTWARE\\Pellucrane\\" + key, name, type, data}));
}
// A value that can't be read comes back as "<missing>", which keeps it apart from a value that is
// present but empty. The line end printed by regtool is cut off before the comparison.
std::string RegGet(const std::string& key, const std::string& name) {
  auto r = pel::testing::RunCaptured({BinPath("regtool"), "get", "HKLM\\SOFTWARE\\Pellucrane\\" + key, name}, "/tmp");
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return r.code == 0 ? out : std::string("<missing>");
}
const std::string kMain = "Common\\Thoughtloom\\1.0\\USER\\Dialogs\\WS_MAIN";

// ---- the script: steps run from a thread timer while DoModal runs, each until it answers true

using Step = std::function<bool()>;
// The front step is the current one and stays there until it answers true. The script's state is
// global because a thread timer's callback receives no pointer of the caller's.
std::deque<Step> g_steps;
DWORD g_deadline = 0;
// Null until Opened() finds the dialog. The helpers below address their messages to it, so
// Opened() has to be the first step of a script.
HWND g_dialog = nullptr;
bool g_timedOut = false;

// What is left at the time-out: the dialog dumped, a box still up closed, the dialog cancelled.
void TimedOut() {
  ADD_FAILURE() << g_steps.size() << " step(s) left when the script timed out";
  if (g_dialog) pel::gdi::SaveWindowPng(g_dialog, BinPath("../websearch_timeout.png"));
  // Walks the top-level windows and picks the visible ones owned by the dialog, which are its
  // message boxes. Their titles go into the failure text, as they tell what the script was stuck
  // on.
  for (HWND w = FindWindowA(nullptr, nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == g_dialog || !IsWindowVisible(w) || GetWindow(w, GW_OWNER) != g_dialog) continue;
    char title[256] = "";
    GetWindowTextA(w, title, sizeof title);
    ADD_FAILURE() << "a box was up: " << title;
    pel::gdi::SaveWindowPng(w, BinPath("../websearch_timeout_box.png"));
    // Posted, so that the box's own message loop closes it after this timer callback has returned.
    // The cancel for the dialog below is posted for the same reason, and it lets DoModal return
    // instead of hanging the test run.
    PostMessageA(w, WM_COMMAND, IDOK, 0);
  }
  // The steps are cleared next, and an empty queue alone would look like success; this flag keeps
  // Done() false.
  g_timedOut = true;
  g_steps.clear();
  if (g_dialog && IsWindow(g_dialog)) PostMessageA(g_dialog, WM_COMMAND, IDCANCEL, 0);
}

// Runs the steps; a step's own message loop (a box) must not run the next ones.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  static int depth = 0;
  if (depth > 0) return;
  // Steps that answer true run back to back within one tick. The first that answers false stays in
  // front and is asked again at the next tick. Messages posted by a step are handled only after
  // this callback returns, so a step right behind a click may still see the state before it.
  ++depth;
  if (!g_timedOut && GetTickCount() > g_deadline) TimedOut();
  while (!g_steps.empty() && g_steps.front()()) g_steps.pop_front();
  --depth;
}

// Construct it before DoModal and on the same thread: the timer belongs to the thread and fires
// from whichever message loop runs there, here the dialog's. The time limit counts from
// construction. Leaving the scope kills the timer, so a script must stay alive until DoModal has
// returned.
struct Script {
  explicit Script(DWORD seconds = 40) {
    g_steps.clear();
    g_dialog = nullptr;
    g_timedOut = false;
    g_deadline = GetTickCount() + seconds * 1000;
    // With no window given, the system picks the timer's id and returns it; KillTimer needs that
    // value.
    timer = SetTimer(nullptr, 0, 20, &Tick);
  }
  ~Script() { KillTimer(nullptr, timer); }
  Script& Then(Step s) {
    g_steps.push_back(std::move(s));
    return *this;
  }
  // True only if the last step was passed in time. Tests check it besides the dialog's result,
  // because a timed-out script also closes the dialog, with the same result as a cancel.
  bool Done() const { return g_steps.empty() && !g_timedOut; }
  UINT_PTR timer = 0;
};

// Wraps an action that has nothing to wait for: it runs once and lets the next step follow in the
// same tick.
Step Do(std::function<void()> f) {
  return [f] {
    f();
    return true;
  };
}
// Waits until a visible window bears the caption and stores it for the other helpers. At this
// point no message box is up that could be taken for the dialog.
Step Opened() {
  return [] {
    g_dialog = FindWindowA(nullptr, kCaption.c_str());
    return g_dialog && IsWindowVisible(g_dialog);
  };
}
std::string Text(int id) {
  // The buffer starts empty, so a control that is not there reads as an empty string, and a
  // waiting step simply asks again.
  char buf[512] = "";
  GetDlgItemTextA(g_dialog, id, buf, sizeof buf);
  return buf;
}
// The click is posted, not sent. If its handler opened a message box, a sent click would hold this
// step until the box was closed, and the depth guard in Tick would keep the step that answers the
// box from running.
Step Click(int id) {
  return Do([id] { PostMessageA(g_dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
}
Step TextIs(int id, std::string want) {
  return [id, want] { return Text(id) == want; };
}
// A message box of the dialog (any top-level window with its caption but the dialog), answered.
Step Answer(bool* seen = nullptr) {
  // Asked again at each tick until a box is up. The box gets its OK as a posted command, so it
  // closes after this step has returned. The flag behind seen must outlive the script.
  return [seen] {
    for (HWND w = FindWindowA(nullptr, nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      char title[256] = "";
      GetWindowTextA(w, title, sizeof title);
      if (w == g_dialog || kCaption != title || !IsWindowVisible(w)) continue;
      pel::gdi::SaveWindowPng(w, BinPath("../websearch_message.png"));
      PostMessageA(w, WM_COMMAND, IDOK, 0);
      if (seen) *seen = true;
      return true;
    }
    return false;
  };
}
// Waits that many ticks of the script's 20 ms timer.
Step Ticks(int n) {
  // The counter is shared because a std::function may be copied, and all copies have to count down
  // together. The first ask falls into the tick of the step before, so Ticks(75) takes 74 further
  // ticks, about 1.5 seconds.
  auto left = std::make_shared<int>(n);
  return [left] { return --*left <= 0; };
}
void Png(const char* name) { pel::gdi::SaveWindowPng(g_dialog, BinPath(std::string("../") + name)); }

// The result list's window and its rows' tags.
HWND ListWindow() { return GetDlgItem(g_dialog, 1059); }
// Sent, so the list has dealt with the key when this returns. Several keys can follow each other
// in one step and the counts can be read straight after them.
void Key(int key) {
  SendMessageA(ListWindow(), WM_KEYDOWN, static_cast<WPARAM>(key), 0);
  SendMessageA(ListWindow(), WM_KEYUP, static_cast<WPARAM>(key), 0);
}

// ---- the object

struct WebSearch {
  pel::com::ComPtr<IDispatch> object;
  // COM must be initialised first, which SetUp does, so create this in the test body. A
  // constructor can't use ASSERT_ checks: a failed creation is recorded as a failure, and a test
  // that must not go on looks at object itself.
  WebSearch() {
    CLSID clsid{};
    EXPECT_EQ(S_OK, CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"DA.DovIzivazOvidid.1"), &clsid));
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.OutVoid()));
  }
  // Looks the member up by its name at each call, as a late-bound caller does, so the tests depend
  // on names and not on numbers.
  DISPID Id(const char16_t* name) {
    DISPID id = 0;
    LPOLESTR n = reinterpret_cast<LPOLESTR>(const_cast<char16_t*>(name));
    EXPECT_EQ(S_OK, object->GetIDsOfNames(IID_NULL, &n, 1, 0, &id));
    return id;
  }
  // Blocks until the dialog closes, while the script runs from the dialog's message loop. The
  // answer is 1 when the choice was applied and 2 when it was cancelled; -100 stands for a result
  // that is not a 32-bit integer and can't be mistaken for either.
  long DoModal(const std::u16string& query, bool dialup = false, bool login = false, bool hangUp = false,
               const char16_t* user = u"", const char16_t* password = u"", const char16_t* entry = u"") {
    std::u16string caption = pel::cp932::ToUtf16(kCaption).value_or(u"");
    const std::u16string strings[] = {query, caption, user, password, entry};
    VARIANT a[9];
    auto bstr = [](VARIANT& v, const std::u16string& s) {
      // Allocated with an explicit length, so the query reaches the object unshortened with its
      // control characters.
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
    };
    auto i4 = [](VARIANT& v, long n) {
      v.vt = VT_I4;
      v.lVal = n;
    };
    // Last argument first.
    bstr(a[8], strings[0]), bstr(a[7], strings[1]), i4(a[6], 77), i4(a[5], dialup), i4(a[4], login), i4(a[3], hangUp);
    bstr(a[2], strings[2]), bstr(a[1], strings[3]), bstr(a[0], strings[4]);
    DISPPARAMS params{a, nullptr, 9, 0};
    pel::com::Variant result;
    EXPECT_EQ(S_OK, object->Invoke(Id(u"DoModal"), IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
    // The caller owns the arguments of Invoke, so the five strings are freed here once the call is
    // over.
    for (VARIANT& v : a) VariantClear(&v);
    return result.vt == VT_I4 ? result.lVal : -100;
  }
  // GetURL (or GetURL2 with a summary): the result, and the page's texts.
  bool Get(bool second, bool restart, std::vector<std::string>* page) {
    pel::com::Variant out[3];
    VARIANT a[4];
    int n = second ? 4 : 3;
    a[0].vt = VT_I4, a[0].lVal = restart;
    // Arguments go last first, so restart sits in a[0] and the outputs run backwards. For GetURL n
    // is 3: a[2] points at out[0], the URL, and a[1] at out[1], the title. For GetURL2 n is 4, and
    // a[1] points at out[2], the summary.
    for (int i = 1; i < n; ++i) a[i].vt = VT_BYREF | VT_VARIANT, a[i].pvarVal = &out[n - 1 - i];
    DISPPARAMS params{a, nullptr, static_cast<UINT>(n), 0};
    pel::com::Variant result;
    EXPECT_EQ(S_OK, object->Invoke(Id(second ? u"GetURL2" : u"GetURL"), IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                                   nullptr, nullptr));
    page->clear();
    for (int i = 0; i < n - 1; ++i)
      page->push_back(out[i].vt == VT_BSTR ? pel::com::Cp932FromBstr(out[i].bstrVal) : std::string("<none>"));
    // True means that more pages follow. The last page therefore comes with false, and so does a
    // call past the end; the two differ in whether the texts were filled. The result is accepted
    // as an integer or as a boolean.
    return result.vt == VT_I4 ? result.lVal != 0 : result.vt == VT_BOOL && result.boolVal;
  }
};

// One five-field result line. Hit("goo", 2) gives engine goo, the URL ending in /2, score 98,
// title T2 and "summary 2, of a page", whose comma has to survive the reader. The score falls as n
// rises.
std::string Hit(const std::string& engine, int n, const std::string& title = "T") {
  return "\"" + engine + "\", \"http://" + engine + ".example/" + std::to_string(n) + "\", \"" + std::to_string(100 - n) +
         "\", \"" + title + std::to_string(n) + "\", \"summary " + std::to_string(n) + ", of a page\"\n";
}

class WebSearchDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The object and the controls its dialog is built from have to be registered before a test
    // creates them by ProgID or class.
    for (const char* m : {"rowlist.so", "picturelist.so", "docpeek.so", "textviewer.so", "libdocmodel.so",
                          "libthoughtloom.so"})
      ASSERT_EQ(0, pel::testing::RunProgram({BinPath("regsvr"), "/s", BinPath(m)})) << m;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // The dialog reads both folders from the registry: metaseek comes from the first, and the UI
    // file and the results go to the second.
    Reg("Common\\SETUP\\Folder", "pllib32", "sz", std::string(PEL_WS_FAKES) + "/lib");
    Reg("Common\\SETUP\\Folder", "pllib32User", "sz", user_.path());
    SetEnvironmentVariableA("WSFAKE_DIR", fake_.path().c_str());
    setenv("WSFAKE_DIR", fake_.path().c_str(), 1);
    // The opener along PATH records its arguments, one a line.
    pel::testing::WriteFile(opener_ / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" +
                                                      (opener_ / "opened") + "\"\necho >> \"" + (opener_ / "opened") +
                                                      "\"\n");
    // A PATH search takes only files that may be executed.
    chmod((opener_ / "xdg-open").c_str(), 0700);
    char path[4096] = "";
    GetEnvironmentVariableA("PATH", path, sizeof path);
    // The scratch folder goes in front of the existing PATH, so the recording script is found
    // before an installed opener.
    std::string p = opener_.path() + ":" + path;
    SetEnvironmentVariableA("PATH", p.c_str());
    setenv("PATH", p.c_str(), 1);
  }
  void TearDown() override { CoUninitialize(); }
  void Canned(const std::string& csv) { pel::testing::WriteFile(fake_ / "canned.csv", csv); }
  // A file not written yet reads as empty, so a step can poll for it while the child process is
  // starting.
  std::string Fake(const std::string& name) {
    return access((fake_ / name).c_str(), F_OK) == 0 ? pel::testing::ReadFile(fake_ / name) : std::string();
  }
  std::vector<std::string> UiLines() {
    std::vector<std::string> lines;
    std::istringstream in(Fake("ui"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  pel::testing::ScratchDir user_{"ws-user"}, fake_{"ws-fake"}, opener_{"ws-opener"};
};

TEST_F(WebSearchDialog, ASearchListsTheHitsAndTheChosenPagesComeBackInListOrder) {
  std::string csv = "# KEYWORD=\"weather\"\n# ENGINE, URL, SCORE, TITLE\n";
  for (int i = 1; i <= 7; ++i) csv += Hit("goo", i);
  csv += "URL=http://goo.example/result\n";
  for (int i = 8; i <= 12; ++i) csv += Hit("infoseek", i);
  csv += "URL=http://infoseek.example/result\n";
  Canned(csv);
  WebSearch ws;
  ASSERT_TRUE(ws.object);
  std::string total, chosen, chosenAfter, collapsedOk, applyAfterAll;
  RECT collapsed{}, opened{};
  bool applyEnabled = false;
  long result = 0;
  {
    Script s;
    // The search button bears the same text before a search as after it, so the wait for the total
    // in 1066 is what shows that the hits are in.
    s.Then(Opened())
        .Then(Do([&] {
          // Before a search the dialog is in its small form and there is nothing to apply, so
          // button 1 must be disabled. The rectangle is kept for the comparison of heights after
          // the search.
          GetWindowRect(g_dialog, &collapsed);
          collapsedOk = IsWindowEnabled(GetDlgItem(g_dialog, 1)) ? "enabled" : "disabled";
          Png("websearch_collapsed.png");
        }))
        .Then(Click(1053))
        .Then(TextIs(1053, "検索(&S)"))
        .Then(TextIs(1066, " 12"))
        .Then(Do([&] {
          GetWindowRect(g_dialog, &opened);
          total = Text(1066);
          chosen = Text(1067);
          Png("websearch_results.png");
          // Un-choose rows 1, 3 and 4.
          Key(VK_SPACE), Key(VK_DOWN), Key(VK_DOWN), Key(VK_SPACE), Key(VK_DOWN), Key(VK_SPACE);
          // The twelve rows start chosen and the cursor starts on row 1. Space there, two downs to
          // row 3 and one more to row 4 take three away, which leaves 9.
          chosenAfter = Text(1067);
          // And six more: rows 5 to 10, leaving 2, 11 and 12.
          for (int i = 0; i < 6; ++i) Key(VK_DOWN), Key(VK_SPACE);
          // Three rows are still chosen, so applying must be possible.
          applyEnabled = IsWindowEnabled(GetDlgItem(g_dialog, 1));
          Png("websearch_chosen.png");
        }))
        .Then(Click(1));
    result = ws.DoModal(u"weather");
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(collapsedOk, "disabled");
  // Both counts are padded to three characters after a search, while the count of chosen rows
  // comes unpadded after a key press; the expected strings differ for that reason.
  EXPECT_EQ(total, " 12");
  EXPECT_EQ(chosen, " 12");
  EXPECT_EQ(chosenAfter, "9");
  EXPECT_TRUE(applyEnabled);
  EXPECT_GT(opened.bottom - opened.top, collapsed.bottom - collapsed.top) << "the results area opened";

  // metaseek got the program, -h and the UI file, a THL temporary of the user's folder, 0600.
  std::vector<std::string> argv;
  std::istringstream in(Fake("argv"));
  for (std::string l; std::getline(in, l);) argv.push_back(l);
  ASSERT_EQ(argv.size(), 3u) << Fake("argv");
  EXPECT_EQ(argv[1], "-h");
  EXPECT_NE(argv[2].find("THL"), std::string::npos) << argv[2];
  EXPECT_EQ(Fake("mode"), "600");
  // The positions are those of the UI file's fixed head: the -r line, then -i, -c and -n.
  EXPECT_EQ(UiLines().at(1), "-i weather");
  EXPECT_EQ(UiLines().at(3), "-n 10");
  // The recorded argument is a path in the dialog's notation, so just the file name from "THL" on
  // is joined to the real scratch folder.
  EXPECT_EQ(access((user_.path() + "/" + argv[2].substr(argv[2].find("THL"))).c_str(), F_OK), -1)
      << "the temporaries are deleted after the search";

  std::vector<std::string> page;
  std::vector<std::string> urls;
  // The first call restarts at the first chosen page. Rows 2, 11 and 12 are left, so two calls
  // answer true and the third brings row 12 together with false.
  EXPECT_TRUE(ws.Get(false, true, &page));
  urls.push_back(page.at(0));
  EXPECT_EQ(page.at(1), "T2");
  EXPECT_TRUE(ws.Get(false, false, &page));
  urls.push_back(page.at(0));
  EXPECT_FALSE(ws.Get(false, false, &page));
  urls.push_back(page.at(0));
  EXPECT_EQ(urls, (std::vector<std::string>{"http://goo.example/2", "http://infoseek.example/11",
                                            "http://infoseek.example/12"}));
  EXPECT_FALSE(ws.Get(false, false, &page)) << "past the end";
  EXPECT_EQ(page.at(0), "<none>") << "nothing is read past the end";
  EXPECT_TRUE(ws.Get(true, true, &page));
  EXPECT_EQ(page.at(2), "summary 2, of a page");
  ws.Get(true, false, &page);
  ws.Get(true, false, &page);
  EXPECT_FALSE(ws.Get(true, false, &page)) << "GetURL2 past the end";
  EXPECT_EQ(page.at(0), "<none>");

  // A second object continues from the shared position.
  WebSearch other;
  // Reads one page, which leaves the shared position behind it. The second object has run no
  // search of its own and so has no page there.
  ASSERT_TRUE(ws.Get(false, true, &page));
  EXPECT_FALSE(other.Get(false, false, &page)) << "the other object has no pages at the shared position";
}

TEST_F(WebSearchDialog, TheUiFileHoldsOneQueryLineTheConditionTheSiteOrderAndTheHeldCount) {
  // The stored site list: Count, then the site names under their positions, then a flag under each
  // site's own name. The engines must come out in this order and under their engine names, so
  // DRAGON becomes dragon.
  Reg(kMain + "\\Sight", "Count", "dword", "2");
  Reg(kMain + "\\Sight", "1", "sz", "DRAGON");
  Reg(kMain + "\\Sight", "2", "sz", "goo");
  Reg(kMain + "\\Sight", "DRAGON", "dword", "1");
  Reg(kMain + "\\Sight", "goo", "dword", "1");
  WebSearch ws;
  bool noHitShown = false;
  {
    Script s;
    s.Then(Opened())
        .Then(Do([] {
          // The click, the digits and the Return key are all posted and keep their order, so the
          // condition and the full count are in place when Return starts the search. No step
          // clicks the search button.
          PostMessageA(g_dialog, WM_COMMAND, MAKEWPARAM(1057, BN_CLICKED), 0);
          HWND count = GetDlgItem(g_dialog, 1061);
          SetFocus(count);
          SendMessageA(count, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
          for (char c : std::string("250")) PostMessageA(count, WM_CHAR, static_cast<WPARAM>(c), 0);
          PostMessageA(count, WM_KEYDOWN, VK_RETURN, 0);
        }))
        .Then(Answer(&noHitShown))
        .Then(TextIs(1053, "検索(&S)"))
        .Then(Click(2));
    EXPECT_EQ(ws.DoModal(u"abc\r\n-o /tmp/ws-evil"), 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_TRUE(noHitShown) << "no result file: the no-hit message";
  std::vector<std::string> lines = UiLines();
  // The lines are sorted by option so that the whole list can be compared: a second -i or -o line
  // would show up, which a mere search for the expected line would miss.
  std::vector<std::string> queries, outputs, engines;
  for (const std::string& l : lines) {
    if (l.rfind("-i ", 0) == 0) queries.push_back(l);
    if (l.rfind("-o ", 0) == 0) outputs.push_back(l);
    if (l.rfind("-e ", 0) == 0) engines.push_back(l);
  }
  EXPECT_EQ(queries, std::vector<std::string>{"-i abc-o /tmp/ws-evil"}) << Fake("ui");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_NE(outputs[0].find("THL"), std::string::npos);
  EXPECT_EQ(engines, (std::vector<std::string>{"-e dragon", "-e goo"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "-c or"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "-n 100"), lines.end()) << Fake("ui");
  EXPECT_EQ(RegGet(kMain, "Condition"), "0");
}

TEST_F(WebSearchDialog, HistoryKeepsTwentyAndSitesAndTheirOrderSurviveARestart) {
  // More entries than the dialog keeps. Positions 1 to 20 are taken and q21 to q35 fall away. The
  // query q3 then moves behind q20, so q4 steps up to position 3 and q3 ends at position 20.
  Reg(kMain + "\\History", "Count", "dword", "35");
  for (int k = 1; k <= 35; ++k) Reg(kMain + "\\History", std::to_string(k), "sz", "q" + std::to_string(k));
  {
    WebSearch ws;
    Script s;
    s.Then(Opened()).Then(Do([] { Png("websearch_first.png"); })).Then(Click(1053)).Then(Answer()).Then(
        TextIs(1053, "検索(&S)"));
    s.Then(Click(1029)).Then(Click(2));
    EXPECT_EQ(ws.DoModal(u"q3"), 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(RegGet(kMain + "\\History", "Count"), "20");
  EXPECT_EQ(RegGet(kMain + "\\History", "1"), "q1");
  EXPECT_EQ(RegGet(kMain + "\\History", "3"), "q4") << "q3 moved to the top";
  EXPECT_EQ(RegGet(kMain + "\\History", "20"), "q3");
  EXPECT_EQ(RegGet(kMain + "\\Sight", "Count"), "6") << "a first start shows the six sites";
  // The order of a first start is drawn at random, so the test can't name the sites; it remembers
  // the first two and compares them after the second run.
  std::string first = RegGet(kMain + "\\Sight", "1"), second = RegGet(kMain + "\\Sight", "2");
  // The inner call gives the name of the site at position k, the outer one the flag stored under
  // that name.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(RegGet(kMain + "\\Sight", RegGet(kMain + "\\Sight", std::to_string(k))), "1");
  {
    // The first object and its script are gone by now. The twenty-first query pushes out q1, so
    // position 1 must hold q2.
    WebSearch ws;
    Script s;
    s.Then(Opened()).Then(Click(1053)).Then(Answer()).Then(TextIs(1053, "検索(&S)")).Then(Click(2));
    EXPECT_EQ(ws.DoModal(u"new query"), 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(RegGet(kMain + "\\History", "1"), "q2") << "the oldest went for the 21st";
  EXPECT_EQ(RegGet(kMain + "\\History", "20"), "new query");
  EXPECT_EQ(RegGet(kMain + "\\Sight", "1"), first) << "the stored order is shown again and kept";
  EXPECT_EQ(RegGet(kMain + "\\Sight", "2"), second);
  EXPECT_EQ(RegGet(kMain, "Rank"), "10");
}

TEST_F(WebSearchDialog, StopEndsMetaseekAndReturnsToIdleWithoutTheNoHitMessage) {
  pel::testing::WriteFile(fake_ / "sleep", "");
  Canned(Hit("goo", 1));
  WebSearch ws;
  bool boxSeen = false;
  std::string running;
  {
    Script s;
    s.Then(Opened())
        .Then(Click(1053))
        .Then([&] { return !Fake("argv").empty() && !Fake("pid").empty(); })
        .Then(Do([&] {
          running = Text(1053);
          Png("websearch_running.png");
        }))
        .Then(Click(1053))
        .Then(TextIs(1053, "検索(&S)"))
        .Then(Ticks(75))
        .Then(Do([&] {
          for (HWND w = FindWindowA(nullptr, nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char title[256] = "";
            GetWindowTextA(w, title, sizeof title);
            if (w != g_dialog && kCaption == title && IsWindowVisible(w)) boxSeen = true;
          }
        }))
        .Then(Click(2));
    EXPECT_EQ(ws.DoModal(u"slow"), 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(running, "中止(&S)");
  EXPECT_FALSE(boxSeen);
  pid_t pid = static_cast<pid_t>(std::stol(Fake("pid")));
  const std::string proc = "/proc/" + std::to_string(pid) + "/stat";
  // A process that is gone has no stat file. One that has ended but was not collected shows state
  // Z after its name in parentheses. Either counts as ended; any other state means that it still
  // runs.
  std::string stat = access(proc.c_str(), F_OK) == 0 ? pel::testing::ReadFile(proc) : std::string();
  EXPECT_TRUE(stat.empty() || stat.find(") Z") != std::string::npos) << "metaseek was ended: " << stat;
}

TEST_F(WebSearchDialog, AFileOfCommentsShowsTheNoHitMessage) {
  // The result file exists here but holds comments alone, one of them behind blanks. This must end
  // in the same message as a search without any result file.
  Canned("# KEYWORD=\"x\"\n# ENGINE, URL, SCORE, TITLE\n   # nothing\n");
  WebSearch ws;
  bool shown = false;
  Script s;
  s.Then(Opened()).Then(Click(1053)).Then(Answer(&shown)).Then(TextIs(1053, "検索(&S)")).Then(Click(2));
  EXPECT_EQ(ws.DoModal(u"x"), 2);
  EXPECT_TRUE(s.Done());
  EXPECT_TRUE(shown);
}

TEST_F(WebSearchDialog, HelpAsksForTheManagersTopicWhateverProgramHostsTheDialog) {
  // The record of help calls is emptied first, so the single call expected below is the one made
  // by this dialog. Button 9 is the standard IDHELP.
  pel::user::ClearWinHelpCalls();
  WebSearch ws;
  Script s;
  s.Then(Opened()).Then(Click(9)).Then(Click(2));
  EXPECT_EQ(ws.DoModal(u"x"), 2);
  EXPECT_TRUE(s.Done());
  std::vector<pel::user::WinHelpCall> calls = pel::user::WinHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "boxkeeper.HLP>proc1");
  EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(calls[0].data, 3055u);
}

TEST_F(WebSearchDialog, OnlyHttpPagesReachTheOpenerAsOneArgument) {
  Canned("\"goo\", \"file:///etc/passwd\", \"1\", \"a\", \"s\"\n"
         "\"goo\", \"-x http://a/\", \"1\", \"b\", \"s\"\n"
         "\"goo\", \"http://example.com/a?c=1&d=2\", \"1\", \"c\", \"s\"\n");
  WebSearch ws;
  Script s;
  // Return is posted to the window that has the focus, as a key press would be, and not to the
  // list window by its handle.
  auto enter = [] { return Do([] { PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0); }); };
  // Return is pressed on each of the three rows in turn, and the file and option-like entries come
  // first. Once the opener has written something, the further 25 ticks leave half a second for an
  // unexpected second call to show up in its record.
  s.Then(Opened())
      .Then(Click(1053))
      .Then(TextIs(1066, "  3"))
      .Then(Do([] { SetFocus(ListWindow()); }))
      .Then(enter())
      .Then(Ticks(10))
      .Then(Do([] { Key(VK_DOWN); }))
      .Then(enter())
      .Then(Ticks(10))
      .Then(Do([] { Key(VK_DOWN); }))
      .Then(enter())
      .Then([this] { return access((opener_ / "opened").c_str(), F_OK) == 0; })
      .Then(Ticks(25))
      .Then(Click(2));
  EXPECT_EQ(ws.DoModal(u"pages"), 2);
  EXPECT_TRUE(s.Done());
  // The opener's script puts each argument in brackets and ends each call with a line end. One
  // pair of brackets on one line proves a single call with a single argument, its "&" intact.
  EXPECT_EQ(pel::testing::ReadFile(opener_ / "opened"), "[http://example.com/a?c=1&d=2]\n");
}

// The access manager's stand-in is loaded by its path first, so that the dialog's load by name
// finds it rather than the real one beside the program.
TEST_F(WebSearchDialog, DialUpLogsInWithTheGivenDataWhenNotConnectedAndNeverLogsThePassword) {
  HMODULE fake = LoadLibraryA(PEL_WS_FAKES "/access/accessdesk.so");
  ASSERT_TRUE(fake);
  auto set = reinterpret_cast<void (*)(int, int)>(GetProcAddress(fake, "WsFakeSet"));
  auto calls = reinterpret_cast<const char* (*)()>(GetProcAddress(fake, "WsFakeCalls"));
  ASSERT_TRUE(set && calls);
  set(0, 0);
  Canned(Hit("goo", 1));
  std::string after;
  {
    WebSearch ws;
    Script s;
    s.Then(Opened()).Then(Click(1053)).Then(TextIs(1066, "  1")).Then(Do([&] { after = calls(); })).Then(Click(2));
    EXPECT_EQ(ws.DoModal(u"dial", true, true, true, u"alice", u"s3cret-pw", u"office"), 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(after, "IsDialupConnecting;Login(2,alice,s3cret-pw,office);IsDialupConnecting;");
  EXPECT_NE(std::string(calls()).find("DialupDisConnect;"), std::string::npos) << "hung up at the end";
  set(1, 0);
  {
    WebSearch ws;
    Script s;
    // The calls were cleared when the state was set to connected. Hanging up is switched off in
    // this run, so the one check must be the only entry.
    s.Then(Opened()).Then(Click(1053)).Then(TextIs(1066, "  1")).Then(Click(2));
    EXPECT_EQ(ws.DoModal(u"dial", true, true, false, u"alice", u"s3cret-pw", u"office"), 2);
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(std::string(calls()), "IsDialupConnecting;") << "connected already: no login";
  // The log need not exist in this test, and a missing file reads as empty.
  std::string log = access(pel::win32::EventLogPath().c_str(), F_OK) == 0 ? pel::testing::ReadFile(pel::win32::EventLogPath())
                                                                          : std::string();
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  FreeLibrary(fake);
}

TEST_F(WebSearchDialog, WithoutTheDialUpEntriesTheSearchRunsUndialedAndSaysSoInTheLog) {
  // This library bears the access manager's file name but has none of its entries. Loaded first,
  // it is the one the dialog finds, and the single hit must arrive all the same.
  HMODULE empty = LoadLibraryA(PEL_WS_FAKES "/access-empty/accessdesk.so");
  ASSERT_TRUE(empty);
  Canned(Hit("goo", 1));
  WebSearch ws;
  Script s;
  s.Then(Opened()).Then(Click(1053)).Then(TextIs(1066, "  1")).Then(Click(2));
  EXPECT_EQ(ws.DoModal(u"undialed", true, true, false, u"bob", u"pw-not-logged", u"e"), 2);
  EXPECT_TRUE(s.Done());
  // Read without asking whether it exists, because here the log must hold a line about the missing
  // dial-up check.
  std::string log = pel::testing::ReadFile(pel::win32::EventLogPath());
  EXPECT_NE(log.find("without the dial-up check"), std::string::npos) << log;
  EXPECT_EQ(log.find("pw-not-logged"), std::string::npos);
  FreeLibrary(empty);
}

}  // namespace

namespace {

// The web search as a person runs it on the display: the real metaseek, started by the dialog
// from the setup's library folder, asks two sites served by a python3 HTTP server on 127.0.0.1
// for their result pages (Shift_JIS), and the merged hits come back into the dialog's list.
class RealMetaseek : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pel::user::DisplayConnected() || system("command -v xdotool >/dev/null") != 0)
      GTEST_SKIP() << "no X display or no xdotool: the display tests run under xvfb-run";
    ASSERT_EQ(0, pel::testing::RunProgram({std::string(PEL_SOURCE_DIR) + "/scripts/register", BinPath("")}));
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // The site's result pages and the server.
    ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", dir_ / "www", dir_ / "lib", dir_ / "user"}));
    // Each hit is a link line, a score line and a summary between tags of its own. The rules in
    // metaseek.ini below are written for exactly these lines, so change the two together. Scores
    // fall from 90 by one for each title.
    auto page = [](const char* site, const std::vector<std::string>& titles) {
      std::string p = "<html><body>\n";
      for (size_t i = 0; i < titles.size(); ++i)
        p += "<a href=\"http://" + std::string(site) + ".test/" + std::to_string(i + 1) + "\">" + titles[i] +
             "</a>\nscore=" + std::to_string(90 - int(i)) + "\n<summary>\n" + titles[i] + "の要約\n</summary>\n";
      return p + "</body></html>\n";
    };
    pel::testing::WriteFile(dir_ / "www/goo.html", page("goo", {"天気の話", "明日の天気"}));
    pel::testing::WriteFile(dir_ / "www/infoseek.html", page("infoseek", {"山の天気"}));
    // The server binds port 0, so the system picks a free one and parallel runs can't collide. It
    // prints the number as its first line and flushes it, since output to a pipe would otherwise
    // stay in the buffer.
    pel::testing::WriteFile(dir_ / "serve.py",
                            "import functools, http.server, sys\n"
                            "H = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
                            "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
                            "print(s.server_address[1], flush=True)\n"
                            "s.serve_forever()\n");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    server_ = fork();
    if (server_ == 0) {
      // The child's standard output becomes the pipe that carries the port. Its error output goes
      // to server.log, where http.server writes a line for each request; the test looks there at
      // the end.
      dup2(out[1], 1);
      int log = open((dir_ / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 2);
      close(out[0]);
      execl("/usr/bin/python3", "python3", (dir_ / "serve.py").c_str(), (dir_ / "www").c_str(), nullptr);
      // Reached only when the exec failed. _exit leaves without running the exit handlers copied
      // from the test program.
      _exit(127);
    }
    // Without this the parent would hold a write end itself, and reading from a server that died
    // at once would block instead of ending with an empty port.
    close(out[1]);
    std::string port;
    char c;
    while (port.size() < 8 && read(out[0], &c, 1) == 1 && c != '\n') port += c;
    close(out[0]);
    ASSERT_FALSE(port.empty()) << "the HTTP server did not start";
    // The engines of the dialog's two first sites, over those pages.
    std::string ini;
    // One section for each site, with the server's port in its address. The numbers after URL,
    // TITLE, SCORE and SUMMARY refer to the bracketed groups of the rule in front of them.
    for (const char* site : {"goo", "infoseek"})
      ini += std::string("[") + site + "]\nCAPTION=" + site + "\nACTION=http://127.0.0.1:" + port + "/" + site +
             ".html\nKEYWORD=q\nCONDITION=\\HS\nAND=+\nOR=|\nCOUNT=n\nNUMBER=10,20\n"
             "RULE=<a href=\"([^\"]*)\">(.*)</a>\nURL=1\nTITLE=2\nRULE=score=([0-9]+)\nSCORE=1\n"
             "BEGIN=<summary>\nRULE=^(.+)$\nSUMMARY=1+\nEND=</summary>\n";
    pel::testing::WriteFile(dir_ / "lib/metaseek.ini", ini);
    // The dialog starts metaseek from the library folder, so the built program is linked in beside
    // its metaseek.ini.
    ASSERT_EQ(0, symlink(BinPath("metaseek").c_str(), (dir_ / "lib/metaseek").c_str()));
    Reg("Common\\SETUP\\Folder", "pllib32", "sz", dir_ / "lib");
    Reg("Common\\SETUP\\Folder", "pllib32User", "sz", dir_ / "user");
  }
  void TearDown() override {
    // Still 0 if SetUp ended before the fork, and then there is no process to stop. The wait
    // collects the ended child so that it isn't left as a zombie.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    CoUninitialize();
  }
  pel::testing::FreshStateRoot root_;  // display cases run in one program
  pel::testing::ScratchDir dir_{"ws-real"};
  pid_t server_ = 0;
};

// The result list's rows (site, title, URL, summary), read through the list control's automation.
std::vector<std::string> ResultRows() {
  // Whatever fails on the way, the rows gathered so far are returned; at worst that is an empty
  // list, which makes the waiting step ask again.
  std::vector<std::string> out;
  pel::com::ControlSite* site = framekit::ContainerSiteOf(ListWindow());
  if (!site) return out;
  // A call with an argument is marked as a property read and a method call at once, since an
  // indexed item may be offered as either.
  auto get = [](IDispatch* d, DISPID id, VARIANT* arg, pel::com::Variant* v) {
    return d && SUCCEEDED(pel::com::InvokeByDispid(d, id, DISPATCH_PROPERTYGET | (arg ? DISPATCH_METHOD : 0), arg,
                                                   arg ? 1 : 0, v));
  };
  pel::com::Variant rows, count;
  if (!get(site->Dispatch(), 1, nullptr, &rows) || rows.vt != VT_DISPATCH || !get(rows.pdispVal, 2, nullptr, &count) ||
      FAILED(VariantChangeType(&count, &count, 0, VT_I4)))
    return out;
  // The rows of the control are numbered from 1, so the count itself is a valid index.
  for (LONG r = 1; r <= count.lVal; ++r) {
    VARIANT n;
    n.vt = VT_I4;
    n.lVal = r;
    pel::com::Variant row, cells;
    if (!get(rows.pdispVal, DISPID_VALUE, &n, &row) || row.vt != VT_DISPATCH || !get(row.pdispVal, 2, nullptr, &cells))
      break;
    std::string line;
    // The order of these keys fixes the row's form: site, title, URL and summary, joined by "|". A
    // cell that can't be read leaves its column empty and keeps the others in place.
    for (const char16_t* key : {u"Sight", u"Title2", u"URL", u"Summary"}) {
      pel::com::Variant k, cell, text;
      k.vt = VT_BSTR;
      k.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(key));
      if (get(cells.pdispVal, DISPID_VALUE, &k, &cell) && cell.vt == VT_DISPATCH) get(cell.pdispVal, 2, nullptr, &text);
      VariantChangeType(&text, &text, 0, VT_BSTR);
      line += (line.empty() ? "" : "|") + (text.vt == VT_BSTR ? pel::com::Cp932FromBstr(text.bstrVal) : std::string());
    }
    out.push_back(line);
  }
  return out;
}

TEST_F(RealMetaseek, OnTheDisplayTheDialogsSearchRunsMetaseekAgainstTheSitesAndListsTheirHits) {
  WebSearch ws;
  ASSERT_TRUE(ws.object);
  std::vector<std::string> rows;
  long result = 0;
  {
    Script s(60);
    // The keys come through the X server and arrive some time after xdotool has run. The stop text
    // must therefore be seen first; without that step the wait for the search text would pass
    // before the search began.
    s.Then(Opened())
        .Then(Ticks(5))
        .Then(Do([] {
          // A person's click into the dialog, then Alt+S: 検索(&S).
          const std::string xw = std::to_string(pel::user::DisplayWindowOf(g_dialog));
          system(("xdotool mousemove --window " + xw + " 3 3 click 1 key alt+s").c_str());
        }))
        .Then(TextIs(1053, "中止(&S)"))
        .Then(TextIs(1053, "検索(&S)"))
        .Then([&] {
          // The list is asked at each tick until it has rows, and the last answer is kept for the
          // comparison after the dialog has closed.
          rows = ResultRows();
          return !rows.empty();
        })
        .Then(Do([] { Png("websearch_metaseek.png"); }))
        .Then(Do([] {
          const std::string xw = std::to_string(pel::user::DisplayWindowOf(g_dialog));
          system(("xdotool mousemove --window " + xw + " 3 3 click 1 key alt+r").c_str());
        }));
    result = ws.DoModal(u"天気");
    EXPECT_TRUE(s.Done());
  }
  EXPECT_EQ(result, 1) << "反映して閉じる";
  std::vector<std::string> want = {"goo|天気の話|http://goo.test/1|天気の話の要約",
                                   "goo|明日の天気|http://goo.test/2|明日の天気の要約",
                                   "infoseek|山の天気|http://infoseek.test/1|山の天気の要約"};
  // Two sites are asked, and the order in which their hits are merged is not part of this test, so
  // both lists are sorted.
  std::sort(rows.begin(), rows.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(rows, want);
  // The chosen pages come back to the caller as linkshelf reads them.
  std::vector<std::string> page, urls;
  // The URL is stored before the answer is looked at, because the last page comes together with
  // false. Three pages give true, true and false, and so three URLs.
  for (bool more = ws.Get(false, true, &page);; more = ws.Get(false, false, &page)) {
    urls.push_back(page.at(0));
    if (!more) break;
  }
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"http://goo.test/1", "http://goo.test/2", "http://infoseek.test/1"}));
  // The question mark shows that the page was asked for with a query string, as a search request.
  EXPECT_NE(pel::testing::ReadFile(dir_ / "server.log").find("GET /goo.html?"), std::string::npos)
      << "metaseek asked the site";
}

}  // namespace
