// The list control hosted in a window: the query result list's set-up and columns, rows added
// by hand and taken from the search-session server's document set for a real query on a box
// built from the samples (compared with vixquery's order), its events as a dialog sees them,
// and the picture list's check marks in a cell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/control.h"
#include "com/font.h"
#include "pel/testing.h"
#include "user/controls.h"
#include "rowlist/rowlist.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "win32/codepage.h"

namespace {

using pel::com::ComPtr;
using pel::com::ControlSite;
using pel::com::Variant;

// In C++20 a u8 literal has type char8_t, which std::string does not take; the cast keeps the
// bytes as they are.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// An integer VARIANT owns nothing, so the value can be passed along and dropped without
// VariantClear.
VARIANT Long(int32_t v) {
  VARIANT r;
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}
// A string argument that owns its BSTR. The argument lists below hold plain VARIANTs carrying the
// same pointer, so a Text has to be a named variable that outlives the call it is passed to.
struct Text : Variant {
  explicit Text(const char16_t* s) {
    vt = VT_BSTR;
    bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(s));
  }
};

// Invokes a member and hands back the object it returns. A failed call is recorded by EXPECT and
// gives a null pointer, as does a result that is no object, so a caller that only wants the S_OK
// check may drop the return value.
ComPtr<IDispatch> Obj(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args = {}) {
  Variant r;
  HRESULT hr = pel::com::InvokeByDispid(d, id, flags, args.data(), UINT(args.size()), &r);
  EXPECT_EQ(hr, S_OK) << "DISPID " << id;
  if (FAILED(hr) || r.vt != VT_DISPATCH) return nullptr;
  ComPtr<IDispatch> out(r.pdispVal);
  return out;
}
// Reads a member as text. A result of another type is converted in place, so a number 1 reads as
// "1"; one that cannot be converted gives "?", which makes the caller's comparison fail with
// something visible.
std::u16string Str(IDispatch* d, DISPID id, WORD flags = DISPATCH_PROPERTYGET, std::vector<VARIANT> args = {}) {
  Variant r;
  EXPECT_EQ(S_OK, pel::com::InvokeByDispid(d, id, flags, args.data(), UINT(args.size()), &r));
  if (r.vt != VT_BSTR && FAILED(VariantChangeType(&r, &r, 0, VT_BSTR))) return u"?";
  return std::u16string(pel::com::BstrView(r.bstrVal));
}
// Reads a property as a 32-bit number, converting in place. A VT_BOOL true would come out as -1,
// so flags are to be tested for non-zero and not compared with 1.
int32_t Int(IDispatch* d, DISPID id) {
  Variant r;
  EXPECT_EQ(S_OK, pel::com::InvokeByDispid(d, id, DISPATCH_PROPERTYGET, nullptr, 0, &r));
  VariantChangeType(&r, &r, 0, VT_I4);
  return r.lVal;
}
// The value stays the caller's: one that holds a BSTR made by hand has to be cleared after the
// call, as the search test does.
void Put(IDispatch* d, DISPID id, VARIANT v) { EXPECT_EQ(S_OK, pel::com::InvokeByDispid(d, id, DISPATCH_PROPERTYPUT, &v, 1, nullptr)); }
// Turns UTF-16 into UTF-8 so that event lines and titles compare with byte strings. For example,
// U+884C takes the three-byte branch and becomes E8 A1 8C.
std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A surrogate pair joins into one code point, and ++i consumes its second unit: D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The bound check keeps a high surrogate at the very
    // end from reading past the string.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F)),
          out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The query result list's columns (key, header, width, alignment, option).
struct ColumnSpec {
  const char16_t* key;
  const char16_t* header;
  int32_t width;
  // Sent as VT_I2, while the width and the option go as VT_I4.
  int16_t alignment;
  int32_t option;
};
// The order here gives the column numbers the events report, from 1. The widths also fix where the
// tests click: Title is column 2 and covers x 55 to 404, so x = 100 hits it. Together the columns
// are 635 wide and fit the 672 pixel control.
const ColumnSpec kResultColumns[] = {
    {u"RelativeScore", u"類似度", 55, 0, 0}, {u"Title", u"見出し", 350, 0, 0}, {u"Rank", u"順位", 50, 2, 2},
    {u"Author", u"作成者名", 90, 0, 0},      {u"PubDate", u"前回更新日", 90, 2, 0},
};

