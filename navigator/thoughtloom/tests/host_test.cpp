// thoughtloom as its hosts use it: the library loaded by name, its exports called, the query
// dialog run modal over the real search-session server, list control and viewer, and driven
// from the host's own timer as a person would drive it (clicks and keys posted, message boxes
// answered), and the automation object created by its ProgID.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>

#include "com/control.h"
#include "com/dispatch.h"
#include "com/runtime.h"
#include "framekit/occ.h"
#include "gdi/gdi.h"
#include "pel/pixels.h"
#include "pel/testing.h"
#include "samplebox.h"
#include "qvkit/qvmenubutton.h"
#include "thoughtloom/thoughtloom.h"
#include "user/clipboard.h"
#include "user/commctrl.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/exports.h"
#include "win32/library.h"
#include "win32/path.h"

#if defined(__SANITIZE_ADDRESS__)
// The viewer's libraries keep thread-locals and are unloaded by the library's end during exit;
// the leak checker then walks their stale dynamic TLS slots and crashes. Without tracking
// dynamic TLS it can only report more leaks, never fewer.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

using pel::testing::BinPath;

// Drives thoughtloom's exports, dialogs and automation objects from inside one process, with
// scripted steps that run while a modal call blocks. A test queues steps in a Script and then
// makes the modal call, whose message loop delivers the timer that calls Tick; Tick runs the front
// step until it answers true and moves on. After the call returns, the test asks Finished and
// checks what the steps noted down. The Host fixture registers the controls and the boxes the
// dialog needs. Queue, deadline and window handles are globals, so one Script can be in use at a
// time.
constexpr char kHost[] = "Host";
constexpr char kCaption[] = "情報ﾎﾞｯｸｽ問い合わせ - [Host]";
const std::string kRegtool = BinPath("regtool");

// Writes below HKLM\SOFTWARE\Pellucrane by running regtool. A failing ASSERT_EQ returns from this
// helper alone: the test is marked failed, but its next line still runs.
void Reg(const std::string& key, const std::string& name, const std::string& type, const std::string& data) {
  ASSERT_EQ(0, pel::testing::RunProgram({kRegtool, "set", "HKLM\\SOFTWARE\\Pellucrane\\" + key, name, type, data}));
}

// The library as a host loads it, its exports found by name.
struct Library {
  HMODULE module = nullptr;
  ThlmDoModalProc doModal = nullptr;
  SetQueryTextProc setQueryText = nullptr;
  SetGrayoutInfoProc setGrayout = nullptr;
  SetAutoProxyProc setAutoProxy = nullptr;
  SetIvraWindowHandleProc setWindow = nullptr;
  GetOrskQuitProc getQuit = nullptr;
  SetOrskQuitProc setQuit = nullptr;
  Library() {
    module = LoadLibraryA(BinPath("libthoughtloom.so").c_str());
    // After a failed load the pointers keep their null values and Complete answers false, so a
    // test can stop before it calls through one of them.
    if (!module) return;
    doModal = reinterpret_cast<ThlmDoModalProc>(GetProcAddress(module, "ThlmDoModal"));
    setQueryText = reinterpret_cast<SetQueryTextProc>(GetProcAddress(module, "SetQueryText"));
    setGrayout = reinterpret_cast<SetGrayoutInfoProc>(GetProcAddress(module, "SetGrayoutInfo"));
    setAutoProxy = reinterpret_cast<SetAutoProxyProc>(GetProcAddress(module, "SetAutoProxy"));
    setWindow = reinterpret_cast<SetIvraWindowHandleProc>(GetProcAddress(module, "SetIvraWindowHandle"));
    getQuit = reinterpret_cast<GetOrskQuitProc>(GetProcAddress(module, "GetOrskQuit"));
    setQuit = reinterpret_cast<SetOrskQuitProc>(GetProcAddress(module, "SetOrskQuit"));
  }
  ~Library() {
    if (module) FreeLibrary(module);
  }
  bool Complete() const {
    return module && doModal && setQueryText && setGrayout && setAutoProxy && setWindow && getQuit && setQuit;
  }
};

// ---- the host's script: steps run from a thread timer until each answers true

using Step = std::function<bool()>;
// A timer callback gets no pointer of the caller's, so what Script, Tick and the steps share has
// to be global.
std::deque<Step> g_steps;
DWORD g_deadline = 0;
bool g_timedOut = false;
HWND g_dialog = nullptr;

// Finds a message box by the standard dialog class together with its title, which is the host name
// the tests hand to doModal. A box with another title would go unanswered until the script times
// out.
HWND MessageBoxWindow() { return FindWindowA("#32770", kHost); }

// Reads the window's own text with id -1 and a control's text with any other id. Text beyond 2047
// bytes is cut.
std::string Text(HWND w, int id = -1) {
  char buf[2048] = "";
  if (id == -1)
    GetWindowTextA(w, buf, sizeof buf);
  else
    GetDlgItemTextA(w, id, buf, sizeof buf);
  return buf;
}

void SavePng(const char* name);

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  static bool busy = false;
  // A step can enter a message loop of its own, for example by sending a message that opens a
  // dialog, and the timer then fires inside it. Without this flag the front step, which is popped
  // only after it returns, would start a second time. The price is that no other step runs until
  // the first one is back.
  if (busy) return;
  busy = true;
  // After the deadline the steps are given up and the windows closed instead: a message box first,
  // then the dialog. The failure is reported once, but the cancels are posted again at each tick,
  // so that doModal returns even if a further box comes up while the dialog closes.
  if (GetTickCount() > g_deadline) {
    if (!g_timedOut) {
      ADD_FAILURE() << "the script timed out with " << g_steps.size() << " step(s) left";
      if (g_dialog) SavePng("thoughtloom_timeout.png");
    }
    g_timedOut = true;
    if (HWND box = MessageBoxWindow()) PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    if (g_dialog && IsWindow(g_dialog)) PostMessageA(g_dialog, WM_COMMAND, IDCANCEL, 0);
  } else {
    // Several steps can pass within one tick. The first one that answers false stops the loop and
    // is tried again at the next tick, about 20 ms later.
    while (!g_steps.empty()) {
      // The step runs as a copy, so a value changed inside the closure would be lost at the next
      // tick. Answer and Pause keep their state behind a shared_ptr, which the copies have in
      // common.
      Step step = g_steps.front();
      if (!step()) break;
      g_steps.pop_front();
    }
  }
  busy = false;
}

// Owns the timer and the queue for one modal run, so it has to live until the modal call has
// returned; its destructor stops the timer and drops the steps left over. The timer belongs to the
// thread, not to a window, and therefore also fires in the loops of message boxes and of the
// smaller dialogs.
class Script {
 public:
  explicit Script(DWORD seconds = 45) {
    g_steps.clear();
    g_timedOut = false;
    g_dialog = nullptr;
    // The time runs from here, not from the moment the dialog appears: Script s(10) gives 10000 ms
    // for everything, the start of the dialog included.
    g_deadline = GetTickCount() + seconds * 1000;
    timer_ = SetTimer(nullptr, 0, 20, &Tick);
  }
  ~Script() {
    KillTimer(nullptr, timer_);
    g_steps.clear();
  }
  Script& Then(Step s) {
    g_steps.push_back(std::move(s));
    return *this;
  }
  // Whether every step ran; steps that only wait for the end of what the dialog closed get
  // their last look here.
  bool Finished() const {
    while (!g_steps.empty() && !g_timedOut && g_steps.front()()) g_steps.pop_front();
    // Running out of time counts as failure even with an empty queue, because the dialog may then
    // have been closed by Tick's cancels and not by the script.
    return g_steps.empty() && !g_timedOut;
  }

 private:
  UINT_PTR timer_ = 0;
};

// Steps.
Step WaitForDialog() {
  return [] {
    // FindWindowA compares the whole title, so this finds the dialog only while its caption
    // carries no result count. A dialog whose query runs at once has to be looked for by its
    // longer caption, as the automation test does.
    g_dialog = FindWindowA(nullptr, kCaption);
    return g_dialog != nullptr;
  };
}
// Makes a step of an action that is to run once. It answers true whatever f did, so an ASSERT
// failing inside f ends f alone and the script goes on.
Step Do(std::function<void()> f) {
  return [f] {
    f();
    return true;
  };
}
Step WaitFor(std::function<bool()> f) { return f; }
// Answers the next message box with `button`, keeping its text, and waits until it is gone.
Step Answer(int button, std::string* text = nullptr) {
  // Holds the box once it has been answered. The first tick that finds a box posts the button, and
  // later ticks wait until that very window is gone. Without the wait, a following Answer could
  // find the same box still closing and take it for the next one.
  auto answered = std::make_shared<HWND>(nullptr);
  return [button, text, answered] {
    if (*answered) return !IsWindow(*answered);
    HWND box = MessageBoxWindow();
    if (!box) return false;
    // 0xFFFF is the id of the text control in a message box. As an int it is 65535, so Text does
    // not mistake it for the -1 that asks for the title.
    if (text) *text = Text(box, 0xFFFF);
    PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
    *answered = box;
    return false;
  };
}
Step Pause(DWORD ms) {
  auto until = std::make_shared<DWORD>(0);
  // The clock starts at the first tick that reaches the step, not when the script is put together,
  // so Pause(200) is a wait after the step before it. The value 0 marks a pause that has not
  // begun.
  return [until, ms] {
    if (!*until) *until = GetTickCount() + ms;
    return GetTickCount() >= *until;
  };
}
Step Command(int id) {
  // Posted rather than sent: a command that opens a modal dialog would not return from a send, and
  // busy would then hold back the steps meant for that dialog. g_dialog is read when the step
  // runs, as it is still null while the script is being built.
  return Do([id] { PostMessageA(g_dialog, WM_COMMAND, static_cast<WPARAM>(id), 0); });
}
Step CaptionHas(const std::string& part) {
  return [part] { return g_dialog && Text(g_dialog).find(part) != std::string::npos; };
}

