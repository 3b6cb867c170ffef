// xbmdecode loaded by name as the HTML control loads it, checked pixel for pixel against
// netpbm's xbmtopbm over the X bitmaps of the xbitmaps package, and fed in blocks.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pel/shell.h"
#include "win32/globalmem.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "gfcdecoder/gfcblock.h"

namespace {

const char* const kBitmaps = "/usr/include/X11/bitmaps";

struct Library {
  HMODULE module = LoadLibraryA("xbmdecode.DLL");
  GFCConstructBlockProc construct = nullptr;
  GFCConvertBlockProc convert = nullptr;
  GFCDestructBlockProc destruct = nullptr;
  Library() {
    if (!module) return;
    construct = reinterpret_cast<GFCConstructBlockProc>(GetProcAddress(module, "GFCConstructXbm"));
    convert = reinterpret_cast<GFCConvertBlockProc>(GetProcAddress(module, "GFCConvertXbm"));
    destruct = reinterpret_cast<GFCDestructBlockProc>(GetProcAddress(module, "GFCDestructXbm"));
  }
  ~Library() {
    if (module) FreeLibrary(module);
  }
  bool Ok() const { return construct && convert && destruct; }
};

// A decoded picture: 1 for black, 0 for white, top row first; empty when nothing was delivered.
struct Picture {
  int status = 0, width = 0, height = 0;
  std::vector<uint8_t> black;
  bool operator==(const Picture& o) const { return width == o.width && height == o.height && black == o.black; }
};

// Reads the delivered DIB (and frees it), checking its header and table on the way.
Picture Take(GFCConvertBlock* block) {
  Picture p;
  p.status = block->status;
  if (block->status != 1) return p;
  EXPECT_EQ(block->x, 0);
  EXPECT_EQ(block->y, 0);
  EXPECT_EQ(block->flag, 1);
  p.width = block->width;
  p.height = block->height;
  auto* dib = static_cast<const uint8_t*>(GlobalLock(block->bitmap));
  int32_t w, h, used, sizeImage;
  std::memcpy(&w, dib + 4, 4);
  std::memcpy(&h, dib + 8, 4);
  std::memcpy(&sizeImage, dib + 20, 4);
  std::memcpy(&used, dib + 32, 4);
  EXPECT_EQ(w, p.width);
  EXPECT_EQ(h, p.height);
  EXPECT_EQ(dib[14], 8);
  EXPECT_EQ(used, 125);
  const int stride = ((8 * w + 31) / 32) * 4;
  EXPECT_EQ(sizeImage, stride * h);
  const uint8_t* pixels = dib + 40 + 4 * 125;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t v = pixels[size_t(h - 1 - y) * stride + x];
      EXPECT_TRUE(v == 0 || v == 124) << int(v);
      p.black.push_back(v == 0);
    }
  GlobalUnlock(block->bitmap);
  GlobalFree(block->bitmap);
  block->bitmap = nullptr;
  return p;
}

// One context fed the blocks in order; the picture after each call.
std::vector<Picture> Feed(const Library& lib, const std::string& text, size_t blockSize) {
  std::vector<Picture> out;
  void* ctx = lib.construct(8);
  if (!ctx) return out;
  GFCConvertBlock block{};
  for (size_t at = 0; at < text.size(); at += blockSize) {
    size_t n = std::min(blockSize, text.size() - at);
    block.length = int32_t(n);
    block.data = text.data() + at;
    lib.convert(ctx, &block, 0);
    out.push_back(Take(&block));
  }
  lib.destruct(ctx);
  return out;
}

Picture Decode(const Library& lib, const std::string& text) {
  auto all = Feed(lib, text, 32767);
  return all.empty() ? Picture{} : all.back();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// xbmtopbm's picture of a file, from its raw PBM.
bool Reference(const std::string& path, Picture* p) {
  std::string pbm = pel::testing::CommandOutput("xbmtopbm '" + path + "' 2>/dev/null");
  int w = 0, h = 0, used = 0;
  if (std::sscanf(pbm.c_str(), "P4 %d %d%n", &w, &h, &used) != 2) return false;
  size_t at = size_t(used) + 1;  // one white-space byte after the height
  const size_t rowBytes = size_t(w + 7) / 8;
  if (pbm.size() < at + rowBytes * size_t(h)) return false;
  p->status = 1;
  p->width = w;
  p->height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->black.push_back((uint8_t(pbm[at + y * rowBytes + x / 8]) >> (7 - x % 8)) & 1);
  return true;
}

std::string Xbm(int w, int h, const std::string& decl, const std::string& data) {
  return "#define t_width " + std::to_string(w) + "\n#define t_height " + std::to_string(h) + "\n" + decl +
         " t_bits[] = {\n" + data + "};\n";
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Xbm, EveryPackageBitmapWithinTheLimitMatchesXbmtopbmWithEitherLineEnd) {
  Library lib;
  ASSERT_TRUE(lib.Ok());
  if (pel::testing::CommandOutput("command -v xbmtopbm").empty()) GTEST_SKIP() << "xbmtopbm missing (netpbm)";
  DIR* dir = opendir(kBitmaps);
  if (!dir) GTEST_SKIP() << kBitmaps << " missing (xbitmaps)";
  int compared = 0, large = 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string path = std::string(kBitmaps) + "/" + e->d_name;
    Picture ref;
    if (!Reference(path, &ref)) continue;
    const std::string text = ReadFile(path);
    // The access manager hands text on with CR LF line ends: read the same as LF.
    std::string crlf;
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    Picture got = Decode(lib, text);
    Picture gotCrlf = Decode(lib, crlf);
    if (ref.width * ref.height > kXbmMaxPixels) {
      EXPECT_EQ(got.status, -2) << path;
      EXPECT_EQ(gotCrlf.status, -2) << path;
      ++large;
      continue;
    }
    EXPECT_EQ(got.status, 1) << path;
    EXPECT_TRUE(got == ref) << path << " " << got.width << "x" << got.height;
    EXPECT_EQ(gotCrlf.status, 1) << path << " with CR LF";
    EXPECT_TRUE(gotCrlf == ref) << path << " with CR LF";
    ++compared;
  }
  closedir(dir);
  EXPECT_GT(compared, 40);
  EXPECT_GT(large, 0);
}

