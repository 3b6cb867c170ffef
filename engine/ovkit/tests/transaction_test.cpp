// Transactions over the page log: changes reach the stores only at the commit, in an order
// that leaves an interrupted commit detectable; the lock between processes; a failed commit
// keeps its log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "filecalls.h"
#include "ovkit/backingstore.h"
#include "ovkit/btreemap.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovkit/transact.h"
#include "ovkit/xactlog.h"
#include "pel/testing.h"
#include "testhelp.h"
#include "win32/crtio.h"
#include "win32/faulthook.h"
#include "win32/filesystem.h"

using namespace orvane;
using orvane::testing::CompareWordKeys;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

// A scratch path (plain ASCII) mapped as the engine maps its names.
pel::win32::fs::MappedPath Mapped(const std::string& path) {
  auto mapped = pel::win32::fs::MappedPath::Of(path);
  return mapped ? *mapped : pel::win32::fs::MappedPath();
}

constexpr int32_t P = 1024;
constexpr int32_t kRecordAt = BackingStore::kHeaderEnd;

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int32_t WordAt(const std::string& bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// A store of three pages of the fill byte after its header page, with one record word.
void MakeStore(const std::string& path, char fill, int32_t record) {
  OSFile file(path.c_str(), 2, kOpenCreate | kOpenTruncate);
  BackingStore store(&file, P, true);
  std::string page(P, fill);
  for (int i = 0; i < 3; ++i) store.StorePage(store.AllocatePage(), page.data(), BackingStore::kRawPage, false);
  store.Save();
  store.StoreInt(record);
}

struct StoreState {
  int32_t saveCount;
  CreationStamp stamp;
};

StoreState StateOf(const std::string& path) {
  OSFile file(path.c_str(), 0, 0);
  BackingStore store(&file);
  return {store.saveCount, store.creationStamp};
}

// A transaction whose changes are the given function, run with the log current.
class TestTransaction : public OrvaneTransaction {
 public:
  TestTransaction(const std::string& dir, std::function<void()> changes, const char* name = "db")
      : OrvaneTransaction(32, P, dir.c_str(), name, nullptr), changes_(std::move(changes)) {}

  TransactionLog* MakeChanges() override {
    ++madeChanges;
    TransactionLog* log = OrvaneTransaction::MakeChanges();
    TransactionLog::current = log;
    try {
      if (changes_) changes_();
    } catch (...) {
      TransactionLog::current = nullptr;
      throw;
    }
    TransactionLog::current = nullptr;
    return log;
  }

  int madeChanges = 0;

 private:
  std::function<void()> changes_;
};

struct TransactionDir {
  ScratchDir dir;
  std::string a = dir / "a.dat";
  std::string b = dir / "b.dat";
  std::string lck = dir / "db.lck";
  std::string xlg = dir / "db.xlg";
  std::string cmt = dir / "db.cmt";
  LRUCache lru{64, P + static_cast<int32_t>(sizeof(CacheEntry))};

  TransactionDir() {
    MakeStore(a, 'a', 0x1111);
    OSFile file(b.c_str(), 2, kOpenCreate | kOpenTruncate);
    BackingStore store(&file, P, true);
    BTreeMap map(&lru, &store, 4, 4, IdentityAccessor, CompareWordKeys, nullptr);
    for (uint32_t k = 0; k < 10; ++k) map.Add(&k, &k);
    map.SaveIn(1);
  }

  // Page 1 of a rewritten, a run of bytes from inside page 2 to past the end of the file,
  // a new record and header; 300 more keys in the map of b, which split into new pages.
  void Change() {
    {
      OSFile file(a.c_str(), 2, 0);
      BackingStore store(&file);
      EXPECT_EQ(store.RetrieveInt(), 0x1111);
      std::string page(P, 'X');
      store.StorePage(P, page.data(), BackingStore::kRawPage, false);
      std::string run(24 + P + 30, 'Y');
      store.position = 2 * P + 1000;
      store.StoreChars(run.data(), static_cast<int32_t>(run.size()), false, false);
      store.Save();
      store.StoreInt(0x2222);
    }
    OSFile file(b.c_str(), 2, 0);
    BTreeMap map(&lru, &file, IdentityAccessor, CompareWordKeys, nullptr);
    for (uint32_t k = 10; k < 310; ++k) {
      uint32_t v = k * 7;
      map.Add(&k, &v);
    }
    map.SaveIn(1);
  }

  void ExpectChanged() {
    std::string bytes = ReadFile(a);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(4 * P + 30));
    EXPECT_EQ(WordAt(bytes, kRecordAt), 0x2222);
    EXPECT_EQ(bytes.substr(P, P), std::string(P, 'X'));
    EXPECT_EQ(bytes.substr(2 * P, 1000), std::string(1000, 'a'));
    EXPECT_EQ(bytes.substr(2 * P + 1000), std::string(24 + P + 30, 'Y'));
    OSFile file(b.c_str(), 0, 0);
    BTreeMap map(&lru, &file, IdentityAccessor, CompareWordKeys, nullptr);
    EXPECT_EQ(map.Count(), 310);
    for (uint32_t k = 0; k < 310; ++k) {
      char* e = map.Find(&k);
      ASSERT_NE(e, nullptr) << k;
      EXPECT_EQ(WordAt(std::string(e, 8), 4), static_cast<int32_t>(k < 10 ? k : k * 7));
    }
  }
};

}  // namespace

