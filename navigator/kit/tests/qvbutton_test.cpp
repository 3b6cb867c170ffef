// The picture buttons, the popup menu button and the picture labels in a kit dialog made from
// the test resources, with the notifications the dialog receives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/pixels.h"
#include "qvkit/qvbutton.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvlabel.h"
#include "qvkit/qvmenubutton.h"
#include "qvkit/qvregistry.h"
#include "user/menus.h"
#include "user/user.h"

namespace {

struct Recorder : CQvDialog {
  Recorder() : CQvDialog(7500) {}
  std::vector<std::pair<int, int>> commands;  // (id, code)
  std::vector<QvMenuButtonNotify> notes;
  std::vector<std::pair<UINT, WPARAM>> menuKeys;
  std::vector<LPARAM> clicksWhileOpen;
  bool menuShown = false;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COMMAND && lParam) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (msg == WM_NOTIFY) {
      notes.push_back(*reinterpret_cast<QvMenuButtonNotify*>(lParam));
      return 0;
    }
    if (msg == WM_APP) {  // plays to the popup menu once its loop runs
      HWND popup = FindWindowA(POPUPMENU_CLASS, nullptr);
      menuShown = popup != nullptr;
      HWND button = ::GetDlgItem(m_hWnd, 1207);
      for (LPARAM at : clicksWhileOpen) ::SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
      for (auto [message, key] : menuKeys) ::PostMessageA(popup, message, key, 0);
      return 0;
    }
    return CQvDialog::WindowProc(msg, wParam, lParam);
  }
  int Count(int id, int code) const {
    int n = 0;
    for (auto c : commands) n += c.first == id && c.second == code;
    return n;
  }
};

void Dump(HWND hwnd, const char* name) {
  const char* dir = std::getenv("PEL_TEST_PNG_DIR");
  pel::gdi::SaveWindowPng(hwnd, std::string(dir ? dir : ".") + "/" + name);
}

COLORREF Centre(HWND h) {
  RECT rc{};
  ::GetClientRect(h, &rc);
  return pel::testing::RepaintedPixel(h, rc.right / 2, rc.bottom / 2);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 160, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0),
                   kMagenta = RGB(255, 0, 255);

struct Buttons : ::testing::Test {
  void SetUp() override {
    QvRegisterBuiltinCtrlClasses();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(7500), RT_DIALOG);
    ASSERT_TRUE(r);
    ASSERT_TRUE(dlg.CreateIndirect(LockResource(LoadResource(nullptr, r)), &owner, nullptr));
    ::ShowWindow(dlg.m_hWnd, SW_SHOW);
    ::SetForegroundWindow(dlg.m_hWnd);
  }
  void TearDown() override {
    dlg.DestroyWindow();
    owner.DestroyWindow();
  }
  HWND Item(int id) { return ::GetDlgItem(dlg.m_hWnd, id); }
  template <class T>
  T* Object(int id) {
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(Item(id)));
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
  CWnd owner;
  Recorder dlg;
};

