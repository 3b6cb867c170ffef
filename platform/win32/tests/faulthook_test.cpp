// The file layer's fault hook: it numbers exactly the calls that change files, fails or kills
// at the chosen one with nothing written, and holds a whole run of processes to one numbering.
#include "win32/faulthook.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "filetest.h"
#include "pel/faultrun.h"
#include "pel/testing.h"
#include "win32/crtio.h"
#include "win32/windows.h"

namespace fault = pel::win32::fault;

namespace {

class FaultHook : public DriveD {
 protected:
  // Disarmed before the base class cleans up, so that its file operations are neither counted nor
  // made to fail.
  void TearDown() override {
    fault::Disarm();
    DriveD::TearDown();
  }

  // With `at` 0 nothing fails and changing calls are only counted; with n the nth one is hit.
  // Arming also starts the count afresh, which the tests rely on when they arm again in mid-test.
  static void ArmAt(uint64_t at, fault::Kind kind = fault::Kind::NoSpace, unsigned ops = fault::kAllOps) {
    fault::Plan plan;
    plan.at = at;
    plan.kind = kind;
    plan.ops = ops;
    fault::Arm(plan);
  }

  static HANDLE Open(const char* path, DWORD disposition = OPEN_ALWAYS) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                       0, nullptr);
  }
};

// One changing call of each kind through each road the engine and the builder take; `ok`
// says whether it succeeded, `error` what it failed with (a Win32 error or an errno).
struct Call {
  const char* name;
  fault::Op op;
  bool win32;  // error in GetLastError, else in errno
  std::function<bool()> run;
};

