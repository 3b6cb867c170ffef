// The palette: its toolbar groups, the mode buttons with the host's veto, term jumps, and the
// summary ratio and unit, driven by clicks and notifications as a user's input sends them,
// over the real text viewer.
#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "com/dispatch.h"
#include "com/font.h"
#include "ctrl.h"
#include "module.h"
#include "palette.h"
#include "pel/testing.h"
#include "support.h"
#include "user/commctrl.h"
#include "user/controls.h"
#include "user/dialogs.h"

namespace docpeektest {
namespace {

using namespace docpeek;

// One event as the host received it. Arguments of other types are left out, so an index into ints
// counts only the recorded ones and is not the argument's position. Short integers passed by
// reference are recorded too, with the value they held at that moment.
struct Event {
  DISPID id;
  std::vector<int32_t> ints;  // the by-value integer and boolean arguments
};

// The toolbar and its child controls get the messages that a user's input would cause, and the
// events that come back are collected in events_. Events arrive inside the call that causes them,
// so a test can read the list right after a click. It usually clears the list first, since setting
// up a palette or a document may fire events as well.
class Palette : public Host {
 protected:
  void SetUp() override {
    for (const char* server : {"textviewer.so", "libdocmodel.so"})
      ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(server)}), 0);
    Host::SetUp();
    // Installed before the control is attached, so that no event of the attaching is missed.
    // Arguments come in declared order: a right press at (5, 6) is recorded as 2, 0, 5, 6.
    site_.SetEventHandler([this](DISPID id, std::span<VARIANT> args) {
      Event e{id, {}};
      for (VARIANT& a : args) {
        if (a.vt == VT_I4) e.ints.push_back(a.lVal);
        if (a.vt == VT_I2) e.ints.push_back(a.iVal);
        if (a.vt == (VT_BYREF | VT_I2)) e.ints.push_back(*a.piVal);
        if (a.vt == VT_BOOL) e.ints.push_back(a.boolVal ? 1 : 0);
        // This is the host's veto. The event hands over a pointer to its cancel flag, and only
        // events whose id is in cancel_ get TRUE written through it. Other flags are left as the
        // control set them.
        if (a.vt == (VT_BYREF | VT_BOOL) && cancel_.count(id)) *a.pboolVal = VARIANT_TRUE;
      }
      events_.push_back(e);
    });
    control_ = new CDOCPEEKCtrl(Module());
    ASSERT_EQ(S_OK, site_.Attach(static_cast<IDispatch*>(control_), host_, pos_));
    static_cast<IDispatch*>(control_)->Release();
    VARIANT off;
    off.vt = VT_BOOL;
    off.boolVal = VARIANT_FALSE;
    ASSERT_EQ(S_OK, Put(kPaletteEnabled, off));  // docked
  }
  CViewerPalette& P() { return control_->Palette(); }
  HWND Toolbar() { return P().Toolbar(); }
  // The toolbar's items: 0 for a separator, else the command.
  std::vector<int> Items() {
    std::vector<int> out;
    int n = int(SendMessageA(Toolbar(), TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      TBBUTTON b{};
      SendMessageA(Toolbar(), TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
      out.push_back(b.fsStyle & TBSTYLE_SEP ? 0 : b.idCommand);
    }
    return out;
  }
  // Presses and releases the left button in the middle of the command's button, so the toolbar
  // does its own hit testing and raises the command as for a user. A command that is not on the
  // bar has index -1 and fails here by number.
  void Click(int command) {
    int index = int(SendMessageA(Toolbar(), TB_COMMANDTOINDEX, WPARAM(command), 0));
    ASSERT_GE(index, 0) << command;
    RECT r{};
    SendMessageA(Toolbar(), TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(Toolbar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(Toolbar(), WM_LBUTTONUP, 0, at);
  }
  // Compared with "> 0" so that a negative answer counts as not checked.
  bool Checked(int command) { return SendMessageA(Toolbar(), TB_ISBUTTONCHECKED, WPARAM(command), 0) > 0; }
  // Sends the toolbar, as parent, the notification a child control would send. It is needed
  // because setting a combo box's selection with CB_SETCURSEL does not notify the parent as a
  // user's choice does.
  void Notify(HWND child, int id, int code) {
    SendMessageA(Toolbar(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(child));
  }
  // The seven-sentence set shown through the text viewer in `mode`.
  void ShowSet(int32_t mode) {
    ASSERT_EQ(S_OK, PutInt(kDisplayMode, mode));
    // Seven sentences, the query's term in three of them.
    *set_.Out() = new HostDocumentSet("一。晴れ二。三。晴れ四。五。晴れ六。七。\n", "晴れ");
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = set_.Get();
    pel::com::Variant result;
    ASSERT_EQ(S_OK, pel::com::InvokeByDispid(site_.Dispatch(), kShowFromDatabase, DISPATCH_METHOD, &arg, 1, &result));
    ASSERT_TRUE(result.boolVal);
    events_.clear();
  }
  std::string EditText() {
    char text[32] = {};
    GetWindowTextA(P().RatioEdit(), text, sizeof text);
    return text;
  }
  CDOCPEEKCtrl* control_ = nullptr;
  std::vector<Event> events_;
  std::set<DISPID> cancel_;
  pel::com::ComPtr<IDispatch> set_;
};

// Each value of kSelfControls rebuilds the bar at once. Groups that are switched off leave their
// separators standing, which is why the first list ends in three zeros and the second, with the
// mode buttons in place, in two.
TEST_F(Palette, SelfControlsChooseTheGroupsAndADockedBarTakesTheTopStrip) {
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x10));
  ASSERT_TRUE(P().Exists());
  EXPECT_EQ(Items(), (std::vector<int>{0, 103, 104, 0, 0, 0}));
  RECT view;
  GetWindowRect(control_->ViewWindow(), &view);
  RECT client;
  GetWindowRect(site_.ControlWindow(), &client);
  // The docked bar takes 32 pixels from the top of the control, and the view has to begin right
  // below it instead of lying under it.
  EXPECT_EQ(view.top - client.top, 32);
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x10 | 0x20000 | 0x4 | 0x2));
  EXPECT_EQ(Items(), (std::vector<int>{0, 103, 104, 0, 106, 107, 108, 0, 0}));
  // No groups means no palette at all: it is destroyed, and the host hears of it through an event
  // that comes last.
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0));
  EXPECT_FALSE(P().Exists());
  EXPECT_EQ(events_.back().id, kEventPaletteClosed);
}

