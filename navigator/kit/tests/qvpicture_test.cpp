// Picture import of the image-list items: ImageMagick's fixtures decoded as ImageMagick decodes
// them, a transparent GIF over the background, metafiles inkscape wrote, fitting, the answers
// for unknown, unreadable, damaged and too small requests.
#include "qvkit/qvpicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pel/ppmread.h"
#include "win32/owned.h"

namespace {

std::string Pic(const char* name) { return std::string(PEL_TEST_DATA_DIR) + "/pictures/" + name; }

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/qvpicture-XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup";
  }
  std::string Write(const char* name, const std::vector<BYTE>& bytes) const {
    std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
};

SIZE ImageSize(PKIMAGE image) {
  SIZE s{0, 0};
  while (PK_GetImagePixel(image, s.cx, 0) != CLR_INVALID) ++s.cx;
  while (PK_GetImagePixel(image, 0, s.cy) != CLR_INVALID) ++s.cy;
  return s;
}

int WorstChannel(COLORREF a, COLORREF b) {
  return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                   std::abs(GetBValue(a) - GetBValue(b))});
}

// Each fixture at its own size: BMP and GIF exact, JPEG within the decoders' rounding.
TEST(QvPicture, DecodedPixelsEqualImageMagicks) {
  struct Case {
    const char* file;
    int format;
    int tolerance;
  } cases[] = {{"pic.bmp", QVIMG_BMP, 0}, {"pic-core.bmp", QVIMG_BMP, 0}, {"pic.jpg", QVIMG_JPEG, 6},
               {"pic-o.gif", QVIMG_GIF, 0}};
  for (const Case& c : cases) {
    pel::testing::Pixmap ref;
    ASSERT_TRUE(pel::testing::ReadPnm(Pic((std::string(c.file) + ".ppm").c_str()), &ref)) << c.file;
    CQvImageListItem item(Pic(c.file).c_str(), "caption");
    ASSERT_EQ(item.LoadPicture(ref.width, ref.height, RGB(1, 2, 3), FALSE), 0) << c.file;
    EXPECT_EQ(item.GetFormat(), c.format);
    EXPECT_TRUE(item.IsOpaque());
    EXPECT_TRUE(item.IsEnabled());
    ASSERT_NE(item.picture, nullptr);
    SIZE s = ImageSize(item.picture);
    ASSERT_EQ(s.cx, ref.width);
    ASSERT_EQ(s.cy, ref.height);
    int worst = 0;
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x) worst = std::max(worst, WorstChannel(PK_GetImagePixel(item.picture, x, y), ref.At(x, y)));
    EXPECT_LE(worst, c.tolerance) << c.file;
    // The path is the full path, its name offset points at the file name.
    EXPECT_STREQ(static_cast<const char*>(item.path) + item.GetNameOffset(), c.file);
  }
}

TEST(QvPicture, TransparentGifShowsTheBackground) {
  pel::testing::Pixmap ref, alpha;
  ASSERT_TRUE(pel::testing::ReadPnm(Pic("pic-t.gif.ppm"), &ref));
  ASSERT_TRUE(pel::testing::ReadPnm(Pic("pic-t.gif.pgm"), &alpha));
  CQvImageListItem item(Pic("pic-t.gif").c_str(), "");
  const COLORREF ground = RGB(10, 200, 30);
  ASSERT_EQ(item.LoadPicture(ref.width, ref.height, ground, FALSE), 0);
  EXPECT_EQ(item.GetFormat(), QVIMG_GIF);
  EXPECT_FALSE(item.IsOpaque());
  int transparent = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      bool shows = GetRValue(alpha.At(x, y)) > 127;
      transparent += !shows;
      ASSERT_EQ(PK_GetImagePixel(item.picture, x, y), shows ? ref.At(x, y) : ground) << x << "," << y;
    }
  EXPECT_GT(transparent, 0);
}

TEST(QvPicture, PngIsUnknownAndUnreadableFilesFail) {
  CQvImageListItem png(Pic("pic.png").c_str(), "");
  EXPECT_EQ(png.LoadPicture(40, 40, 0, TRUE), 1);
  EXPECT_EQ(png.GetFormat(), QVIMG_UNKNOWN);
  EXPECT_EQ(png.picture, nullptr);

  CQvImageListItem missing("/nonexistent/picture.bmp", "");
  EXPECT_EQ(missing.LoadPicture(40, 40, 0, TRUE), 2);
  EXPECT_EQ(missing.GetFormat(), QVIMG_UNKNOWN);

  CQvImageListItem small(Pic("pic.bmp").c_str(), "");
  EXPECT_EQ(small.LoadPicture(3, 100, 0, TRUE), 3);
  EXPECT_EQ(small.GetFormat(), QVIMG_NOT_LOADED);
  EXPECT_EQ(small.picture, nullptr);
}

