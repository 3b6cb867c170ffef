// Printing real pages of the control to the layer's PDF printer, read back with poppler: header
// and footer on every page, copies, scaling, margins, form controls, the screen layout given
// back; the number format of the footer and the 3D frames. With PAGEPANE_PAINT_DUMP set to a
// folder, the first page of each document is left there as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmprint.h"
#include "pagepane/htmview.h"
#include "pel/canvas.h"
#include "pel/dialogscript.h"
#include "pel/pngread.h"
#include "pel/shell.h"
#include "pel/testing.h"
#include "trailbook/prefs.h"
#include "user/printdlg.h"

namespace {

using pel::testing::CommandOutput;

std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
    if (c == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
    out.push_back(c);
  }
  return out;
}

int Occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

class Printing : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    pel::gdi::PrinterSetup setup;
    setup.output = dir / "default.pdf";
    pel::ctl::SetPrinterSetup(setup);
  }
  void Show(const std::string& html) {
    CHtmPageStream* stream = Top().LoadFrameSet("text/html");
    stream->Write(html.c_str(), -1);
    stream->SetEOF();
    ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  }
  HtmPrintSettings Settings(const char* title = "Title") {
    HtmPrintSettings s;
    s.view = &Top().View();
    s.document = &Top().m_document;
    s.layout = Top().m_document.m_pLayout.get();
    s.title = title;
    s.url = kUrl;
    s.header = s.footer = TRUE;
    return s;
  }
  // Prints through the dialog, answered with the file and the copies; the PDF's path.
  std::string Print(CHtmPrintJob& job, const HtmPrintSettings& s, int copies = 1, const char* name = "out") {
    const std::string path = dir / (std::string(name) + ".pdf");
    pel::ctl::SetPrintDialogScript([path, copies](HWND dlg) {
      SetDlgItemTextA(dlg, edt1, path.c_str());
      SetDlgItemTextA(dlg, edt3, std::to_string(copies).c_str());
      SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
    });
    EXPECT_TRUE(job.Init(s));
    EXPECT_TRUE(job.Run());
    if (const char* dump = std::getenv("PAGEPANE_PAINT_DUMP")) {
      const std::string png = std::string(dump) + "/print-" + name;
      EXPECT_EQ(std::system(("pdftoppm -r 60 -f 1 -l 1 -png '" + path + "' '" + png + "'").c_str()), 0);
    }
    return path;
  }
  static std::string PageText(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    return CommandOutput("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' -");
  }
  static int PageCount(const std::string& pdf) {
    const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  }
  // Points from the paper's left edge to the first word "Line" of page 1 (-1: none).
  static double FirstLineLeft(const std::string& pdf) {
    const std::string box = CommandOutput("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - | grep -m1 '>Line<'");
    const size_t at = box.find("xMin=\"");
    return at == std::string::npos ? -1 : std::atof(box.c_str() + at + 6);
  }
  static std::string Lines(int count) {
    std::string html = "<html><body>";
    for (int i = 1; i <= count; ++i) html += "<p>Line " + std::to_string(i) + " of the long page</p>";
    return html + "</body></html>";
  }
  HtmBlockEntry RootEntry() {
    HtmBlockEntry e{};
    CHtmBlockStore& store = Top().m_document.m_store;
    store.ReadBlockEntry(store.Root(), &e);
    return e;
  }

  static constexpr const char* kUrl = "http://example.com/page.html";
  pel::testing::ScratchDir dir{"print"};
};