// Gives each test a fresh list in a visible host window, with the events recorded as text lines.
// Tests drive the control by DISPID and by window messages, then compare its properties and the
// recorded lines.
class ListControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The modules have to be registered before the control can be created by its class id. The
    // picture list is registered here as well because the first test puts one of its pictures in a
    // cell.
    for (const char* m : {"rowlist.so", "picturelist.so"})
      ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(m)}));
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "RowListHost";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    // The result is not checked: when a second test in the same process registers the class again
    // the call fails, but the class is still there. The window creation that follows is what has
    // to succeed.
    RegisterClassA(&wc);
    host_ = CreateWindowExA(0, "RowListHost", "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 680, 200, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_TRUE(host_);
    // The handler captures this and reads list_, so the fixture has to outlive the control;
    // TearDown destroys the control first.
    site_.SetEventHandler([this](DISPID id, std::span<VARIANT> args) { OnEvent(id, args); });
    ASSERT_EQ(S_OK, site_.Create(CLSID_RowList, host_, RECT{4, 4, 676, 196}));
    // A plain pointer that the fixture does not release; it is used only until the site is
    // destroyed.
    list_ = site_.Dispatch();
    // The list set-up every dialog applies, then the query list's columns.
    Put(list_, 4, Long(1));
    // The constant does not fit a signed 32-bit integer, so the cast carries the same bits in
    // lVal.
    Put(list_, -513, Long(int32_t(0x80000008)));
    Put(list_, -501, Long(int32_t(0x80000005)));
    Put(list_, 6, Long(0x808000));
    Put(list_, 10, Long(1));
    Put(list_, 11, Long(1));
    ComPtr<IDispatch> columns = Obj(list_, 2, DISPATCH_PROPERTYGET);
    VARIANT zero;
    zero.vt = VT_I2;
    zero.iVal = 0;
    Put(columns.Get(), 4, zero);
    for (const ColumnSpec& c : kResultColumns) {
      Text key(c.key), header(c.header);
      VARIANT w = Long(c.width), o = Long(c.option), a;
      a.vt = VT_I2;
      a.iVal = c.alignment;
      // Arguments in natural order.
      Obj(columns.Get(), 8, DISPATCH_METHOD, {key, header, w, a, o});
    }
    Put(list_, 18, Long(1));
  }
  // Undoes SetUp in reverse: the control goes while its parent window and COM still exist, then
  // the window, then COM.
  void TearDown() override {
    site_.Destroy();
    DestroyWindow(host_);
    CoUninitialize();
  }
  // Writes one line per event, starting with its DISPID, so a single vector comparison checks
  // which events came, in what order and with which arguments.
  void OnEvent(DISPID id, std::span<VARIANT> args) {
    std::ostringstream line;
    line << id;
    // Reading property 9 from inside the event shows that it already holds the new row when the
    // event is raised.
    if (id == 2) line << " current " << Int(list_, 9);  // the handler reads the current row itself
    if (id == -602) {
      line << " key " << *args[0].piVal << " shift " << args[1].iVal;
      // The key code comes by reference, and writing 0 back tells the list to ignore the key. The
      // line above has already logged the code, so an eaten key still appears in events_. The
      // initial eat_ of -1 matches no key.
      if (*args[0].piVal == eat_) *args[0].piVal = 0;
    }
    if (id == -607) line << " button " << args[0].iVal << " at " << args[2].lVal << "," << args[3].lVal;
    if (id == 8) {
      // The kind is kept apart from the text line, so tests about rows and columns need not
      // mention it.
      kinds_.push_back(args[3].lVal);
      ComPtr<IDispatch> cell(args[1].pdispVal);
      // Property 6 is the number a row got when it was added, not its place in the list, so the
      // two differ once a row is put in front of another.
      line << " row " << Int(args[0].pdispVal, 6) << " column " << args[2].lVal << " "
           << Utf8(Str(cell.Get(), 2));
    }
    events_.push_back(line.str());
  }
  // Collects the text of one column from the top row down. Rows are fetched by position, counted
  // from 1, and the cell by its column key. DISPID 2 means something different on each object: the
  // count of rows, the cells of a row, the text of a cell.
  std::vector<std::u16string> Column(const char16_t* key) {
    std::vector<std::u16string> out;
    ComPtr<IDispatch> rows = Obj(list_, 1, DISPATCH_PROPERTYGET);
    for (int32_t n = 1; n <= Int(rows.Get(), 2); ++n) {
      ComPtr<IDispatch> row = Obj(rows.Get(), DISPID_VALUE, DISPATCH_METHOD, {Long(n)});
      ComPtr<IDispatch> cells = Obj(row.Get(), 2, DISPATCH_PROPERTYGET);
      Text k(key);
      ComPtr<IDispatch> cell = Obj(cells.Get(), DISPID_VALUE, DISPATCH_METHOD, {k});
      out.push_back(Str(cell.Get(), 2));
    }
    return out;
  }
  HWND host_ = nullptr;
  ControlSite site_;
  IDispatch* list_ = nullptr;
  std::vector<std::string> events_;
  std::vector<int32_t> kinds_;  // of the clicks (event 8)
  int eat_ = -1;
};