// A call on D:\a opened for writing through a handle or a run-time descriptor; the file is
// closed again with the call's error kept.
bool OnHandle(const std::function<BOOL(HANDLE)>& call) {
  // OPEN_EXISTING neither creates nor truncates, so the open adds nothing to the count and the one
  // operation seen is the call's own.
  HANDLE h = CreateFileA("D:\\a", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  bool ok = call(h);
  DWORD e = GetLastError();
  CloseHandle(h);
  SetLastError(e);
  return ok;
}

// The counterpart of OnHandle for calls that report through errno, which _close could overwrite.
// The flags leave the contents alone, so the open is not counted here either.
bool OnDescriptor(const std::function<bool(int)>& call) {
  int fd = _open("D:\\a", _O_RDWR | _O_BINARY);
  bool ok = call(fd);
  int e = errno;
  _close(fd);
  errno = e;
  return ok;
}

// The entries count on the files the test makes before each run: D:\a holding "abcd", D:\b holding
// "new", an empty folder D:\sub and no D:\c. A new entry must change files exactly once, and any
// file it alters has to be among those the test rebuilds and checks.
std::vector<Call> Calls() {
  return {
      {"WriteFile", fault::kWrite, true,
       [] {
         return OnHandle([](HANDLE h) {
           DWORD n = 0;
           return WriteFile(h, "more", 4, &n, nullptr);
         });
       }},
      {"WriteFile at an offset", fault::kWrite, true,
       [] {
         return OnHandle([](HANDLE h) {
           OVERLAPPED at{};
           at.Offset = 2;
           return WriteFile(h, "ZZ", 2, nullptr, &at);
         });
       }},
      {"_write", fault::kWrite, false, [] { return OnDescriptor([](int fd) { return _write(fd, "more", 4) == 4; }); }},
      {"_writeat", fault::kWrite, false,
       [] { return OnDescriptor([](int fd) { return _writeat(fd, "ZZ", 2, 1) == 2; }); }},
      {"CopyFileA", fault::kWrite, true, [] { return CopyFileA("D:\\a", "D:\\c", FALSE) != 0; }},
      {"MoveFileExA", fault::kRename, true, [] { return MoveFileExA("D:\\b", "D:\\a", MOVEFILE_REPLACE_EXISTING) != 0; }},
      {"SetEndOfFile", fault::kTruncate, true,
       [] {
         return OnHandle([](HANDLE h) {
           // Moves the end to offset 1, so that a successful call really shortens "abcd" to "a".
           // Moving the pointer changes no file and is not counted.
           SetFilePointer(h, 1, nullptr, FILE_BEGIN);
           return SetEndOfFile(h);
         });
       }},
      {"CreateFileA truncating", fault::kTruncate, true,
       [] {
         // D:\a exists, so CREATE_ALWAYS empties it and the open itself is the counted operation.
         // When it is refused there is no handle to close.
         HANDLE h = CreateFileA("D:\\a", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
         if (h == INVALID_HANDLE_VALUE) return false;
         CloseHandle(h);
         return true;
       }},
      {"_chsize", fault::kTruncate, false, [] { return OnDescriptor([](int fd) { return _chsize(fd, 1) == 0; }); }},
      {"DeleteFileA", fault::kUnlink, true, [] { return DeleteFileA("D:\\a") != 0; }},
      {"_unlink", fault::kUnlink, false, [] { return _unlink("D:\\a") == 0; }},
      {"RemoveDirectoryA", fault::kUnlink, true, [] { return RemoveDirectoryA("D:\\sub") != 0; }},
      {"FlushFileBuffers", fault::kSync, true, [] { return OnHandle([](HANDLE h) { return FlushFileBuffers(h); }); }},
      {"_commit", fault::kSync, false, [] { return OnDescriptor([](int fd) { return _commit(fd) == 0; }); }},
  };
}

}  // namespace

// Each call runs twice for each kind of failure: first with counting alone, to show that it
// succeeds and is one operation, then armed at 1, to show that this same operation fails with the
// right error and changes nothing.
TEST_F(FaultHook, EachChangingCallIsNumberedOnceAndFailsAtItsNumberLeavingTheFilesAsTheyWere) {
  for (const Call& call : Calls()) {
    for (fault::Kind kind : {fault::Kind::NoSpace, fault::Kind::IoError}) {
      SCOPED_TRACE(std::string(call.name) + (kind == fault::Kind::NoSpace ? " enospc" : " eio"));
      // The files are set up with the hook disarmed, or making them would use up the numbers meant
      // for the call.
      fault::Disarm();
      DeleteFileA("D:\\c");
      RemoveDirectoryA("D:\\sub");
      Make("D:\\a", "abcd");
      Make("D:\\b", "new");
      ASSERT_TRUE(CreateDirectoryA("D:\\sub", nullptr));
      // Counting: the call is one operation, opening and reading are none.
      ArmAt(0);
      ASSERT_TRUE(call.run()) << GetLastError();
      EXPECT_EQ(fault::Count(), 1u);
      fault::Disarm();
      // The counting run succeeded and so altered or removed some of these files; they are rebuilt
      // to give the failing run the same start.
      DeleteFileA("D:\\a");
      DeleteFileA("D:\\c");
      RemoveDirectoryA("D:\\sub");
      Make("D:\\a", "abcd");
      Make("D:\\b", "new");
      ASSERT_TRUE(CreateDirectoryA("D:\\sub", nullptr));

      ArmAt(1, kind);
      // Both error values are cleared, so what is read afterwards must come from the failing call.
      errno = 0;
      SetLastError(0);
      EXPECT_FALSE(call.run());
      if (call.win32) {
        EXPECT_EQ(GetLastError(), kind == fault::Kind::NoSpace ? DWORD{ERROR_DISK_FULL} : DWORD{ERROR_GEN_FAILURE});
      } else {
        EXPECT_EQ(errno, kind == fault::Kind::NoSpace ? ENOSPC : EIO);
      }
      fault::Disarm();
      EXPECT_EQ(pel::testing::ReadFile(Disk("a")), "abcd");
      EXPECT_EQ(pel::testing::ReadFile(Disk("b")), "new");
      EXPECT_TRUE(Exists(Disk("sub")));
      // A failed copy must not even leave an empty destination behind.
      EXPECT_FALSE(Exists(Disk("c")));
    }
  }
}

TEST_F(FaultHook, AFullDiskStaysFullForWritesWhileEIOFailsOneCallAndOnlyNamedOperationsCount) {
  Make("D:\\a", "abcd");
  // The five operations are the three writes, the sync and the delete. The first write passes, the
  // second fails as number 2 and the third fails because the disk stays full. Failed calls take a
  // number too, so the count ends at 5.
  ArmAt(2, fault::Kind::NoSpace);
  int fd = _open("D:\\a", _O_RDWR | _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "1", 1), 1);
  EXPECT_EQ(_write(fd, "2", 1), -1);
  EXPECT_EQ(_write(fd, "3", 1), -1);
  EXPECT_EQ(_commit(fd), 0);  // not a write: a full disk still syncs
  _close(fd);
  EXPECT_TRUE(DeleteFileA("D:\\a"));
  EXPECT_EQ(fault::Count(), 5u);

  fault::Disarm();
  Make("D:\\a", "abcd");
  ArmAt(2, fault::Kind::IoError);
  fd = _open("D:\\a", _O_RDWR | _O_BINARY);
  EXPECT_EQ(_write(fd, "1", 1), 1);
  EXPECT_EQ(_write(fd, "2", 1), -1);
  EXPECT_EQ(_write(fd, "3", 1), 1);
  _close(fd);
  // The failed write does not move the file position: "1" goes to offset 0, "2" is lost and "3"
  // lands at offset 1, which turns "abcd" into "13cd".
  EXPECT_EQ(pel::testing::ReadFile(Disk("a")), "13cd");

  // Writes to a pipe are no file's.
  ArmAt(0);
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  EXPECT_EQ(_write(pipefd[1], "p", 1), 1);
  close(pipefd[0]);
  close(pipefd[1]);
  EXPECT_EQ(fault::Count(), 0u);

  // Renames only: writes go by unnumbered.
  ArmAt(2, fault::Kind::IoError, fault::kRename);
  // Making D:\b writes a file but takes no number under this mask, so the first move is rename 1
  // and passes, and the move back is rename 2 and fails.
  Make("D:\\b", "b");
  EXPECT_TRUE(MoveFileExA("D:\\a", "D:\\c", 0));
  EXPECT_FALSE(MoveFileExA("D:\\c", "D:\\a", 0));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_GEN_FAILURE});
  EXPECT_EQ(fault::Count(), 2u);
}

