// The print dialog driven from inside its modal loop: the chosen file and copies reach the
// printer DC, bad fields keep the dialog open, Cancel gives no DC, the default printer needs none.
#include <gtest/gtest.h>

#include <string>

#include "pel/testing.h"
#include "user/dialogs.h"
#include "user/printdlg.h"

namespace {

PRINTDLGA Record(DWORD flags) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = flags;
  pd.nCopies = 1;
  return pd;
}

void Press(HWND dlg, int id) { SendDlgItemMessageA(dlg, id, BM_CLICK, 0, 0); }

TEST(PrintDialog, ChosenFileAndCopiesMakeThePrinterDC) {
  pel::testing::ScratchDir dir("printdlg");
  const std::string path = dir / "chosen.pdf";
  pel::gdi::PrinterSetup setup = pel::ctl::GetPrinterSetup();
  setup.dpi = 120;
  pel::ctl::SetPrinterSetup(setup);
  PRINTDLGA pd = Record(PD_RETURNDC | PD_NOSELECTION | PD_HIDEPRINTTOFILE);
  std::string printer, firstFile, firstCopies;
  bool stayed = false;
  pel::ctl::SetPrintDialogScript([&](HWND dlg) {
    char text[MAX_PATH] = {};
    GetDlgItemTextA(dlg, stc1, text, sizeof text);
    printer = text;
    GetDlgItemTextA(dlg, edt1, text, sizeof text);
    firstFile = text;
    GetDlgItemTextA(dlg, edt3, text, sizeof text);
    firstCopies = text;
    // 0 copies and then no file are refused; the dialog stays open for each.
    SetDlgItemTextA(dlg, edt1, path.c_str());
    SetDlgItemTextA(dlg, edt3, "0");
    Press(dlg, IDOK);
    SetDlgItemTextA(dlg, edt3, "3");
    SetDlgItemTextA(dlg, edt1, "");
    Press(dlg, IDOK);
    stayed = IsWindow(dlg) && IsWindowVisible(dlg);
    SetDlgItemTextA(dlg, edt1, path.c_str());
    Press(dlg, IDOK);
  });
  ASSERT_TRUE(PrintDlgA(&pd));
  EXPECT_EQ(printer, "PDF");
  EXPECT_EQ(firstCopies, "1");
  EXPECT_NE(firstFile.find("print.pdf"), std::string::npos) << firstFile;
  EXPECT_TRUE(stayed);
  EXPECT_EQ(pd.nCopies, 3);
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_TRUE(pel::gdi::IsPrinterDC(pd.hDC));
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSY), 120);
  DOCINFOA info{sizeof(DOCINFOA), "doc", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(pd.hDC, &info), 0);
  ASSERT_EQ(StartPage(pd.hDC), 1);
  ASSERT_EQ(EndPage(pd.hDC), 1);
  ASSERT_EQ(EndDoc(pd.hDC), 1);
  DeleteDC(pd.hDC);
  EXPECT_FALSE(pel::testing::ReadFile(path).empty());
  pel::ctl::SetPrinterSetup(pel::gdi::PrinterSetup{setup.name, setup.output});
}

TEST(PrintDialog, CancelAndTheDefaultPrinter) {
  PRINTDLGA pd = Record(PD_RETURNDC);
  pel::ctl::SetPrintDialogScript([](HWND dlg) { Press(dlg, IDCANCEL); });
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(pd.hDC, nullptr);

  pd = Record(PD_RETURNDC | PD_RETURNDEFAULT);
  ASSERT_TRUE(PrintDlgA(&pd));
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 150);
  DeleteDC(pd.hDC);

  pd = Record(PD_RETURNDC);
  pd.lStructSize = 3;
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

}  // namespace
