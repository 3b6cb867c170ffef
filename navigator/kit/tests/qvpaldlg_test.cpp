// The colour palette dialog and the palette name dialog run modally from their kit templates
// over a fresh palette store, their boxes answered through the kit's box watcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/testing.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qvmsgbox.h"
#include "qvkit/qvpaldlg.h"
#include "qvkit/qvpalstore.h"
#include "qvkit/qvprofile.h"
#include "qvkit/qvregistry.h"
#include "qvkit/qvselectgrid.h"
#include "qvkit/qvutil.h"
#include "qvstepper.h"
#include "user/placement.h"

namespace {

using qvtest::Click;
using qvtest::ItemEnabled;
using qvtest::Press;
using qvtest::TheBoxes;

std::string Root(const char* name) {
  CQvProfile p;
  p.Open("COMMON\\ColorPalette");
  char buffer[80] = {};
  p.GetString(nullptr, name, buffer, sizeof buffer, "");
  return buffer;
}

std::string StoredName(int n) {
  CQvColorPalette p;
  if (!p.Load(QvPaletteKey(n))) return "<none>";
  CString s;
  p.GetName(s);
  return static_cast<LPCSTR>(s);
}

// -1 for a missing record keeps it apart from a stored palette with no colours, which gives 0.
int StoredColors(int n) {
  CQvColorPalette p;
  return p.Load(QvPaletteKey(n)) ? p.GetCount() : -1;
}

PLColorSelect10* Colors(HWND dialog) {
  // FromHandlePermanent finds just objects already attached to a window and makes no temporary
  // CWnd, so the cast sees the dialog's real control or gives null.
  return dynamic_cast<PLColorSelect10*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, 1203)));
}

HWND Combo(HWND dialog) { return ::GetDlgItem(dialog, 1200); }

std::vector<std::string> ComboNames(HWND dialog) {
  std::vector<std::string> names;
  const int n = static_cast<int>(::SendMessageA(Combo(dialog), CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[80] = {};
    ::SendMessageA(Combo(dialog), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    names.emplace_back(text);
  }
  return names;
}

std::string ComboChoice(HWND dialog) {
  const int i = static_cast<int>(::SendMessageA(Combo(dialog), CB_GETCURSEL, 0, 0));
  return i >= 0 ? ComboNames(dialog)[static_cast<size_t>(i)] : "<none>";
}

PLEditText10* NameEdit(HWND dialog) {
  return dynamic_cast<PLEditText10*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, 1217)));
}

std::u16string EditText(HWND dialog) {
  WCHAR* text = NameEdit(dialog)->GetTextCopy();
  std::u16string s(text);
  delete[] text;
  return s;
}

// The selected text, empty without a selection.
std::u16string Selected(HWND dialog) {
  WCHAR* text = NameEdit(dialog)->Engine()->GetSelText();
  std::u16string s(text ? text : u"");
  delete[] text;
  return s;
}

void Enter(HWND dialog, const char16_t* text) { NameEdit(dialog)->SetTextOrPending(text); }

// EndDialog just marks a modal dialog as ended and the window lives until its loop returns, so the
// window's existence alone would not show that a step closed it.
bool Open(HWND dialog) { return ::IsWindow(dialog) && !pel::user::DialogEnded(dialog, nullptr); }

bool ColorButtons(HWND dialog) {
  return ItemEnabled(dialog, 1201) && ItemEnabled(dialog, 1205) && ItemEnabled(dialog, 1207);
}
// Not the negation of ColorButtons: with some buttons enabled and others not, both answer false,
// so a half-updated dialog passes neither check.
bool NoColorButtons(HWND dialog) {
  return !ItemEnabled(dialog, 1201) && !ItemEnabled(dialog, 1205) && !ItemEnabled(dialog, 1207);
}

// The kit's focus item; 0 when the real focus went to the combo behind its back.
int FocusId(HWND dialog) {
  CQvDlgItem* focus = QvGetFocusItem();
  if (!focus || (!focus->GetSafeHwnd() && ::GetFocus() != dialog)) return 0;
  return focus->GetDlgCtrlID();
}

