// The manager's windows as the application makes them, on boxes written to the registry as the
// wizard and the scheduler write them: the box icons and the info bar as drawn (and dumped as a
// PNG), the offer to start the scheduler at the first show, the source view's WWW tab over the
// real Netscape reader, a box another writer adds appearing through the poll, the link editor's
// events reloading the tree, and the splitter's drag limits.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <png.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "boxregistry/boxregistry.h"
#include "frame.h"
#include "gdi/gdi.h"
#include "pel/pixels.h"
#include "pel/screendriver.h"
#include "pel/pngread.h"
#include "nsprofile.h"
#include "boxmodel/settings.h"
#include "sourceview.h"
#include "support.h"
#include "user/menus.h"
#include "treescript.h"
#include "view.h"
#include "win32/path.h"

namespace boxkeeper {
namespace {

using testing::Recorder;

void Drain() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Pumps messages (timers included) until `done` or 15 s have passed.
template <typename F>
bool PumpUntil(F done) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < 15000) {
    Drain();
    Sleep(20);
  }
  return done();
}

using pel::testing::Picture;
using pel::testing::ReadPng;

// How many pixels of box icon `index` differ from what `shown` gives at the image's place: the
// icon as bitmap 130 holds it (32 x 32 pictures side by side), its lime ground showing
// `ground`. Zero: the row shows that icon and no other.
template <typename F>
int IconMismatches(int index, COLORREF ground, F shown) {
  HBITMAP strip = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(130));
  if (!strip) strip = LoadBitmapA(nullptr, MAKEINTRESOURCEA(130));
  if (!strip) return -1;
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, strip);
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const COLORREF own = GetPixel(mem, index * 32 + x, y);
      wrong += shown(x, y) != (own == RGB(0, 255, 0) ? ground : own);
    }
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(strip);
  return wrong;
}

void StoreBox(DWORD id, const char* name, int status, int lang, PlTime32 created = -1) {
  DBRecord r = {};
  std::snprintf(r.Name, sizeof r.Name, "%s", name);
  std::snprintf(r.Path, sizeof r.Path, "D:\\P\\%s", name);
  r.Inuse = 1, r.Lang = lang, r.Status = status;
  r.Create = created, r.LastUpdate = -1, r.LastRefresh = -1;
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(id, &r), 0);
}

