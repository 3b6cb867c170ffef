#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <vector>

#include "filetest.h"
#include "win32/stateroot.h"

extern char** environ;

namespace {

// The flags named by the letters of `s`: r for read, w for write, d for delete.
DWORD Flags(const std::string& s, DWORD read, DWORD write, DWORD erase) {
  DWORD a = 0;
  if (s.find('r') != std::string::npos) a |= read;
  if (s.find('w') != std::string::npos) a |= write;
  if (s.find('d') != std::string::npos) a |= erase;
  return a;
}
DWORD Access(const std::string& s) { return Flags(s, GENERIC_READ, GENERIC_WRITE, DELETE); }
DWORD Share(const std::string& s) { return Flags(s, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE); }

// A running share_peer: its first output line is the result of its step.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::string program = pel::testing::BinPath("win32_share_peer");
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
  }
  ~Peer() {
    if (pid_ > 0) Kill();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }

  // The peer's first line as it printed it.
  std::string Line() {
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // The error the peer reported for its step, or -1 when it said nothing.
  long Result() {
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line.empty() ? -1 : strtol(line.c_str(), nullptr, 10);
  }
  int Finish() {
    close(in_);
    in_ = -1;
    return Wait();
  }
  int Kill() {
    kill(pid_, SIGKILL);
    return Wait();
  }

 private:
  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

struct Conflict {
  const char* firstAccess;
  const char* firstShare;
  const char* secondAccess;
  const char* secondShare;
  bool opens;
};

// Windows' rules: every access of one handle must be shared by the other, both ways; a handle
// without read, write or delete access takes part in none of it.
const Conflict kConflicts[] = {
    {"r", "r", "r", "r", true},     {"r", "r", "w", "rw", false},   {"r", "rw", "w", "rw", true},
    {"r", "rw", "w", "w", false},   {"w", "r", "r", "rw", true},    {"w", "r", "r", "r", false},
    {"rw", "", "r", "rwd", false},  {"", "", "rw", "", true},       {"rw", "", "", "", true},
    {"d", "rw", "r", "rw", false},  {"d", "rw", "r", "rwd", true},  {"r", "rwd", "d", "rw", true},
    {"r", "rw", "d", "rwd", false}, {"w", "w", "w", "w", true},     {"rwd", "rwd", "rwd", "rwd", true},
};

std::string Describe(const Conflict& c) {
  return std::string("first ") + c.firstAccess + "/" + c.firstShare + " then " + c.secondAccess + "/" + c.secondShare;
}

}  // namespace

class ShareTest : public DriveD {
 protected:
  void SetUp() override {
    DriveD::SetUp();
    Make("D:\\shared.dat", "data");
  }
  // The second open of a row of the table beside the first: made or refused for sharing as
  // the row says.
  static void ExpectSecondOpen(const Conflict& c) {
    HANDLE second = Open(c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens) << Describe(c);
    if (second == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << Describe(c);
    else
      CloseHandle(second);
  }
  static HANDLE Open(const std::string& access, const std::string& share, DWORD disposition = OPEN_EXISTING,
                     const char* path = "D:\\shared.dat") {
    return CreateFileA(path, Access(access), Share(share), nullptr, disposition, 0, nullptr);
  }
  // Claims still recorded: a lock file of one file's own, or a lock in a device's lock file.
  static size_t ShareTableEntries() {
    size_t n = 0;
    std::string folder = pel::StateRoot() + "/share";
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        if (strncmp(e->d_name, "dev-", 4) != 0) {
          ++n;
          continue;
        }
        int fd = open((folder + "/" + e->d_name).c_str(), O_RDWR | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK) ++n;
        if (fd >= 0) close(fd);
      }
      closedir(d);
    }
    return n;
  }
};

TEST_F(ShareTest, ConflictTableWithinOneProcess) {
  for (const Conflict& c : kConflicts) {
    HANDLE first = Open(c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE) << Describe(c);
    ExpectSecondOpen(c);
    CloseHandle(first);
  }
  EXPECT_EQ(ShareTableEntries(), 0u);  // nothing is left behind once every handle is closed
}

TEST_F(ShareTest, ConflictTableBetweenTwoProcesses) {
  for (const Conflict& c : kConflicts) {
    Peer holder({"hold", "D:\\shared.dat", c.firstAccess, c.firstShare, std::to_string(OPEN_EXISTING)});
    ASSERT_EQ(holder.Result(), 0) << Describe(c);
    ExpectSecondOpen(c);
    EXPECT_EQ(holder.Finish(), 0);
  }
}