// The picture is for the eye, no check reads it. Pending painting is done first so that it shows
// the state the step has reached.
void Dump(HWND dialog, const char* name) {
  ::UpdateWindow(dialog);
  pel::gdi::SaveWindowPng(dialog, std::string(PEL_BIN_DIR) + "/../qvpaldlg_" + name + ".png");
}

struct PaletteDialogs : ::testing::Test {
  void SetUp() override {
    QvUnregisterBuiltinCtrlClasses();
    QvRegisterBuiltinCtrlClasses();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    // The standing answer is yes; a step that wants no sets the button to 1009 and then back.
    qvtest::AnswerBoxesWith(1008);
  }
  void TearDown() override {
    // Taken away here so that it does not go on answering the boxes of later tests.
    QvSetMessageBoxWatcher(nullptr);
    host.DestroyWindow();
  }
  // Runs the palette dialog through the steps; its answer.
  INT_PTR Run() {
    CQvColorPaletteDialog d;
    // Start comes before DoModal because DoModal does not return until a step ends the dialog. The
    // steps must be set by then, and the last of them has to close the dialog.
    host.Start();
    return d.DoModal();
  }
  // A sixth palette "Five" with five colours 1..5, made current.
  static void FiveColours() {
    // Loading writes the five defaults into the empty store, so slot 6 is the next one free.
    QvLoadColorPalettes(nullptr);
    CQvColorPalette p;
    p.SetName("Five");
    // Plain numbers as colours have their value in the red byte: colour 2 is red 2, green 0, blue
    // 0. Index i from 0 holds i + 1.
    for (COLORREF c = 1; c <= 5; ++c) p.AddColor(c);
    ASSERT_EQ(p.Save(QvPaletteKey(6)), 1);
    QvSetPaletteCount(6);
    QvSetCurrentPaletteName("Five");
  }
  // Declared before host, so the state is set up first and goes away last, after the window.
  pel::testing::FreshStateRoot root;
  qvtest::Stepper host;
};

TEST_F(PaletteDialogs, RegisteringChecksTheNameAndMakesTheNewPaletteCurrent) {
  std::vector<std::string> names;
  std::string choice, currentKey;
  bool deleteEnabled = false, stillOpen[4] = {}, wholeSelected[3] = {};
  std::u16string proposal, proposalSelected;
  int boxes[4] = {};
  std::string lines[2];
  // Nested presses a button that opens another dialog, and the next step then runs in that one;
  // when it ends, the following step is back in the palette dialog. Click is used where the dialog
  // stays open, Press where it closes. The steps note what they see and the checks come after Run.
  host.steps = {
      [&](HWND w) {
        names = ComboNames(w);
        choice = ComboChoice(w);
        deleteEnabled = ItemEnabled(w, 1202);
        Dump(w, "defaults");
        host.Nested(w, 1201);
      },
      [&](HWND w) {  // the name dialog, on the chosen name
        proposal = EditText(w);
        proposalSelected = Selected(w);
        Dump(w, "name");
        // This name belongs to a default palette, so it must bring up the duplicate box and leave
        // the dialog open with the text selected.
        Enter(w, u"ｸﾞﾚｰｽｹｰﾙ");
        Click(w, IDOK);
        boxes[0] = TheBoxes().shown, lines[0] = TheBoxes().firstLine;
        stillOpen[0] = Open(w), wholeSelected[0] = Selected(w) == u"ｸﾞﾚｰｽｹｰﾙ";
        Enter(w, u"");
        Click(w, IDOK);
        boxes[1] = TheBoxes().shown, lines[1] = TheBoxes().firstLine;
        stillOpen[1] = Open(w);
        // 33 characters: refused without a word.
        Enter(w, u"abcdefghijklmnopqrstuvwxyzabcdefg");
        Click(w, IDOK);
        // The count stays at 2, which shows that this refusal brought up no box.
        boxes[2] = TheBoxes().shown;
        stillOpen[2] = Open(w), wholeSelected[1] = Selected(w).size() == 33;
        Enter(w, u"Mine");
        Press(w, IDOK);
      },
      [&](HWND w) {
        names = ComboNames(w);
        choice = ComboChoice(w);
        currentKey = QvCurrentPaletteKey();
        host.Nested(w, 1201);
      },
      [&](HWND w) {  // differs from "Mine" only in case: accepted
        Enter(w, u"MINE");
        Press(w, IDOK);
      },
      [&](HWND w) {
        boxes[3] = TheBoxes().shown;
        // Button 2 is IDCANCEL, yet the registered palettes stay: they were stored when the name
        // dialog closed with OK.
        Press(w, 2);
      },
  };
  const std::vector<std::string> defaults{"ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ", "ｸﾞﾚｰｽｹｰﾙ", "ﾊﾟｽﾃﾙ", "ｸﾚﾖﾝ", "ｽﾀﾝﾀﾞｰﾄﾞ"};
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_TRUE(deleteEnabled);
  EXPECT_EQ(proposal, u"ｽﾀﾝﾀﾞｰﾄﾞ");
  EXPECT_EQ(proposalSelected, u"ｽﾀﾝﾀﾞｰﾄﾞ");
  EXPECT_EQ(boxes[0], 1);
  EXPECT_EQ(lines[0], "このﾊﾟﾚｯﾄ名は既に登録されています。");
  EXPECT_TRUE(stillOpen[0]);
  EXPECT_TRUE(wholeSelected[0]);
  EXPECT_EQ(boxes[1], 2);
  EXPECT_EQ(lines[1], "ﾊﾟﾚｯﾄ名を入力してください。");
  EXPECT_TRUE(stillOpen[1]);
  EXPECT_EQ(boxes[2], 2);
  EXPECT_TRUE(stillOpen[2]);
  EXPECT_TRUE(wholeSelected[1]);
  std::vector<std::string> withMine = defaults;
  withMine.push_back("Mine");
  EXPECT_EQ(names, withMine);
  EXPECT_EQ(choice, "Mine");
  EXPECT_EQ(currentKey, "ColorPalette\\Palette6");
  EXPECT_EQ(boxes[3], 2);
  EXPECT_EQ(StoredName(6), "Mine");
  EXPECT_EQ(StoredColors(6), 144);  // the current colours, those of "ｽﾀﾝﾀﾞｰﾄﾞ"
  EXPECT_EQ(StoredName(7), "MINE");
  EXPECT_EQ(QvGetPaletteCount(), 7);
  EXPECT_EQ(Root("Current2"), "MINE");
}