TEST(Transaction, CommitBringsTheChangesOfTwoStoresAndRemovesItsFiles) {
  TransactionDir d;
  const std::string beforeA = ReadFile(d.a), beforeB = ReadFile(d.b);
  const StoreState stateA = StateOf(d.a);
  // A log left by an earlier run without its marker.
  WriteFile(d.xlg, std::string(64 * P, 'G'));
  {
    TestTransaction t(d.dir.path(), [&] {
      EXPECT_EQ(ReadFile(d.xlg).find('G'), std::string::npos);
      d.Change();
      // Everything went to the log.
      EXPECT_EQ(ReadFile(d.a), beforeA);
      EXPECT_EQ(ReadFile(d.b), beforeB);
    });
    EXPECT_TRUE(Exists(d.lck));
    EXPECT_EQ(t.PerformTransaction(1), 1);
    EXPECT_EQ(t.Log()->FileCount(), 2);
    EXPECT_FALSE(Exists(d.cmt));
    EXPECT_TRUE(Exists(d.xlg));
    // A second call on the object never commits again.
    EXPECT_EQ(t.PerformTransaction(1), 0);
    EXPECT_EQ(t.madeChanges, 1);
  }
  EXPECT_FALSE(Exists(d.lck));
  EXPECT_FALSE(Exists(d.xlg));
  EXPECT_FALSE(Exists(d.cmt));
  d.ExpectChanged();
  StoreState after = StateOf(d.a);
  EXPECT_EQ(after.saveCount, stateA.saveCount + 1);
  EXPECT_EQ(after.stamp, stateA.stamp);
}

// Whether the kernel lists a process or thread waiting for a flock on the file.
bool SomeoneWaitsToLock(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
        line.find(inode) != std::string::npos)
      return true;
  return false;
}

// A reader that has its box's folder mapped takes the gate below that mapping as it is, also in a
// folder named beyond ASCII (whose UTF-8 name is no path in the system's form).
TEST(Transaction, AGateBelowAMappedFolderIsTheFileThatFolderHolds) {
  ScratchDir dir;
  const std::string folder = dir / "\xE3\x83\x9C\xE3\x83\x83\xE3\x82\xAF\xE3\x82\xB9";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  auto top = pel::win32::fs::MappedPath::Of(dir.path());
  ASSERT_TRUE(top);
  CommitGate reader = CommitGate::AtMapped(top->Child("\x83\x7B\x83\x62\x83\x4E\x83\x58").Child("db"));
  EXPECT_FALSE(reader.Shared());  // no gate file yet
  WriteFile(folder + "/db.gen", "7\n");
  ASSERT_TRUE(reader.Shared());
  EXPECT_EQ(reader.Generation(), 7u);
  // A writer cannot have the gate while the reader holds it.
  auto writerGets = [&] {
    const int fd = open((folder + "/db.gen").c_str(), O_RDONLY | O_CLOEXEC);
    const bool got = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return got;
  };
  EXPECT_FALSE(writerGets());
  reader.Release();
  EXPECT_TRUE(writerGets());
}

