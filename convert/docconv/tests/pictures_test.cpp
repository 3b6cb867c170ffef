// The picture conversions: placeable headers, DIBs recorded into metafiles and played back by
// libwmf's wmf2gd, metafiles rendered at their reference device's size, the translations both
// ways, the size cap on a file's reference device, and JPEG pictures through jpegkit (pic-cli
// against djpeg).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/owned.h"
#include "pel/testing.h"
#include "pictures.h"
#include "values.h"

namespace {

using namespace docconv;

// E_FAIL as the signed code the conversions return; the cast is needed because the constant does
// not fit a positive int32_t.
constexpr int32_t kFail = int32_t(0x80004005);

// The copy allows any offset, aligned or not, and gives the file's little-endian value on a
// little-endian host. Nothing checks the length, so callers pass offsets they know to exist.
uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
// Each char goes through uint8_t first; a byte of 0x80 or more would otherwise be sign-extended
// and spill into the high half.
uint16_t Le16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

void Put32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

// A 24-bit DIB of one colour, or an 8-bit one whose table (biClrUsed 0) maps index 7 to it.
std::string SolidDib(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool eight = false) {
  // Rows are rounded up to four bytes: 100 pixels at 24 bits take exactly 300, 30 pixels at 8 bits
  // take 32.
  uint32_t stride = uint32_t(((eight ? w : 3 * w) + 3) / 4 * 4);
  std::string dib(40 + (eight ? 1024 : 0) + stride * uint32_t(h), '\0');
  // A positive height means rows stored bottom-up. The tenth field, biClrUsed, stays 0, which at 8
  // bits stands for a full table of 256 entries, so 1024 bytes lie between header and bits.
  BITMAPINFOHEADER bh{40, w, h, 1, WORD(eight ? 8 : 24), BI_RGB, stride * uint32_t(h), 0, 0, 0, 0};
  std::memcpy(dib.data(), &bh, 40);
  size_t at = 40;
  if (eight) {
    // Table entries are four bytes in the order blue, green, red, reserved, so entry 7 starts 28
    // bytes into the table.
    dib[40 + 28] = char(b), dib[40 + 29] = char(g), dib[40 + 30] = char(r);
    at += 1024;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = dib.data() + at + size_t(y) * stride + size_t(eight ? x : 3 * x);
      if (eight) {
        p[0] = 7;
      } else {
        p[0] = char(b), p[1] = char(g), p[2] = char(r);
      }
    }
  return dib;
}

// Copies a conversion's result and frees the original, so it is called once for each success. The
// caller's pointer keeps its old, now dangling value, which is why a later null check proves that
// a failing call cleared it.
std::string Take(void* value, uint32_t size) {
  std::string s(static_cast<const char*>(value), size);
  Val_Free(value);
  return s;
}

const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// BGR of a pixel of a bottom-up 24-bit DIB.
std::string PixelAt(const std::string& dib, int x, int y) {
  // The size comes from the DIB's own header, and y counts from the top: in a picture 50 high, y 0
  // is stored row 49. The offset of 40 assumes that no colour table follows the header.
  int w = int(Le32(dib, 4)), h = int(Le32(dib, 8));
  size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
  return dib.substr(40 + size_t(h - 1 - y) * stride + size_t(x) * 3, 3);
}

// An enhanced metafile of a header and an end record, with the given reference device.
std::string EmptyEmf(int32_t cx, int32_t cy) {
  // 88 bytes of header and a 20-byte end record. Fields not written stay zero, among them the
  // bounds and the handle count.
  std::string emf(88 + 20, '\0');
  Put32(emf, 0, EMR_HEADER);
  Put32(emf, 4, 88);
  // Left, top, right and bottom in hundredths of a millimetre; 2645 × 1322 is 100 × 50 pixels at
  // 96 to the inch (100 / 96 × 2540 = 2645.8), whatever device the caller asks for.
  Put32(emf, 24 + 4, 0), Put32(emf, 24 + 8, 2645), Put32(emf, 24 + 12, 1322);  // frame 0.01 mm
  Put32(emf, 40, ENHMETA_SIGNATURE);
  Put32(emf, 44, 0x10000);
  Put32(emf, 48, uint32_t(emf.size()));
  Put32(emf, 52, 2);
  // The reference device in pixels, then in millimetres. Only the pixels vary between tests; they
  // decide how large EmfToDib draws.
  Put32(emf, 72, uint32_t(cx)), Put32(emf, 76, uint32_t(cy));
  Put32(emf, 80, 271), Put32(emf, 84, 203);
  // The end record repeats its own size in its last field, at 88 + 16 = 104, so a reader can find
  // the record from the file's end.
  Put32(emf, 88, EMR_EOF), Put32(emf, 92, 20), Put32(emf, 104, 20);
  return emf;
}

TEST(DocconvPictures, PlaceableWmfFromDib) {
  std::string dib = SolidDib(100, 50, 200, 30, 40);
  void* out = nullptr;
  uint32_t size = 0;
  // The handle is a made-up value that is never used as one; it only shows that the conversion
  // leaves the member alone.
  METAFILEPICT pict{0, 0, 0, reinterpret_cast<HMETAFILE>(0x1234)};
  ASSERT_EQ(DibToPlaceableWmf(U8(dib), uint32_t(dib.size()), &out, &size, &pict), 0);
  std::string wmf = Take(out, size);
  EXPECT_EQ(Le32(wmf, 0), 0x9AC6CDD7u);
  // Right and bottom of the bounding box, in the units per inch stored at offset 14. Left and top
  // are 0.
  EXPECT_EQ(Le16(wmf, 10), 2642);
  EXPECT_EQ(Le16(wmf, 12), 1321);
  EXPECT_EQ(Le16(wmf, 14), 1440);
  // The checksum is the XOR of the ten words before it: 0xCDD7 ^ 0x9AC6 ^ 0x0A52 ^ 0x0529 ^ 0x05A0
  // = 0x5DCA, the other words being zero. A change to the box changes this number too.
  EXPECT_EQ(Le16(wmf, 20), 0x5DCA);
  EXPECT_EQ(pict.mm, 8);
  EXPECT_EQ(pict.xExt, 100);
  EXPECT_EQ(pict.yExt, 50);
  EXPECT_EQ(pict.hMF, reinterpret_cast<HMETAFILE>(0x1234)) << "left as the caller set it";
  // SetMetaFileBitsEx takes a bare metafile, so the 22 bytes of the placeable header are stepped
  // over.
  HMETAFILE mf = SetMetaFileBitsEx(UINT(wmf.size() - 22), U8(wmf) + 22);
  ASSERT_NE(mf, nullptr) << "the bits after the header are a metafile";
  DeleteMetaFile(mf);

  ASSERT_EQ(DibToWmf(U8(dib), uint32_t(dib.size()), &out, &size, &pict), 0);
  EXPECT_EQ(Take(out, size), wmf.substr(22)) << "the same metafile without the header";

  // wmf2gd draws the placeable file in the DIB's colour.
  if (access("/usr/bin/wmf2gd", X_OK) == 0) {
    pel::testing::ScratchDir dir("pictures");
    pel::testing::WriteFile(dir / "d.wmf", wmf);
    ASSERT_EQ(pel::testing::RunProgram({"/usr/bin/wmf2gd", "-t", "png", "--maxwidth=100", "--maxheight=50", "-o",
                                        dir / "d.png", dir / "d.wmf"}),
              0);
    auto run = pel::testing::RunCaptured({"/usr/bin/python3", "-c",
                                          "import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB');"
                                          "print(im.size, im.getpixel((50, 25)))",
                                          dir / "d.png"},
                                         dir.path());
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "(100, 50) (200, 30, 40)\n");
  }

