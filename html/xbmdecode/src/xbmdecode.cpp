// xbmdecode: X bitmaps (the "#define"/"static char" source form) to 8-bit packed DIBs on the
// 125-colour table, fed block by block. Every call decodes all input so far from its first
// byte; the pixels are gathered first and placed only once the last one has been read.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "win32/globalmem.h"
#include "win32/owned.h"
#include "gfcdecoder/gfcblock.h"

namespace {

constexpr int kLineMax = 500;
constexpr int kReadBuffer = 256;
constexpr int kColours = 125;
constexpr uint8_t kBlack = 0, kWhite = 124;

// The decoder's two private failure signals, caught only at the convert entry.
struct FormatError {};
struct InputExhausted {};

struct XbmDecoder {
  uint8_t* input = nullptr;  // kXbmInputLimit bytes
  uint32_t received = 0;
  bool overflowed = false;  // input went past the limit once: every later call fails
  uint32_t pos = 0, end = 0;
  uint8_t* readBuffer = nullptr;  // kReadBuffer bytes
  int cursor = 0, left = 0;
  bool words = false;
  int32_t width = 0, height = 0;
  bool haveWidth = false, haveHeight = false;
};

// Contexts handed out and not yet taken back: a destruct of anything else is ignored.
// Freed when the library is unloaded.
std::mutex liveLock;
std::set<const void*> live;

// ---- reading through the 256-byte buffer

bool Fill(XbmDecoder* d) {
  if (d->left > 0) return true;
  if (d->pos >= d->end) return false;
  uint32_t n = d->end - d->pos;
  if (n > kReadBuffer) n = kReadBuffer;
  std::memcpy(d->readBuffer, d->input + d->pos, n);
  d->pos += n;
  d->cursor = 0;
  d->left = int(n);
  return true;
}

uint8_t Next(XbmDecoder* d) {
  if (!Fill(d)) throw InputExhausted{};
  --d->left;
  return d->readBuffer[d->cursor++];
}

uint8_t Peek(XbmDecoder* d) {
  if (!Fill(d)) throw InputExhausted{};
  return d->readBuffer[d->cursor];
}

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One line up to and including its line feed, NUL-terminated; `line` holds kLineMax + 1.
int ReadLine(XbmDecoder* d, char* line) {
  int n = 0;
  for (;;) {
    if (n == kLineMax) throw FormatError{};
    uint8_t c = Next(d);
    line[n++] = char(c);
    if (c == '\n') break;
  }
  line[n] = 0;
  return n;
}

// A decimal value as the C library reads one: white space, a sign, digits up to the first
// non-digit; saturated instead of overflowing.
int32_t DecimalValue(const char* s) {
  while (IsSpace(uint8_t(*s))) ++s;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if (v < 0x80000000LL) v = v * 10 + (*s - '0');
  if (negative) v = -v;
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  if (v < -0x7FFFFFFFLL - 1) v = -0x7FFFFFFFLL - 1;
  return int32_t(v);
}

// The token at s (after white space) copied into out, NUL-terminated; returns what follows it.
const char* Token(const char* s, char* out) {
  while (IsSpace(uint8_t(*s))) ++s;
  while (*s && !IsSpace(uint8_t(*s))) *out++ = *s++;
  *out = 0;
  return s;
}

void DefineLine(XbmDecoder* d, const char* afterDefine) {
  char name[kLineMax + 1], value[kLineMax + 1];
  const char* rest = Token(afterDefine, name);
  Token(rest, value);
  const char* underscore = std::strrchr(name, '_');
  const char* suffix = underscore ? underscore + 1 : name;
  if (std::strncmp(suffix, "width", 5) == 0) {
    d->width = DecimalValue(value);
    d->haveWidth = true;
  } else if (std::strncmp(suffix, "height", 6) == 0) {
    d->height = DecimalValue(value);
    d->haveHeight = true;
  }
}

// Header lines up to the declaration line; exhausted input here means "more data needed".
void ReadHeader(XbmDecoder* d) {
  char line[kLineMax + 1];
  for (;;) {
    int n = ReadLine(d, line);
    int i = 0;
    while (i < n && IsSpace(uint8_t(line[i]))) ++i;
    if (std::strncmp(line + i, "#define", 7) == 0) {
      DefineLine(d, line + i + 7);
      continue;
    }
    if (std::strncmp(line, "static short", 12) == 0) {
      d->words = true;
      return;
    }
    if (std::strncmp(line, "static char", 11) == 0 || std::strncmp(line, "static unsigned char", 20) == 0) {
      d->words = false;
      return;
    }
  }
}

uint8_t ReadByteItem(XbmDecoder* d) {
  uint8_t c = Next(d);
  while (HexValue(c) < 0) c = Next(d);
  int value = 0;
  for (;;) {
    int h = HexValue(c);
    if (h >= 0) {
      value = value * 16 + h;
      if (value >= 256) throw FormatError{};
    } else if (c == 'x' || c == 'X') {
      if (value != 0) throw FormatError{};
    } else {
      return uint8_t(value);  // the ending character is consumed
    }
    c = Next(d);
  }
}

uint16_t ReadWordItem(XbmDecoder* d) {
  while (Next(d) != 'x') {
  }
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    int h = HexValue(Next(d));
    if (h < 0) throw FormatError{};
    value = value * 16 + h;
  }
  if (HexValue(Peek(d)) >= 0) throw FormatError{};  // more than four digits
  return uint16_t(value);
}