// A reader that keeps its gate file open between reads (a server holding a box) lets go of the
// lock only, and still meets every way a box changes: a commit in place, a new build's gate moved
// over it, the folder swapped for another, the gate gone.
TEST(Transaction, AGateKeptOpenSeesEveryCommitAndEveryBoxMovedIntoItsFolder) {
  ScratchDir dir;
  const std::string folder = dir / "box";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  WriteFile(folder + "/db.gen", "3\n");
  CommitGate reader = CommitGate::AtMapped(Mapped(folder + "/db"));
  auto writerGets = [&] {
    const int fd = open((folder + "/db.gen").c_str(), O_RDONLY | O_CLOEXEC);
    const bool got = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return got;
  };
  ASSERT_TRUE(reader.SharedAgain(0));
  EXPECT_EQ(reader.Generation(), 3u);
  EXPECT_FALSE(writerGets());
  reader.Unlock();
  EXPECT_TRUE(writerGets());

  struct Change {
    const char* what;
    std::function<void()> make;
    uint64_t seen;
  };
  const std::vector<Change> changes = {
      {"a commit in place",
       [&] {
         CommitGate writer(folder + "/db");
         ASSERT_TRUE(writer.Exclusive());
         ASSERT_TRUE(writer.Advance());
       },
       4},
      {"a new build's gate moved over the box's",
       [&] {
         WriteFile(folder + "/staged.gen", "9\n");
         ASSERT_EQ(rename((folder + "/staged.gen").c_str(), (folder + "/db.gen").c_str()), 0);
       },
       9},
      {"the folder swapped for a new build's",
       [&] {
         const std::string built = dir / "built";
         ASSERT_EQ(mkdir(built.c_str(), 0755), 0);
         WriteFile(built + "/db.gen", "12\n");
         ASSERT_EQ(rename(folder.c_str(), (dir / "old").c_str()), 0);
         ASSERT_EQ(rename(built.c_str(), folder.c_str()), 0);
         // The old folder's gate, still held open by the reader, moves on too: it is not read.
         WriteFile(dir / "old/db.gen", "5\n");
       },
       12},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    ASSERT_TRUE(reader.SharedAgain(0));
    EXPECT_EQ(reader.Generation(), c.seen);
    // The file held now is the one the path names: a writer of it waits for the reader.
    EXPECT_FALSE(writerGets());
    reader.Unlock();
  }
  // A box whose gate is gone has none: the reader goes on as before there was one.
  ASSERT_EQ(unlink((folder + "/db.gen").c_str()), 0);
  EXPECT_FALSE(reader.SharedAgain(0));
  EXPECT_FALSE(reader.TimedOut());
  // A writer that holds the gate makes the kept reader wait, and time out.
  WriteFile(folder + "/db.gen", "20\n");
  {
    CommitGate writer(folder + "/db");
    ASSERT_TRUE(writer.Exclusive());
    EXPECT_FALSE(reader.SharedAgain(20));
    EXPECT_TRUE(reader.TimedOut());
  }
  ASSERT_TRUE(reader.SharedAgain(0));
  EXPECT_EQ(reader.Generation(), 20u);
}

// The number is read as the file holds it now, also by a reader that keeps the file (and its
// first page mapped) between holds: an empty gate reads 0, and numbers that gain a digit read
// whole, by the writer that wrote them as well.
TEST(Transaction, AKeptGateReadsEachNumberWhole) {
  ScratchDir dir;
  const std::string base = dir / "db";
  CommitGate writer(base);
  ASSERT_TRUE(writer.Exclusive());  // made empty
  EXPECT_EQ(writer.Generation(), 0u);
  writer.Release();
  CommitGate reader = CommitGate::AtMapped(Mapped(base));
  ASSERT_TRUE(reader.SharedAgain(0));
  EXPECT_EQ(reader.Generation(), 0u);
  reader.Unlock();
  for (uint64_t past : {0u, 8u, 98u, 99998u}) {
    ASSERT_TRUE(writer.Exclusive());
    ASSERT_TRUE(writer.Advance(past));
    EXPECT_EQ(writer.Generation(), past + 1);
    writer.Release();
    ASSERT_TRUE(reader.SharedAgain(0));
    EXPECT_EQ(reader.Generation(), past + 1);
    reader.Unlock();
  }
  EXPECT_EQ(ReadFile(base + ".gen"), "99999\n");
}