// A click at the centre of one of the buttons the layout keeps at the right edge (template
// rectangle in dialog units), as the mouse would make it.
Step ClickItem(RECT units) {
  return Do([units] {
    RECT r = units, close{288, 28, 352, 44};
    MapDialogRect(g_dialog, &r);
    MapDialogRect(g_dialog, &close);
    RECT window{};
    GetWindowRect(g_dialog, &window);
    // The layout moves these buttons with the right edge, so x is measured from there and not from
    // the template. The close rectangle is 64 units wide, which is 16 horizontal base units, so
    // dividing its pixel width by 16 gives one of them. With a base unit of 8 pixels the button is
    // 128 pixels wide and begins 19 * 8 = 152 pixels from the edge.
    POINT edge{window.right - 19 * ((close.right - close.left) / 16), 0};
    ScreenToClient(g_dialog, &edge);
    // Height is taken straight from the template: the quote button's 8 and 24 give its middle at
    // 16 dialog units. The x offset is half the button's width from the left side found above.
    LPARAM at = MAKELPARAM(edge.x + (r.right - r.left) / 2, (r.top + r.bottom) / 2);
    PostMessageA(g_dialog, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(g_dialog, WM_LBUTTONUP, 0, at);
  });
}
const RECT kQuoteButton{288, 8, 352, 24};

// The hosted list control's automation object.
IDispatch* ListObject() {
  pel::com::ControlSite* site = framekit::ContainerSiteOf(GetDlgItem(g_dialog, 1009));
  return site ? site->Dispatch() : nullptr;
}
// Gives -1 for a missing object, a failed call and a value that is no number. No count the tests
// expect is negative, so an unreadable property shows up as a failed comparison and not as a
// crash.
long Property(IDispatch* d, DISPID id) {
  pel::com::Variant v;
  if (!d || FAILED(pel::com::InvokeByDispid(d, id, DISPATCH_PROPERTYGET, nullptr, 0, &v))) return -1;
  if (FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return -1;
  return v.lVal;
}
// Takes two late-bound steps: the list's property for the collection, then the collection's
// property for its count. The list answers 1 with its rows and 2 with its columns, and in both of
// them the count is property 2.
long Collection(DISPID collection, DISPID count) {
  IDispatch* list = ListObject();
  pel::com::Variant c;
  if (!list || FAILED(pel::com::InvokeByDispid(list, collection, DISPATCH_PROPERTYGET, nullptr, 0, &c)) ||
      c.vt != VT_DISPATCH)
    return -1;
  return Property(c.pdispVal, count);
}
long RowCount() { return Collection(1, 2); }
long ColumnCount() { return Collection(2, 2); }

RECT ChildRect(int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(g_dialog, id), &r);
  return r;
}

// Searches the children depth first and returns the first window of the class, or null. The
// viewer's text view lies somewhere below control 1010, so GetDlgItem on the dialog cannot reach
// it.
HWND FindClass(HWND parent, const char* cls) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[128] = "";
    GetClassNameA(c, name, sizeof name);
    if (std::string(name) == cls) return c;
    if (HWND deeper = FindClass(c, cls)) return deeper;
  }
  return nullptr;
}

// Pixels of `c` in the window repainted whole; 0 without a window.
int CountColour(HWND w, COLORREF c) {
  if (!w) return 0;
  InvalidateRect(w, nullptr, TRUE);
  return pel::testing::CountClientPixels(w, c);
}

void SavePng(const char* name) { pel::gdi::SaveWindowPng(g_dialog, BinPath(std::string("../") + name)); }

// ---- fixtures

class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog hosts these controls and cannot be made without their registration: the Exports
    // test leaves this out and gets -1 from doModal.
    for (const char* m : {"rowlist.so", "picturelist.so", "docpeek.so", "textviewer.so", "libdocmodel.so",
                          "vixsession.so", "filterdesk.so", "filestore.so"})
      ASSERT_EQ(0, pel::testing::RunProgram({BinPath("regsvr"), "/s", BinPath(m)})) << m;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override { CoUninitialize(); }

  // A box whose folder holds text documents, listed and chosen as the initial selection.
  void FolderBox(const std::vector<std::pair<std::string, std::string>>& docs) {
    const std::string folder = dir_.path() + "/JDATA/notes";
    ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", folder}));
    for (const auto& [name, text] : docs) pel::testing::WriteFile(folder + "/" + name, text);
    // Files are written through the path with slashes, while the box is registered with
    // backslashes for the same folder.
    Choose(dir_.path() + "\\JDATA\\notes");
  }
  void Choose(const std::string& box) {
    // The last argument sorts the box by language: a box registered with 1 is listed among the
    // Japanese ones, one registered with 2 is not, as the box choice tests show. Registering makes
    // the box known; the value written below makes it the first of the initial selection.
    ASSERT_EQ(0, pel::testing::RunProgram({BinPath("query_manager"), "register", box, "1"}));
    Reg("Common\\Thoughtloom\\1.0\\USER\\InitDB\\DataBases\\1", "", "sz", box);
  }

  // The steps up to the one hit of the query "weather", with `first` once the dialog is up.
  Script& Queried(Script& s, Step first = Do([] {})) {
    // Prepares a query whose end can be seen: the caption gets its count when the result is in,
    // and steps added after this one can rely on a list with one row. The box must therefore hold
    // exactly one document with the word "weather". The `first` step runs before the query text is
    // set, so a proxy or a box set is in place by then.
    return s.Then(WaitForDialog())
        .Then(std::move(first))
        .Then(Do([this] { lib_.setQueryText(CString("weather")); }))
        .Then(CaptionHas("<結果1件>"));
  }
  // Runs the dialog: `first` once it is up, then the query "weather" and a dump once its one hit
  // is in; the result list's row count.
  long QueryForOneHit(Step first, const char* png) {
    // Starts at -1, so a script that never reached the count is told apart from an empty list. The
    // count has to be read inside the script because the list is gone when doModal returns.
    long rows = -1;
    Script s;
    Queried(s, std::move(first))
        .Then(Do([&] {
          rows = RowCount();
          SavePng(png);
        }))
        .Then(Command(IDCANCEL));
    // The dialog's result is 2 after a cancel; a quote ends it with 1.
    EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
    EXPECT_TRUE(s.Finished());
    return rows;
  }

  // Members are destroyed in reverse order, so the library is unloaded before the scratch folder
  // goes. TearDown runs earlier still and closes COM while the library is loaded.
  pel::testing::ScratchDir dir_{"thoughtloom-host"};
  Library lib_;
};

TEST(Exports, BeforeAnyDialogTheyAnswerZeroAndTheTableHoldsNamesAndOrdinals) {
  pel::testing::FreshStateRoot root;
  Library lib;
  ASSERT_TRUE(lib.Complete());
  // These calls come before any dialog exists, so each setter has to refuse with 0 instead of
  // reaching for a dialog. SetOrskQuit returns nothing, which is why its effect is looked for
  // through getQuit.
  EXPECT_EQ(lib.setQueryText(CString("x")), 0);
  EXPECT_EQ(lib.setGrayout(1), 0);
  EXPECT_EQ(lib.setAutoProxy(nullptr), 0);
  EXPECT_EQ(lib.setWindow(nullptr), 0);
  EXPECT_EQ(lib.getQuit(), 0);
  lib.setQuit(5);
  EXPECT_EQ(lib.getQuit(), 0) << "with no open dialog there is nothing to set";
  struct Entry {
    const char* name;
    WORD ordinal;
  };
  const Entry table[] = {{"ThlmDoModal", 1},         {"GetOrskQuit", 2},  {"SetAutoProxy", 3},
                         {"SetGrayoutInfo", 4},      {"SetIvraWindowHandle", 5}, {"SetOrskQuit", 6},
                         {"SetQueryText", 7},        {"DllCanUnloadNow", 8},     {"DllGetClassObject", 9},
                         {"DllRegisterServer", 10}};
  for (const Entry& e : table) {
    FARPROC byName = GetProcAddress(lib.module, e.name);
    EXPECT_TRUE(byName) << e.name;
    // A host may import by name or by number, so both have to lead to the same address;
    // "GetOrskQuit" and ordinal 2 are one such pair.
    EXPECT_EQ(byName, GetProcAddress(lib.module, MAKEINTRESOURCEA(e.ordinal))) << e.name;
  }
  EXPECT_EQ(GetProcAddress(lib.module, "DllUnregisterServer"), nullptr);
  // Without the hosted controls registered the dialog cannot be made.
  Script s(10);
  // The script has no steps. It serves as a limit of 10 seconds that would cancel a message box
  // holding doModal up.
  EXPECT_EQ(lib.doModal(CString(kHost), 0, 0), -1);
  EXPECT_TRUE(s.Finished());
}

TEST_F(Host, WithoutABoxTheWizardIsOfferedAndDecliningEndsTheDialog) {
  ASSERT_TRUE(lib_.Complete());
  std::string question;
  long result = 0;
  {
    // The block ends the script, and with it the timer, before the checks that follow.
    Script s;
    s.Then(Answer(IDNO, &question));
    result = lib_.doModal(CString(kHost), 0, 0);
    EXPECT_TRUE(s.Finished());
  }
  EXPECT_EQ(result, 2);
  EXPECT_NE(question.find("情報ボックスの対話作成に進みますか？"), std::string::npos) << question;
  EXPECT_EQ(lib_.setQueryText(CString("x")), 0) << "the dialog is gone again";
}