void ReadPixelBytes(XbmDecoder* d, uint8_t* out, int rowBytes) {
  for (int32_t y = 0; y < d->height; ++y) {
    uint8_t* row = out + size_t(y) * size_t(rowBytes);
    if (!d->words) {
      for (int i = 0; i < rowBytes; ++i) row[i] = ReadByteItem(d);
      continue;
    }
    for (int i = 0; i < rowBytes; i += 2) {
      uint16_t w = ReadWordItem(d);
      row[i] = uint8_t(w & 0xFF);
      if (i + 1 < rowBytes) row[i + 1] = uint8_t(w >> 8);
    }
  }
}

void WriteHeader(uint8_t* dib, int32_t width, int32_t height, uint32_t stride) {
  auto put32 = [&](int at, uint32_t v) { std::memcpy(dib + at, &v, 4); };
  put32(0, 40);
  put32(4, uint32_t(width));
  put32(8, uint32_t(height));
  dib[12] = 1;   // planes
  dib[14] = 8;   // bit count
  put32(20, stride * uint32_t(height));
  put32(32, kColours);
  static const uint8_t levels[5] = {0, 64, 128, 192, 255};
  uint8_t* table = dib + 40;
  for (int i = 0; i < kColours; ++i) {
    int blue = i / 25, green = (i / 5) % 5, red = i % 5;
    // (green 2, red 3) and (green 3, red 3) trade places in every blue level.
    if (red == 3 && green == 2) green = 3;
    else if (red == 3 && green == 3) green = 2;
    table[4 * i] = levels[blue];
    table[4 * i + 1] = levels[green];
    table[4 * i + 2] = levels[red];
    table[4 * i + 3] = 0;
  }
}

void Deliver(GFCConvertBlock* block, HGLOBAL bitmap, int32_t width, int32_t height) {
  block->status = 1;
  block->bitmap = bitmap;
  block->x = 0;
  block->y = 0;
  block->flag = 1;
  block->width = int16_t(width);
  block->height = int16_t(height);
}

