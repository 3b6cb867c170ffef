// Damaged document caches: the reader refuses them with an engine exception, or what it
// opened can be walked, extended and saved.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corpus/doccache.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "patches.h"

using namespace orvane;

namespace {

constexpr int32_t kPage = 8192;

// Removed with the run's folder at exit.
const std::string& FuzzFile() {
  static const std::string path = fuzzpatch::TempName("corpus-doccache");
  return path;
}

LRUCache& Pages() {
  static LRUCache lru(16, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  return lru;
}

using fuzzpatch::Base;

// 400 summaries over two pages, three of them freed.
const Base& SoundFile() {
  static const Base base = [] {
    Base b;
    int32_t state;
    {
      OSFile file(FuzzFile().c_str(), 2, kOpenCreate | kOpenTruncate);
      DocumentCache cache(&Pages(), kPage, &file, kSubdocSummarySize);
      for (int32_t i = 0; i < 400; ++i) {
        uint32_t number;
        SubdocSummary* r;
        int32_t size;
        cache.NewSummary(&number, &r, &size);
        *r = SubdocSummary{0, static_cast<uint32_t>(i / 3), 0, Extent{10 * i, 10, -1}, 4};
      }
      for (uint32_t n : {5u, 17u, 300u}) cache.FreeSummary(n);
      cache.SaveIn(1);
    }
    {
      OSFile file(FuzzFile().c_str(), 0, 0);
      BackingStore store(&file);
      state = store.position;
    }
    b.anchors = {0, 512, state, state + 32, kPage, 2 * kPage, 2 * kPage + 8000};
    b.bytes = fuzzpatch::ReadAll(FuzzFile());
    return b;
  }();
  return base;
}

}  // namespace

extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=64:allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Base& base = SoundFile();
  std::string bytes = fuzzpatch::Patched(base.bytes, base.anchors, data, size, 1);
  // Bit 1: an old-layout cache, so that both conversions are reached.
  if (data[0] & 2) {
    fuzzpatch::WriteAll(FuzzFile(), bytes);
    OSFile file(FuzzFile().c_str(), 2, 0);
    try {
      BackingStore store(&file);
      store.position += 32;
      store.StoreInt(static_cast<int32_t>(Version::MakeKey("DCC", 0)));
    } catch (const Exception&) {
    }
  } else {
    fuzzpatch::WriteAll(FuzzFile(), bytes);
  }
  const int modifiable = data[0] & 1;
  try {
    auto file = std::make_unique<OSFile>(FuzzFile().c_str(), modifiable ? 2 : 0, 0);
    DocumentCache cache(&Pages(), file.get(), modifiable);
    std::unique_ptr<ElementIterator> it(cache.NewIterator(0));
    char* e;
    for (int32_t n = 0; n < 3000 && it->Next(&e); ++n) {
    }
    for (uint32_t n = 0; n < 3000; n += 97) cache.FindSummary(n, 0, 0);
    if (modifiable) {
      uint32_t number;
      SubdocSummary* r;
      int32_t length;
      for (int k = 0; k < 4; ++k) cache.NewSummary(&number, &r, &length);
      cache.FreeSummary(number);
      cache.GetSubdocSummary(static_cast<uint32_t>(cache.Elements().Count()), 1, 0, 1);
      cache.SaveIn(1);
    }
  } catch (const Exception&) {
    // A file without patches is sound and must read.
    if (size == 1) std::abort();
  }
  return 0;
}
