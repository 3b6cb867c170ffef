// Starting the viewer and the visit-list program: fakes on the search path record the words
// they were given; URLs the viewer may not be handed start nothing. The exchange with a
// running viewer runs against the real `lookwell` built beside the tests, which writes what it
// was given to its trace file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "browser.h"
#include "lookwell/trace.h"
#include "panes.h"
#include "prompts.h"
#include "support.h"
#include "user/commctrl.h"
#include "user/dialogs.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_ / "bin";
    mkdir(bin_.c_str(), 0700);
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    setenv("PATH", (bin_ + ":" + saved_).c_str(), 1);
    SetPromptHook([this](const std::string& text, UINT) {
      prompts_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    setenv("PATH", saved_.c_str(), 1);
    SetPromptHook(nullptr);
  }
  // A fake program that writes each of its words on a line of `name`.args.
  void Fake(const std::string& name) {
    const std::string path = bin_ + "/" + name;
    pel::testing::WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir_ / name + ".args\"\n");
    chmod(path.c_str(), 0700);
  }
  std::string Args(const std::string& name) {
    const std::string f = dir_ / (name + ".args");
    WaitFor([&] { return Exists(f) && !pel::testing::ReadFile(f).empty(); }, 10000);
    return Exists(f) ? pel::testing::ReadFile(f) : std::string();
  }
  pel::testing::ScratchDir dir_;
  std::string bin_, saved_;
  std::vector<std::string> prompts_;
};

}  // namespace

TEST_F(Programs, VisitListStartsAndMissingProgramsAreTold) {
  if (!FindOutsideProgram(kVisitListProgram).empty()) GTEST_SKIP() << "a real visit-list program stands beside the tests";
  setenv("PATH", bin_.c_str(), 1);
  EXPECT_FALSE(StartVisitList(nullptr));
  EXPECT_EQ(prompts_, (std::vector<std::string>{"Trailmark を起動できませんでした。"}));
  // A program in the working folder is not taken.
  char cwd[512];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(bin_.c_str()), 0);
  Fake(kVisitListProgram);
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(FindOutsideProgram(kVisitListProgram), "");
  ASSERT_EQ(chdir(cwd), 0);
  setenv("PATH", bin_.c_str(), 1);
  EXPECT_TRUE(StartVisitList(nullptr));
  EXPECT_EQ(Args(kVisitListProgram), "\n");
}

TEST(BrowserWindows, OtherBrowsersHaveNoServer) {
  EXPECT_FALSE(AskViewerToOpen("http://h/"));
  EXPECT_EQ(GetBrowserWindowInfo("NETSCAPE", 1), "");
  std::vector<int32_t> ids{1, 2};
  for (const char* service : {"NETSCAPE", "IEXPLORE", "Lookwell"}) {
    EXPECT_EQ(ListBrowserWindows(service, &ids), 0u) << service;
    EXPECT_TRUE(ids.empty());
  }
  EXPECT_EQ(UrlOfWindowInfo("\"http://h/a\",\"Title\""), "http://h/a");
  EXPECT_EQ(UrlOfWindowInfo("no quotes"), "");
  EXPECT_EQ(UrlOfWindowInfo("\"unterminated"), "");
}

namespace {

// The real viewer, started by the collector itself; its windows are closed at the end.
class RunningViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer_ = FindOutsideProgram(kViewerProgram);
    if (viewer_.empty()) GTEST_SKIP() << "lookwell is not built beside the tests";
    NoDialup();
    setenv("LOOKWELL_TRACE", trace_.c_str(), 1);
    pel::testing::WriteFile(www_ / "a.html", "<html><head><title>A</title></head><body>a</body></html>");
    pel::testing::WriteFile(www_ / "b.html", "<html><head><title>B</title></head><body>b</body></html>");
    pel::testing::WriteFile(www_ / "c.html", "<html><head><title>C</title></head><body>c</body></html>");
    port_ = http_.Start(www_.path(), www_ / "http.log");
    if (!port_) GTEST_SKIP() << "python3 is missing";
    SetPromptHook([this](const std::string& text, UINT) {
      prompts_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetPromptHook(nullptr);
    for (int i = 0; i < 10; ++i) {
      HWND w = FindWindowA("Lookwell32Class", nullptr);
      if (!w) break;
      PostMessageA(w, WM_CLOSE, 0, 0);
      WaitFor([&] { return !IsWindow(w); }, 5000);
    }
    unsetenv("LOOKWELL_TRACE");
  }
  std::string Url(const char* name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }
  std::vector<std::string> Trace(const std::string& head) const {
    return lookwell::TraceLines(Exists(trace_) ? pel::testing::ReadFile(trace_) : std::string(), head);
  }
  // The URLs the viewer's windows show, in the order of its list.
  std::vector<std::string> Shown() {
    std::vector<int32_t> ids;
    ListBrowserWindows("Lookwell", &ids);
    std::vector<std::string> urls;
    for (int32_t id : ids) urls.push_back(UrlOfWindowInfo(GetBrowserWindowInfo("Lookwell", id)));
    return urls;
  }

  pel::testing::ScratchDir www_{"www"};
  std::string trace_ = www_ / "trace";
  std::string viewer_;
  HttpServer http_;
  int port_ = 0;
  std::vector<std::string> prompts_;
};

}  // namespace

