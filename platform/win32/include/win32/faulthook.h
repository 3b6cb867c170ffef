// A fault hook in the file layer, for proving that what a program commits survives a crash or a
// failed call at any point: armed, it numbers the layer's changing operations on files (write,
// rename, truncate, unlink, sync) and at the Nth one kills the process, fails the call with a
// full disk or an I/O error, or stops the process for a test to look at the files.
//
// Armed by the environment when the layer first writes (so child processes inherit it):
//   PEL_FAULT_AT=N        the operation that faults (1 = the first); 0 or unset: none
//   PEL_FAULT_KIND=K      kill (SIGKILL to itself, the default), killgroup (every process of the
//                         run: those that share its PEL_FAULT_COUNTER, else its process group),
//                         enospc, eio, or pause (see PEL_FAULT_NOTIFY)
//   PEL_FAULT_OPS=LIST    the operations numbered, comma-separated from write, rename,
//                         truncate, unlink, sync (default: all)
//   PEL_FAULT_COUNTER=F   a file that holds the numbering, shared by every process of a run
//                         that names it (a build's child builders count on where it left off)
//   PEL_FAULT_COUNT=1     count only: at exit, print "pel-fault: N operations" on stderr
//   PEL_FAULT_NOTIFY=F    for pause: the FIFO that hears "<pid> <op> <path>\n"; the process
//                         then waits, before the operation, until a byte or the end comes on
//                         the FIFO "F.go" (the listener may stop, inspect or kill it meanwhile)
//   PEL_FAULT_TRACE=1     print every numbered operation on stderr
// enospc fails the Nth operation and every later numbered write (a full disk stays full);
// eio fails the Nth operation only. A failed call changes nothing on disk. The faulting
// operation is told on stderr ("pel-fault: #N write /path (faulted)") before it faults.
// Writes to terminals, pipes and sockets are not numbered; only regular files and folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pel::win32::fault {

enum Op : unsigned {
  kWrite = 1,
  kRename = 2,
  kTruncate = 4,
  kUnlink = 8,
  kSync = 16,
  kAllOps = 31,
};

enum class Kind { Kill, KillGroup, NoSpace, IoError, Pause };

struct Plan {
  uint64_t at = 0;  // 0: count only
  Kind kind = Kind::Kill;
  unsigned ops = kAllOps;
  std::string counter;  // shared numbering file; empty: this process alone
  std::string notify;   // FIFO for Kind::Pause
  bool printCount = false;
  bool trace = false;
};

// The plan the environment describes; nullopt when it arms nothing. A malformed value is an
// error (*error says which), never a silently unarmed run.
std::optional<Plan> PlanFromEnvironment(std::string* error);

// Arms this process (replacing the environment's plan); the numbering starts again at 0, or
// where the shared counter stands.
void Arm(const Plan& plan);
void Disarm();
// Operations numbered so far (with a shared counter: by every process of the run).
uint64_t Count();
// The count a shared counter file holds (0 when it does not exist).
uint64_t ReadCounter(const std::string& linuxPath);

// The names of PEL_FAULT_OPS, for messages: "write", "rename", ...
const char* OpName(Op op);

namespace detail {
extern bool armed;  // read without a lock: set before the threads that write start
int Hit(Op op, int fd, const char* linuxPath);
}  // namespace detail

// Called by the file layer before an operation changes a file: 0 to go on, else the errno the
// call must fail with (the call then does nothing). fd or linuxPath names the file for traces.
inline int Before(Op op, int fd, const char* linuxPath = nullptr) {
  if (!detail::armed) return 0;
  return detail::Hit(op, fd, linuxPath);
}

}  // namespace pel::win32::fault
