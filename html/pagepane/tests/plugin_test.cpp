// Browser plug-ins: the registry's look-ups and its one trusted folder, and EMBED elements
// running the test plug-ins (bin/pagepane_nptest.so by name, pagepane_nptestord.so by ordinal
// only), which log every call they receive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "paintdump.h"
#include "pagekit/tmpfile.h"
#include "pel/canvas.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "quiethost.h"
#include "support.h"
#include "user/user.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/registry.h"
#include "win32/stateroot.h"
#include "win32/testclock.h"
#include "win32/windows.h"

namespace {

// Appears in the version file, as the type of the delivered stream and in the expected log lines,
// so all three change together.
const char kTestType[] = "application/x-pel-test";

// Builds the text of the ".version" file beside a module. An empty list leaves its line out
// altogether, which is how a test gets a module without extensions or without types.
std::string VersionText(const std::string& extensions, const std::string& types) {
  std::string t = "Translation=040904E4\nFileDescription=Test plug-in\nProductName=Pel test\n";
  if (!extensions.empty()) t.append("FileExtents=").append(extensions).append("\n");
  if (!types.empty()) t.append("MIMEType=").append(types).append("\n");
  return t;
}

// Runs `ms` rounds, each emptying the message queue and then sleeping, so timers and posted
// messages are handled. It counts rounds, so the time taken can be longer than `ms`.
void Pump(int ms) {
  for (int i = 0; i < ms; ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(1);
  }
}

class PluginTest : public ::testing::Test {
 protected:
  // The folder file and the log variable are set before Reset, so the registry's next scan finds
  // this test's folder. That scan waits for the first use, which is why a test can still call
  // InstallTest afterwards.
  void SetUp() override {
    root_ = pel::StateRoot();
    trusted_ = root_ + "/trusted/";
    ASSERT_TRUE(CreateDirectoryA(trusted_.c_str(), nullptr));
    // The first line, starting with "#", is passed over; the folder is the line after it.
    ASSERT_TRUE(pel::win32::fs::WriteWholeFile(root_ + "/plugin-folder", "# the test's plug-ins\n" + trusted_ + "\n"));
    log_ = root_ + "/nptest.log";
    setenv("PELLUCRANE_NPTEST_LOG", log_.c_str(), 1);
    HtmPluginRegistry().Reset();
    parent_ = CreateWindowExA(0, "STATIC", "view", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  // Runs even when an ASSERT in SetUp failed, hence the test for a window.
  void TearDown() override {
    HtmPluginRegistry().Reset();
    if (parent_) DestroyWindow(parent_);
  }

  // A copy of a test module with its version file.
  void Install(const std::string& module, const std::string& folder, const std::string& name, const std::string& version) {
    // Creates the parents one by one: "/r/parts/" gives "/r", then "/r/parts". The search starts
    // at 1 to pass the root's slash, and `folder` must end in "/" or its last level is not made.
    // Folders that exist already make the call fail, which is ignored.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
      CreateDirectoryA(folder.substr(0, slash).c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((std::string(PEL_BIN_DIR) + "/" + module).c_str(), (folder + name).c_str(), FALSE));
    ASSERT_TRUE(pel::win32::fs::WriteWholeFile(folder + name + ".version", version));
  }
  // Copies into the trusted folder but does not touch the registry, so call it before the first
  // look-up. The module answers to two extensions and two types.
  void InstallTest(const std::string& name = "nptest.so", const std::string& module = "pagepane_nptest.so") {
    Install(module, trusted_, name, VersionText("tst|tpl", std::string(kTestType) + "|video/x-msvideo"));
  }

  // Reads the file anew at each call. A missing file gives an empty list, which is what a plug-in
  // that was never loaded leaves.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string LogText() {
    std::string all;
    for (const std::string& l : Log()) all.append(l).append("\n");
    return all;
  }
  // Counts lines that start with `prefix`. The blank at the end of a prefix matters: "write "
  // leaves out "writeready" lines and "new " leaves out "newstream".
  size_t Count(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : Log()) n += l.rfind(prefix, 0) == 0;
    return n;
  }