TEST_F(Buttons, ABitmapButtonClicksOnlyWhenReleasedInsideAndTheDialogSeesEachRelease) {
  HWND h = Item(1201);
  auto* b = Object<PLBitmapButton10>(1201);
  ASSERT_NE(b, nullptr);
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  EXPECT_TRUE(b->Pushed());
  EXPECT_EQ(::GetCapture(), h);
  SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, At(200, 5));
  EXPECT_FALSE(b->Pushed());
  SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, At(6, 6));
  EXPECT_TRUE(b->Pushed());
  SendMessageA(h, WM_LBUTTONUP, 0, At(6, 6));
  EXPECT_FALSE(b->Pushed());
  EXPECT_NE(::GetCapture(), h);
  EXPECT_EQ(dlg.Count(1201, BN_CLICKED), 1);
  // Released outside: nothing.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, At(-20, 5));
  SendMessageA(h, WM_LBUTTONUP, 0, At(-20, 5));
  EXPECT_EQ(dlg.Count(1201, BN_CLICKED), 1);
  // A double click is two clicks to the bitmap button.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
  SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 5));
  SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_EQ(dlg.Count(1201, BN_CLICKED), 3);
  EXPECT_EQ(dlg.Count(1201, BN_DOUBLECLICKED), 0);
  // Space while the mouse holds the capture does not push; alone it clicks.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(-20, 5));  // outside: held, not pushed
  EXPECT_FALSE(b->Pushed());
  SendMessageA(h, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_FALSE(b->Pushed());
  SendMessageA(h, WM_CANCELMODE, 0, 0);
  EXPECT_NE(::GetCapture(), h);
  SendMessageA(h, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(b->Pushed());
  SendMessageA(h, WM_KEYUP, VK_SPACE, 0);
  EXPECT_FALSE(b->Pushed());
  EXPECT_EQ(dlg.Count(1201, BN_CLICKED), 4);
}

TEST_F(Buttons, OnTheDisplayTheSlotsFollowTheToggleFocusAndState) {
  HWND h = Item(1201);
  auto* b = Object<PLBitmapButton10>(1201);
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(SendMessageA(h, BM_SETIMAGE, slot, 101 + slot), 1);
  EXPECT_EQ(SendMessageA(h, BM_SETIMAGE, 4, 101), 0);
  EXPECT_EQ(SendMessageA(h, BM_SETIMAGE, 0, 9999), 0);  // no such bitmap: the slot stays
  EXPECT_NE(b->SlotBitmap(0), nullptr);
  ::SetFocus(Item(1210));
  EXPECT_EQ(Centre(h), kRed);
  ::SetFocus(h);
  EXPECT_EQ(Centre(h), kBlue);  // focused
  EnableWindow(h, FALSE);
  EXPECT_EQ(Centre(h), kYellow);  // disabled
  EnableWindow(h, TRUE);
  SendMessageA(h, BM_SETIMAGE, 2, 0);  // no focused picture: the normal one
  EXPECT_EQ(Centre(h), kRed);
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  EXPECT_EQ(Centre(h), kGreen);  // pushed
  SendMessageA(h, WM_LBUTTONUP, 0, At(5, 5));

  // The toggle button shows its pushed picture while toggled and not pushed.
  HWND t = Item(1202);
  auto* tb = Object<PLBitmapButton10>(1202);
  ASSERT_EQ(tb->ButtonStyle(), 0x0Cu);  // text mode and toggle
  SetWindowLongA(t, GWL_STYLE, (GetWindowLongA(t, GWL_STYLE) & ~0xFFFF) | 0x04);
  ASSERT_EQ(tb->ButtonStyle(), 0x04u);
  SendMessageA(t, BM_SETIMAGE, 0, 101);
  SendMessageA(t, BM_SETIMAGE, 1, 102);
  ::SetFocus(Item(1210));
  EXPECT_EQ(Centre(t), kRed);
  SendMessageA(t, BM_CLICK, 0, 0);  // a notification alone, no toggle
  EXPECT_FALSE(tb->Toggled());
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(t, WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_TRUE(tb->Toggled());
  EXPECT_FALSE(tb->Pushed());
  EXPECT_EQ(tb->ShownSlot(), 1);
  EXPECT_EQ(Centre(t), kGreen);
  Dump(dlg.m_hWnd, "qvbutton_toggled.png");
  SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(t, WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_FALSE(tb->Toggled());
  EXPECT_EQ(Centre(t), kRed);
  // Back in text mode: a framed face with the text, no picture.
  SetWindowLongA(t, GWL_STYLE, (GetWindowLongA(t, GWL_STYLE) & ~0xFFFF) | 0x08);
  RECT rc{};
  ::GetClientRect(t, &rc);
  pel::testing::RepaintedPixel(t, 0, 0);
  EXPECT_EQ(pel::testing::CountWindowPixels(t, rc, kRed), 0);
  EXPECT_GT(pel::testing::CountWindowPixels(t, rc, GetSysColor(COLOR_BTNTEXT)), 10);
  Dump(dlg.m_hWnd, "qvbutton_text.png");
}

TEST_F(Buttons, ReturnOnTheDefaultBitmapButtonClicksWithoutThePushedLook) {
  HWND h = Item(1201);
  auto* b = Object<PLBitmapButton10>(1201);
  SendMessageA(h, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
  ::SetFocus(h);
  SendMessageA(h, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
  EXPECT_EQ(b->DefaultState(), 1);
  EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), 0x2010);
  int before = dlg.Count(1201, BN_CLICKED);
  MSG m{h, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  EXPECT_TRUE(dlg.WalkPreTranslate(&m));
  EXPECT_EQ(dlg.Count(1201, BN_CLICKED), before + 1);
  EXPECT_FALSE(b->Pushed());
  // Style 0x10 gives up the role: BM_SETSTYLE is ignored and the core takes no focus.
  SetWindowLongA(h, GWL_STYLE, (GetWindowLongA(h, GWL_STYLE) & ~0xFFFF) | 0x10);
  EXPECT_EQ(b->DefaultState(), 0);
  SendMessageA(h, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
  EXPECT_EQ(b->DefaultState(), 0);
  EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
  EXPECT_TRUE(b->Core().eventMask & QV_EVENT_NOFOCUS);
}

TEST_F(Buttons, TheDibButtonRepaintsForAnotherWindowsPaletteOnly) {
  HWND h = Item(1210);
  auto* b = Object<PLDIBButton10>(1210);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SendMessageA(h, BM_SETIMAGE, 0, 106), 1);
  EXPECT_NE(b->Palette(), nullptr);
  EXPECT_EQ(SendMessageA(h, BM_SETIMAGE, 1, 9999), 0);
  EXPECT_EQ(Centre(h), RGB(0, 200, 200));
  UpdateWindow(h);
  int paints = b->paints;
  SendMessageA(h, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(h), 0);
  UpdateWindow(h);
  EXPECT_EQ(b->paints, paints);
  SendMessageA(h, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(dlg.m_hWnd), 0);
  UpdateWindow(h);
  EXPECT_EQ(b->paints, paints + 1);
  // The DIB label follows the same rule.
  HWND l = Item(1211);
  auto* label = Object<PLDIBLabel10>(1211);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(SendMessageA(l, BM_SETIMAGE, 0, 106), 1);
  EXPECT_EQ(Centre(l), RGB(0, 200, 200));
  UpdateWindow(l);
  paints = label->paints;
  SendMessageA(l, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(l), 0);
  UpdateWindow(l);
  EXPECT_EQ(label->paints, paints);
  SendMessageA(l, WM_PALETTECHANGED, 0, 0);
  UpdateWindow(l);
  EXPECT_EQ(label->paints, paints + 1);
}

TEST_F(Buttons, OnTheDisplayAnOptionButtonChecksItselfAndUnchecksItsGroupOnly) {
  HWND one = Item(1203), two = Item(1204), three = Item(1205), next = Item(1206);
  for (HWND h : {one, two, three, next}) EXPECT_FALSE(GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(SendMessageA(one, BM_SETIMAGE, 1, 101), 1);
  EXPECT_EQ(SendMessageA(two, BM_SETIMAGE, 2, 107), 1);
  EXPECT_EQ(SendMessageA(three, BM_SETIMAGE, 1, 103), 1);
  EXPECT_EQ(SendMessageA(next, BM_SETIMAGE, 1, 104), 1);
  EXPECT_EQ(SendMessageA(next, BM_SETIMAGE, 1, 9999), 0);
  SendMessageA(one, BM_SETCHECK, 1, 0);
  SendMessageA(next, BM_SETCHECK, 1, 0);
  EXPECT_TRUE(GetWindowLongA(one, GWL_STYLE) & WS_TABSTOP);
  SendMessageA(two, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(two, WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageA(one, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessageA(next, BM_GETCHECK, 0, 0), 1);  // another group
  EXPECT_TRUE(GetWindowLongA(two, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongA(one, GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(dlg.Count(1204, BN_CLICKED), 1);
  // The checked one again: a click, no change; a double click reports itself, once.
  SendMessageA(two, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
  SendMessageA(two, WM_LBUTTONUP, 0, At(5, 5));
  SendMessageA(two, WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 5));
  SendMessageA(two, WM_LBUTTONUP, 0, At(5, 5));
  EXPECT_EQ(dlg.Count(1204, BN_CLICKED), 2);
  EXPECT_EQ(dlg.Count(1204, BN_DOUBLECLICKED), 1);
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageA(two, WM_GETDLGCODE, 0, 0), 0x2040);
  // The checked picture carries the highlight frame; the text stands left of a trailing picture.
  SendMessageA(three, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), 0);
  auto* o3 = Object<PLPictureOptionButton10>(1205);
  SetWindowLongA(three, GWL_STYLE, (GetWindowLongA(three, GWL_STYLE) & ~0xFFFF) | 0x03);
  RECT picture{}, text{}, rc{};
  o3->Layout(&picture, &text);
  ::GetClientRect(three, &rc);
  EXPECT_EQ(picture.right, rc.right);
  EXPECT_EQ(text.left, rc.left);
  EXPECT_EQ(text.right, picture.left - 4);
  pel::testing::RepaintedPixel(three, 0, 0);
  EXPECT_GT(pel::testing::CountWindowPixels(three, picture, GetSysColor(COLOR_HIGHLIGHT)), 20);
  EXPECT_GT(pel::testing::CountWindowPixels(three, picture, kBlue), 50);
  EXPECT_GT(pel::testing::CountWindowPixels(three, text, GetSysColor(COLOR_BTNTEXT)), 10);
  // The icon is the resource's own (16 x 16, in its frame), not a stock picture of that number.
  auto* o2 = Object<PLPictureOptionButton10>(1204);
  o2->Layout(&picture, &text);
  EXPECT_EQ(picture.right - picture.left, 16 + 4);
  Dump(dlg.m_hWnd, "qvbutton_options.png");
}

TEST_F(Buttons, AnOptionButtonWithoutAGroupMarkUnchecksNoSibling) {
  HWND two = Item(1204), three = Item(1205), one = Item(1203);
  SendMessageA(two, BM_SETCHECK, 1, 0);
  // Without the first one's WS_GROUP no window at or before these starts a group.
  SetWindowLongA(one, GWL_STYLE, GetWindowLongA(one, GWL_STYLE) & ~WS_GROUP);
  for (HWND w = ::GetWindow(one, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV))
    SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) & ~WS_GROUP);
  SendMessageA(three, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), 1);
}

TEST_F(Buttons, OnTheDisplayThePopupMenuButtonReportsItsMenu) {
  HWND h = Item(1207);
  auto* b = Object<PLPopupMenuButton10>(1207);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SendMessageA(h, BM_SETIMAGE, 0, 7520), 1);
  ASSERT_NE(b->PopupMenu(), nullptr);
  ::SetFocus(h);
  auto run = [&](std::vector<std::pair<UINT, WPARAM>> keys, std::vector<LPARAM> clicks, auto open) {
    dlg.menuKeys = std::move(keys);
    dlg.clicksWhileOpen = std::move(clicks);
    dlg.menuShown = false;
    PostMessageA(dlg.m_hWnd, WM_APP, 0, 0);
    open();
    Pump();  // the chosen command comes as a posted WM_COMMAND
    EXPECT_TRUE(dlg.menuShown);
    EXPECT_FALSE(FindWindowA(POPUPMENU_CLASS, nullptr));
  };
  // Space opens it; a click while it is open does not open it again; a command is reported.
  run({{WM_CHAR, 'O'}}, {At(5, 5)}, [&] { SendMessageA(h, WM_KEYUP, VK_SPACE, 0); });
  EXPECT_FALSE(b->MenuOpen());
  int inits = 0, commands = 0;
  for (auto& n : dlg.notes) {
    EXPECT_EQ(n.hdr.hwndFrom, h);
    EXPECT_EQ(n.hdr.idFrom, 1207u);
    inits += n.hdr.code == QV_MENUBTN_INIT;
    if (n.hdr.code == QV_MENUBTN_COMMAND) {
      ++commands;
      EXPECT_EQ(n.item, 7521u);
      EXPECT_EQ(n.menu, b->PopupMenu());
    }
  }
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(commands, 1);
  // Dismissed with Escape: the closing selection restores the look; the Down arrow opens it.
  dlg.notes.clear();
  run({{WM_KEYDOWN, VK_ESCAPE}}, {}, [&] { SendMessageA(h, WM_KEYUP, VK_DOWN, 0); });
  EXPECT_FALSE(b->MenuOpen());
  for (auto& n : dlg.notes) EXPECT_NE(n.hdr.code, UINT(QV_MENUBTN_COMMAND));
  // A mouse press opens it too.
  dlg.notes.clear();
  run({{WM_CHAR, 'C'}}, {}, [&] { SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5)); });
  ASSERT_FALSE(dlg.notes.empty());
  EXPECT_EQ(dlg.notes.back().item, 7522u);
  // With style 0x08 a click opens it and leaves the focus where it was.
  SetWindowLongA(h, GWL_STYLE, (GetWindowLongA(h, GWL_STYLE) & ~0xFFFF) | 0x08);
  EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), 0x2001);
  ::SetFocus(Item(1210));
  run({{WM_KEYDOWN, VK_ESCAPE}}, {}, [&] { SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5)); });
  EXPECT_EQ(::GetFocus(), Item(1210));
  SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) & ~0xFFFF);
  ::SetFocus(h);
  // Closed: the text and the arrow at the right in the button's text colour; open: pushed.
  RECT rc{};
  ::GetClientRect(h, &rc);
  pel::testing::RepaintedPixel(h, 0, 0);
  RECT square{rc.right - rc.bottom, 0, rc.right, rc.bottom};
  EXPECT_GE(pel::testing::CountWindowPixels(h, square, GetSysColor(COLOR_BTNTEXT)), 25);
  Dump(dlg.m_hWnd, "qvmenubutton.png");
}

