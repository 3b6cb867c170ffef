// Metafiles written by inkscape, played and compared with the pictures inkscape and libwmf's
// wmf2gd draw of them; malformed files; the recorder played back.
#include "gdi/metafile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pel/pngread.h"
#include "win32/file.h"
#include "win32/library.h"

namespace {

std::string Data(const char* name) { return std::string(PEL_TEST_DATA_DIR) + "/" + name; }

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

size_t HeaderSize(const std::vector<BYTE>& emf) {
  uint32_t n = 0;
  std::memcpy(&n, emf.data() + 4, 4);
  return n;
}

// A white 32-bit surface the metafile is played on, read back pixel by pixel.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  int w, h;
  Surface(int width, int height) : w(width), h(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  }
  ~Surface() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  COLORREF At(int x, int y) const {
    uint32_t v = bits[size_t(y) * w + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

// The share of pixels whose colour is more than 64 in a channel from every reference pixel
// within one pixel of it (the references are anti-aliased, the software GDI is not, and the
// renderers round figure edges differently).
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 64 && std::abs(GetGValue(a) - GetGValue(b)) <= 64 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 64;
}
double Mismatch(const Surface& s, const pel::testing::Picture& ref) {
  int bad = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          int rx = x + dx, ry = y + dy;
          if (rx >= 0 && ry >= 0 && rx < ref.width && ry < ref.height && Near(s.At(x, y), ref.At(rx, ry))) near = true;
        }
      if (!near) ++bad;
    }
  return double(bad) / (ref.width * ref.height);
}

// The stated tolerances: at most 2% of the pixels match nothing near them against inkscape,
// 3% against wmf2gd (which draws thin pens wider and rounds the 89 x 59.3 picture its own way).
constexpr double kEmfTolerance = 0.02, kWmfTolerance = 0.03;

void ExpectLike(HENHMETAFILE emf, const char* reference, bool ownFrame) {
  pel::testing::Picture ref;
  ASSERT_TRUE(pel::testing::ReadPng(Data(reference), &ref));
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  const int fw = ownFrame ? int(std::lround((h.rclFrame.right - h.rclFrame.left + 1) * 96 / 2540.0)) : ref.width,
            fh = ownFrame ? int(std::lround((h.rclFrame.bottom - h.rclFrame.top + 1) * 96 / 2540.0)) : ref.height;
  Surface s(std::max(fw, ref.width), std::max(fh, ref.height));
  RECT r{0, 0, fw - 1, fh - 1};
  ASSERT_TRUE(PlayEnhMetaFile(s.dc, emf, &r));
  auto stats = pel::gdi::LastMetafilePlayback();
  EXPECT_FALSE(stats.truncated);
  EXPECT_GT(stats.played, 10u);
  EXPECT_LT(Mismatch(s, ref), ownFrame ? kEmfTolerance : kWmfTolerance) << reference;
}

TEST(Metafile, InkscapeEmfDrawsLikeInkscape) {
  HENHMETAFILE emf = GetEnhMetaFileA(Data("metafile-shapes.emf").c_str());
  ASSERT_NE(emf, nullptr);
  ENHMETAHEADER h{};
  ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), sizeof h);
  EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
  ExpectLike(emf, "metafile-shapes.emf.png", true);
  EXPECT_EQ(pel::gdi::LastMetafilePlayback().skipped, 0u);
  // Not a Windows metafile, and the WMF not an enhanced one.
  EXPECT_EQ(GetMetaFileA(Data("metafile-shapes.emf").c_str()), nullptr);
  EXPECT_EQ(GetEnhMetaFileA(Data("metafile-shapes.wmf").c_str()), nullptr);
  EXPECT_TRUE(DeleteEnhMetaFile(emf));
  EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

TEST(Metafile, PlaceableWmfDrawsLikeWmf2gd) {
  std::vector<BYTE> file = ReadBytes(Data("metafile-shapes.wmf"));
  ASSERT_GT(file.size(), 40u);
  uint32_t key;
  std::memcpy(&key, file.data(), 4);
  ASSERT_EQ(key, PLACEABLE_METAFILE_KEY);
  // The system's reader refuses the placeable header; the bits after it are a plain metafile.
  EXPECT_EQ(GetMetaFileA(Data("metafile-shapes.wmf").c_str()), nullptr);
  HENHMETAFILE emf = SetWinMetaFileBits(UINT(file.size() - 22), file.data() + 22, nullptr, nullptr);
  ASSERT_NE(emf, nullptr);
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  EXPECT_GT(h.rclBounds.right, 0);
  ExpectLike(emf, "metafile-shapes.wmf.png", false);
  DeleteEnhMetaFile(emf);

  // The plain file (header cut off) read from disk.
  char dir[] = "/tmp/pel-metafile-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string plain = std::string(dir) + "/plain.wmf";
  {
    std::ofstream out(plain, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data() + 22), std::streamsize(file.size() - 22));
  }
  HMETAFILE wmf = GetMetaFileA(plain.c_str());
  ASSERT_NE(wmf, nullptr);
  UINT n = GetMetaFileBitsEx(wmf, 0, nullptr);
  ASSERT_EQ(n, file.size() - 22);
  std::vector<BYTE> bits(n);
  EXPECT_EQ(GetMetaFileBitsEx(wmf, n, bits.data()), n);
  EXPECT_EQ(GetMetaFileBitsEx(wmf, n - 1, bits.data()), 0u);
  METAFILEPICT pict{MM_ANISOTROPIC, 0, 0, wmf};
  emf = SetWinMetaFileBits(n, bits.data(), nullptr, &pict);
  ASSERT_NE(emf, nullptr);
  ExpectLike(emf, "metafile-shapes.wmf.png", false);
  DeleteEnhMetaFile(emf);
  DeleteMetaFile(wmf);
  std::remove(plain.c_str());
  rmdir(dir);
}

