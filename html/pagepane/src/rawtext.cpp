// Raw text line ends, and the points that named anchors and fragment names stand for.
#include "pagepane/htmrawtext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "pagepane/htmimage.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmshared.h"
#include "paintkit/paintkit.h"
#include "win32/windows.h"

void HtmNormalizeLineEnds(char* text) {
  if (!text) return;
  // A CR LF or LF CR pair is one line end; any other CR or LF is one by itself.
  char* w = text;
  for (const char* r = text; *r; ++r) {
    const char c = *r;
    if (c != '\r' && c != '\n') {
      *w++ = c;
      continue;
    }
    if ((r[1] == '\r' || r[1] == '\n') && r[1] != c) ++r;
    *w++ = '\n';
  }
  *w = 0;
}

namespace {

// The store's current block comes back when the look-up is done.
struct KeepSelection {
  explicit KeepSelection(CHtmBlockStore& s) : store(s), id(s.Current()) {}
  ~KeepSelection() {
    if (id != kHtmNone) store.SelectBlock(id);
  }
  CHtmBlockStore& store;
  int32_t id;
};

}  // namespace

bool HtmIsBlockShown(CHtmBlockStore& store, int32_t id) {
  // Parents are bounded by the table; a loop in a damaged chain ends the walk unshown.
  for (int depth = 0; id != kHtmNone && id >= 0 && depth < CHtmBlockTable::kSlots * CHtmBlockTable::kChunks; ++depth) {
    HtmBlockEntry e;
    if (!store.ReadBlockEntry(id, &e)) return false;
    if (e.visibility == 1) return true;
    if (e.visibility != 0) return false;
    if (id == store.Root()) return false;
    id = e.parent;
  }
  return false;
}

bool HtmNamedAnchorPoint(CHtmBlockStore& store, const char* name, POINT* out) {
  if (!name || !out) return false;
  const size_t length = std::strlen(name);
  if (length > size_t(kHtmAnchorNameMax)) return false;
  KeepSelection keep(store);
  HtmNamedAnchorRecord r;
  for (DWORD i = 0, n = store.NamedAnchorCount(); i < n; ++i) {
    if (!store.ReadNamedAnchor(i, &r) || std::strncmp(r.name, name, kHtmAnchorNameMax + 1) != 0) continue;
    if (r.block == kHtmNone) return false;
    if (!HtmIsBlockShown(store, r.block) || !store.SelectBlock(r.block)) continue;
    *out = store.PointToView(r.x, r.y);
    return true;
  }
  return false;
}

bool HtmFragmentPoint(CHtmBlockStore& store, const char* name, bool toEnd, POINT* out) {
  if (!name || !out) return false;
  if (!strcasecmp(name, "top") || !strcasecmp(name, "start")) {
    KeepSelection keep(store);
    if (store.Root() == kHtmNone || !store.SelectBlock(store.Root())) return false;
    *out = store.PointToView(0, 0);
    return true;
  }
  if (toEnd && (!strcasecmp(name, "bottom") || !strcasecmp(name, "end") || !strcasecmp(name, "urllist"))) {
    KeepSelection keep(store);
    *out = POINT{0, store.GetContentSize().cy};
    return true;
  }
  return false;
}

// ---- screen bitmaps

