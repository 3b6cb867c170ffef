// Drag and drop within the process: targets registered and revoked, the data objects of drag
// sources, and drags run through the modal loop by the layer's own pointer and key messages,
// headless, with recording targets and windows that accept dropped files.
#include "com/dragdrop.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "user/dialogs.h"
#include "user/messages.h"
#include "win32/windows.h"

namespace {

using pel::com::RefCounted;

// Targets and sources write to the same log, so the tests check the order of calls between the two
// sides as well as the calls themselves.
std::vector<std::string> g_log;

// The letters come in the fixed order L, R, C, S, and a dash stands for no key: left button with
// Ctrl gives "LC". Expected log lines depend on this order.
std::string Keys(DWORD k) {
  std::string s;
  if (k & MK_LBUTTON) s += "L";
  if (k & MK_RBUTTON) s += "R";
  if (k & MK_CONTROL) s += "C";
  if (k & MK_SHIFT) s += "S";
  return s.empty() ? "-" : s;
}

// Logs each call and answers with effects from a fixed set. It lives by its reference count: new
// gives the creator one reference, and a registration holds another.
class Target final : public RefCounted<Target, IDropTarget, IID_IDropTarget> {
 public:
  Target(std::string name, DWORD answer) : name_(std::move(name)), answer_(answer) {}
  ~Target() { ++*gone(); }
  // Number of targets destroyed so far in the whole process. A test that relies on it has to reset
  // it first.
  static int* gone() {
    static int n = 0;
    return &n;
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    std::string text;
    pel::ole::GetDataText(data, CF_TEXT, &text);
    // Logged before the effect is overwritten, because on entry it holds what the source allows: 3
    // is COPY (1) with MOVE (2). A data object without text leaves the last part empty.
    g_log.push_back(name_ + " enter " + Keys(keys) + " " + Point(pt) + " offered " + std::to_string(*effect) + " " + text);
    *effect = Pick(*effect, keys);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    g_log.push_back(name_ + " over " + Keys(keys) + " " + Point(pt));
    *effect = Pick(*effect, keys);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    g_log.push_back(name_ + " leave");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    std::string text;
    pel::ole::GetDataText(data, CF_TEXT, &text);
    g_log.push_back(name_ + " drop " + Keys(keys) + " " + Point(pt) + " " + text);
    *effect = answer_;  // more than the source allows: the loop keeps only what it allows
    return S_OK;
  }

 private:
  // Ctrl asks for a copy, else a move where both sides allow it, else what they share.
  DWORD Pick(DWORD offered, DWORD keys) const {
    const DWORD both = offered & answer_;
    // With Ctrl there is no falling back: if copy isn't shared, the answer is no effect, even
    // where a move would be possible.
    if (keys & MK_CONTROL) return both & DROPEFFECT_COPY;
    // The order is the preference. Offered 3, a target taking MOVE and COPY picks MOVE, and one
    // taking COPY and LINK picks COPY. Offered LINK alone, the first shares nothing and the loop
    // falls through to NONE.
    for (DWORD e : {DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_LINK})
      if (both & e) return e;
    return DROPEFFECT_NONE;
  }
  static std::string Point(POINTL p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  std::string name_;
  DWORD answer_;
};

// Records what the loop tells the source and answers as the layer's own source does.
class Source final : public RefCounted<Source, IDropSource, IID_IDropSource> {
 public:
  // The layer's own source makes the decisions; this class keeps a reference to it until its
  // destructor.
  Source() { pel::ole::CreateDropSource(&inner_); }
  ~Source() { inner_->Release(); }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    HRESULT hr = inner_->QueryContinueDrag(escape, keys);
    // The source is asked again and again during a drag, so a plain "go on" isn't logged, just Esc
    // and the answers that end the drag. A drop gives "source -", since the button is already up.
    if (escape || hr != S_OK) g_log.push_back(std::string("source ") + (escape ? "esc " : "") + Keys(keys));
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    // Leaves the cursor to the loop. The effects collected here show what the source was told
    // after each answer of a target.
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<DWORD> feedback;

