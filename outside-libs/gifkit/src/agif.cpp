// The block-fed entries (gifkit/agif.h). giflib reads only whole files, so the input
// accumulates: a cheap scan of the block structure follows each block and tells when a whole
// image record (or the trailer, or something that is no record) is there; only then is giflib
// run, on the file's header followed by the input from the end of the last composed frame on.
// So a frame is composed once all of its data is there (a partial frame never shows), and the
// work stays linear in the input however it is cut.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <utility>
#include <vector>

#include "decoder.h"
#include "gfcdecoder/packeddib.h"
#include "gifkit/agif.h"
#include "win32/owned.h"

namespace gifkit {

namespace {

struct Frame {
  pel::win32::UniqueGlobal dib, mask;
  uint16_t delay = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // clipped to the screen
};

}  // namespace

struct AGifStream {
  std::vector<uint8_t> input;
  int32_t error = GFC_AGIF_OK;  // once set, every call refuses
  bool trailer = false;
  // The screen: RGBA, 0 alpha where nothing has shown yet; made at the first frame.
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> screen, saved;
  int composed = 0;  // frames decoded and composed so far
  size_t resumeAt = 0;  // where the record after the last composed frame begins (0: none yet)
  // The scan: how far the block structure is known, where in it, what it found.
  size_t header = 0;  // header, screen descriptor and global table; 0 until known
  size_t scanAt = 0;
  int scanPhase = 0;  // 0 at a record, 1 in an extension's sub-blocks, 2 in an image's
  int scannedImages = 0;
  bool scanEnded = false;  // the trailer or a byte that starts no record
  int lastDisposal = 0;
  Rect lastRect;
  std::deque<Frame> ready;  // composed, not yet fetched
  int fetched = 0;
};

void DeleteStream(Decoder* d) {
  delete d->stream;
  d->stream = nullptr;
}

namespace {

size_t TableBytes(uint8_t packed) { return (packed & 0x80) ? size_t(3) << ((packed & 7) + 1) : 0; }

// Advances the scan over what the input now holds.
void Scan(AGifStream& s) {
  const std::vector<uint8_t>& in = s.input;
  if (!s.header) {
    if (in.size() < 13) return;
    s.header = s.scanAt = 13 + TableBytes(in[10]);
  }
  while (!s.scanEnded && s.scanAt < in.size()) {
    size_t& at = s.scanAt;
    if (s.scanPhase == 0) {
      if (in[at] == 0x21) {
        if (at + 2 > in.size()) return;
        at += 2, s.scanPhase = 1;
      } else if (in[at] == 0x2C) {
        if (at + 10 > in.size()) return;
        const size_t skip = 10 + TableBytes(in[at + 9]) + 1;
        if (at + skip > in.size()) return;
        at += skip, s.scanPhase = 2;
      } else {
        s.scanEnded = true;  // the trailer, or damage for giflib to name
      }
    } else if (in[at] == 0) {
      if (s.scanPhase == 2) ++s.scannedImages;
      ++at, s.scanPhase = 0;
    } else {
      if (at + 1 + in[at] > in.size()) return;
      at += 1 + size_t(in[at]);
    }
  }
}

// giflib's input: the file's header, then the input from `from` on.
struct Reader {
  const std::vector<uint8_t>* input;
  size_t header, from, at;  // `at` counts the bytes handed out
  bool exhausted;
  // Where the next byte lies in the input.
  size_t Offset() const { return at < header ? at : from + (at - header); }
};

int Read(GifFileType* gif, GifByteType* out, int count) {
  auto* r = static_cast<Reader*>(gif->UserData);
  int given = 0;
  while (given < count) {
    const size_t at = r->Offset();
    const size_t end = r->at < r->header ? r->header : r->input->size();
    if (at >= end) {
      r->exhausted = true;
      break;
    }
    const size_t n = std::min(size_t(count - given), end - at);
    std::memcpy(out + given, r->input->data() + at, n);
    r->at += n;
    given += int(n);
  }
  return given;
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

// Outcome of one parse step.
enum class Step { Ok, More, Failed };

// The picture of the screen as it stands: a 24-bit DIB (black where transparent) and, when
// anything is transparent, its mask.
bool Snapshot(const AGifStream& s, Frame* out) {
  bool transparent = false;
  for (size_t i = 3; i < s.screen.size(); i += 4) transparent |= s.screen[i] == 0;
  out->dib.reset(gfc::NewDib(s.width, s.height, 24, 0));
  out->mask.reset(transparent ? gfc::NewDib(s.width, s.height, 1, 2) : nullptr);
  if (!out->dib || (transparent && !out->mask)) {
    *out = Frame{};
    return false;
  }
  pel::win32::GlobalLockGuard pixels(out->dib.get()), maskBits(out->mask.get());
  auto* p = pixels.as<uint8_t>() + 40;
  uint8_t* m = nullptr;
  if (maskBits) {
    m = maskBits.as<uint8_t>();
    m[40 + 4] = m[40 + 5] = m[40 + 6] = 0xFF;  // entry 1 white, entry 0 black
    m += 48;
  }
  const uint32_t stride = gfc::RowBytes(s.width, 24), mstride = gfc::RowBytes(s.width, 1);
  for (uint32_t y = 0; y < s.height; ++y) {
    uint8_t* row = p + size_t(s.height - 1 - y) * stride;
    uint8_t* mrow = m ? m + size_t(s.height - 1 - y) * mstride : nullptr;
    const uint8_t* in = s.screen.data() + size_t(y) * s.width * 4;
    for (uint32_t x = 0; x < s.width; ++x, in += 4) {
      if (!in[3]) continue;
      row[3 * x] = in[2], row[3 * x + 1] = in[1], row[3 * x + 2] = in[0];
      if (mrow) mrow[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return true;
}

void Fill(std::vector<uint8_t>& screen, uint32_t width, const Rect& r, const std::vector<uint8_t>* from) {
  for (int y = r.top; y < r.bottom; ++y) {
    const size_t at = (size_t(y) * width + size_t(r.left)) * 4, n = size_t(r.right - r.left) * 4;
    if (from) std::memcpy(screen.data() + at, from->data() + at, n);
    else std::memset(screen.data() + at, 0, n);
  }
}

// Decodes the image whose descriptor was just read and composes it (disposal of the frame
// before it first).
Step ComposeFrame(AGifStream& s, GifFileType* gif, const GraphicsControlBlock& gcb, int32_t* error) {
  const GifImageDesc& d = gif->Image;
  if (d.Width < 0 || d.Height < 0 || d.Left < 0 || d.Top < 0) return *error = GFC_AGIF_CORRUPT, Step::Failed;
  const uint64_t pixels = uint64_t(d.Width) * uint64_t(d.Height);
  if (d.Width > int(gfc::kMaxSide) || d.Height > int(gfc::kMaxSide) || pixels > gfc::kMaxPixels)
    return *error = GFC_AGIF_TOO_LARGE, Step::Failed;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map) return *error = GFC_AGIF_CORRUPT, Step::Failed;
  std::vector<GifPixelType> raster(static_cast<size_t>(pixels));
  if (pixels) {
    // Interlaced rows come in four passes.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (int y = d.Interlace ? start[pass] : 0; y < d.Height; y += d.Interlace ? step[pass] : 1)
        if (DGifGetLine(gif, raster.data() + size_t(y) * size_t(d.Width), d.Width) != GIF_OK) return Step::More;
  } else {
    // Nothing to draw: pass over its data.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return Step::More;
    while (block)
      if (DGifGetCodeNext(gif, &block) != GIF_OK) return Step::More;
  }

  if (s.screen.empty()) {
    s.width = uint32_t(std::max(gif->SWidth, 0));
    s.height = uint32_t(std::max(gif->SHeight, 0));
    if (s.width == 0 || s.height == 0) {  // a screen that claims nothing takes the first frame's extent
      s.width = uint32_t(d.Left) + uint32_t(d.Width);
      s.height = uint32_t(d.Top) + uint32_t(d.Height);
    }
    if (s.width == 0 || s.height == 0 || s.width > gfc::kMaxSide || s.height > gfc::kMaxSide ||
        uint64_t(s.width) * s.height > gfc::kMaxPixels)
      return *error = GFC_AGIF_TOO_LARGE, Step::Failed;
    s.screen.assign(size_t(s.width) * s.height * 4, 0);
  } else if (s.lastDisposal == DISPOSE_BACKGROUND) {
    Fill(s.screen, s.width, s.lastRect, nullptr);
  } else if (s.lastDisposal == DISPOSE_PREVIOUS && !s.saved.empty()) {
    Fill(s.screen, s.width, s.lastRect, &s.saved);
  }
  Rect r;
  r.left = std::min<int>(d.Left, int(s.width));
  r.top = std::min<int>(d.Top, int(s.height));
  r.right = int(std::min<int64_t>(int64_t(d.Left) + d.Width, s.width));
  r.bottom = int(std::min<int64_t>(int64_t(d.Top) + d.Height, s.height));
  if (gcb.DisposalMode == DISPOSE_PREVIOUS) s.saved = s.screen;
  else s.saved.clear();
  // A frame wholly right of the screen leaves an empty row span: no row pointer is formed for it.
  for (int y = r.top; r.left < r.right && y < r.bottom; ++y) {
    const GifPixelType* in = raster.data() + size_t(y - d.Top) * size_t(d.Width) + size_t(r.left - d.Left);
    uint8_t* out = s.screen.data() + (size_t(y) * s.width + size_t(r.left)) * 4;
    for (int x = r.left; x < r.right; ++x, ++in, out += 4) {
      if (*in == gcb.TransparentColor) continue;
      if (*in < map->ColorCount) {
        const GifColorType& c = map->Colors[*in];
        out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue;
      } else {
        out[0] = out[1] = out[2] = 0;  // an index past the table shows black
      }
      out[3] = 255;
    }
  }
  s.lastDisposal = gcb.DisposalMode;
  s.lastRect = r;
  Frame f;
  if (!Snapshot(s, &f)) return *error = GFC_AGIF_NO_MEMORY, Step::Failed;
  f.delay = uint16_t(std::clamp(gcb.DelayTime, 0, 65535));
  s.ready.push_back(std::move(f));
  ++s.composed;
  return Step::Ok;
}

// Decodes and composes the next frame(s) from where the last composed one ended. Sets the
// stream's error on a damaged file.
void Parse(AGifStream& s) {
  // Before the first frame the whole input is read; after it, the header and the rest.
  Reader reader{&s.input, s.resumeAt ? s.header : 0, s.resumeAt, 0, false};
  int error = 0;
  GifCloser file{DGifOpen(&reader, Read, &error)};
  auto failed = [&](int32_t code) {
    if (!reader.exhausted) s.error = code;
  };
  if (!file.gif) return failed(error == D_GIF_ERR_NOT_ENOUGH_MEM ? GFC_AGIF_NO_MEMORY : GFC_AGIF_CORRUPT);
  GifFileType* gif = file.gif;
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return failed(GFC_AGIF_CORRUPT);
    if (type == TERMINATE_RECORD_TYPE) {
      s.trailer = true;
      return;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return failed(GFC_AGIF_CORRUPT);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return failed(GFC_AGIF_CORRUPT);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return failed(GFC_AGIF_CORRUPT);
    // One composed frame waits at most: the rest are composed as they are fetched.
    if (!s.ready.empty()) return;
    if (DGifGetImageDesc(gif) != GIF_OK) return failed(GFC_AGIF_CORRUPT);
    int32_t code = GFC_AGIF_CORRUPT;
    switch (ComposeFrame(s, gif, gcb, &code)) {
      case Step::Ok: break;
      case Step::More: return failed(GFC_AGIF_CORRUPT);
      case Step::Failed: s.error = code; return;
    }
    s.resumeAt = reader.Offset();
    gcb = GraphicsControlBlock{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  }
}

void Refuse(GFCConvertAGifBlock* block, int32_t error) {
  block->block.status = -2;
  block->error = error;
}

}  // namespace
}  // namespace gifkit

using gifkit::AGifStream;
using gifkit::Decoder;

extern "C" PEL_EXPORT void GFCConvertAGif(void* context, GFCConvertAGifBlock* block, int32_t final) {
  if (!block) return;
  if (!context || !gifkit::liveDecoders.Contains(context) || block->block.length < 0 ||
      (block->block.length > 0 && !block->block.data))
    return gifkit::Refuse(block, GFC_AGIF_BAD_CALL);
  auto* d = static_cast<Decoder*>(context);
  try {
    if (!d->stream) d->stream = new AGifStream;
    AGifStream& s = *d->stream;
    if (s.error) return gifkit::Refuse(block, s.error);
    const auto* p = static_cast<const uint8_t*>(block->block.data);
    const size_t n = size_t(block->block.length);
    if (n && !s.trailer) {
      if (s.input.size() + n > kAGifInputLimit) {
        s.error = GFC_AGIF_TOO_LARGE;
        return gifkit::Refuse(block, s.error);
      }
      s.input.insert(s.input.end(), p, p + n);
      gifkit::Scan(s);
    }
    // giflib runs when the scan shows a whole record to read, and on the last block.
    if (!s.trailer && s.ready.empty() && (s.scannedImages > s.composed || s.scanEnded || final))
      gifkit::Parse(s);
    if (!s.ready.empty()) {
      gifkit::Frame f = std::move(s.ready.front());
      s.ready.pop_front();
      block->block.status = 1;
      block->block.bitmap = f.dib.release();
      block->block.x = block->block.y = 0;
      block->block.flag = 1;
      block->block.width = int16_t(s.width);
      block->block.height = int16_t(s.height);
      block->mask = f.mask.release();
      block->frame = s.fetched++;
      block->delay = f.delay;
      block->done = s.trailer && s.ready.empty();
      block->error = GFC_AGIF_OK;
      return;
    }
    if (s.error) return gifkit::Refuse(block, s.error);
    if (final && !s.trailer) s.error = GFC_AGIF_TRUNCATED;
    else if (s.trailer && s.composed == 0) s.error = GFC_AGIF_NO_IMAGE;
    if (s.error) return gifkit::Refuse(block, s.error);
    block->block.status = 0;
    block->done = s.trailer;
  } catch (const std::bad_alloc&) {
    if (d->stream) d->stream->error = GFC_AGIF_NO_MEMORY;
    gifkit::Refuse(block, GFC_AGIF_NO_MEMORY);
  }
}

extern "C" PEL_EXPORT void GFCDeleteAGif(void* context) {
  if (!context || !gifkit::liveDecoders.Contains(context)) return;
  gifkit::DeleteStream(static_cast<Decoder*>(context));
}
