// The index layer's stores from outside: the first byte picks the reader (dense or B-tree
// statistics, postings in either form, the term-frequency sorter under one of its tags), the
// rest is the file. Every damaged file gives an engine exception; whatever opens is walked.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "index/btrstats.h"
#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/termfreq.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "pel/testing.h"
#include "pel/testdata.h"

using namespace orvane;

namespace {

std::string TempName(const char* what) {
  return pel::testing::RunScratchFolder() + "/index-" + what + "-" + std::to_string(getpid());
}

// Removed with the run's folder at exit, as the other scratch files are.
const std::string& FuzzFile() {
  static const std::string path = TempName("stores");
  return path;
}

LRUCache& Lru() {
  static LRUCache lru(16, 65536 + static_cast<int32_t>(sizeof(CacheEntry)));
  return lru;
}

// A sound postings store for the statistics under test to point into.
IDFWeights& Postings() {
  static OSFile* file = [] {
    static const std::string name = TempName("postings");
    return new OSFile(name.c_str(), 2, kOpenCreate | kOpenTruncate);
  }();
  static IDFWeights* store = [] {
    auto* w = new IDFWeights(&Lru(), 8192, file);
    for (int32_t list = 0; list < 8; ++list) {
      int32_t position = -1, count = 1 << list;
      for (uint32_t d = 0; d < static_cast<uint32_t>(count); ++d) w->AddPosting(&d, 256, 1.0, &position, count);
    }
    return w;
  }();
  return *store;
}

void Walk(ElementIterator* it) {
  std::unique_ptr<ElementIterator> owned(it);
  char* p;
  for (int i = 0; i < 5000 && owned->Next(&p); ++i) {
  }
}

void WalkStatistics(IDFStatistics& s) {
  int32_t n = s.RecordCount();
  for (int32_t e = 0; e < n && e < 3000; ++e) {
    s.GetFrequency(e, nullptr);
    Walk(s.ElementPostings(e));
  }
  s.DocumentCount();
  s.ElementCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !pel::testing::WriteFuzzFile(FuzzFile(), data, size)) return 0;
  IDFWeights& postings = Postings();
  try {
    OSFile file(FuzzFile().c_str(), 0, 0);
    switch (data[0] % 5) {
      case 0: {
        EltStatistics s(&Lru(), &file, nullptr, nullptr, &postings, nullptr);
        WalkStatistics(s);
        std::unique_ptr<ElementIterator> it(s.NewElementIterator());
        char* r;
        for (int i = 0; i < 5000 && it->Next(&r); ++i) {
        }
        break;
      }
      case 1: {
        BTreeStatistics s(&Lru(), &file, nullptr, nullptr, &postings, nullptr);
        WalkStatistics(s);
        std::unique_ptr<MapCursor> c(s.NewElementIterator());
        char* entry;
        for (int i = 0; i < 5000 && c->Next(&entry); ++i) {
          int32_t element;
          std::memcpy(&element, entry, 4);
          Walk(s.ElementPostings(element));
        }
        break;
      }
      case 2:
      case 3: {
        std::unique_ptr<IDFWeights> w(
            IDFWeights::Open(&Lru(), &file, Version::MakeKey(data[0] % 5 == 3 ? "PWT" : "IWT", 0)));
        // Lists from the start of the store's data, of a few lengths.
        for (int32_t count : {1, 2, 7, 300, 2000}) {
          Walk(w->NewIterator(8192, count));
          w->FindPosting(3, 8192, count);
        }
        break;
      }
      default: {
        TermFrequencies t(2, &file, nullptr, TermFrequencies::Tag(static_cast<TermFrequencies::Variant>((data[0] / 5) % 4)));
        t.DrainPostings();
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