int AutostartEntries() {
  int n = 0;
  if (DIR* d = opendir((std::string(getenv("XDG_CONFIG_HOME")) + "/autostart").c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "JST-9", 1);
    tzset();
    SetRegistryRoots();
    recorder.answers[3211] = IDNO;
    // A run before this one in the same process may have closed with the source column shown.
    WriteDword("SOFTWARE\\Pellucrane\\boxkeeper\\View", "InfoViewMode", 0);
  }
  void TearDown() override {
    if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
    app.ExitInstance();
    Drain();
    testing::StopSchedulerProgram();
  }
  // The three boxes of the fixture: never built and empty, built with a schedule, and an
  // English box built and edited by nobody since.
  void ThreeBoxes() {
    StoreBox(1, "Alpha", 1, 1);
    StoreBox(2, "Beta", 3, 1, 1767225600);  // 2026-01-01 00:00:00 UTC
    StoreBox(3, "Gamma", 17, 2);
    ScdRecord s = {};
    s.Status = 1, s.EndCode = -1, s.Database = 2, s.ExecKind = kExecUpdate, s.Type = kScdDaily;
    s.DateTime = 1767225600 + 86400, s.DayOfWeek = -1, s.StartDT = -1;
    ASSERT_EQ(PlLWSL_ScdStoreToRegistry(41, &s), 0);
  }
  void Start() {
    ASSERT_TRUE(app.InitApplication());
    ASSERT_TRUE(app.InitInstance());
    frame = DYNAMIC_DOWNCAST(CMainFrame, app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    view = frame->BoxView();
    source = frame->SourceView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(source, nullptr);
    doc = view->GetDocument();
    ASSERT_NE(doc, nullptr);
  }
  int RowOf(const char* name) {
    for (const auto& [id, box] : doc->boxes)
      if (std::string(box->record.Name) == name) {
        LVFINDINFOA f{LVFI_PARAM, nullptr, id, {}, 0};
        return view->BoxList().FindItem(&f);
      }
    return -1;
  }

  Recorder recorder;
  CKVTLDBApp app;
  CMainFrame* frame = nullptr;
  CKVTLDBView* view = nullptr;
  CSourceTreeView* source = nullptr;
  CKVTLDBDoc* doc = nullptr;
};

TEST_F(Windows, BoxIconsAndTheInfoBarAsDrawn) {
  ThreeBoxes();
  Start();
  CListCtrl& boxes = view->BoxList();
  ASSERT_EQ(boxes.GetItemCount(), 3);
  // Sorted by name; each row drawn with its status icon: 0 empty, 6 built with a schedule, and
  // 5 + 13 for the English box built without one.
  const struct {
    const char* name;
    int row, icon;
  } rows[] = {{"Alpha", 0, 0}, {"Beta", 1, 6}, {"Gamma", 2, 18}};
  for (const auto& r : rows) {
    EXPECT_EQ(RowOf(r.name), r.row) << r.name;
    CInfoBox* box = doc->boxes[static_cast<int>(boxes.GetItemData(r.row))].get();
    EXPECT_EQ(BoxIconIndex(*box), r.icon) << r.name;
    RECT icon{LVIR_ICON, 0, 0, 0};
    ASSERT_TRUE(boxes.GetItemRect(r.row, &icon, LVIR_ICON));
    // The image stands centred in the icon's rectangle, 2 pixels below its top.
    const int left = (icon.left + icon.right) / 2 - 16, top = icon.top + 2;
    if (r.row == 1) continue;  // the selected row's icon is blended with the highlight
    InvalidateRect(boxes.m_hWnd, nullptr, TRUE);
    UpdateWindow(boxes.m_hWnd);
    HDC dc = GetDC(boxes.m_hWnd);
    EXPECT_EQ(IconMismatches(r.icon, GetSysColor(COLOR_WINDOW), [&](int x, int y) { return GetPixel(dc, left + x, top + y); }),
              0)
        << r.name;
    ReleaseDC(boxes.m_hWnd, dc);
  }

  // Selecting Beta makes it current; the info bar shows its state and creation time.
  CBoxInfoBar& bar = view->InfoBar();
  view->SelectRow(boxes, 1);
  ASSERT_NE(doc->currentBox, nullptr);
  EXPECT_EQ(std::string(doc->currentBox->record.Name), "Beta");
  ASSERT_EQ(bar.Box(), doc->currentBox);
  EXPECT_EQ(InfoBarText(*bar.Box()), "状態:作成済  作成日時:2026/01/01 09:00:00");
  EXPECT_TRUE(bar.Button().IsWindowEnabled());
  // The text is drawn from x 72 on: ink there, none once the bar shows no box.
  auto ink = [&] {
    int n = 0;
    HWND h = bar.m_hWnd;
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    HDC dc = GetDC(h);
    for (int x = 72; x < 300; ++x)
      for (int y = 5; y < 20; ++y) n += GetPixel(dc, x, y) != GetSysColor(COLOR_BTNFACE);
    ReleaseDC(h, dc);
    return n;
  };
  EXPECT_GT(ink(), 50);

  // The dump of the whole window shows the same icons where the rows stand.
  pel::testing::ScratchDir dir("boxkeeper-windows");
  const std::string png = dir / "boxkeeper.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(frame->m_hWnd, png));
  Picture picture;
  ASSERT_TRUE(ReadPng(png, &picture));
  RECT window{};
  frame->GetWindowRect(&window);
  EXPECT_EQ(picture.width, window.right - window.left);
  for (const auto& r : rows) {
    RECT icon{LVIR_ICON, 0, 0, 0};
    ASSERT_TRUE(boxes.GetItemRect(r.row, &icon, LVIR_ICON));
    POINT at{(icon.left + icon.right) / 2 - 16, icon.top + 2};
    ::ClientToScreen(boxes.m_hWnd, &at);
    auto dumped = [&](int x, int y) { return picture.At(at.x - window.left + x, at.y - window.top + y); };
    // The selected row's icon is drawn blended with the highlight.
    if (r.row == 1) EXPECT_NE(dumped(16, 16), GetSysColor(COLOR_WINDOW));
    else EXPECT_EQ(IconMismatches(r.icon, GetSysColor(COLOR_WINDOW), dumped), 0) << r.name;
  }
  // And the info bar's text.
  RECT barRect{};
  bar.GetWindowRect(&barRect);
  int barInk = 0;
  for (int x = 72; x < 300; ++x)
    for (int y = 5; y < 20; ++y)
      barInk += picture.At(barRect.left - window.left + x, barRect.top - window.top + y) != GetSysColor(COLOR_BTNFACE);
  EXPECT_GT(barInk, 50);

  bar.ClearBox(TRUE);
  EXPECT_EQ(ink(), 0);
  EXPECT_FALSE(bar.Button().IsWindowEnabled());
}

// The source list: rows in the sort order of the header clicks (codes 1, 2 and 4 with a
// direction each), a long path cut in the middle in the list's font, and the context menus'
// states from the commands' rules.
TEST_F(Windows, SourceRowsSortByHeaderClicksAndCutLongPaths) {
  ThreeBoxes();
  Start();
  CInfoBox* beta = doc->boxes[2].get();
  const std::string longPath = "D:\\資料\\とても長いフォルダの名前\\さらに長い下位フォルダ表示\\最後のフォルダ";
  const struct {
    int kind;
    const char* name;
    int sub;
  } sources[] = {{sourcepath::kKindFolder, "D:\\b", 1}, {sourcepath::kKindWeb, "http://c/", 0},
                 {sourcepath::kKindFolder, "D:\\a", 0}, {sourcepath::kKindFolder, longPath.c_str(), 1}};
  for (const auto& src : sources) {
    auto s = std::make_unique<CBoxSource>();
    s->kind = src.kind, s->name = src.name, s->subfolders = src.sub;
    s->url = std::string("x-test:///") + src.name;
    beta->AddSource(std::move(s));
  }
  CListCtrl& boxes = view->BoxList();
  CListCtrl& list = view->SourceList();
  view->SelectRow(boxes, RowOf("Beta"));
  ASSERT_EQ(list.GetItemCount(), 4);
  auto order = [&] {
    std::string out;
    for (int i = 0; i < list.GetItemCount(); ++i) {
      auto* s = reinterpret_cast<CBoxSource*>(list.GetItemData(i));
      out += s->name == longPath ? "L" : s->name.substr(s->name.size() - 1);
    }
    return out;
  };
  EXPECT_EQ(order(), "/abL");  // kind, then name
  // A click on a heading, as the user gives it.
  auto click = [&](int column) {
    int x = 0;
    for (int c = 0; c < column; ++c) x += list.GetColumnWidth(c);
    x += list.GetColumnWidth(column) / 2;
    HWND header = reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER));
    ASSERT_TRUE(header);
    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 4));
    ::SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(x, 4));
  };
  click(1);
  EXPECT_EQ(view->Sort().code, 2);
  EXPECT_EQ(order(), "abL/");
  click(1);
  EXPECT_EQ(order(), "/Lba");
  click(0);
  EXPECT_EQ(view->Sort().code, 1);
  EXPECT_EQ(order(), "/abL");  // the kind column's own direction, still ascending
  click(2);
  EXPECT_EQ(view->Sort().code, 4);
  EXPECT_EQ(order(), "/abL");  // without sub-folders first, then kind, then name

  // The long path in a 160-pixel cell: its start, "...", its end; whole characters only.
  const std::string cell = view->CellText(longPath, 160);
  const size_t dots = cell.find("...");
  ASSERT_NE(dots, std::string::npos) << cell;
  EXPECT_EQ(longPath.compare(0, dots, cell, 0, dots), 0);
  const std::string tail = cell.substr(dots + 3);
  EXPECT_FALSE(tail.empty());
  EXPECT_EQ(longPath.compare(longPath.size() - tail.size(), tail.size(), tail), 0);
  for (size_t i = 0; i < tail.size(); i += IsDBCSLeadByte(static_cast<BYTE>(tail[i])) ? 2 : 1)
    ASSERT_LE(i + (IsDBCSLeadByte(static_cast<BYTE>(tail[i])) ? 2 : 1), tail.size());
  EXPECT_EQ(view->CellText("D:\\a", 160), "D:\\a");

  // The context menus: the box list's by the selection and the lock, the source list's by the
  // source commands' rules.
  auto grayed = [](HMENU m, UINT id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  pel::user::UniqueMenu menu = view->PrepareContextMenu(boxes.m_hWnd);
  ASSERT_TRUE(menu);
  EXPECT_EQ(GetMenuItemCount(menu.get()), 7);
  EXPECT_FALSE(grayed(menu.get(), kProperties));
  EXPECT_FALSE(grayed(menu.get(), kImportRegistration));
  beta->locked = 1;
  menu = view->PrepareContextMenu(boxes.m_hWnd);
  EXPECT_TRUE(grayed(menu.get(), kImportRegistration));
  EXPECT_FALSE(grayed(menu.get(), kExportRegistration));
  beta->locked = 0;
  boxes.SetItemState(RowOf("Beta"), 0, LVIS_SELECTED);
  menu = view->PrepareContextMenu(boxes.m_hWnd);
  for (UINT id : {kProperties, kImportRegistration, kExportRegistration}) EXPECT_TRUE(grayed(menu.get(), id)) << id;
  EXPECT_FALSE(grayed(menu.get(), kNewBox));
  view->SelectRow(boxes, RowOf("Beta"));
  menu = view->PrepareContextMenu(list.m_hWnd);
  ASSERT_TRUE(menu);
  EXPECT_TRUE(grayed(menu.get(), kChangeCollection));  // no source selected
  view->SelectRow(list, 1);
  EXPECT_NE(doc->currentSource, nullptr);
  menu = view->PrepareContextMenu(list.m_hWnd);
  EXPECT_FALSE(grayed(menu.get(), kChangeCollection));
  EXPECT_FALSE(view->PrepareContextMenu(view->InfoBar().m_hWnd));
}

