// The tree's drag and drop through the layer's pointer messages, headless, on the test clock:
// drop modes and cursors, refusals, the timers, the moved flag, drops from other windows and a
// URL dragged out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "com/dragdrop.h"
#include "com/unknown.h"
#include "gdi/owned.h"
#include "host.h"
#include "linkshelf.h"
#include "pel/dialogscript.h"
#include "pel/testing.h"
#include "user/commctrl.h"
#include "win32/owned.h"
#include "win32/sync.h"
#include "win32/testclock.h"

namespace {

using pel::testing::DialogScript;
using namespace linkshelf_test;

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

CPoint Shift(CPoint p, int dx, int dy) { return CPoint(p.x + dx, p.y + dy); }

void Mouse(UINT message, CPoint screen, WPARAM keys) { pel::user::MouseInput(message, screen, keys); }

// The message box over the shown frame (which a step for any window could take for it),
// answered with OK; its text goes to `text` when given.
pel::testing::DialogStep Ok(std::string* text = nullptr) {
  return {"*", [text](HWND) {
            struct Seek {
              HWND found = nullptr;
            } seek;
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND w, LPARAM p) -> BOOL {
                  char cls[32] = {};
                  GetClassNameA(w, cls, sizeof cls);
                  if (IsWindowVisible(w) && std::string(cls) == "#32770") reinterpret_cast<Seek*>(p)->found = w;
                  return TRUE;
                },
                reinterpret_cast<LPARAM>(&seek));
            if (!seek.found) return false;
            if (text) {
              char buf[512] = {};
              GetDlgItemTextA(seek.found, 0xFFFF, buf, sizeof buf);
              *text = buf;
            }
            PostMessageA(seek.found, WM_COMMAND, IDOK, 0);
            return true;
          }};
}

// The tree of every case: A { a1 }, B { C { c1 } }, s1, s2, all open, nothing changed.
struct DragHost : Host {
  HTREEITEM root, a, a1, b, c, c1, s1, s2;
  DragHost() {
    CLinkTree& t = Tree();
    root = t.GetRootItem();
    a = Folder(root, "A");
    a1 = Site(a, "a1");
    b = Folder(root, "B");
    c = Folder(b, "C");
    c1 = Site(c, "c1");
    s1 = Site(root, "s1");
    s2 = Site(root, "s2");
    for (HTREEITEM f : {root, a, b, c}) t.Expand(f, TVE_EXPAND);
    t.ClearHistory();
    view->SetModified(FALSE);
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    Mouse(WM_MOUSEMOVE, CPoint(399, 299), 0);
    Pump();
  }
  HTREEITEM Folder(HTREEITEM parent, const char* name) { return Tree().InsertLinkItem(parent, name, TRUE, -1, FALSE); }
  HTREEITEM Site(HTREEITEM parent, const char* name) {
    CSiteInfo record;
    record.url = CString("http://") + name + "/";
    return Tree().InsertLinkItem(parent, name, FALSE, Tree().AppendRecord(record), FALSE);
  }
  CPoint Screen(CPoint client) {
    Tree().ClientToScreen(&client);
    return client;
  }
  // The middle of the item's label, or a point left of its icon (its indent or button).
  CPoint Label(HTREEITEM item) {
    CRect r;
    Tree().GetItemRect(item, &r, TRUE);
    return Screen(r.CenterPoint());
  }
  CPoint Indent(HTREEITEM item) {
    CRect r;
    Tree().GetItemRect(item, &r, TRUE);
    return Screen(CPoint(r.left - 22, r.CenterPoint().y));
  }
  // Presses on `from`, moves far enough to start the drag, then to `to` twice, and releases.
  void Drag(HTREEITEM from, CPoint to, WPARAM upKeys = 0, bool right = false) {
    const WPARAM held = right ? MK_RBUTTON : MK_LBUTTON;
    Start(from, right);
    Mouse(WM_MOUSEMOVE, to, held);
    Mouse(WM_MOUSEMOVE, to, held);
    Pump();
    Mouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, to, upKeys);
    Pump();
  }
  void Start(HTREEITEM from, bool right = false) {
    const WPARAM held = right ? MK_RBUTTON : MK_LBUTTON;
    const CPoint at = Label(from);
    Mouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, at, held);
    Mouse(WM_MOUSEMOVE, Shift(at, 6, 0), held);
    Pump();
  }
  std::vector<std::string> Items() {
    std::vector<std::string> all = Outline(Tree());
    all.erase(all.begin());  // the root
    return all;
  }
};