namespace {

struct PaintImageCalls {
  PKIMAGE (*create)(int, int, int);
  BOOL (*load)(PKIMAGE, const BITMAPINFO*, const void*);
  void (*destroy)(PKIMAGE);
};

// paintkit's image calls stay exported by name.
const PaintImageCalls& PaintImages() {
  static const PaintImageCalls calls = [] {
    PaintImageCalls c{};
    if (HMODULE lib = LoadLibraryA("paintkit.dll")) {
      c.create = reinterpret_cast<PKIMAGE (*)(int, int, int)>(GetProcAddress(lib, "PK_CreateImage"));
      c.load = reinterpret_cast<BOOL (*)(PKIMAGE, const BITMAPINFO*, const void*)>(GetProcAddress(lib, "PK_LoadImageBits"));
      c.destroy = reinterpret_cast<void (*)(PKIMAGE)>(GetProcAddress(lib, "PK_DeleteImage"));
    }
    return c;
  }();
  return calls;
}

// A locked packed DIB: its header, palette and pixels.
struct LockedDib {
  explicit LockedDib(HGLOBAL h) : handle(h) {
    if (!h) return;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    if (!p) return;
    locked = true;
    const size_t total = GlobalSize(h);
    if (total < sizeof(BITMAPINFOHEADER)) return;
    header = reinterpret_cast<BITMAPINFOHEADER*>(p);
    const size_t colours = size_t(HtmDibColorCount(header));
    const size_t at = header->biSize + colours * sizeof(RGBQUAD);
    bytes = HtmDibPixelBytes(*header);
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biCompression != BI_RGB || !bytes || at > total ||
        total - at < bytes) {
      header = nullptr;
      return;
    }
    palette = reinterpret_cast<RGBQUAD*>(p + header->biSize);
    paletteSize = colours;
    bits = p + at;
  }
  ~LockedDib() {
    if (locked) GlobalUnlock(handle);
  }
  LockedDib(const LockedDib&) = delete;
  LockedDib& operator=(const LockedDib&) = delete;
  HGLOBAL handle;
  bool locked = false;
  BITMAPINFOHEADER* header = nullptr;
  RGBQUAD* palette = nullptr;
  size_t paletteSize = 0;
  uint8_t* bits = nullptr;
  size_t bytes = 0;
};

size_t RowBytes(const BITMAPINFOHEADER& h) { return (size_t(h.biBitCount) * size_t(h.biWidth) + 31) / 32 * 4; }

// The first used palette entry that is pure white; -1 when none (a header counting none has none).
int WhiteIndex(const LockedDib& dib) {
  const size_t used = std::min<size_t>(dib.header->biClrUsed, dib.paletteSize);
  for (size_t i = 0; i < used; ++i) {
    const RGBQUAD& q = dib.palette[i];
    if (q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255) return int(i);
  }
  return -1;
}

// paintkit keeps pictures in full colour and masks in one bit.
PKIMAGE BuildImage(const BITMAPINFOHEADER& header, const void* bits, bool mask) {
  const PaintImageCalls& pk = PaintImages();
  if (!pk.create || !pk.load) return nullptr;
  PKIMAGE image = pk.create(header.biWidth, std::abs(header.biHeight), mask ? 1 : 24);
  if (image && !pk.load(image, reinterpret_cast<const BITMAPINFO*>(&header), bits)) {
    if (pk.destroy) pk.destroy(image);
    image = nullptr;
  }
  return image;
}

}  // namespace

size_t HtmDibPixelBytes(const BITMAPINFOHEADER& header) {
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biBitCount == 0 || header.biBitCount > 32) return 0;
  const uint64_t rows = uint64_t(std::abs(int64_t(header.biHeight)));
  const uint64_t bytes = (uint64_t(header.biBitCount) * uint64_t(header.biWidth) + 31) / 32 * 4 * rows;
  return bytes > (uint64_t(256) << 20) ? 0 : size_t(bytes);
}

