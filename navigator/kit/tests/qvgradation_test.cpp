// The gradation bar and the gradation editor: stops added, dragged and removed with the mouse,
// the point and angle placed with it, the table's messages, and the five gradation types drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pel/pngread.h"
#include "qvcolorhost.h"
#include "qvkit/qvgradbar.h"
#include "qvkit/qvgradedit.h"
#include "qvkit/qvutil.h"
#include "qvtestcheck.h"
#include "sundries32/sundries32.h"
#include "win32/globalmem.h"

namespace {

using qvtest::Fired;

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

struct Bar : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "bar", WS_POPUP | WS_VISIBLE, 0, 0, 260, 80, nullptr, nullptr));
    bar = qvtest::MakeControl<PLGradationBar10>(host, u"{C1D68A33-0852-11CF-96E0-0020AFD806F4}", "PLGradationBar10", 4,
                                                4, 232, 60);
    ASSERT_NE(bar, nullptr);
    table = bar->GetTable();
    ASSERT_EQ(table->GetOwnerWindow(), bar->m_hWnd);
  }
  void TearDown() override { host.DestroyWindow(); }
  LPARAM AtPosition(int v) const { return At(bar->MarkerX(v), 10); }
  void Press(UINT down, UINT up, int from, int to) {
    SendMessageA(bar->m_hWnd, down, MK_LBUTTON, AtPosition(from));
    if (from != to) SendMessageA(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, AtPosition(to));
    SendMessageA(bar->m_hWnd, up, 0, AtPosition(to));
  }
  int Invoke(DISPID id, int arg = 0) {
    QvPropValue in, out;
    in.value = arg;
    const BYTE types[] = {VT_I4, 0};
    EXPECT_EQ(bar->GetCtrl()->InvokeHelper(id, DISPATCH_METHOD, VT_I4, &out, types, &in), S_OK);
    return out.value;
  }
  qvtest::Host host;
  PLGradationBar10* bar = nullptr;
  CQvTransitionColorTable* table = nullptr;
};

TEST_F(Bar, NewBarIsBlackToWhite) {
  QvPropValue v;
  EXPECT_EQ(bar->GetCtrl()->GetProperty(1, VT_I4, &v), S_OK);
  EXPECT_EQ(v.value, 0);
  EXPECT_EQ(bar->GetCtrl()->GetProperty(2, VT_I4, &v), S_OK);
  EXPECT_EQ(v.value, 0xFFFFFF);
  EXPECT_EQ(bar->CtrlGetProperty(3, VT_I4, &v), E_NOTIMPL);  // the table is had typed
  EXPECT_EQ(QvGradationTableOf(bar->m_hWnd), table);
  for (int v : {0, 1, 37, 50, 99, 100}) EXPECT_EQ(bar->PositionAt(POINT{bar->MarkerX(v), 5}), v) << v;
  EXPECT_EQ(bar->PositionAt(POINT{-1, 5}), -1);
  qvtest::Dump(host.m_hWnd, "qvgradbar_new.png");
}

TEST_F(Bar, ClickOnAFreeSpotAddsAStopInTheCurrentColour) {
  table->SetStartColor(0x112233);
  host.fired.clear();
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 50, 50);
  ASSERT_EQ(table->GetCount(), 1);
  EXPECT_EQ(table->GetAt(1)->GetPosition(), 50);
  EXPECT_EQ(table->GetAt(1)->GetColor(), 0x112233u);
  ASSERT_GE(host.fired.size(), 2u);
  EXPECT_EQ(host.fired[0], (Fired{QV_GRADBAREVENT_CURRENT, {1}}));
  EXPECT_EQ(host.fired[1], (Fired{QV_GRADBAREVENT_CHANGE, {}}));
  EXPECT_EQ(bar->CurrentIndex(), 1);
  EXPECT_FALSE(bar->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
  // A click within one position of the stop takes it instead of adding one.
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 51, 51);
  EXPECT_EQ(table->GetCount(), 1);
  EXPECT_EQ(table->GetAt(1)->GetPosition(), 51);
}