  // An EMBED of the page with its data arrived: the element waits for its window-thread start.
  std::unique_ptr<CHtmEmbedElement> Embed(const std::string& attributes, size_t bytes) {
    // Takes the element through its states in order: source resolved, plug-in found, data file
    // written, stream reported. StartInstance is left to the test.
    std::unique_ptr<CHtmEmbedElement> e(CHtmEmbedElement::FromTag(nullptr, attributes.c_str(), &page_));
    page_.SetPageURL("http://127.0.0.1/page.html");
    EXPECT_EQ(e->ResolveSource(&page_), 1);
    e->FindPlugin(parent_);
    EXPECT_EQ(e->m_nState, CHtmEmbedElement::kFound);
    CGenTmpFile* file = e->OpenDataFile(0);
    EXPECT_NE(file, nullptr);
    // ASSERT cannot be used in a function that returns a value, so the failure is noted above and
    // the element returned as it is.
    if (!file) return e;
    std::string data(bytes, '\0');
    // The alphabet over and over, so the first eight bytes are "abcdefgh", as the asfile log line
    // shows.
    for (size_t i = 0; i < bytes; ++i) data[i] = char('a' + i % 26);
    file->Write(data.data(), UINT(data.size()));
    // The file is complete and closed before the element hears of it.
    file->Close();
    EXPECT_EQ(e->StreamStarted(1, kTestType, 0), 1);
    EXPECT_EQ(e->m_nState, CHtmEmbedElement::kStreamed);
    return e;
  }

