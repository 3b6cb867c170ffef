// Image lists, list views and tree views driven as their users drive them: a parent that
// sorts on header clicks and fills tree items on demand, scripted clicks and keys, and
// pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pel/pixels.h"
#include "user/commctrl.h"
#include "win32/strings.h"

namespace {

std::vector<std::string> g_notes;
int g_sortColumn = -1;
bool g_descending = false;
int g_drawn = 0;
bool g_refuseExpand = false;
int g_fillCount = 2;  // children the parent gives an item on its first expansion

std::string Name(UINT code) {
  switch (code) {
    case LVN_ITEMCHANGING: return "changing";
    case LVN_ITEMCHANGED: return "changed";
    case LVN_COLUMNCLICK: return "column";
    case LVN_BEGINDRAG: return "drag";
    case NM_CLICK: return "click";
    case NM_DBLCLK: return "dblclk";
    case NM_SETFOCUS: return "setfocus";
    case NM_KILLFOCUS: return "killfocus";
    case TVN_ITEMEXPANDINGA: return "expanding";
    case TVN_ITEMEXPANDEDA: return "expanded";
    case TVN_SELCHANGINGA: return "selchanging";
    case TVN_SELCHANGEDA: return "selchanged";
    case TVN_DELETEITEMA: return "deleted";
    case TVN_BEGINDRAGA: return "tvdrag";
    case TVN_KEYDOWN: return "key";
    case LVN_KEYDOWN: return "key";
  }
  return std::to_string(static_cast<int>(code));
}

int CALLBACK ByRow(LPARAM a, LPARAM b, LPARAM descending) {
  int c = a < b ? -1 : a > b ? 1 : 0;
  return descending ? -c : c;
}

std::string TreeText(HWND tree, HTREEITEM item) {
  char buf[64] = {};
  TVITEMA it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return buf;
}

HTREEITEM AddNode(HWND tree, HTREEITEM parent, const char* text) {
  TVINSERTSTRUCTA in{};
  in.hParent = parent;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT;
  in.item.pszText = const_cast<char*>(text);
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

std::vector<std::string> g_treeLog;  // deletions and text requests, by the items' lParam

LRESULT OnTree(HWND tree, NMHDR* h) {
  auto* tv = reinterpret_cast<NMTREEVIEWA*>(h);
  if (h->code == TVN_GETDISPINFOA) {
    auto* d = reinterpret_cast<NMTVDISPINFOA*>(h);
    g_treeLog.push_back("ask " + std::to_string(d->item.lParam));
    if (d->item.mask & TVIF_TEXT) snprintf(d->item.pszText, d->item.cchTextMax, "~%d", static_cast<int>(d->item.lParam));
    return 0;
  }
  if (h->code == TVN_DELETEITEMA) g_treeLog.push_back("del " + std::to_string(tv->itemOld.lParam));
  std::string line = Name(h->code);
  if (h->code == TVN_ITEMEXPANDINGA || h->code == TVN_ITEMEXPANDEDA) {
    line += (tv->action == TVE_EXPAND ? " open " : " close ") + TreeText(tree, tv->itemNew.hItem);
  }
  if (h->code == TVN_SELCHANGEDA || h->code == TVN_SELCHANGINGA)
    line += " " + std::to_string(tv->action) + " " + (tv->itemNew.hItem ? TreeText(tree, tv->itemNew.hItem) : "-");
  g_notes.push_back(line);
  if (h->code == TVN_ITEMEXPANDINGA && tv->action == TVE_EXPAND) {
    if (g_refuseExpand) return TRUE;
    // Fills the item on demand: the placeholder gives way to the real children.
    HTREEITEM item = tv->itemNew.hItem;
    HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    if (first && TreeText(tree, first) == "\x01") {
      SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(first));
      std::string base = TreeText(tree, item);
      for (int i = 0; i < g_fillCount; ++i) {
        HTREEITEM c = AddNode(tree, item, (base + "." + std::to_string(i)).c_str());
        AddNode(tree, c, "\x01");
      }
    }
  }
  return 0;
}

std::vector<std::string> g_heads;
bool g_refuseTrack = false, g_refuseChange = false;

// The header's notices, as they reach the list view's parent or a header's own parent.
LRESULT OnHeader(NMHDR* h) {
  auto* n = reinterpret_cast<NMHEADERA*>(h);
  std::string name;
  switch (h->code) {
    case HDN_ITEMCLICKA: name = "click"; break;
    case HDN_ITEMDBLCLICKA: name = "dblclick"; break;
    case HDN_DIVIDERDBLCLICKA: name = "dividerdbl"; break;
    case HDN_BEGINTRACKA: name = "begintrack"; break;
    case HDN_TRACKA: name = "track"; break;
    case HDN_ENDTRACKA: name = "endtrack"; break;
    case HDN_ITEMCHANGINGA: name = "changing"; break;
    case HDN_ITEMCHANGEDA: name = "changed"; break;
    default: name = std::to_string(static_cast<int>(h->code));
  }
  name += " " + std::to_string(n->iItem);
  if (n->pitem && (n->pitem->mask & HDI_WIDTH)) name += " " + std::to_string(n->pitem->cxy);
  g_heads.push_back(name);
  if (h->code == HDN_BEGINTRACKA) return g_refuseTrack;
  if (h->code == HDN_ITEMCHANGINGA) return g_refuseChange;
  return 0;
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    ++g_drawn;
    FillRect(di->hDC, &di->rcItem, GetSysColorBrush(di->itemState & ODS_SELECTED ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    return TRUE;
  }
  if (msg != WM_NOTIFY) return DefWindowProcA(hwnd, msg, wParam, lParam);
  auto* h = reinterpret_cast<NMHDR*>(lParam);
  char cls[32] = {};
  GetClassNameA(h->hwndFrom, cls, sizeof cls);
  if (std::string(cls) == WC_TREEVIEWA) return OnTree(h->hwndFrom, h);
  if (std::string(cls) == WC_HEADERA) return OnHeader(h);
  auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
  if (h->code == LVN_GETDISPINFOA) {
    auto* d = reinterpret_cast<NMLVDISPINFOA*>(lParam);
    if (d->item.mask & LVIF_TEXT) snprintf(d->item.pszText, d->item.cchTextMax, "box %d", static_cast<int>(d->item.lParam));
    if (d->item.mask & LVIF_IMAGE) d->item.iImage = 1;
    return 0;
  }
  if (h->code == LVN_INSERTITEM || h->code == LVN_DELETEITEM || h->code == LVN_DELETEALLITEMS) return 0;
  std::string line = Name(h->code) + " " + std::to_string(lv->iItem);
  if (h->code == LVN_ITEMCHANGED || h->code == LVN_ITEMCHANGING)
    line += " " + std::to_string(lv->uOldState) + ">" + std::to_string(lv->uNewState);
  if (h->code == LVN_COLUMNCLICK) {
    line += " " + std::to_string(lv->iSubItem);
    // The parent sorts: the same column again reverses the order.
    g_descending = lv->iSubItem == g_sortColumn ? !g_descending : false;
    g_sortColumn = lv->iSubItem;
    SendMessageA(h->hwndFrom, LVM_SORTITEMS, g_descending, reinterpret_cast<LPARAM>(&ByRow));
  }
  g_notes.push_back(line);
  return 0;
}

struct Views : ::testing::Test {
  HWND parent = nullptr;
  void SetUp() override {
    g_notes.clear();
    g_heads.clear();
    g_refuseTrack = g_refuseChange = false;
    g_sortColumn = -1;
    g_descending = false;
    g_drawn = 0;
    g_refuseExpand = false;
    g_fillCount = 2;
    g_treeLog.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ViewsParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "ViewsParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
  }
  void TearDown() override { DestroyWindow(parent); }
  HWND Make(const char* cls, DWORD style, int id, RECT r) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  static COLORREF Pixel(HWND h, int x, int y) { return pel::testing::RepaintedPixel(h, x, y); }
  static std::string ItemText(HWND lv, int i, int sub = 0) {
    char buf[64] = {};
    LVITEMA it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(lv, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
};

// A strip of `count` 16 x 16 pictures: picture n is a square of colour n on a magenta ground.
HBITMAP Strip(const std::vector<COLORREF>& colours) {
  int n = static_cast<int>(colours.size());
  HBITMAP bmp = CreateBitmap(16 * n, 16, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int i = 0; i < n; ++i)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        SetPixel(dc, i * 16 + x, y, (x >= 4 && x < 12 && y >= 4 && y < 12) ? colours[i] : RGB(255, 0, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

TEST_F(Views, ImageListCutsMasksAndBlendsPictures) {
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
  HBITMAP strip = Strip({RGB(255, 0, 0), RGB(0, 0, 255)});
  EXPECT_EQ(ImageList_AddMasked(il, strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  HBITMAP surface = CreateBitmap(40, 16, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, surface);
  RECT all{0, 0, 40, 16};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  ImageList_Draw(il, 1, dc, 0, 0, ILD_TRANSPARENT);
  ImageList_Draw(il, 0, dc, 20, 0, ILD_SELECTED);
  EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_WINDOW));  // the ground shows through
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(0, 0, 255));
  EXPECT_NE(GetPixel(dc, 28, 8), RGB(255, 0, 0));  // blended with the highlight
  // An icon taken out and put back keeps picture and mask.
  HICON icon = ImageList_GetIcon(il, 1, ILD_NORMAL);
  ASSERT_TRUE(icon);
  EXPECT_EQ(ImageList_ReplaceIcon(il, -1, icon), 2);
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  ImageList_Draw(il, 2, dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(0, 0, 255));
  ImageList_SetBkColor(il, RGB(0, 255, 0));
  ImageList_Draw(il, 0, dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
  EXPECT_FALSE(ImageList_Draw(il, 9, dc, 0, 0, ILD_NORMAL));
  SelectObject(dc, old);
  DeleteDC(dc);
  DestroyIcon(icon);
  DeleteObject(surface);
  DeleteObject(strip);
  EXPECT_TRUE(ImageList_Destroy(il));
  EXPECT_FALSE(ImageList_Destroy(il));
}

TEST_F(Views, ReportWithTenThousandRowsScrollsAndSortsOnHeaderClicks) {
  HWND lv = Make(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 994, {0, 0, 300, 200});
  const char* heads[] = {"種類", "内容"};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNA col{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, LVCFMT_LEFT, c == 0 ? 100 : 150, const_cast<char*>(heads[c]), 0, 0};
    EXPECT_EQ(SendMessageA(lv, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col)), c);
  }
  const int kRows = 10000;
  for (int i = 0; i < kRows; ++i) {
    char text[32];
    snprintf(text, sizeof text, "row %05d", kRows - 1 - i);
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.pszText = text;
    it.lParam = kRows - 1 - i;
    ASSERT_EQ(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)), i);
    snprintf(text, sizeof text, "sub %d", kRows - 1 - i);
    it.iSubItem = 1;
    SendMessageA(lv, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), kRows);
  EXPECT_EQ(ItemText(lv, 0), "row 09999");
  EXPECT_EQ(ItemText(lv, 1, 1), "sub 9998");

  // Scrolling: the scroll bar child reports to the list, a page at a time or by the thumb.
  int page = static_cast<int>(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 3);
  SendMessageA(lv, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), page);
  HWND bar = FindWindowExA(lv, nullptr, WC_SCROLLBARA, nullptr);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(IsWindowVisible(bar));
  RECT br;
  GetClientRect(bar, &br);
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, br.bottom - 4));  // the down arrow
  SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, br.bottom - 4));
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), page + 1);
  SendMessageA(lv, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), kRows - page);
  SendMessageA(lv, LVM_ENSUREVISIBLE, 5, FALSE);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 5);

  // Header clicks: the parent sorts ascending, then descending on the same column.
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  int headerMid = 8;
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, headerMid));
  SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(150, headerMid));
  EXPECT_EQ(ItemText(lv, 0), "row 00000");
  EXPECT_EQ(ItemText(lv, kRows - 1, 1), "sub 9999");
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, headerMid));
  SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(150, headerMid));
  EXPECT_EQ(ItemText(lv, 0), "row 09999");
  EXPECT_EQ(g_notes, (std::vector<std::string>{"column -1 1", "column -1 1"}));
  EXPECT_EQ(g_heads, (std::vector<std::string>{"click 1", "click 1"}));

  // A click on a row focuses and selects it; the arrow key moves both.
  g_notes.clear();
  SendMessageA(lv, LVM_ENSUREVISIBLE, 0, FALSE);
  RECT r{LVIR_BOUNDS, 0, 0, 0};
  ASSERT_TRUE(SendMessageA(lv, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)));
  SendMessageA(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, (r.top + r.bottom) / 2));
  SendMessageA(lv, WM_LBUTTONUP, 0, MAKELPARAM(20, (r.top + r.bottom) / 2));
  SendMessageA(lv, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"setfocus -1", "changing 2 0>3", "changed 2 0>3", "click 2", "key 40",
                                               "changing 2 3>0", "changed 2 3>0", "changing 3 0>3", "changed 3 0>3"}));
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 3);
  EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  LVFINDINFOA f{LVFI_PARAM, nullptr, 9996, {}, 0};
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&f)), 3);
  // The selected row is highlighted while the list has the focus.
  ASSERT_TRUE(SendMessageA(lv, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSTATE, 3, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_EQ(Pixel(lv, 4, r.top + 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(lv, 4, r.bottom + 2), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(SendMessageA(lv, LVM_DELETEITEM, 3, 0), TRUE);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), kRows - 1);
  std::string png = testing::TempDir() + "report.png";
  EXPECT_TRUE(pel::gdi::SaveWindowPng(parent, png));
  EXPECT_EQ(remove(png.c_str()), 0);
}

TEST_F(Views, DraggedHeaderDividerResizesTheColumnUnlessTheParentRefuses) {
  HWND lv = Make(WC_LISTVIEWA, LVS_REPORT, 995, {0, 0, 300, 200});
  const char* heads[] = {"名前", "場所"};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNA col{LVCF_TEXT | LVCF_WIDTH, 0, c == 0 ? 100 : 150, const_cast<char*>(heads[c]), 0, 0};
    SendMessageA(lv, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
  }
  LVITEMA it{};
  it.mask = LVIF_TEXT;
  it.pszText = const_cast<char*>("とても長い名前の情報ボックス");
  SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  EXPECT_TRUE(IsWindowVisible(header));
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
  char text[32] = {};
  HDITEMA hi{};
  hi.mask = HDI_TEXT | HDI_WIDTH;
  hi.pszText = text;
  hi.cchTextMax = sizeof text;
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMA, 1, reinterpret_cast<LPARAM>(&hi)));
  EXPECT_STREQ(text, "場所");
  EXPECT_EQ(hi.cxy, 150);
  RECT hr;
  GetClientRect(header, &hr);
  RECT first{};
  ASSERT_TRUE(SendMessageA(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
  EXPECT_EQ(first.top, hr.bottom);  // rows start below the header
  int mid = hr.bottom / 2;
  auto drag = [&](int from, int to) {
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, mid));
    SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, mid));
    SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(to, mid));
  };
  drag(101, 131);
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), 130);
  RECT sub{LVIR_BOUNDS, 1, 0, 0};
  ASSERT_TRUE(SendMessageA(lv, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_EQ(sub.left, 130);
  EXPECT_EQ(g_heads, (std::vector<std::string>{"begintrack 0 100", "track 0 130", "changing 0 130", "changed 0 130", "endtrack 0 130"}));

  // The parent refuses the drag, then a change: the width stays.
  g_heads.clear();
  g_refuseTrack = true;
  drag(130, 60);
  g_refuseTrack = false;
  g_refuseChange = true;
  drag(130, 60);
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), 130);
  EXPECT_EQ(g_heads, (std::vector<std::string>{"begintrack 0 130", "begintrack 0 130", "track 0 60", "changing 0 60", "endtrack 0 60",
                                                "changing 0 60"}));
  g_refuseChange = false;

  // A double click on the divider fits the column to its longest text; the view's own change
  // of the header is not offered again.
  g_heads.clear();
  SendMessageA(header, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(130, mid));
  int fitted = static_cast<int>(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0));
  EXPECT_GT(fitted, 130);
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&hi)));
  EXPECT_EQ(hi.cxy, fitted);
  EXPECT_EQ(g_heads, (std::vector<std::string>{"dividerdbl 0"}));

  // Out of report mode the header goes away.
  SetWindowLongA(lv, GWL_STYLE, (GetWindowLongA(lv, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_LIST);
  EXPECT_FALSE(IsWindowVisible(header));
}

TEST_F(Views, HeaderOnItsOwnKeepsItemsInDisplayOrderAndHitTestsDividers) {
  HWND header = Make(WC_HEADERA, HDS_BUTTONS | HDS_HORZ, 996, {0, 0, 400, 24});
  ASSERT_TRUE(header);
  for (int i = 0; i < 3; ++i) {
    std::string t = "列" + std::to_string(i);
    HDITEMA hi{};
    hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
    hi.cxy = 50 + 10 * i;  // 50, 60, 70
    hi.pszText = t.data();
    hi.fmt = HDF_STRING | HDF_CENTER;
    hi.lParam = 100 + i;
    EXPECT_EQ(SendMessageA(header, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&hi)), i);
  }
  RECT area{0, 0, 400, 300};
  WINDOWPOS pos{};
  HDLAYOUT layout{&area, &pos};
  ASSERT_TRUE(SendMessageA(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
  EXPECT_GT(pos.cy, 10);
  EXPECT_EQ(area.top, pos.cy);
  EXPECT_EQ(pos.cx, 400);

  // The last item shown first: 70 | 50 | 60.
  int order[] = {2, 0, 1};
  ASSERT_TRUE(SendMessageA(header, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
  int bad[] = {2, 2, 1};
  EXPECT_FALSE(SendMessageA(header, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(bad)));
  EXPECT_EQ(SendMessageA(header, HDM_ORDERTOINDEX, 0, 0), 2);
  RECT r{};
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.right, 120);
  struct Hit {
    int x, y, item;
    UINT flags;
  } hits[] = {{10, 5, 2, HHT_ONHEADER},   {70, 5, 2, HHT_ONDIVIDER}, {90, 5, 0, HHT_ONHEADER},
              {121, 5, 0, HHT_ONDIVIDER}, {150, 5, 1, HHT_ONHEADER}, {300, 5, -1, HHT_NOWHERE},
              {10, -3, -1, HHT_ABOVE},    {10, 40, -1, HHT_BELOW}};
  for (const auto& h : hits) {
    HDHITTESTINFO t{{h.x, h.y}, 0, 0};
    EXPECT_EQ(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&t)), h.item) << h.x << "," << h.y;
    EXPECT_EQ(t.flags, h.flags) << h.x << "," << h.y;
  }

  // A press shows the item sunk; letting go outside it is no click.
  COLORREF raised = Pixel(header, 91, 1);
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 10));
  EXPECT_NE(Pixel(header, 71, 1), Pixel(header, 72, 3));
  EXPECT_NE(Pixel(header, 91, 1), raised);
  SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 10));
  SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(300, 10));
  EXPECT_EQ(Pixel(header, 91, 1), raised);
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 10));
  SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(95, 10));
  EXPECT_EQ(g_heads, (std::vector<std::string>{"click 0"}));

  // A program's change is offered and may be refused.
  g_heads.clear();
  g_refuseChange = true;
  HDITEMA w{};
  w.mask = HDI_WIDTH;
  w.cxy = 90;
  EXPECT_FALSE(SendMessageA(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&w)));
  g_refuseChange = false;
  EXPECT_TRUE(SendMessageA(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&w)));
  HDITEMA got{};
  got.mask = HDI_WIDTH | HDI_LPARAM | HDI_ORDER;
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.cxy, 90);
  EXPECT_EQ(got.lParam, 100);
  EXPECT_EQ(got.iOrder, 1);
  EXPECT_EQ(g_heads, (std::vector<std::string>{"changing 0 90", "changing 0 90", "changed 0 90"}));

  // An owner-drawn heading is the parent's to paint.
  HDITEMA od{};
  od.mask = HDI_FORMAT;
  od.fmt = HDF_OWNERDRAW;
  ASSERT_TRUE(SendMessageA(header, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&od)));
  RECT odr{};
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&odr)));
  g_drawn = 0;
  EXPECT_EQ(Pixel(header, odr.left + 1, 1), GetSysColor(COLOR_WINDOW));  // no raised edge: the parent's fill
  EXPECT_GT(g_drawn, 0);

  // Deleting keeps the others' order.
  ASSERT_TRUE(SendMessageA(header, HDM_DELETEITEM, 2, 0));
  int now[2] = {};
  ASSERT_TRUE(SendMessageA(header, HDM_GETORDERARRAY, 2, reinterpret_cast<LPARAM>(now)));
  EXPECT_EQ(now[0], 0);
  EXPECT_EQ(now[1], 1);
  EXPECT_FALSE(SendMessageA(header, HDM_DELETEITEM, 5, 0));
}