TEST_F(Bar, DraggingAStopOntoAnEndGivesItsColour) {
  table->Add(0x0000FF, 50);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 50, 100);
  EXPECT_EQ(table->GetCount(), 0);
  EXPECT_EQ(table->GetEndColor(), 0x0000FFu);
  EXPECT_EQ(bar->CurrentIndex(), 1);  // the end marker
  EXPECT_EQ(bar->CurrentColor(), 0x0000FFu);
  table->Add(0x00FF00, 40);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 40, 0);
  EXPECT_EQ(table->GetStartColor(), 0x00FF00u);
  EXPECT_EQ(bar->CurrentIndex(), 0);
  // A click on the free end adds a stop and drops it again: the end is selected, unchanged.
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 100, 100);
  EXPECT_EQ(table->GetCount(), 0);
  EXPECT_EQ(table->GetEndColor(), 0x0000FFu);
  EXPECT_EQ(bar->CurrentIndex(), 1);
}

TEST_F(Bar, NoMoreThanNinetyNineStops) {
  for (int i = 0; i < 99; ++i) table->Add(RGB(i, 0, 0), 10);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 60, 60);
  EXPECT_EQ(table->GetCount(), 99);
  EXPECT_FALSE(bar->Dragging());
}

TEST_F(Bar, RightButtonRemovesAndTheCurrentIndexFollows) {
  table->Add(1, 30);
  table->Add(2, 60);
  EXPECT_EQ(bar->CurrentIndex(), 2);
  host.fired.clear();
  Press(WM_RBUTTONDOWN, WM_RBUTTONUP, 31, 31);
  ASSERT_EQ(table->GetCount(), 1);
  EXPECT_EQ(table->GetAt(1)->GetPosition(), 60);
  ASSERT_FALSE(host.fired.empty());
  EXPECT_EQ(host.fired[0], (Fired{QV_GRADBAREVENT_CURRENT, {2}}));
  // The end stays current when a stop before it goes.
  EXPECT_EQ(Invoke(6, 2), 1);
  table->RemoveAt(1);
  EXPECT_EQ(bar->CurrentIndex(), 1);
  Press(WM_RBUTTONDOWN, WM_RBUTTONUP, 80, 80);  // nothing there
  EXPECT_EQ(table->GetCount(), 0);
}

TEST_F(Bar, MethodsAndTableMessages) {
  table->Add(0x0000FF, 25);
  table->Add(0x00FF00, 75);
  EXPECT_EQ(Invoke(4), 2);
  EXPECT_EQ(Invoke(6, 4), 0);  // n + 2
  EXPECT_EQ(Invoke(4), 2);
  host.fired.clear();
  EXPECT_EQ(Invoke(6, 0), 1);
  EXPECT_EQ(host.fired, (std::vector<Fired>{{QV_GRADBAREVENT_CURRENT, {0}}}));
  EXPECT_EQ(Invoke(5, 0x123456), 1);
  EXPECT_EQ(table->GetStartColor(), 0x123456u);
  EXPECT_EQ(Invoke(8), 0x123456);
  Invoke(6, 1);
  Invoke(5, 0xABCDEF);
  EXPECT_EQ(table->GetAt(1)->GetColor(), 0xABCDEFu);
  CQvTransitionColorTable other;
  other.Add(5, 5);
  host.fired.clear();
  table->Copy(other);
  EXPECT_EQ(bar->CurrentIndex(), 1);
  EXPECT_EQ(host.fired, (std::vector<Fired>{{QV_GRADBAREVENT_CURRENT, {1}}, {QV_GRADBAREVENT_CHANGE, {}}}));
  table->RemoveAll();
  EXPECT_EQ(bar->CurrentIndex(), 0);
}