// Every mode button asks the host first and reports the change only afterwards. With the veto
// there is one event and no change; without it there are two, and a click on the button already
// checked asks for mode 0.
TEST_F(Palette, ACancelledModeChangeLeavesTheButtonsAndACheckedButtonGoesBackToNormal) {
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x20000 | 0x4 | 0x2));
  events_.clear();
  cancel_ = {kEventChangeDisplayMode};
  Click(107);
  // A single event shows that the question was asked and the report of a change never followed.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, kEventChangeDisplayMode);
  // Command 107 asks for mode 1. The cancel flag travels in the same event but is passed by
  // reference, so it is not among the recorded integers.
  EXPECT_EQ(events_[0].ints, (std::vector<int32_t>{1}));
  // The toolbar might have pressed the button by itself during the click, so the look of the
  // buttons is checked apart from the mode property.
  EXPECT_FALSE(Checked(106) || Checked(107) || Checked(108));
  EXPECT_EQ(Int(kDisplayMode), 0);

  cancel_.clear();
  events_.clear();
  Click(108);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].id, kEventDisplayModeChanged);
  EXPECT_EQ(events_[1].ints[0], 2);
  EXPECT_TRUE(Checked(108));
  EXPECT_EQ(Int(kDisplayMode), 2);
  events_.clear();
  // The button is checked now, so the same click means the opposite: the question carries 0
  // instead of 2, and the button must come up again.
  Click(108);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].id, kEventChangeDisplayMode);
  EXPECT_EQ(events_[0].ints, (std::vector<int32_t>{0}));
  EXPECT_EQ(events_[1].id, kEventDisplayModeChanged);
  EXPECT_EQ(events_[1].ints[0], 0);
  EXPECT_FALSE(Checked(108));
  EXPECT_EQ(Int(kDisplayMode), 0);
}