TEST_F(Views, IconViewAsksForTextsAndOwnerDrawnRowsAreTheParents) {
  HWND icons = Make(WC_LISTVIEWA, LVS_ICON | LVS_SINGLESEL, 993, {0, 0, 80, 300});
  for (int i = 0; i < 3; ++i) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    it.iItem = i;
    it.pszText = LPSTR_TEXTCALLBACKA;
    it.iImage = I_IMAGECALLBACK;
    it.lParam = 40 + i;
    SendMessageA(icons, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(ItemText(icons, 2), "box 42");
  RECT view{};
  ASSERT_TRUE(SendMessageA(icons, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&view)));
  EXPECT_EQ(view.right, 75);  // one column of icon cells
  RECT a{LVIR_BOUNDS, 0, 0, 0}, b{LVIR_BOUNDS, 0, 0, 0};
  SendMessageA(icons, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageA(icons, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.bottom, b.top);
  LVHITTESTINFO hit{{10, b.top + 2}, 0, -1, 0};
  EXPECT_EQ(SendMessageA(icons, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);

  HWND owner = Make(WC_LISTVIEWA, LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL, 995, {100, 0, 400, 200});
  LVCOLUMNA col{LVCF_TEXT | LVCF_WIDTH, 0, 200, const_cast<char*>("内容"), 0, 0};
  SendMessageA(owner, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < 4; ++i) {
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = const_cast<char*>("x");
    SendMessageA(owner, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
  LVITEMA st{};
  st.stateMask = st.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(owner, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&st));
  RECT r{LVIR_BOUNDS, 0, 0, 0};
  SendMessageA(owner, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  g_drawn = 0;
  EXPECT_EQ(Pixel(owner, 10, (r.top + r.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(g_drawn, 4);
}

TEST_F(Views, TreeFillsPlaceholdersOnDemandAndTellsOfEveryChange) {
  HWND tree = Make(WC_TREEVIEWA, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 999, {0, 0, 250, 300});
  HTREEITEM root = AddNode(tree, TVI_ROOT, "web");
  AddNode(tree, root, "\x01");
  HTREEITEM other = AddNode(tree, TVI_ROOT, "mail");
  AddNode(tree, other, "\x01");
  // A program's first expansion asks the parent, who fills the children.
  EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
  HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
  EXPECT_EQ(TreeText(tree, first), "web.0");
  HTREEITEM second = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(first)));
  EXPECT_EQ(TreeText(tree, second), "web.1");
  EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED), TVIS_EXPANDED);
  // Collapsing it again from the program asks nobody: it has been expanded once.
  SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(root));
  EXPECT_EQ(g_notes, (std::vector<std::string>{"expanding open web", "deleted", "expanded open web"}));
  g_notes.clear();

  // The user's click on the button always asks; the parent may refuse.
  RECT r{};
  *reinterpret_cast<HTREEITEM*>(&r) = other;
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  int y = (r.top + r.bottom) / 2, buttonX = 19 / 2 + 2;
  g_refuseExpand = true;
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(buttonX, y));
  EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(other), TVIS_EXPANDED), 0);
  g_refuseExpand = false;
  g_fillCount = 0;  // a folder without sub-folders: expanded and empty
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(buttonX, y));
  SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(buttonX, y));
  EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(other), TVIS_EXPANDED), TVIS_EXPANDED);
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(other)), 0);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"setfocus", "expanding open mail", "expanding open mail", "deleted",
                                               "expanded open mail"}));
  g_notes.clear();

  // Selection: a click on a label and the arrow keys, each offered and announced.
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, y));
  SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 3, y));
  SendMessageA(tree, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"selchanging 1 mail", "selchanged 1 mail", "click",
                                               "key", "selchanging 2 web", "selchanged 2 web"}));
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), reinterpret_cast<LRESULT>(root));
  *reinterpret_cast<HTREEITEM*>(&r) = root;
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  InvalidateRect(tree, nullptr, TRUE);
  UpdateWindow(tree);
  HDC dc = GetDC(tree);
  EXPECT_EQ(GetPixel(dc, r.right - 2, (r.top + r.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  ReleaseDC(tree, dc);

  // Dragging a label starts a drag; deleting everything tells of every item.
  g_notes.clear();
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, (r.top + r.bottom) / 2));
  SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2 + 30));
  SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2 + 30));
  EXPECT_EQ(g_notes, (std::vector<std::string>{"tvdrag", "click"}));
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 6);
  g_notes.clear();
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(std::count(g_notes.begin(), g_notes.end(), "deleted"), 6);
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
}

