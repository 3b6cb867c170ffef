// The icon display in a kit dialog: the recorded picture's layout, size and comment records,
// its playback against what the control paints, and the label's line breaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/metafile.h"
#include "pel/pixels.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qviconpic.h"
#include "qvkit/qvpersist.h"
#include "qvkit/qvregistry.h"
#include "user/user.h"

namespace {

struct IconDisplay : ::testing::Test {
  void SetUp() override {
    QvRegisterBuiltinCtrlClasses();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(7500), RT_DIALOG);
    ASSERT_TRUE(dlg.CreateIndirect(LockResource(LoadResource(nullptr, r)), &owner, nullptr));
    ::ShowWindow(dlg.m_hWnd, SW_SHOW);
    // Named by its CLSID, the class is registered when a request resolves it.
    QvCtrlCreateRequest req{u"{145E2333-03D5-11CF-96D6-0020AFD806F4}", nullptr, WS_CHILD, 0};
    ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
    Make(160, 90);
  }
  void Make(int w, int h) {
    if (hwnd) ::DestroyWindow(hwnd);
    hwnd = CreateWindowExA(0, "PLDispIcon10", "", WS_CHILD | WS_VISIBLE, 240, 4, w, h, dlg.m_hWnd,
                           reinterpret_cast<HMENU>(uintptr_t(1300)), nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    icon = dynamic_cast<PLDispIcon10*>(CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(icon, nullptr);
  }
  void TearDown() override {
    dlg.DestroyWindow();
    owner.DestroyWindow();
  }
  HRESULT Set(DISPID id, int32_t value) {
    QvPropValue v;
    v.value = value;
    return icon->CtrlSetProperty(id, VT_I4, v);
  }
  HRESULT SetText(DISPID id, const char* text) {
    QvPropValue v;
    v.text = text;
    return icon->CtrlSetProperty(id, VT_BSTR, v);
  }
  METAFILEPICT Pict() {
    METAFILEPICT p{};
    if (auto* m = static_cast<METAFILEPICT*>(GlobalLock(icon->Picture()))) {
      p = *m;
      GlobalUnlock(icon->Picture());
    }
    return p;
  }
  std::string Bits() {
    METAFILEPICT p = Pict();
    std::string bits(GetMetaFileBitsEx(p.hMF, 0, nullptr), '\0');
    GetMetaFileBitsEx(p.hMF, static_cast<UINT>(bits.size()), bits.data());
    return bits;
  }
  CWnd owner;
  CQvDialog dlg{7500};
  HWND hwnd = nullptr;
  PLDispIcon10* icon = nullptr;
};

int Dpi(int which) {
  HDC s = GetDC(nullptr);
  int d = GetDeviceCaps(s, which);
  ReleaseDC(nullptr, s);
  return d;
}

TEST_F(IconDisplay, OnTheDisplayWithoutALabelThePictureIsTheIconAndItsMarginsAndPlaysAsPainted) {
  EXPECT_EQ(icon->Picture(), nullptr);  // nothing before the first property set
  ASSERT_EQ(Set(QV_DISPICON_ADDLABEL, 0), S_OK);
  ASSERT_NE(icon->Picture(), nullptr);
  const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  METAFILEPICT p = Pict();
  EXPECT_EQ(p.mm, MM_ANISOTROPIC);
  const int dx = Dpi(LOGPIXELSX), dy = Dpi(LOGPIXELSY);
  EXPECT_EQ(p.yExt, ((cy + 12) * 2540 + dy / 2) / dy);
  EXPECT_EQ(p.xExt, ((cx + 8) * 2540 + dx / 2) / dx);
  if (dy == 96) {
    EXPECT_EQ(p.yExt, ((cy + 12) * 2540 + 48) / 96);
  }
  // The comment records: the icon alone, then file, index and (empty) label.
  const std::string bits = Bits();
  for (const char* c : {"Icononly", "OLE2.DLL", "0"})
    EXPECT_NE(bits.find(std::string(c) + '\0'), std::string::npos) << c;
  // Setting the index it has changes nothing.
  HGLOBAL before = icon->Picture();
  ASSERT_EQ(Set(QV_DISPICON_ICONINDEX, 0), S_OK);
  EXPECT_EQ(icon->Picture(), before);

  // What the control paints in the picture's place is the metafile played there.
  const RECT at = icon->PictureRect();
  ASSERT_EQ(at.right - at.left, cx + 8);
  ASSERT_EQ(at.bottom - at.top, cy + 12);
  pel::testing::RepaintedPixel(hwnd, 0, 0);
  HDC screen = GetDC(hwnd);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, 200, 200);
  HGDIOBJ old = SelectObject(mem, surface);
  RECT all{0, 0, 200, 200};
  FillRect(mem, &all, GetSysColorBrush(COLOR_BTNFACE));
  HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bits.size()), reinterpret_cast<const BYTE*>(bits.data()), mem, &p);
  ASSERT_NE(emf, nullptr);
  IntersectClipRect(mem, at.left, at.top, at.right, at.bottom);
  PlayEnhMetaFile(mem, emf, &at);
  DeleteEnhMetaFile(emf);
  int differ = 0, iconPixels = 0;
  for (int y = at.top; y < at.bottom; ++y)
    for (int x = at.left; x < at.right; ++x) {
      COLORREF want = GetPixel(mem, x, y);
      differ += GetPixel(screen, x, y) != want;
      iconPixels += want != GetSysColor(COLOR_BTNFACE);
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(iconPixels, cx * cy / 4);  // the icon is there
  SelectObject(mem, old);
  DeleteObject(surface);
  DeleteDC(mem);
  ReleaseDC(hwnd, screen);
  // The sunken box: black top-left, white bottom-right.
  RECT rc{};
  GetClientRect(hwnd, &rc);
  EXPECT_EQ(pel::testing::RepaintedPixel(hwnd, 0, rc.bottom / 2), RGB(0, 0, 0));
  EXPECT_EQ(pel::testing::RepaintedPixel(hwnd, rc.right - 1, rc.bottom / 2), RGB(255, 255, 255));
  // Hidden with DisplayIcon 0: the picture stays, nothing is painted.
  ASSERT_EQ(Set(QV_DISPICON_DISPLAYICON, 0), S_OK);
  const RECT hidden = icon->PictureRect();
  EXPECT_TRUE(IsRectEmpty(&hidden));
  EXPECT_NE(icon->Picture(), nullptr);
}

