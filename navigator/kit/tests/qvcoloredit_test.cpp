// The HSV colour model, the colour editor's field and the colour bar's value track.
#include <gtest/gtest.h>

#include "qvcolorhost.h"
#include "qvkit/qvcoloredit.h"

namespace {

using qvtest::Fired;

// Colours are COLORREFs, 0x00BBGGRR, so pure red is 0x0000FF and pure blue 0xFF0000.
TEST(QvHsv, ConversionsBothWays) {
  struct Case {
    int h, s, v;
    COLORREF rgb;
  } cases[] = {
      {0, 255, 255, 0x0000FF},   {120, 255, 255, 0x00FF00}, {240, 255, 255, 0xFF0000},
      {0, 0, 128, 0x808080},     {77, 0, 128, 0x808080},    {359, 0, 128, 0x808080},
      {60, 255, 255, 0x00FFFF},  {300, 255, 255, 0xFF00FF}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PLColorEdit10::HSVToRGB(c.h, c.s, c.v), c.rgb) << c.h << "," << c.s << "," << c.v;
    // A grey has no hue of its own: hues 77 and 359 at saturation 0 give the same 0x808080, which
    // converts back to hue 0. Such cases are checked in one direction only.
    if (c.s != 0 || c.h == 0) {
      QvHsv back = QvRgbToHsv(c.rgb);
      EXPECT_EQ(back, (QvHsv{c.h, c.s, c.v})) << c.h;
    }
  }
  // Hue is in the high word, saturation and value in the two low bytes: red packs to 0, 255, 255.
  EXPECT_EQ(PLColorEdit10::RGBToPackedHSV(255, 0, 0), 0xFFFFu);
  EXPECT_EQ(PLColorEdit10::RGBToPackedHSV(0, 0, 255) >> 16, 240u);
  // The edge forms: 360 is 0, -1 is 359 (hue) and 255 (saturation, value), 256 is 0.
  EXPECT_EQ(QvHsvToRgb(360, 255, 255), QvHsvToRgb(0, 255, 255));
  EXPECT_EQ(QvHsvToRgb(-1, 255, 255), QvHsvToRgb(359, 255, 255));
  EXPECT_EQ(QvHsvToRgb(0, 256, 200), QvHsvToRgb(0, 0, 200));
  // Value -1 counts as 255, and with no saturation that is white.
  EXPECT_EQ(QvHsvToRgb(0, 0, -1), 0xFFFFFFu);
  // Anything further out stays in range instead of reading past the sectors.
  EXPECT_EQ(QvHsvToRgb(-600, 255, 255), QvHsvToRgb(120, 255, 255));
  // The far negative value ends as 0, and value 0 is black whatever the hue and saturation.
  EXPECT_EQ(QvHsvToRgb(10, 9999, -9999), 0u);
  // Every colour of the model comes back near itself.
  for (int h = 0; h < 360; h += 7)
    for (int s = 30; s <= 255; s += 45) {
      QvHsv back = QvRgbToHsv(QvHsvToRgb(h, s, 255));
      // The tolerance covers rounding to 8-bit channels. At saturation 30 the channels span just
      // 30 levels for a 60 degree sector, so one level is worth 2 degrees. Value is the largest
      // channel and comes back exactly.
      EXPECT_NEAR(back.hue, h, 3) << h << "," << s;
      EXPECT_NEAR(back.saturation, s, 2) << h << "," << s;
      EXPECT_EQ(back.value, 255);
    }
}

// Both controls are children of one host that logs their events. Tests clear host.fired after
// their own setup, so that only the events under test are counted.
struct ColorControls : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "colours", WS_POPUP | WS_VISIBLE, 0, 0, 260, 150, nullptr, nullptr));
    edit = qvtest::MakeControl<PLColorEdit10>(host, u"{C1D68B33-0852-11CF-96E0-0020AFD806F4}", "PLColorEdit10", 5, 5,
                                              188, 138);
    bar = qvtest::MakeControl<PLColorBar10>(host, u"{C1D68C33-0852-11CF-96E0-0020AFD806F4}", "PLColorBar10", 200, 5,
                                            40, 138);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override { host.DestroyWindow(); }
  // Property ids 1, 2 and 3 are hue, saturation and value in both controls.
  static int Read(CQvCtrlWnd* c, DISPID id) {
    QvPropValue v;
    EXPECT_EQ(c->GetCtrl()->GetProperty(id, VT_I2, &v), S_OK);
    return v.value;
  }
  // Expects S_OK even for values the control refuses, so a refusal shows in the property and the
  // events, not in the result.
  static void Write(CQvCtrlWnd* c, DISPID id, int value) {
    QvPropValue v;
    v.value = value;
    EXPECT_EQ(c->GetCtrl()->SetPropertyV(id, VT_I2, v), S_OK);
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
  qvtest::Host host;
  // Found through their window handles and not deleted here; TearDown destroys the host window and
  // its children with it.
  PLColorEdit10* edit = nullptr;
  PLColorBar10* bar = nullptr;
};

