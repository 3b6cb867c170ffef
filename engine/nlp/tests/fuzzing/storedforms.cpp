// Stored field maps and category sets from outside: the first byte chooses the reader, the
// rest is the record after a sound engine file header. Every damaged record gives an engine
// exception; a record that reads leaves a usable object.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nlp/catset.h"
#include "nlp/fieldmap.h"
#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

namespace {

// Removed with the run's folder at exit.
const std::string& FuzzFile() {
  static const std::string path = pel::testing::RunScratchFolder() + "/nlp-storedforms";
  return path;
}

// The bytes of a new store's header, up to where its owner's record begins.
const std::string& Header() {
  static const std::string header = [] {
    int32_t at;
    {
      orvane::OSFile f(FuzzFile().c_str(), 2, orvane::kOpenCreate | orvane::kOpenTruncate);
      orvane::BackingStore s(&f, 8192, true);
      s.Save();
      at = s.position;
    }
    std::string bytes(static_cast<size_t>(at), '\0');
    FILE* in = std::fopen(FuzzFile().c_str(), "rb");
    if (!in || std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
    std::fclose(in);
    return bytes;
  }();
  return header;
}

}  // namespace

// Stored counts ask for blocks of any size; beyond this one an allocation fails as an
// exhausted heap does, so that a run spends its time on reading, not on zeroing memory.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=64:allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& header = Header();
  FILE* out = std::fopen(FuzzFile().c_str(), "wb");
  if (!out) return 0;
  std::fwrite(header.data(), 1, header.size(), out);
  if (size > 1) std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);
  try {
    orvane::OSFile file(FuzzFile().c_str(), 0, 0);
    orvane::BackingStore store(&file);
    if (data[0] & 1) {
      orvane::CategorySet set;
      set.ReadFrom(store);
      set.BuildCodeMap(set.CategoryCount());
      for (int32_t code = 0; code < orvane::CategorySet::kCodeMapSize; ++code)
        if (set.CategoryOfCode(code) >= 256) std::abort();
      for (int32_t i = 0; i < set.listCount; ++i)
        if (set.lists[i] < set.listValues || set.lists[i] > set.listValues + set.listValueCount) std::abort();
    } else {
      orvane::FieldMap map(1, 0x100, 1, 2, 8);
      map.ReadFrom(store);
      // Every name and tag of a map that read is reachable.
      for (int32_t i = 0; i < map.NameCount(); ++i) {
        int32_t tag;
        const char* name = map.NameAt(i, &tag);
        if (!name) std::abort();
        map.GetTag(name);
      }
      map.NewTag(0, 0x100, 1, 0);
    }
  } catch (const orvane::Exception&) {
  }
  return 0;
}
