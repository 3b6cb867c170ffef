// The property pages in their frame: each page loaded from the settings of the last live control
// and applied to every live control, driven by messages as a user's clicks would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "mfc/afxwnd.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmsettings.h"
#include "quiethost.h"
#include "user/colordlg.h"
#include "user/resources.h"

namespace {

// A step run from inside whatever modal loop is running (a message box) by a posted message.
std::function<void()> g_step;
LRESULT CALLBACK StepProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP && g_step) {
    // The step is moved out and the global cleared before the call, because a step may itself run
    // messages. A second WM_APP arriving meanwhile finds no step and goes to DefWindowProcA, so
    // each step runs once.
    auto step = std::move(g_step);
    g_step = nullptr;
    step();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The visible window of this thread that holds control `id` (0xFFFF: a message box's text).
HWND ShownWindowWith(int id) {
  struct Find {
    int id;
    HWND found = nullptr;
  } f{id};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        // The enumeration goes on after a hit, so the last matching window wins. With no match the
        // result stays null.
        if (IsWindowVisible(h) && GetDlgItem(h, f->id)) f->found = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

std::string Text(HWND h) {
  char buf[256] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

COLORREF SwatchPixel(HWND page, int id) {
  HWND swatch = GetDlgItem(page, id);
  const std::string png = testing::TempDir() + "pagepane-swatch.png";
  pel::gdi::SaveWindowPng(swatch, png);
  remove(png.c_str());
  HDC dc = GetWindowDC(swatch);
  // The coordinates count from the window's outer corner, as GetWindowDC covers the frame too. A
  // COLORREF holds blue in its high byte: 0xFF0000 is blue and 0x0000FF is red.
  const COLORREF c = GetPixel(dc, 6, 5);
  ReleaseDC(swatch, dc);
  return c;
}

// The click is sent, not posted, so the page has handled it by the time this returns and its state
// can be checked on the next line.
void Click(HWND page, int id) { SendDlgItemMessageA(page, id, BM_CLICK, 0, 0); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

// The host is declared before the controls that point to it, so it is destroyed after them.
// TearDown runs before either goes, which means the frame closes while the controls still live.
struct Pages : ::testing::Test {
  QuietControlHost host;
  std::unique_ptr<CRURUrizareCtrl> a, b;
  HWND frame = nullptr, stepper = nullptr;

  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = StepProc;
    wc.lpszClassName = "PagesStepper";
    // From the second test on the class already exists and this call fails. The result is ignored
    // because the window can be made from the existing class.
    RegisterClassA(&wc);
    stepper = CreateWindowExA(0, "PagesStepper", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (frame && IsWindow(frame)) DestroyWindow(frame);
    DestroyWindow(stepper);
    // A step left over would hold references to locals of a test that has ended.
    g_step = nullptr;
  }
  // Settings a test depends on are written before this call, so that both controls start from
  // them. A failed ASSERT here leaves only this helper, not the calling test.
  void MakeControls() {
    a = std::make_unique<CRURUrizareCtrl>(&host);
    b = std::make_unique<CRURUrizareCtrl>(&host);
    ASSERT_TRUE(a->Create(nullptr, {0, 0, 320, 240}));
    ASSERT_TRUE(b->Create(nullptr, {0, 0, 320, 240}));
  }
  // The frame showing page `index` (0 general, 1 font, 2 colour, 3 extension).
  HWND Open(int index) {
    frame = HtmCreatePropertyFrame(nullptr);
    if (!frame) return nullptr;
    // The page is selected before its handle is asked for, since PSM_GETCURRENTPAGEHWND answers
    // for the current page.
    SendMessageA(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    HWND page = reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP")) {
      // The index also picks the file name, so it must stay within 0 to 3.
      const char* names[] = {"general", "font", "colour", "extension"};
      pel::gdi::SaveWindowPng(frame, std::string(dir) + "/page-" + names[index] + ".png");
    }
    return page;
  }
  // PSM_APPLY leaves the frame open and gives zero when a page refuses, so a test can apply
  // several times.
  bool Apply() { return SendMessageA(frame, PSM_APPLY, 0, 0) != 0; }
};

TEST_F(Pages, GeneralPageLoadsTheImageSettingsAndAppliesThemToEveryControl) {
  HtmWriteSettingInt("Image", "Delay", 1);
  HtmWriteSettingInt("Image", "Aync", 0);
  MakeControls();
  HWND page = Open(0);
  ASSERT_TRUE(page);
  // Delay 1 shows as 215 checked. Control 254, which carries Aync, is disabled under that choice
  // and comes alive once 214 is clicked.
  EXPECT_TRUE(Checked(page, 215));
  EXPECT_FALSE(Checked(page, 214));
  EXPECT_FALSE(Checked(page, 254));
  EXPECT_FALSE(Enabled(page, 254));
  EXPECT_EQ(Text(GetDlgItem(frame, 9)), "ﾍﾙﾌﾟ");
  EXPECT_EQ(Text(GetDlgItem(frame, 2)), "ｷｬﾝｾﾙ");
  // The radio button changes the module at once, before any apply.
  EXPECT_EQ(HtmModule().delay, 1);
  Click(page, 214);
  EXPECT_EQ(HtmModule().delay, 0);
  EXPECT_TRUE(Enabled(page, 254));
  Click(page, 254);
  ASSERT_TRUE(Apply());
  for (CRURUrizareCtrl* c : {a.get(), b.get()}) {
    // Starts at -1 so that a call which writes nothing can't pass for a stored 0 or 1.
    LONG aync = -1;
    EXPECT_EQ(c->GetImageSettings(&aync), 0);
    EXPECT_EQ(aync, 1);
  }
  // The default 9 is a value the page doesn't store here, so a missing entry would show.
  EXPECT_EQ(HtmReadSettingInt("Image", "Delay", 9), 0u);
  EXPECT_EQ(HtmReadSettingInt("Image", "Aync", 9), 1u);
  // Help opens the pages' help file at the page's context.
  pel::user::ClearWinHelpCalls();
  SendDlgItemMessageA(frame, 9, BM_CLICK, 0, 0);
  auto calls = pel::user::WinHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "pagepane.hlp");
  EXPECT_EQ(calls[0].data, 1260u);
}

TEST_F(Pages, ColourPageShowsSwitchesAndSwatchesAndTheColourDialogsChoiceReachesBothControls) {
  HtmWriteSettingInt("COLOR", "B_Back", 1);
  HtmWriteSettingInt("COLOR", "Back", 0x404040);
  MakeControls();  // B2_TableTop is on by default
  HWND page = Open(2);
  ASSERT_TRUE(page);
  EXPECT_TRUE(Checked(page, 263));
  EXPECT_TRUE(Enabled(page, 222));
  EXPECT_TRUE(Checked(page, 237));
  // While 237 is on the surface follows the background, so its own switch 264 and colour button
  // 225 are both disabled. Turning 237 off frees 264, and turning 264 on then frees 225.
  EXPECT_FALSE(Enabled(page, 264));
  EXPECT_FALSE(Enabled(page, 225));
  EXPECT_FALSE(Enabled(page, 205));
  EXPECT_EQ(SwatchPixel(page, 228), 0x404040u);  // the user background
  EXPECT_EQ(SwatchPixel(page, 229), 0x404040u);  // the surface takes the background
  EXPECT_EQ(SwatchPixel(page, 232), 0xFF0000u);  // links: built-in blue while off
  EXPECT_EQ(SwatchPixel(page, 230), 0xDDDDDDu);
  // The surface's own colour once it no longer follows the background: white until chosen.
  Click(page, 237);
  EXPECT_TRUE(Enabled(page, 264));
  EXPECT_FALSE(Enabled(page, 225));
  EXPECT_EQ(SwatchPixel(page, 229), 0xFFFFFFu);
  Click(page, 264);
  EXPECT_TRUE(Enabled(page, 225));
  EXPECT_EQ(SwatchPixel(page, 229), 0x808080u);
  // The link colour: its switch, then the colour dialog.
  Click(page, 267);
  EXPECT_TRUE(Enabled(page, 205));
  EXPECT_EQ(SwatchPixel(page, 232), 0x0000FFu);  // the stored default, red
  std::string shown;
  // The script is set before the click because the dialog is modal: the click on 205 returns only
  // after the script has pressed OK.
  pel::ctl::SetColorDialogScript([&](HWND dlg) {
    char r[8] = {};
    // Red is read before it is overwritten, which shows that the dialog opened with the current
    // colour: 0x0000FF gives "255".
    GetDlgItemTextA(dlg, COLOR_RED, r, sizeof r);
    shown = r;
    if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP")) pel::gdi::SaveWindowPng(dlg, std::string(dir) + "/page-colour-dialog.png");
    SetDlgItemTextA(dlg, COLOR_RED, "0");
    // 170 is 0xAA, so the choice 0, 170, 0 becomes the COLORREF 0x00AA00 checked below.
    SetDlgItemTextA(dlg, COLOR_GREEN, "170");
    SetDlgItemTextA(dlg, COLOR_BLUE, "0");
    SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
  });
  Click(page, 205);
  EXPECT_EQ(shown, "255");
  EXPECT_EQ(SwatchPixel(page, 232), 0x00AA00u);
  if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP")) pel::gdi::SaveWindowPng(frame, std::string(dir) + "/page-colour-after.png");
  Click(page, 270);
  ASSERT_TRUE(Apply());
  for (CRURUrizareCtrl* c : {a.get(), b.get()}) {
    HtmColorSettings s;
    c->GetColorSettings(&s);
    EXPECT_EQ(s.anchor1, 0x00AA00u);
    EXPECT_EQ(s.bAncer1, 1u);
    EXPECT_EQ(s.b2TableTop, 0u);
    EXPECT_EQ(s.bTableTop, 1u);
    EXPECT_EQ(s.nonDocColor, 1u);
    EXPECT_EQ(s.back, 0x404040u);
  }
  EXPECT_EQ(HtmReadSettingInt("COLOR", "Anchor1", 0), 0x00AA00u);
  EXPECT_EQ(HtmReadSettingInt("COLOR", "B_Ancer1", 0), 1u);
  EXPECT_EQ(HtmReadSettingInt("COLOR", "NonDocColor", 0), 1u);
  // A cancelled colour dialog changes nothing.
  pel::ctl::SetColorDialogScript([](HWND dlg) { SendDlgItemMessageA(dlg, IDCANCEL, BM_CLICK, 0, 0); });
  Click(page, 205);
  EXPECT_EQ(SwatchPixel(page, 232), 0x00AA00u);
}

TEST_F(Pages, FontPageShowsTheFacesAndRefusesSizesOutOfRange) {
  // Sizes are stored in tenths of a point: 125 is shown as "12.5".
  HtmWriteSettingInt("FONT", "Point", 125);
  MakeControls();
  HWND page = Open(1);
  ASSERT_TRUE(page);
  EXPECT_EQ(Text(GetDlgItem(page, 219)), "12.5");
  EXPECT_EQ(SendDlgItemMessageA(page, 219, CB_GETCOUNT, 0, 0), 17);
  char item[64] = {};
  SendDlgItemMessageA(page, 210, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "和文フォント");
  // The control's faces are the ones shown.
  const struct {
    int list;
    const char* face;
  } faces[] = {{209, "ＭＳ Ｐゴシック"}, {210, "Times New Roman"}, {217, "ＭＳ ゴシック"}};
  for (const auto& f : faces) {
    const LRESULT i = SendDlgItemMessageA(page, f.list, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, which must not go on as an index.
    ASSERT_GE(i, 0) << f.face;
    SendDlgItemMessageA(page, f.list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, f.face);
  }
  // The size boxes take four characters.
  HWND edit = GetWindow(GetDlgItem(page, 219), GW_CHILD);
  ASSERT_TRUE(edit);
  SetWindowTextA(edit, "");
  // The characters are sent as typed keys because an edit's length limit holds for typing, while
  // SetWindowTextA gets past it.
  for (char ch : std::string("12345")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(ch), 0);
  EXPECT_EQ(Text(GetDlgItem(page, 219)), "1234");

  // The base size goes to box 219 and the step to 220. 4.9 and 101 lie just outside the range and
  // 100 is still accepted. "12" with "a" shows that a bad step alone refuses the whole apply.
  const struct {
    const char* base;
    const char* step;
    const char* message;  // null: applied
  } cases[] = {
      {"4.9", "", "指定できるフォントサイズの範囲は５ｐ～１００ｐです"},
      {"101", "", "指定できるフォントサイズの範囲は５ｐ～１００ｐです"},
      {"1x", "", "サイズは数字で指定してください"},
      {"12", "a", "サイズは数字で指定してください"},
      {"100", "", nullptr},
      {"12.5", "3", nullptr},
  };
  // The last accepted size in tenths, carried from case to case. The four refusals must leave 125
  // in place; then "100" makes it 1000 and "12.5" brings back 125.
  LONG applied = 125;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    SetDlgItemTextA(page, 219, c.base);
    SetDlgItemTextA(page, 220, c.step);
    // Stays "none" when no message box appears.
    std::string message = "none";
    g_step = [&] {
      if (HWND box = ShownWindowWith(0xFFFF)) {
        char text[256] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        message = text;
        SendDlgItemMessageA(box, IDOK, BM_CLICK, 0, 0);
      }
    };
    // Posted before the apply, since a refusal blocks inside the message box. The box's own loop
    // delivers the message, and the step reads the text and presses OK.
    PostMessageA(stepper, WM_APP, 0, 0);
    const bool ok = Apply();
    // Without a box the step is still queued. Draining it here runs it while the locals it refers
    // to are alive, and keeps it from reaching the next case.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_EQ(ok, c.message == nullptr);
    EXPECT_EQ(message, c.message ? c.message : "none");
    if (!c.message) applied = HtmParseSizeText(c.base);
    for (CRURUrizareCtrl* ctl : {a.get(), b.get()}) {
      LONG size = 0;
      ctl->GetFontSettings(&size, nullptr, nullptr, nullptr);
      EXPECT_EQ(size, applied);
    }
    EXPECT_EQ(HtmReadSettingInt("FONT", "Point", 0), static_cast<DWORD>(applied));
  }
  // "和文フォント" in the Western list gives the Japanese face for both.
  SendDlgItemMessageA(page, 210, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no notification to the page, so the new choice is seen only if applying
  // reads the list itself. The sizes left by the last case are valid and don't stop it.
  ASSERT_TRUE(Apply());
  std::string wabun, oubun;
  b->GetFontSettings(nullptr, &wabun, &oubun, nullptr);
  EXPECT_EQ(oubun, wabun);
}

TEST_F(Pages, ExtensionPageStoresJavaAsOffAndTheFramesReachOnlyWithScripts) {
  HtmWriteSettingInt("Image", "JavaScript", 0);
  HtmWriteSettingInt("Image", "InterFrameExchange", 1);
  MakeControls();
  HWND page = Open(3);
  ASSERT_TRUE(page);
  EXPECT_TRUE(Checked(page, 289));
  EXPECT_FALSE(Checked(page, 290));
  // The stored choice is shown even while scripts are off and the three controls are disabled.
  EXPECT_TRUE(Checked(page, 308));
  for (int id : {307, 308, 309}) EXPECT_FALSE(Enabled(page, id)) << id;
  Click(page, 290);
  for (int id : {307, 308, 309}) EXPECT_TRUE(Enabled(page, id)) << id;
  Click(page, 288);
  Click(page, 289);
  ASSERT_TRUE(Apply());
  EXPECT_EQ(HtmReadSettingInt("Image", "Java", 9), 0u);
  EXPECT_EQ(HtmReadSettingInt("Image", "Plugin", 9), 0u);
  EXPECT_EQ(HtmReadSettingInt("Image", "JavaScript", 9), 1u);
  EXPECT_EQ(HtmReadSettingInt("Image", "InterFrameExchange", 9), 1u);
  EXPECT_EQ(HtmModule().java, 0);
  EXPECT_EQ(HtmModule().plugin, 0);
  // The stored InterFrameExchange is 1, and with that value neither control lets frames exchange,
  // even though scripts are now on.
  EXPECT_FALSE(a->Settings().framesMayExchange);
  EXPECT_FALSE(b->Settings().framesMayExchange);

  // Keys with Alt: the page's own mnemonics pass on, any other is swallowed.
  CWnd* wnd = CWnd::FromHandlePermanent(page);
  ASSERT_TRUE(wnd);
  const struct {
    UINT key;
    BOOL swallowed;
  } keys[] = {{'P', FALSE}, {'c', FALSE}, {'L', FALSE}, {'J', TRUE}, {'Q', TRUE}, {'1', TRUE}};
  for (const auto& k : keys) {
    MSG m{};
    m.hwnd = GetDlgItem(page, 289);
    m.message = WM_SYSCHAR;
    m.wParam = k.key;
    // TRUE means the key is used up and goes no further. The lower-case 'c' passes as well, so the
    // match doesn't depend on capitals.
    EXPECT_EQ(wnd->PreTranslateMessage(&m), k.swallowed) << char(k.key);
  }
  MSG plain{};
  plain.hwnd = GetDlgItem(page, 289);
  plain.message = WM_CHAR;
  plain.wParam = 'Q';
  // The same 'Q' that was swallowed with Alt passes as a plain character: the filter looks at
  // WM_SYSCHAR.
  EXPECT_FALSE(wnd->PreTranslateMessage(&plain));
}

TEST_F(Pages, WithoutALiveControlThePagesStayEmptyAndApplyNothing) {
  ASSERT_EQ(HtmGetLastControl(), nullptr);
  // The default 7 is no switch value, so a write by the page would show even if the entry didn't
  // exist before.
  const DWORD before = HtmReadSettingInt("COLOR", "B_Ancer1", 7);
  HWND page = Open(2);
  ASSERT_TRUE(page);
  // B2_TableTop is on by default, yet 237 is clear, because there was no control to load from.
  EXPECT_FALSE(Checked(page, 237));
  Click(page, 267);
  ASSERT_TRUE(Apply());
  EXPECT_EQ(HtmReadSettingInt("COLOR", "B_Ancer1", 7), before);
  SendMessageA(frame, PSM_SETCURSEL, 0, 0);
  // The handle is asked for again because the frame now shows another page.
  page = reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_FALSE(Checked(page, 214));
  EXPECT_FALSE(Checked(page, 215));
}

}  // namespace

namespace {

TEST_F(Pages, TheModalFrameShowsThePagesInTheControlsOrderAndLeavesTheResourceModuleAsItWas) {
  MakeControls();
  const HINSTANCE before = AfxGetResourceHandle();
  std::vector<std::string> tabs;
  // The frame is modal, so the tabs are read from a step that its own loop runs. The sheet is
  // found by its Apply button, and pressing Cancel at the end is what lets HtmShowPropertyFrame
  // return.
  g_step = [&] {
    HWND sheet = ShownWindowWith(ID_APPLY_NOW);
    if (!sheet) return;
    HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    const int n = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64] = {};
      TCITEMA item{};
      // TCM_GETITEMA fills only what the mask names, and copies the text into the buffer supplied
      // here, up to its given size.
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      tabs.push_back(text);
    }
    SendDlgItemMessageA(sheet, IDCANCEL, BM_CLICK, 0, 0);
  };
  PostMessageA(stepper, WM_APP, 0, 0);
  EXPECT_EQ(HtmShowPropertyFrame(stepper), IDCANCEL);
  EXPECT_EQ(tabs, (std::vector<std::string>{"画像", "ﾌｫﾝﾄ", "色", "拡張機能"}));
  EXPECT_EQ(AfxGetResourceHandle(), before);
}

}  // namespace
