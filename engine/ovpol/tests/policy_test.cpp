// The program policy and its data path, capabilities, the local policies with the shared page
// cache and set of tables, lock policies, and the policy layer's messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "makepolicy.h"
#include "ovkit/environment.h"
#include "ovkit/lrucache.h"
#include "ovkit/msgreg.h"
#include "ovkit/storecache.h"
#include "ovkit/transact.h"
#include "ovkit/xactlog.h"
#include "ovpol/catalogue.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "ovpol/lockpolicy.h"
#include "ovpol/options.h"
#include "ovpol/policyoptions.h"
#include "pel/testing.h"
#include "support.h"
#include "win32/windows.h"

using namespace orvane;
using namespace orvane::testing;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;

namespace {

void MakeDir(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path; }

// A database in the directory with c.ob, a.ob and b.ob under the postings role.
void MakeDatabase(const std::string& dir) {
  LRUCache lru(64, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  TestSupport support;
  auto* file = new OSFile((dir + "/source.oft").c_str(), 2, kOpenCreate | kOpenTruncate);
  CorpusFileTable table(dir.c_str(), &lru, kPage, file, 1);
  for (const char* name : {"c.ob", "a.ob", "b.ob"}) {
    CreationStamp stamp = MakeObjectFile(dir + "/" + name);
    table.RegisterObject(name, &stamp, PostingsRole, nullptr, nullptr, &support, 0);
  }
  table.SaveIn(1);
}

class CountingLockPolicy : public TransactionLockPolicy {
 public:
  explicit CountingLockPolicy(AVObj* source) : TransactionLockPolicy(source, nullptr) {}
  int CancelReadLocks(const char* lockArgument) override {
    ++calls;
    argument = lockArgument ? lockArgument : "";
    return 1;
  }
  int calls = 0;
  std::string argument;
};

// Stores a page of the fill byte as page 1 of the store.
class PageTransaction : public LockPolicyTransaction {
 public:
  PageTransaction(TransactionLockPolicy* policy, const std::string& dir, std::string store, char fill)
      : LockPolicyTransaction(policy, 32, kPage, dir.c_str(), "db", nullptr), store_(std::move(store)), fill_(fill) {}
  TransactionLog* MakeChanges() override {
    TransactionLog* log = OrvaneTransaction::MakeChanges();
    TransactionLog::current = log;
    {
      OSFile file(store_.c_str(), 2, 0);
      BackingStore store(&file);
      std::string page(kPage, fill_);
      store.StorePage(kPage, page.data(), BackingStore::kRawPage, false);
    }
    TransactionLog::current = nullptr;
    return log;
  }

 private:
  std::string store_;
  char fill_;
};

}  // namespace

TEST(Policy, DataPathFindsTheDatabaseInTheSecondDirectoryAndTheSetSharesItsTable) {
  ScratchDir root;
  const std::string d1 = root / "d1", d2 = root / "d2";
  MakeDir(d1);
  MakeDir(d2);
  MakeDir(d2 + "/db");
  MakeDatabase(d2 + "/db");

  TestSupport support;
  auto policy = MakePolicy({"prog", "--DataPath=" + d1 + ";" + d2});
  ASSERT_NE(OrvanePolicy::DataPath(), nullptr);
  EXPECT_EQ(OrvanePolicy::DataPath()->DirectoryCount(), 2);
  LocalOVPOL local(policy.get(), 1);
  LocalOFTSetOVPOL sets(policy.get(), 0);
  // The set policy is the capability of its own class and of its parent's.
  EXPECT_EQ(OrvaneCapability::Find(policy.get(), LocalOFTSetOVPOL::classVariable), &sets);
  EXPECT_EQ(OrvaneCapability::Find(policy.get(), LocalOVPOL::classVariable), &sets);
  EXPECT_EQ(OrvaneCapability::Find(policy.get(), TransactionLockPolicy::classVariable), nullptr);

  ObjectFileTableSet* set = LocalOVPOL::ObjectFileTables();
  EXPECT_EQ(LocalOVPOL::ObjectFileTables(), set);
  CorpusFileTable* table = set->Open("db", 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ReadOnly(), 1);
  EXPECT_EQ(std::string(table->TableFileName()), d2 + "\\db\\source.oft");
  EXPECT_EQ(Names(*table, PostingsRole, support), (std::vector<std::string>{"c.ob", "a.ob", "b.ob"}));

  EXPECT_EQ(set->Open("db", 1), table);
  EXPECT_EQ(table->ReadOnly(), 0);
  set->Close("db", 0);
  EXPECT_EQ(support.releases, 0);
  set->Close("db", 0);
  EXPECT_EQ(support.releases, 3);
  set->Close("db", 0);  // more closes than opens change nothing

  table = set->Open("db", 0);
  set->Open("db", 0);
  Names(*table, PostingsRole, support);
  set->Close("db", 1);
  EXPECT_EQ(support.releases, 6);
  EXPECT_EQ(set->Open("nothere", 0), nullptr);
}

// A reader's table is read as a file open for reading; a writer of the process that takes it up
// writes it, and the table opened afresh reads what it wrote.
TEST(Policy, ATableOpenedForReadersIsWrittenByAWriterThatTakesItUp) {
  ScratchDir root;
  MakeDir(root / "db");
  MakeDatabase(root / "db");
  auto policy = MakePolicy({"prog", "--DataPath=" + root.path()});
  LocalOVPOL local(policy.get(), 1);
  LocalOFTSetOVPOL sets(policy.get(), 0);
  ObjectFileTableSet* set = LocalOVPOL::ObjectFileTables();
  TestSupport support;
  CorpusFileTable* table = set->Open("db", 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Names(*table, PostingsRole, support), (std::vector<std::string>{"c.ob", "a.ob", "b.ob"}));
  ASSERT_EQ(set->Open("db", 1), table);
  CreationStamp stamp = MakeObjectFile(root / "db/d.ob");
  table->RegisterObject("d.ob", &stamp, PostingsRole, nullptr, nullptr, &support, 0);
  table->SaveIn(1);
  EXPECT_EQ(Names(*table, PostingsRole, support), (std::vector<std::string>{"c.ob", "a.ob", "b.ob", "d.ob"}));
  set->Close("db", 1);
  table = set->Open("db", 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Names(*table, PostingsRole, support), (std::vector<std::string>{"c.ob", "a.ob", "b.ob", "d.ob"}));
  set->Close("db", 1);
}

TEST(Policy, TableThatCannotBeWrittenIsOpenedReadOnlyForReaders) {
  ScratchDir root;
  MakeDir(root / "db");
  MakeDatabase(root / "db");
  MakeDir(root / "empty");
  auto policy = MakePolicy({"prog", "--DataPath=" + root.path()});
  LocalOVPOL local(policy.get(), 1);
  LocalOFTSetOVPOL sets(policy.get(), 0);
  ObjectFileTableSet* set = LocalOVPOL::ObjectFileTables();

  // Another holder shares the table file for reading only.
  HANDLE holder = CreateFileA((root / "db/source.oft").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_THROW(set->Open("db", 1), FileException);
  std::ostringstream trace;
  std::ostream* saved = Tracer::traceStream;
  Tracer::traceStream = &trace;
  CorpusFileTable* table = set->Open("db", 0);
  Tracer::traceStream = saved;
  CloseHandle(holder);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ReadOnly(), 1);
  EXPECT_NE(trace.str().find("Unable to open modifiable file (caught exception "), std::string::npos) << trace.str();
  EXPECT_NE(trace.str().find(").  Trying with modifiable = FALSE\n"), std::string::npos);
  EXPECT_THROW(set->Open("empty", 0), PathException);
}

TEST(Policy, SharedCacheLivesFromTheFirstToTheLastLocalPolicy) {
  PolicyOptions::CacheSize = 10;
  PolicyOptions::CachingPageSize = 2048;
  PolicyOptions::CacheMemory = 0;
  EXPECT_EQ(LocalOVPOL::SharedCache(), nullptr);
  auto first = std::make_unique<LocalOVPOL>(nullptr, 1);
  LRUCache* cache = LocalOVPOL::SharedCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->Total(), 32);
  EXPECT_EQ(cache->EntrySize(), 2048 + static_cast<int32_t>(sizeof(CacheEntry)));
  auto second = std::make_unique<LocalOVPOL>(nullptr, 1);
  EXPECT_EQ(LocalOVPOL::SharedCache(), cache);
  first.reset();
  EXPECT_EQ(LocalOVPOL::SharedCache(), cache);
  second.reset();
  EXPECT_EQ(LocalOVPOL::SharedCache(), nullptr);
  PolicyOptions::CacheMemory = 64;
}