TEST_F(Printing, TwoPagesCarryTheHeaderAndTheirNumbers) {
  Show(Lines(50));
  const HtmBlockEntry before = RootEntry();
  CHtmPrintJob job;
  const std::string pdf = Print(job, Settings());
  ASSERT_EQ(PageCount(pdf), 2);
  EXPECT_EQ(job.m_nPages, 2);
  const std::string one = PageText(pdf, 1), two = PageText(pdf, 2);
  EXPECT_EQ(job.m_strDocName, "Title  ( http://example.com/page.html )");
  for (const std::string* page : {&one, &two})
    EXPECT_NE(Squeezed(*page).find("Title ( http://example.com/page.html )\n"), std::string::npos) << *page;
  EXPECT_NE(Squeezed(one).find("\n- 1 -"), std::string::npos) << one;
  EXPECT_NE(Squeezed(two).find("\n- 2 -"), std::string::npos) << two;
  // Every line printed once, none cut between the pages.
  const std::string both = one + two;
  for (int i = 1; i <= 50; ++i)
    EXPECT_EQ(Occurrences(both, "Line " + std::to_string(i) + " of"), 1) << i;
  EXPECT_NE(one.find("Line 1 of"), std::string::npos);
  EXPECT_NE(two.find("Line 50 of"), std::string::npos);
  // The screen has its layout back, and the view paints again.
  const HtmBlockEntry after = RootEntry();
  EXPECT_EQ(after.outer.right - after.outer.left, before.outer.right - before.outer.left);
  EXPECT_EQ(after.margins.left, before.margins.left);
  EXPECT_FALSE(Top().View().Painter().m_bPrinting);
  EXPECT_EQ(Top().m_document.m_store.LayoutFlags() & 1, 0);
  EXPECT_TRUE(IsWindowEnabled(Top().View().GetSafeHwnd()));
  EXPECT_EQ(HtmPrintStatusWindow(), nullptr);
}

TEST_F(Printing, AnEmptyTitleLeavesTheAddressAlone) {
  Show(Lines(3));
  CHtmPrintJob job;
  const std::string pdf = Print(job, Settings(""));
  EXPECT_EQ(job.m_strDocName, "  ( http://example.com/page.html )");
  EXPECT_EQ(job.m_strStatusName, "http://example.com/page.html");
  EXPECT_NE(PageText(pdf, 1).find("( http://example.com/page.html )"), std::string::npos);
  EXPECT_EQ(PageText(pdf, 1).find("Title"), std::string::npos);
  // Long names stop at 256 bytes.
  const std::string longTitle(300, 'T');
  CHtmPrintJob cut;
  ASSERT_TRUE(cut.Init(Settings(longTitle.c_str())));
  EXPECT_EQ(cut.m_strDocName, std::string(256, 'T'));
}

TEST_F(Printing, CopiesRepeatEachPageInTurn) {
  Show(Lines(50));
  CHtmPrintJob job;
  const std::string pdf = Print(job, Settings(), 3);
  ASSERT_EQ(PageCount(pdf), 6);
  const char* expected[6] = {"- 1 -", "- 1 -", "- 1 -", "- 2 -", "- 2 -", "- 2 -"};
  for (int p = 1; p <= 6; ++p)
    EXPECT_NE(Squeezed(PageText(pdf, p)).find(expected[p - 1]), std::string::npos) << p;
  EXPECT_EQ(job.m_nPages, 2);
  EXPECT_EQ(job.m_nCopies, 3);
}

TEST_F(Printing, WidePagesScaleDownToTheirLimit) {
  // The printable width of A4 at 150 dpi with a 4 mm edge: 1216 pixels, 20.59 cm; the layout's
  // pixels are the screen's (96 an inch): 778 of them make the paper's width.
  struct Case {
    int tableWidth;
    bool scaled;
  } cases[] = {{700, false}, {1167, true}, {1556, false}};
  for (const Case& c : cases) {
    Show("<html><body><table border=1 width=" + std::to_string(c.tableWidth) +
         "><tr><td>Wide cell words</td><td>right</td></tr></table></body></html>");
    CHtmPrintJob job;
    HtmPrintSettings s = Settings();
    s.left = s.right = 0;
    const std::string pdf = Print(job, s, 1, ("wide" + std::to_string(c.tableWidth)).c_str());
    EXPECT_EQ(job.m_bScale, c.scaled) << c.tableWidth << ": content " << job.m_nContentWidth << " page " << job.m_nPageWidth;
    EXPECT_NE(PageText(pdf, 1).find("Wide cell words"), std::string::npos) << c.tableWidth;
    if (c.tableWidth == 1167) {
      EXPECT_GT(job.m_nContentWidth * 10, job.m_nPageWidth * 14);
      EXPECT_LT(job.m_nContentWidth * 10, job.m_nPageWidth * 16);
      // Scaled, the right cell's word is still on the paper.
      EXPECT_NE(PageText(pdf, 1).find("right"), std::string::npos);
    }
  }
}