// The term list has an entry for all terms ahead of the single ones. The test jumps with that
// entry chosen, then chooses the term itself, and last removes the palette to show that jumping
// depends on it.
TEST_F(Palette, WithAllTermsChosenTheNextHighlightJumpsOverEveryTerm) {
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x10 | 0x10000 | 0x20000));
  ASSERT_EQ(S_OK, PutInt(kExMode, 1));
  ASSERT_NO_FATAL_FAILURE(ShowSet(3));
  ASSERT_EQ(SendMessageA(P().TermList(), CB_GETCOUNT, 0, 0), 2) << "(すべて) and the term";
  EXPECT_EQ(SendMessageA(P().TermList(), CB_GETCURSEL, 0, 0), 0);
  pel::gdi::SaveWindowPng(host_, pel::testing::BinPath("../review-docpeek-terms.png"));
  Click(110);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_[0].id, kEventJumpToTerm);
  // With the entry for all terms chosen, the event carries -1 in place of a term's number.
  EXPECT_EQ(events_[0].ints[0], -1);
  // The term itself: a different choice asks the host first.
  events_.clear();
  // Selecting by message changes only what the list shows. The palette takes note of the choice
  // when the notification in the next line arrives.
  SendMessageA(P().TermList(), CB_SETCURSEL, 1, 0);
  Notify(P().TermList(), kTermListId, CBN_SELENDOK);
  ASSERT_GE(events_.size(), 2u);
  EXPECT_EQ(events_[0].id, kEventChangeTerm);
  // The 1 is the entry just chosen, and -1 is the value the jump above reported while all terms
  // were chosen. The jump event after it shows that accepting the choice moves to the term without
  // another click.
  EXPECT_EQ(events_[0].ints, (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(events_[1].id, kEventJumpToTerm);
  // Without a palette MoveToTerm answers FALSE and fires nothing.
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0));
  events_.clear();
  VARIANT args[2];
  args[0].vt = VT_DISPATCH;
  args[0].pdispVal = nullptr;
  args[1].vt = VT_I4;
  args[1].lVal = 1;
  pel::com::Variant moved;
  // The call itself has to succeed even with no palette and a null object; that nothing was moved
  // is told only by the FALSE result.
  ASSERT_EQ(S_OK, pel::com::InvokeByDispid(site_.Dispatch(), kMoveToTerm, DISPATCH_METHOD, args, 2, &moved));
  EXPECT_FALSE(moved.boolVal);
  for (const Event& e : events_) EXPECT_NE(e.id, kEventJumpToTerm);
}

