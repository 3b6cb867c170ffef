// File tables: names registered with stamps and file words, saved and reopened read-only;
// files opened and extracted along a search path; the stamp check.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ovkit/filetable.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovkit/storecache.h"
#include "ovkit/transact.h"
#include "ovkit/version.h"
#include "pel/testing.h"
#include "testhelp.h"

using namespace orvane;
using orvane::testing::Printed;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

constexpr int32_t P = 1024;
constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;

FileSymbol Copy(const FileSymbol* s) {
  FileSymbol c;
  std::memcpy(&c, s, sizeof c);
  return c;
}

struct TableFile {
  ScratchDir dir;
  std::string name = dir / "t.ftb";
  LRUCache lru{64, P + static_cast<int32_t>(sizeof(CacheEntry))};

  // Writes a table holding the given names, the first with a stamp.
  void Write(std::initializer_list<const char*> names, const CreationStamp& stamp) {
    OSFile file(name.c_str(), 2, kCreate);
    FileTable table(&lru, P, &file, 24, nullptr);
    bool first = true;
    for (const char* n : names) {
      table.RegisterFileName(n, first ? &stamp : nullptr, 0);
      first = false;
    }
    table.SaveIn(1);
  }
};

}  // namespace

TEST(FileTable, RegisteredNamesKeepStampAndWordAcrossSaveAndReopen) {
  TableFile t;
  const CreationStamp stamp{1, 2, 3, 4};
  int32_t reference;
  {
    OSFile file(t.name.c_str(), 2, kCreate);
    FileTable table(&t.lru, P, &file, 24, nullptr);
    FileSymbol first = Copy(table.RegisterFileName("one.dat", nullptr, 7));
    EXPECT_EQ(first.stamp, (CreationStamp{0, 0, 0, 0xFFFFFFFFu}));
    EXPECT_EQ(first.fileWord, 7);
    reference = first.keyReference;
    // Enough names for the tree to split, so that symbols lie in several pages.
    for (int i = 0; i < 300; ++i) table.RegisterFileName(("f" + std::to_string(i)).c_str(), nullptr, i);
    FileSymbol again = Copy(table.RegisterFileName("one.dat", &stamp, 9));
    EXPECT_EQ(again.keyReference, reference);
    table.SaveIn(1);
  }
  OSFile file(t.name.c_str(), 0, 0);
  FileTable table(&t.lru, &file, nullptr);
  EXPECT_EQ(table.ReadOnly(), 1);
  FileSymbol s = Copy(table.LookupFileName("one.dat"));
  EXPECT_EQ(s.keyReference, reference);
  EXPECT_EQ(s.stamp, stamp);
  EXPECT_EQ(s.fileWord, 9);
  EXPECT_EQ(Copy(table.LookupFileName("f299")).fileWord, 299);
  EXPECT_STREQ(table.FileNameOf(reference), "one.dat");
  EXPECT_EQ(table.FileNameOf(-4), nullptr);
  // A read-only table takes no registration, new or old.
  EXPECT_THROW(table.RegisterFileName("new.dat", nullptr, 0), FileException);
  EXPECT_THROW(table.RegisterFileName("one.dat", nullptr, 0), FileException);
  EXPECT_EQ(table.LookupFileName("new.dat"), nullptr);
  EXPECT_EQ(Copy(table.LookupFileName("one.dat")).fileWord, 9);
}

TEST(FileTable, KeyOfAnotherTagOrVersionIsRefused) {
  struct Case {
    uint32_t key;
    const char* reason;
  };
  for (const Case& c : {Case{Version::MakeKey("FIL", 2), " in FileTable::Read"}, Case{Version::MakeKey("XYZ", 0), nullptr}}) {
    TableFile t;
    t.Write({"a"}, CreationStamp{});
    std::string bytes = ReadFile(t.name);
    uint32_t fil = Version::MakeKey("FIL", 0);
    size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&fil), 4), 672);
    ASSERT_LT(at, static_cast<size_t>(P));
    std::memcpy(bytes.data() + at, &c.key, 4);
    WriteFile(t.name, bytes);
    OSFile file(t.name.c_str(), 0, 0);
    if (c.reason) {
      try {
        FileTable table(&t.lru, &file, nullptr);
        ADD_FAILURE();
      } catch (const UnhandledVersionNumber& e) {
        EXPECT_STREQ(e.Reason(), c.reason);
        EXPECT_STREQ(e.ClassName(), t.name.c_str());
      }
    } else {
      EXPECT_THROW(FileTable(&t.lru, &file, nullptr), VersionMismatch);
    }
  }
}