TEST_F(PaletteDialogs, CancellingTheNameChangesNothing) {
  host.steps = {
      [&](HWND w) { host.Nested(w, 1201); },
      [&](HWND w) {
        Enter(w, u"Gone");
        Press(w, IDCANCEL);
      },
      [&](HWND w) { Press(w, 2); },
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(QvGetPaletteCount(), 5);
  EXPECT_EQ(Root("Current2"), "ｽﾀﾝﾀﾞｰﾄﾞ");
}

TEST_F(PaletteDialogs, TheSameDialogObjectRunsTwice) {
  CQvColorPaletteDialog d;
  for (int run = 0; run < 2; ++run) {
    size_t names = 0;
    std::string choice;
    host.steps = {[&](HWND w) {
      names = ComboNames(w).size();
      ::SendMessageA(Combo(w), CB_SETCURSEL, 0, 0);
      ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(1200, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Combo(w)));
      // CB_SETCURSEL sends no notification of its own, so the step sent CBN_SELCHANGE by hand. The
      // choice is stored at that point, while the dialog is still open.
      choice = Root("Current2");
      Press(w, 2);
    }};
    host.Start();
    EXPECT_EQ(d.DoModal(), IDCANCEL) << run;
    // Five again on the second run: the list starts empty instead of adding to the first run's
    // names.
    EXPECT_EQ(names, 5u) << run;
    EXPECT_EQ(choice, "ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ") << run;
    // The member control must be detached once the dialog is gone, or the second run could not
    // attach it to its new window.
    EXPECT_EQ(d.Names().m_hWnd, nullptr) << run;
  }
}

TEST_F(PaletteDialogs, ADamagedCountListsThePalettesThatAreThere) {
  QvLoadColorPalettes(nullptr);
  // The records end after five, and the list must end with them instead of trying two thousand
  // million numbers.
  QvSetPaletteCount(2000000000);
  std::vector<std::string> names;
  host.steps = {[&](HWND w) {
    names = ComboNames(w);
    Press(w, 2);
  }};
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(names, (std::vector<std::string>{"ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ", "ｸﾞﾚｰｽｹｰﾙ", "ﾊﾟｽﾃﾙ", "ｸﾚﾖﾝ", "ｽﾀﾝﾀﾞｰﾄﾞ"}));
}

