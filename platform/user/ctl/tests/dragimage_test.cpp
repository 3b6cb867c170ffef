// Drag images over a window's surface: shown, moved and hidden with the pixels under them put
// back, and the tree view's image of an item.
#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "user/commctrl.h"
#include "user/dialogs.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

COLORREF At(HWND h, int x, int y) {
  HDC dc = GetWindowDC(h);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

// A white window with a blue square at (40, 40)-(50, 50), and a list of one 8 by 8 picture:
// red with a transparent top-left pixel.
class DragImage : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "DragImageTest";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "DragImageTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    UpdateWindow(window_);
    HDC dc = GetWindowDC(window_);
    HBRUSH blue = CreateSolidBrush(kBlue);
    RECT square{40, 40, 50, 50};
    FillRect(dc, &square, blue);
    DeleteObject(blue);
    ReleaseDC(window_, dc);

    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(mem, picture);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) SetPixel(mem, x, y, x == 0 && y == 0 ? RGB(255, 0, 255) : kRed);
    SelectObject(mem, old);
    DeleteDC(mem);
    list_ = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 0);
    ASSERT_EQ(ImageList_AddMasked(list_, picture, RGB(255, 0, 255)), 0);
    DeleteObject(picture);
  }
  void TearDown() override {
    ImageList_EndDrag();
    ImageList_Destroy(list_);
    DestroyWindow(window_);
  }
  HWND window_ = nullptr;
  HIMAGELIST list_ = nullptr;
};

TEST_F(DragImage, ShowsAtThePointerLessTheHotSpotAndPutsBackWhatItCovered) {
  ASSERT_TRUE(ImageList_BeginDrag(list_, 0, 2, 3));
  EXPECT_FALSE(ImageList_BeginDrag(list_, 0, 0, 0));  // one drag at a time
  ASSERT_TRUE(ImageList_DragEnter(window_, 44, 45));
  // The picture's top-left lies at (42, 42): its transparent pixel shows the blue below.
  EXPECT_EQ(At(window_, 42, 42), kBlue);
  EXPECT_EQ(At(window_, 43, 42), kRed);
  EXPECT_EQ(At(window_, 49, 49), kRed);
  EXPECT_EQ(At(window_, 50, 50), kWhite);
  POINT at{}, hot{};
  EXPECT_EQ(ImageList_GetDragImage(&at, &hot), list_);
  EXPECT_EQ(at.x, 44);
  EXPECT_EQ(hot.y, 3);

  // Moved away, the square is whole again and the picture is on white.
  ASSERT_TRUE(ImageList_DragMove(12, 13));
  EXPECT_EQ(At(window_, 43, 42), kBlue);
  EXPECT_EQ(At(window_, 49, 49), kBlue);
  EXPECT_EQ(At(window_, 10, 10), kWhite);
  EXPECT_EQ(At(window_, 11, 10), kRed);

  // Hidden, moved while hidden, shown again at the new place.
  ASSERT_TRUE(ImageList_DragShowNolock(FALSE));
  EXPECT_EQ(At(window_, 11, 10), kWhite);
  ASSERT_TRUE(ImageList_DragMove(62, 63));
  EXPECT_EQ(At(window_, 61, 60), kWhite);
  ASSERT_TRUE(ImageList_DragShowNolock(TRUE));
  EXPECT_EQ(At(window_, 61, 60), kRed);
  EXPECT_EQ(At(window_, 11, 10), kWhite);

  ASSERT_TRUE(ImageList_DragLeave(window_));
  EXPECT_EQ(At(window_, 61, 60), kWhite);
  ImageList_EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  EXPECT_FALSE(ImageList_DragMove(1, 1));
  EXPECT_EQ(At(window_, 45, 45), kBlue);
}

TEST_F(DragImage, RefusesAMissingImageAndEndsWithThePictureGone) {
  EXPECT_FALSE(ImageList_BeginDrag(list_, 1, 0, 0));
  EXPECT_FALSE(ImageList_BeginDrag(nullptr, 0, 0, 0));
  EXPECT_FALSE(ImageList_DragEnter(window_, 0, 0));  // no drag begun
  ASSERT_TRUE(ImageList_BeginDrag(list_, 0, 0, 0));
  ASSERT_TRUE(ImageList_DragEnter(window_, 20, 20));
  EXPECT_EQ(At(window_, 21, 21), kRed);
  ImageList_EndDrag();  // without leaving first
  EXPECT_EQ(At(window_, 21, 21), kWhite);
}

TEST(TreeDragImage, HoldsTheItemsIconAndLabel) {
  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(tree, nullptr);
  HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR32, 1, 0);
  HBITMAP picture = CreateBitmap(16, 16, 1, 32, nullptr);
  ImageList_Add(icons, picture, nullptr);
  DeleteObject(picture);
  SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(icons));
  TVINSERTSTRUCTA ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE;
  ins.item.pszText = const_cast<char*>("WWWWWWWW");
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  ASSERT_NE(item, nullptr);
  auto list = reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
  ASSERT_NE(list, nullptr);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(ImageList_GetImageCount(list), 1);
  EXPECT_GT(cx, 16 + 8 * 4);  // the icon and eight wide letters
  EXPECT_GE(cy, 16);
  // The label is dark text on the window colour.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateBitmap(cx, cy, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, canvas);
  ImageList_Draw(list, 0, mem, 0, 0, ILD_NORMAL);
  int text = 0;
  for (int y = 0; y < cy; ++y)
    for (int x = 18; x < cx; ++x) text += GetPixel(mem, x, y) == GetSysColor(COLOR_WINDOWTEXT);
  SelectObject(mem, old);
  DeleteObject(canvas);
  DeleteDC(mem);
  EXPECT_GT(text, 20);
  ImageList_Destroy(list);
  EXPECT_EQ(SendMessageA(tree, TVM_CREATEDRAGIMAGE, 0, 0), 0);
  DestroyWindow(tree);
  ImageList_Destroy(icons);
}

}  // namespace