TEST_F(IconDisplay, OnTheDisplayALongLabelTakesTwoLinesAndAMissingFileFallsBack) {
  ASSERT_EQ(SetText(QV_DISPICON_ICONFILENAME, "/nonexistent/none.ico"), S_OK);
  ASSERT_EQ(SetText(QV_DISPICON_ICONLABEL, "WWWWWWWWWW WWWWWWWWWW"), S_OK);
  ASSERT_NE(icon->Picture(), nullptr);
  const std::string bits = Bits();
  EXPECT_NE(bits.find(std::string("OLE2.DLL") + '\0'), std::string::npos);
  EXPECT_NE(bits.find(std::string("WWWWWWWWWW WWWWWWWWWW") + '\0'), std::string::npos);
  const int cy = GetSystemMetrics(SM_CYICON);
  EXPECT_GT(icon->PictureRect().bottom - icon->PictureRect().top, cy + 8 + 2 * 10);
  pel::testing::RepaintedPixel(hwnd, 0, 0);
  RECT at = icon->PictureRect();
  at.top += cy + 8;
  EXPECT_GT(pel::testing::CountWindowPixels(hwnd, at, RGB(0, 0, 0)), 40);  // the label's ink
  const char* dir = std::getenv("PEL_TEST_PNG_DIR");
  pel::gdi::SaveWindowPng(hwnd, std::string(dir ? dir : ".") + "/qviconpic_label.png");
  // Taller than the control: drawn from the top edge.
  Make(160, 30);
  ASSERT_EQ(SetText(QV_DISPICON_ICONLABEL, "Doc"), S_OK);
  EXPECT_EQ(icon->PictureRect().top, 0);
  HGLOBAL copy = icon->CopyPicture();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, icon->Picture());
  QvFreeIconPicture(copy);
}

// Property 9 hands out a copy of the picture that the caller owns: the same record and
// metafile bits, alive after the control has rebuilt its own.
TEST_F(IconDisplay, ThePicturePropertyGivesACopyTheCallerOwns) {
  IQvCtrl* ctrl = icon->GetCtrl();
  QvPropValue none;
  ASSERT_EQ(ctrl->GetProperty(QV_DISPICON_PICTURE, VT_I4, &none), S_OK);
  EXPECT_EQ(none.pointer, nullptr);  // nothing built yet
  ASSERT_EQ(SetText(QV_DISPICON_ICONLABEL, "Doc"), S_OK);
  const METAFILEPICT own = Pict();
  const std::string bits = Bits();
  QvPropValue v;
  ASSERT_EQ(ctrl->GetProperty(QV_DISPICON_PICTURE, VT_I4, &v), S_OK);
  auto copy = static_cast<HGLOBAL>(v.pointer);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, icon->Picture());
  ASSERT_EQ(SetText(QV_DISPICON_ICONLABEL, "Other"), S_OK);  // the control's own is replaced
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(copy));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->mm, own.mm);
  EXPECT_EQ(pict->xExt, own.xExt);
  EXPECT_EQ(pict->yExt, own.yExt);
  std::string copied(GetMetaFileBitsEx(pict->hMF, 0, nullptr), '\0');
  GetMetaFileBitsEx(pict->hMF, static_cast<UINT>(copied.size()), copied.data());
  EXPECT_EQ(copied, bits);
  GlobalUnlock(copy);
  QvFreeIconPicture(copy);
  EXPECT_EQ(ctrl->SetProperty(QV_DISPICON_PICTURE, VT_I4, v), E_NOTIMPL);  // read only
}