// Follows one value through the edit, the property and the unit switch. The edit shows whole
// percents while the property holds a fraction, so 30 in the edit is 0.30 in the property.
TEST_F(Palette, TheRatioIsLimitedAndTheUnitSwitchKeepsTheSummarisedShare) {
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x20000 | 0x4));
  ASSERT_NO_FATAL_FAILURE(ShowSet(1));
  ASSERT_TRUE(IsWindowVisible(P().RatioEdit()));
  EXPECT_EQ(EditText(), "20");
  // The accepted range is 1 to 100: 150 is drawn back to 100 and 0 is raised to 1. The entry
  // within the range stands last because the property check after the loop expects 0.30.
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {{"150", "100"}, {"0", "1"}, {"30", "30"}};
  for (const Case& c : cases) {
    SetWindowTextA(P().RatioEdit(), c.typed);
    // Leaving the edit is what applies the typed text; setting the window text alone changes no
    // ratio.
    Notify(P().RatioEdit(), kRatioEditId, EN_KILLFOCUS);
    EXPECT_EQ(EditText(), c.shown) << c.typed;
  }
  EXPECT_NEAR(Double(kSummarizedSentenceRatio), 0.30, 1e-9);
  // Enter in the edit applies what was typed.
  SetWindowTextA(P().RatioEdit(), "150");
  SendMessageA(P().RatioEdit(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(EditText(), "100");
  EXPECT_NEAR(Double(kSummarizedSentenceRatio), 1.0, 1e-9);
  SetWindowTextA(P().RatioEdit(), "30");
  // Tab applies the value as Enter does. The silent EN_KILLFOCUS below depends on it: had the
  // ratio stayed at 100, leaving the edit with 30 would be a change and would fire events.
  SendMessageA(P().RatioEdit(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(EditText(), "30");
  // Typing the value shown again changes nothing and asks nothing.
  events_.clear();
  Notify(P().RatioEdit(), kRatioEditId, EN_KILLFOCUS);
  EXPECT_TRUE(events_.empty());

  // To sentences, three of the seven, then back to percent: (3 x 1000 + 5) / 7 = 429.
  SendMessageA(P().UnitList(), CB_SETCURSEL, 0, 0);
  Notify(P().UnitList(), kUnitListId, CBN_SELENDOK);
  // Unit 0 counts sentences and unit 1 percent, the same numbers as the entries of the list.
  EXPECT_EQ(P().Unit(), 0);
  ASSERT_EQ(S_OK, PutInt(kSummarizedSentenceCount, 3));
  EXPECT_EQ(Int(kTotalSentenceCount), 7);
  SendMessageA(P().UnitList(), CB_SETCURSEL, 1, 0);
  Notify(P().UnitList(), kUnitListId, CBN_SELENDOK);
  EXPECT_EQ(P().Unit(), 1);
  // 3005 / 7 is 429.28, cut to 429 thousandths. The edit then shows 42 and not 43, because the
  // last digit is dropped and not rounded.
  EXPECT_NEAR(Double(kSummarizedSentenceRatio), 0.429, 1e-9);
  EXPECT_EQ(EditText(), "42");
  pel::gdi::SaveWindowPng(host_, pel::testing::BinPath("../review-docpeek-palette.png"));
}

}  // namespace
}  // namespace docpeektest

namespace docpeektest {
namespace {

// Two matters that share the palette's setup: where the tip texts come from, and what becomes of a
// floating palette that the user closes. The tips are put before the palette exists, so it has to
// read them from the properties when asked.
TEST_F(Palette, TipsComeFromTheTipPropertiesCutToWholeCharactersAndAClosedFloatingPaletteDocks) {
  ASSERT_EQ(S_OK, PutText(81, u"次へ"));
  std::u16string longTip(100, u'長');
  ASSERT_EQ(S_OK, PutText(52, longTip.c_str()));
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x10));
  EXPECT_EQ(P().TipText(104), "次へ");
  // The 100 characters take 200 bytes in code page 932. What is left is 126 bytes, an even number,
  // so no character was cut through the middle.
  EXPECT_EQ(P().TipText(113).size(), 126u) << "63 double-byte characters";
  EXPECT_EQ(P().TipText(114), "ユーザーボタン２") << "the resource text for an empty tip";

  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(kPaletteEnabled, on));
  ASSERT_TRUE(P().Frame());
  RECT control{}, frame{};
  GetWindowRect(site_.ControlWindow(), &control);
  GetWindowRect(P().Frame(), &frame);
  EXPECT_EQ(frame.left, control.left);
  EXPECT_EQ(frame.top, control.bottom);
  // The floating frame opens directly below the control, aligned with its left edge and 54 pixels
  // high.
  EXPECT_EQ(frame.bottom - frame.top, 54);
  events_.clear();
  SendMessageA(P().Frame(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(P().Exists());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, kEventPaletteClosed);
  // Closing the frame also turns the property off, which is why the palette comes back docked and
  // not floating.
  EXPECT_FALSE(Bool(kPaletteEnabled));
  // Forces the pending paint to happen now, because it is the paint that creates the palette
  // again.
  UpdateWindow(site_.ControlWindow());
  ASSERT_TRUE(P().Exists()) << "back at the next paint";
  EXPECT_TRUE(P().Docked());
}

// The toolbar's image of `command` drawn on white: the pixels of the cell.
std::vector<COLORREF> ImageOf(HWND toolbar, int command) {
  TBBUTTON b{};
  const int index = int(SendMessageA(toolbar, TB_COMMANDTOINDEX, WPARAM(command), 0));
  SendMessageA(toolbar, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b));
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made compatible with the screen and not with dc: a new memory DC holds a monochrome bitmap,
  // and a bitmap made from it would lose the colours to be counted.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 18, 18);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT cell{0, 0, 18, 18};
  FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ImageList_Draw(images, b.iBitmap, dc, 0, 0, ILD_NORMAL);
  std::vector<COLORREF> out;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) out.push_back(GetPixel(dc, x, y));
  // The old bitmap goes back first, since a bitmap cannot be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return out;
}
size_t CountOf(const std::vector<COLORREF>& pixels, COLORREF c) { return size_t(std::count(pixels.begin(), pixels.end(), c)); }