// The first start without stored values: 768 x 576 in the middle of the screen, the source
// column hidden; closing stores the placement and the column.
TEST_F(Windows, DefaultPlacementAndWhatClosingStores) {
  Start();
  RECT r{};
  frame->GetWindowRect(&r);
  EXPECT_EQ(r.right - r.left, 768);
  EXPECT_EQ(r.bottom - r.top, 576);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 768) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 576) / 2);
  EXPECT_FALSE(frame->IsSourceColumnShown());
  // The program's title, then the document's, which tells whether the scheduler runs.
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(std::string(title), std::string(frame->m_strTitle) + " - [(スケジュール処理　停止中)]");
  frame->SendMessage(WM_COMMAND, 32804);
  int left = 0, minimum = 0;
  frame->Splitter().GetColumnInfo(0, left, minimum);
  int widths[3];
  for (int c = 0; c < 3; ++c) widths[c] = view->SourceList().GetColumnWidth(c);
  EXPECT_GT(widths[0], 15);
  frame->SendMessage(WM_CLOSE);
  Drain();
  const char* frameKey = "SOFTWARE\\Pellucrane\\boxkeeper\\Frame";
  const char* viewKey = "SOFTWARE\\Pellucrane\\boxkeeper\\View";
  const struct {
    const char* key;
    const char* name;
    DWORD value;
  } stored[] = {{frameKey, "x", static_cast<DWORD>(r.left)}, {frameKey, "y", static_cast<DWORD>(r.top)},
                {frameKey, "Width", 768},   {frameKey, "Height", 576},
                {frameKey, "Maximized", 0}, {viewKey, "InfoViewMode", 1},
                {viewKey, "Source", static_cast<DWORD>(left)}};
  for (const auto& v : stored) {
    DWORD value = 12345;
    EXPECT_TRUE(ReadDword(v.key, v.name, &value)) << v.name;
    EXPECT_EQ(value, v.value) << v.name;
  }
  int read[3] = {-1, -1, -1};
  ASSERT_GE(ReadSourceColumnWidths(read), 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(read[c], widths[c]) << c;
}