  std::string root_, trusted_, log_;
  // Elements are locals of the test body, so they and their plug-in windows are gone before
  // TearDown destroys this parent.
  HWND parent_ = nullptr;
  RecordingSink page_;
};

// Each row pairs a version file's extension list with an address. Single-byte letters match in
// either case and a fragment after the extension is ignored. An empty token spoils what follows
// it: "avi||mov" does not match ".mov".
TEST(PluginLookup, ExtensionTokensAsATable) {
  struct Case {
    const char* extensions;
    const char* url;
    bool match;
  } cases[] = {
      {"avi|mov", "http://h/clip.AVI", true},   {"avi|mov", "http://h/clip.mov#x", true},
      {"avi, mov", "http://h/clip.mov", false},  // the token keeps its blank
      {"avi, mov", "http://h/clip.avi", true},   {"avi|mov", "nodot", false},
      {"nodot", "nodot", true},                  // no "." : the whole URL is the extension
      {"|avi", "http://h/a.avi", false},         // a leading separator leaves one token
      {"avi||mov", "http://h/a.mov", false},     {"avi,mov", "http://h/a.mp3", false},
      {"\x83\x41vi", "http://h/a.\x83\x41VI", true},  // a double-byte character stays as it is
      {"\x83\x61vi", "http://h/a.\x83\x41vi", false},
  };
  // In the last two rows the byte after \x83 belongs to a double-byte character. It is "A" in one
  // and "a" in the other, so folding case byte by byte would wrongly make them equal.
  for (const Case& c : cases)
    EXPECT_EQ(HtmPluginExtensionMatches(c.extensions, c.url), c.match) << c.extensions << " / " << c.url;
}

TEST_F(PluginTest, TypesMatchAsCaseSensitiveSubstringsFromTheFirstIndex) {
  const std::string parts = root_ + "/parts/";
  Install("pagepane_nptest.so", parts, "a.so", VersionText("avi|mov", "video/x-msvideo"));
  Install("pagepane_nptest.so", parts, "b.so", VersionText("avi", "video/x-msvideo|audio/x"));
  Install("pagepane_nptest.so", parts, "typeonly.so", VersionText("", "video/x-msvideo"));
  Install("pagepane_nptest.so", parts, "extonly.so", VersionText("avi", ""));
  CHtmPluginRegistry& r = HtmPluginRegistry();
  // Count also makes the registry scan, so the files added below start at index 0.
  ASSERT_EQ(r.Count(), 0);  // the trusted folder is empty
  // 1 means listed at the next index, 0 refused without using one up. So a.so is 0, b.so is 1 and
  // the second a.so is 2, which leaves Entry(3) null.
  EXPECT_EQ(r.AddPluginFile("a.so", parts.c_str()), 1);
  EXPECT_EQ(r.AddPluginFile("b.so", parts.c_str()), 1);
  EXPECT_EQ(r.AddPluginFile("typeonly.so", parts.c_str()), 0);
  EXPECT_EQ(r.AddPluginFile("extonly.so", parts.c_str()), 0);
  EXPECT_EQ(r.AddPluginFile("missing.so", parts.c_str()), 0);
  EXPECT_EQ(r.AddPluginFile("a.so", parts.c_str()), 1);  // found twice, listed twice
  // `first` is where the search begins. "video/x" is part of "video/x-msvideo", so from 1 it finds
  // b.so. A start past the end finds nothing and a negative one counts as 0.
  struct Case {
    const char* type;
    int first;
    int index;
  } cases[] = {{"video/x", 0, 0}, {"Video/x", 0, -1}, {"video/x", 1, 1}, {"audio/x", 0, 1},
               {"video/x", 3, -1}, {"video/x", -5, 0}};
  for (const Case& c : cases) EXPECT_EQ(r.FindByType(c.type, c.first), c.index) << c.type << " from " << c.first;
  EXPECT_EQ(r.FindByExtension("http://h/x.MOV"), 0);
  EXPECT_EQ(r.Entry(1)->m_strProductName, "Pel test");
  EXPECT_EQ(r.Entry(1)->m_strDescription, "Test plug-in");
  EXPECT_EQ(r.Entry(3), nullptr);
  EXPECT_EQ(r.Entry(-1), nullptr);
}

TEST_F(PluginTest, EmbedGetsItsPairsAndTheFileIn16KChunksThenShutdownOnce) {
  InstallTest();
  // ALIGN and HSPACE do not reach the plug-in, as the "new" line below shows. The fragment
  // "#start" is cut from m_strSource but kept in the SRC pair the plug-in gets.
  auto e = Embed("SRC=\"http://127.0.0.1/movie.tst#start\" WIDTH=200 HEIGHT=100 ALIGN=left HSPACE=3 hidden=true", 40000);
  EXPECT_EQ(e->m_strSource, "http://127.0.0.1/movie.tst");
  ASSERT_EQ(e->StartInstance(parent_, nullptr), 1);
  EXPECT_EQ(e->m_nState, CHtmEmbedElement::kRunning);
  CHtmPluginInstance* instance = e->m_pInstance;
  ASSERT_NE(instance, nullptr);
  char name[64] = {};
  GetWindowTextA(instance->m_hWnd, name, sizeof name);
  EXPECT_STREQ(name, "plugin window");
  EXPECT_EQ(GetDlgCtrlID(instance->m_hWnd), 100);
  instance->StartFeeding();
  CHtmPluginEntry* entry = HtmPluginRegistry().Entry(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->m_hModule.get(), nullptr);
  EXPECT_EQ(GetModuleHandleA("nptest.so"), entry->m_hModule.get());
  // Deleting the element ends its instance, and as the last one for this module also shuts the
  // plug-in down and frees the library. The entry belongs to the registry and can still be read.
  e.reset();
  EXPECT_EQ(entry->m_hModule.get(), nullptr);
  EXPECT_EQ(entry->m_nShutdowns, 1);
  EXPECT_EQ(GetModuleHandleA("nptest.so"), nullptr) << "the module left the process";
  // The order is part of the test: the plug-in has its stream and window before the first write.
  // 40000 bytes make two chunks of 16384 and a rest of 7232, each naming the full length as its
  // end.
  const std::vector<std::string> expected = {
      "entrypoints",
      "initialize Mozilla/2.0 (compatible; Lookwell3.0; Windows95/NT)",
      std::string("new ") + kTestType + " mode=1 SRC=http://127.0.0.1/movie.tst#start WIDTH=200 HEIGHT=100 hidden=true",
      std::string("newstream ") + kTestType + " http://127.0.0.1/movie.tst seekable=0",
      "setwindow 200x100",
      "write 0 16384 end=40000",
      "write 16384 16384 end=40000",
      "write 32768 7232 end=40000",
      "destroystream 0 received=40000",
      "destroy",
      "shutdown",
  };
  EXPECT_EQ(Log(), expected);
}

TEST_F(PluginTest, AsFileGetsThePathAfterTheLastWriteThenTheEnd) {
  InstallTest();
  auto e = Embed("SRC=http://127.0.0.1/a.tpl stype=asfile", 100);
  ASSERT_EQ(e->StartInstance(parent_, nullptr), 1);
  // A copy, because the instance that holds the string is gone when the path is checked at the
  // end.
  const std::string path = e->m_pInstance->m_strDataPath;
  EXPECT_NE(path.find(".tpl"), std::string::npos);
  e->m_pInstance->StartFeeding();
  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 7u);
  // Entries 0 to 4 are the start: entrypoints, initialize, new, newstream and setwindow.
  EXPECT_EQ(log[5], "write 0 100 end=100");
  EXPECT_EQ(log[6], "asfile " + path + " begins=abcdefgh");
  EXPECT_EQ(log[7], "destroystream 0 received=100");
  e.reset();
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);  // the data file goes with it
}