// A reader that holds the gate keeps a commit from copying its pages: the commit waits (it
// never fails for it) and then advances the gate's number, which tells readers to open again.
TEST(Transaction, ACommitWaitsForTheReadersOfItsGateAndAdvancesItsNumber) {
  TransactionDir d;
  const std::string base = d.dir / "db";
  CommitGate reader(base);
  // No commit yet: no gate, and nothing to wait for.
  EXPECT_FALSE(reader.Shared());
  EXPECT_EQ(reader.Generation(), 0u);
  {
    TestTransaction t(d.dir.path(), [&] { d.Change(); });
    ASSERT_EQ(t.PerformTransaction(1), 1);
  }
  d.ExpectChanged();
  ASSERT_TRUE(reader.Shared());
  EXPECT_EQ(reader.Generation(), 1u);

  std::atomic<bool> committed{false};
  std::thread writer([&] {
    TestTransaction t(d.dir.path(), [&] {
      OSFile file(d.a.c_str(), 2, 0);
      BackingStore store(&file);
      store.Save();
      store.StoreInt(0x3333);
    });
    EXPECT_EQ(t.PerformTransaction(1), 1);
    committed = true;
  });
  while (!SomeoneWaitsToLock(base + ".gen") && !committed) std::this_thread::yield();
  EXPECT_FALSE(committed);
  EXPECT_EQ(WordAt(ReadFile(d.a), kRecordAt), 0x2222);
  EXPECT_EQ(reader.Generation(), 1u);
  reader.Release();
  writer.join();
  EXPECT_TRUE(committed);
  EXPECT_EQ(WordAt(ReadFile(d.a), kRecordAt), 0x3333);
  ASSERT_TRUE(reader.Shared());
  EXPECT_EQ(reader.Generation(), 2u);
}

TEST(Transaction, MarkerIsOnDiskBeforeTheFirstDataWriteAndGoesAfterTheLastFlush) {
  TransactionDir d;
  std::vector<filecalls::Call> calls;
  {
    TestTransaction t(d.dir.path(), [&] { d.Change(); });
    filecalls::StartRecording();
    int result = t.PerformTransaction(1);
    calls = filecalls::StopRecording();
    ASSERT_EQ(result, 1);
  }
  auto isData = [&](const filecalls::Call& c) { return EndsWith(c.path, "a.dat") || EndsWith(c.path, "b.dat"); };
  auto find = [&](auto predicate, bool last = false) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i)
      if (predicate(calls[i])) {
        found = i;
        if (!last) break;
      }
    return found;
  };
  int logSynced = find([](auto& c) { return c.op == "commit" && EndsWith(c.path, "db.xlg"); }, true);
  int mark = find([](auto& c) { return c.op == "write" && EndsWith(c.path, "db.cmt"); });
  int markSynced = find([](auto& c) { return c.op == "commit" && EndsWith(c.path, "db.cmt"); });
  int firstData = find([&](auto& c) { return c.op == "write" && isData(c); });
  int lastDataSync = find([&](auto& c) { return c.op == "commit" && isData(c); }, true);
  int markRemoved = find([](auto& c) { return c.op == "unlink" && EndsWith(c.path, "db.cmt"); });
  ASSERT_GE(logSynced, 0);
  ASSERT_GE(mark, 0);
  EXPECT_EQ(calls[static_cast<size_t>(mark)].bytes, std::string("VRF\0", 4));
  EXPECT_LT(logSynced, mark);
  EXPECT_LT(mark, markSynced);
  EXPECT_LT(markSynced, firstData);
  EXPECT_LT(firstData, lastDataSync);
  EXPECT_LT(lastDataSync, markRemoved);
  // Both data files are forced to disk, each once, after all data writes.
  int lastDataWrite = find([&](auto& c) { return c.op == "write" && isData(c); }, true);
  int syncs = 0;
  for (auto& c : calls) syncs += c.op == "commit" && isData(c);
  EXPECT_EQ(syncs, 2);
  EXPECT_LT(lastDataWrite, find([&](auto& c) { return c.op == "commit" && isData(c); }));
  d.ExpectChanged();
}