TEST_F(Printing, MarginsHaveTheirFloors) {
  Show(Lines(2));
  struct Case {
    LONG left, top, right, bottom;
    BOOL header, footer;
    HtmRect expected;
  } cases[] = {
      {0, 0, 0, 0, FALSE, FALSE, {200, 200, 200, 200}},
      {-4, 5, 0, 3, TRUE, FALSE, {200, 1000, 200, 300}},
      {0, 5, 0, 3, FALSE, TRUE, {200, 500, 200, 1000}},
      {15, 20, 25, 30, TRUE, TRUE, {1500, 2000, 2500, 3000}},
  };
  for (const Case& c : cases) {
    HtmPrintSettings s = Settings();
    s.left = c.left, s.top = c.top, s.right = c.right, s.bottom = c.bottom;
    s.header = c.header, s.footer = c.footer;
    CHtmPrintJob job;
    ASSERT_TRUE(job.Init(s));
    EXPECT_EQ(job.m_marginsHm.left, c.expected.left);
    EXPECT_EQ(job.m_marginsHm.top, c.expected.top);
    EXPECT_EQ(job.m_marginsHm.right, c.expected.right);
    EXPECT_EQ(job.m_marginsHm.bottom, c.expected.bottom);
  }
  // On paper: 2 mm from the paper's edge, the 4 mm unprintable edge already past it.
  HtmPrintSettings s = Settings();
  s.left = 0;
  s.header = s.footer = FALSE;
  CHtmPrintJob job;
  const std::string pdf = Print(job, s);
  EXPECT_EQ(job.m_page.marginsHm.left, 0);
  EXPECT_EQ(job.m_page.content.left, 0);
  EXPECT_NEAR(FirstLineLeft(pdf), 4 * 72 / 25.4, 3.0);
}

