// The PNG decoder against libpng's pixels (files written by PIL and pnmtopng, read back by
// pngtopnm), its chunk rules on hand-made chunk sequences (pngcheck confirming the damage), the
// row limit, and damaged input of every kind, which ASan watches for writes past a buffer.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "png.h"
#include "values.h"

namespace {

using namespace docconv;

// Big-endian, as PNG stores its numbers; each cast keeps the low eight bits.
std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The length counts the data alone, while the CRC covers type and data. A chunk is therefore 12
// bytes longer than its data, which the cuts in the tests below rely on. Flipping one bit makes
// the CRC certainly wrong.
std::string Chunk(const std::string& type, const std::string& data, bool badCrc = false) {
  std::string body = type + data;
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  return Be32(uint32_t(data.size())) + body + Be32(badCrc ? crc ^ 1 : crc);
}

// 13 bytes; the two zeros are the compression and filter methods, the only values PNG defines. As
// a chunk it takes 25. No value is checked, so a test can ask for combinations that PNG forbids.
std::string Ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace = 0) {
  return Be32(w) + Be32(h) + std::string{char(depth), char(colour), 0, 0, char(interlace)};
}

// One complete zlib stream. `n` goes in as the buffer's capacity, the worst case from
// compressBound, and comes back as the length used, to which the string is cut.
std::string Deflate(const std::string& raw) {
  uLongf n = compressBound(uLong(raw.size()));
  std::string out(n, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
                     uLong(raw.size())),
            Z_OK);
  out.resize(n);
  return out;
}

const std::string kSignature = "\x89PNG\r\n\x1a\n";

// A 3 × 2 RGB picture with `before` between IHDR and IDAT and `after` between IDAT and IEND.
std::string Rgb(const std::string& before = "", const std::string& after = "", const std::string& rows = "") {
  // Each row is a filter byte and nine bytes of pixels, 20 in all; the explicit length is needed
  // because the data begin with a zero. The second row uses filter 2 (Up), which adds the row
  // above: 0x10 + 1 gives 0x11. Passing `rows` replaces both rows, filter bytes included.
  std::string raw = rows.empty() ? std::string("\0" "\x10\x20\x30" "\x40\x50\x60" "\x70\x80\x90"
                                               "\2" "\1\1\1" "\2\2\2" "\3\3\3", 20)
                                 : rows;
  return kSignature + Chunk("IHDR", Ihdr(3, 2, 8, 2)) + before + Chunk("IDAT", Deflate(raw)) + after +
         Chunk("IEND", "");
}

struct Dib {
  int32_t code = 0;
  std::string bytes;
};

// Runs one decoder from Init to FreeBuffers and turns its result into a string. The DIB is read
// after FreeBuffers, so it must be a block of its own, which is then released with Val_Free. Every
// failure in this file passes through here and must leave a null pointer and a size of 0.
Dib Decode(const std::string& png) {
  CPngDecoder decoder;
  decoder.Init();
  void* dib = nullptr;
  uint32_t size = 0;
  Dib d;
  d.code = decoder.DecodeToDib(reinterpret_cast<const uint8_t*>(png.data()), uint32_t(png.size()), &dib, &size);
  decoder.FreeBuffers();
  if (d.code >= 0) {
    d.bytes.assign(static_cast<const char*>(dib), size);
    Val_Free(dib);
  } else {
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(size, 0u);
  }
  return d;
}

uint32_t Le32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// Top-down RGB of a DIB the decoder made.
std::string Pixels(const std::string& dib) {
  // The bit count is read as one byte, which is enough for 8 and 24. Anything but 8 is treated as
  // 24-bit without a table.
  uint32_t w = Le32At(dib, 4), h = Le32At(dib, 8), bits = uint8_t(dib[14]);
  uint32_t table = bits == 8 ? 1024 : 0, padded = ((bits == 8 ? w : 3 * w) + 3) / 4 * 4;
  std::string rgb;
  for (uint32_t y = 0; y < h; ++y) {
    // Rows are stored bottom-up, so the top row is the last one in the block.
    const char* row = dib.data() + 40 + table + size_t(h - 1 - y) * padded;
    for (uint32_t x = 0; x < w; ++x) {
      // An 8-bit pixel is an index into the four-byte entries behind the header; the cast keeps
      // indices from 128 up from turning negative. Either way `px` points to blue, green, red,
      // which are appended in reverse.
      const char* px = bits == 8 ? dib.data() + 40 + 4 * uint8_t(row[x]) : row + 3 * x;
      rgb += px[2];
      rgb += px[1];
      rgb += px[0];
    }
  }
  return rgb;
}