// CacheMemory raises the entries where CacheSize gives fewer, never lowers them; the machine's
// memory bounds it.
TEST(Policy, SharedCacheTakesTheLargerOfItsSizeAndItsMemory) {
  PolicyOptions::CachingPageSize = 2048;
  const int32_t entry = 2048 + static_cast<int32_t>(sizeof(CacheEntry));
  struct {
    int32_t size, memory, entries;
  } const cases[] = {{10, 0, 32}, {100, 0, 100}, {10, 1, (1 << 20) / entry}, {5000, 1, 5000}};
  for (const auto& c : cases) {
    PolicyOptions::CacheSize = c.size;
    PolicyOptions::CacheMemory = c.memory;
    EXPECT_EQ(PolicyOptions::SharedCacheEntries(), c.entries) << c.size << " " << c.memory;
    auto policy = std::make_unique<LocalOVPOL>(nullptr, 1);
    EXPECT_EQ(LocalOVPOL::SharedCache()->Total(), c.entries);
  }
  const long physical = sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE);
  PolicyOptions::CacheMemory = INT32_MAX;
  EXPECT_LE(static_cast<int64_t>(PolicyOptions::SharedCacheEntries()) * entry, physical / 16);
  PolicyOptions::CacheSize = 512;
  PolicyOptions::CacheMemory = 64;
}