TEST_F(PluginTest, BusyPluginIsFedAgain100MsLaterFromTheSameOffset) {
  // Started before the element exists, so that the retry timer runs on this clock and moves only
  // when the test advances it.
  ASSERT_TRUE(pel::win32::StartTestClock(700000));
  InstallTest();
  // The plug-in answers its first writeready with 0, then takes 1000 bytes at a time, so 2500
  // bytes arrive as 1000, 1000 and 500.
  auto e = Embed("SRC=http://127.0.0.1/a.tst busy=1 ready=1000", 2500);
  ASSERT_EQ(e->StartInstance(parent_, nullptr), 1);
  e->m_pInstance->StartFeeding();
  EXPECT_EQ(Count("writeready 0"), 1u);
  EXPECT_EQ(Count("write "), 0u);
  // At 99 ms, pumping messages must not bring a write yet; one more millisecond makes the retry
  // due.
  pel::win32::AdvanceTestClock(99);
  Pump(100);
  EXPECT_EQ(Count("write "), 0u);
  pel::win32::AdvanceTestClock(1);
  Pump(200);
  const std::string log = LogText();
  EXPECT_NE(log.find("write 0 1000 end=2500\nwrite 1000 1000 end=2500\nwrite 2000 500 end=2500\n"
                     "destroystream 0 received=2500\n"),
            std::string::npos)
      << log;
  e.reset();
}

TEST_F(PluginTest, OrdinalOnlyPluginRunsAndEveryOpenInitialisesWhileTheLastEndShutsDown) {
  InstallTest("npord.so", "pagepane_nptestord.so");
  // Both elements use entry 0 and so share one loaded module. The module must stay until the
  // second one is gone.
  auto first = Embed("SRC=http://127.0.0.1/a.tst", 10);
  auto second = Embed("SRC=http://127.0.0.1/b.tst", 20);
  ASSERT_EQ(first->StartInstance(parent_, nullptr), 1);
  ASSERT_EQ(second->StartInstance(parent_, nullptr), 1);
  first->m_pInstance->StartFeeding();
  second->m_pInstance->StartFeeding();
  EXPECT_EQ(Count("initialize Mozilla"), 2u);
  first.reset();
  EXPECT_EQ(Count("shutdown"), 0u);
  EXPECT_NE(HtmPluginRegistry().Entry(0)->m_hModule.get(), nullptr);
  second.reset();
  EXPECT_EQ(Count("shutdown"), 1u);
  EXPECT_EQ(Count("destroystream 0"), 2u);
  EXPECT_EQ(HtmPluginRegistry().Entry(0)->m_hModule.get(), nullptr);
}

