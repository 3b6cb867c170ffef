// Browser command availability against a page the control shows, and the page selection made
// with the mouse in the view window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi/gdi.h"
#include "loadhelpers.h"
#include "pagepane/htmbrowsercmd.h"
#include "pagepane/htmview.h"
#include "user/controls.h"
#include "win32/globalmem.h"

namespace {

struct FakeField : CHtmNode {
  FakeField() { m_nKind = 0x8009; }
  BOOL IsKindOf(DWORD kind) override { return kind == 0x8009; }
  int EditHasSelection() override { return selected; }
  int selected = 0;
};

class Commands : public Loading {
 protected:
  void Show(const std::string& html) {
    CHtmPageStream* stream = Top().LoadFrameSet("text/html");
    stream->Write(html.c_str(), -1);
    stream->SetEOF();
    ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  }
  CHtmView& View() { return Top().View(); }
  BOOL Can(LONG command, LONG argument = 0) { return HtmCanExecBrowserCmd(state, command, argument); }
  HtmBrowserCmdState state;
};

TEST_F(Commands, AvailabilityTable) {
  Show("<html><body><p>Some words to select and copy.</p></body></html>");
  state.view = &View();
  EXPECT_TRUE(Can(102));
  EXPECT_TRUE(Can(205));
  EXPECT_TRUE(Can(5003));
  // A full-window plug-in hides the page's text.
  Top().m_bFullWindowPlugin = 1;
  EXPECT_FALSE(Can(102));
  Top().m_bFullWindowPlugin = 0;
  for (LONG always : {103, 206, 1001, 1002, 1003, 1012, 4000, 4002, 4004}) EXPECT_TRUE(Can(always)) << always;
  for (LONG never : {0, 1, 101, 104, 150, 199, 209, 500, 999, 1004, 1008, 1011, 3999, 4005, 5000, 5005})
    EXPECT_FALSE(Can(never)) << never;
  // Selections: the page's, or a focused text field's own.
  EXPECT_FALSE(Can(200));
  ASSERT_EQ(View().SelectAll(), 1);
  EXPECT_TRUE(Can(200));
  EXPECT_TRUE(Can(5001));
  EXPECT_TRUE(Can(5002));
  ASSERT_EQ(View().ClearSelection(), 1);
  EXPECT_FALSE(Can(200));
  FakeField field;
  View().m_pFocus = &field;
  EXPECT_FALSE(Can(200));
  field.selected = 1;
  EXPECT_TRUE(Can(200));
  field.m_nKind = 0x8001;  // not a text field
  EXPECT_FALSE(Can(200));
  View().m_pFocus = nullptr;
  // Find again needs a find text.
  EXPECT_FALSE(Can(207));
  state.findText = "";
  EXPECT_FALSE(Can(208));
  state.findText = "words";
  EXPECT_TRUE(Can(207));
  EXPECT_TRUE(Can(208));
  // The suspension flags against the argument.
  struct Case {
    DWORD flags;
    LONG argument;
    BOOL can;
  } cases[] = {{0, 0, TRUE}, {0, 1, FALSE}, {1, 1, TRUE}, {1, 7, TRUE}, {1, 0, FALSE}, {3, 1, FALSE}, {3, 0, FALSE}};
  for (const Case& c : cases) {
    state.suspendFlags = c.flags;
    EXPECT_EQ(Can(5004, c.argument), c.can) << c.flags << " " << c.argument;
  }
  // The address differs from the current page record's.
  Top().m_document.m_strAddress = "http://127.0.0.1/a.html";
  EXPECT_FALSE(Can(1000));  // the control's frame has no document
  state.ownFrameHasDocument = true;
  state.currentPageAddress = "http://127.0.0.1/a.html";
  EXPECT_FALSE(Can(1000));
  state.currentPageAddress = "http://127.0.0.1/b.html";
  EXPECT_TRUE(Can(1000));
  // No view: only the unconditional ones.
  HtmBrowserCmdState none;
  EXPECT_FALSE(HtmCanExecBrowserCmd(none, 102, 0));
  EXPECT_FALSE(HtmCanExecBrowserCmd(none, 200, 0));
  EXPECT_TRUE(HtmCanExecBrowserCmd(none, 103, 0));
}

TEST_F(Commands, EmptyPageHasNoText) {
  Show("<html><body></body></html>");
  state.view = &View();
  EXPECT_FALSE(Can(102));
  EXPECT_FALSE(Can(5003));
  EXPECT_EQ(View().CopyAllText(), nullptr);
}

// Pressing on the text and dragging with the button down selects what lies between; the
// clipboard text is that range in code page 932.
TEST_F(Commands, DragSelectsText) {
  Show("<html><body><p>Some words to select and copy.</p></body></html>");
  HWND view = View().GetSafeHwnd();
  CHtmPainter& p = View().Painter();
  // Where the first line's text stands on the screen.
  CHtmBlockStore& store = Top().m_document.m_store;
  store.SelectBlock(store.Root());
  const HtmLineRecord line = store.GetLine(0);
  const POINT at = store.PointToView(line.contentStart, line.top + line.ascent / 2);
  const int x = p.ToDevice(at.x) + 1, y = p.ToDevice(at.y);
  SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_TRUE(View().m_selection.dragging);
  SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 60, y));
  SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(x + 60, y));
  EXPECT_FALSE(View().m_selection.dragging);
  ASSERT_TRUE(View().m_selection.HasSelection(&p));
  HGLOBAL clip = View().CopyToClipboard();
  ASSERT_NE(clip, nullptr);
  const std::string text = static_cast<const char*>(GlobalLock(clip));
  GlobalUnlock(clip);
  GlobalFree(clip);
  EXPECT_EQ(text.rfind("Some w", 0), 0u) << text;
  EXPECT_LT(text.size(), 20u) << text;
  // The painter paints the view's selection: the window repainted whole shows it.
  EXPECT_TRUE(p.m_selection.Covers(store.Root(), View().m_selection.first));
  if (const char* dir = std::getenv("PAGEPANE_PAINT_DUMP")) {
    std::string png = dir;
    png.append("/view-drag-selection.png");
    EXPECT_TRUE(pel::gdi::SaveWindowPng(view, png));
  }
}