TEST_F(Bar, CancelModeEndsTheDrag) {
  SendMessageA(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, AtPosition(30));
  EXPECT_TRUE(bar->Dragging());
  EXPECT_EQ(GetCapture(), bar->m_hWnd);
  SendMessageA(bar->m_hWnd, WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(bar->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageA(bar->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, AtPosition(70));
  EXPECT_EQ(table->GetAt(1)->GetPosition(), 30);  // no drag runs any more
}

TEST_F(Bar, SmallClientIsEnlarged) {
  PLGradationBar10* small = qvtest::MakeControl<PLGradationBar10>(host, u"{C1D68A33-0852-11CF-96E0-0020AFD806F4}",
                                                                  "PLGradationBar10", 240, 4, 20, 20);
  ASSERT_NE(small, nullptr);
  UpdateWindow(small->m_hWnd);
  RECT r;
  GetClientRect(small->m_hWnd, &r);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 40);
}

TEST_F(Bar, PictureOfStops) {
  table->SetStartColor(RGB(255, 0, 0));
  table->SetEndColor(RGB(0, 0, 255));
  table->Add(RGB(0, 255, 0), 50);
  table->Add(RGB(255, 255, 0), 20);
  UpdateWindow(bar->m_hWnd);
  HDC dc = GetDC(bar->m_hWnd);
  RECT c;
  GetClientRect(bar->m_hWnd, &c);
  // The gradient area starts 11 pixels in and 7 below the band.
  int left = c.left + 11, right = c.right - 12, y = 23 + 7 + 5;
  COLORREF first = GetPixel(dc, left, y), last = GetPixel(dc, right, y);
  EXPECT_GT(GetRValue(first), 250);
  EXPECT_LT(GetGValue(first), 10);
  EXPECT_GT(GetBValue(last), 250);
  EXPECT_LT(GetRValue(last), 10);
  EXPECT_EQ(GetPixel(dc, left - 2, y), RGB(0, 0, 0));  // the sunken frame's inner black line
  EXPECT_EQ(GetPixel(dc, left - 1, y), RGB(0x80, 0x80, 0x80));
  COLORREF middle = GetPixel(dc, (left + right + 1) / 2, y);
  EXPECT_GT(GetGValue(middle), 240);
  EXPECT_LT(GetRValue(middle), 20);
  ReleaseDC(bar->m_hWnd, dc);
  qvtest::Dump(host.m_hWnd, "qvgradbar_stops.png");
}

// The end labels stand whole inside the bar: "0" and "100" leave the bar's outer columns
// free of ink while their digits lie near the ends.
TEST_F(Bar, EndLabelsAreNotCut) {
  UpdateWindow(bar->m_hWnd);
  HDC dc = GetDC(bar->m_hWnd);
  RECT c;
  GetClientRect(bar->m_hWnd, &c);
  auto inked = [&](int x) {
    int n = 0;
    for (int y = 0; y < 23 - 9; ++y) n += GetPixel(dc, x, y) == RGB(0, 0, 0);
    return n;
  };
  EXPECT_EQ(inked(c.left), 0);
  EXPECT_EQ(inked(c.right - 1), 0);
  int nearRight = 0, nearLeft = 0;
  for (int x = c.right - 14; x < c.right - 1; ++x) nearRight += inked(x);
  for (int x = c.left + 1; x < c.left + 14; ++x) nearLeft += inked(x);
  EXPECT_GT(nearRight, 0);
  EXPECT_GT(nearLeft, 0);
  ReleaseDC(bar->m_hWnd, dc);
  qvtest::Dump(host.m_hWnd, "qvgradbar_labels.png");
}

// ---- gradation editor

struct Editor : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "edit", WS_POPUP | WS_VISIBLE, 0, 0, 120, 120, nullptr, nullptr));
    edit = qvtest::MakeControl<PLGradationEdit10>(host, u"{C1D68D33-0852-11CF-96E0-0020AFD806F4}", "PLGradationEdit10",
                                                  0, 0, 106, 106);
    ASSERT_NE(edit, nullptr);
    RECT t = edit->Target();
    ASSERT_EQ(t.right - t.left, 100);  // one pixel a percent
  }
  void TearDown() override { host.DestroyWindow(); }
  int Read(DISPID id) {
    QvPropValue v;
    EXPECT_EQ(edit->GetCtrl()->GetProperty(id, VT_I2, &v), S_OK);
    return v.value;
  }
  void Write(DISPID id, int value) {
    QvPropValue v;
    v.value = value;
    EXPECT_EQ(edit->GetCtrl()->SetPropertyV(id, VT_I2, v), S_OK);
  }
  void Drag(POINT from, POINT to) {
    SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(from.x, from.y));
    SendMessageA(edit->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(to.x, to.y));
    SendMessageA(edit->m_hWnd, WM_LBUTTONUP, 0, At(to.x, to.y));
  }
  qvtest::Host host;
  PLGradationEdit10* edit = nullptr;
};

