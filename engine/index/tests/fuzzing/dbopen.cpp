// An opened database from outside: a sound tiny database with one of its files patched (the
// first byte picks the file and whether the database is opened for update; the rest are
// patches of a 16-bit offset, a length byte and the bytes). Every damage gives an engine
// exception; whatever opens is read, and with update a document is deleted and saved.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "../tinydb.h"
#include "index/dbaux.h"
#include "constraint/bldcnstr.h"
#include "index/ixcorpus.h"
#include "index/ixdoc.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "pel/testing.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

const char* const kFiles[] = {"source.dbi", "source.sbd", "text.txt", "source.fvi", "source.oft", "source.stt", "source.trm"};
constexpr int kFileCount = sizeof kFiles / sizeof kFiles[0];

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The engine's page cache, which the term space lives in, kept to the end.
LocalOVPOL* gProgram = nullptr;

struct Sound {
  std::string dir;
  std::string files[kFileCount];
};

Sound& TheDatabase() {
  static Sound* sound = [] {
    gProgram = new LocalOVPOL(nullptr, 1);
    std::atexit([] { delete gProgram; });
    auto* s = new Sound;
    s->dir = pel::testing::RunScratchFolder() + "/index-dbopen-" + std::to_string(getpid());
    MakeDir(s->dir);
    MakeDatabase(s->dir, nullptr);
    for (int i = 0; i < kFileCount; ++i) s->files[i] = Read(s->dir + "/" + kFiles[i]);
    std::atexit([] {
      for (const char* f : {"source.dbi", "source.sbd", "text.txt", "source.fvi", "source.oft", "source.stt",
                            "source.trm", "source.wts"})
        unlink((TheDatabase().dir + "/" + f).c_str());
      rmdir(TheDatabase().dir.c_str());
    });
    return s;
  }();
  return *sound;
}

std::string Patched(std::string bytes, const uint8_t* data, size_t size) {
  size_t at = 1;
  while (at + 3 <= size) {
    size_t offset = data[at] | (data[at + 1] << 8), length = data[at + 2];
    at += 3;
    if (length > size - at) length = size - at;
    if (offset + length > bytes.size()) bytes.resize(offset + length, '\0');
    bytes.replace(offset, length, reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  return bytes;
}

void Walk(DatabaseCorpus& corpus) {
  int32_t first, last;
  corpus.FirstDocumentIndex(&first);
  corpus.LastDocumentIndex(&last);
  for (int32_t d = first < 0 ? 0 : first, n = 0; d <= last && n < 16; ++d, ++n) {
    std::unique_ptr<IndexedDocument> doc(corpus.GetIndexedDocument(d));
    if (!doc) continue;
    TxBuffer text(64, SystemAllocator::Instance());
    doc->GetRawText(&text);
    doc->GetRawTextFragment(&text, 90, 50);
    for (int32_t tag : {kBody, kAuthor, kUrl, kPubdate, kPageFileTag, kPageImageTag}) {
      doc->GetFieldText(tag, &text, ", ");
      int32_t value;
      doc->GetFieldValue(tag, &value);
    }
    doc->GetPageCount();
    std::unique_ptr<FieldIterator> fields(doc->StartFieldIteration(0));
    FieldRegion* field;
    for (int f = 0; f < 32 && fields->Next(&field); ++f) {
      std::unique_ptr<FieldRegion> owned(field);
      field->GetText(&text);
      std::unique_ptr<SubdocIterator> subdocs(field->StartSubdocIteration());
      SubdocRegion* subdoc;
      for (int s = 0; s < 8 && subdocs->Next(&subdoc); ++s) {
        std::unique_ptr<SubdocRegion> sd(subdoc);
        sd->GetText(&text);
        sd->GetExtent();
      }
    }
  }
  // Constraints read the field postings, the term postings and the summaries.
  const std::string dated = ">(" + ConstraintLiteral("PUBDATE") + ", " + ConstraintLiteral("3 / 5 / 97") + ")";
  const std::string either = "|(" + dated + ", !(" + HasTermConstraint("BODY", "word") + "))";
  for (const std::string& text : {dated, either}) {
    std::unique_ptr<IndexedCorpus_ConstrainedSet> set(corpus.NewConstrainedSet(text.c_str()));
    if (!set) continue;
    set->DocumentCount();
    std::unique_ptr<Document> first(set->GetDocument(0));
  }
  std::unique_ptr<SubdocIterator> all(corpus.NewSubdocIterator(nullptr));
  SubdocRegion* subdoc;
  for (int s = 0; s < 16 && all->Next(&subdoc); ++s) {
    TxBuffer text(64, SystemAllocator::Instance());
    subdoc->GetText(&text);
    delete subdoc;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Sound& sound = TheDatabase();
  int target = data[0] % kFileCount;
  int update = (data[0] >> 4) & 1;
  for (int i = 0; i < kFileCount; ++i)
    Write(sound.dir + "/" + kFiles[i], i == target ? Patched(sound.files[i], data, size) : sound.files[i]);
  LRUCache lru(16, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  DatabaseRolePolicy policy(&lru, kPage, nullptr);
  try {
    CorpusFileTable* table = CorpusFileTable::Open(sound.dir.c_str(), &lru, nullptr, update, nullptr);
    std::unique_ptr<LocalIndexedCorpus> corpus;
    try {
      corpus = std::make_unique<LocalIndexedCorpus>(&policy, sound.dir.c_str(), table, update, 1, nullptr);
    } catch (...) {
      delete table;
      throw;
    }
    Walk(*corpus);
    if (update && corpus->DeleteDocument(1)) corpus->Save();
  } catch (const Exception&) {
    // A damaged database is refused with an engine exception.
  }
  return 0;
}