TEST_F(Printing, FormsPrintTheirControlTextsAndBoxes) {
  Show("<html><body><form>Name <input type=text name=n value=\"typed words\" size=30>"
       "<input type=checkbox name=a checked> <input type=checkbox name=b>"
       "<br><textarea name=t rows=4 cols=30>first row\r\nsecond row</textarea>"
       "<select name=s><option>Apple<option selected>Banana</select>"
       "<br><input type=submit value=\"Send it\"> <input type=reset value=\"Clear all\"> <input type=button "
       "value=\"Go on\"></form></body></html>");
  // Controls with windows are placed as objects of their size, as the view places them.
  CHtmLayout& layout = *Top().m_document.m_pLayout;
  CHtmBlockStore& store = Top().m_document.m_store;
  CHtmDocument& d = Top().m_document;
  for (int f = 0; f < d.GetFormCount(); ++f)
    for (int i = 0; CHtmFormControl* n = d.GetFormElement(f, i); ++i)
      if (layout.NodeBlock(n) == kHtmNone && !dynamic_cast<CHtmCheckBoxElement*>(n)) {
        store.SelectBlock(store.Root());
        EXPECT_TRUE(layout.AddSizedObject(n, SIZE{200, 60}, nullptr));
      }
  store.SelectBlock(store.Root());
  store.LayoutAll();
  std::vector<std::pair<int32_t, DWORD>> cells;
  for (int32_t id = 0; id < store.Table().Count(); ++id) {
    HtmBlockEntry e;
    if (store.ReadBlockEntry(id, &e) && e.node) cells.emplace_back(id, store.GetCellCountOfBlock(id));
  }
  CHtmPrintJob job;
  HtmPrintSettings s = Settings();
  const std::string pdf = Print(job, s, 1, "form");
  const std::string text = PageText(pdf, 1);
  // Push buttons print their labels.
  for (const char* word : {"Name", "typed words", "first row", "second row", "Banana", "Send it", "Clear all", "Go on"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  EXPECT_EQ(text.find("Apple"), std::string::npos);
  EXPECT_EQ(job.m_nBoxesChecked, 1);
  EXPECT_EQ(job.m_nBoxesClear, 1);
  // The control texts are the paper's only: the blocks hold what they held before.
  for (auto [id, count] : cells) EXPECT_EQ(store.GetCellCountOfBlock(id), count) << id;
}

TEST_F(Printing, NothingToPrintAndACancelledDialog) {
  Show("<html><body></body></html>");
  CHtmPrintJob job;
  ASSERT_TRUE(job.Init(Settings()));
  bool asked = false;
  pel::ctl::SetPrintDialogScript([&](HWND dlg) {
    asked = true;
    SendDlgItemMessageA(dlg, IDCANCEL, BM_CLICK, 0, 0);
  });
  EXPECT_TRUE(pel::testing::DialogScript::Run({{"Error", [](HWND box) {
                                                  pel::testing::DialogScript::Click(box, IDOK);
                                                  return true;
                                                }}},
                                              [&] { EXPECT_TRUE(job.Run()); }));
  EXPECT_FALSE(asked);
  pel::ctl::SetPrintDialogScript(nullptr);

  Show(Lines(3));
  const HtmBlockEntry before = RootEntry();
  CHtmPrintJob cancelled;
  ASSERT_TRUE(cancelled.Init(Settings()));
  pel::ctl::SetPrintDialogScript([](HWND dlg) { SendDlgItemMessageA(dlg, IDCANCEL, BM_CLICK, 0, 0); });
  EXPECT_TRUE(cancelled.Run());
  EXPECT_EQ(cancelled.m_nPages, 0);
  EXPECT_EQ(RootEntry().outer.right, before.outer.right);
  EXPECT_EQ(Top().m_document.m_store.LayoutFlags() & 1, 0);
  EXPECT_FALSE(Top().View().Painter().m_bPrinting);

  // A file the printer cannot write: the job says so and gives the screen back.
  CHtmPrintJob unwritable;
  ASSERT_TRUE(unwritable.Init(Settings()));
  const std::string nowhere = dir / "no/such/folder/out.pdf";
  pel::ctl::SetPrintDialogScript([nowhere](HWND dlg) {
    SetDlgItemTextA(dlg, edt1, nowhere.c_str());
    SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
  });
  bool told = false;
  EXPECT_TRUE(pel::testing::DialogScript::Run({{"Error", [&](HWND box) {
                                                  told = true;
                                                  pel::testing::DialogScript::Click(box, IDOK);
                                                  return true;
                                                }}},
                                              [&] { EXPECT_FALSE(unwritable.Run()); }));
  EXPECT_TRUE(told);
  EXPECT_EQ(RootEntry().outer.right, before.outer.right);
  EXPECT_TRUE(IsWindowEnabled(Top().View().GetSafeHwnd()));
  EXPECT_EQ(HtmPrintStatusWindow(), nullptr);

  HtmPrintSettings none;
  CHtmPrintJob empty;
  EXPECT_FALSE(empty.Init(none));
  EXPECT_FALSE(empty.Run());
}

// An image that cannot be drawn prints its placeholder frame, inside its 3D border in the
// default frame colours.
TEST_F(Printing, ImagesPrintTheirBordersAndPlaceholders) {
  Show("<html><body><p>Before the picture</p><p>Next to it</p></body></html>");
  CHtmDocument& d = Top().m_document;
  CHtmBlockStore& store = d.m_store;
  CHtmImageElement image;
  image.m_pDocument = &d;
  image.m_nBorder = 4;
  store.SelectBlock(store.Root());
  ASSERT_TRUE(d.m_pLayout->AddSizedObject(&image, SIZE{150, 100}, nullptr));
  store.SelectBlock(store.Root());
  store.LayoutAll();
  // A picture the cache holds is made for the screen again after printing: asked for anew.
  CHtmImageReference user;
  user.key = 77;
  bool created = false;
  CHtmImageData* cached = CHtmImageCache::Get().GetImage(&user, "http://print.test/p.gif", false, false, &created);
  ASSERT_TRUE(cached);
  EXPECT_TRUE(cached->IsUsable());
  CHtmPrintJob job;
  const std::string pdf = Print(job, Settings(), 1, "image");
  EXPECT_EQ(job.m_nObjectsPrinted, 1);
  EXPECT_FALSE(cached->IsUsable());
  cached->RemoveUser(&user);
  const std::string png = dir / "image";
  ASSERT_EQ(std::system(("pdftoppm -r 150 -f 1 -l 1 -png '" + pdf + "' '" + png + "'").c_str()), 0);
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png + "-1.png", &picture));
  int light = 0, dark = 0, black = 0;
  // The longest black runs along a row and down a column: the placeholder's frame (the text's
  // strokes are short, and thinner in a serif face).
  int across = 0, down = 0;
  std::vector<int> column(size_t(picture.width), 0);
  for (int y = 0; y < picture.height / 3; ++y) {
    int run = 0;
    for (int x = 0; x < picture.width; ++x) {
      const COLORREF c = picture.At(x, y);
      light += c == RGB(221, 221, 221);
      dark += c == RGB(96, 96, 96);
      black += c == RGB(0, 0, 0);
      // The rasteriser smooths the line a little: near-black counts (the 3D edge's grey does not).
      const bool b = GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64;
      run = b ? run + 1 : 0;
      column[size_t(x)] = b ? column[size_t(x)] + 1 : 0;
      across = std::max(across, run);
      down = std::max(down, column[size_t(x)]);
    }
  }
  // Strips several pixels wide along sides of 150 and 100 pixels (more on paper).
  EXPECT_GT(light, 4 * 250);
  EXPECT_GT(dark, 4 * 250);
  EXPECT_GT(across, 150);  // the placeholder's frame
  EXPECT_GT(down, 100);
  EXPECT_LT(black, 2 * 2 * 400);  // one pixel wide
  d.m_pLayout->SetNodeBlock(&image, kHtmNone);
}

