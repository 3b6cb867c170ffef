// Image loading without the network: format recognition, the built-in BMP decoder on files
// written at test time by ImageMagick and netpbm (decoded back by ImageMagick for reference),
// the decoder libraries bound by name from beside the program, and the image cache.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "pagepane/htmdraw.h"
#include "pagepane/htmimage.h"
#include "pel/canvas.h"
#include "pel/ppmread.h"
#include "pel/shell.h"
#include "win32/globalmem.h"

namespace {

std::string TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/pagepane-images-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

bool Shell(const std::string& command);

// A folder of the test's own, removed with what it holds at scope end.
struct TempDir {
  std::string path = TempFolder();
  ~TempDir() {
    if (!path.empty()) Shell("rm -rf '" + path + "'");
  }
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool Have(const char* program) {
  return !pel::testing::CommandOutput(std::string("command -v ") + program).empty();
}

bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// A 13 x 7 picture (odd width: every row padded) with `colours` distinct colours, 0 for random
// true colour.
void WritePpm(const std::string& path, int colours) {
  const int w = 13, h = 7;
  std::vector<uint8_t> px;
  unsigned seed = 7;
  auto next = [&] { return uint8_t((seed = seed * 1103515245 + 12345) >> 16); };
  std::vector<uint8_t> table;
  for (int i = 0; i < 3 * std::max(colours, 1); ++i) table.push_back(next());
  if (colours == 2) table = {0, 0, 0, 255, 255, 255};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) px.push_back(colours ? table[size_t((x * 3 + y * 5) % colours) * 3 + c] : next());
  std::string head = "P6\n13 7\n255\n";
  px.insert(px.begin(), head.begin(), head.end());
  WriteBytes(path, px);
}

// A packed DIB's pixel (bottom-up; 1, 4, 8, 24 bits).
COLORREF DibPixel(const uint8_t* dib, int x, int y) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, 40);
  const int bpp = h.biBitCount;
  const uint32_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << bpp) : 0;
  const uint8_t* table = dib + 40;
  const size_t stride = ((size_t(h.biWidth) * bpp + 31) / 32) * 4;
  const uint8_t* row = table + 4 * colours + size_t(h.biHeight - 1 - y) * stride;
  if (bpp == 24) return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  unsigned i = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
  return RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
}

struct Decoded {
  int32_t result = 0;
  std::vector<int32_t> results;  // of every call
  int width = 0, height = 0, bpp = 0;
  std::vector<COLORREF> pixels;
};

Decoded DecodeBmp(const std::vector<uint8_t>& file, size_t block) {
  Decoded d;
  CHtmImageData image("x.bmp");
  image.m_format = kHtmImageBmp;
  image.m_decoder = HtmBindImageDecoder(&image, 32);
  if (!image.m_decoder) return d;
  for (size_t at = 0; at < file.size() || at == 0; at += block) {
    const size_t n = std::min(block, file.size() - at);
    HtmDecodeCall call{file.data() + at, uint32_t(n), 7};
    d.result = HtmDecodeBmp(&image, image.m_decoder, &call, at + n >= file.size());
    EXPECT_EQ(call.result, d.result);
    d.results.push_back(d.result);
    if (d.result == -2 || at + n >= file.size()) break;
  }
  if (d.result != 1) return d;
  HtmImageFrame* f = image.GetFrame(0);
  auto* dib = static_cast<const uint8_t*>(GlobalLock(f->dib.get()));
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, 40);
  d.width = h.biWidth;
  d.height = h.biHeight;
  d.bpp = h.biBitCount;
  EXPECT_EQ(image.m_width, d.width);
  EXPECT_EQ(image.m_height, d.height);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) d.pixels.push_back(DibPixel(dib, x, y));
  GlobalUnlock(f->dib.get());
  return d;
}