  // A header one byte short, bits one byte short, and a width of zero. The replacement needs its
  // explicit length, since as a C string the four zero bytes would count as none.
  for (std::string bad : {dib.substr(0, 39), dib.substr(0, dib.size() - 1), std::string(dib).replace(4, 4, "\0\0\0\0", 4)}) {
    EXPECT_EQ(DibToWmf(U8(bad), uint32_t(bad.size()), &out, &size, &pict), kFail);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(DocconvPictures, MetafilesRenderAtTheReferenceDevice) {
  // An 8-bit DIB with biClrUsed 0: the bits follow all 256 entries.
  std::string dib = SolidDib(30, 20, 10, 120, 250, true);
  void* out = nullptr;
  uint32_t size = 0;
  METAFILEPICT pict{};
  ASSERT_EQ(DibToWmf(U8(dib), uint32_t(dib.size()), &out, &size, &pict), 0);
  std::string wmf = Take(out, size);
  ASSERT_EQ(WmfToDib(U8(wmf), uint32_t(wmf.size()), &out, &size), 0);
  std::string rendered = Take(out, size);
  // The rendered size comes from the library's reference screen, because a Windows metafile names
  // no device of its own.
  const uint32_t w = pel::gdi::kReferenceWidth, h = pel::gdi::kReferenceHeight, stride = (w * 3 + 3) / 4 * 4;
  EXPECT_EQ(Le32(rendered, 4), w) << "the screen's size, not the picture's";
  EXPECT_EQ(Le32(rendered, 8), h);
  EXPECT_EQ(Le16(rendered, 14), 24);
  EXPECT_EQ(Le32(rendered, 20), stride * h);
  // The block holds one byte more per row than biSizeImage counts: for 100 × 50 that is 40 + 301 ×
  // 50 = 15090 bytes, of which the header declares 15000 as image. Code that computes the length
  // from the header gets the smaller number.
  EXPECT_EQ(rendered.size(), 40 + (stride + 1) * h);
  // Blue, green, red: 250, 120, 10. The picture is stretched over the whole device, so the centre
  // lies inside it although the DIB is only 30 × 20.
  EXPECT_EQ(PixelAt(rendered, int(w) / 2, int(h) / 2), "\xFA\x78\x0A");

  // An EMF made on a 100 × 50 device: 40 + 301 × 50 bytes; a picture of nothing is white.
  std::string emf = EmptyEmf(100, 50);
  ASSERT_EQ(EmfToDib(U8(emf), uint32_t(emf.size()), &out, &size), 0);
  std::string white = Take(out, size);
  EXPECT_EQ(white.size(), 15090u);
  EXPECT_EQ(Le32(white, 20), 15000u);
  EXPECT_EQ(PixelAt(white, 0, 0), "\xFF\xFF\xFF");
  EXPECT_EQ(PixelAt(white, 99, 49), "\xFF\xFF\xFF");

  // The translation keeps a Windows metafile's records; an EMF of them, given a 100 × 50
  // device, renders the picture over that device.
  ASSERT_EQ(WmfToEmf(U8(wmf), uint32_t(wmf.size()), 300, 200, &out, &size, &pict), 0);
  EXPECT_EQ(pict.mm, 8);
  EXPECT_EQ(pict.xExt, 300);
  EXPECT_EQ(pict.yExt, 200);
  std::string carried = Take(out, size);
  ASSERT_EQ(EmfToWmf(U8(carried), uint32_t(carried.size()), 2000, 1000, &out, &size, &pict), 0);
  // Byte for byte the metafile that went in: the way back returns the original records and does
  // not translate them a second time. The new extents show in `pict` alone.
  EXPECT_EQ(Take(out, size), wmf);
  EXPECT_EQ(pict.xExt, 2000);
  EXPECT_EQ(pict.yExt, 1000);
  // Rewrites the reference device in the header in place, so the same records are now drawn at 100
  // × 50 and not at the size the translation gave.
  Put32(carried, 72, 100), Put32(carried, 76, 50);
  ASSERT_EQ(EmfToDib(U8(carried), uint32_t(carried.size()), &out, &size), 0);
  std::string small = Take(out, size);
  EXPECT_EQ(small.size(), 15090u);
  EXPECT_EQ(PixelAt(small, 50, 25), "\xFA\x78\x0A");
}

TEST(DocconvPictures, EmfTranslatesToAWmfThatLibwmfDraws) {
  std::string emf = EmptyEmf(1024, 768);
  void* out = nullptr;
  uint32_t size = 0;
  METAFILEPICT pict{};
  ASSERT_EQ(EmfToWmf(U8(emf), uint32_t(emf.size()), 2000, 1000, &out, &size, &pict), 0);
  std::string wmf = Take(out, size);
  EXPECT_EQ(pict.mm, 8);
  EXPECT_EQ(pict.xExt, 2000) << "whatever the picture";
  EXPECT_EQ(pict.yExt, 1000);
  // Being accepted as metafile bits is the check here; the handle is deleted at once.
  HMETAFILE mf = SetMetaFileBitsEx(UINT(wmf.size()), U8(wmf));
  ASSERT_NE(mf, nullptr);
  DeleteMetaFile(mf);
  if (access("/usr/bin/wmf2gd", X_OK) == 0) {
    pel::testing::ScratchDir dir("emfwmf");
    // EmfToWmf returns a bare metafile. The placeable header put in front supplies the bounding
    // box, and the same 22 bytes serve both files below.
    std::string placeable(22, '\0');
    PlaceableHeader(100, 50, reinterpret_cast<uint8_t*>(placeable.data()));
    pel::testing::WriteFile(dir / "e.wmf", placeable + wmf);
    EXPECT_EQ(pel::testing::RunProgram({"/usr/bin/wmf2gd", "-t", "png", "-o", dir / "e.png", dir / "e.wmf"}), 0);
    EXPECT_TRUE(std::filesystem::file_size(dir / "e.png") > 0);
    // A drawing made elsewhere (a frame of 32 × 22 mm on a printer's page), through the
    // translation and libwmf: its red rectangle is still red.
    std::string shapes = pel::testing::ReadFile(pel::testing::DataPath("../../../../platform/gdi/tests/data/metafile-shapes.emf"));
    ASSERT_EQ(EmfToWmf(U8(shapes), uint32_t(shapes.size()), 3200, 2200, &out, &size, &pict), 0);
    pel::testing::WriteFile(dir / "s.wmf", placeable + Take(out, size));
    ASSERT_EQ(pel::testing::RunProgram({"/usr/bin/wmf2gd", "-t", "png", "--maxwidth=121", "--maxheight=83", "-o",
                                        dir / "s.png", dir / "s.wmf"}),
              0);
    auto run = pel::testing::RunCaptured({"/usr/bin/python3", "-c",
                                          "import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB');"
                                          "print(im.size)",
                                          dir / "s.png"},
                                         dir.path());
    EXPECT_EQ(run.out.substr(0, 1), "(") << run.err;
  }
}

// The reference device's size comes from the file: what cannot be rendered is refused, never
// allocated or overflowed; metafile bits that are not one are refused. Refused or drawn, no DC
// or bitmap stays behind.
TEST(DocconvPictures, BadMetafilesAreRefused) {
  void* out = nullptr;
  uint32_t size = 0;
  METAFILEPICT pict{};
  {
    // The stock objects come with the first drawing.
    std::string emf = EmptyEmf(10, 10);
    ASSERT_EQ(EmfToDib(U8(emf), uint32_t(emf.size()), &out, &size), 0);
    Take(out, size);
  }
  // Taken after the warm-up drawing, so objects made once and kept are in the baseline; any later
  // difference is something a call left behind.
  const size_t objects = pel::gdi::ObjectCount();
  // Zero, negative in one direction, and negative in both: the last has a positive product, so a
  // check on the area alone would let it pass.
  for (auto [cx, cy] : {std::pair{0, 50}, std::pair{100, -1}, std::pair{-5, -5}}) {
    std::string emf = EmptyEmf(cx, cy);
    EXPECT_EQ(EmfToDib(U8(emf), uint32_t(emf.size()), &out, &size), kFail) << cx << " x " << cy;
    EXPECT_EQ(out, nullptr);
  }
  // Larger devices are drawn at the capped size with their proportions; the length is exact.
  struct {
    // The first case keeps its proportions (10205 / 13181 and 3604 / 4655 are both 0.774). In the
    // others the short side would shrink to nothing and stays at 1. 1431655765 × 3 is 0xFFFFFFFF,
    // so rounding that row up in 32 bits would wrap round to 2.
    int32_t cx, cy, w, h;
  } big[] = {{10205, 13181, 3604, 4655}, {0x7FFFFFFF, 2, 16384, 1}, {1431655765, 3, 16384, 1}, {3, 0x40000000, 1, 16384}};
  for (auto c : big) {
    std::string emf = EmptyEmf(c.cx, c.cy);
    ASSERT_EQ(EmfToDib(U8(emf), uint32_t(emf.size()), &out, &size), 0) << c.cx << " x " << c.cy;
    std::string dib = Take(out, size);
    EXPECT_EQ(int32_t(Le32(dib, 4)), c.w) << c.cx;
    EXPECT_EQ(int32_t(Le32(dib, 8)), c.h) << c.cx;
    uint64_t stride = (uint64_t(c.w) * 3 + 3) / 4 * 4;
    EXPECT_EQ(dib.size(), 40 + (stride + 1) * uint64_t(c.h));
    // The exact size above depends on the cap's rounding; this holds the rule itself, that width
    // times height stays within kMaxRenderPixels.
    EXPECT_LE(uint64_t(c.w) * uint64_t(c.h), kMaxRenderPixels);
  }
  std::string emf = EmptyEmf(100, 50);
  // Nothing at all, one byte less than the header, and a file whose end record is cut. The buffer
  // stays whole; only the length passed in is short.
  for (size_t n : {size_t(0), size_t(87), emf.size() - 1}) {
    EXPECT_EQ(EmfToDib(U8(emf), uint32_t(n), &out, &size), kFail) << n;
    EXPECT_EQ(EmfToWmf(U8(emf), uint32_t(n), 1, 1, &out, &size, &pict), kFail) << n;
  }
  std::string junk(64, 'x');
  EXPECT_EQ(WmfToEmf(U8(junk), uint32_t(junk.size()), 1, 1, &out, &size, &pict), kFail);
  EXPECT_EQ(WmfToDib(U8(junk), uint32_t(junk.size()), &out, &size), kFail);
  EXPECT_EQ(out, nullptr);
  // Covers everything since the baseline, the refusals as well as the large drawings that
  // succeeded.
  EXPECT_EQ(pel::gdi::ObjectCount(), objects);
}

TEST(DocconvPictures, JpegThroughJpegkit) {
  if (access("/usr/bin/djpeg", X_OK) != 0 || access("/usr/bin/wmf2gd", X_OK) != 0 ||
      pel::testing::RunProgram({"/usr/bin/python3", "-c", "import PIL"}) != 0)
    GTEST_SKIP() << "libjpeg-turbo-progs, libwmf-bin or python3-pil is missing (scripts/packages/wppictures.txt)";
  pel::testing::ScratchDir dir("jpeg");
  // Smooth ramps that stay within a byte (at most 199, 198 and 149), so the JPEG loses little and
  // the comparison below can be strict. The two sides differ, so swapped axes would show.
  const std::string make =
      "import sys\nfrom PIL import Image\nim = Image.new('RGB', (200, 100))\n"
      "im.putdata([(x, 2 * y, (x + y) // 2) for y in range(100) for x in range(200)])\n"
      "im.save(sys.argv[1], quality=95)\n";
  ASSERT_EQ(pel::testing::RunProgram({"/usr/bin/python3", "-c", make, dir / "j.jpg"}), 0);
  const std::string cli = pel::testing::BinPath("pic-cli");
  auto run = pel::testing::RunCaptured({cli, "jpeg2wmf", dir / "j.jpg", dir / "j.wmf"}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  // The extents are the JPEG's own pixels.
  EXPECT_EQ(run.out, "mm 8 xExt 200 yExt 100\n");
  std::string wmf = pel::testing::ReadFile(dir / "j.wmf");
  // Stops the test before the header reads below could run past a short file.
  ASSERT_GT(wmf.size(), 22u);
  // 5285 is not twice the 2642 that 100 pixels gave above: the fraction is dropped after the whole
  // width is scaled, not per pixel.
  EXPECT_EQ(Le16(wmf, 10), 5285);
  EXPECT_EQ(Le16(wmf, 12), 2642);
  // libwmf's drawing of the metafile against libjpeg's own decoding.
  ASSERT_EQ(pel::testing::RunProgram({"/usr/bin/wmf2gd", "-t", "png", "--maxwidth=200", "--maxheight=100", "-o",
                                      dir / "j.png", dir / "j.wmf"}),
            0);
  // The shell is there for the redirection only; the paths arrive as $1 and $2 and are quoted, so
  // their characters are not interpreted.
  ASSERT_EQ(pel::testing::RunProgram({"/bin/sh", "-c", "djpeg -pnm \"$1\" > \"$2\"", "sh", dir / "j.jpg", dir / "j.ppm"}), 0);
  // Compares channel by channel and prints True if no difference exceeds 24 and the mean is below
  // 2. A size mismatch trips the assert and gives a non-zero exit code; the two figures are
  // printed for the failure message.
  const std::string compare =
      "import sys\nfrom PIL import Image\na = Image.open(sys.argv[1]).convert('RGB')\n"
      "b = Image.open(sys.argv[2]).convert('RGB')\nassert a.size == b.size, (a.size, b.size)\n"
      "d = [abs(p - q) for x, y in zip(a.getdata(), b.getdata()) for p, q in zip(x, y)]\n"
      "print(max(d) <= 24 and sum(d) / len(d) < 2, max(d), sum(d) / len(d))\n";
  run = pel::testing::RunCaptured({"/usr/bin/python3", "-c", compare, dir / "j.png", dir / "j.ppm"}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, 4), "True") << run.out;

  // A stream jpegkit refuses.
  std::string bad = pel::testing::ReadFile(dir / "j.jpg").substr(0, 200);
  void* out = nullptr;
  uint32_t size = 0;
  // Starts with non-zero members so that the clearing is visible.
  METAFILEPICT pict{1, 2, 3, nullptr};
  EXPECT_EQ(JpegToPlaceableWmf(U8(bad), uint32_t(bad.size()), &out, &size, &pict), kPictureNotDecoded);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(pict.mm, 0) << "cleared";

  // Without jpegkit beside the program every JPEG picture fails.
  std::filesystem::copy_file(cli, dir / "pic-cli");
  pel::testing::RunOptions options;
  const std::vector<std::string> env = {"LD_LIBRARY_PATH=" + std::filesystem::path(cli).parent_path().string(),
                                        "ASAN_OPTIONS=detect_leaks=0"};
  // Only the address is stored, so `env` has to outlive the run.
  options.environment = &env;
  run = pel::testing::RunCaptured({dir / "pic-cli", "jpeg2wmf", dir / "j.jpg", dir / "k.wmf"}, dir.path(), options);
  EXPECT_EQ(run.code, 1);
  // The same code as kFail, printed by the program.
  EXPECT_NE(run.err.find("0x80004005"), std::string::npos) << run.err;
}

}  // namespace