// A very long document stops after page 999 (on small paper, to keep the pages few).
TEST_F(Printing, TheLongestDocumentEndsAtPage999) {
  pel::gdi::PrinterSetup small;
  small.output = dir / "default.pdf";
  small.dpi = 96;
  small.paperWidthMm = 60;
  small.paperHeightMm = 25;
  small.offsetXMm = small.offsetYMm = 0;
  pel::ctl::SetPrinterSetup(small);
  std::string html = "<html><body><pre>";
  for (int i = 1; i <= 5000; ++i) html += "Row " + std::to_string(i) + "\n";
  Show(html + "</pre></body></html>");
  HtmPrintSettings s = Settings();
  s.header = s.footer = FALSE;
  s.left = s.top = s.right = s.bottom = 0;
  CHtmPrintJob job;
  const std::string pdf = Print(job, s, 1, "long");
  EXPECT_EQ(job.m_nPages, CHtmPrintJob::kMostPages);
  EXPECT_EQ(PageCount(pdf), 999);
  EXPECT_NE(PageText(pdf, 1).find("Row 1\n"), std::string::npos) << PageText(pdf, 1);
  EXPECT_NE(PageText(pdf, 999).find("Row "), std::string::npos);
  EXPECT_EQ(PageText(pdf, 999).find("Row 5000"), std::string::npos);
}

// Cancel in the status dialog between pages: the document is dropped, the screen given back.
TEST_F(Printing, CancelInTheStatusDialogDropsTheDocument) {
  Show(Lines(50));
  const HtmBlockEntry before = RootEntry();
  static bool sawStatus = false;
  sawStatus = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
    if (HtmPrintStatusWindow()) {
      sawStatus = true;
      HtmCancelPrinting();
    }
  });
  CHtmPrintJob job;
  const std::string pdf = Print(job, Settings(), 2, "cancelled");
  KillTimer(nullptr, timer);
  EXPECT_TRUE(sawStatus);
  EXPECT_EQ(job.m_nPages, 0);
  EXPECT_NE(access(pdf.c_str(), F_OK), 0) << "nothing of the job is kept";
  EXPECT_EQ(RootEntry().outer.right, before.outer.right);
  EXPECT_TRUE(IsWindowEnabled(Top().View().GetSafeHwnd()));
  EXPECT_EQ(HtmPrintStatusWindow(), nullptr);
}