const std::vector<std::string> kUnchanged{" A", "  a1", " B", "  C", "   c1", " s1", " s2"};

struct DropCase {
  const char* name;
  const char* source;
  const char* target;  // empty: below every item
  bool indent;         // on the row's indent instead of its label
  WPARAM keys;         // at the release
  bool right;
  UINT cursor;  // the last move's
  std::vector<std::string> after;
  const char* selected;
};

HTREEITEM Named(DragHost& h, const std::string& name) {
  return name == "root" ? h.root : ItemNamed(h.Tree(), name);
}

TEST(TreeDrag, DropsByRegionAsTheTableSays) {
  const std::vector<DropCase> cases = {
      {"site into a top-level folder", "s2", "A", false, 0, false, 133,
       {" A", "  s2", "  a1", " B", "  C", "   c1", " s1"}, "s2"},
      {"site on a top-level folder's indent still goes in", "s2", "A", true, 0, false, 133,
       {" A", "  s2", "  a1", " B", "  C", "   c1", " s1"}, "s2"},
      {"site on a sub-folder's indent goes after it", "s1", "C", true, 0, false, 134,
       {" A", "  a1", " B", "  C", "   c1", "  s1", " s2"}, "s1"},
      {"site copied with Ctrl", "s2", "A", false, MK_CONTROL, false, 133,
       {" A", "  s2", "  a1", " B", "  C", "   c1", " s1", " s2"}, "s2"},
      {"site after another site", "s1", "s2", false, 0, false, 134, {" A", "  a1", " B", "  C", "   c1", " s2", " s1"},
       "s1"},
      {"with the right button", "s1", "s2", false, 0, true, 134, {" A", "  a1", " B", "  C", "   c1", " s2", " s1"},
       "s1"},
      {"site on the site just above it", "s2", "s1", false, 0, false, 134, kUnchanged, "s2"},
      {"site copied onto the site just above it", "s2", "s1", false, MK_CONTROL, false, 134,
       {" A", "  a1", " B", "  C", "   c1", " s1", " s2", " s2"}, "s2"},
      {"site on the root", "s1", "root", false, 0, false, 133, kUnchanged, "s1"},
      {"folder on the root becomes its first child", "C", "root", false, 0, false, 133,
       {" C", "  c1", " A", "  a1", " B", " s1", " s2"}, "C"},
      {"folder into another", "A", "C", false, 0, false, 133, {" B", "  C", "   A", "    a1", "   c1", " s1", " s2"},
       "A"},
      {"folder after another by its indent", "A", "B", true, 0, false, 134,
       {" B", "  C", "   c1", " A", "  a1", " s1", " s2"}, "A"},
      {"folder onto its own child", "B", "C", false, 0, false, 133, kUnchanged, "B"},
      {"folder copied onto its own grandchild", "B", "c1", false, MK_CONTROL, false, 134, kUnchanged, "B"},
      {"folder onto itself", "B", "B", false, 0, false, 133, kUnchanged, "B"},
      {"released below every item", "s1", "", false, 0, false, 0, kUnchanged, "s1"},
  };
  for (const DropCase& k : cases) {
    SCOPED_TRACE(k.name);
    DragHost h;
    HTREEITEM source = Named(h, k.source);
    CRect client;
    h.Tree().GetClientRect(&client);
    CPoint to = h.Screen(CPoint(30, client.bottom - 30));  // the tree's empty space
    if (*k.target) {
      HTREEITEM target = Named(h, k.target);
      to = k.indent ? h.Indent(target) : h.Label(target);
      if (k.indent) {
        CPoint client = to;
        h.Tree().ScreenToClient(&client);
        UINT flags = 0;
        ASSERT_EQ(h.Tree().HitTest(client, &flags), target);
        EXPECT_TRUE(flags & (TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON)) << flags;
      }
    }
    const WPARAM held = k.right ? MK_RBUTTON : MK_LBUTTON;
    h.Start(source, k.right);
    ASSERT_TRUE(h.Tree().Dragging());
    EXPECT_EQ(h.Tree().GetSelectedItem(), source);
    Mouse(WM_MOUSEMOVE, to, held | k.keys);
    Pump();
    EXPECT_EQ(h.Tree().DragCursorId(), k.cursor);
    if (k.cursor) {
      EXPECT_NE(LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(k.cursor)), nullptr);
    }
    if (*k.target) {
      EXPECT_EQ(h.Tree().GetDropHilightItem(), Named(h, k.target));
    }
    Mouse(k.right ? WM_RBUTTONUP : WM_LBUTTONUP, to, k.keys);
    Pump();
    EXPECT_FALSE(h.Tree().Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(h.Items(), k.after);
    EXPECT_EQ(h.Tree().GetDropHilightItem(), nullptr);
    HTREEITEM selected = h.Tree().GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_STREQ(static_cast<LPCSTR>(h.Tree().GetItemText(selected)), k.selected);
    // Only a change marks the collection.
    EXPECT_EQ(h.view->IsModified() != FALSE, k.after != kUnchanged);
    // A moved or copied site keeps its URL.
    for (HTREEITEM s = ItemNamed(h.Tree(), k.source); s && !h.Tree().IsFolder(s); s = nullptr)
      EXPECT_STREQ(static_cast<LPCSTR>(h.Tree().SiteRecord(s)->url), (std::string("http://") + k.source + "/").c_str());
  }
}