TEST(FaultHookEnvironment, PlansComeFromTheEnvironmentAndAMalformedOneIsAnError) {
  // A plan needs PEL_FAULT_AT: without it there is neither a plan nor an error. An empty list of
  // operations is accepted, while an unknown name in any variable gives no plan and a message
  // naming that variable.
  struct Case {
    const char* at;
    const char* kind;
    const char* ops;
    bool armed;
    const char* error;  // part of the message, or null
  } cases[] = {
      {nullptr, nullptr, nullptr, false, nullptr},
      {"7", nullptr, nullptr, true, nullptr},
      {"7", "eio", "rename,unlink", true, nullptr},
      {"x7", nullptr, nullptr, false, "PEL_FAULT_AT"},
      {"-1", nullptr, nullptr, false, "PEL_FAULT_AT"},
      {"3", "melt", nullptr, false, "PEL_FAULT_KIND"},
      {"3", "pause", nullptr, false, "PEL_FAULT_NOTIFY"},
      {"3", nullptr, "write,chmod", false, "PEL_FAULT_OPS"},
      {"3", nullptr, "", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.at ? c.at : "-") + " " + (c.kind ? c.kind : "-") + " " + (c.ops ? c.ops : "-"));
    // A null value unsets the variable, so nothing carries over from the row before.
    auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    set("PEL_FAULT_AT", c.at);
    set("PEL_FAULT_KIND", c.kind);
    set("PEL_FAULT_OPS", c.ops);
    std::string error;
    auto plan = fault::PlanFromEnvironment(&error);
    EXPECT_EQ(plan.has_value(), c.armed);
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
    // The one armed row with a non-empty list is "rename,unlink", and the one with a kind is
    // "eio", so the expected values are fixed here; another such row would need its own.
    if (plan && c.ops && *c.ops) {
      EXPECT_EQ(plan->ops, unsigned{fault::kRename | fault::kUnlink});
    }
    if (plan && c.kind) {
      EXPECT_EQ(plan->kind, fault::Kind::IoError);
    }
  }
  // Left set, these would reach later tests in this process and the programs they start.
  unsetenv("PEL_FAULT_AT");
  unsetenv("PEL_FAULT_KIND");
  unsetenv("PEL_FAULT_OPS");
}

class FaultRuns : public ::testing::Test {
 protected:
  // Joins the sizes of f1, f2 and so on up to the first missing file. "110" means two files of one
  // byte and a third that was created but is still empty.
  std::string Files() {
    std::string seen;
    for (int i = 1; i <= 8; ++i) {
      std::string path = dir_ / ("f" + std::to_string(i));
      struct stat st;
      if (stat(path.c_str(), &st) != 0) break;
      seen += std::to_string(st.st_size);
    }
    return seen;
  }
  std::vector<std::string> Writer(int count, int children) {
    return {pel::testing::BinPath("win32_fault_writer"), dir_.path(), std::to_string(count), std::to_string(children)};
  }
  // Kept apart from the output folder because tests delete and remake this one between runs, which
  // would take the counter file with it.
  pel::testing::ScratchDir dir_{"faultrun"};
  pel::testing::ScratchDir out_{"faultout"};
};