TEST_F(ColorControls, StartStateIsConsistentWhite) {
  EXPECT_EQ(Read(edit, 1), 0);
  EXPECT_EQ(Read(edit, 2), 0);
  EXPECT_EQ(Read(edit, 3), 255);
  EXPECT_EQ(edit->Rgb(), 0xFFFFFFu);  // the colour its value 255 names
  EXPECT_EQ(Read(bar, 3), 0);
  EXPECT_EQ(bar->Rgb(), 0u);
}

TEST_F(ColorControls, PropertyWritesInRangeChangeAndFire) {
  for (CQvCtrlWnd* c : {static_cast<CQvCtrlWnd*>(edit), static_cast<CQvCtrlWnd*>(bar)}) {
    host.fired.clear();
    Write(c, 3, 255);
    Write(c, 2, 255);
    Write(c, 1, 360);  // refused
    Write(c, 2, 256);  // refused
    Write(c, 3, -1);   // refused
    Write(c, 1, 120);
    Write(c, 1, 120);  // unchanged
    EXPECT_EQ(Read(c, 1), 120);
    EXPECT_EQ(Read(c, 2), 255);
    // back() on an empty vector is undefined, so the test has to stop here if nothing fired.
    ASSERT_FALSE(host.fired.empty());
    // The event's arguments are hue, saturation, value and the resulting colour.
    EXPECT_EQ(host.fired.back(), (Fired{QV_COLOREVENT_CHANGE, {120, 255, 255, 0x00FF00}}));
  }
  EXPECT_EQ(bar->Rgb(), 0x00FF00u);
}

TEST_F(ColorControls, SetRgbTakesTheColour) {
  host.fired.clear();
  // A value with bits above the 24 colour bits is refused with 0 and no event.
  EXPECT_EQ(edit->SetRGB(0x01000000), 0);
  EXPECT_TRUE(host.fired.empty());
  EXPECT_EQ(edit->SetRGB(0xFF0000), 1);
  ASSERT_EQ(host.fired.size(), 1u);
  EXPECT_EQ(host.fired[0], (Fired{QV_COLOREVENT_CHANGE, {240, 255, 255, 0xFF0000}}));
  EXPECT_EQ(edit->SetRGB(0xFF0000), 1);  // the same colour: no event
  EXPECT_EQ(host.fired.size(), 1u);
}

TEST_F(ColorControls, FieldEdgesGiveTheExtremes) {
  edit->SetRGB(0x0000FF);
  RECT a = edit->Field();
  host.fired.clear();
  // Hue runs from left to right and saturation from bottom to top. The right and top edges count
  // as part of the field, so this point gives 359 and 255.
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(a.right, a.top));
  EXPECT_EQ(edit->Hsv(), (QvHsv{359, 255, 255}));
  ASSERT_EQ(host.fired.size(), 1u);
  EXPECT_EQ(host.fired[0].args[3], static_cast<int64_t>(QvHsvToRgb(359, 255, 255)));
  SendMessageA(edit->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(a.left, a.bottom));
  // Value is not on this field and stays 255 from the starting red, so zero saturation gives
  // white.
  EXPECT_EQ(edit->Hsv(), (QvHsv{0, 0, 255}));
  EXPECT_EQ(edit->Rgb(), 0xFFFFFFu);
  EXPECT_EQ(host.fired.size(), 2u);
  SendMessageA(edit->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(a.left + (a.right - a.left) / 3, a.top + 1));
  // A third of the way across the hue range is 120.
  EXPECT_EQ(edit->Hsv().hue, 120);
  SendMessageA(edit->m_hWnd, WM_LBUTTONUP, 0, At(a.left + (a.right - a.left) / 3, a.top + 1));
  RECT clip;
  GetClipCursor(&clip);
  // The drag may confine the cursor to a small area; a clip this wide shows that the button's
  // release lifted it.
  EXPECT_GT(clip.right - clip.left, 1000);  // the cursor is free again
  // Outside the field nothing is taken.
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1));
  EXPECT_EQ(edit->Hsv().hue, 120);
  SendMessageA(edit->m_hWnd, WM_LBUTTONUP, 0, At(1, 1));
  qvtest::Dump(host.m_hWnd, "qvcolor_editor_bar.png");
}

TEST_F(ColorControls, BarTrackEndsGiveTheValueExtremes) {
  Write(bar, 2, 255);
  host.fired.clear();
  SendMessageA(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(35, bar->RangeTop()));
  EXPECT_EQ(Read(bar, 3), 255);
  SendMessageA(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(35, bar->RangeBottom()));
  EXPECT_EQ(Read(bar, 3), 0);
  EXPECT_EQ(bar->Rgb(), 0u);
  SendMessageA(bar->m_hWnd, WM_LBUTTONUP, 0, At(35, bar->RangeBottom()));
  ASSERT_EQ(host.fired.size(), 2u);
  // Value 0 is black, yet hue and saturation are kept and not worked out again from the colour.
  EXPECT_EQ(host.fired[1], (Fired{QV_COLOREVENT_CHANGE, {0, 255, 0, 0}}));
  SendMessageA(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 2));  // above the range: nothing
  EXPECT_EQ(Read(bar, 3), 0);
}

}  // namespace
