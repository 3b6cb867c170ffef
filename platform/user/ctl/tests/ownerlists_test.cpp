// What owner-drawn list and combo boxes give the controls built on them: columns, the selection
// field's height, the order of the drop-down's notifications, and icons by number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/testing.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/extracticon.h"

namespace {

// Records the drop state the box reports as each notification arrives.
std::vector<std::string>* g_notes = nullptr;
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && g_notes) {
    auto box = reinterpret_cast<HWND>(lParam);
    g_notes->push_back(std::to_string(HIWORD(wParam)) + ":" + std::to_string(SendMessageA(box, CB_GETDROPPEDSTATE, 0, 0)));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct OwnerLists : ::testing::Test {
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "OwnerListsParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "OwnerListsParent", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override {
    g_notes = nullptr;
    DestroyWindow(parent);
  }
  HWND Make(const char* cls, DWORD style, int w, int h) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent,
                           reinterpret_cast<HMENU>(uintptr_t(5)), nullptr, nullptr);
  }
  HWND parent = nullptr;
};

TEST_F(OwnerLists, MultiColumnListsLayTheirItemsInColumnsOfTheGivenWidth) {
  HWND list = Make("ListBox", LBS_MULTICOLUMN | LBS_OWNERDRAWFIXED | LBS_NOTIFY, 200, 40);
  RECT client;
  GetClientRect(list, &client);
  SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(client.bottom, 0));
  SendMessageA(list, LB_SETCOLUMNWIDTH, 40, 0);
  for (int i = 0; i < 7; ++i) SendMessageA(list, LB_ADDSTRING, 0, i + 1);
  RECT r{};
  SendMessageA(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.right, 160);
  EXPECT_EQ(r.top, 0);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(85, 3));
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  SendMessageA(list, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  // The sixth item is past the visible five: the columns scroll to show it.
  SendMessageA(list, LB_SETCURSEL, 6, 0);
  SendMessageA(list, LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&r));
  EXPECT_LT(r.right, 201);
  EXPECT_GE(r.left, 0);
}

TEST_F(OwnerLists, ComboFieldHeightIsItsOwnAndANewHeightDropsTheListThatFar) {
  HWND combo = Make("ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 120, 100);
  SendMessageA(combo, CB_SETITEMHEIGHT, 0, MAKELPARAM(12, 0));
  SendMessageA(combo, CB_SETITEMHEIGHT, WPARAM(-1), MAKELPARAM(20, 0));
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0), 20);
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 12);
  RECT wr;
  GetWindowRect(combo, &wr);
  EXPECT_EQ(wr.bottom - wr.top, 26);
  SetWindowPos(combo, nullptr, 0, 0, 120, 26 + 90, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(combo, &wr);
  EXPECT_EQ(wr.bottom - wr.top, 26);
  RECT drop{};
  SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&drop));
  EXPECT_EQ(drop.bottom - drop.top, 26 + 90);
}

TEST_F(OwnerLists, TheEndOfASelectionIsToldWhileTheListIsStillDown) {
  std::vector<std::string> notes;
  g_notes = &notes;
  HWND combo = Make("ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 120, 100);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(combo, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(combo, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(notes, (std::vector<std::string>{"7:0", "9:1", "8:0", "7:0", "10:1", "8:0"}));
}

// An .ico file of `count` 8 x 8 images of colour (i * 40, 0, 0).
std::string Ico(int count, int listed) {
  std::string out;
  auto u16 = [&](int v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF); };
  const int w = 8, image = 40 + w * w * 3 + w * 4;
  u16(0), u16(1), u16(listed);
  for (int i = 0; i < count; ++i) {
    out += char(w), out += char(w), out += '\0', out += '\0';
    u16(1), u16(24), u32(image), u32(uint32_t(6 + 16 * count + i * image));
  }
  for (int i = 0; i < count; ++i) {
    u32(40), u32(w), u32(2 * w), u16(1), u16(24), u32(0), u32(w * w * 3 + w * 4), u32(0), u32(0), u32(0), u32(0);
    for (int p = 0; p < w * w; ++p) out += '\0', out += '\0', out += char(i * 40 + 40);
    out += std::string(size_t(w) * 4, '\0');
  }
  return out;
}