// In blocks: 0 until the declaration line is whole, then a black picture of the final size,
// then the picture once the last pixel byte (and the character that ends it) has come.
TEST(Xbm, BlocksReportMoreDataThenBlackThenThePicture) {
  Library lib;
  ASSERT_TRUE(lib.Ok());
  std::string path = std::string(kBitmaps) + "/star";
  std::string text = ReadFile(path);
  if (text.empty()) GTEST_SKIP() << path << " missing (xbitmaps)";
  const Picture whole = Decode(lib, text);
  ASSERT_EQ(whole.status, 1);
  const size_t declEnd = text.find('\n', text.find("static")) + 1;
  const size_t lastItem = text.rfind("0x") + 5;  // the last pixel byte and the character ending it
  for (size_t size : {1, 7, 64, 100}) {
    auto calls = Feed(lib, text, size);
    for (size_t i = 0; i < calls.size(); ++i) {
      const size_t received = std::min(text.size(), (i + 1) * size);
      SCOPED_TRACE("block " + std::to_string(size) + " call " + std::to_string(i));
      if (received < declEnd) {
        EXPECT_EQ(calls[i].status, 0);
        continue;
      }
      ASSERT_EQ(calls[i].status, 1);
      EXPECT_EQ(calls[i].width, whole.width);
      EXPECT_EQ(calls[i].height, whole.height);
      if (received < lastItem) EXPECT_EQ(calls[i].black, std::vector<uint8_t>(whole.black.size(), 1));
      else EXPECT_TRUE(calls[i] == whole);
    }
  }
  // An empty block decodes what was received again.
  void* ctx = lib.construct(0);
  GFCConvertBlock block{};
  block.length = int32_t(text.size());
  block.data = text.data();
  lib.convert(ctx, &block, 0);
  EXPECT_TRUE(Take(&block) == whole);
  block.length = 0;
  lib.convert(ctx, &block, 0);
  EXPECT_TRUE(Take(&block) == whole);
  lib.destruct(ctx);
}