TEST_F(PluginTest, OnlyTheTrustedFolderIsScanned) {
  // Every place the old scan looked: Navigator's registered folders, its install folder and the
  // current folder's Plugins.
  const std::string elsewhere = root_ + "/navigator/";
  // A type and an extension that only the copies outside the trusted folder have, so any hit for
  // them would prove a scan there.
  const std::string outsideVersion = VersionText("out", "application/x-outside");
  Install("pagepane_nptest.so", elsewhere + "Plugins/", "outside.so", outsideVersion);
  Install("pagepane_nptest.so", elsewhere + "Program/Plugins/", "outside2.so", outsideVersion);
  Install("pagepane_nptest.so", elsewhere + "registered/", "outside3.so", outsideVersion);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Navigator\\4.0\\Main", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string registered = elsewhere + "registered";
  // The data size of a REG_SZ value counts the terminating null, hence the 1 added.
  RegSetValueExA(key, "Plugins Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(registered.c_str()),
                 DWORD(registered.size() + 1));
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Main", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "Install Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(elsewhere.c_str()),
                 DWORD(elsewhere.size() + 1));
  RegCloseKey(key);
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
  InstallTest();
  CHtmPluginRegistry& r = HtmPluginRegistry();
  EXPECT_EQ(r.Count(), 1);
  EXPECT_EQ(r.FindByType("application/x-outside", 0), -1);
  EXPECT_EQ(r.FindByExtension("http://h/a.out"), -1);
  EXPECT_EQ(r.Entry(0)->m_strPath, trusted_ + "nptest.so");
  EXPECT_EQ(GetModuleHandleA("outside.so"), nullptr);
  // The scan and the look-ups read version files only; even the trusted plug-in has not been
  // called.
  EXPECT_TRUE(Log().empty());
}

TEST_F(PluginTest, ARefusingPluginGivesWayToTheNextOneForTheType) {
  // The first plug-in for the type is no plug-in at all (no entry points); the second runs.
  const std::string parts = root_ + "/parts/";
  Install("win32_testlib.so", parts, "broken.so", VersionText("tst", kTestType));
  // Its extension "zzz" does not fit the ".tst" address, so this one can be reached only by its
  // type.
  Install("pagepane_nptest.so", parts, "good.so", VersionText("zzz", kTestType));
  CHtmPluginRegistry& r = HtmPluginRegistry();
  ASSERT_EQ(r.Count(), 0);
  ASSERT_EQ(r.AddPluginFile("broken.so", parts.c_str()), 1);
  ASSERT_EQ(r.AddPluginFile("good.so", parts.c_str()), 1);
  auto e = Embed("SRC=http://127.0.0.1/a.tst", 10);
  EXPECT_EQ(e->m_nEntry, 0);
  // StartInstance tries entry 0, is refused, and moves the element on to entry 1 by itself.
  ASSERT_EQ(e->StartInstance(parent_, nullptr), 1);
  EXPECT_EQ(e->m_nEntry, 1);
  EXPECT_EQ(r.Entry(0)->m_hModule.get(), nullptr);  // freed again after its refusal
  EXPECT_EQ(Count("new "), 1u);
}

