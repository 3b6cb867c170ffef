// Printer DCs: the page's geometry by device caps and escapes, documents of pages read back by
// poppler (pdftotext for the words, pdftoppm for the picture), aborting, and bad setups.
#include "gdi/printer.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "pel/pngread.h"
#include "pel/shell.h"
#include "pel/testing.h"

namespace {

using pel::gdi::PrinterSetup;
using pel::testing::CommandOutput;

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// A printer of the default setup writing into `dir`.
HDC NewPrinter(const pel::testing::ScratchDir& dir, PrinterSetup* setup) {
  setup->output = dir / "default.pdf";
  return pel::gdi::CreatePrinterDC(*setup);
}

std::string Squeezed(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c);
  }
  return out;
}

TEST(PrinterDC, GeometryComesFromTheSetup) {
  pel::testing::ScratchDir dir("printer");
  PrinterSetup setup;
  setup.output = dir / "out.pdf";
  setup.dpi = 100;
  setup.paperWidthMm = 254;   // 10 inches
  setup.paperHeightMm = 127;  // 5 inches
  setup.offsetXMm = 0;
  setup.offsetYMm = 0;
  HDC dc = pel::gdi::CreatePrinterDC(setup);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(pel::gdi::IsPrinterDC(dc));
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1000);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 500);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  DeleteDC(dc);

  setup.dpi = 150;
  setup.paperWidthMm = 210;
  setup.paperHeightMm = 297;
  setup.offsetXMm = 5;
  setup.offsetYMm = 4;
  dc = pel::gdi::CreatePrinterDC(setup);
  ASSERT_NE(dc, nullptr);
  POINT size{}, offset{};
  EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
  EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
  EXPECT_EQ(size.x, 1240);  // 210 mm at 150 dpi
  EXPECT_EQ(size.y, 1754);
  EXPECT_EQ(offset.x, 30);
  EXPECT_EQ(offset.y, 24);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1240);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 24);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1240 - 60);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1754 - 48);
  const int asked = GETPRINTINGOFFSET, other = 4321;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr), 1);
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof other, reinterpret_cast<LPCSTR>(&other), nullptr), 0);
  EXPECT_EQ(Escape(dc, 4321, 0, nullptr, &size), 0);
  DeleteDC(dc);

  // A screen DC is no printer: no escapes, and its caps stay the screen's.
  HDC screen = CreateCompatibleDC(nullptr);
  EXPECT_EQ(Escape(screen, GETPHYSPAGESIZE, 0, nullptr, &size), 0);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 0);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(StartPage(screen), SP_ERROR);
  DeleteDC(screen);
}

TEST(PrinterDC, BadSetupsGiveNoDC) {
  PrinterSetup base;
  base.output = pel::testing::TempFolder() + "/never.pdf";
  struct Case {
    const char* what;
    void (*change)(PrinterSetup&);
  } cases[] = {
      {"no output", [](PrinterSetup& s) { s.output.clear(); }},
      {"resolution 0", [](PrinterSetup& s) { s.dpi = 0; }},
      {"resolution too high", [](PrinterSetup& s) { s.dpi = 5000; }},
      {"paper 5 mm", [](PrinterSetup& s) { s.paperWidthMm = 5; }},
      {"paper 10 m", [](PrinterSetup& s) { s.paperHeightMm = 10000; }},
      {"edge eats the page", [](PrinterSetup& s) { s.offsetXMm = 100; }},
      {"negative edge", [](PrinterSetup& s) { s.offsetYMm = -1; }},
  };
  for (const Case& c : cases) {
    PrinterSetup s = base;
    c.change(s);
    EXPECT_EQ(pel::gdi::CreatePrinterDC(s), nullptr) << c.what;
  }
  EXPECT_FALSE(Exists(base.output));
}