// LibreOffice's files of the same drawing: polygons, Bezier paths, save and restore, clipping.
TEST(Metafile, LibreOfficeMetafilesDrawLikeTheirReferences) {
  HENHMETAFILE emf = GetEnhMetaFileA(Data("lo-shapes.emf").c_str());
  ASSERT_NE(emf, nullptr);
  ExpectLike(emf, "lo-shapes.emf.png", true);
  DeleteEnhMetaFile(emf);
  std::vector<BYTE> file = ReadBytes(Data("lo-shapes.wmf"));
  ASSERT_GT(file.size(), 22u);
  HENHMETAFILE wmf = SetWinMetaFileBits(UINT(file.size() - 22), file.data() + 22, nullptr, nullptr);
  ASSERT_NE(wmf, nullptr);
  // wmf2gd places this file's drawing about 4 pixels further left than inkscape and this
  // player do; inkscape's picture of the same file is the reference here.
  ExpectLike(wmf, "lo-shapes.wmf.ink.png", false);
  DeleteEnhMetaFile(wmf);
}

// Every cut of the files and a few damaged sizes: a clean refusal or a stopped playback.
TEST(Metafile, TruncatedAndOversizedFilesFailCleanly) {
  Surface s(40, 30);
  RECT r{0, 0, 39, 29};
  std::vector<BYTE> emf = ReadBytes(Data("metafile-shapes.emf"));
  for (size_t cut = 0; cut < emf.size(); cut += 4)
    EXPECT_EQ(SetEnhMetaFileBits(UINT(cut), emf.data()), nullptr) << cut;  // no end record
  // A record claiming more than the file holds.
  std::vector<BYTE> big = emf;
  uint32_t huge = 0x7FFFFFF0;
  std::memcpy(big.data() + HeaderSize(emf) + 4, &huge, 4);
  EXPECT_EQ(SetEnhMetaFileBits(UINT(big.size()), big.data()), nullptr);

  std::vector<BYTE> wmf = ReadBytes(Data("metafile-shapes.wmf"));
  wmf.erase(wmf.begin(), wmf.begin() + 22);
  for (size_t cut = 0; cut < wmf.size(); cut += 2) {
    EXPECT_EQ(SetWinMetaFileBits(UINT(cut), wmf.data(), nullptr, nullptr), nullptr) << cut;
    EXPECT_EQ(SetMetaFileBitsEx(UINT(cut), wmf.data()), nullptr) << cut;
  }
  // A polygon whose point count runs past its record.
  std::vector<BYTE> bad = wmf;
  for (size_t off = 18; off + 6 <= bad.size();) {
    uint32_t words;
    std::memcpy(&words, bad.data() + off, 4);
    uint16_t fn = uint16_t(bad[off + 4] | (bad[off + 5] << 8));
    if (fn == 0x324) {
      bad[off + 6] = 0xFF, bad[off + 7] = 0x7F;
      break;
    }
    off += words * 2;
  }
  HENHMETAFILE e = SetWinMetaFileBits(UINT(bad.size()), bad.data(), nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(PlayEnhMetaFile(s.dc, e, &r));
  DeleteEnhMetaFile(e);
}

TEST(Metafile, UnknownRecordsAreSkippedAndCounted) {
  std::vector<BYTE> emf = ReadBytes(Data("metafile-shapes.emf"));
  // An unknown record (type 200) put after the header.
  std::vector<BYTE> extra = {200, 0, 0, 0, 12, 0, 0, 0, 1, 2, 3, 4};
  emf.insert(emf.begin() + HeaderSize(emf), extra.begin(), extra.end());
  HENHMETAFILE m = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
  ASSERT_NE(m, nullptr);
  Surface s(120, 80);
  RECT r{0, 0, 119, 79};
  EXPECT_TRUE(PlayEnhMetaFile(s.dc, m, &r));
  EXPECT_EQ(pel::gdi::LastMetafilePlayback().skipped, 1u);
  EXPECT_FALSE(pel::gdi::LastMetafilePlayback().truncated);
  DeleteEnhMetaFile(m);
}

std::vector<BYTE> Bits(HMETAFILE wmf) {
  UINT n = GetMetaFileBitsEx(wmf, 0, nullptr);
  std::vector<BYTE> bits(n);
  EXPECT_EQ(GetMetaFileBitsEx(wmf, n, bits.data()), n);
  return bits;
}

// Recorded bits played over the whole surface, every record known.
void Replay(const std::vector<BYTE>& bits, Surface* s, HENHMETAFILE* emf) {
  *emf = SetWinMetaFileBits(UINT(bits.size()), bits.data(), nullptr, nullptr);
  ASSERT_NE(*emf, nullptr);
  RECT r{0, 0, s->w - 1, s->h - 1};
  ASSERT_TRUE(PlayEnhMetaFile(s->dc, *emf, &r));
  EXPECT_EQ(pel::gdi::LastMetafilePlayback().skipped, 0u);
}

// A recorded picture: a comment, a rectangle and a stretched DIB, played back at twice its size.
TEST(Metafile, RecordedMetafilePlaysBack) {
  HDC mdc = CreateMetaFileA(nullptr);
  ASSERT_NE(mdc, nullptr);
  EXPECT_TRUE(SetWindowOrgEx(mdc, 0, 0, nullptr));
  EXPECT_TRUE(SetWindowExtEx(mdc, 20, 10, nullptr));
  const char comment[] = "Icononly";
  EXPECT_EQ(Escape(mdc, MFCOMMENT, sizeof comment, comment, nullptr), 1);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(mdc, red);
  SelectObject(mdc, GetStockObject(NULL_PEN));
  Rectangle(mdc, 0, 0, 10, 10);
  uint32_t blue[4] = {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(StretchDIBits(mdc, 10, 0, 10, 10, 0, 0, 2, 2, blue, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  HMETAFILE wmf = CloseMetaFile(mdc);
  ASSERT_NE(wmf, nullptr);
  DeleteObject(red);
  EXPECT_EQ(Escape(mdc, MFCOMMENT, sizeof comment, comment, nullptr), 0);  // closed

  std::vector<BYTE> bits = Bits(wmf);
  // The comment is stored with its terminator.
  std::string all(bits.begin(), bits.end());
  EXPECT_NE(all.find(std::string(comment, sizeof comment)), std::string::npos);
  HENHMETAFILE emf = nullptr;
  Surface s(40, 20);
  Replay(bits, &s, &emf);
  EXPECT_EQ(s.At(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(s.At(30, 10), RGB(0, 0, 255));
  DeleteEnhMetaFile(emf);
  DeleteMetaFile(wmf);
}

// Every call the recorder takes, played back one to one: the icon through its mask, lines,
// figures with pens and brushes, and text in the selected font.
TEST(Metafile, RecorderKeepsIconsLinesFiguresAndText) {
  HINSTANCE self = reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr));
  HICON icon = LoadIconA(self, MAKEINTRESOURCEA(103));
  ASSERT_TRUE(icon);
  HDC mdc = CreateMetaFileA(nullptr);
  ASSERT_NE(mdc, nullptr);
  SetWindowOrgEx(mdc, 0, 0, nullptr);
  SetWindowExtEx(mdc, 60, 30, nullptr);
  EXPECT_TRUE(DrawIcon(mdc, 1, 0, icon));
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  SelectObject(mdc, blue);
  MoveToEx(mdc, 0, 20, nullptr);
  LineTo(mdc, 20, 20);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  SelectObject(mdc, green);
  SelectObject(mdc, GetStockObject(NULL_PEN));
  POINT tri[3] = {{30, 0}, {40, 0}, {30, 10}};
  Polygon(mdc, tri, 3);
  Ellipse(mdc, 44, 0, 58, 14);
  HFONT font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "");
  SelectObject(mdc, font);
  SetBkMode(mdc, TRANSPARENT);
  SetTextColor(mdc, RGB(0, 0, 0));
  TextOutA(mdc, 30, 14, "WW", 2);
  HMETAFILE wmf = CloseMetaFile(mdc);
  ASSERT_NE(wmf, nullptr);
  DeleteObject(blue);
  DeleteObject(green);
  DeleteObject(font);
  HENHMETAFILE emf = nullptr;
  Surface s(60, 30);
  Replay(Bits(wmf), &s, &emf);
  EXPECT_EQ(s.At(1, 0), RGB(0, 255, 0));      // the icon
  EXPECT_EQ(s.At(3, 0), RGB(255, 255, 255));  // its masked-out pixel
  EXPECT_EQ(s.At(10, 20), RGB(0, 0, 255));    // the line
  EXPECT_EQ(s.At(32, 2), RGB(0, 160, 0));     // the triangle
  EXPECT_EQ(s.At(51, 7), RGB(0, 160, 0));     // the ellipse
  int ink = 0;
  for (int y = 14; y < 30; ++y)
    for (int x = 30; x < 60; ++x) ink += s.At(x, y) == RGB(0, 0, 0);
  EXPECT_GT(ink, 10);  // the text
  DeleteEnhMetaFile(emf);
  DeleteMetaFile(wmf);
}

}  // namespace