// A tree as simple as it can be: children in vectors, a sorted insert walking every sibling
// and asking for each callback text it passes. The control must agree with it after every step
// of a long mixed run: order, parents, texts, count, shown rows, the scroll range, and which
// texts were asked and which items told of their deletion, in what order.
struct ModelItem {
  int parent = 0;  // 0 is the root
  std::string text;
  bool asks = false, open = false;
  std::vector<int> kids;
  HTREEITEM h = nullptr;
};

struct Model {
  std::vector<ModelItem> items{1};  // by id; a deleted one keeps its slot with no handle
  std::string Shown(int id) const { return items[id].asks ? "~" + std::to_string(id) : items[id].text; }
  void Rows(int id, std::vector<int>* out) const {
    for (int k : items[id].kids) {
      out->push_back(k);
      if (items[k].open) Rows(k, out);
    }
  }
  void Delete(int id, std::vector<std::string>* log) {
    for (int k : std::vector<int>(items[id].kids)) Delete(k, log);
    log->push_back("del " + std::to_string(id));
    auto& sib = items[items[id].parent].kids;
    sib.erase(std::find(sib.begin(), sib.end(), id));
    items[id].h = nullptr;
  }
  std::vector<int> Live() const {
    std::vector<int> out;
    for (size_t i = 1; i < items.size(); ++i)
      if (items[i].h) out.push_back(static_cast<int>(i));
    return out;
  }
};

