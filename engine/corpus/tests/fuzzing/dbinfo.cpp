// Damaged database information files: the reader refuses them with an engine exception, or
// what it opened can be walked, dumped, changed and saved.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "corpus/dbinfo.h"
#include "corpus/docinfo.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "patches.h"

using namespace orvane;

namespace {

// Removed with the run's folder at exit, with its ".merge" beside it.
const std::string& FuzzFile() {
  static const std::string path = fuzzpatch::TempName("corpus-dbinfo");
  return path;
}

using fuzzpatch::Base;

// 300 documents over two record pages, values, holes and a few field names.
const Base& SoundFile() {
  static const Base base = [] {
    Base b;
    {
      auto f = DBInfoFile::Create(FuzzFile().c_str());
      DBInfo& info = f->Info();
      info.DeclareName(20, "PUBDATE", 0);
      info.DeclareTag(20, 3, 0x200, 1, 0);
      DocumentInfoBuilder builder(&info);
      for (int32_t i = 0; i < 300; ++i) {
        builder.StartDocument();
        builder.AddFieldValue(1, 10 * i, 4, Extent{0, 20, -1}, -1);
        if (i % 7 == 0) builder.AddFieldValue(20, -1, 0, Extent{20, 8, -1}, 19970305 + i);
        builder.SetRegion(Extent{0, 100, -1});
        info.AddDocument(&builder);
      }
      info.FreeDocuments(10, 5);
      info.FreeDocument(100);
      info.FreeDocuments(295, 5);
      f->Save();
      DocumentRecord r;
      info.GetDocumentInfo(0, &r);
      const DBInfo::Header& h = info.Info();
      int32_t root = 0;
      {
        OSFile file(FuzzFile().c_str(), 0, 0);
        EltRangeSupport store(&file);
        root = store.position;
      }
      b.anchors = {0, 512, root - 16, root, h.pageTableOffset, h.fieldMapOffset, h.fieldMapOffset + 200,
                   65536, 65536 + 8192, r.valueOffset, h.pageTableOffset - 64};
    }
    b.bytes = fuzzpatch::ReadAll(FuzzFile());
    return b;
  }();
  return base;
}

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

}  // namespace

extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=64:allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Base& base = SoundFile();
  fuzzpatch::WriteAll(FuzzFile(), fuzzpatch::Patched(base.bytes, base.anchors, data, size, 1));
  const int writable = data[0] & 1;
  try {
    auto f = DBInfoFile::Open(FuzzFile().c_str(), writable);
    DBInfo& info = f->Info();
    NullBuffer sink;
    std::ostream out(&sink);
    DumpDBInfo(info, out);
    DBInfoDocumentIterator documents(&info, 1);
    DocumentValues* state;
    int32_t walked = 0;
    while (walked++ < 4000 && documents.Next(&state)) {
      FieldPostings_ValueIterator values(state, 0);
      const ValuePosting* p;
      while (values.NextValue(&p)) {
      }
    }
    if (data[0] & 2) {
      // Every document that reads merges into a new database.
      struct Atoms : MergeAtomTable {
        const char* AtomString(int32_t atom) override { return atom == 0 ? "a" : nullptr; }
        int32_t MapString(const char*) override { return 1; }
      } atoms;
      std::vector<int32_t> fields(64, 3);
      auto target = DBInfoFile::Create((FuzzFile() + ".merge").c_str());
      MergeDocument merge(&info, 1000, &atoms, &atoms, fields.data(), static_cast<int32_t>(fields.size()));
      for (int n = 0; n < 400 && target->Info().AddDocument(&merge); ++n) {
      }
      target->Save();
    }
    info.NextLiveIndex(0, 3);
    info.PreviousLiveIndex(info.Info().highestIndex, 3);
    if (writable) {
      info.FreeDocuments(data[0] >> 1, 3);
      DocumentInfoBuilder builder(&info);
      builder.StartDocument();
      builder.AddFieldValue(1, 5, 1, Extent{0, 1, -1}, 7);
      builder.SetRegion(Extent{0, 1, -1});
      info.AddDocument(&builder);
      int32_t term;
      info.FreedSlotTerm(&term);
      f->Save();
      f.reset();
      auto again = DBInfoFile::Open(FuzzFile().c_str(), 0);
      DumpDBInfo(again->Info(), out);
    }
  } catch (const Exception&) {
    // A file without patches is sound and must read.
    if (size == 1) std::abort();
  }
  return 0;
}