TEST_F(Host, WithoutABoxAWizardCancelledOnItsFirstPageEndsTheDialogToo) {
  ASSERT_TRUE(lib_.Complete());
  // The wizard lives in a library of its own, which the fixture does not register because the
  // other tests do without it.
  ASSERT_EQ(0, pel::testing::RunProgram({BinPath("regsvr"), "/s", BinPath("libboxguide.so")}));
  bool pageShown = false;
  long result = 0;
  {
    Script s;
    s.Then(Answer(IDYES)).Then(WaitFor([&] {
      HWND page = FindWindowA(nullptr, "対話作成 - 設定開始");
      if (!page || !IsWindowVisible(page)) return false;
      // A result of 2 alone would also come from a declined question, so the flag is what proves
      // that the wizard's page was really on the screen. The cancel below has the form a button
      // click gives it, with the button's handle in lParam.
      pageShown = true;
      PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, IDCANCEL)));
      return true;
    }));
    result = lib_.doModal(CString(kHost), 0, 0);
    EXPECT_TRUE(s.Finished());
  }
  EXPECT_TRUE(pageShown) << "the wizard's start page";
  EXPECT_EQ(result, 2) << "a wizard that made no box ends the dialog";
}

// The box scripts/demo builds: the samples indexed by the builder, queried through the dialog.
TEST_F(Host, AQueryOverTheSamplesBoxFillsTheListAndShowsTheChosenDocument) {
  struct stat st;
  if (::stat(BinPath("korimo.dic").c_str(), &st) != 0 || st.st_size == 0)
    GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  ASSERT_TRUE(lib_.Complete());
  Reg("Common\\DSX\\Storage\\file\\CLSID", "", "sz", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
  Reg("Common\\FILTERDESK\\AsText", "1", "sz", "txt");
  const std::string work = dir_.path();
  const std::string query = reinterpret_cast<const char*>(u8"晴れの日の天気");
  // Builds the box and returns the number of hits the query must find, which is then compared with
  // both the caption and the list's rows. The query stays UTF-8 here and is turned into code page
  // 932 when it goes to the dialog.
  const long expected = navtest::BuildSampleBox(work, query);
  ASSERT_GT(expected, 0);
  Reg("LWHF\\1.0\\PrefFileName", "Japanese", "sz", work + "/ovprefs");
  Choose(work + "\\samples");

  long rows = -1, columns = -1, current = -1, highlight = -1;
  int before = 0, after = 0;
  std::string noHits, caption, emptyCaption;
  long result = 0;
  {
    Script s;
    s.Then(WaitForDialog())
        .Then(Do([&] { EXPECT_EQ(lib_.setQueryText(CString(pel::cp932::FromUtf8(query).value_or("").c_str())), 1); }))
        .Then(CaptionHas("<結果"))
        .Then(Do([&] {
          caption = Text(g_dialog);
          rows = RowCount();
          columns = ColumnCount();
          pel::com::ControlSite* viewer = framekit::ContainerSiteOf(GetDlgItem(g_dialog, 1010));
          pel::com::Variant colour;
          if (viewer && SUCCEEDED(viewer->GetProperty(24, VT_I4, &colour))) highlight = colour.lVal;
        }))
        .Then(WaitFor([&] {
          // Black pixels in the text view stand for drawn text. Waiting for more than 20 of them
          // keeps a view that is still blank from being taken for the first document.
          before = CountColour(FindClass(GetDlgItem(g_dialog, 1010), "PlTextViewerView"), RGB(0, 0, 0));
          return before > 20;
        }))
        .Then(Do([&] {
          SavePng("thoughtloom_query.png");
          // The next row by the keyboard: its document replaces the first.
          PostMessageA(GetDlgItem(g_dialog, 1009), WM_KEYDOWN, VK_DOWN, 0);
        }))
        .Then(WaitFor([&] {
          after = CountColour(FindClass(GetDlgItem(g_dialog, 1010), "PlTextViewerView"), RGB(0, 0, 0));
          // Three things must hold together: row 2 is current, the pixel count differs from the
          // first document's, and there are more than 20 pixels. The last one rules out a view
          // that has been cleared but not yet filled again.
          return Property(ListObject(), 9) == 2 && after != before && after > 20;
        }))
        .Then(Do([&] {
          current = Property(ListObject(), 9);
          SavePng("thoughtloom_second.png");
          // No sample contains this word, so the dialog answers with a message box. The step
          // itself has to return before Answer gets its turn, since Tick runs one step at a time.
          lib_.setQueryText(CString("zzqqxxyy"));
        }))
        .Then(Answer(IDOK, &noHits))
        .Then(CaptionHas("<結果0件>"))
        .Then(Do([&] { emptyCaption = Text(g_dialog); }))
        .Then(Command(IDCANCEL));
    result = lib_.doModal(CString(kHost), 0, 0);
    EXPECT_TRUE(s.Finished());
  }
  EXPECT_EQ(result, 2);
  char want[128];
  // With 3 hits the expected caption is "情報ﾎﾞｯｸｽ問い合わせ - [Host] <結果3件>".
  snprintf(want, sizeof want, "%s <結果%ld件>", kCaption, expected);
  EXPECT_EQ(caption, want);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(columns, 5);
  EXPECT_GT(before, 20) << "the first document's text";
  EXPECT_EQ(current, 2);
  // A COLORREF keeps blue in the highest of its three bytes, so this value is pure blue.
  EXPECT_EQ(highlight, 0xFF0000) << "the viewer's highlight colour, used in the topic display modes";
  EXPECT_EQ(noHits, "問い合わせ条件に合う文書が見つかりませんでした。");
  EXPECT_EQ(emptyCaption, std::string(kCaption) + " <結果0件>");
}

TEST_F(Host, TheHandOffStartsLWHFWithItsWordsAndTakesTheNextFreeFile) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  // No LWHF program exists: a stand-in writes down its arguments, one a line.
  const std::string programs = dir_.path() + "/programs";
  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", programs}));
  const std::string fake = programs + "/LWHF";
  pel::testing::WriteFile(fake, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + dir_.path() +
                                    "/argv\"\necho -- >> \"" + dir_.path() + "/argv\"\n");
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  const std::string argv = dir_.path() + "/argv";
  auto handOffs = [&] {
    std::string text = pel::testing::ReadFile(argv);
    // A run's closing line holds two dashes, so 4 dashes stand for two hand-offs.
    return static_cast<int>(std::count(text.begin(), text.end(), '-') / 2);
  };
  long result = 0;
  {
    Script s;
    // The first hand-off is asked for while no LWHF folder is registered. Had it left a file
    // behind, the first real one could not get the number 000 checked below, so the attempt has to
    // stay in front.
    Queried(s)
        // Without a registered LWHF folder nothing starts and no file is left behind.
        .Then(Command(1007))
        .Then(Pause(300))
        .Then(Do([&] { Reg("Common\\SETUP\\Folder", "LWHF", "sz", programs); }))
        .Then(Command(1007))
        .Then(WaitFor([&] { return ::access(argv.c_str(), R_OK) == 0 && handOffs() >= 1; }))
        .Then(Command(1007))
        .Then(WaitFor([&] { return handOffs() >= 2; }))
        .Then(Command(IDCANCEL));
    result = lib_.doModal(CString(kHost), 0, 0);
    EXPECT_TRUE(s.Finished());
  }
  EXPECT_EQ(result, 2);
  std::vector<std::string> words;
  std::istringstream in(pel::testing::ReadFile(argv));
  for (std::string w; std::getline(in, w);) words.push_back(w);
  // Two runs give four lines each: two switches, the file and the separator. That puts the two
  // files at 2 and 6.
  ASSERT_EQ(words.size(), 8u) << pel::testing::ReadFile(argv);
  EXPECT_EQ(words[0], "/EXIST");
  EXPECT_EQ(words[1], "/HFTemp");
  const std::string first = words[2], second = words[6];
  EXPECT_EQ(first.substr(first.size() - 9), "TL000.QLX") << first;
  EXPECT_EQ(second.substr(second.size() - 9), "TL001.QLX") << second;
  EXPECT_EQ(words[4], "/EXIST");
  EXPECT_EQ(words[5], "/HFTemp");
  // The server wrote the query into the file; the file is its owner's alone.
  const std::string linux = pel::win32::ToLinuxPath(first).value_or(first);
  EXPECT_NE(pel::testing::ReadFile(linux).find("Text=weather"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(linux.c_str(), &st), 0);
  // The mask drops the file type bits, leaving read and write for the owner and nothing for group
  // or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The files are LWHF's to remove; the stand-in leaves them.
  for (const std::string& f : {first, second}) ::unlink(pel::win32::ToLinuxPath(f).value_or(f).c_str());
}

// The host's window for the two registered messages.
int g_notified = 0, g_quits = 0;
LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The numbers of registered messages are given out at run time by name, so host and library get
  // the same number by asking for the same text. Once is enough, hence the static variables.
  static const UINT notify = RegisterWindowMessageA(THLM_NOTIFY_MESSAGE), quit = RegisterWindowMessageA(THLM_QUIT_MESSAGE);
  if (m == notify) ++g_notified;
  if (m == quit) ++g_quits;
  return DefWindowProcA(w, m, wp, lp);
}
std::string ClipboardText() {
  std::string text;
  // A text of its own for a busy clipboard makes this failure visible in the comparison, where an
  // empty string would look like a quote that copied nothing.
  if (!OpenClipboard(nullptr)) return "(clipboard busy)";
  // The handle remains the clipboard's property, so the text is copied while it is locked and the
  // handle is not freed.
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}
// Empties the thread's message queue. Notices to the host may still be waiting there when doModal
// has returned, so the counters are read only after this.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