TEST(TreeDrag, AFolderNameTakenInTheDestinationIsRefused) {
  DragHost h;
  HTREEITEM otherC = h.Folder(h.root, "C");
  std::string text;
  EXPECT_TRUE(DialogScript::Run({Ok(&text)}, [&] { h.Drag(otherC, h.Label(h.b)); }));
  EXPECT_EQ(text, "すでに同名のフォルダが登録されています。");
  EXPECT_EQ(h.Items(), (std::vector<std::string>{" A", "  a1", " B", "  C", "   c1", " s1", " s2", " C"}));
  EXPECT_FALSE(h.view->IsModified());
  EXPECT_EQ(h.Tree().GetSelectedItem(), otherC);
  // A copy of a folder next to itself would make two of one name as well.
  EXPECT_TRUE(DialogScript::Run({Ok()}, [&] { h.Drag(h.a, h.Indent(h.b), MK_CONTROL); }));
  // Sites are not tested: a second "a1" goes in.
  h.Drag(h.Site(h.root, "a1"), h.Label(h.a));
  EXPECT_EQ(h.Items(), (std::vector<std::string>{" A", "  a1", "  a1", " B", "  C", "   c1", " s1", " s2", " C"}));
}

TEST(TreeDrag, TheMoveIsAChangeUndoneAndRedoneAndClearedBySaving) {
  pel::win32::UniqueHandle changeEvent(CreateEventA(nullptr, TRUE, FALSE, kChangeEvent));
  HANDLE change = changeEvent.get();
  DragHost h;
  h.Drag(h.s2, h.Label(h.a));
  const std::vector<std::string> moved{" A", "  s2", "  a1", " B", "  C", "   c1", " s1"};
  ASSERT_EQ(h.Items(), moved);
  EXPECT_TRUE(h.Tree().Moved());
  EXPECT_TRUE(h.view->IsModified());
  ASSERT_TRUE(h.Tree().CanUndo());
  h.Tree().Undo();
  EXPECT_EQ(h.Items(), kUnchanged);
  h.Tree().Undo();
  EXPECT_EQ(h.Items(), moved);
  // Saving the default collection clears the flag and tells the manager.
  ASSERT_EQ(h.view->SaveCollection(h.path.c_str()), SaveResult::kSaved);
  EXPECT_FALSE(h.Tree().Moved());
  EXPECT_FALSE(h.view->IsModified());
  EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_OBJECT_0);
  const std::string file = pel::testing::ReadFile(h.path);
  EXPECT_LT(file.find("http://s2/"), file.find("http://a1/"));
}