TEST(Transaction, WriteFailurePartWayIsCarriedOutFromItsLogByTheNextTransaction) {
  TransactionDir d;
  const StoreState stateA = StateOf(d.a);
  {
    TestTransaction t(d.dir.path(), [&] { d.Change(); });
    // The commit writes the files' pages interleaved by address: a's header page, then b's.
    filecalls::FailWritesWhen([](const std::string& path) { return EndsWith(path, "b.dat"); });
    EXPECT_THROW(t.PerformTransaction(1), FileException);
    filecalls::FailWritesWhen({});
  }
  EXPECT_EQ(StateOf(d.a).saveCount, stateA.saveCount + 1);  // a holds part of the commit
  EXPECT_FALSE(Exists(d.lck));
  EXPECT_EQ(ReadFile(d.cmt), std::string("VRF\0", 4));
  ASSERT_TRUE(Exists(d.xlg));

  // The next transaction finishes the commit first, then makes its own changes.
  TestTransaction next(d.dir.path(), [] {});
  EXPECT_EQ(next.PerformTransaction(1), 1);
  EXPECT_EQ(next.madeChanges, 1);
  EXPECT_FALSE(Exists(d.cmt));
  d.ExpectChanged();
}

TEST(Transaction, AKillAfterTheMarkIsCarriedOutByTheNextOpenAndOneBeforeItIsUndone) {
  // A log whose commit never gets to copy a page: its process dies there.
  class DyingLog : public TransactionLog {
   public:
    using TransactionLog::TransactionLog;
    void CommitLog() override { _exit(9); }
  };
  class DyingTransaction : public TestTransaction {
   public:
    using TestTransaction::TestTransaction;
    TransactionLog* MakeChanges() override {
      auto file = std::make_unique<OSFile>(name_, ".xlg", 2, kOpenCreate | kOpenTruncate);
      log_ = new DyingLog(32, P, file.release(), 28, nullptr);
      return TestTransaction::MakeChanges();
    }
  };
  TransactionDir d;
  const std::string beforeA = ReadFile(d.a);
  pid_t child = fork();
  if (child == 0) {
    DyingTransaction t(d.dir.path(), [&] { d.Change(); });
    t.PerformTransaction(1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
  // Left behind: the lock of a process that is gone, the marked marker and the log.
  EXPECT_TRUE(Exists(d.lck));
  EXPECT_EQ(ReadFile(d.cmt), std::string("VRF\0", 4));
  EXPECT_EQ(ReadFile(d.a), beforeA);
  EXPECT_EQ(OrvaneTransaction::RecoverIncompleteCommit(32, P, d.dir.path().c_str(), "db", nullptr), 1);
  EXPECT_FALSE(Exists(d.lck));
  EXPECT_FALSE(Exists(d.cmt));
  EXPECT_FALSE(Exists(d.xlg));
  d.ExpectChanged();
  EXPECT_EQ(OrvaneTransaction::RecoverIncompleteCommit(32, P, d.dir.path().c_str(), "db", nullptr), 0);

  // A marker without its mark: nothing was copied, so nothing is.
  const std::string changedA = ReadFile(d.a);
  WriteFile(d.cmt, "");
  WriteFile(d.xlg, std::string(P, 'G'));
  TestTransaction t(d.dir.path(), [] {});
  EXPECT_EQ(t.PerformTransaction(1), 1);
  EXPECT_EQ(ReadFile(d.a), changedA);
  EXPECT_FALSE(Exists(d.cmt));
}

TEST(Transaction, AMarkedCommitWhoseLogIsGoneOrDamagedStaysReported) {
  for (const char* log : {"", "damaged"}) {
    TransactionDir d;
    WriteFile(d.cmt, std::string("VRF\0", 4));
    if (*log) WriteFile(d.xlg, std::string(3 * P, 'G'));
    const std::string before = ReadFile(d.a);
    TestTransaction t(d.dir.path(), [] {});
    EXPECT_THROW(t.PerformTransaction(1), OrvaneTransaction_IncompleteCommit) << log;
    EXPECT_EQ(t.madeChanges, 0);
    EXPECT_TRUE(Exists(d.cmt));
    EXPECT_EQ(ReadFile(d.a), before);
  }
}

TEST(Transaction, TheLockOfAProcessThatIsGoneIsTakenOver) {
  TransactionDir d;
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  struct Case {
    std::string owner;
    bool taken;
  } cases[] = {
      {std::to_string(child) + " 1\n", true},                              // gone
      {std::to_string(getpid()) + " 1\n", true},                           // the id, another start
      {"", false},                                                          // being written just now
  };
  for (const Case& c : cases) {
    WriteFile(d.lck, c.owner);
    if (c.taken) {
      TestTransaction t(d.dir.path(), [] {});
      EXPECT_EQ(ReadFile(d.lck).substr(0, ReadFile(d.lck).find(' ')), std::to_string(getpid())) << c.owner;
    } else {
      EXPECT_THROW(TestTransaction(d.dir.path(), {}), OrvaneTransaction_CannotAcquireLock) << c.owner;
    }
  }
  // An open that finds no commit to finish lets go of a dead owner's lock (a run killed after
  // its commit, or before its marker: its log goes too) and leaves a live one's alone.
  WriteFile(d.lck, std::to_string(child) + " 1\n");
  WriteFile(d.xlg, "a log cut before its marker");
  EXPECT_EQ(OrvaneTransaction::RecoverIncompleteCommit(8, P, d.dir.path().c_str(), "db", nullptr), 0);
  EXPECT_FALSE(Exists(d.lck));
  EXPECT_FALSE(Exists(d.xlg));
  {
    TestTransaction held(d.dir.path(), [] {});
    const std::string owner = ReadFile(d.lck);
    EXPECT_EQ(OrvaneTransaction::RecoverIncompleteCommit(8, P, d.dir.path().c_str(), "db", nullptr), 0);
    EXPECT_EQ(ReadFile(d.lck), owner);
  }
  EXPECT_FALSE(Exists(d.lck));
}

TEST(Transaction, StoreChangedOnDiskMeanwhileStopsTheCommitBeforeAnyPageIsCopied) {
  TransactionDir d;
  {
    TestTransaction t(d.dir.path(), [&] {
      d.Change();
      // Another writer saves a behind the transaction's back.
      TransactionLog* log = TransactionLog::current;
      TransactionLog::current = nullptr;
      OSFile file(d.a.c_str(), 2, 0);
      BackingStore(&file).Save();
      TransactionLog::current = log;
    });
    try {
      t.PerformTransaction(1);
      ADD_FAILURE() << "no mismatch reported";
    } catch (const CreationStamp_Mismatch& e) {
      std::ostringstream printed;
      e.Print(printed);
      EXPECT_EQ(printed.str(), "\"" + d.a + "\" is not what is required by \"" + d.dir.path() + "\\db.xlg\"");
    }
  }
  std::string bytes = ReadFile(d.a);
  EXPECT_EQ(bytes.substr(P, P), std::string(P, 'a'));
  EXPECT_EQ(WordAt(bytes, kRecordAt), 0x1111);
}

TEST(Transaction, PagesWrittenWholeAndByteByByteOnOnePageCommitTheNewestBytes) {
  TransactionDir d;
  {
    TestTransaction t(d.dir.path(), [&] {
      OSFile file(d.a.c_str(), 2, 0);
      BackingStore store(&file);
      std::string buffer(P, '\0');
      // Bytes, then the page read back, then the page stored whole, then bytes elsewhere.
      store.position = P + 10;
      store.StoreChars(const_cast<char*>("abc"), 3, false, false);
      store.RetrievePage(P, buffer.data(), BackingStore::kRawPage);
      EXPECT_EQ(buffer.substr(9, 5), "aabca");
      std::string whole(P, 'W');
      store.StorePage(P, whole.data(), BackingStore::kRawPage, false);
      store.position = 2 * P + 5;
      store.StoreChars(const_cast<char*>("zz"), 2, false, false);
      // A page stored whole and then changed by bytes.
      std::string q(P, 'Q');
      store.StorePage(3 * P, q.data(), BackingStore::kRawPage, false);
      store.position = 3 * P + 7;
      store.StoreChars(const_cast<char*>("k"), 1, false, false);
      // Bytes read back before the commit are the transaction's own, across pages whose
      // newest image is in the log, in its page buffer, or only in the file.
      char back[16] = {};
      store.position = 2 * P + 3;
      ASSERT_EQ(store.RetrieveChars(back, 4, false), 4);
      EXPECT_EQ(std::string(back, 4), "aazz");
      store.position = 3 * P - 2;
      ASSERT_EQ(store.RetrieveChars(back, 11, false), 11);
      EXPECT_EQ(std::string(back, 11), "aaQQQQQQQkQ");
      store.position = P + 8;
      ASSERT_EQ(store.RetrieveChars(back, 4, false), 4);
      EXPECT_EQ(std::string(back, 4), "WWWW");
    });
    ASSERT_EQ(t.PerformTransaction(1), 1);
  }
  std::string bytes = ReadFile(d.a);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(4 * P));
  EXPECT_EQ(bytes.substr(P, P), std::string(P, 'W'));
  EXPECT_EQ(bytes.substr(2 * P, 7), "aaaaazz");
  EXPECT_EQ(bytes.substr(3 * P, 9), "QQQQQQQkQ");
}

TEST(Transaction, UnloggedTransactionWritesDirectlyAndMakesNoLogOrMarker) {
  TransactionDir d;
  TestTransaction t(d.dir.path(), [&] {
    OSFile file(d.a.c_str(), 2, 0);
    BackingStore store(&file);
    std::string page(P, 'D');
    store.StorePage(P, page.data(), BackingStore::kRawPage, false);
    EXPECT_FALSE(Exists(d.xlg));
  });
  EXPECT_EQ(t.PerformTransaction(0), 1);
  EXPECT_EQ(t.Log(), nullptr);
  EXPECT_FALSE(Exists(d.xlg));
  EXPECT_FALSE(Exists(d.cmt));
  EXPECT_EQ(ReadFile(d.a).substr(P, P), std::string(P, 'D'));
}

TEST(Transaction, SecondTransactionOnTheSameNameIsRefusedInThisAndAnotherProcess) {
  TransactionDir d;
  const std::string before = ReadFile(d.a);
  TestTransaction first(d.dir.path(), {});
  try {
    TestTransaction second(d.dir.path(), {});
    ADD_FAILURE() << "the lock was taken twice";
  } catch (const OrvaneTransaction_CannotAcquireLock& e) {
    std::ostringstream printed;
    e.Print(printed);
    EXPECT_EQ(printed.str(), "Cannot acquire transaction lock \"" + d.dir.path() + "/db\"");
  }
  EXPECT_TRUE(Exists(d.lck));

  std::string report = d.dir / "report.txt";
  EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("ovkit_xactlock"), d.dir.path(), "db", d.a, report}), 3);
  EXPECT_EQ(ReadFile(report), "Cannot acquire transaction lock \"" + d.dir.path() + "/db\"");
  EXPECT_EQ(ReadFile(d.a), before);
  EXPECT_TRUE(Exists(d.lck));
  EXPECT_FALSE(Exists(d.xlg));
}