TEST(DocconvPng, GivesLibpngPixelsForEveryKind) {
  if (access("/usr/bin/pngtopnm", X_OK) != 0 || access("/usr/bin/pnmtopng", X_OK) != 0 ||
      pel::testing::RunProgram({"/usr/bin/python3", "-c", "import PIL"}) != 0)
    GTEST_SKIP() << "netpbm or python3-pil is missing (scripts/packages/wpout3.txt)";
  pel::testing::ScratchDir dir("png");
  ASSERT_EQ(pel::testing::RunProgram({"/usr/bin/python3", pel::testing::DataPath("png_fixtures.py"), dir.path()}), 0);
  // The script lists each picture as name, width, height and expected DIB depth, and leaves the
  // PNG and its plain RGB pixels beside the list.
  std::istringstream cases(pel::testing::ReadFile(dir / "cases.txt"));
  std::string name;
  uint32_t w = 0, h = 0, bits = 0, seen = 0;
  while (cases >> name >> w >> h >> bits) {
    ++seen;
    Dib d = Decode(pel::testing::ReadFile(dir / (name + ".png")));
    ASSERT_EQ(d.code, 0) << name;
    uint32_t padded = ((bits == 8 ? w : 3 * w) + 3) / 4 * 4;
    // For instance, 5 pixels at 8 bits make rows of 8 bytes, at 24 bits rows of 16. Unlike the
    // rendered metafiles, nothing follows the last row.
    ASSERT_EQ(d.bytes.size(), 40 + (bits == 8 ? 1024u : 0u) + padded * h) << name;
    EXPECT_EQ(Le32At(d.bytes, 0), 40u);
    EXPECT_EQ(Le32At(d.bytes, 4), w) << name;
    EXPECT_EQ(Le32At(d.bytes, 8), h) << name << ": positive, rows bottom-up";
    EXPECT_EQ(uint8_t(d.bytes[14]), bits) << name;
    EXPECT_EQ(Le32At(d.bytes, 20), padded * h) << name;
    // The table's length is written out as 256, also for pictures with fewer colours.
    EXPECT_EQ(Le32At(d.bytes, 32), bits == 8 ? 256u : 0u) << name;
    EXPECT_EQ(Pixels(d.bytes), pel::testing::ReadFile(dir / (name + ".rgb"))) << name;
    // pic-cli writes the same DIB behind a file header.
    ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("pic-cli"), "png2dib", dir / (name + ".png"), dir / (name + ".bmp")}), 0);
    std::string bmp = pel::testing::ReadFile(dir / (name + ".bmp"));
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // A BMP file header is 14 bytes; the rest has to match the decoder's output exactly.
    EXPECT_EQ(bmp.substr(14), d.bytes) << name;
    // A name ending in "-i" is the interlaced form of the name without it. The twin is compared
    // only where the script wrote one.
    std::string twin = name.size() > 2 && name.compare(name.size() - 2, 2, "-i") == 0 ? name.substr(0, name.size() - 2) : "";
    if (!twin.empty() && std::ifstream(dir / (twin + ".png"))) {
      EXPECT_EQ(d.bytes, Decode(pel::testing::ReadFile(dir / (twin + ".png"))).bytes)
          << name << " decodes as its non-interlaced twin";
    }
  }
  // The loop ends at the first line it cannot read, so an empty or broken list would otherwise
  // pass without a single picture.
  EXPECT_GE(seen, 20u);
}