TEST(Images, FormatsAreRecognisedByTheirBytesFirst) {
  struct Case {
    const char* type;
    std::string data;
    uint16_t format;
  } cases[] = {
      {"image/jpeg", "GIF89a", kHtmImageGif},  // data first: a GIF served as JPEG
      {nullptr, "BM", kHtmImageBmp},
      {nullptr, std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10), kHtmImageJpeg},
      {"text/plain", "#define x_width 1", kHtmImageXbm},
      {"text/plain", std::string("\xff\xd8\xff\xe1\x00\x10" "Exif", 10), kHtmImageUnknown},
      {"IMAGE/GIF; x=1", "", kHtmImageGif},
      {"image/JPEG", "xx", kHtmImageJpeg},
      {"image/x-ms-bmp", "", kHtmImageBmp},
      {"image/x-bitmap", "", kHtmImageBmp},
      {"image/x-xbitmap", "", kHtmImageXbm},
      {"image/png", "\x89PNG", kHtmImageUnknown},
      {nullptr, "B", kHtmImageUnknown},
      {nullptr, "GI", kHtmImageUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HtmSniffImageFormat(c.type, c.data.data(), c.data.size()), c.format) << (c.type ? c.type : "-") << " "
                                                                                    << c.data;
  EXPECT_EQ(HtmSniffImageFormat(nullptr, nullptr, 10), kHtmImageUnknown);
}

// 1, 4, 8 and 24 bits, each with the 40-byte and the 12-byte header, from two writers.
TEST(Images, BmpFilesDecodeToImageMagicksPixels) {
  if (!Have("convert") || !Have("ppmtobmp")) GTEST_SKIP() << "convert or ppmtobmp missing (imagemagick, netpbm)";
  TempDir tmp;
  const std::string& dir = tmp.path;
  ASSERT_FALSE(dir.empty());
  struct Source {
    const char* name;
    int colours, bits;
  } sources[] = {{"c2", 2, 1}, {"c10", 10, 4}, {"c40", 40, 8}, {"true", 0, 24}};
  int seen[2][33] = {};
  for (const Source& s : sources) {
    const std::string ppm = dir + "/" + s.name + ".ppm";
    WritePpm(ppm, s.colours);
    const std::string type = s.colours ? " -type Palette " : " ";
    const std::string bpp = " -bpp " + std::to_string(s.bits) + " ";
    const std::string files[] = {"im3", "im2", "win", "os2"};
    ASSERT_TRUE(Shell("convert " + ppm + type + "bmp3:" + dir + "/" + s.name + "-im3.bmp"));
    ASSERT_TRUE(Shell("convert " + ppm + type + "bmp2:" + dir + "/" + s.name + "-im2.bmp"));
    ASSERT_TRUE(Shell("ppmtobmp -windows" + bpp + ppm + " > " + dir + "/" + s.name + "-win.bmp"));
    ASSERT_TRUE(Shell("ppmtobmp -os2" + bpp + ppm + " > " + dir + "/" + s.name + "-os2.bmp"));
    for (const std::string& f : files) {
      const std::string bmp = dir + "/" + s.name + "-" + f + ".bmp";
      std::vector<uint8_t> file = ReadBytes(bmp);
      ASSERT_GT(file.size(), 26u) << bmp;
      const bool core = file[14] == 12;
      const int bits = core ? file[24] : file[28];
      EXPECT_EQ(bits, s.bits) << bmp;
      seen[core][bits] = 1;
      ASSERT_TRUE(Shell("convert " + bmp + " -depth 8 -type TrueColor ppm:" + bmp + ".ppm"));
      pel::testing::Pixmap ref;
      ASSERT_TRUE(pel::testing::ReadPnm(bmp + ".ppm", &ref)) << bmp;
      for (size_t block : {size_t(1), size_t(97), file.size()}) {
        Decoded d = DecodeBmp(file, block);
        ASSERT_EQ(d.result, 1) << bmp << " in blocks of " << block;
        for (size_t i = 0; i + 1 < d.results.size(); ++i) ASSERT_EQ(d.results[i], 0) << bmp;
        ASSERT_EQ(d.width, ref.width);
        ASSERT_EQ(d.height, ref.height);
        EXPECT_EQ(d.bpp, bits);
        for (int y = 0; y < ref.height; ++y)
          for (int x = 0; x < ref.width; ++x)
            ASSERT_EQ(d.pixels[size_t(y) * ref.width + x], ref.At(x, y)) << bmp << " at " << x << "," << y;
      }
    }
  }
  for (int core = 0; core < 2; ++core)
    for (int bits : {1, 4, 8, 24}) EXPECT_TRUE(seen[core][bits]) << core << " " << bits;

  // A top-down picture (negative height) is stored flipped: the same pixels.
  std::vector<uint8_t> file = ReadBytes(dir + "/true-win.bmp");
  Decoded up = DecodeBmp(file, 50);
  const size_t stride = (13 * 3 + 3) & ~3u, at = 54;
  std::vector<uint8_t> flipped(file.begin(), file.begin() + at);
  for (int r = 6; r >= 0; --r)
    flipped.insert(flipped.end(), file.begin() + std::ptrdiff_t(at + r * stride),
                   file.begin() + std::ptrdiff_t(at + (r + 1) * stride));
  int32_t minus7 = -7;
  std::memcpy(flipped.data() + 22, &minus7, 4);
  Decoded down = DecodeBmp(flipped, 50);
  ASSERT_EQ(down.result, 1);
  EXPECT_EQ(down.pixels, up.pixels);

  // On a palette display, 8 and 24-bit pictures come out on the web cube.
  HtmSetPaletteDisplay(true);
  Decoded cube = DecodeBmp(file, 64);
  HtmSetPaletteDisplay(false);
  ASSERT_EQ(cube.result, 1);
  EXPECT_EQ(cube.bpp, 8);
}