TEST(FileTable, OpensAndExtractsFilesAlongASearchPath) {
  TableFile t;
  WriteFile(t.dir / "x.txt", "0123456789");
  WriteFile(t.dir / "y.txt", "abcdef");
  OSFile file(t.name.c_str(), 2, kCreate);
  FileTable table(&t.lru, P, &file, 24, nullptr);
  int32_t x = Copy(table.RegisterFileName("x.txt", nullptr, 0)).keyReference;
  int32_t y = Copy(table.RegisterFileName("y.txt", nullptr, 0)).keyReference;
  int32_t gone = Copy(table.RegisterFileName("gone.txt", nullptr, 0)).keyReference;
  int32_t full = Copy(table.RegisterFileName((t.dir / "y.txt").c_str(), nullptr, 0)).keyReference;
  Path path(t.dir.path().c_str(), NoCheck);

  for (int modifiable : {0, 1}) {
    std::unique_ptr<OSFile> f(table.OpenFile(x, modifiable, &path));
    EXPECT_EQ(f->AccessMode(), modifiable ? 2 : 0);
    EXPECT_EQ(std::string(f->Name()), t.dir.path() + "\\x.txt");
  }
  std::unique_ptr<OSFile> named(table.OpenFile(full, 0, nullptr));
  EXPECT_STREQ(named->Name(), (t.dir / "y.txt").c_str());
  EXPECT_THROW(table.OpenFile(gone, 0, &path), PathException);
  // Each road of the look: a folder under the file's name is no file, a name absolute beside a
  // path is opened as it is, and of two folders the first that holds the file gives it.
  ASSERT_EQ(mkdir((t.dir / "gone.txt").c_str(), 0700), 0);
  for (int modifiable : {0, 1}) EXPECT_THROW(table.OpenFile(gone, modifiable, &path), PathException);
  std::unique_ptr<OSFile> absolute(table.OpenFile(full, 0, &path));
  EXPECT_STREQ(absolute->Name(), (t.dir / "y.txt").c_str());
  ASSERT_EQ(mkdir((t.dir / "first").c_str(), 0700), 0);
  Path two((t.dir.path() + "\\first;" + t.dir.path()).c_str(), NoCheck);
  std::unique_ptr<OSFile> second(table.OpenFile(x, 0, &two));
  EXPECT_EQ(std::string(second->Name()), t.dir.path() + "\\x.txt");
  WriteFile(t.dir / "first/x.txt", "first");
  std::unique_ptr<OSFile> first(table.OpenFile(x, 0, &two));
  EXPECT_EQ(std::string(first->Name()), t.dir.path() + "\\first\\x.txt");
  try {
    FileTable::OpenNamedFile(nullptr, 0);
    ADD_FAILURE();
  } catch (const FileException& e) {
    EXPECT_NE(Printed(e).find("Filename is missing"), std::string::npos);
  }

  TxBuffer buffer(64, SystemAllocator::Instance());
  EXPECT_EQ(table.Extract(x, 2, 3, buffer, &path), 3);
  EXPECT_EQ(table.Extract(x, 8, 5, buffer, &path), 2);
  EXPECT_EQ(table.Extract(y, 4, 2, buffer, &path), 2);
  EXPECT_EQ(table.Extract(full, 0, 1, buffer, nullptr), 1);
  EXPECT_STREQ(buffer.CString(), "23489efa");
  try {
    table.Extract(gone, 0, 1, buffer, &path);
    ADD_FAILURE();
  } catch (const FileTable_FileNotFound& e) {
    EXPECT_EQ(Printed(e), "FileTable_FileNotFound: FileTable::Extract");
  }
}