TEST_F(PaletteDialogs, ASinglePaletteCannotBeDeletedUntilAnotherIsRegistered) {
  QvLoadColorPalettes(nullptr);
  for (const char* name : {"ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ", "ｸﾞﾚｰｽｹｰﾙ", "ﾊﾟｽﾃﾙ", "ｸﾚﾖﾝ"}) QvDeletePalette(name);
  ASSERT_EQ(QvGetPaletteCount(), 1);
  // Each flag starts at the opposite of what is expected, so a step that never ran makes the test
  // fail.
  bool before = true, afterCancel = true, after = false;
  host.steps = {
      [&](HWND w) {
        before = ItemEnabled(w, 1202);
        host.Nested(w, 1201);
      },
      [&](HWND w) { Press(w, IDCANCEL); },
      [&](HWND w) {
        afterCancel = ItemEnabled(w, 1202);
        host.Nested(w, 1201);
      },
      [&](HWND w) {
        Enter(w, u"Two");
        Press(w, IDOK);
      },
      [&](HWND w) {
        after = ItemEnabled(w, 1202);
        Press(w, 2);
      },
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_FALSE(before);
  EXPECT_FALSE(afterCancel);
  EXPECT_TRUE(after);
  EXPECT_EQ(QvGetPaletteCount(), 2);
}

TEST_F(PaletteDialogs, DeletingAPaletteAsksWithItsNameAndShowsTheOneInItsPlace) {
  std::string line, choice;
  std::vector<std::string> names;
  int shown = -1, boxes = 0, focus = 0;
  bool kept = false;
  host.steps = {
      [&](HWND w) {
        // "ﾊﾟｽﾃﾙ" chosen as the user does, then deleted, first answering no.
        ::SendMessageA(Combo(w), CB_SETCURSEL, 2, 0);
        ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(1200, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Combo(w)));
        TheBoxes().button = 1009;
        Click(w, 1202);
        kept = ComboNames(w).size() == 5 && QvGetPaletteCount() == 5;
        // With yes, index 2 is taken by the palette that followed: "ｸﾚﾖﾝ", with 80 colours, moves
        // from the fourth place to the third and becomes current.
        TheBoxes().button = 1008;
        Click(w, 1202);
        line = TheBoxes().firstLine;
        boxes = TheBoxes().shown;
        names = ComboNames(w);
        choice = ComboChoice(w);
        shown = Colors(w)->GetCellCount();
        focus = FocusId(w);
        Press(w, 2);
      },
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_TRUE(kept);
  EXPECT_EQ(focus, 1202);
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(line, "ﾊﾟﾚｯﾄ「ﾊﾟｽﾃﾙ」を削除しますか？");
  EXPECT_EQ(names, (std::vector<std::string>{"ﾃﾞﾌｫﾙﾄﾊﾟﾚｯﾄ", "ｸﾞﾚｰｽｹｰﾙ", "ｸﾚﾖﾝ", "ｽﾀﾝﾀﾞｰﾄﾞ"}));
  EXPECT_EQ(choice, "ｸﾚﾖﾝ");
  EXPECT_EQ(shown, 80);
  EXPECT_EQ(Root("Current2"), "ｸﾚﾖﾝ");
  EXPECT_EQ(QvGetPaletteCount(), 4);
}

TEST_F(PaletteDialogs, DeletingColoursKeepsThePositionAndTheLastColourDisablesTheColourButtons) {
  FiveColours();
  struct Seen {
    int current;  // index from 0
    COLORREF color;
    int count;
  };
  std::vector<Seen> seen;
  std::vector<int> focus;
  bool noneLeftDisabled = false, addEnabled = false, keptOnNo = false;
  auto look = [&](HWND w) {
    PLColorSelect10* c = Colors(w);
    seen.push_back({c->Current(), static_cast<COLORREF>(c->GetSelColor()), c->GetCellCount()});
  };
  host.steps = {
      [&](HWND w) {
        PLColorSelect10* c = Colors(w);
        // SetCurCell counts from 1 while Current counts from 0. Deleting cell 3 of 1, 2, 3, 4, 5
        // leaves 1, 2, 4, 5 with index 2 on colour 4. Deleting cell 4 then leaves 1, 2, 4, and as
        // no cell follows, the selection steps back to index 2, again colour 4.
        c->SetCurCell(3);
        TheBoxes().button = 1009;
        Click(w, 1207);
        keptOnNo = c->GetCellCount() == 5 && StoredColors(6) == 5;
        TheBoxes().button = 1008;
        Click(w, 1207);  // the third of five
        focus.push_back(FocusId(w));
        look(w);
        c->SetCurCell(4);
        Click(w, 1207);  // the last
        look(w);
        Click(w, 1207);
        Click(w, 1207);
        Click(w, 1207);
        look(w);
        // With no colour there is nothing to edit, delete or register as a new palette, but adding
        // must still work.
        noneLeftDisabled = NoColorButtons(w);
        addEnabled = ItemEnabled(w, 1206);
        Dump(w, "nocolours");
        host.Nested(w, 1206);
      },
      [&](HWND w) {  // the colour edit dialog: pure red
        // Just red is typed, so the expected RGB(255, 0, 0) also shows that green and blue were 0
        // when the dialog opened.
        qvtest::Type(w, 1211, "255");
        Press(w, IDOK);
      },
      [&](HWND w) {
        look(w);
        focus.push_back(FocusId(w));
        EXPECT_TRUE(ColorButtons(w));
        Dump(w, "added");
        Press(w, 2);
      },
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_TRUE(keptOnNo);
  EXPECT_EQ(focus, (std::vector<int>{1207, 1206}));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].current, 2);
  EXPECT_EQ(seen[0].color, 4u);  // the former fourth
  EXPECT_EQ(seen[0].count, 4);
  EXPECT_EQ(seen[1].current, 2);  // the new last
  EXPECT_EQ(seen[1].color, 4u);
  EXPECT_EQ(seen[2].count, 0);
  EXPECT_TRUE(noneLeftDisabled);
  EXPECT_TRUE(addEnabled);
  EXPECT_EQ(seen[3].count, 1);
  EXPECT_EQ(seen[3].current, 0);
  EXPECT_EQ(seen[3].color, RGB(255, 0, 0));
  EXPECT_EQ(StoredColors(6), 1);
}

