// The module's small services: the colour depth of devices, the image memory cache dialog as a
// user drives it (range checks, the clear button, cancel, the view's keys), the about box, the
// date command and clicks of embedded controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "com/dispatch.h"
#include "gdi/gdi.h"
#include "mfc/afxwnd.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmservices.h"
#include "quiethost.h"
#include "user/dialogs.h"

namespace {

// Checks a table of colour depths first, then dialogs, a date command and control clicks. The
// dialog tests call functions that block in a modal loop, so the user's part is queued in g_steps
// beforehand and run from WM_APP messages posted to a window that is not shown. Each step finds
// its dialog by the control ids it holds, reads or fills fields and clicks a button, and the
// closing click lets the blocked call return. The first message has to be posted before the
// blocking call. The image cache and its limits are shared by the whole process, so the fixture
// sets them before and after each test.
TEST(ColorDepth, FromTheDevicesCapabilities) {
  const struct {
    const char* what;
    int rasterCaps, sizePalette, bitsPixel, planes, numColors, depth;
  } cases[] = {
      {"16 bits, no palette", 0, 0, 16, 1, -1, 24},
      {"4 bits", 0, 0, 4, 1, 16, 4},
      {"two-colour printer", 0, 0, 1, 1, 2, 1},
      {"8-bit palette display", 0x100, 256, 8, 1, 20, 8},
      {"palette of 16", 0x100, 16, 8, 1, 256, 4},
      {"four planes of 1 bit", 0, 0, 1, 4, 16, 4},
      {"NUMCOLORS above the bits", 0, 0, 1, 1, 300, 24},
      {"32 bits", 0, 0, 32, 1, -1, 24},
  };
  // With the 0x100 bit the palette size decides: 16 entries give 4 although bitsPixel is 8 and
  // numColors is 256. Without it the colour count does: 2 gives 1 and 16 gives 4, while -1 and 300
  // both give 24.
  for (const auto& c : cases)
    EXPECT_EQ(HtmColorDepthOf(c.rasterCaps, c.sizePalette, c.bitsPixel, c.planes, c.numColors), c.depth) << c.what;
  HDC screen = GetDC(nullptr);
  LONG field = 0;
  // The answer and the stored depth are separate results: false comes back, yet field holds 24.
  EXPECT_FALSE(SetPrinterColorDepth(&field, screen)) << "the layer's surfaces are true colour";
  EXPECT_EQ(field, 24);
  ReleaseDC(nullptr, screen);
}

// Steps run one by one from posted messages, inside whatever modal loop is running; the next
// message is posted before a step runs, so that a step may open a modal window itself. A step
// that answers false (its window is not up yet) runs again.
std::deque<std::function<bool()>> g_steps;
// Failures are counted over a whole run, not per step, so each run starts by resetting this. The
// 1000th failure drops its step instead of queueing it again, which bounds the wait for a window
// that does not appear.
int g_retries = 0;
LRESULT CALLBACK StepProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP && !g_steps.empty()) {
    // The step leaves the queue before it runs, because a modal loop opened inside it can enter
    // this procedure again and must find the next step at the front.
    auto step = std::move(g_steps.front());
    g_steps.pop_front();
    PostMessageA(hwnd, WM_APP, 0, 0);
    // A failed step returns to the front, so later steps cannot overtake it.
    if (!step() && ++g_retries < 1000) g_steps.push_front(std::move(step));
    return 0;
  }
  // The message posted ahead of the last step finds an empty queue and ends here, which stops the
  // chain.
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The visible window of this thread holding control `id` and not control `without`.
HWND ShownWindowWith(int id, int without = 0) {
  struct Find {
    int id, without;
    HWND found = nullptr;
  } f{id, without};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        // Enumeration goes on after a match, so with several matches the last one wins. A
        // `without` of 0 excludes nothing.
        if (IsWindowVisible(h) && GetDlgItem(h, f->id) && !(f->without && GetDlgItem(h, f->without))) f->found = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

std::string ItemText(HWND dlg, int id) {
  // The zeroed buffer gives an empty string when nothing is written; longer texts are cut at 255
  // bytes.
  char buf[256] = {};
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  return buf;
}

struct CacheDialog : ::testing::Test {
  HWND stepper = nullptr;
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = StepProc;
    wc.lpszClassName = "CacheDialogStepper";
    // The class outlives each test, so later registrations find it already there; the result is
    // not checked.
    RegisterClassA(&wc);
    stepper = CreateWindowExA(0, "CacheDialogStepper", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CHtmImageCache::Get().Clear();
    // One mebibyte and 50 images: the dialog is expected to show these as 1024 and 50.
    CHtmImageCache::Get().SetLimits(1024 * 1024, 50);
    HtmSetBitmapLimit(50);
  }
  void TearDown() override {
    // Leftover steps hold references to locals of the finished test, so they go before anything
    // else can run them.
    g_steps.clear();
    DestroyWindow(stepper);
    CHtmImageCache::Get().Clear();
    CHtmImageCache::Get().SetLimits(8 * 1024 * 1024, 200);
    HtmSetBitmapLimit(50);
  }
  // Posts the first message, then blocks in the dialog, whose loop delivers it. The result is the
  // id of the button that closed the dialog.
  INT_PTR Run(std::deque<std::function<bool()>> steps) {
    g_steps = std::move(steps);
    g_retries = 0;
    PostMessageA(stepper, WM_APP, 0, 0);
    return HtmShowImageCacheDialog(nullptr);
  }
  // The message box shown now (the dialog's labels have the same id): its text, and it is closed.
  static bool TakeMessage(std::string* text) {
    // Control 276, the clear button, exists only in the cache dialog, so excluding it leaves the
    // message box.
    HWND box = ShownWindowWith(0xFFFF, 276);
    if (!box) return false;
    *text = ItemText(box, 0xFFFF);
    SendDlgItemMessageA(box, IDOK, BM_CLICK, 0, 0);
    return true;
  }
};

TEST_F(CacheDialog, ShowsTheLimitsRefusesOutOfRangeAndStoresWhatOkTakes) {
  std::string shown[3], rangeMessage = "none", caption;
  bool stillOpen = false;
  const INT_PTR result = Run({
      [&] {
        HWND dlg = ShownWindowWith(276);
        if (!dlg) return false;
        caption = [&] {
          char t[128] = {};
          GetWindowTextA(dlg, t, sizeof t);
          return std::string(t);
        }();
        if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP"))
          pel::gdi::SaveWindowPng(dlg, std::string(dir) + "/dialog-image-cache-237.png");
        shown[0] = ItemText(dlg, 273), shown[1] = ItemText(dlg, 274), shown[2] = ItemText(dlg, 285);
        // One above the highest accepted value. The OK click opens the range message inside this
        // step, and the next step closes it.
        SetDlgItemTextA(dlg, 273, "2049");
        SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
        return true;
      },
      [&] { return TakeMessage(&rangeMessage); },
      [&] {
        HWND dlg = ShownWindowWith(276);
        // Looked up after the message is gone: a refused OK must leave the dialog open.
        stillOpen = dlg != nullptr;
        if (!dlg) return false;
        // The upper bound itself, a count of 0 and a bitmap limit of 1000 are all accepted.
        SetDlgItemTextA(dlg, 273, "2048");
        SetDlgItemTextA(dlg, 274, "0");
        SetDlgItemTextA(dlg, 285, "1000");
        SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
        return true;
      },
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(caption, "画像メモリキャッシュ設定");
  EXPECT_EQ(shown[0], "1024");
  EXPECT_EQ(shown[1], "50");
  EXPECT_EQ(shown[2], "50");
  EXPECT_NE(rangeMessage, "none");
  EXPECT_NE(rangeMessage.find("2048"), std::string::npos) << rangeMessage;
  EXPECT_TRUE(stillOpen);
  size_t memory = 0, count = 0;
  CHtmImageCache::Get().GetLimits(&memory, &count);
  // The field counts kilobytes and the cache bytes: 2048 becomes 2097152.
  EXPECT_EQ(memory, 2048u * 1024);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(HtmBitmapLimit(), 1000);
}

TEST_F(CacheDialog, TheClearButtonEmptiesTheCacheAndTheDialogStaysWithItsFields) {
  bool created = false;
  CHtmImageCache& cache = CHtmImageCache::Get();
  ASSERT_TRUE(cache.GetImage(nullptr, "http://127.0.0.1/a.gif", false, false, &created));
  ASSERT_TRUE(cache.GetImage(nullptr, "http://127.0.0.1/b.gif", false, false, &created));
  ASSERT_EQ(cache.Count(), 2u);
  std::string message, typed;
  // Starts at a value the cache cannot have here, so a step that never ran does not pass as an
  // empty cache.
  size_t countAfterClear = 99;
  const INT_PTR result = Run({
      [&] {
        HWND dlg = ShownWindowWith(276);
        if (!dlg) return false;
        // Typed but not stored: it must survive the clearing and then be discarded by Cancel.
        SetDlgItemTextA(dlg, 274, "7");
        SendDlgItemMessageA(dlg, 276, BM_CLICK, 0, 0);
        return true;
      },
      [&] {
        // Read while the message is still up, which shows that the cache is emptied before the
        // user is told.
        countAfterClear = cache.Count();
        return TakeMessage(&message);
      },
      [&] {
        HWND dlg = ShownWindowWith(276);
        if (!dlg) return false;
        typed = ItemText(dlg, 274);
        // Cancel: the limits keep what the dialog opened with.
        SendDlgItemMessageA(dlg, IDCANCEL, BM_CLICK, 0, 0);
        return true;
      },
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(countAfterClear, 0u);
  EXPECT_EQ(message, "画像メモリキャッシュを全てクリアしました");
  EXPECT_EQ(typed, "7");
  size_t memory = 0, count = 0;
  cache.GetLimits(&memory, &count);
  EXPECT_EQ(memory, 1024u * 1024);
  EXPECT_EQ(count, 50u);
}

// The view's Ctrl+Shift+Alt+G opens the dialog; G without all three does not.
TEST_F(CacheDialog, CtrlShiftAltGInTheViewOpensIt) {
  QuietControlHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 320, 240}));
  HWND view = control.GetTopFrame()->GetViewHwnd();
  ASSERT_TRUE(view);
  int opened = 0;
  g_steps = {[&] {
    HWND dlg = ShownWindowWith(276);
    if (!dlg) return false;
    ++opened;
    SendDlgItemMessageA(dlg, IDCANCEL, BM_CLICK, 0, 0);
    return true;
  }};
  g_retries = 0;
  pel::user::SetKeyDown(VK_CONTROL, true);
  pel::user::SetKeyDown(VK_SHIFT, true);
  // No message has been posted yet, so the queued step stays untouched during this first try.
  SendMessageA(view, WM_KEYDOWN, 'G', 1);
  EXPECT_EQ(opened, 0) << "Alt is not held";
  pel::user::SetKeyDown(VK_MENU, true);
  // The next SendMessageA does not return until the dialog closes, so the step that cancels it has
  // to be on its way already.
  PostMessageA(stepper, WM_APP, 0, 0);
  SendMessageA(view, WM_KEYDOWN, 'G', 1);
  // Key states outlive the test, so they are released before the check.
  for (int key : {VK_CONTROL, VK_SHIFT, VK_MENU}) pel::user::SetKeyDown(key, false);
  EXPECT_EQ(opened, 1);
}

// The about box is a dialog of its own, over the control.
TEST_F(CacheDialog, TheAboutBoxIsDialogOne) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  auto* control = new CHtmControlAuto;
  ASSERT_TRUE(control->Create(nullptr, {0, 0, 200, 100}));
  std::string caption, text;
  g_steps = {[&] {
    // The cache dialog has an OK button too; excluding 276 makes sure that it is not taken for the
    // about box.
    HWND dlg = ShownWindowWith(IDOK, 276);
    if (!dlg) return false;
    char t[64] = {};
    GetWindowTextA(dlg, t, sizeof t);
    caption = t;
    text = ItemText(dlg, 0xFFFF);
    if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP"))
      pel::gdi::SaveWindowPng(dlg, std::string(dir) + "/dialog-about-1.png");
    SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
    return true;
  }};
  g_retries = 0;
  PostMessageA(stepper, WM_APP, 0, 0);
  // Blocks until the queued step clicks OK, so the captured texts are complete when it returns.
  ASSERT_EQ(pel::com::InvokeByDispid(control, -552, DISPATCH_METHOD, nullptr, 0, nullptr), S_OK);
  EXPECT_EQ(caption, "About RURUrizare Control");
  EXPECT_EQ(text, "HTML Browser Control");
  control->Release();
  CoUninitialize();
}

// The host's date command answers the main document's date, -1 before a control has a frame.
TEST(DocumentDate, CommandGivesTheMainDocumentsDate) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  auto* control = new CHtmControlAuto;
  EXPECT_EQ(control->ExecBrowserCmd(4002, 0, 0), -1);
  ASSERT_TRUE(control->Create(nullptr, {0, 0, 200, 100}));
  CHtmFrameWnd* top = control->Control().GetTopFrame();
  ASSERT_TRUE(top);
  // A frame alone is not enough: a document whose date has not been set still answers -1.
  EXPECT_EQ(control->ExecBrowserCmd(4002, 0, 0), -1);
  top->m_document.m_nFirstDate = 912345678;
  EXPECT_EQ(control->ExecBrowserCmd(4002, 0, 0), 912345678);
  control->Release();
  CoUninitialize();
}