// The drawing callback for the user picture. It fills whatever rectangle it is given, so every
// pixel of the picture is red at any size.
void RedPicture(HDC dc, const RECT& r) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  DeleteObject(red);
}

// Runs the picture test once as Windows 95, for the parameter true, and once as NT 4.
class PalettePictures : public Palette, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Windows 9x: the pictures follow a change of the system colours.
    WriteOsVersion(GetParam() ? "win95" : "nt4");
    Palette::SetUp();
  }
  void TearDown() override {
    // System colours reach beyond one test, so the face is put back here, where it also happens
    // after a failed assertion. The grey is the one the test expects in the corner of an image.
    const INT face = COLOR_BTNFACE;
    const COLORREF grey = RGB(192, 192, 192);
    SetSysColors(1, &face, &grey);
    Palette::TearDown();
  }
};

TEST_P(PalettePictures, TheButtonsShowTheirPicturesAndFollowTheButtonFaceOnWindows9x) {
  pel::com::ComPtr<IDispatch> red;
  *red.Out() = pel::com::PictureFromDrawing(8, 8, RedPicture);
  ASSERT_TRUE(red);
  VARIANT pic;
  pic.vt = VT_DISPATCH;
  pic.pdispVal = red.Get();
  ASSERT_EQ(S_OK, Put(kButton1Picture, pic));
  // Each user button has four properties in a row, starting with its picture. The fourth of button
  // 1 is at offset 3 and that of button 2 at 4 + 3 = 7.
  ASSERT_EQ(S_OK, PutInt(kButton1Picture + 3, 1));
  ASSERT_EQ(S_OK, PutInt(kButton1Picture + 4 + 3, 1));  // button 2: no picture
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x10 | 0x20000 | 0x4 | 0x2 | 0x100 | 0x200));
  ASSERT_TRUE(P().Exists());
  pel::gdi::SaveWindowPng(host_, pel::testing::BinPath(GetParam() ? "../review-docpeek-palette-pictures.png"
                                                                   : "../review-docpeek-palette-pictures-nt.png"));
  const COLORREF ink = RGB(0, 0, 128), white = RGB(255, 255, 255);
  // The arrows of the document buttons, the sheets of the mode buttons, each on the face.
  for (int command : {103, 104}) {
    std::vector<COLORREF> px = ImageOf(Toolbar(), command);
    EXPECT_GT(CountOf(px, ink), 30u) << command;
    // The face shows through, or stands drawn once a paint re-drew the pictures on Windows 9x.
    EXPECT_TRUE(px[0] == white || px[0] == RGB(192, 192, 192)) << command;
  }
  EXPECT_GT(CountOf(ImageOf(Toolbar(), 106), RGB(255, 224, 0)), 3u) << "a marked term";
  EXPECT_GT(CountOf(ImageOf(Toolbar(), 107), RGB(255, 96, 96)), 10u) << "marked sentences";
  EXPECT_NE(ImageOf(Toolbar(), 103), ImageOf(Toolbar(), 104));
  EXPECT_NE(ImageOf(Toolbar(), 107), ImageOf(Toolbar(), 108));
  // A user picture fills the whole cell; a button without one shows the stand-in.
  EXPECT_EQ(CountOf(ImageOf(Toolbar(), 113), RGB(255, 0, 0)), 18u * 18u);
  EXPECT_GT(CountOf(ImageOf(Toolbar(), 114), ink), 5u);
  EXPECT_EQ(CountOf(ImageOf(Toolbar(), 114), RGB(255, 0, 0)), 0u);

  const INT face = COLOR_BTNFACE;
  const COLORREF green = RGB(0, 160, 0);
  SetSysColors(1, &face, &green);
  SendMessageA(site_.ControlWindow(), WM_SYSCOLORCHANGE, 0, 0);  // reaches the toolbar
  std::vector<COLORREF> back = ImageOf(Toolbar(), 103);
  // Both sides are booleans: the corner has to be green for the Windows 95 run and must not be
  // green for NT. The two lines below then hold for both systems: the arrow keeps its ink, and the
  // user picture is untouched.
  EXPECT_EQ(back[0] == green, GetParam()) << "re-drawn on the new face only on Windows 9x";
  EXPECT_GT(CountOf(back, ink), 30u);
  EXPECT_EQ(CountOf(ImageOf(Toolbar(), 113), RGB(255, 0, 0)), 18u * 18u);
}
INSTANTIATE_TEST_SUITE_P(Systems, PalettePictures, ::testing::Bool());