TEST(DocconvPng, GrayRampsAndPadding) {
  // 1-bit gray: table black, white; pixels 0 and 1. 2-bit gray 5 wide: rows padded to 8.
  std::string one = kSignature + Chunk("IHDR", Ihdr(3, 1, 1, 0)) + Chunk("IDAT", Deflate(std::string("\0\xA0", 2))) +
                    Chunk("IEND", "");
  Dib d = Decode(one);
  ASSERT_EQ(d.code, 0);
  EXPECT_EQ(d.bytes.substr(40, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
  // The pixels begin at 40 + 1024 = 1064; three indices and one byte of padding.
  EXPECT_EQ(d.bytes.substr(1064), std::string("\1\0\1\0", 4));
  // 0x1B is binary 00 01 10 11 and 0x40 begins with 01, which gives the indices 0, 1, 2, 3, 1.
  std::string two = kSignature + Chunk("IHDR", Ihdr(5, 1, 2, 0)) +
                    Chunk("IDAT", Deflate(std::string("\0\x1B\x40", 3))) + Chunk("IEND", "");
  d = Decode(two);
  ASSERT_EQ(d.code, 0);
  // Entry 1 of a four-step ramp: 255 / 3 = 85, or 0x55.
  EXPECT_EQ(d.bytes.substr(40 + 4, 4), std::string("\x55\x55\x55\0", 4));
  EXPECT_EQ(d.bytes.substr(1064), std::string("\0\1\2\3\1\0\0\0", 8)) << "all five pixels, then padding";
  // A 1-pixel-wide RGB picture: 3 bytes and 1 of padding a row.
  std::string narrow = kSignature + Chunk("IHDR", Ihdr(1, 2, 8, 2)) +
                       Chunk("IDAT", Deflate(std::string("\0\1\2\3\0\4\5\6", 8))) + Chunk("IEND", "");
  d = Decode(narrow);
  ASSERT_EQ(d.code, 0);
  EXPECT_EQ(Le32At(d.bytes, 20), 8u);
  // The second row, 4 5 6, comes first because rows are bottom-up, and each pixel is turned round
  // to blue, green, red.
  EXPECT_EQ(d.bytes.substr(40), std::string("\6\5\4\0\3\2\1\0", 8));
}

// The chunk rules: which irregularity gives which code, and which are accepted.
TEST(DocconvPng, ChunkRules) {
  const int32_t RF = kPngReadFault, NP = kPngNotPng;
  const std::string chrm(32, '\1'), plte = std::string("\1\2\3\4\5\6", 6);
  const std::string gama = Chunk("gAMA", Be32(45455)), phys = Chunk("pHYs", std::string(9, '\0'));
  const std::string sig = kSignature;
  // 20 zero bytes fit the 3 × 2 RGB header: two rows of filter 0 and nine black bytes. Cases with
  // another header reuse it, since they are refused for the header or for a missing chunk.
  const std::string idat = Chunk("IDAT", Deflate(std::string(20, '\0'))), iend = Chunk("IEND", "");
  // The cuts in the table count bytes: substr(8) drops the signature, substr(33) the signature and
  // the 25-byte IHDR chunk, and `+ 25 - 12` keeps an added IHDR but drops the 12-byte IEND.
  struct Case {
    const char* what;
    std::string png;
    int32_t code;
    // Independent of `code`: the decoder accepts some files that pngcheck faults, such as one with
    // a bad IHDR CRC or with bytes after IEND.
    int damaged;  // pngcheck reports damage (1) or none (0); -1 where it does not look (zlib data)
  } cases[] = {
      {"plain", Rgb(), 0, 0},
      {"not the signature", "\x89PNG\r\n\x1a\x0b" + Rgb().substr(8), NP, 1},
      {"seven bytes", kSignature.substr(0, 7), RF, 1},
      {"unknown ancillary chunk before IHDR", sig + Chunk("vpAg", "xyz") + Rgb().substr(8), 0, 1},
      {"IHDR with a bad CRC", sig + Chunk("IHDR", Ihdr(3, 2, 8, 2), true) + Rgb().substr(33), 0, 1},
      {"second IHDR", Rgb(Chunk("IHDR", Ihdr(3, 2, 8, 2))), NP, 1},
      {"IHDR of 14 bytes", sig + Chunk("IHDR", Ihdr(3, 2, 8, 2) + "x") + idat + iend, NP, 1},
      {"IHDR depth 3", sig + Chunk("IHDR", Ihdr(3, 2, 3, 2)) + idat + iend, RF, 1},
      {"RGB of 4 bits", sig + Chunk("IHDR", Ihdr(3, 2, 4, 2)) + idat + iend, RF, 1},
      {"IDAT before IHDR", sig + idat + iend, NP, 1},
      {"palette picture without PLTE", sig + Chunk("IHDR", Ihdr(3, 2, 8, 3)) + idat + iend, NP, 1},
      {"cHRM with a bad CRC and odd values", Rgb(Chunk("cHRM", chrm, true)), 0, 1},
      {"second cHRM", Rgb(Chunk("cHRM", chrm) + Chunk("cHRM", chrm)), RF, 1},
      {"gAMA", Rgb(gama), 0, 0},
      {"gAMA with a bad CRC", Rgb(Chunk("gAMA", Be32(45455), true)), RF, 1},
      {"gAMA of value 0", Rgb(Chunk("gAMA", Be32(0))), RF, 1},
      {"gAMA after PLTE", Rgb(Chunk("PLTE", plte) + gama), RF, 1},
      {"second pHYs", Rgb(phys + phys), RF, 1},
      {"bKGD with a bad CRC", Rgb(Chunk("bKGD", std::string(6, '\0'), true)), RF, 1},
      {"bKGD of 2 bytes in RGB", Rgb(Chunk("bKGD", std::string(2, '\0'))), NP, 1},
      {"tRNS of wrong length", Rgb(Chunk("tRNS", std::string(2, '\0'))), NP, 1},
      {"tRNS", Rgb(Chunk("tRNS", std::string(6, '\0'))), 0, 0},
      {"PLTE of 4 bytes in RGB", Rgb(Chunk("PLTE", "abcd")), NP, 1},
      {"PLTE with a bad CRC in RGB", Rgb(Chunk("PLTE", plte, true)), NP, 1},
      {"unknown critical chunk", Rgb(Chunk("ZZZZ", "")), RF, 1},
      {"IEND before IDAT", sig + Chunk("IHDR", Ihdr(3, 2, 8, 2)) + iend + idat + iend, RF, 1},
      {"tEXt with a bad CRC", Rgb(Chunk("tEXt", std::string("k\0v", 3), true)), RF, 1},
      {"tEXt of 70,000 bytes", Rgb(Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(70000, 'x'))), 0, 0},
      {"zTXt of broken data", Rgb(Chunk("zTXt", std::string("k\0\0", 3) + "garbage!")), RF, -1},
      {"zTXt keyword only", Rgb(Chunk("zTXt", std::string("k\0", 2))), RF, -1},
      {"zTXt of method 1", Rgb(Chunk("zTXt", std::string("k\0\1", 3) + "garbage!")), 0, 1},
      {"zTXt", Rgb(Chunk("zTXt", std::string("k\0\0", 3) + Deflate("hello"))), 0, 0},
      {"second tIME", Rgb(Chunk("tIME", std::string(7, '\1')) + Chunk("tIME", std::string(7, '\1'))), RF, 1},
      {"garbage after IEND", Rgb() + "garbage", 0, 1},
      {"second IHDR after IDAT, no IEND", Rgb("", Chunk("IHDR", Ihdr(3, 2, 8, 2))).substr(0, Rgb().size() + 25 - 12), 0, 1},
      {"filter byte 5", Rgb("", "", std::string("\5", 1) + std::string(19, '\0')), RF, 1},
      {"image data that end early", Rgb("", "", std::string(10, '\0')), RF, -1},
      {"extra compressed bytes in the last IDAT",
       sig + Chunk("IHDR", Ihdr(3, 2, 8, 2)) + Chunk("IDAT", Deflate(std::string(20, '\0')) + "xx") + iend, RF, -1},
      {"image data split over IDATs, an empty one between",
       [&] {
         // All IDATs together carry one zlib stream, so a cut at any byte is allowed and an empty
         // chunk adds nothing to it.
         std::string z = Deflate(std::string(20, '\0'));
         return sig + Chunk("IHDR", Ihdr(3, 2, 8, 2)) + Chunk("IDAT", z.substr(0, 5)) + Chunk("IDAT", "") +
                Chunk("IDAT", z.substr(5)) + iend;
       }(),
       0, 0},
      {"text chunk between IDATs",
       [&] {
         // The same cut, but another chunk type stands between the halves; the IDATs must follow
         // one another directly.
         std::string z = Deflate(std::string(20, '\0'));
         return sig + Chunk("IHDR", Ihdr(3, 2, 8, 2)) + Chunk("IDAT", z.substr(0, 5)) + Chunk("tEXt", std::string("a\0b", 3)) +
                Chunk("IDAT", z.substr(5)) + iend;
       }(),
       RF, 1},
  };
  bool check = access("/usr/bin/pngcheck", X_OK) == 0;
  pel::testing::ScratchDir dir("pngrules");
  for (const Case& c : cases) {
    // The decoder's code is checked for each case; pngcheck gives only a second opinion and may be
    // absent.
    EXPECT_EQ(Decode(c.png).code, c.code) << c.what;
    if (!check || c.damaged < 0) continue;
    pel::testing::WriteFile(dir / "x.png", c.png);
    auto run = pel::testing::RunCaptured({"/usr/bin/pngcheck", "-q", dir / "x.png"}, dir.path());
    EXPECT_EQ(run.code != 0, c.damaged == 1) << c.what << ": pngcheck's verdict";
  }
}

TEST(DocconvPng, PaletteAndLimits) {
  // A PLTE of 300 entries keeps 256 of them; indices past the PLTE have colour 0.
  std::string palette;
  // Entry i is (i, i + 1, i + 2), each cut to a byte: entry 5 is 5, 6, 7, and entry 255 is 0xFF,
  // 0x00, 0x01. In the table both appear as blue, green, red.
  for (int i = 0; i < 300; ++i) palette += std::string{char(i), char(i + 1), char(i + 2)};
  // The last argument spoils the CRC. In an RGB picture the same fault is refused, as the chunk
  // rules show.
  std::string png = kSignature + Chunk("IHDR", Ihdr(2, 1, 8, 3)) + Chunk("PLTE", palette, true) +
                    Chunk("IDAT", Deflate(std::string("\0\x05\xFF", 3))) + Chunk("IEND", "");
  Dib d = Decode(png);
  ASSERT_EQ(d.code, 0) << "a palette's bad CRC is not acted on";
  EXPECT_EQ(d.bytes.substr(40 + 4 * 5, 4), std::string("\7\6\5\0", 4));
  EXPECT_EQ(d.bytes.substr(40 + 4 * 255, 4), std::string("\x01\x00\xFF\0", 4));
  EXPECT_EQ(d.bytes.substr(1064, 2), "\x05\xFF");

  // The row buffer's limit: 21,840 RGB pixels, not one more.
  for (uint32_t w : {21840u, 21841u}) {
    // One filter byte and then the pixels: 21,840 × 3 = 65,520 bytes pass, three more do not.
    std::string raw(1 + 3 * size_t(w), '\x7f');
    raw[0] = 0;
    std::string wide = kSignature + Chunk("IHDR", Ihdr(w, 1, 8, 2)) + Chunk("IDAT", Deflate(raw)) + Chunk("IEND", "");
    EXPECT_EQ(Decode(wide).code, w == 21840 ? 0 : kPngReadFault) << w;
  }
  // The row counters are 16-bit: a taller picture is refused before anything is made for it.
  for (auto [w, h] : {std::pair{1u, 65536u}, std::pair{65536u, 1u}, std::pair{0x7FFFFFFFu, 0x7FFFFFFFu}}) {
    std::string big = kSignature + Chunk("IHDR", Ihdr(w, h, 1, 0)) + Chunk("IDAT", Deflate("\0")) + Chunk("IEND", "");
    EXPECT_EQ(Decode(big).code, kPngReadFault) << w << " x " << h;
  }
}

// Every truncation and many single-byte changes of a few pictures: a code or a DIB of the
// declared size, never a crash or a write past a buffer (ASan).
TEST(DocconvPng, DamagedInputIsRefusedCleanly) {
  // 9 × 9 at 4 bits, interlaced: the seven passes hold 64 bytes with their filter bytes.
  const std::string interlaced = kSignature + Chunk("IHDR", Ihdr(9, 9, 4, 3, 1)) + Chunk("PLTE", std::string(48, '\x33')) +
                                 Chunk("IDAT", Deflate(std::string(64, '\x01'))) + Chunk("IEND", "");
  // The undamaged picture has to decode, or the damaged copies would all fail for one and the same
  // reason.
  ASSERT_EQ(Decode(interlaced).code, 0);
  for (const std::string& base : {Rgb(Chunk("tEXt", std::string("k\0v", 3))), interlaced}) {
    for (size_t n = 0; n < base.size(); ++n) {
      Dib d = Decode(base.substr(0, n));
      // A cut file may still succeed, for instance once the image data are complete and only IEND
      // is missing. Then the length must equal biSizeImage plus the header and, at 8 bits, the
      // table.
      if (d.code == 0) {
        EXPECT_EQ(Le32At(d.bytes, 20) + 40 + (d.bytes[14] == 8 ? 1024u : 0u), d.bytes.size());
      }
    }
    // Starts behind the signature, which the chunk rules cover. The lowest bit, the highest bit
    // and all bits are flipped in turn, in lengths, types, data and CRCs alike.
    for (size_t at = 8; at < base.size(); ++at)
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::string bad = base;
        bad[at] = char(bad[at] ^ flip);
        Dib d = Decode(bad);
        // Success is possible here too, since a wrong IHDR CRC is accepted: a changed width or
        // height may pass, and the DIB's length must then agree with its own header.
        if (d.code == 0) {
        EXPECT_EQ(Le32At(d.bytes, 20) + 40 + (d.bytes[14] == 8 ? 1024u : 0u), d.bytes.size());
      }
      }
  }
}

}  // namespace