 private:
  IDropSource* inner_ = nullptr;
};

std::vector<std::string> g_dropped;
// In the client coordinates of the window that received the files, not on the screen.
POINT g_dropPoint;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(wParam);
    char name[MAX_PATH];
    // Index 0xFFFFFFFF asks for the number of files, once, before the first round.
    for (UINT i = 0, n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0); i < n; ++i) {
      DragQueryFileA(drop, i, name, sizeof name);
      g_dropped.push_back(name);
    }
    // Names and point have to be taken before DragFinish, which frees the block behind the handle.
    DragQueryPoint(drop, &g_dropPoint);
    DragFinish(drop);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// With a parent this makes a child whose x and y count from the parent's client area; without one,
// a borderless popup placed on the screen. Both are 100 by 100 and visible.
HWND Window(int x, int y, HWND parent = nullptr) {
  // The class is registered on the first call and its atom kept, since registering the same name
  // twice would fail.
  static ATOM cls = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "DragDropTest";
    return RegisterClassA(&wc);
  }();
  EXPECT_NE(cls, 0);
  const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
  return CreateWindowExA(0, "DragDropTest", "", style, x, y, 100, 100, parent, nullptr, nullptr, nullptr);
}

// The input is queued, not handled at once. Tests queue a whole gesture first and then start the
// drag, whose modal loop takes the messages out in order; without a queued ending the loop would
// have nothing to stop it.
void Move(int x, int y, WPARAM keys = MK_LBUTTON) { pel::user::MouseInput(WM_MOUSEMOVE, POINT{x, y}, keys); }
// The keys are those held after the event, so the left button is no longer among them and the drop
// is logged with a dash.
void Release(int x, int y) { pel::user::MouseInput(WM_LBUTTONUP, POINT{x, y}, 0); }
void Key(UINT msg, int vk) { PostMessageA(GetActiveWindow(), msg, static_cast<WPARAM>(vk), 0); }

// Empties the queue without waiting. Needed for whatever a drag left behind and for messages that
// are posted to a window rather than sent.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Two windows side by side, each with a target, and an empty one below; a text to drag.
class Drag : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_dropped.clear();
    // Puts the pointer in the corner with no button held and handles leftover input before any
    // window of this test exists, so nothing from an earlier test enters its drag.
    Move(0, 0, 0);
    Pump();
    left_ = Window(100, 100);
    right_ = Window(300, 100);
    empty_ = Window(100, 300);
    // The two sets overlap in COPY alone, which lets the tests tell by the effect which target
    // answered.
    a_ = new Target("A", DROPEFFECT_MOVE | DROPEFFECT_COPY);
    b_ = new Target("B", DROPEFFECT_COPY | DROPEFFECT_LINK);
    // The registration takes its own reference; the one from new stays with the fixture, so the
    // tests can use a_ and b_ until TearDown.
    ASSERT_EQ(RegisterDragDrop(left_, a_), S_OK);
    ASSERT_EQ(RegisterDragDrop(right_, b_), S_OK);
    ASSERT_EQ(pel::ole::CreateTextDataObject("http://example.jp/", true, &data_), S_OK);
    source_ = new Source;
  }
  void TearDown() override {
    // Revoking needs the window, so it comes before DestroyWindow; it gives back the
    // registration's reference, and the releases below give back the fixture's.
    RevokeDragDrop(left_);
    RevokeDragDrop(right_);
    a_->Release();
    b_->Release();
    data_->Release();
    source_->Release();
    for (HWND w : {left_, right_, empty_}) DestroyWindow(w);
    Pump();
  }
  HRESULT Run(DWORD ok, DWORD* effect) { return DoDragDrop(data_, source_, ok, effect); }

  HWND left_ = nullptr, right_ = nullptr, empty_ = nullptr;
  Target *a_ = nullptr, *b_ = nullptr;
  IDataObject* data_ = nullptr;
  Source* source_ = nullptr;
};

TEST_F(Drag, TheTargetUnderThePointerIsToldEnterOverLeaveAndDrop) {
  // Two points in A's window (100 to 200 across), one in B's (300 to 400), then the release in
  // B's.
  Move(110, 120);
  Move(150, 150);
  Move(310, 110);
  Release(320, 130);
  // No combination the test expects gives 99, so a value that was never written would be noticed.
  DWORD effect = 99;
  EXPECT_EQ(Run(DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));  // B's LINK is not the source's to give
  // A is told to leave before B is entered, and the source decides on the drop before B hears of
  // it. The point of the release appears in the drop alone, with no "over" before it.
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "A enter L 110,120 offered 3 http://example.jp/",
                       "A over L 150,150",
                       "A leave",
                       "B enter L 310,110 offered 3 http://example.jp/",
                       "source -",
                       "B drop - 320,130 http://example.jp/",
                   }));
  // Feedback: A's move, again, then B's copy.
  EXPECT_EQ(source_->feedback, (std::vector<DWORD>{DROPEFFECT_MOVE, DROPEFFECT_MOVE, DROPEFFECT_COPY}));
}