HTREEITEM Step(HWND tree, HTREEITEM from, UINT code) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
}

void ExpectSameTree(HWND tree, const Model& m, bool walkRows) {
  std::vector<int> live = m.Live();
  ASSERT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), static_cast<LRESULT>(live.size()));
  for (size_t id = 0; id < m.items.size(); ++id) {
    if (id && !m.items[id].h) continue;
    const auto& kids = m.items[id].kids;
    HTREEITEM c = id ? Step(tree, m.items[id].h, TVGN_CHILD) : Step(tree, nullptr, TVGN_ROOT);
    HTREEITEM before = nullptr;
    for (int k : kids) {
      ASSERT_EQ(c, m.items[k].h) << "child of " << id;
      EXPECT_EQ(Step(tree, c, TVGN_PREVIOUS), before);
      EXPECT_EQ(Step(tree, c, TVGN_PARENT), id ? m.items[id].h : nullptr);
      before = c;
      c = Step(tree, c, TVGN_NEXT);
    }
    ASSERT_EQ(c, nullptr) << "children of " << id;
  }
  std::vector<int> rows;
  m.Rows(0, &rows);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &si));
  EXPECT_EQ(si.nMax, std::max(0, static_cast<int>(rows.size()) - 1));
  if (!walkRows) return;
  g_treeLog.clear();
  for (int id : live) {
    TVITEMA it{};
    char buf[64] = {};
    it.mask = TVIF_TEXT | TVIF_PARAM;
    it.hItem = m.items[id].h;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(buf, m.Shown(id));
    EXPECT_EQ(it.lParam, id);
  }
  HTREEITEM r = Step(tree, nullptr, TVGN_ROOT), before = nullptr;
  for (int id : rows) {
    ASSERT_EQ(r, m.items[id].h);
    EXPECT_EQ(Step(tree, r, TVGN_PREVIOUSVISIBLE), before);
    before = r;
    r = Step(tree, r, TVGN_NEXTVISIBLE);
  }
  EXPECT_EQ(r, nullptr);
  // Items under a collapsed parent have no row to step from.
  for (int id : live)
    if (std::find(rows.begin(), rows.end(), id) == rows.end()) {
      EXPECT_EQ(Step(tree, m.items[id].h, TVGN_NEXTVISIBLE), nullptr);
      EXPECT_EQ(Step(tree, m.items[id].h, TVGN_PREVIOUSVISIBLE), nullptr);
    }
}

