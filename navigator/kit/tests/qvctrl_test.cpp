// The control model: a kit window answers the interface query, enters the control map while
// it lives, and its stock properties read, write and load from a record.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "com/control.h"
#include "framekit/memfile.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvregistry.h"

namespace {

struct Plain : CQvCtrlWnd {};

std::vector<uint8_t> Seed(const char* name) {
  std::ifstream f(std::string(PEL_TEST_DATA_DIR) + "/fuzz-kit_ctrlrecord/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

struct KitWindow : ::testing::Test {
  void SetUp() override {
    record.Register(u"{AAAAAAAA-0000-1111-2222-333333333333}", u"KitCtrlTest10", &QvMakeCtrl<Plain>,
                    0x88, 0, 0);
    QvCtrlCreateRequest req{record.clsid, nullptr, WS_CHILD, 0};
    ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
    hwnd = CreateWindowExA(0, "KitCtrlTest10", "start", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override {
    if (hwnd) DestroyWindow(hwnd);
    record.Unregister();
  }
  CQvCtrlClass record;
  HWND hwnd = nullptr;
};

TEST_F(KitWindow, QueryMessageAndMapFindTheControl) {
  auto* ctrl = reinterpret_cast<IQvCtrl*>(SendMessageA(hwnd, QV_WM_GETIQVCTRL, 7, 9));
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(QvFindCtrlByHwnd(hwnd), ctrl);
  EXPECT_EQ(QvFindCtrlByHwnd(nullptr), nullptr);
  auto* wnd = dynamic_cast<Plain*>(CWnd::FromHandlePermanent(hwnd));
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->GetCtrl(), ctrl);
  EXPECT_EQ(ctrl->AttachWindow(reinterpret_cast<HWND>(16)), E_INVALIDARG);
  SendMessageA(hwnd, WM_SETFONT, 0x40, 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETFONT, 0, 0), 0x40);
  DestroyWindow(hwnd);
  hwnd = nullptr;
  EXPECT_FALSE(QvCtrlMap().HoldsStorage());  // the last control gone frees the table
}

TEST_F(KitWindow, StockPropertiesThroughTheInterface) {
  IQvCtrl* ctrl = QvFindCtrlByHwnd(hwnd);
  ASSERT_NE(ctrl, nullptr);
  QvPropValue v;
  v.value = int32_t(0x8000000F);
  EXPECT_EQ(ctrl->SetPropertyV(QV_DISPID_BACKCOLOR, VT_I4, v), S_OK);
  QvPropValue got;
  EXPECT_EQ(ctrl->GetProperty(QV_DISPID_BACKCOLOR, VT_I4, &got), S_OK);
  EXPECT_EQ(uint32_t(got.value), 0x8000000Fu);  // kept as given
  EXPECT_EQ(ctrl->GetProperty(QV_DISPID_TEXT, VT_BSTR, &got), S_OK);
  EXPECT_STREQ(got.text, "start");
  v.text = "next";
  BYTE put[] = {VT_BSTR, 0};
  EXPECT_EQ(ctrl->InvokeHelper(QV_DISPID_CAPTION, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, put, &v), S_OK);
  char text[16];
  GetWindowTextA(hwnd, text, sizeof text);
  EXPECT_STREQ(text, "next");
  v.value = 1;
  ctrl->SetPropertyV(QV_DISPID_BORDERSTYLE, VT_I2, v);
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_BORDER);
  v.value = 0;
  ctrl->SetPropertyV(QV_DISPID_ENABLED, VT_I4, v);
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  EXPECT_EQ(ctrl->GetProperty(QV_DISPID_ENABLED, VT_I4, &got), S_OK);
  EXPECT_EQ(got.value, 0);
  BYTE two[] = {VT_I4, VT_I4, 0};
  EXPECT_EQ(ctrl->InvokeHelper(QV_DISPID_ENABLED, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, two, &v),
            E_INVALIDARG);
  EXPECT_EQ(ctrl->InvokeHelper(-12345, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(ctrl->InvokeHelper(QV_DISPID_DOCLICK, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(KitWindow, PersistedBackColourIsTranslated) {
  auto* wnd = dynamic_cast<Plain*>(CWnd::FromHandlePermanent(hwnd));
  ASSERT_NE(wnd, nullptr);
  std::vector<uint8_t> rec = Seed("all.bin");
  // The record's stream carries a version: this control has none, so skip it in a copy.
  std::vector<uint8_t> noVersion(rec.begin(), rec.begin() + 8);
  noVersion.insert(noVersion.end(), rec.begin() + 12, rec.end());
  ASSERT_EQ(QvSerializeFromRecord(wnd->GetCtrl(), noVersion), S_OK);
  COLORREF face = 0;
  OleTranslateColor(0x8000000F, nullptr, &face);
  EXPECT_EQ(wnd->Core().foreColor, face);
  char text[16];
  GetWindowTextA(hwnd, text, sizeof text);
  EXPECT_STREQ(text, "tx");
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(QvSerializeFromRecord(wnd->GetCtrl(), std::span<const uint8_t>(noVersion.data(), 10)), E_INVALIDARG);
}

std::vector<uint8_t> Store(IQvCtrl* ctrl, HRESULT expect = S_OK) {
  framekit::MemoryFile out;
  CArchive store(&out, CArchive::store);
  EXPECT_EQ(ctrl->Serialize(store), expect);
  store.Close();
  return out.bytes();
}

// What a storing archive writes, a loading one reads back, with and without a version.
TEST_F(KitWindow, StoredPropertiesLoadBackTheSame) {
  auto* wnd = dynamic_cast<Plain*>(CWnd::FromHandlePermanent(hwnd));
  ASSERT_NE(wnd, nullptr);
  HWND other = CreateWindowExA(0, "KitCtrlTest10", "", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  auto* copy = dynamic_cast<Plain*>(CWnd::FromHandlePermanent(other));
  ASSERT_NE(copy, nullptr);
  const std::vector<uint8_t> rec = Seed("all.bin");
  ASSERT_GT(rec.size(), 12u);
  for (bool versioned : {true, false}) {
    SCOPED_TRACE(versioned);
    wnd->Core().SetPersistsVersion(versioned);
    copy->Core().SetPersistsVersion(versioned);
    std::vector<uint8_t> in(rec.begin(), rec.begin() + 8);
    in.insert(in.end(), rec.begin() + (versioned ? 8 : 12), rec.end());
    ASSERT_EQ(QvSerializeFromRecord(wnd->GetCtrl(), in), S_OK);
    std::vector<uint8_t> stored = Store(wnd->GetCtrl());
    ASSERT_EQ(QvSerializeFromRecord(copy->GetCtrl(), stored), S_OK);
    QvStockProps a, b;
    wnd->Core().CollectStockProps(&a);
    copy->Core().CollectStockProps(&b);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(b.mask, wnd->Core().stockMask);
    EXPECT_EQ(std::tie(a.extentX, a.extentY, a.mask, a.text, a.foreColor, a.backColor),
              std::tie(b.extentX, b.extentY, b.mask, b.text, b.foreColor, b.backColor));
    EXPECT_EQ(std::tie(a.font.charset, a.font.style, a.font.weight, a.font.size, a.font.name),
              std::tie(b.font.charset, b.font.style, b.font.weight, b.font.size, b.font.name));
    EXPECT_EQ(std::tie(a.borderStyle, a.enabled, a.appearance),
              std::tie(b.borderStyle, b.enabled, b.appearance));
    EXPECT_EQ(IsWindowEnabled(other), IsWindowEnabled(hwnd));
    EXPECT_EQ(GetWindowLongA(other, GWL_EXSTYLE) & WS_EX_CLIENTEDGE,
              GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // Stored again, the copy writes the same bytes: nothing drifts over a round trip.
    EXPECT_EQ(Store(copy->GetCtrl()), stored);
  }
  // A colour set as given is stored as given and translated when loaded back.
  wnd->Core().stockMask = QV_STOCK_BACKCOLOR;
  QvPropValue v;
  v.value = int32_t(0x8000000F);
  ASSERT_EQ(wnd->GetCtrl()->SetPropertyV(QV_DISPID_BACKCOLOR, VT_I4, v), S_OK);
  ASSERT_EQ(QvSerializeFromRecord(copy->GetCtrl(), Store(wnd->GetCtrl())), S_OK);
  COLORREF face = 0;
  OleTranslateColor(0x8000000F, nullptr, &face);
  EXPECT_EQ(copy->Core().backColor, face);
  // A text its length byte cannot count is refused and the archive gets nothing.
  wnd->Core().stockMask = QV_STOCK_TEXT;
  wnd->Core().text = std::string(300, 'x').c_str();
  EXPECT_TRUE(Store(wnd->GetCtrl(), E_INVALIDARG).empty());
  DestroyWindow(other);
}

}  // namespace

namespace {

TEST_F(KitWindow, FontRealisedFromTheStockFontForTheControlsHeight) {
  auto* wnd = dynamic_cast<Plain*>(CWnd::FromHandlePermanent(hwnd));
  ASSERT_NE(wnd, nullptr);
  CQvCtrlCore& core = wnd->Core();
  core.extentY = LONG(20 * 2540 / 96);  // the extent is the drawn height: no scaling
  auto font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(core.fontHolder.HasRealizedFont());  // passed to the control
  LOGFONTA lf{};
  ASSERT_NE(GetObjectA(font, sizeof lf, &lf), 0);
  EXPECT_EQ(lf.lfHeight, -12);  // 9 points at 96 per inch
  EXPECT_EQ(SendMessageA(hwnd, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  // The control's own font goes when another is set; a font of the caller's never does.
  LOGFONTA callerLf = lf;
  callerLf.lfHeight = -20;
  HFONT caller = CreateFontIndirectA(&callerLf);
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(caller), 0);
  EXPECT_EQ(GetObjectA(font, sizeof lf, &lf), 0);
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(caller), 0);
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  EXPECT_NE(GetObjectA(caller, sizeof lf, &lf), 0);
  DeleteObject(caller);
  // Twice the height over the same extent: twice the size.
  CQvFontHolder holder;
  EXPECT_EQ(holder.LogFont(40, core.extentY).lfHeight, -24);
  EXPECT_EQ(holder.LogFont(0, 0).lfHeight, -12);
}

}  // namespace

namespace {

struct Container : CWnd {
  std::vector<std::pair<UINT, DISPID>> seen;
  std::vector<std::string> texts;
  uint16_t lastChar = 0;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    seen.push_back({id, e->dispid});
    for (UINT i = 0; i < e->params->cArgs; ++i) {
      const VARIANTARG& v = e->params->rgvarg[i];
      if (v.vt == VT_BSTR) texts.push_back(std::string(v.bstrVal[0] ? "s" : "") + std::to_string(i));
      if (v.vt == (VT_BYREF | VT_I2) && e->dispid == -603) lastChar = uint16_t(*v.piVal);
      if (v.vt == (VT_BYREF | VT_I2) && e->dispid == -602) *v.piVal = 0;  // swallows the key
    }
    return TRUE;
  }
};

TEST(QvCtrlEvents, ReachTheParentWithTypedArguments) {
  CQvCtrlClass record;
  record.Register(u"{BBBBBBBB-0000-1111-2222-333333333333}", u"KitEventTest10", &QvMakeCtrl<Plain>,
                  0x88, 0, 0);
  QvCtrlCreateRequest req{record.clsid, nullptr, 0, 0};
  ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
  Container parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  HWND child = CreateWindowExA(0, "KitEventTest10", "", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd,
                               reinterpret_cast<HMENU>(uintptr_t(77)), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  auto* ctrl = dynamic_cast<Plain*>(CWnd::FromHandlePermanent(child));
  ASSERT_NE(ctrl, nullptr);
  ctrl->GetCtrl()->InvokeHelper(QV_DISPID_DOCLICK, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr, nullptr);
  short key = 65;
  const BYTE types[] = {0x42, VT_I2, VT_BSTR, 0x7F, 0};
  QvEventArg args[] = {QvEventArg::Ref(&key), QvEventArg::Number(1), QvEventArg::Text("漢")};
  ctrl->FireEvent(-602, types, args);
  // Click and DblClick masked: press, release, double press, release.
  ctrl->Core().eventMask = QV_EVENT_CLICK | QV_EVENT_DBLCLICK;
  LPARAM at = MAKELPARAM(2, 2);
  SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(child, WM_LBUTTONUP, 0, at);
  SendMessageA(child, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageA(child, WM_LBUTTONUP, 0, at);
  SendMessageA(child, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageA(child, WM_RBUTTONUP, 0, at);  // a right release fires Click too
  SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));  // outside: no Click
  std::vector<DISPID> clicks;
  for (size_t i = 2; i < parent.seen.size(); ++i) clicks.push_back(parent.seen[i].second);
  EXPECT_EQ(clicks, (std::vector<DISPID>{-600, -601, -600}));
  ctrl->Core().eventMask = QV_EVENT_KEYDOWN | QV_EVENT_KEYPRESS;
  EXPECT_EQ(SendMessageA(child, WM_KEYDOWN, 'A', 0), 0);  // swallowed by the container
  EXPECT_TRUE(SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS);
  // A double-byte character: lead byte sent, trail byte queued; one KeyPress of both, and the
  // trail leaves the queue.
  size_t before = parent.seen.size();
  PostMessageA(child, WM_CHAR, 0xA0, 0);
  SendMessageA(child, WM_CHAR, 0x88, 0);
  ASSERT_EQ(parent.seen.size(), before + 1);
  EXPECT_EQ(parent.seen.back().second, -603);
  EXPECT_EQ(parent.lastChar, 0x88A0);
  MSG left{};
  EXPECT_FALSE(PeekMessageA(&left, child, WM_CHAR, WM_CHAR, PM_NOREMOVE));
  parent.seen.resize(2);
  EXPECT_EQ(parent.seen[0], (std::pair<UINT, DISPID>{77, -600}));
  EXPECT_EQ(parent.seen[1].second, -602);
  EXPECT_EQ(key, 0);
  // Last argument first: the string (third) sits at index 1, after the unknown type's slot.
  EXPECT_EQ(parent.texts, std::vector<std::string>{"s1"});

  QvCtrlEvent event;
  QvBuildCtrlEvent(1, types, args, &event);
  ASSERT_EQ(event.params->cArgs, 4u);
  EXPECT_EQ(event.params->rgvarg[3].vt, VT_BYREF | VT_I2);
  EXPECT_EQ(event.params->rgvarg[2].iVal, 1);
  EXPECT_EQ(event.params->rgvarg[0].vt, VT_EMPTY);
  QvFreeCtrlEvent(&event);
  // More types than arguments: the rest stay empty, nothing is read past the arguments.
  QvBuildCtrlEvent(1, types, std::span<const QvEventArg>(args, 1), &event);
  ASSERT_EQ(event.params->cArgs, 4u);
  EXPECT_EQ(event.params->rgvarg[2].vt, VT_EMPTY);
  EXPECT_EQ(event.params->rgvarg[1].vt, VT_EMPTY);
  QvFreeCtrlEvent(&event);
  DestroyWindow(child);
  parent.DestroyWindow();
  record.Unregister();
}

}  // namespace

namespace {

TEST(QvCtrlWnd, SubclassingAnExistingWindowKeepsItsFontAndAnswersTheQuery) {
  HWND edit = CreateWindowExA(0, "EDIT", "x", WS_POPUP, 0, 0, 30, 12, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  HFONT font = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ Ｐゴシック");
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  auto* ctrl = new Plain;
  ASSERT_TRUE(ctrl->SubclassCtrl(edit));
  EXPECT_EQ(ctrl->Core().fontHandle, font);
  EXPECT_EQ(reinterpret_cast<IQvCtrl*>(SendMessageA(edit, QV_WM_GETIQVCTRL, 0, 0)), ctrl->GetCtrl());
  EXPECT_EQ(QvFindCtrlByHwnd(edit), ctrl->GetCtrl());
  DestroyWindow(edit);
  EXPECT_EQ(QvFindCtrlByHwnd(edit), nullptr);
  delete ctrl;
  DeleteObject(font);
}

}  // namespace