std::vector<uint8_t> HtmCopyDibPixels(const BITMAPINFOHEADER& header, const void* bits) {
  const size_t n = bits ? HtmDibPixelBytes(header) : 0;
  const auto* p = static_cast<const uint8_t*>(bits);
  return n ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

bool HtmPrepareScreenBitmap(CHtmImageData* image, HtmScreenBitmaps* bitmaps) {
  if (!image || !bitmaps) return false;
  EnterCriticalSection(&image->m_lock);
  if (!bitmaps->picture && !image->m_frames.empty()) {
    const HtmImageFrame& frame = image->m_frames.front();
    LockedDib dib(frame.dib.get());
    if (dib.bits) {
      LockedDib mask(frame.mask.get());
      // The mask must cover the picture pixel for pixel to be folded into it.
      const bool foldable = mask.bits && dib.header->biBitCount <= 8 && mask.header->biBitCount == 1 &&
                            mask.header->biWidth == dib.header->biWidth &&
                            std::abs(mask.header->biHeight) == std::abs(dib.header->biHeight) &&
                            (mask.header->biHeight < 0) == (dib.header->biHeight < 0);
      const int white = foldable ? WhiteIndex(dib) : -1;
      if (white >= 0) {
        std::vector<uint8_t> copy = HtmCopyDibPixels(*dib.header, dib.bits);
        const int bpp = dib.header->biBitCount;
        const size_t row = RowBytes(*dib.header), maskRow = RowBytes(*mask.header);
        const int width = dib.header->biWidth, height = std::abs(dib.header->biHeight);
        const unsigned ones = (1u << bpp) - 1;
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            if ((mask.bits[size_t(y) * maskRow + size_t(x) / 8] >> (7 - x % 8)) & 1) continue;
            const size_t bit = size_t(x) * size_t(bpp);
            const int shift = 8 - bpp - int(bit % 8);
            uint8_t& b = copy[size_t(y) * row + bit / 8];
            b = uint8_t((b & ~(ones << shift)) | ((unsigned(white) & ones) << shift));
          }
        bitmaps->picture = BuildImage(*dib.header, copy.data(), false);
      } else {
        bitmaps->picture = BuildImage(*dib.header, dib.bits, false);
        if (bitmaps->picture && mask.bits) bitmaps->mask = BuildImage(*mask.header, mask.bits, true);
      }
    }
  }
  const bool ready = bitmaps->picture != nullptr;
  LeaveCriticalSection(&image->m_lock);
  return ready;
}

void HtmReleaseScreenBitmaps(CHtmImageData* image, HtmScreenBitmaps* bitmaps) {
  if (!image || !bitmaps) return;
  EnterCriticalSection(&image->m_lock);
  const PaintImageCalls& pk = PaintImages();
  for (PKImageData** b : {&bitmaps->picture, &bitmaps->mask}) {
    if (*b && pk.destroy) pk.destroy(*b);
    *b = nullptr;
  }
  LeaveCriticalSection(&image->m_lock);
}

// ---- marked texts

namespace {

constexpr char kMark = 1;
constexpr uint32_t kLiteralMark = 0xFFFFFFFFu;  // a byte 1 of the text itself

void PutIndex(std::string* s, uint32_t i) {
  s->push_back(kMark);
  for (int b = 0; b < 4; ++b) s->push_back(char((i >> (8 * b)) & 0xFF));
}

// Walks the marked text: each plain run and each part in turn.
template <typename F>
void WalkMarked(const std::string& marked, const std::vector<std::string>& parts, F&& take) {
  for (size_t at = 0; at < marked.size();) {
    const size_t mark = marked.find(kMark, at);
    const size_t end = mark == std::string::npos ? marked.size() : mark;
    if (end > at) take(marked.data() + at, end - at);
    if (mark == std::string::npos || mark + 5 > marked.size()) break;
    uint32_t i = 0;
    for (int b = 0; b < 4; ++b) i |= uint32_t(uint8_t(marked[mark + 1 + size_t(b)])) << (8 * b);
    if (i == kLiteralMark) take(&kMark, 1);
    else if (i < parts.size()) take(parts[i].data(), parts[i].size());
    at = mark + 5;
  }
}

}  // namespace

void HtmMarkedText::AppendText(const char* text, size_t length) {
  if (!text) return;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == kMark) PutIndex(&marked_, kLiteralMark);
    else marked_.push_back(text[i]);
  }
}

void HtmMarkedText::AppendReference(const std::string& expansion) {
  PutIndex(&marked_, uint32_t(parts_.size()));
  parts_.push_back(expansion);
}

size_t HtmMarkedText::ExpandedLength() const {
  size_t n = 0;
  WalkMarked(marked_, parts_, [&](const char*, size_t k) { n += k; });
  return n;
}

std::string HtmMarkedText::Expand() const {
  std::string out;
  out.reserve(ExpandedLength());
  WalkMarked(marked_, parts_, [&](const char* p, size_t k) { out.append(p, k); });
  return out;
}

std::string HtmCopyAttributeText(const char* text, HtmReferenceFinder find, void* context) {
  if (!text) return std::string();
  HtmMarkedText marked;
  if (find && find(text, &marked, context) && marked.HasReferences()) return marked.Expand();
  return std::string(text);
}