TEST(Xbm, SmallPicturesAndTheirErrors) {
  Library lib;
  ASSERT_TRUE(lib.Ok());
  // Two rows of 16: leftmost and rightmost black; left half black, right half white.
  Picture p = Decode(lib, Xbm(16, 2, "static unsigned char", "0x01, 0x80, 0xff, 0x00"));
  ASSERT_EQ(p.status, 1);
  std::vector<uint8_t> want(32, 0);
  want[0] = want[15] = 1;
  for (int x = 0; x < 8; ++x) want[16 + x] = 1;
  EXPECT_EQ(p.black, want);
  // Width 20 in words: both bytes of the first word, the low byte of the second.
  p = Decode(lib, Xbm(20, 1, "static short", "0xff01, 0xaa0f"));
  ASSERT_EQ(p.status, 1);
  std::vector<uint8_t> row = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(p.black, row);
  // Hexadecimal forms all give 0x41; a hot spot and names without underscore are fine.
  p = Decode(lib, "  #define width 8\n#define height 4\n#define t_x_hot 3\nstatic char b[] = {\n0x41 0X41,41,x41};\n");
  ASSERT_EQ(p.status, 1);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(p.black[y * 8], 1);
    EXPECT_EQ(p.black[y * 8 + 6], 1);
  }

  struct Case {
    const char* what;
    std::string text;
    int status;
  } cases[] = {
      {"75 x 75", Xbm(75, 75, "static char", Repeat("0x00,", 750)), 1},
      {"76 x 75", Xbm(76, 75, "static char", "0x00"), -2},
      {"0x100 in a byte array", Xbm(8, 1, "static char", "0x100,"), -2},
      {"x after a non-zero value", Xbm(8, 1, "static char", "1x0,"), -2},
      {"two digits in a word array", Xbm(16, 1, "static short", "0x12,"), -2},
      {"five digits in a word array", Xbm(16, 1, "static short", "0x12345,"), -2},
      {"no height", "#define t_width 8\nstatic char t[] = {0x00,};\n", -2},
      {"zero width", Xbm(0, 4, "static char", "0x00,"), -2},
      {"negative height", Xbm(8, -4, "static char", "0x00,"), -2},
      {"a width without value", "#define t_width\n#define t_height 1\nstatic char t[] = {\n0x00,};\n", -2},
      {"a header line of 500 bytes", std::string(499, ' ') + "x\n" + Xbm(8, 1, "static char", "0,"), -2},
      {"a header line of 499 bytes and its line feed", std::string(498, ' ') + "x\n" + Xbm(8, 1, "static char", "0,"), 1},
      {"an indented static line is skipped", Xbm(8, 1, " static char", "0,"), 0},
      {"the declaration line's own items are not data", "#define a_width 8\n#define a_height 1\nstatic char a[] = { 0xff,\n0x00,};\n", 1},
  };
  // A picture refused after its block was made (a bad pixel value) leaves no block behind.
  const size_t blocks = pel::win32::GlobalBlockCount();
  for (const Case& c : cases) {
    Picture got = Decode(lib, c.text);
    EXPECT_EQ(got.status, c.status) << c.what;
    EXPECT_EQ(pel::win32::GlobalBlockCount(), blocks) << c.what;
  }
  Picture white = Decode(lib, "#define a_width 8\n#define a_height 1\nstatic char a[] = { 0xff,\n0x00,};\n");
  EXPECT_EQ(white.black, std::vector<uint8_t>(8, 0));
}

TEST(Xbm, TheColourTableHasItsTradedPairs) {
  Library lib;
  ASSERT_TRUE(lib.Ok());
  void* ctx = lib.construct(0);
  std::string text = Xbm(1, 1, "static char", "0x01,");
  GFCConvertBlock block{};
  block.length = int32_t(text.size());
  block.data = text.data();
  lib.convert(ctx, &block, 0);
  ASSERT_EQ(block.status, 1);
  auto* t = static_cast<const uint8_t*>(GlobalLock(block.bitmap)) + 40;
  auto bgr = [&](int i) { return std::vector<int>{t[4 * i], t[4 * i + 1], t[4 * i + 2], t[4 * i + 3]}; };
  EXPECT_EQ(bgr(0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(bgr(124), (std::vector<int>{255, 255, 255, 0}));
  EXPECT_EQ(bgr(13), (std::vector<int>{0, 192, 192, 0}));
  EXPECT_EQ(bgr(18), (std::vector<int>{0, 128, 192, 0}));
  EXPECT_EQ(bgr(113), (std::vector<int>{255, 192, 192, 0}));
  EXPECT_EQ(bgr(118), (std::vector<int>{255, 128, 192, 0}));
  EXPECT_EQ(bgr(7), (std::vector<int>{0, 64, 128, 0}));  // an ordinary entry: blue 0, green 1, red 2
  GlobalUnlock(block.bitmap);
  GlobalFree(block.bitmap);
  lib.destruct(ctx);
}

// The input is bounded: a stream past 1,048,576 bytes fails and stays failed; a block's count
// is its low 16 bits, and a negative one is refused.
TEST(Xbm, InputBeyondTheBufferAndBadCountsAreRefused) {
  Library lib;
  ASSERT_TRUE(lib.Ok());
  void* ctx = lib.construct(0);
  std::string filler(32767, '\n');
  GFCConvertBlock block{};
  block.data = filler.data();
  block.length = 32767;
  int calls = 0;
  while (block.status != -2 && calls < 100) {
    lib.convert(ctx, &block, 0);
    ++calls;
  }
  EXPECT_EQ(block.status, -2);
  EXPECT_EQ(calls, int(kXbmInputLimit / 32767) + 1);
  block.length = 0;
  block.status = 0;
  lib.convert(ctx, &block, 0);
  EXPECT_EQ(block.status, -2);
  lib.destruct(ctx);

  ctx = lib.construct(0);
  std::string text = Xbm(8, 1, "static char", "0xff,");
  block = GFCConvertBlock{};
  block.data = text.data();
  block.length = int32_t(0x10000 + text.size());  // the low 16 bits: the text
  lib.convert(ctx, &block, 0);
  EXPECT_EQ(Take(&block).black, std::vector<uint8_t>(8, 1));
  block.length = 0xFFFF;  // -1 in 16 bits
  lib.convert(ctx, &block, 0);
  EXPECT_EQ(block.status, -2);
  lib.destruct(ctx);
  lib.destruct(ctx);  // taken back already: ignored
  lib.destruct(&block);  // never handed out: ignored
}

}  // namespace