TEST_F(ListControl, RowsKeysAndClicksReachTheDialogInOrder) {
  ComPtr<IDispatch> columns = Obj(list_, 2, DISPATCH_PROPERTYGET);
  EXPECT_EQ(Int(columns.Get(), 2), 5);
  Text titleKey(u"Title");
  ComPtr<IDispatch> title = Obj(columns.Get(), DISPID_VALUE, DISPATCH_METHOD, {titleKey});
  EXPECT_EQ(Str(title.Get(), 2), u"見出し");
  EXPECT_EQ(Int(title.Get(), 4), 350);

  ComPtr<IDispatch> rows = Obj(list_, 1, DISPATCH_PROPERTYGET);
  // Both rows go in at position 1, so the one added last ends up on top and the list reads in the
  // reverse of this order.
  for (const char16_t* t : {u"二番目", u"一番目"}) {
    ComPtr<IDispatch> row = Obj(rows.Get(), 3, DISPATCH_METHOD, {Long(1)});  // 1 puts it first
    ComPtr<IDispatch> cells = Obj(row.Get(), 2, DISPATCH_PROPERTYGET);
    Text k(u"Title"), v(t);
    ComPtr<IDispatch> cell = Obj(cells.Get(), DISPID_VALUE, DISPATCH_METHOD, {k});
    Put(cell.Get(), 2, v);
  }
  EXPECT_EQ(Column(u"Title"), (std::vector<std::u16string>{u"一番目", u"二番目"}));
  EXPECT_EQ(Int(list_, 9), 2) << "the current row stays on its row when one is put before it";
  Put(list_, 9, Long(1));
  VARIANT three = Long(3);
  // With two rows, 3 is out of range and is refused. The call is made directly because Put expects
  // S_OK.
  EXPECT_EQ(DISP_E_EXCEPTION, pel::com::InvokeByDispid(list_, 9, DISPATCH_PROPERTYPUT, &three, 1, nullptr));

  HWND w = site_.ControlWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(Int(list_, -515), HandleToLong(w));
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
  eat_ = VK_UP;
  SendMessageA(w, WM_KEYDOWN, VK_UP, 0);  // eaten by the handler: the row stays
  // The header takes 20 pixels and each row 18, so y = 43 falls in the second row, which covers 38
  // to 55. That row is already current, so this click raises event 8 with no event 2 before it.
  SendMessageA(w, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 20 + 18 + 5));  // second row, Title column
  // This click changes the current row, and event 2 comes before event 8: the dialog's click
  // handler already finds the new row as current.
  SendMessageA(w, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 20 + 5));       // first row
  SendMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(30, 40));              // a context menu's button
  // Rows are numbered as they were added.
  EXPECT_EQ(events_, (std::vector<std::string>{"-602 key 40 shift 0", "2 current 2", "-602 key 38 shift 0",
                                               "8 row 1 column 2 " + U8(u8"二番目"), "2 current 1",
                                               "8 row 2 column 2 " + U8(u8"一番目"), "-607 button 2 at 30,40"}));
  // Ctrl+C in the result list: the current row's visible cells.
  ASSERT_EQ(S_OK, pel::com::InvokeByDispid(list_, 26, DISPATCH_METHOD, nullptr, 0, nullptr));
  // Five columns give four tabs, with empty cells leaving nothing between them. It also shows that
  // the right button at y = 40, over the second row, did not move the current row.
  EXPECT_EQ(Str(list_, 100), u"\t一番目\t\t\t");

  // The check marks of the picture list, in a cell.
  ControlSite pictures;
  ASSERT_EQ(S_OK, pictures.Create(CLSID_PictureList, host_, RECT{0, 0, 1, 1}));
  // Pictures 1 and 2 exist; index 3 is refused below with an exception and gives no empty picture.
  ComPtr<IDispatch> checked = Obj(pictures.Dispatch(), 8, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {Long(1)});
  ComPtr<IDispatch> unchecked = Obj(pictures.Dispatch(), 8, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {Long(2)});
  ASSERT_TRUE(checked && unchecked);
  EXPECT_TRUE(pel::com::PictureBitmap(checked.Get()));
  VARIANT bad = Long(3);
  EXPECT_EQ(DISP_E_EXCEPTION,
            pel::com::InvokeByDispid(pictures.Dispatch(), 8, DISPATCH_PROPERTYGET, &bad, 1, nullptr));
  ComPtr<IDispatch> row = Obj(rows.Get(), DISPID_VALUE, DISPATCH_METHOD, {Long(2)});
  ComPtr<IDispatch> cells = Obj(row.Get(), 2, DISPATCH_PROPERTYGET);
  Text k(u"RelativeScore");
  ComPtr<IDispatch> cell = Obj(cells.Get(), DISPID_VALUE, DISPATCH_METHOD, {k});
  VARIANT pic;
  pic.vt = VT_DISPATCH;
  // The VARIANT only borrows the pointer that checked holds, so it must not be cleared: that would
  // release a reference it never took.
  pic.pdispVal = checked.Get();
  Put(cell.Get(), 3, pic);

  pel::testing::ScratchDir dir("rowlist");
  std::string png = dir.path() + "/list.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host_, png));
  // With the variable set to a path, the picture is moved out of the scratch directory to that
  // path, to be looked at by eye.
  if (const char* keep = getenv("ROWLIST_TEST_KEEP_PNG")) std::rename(png.c_str(), keep);
  HDC dc = GetDC(w);
  // x = 400 is near the right end of the Title column, well past the short text, so the pixel
  // shows the row's background and no glyph.
  EXPECT_EQ(GetPixel(dc, 400, 20 + 9), GetSysColor(COLOR_HIGHLIGHT));  // the current row, first
  EXPECT_EQ(GetPixel(dc, 4, 20 + 18 + 2), RGB(64, 64, 64));           // the check box's frame
  ReleaseDC(w, dc);
}

