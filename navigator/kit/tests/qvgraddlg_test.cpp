// The gradation edit dialog run from its kit template, and the gradation select's add, edit
// and delete through it and the kit's confirmation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/testing.h"
#include "qvstepper.h"
#include "qvkit/qvgradbar.h"
#include "qvkit/qvgraddlg.h"
#include "qvkit/qvmsgbox.h"
#include "qvkit/qvpalstore.h"
#include "qvkit/qvregistry.h"
#include "qvkit/qvselectgrid.h"

namespace {

using qvtest::Field;
using qvtest::ItemEnabled;
using qvtest::Press;
using qvtest::Type;

// A radio button chosen as a click does: checked in its group, then its notification.
void Choose(HWND dialog, int id) {
  CQvDialog* d = CQvDialog::FromWindow(dialog);
  for (int r = 1227; r <= 1231; ++r)
    if (CQvDlgItem* item = d ? d->FindItem(r) : nullptr) item->SendMessage(BM_SETCHECK, r == id ? BST_CHECKED : 0, 0);
  ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

bool Enabled(HWND dialog, int id) {
  QvPropValue v;
  IQvCtrl* c = QvFindCtrlByHwnd(::GetDlgItem(dialog, id));
  if (c) c->GetProperty(QV_DISPID_ENABLED, VT_BOOL, &v);
  return c && v.value != 0 && ::IsWindowEnabled(::GetDlgItem(dialog, id));
}

struct GradationDialogs : ::testing::Test {
  void SetUp() override {
    QvUnregisterBuiltinCtrlClasses();
    QvRegisterBuiltinCtrlClasses();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    select = qvtest::MakeControl<PLGradationSelect10>(host, u"{641CB623-AD05-11D1-BE74-0020AF9CADDB}",
                                                      "PLGradationSelect10", 5, 5, 150, 150);
    ASSERT_NE(select, nullptr);
    CxplGradationTable stored;
    QvCheckGradationVersion(&stored);
    ASSERT_GE(stored.GetCount(), 3);
    select->SetList(&stored);
  }
  void TearDown() override {
    QvSetMessageBoxWatcher(nullptr);
    host.DestroyWindow();
  }
  void Select(int cell) {
    QvPropValue v;
    v.value = cell;
    select->GetCtrl()->SetPropertyV(3, VT_I4, v);
  }
  static int StoredCount() {
    CxplGradationTable t;
    QvCheckGradationVersion(&t);
    return t.GetCount();
  }
  pel::testing::FreshStateRoot root;
  qvtest::Stepper host;
  PLGradationSelect10* select = nullptr;
};

TEST_F(GradationDialogs, FieldsAreBroughtIntoRangeAndTheShapeGovernsTheAngle) {
  CQvGradationEditDialog d;
  bool angleAfterRadial = true, labelAfterRadial = true, angleAfterBox = false, labelAfterBox = false;
  int x = -1, y = -1, angle = -1;
  host.steps = {
      [](HWND w) { Type(w, 1233, "150"); },
      [](HWND w) { Type(w, 1234, "100"); },
      [](HWND w) { Type(w, 1235, "400"); },
      [&](HWND w) {
        x = Field(w, 1233), y = Field(w, 1234), angle = Field(w, 1235);
        Choose(w, 1228);
      },
      [&](HWND w) {
        angleAfterRadial = Enabled(w, 1235);
        labelAfterRadial = ItemEnabled(w, 1238);
        Choose(w, 1229);
      },
      [&](HWND w) {
        angleAfterBox = Enabled(w, 1235);
        labelAfterBox = ItemEnabled(w, 1238);
        pel::gdi::SaveWindowPng(w, std::string(PEL_BIN_DIR) + "/../qvgraddlg_edit.png");
        Press(w, 1);
      },
  };
  host.Start();
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(angle, 40);
  EXPECT_FALSE(angleAfterRadial);
  EXPECT_FALSE(labelAfterRadial);
  EXPECT_TRUE(angleAfterBox);
  EXPECT_TRUE(labelAfterBox);
  EXPECT_EQ(d.working.GetType(), 3);
  EXPECT_EQ(d.working.GetPointX(), 15);
  EXPECT_EQ(d.working.GetPointY(), 100);
  EXPECT_EQ(d.working.GetAngle(), 40);
}

TEST_F(GradationDialogs, AddStartsFromTheSelectedEntryAndAppends) {
  Select(2);
  const CxplGradation second = *select->GetList()->GetAt(1);
  const int before = select->GetList()->GetCount();
  int shownX = -1, shownAngle = -1;
  host.steps = {[&](HWND w) {
    shownX = Field(w, 1233);
    shownAngle = Field(w, 1235);
    Press(w, 1);
  }};
  host.Start();
  EXPECT_EQ(QvAddGradation(select), IDOK);
  EXPECT_EQ(shownX, second.GetPointX());
  EXPECT_EQ(shownAngle, second.GetAngle());
  ASSERT_EQ(select->GetList()->GetCount(), before + 1);
  EXPECT_TRUE(select->GetList()->GetAt(before)->IsEqual(second));
  EXPECT_EQ(StoredCount(), before + 1);
}

TEST_F(GradationDialogs, EditWithoutASelectionOpensNothing) {
  Select(0);
  EXPECT_EQ(QvEditGradation(select), 2);
  EXPECT_EQ(QvDeleteGradation(select), 0);
  EXPECT_TRUE(host.steps.empty());
}

// The preview's colours at its left end, middle and right end, along its middle row.
std::vector<COLORREF> PreviewRow(HWND dialog) {
  HWND preview = ::GetDlgItem(dialog, 1225);
  RECT r;
  ::GetClientRect(preview, &r);
  HDC dc = ::GetDC(preview);
  const int y = r.bottom / 2;
  std::vector<COLORREF> row{::GetPixel(dc, r.left + 4, y) & 0xFFFFFF, ::GetPixel(dc, r.right / 2, y) & 0xFFFFFF,
                            ::GetPixel(dc, r.right - 5, y) & 0xFFFFFF};
  ::ReleaseDC(preview, dc);
  return row;
}

// Near enough for a gradient sampled a few pixels in from its ends.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) < 24 && std::abs(GetGValue(a) - GetGValue(b)) < 24 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 24;
}

TEST_F(GradationDialogs, ThePreviewRunsFromTheStartToTheEndColourOverTheTablesStops) {
  struct Case {
    const char* name;
    COLORREF start, end;
    bool stop;  // a white stop at 50 in the dialog's table
    COLORREF left, middle, right;
  } cases[] = {
      {"defaults", 0x0000FF, 0xFF0000, false, RGB(255, 0, 0), RGB(128, 0, 128), RGB(0, 0, 255)},
      {"stop", RGB(0, 160, 0), RGB(255, 255, 0), true, RGB(0, 160, 0), RGB(255, 255, 255), RGB(255, 255, 0)},
  };
  for (const Case& c : cases) {
    CQvGradationEditDialog d;
    if (c.start != 0x0000FF || c.end != 0xFF0000) d.startColor = c.start, d.endColor = c.end;
    if (c.stop) d.colors.Add(RGB(255, 255, 255), 50);
    d.working = CxplGradation(1, 50, 50, 0);
    std::vector<COLORREF> row;
    host.steps = {[&](HWND w) {
      ::UpdateWindow(w);
      row = PreviewRow(w);
      pel::gdi::SaveWindowPng(w, std::string(PEL_BIN_DIR) + "/../qvgraddlg_preview_" + c.name + ".png");
      Press(w, 2);
    }};
    host.Start();
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_TRUE(Near(row[0], c.left)) << c.name << " " << std::hex << row[0];
    EXPECT_TRUE(Near(row[1], c.middle)) << c.name << " " << std::hex << row[1];
    EXPECT_TRUE(Near(row[2], c.right)) << c.name << " " << std::hex << row[2];
  }
}

// The confirmation as the user answers it: the box's first button is yes (5), the second no.
int g_clicked = 0;
std::string g_buttons[2];
void AnswerWith(CQvDialog* box) {
  for (int j = 0; j < 2; ++j) {
    CQvDlgItem* b = box->FindItem(1008 + j);
    CString text;
    if (b && b->IsWindowVisible()) b->GetWindowText(text);
    g_buttons[j] = static_cast<LPCSTR>(text);
  }
  pel::gdi::SaveWindowPng(box->m_hWnd, std::string(PEL_BIN_DIR) + "/../qvgraddlg_confirm.png");
  ::PostMessageA(box->m_hWnd, WM_COMMAND, MAKEWPARAM(g_clicked, BN_CLICKED), 0);
}

TEST_F(GradationDialogs, DeleteAsksAndRemovesTheEntryOnlyOnYes) {
  struct Case {
    int button, answer;
    bool removed;
  } cases[] = {{1009, 6, false}, {1008, 5, true}};
  QvSetMessageBoxWatcher(AnswerWith);
  for (const Case& c : cases) {
    Select(2);
    const CxplGradation third = *select->GetList()->GetAt(2);
    const int before = select->GetList()->GetCount();
    g_clicked = c.button;
    g_buttons[0] = g_buttons[1] = "";
    EXPECT_EQ(QvDeleteGradation(select), c.answer) << c.button;
    EXPECT_EQ(g_buttons[0], "はい(&Y)");
    EXPECT_EQ(g_buttons[1], "いいえ(&N)");
    const int after = before - (c.removed ? 1 : 0);
    ASSERT_EQ(select->GetList()->GetCount(), after) << c.button;
    EXPECT_EQ(StoredCount(), after) << c.button;
    if (c.removed) {
      EXPECT_TRUE(select->GetList()->GetAt(1)->IsEqual(third));
    }
  }
  // Unattended, the question answers no without a box.
  QvSetMessageBoxWatcher(nullptr);
  const BOOL old = QvSetMessageBoxAutoAnswer(TRUE);
  const int before = select->GetList()->GetCount();
  EXPECT_EQ(QvDeleteGradation(select), 6);
  QvSetMessageBoxAutoAnswer(old);
  EXPECT_EQ(select->GetList()->GetCount(), before);
}

// ------------------------------------------------------------------------------ the setting dialog

struct SettingDialog : GradationDialogs {
  void SetUp() override {
    GradationDialogs::SetUp();
    dialog.colors.SetStartColor(RGB(255, 0, 0));
    dialog.colors.SetEndColor(RGB(0, 0, 255));
    dialog.colors.Add(RGB(0, 255, 0), 50);  // lime, a colour of the standard palette
    CxplGradationTable stored;
    QvCheckGradationVersion(&stored);
    third.Copy(*stored.GetAt(2));
    dialog.gradation.Copy(third);
  }
  INT_PTR Run() {
    host.Start();
    return dialog.DoModal();
  }
  // The cell (from 0) of a colour in the current palette; -1 when it has none.
  static int CellOf(COLORREF c) {
    const CQvColorPalette* p = QvCurrentPalette();
    for (int i = 0; p && i < p->GetCount(); ++i)
      if (p->GetColor(i) == c) return i;
    return -1;
  }
  static std::vector<COLORREF> Stops(const CQvTransitionColorTable& t) {
    std::vector<COLORREF> out{t.GetStartColor()};
    for (POSITION p = t.GetHeadPosition(); p;) out.push_back(t.GetNext(p)->GetColor());
    out.push_back(t.GetEndColor());
    return out;
  }
  CQvGradationSettingDialog dialog;
  CxplGradation third;
};

TEST_F(SettingDialog, OpensOnTheCallersColoursAndGradation) {
  int current = -1, cells = 0, colorCell = -2;
  std::vector<COLORREF> selectStops, barStops;
  COLORREF marker = 0;
  host.steps = {[&](HWND w) {
    current = dialog.Gradations()->Current();
    selectStops = Stops(*dialog.Gradations()->GetColors());
    barStops = Stops(*dialog.Bar()->GetTable());
    marker = dialog.Bar()->CurrentColor();
    cells = dialog.Colors()->GetCellCount();
    colorCell = dialog.Colors()->Current();
    ::UpdateWindow(w);
    pel::gdi::SaveWindowPng(w, std::string(PEL_BIN_DIR) + "/../qvgraddlg_setting.png");
    Press(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(), IDCANCEL);
  const std::vector<COLORREF> given{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  EXPECT_EQ(current, 2);
  EXPECT_EQ(selectStops, given);
  EXPECT_EQ(barStops, given);
  EXPECT_EQ(marker, RGB(0, 255, 0));
  EXPECT_EQ(cells, 144);
  EXPECT_EQ(colorCell, CellOf(RGB(0, 255, 0)));
}

TEST_F(SettingDialog, AChosenColourGoesToTheMarkerAndTheGradationsFollowTheBar) {
  std::vector<COLORREF> selectStops;
  host.steps = {
      [&](HWND w) {
        dialog.Colors()->SetCurCell(CellOf(RGB(255, 255, 0)) + 1);
        selectStops = Stops(*dialog.Gradations()->GetColors());
        dialog.Gradations()->SetCurCell(5);
        Press(w, IDOK);
      },
  };
  EXPECT_EQ(Run(), IDOK);
  const std::vector<COLORREF> yellow{RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 0, 255)};
  EXPECT_EQ(selectStops, yellow);
  EXPECT_EQ(Stops(dialog.colors), yellow);
  CxplGradationTable stored;
  QvCheckGradationVersion(&stored);
  EXPECT_TRUE(dialog.gradation.IsEqual(*stored.GetAt(4)));
}

TEST_F(SettingDialog, DecidingInEitherSelectEndsAsOk) {
  for (int which : {1239, 1242}) {
    host.steps = {[&](HWND) {
      if (which == 1239) {
        dialog.Gradations()->OnDecide(0);
      } else {
        dialog.Colors()->OnDecide(0);
      }
    }};
    CQvGradationSettingDialog fresh;
    dialog.colors.Copy(fresh.colors);
    EXPECT_EQ(Run(), IDOK) << which;
  }
}

TEST_F(SettingDialog, TheButtonsAddAndDeleteThroughTheEditDialogAndTheQuestion) {
  const int before = StoredCount();
  int added = 0, afterDelete = 0;
  qvtest::AnswerBoxesWith(1008);
  host.steps = {
      [&](HWND w) { host.Nested(w, 1245); },
      [&](HWND w) { Press(w, IDOK); },  // the edit dialog, on the selected entry
      [&](HWND w) {
        added = dialog.Gradations()->GetList()->GetCount();
        dialog.Gradations()->SetCurCell(added);
        qvtest::Click(w, 1246);
        afterDelete = dialog.Gradations()->GetList()->GetCount();
        Press(w, IDCANCEL);
      },
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(added, before + 1);
  EXPECT_EQ(afterDelete, before);
  EXPECT_EQ(qvtest::TheBoxes().shown, 1);
  EXPECT_EQ(StoredCount(), before);  // every change is saved at once; cancel undoes nothing
}

TEST_F(SettingDialog, ThePaletteDialogChangesTheColoursOfferedButNotTheMarker) {
  struct Case {
    COLORREF marker;
    int cell;  // expected in the grey-scale palette, from 0
  } cases[] = {{RGB(0, 255, 0), 3}, {RGB(1, 2, 3), 0}};
  for (const Case& c : cases) {
    QvSetCurrentPaletteName("ｽﾀﾝﾀﾞｰﾄﾞ");
    dialog.colors.RemoveAll();
    dialog.colors.Add(c.marker, 50);
    int cells = 0, cell = -1;
    COLORREF marker = 0;
    host.steps = {
        [&](HWND w) { host.Nested(w, 1243); },
        [&](HWND w) {  // the palette dialog: the grey scale chosen, then closed
          HWND combo = ::GetDlgItem(w, 1200);
          ::SendMessageA(combo, CB_SETCURSEL, 1, 0);
          ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(1200, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
          Press(w, 2);
        },
        [&](HWND w) {
          cells = dialog.Colors()->GetCellCount();
          cell = dialog.Colors()->Current();
          marker = dialog.Bar()->CurrentColor();
          Press(w, IDCANCEL);
        },
    };
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(cells, 80);
    EXPECT_EQ(cell, c.cell);
    EXPECT_EQ(marker, c.marker);
  }
}

}  // namespace