TEST(Transaction, OtherProcessCommitsOnceTheLockIsFree) {
  TransactionDir d;
  std::string report = d.dir / "report.txt";
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("ovkit_xactlock"), d.dir.path(), "db", d.a, report}), 0) << ReadFile(report);
  EXPECT_EQ(ReadFile(d.a).substr(P, P), std::string(P, 'Z'));
  EXPECT_FALSE(Exists(d.lck));
  EXPECT_FALSE(Exists(d.xlg));
}

TEST(Transaction, WithoutATransactionNothingIsCommitted) {
  TransactionDir d;
  TestTransaction t(d.dir.path(), [] {});
  try {
    t.CommitTransaction();
    ADD_FAILURE() << "committed without a log";
  } catch (const OrvaneTransaction_NoTransaction& e) {
    EXPECT_EQ(std::string(e.Reason()), d.dir.path() + "\\db");
  }
}

TEST(Transaction, NamesAreResolvedAndBounded) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  Path path(dir.path().c_str(), NoCheck);
  char buffer[OrvaneTransaction::kNameBufferSize] = "untouched";

  EXPECT_EQ(OrvaneTransaction::BuildFileName(buffer, "sub", "db", &path, 1), 1);
  EXPECT_EQ(std::string(buffer), dir.path() + "\\sub\\db");
  EXPECT_EQ(OrvaneTransaction::BuildFileName(buffer, "C:\\elsewhere", "db", &path, 1), 1);
  EXPECT_STREQ(buffer, "C:\\elsewhere\\db");
  EXPECT_EQ(OrvaneTransaction::BuildFileName(buffer, "missing", "db", &path, 0), 0);
  EXPECT_STREQ(buffer, "C:\\elsewhere\\db");
  EXPECT_THROW(OrvaneTransaction::BuildFileName(buffer, "missing", "db", &path, 1), PathException);

  std::strcpy(buffer, "x\\db");
  EXPECT_EQ(OrvaneTransaction::CheckForCommitInProgress(buffer), 0);
  EXPECT_STREQ(buffer, "x\\db");

  // The longest name leaves room for the extensions; one more character is refused before
  // any file is made.
  std::string longest(OrvaneTransaction::kNameBufferSize - dir.path().size() - 6, 'n');
  EXPECT_EQ(OrvaneTransaction::BuildFileName(buffer, dir.path().c_str(), longest.c_str(), nullptr, 1), 1);
  EXPECT_THROW(TestTransaction(dir.path(), {}, (longest + "n").c_str()), FileException);
}