// The keys held with a click are its kind; with property 10 at 1 the list keeps several rows
// selected as the result list's rules do (Shift from the anchor, Ctrl toggles), and Ctrl+C
// copies them to the clipboard.
TEST_F(ListControl, ShiftAndCtrlClicksAndShiftKeysSelectRowsAndTheirCopyReachesTheClipboard) {
  ComPtr<IDispatch> rows = Obj(list_, 1, DISPATCH_PROPERTYGET);
  int32_t at = 0;
  for (const char16_t* t : {u"one", u"two", u"three", u"four", u"five"}) {
    // Each row goes in after the last, so position and text agree: row 1 is "one" and row 5 is
    // "five".
    ComPtr<IDispatch> row = Obj(rows.Get(), 3, DISPATCH_METHOD, {Long(++at)});
    ComPtr<IDispatch> cells = Obj(row.Get(), 2, DISPATCH_PROPERTYGET);
    Text k(u"Title"), v(t);
    ComPtr<IDispatch> cell = Obj(cells.Get(), DISPID_VALUE, DISPATCH_METHOD, {k});
    Put(cell.Get(), 2, v);
  }
  // Lists the positions of the selected rows as digits, so "245" means rows 2, 4 and 5. One digit
  // per row is enough for the five rows here.
  auto selected = [&] {
    std::string out;
    for (int32_t n = 1; n <= 5; ++n) {
      ComPtr<IDispatch> row = Obj(rows.Get(), DISPID_VALUE, DISPATCH_METHOD, {Long(n)});
      if (Int(row.Get(), 8)) out += char('0' + n);
    }
    return out;
  };
  HWND w = site_.ControlWindow();
  ASSERT_TRUE(w);
  // For mouse messages the held keys travel in wParam as MK_ flags. Row 5 is clicked at y = 20 +
  // 72 + 5 = 97. The button-up follows each press, without MK_LBUTTON, so no press is left open.
  auto click = [&](int row, WPARAM keys) {
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(100, 20 + 18 * (row - 1) + 5));
    SendMessageA(w, WM_LBUTTONUP, keys, MAKELPARAM(100, 20 + 18 * (row - 1) + 5));
  };
  click(5, 0);
  EXPECT_EQ(selected(), "5");
  // The plain click on row 5 set the anchor, so Shift selects upwards from 5 to 2, and the clicked
  // row becomes the current one.
  click(2, MK_SHIFT);
  EXPECT_EQ(selected(), "2345");
  EXPECT_EQ(Int(list_, 9), 2);
  click(3, MK_CONTROL);
  EXPECT_EQ(selected(), "245");
  click(4, MK_SHIFT | MK_CONTROL);
  EXPECT_EQ(selected(), "245") << "both keys: the selection stays";
  // Shift counts 1 and Ctrl 2, so both together make 3.
  EXPECT_EQ(kinds_, (std::vector<int32_t>{0, 1, 2, 3}));

  // Emptied first, so the text found later can only have come from the list's copy.
  ASSERT_TRUE(OpenClipboard(nullptr) && EmptyClipboard() && CloseClipboard());
  ASSERT_EQ(S_OK, pel::com::InvokeByDispid(list_, 26, DISPATCH_METHOD, nullptr, 0, nullptr));
  // The selected rows come in list order, whatever order they were clicked in, with CR LF between
  // rows and none after the last.
  const std::u16string copied = u"\ttwo\t\t\t\r\n\tfour\t\t\t\r\n\tfive\t\t\t";
  EXPECT_EQ(Str(list_, 100), copied);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle still belongs to the clipboard: it is locked to read and unlocked again, never
  // freed, and all of that happens before the clipboard is closed.
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* text = data ? static_cast<const char16_t*>(GlobalLock(data)) : nullptr;
  EXPECT_EQ(text ? std::u16string(text) : u"(none)", copied);
  if (data) GlobalUnlock(data);
  CloseClipboard();

  // Shift with the down arrow from row 1: the range grows from its anchor; Ctrl+Space toggles.
  click(1, 0);
  // Key messages carry no modifier flags, unlike the mouse messages above, so the key state itself
  // has to be set, and released again before the next modifier is tried.
  pel::user::SetKeyDown(VK_SHIFT, true);
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(selected(), "12");
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(selected(), "123");
  pel::user::SetKeyDown(VK_SHIFT, false);
  pel::user::SetKeyDown(VK_CONTROL, true);
  SendMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(selected(), "123") << "Ctrl moves the current row alone";
  // Ctrl with the down arrow left row 4 current but not selected, so Space adds it to the
  // selection.
  SendMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(selected(), "1234");
  pel::user::SetKeyDown(VK_CONTROL, false);
  SendMessageA(w, WM_KEYDOWN, VK_UP, 0);
  // Without a modifier the arrow moves from row 4 to row 3 and the whole selection shrinks to that
  // row.
  EXPECT_EQ(selected(), "3");

  // A list that keeps one row selected still tells the kind.
  Put(list_, 10, Long(0));
  kinds_.clear();
  // With property 10 at 0 the Shift click selects just the clicked row and no range, yet the event
  // still reports kind 1.
  click(5, MK_SHIFT);
  EXPECT_EQ(selected(), "5");
  EXPECT_EQ(kinds_, (std::vector<int32_t>{1}));
}