TEST_F(Drag, KeysChangeTheEffectAndEscCancels) {
  Move(110, 110);
  // A key message carries no position: the target is asked again at the last point, 110,110, now
  // with Ctrl. That is the first "over" in the log below.
  Key(WM_KEYDOWN, VK_CONTROL);
  Move(120, 120, MK_LBUTTON | MK_CONTROL);
  Key(WM_KEYDOWN, VK_ESCAPE);
  Release(120, 120);  // never reached: the drag ended at Esc
  DWORD effect = 99;
  EXPECT_EQ(Run(DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, 99u);  // left as it was
  // After Esc the source is asked first, and its refusal then makes the target leave. No drop is
  // logged, though a button-up is still in the queue.
  EXPECT_EQ(g_log, (std::vector<std::string>{"A enter L 110,110 offered 3 http://example.jp/", "A over LC 110,110",
                                             "A over LC 120,120", "source esc LC", "A leave"}));
  // A would move by default; Ctrl turned its answer into a copy.
  EXPECT_EQ(source_->feedback.back(), static_cast<DWORD>(DROPEFFECT_COPY));
  Pump();  // the button-up left over goes to its window as usual
}

TEST_F(Drag, ADropWhereNothingIsTakenGivesNoEffect) {
  DWORD effect = 99;
  // Over the empty window, and over a target that refuses what the source allows.
  Move(150, 350);
  // Inside the empty window, which has no target. Releasing the button still counts as a drop for
  // the caller, and the effect says that nothing was taken.
  Release(150, 350);
  EXPECT_EQ(Run(DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  g_log.clear();
  Move(150, 150);
  Release(150, 150);
  // LINK is 4 and A takes 3, so they share no bit and A answers NONE. On release such a target
  // gets DragLeave instead of Drop, while the result is still DRAGDROP_S_DROP.
  EXPECT_EQ(Run(DROPEFFECT_LINK, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(g_log, (std::vector<std::string>{"A enter L 150,150 offered 4 http://example.jp/", "source -", "A leave"}));
}

TEST_F(Drag, AChildWithoutATargetDropsOnItsParentsAndQuitEndsTheDrag) {
  // Placed at 10,10 in the left window, which starts at 100,100. The child has no target of its
  // own, so the search has to go up to the parent's.
  HWND child = Window(10, 10, left_);
  Move(130, 130);  // inside the child, which lies at 110,110 on the screen
  // The move queued before is still handled first, which is why the log shows A entered and then
  // left.
  PostQuitMessage(7);
  DWORD effect = 99;
  EXPECT_EQ(Run(DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A enter L 130,130 offered 2 http://example.jp/", "A leave"}));
  MSG m;
  // The drag's loop took the quit message out of the queue and must post it again with its code,
  // or the program's main loop would never see it. Removing it here also keeps it from the tests
  // that follow.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // posted again
  EXPECT_EQ(m.wParam, 7u);
  DestroyWindow(child);
}

TEST_F(Drag, FilesDroppedOnAWindowThatAcceptsThemArriveAsDropFiles) {
  // This window gets no registered target: accepting files is enough for the drag to find it.
  DragAcceptFiles(empty_, TRUE);
  const char* names[] = {"/tmp/a.htm", "/tmp/b c.htm"};
  IDataObject* files = nullptr;
  ASSERT_EQ(pel::ole::CreateFileDataObject(names, 2, &files), S_OK);
  Move(150, 340);
  Release(160, 350);
  DWORD effect = 0;
  // Called directly because Run drags the fixture's text.
  EXPECT_EQ(DoDragDrop(files, source_, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  // The files come in a posted WM_DROPFILES, so the window procedure sees them once the queue is
  // pumped, after the drag has returned.
  Pump();
  EXPECT_EQ(g_dropped, (std::vector<std::string>{"/tmp/a.htm", "/tmp/b c.htm"}));
  // The release at 160,350 less the window's corner at 100,300 gives 60,50; a popup without a
  // border has its client area at the same corner.
  EXPECT_EQ(g_dropPoint.x, 60);
  EXPECT_EQ(g_dropPoint.y, 50);
  files->Release();
  // Text is not a file: refused, nothing posted.
  g_dropped.clear();
  Move(150, 340);
  Release(150, 340);
  EXPECT_EQ(Run(DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  // The variable still held COPY from the first drag, so NONE shows that it was written anew.
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  Pump();
  EXPECT_TRUE(g_dropped.empty());
}

TEST(DropTargets, RegisteringFollowsTheContractAndHoldsAReference) {
  HWND w = Window(600, 600);
  *Target::gone() = 0;
  auto* t = new Target("T", DROPEFFECT_COPY);
  // None of the refused calls, nor the second registration below, may keep a reference to the
  // target. A leaked one would leave the count of destroyed targets at 0 after the revoke.
  EXPECT_EQ(RegisterDragDrop(nullptr, t), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(w, nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);
  ASSERT_EQ(RegisterDragDrop(w, t), S_OK);
  EXPECT_EQ(RegisterDragDrop(w, t), DRAGDROP_E_ALREADYREGISTERED);
  t->Release();
  EXPECT_EQ(*Target::gone(), 0);  // the registration keeps it
  // The lookup hands out a reference of its own, which has to be released before the revoke can
  // destroy the target.
  IDropTarget* found = pel::ole::DropTargetOf(w);
  EXPECT_EQ(found, static_cast<IDropTarget*>(t));
  found->Release();
  EXPECT_EQ(RevokeDragDrop(w), S_OK);
  EXPECT_EQ(*Target::gone(), 1);
  EXPECT_EQ(pel::ole::DropTargetOf(w), nullptr);
  // A window destroyed without revoking lets its target go at the next registration.
  auto* u = new Target("U", DROPEFFECT_COPY);
  // After the release below, the registration is the last holder of this target, and destroying
  // the window doesn't go through RevokeDragDrop.
  ASSERT_EQ(RegisterDragDrop(w, u), S_OK);
  u->Release();
  DestroyWindow(w);
  HWND other = Window(600, 600);
  auto* v = new Target("V", DROPEFFECT_COPY);
  ASSERT_EQ(RegisterDragDrop(other, v), S_OK);
  // The first target and this window's forgotten one. The third is still alive, held by the test
  // and by its registration.
  EXPECT_EQ(*Target::gone(), 2);
  RevokeDragDrop(other);
  v->Release();
  DestroyWindow(other);
  DWORD effect = 0;
  EXPECT_EQ(DoDragDrop(nullptr, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

TEST(DragData, TextAndUrlFormatsAreCopiesAndReadBackBounded) {
  IDataObject* data = nullptr;
  // The length is given because the text has a NUL inside: 12 characters, the NUL and 4 more make
  // 17. Reading stops at the NUL, so the tail doesn't come back.
  ASSERT_EQ(pel::ole::CreateTextDataObject(std::string("http://a.jp/\0tail", 17), true, &data), S_OK);
  const UINT url = RegisterClipboardFormatA(CFSTR_SHELLURL);
  std::string text;
  EXPECT_TRUE(pel::ole::GetDataText(data, CF_TEXT, &text));
  EXPECT_EQ(text, "http://a.jp/");
  EXPECT_TRUE(pel::ole::GetDataText(data, url, &text));
  EXPECT_EQ(text, "http://a.jp/");
  EXPECT_FALSE(pel::ole::GetDataText(data, CF_HDROP, &text));
  FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  // The format is there but not as a stream, and the error says so: it names the medium, not the
  // format.
  EXPECT_EQ(data->QueryGetData(&f), DV_E_TYMED);
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  // Room for three although two are expected, so an extra format would be noticed.
  FORMATETC got[3];
  ULONG n = 0;
  formats->Next(3, got, &n);
  formats->Release();
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(got[0].cfFormat, CF_TEXT);
  EXPECT_EQ(got[1].cfFormat, url);
  // A block without a NUL is read to its end, and no further than the limit.
  const char raw[4] = {'a', 'b', 'c', 'd'};
  // Replaces the text under the same format with four bytes that have no NUL, leaving the size of
  // the block as the one thing that ends the read.
  ASSERT_TRUE(pel::ole::SetDataBytes(data, CF_TEXT, raw, sizeof raw));
  EXPECT_TRUE(pel::ole::GetDataText(data, CF_TEXT, &text));
  EXPECT_EQ(text, "abcd");
  // Reaching the limit shortens the text but is still a success.
  EXPECT_TRUE(pel::ole::GetDataText(data, CF_TEXT, &text, 2));
  EXPECT_EQ(text, "ab");
  data->Release();
}

TEST(DragData, DroppedFileNamesReadInBothWidths) {
  // The second byte of the last character, 0x7B, is also an ASCII character, so the name has to be
  // converted in pairs and not byte by byte.
  const char* names[] = {"/tmp/\x93\xfa\x96\x7b.htm", "/x"};  // 日本 in CP932
  IDataObject* data = nullptr;
  ASSERT_EQ(pel::ole::CreateFileDataObject(names, 2, &data), S_OK);
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  ASSERT_EQ(data->GetData(&f, &m), S_OK);
  // The medium's block is itself the drop handle. ReleaseStgMedium frees it at the end, so
  // DragFinish must not be called as well.
  auto drop = static_cast<HDROP>(m.hGlobal);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
  // Without a buffer the call returns the length needed, not counting the NUL: 5 for "/tmp/", 2
  // for the kanji and 4 for ".htm", against 13 bytes in the source string.
  EXPECT_EQ(DragQueryFileW(drop, 0, nullptr, 0), 11u);
  WCHAR wide[32];
  EXPECT_EQ(DragQueryFileW(drop, 0, wide, 32), 11u);
  EXPECT_EQ(std::u16string(wide), u"/tmp/日本.htm");
  // The size given includes the NUL, so 4 leaves room for three characters.
  EXPECT_EQ(DragQueryFileW(drop, 0, wide, 4), 3u);  // cut, NUL-ended
  EXPECT_EQ(std::u16string(wide), u"/tm");
  EXPECT_EQ(DragQueryFileW(drop, 5, wide, 32), 0u);
  ReleaseStgMedium(&m);
  data->Release();
}

// ---- on an X display (the test "ole_tests.display" under xvfb-run; skipped without one)

HRESULT g_displayResult = S_OK;
DWORD g_displayEffect = 0;

// A source window that starts a drag of its text when the left button goes down on it.
LRESULT CALLBACK SourceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) {
    IDataObject* data = nullptr;
    pel::ole::CreateTextDataObject("http://display.example.jp/", true, &data);
    IDropSource* source = nullptr;
    pel::ole::CreateDropSource(&source);
    // Doesn't return until the drag is over, so the whole drag runs inside the dispatch of this
    // one message. Both objects are therefore kept until after it.
    g_displayResult = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &g_displayEffect);
    source->Release();
    data->Release();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Takes in the display's events, handles the messages they caused and sleeps, in steps of 10 ms:
// 300 gives 30 rounds. Just the sleeps are counted, so a drag that runs inside a dispatch makes
// the call last longer.
void PumpDisplay(int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    pel::user::DisplaySync();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(10);
  }
}

TEST(DragDisplay, ThePointerOfTheDisplayDragsFromOneWindowToAnother) {
  if (!pel::user::DisplayConnected()) FAIL() << "no X display: the display tests run under xvfb-run";
  if (std::system("command -v xdotool >/dev/null") != 0) FAIL() << "xdotool is not installed";
  WNDCLASSA wc{};
  wc.lpfnWndProc = SourceProc;
  wc.lpszClassName = "DragDisplaySource";
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  RegisterClassA(&wc);
  HWND from = CreateWindowExA(0, "DragDisplaySource", "", WS_POPUP | WS_VISIBLE, 50, 50, 120, 120, nullptr, nullptr,
                              nullptr, nullptr);
  HWND to = Window(300, 50);
  auto* target = new Target("T", DROPEFFECT_COPY);
  ASSERT_EQ(RegisterDragDrop(to, target), S_OK);
  // Gives the display time to show both windows before the pointer is moved over them.
  PumpDisplay(300);
  ASSERT_NE(pel::user::DisplayWindowOf(from), 0u);
  g_log.clear();
  // Doubles as the sign that the drag is still to end: a finished drag reports a drop or a cancel,
  // and neither is S_OK.
  g_displayResult = S_OK;
  // The call blocks until the gesture is complete, and no messages are handled meanwhile, so the
  // events wait for the pumping below. The press at 100,100 and the first move lie in the source
  // window (50 to 170), the rest in the target's, which starts at 300,50.
  ASSERT_EQ(std::system("xdotool mousemove 100 100 mousedown 1 sleep 0.1 mousemove 150 110 sleep 0.1 "
                        "mousemove 340 90 sleep 0.1 mousemove 350 100 sleep 0.1 mouseup 1 >/dev/null 2>&1"),
            0);
  // Stops as soon as the window procedure has stored a result, or after about five seconds of
  // waiting, so a lost event fails the test instead of hanging it.
  for (int waited = 0; waited < 5000 && g_displayResult == S_OK; waited += 50) PumpDisplay(50);
  EXPECT_EQ(g_displayResult, DRAGDROP_S_DROP);
  EXPECT_EQ(g_displayEffect, static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_FALSE(g_log.empty());
  // Compares the beginning alone: the exact point at which the pointer is first seen over the
  // target is left open, while the drop point below is fixed.
  EXPECT_EQ(g_log.front().rfind("T enter L ", 0), 0u) << g_log.front();
  EXPECT_EQ(g_log.back(), "T drop - 350,100 http://display.example.jp/");
  RevokeDragDrop(to);
  target->Release();
  DestroyWindow(from);
  DestroyWindow(to);
}

}  // namespace
