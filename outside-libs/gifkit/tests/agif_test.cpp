// gifkit's block-fed entries loaded by name as the HTML control binds them, on animations that
// ImageMagick writes at test time, checked frame by frame against ImageMagick's own composed
// frames (-coalesce).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfcdecoder/gfcdecoder.h"
#include "gifkit/agif.h"
#include "pel/shell.h"
#include "win32/globalmem.h"
#include "win32/library.h"

namespace {

bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct TempDir {
  std::string path;
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/gifkit-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path = buf.data();
  }
  ~TempDir() {
    if (!path.empty()) Shell("rm -rf '" + path + "'");
  }
};

// One frame as it came out: RGBA, alpha 0 where the mask says transparent.
struct Picture {
  int width = 0, height = 0;
  uint16_t delay = 0;
  std::vector<uint8_t> rgba;
};

// Reads a delivered 24-bit DIB and its mask; checks the DIB is black wherever the mask is 0.
Picture Take(const GFCConvertAGifBlock& b) {
  Picture p;
  p.width = b.block.width, p.height = b.block.height, p.delay = b.delay;
  const auto* dib = static_cast<const uint8_t*>(GlobalLock(b.block.bitmap));
  const auto* mask = b.mask ? static_cast<const uint8_t*>(GlobalLock(b.mask)) : nullptr;
  EXPECT_EQ(dib[14], 24);
  int32_t w, h;
  std::memcpy(&w, dib + 4, 4);
  std::memcpy(&h, dib + 8, 4);
  EXPECT_EQ(w, p.width);
  EXPECT_EQ(h, p.height);
  const size_t stride = ((size_t(w) * 24 + 31) / 32) * 4, mstride = ((size_t(w) + 31) / 32) * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* px = dib + 40 + size_t(h - 1 - y) * stride + 3 * size_t(x);
      const bool shows = !mask || (mask[48 + size_t(h - 1 - y) * mstride + size_t(x / 8)] & (0x80 >> (x % 8)));
      if (!shows) {
        EXPECT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 0) << "not black under the mask at " << x << "," << y;
      }
      p.rgba.insert(p.rgba.end(), {px[2], px[1], px[0], uint8_t(shows ? 255 : 0)});
    }
  GlobalUnlock(b.block.bitmap);
  GlobalFree(b.block.bitmap);
  if (b.mask) {
    GlobalUnlock(b.mask);
    GlobalFree(b.mask);
  }
  return p;
}

struct AGif : ::testing::Test {
  HMODULE lib = LoadLibraryA("gifkit.DLL");
  GFCConstructProc construct = nullptr;
  GFCDestructProc destruct = nullptr;
  GFCConvertAGifProc convert = nullptr;
  GFCDeleteAGifProc remove = nullptr;
  void* context = nullptr;
  TempDir tmp;

  void SetUp() override {
    ASSERT_NE(lib, nullptr);
    construct = reinterpret_cast<GFCConstructProc>(GetProcAddress(lib, "GFCConstructGif"));
    destruct = reinterpret_cast<GFCDestructProc>(GetProcAddress(lib, "GFCDestructGif"));
    convert = reinterpret_cast<GFCConvertAGifProc>(GetProcAddress(lib, "GFCConvertAGif"));
    remove = reinterpret_cast<GFCDeleteAGifProc>(GetProcAddress(lib, "GFCDeleteAGif"));
    ASSERT_TRUE(construct && destruct && convert && remove);
    context = construct(8);
    ASSERT_NE(context, nullptr);
    if (pel::testing::CommandOutput("command -v convert").empty()) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_FALSE(tmp.path.empty());
  }
  void TearDown() override {
    if (context) destruct(context);
    if (lib) FreeLibrary(lib);
  }

