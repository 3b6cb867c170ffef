// Recognising an image's format and binding its decoder library by name: gifkit, jpegkit and
// xbmdecode are loaded from the program's own folder (never from the current one), once per
// binding; the entries found last are kept for each format, process-wide.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <new>
#include <string>
#include <strings.h>
#include <utility>

#include "gfcdecoder/gfcdecoder.h"
#include "gifkit/agif.h"
#include "pagepane/htmdraw.h"
#include "pagepane/htmimage.h"
#include "win32/globalmem.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "win32/system.h"
#include "gfcdecoder/gfcblock.h"

namespace {

// The block-fed member's record: the shared head, then the convert record it passes.
struct XbmRecord {
  HtmDecoderRecord head;
  GFCConvertBlock block;
};

// The GIF member's record: the shared head, then the block record of its frame-wise entry.
struct GifRecord {
  HtmDecoderRecord head;
  GFCConvertAGifBlock block;
};

constexpr size_t kSmallRecord = 64;

size_t RecordSize(uint16_t format) {
  switch (format) {
    case kHtmImageJpeg:
    case kHtmImageBmp: return std::max<size_t>(sizeof(GFCConvertRecord), 404);
    case kHtmImageXbm: return std::max(sizeof(XbmRecord), kSmallRecord);
    case kHtmImageGif: return std::max(sizeof(GifRecord), kSmallRecord);
    default: return kSmallRecord;
  }
}

struct Binding {
  HMODULE module = nullptr;
  GFCConstructProc construct = nullptr;
  FARPROC convert = nullptr;
  GFCDestructProc destruct = nullptr;
  FARPROC drop = nullptr;  // GIF: the entry that drops a stream fed in blocks
};

std::mutex bindingLock;
Binding bindings[5];
std::mutex jpegLock;  // the JPEG library is freed under it

struct Member {
  const char* library;
  const char* entries[5];  // construct, destruct, convert, drop, then what must merely exist
  bool lowerPriority;
};

const Member* MemberOf(uint16_t format) {
  static const Member gif{"gifkit",
                          {"GFCConstructGif", "GFCDestructGif", "GFCConvertAGif", "GFCDeleteAGif",
                           "GFCConvertTransparentGif"},
                          true};
  static const Member jpeg{"jpegkit", {"GFCConstructJpeg", "GFCDestructJpeg", "GFCConvertJpeg", nullptr, nullptr},
                           true};
  static const Member xbm{"xbmdecode", {"GFCConstructXbm", "GFCDestructXbm", "GFCConvertXbm", nullptr, nullptr},
                          false};
  switch (format) {
    case kHtmImageGif: return &gif;
    case kHtmImageJpeg: return &jpeg;
    case kHtmImageXbm: return &xbm;
    default: return nullptr;
  }
}

// The library's file beside the running program.
std::string BesideProgram(const char* name) {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, n < sizeof path ? n : 0);
  size_t slash = folder.find_last_of("/\\");
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  return folder + "/" + name + ".DLL";
}

void FreeModule(uint16_t format, HMODULE module) {
  std::unique_lock<std::mutex> g(jpegLock, std::defer_lock);
  if (format == kHtmImageJpeg) g.lock();
  FreeLibrary(module);
}