TEST_F(Views, TreeAgreesWithASimpleModelThroughMixedInsertsAndDeletes) {
  HWND tree = Make(WC_TREEVIEWA, TVS_HASBUTTONS, 998, {0, 0, 200, 150});
  Model m;
  // Few distinct texts and both cases, so sorted inserts meet equal and case-blind-equal texts.
  const char* texts[] = {"a", "B", "b", "c", "A", "d", "bb", "Ab"};
  uint32_t seed = 7;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto anyLive = [&](bool orRoot) {
    std::vector<int> live = m.Live();
    if (orRoot) live.push_back(0);
    return live.empty() ? 0 : live[rnd(static_cast<uint32_t>(live.size()))];
  };
  for (int round = 0; round < 1500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    uint32_t op = rnd(100);
    std::vector<std::string> expected;
    g_treeLog.clear();
    if (op < 60 || m.Live().size() < 3) {
      int parent = rnd(3) ? anyLive(true) : 0;
      int id = static_cast<int>(m.items.size());
      ModelItem item;
      item.parent = parent;
      item.asks = rnd(10) == 0;
      item.text = item.asks ? "" : texts[rnd(8)];
      TVINSERTSTRUCTA in{};
      in.hParent = parent ? m.items[parent].h : TVI_ROOT;
      in.item.mask = TVIF_TEXT | TVIF_PARAM;
      in.item.pszText = item.asks ? LPSTR_TEXTCALLBACKA : const_cast<char*>(item.text.c_str());
      in.item.lParam = id;
      auto& sib = m.items[parent].kids;
      size_t at = sib.size();
      // Some parents get only sorted inserts, so their children stay in order until a text changes.
      switch (parent % 3 == 0 ? 2 : rnd(5)) {
        case 0: in.hInsertAfter = TVI_LAST; break;
        case 1: in.hInsertAfter = TVI_FIRST, at = 0; break;
        case 2:
        case 3:
          in.hInsertAfter = TVI_SORT;
          for (at = 0; at < sib.size(); ++at) {
            if (m.items[sib[at]].asks) expected.push_back("ask " + std::to_string(sib[at]));
            if (lstrcmpiA(m.Shown(sib[at]).c_str(), item.text.c_str()) > 0) break;
          }
          break;
        default: {
          // After a sibling, or after an item elsewhere, which puts it last.
          int after = anyLive(false);
          in.hInsertAfter = m.items[after].h;
          auto found = std::find(sib.begin(), sib.end(), after);
          if (found != sib.end()) at = static_cast<size_t>(found - sib.begin()) + 1;
        }
      }
      item.h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
      ASSERT_TRUE(item.h);
      sib.insert(sib.begin() + static_cast<long>(at), id);
      m.items.push_back(item);
    } else if (op < 75) {
      int id = anyLive(false);
      HTREEITEM h = m.items[id].h;
      m.Delete(id, &expected);
      EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(h)));
    } else if (op < 88) {
      int id = anyLive(false);
      auto& item = m.items[id];
      bool open = rnd(2);
      SendMessageA(tree, TVM_EXPAND, open ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item.h));
      if (!open || !item.kids.empty()) item.open = open;
      g_treeLog.clear();  // the parent names the item in its expansion notices
    } else if (op < 97) {
      int id = anyLive(false);
      auto& item = m.items[id];
      item.asks = rnd(6) == 0;
      item.text = item.asks ? "" : texts[rnd(8)];
      TVITEMA it{};
      it.mask = TVIF_TEXT;
      it.hItem = item.h;
      it.pszText = item.asks ? LPSTR_TEXTCALLBACKA : const_cast<char*>(item.text.c_str());
      ASSERT_TRUE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    } else {
      int id = anyLive(true);
      auto& kids = m.items[id].kids;
      std::stable_sort(kids.begin(), kids.end(), [&](int a, int b) { return lstrcmpiA(m.Shown(a).c_str(), m.Shown(b).c_str()) < 0; });
      SendMessageA(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(id ? m.items[id].h : TVI_ROOT));
      g_treeLog.clear();  // a sort asks as often as it compares
    }
    ASSERT_EQ(g_treeLog, expected);
    ExpectSameTree(tree, m, round % 50 == 49);
    if (HasFatalFailure()) return;
  }
  // Deleting everything tells of every item left, children before their parents.
  std::vector<std::string> expected;
  for (int k : std::vector<int>(m.items[0].kids)) m.Delete(k, &expected);
  g_treeLog.clear();
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(g_treeLog, expected);
  ExpectSameTree(tree, m, true);
}

}  // namespace