  // Feeds the file in pieces of `piece` bytes (the last call final), fetching every frame.
  // Returns the frames; `status` and `error` are those of the last call.
  std::vector<Picture> Decode(const std::vector<uint8_t>& file, size_t piece, int32_t* status = nullptr,
                              int32_t* error = nullptr, bool* sawWaiting = nullptr) {
    std::vector<Picture> frames;
    GFCConvertAGifBlock b{};
    for (size_t at = 0;;) {
      const size_t n = std::min(piece, file.size() - at);
      b.block.length = int32_t(n);
      b.block.data = file.data() + at;
      at += n;
      const bool final = at == file.size();
      convert(context, &b, final);
      // Drain what this block finished.
      while (b.block.status == 1) {
        EXPECT_EQ(b.frame, int32_t(frames.size()));
        EXPECT_EQ(b.block.x, 0);
        EXPECT_EQ(b.block.flag, 1);
        frames.push_back(Take(b));
        b.block.length = 0;
        convert(context, &b, final);
      }
      if (b.block.status == 0 && !b.done && sawWaiting) *sawWaiting = true;
      if (final || b.block.status == -2) break;
    }
    if (status) *status = b.block.status;
    if (error) *error = b.error;
    if (b.block.status == 0) {
      EXPECT_EQ(b.done, 1);
    }
    return frames;
  }

  std::string Make(const std::string& name, const std::string& args) {
    const std::string path = tmp.path + "/" + name;
    EXPECT_TRUE(Shell("convert " + args + " " + path)) << args;
    return path;
  }
};

// ImageMagick's composed frames and their delays.
std::vector<Picture> Reference(const std::string& gif, const std::string& dir) {
  std::vector<Picture> out;
  const std::string info = pel::testing::CommandOutput("identify -format '%T %W %H\\n' " + gif);
  if (!Shell("convert " + gif + " -coalesce -depth 8 RGBA:" + dir + "/ref.rgba")) return out;
  const std::vector<uint8_t> all = ReadBytes(dir + "/ref.rgba");
  size_t at = 0;
  int delay, w, h, used;
  for (const char* p = info.c_str(); std::sscanf(p, "%d %d %d\n%n", &delay, &w, &h, &used) == 3; p += used) {
    Picture f;
    f.width = w, f.height = h, f.delay = uint16_t(delay);
    const size_t n = size_t(w) * size_t(h) * 4;
    if (at + n > all.size()) break;
    f.rgba.assign(all.begin() + long(at), all.begin() + long(at + n));
    for (size_t i = 0; i < n; i += 4)  // what does not show has no colour
      if (f.rgba[i + 3] == 0) f.rgba[i] = f.rgba[i + 1] = f.rgba[i + 2] = 0;
    at += n;
    out.push_back(f);
  }
  return out;
}

void ExpectSame(const std::vector<Picture>& got, const std::vector<Picture>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].width, want[i].width) << what << " frame " << i;
    EXPECT_EQ(got[i].height, want[i].height) << what << " frame " << i;
    EXPECT_EQ(got[i].delay, want[i].delay) << what << " frame " << i;
    int differ = 0;
    for (size_t p = 0; p < got[i].rgba.size() && p < want[i].rgba.size(); ++p) differ += got[i].rgba[p] != want[i].rgba[p];
    EXPECT_EQ(differ, 0) << what << " frame " << i;
  }
}

