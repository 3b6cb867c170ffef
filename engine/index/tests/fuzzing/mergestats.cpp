// A merge database's statistics from outside, merged into a small sound destination: the first
// byte is the run buffer's size in words, the second how many elements the term merge maps, the
// rest the ".stt" file. Postings are made for each mapped element from its own frequency, so the
// stored records drive the runs; a damaged file gives an engine exception, never a crash.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/mrgstats.h"
#include "index/termfreq.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

using namespace orvane;

namespace {

std::string TempName(const char* what) {
  return pel::testing::RunScratchFolder() + "/index-merge-" + what + "-" + std::to_string(getpid());
}

LRUCache& Lru() {
  static LRUCache lru(16, 65536 + static_cast<int32_t>(sizeof(CacheEntry)));
  return lru;
}

std::unique_ptr<OSFile> Scratch(const char* what) {
  return std::make_unique<OSFile>(TempName(what).c_str(), 2, kOpenCreate | kOpenTruncate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string name = TempName("stt");
  FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data + 2, 1, size - 2, out);
  std::fclose(out);
  auto wtsFile = Scratch("wts"), dstFile = Scratch("dst"), tfqFile = Scratch("tfq");
  try {
    OSFile file(name.c_str(), 2, 0);
    MergeStatistics source(&Lru(), &file, nullptr, nullptr);
    // Frequencies past a few thousand only make the run slow: they are no different.
    if (source.DocumentCount() <= 4096) {
      IDFWeights postings(&Lru(), 8192, wtsFile.get());
      EltStatistics destination(&Lru(), 8192, dstFile.get(), nullptr, nullptr, &postings, nullptr);
      std::vector<int32_t> pairs;
      int32_t n = std::min<int32_t>(data[1], source.RecordCount());
      for (int32_t e = 0; e < n; ++e) pairs.insert(pairs.end(), {e, e % 7});
      // Each mapped element's postings: as many as its frequency says, documents from 0. They
      // are counted in statistics of their own, so that the source keeps the stored counts.
      auto countFile = Scratch("count");
      EltStatistics counts(&Lru(), 8192, countFile.get(), nullptr, nullptr, nullptr, nullptr);
      {
        TermFrequencies sorter(2, 8192, tfqFile.get(), &counts, 32, 0, TermFrequencies::kOFQ);
        std::vector<uint32_t> frequency(static_cast<size_t>(n));
        uint32_t most = 0;
        for (int32_t e = 0; e < n; ++e) {
          frequency[static_cast<size_t>(e)] = std::min<uint32_t>(source.GetFrequency(e, nullptr) & ~kAwaitingPostings, 4096);
          most = std::max(most, frequency[static_cast<size_t>(e)]);
        }
        for (uint32_t d = 0; d < most; ++d) {
          int32_t maximum = 0;
          for (int32_t e = 0; e < n; ++e)
            if (frequency[static_cast<size_t>(e)] > d) sorter.AddOccurrences({e, 1, 1.0}, &maximum, static_cast<int32_t>(d));
          sorter.RecordDocument(&maximum, static_cast<int32_t>(d));
        }
        sorter.SaveIn(1);
      }
      TermFrequencies freqs(2, tfqFile.get(), &source, TermFrequencies::Tag(TermFrequencies::kOFQ));
      std::vector<char> buffer(static_cast<size_t>(20 + 4 * data[0]));
      PostingsMerge merge(&source, &destination, &freqs, buffer.data(), static_cast<int32_t>(buffer.size()), 5);
      merge.Merge(pairs);
    }
  } catch (const Exception&) {
  }
  unlink(name.c_str());
  for (const char* what : {"wts", "dst", "tfq", "count"}) unlink(TempName(what).c_str());
  return 0;
}