bool Prefix(const char* text, const char* prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

uint16_t HtmSniffImageFormat(const char* contentType, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (p) {
    if (length >= 2 && p[0] == 'B' && p[1] == 'M') return kHtmImageBmp;
    if (length >= 3 && std::memcmp(p, "GIF", 3) == 0) return kHtmImageGif;
    if (length >= 10 && std::memcmp(p + 6, "JFIF", 4) == 0) return kHtmImageJpeg;
    if (length >= 7 && std::memcmp(p, "#define", 7) == 0) return kHtmImageXbm;
  }
  if (!contentType) return kHtmImageUnknown;
  if (Prefix(contentType, "image/gif")) return kHtmImageGif;
  if (Prefix(contentType, "image/jpeg")) return kHtmImageJpeg;
  if (Prefix(contentType, "image/x-MS-bmp")) return kHtmImageBmp;
  if (Prefix(contentType, "image/x-bitmap")) return kHtmImageBmp;
  if (Prefix(contentType, "image/x-xbitmap")) return kHtmImageXbm;
  return kHtmImageUnknown;
}

HtmDecoderRecord* HtmBindImageDecoder(CHtmImageData* image, int mode) {
  if (!image) return nullptr;
  const uint16_t format = image->m_format;
  if (mode >= 15) mode = 0;
  void* context = nullptr;
  if (format != kHtmImageBmp) {
    const Member* m = MemberOf(format);
    if (!m) return nullptr;
    if (m->lowerPriority) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    std::lock_guard<std::mutex> g(bindingLock);
    HMODULE module = LoadLibraryA(BesideProgram(m->library).c_str());
    if (!module) return nullptr;
    FARPROC found[5] = {};
    for (int i = 0; i < 5; ++i) {
      if (!m->entries[i]) continue;
      found[i] = GetProcAddress(module, m->entries[i]);
      if (!found[i]) {
        FreeModule(format, module);
        return nullptr;
      }
    }
    Binding& b = bindings[format];
    b.module = module;
    b.construct = reinterpret_cast<GFCConstructProc>(found[0]);
    b.destruct = reinterpret_cast<GFCDestructProc>(found[1]);
    b.convert = found[2];
    b.drop = format == kHtmImageGif ? found[3] : nullptr;
    context = b.construct(int32_t(mode));
    if (!context) {
      FreeModule(format, module);
      return nullptr;
    }
  }
  void* block = std::calloc(1, RecordSize(format));
  if (!block) {
    if (context) {
      std::lock_guard<std::mutex> g(bindingLock);
      bindings[format].destruct(context);
      FreeModule(format, bindings[format].module);
    }
    return nullptr;
  }
  auto* record = static_cast<HtmDecoderRecord*>(block);
  record->mode = uint16_t(mode);
  record->format = format;
  record->context = context;
  return record;
}

// ---- feeding and destroying (the image's lock is held by the caller)

// Frames come out as they finish: the size is known from the first, and that frame can be shown
// while the rest of the file is still arriving.
bool CHtmImageData::FeedGif(const void* data, size_t count, bool final) {
  auto* rec = reinterpret_cast<GifRecord*>(m_decoder);
  GFCConvertAGifProc convert;
  {
    std::lock_guard<std::mutex> g(bindingLock);
    convert = reinterpret_cast<GFCConvertAGifProc>(bindings[kHtmImageGif].convert);
  }
  if (!convert) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(count - at, size_t(1) << 20);
    rec->block = GFCConvertAGifBlock{};
    rec->block.block.length = int32_t(n);
    rec->block.block.data = n ? p + at : nullptr;
    at += n;
    const int32_t last = final && at == count ? 1 : 0;
    convert(rec->head.context, &rec->block, last);
    // A block may finish several frames: calls without data fetch the others.
    while (rec->block.block.status == 1) {
      // Frames not kept (past the image's limit: the animation shows the ones it holds) go here.
      pel::win32::UniqueGlobal dib(rec->block.block.bitmap), mask(rec->block.mask);
      // Every frame the decoder composes is a whole screen of the size the file declares: one
      // the drawing would refuse ends the decoding at its first frame instead of after all.
      if (int64_t(rec->block.block.width) * rec->block.block.height > kHtmMostPicturePixels) return false;
      HtmImageFrame* f = dib ? GetFrame(rec->block.frame) : nullptr;
      if (f) {
        f->dib = std::move(dib);
        f->mask = std::move(mask);
        f->delay = rec->block.delay;
        m_width = rec->block.block.width;
        m_height = rec->block.block.height;
        m_sizeKnown = m_width > 0 && m_height > 0;
      }
      rec->block = GFCConvertAGifBlock{};
      convert(rec->head.context, &rec->block, last);
    }
    if (rec->block.block.status == -2) return false;
  } while (at < count);
  return !final || (rec->block.done && IsReady());
}

