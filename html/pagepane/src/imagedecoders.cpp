// Recognising an image's format and binding its decoder library by name: gifkit, jpegkit and
// xbmdecode are loaded from the program's own folder (never from the current one), once per
// binding; the entries found last are kept for each format, process-wide.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>

#include "gfcdecoder/gfcdecoder.h"
#include "pagepane/htmimage.h"
#include "win32/globalmem.h"
#include "win32/library.h"
#include "win32/system.h"
#include "xbmdecode/gfcblock.h"

namespace {

// The block-fed member's record: the shared head, then the convert record it passes.
struct XbmRecord {
  HtmDecoderRecord head;
  GFCConvertBlock block;
};

constexpr size_t kSmallRecord = 64;

size_t RecordSize(uint16_t format) {
  switch (format) {
    case kHtmImageJpeg:
    case kHtmImageBmp: return std::max<size_t>(sizeof(GFCConvertRecord), 404);
    case kHtmImageXbm: return std::max(sizeof(XbmRecord), kSmallRecord);
    default: return kSmallRecord;
  }
}

struct Binding {
  HMODULE module = nullptr;
  GFCConstructProc construct = nullptr;
  FARPROC convert = nullptr;
  GFCDestructProc destruct = nullptr;
};

std::mutex bindingLock;
Binding bindings[5];
std::mutex jpegLock;  // the JPEG library is freed under it

struct Member {
  const char* library;
  const char* entries[5];  // construct, destruct, convert, then what must merely exist
  bool lowerPriority;
};

const Member* MemberOf(uint16_t format) {
  static const Member gif{"gifkit",
                          {"GFCConstructGif", "GFCDestructGif", "GFCConvertTransparentGif", "GFCConvertAGif",
                           "GFCDeleteAGif"},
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
  if (format == kHtmImageJpeg) {
    std::lock_guard<std::mutex> g(jpegLock);
    FreeLibrary(module);
  } else {
    FreeLibrary(module);
  }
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
          HtmImageFrame* f = GetFrame(0);
          if (!f) {
            GlobalFree(rec->block.bitmap);
            return false;
          }
          if (f->dib) GlobalFree(f->dib);
          f->dib = rec->block.bitmap;
          rec->block.bitmap = nullptr;
          m_width = rec->block.width;
          m_height = rec->block.height;
          m_sizeKnown = true;
        }
      } while (at < count);
      return !final || IsReady();
    }
    case kHtmImageGif:
    case kHtmImageJpeg: {
      // Both decoders take the whole file in one call.
      try {
        m_whole.insert(m_whole.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (!final) return true;
      FARPROC convert;
      {
        std::lock_guard<std::mutex> g(bindingLock);
        convert = bindings[m_decoder->format].convert;
      }
      GFCSource source{uint32_t(m_whole.size()), m_whole.data(), 0, nullptr};
      int32_t frames = 1;
      auto* rec = reinterpret_cast<GFCConvertRecord*>(m_decoder);  // JPEG: the conversion record
      if (m_decoder->format == kHtmImageJpeg) {
        reinterpret_cast<GFCConvertJpegProc>(convert)(rec, &source, 1);
      } else {
        // The GIF record is the small one: the frames come back in a conversion record.
        GFCConvertRecord conv{};
        conv.depth = 8;
        conv.one = 1;
        conv.decoder = m_decoder->context;
        conv.self = &conv;
        reinterpret_cast<GFCConvertTransparentGifProc>(convert)(&conv, &source, 1, &frames);
        for (int i = 0; i < frames && i < GFC_MAX_FRAMES; ++i) {
          HtmImageFrame* f = GetFrame(i);
          if (f) f->dib = conv.frames[i], f->mask = conv.masks[i], f->delay = conv.frameValues[i];
        }
        m_whole.clear();
        m_whole.shrink_to_fit();
        if (source.status != 1) return false;
        m_frames.resize(size_t(std::max(frames, 1)));
        return IsReady();
      }
      m_whole.clear();
      m_whole.shrink_to_fit();
      if (source.status != 1 || !rec->frames[0]) return false;
      HtmImageFrame* f = GetFrame(0);
      if (!f) {
        GlobalFree(rec->frames[0]);
        rec->frames[0] = nullptr;
        return false;
      }
      if (f->dib) GlobalFree(f->dib);
      f->dib = rec->frames[0];
      rec->frames[0] = nullptr;
      if (auto* dib = static_cast<const uint8_t*>(GlobalLock(f->dib))) {
        int32_t w, h;
        std::memcpy(&w, dib + 4, 4);
        std::memcpy(&h, dib + 8, 4);
        GlobalUnlock(f->dib);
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