TEST_F(FaultRuns, ARunOfSeveralProcessesCountsOnOneCounterAndDiesAtItsNthWrite) {
  const std::string counter = out_ / "counter";
  // Two files in the first process, two in each of two children: six writes in all.
  {
    pel::testing::FaultRun run(Writer(2, 2), out_.path(), "", {"PEL_FAULT_COUNT=1", "PEL_FAULT_COUNTER=" + counter});
    pel::testing::ProgramRun r = run.Finish();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fault::ReadCounter(counter), 6u);
    EXPECT_NE(r.err.find("pel-fault: 6 operations\n"), std::string::npos) << r.err;
    EXPECT_EQ(Files(), "111111");
  }
  struct Case {
    const char* kind;
    int code;
    const char* files;  // sizes of f1, f2, ... that exist
  } cases[] = {
      {"kill", 3, "11110"},       // the second child dies at its first write; its parent sees it
      {"killgroup", 137, "11110"},  // the whole run ends there
      {"enospc", 3, "11110"},
  };
  // Number 5 is the second child's first write: the parent has written f1 and f2 and the first
  // child f3 and f4. f5 already exists by then but stays empty, hence "11110". Code 137 is 128 +
  // 9, the shell's form of death by SIGKILL.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    pel::testing::RemoveTree(dir_.path());
    ASSERT_EQ(mkdir(dir_.path().c_str(), 0700), 0);
    // The count lives in this file, so it is removed to let each case number its writes from the
    // beginning.
    unlink(counter.c_str());
    pel::testing::FaultRun run(Writer(2, 2), out_.path(), "",
                               {"PEL_FAULT_AT=5", std::string("PEL_FAULT_KIND=") + c.kind, "PEL_FAULT_COUNTER=" + counter});
    EXPECT_EQ(run.Finish().code, c.code);
    EXPECT_EQ(Files(), c.files);
  }
  // A malformed plan ends the program before it writes anything.
  pel::testing::FaultRun bad(Writer(2, 0), out_.path(), "", {"PEL_FAULT_AT=5", "PEL_FAULT_KIND=melt"});
  pel::testing::ProgramRun r = bad.Finish();
  EXPECT_EQ(r.code, 125);
  EXPECT_NE(r.err.find("PEL_FAULT_KIND"), std::string::npos) << r.err;
}

TEST_F(FaultRuns, APausedRunHoldsBeforeItsOperationUntilResumedOrKilled) {
  for (bool resume : {true, false}) {
    SCOPED_TRACE(resume ? "resumed" : "killed");
    pel::testing::RemoveTree(dir_.path());
    ASSERT_EQ(mkdir(dir_.path().c_str(), 0700), 0);
    // One child makes four writes in all, and the third is the child's first. Each round names its
    // own counter file, "counter-1" or "counter-0", so the second does not go on from the first
    // one's count.
    pel::testing::FaultRun run(Writer(2, 1), out_.path(), "",
                               {"PEL_FAULT_AT=3", "PEL_FAULT_COUNTER=" + (out_ / "counter-" + std::to_string(resume))},
                               true);
    ASSERT_TRUE(run.WaitForPause());
    EXPECT_EQ(run.Where(), "write " + (dir_ / "f3"));
    EXPECT_EQ(Files(), "110");  // the third write has not happened
    if (resume) {
      run.Resume();
      EXPECT_EQ(run.Finish().code, 0);
      EXPECT_EQ(Files(), "1111");
    } else {
      run.KillAll();
      EXPECT_EQ(run.Finish().code, 137);
      EXPECT_EQ(Files(), "110");
    }
  }
  // A run that never reaches its number ends without pausing.
  pel::testing::RemoveTree(dir_.path());
  ASSERT_EQ(mkdir(dir_.path().c_str(), 0700), 0);
  // A single write never gets to number 3, so WaitForPause has to return false when the run ends
  // instead of waiting on.
  pel::testing::FaultRun run(Writer(1, 0), out_.path(), "", {"PEL_FAULT_AT=3"}, true);
  EXPECT_FALSE(run.WaitForPause());
  EXPECT_EQ(run.Finish().code, 0);
}