// Tab and Shift+Tab run through both panes as through one dialog; hiding the source column
// takes the focus out of it.
TEST_F(Windows, TabRunsThroughBothPanes) {
  ThreeBoxes();
  Start();
  frame->SendMessage(WM_COMMAND, 32804);
  ASSERT_TRUE(frame->IsSourceColumnShown());
  source->UpdateButtons();  // nothing to add or remove: both buttons disabled
  ASSERT_FALSE(source->AddButton().IsWindowEnabled());
  ASSERT_FALSE(source->RemoveButton().IsWindowEnabled());
  CListCtrl& boxes = view->BoxList();
  view->SelectRow(boxes, RowOf("Beta"));
  view->EnableDetailsButton();
  ASSERT_TRUE(view->InfoBar().Button().IsWindowEnabled());
  const struct {
    UINT command;
    HWND from, to;
  } steps[] = {
      {32813, boxes.m_hWnd, view->InfoBar().Button().m_hWnd},        // the details button next
      {32813, view->SourceList().m_hWnd, source->Tabs().m_hWnd},     // from the last: the tabs
      {32813, source->Tabs().m_hWnd, source->Tree(0).m_hWnd},        // then the visible tree
      {32813, source->Tree(0).m_hWnd, boxes.m_hWnd},                 // disabled buttons passed over
      {32814, source->Tabs().m_hWnd, view->SourceList().m_hWnd},     // back out of the source view
      {32814, boxes.m_hWnd, source->Tree(0).m_hWnd},                 // in from behind
  };
  for (const auto& step : steps) {
    ::SetFocus(step.from);
    frame->SendMessage(WM_COMMAND, step.command);
    EXPECT_EQ(::GetFocus(), step.to) << step.command << " from " << frame->GetControlIndex(step.from);
  }
  EXPECT_EQ(frame->GetActiveView(), source);
  EXPECT_EQ(frame->GetControlIndex(source->Tree(0).m_hWnd), 4);

  // Deactivated, the frame remembers the focus and gives it back when it is active again.
  ::SetFocus(source->Tabs().m_hWnd);
  frame->SendMessage(WM_ACTIVATE, WA_INACTIVE);
  ::SetFocus(boxes.m_hWnd);
  frame->SendMessage(WM_ACTIVATE, WA_ACTIVE);
  EXPECT_EQ(::GetFocus(), source->Tabs().m_hWnd);

  // Hiding the column while its tree has the focus: the box list takes it.
  ::SetFocus(source->Tree(0).m_hWnd);
  frame->SendMessage(WM_COMMAND, 32804);
  EXPECT_FALSE(frame->IsSourceColumnShown());
  EXPECT_EQ(::GetFocus(), boxes.m_hWnd);
  EXPECT_EQ(frame->GetActiveView(), view);
  // With the column hidden, Tab stays in the box list view.
  ::SetFocus(view->SourceList().m_hWnd);
  frame->SendMessage(WM_COMMAND, 32813);
  EXPECT_EQ(::GetFocus(), boxes.m_hWnd);

  // The source view's context menu: its add item greyed while nothing can be added.
  frame->SendMessage(WM_COMMAND, 32804);
  pel::user::UniqueMenu menu = source->PrepareContextMenu();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(GetMenuState(menu.get(), kAddSource, MF_BYCOMMAND) & MF_GRAYED);
}

// The offer at the first show, with the real scheduler program: Yes writes the one autostart
// entry and starts it; No writes and starts nothing.
TEST_F(Windows, FirstShowAsksAndNoStartsNothing) {
  recorder.answers[3211] = IDNO;
  Start();
  ASSERT_FALSE(recorder.shown.empty());
  EXPECT_EQ(recorder.shown[0], 3211u);
  EXPECT_FALSE(SchedulerRuns());
  EXPECT_EQ(AutostartEntries(), 0);
}

TEST_F(Windows, FirstShowAsksAndYesStartsTheScheduler) {
  recorder.answers[3211] = IDYES;
  Start();
  ASSERT_FALSE(recorder.shown.empty());
  EXPECT_EQ(recorder.shown[0], 3211u);
  EXPECT_TRUE(SchedulerRuns());
  EXPECT_EQ(AutostartEntries(), 1);
}

class WithReader : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    base = pel::testing::TempFolder();
    treetest::WriteNetscapeProfile(base);
    treetest::RegisterReader("NS4", "Netscape Communicator", "browsenotes-netscape.dll", 0);
  }
  void TearDown() override {
    Windows::TearDown();
    treetest::RemoveNetscapeProfile(base);
  }
  std::string base;
};

