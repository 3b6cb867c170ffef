// Version keys: three tag characters in bits 31 to 8 and a version number in bits 7 to 0, at
// the start of every stored record.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

struct ORV_API Version {
  static uint32_t TagBits(const char* tag);
  static uint32_t MakeKey(const char* tag, int version);
  static bool MatchesKey(uint32_t key, const char* tag);
  static int KeyVersion(uint32_t key);
  // The version of a key that carries the tag; any other key raises VersionMismatch.
  static int CheckVersion(uint32_t key, const char* tag);
  // The build banner (date, time, system, build name, processor, compiler).
  static const char* BuildString();
};

}  // namespace orvane
