// Stored run-length coded sets from outside: the first 13 bytes are a set descriptor (count,
// handle), the set's last element and switches; the rest is the element-range store's file. A
// damaged store or set gives an engine exception; whatever opens is read, combined and freed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ovkit/eltrange.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

using namespace orvane;

namespace {

// Removed with the run's folder at exit.
const std::string& FuzzFile() {
  static const std::string path = pel::testing::RunScratchFolder() + "/ovkit-rleset";
  return path;
}

void ReadAll(ElementRangeSet& set) {
  int32_t s, e, v;
  for (int i = 0; i < 200000 && set.Next(&s, &e, &v); ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 13) return 0;
  SetDescriptor d;
  int32_t last;
  std::memcpy(&d.count, data, 4);
  std::memcpy(&d.handle, data + 4, 4);
  std::memcpy(&last, data + 8, 4);
  uint8_t flags = data[12];
  FILE* out = std::fopen(FuzzFile().c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data + 13, 1, size - 13, out);
  std::fclose(out);
  try {
    OSFile file(FuzzFile().c_str(), 2, 0);
    EltRangeSupport store(&file);
    {
      RLESet set(&store, &d, last, flags & 1, 1);
      set.Reset((flags >> 1) & 1, (flags >> 2) & 1);
      ReadAll(set);
      set.Reset(0, 0);
      std::unique_ptr<ElementRangeSet> all(store.OpenEmptySet(last, 1));
      all->Reset(0, 0);
      std::unique_ptr<ElementRangeSet> both(store.CreateCombinedSet((flags >> 3) & 1, &set, all.get(), last, 1));
      both->Reset(0, 0);
      ReadAll(*both);
      set.ClearSet((flags >> 4) & 1, 1, 1, 0, -1);
    }
    int32_t at = store.Allocate(100 + (flags >> 5) * 3000);
    store.Free(at, 104);
  } catch (const Exception&) {
  }
  return 0;
}