// A 24-bit picture of 2 x 2 with its headers.
std::vector<uint8_t> SmallBmp() {
  std::vector<uint8_t> f(54 + 16, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  put32(2, uint32_t(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  f[26] = 1, f[28] = 24;
  for (size_t i = 54; i < f.size(); ++i) f[i] = uint8_t(i);
  return f;
}

TEST(Images, BmpFilesThatCannotBeShownFail) {
  std::vector<uint8_t> ok = SmallBmp();
  ASSERT_EQ(DecodeBmp(ok, 10).result, 1);
  auto with32 = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> f = ok;
    std::memcpy(&f[at], &v, 4);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"bfSize equal to bfOffBits", with32(2, 54)},
      {"bfSize below bfOffBits", with32(2, 20)},
      {"no bfOffBits", with32(10, 0)},
      {"not BM", [&] { auto f = ok; f[0] = 'M'; return f; }()},
      {"a header of 64 bytes", with32(14, 64)},
      {"run-length compression", with32(30, 1)},
      {"zero width", with32(18, 0)},
      {"pixels inside the headers", with32(10, 40)},
      {"fewer than 14 bytes", std::vector<uint8_t>(ok.begin(), ok.begin() + 10)},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBmp(c.file, 7).result, -2) << c.what;

  // Ends inside its colour table: an 8-bit picture cut 100 bytes into its 1024-byte table.
  std::vector<uint8_t> eight = ok;
  eight[28] = 8;
  std::vector<uint8_t> cut(eight.begin(), eight.begin() + 54);
  cut.resize(154, 0);
  uint32_t size = 2000, off = 54 + 1024;
  std::memcpy(&cut[2], &size, 4);
  std::memcpy(&cut[10], &off, 4);
  EXPECT_EQ(DecodeBmp(cut, 30).result, -2);

  // 65535 x 65535 at 32 bits: refused on the call that completes the header, before the rest.
  std::vector<uint8_t> huge = ok;
  uint32_t side = 65535;
  std::memcpy(&huge[18], &side, 4);
  std::memcpy(&huge[22], &side, 4);
  huge[28] = 32;
  uint32_t big = 0xFFFFFFF0;
  std::memcpy(&huge[2], &big, 4);
  huge.resize(20000, 0);
  Decoded d = DecodeBmp(huge, 54);
  EXPECT_EQ(d.result, -2);
  EXPECT_EQ(d.results.size(), 1u);
  // 32767 x 32767 at 32 bits: within the sides, past the picture limit; refused the same way.
  side = 32767;
  std::memcpy(&huge[18], &side, 4);
  std::memcpy(&huge[22], &side, 4);
  d = DecodeBmp(huge, 54);
  EXPECT_EQ(d.results.size(), 1u);
  EXPECT_EQ(d.result, -2);
}

// A run-length BMP of w x h with a table of black, red, green and the packed data.
std::vector<uint8_t> RunLengthBmp(int w, int h, int bits, const std::vector<uint8_t>& packed) {
  const uint32_t colours = bits == 8 ? 256 : 16, off = 54 + 4 * colours;
  std::vector<uint8_t> f(off, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  put32(2, off + uint32_t(packed.size()));
  put32(10, off);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  f[26] = 1, f[28] = uint8_t(bits);
  put32(30, bits == 8 ? 1 : 2);
  f[54 + 4 + 2] = 255;  // entry 1 red
  f[54 + 8 + 1] = 255;  // entry 2 green
  f.insert(f.end(), packed.begin(), packed.end());
  return f;
}

TEST(Images, RunLengthPicturesAreExpanded) {
  const COLORREF k = RGB(0, 0, 0), r = RGB(255, 0, 0), g = RGB(0, 255, 0);
  // Bottom row: a run of three reds; middle: absolute red green red; top: a delta to x 1, two
  // greens, then the end.
  std::vector<uint8_t> rle8 = {3, 1, 0, 0, 0, 3, 1, 2, 1, 0, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1};
  Decoded d = DecodeBmp(RunLengthBmp(4, 3, 8, rle8), 5);
  ASSERT_EQ(d.result, 1);
  std::vector<COLORREF> want = {k, g, g, k, r, g, r, k, r, r, r, k};
  EXPECT_EQ(d.pixels, want);
  // Four bits: a run alternates the two nibbles; absolute mode takes nibbles in order; a run
  // past the width is cut there.
  std::vector<uint8_t> rle4 = {7, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 1};
  d = DecodeBmp(RunLengthBmp(5, 2, 4, rle4), 3);
  ASSERT_EQ(d.result, 1);
  want = {g, r, g, k, k, r, g, r, g, r};
  EXPECT_EQ(d.pixels, want);
  // Run-length data that ends early leaves the rest black; a top-down one is refused.
  d = DecodeBmp(RunLengthBmp(4, 3, 8, {3, 1}), 100);
  ASSERT_EQ(d.result, 1);
  EXPECT_EQ(d.pixels[8], r);
  EXPECT_EQ(d.pixels[0], k);
  std::vector<uint8_t> down = RunLengthBmp(4, 3, 8, rle8);
  int32_t minus3 = -3;
  std::memcpy(&down[22], &minus3, 4);
  EXPECT_EQ(DecodeBmp(down, 100).result, -2);
}

// xbmdecode and jpegkit bound by name from beside the program, fed as the control feeds them.
TEST(Images, DecoderLibrariesAreBoundByName) {
  const std::string xbm = "/usr/include/X11/bitmaps/xlogo32";
  std::vector<uint8_t> file = ReadBytes(xbm);
  if (file.empty()) GTEST_SKIP() << xbm << " missing (xbitmaps)";
  {
    CHtmImageData image("http://h/xlogo32.xbm");
    image.m_format = HtmSniffImageFormat("text/plain", file.data(), file.size());
    ASSERT_EQ(image.m_format, kHtmImageXbm);
    image.m_decoder = HtmBindImageDecoder(&image, 32);
    ASSERT_NE(image.m_decoder, nullptr);
    EXPECT_EQ(image.m_decoder->mode, 0);  // 15 and above: 0
    EXPECT_EQ(image.m_decoder->format, kHtmImageXbm);
    EXPECT_NE(image.m_decoder->context, nullptr);
    for (size_t at = 0; at < file.size(); at += 100)
      ASSERT_TRUE(image.FeedDecoder(file.data() + at, std::min<size_t>(100, file.size() - at), false));
    ASSERT_TRUE(image.FeedDecoder(nullptr, 0, true));
    int32_t w, h;
    ASSERT_TRUE(image.GetSize(&w, &h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_TRUE(image.IsReady());
    // Drawn plain, the 125-colour DIB shows its black and white pixels as the bits say.
    pel::testing::Canvas canvas(40, 40);
    HGLOBAL dibHandle = image.GetFrame(0)->dib.get();
    auto* dib = static_cast<const uint8_t*>(GlobalLock(dibHandle));
    RECT at{4, 4, 36, 36};
    HBITMAP drawn = HtmDrawImagePlain(canvas.dc, &at, reinterpret_cast<const BITMAPINFO*>(dib), dib + 40 + 125 * 4);
    ASSERT_NE(drawn, nullptr);
    DeleteObject(drawn);
    int differ = 0, black = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const COLORREF c = GetPixel(canvas.dc, 4 + x, 4 + y);
        differ += c != DibPixel(dib, x, y);
        black += c == RGB(0, 0, 0);
      }
    GlobalUnlock(dibHandle);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(black, 100);
    if (const char* dir = std::getenv("PAGEPANE_DRAW_DUMP")) {
      FILE* f = std::fopen((std::string(dir) + "/xlogo32.ppm").c_str(), "wb");
      std::fprintf(f, "P6\n40 40\n255\n");
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
          const COLORREF c = GetPixel(canvas.dc, x, y);
          const uint8_t rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
          std::fwrite(rgb, 1, 3, f);
        }
      std::fclose(f);
    }
    image.DestroyDecoder();
    EXPECT_EQ(image.m_decoder, nullptr);
  }
  // Binding lowers the calling thread's priority for JPEG and GIF, as on the access manager's
  // threads; here that is the test's main thread.
  if (Have("convert")) {
    TempDir tmp;
    const std::string& dir = tmp.path;
    WritePpm(dir + "/p.ppm", 0);
    ASSERT_TRUE(Shell("convert " + dir + "/p.ppm " + dir + "/p.jpg"));
    // gifkit offers all five entries the control resolves: a two-frame animation with a
    // transparent colour binds and decodes to its frames and delays.
    ASSERT_TRUE(Shell("convert -delay 30 -size 13x7 xc:red -size 13x7 xc:none -dispose none -delay 50 " + dir +
                      "/p.ppm -transparent '#000000' " + dir + "/a.gif"));
    // Both recognised by their bytes (the GIF served under a JPEG type), bound, fed in two parts.
    for (const char* name : {"p.jpg", "a.gif"}) {
      std::vector<uint8_t> bytes = ReadBytes(dir + "/" + name);
      CHtmImageData image((std::string("http://h/") + name).c_str());
      image.m_format = HtmSniffImageFormat("image/jpeg", bytes.data(), bytes.size());
      const bool isGif = name[2] == 'g';
      ASSERT_EQ(image.m_format, isGif ? kHtmImageGif : kHtmImageJpeg) << name;
      image.m_decoder = HtmBindImageDecoder(&image, 8);
      ASSERT_NE(image.m_decoder, nullptr) << name;
      EXPECT_EQ(image.m_decoder->mode, 8);
      EXPECT_EQ(image.m_decoder->format, image.m_format);
      EXPECT_NE(image.m_decoder->context, nullptr);
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
      const size_t half = bytes.size() / 2;
      ASSERT_TRUE(image.FeedDecoder(bytes.data(), half, false)) << name;
      ASSERT_TRUE(image.FeedDecoder(bytes.data() + half, bytes.size() - half, true)) << name;
      EXPECT_TRUE(image.IsReady()) << name;
      if (isGif) {
        EXPECT_GE(image.m_frames.size(), 2u);
        EXPECT_EQ(image.m_frames[0].delay, 30);
      } else {
        int32_t w, h;
        ASSERT_TRUE(image.GetSize(&w, &h));
        EXPECT_EQ(w, 13);
        EXPECT_EQ(h, 7);
      }
      image.DestroyDecoder();
      EXPECT_EQ(image.m_decoder, nullptr);
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  }
  CHtmImageData unknown("http://h/a.png");
  EXPECT_EQ(HtmBindImageDecoder(&unknown, 8), nullptr);
}

// An animation longer than the image holds keeps its first frames and still decodes; a file
// that stops inside its frames fails, whatever it delivered before.
TEST(Images, GifFramesBeyondTheLimitAreDropped) {
  if (!Have("convert")) GTEST_SKIP() << "convert is missing (imagemagick)";
  TempDir tmp;
  std::string command = "convert -delay 7 -size 6x4";
  for (int i = 0; i < 23; ++i) command += i % 2 ? " xc:red" : " xc:blue";
  ASSERT_TRUE(Shell(command + " " + tmp.path + "/long.gif"));
  const std::vector<uint8_t> bytes = ReadBytes(tmp.path + "/long.gif");
  for (const bool whole : {true, false}) {
    CHtmImageData image("http://h/long.gif");
    image.m_format = kHtmImageGif;
    image.m_decoder = HtmBindImageDecoder(&image, 24);
    ASSERT_NE(image.m_decoder, nullptr);
    const size_t end = whole ? bytes.size() : bytes.size() - 1;
    bool ok = true;
    for (size_t at = 0; ok && at < end; at += 64)
      ok = image.FeedDecoder(bytes.data() + at, std::min<size_t>(64, end - at), at + 64 >= end);
    EXPECT_EQ(ok, whole);
    EXPECT_EQ(image.m_frames.size(), 20u);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(image.GetSize(&w, &h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    image.DestroyDecoder();
  }
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

// Every frame of a GIF is composed at the screen size the file declares: one past the drawing's
// limit fails at its first frame, before the rest are composed (a 114-byte file declares
// 2,612 x 13,332 and three frames), and one at the limit decodes.
TEST(Images, GifScreensPastTheDrawingLimitFailAtTheFirstFrame) {
  for (const auto& [w, h, decodes] : {std::tuple{2612, 13332, false}, {4097, 1024, false}, {2048, 2048, true}}) {
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                                0xF1, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (int i = 0; i < 3; ++i) {
      const std::vector<uint8_t> frame = {0x21, 0xF9, 4, 0x09, 10, 0, 0, 0,  // transparent 0, to background
                                          0x2C, uint8_t(i * 7), 0, 0, 0, 1, 0, 1, 0, 0,
                                          2, 2, 0x4C, 0x01, 0};  // one pixel of colour 1
      gif.insert(gif.end(), frame.begin(), frame.end());
    }
    gif.push_back(';');
    CHtmImageData image("http://h/screen.gif");
    image.m_format = kHtmImageGif;
    image.m_decoder = HtmBindImageDecoder(&image, 24);
    ASSERT_NE(image.m_decoder, nullptr);
    EXPECT_EQ(image.FeedDecoder(gif.data(), gif.size(), true), decodes) << w << " x " << h;
    EXPECT_EQ(image.m_frames.size(), decodes ? 3u : 0u) << w << " x " << h;
    image.DestroyDecoder();
  }
}

TEST(Images, TheCacheSharesUsableImagesByUrl) {
  CHtmImageCache cache;
  CHtmImageReference a, b, c, d;
  a.key = 1, b.key = 2, c.key = 3, d.key = 4;
  bool created = false;
  CHtmImageData* one = cache.GetImage(&a, "http://h/i.gif", false, false, &created);
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(cache.GetImage(&b, "http://h/i.gif", false, false, &created), one);
  EXPECT_FALSE(created);
  EXPECT_EQ(one->UserCount(), 2u);
  EXPECT_EQ(b.image, one);
  // Byte for byte: another case is another image; no reuse and reload make new records.
  EXPECT_NE(cache.GetImage(&c, "http://h/I.gif", false, false, &created), one);
  EXPECT_NE(cache.GetImage(&d, "http://h/i.gif", true, false, &created), one);
  EXPECT_TRUE(created);
  CHtmImageData* reloaded = cache.GetImage(&d, "http://h/i.gif", false, true, &created);
  EXPECT_TRUE(created);
  EXPECT_EQ(cache.Count(), 4u);
  // The newest usable one is found; a failed one never.
  EXPECT_EQ(cache.GetImage(&d, "http://h/i.gif", false, false, &created), reloaded);
  reloaded->m_state = kHtmImageFailed;
  CHtmImageData* fresh = cache.GetImage(&d, "http://h/i.gif", false, false, &created);
  EXPECT_NE(fresh, reloaded);
  EXPECT_FALSE(reloaded->IsUsable());
  // A reload navigation marks everything stale.
  cache.MarkStale();
  EXPECT_FALSE(one->IsUsable());
  EXPECT_NE(cache.GetImage(&a, "http://h/i.gif", false, false, &created), one);
  EXPECT_TRUE(created);

  // Trimming releases the oldest images without users, down to the limit.
  CHtmImageCache small;
  small.SetLimits(1 << 30, 2);
  CHtmImageReference r[4];
  CHtmImageData* images[4];
  for (int i = 0; i < 4; ++i) {
    r[i].key = uint32_t(i + 1);
    images[i] = small.GetImage(&r[i], ("http://h/" + std::to_string(i)).c_str(), false, false, &created);
  }
  const void* firstImage = images[0];
  small.Trim(nullptr);
  EXPECT_EQ(small.Count(), 4u);  // the oldest has a user: nothing goes
  images[0]->RemoveUser(&r[0]);
  images[1]->RemoveUser(&r[1]);
  small.Trim(images[1]);
  EXPECT_EQ(small.Count(), 3u);  // the second oldest is the one to keep
  small.Trim(nullptr);
  EXPECT_EQ(small.Count(), 2u);
  // Memory counts once and comes off when trimmed.
  CHtmImageData* counted = small.GetImage(&r[0], "http://h/m", false, false, &created);
  counted->GetFrame(0)->dib.reset(GlobalAlloc(GMEM_MOVEABLE, 1000));
  small.CountMemory(counted);
  small.CountMemory(counted);
  EXPECT_EQ(small.MemoryUsed(), 1000u);
  counted->RemoveUser(&r[0]);
  small.SetLimits(10, 0);
  images[2]->RemoveUser(&r[2]);
  images[3]->RemoveUser(&r[3]);
  small.Trim(nullptr);
  EXPECT_EQ(small.Count(), 0u);
  EXPECT_EQ(small.MemoryUsed(), 0u);
  // A window hears of an image only once it has data or a picture.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ImageReadyProbe";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "ImageReadyProbe", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  MSG msg;
  CHtmImageData pending("http://h/p");
  pending.PostIfReady(window);
  EXPECT_FALSE(PeekMessageA(&msg, window, kHtmImageReadyMessage, kHtmImageReadyMessage, PM_REMOVE));
  pending.m_flags |= 0x4;
  pending.PostIfReady(window);
  EXPECT_TRUE(PeekMessageA(&msg, window, kHtmImageReadyMessage, kHtmImageReadyMessage, PM_REMOVE));
  pending.m_flags = 0;
  pending.GetFrame(0)->dib.reset(GlobalAlloc(GMEM_MOVEABLE, 40));
  pending.PostIfReady(window);
  ASSERT_TRUE(PeekMessageA(&msg, window, kHtmImageReadyMessage, kHtmImageReadyMessage, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, 0);
  DestroyWindow(window);
  // Released images leave the registry of live records; cached ones are in it.
  EXPECT_TRUE(HtmIsLiveImage(one));
  EXPECT_FALSE(HtmIsLiveImage(&small));
  EXPECT_FALSE(HtmIsLiveImage(firstImage));
  EXPECT_FALSE(HtmIsLiveImage(nullptr));
}

}  // namespace