TEST_F(Host, TheHostHearsOneQuitOnCancelOneNoticeOnAQuoteAndGrayOutKeepsQuoteOff) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "ThoughtloomTestHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "ThoughtloomTestHost", "host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(host);
  CPLTHLIVDlgAutoProxy own;
  CPLTHLIVDlgAutoProxy* proxy = &own;
  // The host's own back pointer, which the library clears when the dialog goes.
  auto* marker = reinterpret_cast<CQueryDialog*>(&wc);
  auto connect = [&] {
    return Do([&] {
      // Any non-null address will do, as the test just compares the pointer with null afterwards.
      // Starting from a set value is what makes the clearing by the library visible.
      own.dialog = marker;
      EXPECT_EQ(lib_.setAutoProxy(proxy), 1);
      EXPECT_EQ(lib_.setWindow(host), 1);
      EXPECT_EQ(lib_.getQuit(), 0);
    });
  };
  g_notified = g_quits = 0;
  {
    Script s;
    s.Then(WaitForDialog()).Then(connect()).Then(Command(IDCANCEL));
    EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
    EXPECT_TRUE(s.Finished());
  }
  Pump();
  EXPECT_EQ(g_quits, 1);
  EXPECT_EQ(g_notified, 0);
  EXPECT_EQ(own.dialog, nullptr);

  // A quote copies the shown document to the clipboard and ends the dialog with 1; the host
  // hears of it only when it gave both its proxy and its window, and then hears no quit.
  struct QuoteCase {
    bool proxy;
    int notified;
  };
  for (const QuoteCase& c : {QuoteCase{true, 1}, QuoteCase{false, 0}}) {
    g_notified = g_quits = 0;
    {
      // Emptied before each case, so that the text found later comes from this quote and not from
      // the case before.
      ASSERT_TRUE(OpenClipboard(nullptr) && EmptyClipboard() && CloseClipboard());
      Script s;
      Queried(s, Do([&] {
        own.dialog = marker;
        EXPECT_EQ(lib_.setAutoProxy(c.proxy ? proxy : nullptr), 1);
        EXPECT_EQ(lib_.setWindow(host), 1);
      })).Then(ClickItem(kQuoteButton));
      EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 1) << "proxy " << c.proxy;
      EXPECT_TRUE(s.Finished());
    }
    // Both cases end with result 1 and the text on the clipboard; they differ in the notice alone.
    // With proxy and window the host hears one, with the window alone none, and in neither case a
    // quit.
    Pump();
    EXPECT_EQ(g_notified, c.notified) << "proxy " << c.proxy;
    EXPECT_EQ(g_quits, 0) << "proxy " << c.proxy;
    // The file holds a bare line feed, while the clipboard text ends its line with carriage return
    // and line feed.
    EXPECT_EQ(ClipboardText(), "weather report for a sunny day\r\n") << "proxy " << c.proxy;
  }

  g_notified = g_quits = 0;
  bool stillOpen = false;
  {
    Script s;
    Queried(s, connect())
        .Then(ClickItem(kQuoteButton))
        .Then(Pause(400))
        .Then(Do([&] {
          // Looked at 400 ms after the click. Had the quote gone through, the dialog would have
          // closed by then and g_dialog would no longer be a window; a message box would mean that
          // the click had some other effect.
          stillOpen = IsWindow(g_dialog) && IsWindowVisible(g_dialog) && !MessageBoxWindow();
          SavePng("thoughtloom_grayout.png");
        }))
        .Then(Command(IDCANCEL));
    // The 1 handed in here sets gray-out bit 0 from the start. The run has to be ended by the
    // cancel, hence 2 and one quit.
    EXPECT_EQ(lib_.doModal(CString(kHost), 1, 0), 2);
    EXPECT_TRUE(s.Finished());
  }
  Pump();
  EXPECT_TRUE(stillOpen) << "Quote stays disabled with gray-out bit 0";
  EXPECT_EQ(g_notified, 0);
  EXPECT_EQ(g_quits, 1);
  DestroyWindow(host);
}

// Clicks and keys on the result list as the mouse and keyboard make them: Shift and Ctrl reach
// the dialog as the click's kind, and the list shows the rows chosen.
TEST_F(Host, ShiftAndCtrlClicksAndShiftKeysOnTheResultListChooseRows) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"a.txt", "weather one\n"}, {"b.txt", "weather two\n"}, {"c.txt", "weather three\n"},
             {"d.txt", "weather four\n"}, {"e.txt", "weather five\n"}});
  auto selected = [] {
    std::string out;
    IDispatch* list = ListObject();
    pel::com::Variant rows;
    if (!list || FAILED(pel::com::InvokeByDispid(list, 1, DISPATCH_PROPERTYGET, nullptr, 0, &rows))) return out;
    // Each row is fetched by number through the collection's default member and asked for property
    // 8, whether it is chosen. The numbers are strung together, so rows 2, 4 and 5 read as "245".
    // Without a list the string is empty and the waiting step tries again.
    for (int n = 1; n <= 5; ++n) {
      VARIANT at;
      at.vt = VT_I4;
      at.lVal = n;
      pel::com::Variant row, chosen;
      if (SUCCEEDED(pel::com::InvokeByDispid(rows.pdispVal, DISPID_VALUE, DISPATCH_METHOD, &at, 1, &row)) &&
          SUCCEEDED(pel::com::InvokeByDispid(row.pdispVal, 8, DISPATCH_PROPERTYGET, nullptr, 0, &chosen)) &&
          chosen.vt == VT_BOOL && chosen.boolVal)
        out += char('0' + n);
    }
    return out;
  };
  auto click = [](int row, WPARAM keys) {
    return Do([row, keys] {
      HWND list = GetDlgItem(g_dialog, 1009);
      // The first row begins 20 pixels down and each row is 18 high, so row 3 is clicked at y = 20
      // + 36 + 5 = 61.
      LPARAM at = MAKELPARAM(100, 20 + 18 * (row - 1) + 5);
      PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
      PostMessageA(list, WM_LBUTTONUP, keys, at);
    });
  };
  auto key = [](int vk) { return Do([vk] { PostMessageA(GetDlgItem(g_dialog, 1009), WM_KEYDOWN, vk, 0); }); };
  // Waits for a selection and notes it once it is there. If one never comes, the script times out
  // and the noted list shows how far the sequence got.
  auto expect = [&](std::string want, std::vector<std::string>* seen) {
    return WaitFor([&selected, want, seen] {
      if (selected() != want) return false;
      seen->push_back(want);
      return true;
    });
  };
  std::vector<std::string> seen;
  {
    Script s;
    // The order matters, as each selection builds on the one before. The plain click on 5 is the
    // fixed end for Shift on 2, giving 2 to 5; Ctrl on 3 takes one row out. The plain click on 1
    // starts afresh, and Shift with the down key then extends from there to 12 and 123. The key
    // state is set separately because a posted WM_KEYDOWN does not say that Shift is held.
    s.Then(WaitForDialog())
        .Then(Do([&] { lib_.setQueryText(CString("weather")); }))
        .Then(CaptionHas("<結果5件>"))
        .Then(click(5, 0))
        .Then(expect("5", &seen))
        .Then(click(2, MK_SHIFT))
        .Then(expect("2345", &seen))
        .Then(Do([] { SavePng("thoughtloom_shiftclick.png"); }))
        .Then(click(3, MK_CONTROL))
        .Then(expect("245", &seen))
        .Then(click(1, 0))
        .Then(expect("1", &seen))
        .Then(Do([] { pel::user::SetKeyDown(VK_SHIFT, true); }))
        .Then(key(VK_DOWN))
        .Then(expect("12", &seen))
        .Then(key(VK_DOWN))
        .Then(expect("123", &seen))
        .Then(Do([] { pel::user::SetKeyDown(VK_SHIFT, false); }))
        .Then(Command(IDCANCEL));
    EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
    EXPECT_TRUE(s.Finished());
  }
  // Released once more in case the script timed out while Shift was down; the state would
  // otherwise carry over into the tests that follow in this process.
  pel::user::SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "2345", "245", "1", "12", "123"}));
}

TEST_F(Host, TheToolCommandOpensNothingThatWouldRun) {
  ASSERT_TRUE(lib_.Complete());
  const std::string marker = dir_.path() + "/ran";
  // The document is a working script whose one trace would be the marker file. Its last line
  // contains "weather", which makes it the hit that the tool command acts on.
  FolderBox({{"run.txt", "#!/bin/sh\ntouch " + marker + "\n# weather report\n"}});
  ASSERT_EQ(chmod((dir_.path() + "/JDATA/notes/run.txt").c_str(), 0755), 0);
  std::string question, refusal;
  long result = 0;
  {
    Script s;
    // No cancel is queued at the end: the tool command closes the dialog itself once both boxes
    // have been answered.
    Queried(s)
        .Then(Command(32779))
        .Then(Answer(IDYES, &question))
        .Then(Answer(IDOK, &refusal));
    result = lib_.doModal(CString(kHost), 0, 0);
    EXPECT_TRUE(s.Finished());
  }
  EXPECT_EQ(result, 2) << "without copy mode the tool command ends the dialog";
  EXPECT_NE(question.find("run.txt"), std::string::npos) << question;
  EXPECT_NE(refusal.find("開けません"), std::string::npos) << refusal;
  // Gives a script that had been started after all 200 ms to leave its mark; an immediate look
  // could miss it.
  usleep(200000);
  EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "the script must not have run";
}