TEST_F(PluginTest, JavaTypesGetTheLargerTables) {
  // The test plug-in takes exactly the plain pair of tables or the Java pair, and says which.
  InstallTest();
  CHtmPluginRegistry& r = HtmPluginRegistry();
  ASSERT_EQ(r.Count(), 1);
  CHtmPluginInstance* java = r.CreateInstance(0);
  ASSERT_NE(java, nullptr);
  EXPECT_EQ(java->Open("http://h/a.class", "application/x-java-applet"), 1);
  // BrowserFuncs is one table that every Open fills again, so the version is read right after each
  // call: 9 for the exact Java type, 6 for a type that only begins like it.
  EXPECT_EQ(CHtmPluginInstance::BrowserFuncs().version, 9);
  CHtmPluginInstance* plain = r.CreateInstance(0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Open("http://h/a.tst", "application/x-java-applet-like"), 1);  // no exact match
  EXPECT_EQ(CHtmPluginInstance::BrowserFuncs().version, 6);
  java->Shutdown();
  plain->Shutdown();
  // Two opens initialise twice but shut down once. No "new" line appears, as Open alone makes no
  // instance in the plug-in.
  EXPECT_EQ(Log(), (std::vector<std::string>{"entrypoints java", std::string("initialize java ") + kHtmPluginUserAgent,
                                             "entrypoints", std::string("initialize ") + kHtmPluginUserAgent,
                                             "shutdown"}));
  EXPECT_EQ(kHtmBrowserFuncsJavaSize - kHtmBrowserFuncsSize, 4 * sizeof(void*));
  EXPECT_EQ(kHtmPluginFuncsJavaSize - kHtmPluginFuncsSize, 2 * sizeof(void*));
}

TEST_F(PluginTest, EmbedStatesIconsAndSizes) {
  struct Case {
    const char* attributes;
    int accepted;
    const char* type;
    LONG width, height;
    int bothGiven;
  } cases[] = {
      {"TYPE=\"video/x-msvideo:extra\"", 1, "video/x-msvideo", 1, 1, 0},
      {"TYPE=\":video\"", 1, ":video", 1, 1, 0},
      {"WIDTH=50 HEIGHT=10", 0, "", 50, 10, 1},       // neither source nor type: dropped
      {"TYPE=a/b WIDTH=50% WIDTH=20 HEIGHT=30", 1, "a/b", 200, 30, 1},  // the first WIDTH wins
  };
  // The type ends at a colon unless the colon comes first. A size that is not given counts as 1,
  // and a percentage is taken from the 400 x 300 space: 50% of 400 is 200.
  for (const Case& c : cases) {
    std::unique_ptr<CHtmEmbedElement> e(CHtmEmbedElement::FromTag(nullptr, c.attributes, &page_));
    EXPECT_EQ(e->ResolveSource(&page_), c.accepted) << c.attributes;
    EXPECT_EQ(e->m_strType, c.type) << c.attributes;
    SIZE size{};
    EXPECT_EQ(e->ObjectSizeFromSpec(&size, SIZE{400, 300}), c.bothGiven) << c.attributes;
    EXPECT_EQ(size.cx, c.width) << c.attributes;
    EXPECT_EQ(size.cy, c.height) << c.attributes;
  }
  // A type no plug-in takes fails the element; a data suffix with a path character too.
  std::unique_ptr<CHtmEmbedElement> none(CHtmEmbedElement::FromTag(nullptr, "TYPE=x/none", &page_));
  none->ResolveSource(&page_);
  none->FindPlugin(parent_);
  EXPECT_EQ(none->m_nState, CHtmEmbedElement::kFailed);
  std::unique_ptr<CHtmEmbedElement> path(CHtmEmbedElement::FromTag(nullptr, "SRC=http://h.example/movie", &page_));
  path->ResolveSource(&page_);
  EXPECT_EQ(path->OpenDataFile(0), nullptr);  // suffix "example/movie"
  EXPECT_EQ(path->m_nState, CHtmEmbedElement::kFailed);
  // Placeholders at the top-left: failure answers 0 (the piece crossed out in red), waiting 1 (a
  // blue dot); a running plug-in paints itself; a rectangle too small for the icon stays empty.
  pel::testing::Canvas canvas(56, 20);
  // The element is still in the failed state from the refused data file; the states after this are
  // set by hand.
  EXPECT_EQ(path->DrawPlaceholder(canvas.dc, RECT{0, 0, 20, 20}), 0);
  path->m_nState = CHtmEmbedElement::kFound;
  EXPECT_EQ(path->DrawPlaceholder(canvas.dc, RECT{18, 0, 38, 20}), 1);
  // Fetching answers 1 like waiting, but draws no dot: the pixel checked at 36 + 7 stays white.
  path->m_nState = CHtmEmbedElement::kFetching;
  EXPECT_EQ(path->DrawPlaceholder(canvas.dc, RECT{36, 0, 56, 20}), 1);
  path->m_nState = CHtmEmbedElement::kFailed;
  // Only 15 pixels wide, so the answer is still 0 but no red may appear; the pixel at x = 54 lies
  // in this rectangle and is checked for white.
  EXPECT_EQ(path->DrawPlaceholder(canvas.dc, RECT{40, 0, 55, 20}), 0);
  DumpCanvasPng(canvas, "plugin-placeholders");
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(208, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 18 + 7, 8), RGB(0, 0, 192));
  EXPECT_EQ(GetPixel(canvas.dc, 18 + 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 18 + 4, 8), RGB(192, 192, 192));
  EXPECT_EQ(GetPixel(canvas.dc, 36 + 7, 8), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 54, 0), RGB(255, 255, 255));
}

