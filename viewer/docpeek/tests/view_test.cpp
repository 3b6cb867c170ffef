// The view window: its mouse input turned into the control's events, and the caption's place
// for each CaptionPos.
#include <deque>
#include <vector>

#include "ctrl.h"
#include "module.h"
#include "support.h"

namespace docpeektest {
namespace {

using namespace docpeek;

class ViewWindow : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    site_.SetEventHandler([this](DISPID id, std::span<VARIANT>) { events_.push_back(id); });
    control_ = new CDOCPEEKCtrl(Module());
    ASSERT_EQ(S_OK, site_.Attach(static_cast<IDispatch*>(control_), host_, pos_));
    static_cast<IDispatch*>(control_)->Release();
    events_.clear();
  }
  HWND TheView() const { return control_->ViewWindow(); }
  CDOCPEEKCtrl* control_ = nullptr;
  std::deque<DISPID> events_;
};

TEST_F(ViewWindow, AButtonReleasedOutsideFiresMouseDownAndTheNextUpInsideClicksOnce) {
  ASSERT_TRUE(TheView());
  const LPARAM at = MAKELPARAM(10, 20);
  SendMessageA(TheView(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(host_, WM_LBUTTONUP, 0, at);  // outside: the view hears nothing
  EXPECT_EQ(events_, (std::deque<DISPID>{kEventMouseDown}));
  events_.clear();
  SendMessageA(TheView(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(events_, (std::deque<DISPID>{kEventMouseUp, kEventClick}));
  events_.clear();
  SendMessageA(TheView(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(events_, (std::deque<DISPID>{kEventMouseUp})) << "one Click for one press";
  events_.clear();
  for (UINT down : {WM_RBUTTONDOWN, WM_MBUTTONDOWN}) SendMessageA(TheView(), down, 0, at);
  for (UINT up : {WM_RBUTTONUP, WM_MBUTTONUP}) SendMessageA(TheView(), up, 0, at);
  EXPECT_EQ(events_, (std::deque<DISPID>{kEventMouseDown, kEventMouseDown, kEventMouseUp, kEventClick, kEventMouseUp,
                                         kEventClick}));
  events_.clear();
  SendMessageA(TheView(), WM_LBUTTONDBLCLK, 0, at);
  EXPECT_EQ(events_, (std::deque<DISPID>{kEventDblClick}));
  events_.clear();
  // In selection mode the left button belongs to the viewer.
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(kSelectionEnabled, on));
  SendMessageA(TheView(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(TheView(), WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(events_.empty());
}

TEST_F(ViewWindow, PreTranslationTakesTheArrowKeysOfTheControlsWindowsAsKeyEvents) {
  std::vector<int> keys;
  site_.SetEventHandler([&](DISPID id, std::span<VARIANT> args) {
    events_.push_back(id);
    if (!args.empty() && args[0].vt == (VT_BYREF | VT_I2)) keys.push_back(*args[0].piVal);
  });
  for (WPARAM key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
    MSG down{TheView(), WM_KEYDOWN, key, 0, 0, {}}, up{site_.ControlWindow(), WM_KEYUP, key, 0, 0, {}};
    EXPECT_TRUE(control_->PreTranslateMessage(&down)) << key;
    EXPECT_TRUE(control_->PreTranslateMessage(&up)) << key;
  }
  EXPECT_EQ(keys, (std::vector<int>{37, 37, 38, 38, 39, 39, 40, 40}));
  EXPECT_EQ(events_.front(), kEventKeyDown);
  EXPECT_EQ(events_.back(), kEventKeyUp);
  events_.clear();
  // Other keys, other messages and other windows go the ordinary way.
  MSG letter{TheView(), WM_KEYDOWN, 'A', 0, 0, {}}, character{TheView(), WM_CHAR, VK_LEFT, 0, 0, {}},
      outside{host_, WM_KEYDOWN, VK_LEFT, 0, 0, {}};
  EXPECT_FALSE(control_->PreTranslateMessage(&letter));
  EXPECT_FALSE(control_->PreTranslateMessage(&character));
  EXPECT_FALSE(control_->PreTranslateMessage(&outside));
  EXPECT_FALSE(control_->PreTranslateMessage(nullptr));
  EXPECT_TRUE(events_.empty());
}

TEST_F(ViewWindow, TheCaptionStandsWhereCaptionPosPutsIt) {
  ASSERT_EQ(S_OK, PutInt(kBackColor, 0xFFFFFF));
  ASSERT_EQ(S_OK, PutInt(kForeColor, 0x000000));
  ASSERT_EQ(S_OK, PutText(kCaption, u"見出し"));
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, Put(kCaptionEnabled, on));
  RECT client;
  GetClientRect(TheView(), &client);
  HDC probe = GetDC(TheView());
  TEXTMETRICA tm{};
  GetTextMetricsA(probe, &tm);
  ReleaseDC(TheView(), probe);
  for (int pos = 1; pos <= 9; ++pos) {
    ASSERT_EQ(S_OK, PutInt(kCaptionPos, pos));
    InvalidateRect(TheView(), nullptr, TRUE);
    UpdateWindow(TheView());
    HDC dc = GetDC(TheView());
    RECT ink{client.right, client.bottom, -1, -1};
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x)
        if (GetPixel(dc, x, y) == RGB(0, 0, 0)) {
          ink.left = std::min<LONG>(ink.left, x), ink.top = std::min<LONG>(ink.top, y);
          ink.right = std::max<LONG>(ink.right, x), ink.bottom = std::max<LONG>(ink.bottom, y);
        }
    ReleaseDC(TheView(), dc);
    ASSERT_GE(ink.right, 0) << "CaptionPos " << pos;
    const int column = (pos - 1) % 3, row = (pos - 1) / 3;
    const LONG middleX = (client.left + client.right) / 2, inkMiddle = (ink.left + ink.right) / 2;
    if (column == 0) {
      EXPECT_LT(ink.left, client.left + 3 * tm.tmAveCharWidth) << pos;
    }
    if (column == 1) {
      EXPECT_LE(std::abs(inkMiddle - middleX), 3 * tm.tmAveCharWidth) << pos;
    }
    if (column == 2) {
      EXPECT_GT(ink.right, client.right - 3 * tm.tmAveCharWidth) << pos;
    }
    // The text's box starts at the row's top: its ink within one line of it.
    const LONG top = row == 0 ? client.top + tm.tmHeight
                     : row == 1 ? (client.top + client.bottom - tm.tmHeight) / 2
                                : client.bottom - 2 * tm.tmHeight;
    EXPECT_GE(ink.top, top) << pos;
    EXPECT_LE(ink.bottom, top + tm.tmHeight) << pos;
  }
}

// A 200 x 100 control: the border's outer edges black, the inner left and top lines light grey;
// style 0 paints the same lines in the back colour.
class SmallControl : public ViewWindow {
 protected:
  void SetUp() override {
    pos_ = RECT{0, 0, 200, 100};
    ViewWindow::SetUp();
  }
};

TEST_F(SmallControl, TheBorderLinesOfBothStyles) {
  ASSERT_EQ(S_OK, PutInt(kBackColor, 0x00FF00));
  ASSERT_EQ(S_OK, PutInt(kBorderStyle, 1));
  HWND c = site_.ControlWindow();
  struct Dot {
    int x, y;
    COLORREF one;
  } dots[] = {{0, 50, RGB(0, 0, 0)},       {100, 0, RGB(0, 0, 0)},       {199, 50, RGB(0, 0, 0)},
              {100, 99, RGB(0, 0, 0)},     {1, 50, RGB(192, 192, 192)}, {100, 1, RGB(192, 192, 192)},
              {1, 98, RGB(192, 192, 192)}};
  for (const Dot& d : dots) EXPECT_EQ(Pixel(c, d.x, d.y), d.one) << d.x << "," << d.y;
  ASSERT_EQ(S_OK, PutInt(kBorderStyle, 0));
  InvalidateRect(c, nullptr, TRUE);
  for (const Dot& d : dots) EXPECT_EQ(Pixel(c, d.x, d.y), RGB(0, 255, 0)) << d.x << "," << d.y;
}

}  // namespace
}  // namespace docpeektest