TEST_F(Host, TheViewerKeepsItsWidthARatioOfZeroGivesAOnePixelListAndADragSurvivesAReopen) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  const std::string frame = "Common\\Thoughtloom\\1.0\\USER\\Dialogs\\TL_MAIN\\Frame";
  RECT list{}, view{};
  auto measure = [&] {
    return Do([&] {
      list = ChildRect(1009);
      view = ChildRect(1010);
    });
  };
  // Opens the dialog, measures it before `extra` acts, and closes it. The list and view rectangles
  // are therefore those of the opening, even in the run that drags the split.
  auto run = [&](Step extra) {
    Script s;
    s.Then(WaitForDialog()).Then(measure()).Then(std::move(extra)).Then(Command(IDCANCEL));
    EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
    EXPECT_TRUE(s.Finished());
  };
  // The three ratios set up three situations: 9000 would make the list so wide that the viewer's
  // 260 pixels come into force, 0 brings the list to its least width of one pixel, and 5000 leaves
  // room for a drag to the left.
  Reg(frame, "SplitterRatio", "dword", "9000");
  run(Do([] {}));
  EXPECT_EQ(view.right - view.left, 260) << "a list that would squeeze the viewer leaves it 260 pixels";
  EXPECT_EQ(view.left - list.right, 6);

  Reg(frame, "SplitterRatio", "dword", "0");
  run(Do([] { SavePng("thoughtloom_ratio0.png"); }));
  EXPECT_EQ(list.right - list.left, 1);

  Reg(frame, "SplitterRatio", "dword", "5000");
  int dragged = 0;
  run(Do([&] {
    HWND bar = GetDlgItem(g_dialog, 1);
    ASSERT_TRUE(bar);
    // Sent rather than posted, so the drag is over when the list is measured a few lines down. The
    // pointer goes from 2 to -60 in the bar's own coordinates, 62 pixels to the left. As a WORD,
    // -60 is 0xFFC4, which the receiver reads back as a signed 16-bit number.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 5));
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-60), 5));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-60), 5));
    RECT after = ChildRect(1009);
    dragged = after.right - after.left;
    SavePng("thoughtloom_dragged.png");
  }));
  // Here `list` is still the width at opening, while `dragged` was measured after the move. Asking
  // for 40 of the 62 pixels leaves some room for the pointer's grip on the bar.
  EXPECT_LT(dragged, list.right - list.left - 40) << "the drag moved the split";
  // This run writes no ratio beforehand, so the width it opens with can only come from what the
  // dragged run left behind.
  run(Do([] {}));
  EXPECT_NEAR(list.right - list.left, dragged, 3) << "the split is kept between runs";
}

TEST_F(Host, TheAutomationObjectRunsItsDialogTwiceAndHoldsTheLibraryWhileItLives) {
  ASSERT_EQ(0, pel::testing::RunProgram({BinPath("regsvr"), "/s", BinPath("libthoughtloom.so")}));
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  auto canUnload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(lib_.module, "DllCanUnloadNow"));
  ASSERT_TRUE(canUnload);
  // The answer goes from S_OK to S_FALSE while the object lives and back to S_OK after Reset, even
  // though two dialogs have run in between. A reference that a dialog kept would show in the last
  // check.
  EXPECT_EQ(canUnload(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(S_OK, CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"PL.Thoughtloom.1"), &clsid));
  EXPECT_EQ(clsid, CLSID_Thoughtloom);
  pel::com::ComPtr<IDispatch> object;
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.OutVoid()));
  EXPECT_EQ(canUnload(), S_FALSE);
  DISPID ids[2] = {0, 0};
  LPOLESTR names[2] = {reinterpret_cast<LPOLESTR>(const_cast<char16_t*>(u"ConnectDB")),
                       reinterpret_cast<LPOLESTR>(const_cast<char16_t*>(u"ThlmDoModal"))};
  ASSERT_EQ(S_OK, object->GetIDsOfNames(IID_NULL, &names[0], 1, 0, &ids[0]));
  ASSERT_EQ(S_OK, object->GetIDsOfNames(IID_NULL, &names[1], 1, 0, &ids[1]));
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(S_OK, pel::com::InvokeByDispid(object.Get(), 1, DISPATCH_METHOD, nullptr, 0, nullptr));
  std::vector<std::string> captions;
  // The same object runs the dialog twice, so anything the first run failed to reset would disturb
  // the second one.
  for (int round = 0; round < 2; ++round) {
    Script s;
    s.Then(WaitFor([] {
       g_dialog = FindWindowA(nullptr, (std::string(kCaption) + " <結果1件>").c_str());
       return g_dialog != nullptr;
     }))
        .Then(Do([&] { captions.push_back(Text(g_dialog)); }))
        .Then(Command(IDCANCEL));
    // Arguments in reverse order: the query runs at once from the text handed in.
    VARIANT args[3];
    // With the order reversed, args[2] is the first parameter, the query text, and args[0] the
    // last one, a number.
    args[2].vt = VT_BSTR;
    args[2].bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(u"weather"));
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(u"Host"));
    args[0].vt = VT_I4;
    args[0].lVal = 0;
    DISPPARAMS params{args, nullptr, 3, 0};
    pel::com::Variant result;
    EXPECT_EQ(S_OK, object->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
    // The caller of Invoke keeps ownership of its string arguments and frees them itself after the
    // call.
    SysFreeString(args[2].bstrVal);
    SysFreeString(args[1].bstrVal);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 2);
    EXPECT_TRUE(s.Finished()) << "round " << round;
  }
  EXPECT_EQ(captions.size(), 2u);
  object.Reset();
  EXPECT_EQ(canUnload(), S_OK);
}

// On a virtual X server the dialog is a window of the display and runs the same way.
TEST_F(Host, OnTheDisplayAQueryShowsItsResults) {
  // A missing display is a failure here and not a skip, so a run without one cannot pass
  // unnoticed.
  if (!pel::user::DisplayConnected()) FAIL() << "no X display: the display tests run under xvfb-run";
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}, {"other.txt", "rain tomorrow\n"}});
  EXPECT_EQ(QueryForOneHit(Do([] {}), "thoughtloom_display.png"), 1);
}

TEST_F(Host, WithBoxSetsTheBoxMenuReplacesTheButtonAndASetChosenBecomesTheInitialSelection) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  const std::string box = dir_.path() + "\\JDATA\\notes";
  Reg("LWHF\\1.0\\USER\\DBSet\\Weather", "1", "sz", box);
  bool menuShown = false;
  long rows = QueryForOneHit(Do([&] {
                               HWND menu = GetDlgItem(g_dialog, 1013);
                               menuShown = menu && IsWindowVisible(menu);
                               QvMenuButtonNotify n{};
                               n.hdr.hwndFrom = menu;
                               n.hdr.idFrom = 1013;
                               n.hdr.code = QV_MENUBTN_COMMAND;
                               n.item = 1;
                               // Plays the part of the menu button by sending the notice it would
                               // send for item 1, here the set "Weather". The structure may stay
                               // on the stack because a send returns only after the dialog has
                               // handled it. The query that follows then finds its hit through the
                               // set's box.
                               SendMessageA(g_dialog, WM_NOTIFY, 1013, reinterpret_cast<LPARAM>(&n));
                             }),
                             "thoughtloom_boxset.png");
  EXPECT_TRUE(menuShown);
  EXPECT_EQ(rows, 1);
  // Read back with regtool after the dialog has closed, so it shows the value that was stored and
  // not something the dialog merely held.
  auto set = pel::testing::RunCaptured(
      {kRegtool, "get", "HKLM\\SOFTWARE\\Pellucrane\\Common\\Thoughtloom\\1.0\\USER\\InitDB", "DBSet"}, dir_.path());
  EXPECT_NE(set.out.find("Weather"), std::string::npos) << set.out << set.err;
}


// ---- the smaller dialogs

HWND g_small = nullptr;  // the small dialog the script works in

// Waits for a visible window with this title and makes it the target of the small-dialog steps
// that follow. The pointer to the caption is kept as it is, so it must outlive the script; the
// tests pass literals and constants.
Step WaitForWindow(const char* caption) {
  return [caption] {
    HWND w = FindWindowA(nullptr, caption);
    if (w && IsWindowVisible(w)) g_small = w;
    return w != nullptr && IsWindowVisible(w);
  };
}
// Waits for the title to vanish. It is needed before a step that goes back to the main dialog,
// which is blocked while a small one is open, and before the same small dialog is opened again.
Step Gone(const char* caption) {
  return [caption] { return FindWindowA(nullptr, caption) == nullptr; };
}
Step SmallCommand(int id) {
  return Do([id] { PostMessageA(g_small, WM_COMMAND, static_cast<WPARAM>(id), 0); });
}