bool CHtmImageData::FeedDecoder(const void* data, size_t count, bool final) {
  if (!m_decoder || (count && !data)) return false;
  switch (m_decoder->format) {
    case kHtmImageBmp: {
      HtmDecodeCall call{data, uint32_t(count), 0};
      if (count > UINT32_MAX) return false;
      return HtmDecodeBmp(this, m_decoder, &call, final) != -2;
    }
    case kHtmImageXbm: {
      auto* rec = reinterpret_cast<XbmRecord*>(m_decoder);
      GFCConvertBlockProc convert;
      {
        std::lock_guard<std::mutex> g(bindingLock);
        convert = reinterpret_cast<GFCConvertBlockProc>(bindings[kHtmImageXbm].convert);
      }
      const auto* p = static_cast<const uint8_t*>(data);
      // The member takes at most 32,767 bytes a call; an empty call decodes again.
      size_t at = 0;
      do {
        const size_t n = std::min<size_t>(count - at, 32767);
        rec->block.length = int32_t(n);
        rec->block.data = p + at;
        convert(rec->head.context, &rec->block, 0);
        at += n;
        if (rec->block.status == -2) return false;
        if (rec->block.status == 1) {
          pel::win32::UniqueGlobal picture(std::exchange(rec->block.bitmap, nullptr));
          HtmImageFrame* f = GetFrame(0);
          if (!f) return false;
          f->dib = std::move(picture);
          m_width = rec->block.width;
          m_height = rec->block.height;
          m_sizeKnown = true;
        }
      } while (at < count);
      return !final || IsReady();
    }
    case kHtmImageGif: return FeedGif(data, count, final);
    case kHtmImageJpeg: {
      // The decoder takes the whole file in one call.
      try {
        m_whole.insert(m_whole.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (!final) return true;
      GFCConvertJpegProc convert;
      {
        std::lock_guard<std::mutex> g(bindingLock);
        convert = reinterpret_cast<GFCConvertJpegProc>(bindings[kHtmImageJpeg].convert);
      }
      GFCSource source{uint32_t(m_whole.size()), m_whole.data(), 0, nullptr};
      auto* rec = reinterpret_cast<GFCConvertRecord*>(m_decoder);  // the conversion record
      convert(rec, &source, 1);
      m_whole.clear();
      m_whole.shrink_to_fit();
      if (source.status != 1 || !rec->frames[0]) return false;
      pel::win32::UniqueGlobal picture(std::exchange(rec->frames[0], nullptr));
      HtmImageFrame* f = GetFrame(0);
      if (!f) return false;
      f->dib = std::move(picture);
      if (auto* dib = static_cast<const uint8_t*>(GlobalLock(f->dib.get()))) {
        int32_t w, h;
        std::memcpy(&w, dib + 4, 4);
        std::memcpy(&h, dib + 8, 4);
        GlobalUnlock(f->dib.get());
        m_width = w;
        m_height = std::abs(h);
        m_sizeKnown = true;
      }
      return true;
    }
    default: return false;
  }
}

void HtmFreeBmpState(HtmDecoderRecord* record);

void CHtmImageData::DestroyDecoder() {
  HtmDecoderRecord* record = m_decoder;
  if (!record) return;
  m_decoder = nullptr;
  if (record->format == kHtmImageBmp) {
    HtmFreeBmpState(record);
  } else if (record->format < 5) {
    std::lock_guard<std::mutex> g(bindingLock);
    Binding& b = bindings[record->format];
    if (record->context && b.drop) reinterpret_cast<GFCDeleteAGifProc>(b.drop)(record->context);
    if (record->context && b.destruct) b.destruct(record->context);
    if (record->format == kHtmImageXbm) {
      auto* rec = reinterpret_cast<XbmRecord*>(record);
      if (rec->block.bitmap) GlobalFree(rec->block.bitmap);
    }
    if (record->format == kHtmImageJpeg) {
      auto* rec = reinterpret_cast<GFCConvertRecord*>(record);
      for (HGLOBAL h : rec->frames)
        if (h) GlobalFree(h);
    }
    if (b.module) FreeModule(record->format, b.module);
  }
  std::free(record);
}