TEST_F(PluginTest, PluginEndingItsStreamInsideAWriteStopsTheFeedAndTakesTheNextOne) {
  InstallTest();
  // 100 bytes a write and an end inside the second give 200 bytes received. The feeder must see
  // that the stream is gone when that write returns, and make no third one.
  auto e = Embed("SRC=http://127.0.0.1/a.tst ready=100 stopat=2", 1000);
  ASSERT_EQ(e->StartInstance(parent_, nullptr), 1);
  e->m_pInstance->StartFeeding();
  EXPECT_EQ(Count("write "), 2u);
  EXPECT_EQ(Count("ends its stream: 0"), 1u);
  EXPECT_EQ(Count("destroystream 0 received=200"), 1u);
  // The next data is fed: the stop did not stay behind.
  auto* next = new CGenTmpFile;
  ASSERT_TRUE(next->Open(0x3011, "tst"));
  next->Write("0123456789", 10);
  next->Close();
  // The file is closed before it is handed over, and is fed within this call, as the log shows
  // right after it.
  EXPECT_EQ(e->m_pInstance->OpenStreamFromFile(next), 1);
  EXPECT_EQ(Count("write 0 10 end=10"), 1u);
}

// Records the plug-ins the host registers, otherwise the real engine.
struct PluginListEngine : CJavaScript {
  using CJavaScript::CJavaScript;
  // Static because the script host creates the engine itself, so the test has no object to ask.
  static inline std::vector<std::string> seen;
  void EntryPlugin(LONG w, LONG f, LONG i, const char* a, const char* b, const char* c, const char* d) override {
    seen.push_back(std::to_string(w) + " " + std::to_string(f) + " " + std::to_string(i) + " " + a + "|" + b + "|" +
                   c + "|" + d);
  }
};

TEST_F(PluginTest, TheScriptHostListsEveryPluginOnce) {
  InstallTest();
  HtmSetScripting(true);
  // The list outlives a single test, so it starts empty here.
  PluginListEngine::seen.clear();
  // Set before the control is created and taken back only after the inner block has destroyed it,
  // so every engine the control makes is this one.
  HtmScriptEngineStandIn() = [](void* context, HtmScriptCallbackProc callback) -> CJavaScript* {
    return new PluginListEngine(context, callback);
  };
  QuietControlHost host;
  {
    CRURUrizareCtrl control(&host);
    ASSERT_TRUE(control.Create(nullptr, {0, 0, 320, 240}));
    control.m_scriptHost.m_nWindowId = 100;
    EXPECT_EQ(control.m_scriptHost.EntryMimeTypes(&control.GetTopFrame()->m_document), 1);
    // The second call also answers 1 but must not register the plug-in again: the expected list
    // has one line.
    EXPECT_EQ(control.m_scriptHost.EntryMimeTypes(&control.GetTopFrame()->m_document), 1);
  }
  HtmScriptEngineStandIn() = nullptr;
  // Window 100 as set above, -1 for the frame and plug-in index 0, then name, path, description
  // and types. The last "|" comes from the type list itself.
  EXPECT_EQ(PluginListEngine::seen, std::vector<std::string>{"100 -1 0 Pel test|" + trusted_ +
                                                                 "nptest.so|Test plug-in|" + kTestType +
                                                                 "|video/x-msvideo"});
  EXPECT_TRUE(Log().empty()) << "listing loads no plug-in";
}

