// Engine files from outside through the header reader: every damaged file gives an engine
// exception, and a header that opens has a sound page size, end offset and position.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

namespace {

// Removed with the run's folder at exit.
const std::string& FuzzFile() {
  static const std::string path = pel::testing::RunScratchFolder() + "/ovkit-storeheader";
  return path;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* out = std::fopen(FuzzFile().c_str(), "wb");
  if (!out) return 0;
  if (size) std::fwrite(data, 1, size, out);
  std::fclose(out);
  try {
    orvane::OSFile file(FuzzFile().c_str(), 0, 0);
    orvane::BackingStore store(&file);
    Check(store.pageSize >= 16 && (store.pageSize & (store.pageSize - 1)) == 0);
    Check(store.endOffset >= 0 && store.endOffset % store.pageSize == 0);
    Check(store.position == 672 || store.position <= 40);
    // What owners do next: read their record, and a page.
    char record[64];
    store.RetrieveChars(record, sizeof record, true);
    if (store.pageSize <= 65536) {
      std::vector<char> page(static_cast<size_t>(store.pageSize));
      store.RetrievePage(0, page.data(), orvane::BackingStore::kWordPage);
      store.RetrievePage(store.pageSize, page.data(), orvane::BackingStore::kScrambledPage);
    }
    store.position = static_cast<int32_t>(size);
    store.RetrieveInt();
    Check(false);  // an integer past the end never reads
  } catch (const orvane::Exception&) {
  }
  return 0;
}