// Text comes out as words, figures as pixels at their place on the paper.
TEST(PrinterDC, PagesHoldRealTextAndThePicture) {
  pel::testing::ScratchDir dir("printer");
  PrinterSetup setup;
  HDC dc = NewPrinter(dir, &setup);
  ASSERT_NE(dc, nullptr);
  const std::string path = dir / "doc.pdf";
  DOCINFOA info{sizeof(DOCINFOA), "Two pages", path.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  EXPECT_EQ(StartDocA(dc, &info), SP_ERROR);  // one document at a time
  HFONT font = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ Ｐゴシック");
  HGDIOBJ old = SelectObject(dc, font);
  for (int page = 1; page <= 2; ++page) {
    ASSERT_EQ(StartPage(dc), 1);
    const std::string words = "Page " + std::to_string(page) + " of the document";
    TextOutA(dc, 100, 100, words.c_str(), int(words.size()));
    SetTextColor(dc, RGB(200, 0, 0));
    TextOutA(dc, 100, 200, "日本語の行", 10);
    SetTextColor(dc, 0);
    // Outside the clip: not printed.
    IntersectClipRect(dc, 0, 0, 600, 600);
    TextOutA(dc, 700, 700, "clipped away", 12);
    SelectClipRgn(dc, nullptr);
    RECT box{100, 400, 300, 500};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &box, blue);
    DeleteObject(blue);
    ASSERT_EQ(EndPage(dc), 1);
  }
  EXPECT_EQ(pel::gdi::PrintedPages(dc), 2);
  ASSERT_EQ(EndDoc(dc), 1);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  ASSERT_TRUE(Exists(path));
  EXPECT_FALSE(Exists(setup.output));

  const std::string text = CommandOutput("pdftotext -layout '" + path + "' -");
  EXPECT_NE(text.find("Page 1 of the document"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 2 of the document"), std::string::npos) << text;
  EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"日本語の行")), std::string::npos) << text;
  EXPECT_EQ(text.find("clipped"), std::string::npos) << text;
  EXPECT_EQ(Squeezed(CommandOutput("pdfinfo '" + path + "' | grep -E '^(Pages|Title):'")),
            "Title: Two pages\nPages: 2\n");

  // The picture at 150 dpi: the blue box where the surface had it, moved by the printing
  // offset (24 pixels at 4 mm), and the words drawn by the PDF's own fonts.
  const std::string png = dir / "page";
  ASSERT_EQ(std::system(("pdftoppm -r 150 -f 1 -l 1 -png '" + path + "' '" + png + "'").c_str()), 0);
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png + "-1.png", &picture));
  EXPECT_EQ(picture.width, 1240);
  EXPECT_EQ(picture.At(124 + 100, 424 + 50), RGB(0, 0, 255));
  EXPECT_EQ(picture.At(124 + 24 + 250, 424 + 24 + 50), RGB(255, 255, 255));
  EXPECT_EQ(picture.At(20, 20), RGB(255, 255, 255));
  int dark = 0;
  for (int y = 124; y < 124 + 50; ++y)
    for (int x = 124; x < 124 + 400; ++x) dark += GetRValue(picture.At(x, y)) < 100;
  EXPECT_GT(dark, 500);
}

// Text of a turned font comes out turned: a word at 900 runs up the paper from its point.
TEST(PrinterDC, TurnedTextIsPrintedTurned) {
  pel::testing::ScratchDir dir("printer");
  const std::string path = dir / "turned.pdf";
  {
    PrinterSetup setup;
    setup.output = path;
    HDC dc = pel::gdi::CreatePrinterDC(setup);
    ASSERT_NE(dc, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), "Turned", nullptr, nullptr, 0};
    HFONT font = CreateFontA(-40, 0, 900, 900, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS Gothic");
    HGDIOBJ old = SelectObject(dc, font);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    ASSERT_TRUE(StartDocA(dc, &info) > 0 && StartPage(dc) == 1);
    TextOutA(dc, 300, 600, "Turned", 6);
    ASSERT_TRUE(EndPage(dc) == 1 && EndDoc(dc) == 1);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  const std::string png = dir / "turned";
  ASSERT_EQ(std::system(("pdftoppm -r 150 -f 1 -l 1 -png '" + path + "' '" + png + "'").c_str()), 0);
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png + "-1.png", &picture));
  // The ink, on the paper (the printing offset added): above the point and left of it.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 800; ++x)
      if (GetRValue(picture.At(x, y)) < 100) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left);
  EXPECT_GT(bottom - top, 2 * (right - left));
  EXPECT_LE(bottom, 24 + 600 + 2);
  EXPECT_LE(right, 30 + 300 + 2);
  EXPECT_GE(right, 30 + 300 - 12);
}

BOOL CALLBACK Refuse(HDC, int) { return FALSE; }

TEST(PrinterDC, AbortedDocumentsLeaveNoFile) {
  pel::testing::ScratchDir dir("printer");
  PrinterSetup setup;
  HDC dc = NewPrinter(dir, &setup);
  ASSERT_NE(dc, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "x", nullptr, nullptr, 0};
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document yet
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_EQ(StartPage(dc), 1);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // a page is open
  TextOutA(dc, 10, 10, "gone", 4);
  ASSERT_EQ(AbortDoc(dc), 1);
  EXPECT_FALSE(Exists(setup.output));
  EXPECT_EQ(EndDoc(dc), SP_ERROR);

  // An abort procedure that says no ends the document at the page's end.
  ASSERT_EQ(SetAbortProc(dc, &Refuse), 1);
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_EQ(StartPage(dc), 1);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_FALSE(Exists(setup.output));

  // Deleting a DC with a document open aborts it.
  SetAbortProc(dc, nullptr);
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_EQ(StartPage(dc), 1);
  DeleteDC(dc);
  EXPECT_FALSE(Exists(setup.output));

  // An output that cannot be written fails the start.
  setup.output = dir / "no/such/folder/out.pdf";
  dc = pel::gdi::CreatePrinterDC(setup);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(StartDocA(dc, &info), SP_ERROR);
  DeleteDC(dc);
}

}  // namespace
