// jpegkit and gifkit loaded by name as their callers load them, in both call patterns, checked
// against ImageMagick's decoding of the same files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfcdecoder/gfcdecoder.h"
#include "pel/ppmread.h"
#include "win32/globalmem.h"
#include "win32/library.h"

namespace {

std::string Data(const char* name) { return std::string(PEL_TEST_DATA_DIR) + "/" + name; }

std::vector<uint8_t> ReadBytes(const char* name) {
  std::ifstream in(Data(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

template <typename F>
F Entry(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

// A packed DIB's pixel (bottom-up rows; 1, 8 or 24 bits).
COLORREF DibPixel(const uint8_t* dib, int x, int y) {
  int32_t w, h;
  uint16_t bpp;
  uint32_t used;
  std::memcpy(&w, dib + 4, 4);
  std::memcpy(&h, dib + 8, 4);
  std::memcpy(&bpp, dib + 14, 2);
  std::memcpy(&used, dib + 32, 4);
  uint32_t colours = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
  const uint8_t* table = dib + 40;
  const uint8_t* rows = table + 4 * colours;
  const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  const uint8_t* row = rows + size_t(h - 1 - y) * stride;
  if (bpp == 24) return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  unsigned index = bpp == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
  return RGB(table[4 * index + 2], table[4 * index + 1], table[4 * index]);
}

void DibSize(const uint8_t* dib, int* w, int* h, int* bpp) {
  int32_t v;
  std::memcpy(&v, dib + 4, 4);
  *w = v;
  std::memcpy(&v, dib + 8, 4);
  *h = v;
  *bpp = dib[14];
}

struct Decoders : ::testing::Test {
  HMODULE jpeg = LoadLibraryA("jpegkit.DLL");
  HMODULE gif = LoadLibraryA("gifkit.DLL");
  ~Decoders() override {
    if (jpeg) FreeLibrary(jpeg);
    if (gif) FreeLibrary(gif);
  }

  struct GifEntries {
    GFCConstructProc construct;
    GFCConvertTransparentGifProc convert;
    GFCDestructProc destruct;
  };
  GifEntries Gif() {
    return {Entry<GFCConstructProc>(gif, "GFCConstructGif"),
            Entry<GFCConvertTransparentGifProc>(gif, "GFCConvertTransparentGif"),
            Entry<GFCDestructProc>(gif, "GFCDestructGif")};
  }

  // The conversion-record pattern: the record, its source and the decoder as the kit sets them.
  struct Run {
    GFCConvertRecord record{};
    GFCSource source{};
    std::vector<uint8_t> file;
    ~Run() {
      for (HGLOBAL h : record.frames)
        if (h) GlobalFree(h);
      for (HGLOBAL h : record.masks)
        if (h) GlobalFree(h);
    }
  };
  void Prepare(Run* run, const char* name, uint16_t depth, void* decoder) {
    run->file = ReadBytes(name);
    run->record.depth = depth;
    run->record.one = 1;
    run->record.decoder = decoder;
    run->record.self = &run->record;
    run->source.size = uint32_t(run->file.size());
    run->source.data = run->file.data();
  }
};

TEST_F(Decoders, JpegThroughTheConversionRecordMatchesImageMagick) {
  ASSERT_NE(jpeg, nullptr);
  auto construct = Entry<GFCConstructProc>(jpeg, "GFCConstructJpeg");
  auto convert = Entry<GFCConvertJpegProc>(jpeg, "GFCConvertJpeg");
  auto destruct = Entry<GFCDestructProc>(jpeg, "GFCDestructJpeg");
  ASSERT_TRUE(construct && convert && destruct);
  void* decoder = construct(24);
  ASSERT_NE(decoder, nullptr);
  Run run;
  Prepare(&run, "pic.jpg", 24, decoder);
  convert(&run.record, &run.source, 1);
  destruct(decoder);
  ASSERT_EQ(run.source.status, 1);
  EXPECT_NE(run.source.image, nullptr);
  ASSERT_NE(run.record.frames[0], nullptr);
  EXPECT_EQ(run.record.frames[1], nullptr);
  pel::testing::Pixmap ref;
  ASSERT_TRUE(pel::testing::ReadPnm(Data("pic.jpg.ppm"), &ref));
  auto* dib = static_cast<const uint8_t*>(GlobalLock(run.record.frames[0]));
  int w, h, bpp;
  DibSize(dib, &w, &h, &bpp);
  ASSERT_EQ(w, ref.width);
  ASSERT_EQ(h, ref.height);
  EXPECT_EQ(bpp, 24);
  // Both decode with libjpeg-turbo; a small tolerance covers another IDCT or upsampling choice.
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF a = DibPixel(dib, x, y), b = ref.At(x, y);
      worst = std::max({worst, std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                        std::abs(GetBValue(a) - GetBValue(b))});
    }
  EXPECT_LE(worst, 6);
  GlobalUnlock(run.record.frames[0]);
}

TEST_F(Decoders, JpegThroughTheDecodingContextIsOwnedUntilDeleted) {
  ASSERT_NE(jpeg, nullptr);
  auto construct = Entry<GFCConstructProc>(jpeg, "GFCConstructJpeg");
  auto convert = Entry<GFCConvertJpegProc>(jpeg, "GFCConvertJpeg");
  auto remove = Entry<GFCDeleteJpegProc>(jpeg, "GFCDeleteJpeg");
  auto destruct = Entry<GFCDestructProc>(jpeg, "GFCDestructJpeg");
  ASSERT_TRUE(construct && convert && remove && destruct);
  std::vector<uint8_t> file = ReadBytes("pic.jpg");
  for (bool good : {true, false}) {
    GFCJpegContext context{};
    context.decoder = construct(0);
    ASSERT_NE(context.decoder, nullptr);
    context.source.size = uint32_t(good ? file.size() : 300);  // cut: refused
    context.source.data = file.data();
    convert(&context, &context.source, 1);
    if (good) {
      ASSERT_EQ(context.source.status, 1);
      ASSERT_NE(context.source.image, nullptr);
      int w, h, bpp;
      DibSize(static_cast<const uint8_t*>(context.source.image), &w, &h, &bpp);
      EXPECT_EQ(w, 100);
      EXPECT_EQ(h, 50);
    } else {
      EXPECT_NE(context.source.status, 1);
      EXPECT_EQ(context.source.image, nullptr);
    }
    remove(&context);
    EXPECT_EQ(context.source.image, nullptr);
    destruct(context.decoder);
  }
}

TEST_F(Decoders, TransparentGifGivesImageAndMaskLikeImageMagick) {
  ASSERT_NE(gif, nullptr);
  auto [construct, convert, destruct] = Gif();
  ASSERT_TRUE(construct && convert && destruct);
  void* decoder = construct(0);
  ASSERT_NE(decoder, nullptr);
  Run run;
  Prepare(&run, "pic-t.gif", 8, decoder);
  int32_t frames = -1;
  convert(&run.record, &run.source, 1, &frames);
  destruct(decoder);
  ASSERT_EQ(run.source.status, 1);
  EXPECT_EQ(frames, 1);
  ASSERT_NE(run.record.frames[0], nullptr);
  ASSERT_NE(run.record.masks[0], nullptr);
  pel::testing::Pixmap colours, alpha;
  ASSERT_TRUE(pel::testing::ReadPnm(Data("pic-t.gif.ppm"), &colours));
  ASSERT_TRUE(pel::testing::ReadPnm(Data("pic-t.gif.pgm"), &alpha));
  auto* image = static_cast<const uint8_t*>(GlobalLock(run.record.frames[0]));
  auto* mask = static_cast<const uint8_t*>(GlobalLock(run.record.masks[0]));
  int w, h, bpp;
  DibSize(image, &w, &h, &bpp);
  ASSERT_EQ(w, colours.width);
  ASSERT_EQ(h, colours.height);
  EXPECT_EQ(bpp, 8);
  int hidden = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(DibPixel(image, x, y), colours.At(x, y)) << x << "," << y;
      bool shows = GetRValue(alpha.At(x, y)) > 127;
      ASSERT_EQ(DibPixel(mask, x, y) == RGB(255, 255, 255), shows) << x << "," << y;
      hidden += !shows;
    }
  EXPECT_EQ(hidden, 11 * 16);  // the magenta rectangle
  GlobalUnlock(run.record.frames[0]);
  GlobalUnlock(run.record.masks[0]);
}

TEST_F(Decoders, OpaqueGifHasNoMaskAndBadDataIsRefused) {
  ASSERT_NE(gif, nullptr);
  auto [construct, convert, destruct] = Gif();
  ASSERT_TRUE(construct && convert && destruct);
  void* decoder = construct(0);
  Run run;
  Prepare(&run, "pic-o.gif", 8, decoder);
  int32_t frames = 0;
  convert(&run.record, &run.source, 1, &frames);
  ASSERT_EQ(run.source.status, 1);
  EXPECT_EQ(run.record.masks[0], nullptr);
  pel::testing::Pixmap ref;
  ASSERT_TRUE(pel::testing::ReadPnm(Data("pic-o.gif.ppm"), &ref));
  auto* image = static_cast<const uint8_t*>(GlobalLock(run.record.frames[0]));
  EXPECT_EQ(DibPixel(image, 3, 4), ref.At(3, 4));
  EXPECT_EQ(DibPixel(image, 0, 0), ref.At(0, 0));
  GlobalUnlock(run.record.frames[0]);

  // Cut short, and a JPEG handed to the GIF decoder: refused, nothing produced.
  for (const char* name : {"pic-t.gif", "pic.jpg"}) {
    Run bad;
    Prepare(&bad, name, 8, decoder);
    if (std::string(name) == "pic-t.gif") bad.source.size = 30;
    convert(&bad.record, &bad.source, 1, &frames);
    EXPECT_NE(bad.source.status, 1) << name;
    EXPECT_EQ(bad.record.frames[0], nullptr) << name;
    EXPECT_EQ(frames, 0);
  }
  // A record known only by the decoder it carries is a conversion record too; one with
  // neither its own address nor a live decoder is not.
  Run byHandle;
  Prepare(&byHandle, "pic-o.gif", 8, decoder);
  byHandle.record.self = nullptr;
  convert(&byHandle.record, &byHandle.source, 1, &frames);
  EXPECT_EQ(byHandle.source.status, 1);
  destruct(decoder);
  Run stray;
  Prepare(&stray, "pic-o.gif", 8, decoder);  // destructed: no longer live
  stray.record.self = nullptr;
  convert(&stray.record, &stray.source, 1, &frames);
  EXPECT_NE(stray.source.status, 1);
  destruct(decoder);  // twice: ignored
}

}  // namespace