// The file extractions read stays open between them: a file moved in under its name (a
// rebuild) is read in place of the one it replaced, changes in place are read, and a name that
// is gone keeps the file open.
TEST(FileTable, ExtractionsReadTheFileTheNameGivesNow) {
  TableFile t;
  WriteFile(t.dir / "x.txt", "0123456789");
  OSFile file(t.name.c_str(), 2, kCreate);
  FileTable table(&t.lru, P, &file, 24, nullptr);
  int32_t x = Copy(table.RegisterFileName("x.txt", nullptr, 0)).keyReference;
  Path path(t.dir.path().c_str(), NoCheck);
  auto extract = [&](int32_t offset, int32_t length) {
    TxBuffer buffer(64, SystemAllocator::Instance());
    const int32_t got = table.Extract(x, offset, length, buffer, &path);
    return got > 0 ? std::string(buffer.CString(), static_cast<size_t>(got)) : std::string();
  };
  EXPECT_EQ(extract(2, 3), "234");
  WriteFile(t.dir / "new.txt", "abcdefghij");
  ASSERT_EQ(rename((t.dir / "new.txt").c_str(), (t.dir / "x.txt").c_str()), 0);
  EXPECT_EQ(extract(2, 3), "cde");
  {
    std::fstream f(t.dir / "x.txt", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(3);
    f.write("XY", 2);
  }
  EXPECT_EQ(extract(2, 4), "cXYf");
  EXPECT_EQ(extract(8, 5), "ij");
  EXPECT_EQ(extract(10, 1), "");
  // A link put in its place is looked up again, and read through.
  WriteFile(t.dir / "z.txt", "klmnopqrst");
  ASSERT_EQ(unlink((t.dir / "x.txt").c_str()), 0);
  ASSERT_EQ(symlink((t.dir / "z.txt").c_str(), (t.dir / "x.txt").c_str()), 0);
  EXPECT_EQ(extract(0, 2), "kl");
  ASSERT_EQ(unlink((t.dir / "x.txt").c_str()), 0);
  EXPECT_THROW(extract(0, 1), FileTable_FileNotFound);

  // Along two directories, a file that comes to the first is found there.
  ScratchDir first;
  Path both((first.path() + ";" + t.dir.path()).c_str(), NoCheck);
  WriteFile(t.dir / "x.txt", "0123456789");
  TxBuffer buffer(64, SystemAllocator::Instance());
  EXPECT_EQ(table.Extract(x, 0, 2, buffer, &both), 2);
  WriteFile(first / "x.txt", "ABCDEFGHIJ");
  EXPECT_EQ(table.Extract(x, 0, 2, buffer, &both), 2);
  EXPECT_STREQ(buffer.CString(), "01AB");
}

// Under a shared hold of the text file's own gate nothing can move another file in under its
// name, so the name is looked at once per hold; a hold of another box's gate, or one let go since
// the last look, gives no such promise: a file moved in then is read.
TEST(FileTable, OnlyAHoldOfTheFilesOwnGateSparesTheLookAtItsName) {
  TableFile t;
  ScratchDir other;
  WriteFile(t.dir / "x.txt", "0123456789");
  OSFile file(t.name.c_str(), 2, kCreate);
  FileTable table(&t.lru, P, &file, 24, nullptr);
  const int32_t x = Copy(table.RegisterFileName("x.txt", nullptr, 0)).keyReference;
  Path path(t.dir.path().c_str(), NoCheck);
  auto extract = [&] {
    TxBuffer buffer(64, SystemAllocator::Instance());
    const int32_t got = table.Extract(x, 0, 3, buffer, &path);
    return got > 0 ? std::string(buffer.CString(), static_cast<size_t>(got)) : std::string();
  };
  auto moveIn = [&](const char* text) {
    WriteFile(t.dir / "new.txt", text);
    ASSERT_EQ(rename((t.dir / "new.txt").c_str(), (t.dir / "x.txt").c_str()), 0);
  };
  CommitGate own = CommitGate::AtMapped(*pel::win32::fs::MappedPath::Of(t.dir / "x.txt"));
  CommitGate another = CommitGate::AtMapped(*pel::win32::fs::MappedPath::Of(other / "source"));
  ASSERT_TRUE(own.Exclusive());
  ASSERT_TRUE(another.Exclusive());
  own.Release();
  another.Release();

  ASSERT_TRUE(another.Shared());
  EXPECT_EQ(extract(), "012");
  moveIn("abcdefghij");
  EXPECT_EQ(extract(), "abc");
  another.Release();

  ASSERT_TRUE(own.Shared());
  EXPECT_EQ(extract(), "abc");
  EXPECT_EQ(extract(), "abc");
  own.Unlock();
  moveIn("ABCDEFGHIJ");
  EXPECT_EQ(extract(), "ABC");
  ASSERT_TRUE(own.SharedAgain(0));
  moveIn("klmnopqrst");
  ASSERT_TRUE(another.Shared());  // another hold since the last look: looked at again
  EXPECT_EQ(extract(), "klm");
}

// Extractions that go from one text file to another (a box's text in several files, more than
// are kept open) each read their own file, and one moved in under its name meanwhile is read anew.
TEST(FileTable, ExtractionsAcrossManyTextFilesReadEachOnesOwnText) {
  TableFile t;
  OSFile file(t.name.c_str(), 2, kCreate);
  FileTable table(&t.lru, P, &file, 24, nullptr);
  Path path(t.dir.path().c_str(), NoCheck);
  constexpr int kFiles = 20;
  int32_t keys[kFiles];
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "t" + std::to_string(i) + ".txt";
    WriteFile(t.dir / name, "file " + std::to_string(i) + " text");
    keys[i] = Copy(table.RegisterFileName(name.c_str(), nullptr, 0)).keyReference;
  }
  auto extract = [&](int i) {
    TxBuffer buffer(64, SystemAllocator::Instance());
    const int32_t got = table.Extract(keys[i], 0, 8, buffer, &path);
    return got > 0 ? std::string(buffer.CString(), static_cast<size_t>(got)) : std::string();
  };
  for (int round = 0; round < 3; ++round) {
    if (round == 2) {
      WriteFile(t.dir / "new.txt", "moved 3 in");
      ASSERT_EQ(rename((t.dir / "new.txt").c_str(), (t.dir / "t3.txt").c_str()), 0);
    }
    for (int i : {0, 3, 19, 3, 7, 0, 12, 3}) {
      const std::string want = round == 2 && i == 3 ? "moved 3 " : ("file " + std::to_string(i) + " text").substr(0, 8);
      EXPECT_EQ(extract(i), want) << "round " << round << " file " << i;
    }
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(extract(i).substr(0, 5), round == 2 && i == 3 ? "moved" : "file ");
  }
}