TEST(Policy, PoliciesShareOneDataPathAndTakeTheLayersOptionsUnlisted) {
  setenv("ORVANE_CACHESIZE", "64", 1);
  PolicyOptions::OutputDir = "set by the program";
  auto first = MakePolicy({"prog", "--DataPath=/nowhere/a;/nowhere/b", "-o", "idx"});
  Path* path = OrvanePolicy::DataPath();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->DirectoryCount(), 2);
  EXPECT_EQ(PolicyOptions::CacheSize, 64);
  EXPECT_STREQ(PolicyOptions::OutputRoot, "idx");
  EXPECT_STREQ(PolicyOptions::OutputDir, "set by the program");
  EXPECT_EQ(OrvanePolicy::GetGlobalPolicy(), first.get());

  auto second = MakePolicy({"prog"});
  EXPECT_EQ(OrvanePolicy::DataPath(), path);
  EXPECT_EQ(OrvanePolicy::GetGlobalPolicy(), second.get());
  first.reset();
  EXPECT_EQ(OrvanePolicy::DataPath(), path);
  second.reset();
  EXPECT_EQ(OrvanePolicy::DataPath(), nullptr);
  EXPECT_EQ(OrvanePolicy::GetGlobalPolicy(), nullptr);

  auto third = MakePolicy({"prog", "--DataPath=/nowhere/c"});
  ASSERT_NE(OrvanePolicy::DataPath(), nullptr);
  EXPECT_EQ(OrvanePolicy::DataPath()->DirectoryCount(), 1);
}