TEST_F(AGif, AnimationsComposeLikeImageMagickInAnyPieces) {
  struct Case {
    const char* name;
    std::string args;
  };
  const std::string offsets =
      "-delay 10 -dispose none -size 16x12 gradient:red-blue \\( -size 6x5 xc:lime -repage +3+4 \\) "
      "-dispose background -delay 25 \\( -size 5x5 xc:yellow -repage +9+2 \\) -dispose previous "
      "\\( -size 4x3 xc:none -fill black -draw 'point 1,1' -repage +1+1 \\) "
      "\\( -size 3x3 xc:white -repage +12+8 \\) -loop 0";
  const Case cases[] = {
      // Two opaque frames of one size with their delays.
      {"two.gif", "-delay 30 -size 9x5 xc:red -delay 7 -size 9x5 gradient:green-yellow"},
      // Frames smaller than the screen at offsets, each kind of disposal, transparent parts.
      {"offsets.gif", offsets},
      // The same, interlaced.
      {"interlaced.gif", offsets + " -interlace Line"},
      // A picture of 200 colours, then a frame with a table of its own, one colour transparent.
      {"colours.gif", "-size 40x30 plasma:fractal -colors 200 -delay 5 \\( -size 40x30 gradient:white-navy "
                      "-colors 50 \\) -transparent navy"},
      // One frame, no animation.
      {"still.gif", "-size 7x3 xc:orange"},
  };
  for (const Case& c : cases) {
    const std::string& args = c.args;
    const std::string gif = Make(c.name, args);
    const std::vector<uint8_t> file = ReadBytes(gif);
    ASSERT_FALSE(file.empty()) << c.name;
    const std::vector<Picture> want = Reference(gif, tmp.path);
    ASSERT_FALSE(want.empty()) << c.name;
    for (size_t piece : {size_t(1), size_t(7), size_t(100), file.size()}) {
      ASSERT_NE(remove, nullptr);
      remove(context);  // a new file on the same context
      int32_t status = -9;
      bool waited = false;
      std::vector<Picture> got = Decode(file, piece, &status, nullptr, &waited);
      EXPECT_EQ(status, 0) << c.name << " in pieces of " << piece;
      if (piece == 1) {
        EXPECT_TRUE(waited) << c.name;
      }
      ExpectSame(got, want, std::string(c.name) + " in pieces of " + std::to_string(piece));
    }
  }
}

// Where the top-level blocks of a well-formed GIF begin (extensions, images, the trailer).
std::vector<size_t> Blocks(const std::vector<uint8_t>& f) {
  std::vector<size_t> at;
  size_t i = 13 + ((f[10] & 0x80) ? 3u << ((f[10] & 7) + 1) : 0);
  auto subBlocks = [&] {
    while (i < f.size() && f[i]) i += size_t(f[i]) + 1;
    ++i;
  };
  while (i < f.size()) {
    at.push_back(i);
    if (f[i] == 0x21) {
      i += 2;
      subBlocks();
    } else if (f[i] == 0x2C) {
      const uint8_t packed = f[i + 9];
      i += 10 + ((packed & 0x80) ? 3u << ((packed & 7) + 1) : 0) + 1;
      subBlocks();
    } else {
      break;
    }
  }
  return at;
}

