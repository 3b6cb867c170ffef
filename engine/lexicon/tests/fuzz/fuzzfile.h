// The file a fuzz run writes for each input: a sound store header (in either byte order)
// followed by the input as the record of its owner. A resource the readers refuse raises
// here instead of ending the run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lexicon/resstop.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

namespace fuzzfile {

// Removed with the run's folder at exit.
inline const std::string& Path(const char* tag) {
  static const std::string path = pel::testing::RunScratchFolder() + "/" + tag;
  return path;
}

[[noreturn]] inline void Raise(const char* reason) { orvane::FatalError(reason); }

inline void Write(const char* tag, bool swapped, const std::string& record) {
  orvane::SetResourceStopHandler(&Raise);
  orvane::OSFile f(Path(tag).c_str(), 2, orvane::kOpenCreate | orvane::kOpenTruncate);
  orvane::BackingStore s(&f, 64, false);
  if (swapped) {
    s.swapBytes = true;
    s.orderMarker = __builtin_bswap32(orvane::BackingStore::kOrderMarker);
  }
  s.Save();
  std::string bytes = record;
  s.StoreChars(bytes.data(), static_cast<int32_t>(bytes.size()), false, false);
}

}  // namespace fuzzfile