TEST(TreeDrag, ACollapsedFolderOpensAfterTheDelayOnlyOnTheSameRow) {
  ASSERT_TRUE(pel::win32::StartTestClock(1000000));
  DragHost h;
  h.Tree().Expand(h.b, TVE_COLLAPSE);
  auto open = [&] { return (h.Tree().GetItemState(h.b, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
  h.Start(h.s1);
  Mouse(WM_MOUSEMOVE, h.Label(h.b), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, Shift(h.Label(h.b), 2, 0), MK_LBUTTON);
  Pump();
  pel::win32::AdvanceTestClock(1400);
  Pump();
  EXPECT_FALSE(open());
  // Another row first: the delay starts again there and never reaches the folder.
  Mouse(WM_MOUSEMOVE, h.Label(h.s2), MK_LBUTTON);
  Pump();
  pel::win32::AdvanceTestClock(200);
  Pump();
  EXPECT_FALSE(open());
  Mouse(WM_MOUSEMOVE, h.Label(h.b), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, Shift(h.Label(h.b), 1, 0), MK_LBUTTON);
  Pump();
  pel::win32::AdvanceTestClock(1499);
  Pump();
  EXPECT_FALSE(open());
  pel::win32::AdvanceTestClock(1);
  Pump();
  EXPECT_TRUE(open());
  EXPECT_TRUE(h.Tree().Dragging());
  Mouse(WM_LBUTTONUP, h.Label(h.b), 0);
  Pump();
}

TEST(TreeDrag, NearTheBottomEdgeTheListScrollsOneLineEvery200Ms) {
  ASSERT_TRUE(pel::win32::StartTestClock(2000000));
  DragHost h;
  for (int i = 0; i < 40; ++i) h.Site(h.root, ("m" + std::to_string(i)).c_str());
  Pump();
  CRect client;
  h.Tree().GetClientRect(&client);
  auto firstRow = [&] {
    HTREEITEM first = h.Tree().GetFirstVisibleItem();
    return std::string(static_cast<LPCSTR>(h.Tree().GetItemText(first)));
  };
  ASSERT_EQ(firstRow(), static_cast<LPCSTR>(h.Tree().GetItemText(h.root)));
  h.Start(h.s1);
  // 10 pixels above the bottom edge: inside the 15-pixel band.
  Mouse(WM_MOUSEMOVE, h.Screen(CPoint(40, client.bottom - 10)), MK_LBUTTON);
  Pump();
  pel::win32::AdvanceTestClock(199);
  Pump();
  EXPECT_EQ(firstRow(), static_cast<LPCSTR>(h.Tree().GetItemText(h.root)));
  pel::win32::AdvanceTestClock(1);
  Pump();
  EXPECT_EQ(firstRow(), "A");
  pel::win32::AdvanceTestClock(200);
  Pump();
  EXPECT_EQ(firstRow(), "a1");
  // In the middle nothing scrolls.
  Mouse(WM_MOUSEMOVE, h.Screen(CPoint(40, client.bottom / 2)), MK_LBUTTON);
  Pump();
  pel::win32::AdvanceTestClock(600);
  Pump();
  EXPECT_EQ(firstRow(), "a1");
  // Back in the band near the top: up again.
  Mouse(WM_MOUSEMOVE, h.Screen(CPoint(40, 5)), MK_LBUTTON);
  Pump();
  pel::win32::AdvanceTestClock(200);
  Pump();
  EXPECT_EQ(firstRow(), "A");
  Mouse(WM_LBUTTONUP, h.Screen(CPoint(40, 5)), 0);
  Pump();
}

TEST(TreeDrag, AButtonPressedDuringTheDragCancelsIt) {
  DragHost h;
  h.Start(h.s1);
  Mouse(WM_MOUSEMOVE, h.Label(h.a), MK_LBUTTON);
  Pump();
  ASSERT_EQ(h.Tree().GetDropHilightItem(), h.a);
  Mouse(WM_RBUTTONDOWN, h.Label(h.a), MK_LBUTTON | MK_RBUTTON);
  Pump();
  EXPECT_FALSE(h.Tree().Dragging());
  EXPECT_EQ(h.Tree().GetDropHilightItem(), nullptr);
  EXPECT_EQ(h.Tree().GetSelectedItem(), h.s1);
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  // The left button's release is no drop now (the right one's would open the item's menu).
  Mouse(WM_LBUTTONUP, h.Label(h.a), MK_RBUTTON);
  Pump();
  EXPECT_EQ(h.Items(), kUnchanged);

  // Another window taking the pointer ends the drag as well.
  h.Start(h.s2);
  ASSERT_TRUE(h.Tree().Dragging());
  SetCapture(h.frame->m_hWnd);
  EXPECT_FALSE(h.Tree().Dragging());
  EXPECT_EQ(h.Tree().GetSelectedItem(), h.s2);
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  ReleaseCapture();
  Mouse(WM_LBUTTONUP, h.Label(h.a), 0);
  Pump();
  EXPECT_EQ(h.Items(), kUnchanged);
}

// A drag started by the test, as another window's would be.
HRESULT DropFromOutside(IDataObject* data, CPoint over, DWORD* effect) {
  IDropSource* source = nullptr;
  EXPECT_EQ(pel::ole::CreateDropSource(&source), S_OK);
  Mouse(WM_MOUSEMOVE, over, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, over, 0);
  HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, effect);
  source->Release();
  Pump();
  return hr;
}

TEST(TreeDrag, URLTextAndCollectionFilesDroppedFromOutsideAreAdded) {
  DragHost h;
  IDataObject* text = nullptr;
  ASSERT_EQ(pel::ole::CreateTextDataObject("http://new.example/p.html\r\n", false, &text), S_OK);
  DWORD effect = 0;
  // Over a site: into that site's folder.
  EXPECT_EQ(DropFromOutside(text, h.Label(h.a1), &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  text->Release();
  EXPECT_EQ(h.Items(),
            (std::vector<std::string>{" A", "  a1", "  http://new.example/p.html", " B", "  C", "   c1", " s1", " s2"}));
  HTREEITEM added = h.Tree().GetSelectedItem();
  EXPECT_STREQ(static_cast<LPCSTR>(h.Tree().SiteRecord(added)->url), "http://new.example/p.html");
  EXPECT_TRUE(h.view->IsModified());
  EXPECT_EQ(h.Tree().GetDropHilightItem(), nullptr);
  h.Tree().Undo();
  EXPECT_EQ(h.Items(), kUnchanged);

  // No URL: several lines, a blank, no scheme, forbidden characters.
  for (const char* bad : {"http://a/\nhttp://b/", "http://a b/", "just words", "http://a/?q", ""}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(pel::ole::CreateTextDataObject(bad, false, &text), S_OK);
    effect = 99;
    EXPECT_EQ(DropFromOutside(text, h.Label(h.b), &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    text->Release();
    EXPECT_EQ(h.Items(), kUnchanged);
  }

  // A collection file is read in as Add File does; an unreadable one is reported.
  const std::string file = h.dir + "/more.htm";
  pel::testing::WriteFile(file, kFolderAndSite);
  const char* names[] = {file.c_str()};
  IDataObject* files = nullptr;
  ASSERT_EQ(pel::ole::CreateFileDataObject(names, 1, &files), S_OK);
  EXPECT_EQ(DropFromOutside(files, h.Label(h.s1), &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  files->Release();
  const std::vector<std::string> items = h.Items();
  EXPECT_NE(std::find(items.begin(), items.end(), "  t"), items.end());
  const std::string missing = h.dir + "/missing.htm";
  const char* gone[] = {missing.c_str()};
  ASSERT_EQ(pel::ole::CreateFileDataObject(gone, 1, &files), S_OK);
  std::string said;
  EXPECT_TRUE(DialogScript::Run({Ok(&said)}, [&] { DropFromOutside(files, h.Label(h.s1), &effect); }));
  files->Release();
  EXPECT_EQ(said, "リンク集を読み込めませんでした。");
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(h.Items(), items);
}

std::vector<std::string> g_outside;

// Another window's target: takes a copy and records the text and the URL format it was given.
class Recorder final : public pel::com::RefCounted<Recorder, IDropTarget, IID_IDropTarget> {
 public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Copy(effect); }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return Copy(effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    std::string text, url;
    pel::ole::GetDataText(data, CF_TEXT, &text);
    pel::ole::GetDataText(data, RegisterClipboardFormatA(CFSTR_SHELLURL), &url);
    g_outside.push_back(text + " | " + url);
    return Copy(effect);
  }

 private:
  static HRESULT Copy(DWORD* effect) {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
};

TEST(TreeDrag, ASiteDraggedOutGivesItsURLAndTheTreeKeepsIt) {
  DragHost h;
  g_outside.clear();
  HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 500, 100, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(other, nullptr);
  auto* recorder = new Recorder;
  ASSERT_EQ(RegisterDragDrop(other, recorder), S_OK);
  h.Start(h.s1);
  // Leaving the tree hands the drag over to the display's drag; the rest of the pointer's way
  // is already queued, as a person's hand would have moved on.
  Mouse(WM_MOUSEMOVE, CPoint(520, 120), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, CPoint(540, 140), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, CPoint(540, 140), 0);
  Pump();
  EXPECT_EQ(g_outside, (std::vector<std::string>{"http://s1/ | http://s1/"}));
  EXPECT_FALSE(h.Tree().Dragging());
  EXPECT_EQ(h.Items(), kUnchanged);
  EXPECT_FALSE(h.view->IsModified());
  // A folder has no URL: out of the tree it is just over no item.
  h.Start(h.a);
  Mouse(WM_MOUSEMOVE, CPoint(520, 120), MK_LBUTTON);
  Pump();
  EXPECT_TRUE(h.Tree().Dragging());
  EXPECT_EQ(h.Tree().DragCursorId(), 0u);
  Mouse(WM_LBUTTONUP, CPoint(520, 120), 0);
  Pump();
  EXPECT_EQ(g_outside.size(), 1u);
  EXPECT_EQ(h.Items(), kUnchanged);
  RevokeDragDrop(other);
  recorder->Release();
  DestroyWindow(other);
}

// The window's pixels as they are now (a PNG dump would repaint them and lose the drag image).
void SavePpm(HWND window, const std::string& path) {
  CRect r;
  GetWindowRect(window, &r);
  pel::gdi::WindowDC dc(window, GetWindowDC(window));
  std::string out = "P6\n" + std::to_string(r.Width()) + " " + std::to_string(r.Height()) + "\n255\n";
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      COLORREF c = GetPixel(dc.get(), x, y);
      out.push_back(static_cast<char>(GetRValue(c)));
      out.push_back(static_cast<char>(GetGValue(c)));
      out.push_back(static_cast<char>(GetBValue(c)));
    }
  pel::testing::WriteFile(path, out);
}

TEST(TreeDrag, MidDragTheItemsPictureFollowsThePointerOverTheHighlightedFolder) {
  DragHost h;
  h.Start(h.s2);
  const CPoint over = Shift(h.Label(h.a), 10, 0);
  Mouse(WM_MOUSEMOVE, over, MK_LBUTTON);
  Pump();
  POINT at{};
  ASSERT_NE(ImageList_GetDragImage(&at, nullptr), nullptr);
  CPoint client = over;
  h.Tree().ScreenToClient(&client);
  EXPECT_EQ(at.x, client.x);
  EXPECT_EQ(at.y, client.y);
  // The picture is drawn: the window-text colour of its label below and right of the pointer.
  int dark = 0;
  {
    pel::gdi::WindowDC dc(h.Tree().m_hWnd, GetWindowDC(h.Tree().m_hWnd));
    for (int y = at.y; y < at.y + 16; ++y)
      for (int x = at.x + 18; x < at.x + 40; ++x) dark += GetPixel(dc.get(), x, y) == GetSysColor(COLOR_WINDOWTEXT);
  }
  EXPECT_GT(dark, 5);
  SavePpm(h.frame->m_hWnd, pel::testing::BinPath("../linkshelf_drag.ppm"));
  Mouse(WM_LBUTTONUP, over, 0);
  Pump();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
}

}  // namespace
