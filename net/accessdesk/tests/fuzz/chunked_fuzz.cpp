// The chunked coding in blocks of sizes the first byte chooses, with the Content-Length parser
// and the request line's encoding on the same bytes: no read past a block, never more payload
// than bytes, a failure stays a failure, and no byte that ends a request line gets through.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  namespace fr = accessdesk::framing;
  const size_t step = 1 + data[0] % 97;
  ++data;
  --size;
  fr::ChunkDecoder decoder;
  std::string payload;
  bool bad = false;
  for (size_t at = 0; at < size;) {
    const size_t n = size - at < step ? size - at : step;
    std::string block(reinterpret_cast<const char*>(data + at), n);  // its own block, so a read past it shows
    size_t used = 0;
    const auto r = decoder.Feed(block.data(), block.size(), &payload, &used);
    if (bad && r != fr::ChunkDecoder::kBad) std::abort();
    if (used > n) std::abort();
    if (r == fr::ChunkDecoder::kBad) bad = true;
    if (r == fr::ChunkDecoder::kDone) break;
    at += n;
  }
  if (payload.size() > size) std::abort();
  const std::string text(reinterpret_cast<const char*>(data), size);
  int64_t length = 0;
  if (fr::ParseContentLength(text.c_str(), &length) && (length < 0 || length > 0x7fffffff)) std::abort();
  for (unsigned char c : fr::WireTarget(text))
    if (c <= 0x20 || c >= 0x7F) std::abort();
  fr::ServerOf(text.c_str());
  return 0;
}