// Client x 52 is 50 percent (the target starts at 3).
TEST_F(Editor, ReleaseAroundTheCentreTurnsTheAngle) {
  struct Case {
    POINT release;
    int angle;
  } cases[] = {{{52, 10}, 90}, {{52, 95}, 270}, {{95, 52}, 0}, {{10, 52}, 180}, {{92, 12}, 45}};
  for (const Case& c : cases) {
    host.fired.clear();
    Drag(POINT{52, 20}, c.release);
    EXPECT_EQ(Read(6), c.angle) << c.release.x << "," << c.release.y;
    if (c.angle != 0) {
      EXPECT_EQ(host.fired, (std::vector<Fired>{{QV_GRADEDITEVENT_ANGLE, {c.angle}}}));
    }
    EXPECT_EQ(Read(3), 50);  // the point stays
  }
  EXPECT_EQ(edit->DragMode(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Editor, DragFromTheCentreOrOnTypeTwoMovesThePoint) {
  host.fired.clear();
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(53, 53));
  EXPECT_EQ(edit->DragMode(), 2);
  EXPECT_TRUE(edit->CursorHidden());
  Write(3, 10);  // no write during a drag
  EXPECT_EQ(Read(3), 50);
  SendMessageA(edit->m_hWnd, WM_LBUTTONUP, 0, At(80, 53));
  EXPECT_FALSE(edit->CursorHidden());
  EXPECT_EQ(Read(3), 78);
  EXPECT_EQ(Read(4), 51);
  EXPECT_EQ(host.fired, (std::vector<Fired>{{QV_GRADEDITEVENT_POINTX, {78}}, {QV_GRADEDITEVENT_POINTY, {51}}}));
  Write(5, 2);
  host.fired.clear();
  Drag(POINT{10, 10}, POINT{30, 90});
  EXPECT_EQ(Read(3), 28);
  EXPECT_EQ(Read(4), 88);
  EXPECT_EQ(Read(6), 0);
  EXPECT_EQ(host.fired.size(), 2u);
  // Released beyond the area (the capture still reports it): the border.
  Drag(POINT{10, 10}, POINT{300, -40});
  EXPECT_EQ(Read(3), 100);
  EXPECT_EQ(Read(4), 0);
}

TEST_F(Editor, WritesOutsideTheRangesChangeNothing) {
  Write(3, 101);
  Write(4, -1);
  Write(5, 0);
  Write(5, 6);
  Write(6, 360);
  EXPECT_EQ(Read(3), 50);
  EXPECT_EQ(Read(4), 50);
  EXPECT_EQ(Read(5), 1);
  EXPECT_EQ(Read(6), 0);
  Write(1, 0x00FF00);  // the end colour: the bar's property 2
  Write(2, 0x0000FF);
  EXPECT_EQ(edit->GetTable()->GetEndColor(), 0x00FF00u);
  EXPECT_EQ(edit->GetTable()->GetStartColor(), 0x0000FFu);
  QvPropValue v;
  EXPECT_EQ(edit->CtrlGetProperty(7, VT_I4, &v), E_NOTIMPL);
  EXPECT_EQ(QvGradationTableOf(edit->m_hWnd), edit->GetTable());
}

TEST_F(Editor, TableChangesRepaint) {
  UpdateWindow(edit->m_hWnd);
  RECT r;
  EXPECT_FALSE(GetUpdateRect(edit->m_hWnd, &r, FALSE));
  QvGradationTableOf(edit->m_hWnd)->Add(0x00FFFF, 50);
  EXPECT_TRUE(GetUpdateRect(edit->m_hWnd, &r, FALSE));
  UpdateWindow(edit->m_hWnd);
  edit->GetTable()->GetAt(1)->SetPosition(40);
  EXPECT_TRUE(GetUpdateRect(edit->m_hWnd, &r, FALSE));
}

// A gradation over black, yellow at 40 and white, with its centre off the middle.
QvGradationRecord Sample(int type, int angle) {
  CQvTransitionColorTable table;
  table.SetStartColor(RGB(0, 0, 160));
  table.SetEndColor(RGB(255, 255, 255));
  table.Add(RGB(255, 200, 0), 40);
  QvGradationRecord record;
  QvBuildGradationRecord(&record, table, type, angle, 35, 60);
  return record;
}

TEST(Gradation, RecordFormAndDibFormGiveTheSamePixels) {
  for (int type = 1; type <= 5; ++type) {
    QvGradationRecord record = Sample(type, 30);
    EXPECT_EQ(record.count, 3);
    const int w = 40, h = 30;
    PKImageRecord image{};
    image.width = w;
    image.height = h;
    image.bitsPerPixel = 24;
    PKCTX ctx = PK_CreateImageContext(&image);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(QvDrawGradation(ctx, RECT{0, 0, w, h}, record));
    PK_DestroyContext(ctx);
    HGLOBAL dib = SunGradationDib(w, h, &record);
    ASSERT_NE(dib, nullptr);
    auto* head = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    const BYTE* bits = reinterpret_cast<const BYTE*>(head + 1);
    size_t stride = (w * 3 + 3) & ~size_t(3);
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const BYTE* p = bits + static_cast<size_t>(h - 1 - y) * stride + x * 3;
        differ += PK_GetImagePixel(image.image, x, y) != RGB(p[2], p[1], p[0]);
      }
    EXPECT_EQ(differ, 0) << type;
    GlobalUnlock(dib);
    GlobalFree(dib);
    PK_FreeImage(image.image);
  }
}