// The view's print command takes the margins and the header and footer switches from the
// viewer preferences.
TEST_F(Printing, TheViewsCommandUsesTheViewerPreferences) {
  Show(Lines(5));
  ASSERT_TRUE(SavePrintHeader(0) >= 0);
  ASSERT_TRUE(SavePrintFooter(1) >= 0);
  ASSERT_TRUE(SavePrintMargin(RECT{30, 10, 10, 10}));
  const std::string path = dir / "command.pdf";
  pel::ctl::SetPrintDialogScript([path](HWND dlg) {
    SetDlgItemTextA(dlg, edt1, path.c_str());
    SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
  });
  SendMessageA(Top().View().GetSafeHwnd(), WM_COMMAND, kHtmCmdPrint, 0);
  const std::string text = PageText(path, 1);
  EXPECT_NE(Squeezed(text).find("\n- 1 -"), std::string::npos) << text;
  EXPECT_EQ(text.find("( "), std::string::npos) << "no header: " << text;
  // 30 mm on the left: the first word that far from the paper's edge.
  EXPECT_NEAR(FirstLineLeft(path), 30 * 72 / 25.4, 3.0);
  SavePrintMargin(RECT{10, 10, 10, 10});
}

TEST(PrintNumbers, FormatsByTheFlags) {
  struct Case {
    int32_t value;
    DWORD flags;
    const char* text;
  } cases[] = {
      {12, 0x909, "       12"},
      {0, 0x1000 | 0x909, ""},
      {-3, 0x1000 | 0x909, ""},
      {7, 0x1000 | 0x9, "7"},
      {-5, 0x109, "-5"},
      {-5, 0x009, "5"},
      {3, 0x209, "+3"},
      {7, 0xC04, "0007"},
      {-7, 0xD04, "00-7"},
      {5, 0x029, "0.05"},
      {1234, 0x029, "12.34"},
      {1234567, 0x003, "567"},
      {0, 0x009, "0"},
      {INT32_MIN, 0x10F, "-2147483648"},
  };
  for (const Case& c : cases) {
    char out[24] = "garbage";
    const int n = HtmFormatNumber(c.value, out, c.flags);
    EXPECT_STREQ(out, c.text) << c.value << " " << std::hex << c.flags;
    EXPECT_EQ(n, int(std::string(c.text).size()));
  }
}

TEST(PrintFrames, ThreeDFramesMitreOnlyWideCorners) {
  pel::testing::Canvas c(40, 40);
  const COLORREF light = RGB(221, 221, 221), dark = RGB(96, 96, 96);
  CHtmPrintPainter::DrawFrame3d(c.dc, RECT{0, 0, 20, 20}, 1, light, dark);
  EXPECT_EQ(GetPixel(c.dc, 5, 0), light);
  EXPECT_EQ(GetPixel(c.dc, 0, 5), light);
  EXPECT_EQ(GetPixel(c.dc, 19, 5), dark);
  EXPECT_EQ(GetPixel(c.dc, 5, 19), dark);
  EXPECT_EQ(GetPixel(c.dc, 19, 0), light);  // no mitre: the top strip runs the whole width
  EXPECT_EQ(GetPixel(c.dc, 0, 19), light);
  CHtmPrintPainter::DrawFrame3d(c.dc, RECT{20, 20, 40, 40}, 4, light, dark);
  // Top right: light above the diagonal, dark below it.
  EXPECT_EQ(GetPixel(c.dc, 36, 20), light);
  EXPECT_EQ(GetPixel(c.dc, 39, 23), dark);
  EXPECT_EQ(GetPixel(c.dc, 23, 39), dark);
  EXPECT_EQ(GetPixel(c.dc, 20, 36), light);
  EXPECT_EQ(GetPixel(c.dc, 30, 30), GetPixel(c.dc, 10, 10));  // the inside untouched
  CHtmPrintPainter::DrawFrame3d(c.dc, RECT{0, 20, 20, 40}, 0, light, dark);
  EXPECT_EQ(GetPixel(c.dc, 0, 30), GetPixel(c.dc, 10, 10));
}

}  // namespace