IDispatch* SmallList(int id) {
  pel::com::ControlSite* site = framekit::ContainerSiteOf(GetDlgItem(g_small, id));
  return site ? site->Dispatch() : nullptr;
}
using Obj = pel::com::ComPtr<IDispatch>;
// Asks with both the property and the method flag, so members declared either way can be reached.
// Whatever is not a live object becomes an empty Obj, and passing that on to a further Get gives
// an empty one again, so chains of calls need no checks in between.
Obj Get(IDispatch* d, DISPID id, VARIANT* args = nullptr, UINT n = 0) {
  pel::com::Variant v;
  if (d) pel::com::InvokeByDispid(d, id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args, n, &v);
  return v.vt == VT_DISPATCH && v.pdispVal ? Obj(v.pdispVal) : Obj();
}
Obj Row(IDispatch* list, long n) {
  Obj rows = Get(list, 1);
  VARIANT index;
  index.vt = VT_I4, index.lVal = n;
  return Get(rows.Get(), DISPID_VALUE, &index, 1);
}
// A missing list counts as 0 rows, unlike the -1 of RowCount, so Tags and Cells return empty
// vectors for it.
long RowsOf(IDispatch* list) {
  Obj rows = Get(list, 1);
  return rows ? Property(rows.Get(), 2) : 0;
}
// The rows' tags (check states) and texts of one column.
std::vector<long> Tags(IDispatch* list) {
  std::vector<long> out;
  for (long i = 1, n = RowsOf(list); i <= n; ++i) {
    Obj r = Row(list, i);
    out.push_back(r ? Property(r.Get(), 7) : -1);
  }
  return out;
}
std::vector<std::string> Cells(IDispatch* list, const char* key) {
  std::vector<std::string> out;
  for (long i = 1, n = RowsOf(list); i <= n; ++i) {
    // Goes from the row to its cells (property 2), from there by column key to one cell, and from
    // the cell to its text, again property 2. An unreadable cell still adds an empty string, so
    // entry i stays with row i + 1; CurrentSet depends on that.
    Obj cells = Get(Row(list, i).Get(), 2);
    pel::com::Variant k;
    k.vt = VT_BSTR;
    k.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(pel::cp932::ToUtf16(key).value_or(u"").c_str()));
    Obj cell = Get(cells.Get(), DISPID_VALUE, &k, 1);
    pel::com::Variant value;
    if (cell) pel::com::InvokeByDispid(cell.Get(), 2, DISPATCH_PROPERTYGET, nullptr, 0, &value);
    out.push_back(value.vt == VT_BSTR ? pel::com::Cp932FromBstr(value.bstrVal) : std::string());
  }
  return out;
}
// A click in row `row` (from 1) at x inside the list, as the mouse makes it.
Step ClickRow(int listId, long row, int x) {
  return Do([listId, row, x] {
    HWND list = GetDlgItem(g_small, listId);
    // Aims at the middle of an 18-pixel row below a 20-pixel top: row 3 is at y = 20 + 36 + 9 =
    // 65. The x value picks the column, and 10 falls into the first one, where the ticks are.
    LPARAM at = MAKELPARAM(x, 20 + 18 * (row - 1) + 9);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
  });
}
Step KeyTo(int id, WPARAM key) {
  return Do([id, key] {
    HWND w = GetDlgItem(g_small, id);
    PostMessageA(w, WM_KEYDOWN, key, 0);
    PostMessageA(w, WM_KEYUP, key, 0);
  });
}
void SaveSmallPng(const char* name) { pel::gdi::SaveWindowPng(g_small, BinPath(std::string("../") + name)); }
// Returns everything regtool prints, not the bare value, which is why the tests search it for a
// part.
std::string RegValue(const std::string& key, const std::string& name, const std::string& at) {
  auto r = pel::testing::RunCaptured({kRegtool, "get", "HKLM\\SOFTWARE\\Pellucrane\\" + key, name}, at);
  return r.out;
}

constexpr char kChoiceCaption[] = "情報ﾎﾞｯｸｽの選択";

TEST_F(Host, BoxChoiceListsTheJapaneseBoxesSortedChecksTheOpenOnesAndOkSavesThem) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  const std::string root = dir_.path() + "\\JDATA\\";
  // Registered in the reverse of their sorted order, so that the list "alpha", "notes", "zeta"
  // shows a sort and not the order of registration.
  for (const char* b : {"zeta", "alpha"}) {
    ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", dir_.path() + "/JDATA/" + b}));
    pel::testing::WriteFile(dir_.path() + "/JDATA/" + b + "/a.txt", "sunny\n");
    ASSERT_EQ(0, pel::testing::RunProgram({BinPath("query_manager"), "register", root + b, "1"}));
  }
  // A box of the other language, which must be missing from the names read below.
  ASSERT_EQ(0, pel::testing::RunProgram({BinPath("query_manager"), "register", dir_.path() + "\\EDATA\\english", "2"}));
  // The set chosen at start holds the box the session opens.
  Reg("LWHF\\1.0\\USER\\DBSet\\Old", "1", "sz", dir_.path() + "\\JDATA\\notes");
  Reg("Common\\Thoughtloom\\1.0\\USER\\InitDB", "DBSet", "sz", "Old");
  std::vector<std::string> names;
  std::vector<long> start;
  std::vector<std::vector<long>> steps;
  Script s;
  // The tags are read a short pause after each action because clicks and keys are posted. A tag of
  // 1 is a ticked box and 2 an unticked one. The space bar works on the row that the last click
  // made current, so its step has to follow the click on "notes".
  s.Then(WaitForDialog())
      .Then(Command(1003))
      .Then(WaitForWindow(kChoiceCaption))
      .Then(Pause(200))
      .Then(Do([&] {
        names = Cells(SmallList(1033), "Name");
        start = Tags(SmallList(1033));
        SaveSmallPng("thoughtloom_boxchoice.png");
      }))
      .Then(ClickRow(1033, 1, 10))    // first column of "alpha": ticked
      .Then(Pause(150))
      .Then(Do([&] { steps.push_back(Tags(SmallList(1033))); }))
      .Then(ClickRow(1033, 3, 100))   // "zeta", second column: nothing
      .Then(Pause(150))
      .Then(Do([&] { steps.push_back(Tags(SmallList(1033))); }))
      .Then(ClickRow(1033, 2, 10))    // "notes": unticked
      .Then(Pause(150))
      .Then(Do([&] { steps.push_back(Tags(SmallList(1033))); }))
      .Then(KeyTo(1033, VK_SPACE))    // the current row ("notes") again: ticked
      .Then(Pause(150))
      .Then(Do([&] { steps.push_back(Tags(SmallList(1033))); }))
      .Then(SmallCommand(IDOK))
      .Then(Gone(kChoiceCaption))
      .Then(Command(IDCANCEL));
  EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
  EXPECT_TRUE(s.Finished());
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "notes", "zeta"}));
  EXPECT_EQ(start, (std::vector<long>{2, 1, 2})) << "the box the session has open is checked";
  // Starting from {2, 1, 2}, the click on "alpha" gives {1, 1, 2} and the one in the second column
  // of "zeta" changes nothing. The click on "notes" gives {1, 2, 2}, and the space bar ticks it
  // again.
  EXPECT_EQ(steps, (std::vector<std::vector<long>>{{1, 1, 2}, {1, 1, 2}, {1, 2, 2}, {1, 1, 2}}));
  // The two values are joined because the test does not ask which box was saved at which number.
  std::string list = RegValue("Common\\Thoughtloom\\1.0\\USER\\InitDB\\DataBases\\1", "", dir_.path()) +
                     RegValue("Common\\Thoughtloom\\1.0\\USER\\InitDB\\DataBases\\2", "", dir_.path());
  EXPECT_NE(list.find("alpha"), std::string::npos) << list;
  EXPECT_NE(list.find("notes"), std::string::npos) << list;
  // A choice of single boxes takes the place of the set, so the set's name may no longer be
  // stored.
  EXPECT_EQ(RegValue("Common\\Thoughtloom\\1.0\\USER\\InitDB", "DBSet", dir_.path()).find("Old"), std::string::npos);
}

TEST_F(Host, BoxChoiceCancelGoesBackToTheStartLanguage) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  ASSERT_EQ(0, pel::testing::RunProgram({BinPath("query_manager"), "register", dir_.path() + "\\EDATA\\english", "2"}));
  std::vector<std::string> english, again;
  Script s;
  // Command 1032 brings up the boxes of the other language, and the first visit is then cancelled.
  // The second visit makes no such change and shows which language the dialog falls back to. The
  // wait for the closed window keeps the second WaitForWindow from finding the first dialog.
  s.Then(WaitForDialog())
      .Then(Command(1003))
      .Then(WaitForWindow(kChoiceCaption))
      .Then(SmallCommand(1032))
      .Then(Pause(200))
      .Then(Do([&] { english = Cells(SmallList(1033), "Name"); }))
      .Then(SmallCommand(IDCANCEL))
      .Then(Gone(kChoiceCaption))
      .Then(Command(1003))
      .Then(WaitForWindow(kChoiceCaption))
      .Then(Pause(200))
      .Then(Do([&] { again = Cells(SmallList(1033), "Name"); }))
      .Then(SmallCommand(IDCANCEL))
      .Then(Gone(kChoiceCaption))
      .Then(Command(IDCANCEL));
  EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
  EXPECT_TRUE(s.Finished());
  EXPECT_EQ(english, std::vector<std::string>{"english"});
  EXPECT_EQ(again, std::vector<std::string>{"notes"}) << "the dialog opens again in the start language";
}


// ---- the summarizer object

