// The owners of GDI objects, icons and DCs, counted through the GDI's object table.
#include "gdi/owned.h"

#include <gtest/gtest.h>

#include <vector>

#include "pel/owned_cases.h"

using namespace pel::gdi;

namespace {

// Fits each kind of GDI owner to the typed suite OwnedCases. A case names its Owner, opens a fresh
// one, closes a raw handle with the call its kind needs, and reports whether a handle is alive and
// how many objects its table holds. The count comes from a shared base, and a case hides the
// inherited Alive where GetObjectA is not the right probe. The tests at the end check window DCs
// and stock objects directly.
bool ObjectAlive(HGDIOBJ h) { return GetObjectA(h, 0, nullptr) != 0; }

// Every kind lives in the one object table; a case for DCs or icons gives its own Alive.
struct InObjectTable {
  static size_t Live() { return ObjectCount(); }
  static bool Alive(HGDIOBJ h) { return ObjectAlive(h); }
};
struct DCCase : InObjectTable {
  // GetBkColor answers CLR_INVALID for a handle that is no DC. This hides the base's Alive by
  // name, as nothing here is virtual.
  static bool Alive(HDC dc) { return GetBkColor(dc) != CLR_INVALID; }
};

struct BrushCase : InObjectTable {
  using Owner = UniqueBrush;
  static Owner Open() { return Owner(CreateSolidBrush(RGB(1, 2, 3))); }
  static bool Close(HBRUSH h) { return DeleteObject(h) != FALSE; }
};

struct BitmapCase : InObjectTable {
  using Owner = UniqueBitmap;
  static Owner Open() { return Owner(CreateBitmap(4, 3, 1, 32, nullptr)); }
  static bool Close(HBITMAP h) { return DeleteObject(h) != FALSE; }
};

struct IconCase : InObjectTable {
  using Owner = UniqueIcon;
  // CreateIconIndirect copies the bitmap, so the local owner can free its own on return and the
  // icon stays whole.
  static Owner Open() {
    UniqueBitmap color(CreateBitmap(2, 2, 1, 32, nullptr));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color.get();
    return Owner(CreateIconIndirect(&info));
  }
  static bool Close(HICON h) { return DestroyIcon(h) != FALSE; }
  static bool Alive(HICON h) {
    ICONINFO info{};
    if (!GetIconInfo(h, &info)) return false;
    // Without these owners each check would leave bitmaps behind in the table that Live counts.
    UniqueBitmap color(info.hbmColor), mask(info.hbmMask);  // copies made for the caller
    return true;
  }
};

struct MemoryDCCase : DCCase {
  using Owner = MemoryDC;
  static Owner Open() { return Owner(CreateCompatibleDC(nullptr)); }
  static bool Close(HDC h) { return DeleteDC(h) != FALSE; }
};

// Metafiles live in a table of their own.
HMETAFILE RecordedMetafile() {
  HDC dc = CreateMetaFileA(nullptr);
  Rectangle(dc, 0, 0, 5, 5);
  return CloseMetaFile(dc);
}
struct InMetafileTable {
  static size_t Live() { return MetafileCount(); }
};
struct MetafileCase : InMetafileTable {
  using Owner = UniqueMetafile;
  static Owner Open() { return Owner(RecordedMetafile()); }
  static bool Close(HMETAFILE h) { return DeleteMetaFile(h) != FALSE; }
  static bool Alive(HMETAFILE h) { return GetMetaFileBitsEx(h, 0, nullptr) != 0; }
};
struct EnhMetafileCase : InMetafileTable {
  using Owner = UniqueEnhMetafile;
  // The recorded metafile is only a source of bits. It shares the count with the enhanced one, so
  // its owner must free it before Open returns, leaving a net rise of one.
  static Owner Open() {
    UniqueMetafile wmf(RecordedMetafile());
    std::vector<BYTE> bits(GetMetaFileBitsEx(wmf.get(), 0, nullptr));
    GetMetaFileBitsEx(wmf.get(), UINT(bits.size()), bits.data());
    return Owner(SetWinMetaFileBits(UINT(bits.size()), bits.data(), nullptr, nullptr));
  }
  static bool Close(HENHMETAFILE h) { return DeleteEnhMetaFile(h) != FALSE; }
  static bool Alive(HENHMETAFILE h) { return GetEnhMetaFileHeader(h, 0, nullptr) != 0; }
};

HWND Window() {
  // Made once, on first use, so that Open and Close name the same window: ReleaseDC takes the
  // window along with the DC.
  static HWND window = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "OwnedPlain";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "OwnedPlain", "", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr, nullptr, nullptr);
  }();
  return window;
}

struct WindowDCCase : DCCase {
  using Owner = WindowDC;
  static Owner Open() { return Owner(Window()); }
  static bool Close(HDC h) { return ReleaseDC(Window(), h) == 1; }
};

}  // namespace

namespace pel::testing {
using GdiOwners =
    ::testing::Types<BrushCase, BitmapCase, IconCase, MemoryDCCase, WindowDCCase, MetafileCase, EnhMetafileCase>;
INSTANTIATE_TYPED_TEST_SUITE_P(Gdi, OwnedCases, GdiOwners);
}  // namespace pel::testing

namespace {

TEST(OwnedGdi, WindowDCKnowsItsWindowAndTheScreenDCIsOwnedToo) {
  { WindowDC warm(Window()); }  // the first DC brings the stock objects into being
  size_t before = ObjectCount();
  {
    WindowDC dc(Window());
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc.window(), Window());
    WindowDC screen(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(ObjectCount(), before + 2);
    // The move releases the window's DC and takes over the screen's with its null window, so the
    // count falls from before + 2 to before + 1.
    dc = std::move(screen);
    EXPECT_EQ(dc.window(), nullptr);
    EXPECT_EQ(ObjectCount(), before + 1);
  }
  EXPECT_EQ(ObjectCount(), before);
}

TEST(OwnedGdi, StockObjectsMayBeHeld) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  { UniqueBrush brush(static_cast<HBRUSH>(white)); }
  // The brush's owner has already gone out of scope here, and the shared stock brush must outlive
  // it.
  EXPECT_TRUE(ObjectAlive(white));
}

}  // namespace