// The kit's gradient painter renders through the same operation, in its DIB form.
TEST(Gradation, PainterUsesTheGradientOperation) {
  QvSetGradientOperation(nullptr);
  QvGradientRecord record{};
  QvBuildGradient(&record, QvTransitionColors{nullptr, 0, RGB(0, 0, 255), RGB(255, 0, 0)}, 1, 0, POINT{50, 50});
  PKImageRecord image{};
  image.width = 40;
  image.height = 10;
  image.bitsPerPixel = 24;
  PKCTX ctx = PK_CreateImageContext(&image);
  ASSERT_NE(ctx, nullptr);
  EXPECT_TRUE(QvPaintGradient(ctx, RECT{0, 0, 40, 10}, record, TRUE));
  PK_DestroyContext(ctx);
  COLORREF left = PK_GetImagePixel(image.image, 0, 5), right = PK_GetImagePixel(image.image, 39, 5);
  EXPECT_GT(GetRValue(left), 240);  // the second end colour at 0
  EXPECT_GT(GetBValue(right), 240);
  EXPECT_LT(GetRValue(right), 15);
  PK_FreeImage(image.image);
}

// The five types as the editor shows them, pinned by reference pictures.
TEST(Gradation, TheFiveTypesMatchTheirReferences) {
  qvtest::Host host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "types", WS_POPUP | WS_VISIBLE, 0, 0, 90, 70, nullptr, nullptr));
  auto* edit = qvtest::MakeControl<PLGradationEdit10>(host, u"{C1D68D33-0852-11CF-96E0-0020AFD806F4}",
                                                      "PLGradationEdit10", 0, 0, 90, 70);
  ASSERT_NE(edit, nullptr);
  CQvTransitionColorTable* table = edit->GetTable();
  table->SetStartColor(RGB(0, 0, 160));
  table->SetEndColor(RGB(255, 255, 255));
  table->Add(RGB(255, 200, 0), 40);
  for (int type = 1; type <= 5; ++type) {
    QvPropValue v;
    v.value = type;
    edit->GetCtrl()->SetPropertyV(5, VT_I2, v);
    v.value = 35;
    edit->GetCtrl()->SetPropertyV(3, VT_I2, v);
    v.value = 60;
    edit->GetCtrl()->SetPropertyV(4, VT_I2, v);
    v.value = 30;
    edit->GetCtrl()->SetPropertyV(6, VT_I2, v);
    UpdateWindow(edit->m_hWnd);
    const std::string name = "gradation_type" + std::to_string(type) + ".png";
    EXPECT_TRUE(qvtest::MatchesReference(edit->m_hWnd, "qvgradedit_" + name, std::string(PEL_TEST_DATA_DIR) + "/" + name))
        << type;
  }
  host.DestroyWindow();
}

}  // namespace