// A fresh decode of everything received so far.
void Decode(XbmDecoder* d, GFCConvertBlock* block) {
  d->pos = 0;
  d->end = d->received;
  d->cursor = d->left = 0;
  d->width = d->height = 0;
  d->haveWidth = d->haveHeight = false;
  try {
    ReadHeader(d);
  } catch (const InputExhausted&) {
    block->status = 0;
    return;
  } catch (const FormatError&) {
    block->status = -2;
    return;
  }
  // A missing, empty, zero or negative side is as wrong as one too large.
  if (!d->haveWidth || !d->haveHeight || d->width <= 0 || d->height <= 0 ||
      int64_t(d->width) * d->height > kXbmMaxPixels) {
    block->status = -2;
    return;
  }
  const int32_t width = d->width, height = d->height;
  const uint32_t stride = ((8 * uint32_t(width) + 31) / 32) * 4;
  const int rowBytes = (width + 7) / 8;
  pel::win32::UniqueGlobal bitmap(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4 * kColours + size_t(stride) * size_t(height)));
  pel::win32::GlobalLockGuard lock(bitmap.get());
  std::unique_ptr<uint8_t[]> gathered(new (std::nothrow) uint8_t[size_t(rowBytes) * size_t(height)]);
  if (!lock || !gathered) {
    block->status = -2;
    return;
  }
  auto* dib = lock.as<uint8_t>();
  WriteHeader(dib, width, height, stride);
  try {
    ReadPixelBytes(d, gathered.get(), rowBytes);
  } catch (const InputExhausted&) {
    lock.reset();  // all black until every pixel byte is there
    Deliver(block, bitmap.release(), width, height);
    return;
  } catch (const FormatError&) {
    block->status = -2;
    return;
  }
  uint8_t* pixels = dib + 40 + 4 * kColours;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = gathered.get() + size_t(y) * size_t(rowBytes);
    uint8_t* out = pixels + size_t(height - 1 - y) * stride;  // bottom-up
    for (int32_t x = 0; x < width; ++x) out[x] = (in[x / 8] >> (x % 8)) & 1 ? kBlack : kWhite;
  }
  lock.reset();
  Deliver(block, bitmap.release(), width, height);
}

}  // namespace

extern "C" PEL_EXPORT void* GFCConstructXbm(int32_t) {
  auto* d = static_cast<XbmDecoder*>(std::calloc(1, sizeof(XbmDecoder)));
  if (!d) return nullptr;
  new (d) XbmDecoder;
  d->input = static_cast<uint8_t*>(std::calloc(kXbmInputLimit, 1));
  d->readBuffer = static_cast<uint8_t*>(std::calloc(kReadBuffer, 1));
  if (!d->input || !d->readBuffer) {
    std::free(d->input);
    std::free(d->readBuffer);
    std::free(d);
    return nullptr;
  }
  std::lock_guard<std::mutex> g(liveLock);
  live.insert(d);
  return d;
}

extern "C" PEL_EXPORT void GFCConvertXbm(void* context, GFCConvertBlock* block, int32_t) {
  if (!block) return;
  {
    std::lock_guard<std::mutex> g(liveLock);
    if (!live.count(context)) {
      block->status = -2;
      return;
    }
  }
  auto* d = static_cast<XbmDecoder*>(context);
  const int16_t count = int16_t(uint16_t(uint32_t(block->length) & 0xFFFF));
  // A negative count, or bytes announced without data, cannot be a piece of the file.
  if (count < 0 || (count > 0 && !block->data)) {
    block->status = -2;
    return;
  }
  if (d->overflowed || uint32_t(count) > kXbmInputLimit - d->received) {
    d->overflowed = true;
    block->status = -2;
    return;
  }
  if (count > 0) std::memcpy(d->input + d->received, block->data, size_t(count));
  d->received += uint32_t(count);
  Decode(d, block);
}

extern "C" PEL_EXPORT void GFCDestructXbm(void* context) {
  {
    std::lock_guard<std::mutex> g(liveLock);
    if (!live.erase(context)) return;
  }
  auto* d = static_cast<XbmDecoder*>(context);
  std::free(d->input);
  std::free(d->readBuffer);
  d->~XbmDecoder();
  std::free(d);
}