TEST_F(IconDisplay, PersistedPropertiesLoadWithoutBuildingAndAShortStreamIsRefused) {
  CQvPropWriter out;
  QvStockProps stock;
  stock.version = 0x00010002;
  ASSERT_EQ(QvWriteStockProps(out, true, stock), S_OK);
  const std::vector<uint8_t> head = out.data();
  out.U8(0);  // AddLabel
  out.U8(5), out.Bytes("x.ico", 5);
  out.U32(2);  // IconIndex
  out.U8(3), out.Bytes("Doc", 3);
  out.U8(1);   // Zoom (not kept)
  out.U32(0);  // DisplayIcon
  out.U8(0);   // Focus (not kept)
  CQvPropReader in(out.data());
  ASSERT_EQ(icon->CtrlDoPropExchange(in), S_OK);
  EXPECT_EQ(icon->Picture(), nullptr);
  QvPropValue v;
  ASSERT_EQ(icon->CtrlGetProperty(QV_DISPICON_ICONFILENAME, VT_BSTR, &v), S_OK);
  EXPECT_STREQ(static_cast<LPCSTR>(v.text), "x.ico");
  ASSERT_EQ(icon->CtrlGetProperty(QV_DISPICON_ICONLABEL, VT_BSTR, &v), S_OK);
  EXPECT_STREQ(static_cast<LPCSTR>(v.text), "Doc");
  ASSERT_EQ(icon->CtrlGetProperty(QV_DISPICON_ICONINDEX, VT_I4, &v), S_OK);
  EXPECT_EQ(v.value, 2);
  ASSERT_EQ(icon->CtrlGetProperty(QV_DISPICON_ADDLABEL, VT_BOOL, &v), S_OK);
  EXPECT_EQ(v.value, 0);
  ASSERT_EQ(icon->CtrlGetProperty(QV_DISPICON_DISPLAYICON, VT_I4, &v), S_OK);
  EXPECT_EQ(v.value, 0);
  // Cut short inside the label: refused, the values stay as loaded before.
  std::vector<uint8_t> cut(out.data().begin(), out.data().begin() + head.size() + 1 + 6 + 4 + 2);
  CQvPropReader shortIn(cut);
  EXPECT_EQ(icon->CtrlDoPropExchange(shortIn), E_FAIL);
  ASSERT_EQ(icon->CtrlGetProperty(QV_DISPICON_ICONLABEL, VT_BSTR, &v), S_OK);
  EXPECT_STREQ(static_cast<LPCSTR>(v.text), "Doc");
}

TEST(IconLabel, LinesBreakAtTheBlankOrAfterTheLastDoubleByteCharacter) {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontA(-12, 6, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "標準ゴシック");
  HGDIOBJ old = SelectObject(screen, font);
  SIZE w{};
  GetTextExtentPoint32A(screen, "WWWWWWWWWWWWWWWW", 16, &w);
  std::string one, two;
  QvSplitIconLabel(screen, "  WWWWWWWWWW WWWWWWWWWW  ", w.cx, &one, &two);
  EXPECT_EQ(one, "WWWWWWWWWW");
  EXPECT_EQ(two, "WWWWWWWWWW");
  QvSplitIconLabel(screen, "short", w.cx, &one, &two);
  EXPECT_EQ(one, "short");
  EXPECT_EQ(two, "");
  // Double-byte text without blanks: cut at the last whole character that fits; past the
  // second line the text is dropped.
  std::string kanji;
  for (int i = 0; i < 40; ++i) kanji += "漢";
  QvSplitIconLabel(screen, kanji, w.cx, &one, &two);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one.size() % 2, 0u);
  SIZE s{};
  GetTextExtentPoint32A(screen, one.data(), static_cast<int>(one.size()), &s);
  EXPECT_LE(s.cx, w.cx);
  GetTextExtentPoint32A(screen, (one + "漢").data(), static_cast<int>(one.size() + 2), &s);
  EXPECT_GT(s.cx, w.cx);
  EXPECT_EQ(two, one);
  // Single-byte text after double-byte text: the cut goes back to after the last double byte.
  QvSplitIconLabel(screen, "漢字" + std::string(30, 'W'), w.cx, &one, &two);
  EXPECT_EQ(one, "漢字");
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
}

}  // namespace