TEST_F(Buttons, PopupMenuButtonLoadsAndRefusals) {
  HWND h = Item(1207);
  auto* b = Object<PLPopupMenuButton10>(1207);
  // A bad menu with a good bitmap: the bitmap loads, the answer is 0.
  EXPECT_EQ(SendMessageA(h, BM_SETIMAGE, 101, 9999), 0);
  EXPECT_NE(b->Bitmap(), nullptr);
  EXPECT_EQ(b->PopupMenu(), nullptr);
  // An empty popup never opens.
  HMENU empty = CreatePopupMenu();
  EXPECT_EQ(b->SetPopupMenu(empty, true), nullptr);
  SendMessageA(h, WM_KEYUP, VK_SPACE, 0);
  EXPECT_FALSE(b->MenuOpen());
  // A popup the caller keeps comes back when replaced.
  HMENU kept = CreatePopupMenu();
  AppendMenuA(kept, MF_STRING, 1, "x");
  EXPECT_EQ(b->SetPopupMenu(kept, false), nullptr);
  EXPECT_FALSE(IsMenu(empty));  // the button's own popup went when replaced
  EXPECT_EQ(b->SetPopupMenu(kept, false), nullptr);  // the same one: nothing
  EXPECT_EQ(SendMessageA(h, BM_SETIMAGE, 0, 7520), 1);
  EXPECT_TRUE(IsMenu(kept));
  DestroyMenu(kept);
  // A loaded menu goes with its bar when the button lets it go.
  HMENU loaded = b->PopupMenu();
  ASSERT_TRUE(IsMenu(loaded));
  EXPECT_TRUE(b->LoadPopupMenu(0));
  EXPECT_FALSE(IsMenu(loaded));
  EXPECT_EQ(b->PopupMenu(), nullptr);
  EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), 0x2021);
  // The record keeps its field order with pointer-sized handles and addresses.
  static_assert(offsetof(QvMenuButtonNotify, menu) > offsetof(QvMenuButtonNotify, hdr));
  static_assert(offsetof(QvMenuButtonNotify, measureItem) == offsetof(QvMenuButtonNotify, drawItem) + sizeof(void*));
  static_assert(sizeof(QvMenuButtonNotify) > 36 || sizeof(void*) == 4);
}