// A program that sets the engine up again (a builder's second build, the server's second
// language) declares its options again: the data path the first set-up was given stays.
TEST(Policy, ASecondSetUpWithTheProgramsOptionsKeepsTheDataPath) {
  auto first = MakePolicy({"prog", "--DataPath=/nowhere/k1;/nowhere/k2"}, PolicyOptions::ProgramOptions());
  first.reset();
  auto second = MakePolicy({"prog"}, PolicyOptions::ProgramOptions());
  const char* value = nullptr;
  ASSERT_EQ(Environment::LookupValue("DataPath", &value), 0);
  EXPECT_STREQ(value, "/nowhere/k1;/nowhere/k2");
  ASSERT_NE(OrvanePolicy::DataPath(), nullptr);
  EXPECT_EQ(OrvanePolicy::DataPath()->DirectoryCount(), 2);
  second.reset();

  // A value a program set stays too; a new command line still wins.
  Environment::SetValue("DataPath", "/nowhere/set");
  auto third = MakePolicy({"prog"}, PolicyOptions::ProgramOptions());
  ASSERT_EQ(Environment::LookupValue("DataPath", &value), 0);
  EXPECT_STREQ(value, "/nowhere/set");
  third.reset();
  auto fourth = MakePolicy({"prog", "--DataPath=/nowhere/new"}, PolicyOptions::ProgramOptions());
  ASSERT_EQ(Environment::LookupValue("DataPath", &value), 0);
  EXPECT_STREQ(value, "/nowhere/new");
}

TEST(Policy, LockPoliciesAreCalledOnceBeforeTheCommitWithTheDirectory) {
  ScratchDir dir;
  const std::string store = dir / "s.dat";
  MakeObjectFile(store);
  {
    OSFile file(store.c_str(), 2, 0);
    BackingStore s(&file);
    std::string page(kPage, '0');
    s.StorePage(s.AllocatePage(), page.data(), BackingStore::kRawPage, false);
    s.Save();
  }
  auto policy = MakePolicy({"prog"});
  std::unique_ptr<LocalXActLockPolicy> local(LocalXActLockPolicy::Create(policy.get()));
  EXPECT_EQ(OrvaneCapability::Find(policy.get(), TransactionLockPolicy::classVariable), local.get());
  EXPECT_EQ(local->CancelReadLocks(nullptr), 1);
  CountingLockPolicy counting(nullptr);

  struct Case {
    TransactionLockPolicy* policy;
    char fill;
  };
  for (const Case& c : {Case{nullptr, 'n'}, Case{local.get(), 'l'}, Case{&counting, 'c'}}) {
    PageTransaction t(c.policy, dir.path(), store, c.fill);
    EXPECT_EQ(t.PerformTransaction(1), 1);
    EXPECT_EQ(ReadFile(store).substr(kPage, kPage), std::string(kPage, c.fill));
  }
  EXPECT_EQ(counting.calls, 1);
  EXPECT_EQ(counting.argument, dir.path());
}

TEST(Policy, CatalogueHoldsTheSeventeenMessagesOfThePolicyLayer) {
  const char* const texts[] = {
      "Creating Orvane policy",
      "Creating local Orvane policy",
      "Creating Orvane capabilities",
      "Setting up program",
      "Adding environment arguments",
      "Getting environment arguments",
      "Creating local transaction lock policy",
      "Creating object file table",
      "Saving object file table",
      "Registering object in object file table",
      "Getting %1 from object file table",
      "Looking for %1 information in object file table",
      "Opening corpus file table from object file table set in %1",
      "Reopening corpus file table non-modifiable",
      "Opening corpus file table for database %1",
      "<illegal object>",
      "<unknown object>",
  };
  for (uint32_t n = 2000; n <= 2016; ++n) {
    const msgtable::MessageFragment* m = MessageRegistry::Find(n);
    ASSERT_NE(m, nullptr) << n;
    EXPECT_STREQ(m->text(), texts[n - 2000]) << n;
    EXPECT_EQ(m->module(), 1u);
  }
  EXPECT_EQ(MessageRegistry::Find(2015), &Msg2015);
  EXPECT_EQ(IllegalObjectRole.name, &Msg2015);
  EXPECT_EQ(UnknownObjectRole.number, -2);
  EXPECT_THROW(MessageRegistry::AddEntry(Msg2010), MessageRegistry_DuplicateEntry);
}