// A table naming one text file of 200,000 bytes of numbers, x.txt, and runs extracted from it.
struct NumbersText {
  TableFile t;
  std::string text;
  NumbersText() {
    for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i * 7919) + (i % 9 ? " " : "\n");
    WriteFile(t.dir / "x.txt", text);
  }
  // Opens the table (after any child process that must not share its files has started).
  void Open() {
    file = std::make_unique<OSFile>(t.name.c_str(), 2, kCreate);
    table = std::make_unique<FileTable>(&t.lru, P, file.get(), 24, nullptr);
    x = Copy(table->RegisterFileName("x.txt", nullptr, 0)).keyReference;
  }
  std::string Extract(int32_t offset, int32_t length) {
    TxBuffer buffer(64, SystemAllocator::Instance());
    const int32_t got = table->Extract(x, offset, length, buffer, &path);
    return got > 0 ? std::string(buffer.CString(), static_cast<size_t>(got)) : std::string();
  }
  std::unique_ptr<OSFile> file;
  std::unique_ptr<FileTable> table;
  int32_t x = 0;
  Path path{t.dir.path().c_str(), NoCheck};
};

// While the text files are held still, short runs come through a window of the file: every run
// (inside one window, across its end, past the file's end, longer than a window may serve) reads
// what the file holds, and once the hold ends a change in place is read again.
TEST(FileTable, RunsReadWhileTheTextIsHeldStillAreTheFilesBytes) {
  NumbersText n;
  n.Open();
  TableFile& t = n.t;
  const std::string& text = n.text;
  auto extract = [&](int32_t offset, int32_t length) { return n.Extract(offset, length); };
  const int32_t size = static_cast<int32_t>(text.size());
  const struct {
    int32_t offset, length;
  } runs[] = {{0, 48}, {48, 48}, {30, 5}, {65530, 20}, {65540, 100}, {131000, 16384}, {140000, 20000},
              {size - 10, 48}, {size, 8}, {size + 100, 8}, {12, 1}, {0, 48}};
  {
    TextFilesHeldStill still;
    for (const auto& r : runs) {
      const std::string want = r.offset < size ? text.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length)) : "";
      EXPECT_EQ(extract(r.offset, r.length), want) << r.offset << " " << r.length;
    }
  }
  {
    std::fstream f(t.dir / "x.txt", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(2);
    f.write("XY", 2);
  }
  EXPECT_EQ(extract(0, 5), text.substr(0, 2) + "XY" + text.substr(4, 1));
}