TEST_F(PluginTest, BrowserFunctionsCheckWhatThePluginHandsBack) {
  InstallTest();
  auto e = Embed("SRC=http://127.0.0.1/a.tst", 10);
  ASSERT_EQ(e->StartInstance(parent_, nullptr), 1);
  const NPNetscapeFuncs& b = CHtmPluginInstance::BrowserFuncs();
  EXPECT_EQ(b.size, kHtmBrowserFuncsSize);
  EXPECT_EQ(b.version, 6);
  // These three answer with an error whatever they are given, so null arguments do no harm here.
  EXPECT_EQ(b.posturl(nullptr, "u", nullptr, 0, nullptr, 0), NPERR_GENERIC_ERROR);
  EXPECT_EQ(b.newstream(nullptr, nullptr, nullptr, nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(b.requestread(nullptr, nullptr), NPERR_GENERIC_ERROR);
  // getvalue reports success without writing, so the 7 shows that the variable was left alone.
  int value = 7;
  EXPECT_EQ(b.getvalue(&e->m_pInstance->m_npp, 1, &value), NPERR_NO_ERROR);
  EXPECT_EQ(value, 7);
  // Blocks and instances that are not the host's are left alone.
  int local = 0;
  // memfree has to recognise its own blocks: a stack address, a made-up address and a block
  // already freed are all ignored.
  b.memfree(&local);
  b.memfree(reinterpret_cast<void*>(uintptr_t(0x10)));
  void* block = b.memalloc(32);
  ASSERT_NE(block, nullptr);
  b.memfree(block);
  b.memfree(block);  // a second free is no free
  NPP_t stranger{};
  EXPECT_EQ(b.destroystream(&stranger, nullptr, NPRES_DONE), NPERR_NO_ERROR);
  EXPECT_EQ(b.geturl(&stranger, "http://h/x", nullptr), NPERR_GENERIC_ERROR);
  // A URL without a target becomes the element's new source.
  EXPECT_EQ(b.geturl(&e->m_pInstance->m_npp, "http://127.0.0.1/next.tst", nullptr), NPERR_NO_ERROR);
  EXPECT_EQ(e->m_nState, CHtmEmbedElement::kFetching);
  EXPECT_EQ(e->m_strSource, "http://127.0.0.1/next.tst");
  EXPECT_EQ(e->m_pInstance->m_strRequestedURL, "http://127.0.0.1/next.tst");
  CGenTmpFile* file = e->OpenDataFile(0);
  ASSERT_NE(file, nullptr);
  file->Write("0123456789", 10);
  file->Close();
  // Only notes that the data has come. The plug-in is called later by DeliverFetched, which
  // belongs on the window's thread.
  EXPECT_EQ(e->StreamStarted(1, kTestType, 0), 1);
  EXPECT_EQ(Count("newstream " + std::string(kTestType) + " http://127.0.0.1/next.tst"), 0u) << "not on this thread";
  EXPECT_EQ(e->DeliverFetched(), 1);
  EXPECT_EQ(e->m_nState, CHtmEmbedElement::kRunning);
  EXPECT_EQ(Count("newstream " + std::string(kTestType) + " http://127.0.0.1/next.tst"), 1u);
  // One for the stream of the first source, one for the new one.
  EXPECT_EQ(Count("destroystream 0"), 2u);
}

}  // namespace