// The toolbar covers part of the control, so a right click on it has to reach the host as the
// control's own mouse events. The second half checks that the tips of the child controls notice
// the mouse although those windows lie on top of the toolbar.
TEST_F(Palette, TheRightButtonOnTheToolbarClicksAndTheChildTipsHearTheMouse) {
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x10));
  events_.clear();
  SendMessageA(Toolbar(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
  SendMessageA(Toolbar(), WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].id, kEventMouseDown);
  EXPECT_EQ(events_[0].ints, (std::vector<int32_t>{2, 0, 5, 6}));
  EXPECT_EQ(events_[1].id, kEventMouseUp);
  EXPECT_EQ(events_[1].ints, (std::vector<int32_t>{2, 0, 5, 6}));
  EXPECT_EQ(events_[2].id, kEventClick);
  events_.clear();
  // A release alone gives MouseUp only, so the Click above must come from remembering the press
  // and forgetting it after the release.
  SendMessageA(Toolbar(), WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
  ASSERT_EQ(events_.size(), 1u) << "no Click without a press";

  // Over the term list its own tip shows the list's tip text.
  ASSERT_EQ(S_OK, PutText(kBackDocumentButtonTips + 8, u"語句の一覧"));
  ShowSet(3);
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x20000 | 0x10000));
  ASSERT_TRUE(IsWindowVisible(P().TermList()));
  HWND tip = P().ChildTip(0);
  ASSERT_TRUE(tip);
  // Without a delay the tip appears on the mouse move itself, and the test needs no timer.
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  SendMessageA(P().TermList(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  // Answers nonzero only while a tool is current, so this proves that the move over the list
  // reached its tip. The structure's size has to be filled in before the message is sent.
  ASSERT_TRUE(SendMessageA(tip, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(tool.uId, UINT_PTR(kTermListId));
  char text[80] = {};
  // The tip copies its text into this buffer, so the pointer must be set before the text is asked
  // for.
  tool.lpszText = text;
  SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(std::string(text), "語句の一覧");
  // The ratio edit's and the unit list's tools lie over their own windows.
  for (int which : {1, 2}) {
    TOOLINFOA t{};
    t.cbSize = sizeof t;
    EXPECT_EQ(SendMessageA(P().ChildTip(which), TTM_GETTOOLCOUNT, 0, 0), 1) << which;
  }
}

// Hands key messages to the control before dispatch, as a container's message loop does. TRUE
// means the control has dealt with the key and the host must not pass it on; FALSE leaves it to
// the usual translation.
TEST_F(Palette, PreTranslationGivesTheRatioEditItsKeys) {
  ShowSet(1);
  ASSERT_EQ(S_OK, PutInt(kSelfControls, 0x20000 | 0x4));
  ASSERT_TRUE(IsWindowVisible(P().RatioEdit()));
  events_.clear();
  // Enter in the focused ratio edit applies the typed value and hands the focus back.
  SetFocus(P().RatioEdit());
  SetWindowTextA(P().RatioEdit(), "50");
  // The message is built by hand and goes only to PreTranslateMessage. The edit's window never
  // receives it, so the changes below come from the pre-translation.
  MSG enter{P().RatioEdit(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(control_->PreTranslateMessage(&enter));
  EXPECT_DOUBLE_EQ(Double(kSummarizedSentenceRatio), 0.5);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_[0].id, kEventChangeSummarizeRatio);
  EXPECT_NE(GetFocus(), P().RatioEdit());
  // An arrow in the ratio edit stays there and fires no KeyDown.
  SetFocus(P().RatioEdit());
  events_.clear();
  MSG left{P().RatioEdit(), WM_KEYDOWN, VK_LEFT, 0, 0, {}};
  EXPECT_TRUE(control_->PreTranslateMessage(&left));
  EXPECT_TRUE(events_.empty());
  // A digit goes the ordinary way.
  MSG digit{P().RatioEdit(), WM_KEYDOWN, '7', 0, 0, {}};
  // Taken here, the key would never become a character, and nothing could be typed into the edit.
  EXPECT_FALSE(control_->PreTranslateMessage(&digit));
}

}  // namespace
}  // namespace docpeektest