TEST_F(Buttons, OnTheDisplayLabelsShowTheirPicturesAndNeverTakeTheFocus) {
  HWND single = Item(1208), multi = Item(1209);
  auto* m = Object<PLMultiBitmapLabel10>(1209);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(SendMessageA(multi, BM_SETIMAGE, 105, 101), 1);
  ASSERT_EQ(m->Count(), 5);
  const COLORREF order[] = {kRed, kGreen, kBlue, kYellow, kMagenta};
  for (int i = 1; i <= 5; ++i) {
    m->SetLabelImage(i, true);
    EXPECT_EQ(Centre(multi), order[i - 1]) << i;
  }
  // Current index 3 with two images: the background alone.
  m->ClearLabelImages(true);
  EXPECT_EQ(SendMessageA(multi, BM_SETIMAGE, 101, 9999), 0);  // the ones that load stay
  EXPECT_GT(m->Count(), 0);
  m->ClearLabelImages(false);
  m->AddLabelBitmap(LoadBitmapA(nullptr, MAKEINTRESOURCEA(101)), true, true);
  m->AddLabelBitmap(LoadBitmapA(nullptr, MAKEINTRESOURCEA(102)), true, true);
  m->AddLabelBitmap(LoadBitmapA(nullptr, MAKEINTRESOURCEA(103)), true, true);
  m->SetLabelImage(3, false);
  EXPECT_EQ(Centre(multi), kBlue);
  m->ClearLabelImages(false);
  m->AddLabelBitmap(LoadBitmapA(nullptr, MAKEINTRESOURCEA(101)), false, true);
  m->AddLabelBitmap(LoadBitmapA(nullptr, MAKEINTRESOURCEA(102)), false, true);
  m->SetLabelImage(3, true);
  EXPECT_EQ(m->Current(), 1);
  m->ClearLabelImages(false);
  // Placement: left-aligned wins over top-aligned and stays vertically centred.
  EXPECT_EQ(SendMessageA(single, BM_SETIMAGE, 0, 103), 1);
  SetWindowLongA(single, GWL_STYLE, (GetWindowLongA(single, GWL_STYLE) & ~0xFFFF) | 0x80 | 0x08 | 0x20);
  RECT rc{};
  ::GetClientRect(single, &rc);
  int midY = rc.bottom / 2;
  EXPECT_EQ(pel::testing::RepaintedPixel(single, 0, midY), kBlue);
  EXPECT_NE(pel::testing::RepaintedPixel(single, 0, 0), kBlue);
  EXPECT_NE(pel::testing::RepaintedPixel(single, rc.right - 1, midY), kBlue);
  Dump(dlg.m_hWnd, "qvlabels.png");
  // Clicks: reported with 0x80, never a focus change; a release outside reports nothing.
  HWND focus = Item(1210);
  ::SetFocus(focus);
  ASSERT_EQ(::GetFocus(), focus);
  SendMessageA(single, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
  EXPECT_EQ(::GetFocus(), focus);
  SendMessageA(single, WM_LBUTTONUP, 0, At(3, 3));
  SendMessageA(single, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
  SendMessageA(single, WM_LBUTTONUP, 0, At(300, 3));
  SendMessageA(single, WM_LBUTTONDBLCLK, MK_LBUTTON, At(3, 3));
  SendMessageA(single, WM_LBUTTONUP, 0, At(3, 3));
  EXPECT_EQ(::GetFocus(), focus);
  EXPECT_EQ(dlg.Count(1208, STN_CLICKED), 1);  // the release after a double click is none
  EXPECT_EQ(dlg.Count(1208, STN_DBLCLK), 1);
  SendMessageA(multi, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
  SendMessageA(multi, WM_LBUTTONUP, 0, At(3, 3));
  EXPECT_EQ(::GetFocus(), focus);
  EXPECT_EQ(dlg.Count(1209, STN_CLICKED), 0);
  EXPECT_NE(::GetCapture(), multi);
}

}  // namespace