TEST(TransactionLog, FilesGetIndexesInRegistrationOrderAndMustShareThePageSize) {
  ScratchDir dir;
  OSFile file((dir / "t.xlg").c_str(), 2, kOpenCreate | kOpenTruncate);
  TransactionLog log(8, P, &file, 28, nullptr);
  auto indexOf = [](FileSymbol* s) { return reinterpret_cast<LogSymbol*>(s)->logIndex; };
  EXPECT_EQ(indexOf(log.RegisterFileName("x", nullptr, 0)), 0);
  EXPECT_EQ(indexOf(log.RegisterFileName("y", nullptr, 0)), 1);
  EXPECT_EQ(indexOf(log.RegisterFileName("x", nullptr, 5)), 0);
  EXPECT_EQ(log.FileCount(), 2);

  std::string other = dir / "other.dat";
  {
    OSFile f(other.c_str(), 2, kOpenCreate | kOpenTruncate);
    BackingStore(&f, 2 * P, true).Save();
  }
  OSFile f(other.c_str(), 2, 0);
  TransactionLog::current = &log;
  EXPECT_THROW(BackingStore store(&f), FileException);
  TransactionLog::current = nullptr;
  EXPECT_EQ(log.FileCount(), 2);
}

// The commit's syncs run side by side: each is numbered by the fault hook in the files' order,
// and one that fails (here the second of three) is raised for its own file once all have ended,
// while the others are still synced.
TEST(Transaction, SyncsSideBySideAreNumberedInOrderAndAFailedOneIsRaisedForItsFile) {
  ScratchDir dir{"syncs"};
  std::vector<std::unique_ptr<OSFile>> owned;
  std::vector<OSFile*> files;
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
    owned.push_back(std::make_unique<OSFile>((dir.path() + "/" + name).c_str(), 2, kOpenCreate));
    ASSERT_EQ(_write(owned.back()->Descriptor(), name, 5), 5);
    files.push_back(owned.back().get());
  }
  struct Cases {
    uint64_t at;  // the sync that fails; 0: none
    const char* raised;
  };
  for (const Cases& c : {Cases{0, nullptr}, Cases{1, "a.dat"}, Cases{2, "b.dat"}, Cases{3, "c.dat"}}) {
    SCOPED_TRACE(c.at);
    pel::win32::fault::Plan plan;
    plan.at = c.at;
    plan.kind = pel::win32::fault::Kind::IoError;
    plan.ops = pel::win32::fault::kSync;
    pel::win32::fault::Arm(plan);
    std::string raised;
    try {
      OSFile::SynchronizeDataOfAll(files.data(), files.size());
    } catch (const FileException& e) {
      raised = e.FileName() ? e.FileName() : "?";
      EXPECT_EQ(e.ErrorNumber(), EIO);
    }
    const uint64_t numbered = pel::win32::fault::Count();
    pel::win32::fault::Disarm();
    EXPECT_EQ(numbered, 3u);
    if (c.raised)
      EXPECT_TRUE(EndsWith(raised, c.raised)) << raised;
    else
      EXPECT_EQ(raised, "");
  }
}