// The box scripts/demo builds from the samples, and the same query through vixquery and
// through the list control's row source.
TEST_F(ListControl, RowsFromTheSearchServerComeInVixquerysOrder) {
  struct stat st;
  // A missing or empty dictionary skips the test and does not fail it; the other tests do not need
  // one.
  if (::stat(pel::testing::BinPath("korimo.dic").c_str(), &st) != 0 || st.st_size == 0)
    GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  for (const char* m : {"vixsession.so", "filestore.so"})
    ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(m)}));
  const std::string regtool = pel::testing::BinPath("regtool");
  ASSERT_EQ(0, pel::testing::RunProgram({regtool, "set", "HKLM\\SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file\\CLSID",
                                         "", "sz", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}"}));
  ASSERT_EQ(0, pel::testing::RunProgram(
                   {regtool, "set", "HKLM\\SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "sz", "txt"}));
  pel::testing::ScratchDir dir("rowlist-box");
  const std::string work = dir.path();
  pel::testing::WriteFile(work + "/stdfscan.def", pel::testing::ReadFile(std::string(PEL_SAMPLES_BOX) + "/stdfscan.def"));
  pel::testing::WriteFile(work + "/ovprefs", "DataPath \"" + work + ";" + pel::testing::BinPath("") + "\"\n");
  // The first line names the box, which is why the built one is found below at work + "/samples".
  pel::testing::WriteFile(work + "/list", std::string("samples\nfile:///") + PEL_SAMPLES_DIR + "\tTRUE\n");
  pel::testing::RunOptions in{};
  in.workDir = work;
  auto built = pel::testing::RunCaptured({pel::testing::BinPath("LWDBBLDJ"), "/b", "/c", "/s", "build", "list"},
                                         work, in);
  // Here 100 is the exit code expected of a completed build, not 0.
  ASSERT_EQ(built.code, 100) << built.err;
  const std::string box = work + "/samples", query = U8(u8"晴れの日の天気");
  auto vq = pel::testing::RunCaptured({pel::testing::BinPath("vixquery"), "--count", "100", "--db", box, query}, work);
  ASSERT_EQ(vq.code, 0) << vq.err;
  std::vector<std::string> expected;
  std::istringstream lines(vq.out);
  for (std::string l; std::getline(lines, l);) {
    std::vector<std::string> f;
    std::istringstream cols(l);
    for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
    // A result line has four tab-separated fields and starts with a digit; its third field is the
    // title. Other output is passed over. The cast matters because isdigit is undefined for
    // negative values, which a UTF-8 byte in a signed char would be.
    if (f.size() == 4 && std::isdigit(static_cast<unsigned char>(f[0][0]))) expected.push_back(f[2]);
  }
  // One hit could not show an order, and the second row and rank are read below.
  ASSERT_GE(expected.size(), 2u) << vq.out;

  // The server, as the navigator drives it (CP932 texts).
  CLSID clsid;
  ASSERT_EQ(S_OK, pel::com::ClassFromProgId("PL.Vix.RunSession.1", &clsid));
  ComPtr<IDispatch> rs;
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, rs.OutVoid()));
  // Allocates a new BSTR in a plain VARIANT, which frees nothing by itself, so each use below is
  // followed by VariantClear once the call has returned.
  auto bstr = [](const std::string& cp932) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = pel::com::BstrFromCp932(cp932);
    return v;
  };
  VARIANT prefs = bstr(work + "/ovprefs");
  Put(rs.Get(), 11, prefs);
  VariantClear(&prefs);
  VARIANT name = bstr("Work");
  ComPtr<IDispatch> ss = Obj(rs.Get(), 15, DISPATCH_METHOD, {name});
  VariantClear(&name);
  VARIANT folder = bstr(box);
  Obj(ss.Get(), 35, DISPATCH_METHOD, {folder});
  VariantClear(&folder);
  // The same query that vixquery got in UTF-8 goes to the server in CP932, so both searches look
  // for the same words.
  VARIANT q = bstr(pel::cp932::FromUtf8(query).value_or(""));
  Put(ss.Get(), 19, q);
  VariantClear(&q);
  Variant words, found;
  pel::com::InvokeByDispid(ss.Get(), 28, DISPATCH_METHOD, nullptr, 0, &words);
  ASSERT_EQ(S_OK, pel::com::InvokeByDispid(ss.Get(), 26, DISPATCH_METHOD, nullptr, 0, &found));
  ComPtr<IDispatch> result = Obj(ss.Get(), 6, DISPATCH_PROPERTYGET);
  VARIANT source;
  source.vt = VT_DISPATCH;
  source.pdispVal = result.Get();
  Put(list_, 19, source);
  // Moves the source to its second document before the list is filled. Were it left at the first,
  // the check after the fill could not tell a restored position from a reset one.
  Put(result.Get(), 8, Long(2));
  ASSERT_EQ(S_OK, pel::com::InvokeByDispid(list_, 31, DISPATCH_METHOD, nullptr, 0, nullptr));
  EXPECT_EQ(Int(result.Get(), 8), 2) << "the row source's current document is left as it was";

  std::vector<std::string> titles;
  for (const std::u16string& t : Column(u"Title")) titles.push_back(Utf8(t));
  // Compares the titles in order, so a hit that is missing, extra or out of place fails.
  EXPECT_EQ(titles, expected);
  auto ranks = Column(u"Rank");
  auto scores = Column(u"RelativeScore");
  ASSERT_EQ(ranks.size(), titles.size());
  EXPECT_EQ(ranks[0], u"1");
  EXPECT_EQ(ranks[1], u"2");
  EXPECT_EQ(scores[0], u"100%");
  ComPtr<IDispatch> rows = Obj(list_, 1, DISPATCH_PROPERTYGET);
  ComPtr<IDispatch> second = Obj(rows.Get(), DISPID_VALUE, DISPATCH_METHOD, {Long(2)});
  EXPECT_EQ(Int(second.Get(), 6), 2);
  // After a fill the first row is the current one.
  EXPECT_EQ(Int(list_, 9), 1);
  pel::testing::ScratchDir shots("rowlist-shot");
  std::string png = shots.path() + "/results.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host_, png));
  if (const char* keep = getenv("ROWLIST_TEST_KEEP_RESULTS_PNG")) std::rename(png.c_str(), keep);
  pel::com::InvokeByDispid(rs.Get(), 33, DISPATCH_METHOD, nullptr, 0, nullptr);  // Terminate
}

// A list of more rows and wider columns than its window: the bars say so, the view follows the
// current row, clicks land on the row and column shown there, and a key given twice makes a
// second column over the same cells.
TEST_F(ListControl, RowsAndColumnsThatDoNotFitScrollIntoViewAndAKeyMayShowTwice) {
  ComPtr<IDispatch> columns = Obj(list_, 2, DISPATCH_PROPERTYGET);
  Text again(u"Title"), header(u"見出し");
  VARIANT w350 = Long(350), a = Long(0), o = Long(0);
  // Adds a sixth column under a key that already exists. The total width becomes 985, more than
  // the control's 672, so the columns no longer fit.
  Obj(columns.Get(), 8, DISPATCH_METHOD, {again, header, w350, a, o});
  EXPECT_EQ(Int(columns.Get(), 2), 6);
  ComPtr<IDispatch> rows = Obj(list_, 1, DISPATCH_PROPERTYGET);
  for (int n = 1; n <= 30; ++n) {
    ComPtr<IDispatch> row = Obj(rows.Get(), 3, DISPATCH_METHOD, {Long(n)});
    ComPtr<IDispatch> cells = Obj(row.Get(), 2, DISPATCH_PROPERTYGET);
    std::u16string title = u"行";
    // Only the last digit of n is shown, so rows 3, 13 and 23 share a title; the checks below
    // therefore go by row number.
    title += char16_t(u'0' + n % 10);
    Text k(u"Title"), v(title.c_str());
    // The temporary ComPtr lives until the end of the full statement, so the raw pointer stays
    // valid while Put runs.
    Put(Obj(cells.Get(), DISPID_VALUE, DISPATCH_METHOD, {k}).Get(), 2, v);
  }
  HWND w = site_.ControlWindow();
  ASSERT_TRUE(w);
  // InvalidateRect only marks the window; UpdateWindow paints it at once, so the scroll data read
  // afterwards is up to date.
  auto paint = [&] {
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
  };
  paint();
  paint();  // the bars took room: laid out again within it
  SCROLLINFO across{sizeof across, SIF_ALL, 0, 0, 0, 0, 0}, down{sizeof down, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(w, SB_HORZ, &across));
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &down));
  // The horizontal bar counts pixels from 0, so 985 pixels of columns end at 984. The vertical one
  // counts rows, and 30 rows end at 29.
  EXPECT_EQ(across.nMax, 55 + 350 + 50 + 90 + 90 + 350 - 1);
  EXPECT_EQ(down.nMax, 29);
  RECT client{};
  GetClientRect(w, &client);
  // The client area leaves out the bars, and the division drops a row that is only partly shown: a
  // height of 172 would give 152 / 18 = 8 rows.
  const int visible = (client.bottom - 20) / 18;
  EXPECT_EQ(int(down.nPage), visible);
  EXPECT_EQ(int(across.nPage), client.right);

  SendMessageA(w, WM_KEYDOWN, VK_END, 0);
  paint();
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &down));
  // The last row sits at the bottom of the view. With 8 visible rows the position is 22, and the
  // first row in view is number 23, which the click below has to report.
  EXPECT_EQ(down.nPos, 30 - visible) << "the last row came into view";
  events_.clear();
  SendMessageA(w, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 20 + 5));  // the first row in view
  // Picks the first click line out of events_, since a click on another row also logs an event 2
  // ahead of it.
  auto click = [&] {
    for (const std::string& e : events_)
      if (e.rfind("8 row", 0) == 0) return e;
    return std::string("(no click)");
  };
  EXPECT_EQ(click().substr(0, click().find(" column")), "8 row " + std::to_string(30 - visible + 1));

  SendMessageA(w, WM_HSCROLL, SB_PAGERIGHT, 0);
  paint();
  ASSERT_TRUE(GetScrollInfo(w, SB_HORZ, &across));
  EXPECT_GT(across.nPos, 0);
  events_.clear();
  // Unscrolled, x = 2 would lie in the first column, so a report of any other column shows that
  // clicks follow the scrolled view.
  SendMessageA(w, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 20 + 5));
  EXPECT_EQ(click().find(" column 1 "), std::string::npos) << click() << ": the columns moved left";
  SendMessageA(w, WM_VSCROLL, SB_TOP, 0);
  paint();
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &down));
  EXPECT_EQ(down.nPos, 0) << "the bar moves the view away from the current row";

  // Both "Title" columns show the row's one cell.
  SendMessageA(w, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 20 + 2 * 18 + 5));  // the third row
  // The view is back at the top, so y = 61 is the third row, and the click makes it current.
  EXPECT_EQ(Int(list_, 9), 3);
  ASSERT_EQ(S_OK, pel::com::InvokeByDispid(list_, 26, DISPATCH_METHOD, nullptr, 0, nullptr));
  // Six columns give five tabs, and the one cell's text appears under both columns that share its
  // key.
  EXPECT_EQ(Str(list_, 100), u"\t行3\t\t\t\t行3");
}

}  // namespace
