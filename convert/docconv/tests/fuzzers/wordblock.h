// For the targets that give one Word97 set-up reader its block straight from the input: a FIB
// prefix that names table-stream blocks by (fc, lcb) pairs, and the one output storage of the run,
// removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"

namespace wordblock {

// A zeroed FIB prefix of the size the converter reads, with the (fc, lcb) pairs put at their
// offsets.
struct Fib {
  std::string bytes = std::string(1024, '\0');
  void Pair(uint32_t offset, uint32_t fc, uint32_t lcb) {
    for (int i = 0; i < 4; ++i) {
      bytes[offset + i] = char(fc >> (8 * i));
      bytes[offset + 4 + i] = char(lcb >> (8 * i));
    }
  }
};

inline uint32_t U32(const uint8_t*& p, size_t& n) {
  if (n < 4) return 0;
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  p += 4, n -= 4;
  return v;
}

inline std::string Scratch() {
  return pel::testing::RunScratchFolder() + "/docconv-block-fuzz-" + std::to_string(getpid()) + ".stg";
}

inline VesselHandle& Held() {
  static VesselHandle held = VESSEL_NONE;
  return held;
}

inline void DropOutput() {
  if (Held() != VESSEL_NONE) VesselReleaseStorage(Held());
  Held() = VESSEL_NONE;
  unlink(Scratch().c_str());
}

inline VesselHandle Output() {
  static bool made = [] {
    std::u16string path = pel::cp932::ToUtf16(Scratch()).value_or(u"");
    VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(path.c_str()), 0, &Held());
    std::atexit(DropOutput);
    return true;
  }();
  (void)made;
  return Held();
}

}  // namespace wordblock
