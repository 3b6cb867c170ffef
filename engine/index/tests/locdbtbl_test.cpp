// The local database table: databases found on the data path and opened by name.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/corptbl.h"
#include "index/dbaux.h"
#include "index/locdbtbl.h"
#include "ovpol/corpusft.h"
#include "ovpol/policy.h"
#include "pel/testing.h"
#include "../../ovpol/tests/makepolicy.h"
#include "tinydb.h"

using namespace orvane;
using namespace orvane::testing;

namespace {


// A folder whose table names the given roles (their objects are never opened).
void MakeTable(const std::string& dir, std::vector<const ObjectRole*> roles) {
  MakeDir(dir);
  LRUCache lru(16, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  auto* file = new OSFile((dir + "/source.oft").c_str(), 2, kOpenCreate | kOpenTruncate);
  CorpusFileTable table(dir.c_str(), &lru, kPage, file, 1);
  int n = 0;
  // The object names are only numbered, since the tests look for roles. Null stands in the places
  // of the object, its file and its maker.
  for (const ObjectRole* role : roles) {
    std::string name = "object" + std::to_string(n++);
    table.RegisterObject(name.c_str(), nullptr, *role, nullptr, nullptr, nullptr, 0);
  }
  table.SaveIn(1);
}

// A folder with all four is listed; the first test leaves out SubdocsRole to show that such a
// folder is not.
const std::vector<const ObjectRole*> kAllRoles = {&DatabaseInfoRole, &StatisticsRole, &TermUniverseRole, &SubdocsRole};

// Runs the iteration to its end and keeps the names; the corpus pointer that comes with each is
// not looked at.
std::vector<std::string> Names(CorpusTable* table) {
  std::unique_ptr<CorpusNameIterator> it(table->StartNameIteration());
  std::vector<std::string> names;
  const char* name;
  CorpusInterface* corpus;
  while (it->Next(&name, &corpus)) names.push_back(name);
  return names;
}

TEST(LocalDatabaseTable, ListsTheDatabasesOfEveryFolderOfTheDataPath) {
  pel::testing::ScratchDir root("locdbtbl");
  std::string d1 = root / "one", d2 = root / "two";
  MakeDir(d1);
  MakeDir(d2);
  MakeTable(d1 + "/a", kAllRoles);
  MakeTable(d1 + "/b", {&DatabaseInfoRole, &StatisticsRole, &TermUniverseRole});  // no subdocuments
  MakeDir(d1 + "/plain");
  MakeTable(d2 + "/c", kAllRoles);
  // The data path separates its folders by semicolons. program stays in scope until the test has
  // read the table.
  auto program = MakePolicy({"prog", "--DataPath=" + d1 + ";" + d2});
  PrivateDBPolicy policy(nullptr, nullptr);
  CorpusTable* table = policy.GetCorpusTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(policy.GetCorpusTable(), table);
  // Of the four subfolders two are left: b has no subdocuments and plain has no table. a comes
  // before c, as its folder does on the path.
  EXPECT_EQ(Names(table), (std::vector<std::string>{"a", "c"}));
}

TEST(LocalDatabaseTable, OpensADatabaseByNameOnceForSharedUse) {
  pel::testing::ScratchDir root("locdbtbl");
  std::string folder = root / "data";
  MakeDir(folder);
  TermUniverseSupport terms;
  MakeDir(folder + "/db");
  MakeDatabase(folder + "/db", &terms);
  MakeDir(folder + "/nosub");
  MakeDatabase(folder + "/nosub", &terms, kWithTerms);
  auto program = MakePolicy({"prog", "--DataPath=" + folder});
  PrivateDBPolicy policy(nullptr, nullptr, &terms);
  CorpusTable* table = policy.GetCorpusTable();
  CorpusInterface* first = table->Open("db", 1, 0);
  ASSERT_NE(first, nullptr);
  // The second open gives back the same corpus. The two opens are matched by two Close calls
  // below, after which Find gives null.
  EXPECT_EQ(table->Open("db", 1, 0), first);
  auto* corpus = dynamic_cast<DatabaseCorpus*>(first);
  ASSERT_NE(corpus, nullptr);
  EXPECT_EQ(corpus->DocumentCount(), kDocuments);
  EXPECT_EQ(Names(table), (std::vector<std::string>{"db"}));
  // A database made with kWithTerms alone has no subdocuments: it is missing from the names above,
  // and opening it by name gives null as well.
  EXPECT_EQ(static_cast<LocalDBI*>(table)->OpenCorpusByName("nosub", 0), nullptr);
  table->Close("db", 0);
  table->Close("db", 0);
  EXPECT_EQ(table->Find("db"), nullptr);
  EXPECT_EQ(table->Open("nothing", 1, 0), nullptr);
}

}  // namespace