TEST_F(WithReader, WwwTabShowsTheReaderAndThePollFindsANewBox) {
  ThreeBoxes();
  Start();
  EXPECT_FALSE(frame->IsSourceColumnShown());
  frame->SendMessage(WM_COMMAND, 32804);
  ASSERT_TRUE(frame->IsSourceColumnShown());
  EXPECT_EQ(source->GetSourceKind(), 0);
  CLWExtTreeCtrl& tree = source->Tree(0);
  EXPECT_TRUE(tree.IsWindowVisible());
  HTREEITEM root = tree.GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tree.GetItemText(root), "Netscape Communicator 4.7");
  HTREEITEM alice = tree.GetChildItem(root);
  ASSERT_NE(alice, nullptr);
  EXPECT_EQ(tree.GetItemText(tree.GetChildItem(alice)), "\x01");
  // Expanding through the window: the view hands the notification to the tree.
  tree.Expand(alice, TVE_EXPAND);
  HTREEITEM bookmarks = tree.GetChildItem(alice);
  ASSERT_NE(bookmarks, nullptr);
  EXPECT_EQ(tree.GetItemText(bookmarks), "ﾌﾞｯｸﾏｰｸ (2)");
  tree.SelectItem(bookmarks);
  EXPECT_TRUE(source->CanAddSelection());

  // Dragging the bookmark folder onto the box: only a drop on the source list adds.
  view->SelectRow(view->BoxList(), RowOf("Beta"));
  ::SetFocus(tree.m_hWnd);
  auto centre = [](HWND h) {
    RECT r{};
    ::GetClientRect(h, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(h, &p);
    return p;
  };
  ASSERT_TRUE(source->BeginDrag(tree.m_hWnd));
  EXPECT_TRUE(source->Dragging());
  EXPECT_FALSE(source->EndDrag(centre(view->BoxList().m_hWnd)));
  EXPECT_FALSE(source->Dragging());
  CInfoBox* beta = doc->FindBoxByName("Beta");
  ASSERT_NE(beta, nullptr);
  const size_t before = beta->sources.size();
  recorder.answers[3249] = IDNO;  // the bookmark folder without its sub-folders
  ASSERT_TRUE(source->BeginDrag(tree.m_hWnd));
  EXPECT_TRUE(source->EndDrag(centre(view->SourceList().m_hWnd)));
  ASSERT_EQ(beta->sources.size(), before + 1) << "the drop adds the folder as a source of the box";
  EXPECT_EQ(beta->sources.back()->kind, sourcepath::kKindWeb);
  EXPECT_EQ(beta->sources.back()->subfolders, 0);
  EXPECT_FALSE(beta->sources.back()->url.empty());
  // Nothing addable (the reader's own item): no drag starts.
  tree.SelectItem(root);
  EXPECT_FALSE(source->BeginDrag(tree.m_hWnd));
  tree.SelectItem(bookmarks);
  // The other tabs: the file tab stays empty (no file plug-in is registered), the log tab lists.
  source->SetSourceKind(2);
  EXPECT_EQ(source->Tree(2).GetRootItem(), nullptr);
  EXPECT_FALSE(tree.IsWindowVisible());
  // The log tab lists the communication-log settings and selects the first; leaving it empties it.
  CLogDefinition news;
  news.name = "ニュース";
  news.folder = "D:\\Logs\\News";
  news.extension = "log";
  const int number = AddLogDefinition(news);
  ASSERT_GE(number, 0);
  source->SetSourceKind(3);
  CListCtrl& logs = source->LogList();
  ASSERT_EQ(logs.GetItemCount(), 1);
  EXPECT_EQ(logs.GetItemText(0, 0), "ニュース");
  EXPECT_EQ(logs.GetItemText(0, 1), "D:\\Logs\\News");
  std::string name, url, folder;
  EXPECT_EQ(source->SelectedLogRow(&name, &url, &folder), 0);
  EXPECT_EQ(url, "x-Log:///" + std::to_string(number));
  EXPECT_EQ(folder, "D:\\Logs\\News");
  EXPECT_TRUE(source->CanAddSelection());
  source->SetSourceKind(0);
  EXPECT_EQ(logs.GetItemCount(), 0);

  // Another process adds a box; the running poll shows it without anything else happening.
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("boxkeeper_storebox"), "9", "Delta", "1", "1"}), 0);
  ASSERT_TRUE(PumpUntil([&] { return view->BoxList().GetItemCount() == 4; }));
  EXPECT_EQ(RowOf("Delta"), 2);  // sorted by name
}

TEST_F(WithReader, LinkEditorChangeReloadsTheTreeAndExitForgetsIt) {
  Start();
  source->SetSourceKind(1);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = "\"" + pel::testing::BinPath("boxkeeper_linkeditor") + "\" 200 change 3000 exit";
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The change: the editor found through "linkshelf ProcID", the WWW tab shown and filled anew.
  ASSERT_TRUE(PumpUntil([&] { return doc->linkEditorProcess.get() != nullptr; }));
  EXPECT_EQ(source->GetSourceKind(), 0);
  ASSERT_NE(source->Tree(0).GetRootItem(), nullptr);
  EXPECT_EQ(source->Tree(0).GetItemText(source->Tree(0).GetRootItem()), "Netscape Communicator 4.7");
  // The exit: the process is forgotten.
  EXPECT_TRUE(PumpUntil([&] { return doc->linkEditorProcess.get() == nullptr; }));
  EXPECT_EQ(doc->linkEditorStarted, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// The frame's layout: the source view's controls where the layout puts them, and a drag of the
// splitter bar kept at 200 pixels on the left and snapping shut at the right edge.
TEST_F(Windows, SourceViewLayoutAndSplitterDrag) {
  Start();
  frame->MoveWindow(0, 0, 900, 600);
  frame->SendMessage(WM_COMMAND, 32804);
  ASSERT_TRUE(frame->IsSourceColumnShown());
  CRect client;
  source->GetClientRect(&client);
  RECT add{}, remove{};
  source->AddButton().GetWindowRect(&add);
  source->RemoveButton().GetWindowRect(&remove);
  source->ScreenToClient(&add);
  source->ScreenToClient(&remove);
  const int x = (8 - 2 * GetSystemMetrics(SM_CXBORDER) - GetSystemMetrics(SM_CXDLGFRAME)) / 2;
  EXPECT_EQ(add.left, x);
  EXPECT_EQ(add.right - add.left, 48);
  EXPECT_EQ(add.bottom - add.top, 42);
  EXPECT_EQ(add.bottom, client.Height() / 2 - 3);
  EXPECT_EQ(remove.top, client.Height() / 2 + 3);
  RECT tabs{};
  source->Tabs().GetWindowRect(&tabs);
  source->ScreenToClient(&tabs);
  EXPECT_EQ(tabs.left, 56);
  EXPECT_EQ(source->Tabs().GetItemCount(), 4);

  CSpritterWndHFDB& split = frame->Splitter();
  CRect area;
  split.GetClientRect(&area);
  auto leftWidth = [&] {
    int current = 0, minimum = 0;
    split.GetColumnInfo(0, current, minimum);
    return current;
  };
  auto drag = [&](int to) {
    const int bar = leftWidth() + 2;
    split.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar, 10));
    split.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 10));
    split.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 10));
  };
  drag(50);
  EXPECT_EQ(leftWidth(), 200);
  drag(area.Width() - 150);  // the right column would be under 200: it keeps 200
  EXPECT_EQ(leftWidth(), area.Width() - split.m_cxSplitter - 200);
  EXPECT_TRUE(frame->IsSourceColumnShown());
  ::SetFocus(source->Tabs().m_hWnd);
  drag(area.Width() - 2);  // at the edge: it snaps shut
  EXPECT_FALSE(frame->IsSourceColumnShown());
  EXPECT_EQ(::GetFocus(), view->BoxList().m_hWnd);  // the focus left the closed column
  // The command shows it again at the width it had before the drag closed it.
  frame->SendMessage(WM_COMMAND, 32804);
  EXPECT_TRUE(frame->IsSourceColumnShown());
}