COLORREF IconPixel(HICON icon) {
  HDC screen = GetDC(nullptr), dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(dc, bmp);
  DrawIconEx(dc, 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL);
  COLORREF c = GetPixel(dc, 4, 4);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return c;
}

// ---- lists that leave the order and the keys to their owner

namespace {

// The owner's answers: items are compared by their data, keys are answered from a table.
struct KeyOwner {
  std::vector<std::string> seen;
  int vkeyAnswer = -1, charAnswer = -1;
};
KeyOwner* g_owner = nullptr;
LRESULT CALLBACK KeyOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!g_owner) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
      EXPECT_EQ(c->CtlType, UINT(ODT_LISTBOX));
      EXPECT_EQ(c->itemID1, UINT(-1));  // the item being placed
      EXPECT_EQ(c->CtlID, wParam);
      return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    case WM_VKEYTOITEM:
      g_owner->seen.push_back("v" + std::to_string(LOWORD(wParam)) + "@" + std::to_string(HIWORD(wParam)));
      return g_owner->vkeyAnswer;
    case WM_CHARTOITEM:
      g_owner->seen.push_back("c" + std::to_string(LOWORD(wParam)));
      return g_owner->charAnswer;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct OwnerOrderedLists : ::testing::Test {
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = KeyOwnerProc;
    wc.lpszClassName = "KeyOwnerParent";
    RegisterClassA(&wc);
    g_owner = &owner;
    parent = CreateWindowExA(0, "KeyOwnerParent", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent);
    g_owner = nullptr;
  }
  HWND Make(DWORD style) {
    return CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 200, parent,
                           reinterpret_cast<HMENU>(uintptr_t(7)), nullptr, nullptr);
  }
  std::vector<ULONG_PTR> Data(HWND list) {
    std::vector<ULONG_PTR> out;
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
      out.push_back(static_cast<ULONG_PTR>(SendMessageA(list, LB_GETITEMDATA, i, 0)));
    return out;
  }
  KeyOwner owner;
  HWND parent = nullptr;
};

}  // namespace

