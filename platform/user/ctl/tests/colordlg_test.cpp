// The colour dialog driven from inside its modal loop, by the test script and by a hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gdi/gdi.h"
#include "user/dialogs.h"
#include "user/colordlg.h"

namespace {

// Runs the colour dialog through scripts and a hook that act while ChooseColorA is inside its
// modal loop. A script is installed before the call, works the fields, grids and buttons by
// message and ends by pressing OK or Cancel so that the call returns. Values seen inside are kept
// in locals and checked afterwards, together with the record and the caller's custom colours.
std::string Field(HWND dlg, int id) {
  char text[16] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

void Press(HWND dlg, int id) { SendDlgItemMessageA(dlg, id, BM_CLICK, 0, 0); }

// A click on cell `i` of a grid (8 cells a row of 22 x 18 with 4 between).
void ClickCell(HWND dlg, int grid, int i) {
  // The pitch is cell plus gap, 26 across and 22 down, and 10 more lands inside the cell. Cell 8
  // is column 0 of row 1, so the click goes to (10, 32).
  const int x = (i % 8) * 26 + 10, y = (i / 8) * 22 + 10;
  SendDlgItemMessageA(dlg, grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

// CC_RGBINIT makes the dialog start from rgbResult; the custom array stays the caller's and must
// outlive the call.
CHOOSECOLORA Record(COLORREF* custom, COLORREF initial) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = initial;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SHOWHELP;
  return cc;
}

TEST(ColorDialog, ShowsTheInitialColourAndReturnsTheChosenOneWithItsCustomColours) {
  COLORREF custom[16] = {};
  for (int i = 0; i < 16; ++i) custom[i] = RGB(255, 255, 255);
  CHOOSECOLORA cc = Record(custom, RGB(0x60, 0x40, 0x20));
  std::string first[3], picked[3], below;
  COLORREF swatch = 0;
  pel::ctl::SetColorDialogScript([&](HWND dlg) {
    first[0] = Field(dlg, COLOR_RED), first[1] = Field(dlg, COLOR_GREEN), first[2] = Field(dlg, COLOR_BLUE);
    ClickCell(dlg, COLOR_BASIC_GRID, 8);  // pure red
    picked[0] = Field(dlg, COLOR_RED), picked[1] = Field(dlg, COLOR_GREEN), picked[2] = Field(dlg, COLOR_BLUE);
    // The arrows move through the grid: one row down from red.
    SendDlgItemMessageA(dlg, COLOR_BASIC_GRID, WM_KEYDOWN, VK_DOWN, 0);
    below = Field(dlg, COLOR_RED) + "," + Field(dlg, COLOR_GREEN) + "," + Field(dlg, COLOR_BLUE);
    // Back to red, so that changing green to 128 gives the 255,128,0 expected below.
    SendDlgItemMessageA(dlg, COLOR_BASIC_GRID, WM_KEYDOWN, VK_UP, 0);
    SetDlgItemTextA(dlg, COLOR_GREEN, "128");
    // The added colour takes the first custom slot; the second is checked to be still white.
    Press(dlg, COLOR_ADD);
    if (const char* dir = std::getenv("PEL_DIALOG_DUMP")) pel::gdi::SaveWindowPng(dlg, std::string(dir) + "/choosecolor.png");
    // The swatch shows the colour the fields make.
    std::string png = testing::TempDir() + "colordlg-swatch.png";
    HWND current = GetDlgItem(dlg, COLOR_CURRENT);
    pel::gdi::SaveWindowPng(current, png);
    remove(png.c_str());
    HDC dc = GetWindowDC(current);
    swatch = GetPixel(dc, 10, 10);
    ReleaseDC(current, dc);
    Press(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseColorA(&cc));
  // The initial 0x60, 0x40, 0x20 in decimal.
  EXPECT_EQ(first[0] + "," + first[1] + "," + first[2], "96,64,32");
  EXPECT_EQ(picked[0] + "," + picked[1] + "," + picked[2], "255,0,0");
  EXPECT_EQ(below, "128,64,64");
  EXPECT_EQ(swatch, RGB(255, 128, 0));
  EXPECT_EQ(cc.rgbResult, RGB(255, 128, 0));
  EXPECT_EQ(custom[0], RGB(255, 128, 0));
  EXPECT_EQ(custom[1], RGB(255, 255, 255));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(ColorDialog, CancelAndBadRecordsLeaveTheCallersColoursAlone) {
  COLORREF custom[16] = {};
  CHOOSECOLORA cc = Record(custom, RGB(1, 2, 3));
  pel::ctl::SetColorDialogScript([](HWND dlg) {
    SetDlgItemTextA(dlg, COLOR_RED, "200");
    // A colour added and then cancelled must not reach the caller: custom[0] is still 0
    // afterwards.
    Press(dlg, COLOR_ADD);
    Press(dlg, IDCANCEL);
  });
  EXPECT_FALSE(ChooseColorA(&cc));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
  EXPECT_EQ(custom[0], 0u);

  CHOOSECOLORA bad = cc;
  // A wrong structure size fails with its own error code; a missing custom array, tried next, also
  // makes the call fail.
  bad.lStructSize = 8;
  EXPECT_FALSE(ChooseColorA(&bad));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  bad = cc;
  bad.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColorA(&bad));
}

TEST(ColorDialog, FieldsTakeAtMostTheirRangeAndAHookSeesTheRecordFirst) {
  COLORREF custom[16] = {};
  CHOOSECOLORA cc = Record(custom, 0);
  cc.Flags |= CC_ENABLEHOOK;
  cc.lCustData = 77;
  // Static because a lambda used as a plain function pointer cannot capture locals. It is set to 0
  // on each run since a static outlives the test.
  static LPARAM seen;
  seen = 0;
  cc.lpfnHook = [](HWND dlg, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (msg != WM_INITDIALOG) return 0;
    seen = reinterpret_cast<CHOOSECOLORA*>(lParam)->lCustData;
    // Over the range, and letters: 255 and 0.
    SetDlgItemTextA(dlg, COLOR_RED, "300");
    SetDlgItemTextA(dlg, COLOR_GREEN, "x");
    SetDlgItemTextA(dlg, COLOR_BLUE, "17");
    // Posted, not sent, so that OK is handled once initialisation is over and the modal loop is
    // fetching messages.
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 1;
  };
  ASSERT_TRUE(ChooseColorA(&cc));
  EXPECT_EQ(seen, 77);
  EXPECT_EQ(cc.rgbResult, RGB(255, 0, 17));
}

}  // namespace