// On the display as a person uses it: a click of xdotool on the toolbar's source-column button
// runs the command, and a screenshot of the frame's client area (ImageMagick's import) is the
// client area of the window's dump.
TEST_F(Windows, OnTheDisplayAToolbarClickRunsItsCommandAndTheScreenShowsTheDump) {
  if (!pel::user::DisplayConnected()) FAIL() << "no X display: the display tests run under xvfb-run";
  if (system("command -v xdotool >/dev/null && command -v import >/dev/null") != 0)
    FAIL() << "xdotool or ImageMagick's import is not installed";
  Start();
  frame->MoveWindow(20, 20, 800, 560);
  unsigned long xw = 0;
  ASSERT_TRUE(PumpUntil([&] {
    pel::user::DisplaySync();
    return (xw = pel::user::DisplayWindowOf(frame->m_hWnd)) != 0;
  }));
  ASSERT_FALSE(frame->IsSourceColumnShown());
  HWND bar = frame->ToolBar().m_hWnd;
  RECT button{};
  ASSERT_TRUE(::SendMessageA(bar, TB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&button)));
  POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  MapWindowPoints(bar, frame->m_hWnd, &at, 1);
  const std::string id = std::to_string(xw);
  ASSERT_EQ(system(("xdotool mousemove --window " + id + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
                    " click 1 mousemove 0 0")
                       .c_str()),
            0);
  EXPECT_TRUE(PumpUntil([&] { return frame->IsSourceColumnShown(); }));
  const DWORD settle = GetTickCount();
  PumpUntil([&] { return GetTickCount() - settle > 700; });  // no hot button, no tip left

  pel::testing::ScratchDir scratch("shots");
  const std::string& dir = scratch.path();
  ASSERT_TRUE(pel::gdi::SaveWindowPng(frame->m_hWnd, dir + "/dump.png"));
  Drain();
  pel::user::DisplaySync();
  ASSERT_EQ(system(("import -window " + id + " " + dir + "/shot.png").c_str()), 0);
  Picture dump, shot;
  ASSERT_TRUE(ReadPng(dir + "/dump.png", &dump));
  ASSERT_TRUE(ReadPng(dir + "/shot.png", &shot));
  // The X window holds the frame below the manager's caption: the menu bar and the client area.
  CRect window;
  frame->GetWindowRect(&window);
  pel::testing::ScreenDriver x;
  const RECT placed = x.Placed(frame->m_hWnd);
  const POINT origin{placed.left, placed.top};
  CRect client;
  frame->GetClientRect(&client);
  POINT clientOrigin{0, 0};
  ::ClientToScreen(frame->m_hWnd, &clientOrigin);
  EXPECT_LT(origin.y, clientOrigin.y);  // the menu bar is in it
  ASSERT_EQ(shot.width, placed.right - placed.left);
  ASSERT_EQ(shot.height, placed.bottom - placed.top);
  int differ = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      differ += shot.At(x, y) != dump.At(x + origin.x - window.left, y + origin.y - window.top);
  EXPECT_EQ(differ, 0);
  if (const char* keep = getenv("PEL_KEEP_SHOTS")) system(("cp " + dir + "/*.png " + keep).c_str());
}