TEST_F(ShareTest, AHeldFileCannotBeDeletedOrRenamedUntilItsHolderEnds) {
  Make("D:\\other.dat", "other");
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "holder killed" : "holder exits");
    Peer holder({"hold", "D:\\lock.lck", "rw", "rw", std::to_string(CREATE_NEW)});
    ASSERT_EQ(holder.Result(), 0);
    EXPECT_FALSE(DeleteFileA("D:\\LOCK.LCK"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA("D:\\lock.lck", "D:\\renamed.lck"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileExA("D:\\other.dat", "D:\\lock.lck", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // "Create exclusively" keeps failing as the lock-file protocols expect.
    EXPECT_EQ(Open("rw", "", CREATE_NEW, "D:\\lock.lck"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(Exists(Disk("lock.lck")));
    int status = killed ? holder.Kill() : holder.Finish();
    EXPECT_EQ(killed ? WIFSIGNALED(status) : WIFEXITED(status), true);
    EXPECT_TRUE(DeleteFileA("D:\\lock.lck"));
    EXPECT_FALSE(Exists(Disk("lock.lck")));
  }
  EXPECT_EQ(ShareTableEntries(), 0u);
}

// Files share one lock file per device: a claim on one file never reaches its neighbours.
TEST_F(ShareTest, AClaimOnOneFileLeavesOtherFilesFree) {
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    names.push_back("D:\\near" + std::to_string(i) + ".dat");
    Make(names.back().c_str(), "n");
  }
  HANDLE held = Open("rwd", "", OPEN_EXISTING, names[2].c_str());
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Peer peer({"hold", names[3], "rwd", "", std::to_string(OPEN_EXISTING)});
  ASSERT_EQ(peer.Result(), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    HANDLE h = Open("rwd", "", OPEN_EXISTING, names[i].c_str());
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, i != 2 && i != 3) << names[i];
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  EXPECT_TRUE(DeleteFileA(names[1].c_str()));
  EXPECT_FALSE(DeleteFileA(names[2].c_str()));
  EXPECT_EQ(peer.Finish(), 0);
  CloseHandle(held);
  EXPECT_TRUE(DeleteFileA(names[2].c_str()));
  EXPECT_TRUE(DeleteFileA(names[3].c_str()));
  EXPECT_EQ(ShareTableEntries(), 0u);
}

TEST_F(ShareTest, DeleteSharingLetsOthersDeleteAndRename) {
  Peer holder({"hold", "D:\\shared.dat", "r", "rwd", std::to_string(OPEN_EXISTING)});
  ASSERT_EQ(holder.Result(), 0);
  EXPECT_TRUE(MoveFileA("D:\\shared.dat", "D:\\moved.dat"));
  EXPECT_TRUE(DeleteFileA("D:\\moved.dat"));
  EXPECT_EQ(holder.Finish(), 0);
}

TEST_F(ShareTest, TheRunTimeLibrarysOpenDeniesDeleteToOthers) {
  Peer holder({"crt-hold", "D:\\shared.dat", std::to_string(_O_RDWR), std::to_string(_SH_DENYNO)});
  ASSERT_EQ(holder.Result(), 0);
  EXPECT_FALSE(DeleteFileA("D:\\shared.dat"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  HANDLE h = Open("rw", "rw");  // _SH_DENYNO shares reading and writing
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(holder.Finish(), 0);
  EXPECT_TRUE(DeleteFileA("D:\\shared.dat"));
}

TEST_F(ShareTest, ADeniedOpenLeavesTheFileUntouched) {
  HANDLE holder = Open("r", "r");
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("w", "rwd", CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Open("w", "rwd", TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CopyFileA("D:\\other-missing", "D:\\shared.dat", FALSE));
  Make("D:\\source.dat", "new");
  EXPECT_FALSE(CopyFileA("D:\\source.dat", "D:\\shared.dat", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(pel::testing::ReadFile(Disk("shared.dat")), "data");
  CloseHandle(holder);
}

// Handles of one process each keep claims of their own, also on descriptions that handles let
// go of before: a handle's release takes none of another's with it.
TEST_F(ShareTest, AReleasedHandleTakesNoOtherHandlesClaimWithIt) {
  for (int round = 0; round < 3; ++round) {
    HANDLE first = Open("r", "rd");
    HANDLE second = Open("r", "rd");
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(first);
    EXPECT_EQ(Open("w", "rwd"), INVALID_HANDLE_VALUE) << "round " << round;  // the second still denies writing
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    Peer writer({"open", "D:\\shared.dat", "w", "rwd", std::to_string(OPEN_EXISTING)});
    EXPECT_EQ(writer.Result(), static_cast<long>(ERROR_SHARING_VIOLATION));
    writer.Finish();
    CloseHandle(second);
    HANDLE w = Open("w", "rwd");
    EXPECT_NE(w, INVALID_HANDLE_VALUE);
    CloseHandle(w);
  }
  EXPECT_EQ(ShareTableEntries(), 0u);
}

// Handles on different files of one device share a description of its lock file, two on one
// file never: whatever order they are let go in, each release frees its own file alone, seen
// from this process and from another.
TEST_F(ShareTest, HandlesOnManyFilesLetGoOfTheirOwnClaimsAlone) {
  const std::vector<std::string> names = {"D:\\m0.dat", "D:\\m1.dat", "D:\\m2.dat"};
  for (const std::string& n : names) Make(n.c_str(), "m");
  // Handles by the file they hold; each order closes them one by one.
  const std::vector<size_t> files = {0, 1, 2, 1, 0};
  const std::vector<std::vector<size_t>> orders = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 4, 2, 0, 3}, {3, 0, 2, 4, 1}};
  for (const auto& order : orders) {
    std::vector<HANDLE> held;
    for (size_t f : files) {
      held.push_back(Open("r", "rd", OPEN_EXISTING, names[f].c_str()));
      ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    }
    std::vector<bool> open(files.size(), true);
    for (size_t step = 0; step <= order.size(); ++step) {
      for (size_t f = 0; f < names.size(); ++f) {
        bool denied = false;
        for (size_t h = 0; h < files.size(); ++h) denied = denied || (open[h] && files[h] == f);
        std::string where = names[f] + " after " + std::to_string(step) + " closes";
        HANDLE w = Open("w", "rwd", OPEN_EXISTING, names[f].c_str());
        EXPECT_EQ(w == INVALID_HANDLE_VALUE, denied) << where;
        if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
        Peer writer({"open", names[f], "w", "rwd", std::to_string(OPEN_EXISTING)});
        EXPECT_EQ(writer.Result(), denied ? static_cast<long>(ERROR_SHARING_VIOLATION) : 0L) << where;
        writer.Finish();
      }
      if (step == order.size()) break;
      CloseHandle(held[order[step]]);
      open[order[step]] = false;
    }
  }
  EXPECT_EQ(ShareTableEntries(), 0u);
}

// A child made by fork shares its parent's descriptions: closing a handle it inherited, or
// opening and closing one of its own, leaves the parent's claim standing.
TEST_F(ShareTest, AForkedChildsClosesLeaveItsParentsClaim) {
  HANDLE scratch = Open("r", "rwd");  // leaves a description behind for later claims
  ASSERT_NE(scratch, INVALID_HANDLE_VALUE);
  CloseHandle(scratch);
  HANDLE held = Open("r", "rd");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CloseHandle(held);
    HANDLE own = Open("r", "rwd");
    if (own != INVALID_HANDLE_VALUE) CloseHandle(own);
    _exit(own == INVALID_HANDLE_VALUE ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Peer writer({"open", "D:\\shared.dat", "w", "rwd", std::to_string(OPEN_EXISTING)});
  EXPECT_EQ(writer.Result(), static_cast<long>(ERROR_SHARING_VIOLATION));
  writer.Finish();
  CloseHandle(held);
  EXPECT_EQ(ShareTableEntries(), 0u);
}

// Two processes opening the file again and again in modes that exclude each other: never both
// at once, whether each open lets others delete (recorded without the guard) or not.
TEST_F(ShareTest, ProcessesRacingForExclusiveModesNeverHoldTheFileTogether) {
  struct Race {
    const char* access[2];
    const char* share[2];
  };
  const Race races[] = {
      {{"r", "w"}, {"rd", "rwd"}},    // both without the guard: write denied to a writer
      {{"r", "w"}, {"r", "rwd"}},     // one guarded (it denies delete), one not
      {{"rw", "rw"}, {"d", "d"}},     // each denies the other's access outright
      {{"r", "w"}, {"r", "rw"}},      // both guarded
  };
  const std::string tally = Disk("tally");
  for (const Race& r : races) {
    SCOPED_TRACE(std::string(r.access[0]) + "/" + r.share[0] + " against " + r.access[1] + "/" + r.share[1]);
    pel::testing::WriteFile(tally, std::string(4096, '\0'));
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 2; ++i)
      peers.push_back(std::make_unique<Peer>(
          std::vector<std::string>{"race", "D:\\shared.dat", r.access[i], r.share[i], "3000", tally, std::to_string(i)}));
    long opened = 0;
    for (auto& p : peers) {
      long made = -1, together = -1;
      ASSERT_EQ(sscanf(p->Line().c_str(), "%ld %ld", &made, &together), 2);
      EXPECT_EQ(together, 0);
      opened += made;
      EXPECT_EQ(p->Finish(), 0);
    }
    EXPECT_GT(opened, 0);
  }
  EXPECT_EQ(ShareTableEntries(), 0u);
}

TEST_F(ShareTest, ExactlyOneOfSeveralProcessesCreatesANewFile) {
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 4; ++i)
    peers.push_back(std::make_unique<Peer>(
        std::vector<std::string>{"open", "D:\\race.lck", "w", "", std::to_string(CREATE_NEW)}));
  int winners = 0, losers = 0;
  for (auto& p : peers) {
    long r = p->Result();
    if (r == 0) ++winners;
    if (r == ERROR_FILE_EXISTS) ++losers;
    p->Finish();
  }
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(losers, 3);
}
