// Picture import of the image-list items.
#include "qvkit/qvpicture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gdi/metafile.h"
#include "gdi/owned.h"
#include "gfcdecoder/gfcdecoder.h"
#include "mfc/file.h"
#include "mfc/object.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "win32/system.h"

namespace {

// Files above this size are not pictures the list shows.
constexpr ULONGLONG kMaxFile = ULONGLONG(256) << 20;
constexpr uint32_t kMaxSide = 32767;
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

uint16_t U16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const BYTE* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put32(BYTE* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put16(BYTE* p, uint16_t v) { std::memcpy(p, &v, 2); }

uint64_t RowBytes(uint64_t width, unsigned bpp) { return ((width * bpp + 31) / 32) * 4; }

// The colour-table entries of a header (the count it gives, or 2^bits up to 8 bits).
uint64_t TableEntries(const BYTE* header) {
  uint16_t bpp = U16(header + 14);
  uint32_t used = U32(header + 32);
  if (used) return used;
  return bpp <= 8 ? (uint64_t(1) << bpp) : 0;
}

// Checks a packed DIB of `size` bytes: header, table and rows all inside, sizes within limits.
bool DibSane(const BYTE* dib, size_t size) {
  if (size < 40) return false;
  uint32_t hs = U32(dib);
  int32_t w = int32_t(U32(dib + 4)), h = int32_t(U32(dib + 8));
  uint16_t bpp = U16(dib + 14);
  uint32_t compression = U32(dib + 16);
  if (hs < 40 || hs > size || w <= 0 || h == 0 || h == INT32_MIN) return false;
  uint64_t ah = uint64_t(std::abs(int64_t(h)));
  if (uint64_t(w) > kMaxSide || ah > kMaxSide || uint64_t(w) * ah > kMaxPixels) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (compression != BI_RGB) return false;
  uint64_t table = TableEntries(dib);
  if (bpp <= 8 && table > (uint64_t(1) << bpp)) return false;
  if (table > 256) return false;
  uint64_t need = uint64_t(hs) + table * 4 + RowBytes(uint64_t(w), bpp) * ah;
  return need <= size;
}

HGLOBAL AllocOrThrow(size_t bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!h) AfxThrowMemoryException();
  return h;
}

int ScreenDepth() {
  const int bits = GetDeviceCaps(pel::gdi::WindowDC(nullptr).get(), BITSPIXEL);
  return std::min(bits > 0 ? bits : 24, 24);
}

// ---- the decoder libraries

// Loaded from the program's folder on first use and kept for the process: a picture list
// loads dozens of pictures a page, and the libraries keep no state between pictures.
struct DecoderLibrary {
  HMODULE module = nullptr;
  FARPROC construct = nullptr, convert = nullptr, destruct = nullptr;
};

const DecoderLibrary* Decoder(const char* file, const char* construct, const char* convert, const char* destruct) {
  static std::mutex lock;
  static auto* loaded = new std::map<std::string, DecoderLibrary>;
  std::lock_guard<std::mutex> guard(lock);
  auto it = loaded->find(file);
  if (it != loaded->end()) return it->second.module ? &it->second : nullptr;
  char program[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  std::string folder(program, n);
  size_t slash = folder.find_last_of("/\\");
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  // A missing library is looked for again next time (it may be installed meanwhile).
  if (folder.empty()) return nullptr;
  pel::win32::UniqueLibrary module(LoadLibraryA((folder + file).c_str()));
  if (!module) return nullptr;
  DecoderLibrary d;
  d.construct = GetProcAddress(module.get(), construct);
  d.convert = GetProcAddress(module.get(), convert);
  d.destruct = GetProcAddress(module.get(), destruct);
  if (!d.construct || !d.convert || !d.destruct) return nullptr;
  d.module = module.release();
  DecoderLibrary& kept = (*loaded)[file];
  kept = d;
  return &kept;
}

// The conversion record and source record of one decoder call. The decoder fills the record's
// frames and masks with blocks of its own making; the call frees those left in it when it goes.
struct DecoderCall {
  GFCConvertRecord record{};
  GFCSource source{};
  DecoderCall(uint16_t depth, void* decoder, HGLOBAL file, void* data) {
    record.depth = depth;
    record.one = 1;
    record.decoder = decoder;
    record.self = &record;
    source.size = uint32_t(GlobalSize(file));
    source.data = data;
  }
  ~DecoderCall() {
    for (HGLOBAL& h : record.frames) Free(h);
    for (HGLOBAL& h : record.masks) Free(h);
  }
  DecoderCall(const DecoderCall&) = delete;
  DecoderCall& operator=(const DecoderCall&) = delete;
  static void Free(HGLOBAL& h) { pel::win32::UniqueGlobal dropped(std::exchange(h, nullptr)); }
};

void ClearRepeats(HGLOBAL (&handles)[GFC_MAX_FRAMES]) {
  for (int i = 0; i < GFC_MAX_FRAMES; ++i)
    for (int j = i + 1; j < GFC_MAX_FRAMES; ++j)
      if (handles[j] && handles[j] == handles[i]) handles[j] = nullptr;
}

PKIMAGE DecodeJpeg(HGLOBAL file, int width, int height, int depth, BOOL keepAspect) {
  const DecoderLibrary* lib = Decoder("jpegkit.DLL", "GFCConstructJpeg", "GFCConvertJpeg", "GFCDestructJpeg");
  if (!lib) return nullptr;
  void* decoder = reinterpret_cast<GFCConstructProc>(lib->construct)(depth);
  if (!decoder) return nullptr;
  pel::win32::GlobalLockGuard data(file);
  DecoderCall call(uint16_t(depth), decoder, file, data.get());
  reinterpret_cast<GFCConvertJpegProc>(lib->convert)(&call.record, &call.source, 1);
  reinterpret_cast<GFCDestructProc>(lib->destruct)(decoder);
  data.reset();
  for (int i = 1; i < GFC_MAX_FRAMES; ++i)
    if (call.record.frames[i] != call.record.frames[0]) DecoderCall::Free(call.record.frames[i]);
  for (int i = 1; i < GFC_MAX_FRAMES; ++i) call.record.frames[i] = nullptr;
  if (call.source.status != 1 || !call.source.image || !call.record.frames[0]) return nullptr;
  return QvImageFromDib(call.record.frames[0], width, height, depth, keepAspect);
}

PKIMAGE DecodeGif(HGLOBAL file, int width, int height, int depth, COLORREF background, BOOL keepAspect, bool* opaque) {
  *opaque = true;
  const DecoderLibrary* lib = Decoder("gifkit.DLL", "GFCConstructGif", "GFCConvertTransparentGif", "GFCDestructGif");
  if (!lib) return nullptr;
  void* decoder = reinterpret_cast<GFCConstructProc>(lib->construct)(0);
  if (!decoder) return nullptr;
  pel::win32::GlobalLockGuard data(file);
  DecoderCall call(8, decoder, file, data.get());
  int32_t frames = 0;
  reinterpret_cast<GFCConvertTransparentGifProc>(lib->convert)(&call.record, &call.source, 1, &frames);
  reinterpret_cast<GFCDestructProc>(lib->destruct)(decoder);
  data.reset();
  ClearRepeats(call.record.frames);
  ClearRepeats(call.record.masks);
  if (call.source.status != 1 || !call.record.frames[0]) return nullptr;
  for (int i = 1; i < GFC_MAX_FRAMES; ++i) {
    for (HGLOBAL* h : {&call.record.frames[i], &call.record.masks[i]})
      if (*h != call.record.frames[0] && *h != call.record.masks[0]) DecoderCall::Free(*h);
    call.record.frames[i] = call.record.masks[i] = nullptr;
  }
  PKIMAGE picture = nullptr;
  if (!call.record.masks[0]) {
    picture = QvImageFromDib(call.record.frames[0], width, height, depth, keepAspect);
  } else {
    *opaque = false;
    PKIMAGE image = QvImageFromDib(call.record.frames[0], 0, 0, depth, FALSE);
    PKIMAGE mask = QvImageFromDib(call.record.masks[0], 0, 0, 1, FALSE);
    if (image && mask) {
      int iw = 0, ih = 0;
      if (pel::win32::GlobalLockGuard dib{call.record.frames[0]})
        iw = int(U32(dib.as<BYTE>() + 4)), ih = std::abs(int32_t(U32(dib.as<BYTE>() + 8)));
      SIZE target{width, height};
      if (keepAspect) target = QvFitPicture(width, height, iw, ih);
      PKImageRecord r{};
      r.options[0] = r.options[1] = r.options[2] = r.options[3] = r.options[4] = 1;
      r.width = target.cx;
      r.height = target.cy;
      r.bitsPerPixel = std::min(depth, 24) > 1 ? 24 : 1;
      r.initial = background;
      if (target.cx >= 1 && target.cy >= 1)
        if (PKCTX canvas = PK_CreateImageContext(&r)) {
          PK_SetFillColor(canvas, background);
          PK_SetFillStyle(canvas, PK_FILL_SOLID);
          PK_SetOutline(canvas, 0);
          PK_Rectangle(canvas, 0, 0, target.cx + 1, target.cy + 1);
          RECT all{0, 0, target.cx, target.cy};
          PK_DrawImageMasked(canvas, image, mask, &all, PK_ROP_MASK);
          PK_DestroyContext(canvas);
          picture = r.image;
        }
    }
    if (image) PK_DeleteImage(image);
    if (mask) PK_DeleteImage(mask);
  }
  return picture;
}

// Reads the rest of an open file into a new moveable block; null for an empty or huge file.
HGLOBAL ReadWholeFile(CFile& file) {
  ULONGLONG length = file.GetLength();
  if (length == 0 || length > kMaxFile) return nullptr;
  pel::win32::UniqueGlobal block(AllocOrThrow(size_t(length)));
  UINT got = 0;
  {
    pel::win32::GlobalLockGuard p(block.get());
    file.SeekToBegin();
    got = file.Read(p.get(), UINT(length));
  }
  if (got != length) return nullptr;
  return block.release();
}

}  // namespace

int QvSniffPictureFormat(const BYTE* head, size_t count, const char* fileName) {
  if (!head || count < 20) return QVIMG_UNKNOWN;
  if (head[0] == 'B' && head[1] == 'M') return QVIMG_BMP;
  if (head[0] == 'G' && head[1] == 'I' && head[2] == 'F') return QVIMG_GIF;
  if (std::memcmp(head + 6, "JFIF", 4) == 0) return QVIMG_JPEG;
  if (head[0] == 0xFF && head[1] == 0xD8) return QVIMG_JPEG;
  std::string lower = fileName ? fileName : "";
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (lower.find(".wmf") != std::string::npos || lower.find(".emf") != std::string::npos) return QVIMG_METAFILE;
  return QVIMG_UNKNOWN;
}

SIZE QvFitPicture(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return {std::max(boxWidth, 1), std::max(boxHeight, 1)};
  int64_t bw = boxWidth, bh = boxHeight, pw = pictureWidth, ph = pictureHeight;
  int64_t w, h;
  if (bh * 10000 / ph < bw * 10000 / pw) {
    w = bh * pw / ph;
    h = bh;
  } else {
    w = bw;
    h = ph * bw / pw;
  }
  return {LONG(std::max<int64_t>(w, 1)), LONG(std::max<int64_t>(h, 1))};
}

HGLOBAL QvPackedDibFromBmp(const BYTE* file, size_t size) {
  if (!file || size < 18 || file[0] != 'B' || file[1] != 'M') return nullptr;
  const uint32_t infoSize = U32(file + 14);
  if (infoSize == 12) {
    // The OS/2 core header: widened to the 40-byte one, triples to RGBQUADs.
    if (size < 26) return nullptr;
    const BYTE* core = file + 14;
    uint32_t w = U16(core + 4), h = U16(core + 6);
    uint16_t bpp = U16(core + 10);
    if (w == 0 || h == 0 || uint64_t(w) * h > kMaxPixels) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return nullptr;
    uint32_t colours = bpp <= 8 ? (1u << bpp) : 0;
    size_t table = 26 + size_t(colours) * 3;
    if (size < table) return nullptr;
    uint64_t image = RowBytes(w, bpp) * h;
    if (size - table < image) return nullptr;  // the pixels stop short
    HGLOBAL dib = AllocOrThrow(size_t(40 + colours * 4 + image));
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    Put32(p, 40);
    Put32(p + 4, w);
    Put32(p + 8, h);
    Put16(p + 12, 1);
    Put16(p + 14, bpp);
    Put32(p + 20, uint32_t(image));
    Put32(p + 32, colours);
    for (uint32_t i = 0; i < colours; ++i) {
      const BYTE* t = file + 26 + 3 * i;
      p[40 + 4 * i] = t[0], p[41 + 4 * i] = t[1], p[42 + 4 * i] = t[2], p[43 + 4 * i] = 0;
    }
    std::memcpy(p + 40 + colours * 4, file + table, size_t(image));
    GlobalUnlock(dib);
    return dib;
  }
  if (!DibSane(file + 14, size - 14)) return nullptr;
  HGLOBAL dib = AllocOrThrow(size - 14);
  std::memcpy(GlobalLock(dib), file + 14, size - 14);
  GlobalUnlock(dib);
  return dib;
}

PKIMAGE QvImageFromDib(HGLOBAL dib, int width, int height, int depth, BOOL keepAspect) {
  if (!dib) return nullptr;
  auto* p = static_cast<const BYTE*>(GlobalLock(dib));
  if (!p) return nullptr;
  PKIMAGE result = nullptr;
  if (DibSane(p, GlobalSize(dib))) {
    int dw = int(U32(p + 4)), dh = std::abs(int32_t(U32(p + 8)));
    SIZE target{dw, dh};
    if (width > 0 && height > 0) target = keepAspect ? QvFitPicture(width, height, dw, dh) : SIZE{width, height};
    depth = std::min(depth, 24) > 1 ? 24 : 1;
    if (target.cx >= 2 && target.cy >= 2) {
      const BYTE* bits = p + U32(p) + TableEntries(p) * 4;
      // The header as BITMAPINFO wants it: the table follows the header, whatever its size.
      std::vector<BYTE> info(p, p + U32(p) + TableEntries(p) * 4);
      info.resize(std::max(info.size(), sizeof(BITMAPINFO)));
      PKIMAGE own = PK_CreateImage(dw, dh, depth);
      if (own && PK_LoadImageBits(own, reinterpret_cast<const BITMAPINFO*>(info.data()), bits)) {
        if (target.cx == dw && target.cy == dh) {
          result = own;
          own = nullptr;
        } else {
          PKImageRecord r{};
          r.options[0] = r.options[1] = r.options[2] = r.options[3] = r.options[4] = 1;
          r.width = target.cx;
          r.height = target.cy;
          r.bitsPerPixel = depth;
          r.initial = RGB(255, 255, 255);
          if (PKCTX canvas = PK_CreateImageContext(&r)) {
            RECT all{0, 0, target.cx, target.cy};
            if (PK_DrawImage(canvas, own, &all)) result = r.image;
            else PK_DeleteImage(r.image);
            PK_DestroyContext(canvas);
          }
        }
      }
      if (own) PK_DeleteImage(own);
    }
  }
  GlobalUnlock(dib);
  return result;
}

PKIMAGE QvRenderMetafile(const char* path, int width, int height, int depth, COLORREF background, BOOL keepAspect) {
  if (!path) return nullptr;
  pel::gdi::UniqueEnhMetafile emf(GetEnhMetaFileA(path));
  double ownW = 0, ownH = 0;
  if (!emf) {
    if (pel::gdi::UniqueMetafile wmf{GetMetaFileA(path)}) {
      UINT n = GetMetaFileBitsEx(wmf.get(), 0, nullptr);
      std::vector<BYTE> bits(n);
      if (n && GetMetaFileBitsEx(wmf.get(), n, bits.data()) == n) emf.reset(SetWinMetaFileBits(n, bits.data(), nullptr, nullptr));
    }
  }
  if (!emf) {
    // Placeable: the key, the 18-byte metafile header after the 22-byte one, and the records
    // its size gives, every size checked against the file.
    try {
      CFile file;
      if (file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
        BYTE head[40];
        ULONGLONG length = file.GetLength();
        if (length >= 41 && length <= kMaxFile && file.Read(head, 40) == 40 && U32(head) == PLACEABLE_METAFILE_KEY) {
          // Writers disagree on whether the size counts the 22-byte header: the read stops at
          // the end of the file, and the records' own sizes say where they end.
          uint64_t words = U32(head + 22 + 6);
          uint64_t bytes = std::min<uint64_t>(2 * words, length - 22);
          if (bytes >= 24) {
            std::vector<BYTE> bits(static_cast<size_t>(bytes));
            std::memcpy(bits.data(), head + 22, 18);
            if (file.Read(bits.data() + 18, UINT(bytes - 18)) == bytes - 18) {
              emf.reset(SetWinMetaFileBits(UINT(bytes), bits.data(), nullptr, nullptr));
              int16_t l = int16_t(U16(head + 6)), t = int16_t(U16(head + 8)), r = int16_t(U16(head + 10)),
                      b = int16_t(U16(head + 12));
              ownW = std::abs(r - l), ownH = std::abs(b - t);
            }
          }
        }
        file.Close();
      }
    } catch (CException* e) {
      e->Delete();
    }
  }
  if (!emf) return nullptr;
  if (ownW == 0 || ownH == 0) {
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf.get(), sizeof h, &h);
    ownW = double(h.rclBounds.right) - h.rclBounds.left;
    ownH = double(h.rclBounds.bottom) - h.rclBounds.top;
  }
  SIZE target{width, height};
  if (keepAspect && ownW > 0 && ownH > 0 && ownW < 1e9 && ownH < 1e9)
    target = QvFitPicture(width, height, int(ownW), int(ownH));
  PKIMAGE result = nullptr;
  depth = std::min(depth, 24);
  if (target.cx >= 1 && target.cy >= 1 && uint64_t(target.cx) * target.cy <= kMaxPixels) {
    // A section on a memory DC of the screen (32 bits: the layer draws straight into those),
    // its pixels copied into a packed DIB of the depth.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), target.cx, -target.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    pel::gdi::MemoryDC mem(CreateCompatibleDC(pel::gdi::WindowDC(nullptr).get()));
    void* bits = nullptr;
    const pel::gdi::UniqueBitmap section(CreateDIBSection(mem.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (section && bits) {
      HGDIOBJ old = SelectObject(mem.get(), section.get());
      RECT all{0, 0, target.cx, target.cy};
      FillRect(mem.get(), &all, pel::gdi::UniqueBrush(CreateSolidBrush(background)).get());
      RECT into{0, 0, target.cx - 1, target.cy - 1};
      PlayEnhMetaFile(mem.get(), emf.get(), &into);
      SelectObject(mem.get(), old);
      const uint64_t stride = RowBytes(uint64_t(target.cx), 24);
      const size_t image = size_t(stride) * size_t(target.cy);
      pel::win32::UniqueGlobal dib(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + image));
      if (pel::win32::GlobalLockGuard locked{dib.get()}) {
        auto* p = locked.as<BYTE>();
        Put32(p, 40);
        Put32(p + 4, uint32_t(target.cx));
        Put32(p + 8, uint32_t(target.cy));
        Put16(p + 12, 1);
        Put16(p + 14, 24);
        Put32(p + 20, uint32_t(image));
        const auto* px = static_cast<const uint32_t*>(bits);
        for (LONG y = 0; y < target.cy; ++y) {
          BYTE* row = p + 40 + size_t(target.cy - 1 - y) * stride;  // bottom-up
          for (LONG x = 0; x < target.cx; ++x) {
            uint32_t v = px[size_t(y) * size_t(target.cx) + size_t(x)];
            row[3 * x] = BYTE(v), row[3 * x + 1] = BYTE(v >> 8), row[3 * x + 2] = BYTE(v >> 16);
          }
        }
        locked.reset();
        result = QvImageFromDib(dib.get(), 0, 0, depth, FALSE);
      }
    }
  }
  return result;
}

// ---- the item

CQvImageListItem::CQvImageListItem(const char* picturePath, const char* itemCaption, bool enabled)
    : path(picturePath ? picturePath : ""), caption(itemCaption ? itemCaption : "") {
  if (!enabled) flags &= ~QVIMG_ENABLED;
}

CQvImageListItem::~CQvImageListItem() { FreePicture(); }

void CQvImageListItem::FreePicture() {
  if (picture) PK_DeleteImage(picture);
  picture = nullptr;
}

int CQvImageListItem::LoadPicture(int width, int height, COLORREF background, BOOL keepAspect) {
  FreePicture();
  SetFormat(QVIMG_NOT_LOADED);
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
    SetFormat(QVIMG_UNKNOWN);
    return 2;
  }
  pel::win32::UniqueGlobal image;
  PKIMAGE built = nullptr;
  bool opaque = true;
  int answer = -99;
  try {
    BYTE head[20];
    UINT got = file.Read(head, sizeof head);
    CString full = file.GetFilePath();
    int format = QvSniffPictureFormat(head, got, full);
    SetFormat(format);
    file.SeekToBegin();
    path = full;
    const char* text = full;
    const char* slash = std::strrchr(text, '/');
    const char* back = std::strrchr(text, '\\');
    const char* name = std::max(slash ? slash + 1 : text, back ? back + 1 : text);
    flags = (flags & ~(0xFFu << 2)) | ((DWORD(name - text) & 0xFF) << 2);
    if (width < 4 || height < 4) {
      SetFormat(QVIMG_NOT_LOADED);
      file.Close();
      return 3;
    }
    const int depth = ScreenDepth();
    switch (format) {
      case QVIMG_BMP: {
        image.reset(ReadWholeFile(file));
        pel::win32::UniqueGlobal dib;
        if (pel::win32::GlobalLockGuard bytes{image.get()}) dib.reset(QvPackedDibFromBmp(bytes.as<const BYTE>(), bytes.size()));
        if (dib) built = QvImageFromDib(dib.get(), width, height, depth, keepAspect);
        break;
      }
      case QVIMG_JPEG:
      case QVIMG_GIF:
        image.reset(ReadWholeFile(file));
        if (image)
          built = format == QVIMG_JPEG ? DecodeJpeg(image.get(), width, height, depth, keepAspect)
                                       : DecodeGif(image.get(), width, height, depth, background, keepAspect, &opaque);
        break;
      case QVIMG_METAFILE:
        file.Close();
        built = QvRenderMetafile(path, width, height, depth, background, keepAspect);
        break;
      default:
        answer = 1;
    }
    if (format != QVIMG_METAFILE) file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    if (built) PK_DeleteImage(built);
    picture = nullptr;
    SetFormat(QVIMG_UNKNOWN);
    return -1;
  }
  image.reset();
  if (answer == 1) return 1;
  if (!built) return 2;
  picture = built;
  flags = opaque ? (flags | QVIMG_OPAQUE) : (flags & ~QVIMG_OPAQUE);
  return 0;
}