TEST_F(OwnerOrderedLists, SortedItemsWithoutStringsArePlacedByTheOwnersComparison) {
  HWND list = Make(LBS_OWNERDRAWFIXED | LBS_SORT);
  for (ULONG_PTR v : {30, 10, 20, 10, 40}) SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
  EXPECT_EQ(Data(list), (std::vector<ULONG_PTR>{10, 10, 20, 30, 40}));
  // LB_INSERTSTRING keeps its place; items with strings still sort by their text.
  SendMessageA(list, LB_INSERTSTRING, 0, 99);
  EXPECT_EQ(Data(list).front(), 99u);
  HWND strings = Make(LBS_OWNERDRAWFIXED | LBS_SORT | LBS_HASSTRINGS);
  SendMessageA(strings, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
  SendMessageA(strings, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
  char text[4] = {};
  SendMessageA(strings, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "a");
  // Without an owner that answers, new items go to the end.
  HWND orphan = CreateWindowExA(0, "ListBox", "", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_SORT, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
  SendMessageA(orphan, LB_ADDSTRING, 0, 5);
  SendMessageA(orphan, LB_ADDSTRING, 0, 1);
  EXPECT_EQ(Data(orphan), (std::vector<ULONG_PTR>{5, 1}));
  DestroyWindow(orphan);
}

TEST_F(OwnerOrderedLists, ListsThatWantTheirKeysAskTheOwnerFirst) {
  HWND list = Make(LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT | LBS_NOTIFY);
  for (ULONG_PTR v : {1, 2, 3, 4}) SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  struct Case {
    int answer;
    WPARAM key;
    int selAfter;
  } cases[] = {
      {-2, VK_DOWN, 1},  // the owner took it
      {-1, VK_DOWN, 2},  // the usual move
      {0, VK_DOWN, 1},   // the usual move from item 0
  };
  for (const Case& c : cases) {
    owner.vkeyAnswer = c.answer;
    SendMessageA(list, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), c.selAfter) << c.answer;
  }
  EXPECT_EQ(owner.seen, (std::vector<std::string>{"v40@1", "v40@1", "v40@2"}));
  // A character: the owner names the item (-2 or -1: nothing moves).
  owner.seen.clear();
  owner.charAnswer = 3;
  SendMessageA(list, WM_CHAR, 'x', 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  owner.charAnswer = -2;
  SendMessageA(list, WM_CHAR, 'y', 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(owner.seen, (std::vector<std::string>{"c120", "c121"}));
  // An empty list still hands its keys over; a list without the style asks nothing.
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  owner.seen.clear();
  SendMessageA(list, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(owner.seen.size(), 1u);
  HWND plain = Make(LBS_OWNERDRAWFIXED);
  SendMessageA(plain, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(plain, WM_CHAR, 'x', 0);
  EXPECT_EQ(owner.seen.size(), 1u);
  // A parent's default answer is the usual handling.
  EXPECT_EQ(DefWindowProcA(parent, WM_VKEYTOITEM, VK_DOWN, reinterpret_cast<LPARAM>(list)), -1);
  EXPECT_EQ(DefWindowProcA(parent, WM_CHARTOITEM, 'a', reinterpret_cast<LPARAM>(list)), -1);
}

TEST(ExtractIcon, IconFilesGiveEveryImageAndOtherFilesAnswerOne) {
  pel::testing::ScratchDir dir("extracticon");
  pel::testing::WriteFile(dir / "three.ico", Ico(3, 3));
  pel::testing::WriteFile(dir / "notes.txt", "no icons\n");
  pel::testing::WriteFile(dir / "prog", std::string("\x7F" "ELF\2\1\1", 7) + std::string(64, '\0'));
  const std::string three = dir / "three.ico";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ExtractIconA(nullptr, three.c_str(), UINT(-1))), 3u);
  for (int i = 0; i < 3; ++i) {
    HICON icon = ExtractIconA(nullptr, three.c_str(), UINT(i));
    ASSERT_NE(icon, nullptr) << i;
    EXPECT_EQ(IconPixel(icon), RGB(i * 40 + 40, 0, 0)) << i;
    DestroyIcon(icon);
  }
  EXPECT_EQ(ExtractIconA(nullptr, three.c_str(), 3), nullptr);
  HICON one = reinterpret_cast<HICON>(uintptr_t(1));
  EXPECT_EQ(ExtractIconA(nullptr, (dir / "notes.txt").c_str(), 0), one);
  EXPECT_EQ(ExtractIconA(nullptr, (dir / "missing.ico").c_str(), 0), one);
  EXPECT_EQ(ExtractIconA(nullptr, "", 0), one);
  EXPECT_EQ(ExtractIconA(nullptr, (dir / "prog").c_str(), 0), nullptr);  // a program: no icons at hand
  // The embedded objects' fallback sources answer the stock pictures, which destroying keeps.
  EXPECT_EQ(ExtractIconA(nullptr, "OLE2.DLL", 0), LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_EQ(ExtractIconA(nullptr, "progman.exe", 27), LoadIconA(nullptr, IDI_INFORMATION));
  DestroyIcon(ExtractIconA(nullptr, "OLE2.DLL", 0));
  EXPECT_NE(IconPixel(LoadIconA(nullptr, IDI_APPLICATION)), CLR_INVALID);
  EXPECT_EQ(ExtractIconA(nullptr, "OLE2.DLL", 1), one);
  EXPECT_EQ(ExtractIconA(nullptr, "PROGMAN.EXE", 0), one);
  // A directory that claims more images than its bytes list gives those it lists.
  std::string claims = Ico(2, 9);
  EXPECT_EQ(pel::gdi::IconCountOfBytes(claims.data(), 6 + 16 * 2), 2);
  EXPECT_EQ(pel::gdi::IconFromBytes(claims.data(), 6 + 16 * 2, 1), nullptr);  // its image is cut off
  EXPECT_EQ(pel::gdi::IconFromBytes(claims.data(), claims.size(), -1), nullptr);
}

}  // namespace