// Clearing the selection while a line edit has the focus also collapses the edit's own
// highlight to its former end.
TEST_F(Commands, ClearingCollapsesAFocusedFieldsSelection) {
  Show("<html><body><p>Some words to select and copy.</p></body></html>");
  HWND edit = CreateWindowExA(0, "Edit", "field text", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, View().GetSafeHwnd(),
                              nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageA(edit, EM_SETSEL, 2, 7);
  FakeField field;
  field.selected = 1;
  View().m_pFocus = &field;
  View().m_hFocusWindow = edit;
  ASSERT_EQ(View().SelectAll(), 1);
  ASSERT_EQ(View().ClearSelection(), 1);
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 7u);
  EXPECT_EQ(end, 7u);
  EXPECT_FALSE(View().m_selection.active);
  View().m_pFocus = nullptr;
  View().m_hFocusWindow = nullptr;
  DestroyWindow(edit);
}

// A range's rectangle on its line is marked for repainting, and only that.
TEST_F(Commands, InvalidatingARange) {
  Show("<html><body><p>Some words to select and copy.</p></body></html>");
  HWND view = View().GetSafeHwnd();
  UpdateWindow(view);
  RECT r{};
  ASSERT_FALSE(GetUpdateRect(view, &r, FALSE));
  CHtmBlockStore& store = Top().m_document.m_store;
  store.SelectBlock(store.Root());
  const HtmLineRecord line = store.GetLine(0);
  CHtmPainter& p = View().Painter();
  p.InvalidateRange(store.Root(), line.firstPos + 1, line.firstPos + 3, 0);
  ASSERT_TRUE(GetUpdateRect(view, &r, FALSE));
  const int32_t top = p.ToDevice(store.PointToView(0, line.top).y);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.bottom, p.ToDevice(store.PointToView(0, line.top + line.ascent + line.descent).y) + 1);
  EXPECT_GT(r.left, p.ToDevice(store.PointToView(line.contentStart, 0).x));
  EXPECT_LT(r.right - r.left, 60);
  // A line that does not exist marks nothing more.
  UpdateWindow(view);
  p.InvalidateRange(store.Root(), 0, 5, 999);
  EXPECT_FALSE(GetUpdateRect(view, &r, FALSE));
}

}  // namespace