// A late-bound call with BSTR and long arguments in their natural order; the result as a long.
long Call(IDispatch* object, DISPID id, const std::vector<std::u16string>& texts, long number = -1) {
  std::vector<VARIANT> args;
  // Invoke wants the last argument first, and the number comes after the texts, so it is pushed
  // before them. The default of -1 means no number, so a negative one cannot be passed.
  if (number >= 0) {
    VARIANT v;
    v.vt = VT_I4, v.lVal = number;
    args.push_back(v);
  }
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(it->c_str()));
    args.push_back(v);
  }
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  pel::com::Variant result;
  HRESULT hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  for (VARIANT& v : args)
    if (v.vt == VT_BSTR) SysFreeString(v.bstrVal);
  // The codes -100 and -101 keep a failed call and an unreadable result apart from the methods'
  // own answers of 0, 1 and 2. A true VT_BOOL is stored as -1 and is therefore turned into 1
  // before the conversion to a long.
  if (FAILED(hr)) return -100;
  if (result.vt == VT_BOOL) return result.boolVal ? 1 : 0;
  if (FAILED(VariantChangeType(&result, &result, 0, VT_I4))) return -101;
  return result.lVal;
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA found{};
  HANDLE h = FindFirstFileA((folder + "/*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::string name = found.cFileName;
    // The stand-in writes every document's set; digestcall reports the first one only.
    if (name != "." && name != ".." && name.rfind("Second", 0) != 0) out.push_back(name);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  // The search gives its files in no promised order; sorted, the list can be compared with a fixed
  // one.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(Host, TheSummarizerObjectSummarizesFilesAndTextsAndClosingDeletesOnlyItsOwnResults) {
  ASSERT_EQ(0, pel::testing::RunProgram({BinPath("regsvr"), "/s", BinPath("libthoughtloom.so")}));
  const std::string user = dir_.path() + "/user", summ = user + "/Summ";
  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", summ}));
  Reg("Common\\SETUP\\Folder", "pllib32user", "sz", user);
  Reg("Common\\SETUP\\Folder", "pllib32", "sz", "/usr/share/pel-dic");
  unsetenv("DIGESTOR_VERDICT");
  // Files of the folder that are not this run's: one shares the title's prefix.
  pel::testing::WriteFile(summ + "/Reportnotes.txt", "mine\n");
  pel::testing::WriteFile(summ + "/other.txt", "mine\n");
  const std::string doc = dir_.path() + "/doc.txt", word = dir_.path() + "/letter.doc";
  pel::testing::WriteFile(doc, "line one\nline two\nline three\nline four\n");
  pel::testing::WriteFile(word, "not text\n");
  CLSID clsid{};
  ASSERT_EQ(S_OK, CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"PL.ThoughtloomLWSummarizer.1"), &clsid));
  pel::com::ComPtr<IDispatch> object;
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.OutVoid()));
  IDispatch* o = object.Get();
  auto wide = [](const std::string& s) { return pel::cp932::ToUtf16(s).value_or(u""); };
  EXPECT_EQ(Call(o, 4, {}), 0) << "no document: the summarizer caller refuses";
  EXPECT_EQ(Call(o, 2, {wide(word), u"Letter", u"Ann", u"1998/03/02"}), 0) << "a .doc is refused";
  EXPECT_EQ(Call(o, 2, {wide(doc), u"Report", u"Ann", u"1998/03/02"}), 1);
  Call(o, 1, {}, 1);  // after the first document: no effect
  EXPECT_EQ(Call(o, 3, {u"first line\nsecond line\n", u"Second", u"", u""}), 1) << "the capacity is still 1000";
  std::vector<std::string> during;
  EXPECT_EQ(Call(o, 4, {}), 1);
  for (const std::string& f : FolderFiles(summ)) EXPECT_NE(f.rfind("THL", 0), 0u) << "temporary file left: " << f;
  long position = -1, afterTrack = -1;
  // Calls 2 to 4 return without showing a window, and call 5 is the one that runs a dialog. The
  // script is made just before it, so the time spent summarizing does not count against the limit.
  Script s;
  s.Then(WaitForWindow("LWｻﾏﾗｲｻﾞ "))
      .Then(Pause(200))
      .Then(Do([&] {
        // The folder is listed while the dialog is open, because closing it deletes the result
        // files.
        during = FolderFiles(summ);
        HWND slider = GetDlgItem(g_small, 1035);
        position = static_cast<long>(SendMessageA(slider, TBM_GETPOS, 0, 0));
        SaveSmallPng("thoughtloom_summarizer.png");
        // Setting a slider's position sends no notice to its parent, so the scroll messages of a
        // drag are sent by hand: first the tracking, then its end.
        SendMessageA(slider, TBM_SETPOS, TRUE, 0);
        SendMessageA(g_small, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0), reinterpret_cast<LPARAM>(slider));
        afterTrack = static_cast<long>(SendMessageA(slider, TBM_GETPOS, 0, 0));
        SendMessageA(g_small, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
      }))
      .Then(SmallCommand(IDCANCEL))
      .Then(Gone("LWｻﾏﾗｲｻﾞ "));
  EXPECT_EQ(Call(o, 5, {}), 2);
  EXPECT_TRUE(s.Finished());
  // Slider positions count from 0, so 1 is the second file.
  EXPECT_EQ(position, 1) << "the dialog starts on the second result file";
  EXPECT_EQ(afterTrack, 0);
  EXPECT_NE(std::find(during.begin(), during.end(), "Report10m.txt"), during.end());
  EXPECT_EQ(FolderFiles(summ), (std::vector<std::string>{"Reportnotes.txt", "other.txt"}))
      << "only the run's own result files are gone";

  // A title that sanitizes to nothing names every file of the folder: none of them goes.
  EXPECT_EQ(Call(o, 2, {wide(doc), u"...", u"Ann", u"1998/03/02"}), 1);
  EXPECT_EQ(Call(o, 4, {}), 1);
  Script t;
  t.Then(WaitForWindow("LWｻﾏﾗｲｻﾞ ")).Then(SmallCommand(IDCANCEL)).Then(Gone("LWｻﾏﾗｲｻﾞ "));
  EXPECT_EQ(Call(o, 5, {}), 2);
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(FolderFiles(summ), (std::vector<std::string>{"Reportnotes.txt", "other.txt"}));
  // A text whose temporary file cannot be written is refused, not added as a document.
  Reg("Common\\SETUP\\Folder", "pllib32user", "sz", "/proc/no-such-folder");
  EXPECT_EQ(Call(o, 3, {u"text\n", u"Lost", u"", u""}), 0);
  EXPECT_EQ(Call(o, 4, {}), 0) << "nothing was added";
  object.Reset();
  for (const char* f : {"Reportnotes.txt", "other.txt", "Second10m.txt", "Second20m.txt", "Second50m.txt"})
    DeleteFileA((summ + "/" + f).c_str());
  RemoveDirectoryA(summ.c_str());
  RemoveDirectoryA(user.c_str());
  DeleteFileA(doc.c_str());
  DeleteFileA(word.c_str());
}


// ---- the set dialogs and the topic display

// Answers the next catalogued box with the button at `position` (from 1) and waits until it
// is gone; counts the boxes answered.
Step AnswerKit(int position, int* seen = nullptr) {
  auto answered = std::make_shared<HWND>(nullptr);
  return [position, seen, answered] {
    if (*answered) return !IsWindow(*answered);
    HWND box = MessageBoxWindow();
    if (!box) return false;
    if (seen) ++*seen;
    // The buttons of a catalogued box are numbered from 1008 by position: the first is 1007 + 1,
    // the second 1009. That is why Answer, with its IDOK or IDYES, does not fit here.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(1007 + position, BN_CLICKED), 0);
    *answered = box;
    return false;
  };
}
Step BoxMenuItem(int item) {
  // Posted: the dialog the item opens runs its own loop, and the script's steps run in it.
  return Do([item] {
    // A posted message carries just the address, and the structure is read after this step has
    // returned, so it must not be on the stack. Being static, it also means that one such notice
    // may be under way at a time.
    static QvMenuButtonNotify n{};
    n.hdr.hwndFrom = GetDlgItem(g_dialog, 1013);
    n.hdr.idFrom = 1013;
    n.hdr.code = QV_MENUBTN_COMMAND;
    n.item = static_cast<UINT>(item);
    PostMessageA(g_dialog, WM_NOTIFY, 1013, reinterpret_cast<LPARAM>(&n));
  });
}
// Makes the set named `name` the set list's current row.
Step CurrentSet(const char* name) {
  return Do([name] {
    // The row is looked up by name at each use, since a removal or a rename can shift the rows.
    // The clicks below are sent, so the set is current before the next step posts a command for
    // it.
    std::vector<std::string> names = Cells(SmallList(1028), "Name");
    auto it = std::find(names.begin(), names.end(), name);
    ASSERT_NE(it, names.end()) << name;
    long row = static_cast<long>(it - names.begin()) + 1;
    HWND list = GetDlgItem(g_small, 1028);
    LPARAM at = MAKELPARAM(20, 20 + 18 * (row - 1) + 9);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
  });
}

constexpr char kSetListCaption[] = "登録ｾｯﾄの編集";
constexpr char kSetEditCaption[] = "追加/変更";