TEST_F(PaletteDialogs, EditingAColourReplacesItAndKeepsTheCell) {
  FiveColours();
  int current = -1, editorRed = -1, focus = 0;
  host.steps = {
      [&](HWND w) {
        Colors(w)->SetCurCell(2);
        host.Nested(w, 1205);
      },
      [&](HWND w) {
        editorRed = qvtest::Field(w, 1211);
        // Field 1212 is green: colour 2 is RGB(2, 0, 0) and becomes RGB(2, 200, 0).
        qvtest::Type(w, 1212, "200");
        Press(w, IDOK);
      },
      [&](HWND w) {
        current = Colors(w)->Current();
        focus = FocusId(w);
        Press(w, 2);
      },
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(editorRed, 2);  // it opened on the selected colour, 2
  EXPECT_EQ(current, 1);
  EXPECT_EQ(focus, 1205);
  CQvColorPalette stored;
  ASSERT_TRUE(stored.Load(QvPaletteKey(6)));
  ASSERT_EQ(stored.GetCount(), 5);
  // GetColor counts from 0, so cell 2 is index 1; index 2 still holding 3 shows that the neighbour
  // was not touched.
  EXPECT_EQ(stored.GetColor(1), RGB(2, 200, 0));
  EXPECT_EQ(stored.GetColor(2), 3u);
}

TEST_F(PaletteDialogs, AWideNameWidensTheDropDownListAndItsDeletionNarrowsIt) {
  int before = 0, widened = 0, dropped = 0, narrowed = 0, combo = 0, expected = 0;
  host.steps = {
      [&](HWND w) {
        before = static_cast<int>(::SendMessageA(Combo(w), CB_GETDROPPEDWIDTH, 0, 0));
        host.Nested(w, 1201);
      },
      [&](HWND w) {
        Enter(w, u"とても長いパレットの名前、一覧より広いもの");
        Press(w, IDOK);
      },
      [&](HWND w) {
        widened = static_cast<int>(::SendMessageA(Combo(w), CB_GETDROPPEDWIDTH, 0, 0));
        Dump(w, "wide");
        ::SendMessageA(Combo(w), CB_SHOWDROPDOWN, TRUE, 0);
        // The drop-down list is a window of its own, of the system class ComboLBox. Its measured
        // width must equal what CB_GETDROPPEDWIDTH reports.
        if (HWND list = ::FindWindowA("ComboLBox", nullptr)) {
          RECT r;
          ::GetWindowRect(list, &r);
          dropped = r.right - r.left;
          ::UpdateWindow(list);
          pel::gdi::SaveWindowPng(list, std::string(PEL_BIN_DIR) + "/../qvpaldlg_wide_list.png");
        }
        ::SendMessageA(Combo(w), CB_SHOWDROPDOWN, FALSE, 0);
        Click(w, 1202);
        narrowed = static_cast<int>(::SendMessageA(Combo(w), CB_GETDROPPEDWIDTH, 0, 0));
        RECT r;
        ::GetWindowRect(Combo(w), &r);
        combo = r.right - r.left;
        CWnd* c = CWnd::FromHandle(Combo(w));
        int widest = 0;
        for (const std::string& name : ComboNames(w)) widest = std::max<int>(widest, QvMeasureWindowText(c, name.c_str()).cx);
        // The list is as wide as its widest name plus the margin, but not narrower than the combo
        // box. Measuring the names left after the deletion gives the value it must return to.
        expected = std::max(combo, widest + CQvAutoWidthCombo::Margin());
        Press(w, 2);
      },
  };
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_GT(widened, before);
  EXPECT_GT(widened, combo);
  EXPECT_EQ(dropped, widened);
  EXPECT_LT(narrowed, widened);
  EXPECT_EQ(narrowed, expected);
  EXPECT_EQ(QvGetPaletteCount(), 5);
}

// The suite catalog's messages of these dialogs: every button set the box may be asked for has
// its buttons, labelled without a key suffix of their own, each answering its result.
TEST(SuiteCatalog, TheDialogsMessagesHaveTheirButtonsInEverySet) {
  pel::testing::FreshStateRoot root;
  // Freed and listed again, so that the test does not depend on catalogs an earlier test loaded.
  QvFreeCatalogModules();
  QvInitCatalogList();
  struct Case {
    DWORD id;
    std::vector<std::string> labels;
    std::vector<int> results;
  } cases[] = {
      {QV_MSG_DELETEPALETTE, {"はい", "いいえ"}, {5, 6}},
      {QV_MSG_DUPLICATENAME, {"OK"}, {1}},
      {QV_MSG_EMPTYNAME, {"OK"}, {1}},
      {0x04010278, {"はい", "いいえ"}, {5, 6}},
  };
  for (const Case& c : cases) {
    for (int set = 1; set <= 3; ++set) {
      QvMessageBoxInfo info;
      // A copy, because the call takes a pointer and may change the set; the loop and the later
      // check need the value as it was.
      int used = set;
      QvPrepareMessageBox(c.id, nullptr, &used, &info, nullptr);
      ASSERT_FALSE(info.notFound) << std::hex << c.id;
      // Must be an ASSERT: the loop below indexes labels and results by button, and a larger count
      // would run past their ends.
      ASSERT_EQ(info.buttonCount, static_cast<int>(c.labels.size())) << std::hex << c.id << " set " << set;
      for (int j = 0; j < info.buttonCount; ++j) {
        EXPECT_EQ(std::string(static_cast<LPCSTR>(info.buttons[j].label)), c.labels[static_cast<size_t>(j)]);
        // Buttons are numbered from 1 here, labels from 0. The call names no message and answers
        // for the one prepared last: button 1 gives 5 for the deletion question and 1 for a plain
        // OK box, so it must follow QvPrepareMessageBox directly.
        EXPECT_EQ(QvGetButtonResult(j + 1, set), c.results[static_cast<size_t>(j)]) << std::hex << c.id;
      }
    }
  }
}

}  // namespace