// A person's road at the display, every step a real key or click (the display driver): the menu
// bar's first menu opened by pointer, its "new" item by its mnemonic, the box's name typed, the
// folder picked through the picker (its mnemonic, then Enter on the folder it offers), OK
// clicked. Then a second box through the wizard from the same menu: the file kind ticked by its
// mnemonic, a folder opened and picked in the source tree by pointer and arrow keys and added,
// the pages passed by Next and Enter, the name typed, Finish clicked. Both boxes are then listed.
HWND Shown(const char* title) {
  struct Found {
    const char* title;
    HWND h = nullptr;
  } found{title};
  EnumThreadWindows(
      GetWindowThreadProcessId(AfxGetMainWnd()->m_hWnd, nullptr),
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Found*>(p);
        char text[256] = {};
        GetWindowTextA(h, text, sizeof text);
        if (IsWindowVisible(h) && IsWindowEnabled(h) && std::string(text).find(f->title) != std::string::npos) {
          f->h = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.h;
}

TEST_F(Windows, OnTheDisplayAPersonCreatesABoxWithTheNewBoxDialogAndAnotherWithTheWizard) {
  // Set up as a person's machine is: the programs registered, the set-up's folders named.
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", PEL_BIN_DIR}), 0);
  pel::testing::ScratchDir logs("roadlog");
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32", logs.path());
  // The wizard's folder: a drive the person mapped, holding one folder of documents.
  pel::testing::ScratchDir drive("roaddrive");
  mkdir((drive / "docs").c_str(), 0700);
  pel::testing::WriteFile(drive / "docs/a.txt", "今日は晴れ。\n");
  ASSERT_TRUE(pel::win32::SetDriveFolder('Q', drive.path()));
  Start();
  frame->MoveWindow(20, 20, 800, 560);
  ASSERT_TRUE(PumpUntil([&] {
    pel::user::DisplaySync();
    return pel::user::DisplayWindowOf(frame->m_hWnd) != 0;
  }));
  std::string failed;
  std::atomic<bool> done{false};
  std::thread person([&] {
    pel::testing::ScreenDriver x;
    auto await = [](const std::function<bool()>& f) {
      for (int i = 0; i < 500 && !f(); ++i) Sleep(10);
      return f();
    };
    auto centre = [](HWND h) {
      RECT r{};
      GetWindowRect(h, &r);
      return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    auto fail = [&](const std::string& why) {
      failed = why;
      // A menu left open would hold the window's thread in its loop.
      x.Key("Escape");
      x.Key("Escape");
      done = true;
    };
    auto menuOpen = [] {
      HWND m = FindWindowA(POPUPMENU_CLASS, nullptr);
      return m && IsWindowVisible(m);
    };
    std::vector<RECT> items = pel::ctl::MenuBarItemRects(frame->m_hWnd);
    RECT window{};
    ::GetWindowRect(frame->m_hWnd, &window);
    if (items.empty()) return fail("no menu bar");
    x.Click({window.left + (items[0].left + items[0].right) / 2, window.top + (items[0].top + items[0].bottom) / 2});
    if (!await(menuOpen)) return fail("the menu did not open");
    x.Key("n");
    HWND dialog = nullptr;
    if (!await([&] { return (dialog = Shown("情報ﾎﾞｯｸｽの新規作成")) != nullptr; })) return fail("no new-box dialog");
    HWND name = GetDlgItem(dialog, 1000), folder = GetDlgItem(dialog, 1001);
    x.Click(centre(name));
    x.Type("RoadBox");
    auto text = [](HWND h) {
      char t[512] = {};
      SendMessageA(h, WM_GETTEXT, sizeof t, reinterpret_cast<LPARAM>(t));
      return std::string(t);
    };
    if (!await([&] { return text(name) == "RoadBox"; })) return fail("the name holds \"" + text(name) + "\"");
    x.Key("m", pel::testing::ScreenDriver::kAlt);
    HWND picker = nullptr;
    if (!await([&] { return (picker = Shown("フォルダの参照")) != nullptr; })) return fail("no folder picker");
    x.Key("Return");
    if (!await([&] { return !IsWindow(picker) && IsWindowEnabled(dialog); })) return fail("the picker stayed");
    if (text(folder).empty()) return fail("no folder picked");
    x.Click(centre(GetDlgItem(dialog, IDOK)));
    if (!await([&] { return !IsWindow(dialog); })) return fail("the dialog stayed open");

    // The wizard: the file menu again, "interactive new" by its mnemonic.
    x.Click({window.left + (items[0].left + items[0].right) / 2, window.top + (items[0].top + items[0].bottom) / 2});
    if (!await(menuOpen)) return fail("the menu did not open again");
    x.Key("i");
    HWND page = nullptr;
    // A page is met once the screen shows it as drawn: a click before then may land elsewhere.
    // Each page comes up where the first one stood, in the layer and on the screen (no creep).
    RECT firstPlaced{}, firstRect{};
    std::string crept;
    auto pageOf = [&](const char* title) {
      page = nullptr;
      if (!await([&] { return (page = Shown(title)) != nullptr; }) || !x.ShowsSurface(page, nullptr, 5000)) return false;
      RECT placed = x.Placed(page), rect{};
      ::GetWindowRect(page, &rect);
      if (IsRectEmpty(&firstPlaced)) {
        firstPlaced = placed;
        firstRect = rect;
      } else if (placed.left != firstPlaced.left || placed.top != firstPlaced.top || rect.left != firstRect.left ||
                 rect.top != firstRect.top) {
        crept += std::string(" ") + title + " at " + std::to_string(placed.left) + "," + std::to_string(placed.top) +
                 " on the screen, " + std::to_string(rect.left) + "," + std::to_string(rect.top) + " in the layer;";
      }
      return true;
    };
    auto next = [&](const char* from) {
      HWND was = page;
      x.Click(centre(GetDlgItem(page, 1001)));
      return await([&] { return !IsWindow(was) || !IsWindowVisible(was); }) ? std::string() : std::string("Next stayed on ") + from;
    };
    if (!pageOf("設定開始")) return fail("no wizard start page");
    x.Key("f", pel::testing::ScreenDriver::kAlt);
    if (!await([&] { return SendDlgItemMessageA(page, 1005, BM_GETCHECK, 0, 0) == BST_CHECKED; }))
      return fail("Alt+F did not tick the file kind");
    if (std::string why = next("the start page"); !why.empty()) return fail(why);
    if (!pageOf("アイテムの選択(ファイル)")) return fail("no file items page");
    HWND tree = GetDlgItem(page, 1014);
    if (!await([&] { return SendMessageA(tree, TVM_GETCOUNT, 0, 0) > 0; })) return fail("the source tree stayed empty");
    HTREEITEM item = nullptr;
    for (const char* name : {"コンピュータ", "Q:", "docs"}) {
      HTREEITEM found = nullptr;
      if (!await([&] { return (found = TreeChild(tree, item, name)) != nullptr; }))
        return fail(std::string("no tree item ") + name);
      item = found;
      RECT r{};
      *reinterpret_cast<HTREEITEM*>(&r) = item;
      SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
      POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(tree, &at);
      x.Click(at);
      if (!await([&] { return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) == item; }))
        return fail(std::string("a click did not select ") + name);
      if (std::string(name) != "docs") x.Key("Right");  // opened, as its button does
    }
    x.Click(centre(GetDlgItem(page, 1015)));
    if (!await([&] { return SendDlgItemMessageA(page, 1013, LB_GETCOUNT, 0, 0) == 1; })) return fail("the folder was not added");
    if (std::string why = next("the file items page"); !why.empty()) return fail(why);
    if (!pageOf("アイテムの確認")) return fail("no confirmation page");
    x.Key("Return");  // Next is the page's default button
    if (!pageOf("情報ボックス名の設定")) return fail("Enter did not pass the confirmation page");
    x.Click(centre(GetDlgItem(page, 1021)));
    x.Type("WizBox");
    if (!await([&] { return text(GetDlgItem(page, 1021)) == "WizBox"; }))
      return fail("the wizard's name holds \"" + text(GetDlgItem(page, 1021)) + "\"");
    // Its folder picked as the first box's was: the picker by its mnemonic, Enter on what it offers.
    x.Key("r", pel::testing::ScreenDriver::kAlt);
    HWND picker2 = nullptr;
    if (!await([&] { return (picker2 = Shown("フォルダの参照")) != nullptr; })) return fail("no folder picker in the wizard");
    x.Key("Return");
    if (!await([&] { return !IsWindow(picker2) && IsWindowEnabled(page); })) return fail("the wizard's picker stayed");
    const std::string wizardFolder = text(GetDlgItem(page, 1022));
    if (std::string why = next("the name page"); !why.empty()) return fail(why);
    if (!pageOf("スケジュールの設定")) return fail("no schedule page");
    if (std::string why = next("the schedule page"); !why.empty()) return fail(why);
    if (!pageOf("設定終了")) return fail("no finish page");
    HWND last = page;
    x.Click(centre(GetDlgItem(page, 1065)));
    // With the scheduler not running the wizard offers to start it: the person says No.
    auto question = [] {
      HWND found = nullptr;
      EnumWindows(
          [](HWND h, LPARAM p) -> BOOL {
            if (!IsWindowVisible(h) || !GetDlgItem(h, IDNO)) return TRUE;
            *reinterpret_cast<HWND*>(p) = h;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&found));
      return found;
    };
    HWND asked = nullptr;
    std::string askedTitle = "(none asked)";
    if (await([&] { return (asked = question()) != nullptr || !IsWindow(last); }) && asked &&
        x.ShowsSurface(asked, nullptr, 5000)) {
      askedTitle = text(asked);
      x.Click(centre(GetDlgItem(asked, IDNO)));
    }
    // The question carries the wizard's caption, as its other messages do.
    if (askedTitle != "対話作成") return fail("the scheduler question's caption is \"" + askedTitle + "\"");
    if (!await([&] { return !IsWindow(last) && IsWindowEnabled(frame->m_hWnd); })) {
      std::string shown;
      EnumWindows(
          [](HWND h, LPARAM p) -> BOOL {
            char t[256] = {}, c[64] = {};
            GetWindowTextA(h, t, sizeof t);
            GetClassNameA(h, c, sizeof c);
            if (IsWindowVisible(h))
              *reinterpret_cast<std::string*>(p) += std::string(" \"") + t + "\" (" + c + (IsWindowEnabled(h) ? "" : ", disabled") + ")";
            if (IsWindowVisible(h) && GetDlgItem(h, 0xFFFF)) {
              GetWindowTextA(GetDlgItem(h, 0xFFFF), t, sizeof t);
              *reinterpret_cast<std::string*>(p) += std::string(" saying \"") + t + "\"";
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&shown));
      return fail("the wizard did not end (its folder \"" + wizardFolder + "\"); shown:" + shown);
    }
    if (!crept.empty())
      return fail("the wizard's pages moved from " + std::to_string(firstPlaced.left) + "," + std::to_string(firstPlaced.top) + ":" + crept);
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  person.join();
  ASSERT_EQ(failed, "");
  EXPECT_TRUE(PumpUntil([&] { return RowOf("RoadBox") >= 0 && RowOf("WizBox") >= 0; }));
  std::string shown;
  for (UINT m : recorder.shown) shown += std::to_string(m) + " ";
  EXPECT_GE(RowOf("RoadBox"), 0) << doc->boxes.size() << " boxes; messages shown: " << shown;
  EXPECT_GE(RowOf("WizBox"), 0) << doc->boxes.size() << " boxes; messages shown: " << shown;
  pel::win32::SetDriveFolder('Q', "");
}

}  // namespace
}  // namespace boxkeeper