TEST(QvPicture, FittingKeepsTheProportions) {
  struct Case {
    int bw, bh, pw, ph, w, h;
  } cases[] = {{40, 40, 100, 50, 40, 20}, {10, 40, 100, 50, 10, 5}, {40, 40, 50, 100, 20, 40},
               {40, 40, 1, 1000, 1, 40}, {100, 100, 100, 50, 100, 50}};
  for (const Case& c : cases) {
    SIZE s = QvFitPicture(c.bw, c.bh, c.pw, c.ph);
    EXPECT_EQ(s.cx, c.w) << c.bw << "x" << c.bh << " " << c.pw << "x" << c.ph;
    EXPECT_EQ(s.cy, c.h);
  }
  CQvImageListItem item(Pic("pic.bmp").c_str(), "");
  ASSERT_EQ(item.LoadPicture(40, 40, 0, TRUE), 0);
  SIZE s = ImageSize(item.picture);
  EXPECT_EQ(s.cx, 40);
  EXPECT_EQ(s.cy, 20);
  // A second load replaces the picture.
  ASSERT_EQ(item.LoadPicture(50, 30, 0, FALSE), 0);
  s = ImageSize(item.picture);
  EXPECT_EQ(s.cx, 50);
  EXPECT_EQ(s.cy, 30);
}

TEST(QvPicture, FormatsAreRecognisedByContentThenName) {
  BYTE zero[20] = {};
  BYTE bm[20] = {'B', 'M'}, gif[20] = {'G', 'I', 'F'}, soi[20] = {0xFF, 0xD8}, jfif[20] = {};
  std::memcpy(jfif + 6, "JFIF", 4);
  EXPECT_EQ(QvSniffPictureFormat(bm, 20, "x.wmf"), QVIMG_BMP);
  EXPECT_EQ(QvSniffPictureFormat(gif, 20, "x"), QVIMG_GIF);
  EXPECT_EQ(QvSniffPictureFormat(soi, 20, "x"), QVIMG_JPEG);
  EXPECT_EQ(QvSniffPictureFormat(jfif, 20, "x"), QVIMG_JPEG);
  EXPECT_EQ(QvSniffPictureFormat(zero, 20, "PICTURE.EMF"), QVIMG_METAFILE);
  EXPECT_EQ(QvSniffPictureFormat(zero, 20, "old.wmf.bak"), QVIMG_METAFILE);
  EXPECT_EQ(QvSniffPictureFormat(zero, 20, "x.png"), QVIMG_UNKNOWN);
  EXPECT_EQ(QvSniffPictureFormat(bm, 19, "x.emf"), QVIMG_UNKNOWN);  // shorter than 20 bytes
}

// inkscape's EMF, its placeable WMF (the reader's third try) and the same WMF with the
// 22-byte header cut off, each at twice the size, with the red rectangle where it belongs.
TEST(QvPicture, MetafilesRenderAtTheRequestedSize) {
  TempDir dir;
  std::vector<BYTE> wmf = ReadBytes(Pic("shapes.wmf"));
  std::string plain = dir.Write("plain.WMF", std::vector<BYTE>(wmf.begin() + 22, wmf.end()));
  for (const std::string& path : {Pic("shapes.emf"), Pic("shapes.wmf"), plain}) {
    CQvImageListItem item(path.c_str(), "");
    ASSERT_EQ(item.LoadPicture(240, 160, RGB(0, 255, 255), FALSE), 0) << path;
    EXPECT_EQ(item.GetFormat(), QVIMG_METAFILE);
    SIZE s = ImageSize(item.picture);
    EXPECT_EQ(s.cx, 240);
    EXPECT_EQ(s.cy, 160);
    EXPECT_EQ(PK_GetImagePixel(item.picture, 70, 50), RGB(255, 0, 0)) << path;     // the rectangle
    EXPECT_EQ(PK_GetImagePixel(item.picture, 170, 100), RGB(0, 0, 255)) << path;  // the ellipse
  }
  // Keeping the aspect: the EMF's bounds are 3:2 (about), so a 100-pixel square gives 100 wide.
  CQvImageListItem kept(Pic("shapes.emf").c_str(), "");
  ASSERT_EQ(kept.LoadPicture(100, 100, 0, TRUE), 0);
  SIZE s = ImageSize(kept.picture);
  EXPECT_EQ(s.cx, 100);
  EXPECT_NEAR(s.cy, 69, 2);
}