// A node that counts the clicks it is given.
class ClickCounter : public CHtmElement {
 public:
  ClickCounter() : CHtmElement(HTM_KIND_TEXT) {}
  // Returns the running count, so a first click answers 1 and the caller's result shows whether
  // the node's answer was passed on.
  int ClickAt(CHtmNode*, POINT p) override {
    last = p;
    return ++clicks;
  }
  int clicks = 0;
  POINT last{};
};

TEST(ControlMouseDown, OnlyTheLeftButtonReachesTheEnteredNode) {
  CHtmDocument document(nullptr);
  auto* node = new ClickCounter;
  document.AppendNode(node);
  document.SetIdEntry("7", node);
  // The address of a plain int stands in the id table like a node, to check that an entry is
  // matched against the page's nodes before it is clicked.
  int notANode = 0;
  document.SetIdEntry("8", &notANode);
  EXPECT_EQ(document.OnControlMouseDown("7", 2, 0, 3, 4), 0) << "a right click does nothing here";
  EXPECT_EQ(node->clicks, 0);
  EXPECT_EQ(document.OnControlMouseDown("7", 1, 0, 3, 4), 1);
  EXPECT_EQ(node->last.x, 3);
  EXPECT_EQ(node->last.y, 4);
  EXPECT_EQ(document.OnControlMouseDown("9", 1, 0, 3, 4), 0) << "no object under the id";
  EXPECT_EQ(document.OnControlMouseDown("8", 1, 0, 3, 4), 0) << "an entry that is no node of the page";
}

}  // namespace
