/*
 * Turns frames into bytes and back for both ends of the channel: the letters PDDE, then kind,
 * format and payload length as little-endian 32-bit words, then the payload. ParseFrame writes its
 * outputs only on Complete, so a caller can try again with more bytes after NeedMore. WriteFrame
 * checks no bounds, so its callers must keep to those that ParseFrame enforces.
 */
#include "dde/ddewire.h"

#include <cstring>

#include "dde/ddeml.h"

namespace pel::dde {

namespace {

uint32_t Word(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutWord(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

}  // namespace

ParseResult ParseFrame(const void* data, size_t size, Frame* out, size_t* used) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (size < kFrameHeader) {
    // A wrong start is bad at once, not after more bytes arrive.
    if (std::memcmp(p, "PDDE", size < 4 ? size : 4) != 0) return ParseResult::Bad;
    return ParseResult::NeedMore;
  }
  if (std::memcmp(p, "PDDE", 4) != 0) return ParseResult::Bad;
  const uint32_t kind = Word(p + 4), format = Word(p + 8), length = Word(p + 12);
  size_t low = 1, high = 0;
  switch (kind) {
    case static_cast<uint32_t>(FrameKind::Connect): high = kDdeMaxName; break;
    case static_cast<uint32_t>(FrameKind::Request): high = kDdeMaxItem; break;
    case static_cast<uint32_t>(FrameKind::Reply):
      // In a reply this field is the status, 0 or 1.
      if (format > 1) return ParseResult::Bad;
      low = 0;
      high = kDdeMaxData;
      break;
    default: return ParseResult::Bad;
  }
  // Checked before the payload has arrived, so a huge announced length is refused at once instead
  // of letting the reader's buffer grow.
  if (length < low || length > high) return ParseResult::Bad;
  // Can't wrap, since size is at least kFrameHeader here.
  if (size - kFrameHeader < length) return ParseResult::NeedMore;
  const char* payload = reinterpret_cast<const char*>(p + kFrameHeader);
  // Names are texts: a NUL inside one would make two readers see two names.
  if (kind != static_cast<uint32_t>(FrameKind::Reply) && std::memchr(payload, 0, length)) return ParseResult::Bad;
  out->kind = static_cast<FrameKind>(kind);
  out->format = format;
  out->payload.assign(payload, length);
  *used = kFrameHeader + length;
  return ParseResult::Complete;
}

std::string WriteFrame(FrameKind kind, uint32_t format, const std::string& payload) {
  std::string out("PDDE");
  PutWord(&out, static_cast<uint32_t>(kind));
  PutWord(&out, format);
  PutWord(&out, static_cast<uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

}  // namespace pel::dde