// Under a shared hold of the text file's own gate, a list's rows come through a window around
// each run: every run (after and before the first, across the window's ends, up to the file's
// end) reads what the file holds while another process appends to it; a writer that changes the
// file in place waits for the hold, and the next hold reads its change.
TEST(FileTable, RunsReadUnderTheFilesGateAreTheFilesBytesBesideWriters) {
  NumbersText n;
  TableFile& t = n.t;
  const std::string& text = n.text;
  const auto mapped = pel::win32::fs::MappedPath::Of(t.dir / "x.txt");
  ASSERT_TRUE(mapped);
  // The writers start before this process opens anything: a lock is its open file's, which a
  // child would share.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t changer = fork();
  if (changer == 0) {
    char c;
    close(go[1]);
    if (read(go[0], &c, 1) != 1) _exit(2);
    CommitGate own = CommitGate::AtMapped(*mapped);
    if (!own.Exclusive()) _exit(3);
    const int fd = open((t.dir / "x.txt").c_str(), O_WRONLY);
    if (fd < 0 || pwrite(fd, "XY", 2, 2) != 2 || !own.Advance()) _exit(4);
    _exit(0);
  }
  close(go[0]);
  const pid_t appender = fork();
  if (appender == 0) {
    const int fd = open((t.dir / "x.txt").c_str(), O_WRONLY | O_APPEND);
    for (;;)
      if (fd < 0 || write(fd, "appended ", 9) != 9) _exit(1);
  }
  n.Open();
  auto extract = [&](int32_t offset, int32_t length) { return n.Extract(offset, length); };
  CommitGate gate = CommitGate::AtMapped(*mapped);
  ASSERT_TRUE(gate.Exclusive());  // makes the gate's file
  gate.Release();

  const int32_t size = static_cast<int32_t>(text.size());
  const struct {
    int32_t offset, length;
  } runs[] = {{13081, 10}, {10514, 43}, {10503, 5}, {20353, 9}, {15879, 43}, {15868, 5}, {0, 48},
              {8190, 16384}, {100000, 9000}, {size - 10, 10}, {size - 16384, 16384}, {12, 1}};
  ASSERT_TRUE(gate.Shared());
  for (int round = 0; round < 2; ++round)
    for (const auto& r : runs)
      EXPECT_EQ(extract(r.offset, r.length),
                text.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length)))
          << r.offset << " " << r.length;
  kill(appender, SIGKILL);
  waitpid(appender, nullptr, 0);
  // The changer waits for the hold: the bytes are those before it.
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  EXPECT_EQ(extract(0, 5), text.substr(0, 5));
  gate.Release();
  int status = 0;
  ASSERT_EQ(waitpid(changer, &status, 0), changer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(gate.Shared());
  EXPECT_EQ(extract(0, 5), text.substr(0, 2) + "XY" + text.substr(4, 1));
  EXPECT_EQ(extract(13081, 10), text.substr(13081, 10));
  gate.Release();
}

