// The term universe's support in an object file table: which store a database reopens, and
// what saving writes back into the table's entry.
#include "corpus/tsspt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "corpus/termspace.h"
#include "ovkit/backingstore.h"
#include "ovkit/version.h"
#include "ovpol/corpusft.h"
#include "termfixture.h"

using namespace orvane;
using namespace termtest;
using pel::testing::ScratchDir;

namespace {

// Hands out the test's morpher, unchecked.
class MorpherSupport : public ObjectFileSupport {
 public:
  explicit MorpherSupport(Morpher* morpher) : morpher_(morpher) {}
  void* ReadObject(ObjectFileTable*, ObjectRecord*, ObjectSymbol*, int modifiable, const CreationStamp** stampOut) override {
    lastModifiable = modifiable;
    *stampOut = nullptr;
    return morpher_;
  }
  int lastModifiable = -1;

 private:
  Morpher* morpher_;
};

struct Database {
  ScratchDir dir;
  Language language{dir.path()};
  LRUCache lru{64, 4096 + static_cast<int32_t>(sizeof(CacheEntry))};
  MorpherSupport morpherSupport{language.get()};
  TermStoreRoles roles{&morpherSupport};
  std::string table = dir / "source.oft";

  std::unique_ptr<CorpusFileTable> Create() {
    auto* file = new OSFile(table.c_str(), 2, kCreate);
    auto t = std::make_unique<CorpusFileTable>(dir.path().c_str(), &lru, 4096, file, 1);
    WriteFileOnly(dir / "words.tix");
    t->RegisterObject("words.tix", nullptr, MorpherRole, nullptr, nullptr, &morpherSupport, 0);
    return t;
  }
  std::unique_ptr<CorpusFileTable> Open(int modifiable) {
    return std::unique_ptr<CorpusFileTable>(CorpusFileTable::Open(dir.path().c_str(), &lru, "source", modifiable, nullptr));
  }
  uint32_t StoredKey(ObjectFileTable& t) {
    ObjectSymbol* symbol;
    EXPECT_NE(t.LookupRole(TermUniverseRole, &symbol), nullptr);
    return symbol ? static_cast<uint32_t>(symbol->file.fileWord) : 0;
  }
  static void WriteFileOnly(const std::string& name) {
    OSFile f(name.c_str(), 2, kCreate);
    BackingStore s(&f, 4096, true);
    s.Save();
  }
};

}  // namespace

TEST(TermStoreObjectPolicy, OldKeyReopensTheOldStoreAndKeepsItsKey) {
  Database db;
  {
    auto t = db.Create();
    CreationStamp stamp = WriteOld(db.dir / "terms.tsp", db.language.get(), {"cold front"});
    t->RegisterObject("terms.tsp", &stamp, TermUniverseRole, nullptr, nullptr, db.roles.TermStorePolicy(),
                      static_cast<int32_t>(Version::MakeKey("TSP", 0)));
    t->SaveIn(1);
  }
  {
    auto t = db.Open(1);
    auto* store = static_cast<TermStore*>(t->LoadObject(TermUniverseRole, db.roles.TermStorePolicy(), 1));
    auto* old = dynamic_cast<OldTermSpace*>(store);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(db.morpherSupport.lastModifiable, 1);
    EXPECT_EQ(store->IsModifiable(), 1);
    EXPECT_EQ(store->GetLexicons(), db.language.get());
    WordRecordArray scratch{};
    TermRecord r;
    ASSERT_EQ(store->LookupText("warm front", &r, &scratch, 0), 1);
    t->SaveIn(1);
    EXPECT_EQ(db.StoredKey(*t), Version::MakeKey("TSP", 0));
  }
  auto t = db.Open(0);
  auto* store = static_cast<TermStore*>(t->LoadObject(TermUniverseRole, db.roles.TermStorePolicy(), 0));
  ASSERT_NE(dynamic_cast<OldTermSpace*>(store), nullptr);
  WordRecordArray scratch{};
  TermRecord r;
  EXPECT_EQ(store->LookupText("warm front", &r, &scratch, 1), 1);
}

TEST(TermStoreObjectPolicy, NewStoresAreTermSpacesAndReadOnlyOnesAreNotSaved) {
  Database db;
  TermStoreObjectPolicy* policy = db.roles.TermStorePolicy();
  EXPECT_EQ(db.roles.SupportOf(TermUniverseRole), policy);
  EXPECT_EQ(db.roles.SupportOf(MorpherRole), &db.morpherSupport);
  EXPECT_EQ(db.roles.SupportOf(PostingsRole), nullptr);
  {
    auto t = db.Create();
    policy->SetMorpher(db.language.get());
    OSFile file((db.dir / "terms.tsq").c_str(), 2, kCreate);
    auto* store = static_cast<TermStore*>(policy->NewObject(t.get(), &file));
    ASSERT_NE(dynamic_cast<TermSpace*>(store), nullptr);
    WordRecordArray scratch{};
    TermRecord r;
    ASSERT_EQ(store->LookupText("high tide", &r, &scratch, 0), 1);
    struct {
      CreationStamp stamp;
      int32_t word;
    } entry{};
    policy->SaveObject(store, &entry.stamp);
    EXPECT_EQ(entry.stamp, *store->GetFileRecord());
    EXPECT_EQ(static_cast<uint32_t>(entry.word), Version::MakeKey("TSQ", 0));
    t->RegisterObject("terms.tsq", &entry.stamp, TermUniverseRole, nullptr, nullptr, policy, entry.word);
    policy->ReleaseObject(store);
    policy->SaveObject(nullptr, &entry.stamp);
    t->SaveIn(1);
  }
  auto t = db.Open(0);
  auto* store = static_cast<TermStore*>(t->LoadObject(TermUniverseRole, policy, 0));
  ASSERT_NE(dynamic_cast<TermSpace*>(store), nullptr);
  EXPECT_EQ(store->IsReadOnly(), 1);
  struct {
    CreationStamp stamp;
    int32_t word;
  } entry{{1, 2, 3, 4}, 5};
  policy->SaveObject(store, &entry.stamp);
  EXPECT_EQ(entry.stamp, (CreationStamp{1, 2, 3, 4}));
  EXPECT_EQ(entry.word, 5);
}

TEST(TermStoreObjectPolicy, OnlyTheOldTagCountsAsOld) {
  EXPECT_TRUE(IsOldTermStoreKey(Version::MakeKey("TSP", 0)));
  EXPECT_TRUE(IsOldTermStoreKey(Version::MakeKey("TSP", 3)));
  EXPECT_FALSE(IsOldTermStoreKey(Version::MakeKey("TSQ", 0)));
  EXPECT_FALSE(IsOldTermStoreKey(0));
}