TEST_F(Host, SetsTheStartSetStaysARenameMovesItACaseRenameIsRefusedAndRemovalAsksFirst) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  const std::string box = dir_.path() + "\\JDATA\\notes";
  // All three sets hold the same box, so they differ in name alone. "Start" becomes the set the
  // dialog opens with.
  for (const char* set : {"Start", "Other", "Third"}) Reg(std::string("LWHF\\1.0\\USER\\DBSet\\") + set, "1", "sz", box);
  Reg("Common\\Thoughtloom\\1.0\\USER\\InitDB", "DBSet", "sz", "Start");
  int refusals = 0, questions = 0;
  bool changeOn = true, removeOn = true;
  std::vector<std::string> before, after;
  Script s(60);
  // The three sets take items 1 to 3 of the menu, and item 4 after them opens the list of sets.
  // The steps change the list as they go: "Other" is removed before "Third" is renamed, and the
  // names are read again only when the edit dialog has closed.
  s.Then(WaitForDialog())
      .Then(BoxMenuItem(4))
      .Then(WaitForWindow(kSetListCaption))
      .Then(Pause(200))
      .Then(Do([&] {
        before = Cells(SmallList(1028), "Name");
        std::sort(before.begin(), before.end());
        SaveSmallPng("thoughtloom_setlist.png");
      }))
      // The start set can be neither changed nor removed.
      .Then(CurrentSet("Start"))
      .Then(SmallCommand(1039))
      .Then(AnswerKit(1, &refusals))
      .Then(SmallCommand(1038))
      .Then(AnswerKit(1, &refusals))
      // Removal asks; the refusing answer keeps the set, the confirming one removes it.
      .Then(CurrentSet("Other"))
      .Then(SmallCommand(1038))
      .Then(AnswerKit(2, &questions))
      .Then(Pause(100))
      .Then(Do([&] { EXPECT_NE(RegValue("LWHF\\1.0\\USER\\DBSet\\Other", "1", dir_.path()).find("notes"), std::string::npos); }))
      .Then(CurrentSet("Other"))
      .Then(SmallCommand(1038))
      .Then(AnswerKit(1, &questions))
      .Then(Pause(100))
      // A pure case rename is refused; a new name moves the set.
      .Then(CurrentSet("Third"))
      .Then(SmallCommand(1039))
      .Then(WaitForWindow(kSetEditCaption))
      .Then(Pause(200))
      .Then(Do([] {
        SetDlgItemTextA(g_small, 1030, "third");
        PostMessageA(g_small, WM_COMMAND, IDOK, 0);
      }))
      .Then(AnswerKit(1, &refusals))
      .Then(Do([] {
        // The refusal leaves the edit dialog open, so the second name goes into the same field.
        SetDlgItemTextA(g_small, 1030, "Fourth");
        PostMessageA(g_small, WM_COMMAND, IDOK, 0);
      }))
      .Then(Gone(kSetEditCaption))
      .Then(WaitForWindow(kSetListCaption))
      .Then(Pause(200))
      .Then(Do([&] {
        after = Cells(SmallList(1028), "Name");
        std::sort(after.begin(), after.end());
      }))
      .Then(SmallCommand(IDOK))
      .Then(Gone(kSetListCaption))
      .Then(Command(IDCANCEL));
  EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
  EXPECT_TRUE(s.Finished());
  (void)changeOn, (void)removeOn;
  EXPECT_EQ(before, (std::vector<std::string>{"Other", "Start", "Third"}));
  // The three refusals are the change and the removal of "Start" and the rename to "third". The
  // two questions both concern "Other", kept the first time and removed the second.
  EXPECT_EQ(refusals, 3);
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(after, (std::vector<std::string>{"Fourth", "Start"}));
  // A rename is a move in the registry: the old name no longer has the box and the new one does.
  // The start set keeps its entry throughout.
  EXPECT_EQ(RegValue("LWHF\\1.0\\USER\\DBSet\\Third", "1", dir_.path()).find("notes"), std::string::npos);
  EXPECT_NE(RegValue("LWHF\\1.0\\USER\\DBSet\\Fourth", "1", dir_.path()).find("notes"), std::string::npos);
  EXPECT_NE(RegValue("LWHF\\1.0\\USER\\DBSet\\Start", "1", dir_.path()).find("notes"), std::string::npos);
}

TEST_F(Host, TopicDisplayGreysTheValueControlsForExtractedWords) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather report for a sunny day\n"}});
  bool valueBefore = false, valueAfter = true;
  Script s;
  s.Then(WaitForDialog())
      .Then(Command(32778))
      .Then(WaitForWindow("ﾄﾋﾟｯｸ表示"))
      .Then(Pause(200))
      .Then(Do([&] {
        // Topic display off at start: every control but the check box is grey.
        valueBefore = IsWindowEnabled(GetDlgItem(g_small, 1045));
        // Posted like the one further down, so each is followed by a pause before the state of
        // control 1045 is read.
        PostMessageA(g_small, WM_COMMAND, 1038, 0);
      }))
      .Then(Pause(100))
      .Then(Do([&] {
        valueBefore = IsWindowEnabled(GetDlgItem(g_small, 1045)) || valueBefore;
        PostMessageA(g_small, WM_COMMAND, 1026, 0);
      }))
      .Then(Pause(100))
      .Then(Do([&] {
        valueAfter = IsWindowEnabled(GetDlgItem(g_small, 1045));
        SaveSmallPng("thoughtloom_topic.png");
      }))
      .Then(SmallCommand(IDCANCEL))
      .Then(Gone("ﾄﾋﾟｯｸ表示"))
      .Then(Command(IDCANCEL));
  EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
  EXPECT_TRUE(s.Finished());
  EXPECT_FALSE(valueAfter) << "extracted words need no value";
}


TEST_F(Host, RelatedWordsTickedInTheDialogAreAppendedToTheQuery) {
  ASSERT_TRUE(lib_.Complete());
  FolderBox({{"note.txt", "weather forecast tomorrow: sunny weather across the country\n"}});
  std::vector<std::string> words;
  std::string query;
  Script s;
  Queried(s)
      .Then(Command(1006))
      .Then(WaitForWindow("関連語"))
      .Then(Pause(200))
      .Then(Do([&] {
        // The words are noted before the ticks, as the expected query is made from the first two
        // of them.
        words = Cells(SmallList(1027), "thesaurus");
      }))
      .Then(ClickRow(1027, 1, 10))
      .Then(Pause(100))
      .Then(ClickRow(1027, 2, 10))
      .Then(Pause(100))
      .Then(Do([&] { SaveSmallPng("thoughtloom_related.png"); }))
      .Then(SmallCommand(IDOK))
      .Then(Gone("関連語"))
      .Then(Do([&] { query = Text(g_dialog, 1000); }))
      .Then(Command(IDCANCEL));
  EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
  EXPECT_TRUE(s.Finished());
  ASSERT_GE(words.size(), 2u);
  // A Japanese session: the words lose their inner blanks.
  auto joined = [](std::string w) {
    w.erase(std::remove(w.begin(), w.end(), ' '), w.end());
    return w;
  };
  // The ticked words follow the query after an empty line, parted by one blank. Words "a b" and
  // "c" would give "weather", the empty line and then "ab c".
  EXPECT_EQ(query, "weather\r\n\r\n" + joined(words[0]) + " " + joined(words[1]));
}

// With boxes registered and none open, the related-words command says so from the catalog and
// opens nothing; the button it comes from is greyed.
class NoBoxOpen : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    const std::string folder = dir_.path() + "/JDATA/notes";
    ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", folder}));
    pel::testing::WriteFile(folder + "/note.txt", "weather forecast\n");
    // The box is registered without the call to Choose, so the catalog is not empty and the wizard
    // is not offered, yet the session starts with no box open.
    ASSERT_EQ(0, pel::testing::RunProgram({BinPath("query_manager"), "register", dir_.path() + "\\JDATA\\notes", "1"}));
  }
  // Runs the dialog through the related-words command; the catalogued boxes it answered.
  int RelatedWithoutABox(bool* greyed = nullptr, std::string* query = nullptr) {
    int boxes = 0;
    Script s;
    s.Then(WaitForDialog())
        .Then(Do([this] { lib_.setQueryText(CString("weather")); }))
        .Then(Answer(IDOK))  // the query finds nothing without a box
        .Then(Do([&] {
          if (greyed) *greyed = !IsWindowEnabled(GetDlgItem(g_dialog, 1006));
          // A greyed button cannot be clicked, but a posted command still reaches the dialog. This
          // way the handler's own answer is tested, not just the state of the button.
          PostMessageA(g_dialog, WM_COMMAND, 1006, 0);
        }))
        .Then(AnswerKit(1, &boxes))
        .Then(Do([&] {
          if (query) *query = Text(g_dialog, 1000);
          EXPECT_EQ(FindWindowA(nullptr, "関連語"), nullptr) << "no word list without a box";
        }))
        .Then(Command(IDCANCEL));
    EXPECT_EQ(lib_.doModal(CString(kHost), 0, 0), 2);
    EXPECT_TRUE(s.Finished());
    return boxes;
  }
};

TEST_F(NoBoxOpen, TheRelatedWordsCommandSaysNoWordsWereFoundAndLeavesTheQuery) {
  ASSERT_TRUE(lib_.Complete());
  bool greyed = false;
  std::string query;
  EXPECT_EQ(RelatedWithoutABox(&greyed, &query), 1);
  EXPECT_TRUE(greyed) << "the button is greyed while no box is open";
  EXPECT_EQ(query, "weather");
}

// A catalogued box shown once, the library freed and the process ended: the kit's end at exit
// finds its catalog still there (a fresh process, so that the box is the catalog's first use).
TEST_F(NoBoxOpen, AfterACataloguedBoxTheProcessEndsCleanly) {
  // In this style the child starts the test program anew and runs this test from SetUp on, instead
  // of carrying on from a fork of the present process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(lib_.Complete());
  // std::exit does not destroy the fixture, so the child closes COM and deletes its scratch folder
  // by hand. The library is freed first, so the exit handlers run after it has gone. Exit code 3
  // tells a box that did not come up from a crash on the way out.
  EXPECT_EXIT(
      {
        bool shown = RelatedWithoutABox() == 1;
        FreeLibrary(lib_.module);
        lib_.module = nullptr;
        CoUninitialize();
        pel::testing::RunProgram({"/bin/rm", "-rf", dir_.path()});
        std::exit(shown ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