// A text file given a second name by a commit of the database since the table was opened (a
// compaction links its new text under the old name, the gate's number moved first) holds other
// text at the table's offsets: the table refuses it, and a table opened after reads it. A file
// moved in under the name as it stands (a rebuild's) is read as it is now, as without a commit.
TEST(FileTable, ATextFileLinkedInByACommitSinceTheOpenIsRefused) {
  ScratchDir dir;
  const std::string name = dir / "source.oft";
  LRUCache lru{64, P + static_cast<int32_t>(sizeof(CacheEntry))};
  WriteFile(dir / "x.txt", "0123456789");
  WriteFile(dir / "source.gen", "1");
  Path path(dir.path().c_str(), NoCheck);
  // Each open comes after the slack past the writes before it, as a reader after a commit.
  auto afterSlack = [] {
    const struct timespec slack {0, (FileTable::kTextStampSlackMs + 1) * 1000000L};
    nanosleep(&slack, nullptr);
  };
  auto extract = [&](FileTable& table) {
    TxBuffer buffer(64, SystemAllocator::Instance());
    const int32_t x = table.LookupFileName("x.txt")->keyReference;
    const int32_t got = table.Extract(x, 2, 3, buffer, &path);
    return got > 0 ? std::string(buffer.CString(), static_cast<size_t>(got)) : std::string();
  };
  afterSlack();
  OSFile file(name.c_str(), 2, kCreate);
  FileTable table(&lru, P, &file, 24, nullptr);
  table.RegisterFileName("x.txt", nullptr, 0);
  EXPECT_EQ(extract(table), "234");
  // A commit, and a new file moved in under the name.
  WriteFile(dir / "source.gen", "2");
  WriteFile(dir / "moved.txt", "ABCDEFGHIJ");
  ASSERT_EQ(rename((dir / "moved.txt").c_str(), (dir / "x.txt").c_str()), 0);
  EXPECT_EQ(extract(table), "CDE");
  // Another commit, and the new text linked in beside its own name.
  WriteFile(dir / "source.gen", "3");
  WriteFile(dir / "new.txt", "abcdefghij");
  ASSERT_EQ(link((dir / "new.txt").c_str(), (dir / "x.link").c_str()), 0);
  ASSERT_EQ(rename((dir / "x.link").c_str(), (dir / "x.txt").c_str()), 0);
  EXPECT_THROW(extract(table), FileException);
  table.SaveIn(1);
  afterSlack();
  OSFile again(name.c_str(), 0, 0);
  FileTable later(&lru, &again, nullptr);
  EXPECT_EQ(extract(later), "cde");
  // The old table stays refused even once the new file is the one held open.
  EXPECT_THROW(extract(table), FileException);
}

TEST(FileTable, StampCheckComparesEveryWordAndNamesBothFiles) {
  TableFile t;
  OSFile file(t.name.c_str(), 2, kCreate);
  FileTable table(&t.lru, P, &file, 24, nullptr);
  const CreationStamp stamp{1, 2, 3, 4};
  FileSymbol symbol = Copy(table.RegisterFileName("f.dat", &stamp, 0));
  table.AssertObjectStamp(&symbol, stamp, nullptr);
  for (int word = 0; word < 4; ++word) {
    CreationStamp other = stamp;
    uint32_t* words[] = {&other.w0, &other.w1, &other.w2, &other.w3};
    *words[word] ^= 0x100;
    try {
      table.AssertObjectStamp(&symbol, other, word == 3 ? "given.dat" : nullptr);
      ADD_FAILURE() << word;
    } catch (const CreationStamp_Mismatch& e) {
      EXPECT_EQ(Printed(e), std::string("\"") + (word == 3 ? "given.dat" : "f.dat") +
                                "\" is not what is required by \"" + t.name + "\"");
    }
  }
}
