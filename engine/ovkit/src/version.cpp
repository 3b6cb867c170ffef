#include "ovkit/version.h"

#include "ovkit/exception.h"

namespace orvane {

uint32_t Version::TagBits(const char* tag) {
  uint32_t bits = 0;
  for (int i = 0; i < 3; ++i) {
    unsigned char c = tag[i];
    bits |= static_cast<uint32_t>(c) << (24 - 8 * i);
    if (!c) break;
  }
  return bits;
}

uint32_t Version::MakeKey(const char* tag, int version) {
  return TagBits(tag) | (static_cast<uint32_t>(version) & 0xFFu);
}

bool Version::MatchesKey(uint32_t key, const char* tag) { return (key & 0xFFFFFF00u) == TagBits(tag); }

int Version::KeyVersion(uint32_t key) { return static_cast<int>(key & 0xFFu); }

int Version::CheckVersion(uint32_t key, const char* tag) {
  if (!MatchesKey(key, tag)) ORV_RAISE(VersionMismatch);
  return KeyVersion(key);
}

}  // namespace orvane