// Every cut of each file, and headers whose sizes lie: a clean answer 2, never a crash.
TEST(QvPicture, TruncatedAndOversizedFilesFailCleanly) {
  TempDir dir;
  for (const char* name : {"pic.bmp", "pic-core.bmp", "shapes.wmf", "shapes.emf", "pic.jpg", "pic-t.gif"}) {
    std::vector<BYTE> bytes = ReadBytes(Pic(name));
    std::string ext = std::strrchr(name, '.');
    size_t step = std::max<size_t>(1, bytes.size() / 97);
    for (size_t cut = 20; cut + 1 < bytes.size(); cut += step) {
      std::string p = dir.Write(("cut" + ext).c_str(), std::vector<BYTE>(bytes.begin(), bytes.begin() + long(cut)));
      CQvImageListItem item(p.c_str(), "");
      int answer = item.LoadPicture(40, 30, 0, TRUE);
      // A GIF or JPEG cut late may still decode its first rows.
      if (ext == ".bmp" || ext == ".wmf" || ext == ".emf") EXPECT_EQ(answer, 2) << name << " cut at " << cut;
      else EXPECT_TRUE(answer == 0 || answer == 2) << name << " cut at " << cut;
    }
  }
  std::vector<BYTE> bmp = ReadBytes(Pic("pic.bmp"));
  struct Lie {
    size_t at;
    uint32_t value;
  } lies[] = {{18, 100000}, {22, 0x7FFFFFFF}, {18, 0xFFFFFFFF}, {28, 7}, {46, 0xFFFFFF}, {14, 0xFFFF}};
  for (const Lie& l : lies) {
    std::vector<BYTE> bad = bmp;
    std::memcpy(bad.data() + l.at, &l.value, 4);
    CQvImageListItem item(dir.Write("lie.bmp", bad).c_str(), "");
    EXPECT_EQ(item.LoadPicture(40, 30, 0, TRUE), 2) << l.at;
  }
  // A core header claiming a huge picture; a placeable WMF whose size runs past the file is
  // read up to the file's end (inkscape counts the 22-byte header in it) and still draws.
  std::vector<BYTE> core = ReadBytes(Pic("pic-core.bmp"));
  core[18] = core[19] = core[20] = core[21] = 0xFF;
  CQvImageListItem big(dir.Write("core.bmp", core).c_str(), "");
  EXPECT_EQ(big.LoadPicture(40, 30, 0, TRUE), 2);
  std::vector<BYTE> wmf = ReadBytes(Pic("shapes.wmf"));
  wmf[22 + 6] = 0xFF, wmf[22 + 7] = 0xFF, wmf[22 + 8] = 0x0F;
  CQvImageListItem runs(dir.Write("runs.wmf", wmf).c_str(), "");
  EXPECT_EQ(runs.LoadPicture(40, 30, 0, TRUE), 0);
}

// The file's block, the decoders' frames and masks and the DIBs made on the way are freed on
// every answer: whole files, cuts that fail and cuts that still decode.
TEST(QvPicture, NoAnswerLeavesAGlobalBlockBehind) {
  TempDir dir;
  const char* names[] = {"pic.bmp", "pic-core.bmp", "pic.jpg", "pic-o.gif", "pic-t.gif", "shapes.emf", "shapes.wmf"};
  {
    // The decoder libraries load once and stay; what they keep is not the pictures'.
    CQvImageListItem jpeg(Pic("pic.jpg").c_str(), ""), gif(Pic("pic-t.gif").c_str(), "");
    ASSERT_EQ(jpeg.LoadPicture(40, 30, 0, TRUE), 0);
    ASSERT_EQ(gif.LoadPicture(40, 30, 0, TRUE), 0);
  }
  const size_t before = pel::win32::GlobalBlockCount();
  for (const char* name : names) {
    std::vector<BYTE> bytes = ReadBytes(Pic(name));
    std::string ext = std::strrchr(name, '.');
    for (size_t cut : {bytes.size(), bytes.size() / 2, bytes.size() - 3, size_t(60)}) {
      std::string p = dir.Write(("leak" + ext).c_str(), std::vector<BYTE>(bytes.begin(), bytes.begin() + long(cut)));
      CQvImageListItem item(p.c_str(), "");
      int answer = item.LoadPicture(40, 30, RGB(9, 9, 9), TRUE);
      EXPECT_TRUE(answer == 0 || answer == 2) << name << " cut at " << cut;
      EXPECT_EQ(pel::win32::GlobalBlockCount(), before) << name << " cut at " << cut << " answered " << answer;
    }
  }
}

}  // namespace