TEST_F(AGif, TruncatedAndCorruptFilesAreClearErrors) {
  const std::vector<uint8_t> file =
      ReadBytes(Make("t.gif", "-delay 20 -size 30x20 plasma:fractal -delay 40 -size 30x20 gradient:red-blue"));
  ASSERT_GT(file.size(), 200u);
  std::vector<size_t> images;
  for (size_t b : Blocks(file))
    if (file[b] == 0x2C) images.push_back(b);
  ASSERT_EQ(images.size(), 2u);
  ASSERT_EQ(file.back(), 0x3B);
  // Fed a byte at a time, each frame comes with the byte that ends its image record.
  {
    std::vector<size_t> ends;
    const std::vector<size_t> blocks = Blocks(file);
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
      if (file[blocks[i]] == 0x2C) ends.push_back(blocks[i + 1]);
    std::vector<size_t> came;
    GFCConvertAGifBlock b{};
    for (size_t at = 0; at < file.size(); ++at) {
      b.block.length = 1;
      b.block.data = &file[at];
      convert(context, &b, at + 1 == file.size());
      for (; b.block.status == 1; convert(context, &b, 0)) {
        came.push_back(at + 1);
        GlobalFree(b.block.bitmap);
        if (b.mask) GlobalFree(b.mask);
        b.block.length = 0;
      }
    }
    EXPECT_EQ(came, ends);
    EXPECT_EQ(b.block.status, 0);
    EXPECT_EQ(b.done, 1);
  }
  int32_t status = 0, error = 0;
  // Cut anywhere: the frames before the cut come out, then the error; never a crash.
  const struct {
    size_t cut, frames;
  } cuts[] = {{0, 0}, {3, 0}, {12, 0}, {images[0] + 5, 0}, {images[0] + 30, 0}, {images[1] + 20, 1},
              {file.size() - 2, 1}, {file.size() - 1, 2}};
  for (const auto& c : cuts) {
    remove(context);
    std::vector<uint8_t> part(file.begin(), file.begin() + long(c.cut));
    std::vector<Picture> got = Decode(part, 16, &status, &error);
    EXPECT_EQ(status, -2) << c.cut;
    EXPECT_EQ(error, GFC_AGIF_TRUNCATED) << c.cut;
    EXPECT_EQ(got.size(), c.frames) << c.cut;
  }
  // Damaged files are refused as soon as the damage is read, and stay refused.
  const struct {
    size_t at;
    uint8_t value;
    int32_t error;
    size_t frames;
  } damages[] = {
      {2, 'X', GFC_AGIF_CORRUPT, 0},                // not a GIF signature
      {images[1], 0x99, GFC_AGIF_CORRUPT, 1},       // neither extension, image nor trailer
      {images[0] + 10, 12, GFC_AGIF_CORRUPT, 0},    // a code size LZW does not have
      {6, 0xFF, GFC_AGIF_TOO_LARGE, 0},             // a screen beyond the decoder's limits
  };
  for (const auto& d : damages) {
    std::vector<uint8_t> bad = file;
    bad[d.at] = d.value;
    if (d.error == GFC_AGIF_TOO_LARGE) bad[7] = bad[8] = bad[9] = 0xFF;
    remove(context);
    std::vector<Picture> got = Decode(bad, 64, &status, &error);
    EXPECT_EQ(status, -2) << d.at;
    EXPECT_EQ(error, d.error) << d.at;
    EXPECT_EQ(got.size(), d.frames) << d.at;
    GFCConvertAGifBlock again{};
    convert(context, &again, 1);
    EXPECT_EQ(again.block.status, -2);
    EXPECT_EQ(again.error, d.error);
  }
  // Only the trailer: a complete file without a frame.
  const uint8_t header[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
  remove(context);
  Decode(std::vector<uint8_t>(std::begin(header), std::end(header)), 4, &status, &error);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(error, GFC_AGIF_NO_IMAGE);

  // After an error the context decodes the next file.
  remove(context);
  EXPECT_EQ(Decode(file, 333, &status).size(), 2u);
  EXPECT_EQ(status, 0);
}

TEST_F(AGif, CallsOutsideTheContractAreRefused) {
  GFCConvertAGifBlock b{};
  int stray = 0;
  convert(&stray, &b, 0);  // not a context this library made
  EXPECT_EQ(b.block.status, -2);
  EXPECT_EQ(b.error, GFC_AGIF_BAD_CALL);
  b = GFCConvertAGifBlock{};
  b.block.length = -1;
  convert(context, &b, 0);
  EXPECT_EQ(b.error, GFC_AGIF_BAD_CALL);
  b = GFCConvertAGifBlock{};
  b.block.length = 5;  // no data
  convert(context, &b, 0);
  EXPECT_EQ(b.error, GFC_AGIF_BAD_CALL);
  remove(&stray);
  remove(nullptr);
  // A stream left half-read is freed with its context.
  const std::vector<uint8_t> file = ReadBytes(Make("h.gif", "-delay 20 -size 8x8 xc:red -size 8x8 xc:blue"));
  void* other = construct(0);
  b = GFCConvertAGifBlock{};
  b.block.length = int32_t(file.size() - 5);
  b.block.data = file.data();
  convert(other, &b, 0);
  ASSERT_EQ(b.block.status, 1);
  GlobalFree(b.block.bitmap);
  destruct(other);
  // The whole-file entry still serves its own callers on a context that decoded in blocks.
  GFCConvertRecord record{};
  record.decoder = context;
  record.self = &record;
  GFCSource source{uint32_t(file.size()), file.data(), 0, nullptr};
  int32_t frames = 0;
  Decode(file, 50);
  reinterpret_cast<GFCConvertTransparentGifProc>(GetProcAddress(lib, "GFCConvertTransparentGif"))(&record, &source,
                                                                                                   1, &frames);
  EXPECT_EQ(source.status, 1);
  EXPECT_EQ(frames, 2);
  for (HGLOBAL h : record.frames)
    if (h) GlobalFree(h);
}

}  // namespace