TEST_F(RunningViewer, StartedWithTheUrlThenAskedOverItsChannel) {
  // No viewer yet: the program starts with "-a" and the URL as two words.
  ASSERT_EQ(FindWindowA("Lookwell32Class", nullptr), nullptr);
  for (const char* bad : {"javascript:alert(1)", "-a", "mailto:x@y", "http://h/\nx", "ftp:/h"})
    EXPECT_FALSE(OpenInViewer(nullptr, bad)) << bad;
  EXPECT_TRUE(IsViewerUrl("FILE:///tmp/x.html"));
  EXPECT_TRUE(IsViewerUrl("gopher://h/1"));
  EXPECT_TRUE(Trace("argv ").empty()) << "a refused URL started the viewer";
  const std::string a = Url("a.html?x=1;touch /tmp/no&y=2"), b = Url("b.html"), c = Url("c.html");
  ASSERT_TRUE(OpenInViewer(nullptr, a));
  ASSERT_TRUE(WaitFor([] { return FindWindowA("Lookwell32Class", nullptr) != nullptr; }, 20000));
  EXPECT_EQ(Trace("argv "), (std::vector<std::string>{"-a", a}));
  ASSERT_TRUE(WaitFor([&] { return Shown() == std::vector<std::string>{a}; }, 20000));

  // Running: asked to open, then to come forward; no second program starts.
  ASSERT_TRUE(OpenInViewer(nullptr, b));
  ASSERT_TRUE(OpenInViewer(nullptr, c));
  std::vector<std::string> asked;
  for (const std::string& line : Trace("channel "))
    if (line.rfind("WWW_OpenURL", 0) == 0 || line.rfind("WWW_Activate", 0) == 0) asked.push_back(line);
  EXPECT_EQ(asked, (std::vector<std::string>{"WWW_OpenURL \"" + b + "\",,-1,0,,,,", "WWW_Activate -1,0",
                                             "WWW_OpenURL \"" + c + "\",,-1,0,,,,", "WWW_Activate -1,0"}))
      << "in order, each once";
  EXPECT_EQ(Trace("argv ").size(), 2u);
  EXPECT_TRUE(prompts_.empty());
  // A URL the viewer may not be handed is not sent.
  EXPECT_FALSE(OpenInViewer(nullptr, "javascript:alert(1)"));
  EXPECT_FALSE(AskViewerToOpen("http://h/\"x"));
  EXPECT_TRUE(WaitFor([&] { return Shown() == std::vector<std::string>{a, b, c}; }, 20000));
}

TEST_F(RunningViewer, TheBrowsersUrlsGoIntoTheSiteTreeOnce) {
  InitCommonControls();
  HWND view = TopWindow("BrowserView", 600, 400);
  HWND box = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | CBS_DROPDOWN, 0, 0, 300, 200, view, nullptr, nullptr,
                             nullptr);
  CCollectorPanes panes;
  ASSERT_TRUE(panes.Create(view, box));
  // No browser runs: nothing changes.
  EXPECT_EQ(TakeBrowserUrls(panes.SiteTree()), 0);

  const std::string a = Url("a.html"), b = Url("b.html"), c = Url("c.html");
  ASSERT_TRUE(OpenInViewer(nullptr, a));
  ASSERT_TRUE(WaitFor([] { return FindWindowA("Lookwell32Class", nullptr) != nullptr; }, 20000));
  ASSERT_TRUE(AskViewerToOpen(b));
  ASSERT_TRUE(AskViewerToOpen(c));
  ASSERT_TRUE(WaitFor([&] { return Shown() == std::vector<std::string>{a, b, c}; }, 20000));
  EXPECT_EQ(TakeBrowserUrls(panes.SiteTree()), 3);
  std::vector<std::string> texts;
  for (HTREEITEM i = TreeNext(panes.SiteTree(), TVGN_ROOT, nullptr); i; i = TreeNext(panes.SiteTree(), TVGN_NEXT, i))
    texts.push_back(TreeItemText(panes.SiteTree(), i));
  EXPECT_EQ(texts, (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(TakeBrowserUrls(panes.SiteTree()), 0) << "the same URLs are not added twice";

  // A double click in the received tree, and Enter in the received list, open their URL there.
  TVINSERTSTRUCTA insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  const std::string d = Url("b.html?tree");
  insert.item.pszText = const_cast<char*>(d.c_str());
  HTREEITEM item = reinterpret_cast<HTREEITEM>(
      SendMessageA(panes.ReceivedTreeWindow(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  SendMessageA(panes.ReceivedTreeWindow(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  NMHDR note{panes.ReceivedTreeWindow(), static_cast<UINT_PTR>(kReceivedTreeId), static_cast<UINT>(NM_DBLCLK)};
  EXPECT_TRUE(OpenFromReceivedPane(nullptr, panes, note));
  CrawlResultRecord row;
  row.type = 1030;
  row.kind = kFromNetwork;
  row.text = "C again";
  row.url = Url("c.html?list");
  row.contentType = "text/html";
  panes.Received().saveCacheIndex = [] {};
  ASSERT_EQ(panes.Received().AddResult(row), 0);
  LVITEMA state{};
  state.state = state.stateMask = LVIS_SELECTED;
  SendMessageA(panes.Received().Window(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  note = {panes.Received().Window(), static_cast<UINT_PTR>(kReceivedListId), static_cast<UINT>(NM_RETURN)};
  EXPECT_TRUE(OpenFromReceivedPane(nullptr, panes, note));
  note.code = static_cast<UINT>(NM_CLICK);
  EXPECT_FALSE(OpenFromReceivedPane(nullptr, panes, note));
  std::vector<std::string> shown;
  EXPECT_TRUE(WaitFor([&] { return (shown = Shown()) == std::vector<std::string>{a, b, c, d, row.url}; }, 20000))
      << shown.size() << " windows";
  DestroyWindow(view);
}
