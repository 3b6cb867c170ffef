// The file layer's fault hook (win32/faulthook.h).
#include "win32/faulthook.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pel::win32::fault {
namespace {

// One of the two counters is in use at a time: `shared` when the plan names a counter file,
// otherwise `local`. Hit and Count decide by whether `shared` is null.
struct State {
  Plan plan;
  std::atomic<uint64_t> local{0};
  uint64_t* shared = nullptr;  // the counter file's mapping
  std::mutex pauseLock;
};

// Built on first use, because InitialArm already needs it during static initialization.
State& Current() {
  static State* state = new State;  // used by static destructors that still write
  return *state;
}

// The index is the bit number of the operation: "rename" at index 1 stands for 1u << 1. ParseOps
// and OpName both depend on this order and on the length of five.
const char* const kOpNames[] = {"write", "rename", "truncate", "unlink", "sync"};

bool ParseOps(const char* text, unsigned* ops) {
  *ops = 0;
  std::string list = text;
  size_t start = 0;
  // The `<=` lets a trailing comma produce an empty name, which matches nothing: "write," is
  // refused, while "write,sync" gives 1 | 16 = 17.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool found = false;
    for (unsigned i = 0; i < 5; ++i) {
      if (name == kOpNames[i]) {
        *ops |= 1u << i;
        found = true;
      }
    }
    if (!found) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return *ops != 0;
}

uint64_t* MapCounter(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link in the counter's place.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  void* p = MAP_FAILED;
  // A file shorter than 8 bytes is extended with zeros, as touching a mapping past the end of the
  // file would raise SIGBUS. A longer file keeps its count, so processes of one run share a single
  // numbering.
  if (fstat(fd, &st) == 0 && (st.st_size >= 8 || ftruncate(fd, 8) == 0))
    p = mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping outlives the descriptor.
  close(fd);
  return p == MAP_FAILED ? nullptr : static_cast<uint64_t*>(p);
}

void PrintCountAtExit() {
  char line[64];
  int n = snprintf(line, sizeof line, "pel-fault: %llu operations\n", static_cast<unsigned long long>(Count()));
  if (n > 0 && write(2, line, static_cast<size_t>(n)) < 0) {
    // Nothing more to tell.
  }
}

std::string PathOf(int fd, const char* linuxPath) {
  if (linuxPath) return linuxPath;
  if (fd < 0) return "?";
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  // readlink adds no terminating zero, so the length has to come from its result.
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
}

void Say(const std::string& line) {
  if (write(2, line.data(), line.size()) < 0) {
    // A trace that cannot be written is no reason to change the run.
  }
}

// Tells the listener where the process stands and waits for its word on the FIFO beside it
// ("<notify>.go"); the listener may stop, inspect, resume or kill the process meanwhile. Without
// a listener the run goes on.
void Pause(const std::string& notify, const std::string& what) {
  std::lock_guard<std::mutex> guard(Current().pauseLock);
  std::string line = std::to_string(getpid()) + " " + what + "\n";
  // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of hanging; this is
  // how a missing listener is noticed.
  int fd = open(notify.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  bool told = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  if (!told) return;
  // This open blocks until someone opens the FIFO for writing; the read below then ends with a
  // byte or when the writer closes.
  int go = open((notify + ".go").c_str(), O_RDONLY | O_CLOEXEC);
  if (go < 0) return;
  char c;
  while (read(go, &c, 1) < 0 && errno == EINTR) {
  }
  close(go);
}

// Every process whose environment holds `entry` (those of one run inherit it), this one last.
// A builder starts its children in process groups of their own, so the group is not the run.
void KillRun(const std::string& entry) {
  const pid_t self = getpid();
  // Several passes catch processes that were started while the directory was being read.
  for (int pass = 0; pass < 3; ++pass) {
    DIR* proc = opendir("/proc");
    if (!proc) break;
    while (dirent* e = readdir(proc)) {
      // Names that are not numbers give 0 and are skipped.
      pid_t pid = static_cast<pid_t>(atoi(e->d_name));
      if (pid <= 0 || pid == self) continue;
      char path[64];
      snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
      int fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      std::string env;
      char buffer[4096];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) env.append(buffer, static_cast<size_t>(n));
      close(fd);
      for (size_t at = 0; at < env.size();) {
        size_t end = env.find('\0', at);
        if (end == std::string::npos) end = env.size();
        // Entries are separated by zero bytes and compared whole, so a counter path that merely
        // begins with this one does not match.
        if (env.compare(at, end - at, entry) == 0) {
          kill(pid, SIGKILL);
          break;
        }
        at = end + 1;
      }
    }
    closedir(proc);
  }
  kill(self, SIGKILL);
}

bool InitialArm() {
  std::string error;
  std::optional<Plan> plan = PlanFromEnvironment(&error);
  if (!error.empty()) {
    Say("pel-fault: " + error + "\n");
    // A faulty setting ends the process before it does any work, rather than letting it run
    // without the requested fault.
    _exit(125);
  }
  if (!plan) return false;
  Arm(*plan);
  return true;
}

}  // namespace

namespace detail {
bool armed = InitialArm();

// Returns 0 when the operation may go ahead, otherwise the errno value it should fail with.
int Hit(Op op, int fd, const char* linuxPath) {
  State& s = Current();
  // Operations outside the plan are not counted, so the numbering depends on the chosen set.
  if (!(s.plan.ops & op)) return 0;
  // fetch_add returns the old value; adding 1 makes the first operation number 1, so an `at` of 0
  // can stand for no fault.
  uint64_t n = s.shared ? std::atomic_ref<uint64_t>(*s.shared).fetch_add(1) + 1 : s.local.fetch_add(1) + 1;
  const Plan& p = s.plan;
  bool hit = p.at != 0 && n == p.at;
  if (p.trace || hit) {
    std::string what = std::string(OpName(op)) + " " + PathOf(fd, linuxPath);
    // The operation that faults is always told, so that a harness can name it.
    if (p.trace || (hit && p.kind != Kind::Pause)) {
      // Numbers by snprintf: a to_chars table of the library's own would be taken for that of
      // the libraries loaded after it and let them be unloaded with their static objects.
      char number[32];
      snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(n));
      Say(std::string("pel-fault: #") + number + " " + what + (hit ? " (faulted)" : "") + "\n");
    }
    if (hit) {
      switch (p.kind) {
        case Kind::Kill:
          kill(getpid(), SIGKILL);
          break;
        case Kind::KillGroup:
          // KillRun ends with this process. Without a counter there is no environment entry to
          // search for, and the process group is killed instead.
          if (!p.counter.empty()) KillRun("PEL_FAULT_COUNTER=" + p.counter);
          kill(0, SIGKILL);
          break;
        case Kind::Pause:
          Pause(p.notify, what);
          // Once released, the operation is carried out normally.
          return 0;
        case Kind::NoSpace:
          return ENOSPC;
        case Kind::IoError:
          return EIO;
      }
    }
  }
  // A full disk stays full: with `at` 3, writes 4 and 5 fail as well, while a rename numbered 4
  // goes through. EIO strikes just once.
  if (p.at != 0 && n > p.at && p.kind == Kind::NoSpace && op == kWrite) return ENOSPC;
  return 0;
}
}  // namespace detail

// An empty result with an empty `error` means no plan was asked for; with a filled `error` the
// settings were wrong. Either PEL_FAULT_AT or PEL_FAULT_COUNT is needed to get a plan.
std::optional<Plan> PlanFromEnvironment(std::string* error) {
  error->clear();
  auto get = [](const char* name) -> const char* {
    const char* v = getenv(name);
    return v && *v ? v : nullptr;
  };
  const char* at = get("PEL_FAULT_AT");
  const char* count = get("PEL_FAULT_COUNT");
  if (!at && !count) return std::nullopt;
  Plan plan;
  if (at) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(at, &end, 10);
    // strtoull accepts a minus sign and wraps the value, hence the separate test. errno catches
    // overflow and *end catches trailing text such as "12x".
    if (errno || *end || at[0] == '-') {
      *error = std::string("PEL_FAULT_AT is not a number: ") + at;
      return std::nullopt;
    }
    plan.at = v;
  }
  if (count && strcmp(count, "0") != 0) plan.printCount = true;
  if (const char* kind = get("PEL_FAULT_KIND")) {
    std::string k = kind;
    if (k == "kill")
      plan.kind = Kind::Kill;
    else if (k == "killgroup")
      plan.kind = Kind::KillGroup;
    else if (k == "enospc")
      plan.kind = Kind::NoSpace;
    else if (k == "eio")
      plan.kind = Kind::IoError;
    else if (k == "pause")
      plan.kind = Kind::Pause;
    else {
      *error = "PEL_FAULT_KIND is none of kill, killgroup, enospc, eio, pause: " + k;
      return std::nullopt;
    }
  }
  if (const char* ops = get("PEL_FAULT_OPS"); ops && !ParseOps(ops, &plan.ops)) {
    *error = std::string("PEL_FAULT_OPS names an unknown operation: ") + ops;
    return std::nullopt;
  }
  if (const char* counter = get("PEL_FAULT_COUNTER")) plan.counter = counter;
  if (const char* notify = get("PEL_FAULT_NOTIFY")) plan.notify = notify;
  if (plan.kind == Kind::Pause && plan.notify.empty()) {
    *error = "PEL_FAULT_KIND=pause needs PEL_FAULT_NOTIFY";
    return std::nullopt;
  }
  if (const char* trace = get("PEL_FAULT_TRACE"); trace && strcmp(trace, "0") != 0) plan.trace = true;
  return plan;
}

void Arm(const Plan& plan) {
  State& s = Current();
  // The flag goes down before the plan and the counter are replaced and comes back as the last
  // step.
  detail::armed = false;
  s.plan = plan;
  s.local = 0;
  if (s.shared) munmap(s.shared, 8);
  s.shared = plan.counter.empty() ? nullptr : MapCounter(plan.counter);
  if (!plan.counter.empty() && !s.shared) {
    Say("pel-fault: cannot open the counter " + plan.counter + ": " + strerror(errno) + "\n");
    _exit(125);
  }
  // Arming again must not register the exit handler twice, or the count would be printed twice.
  static bool printing = false;
  if (plan.printCount && !printing) {
    printing = true;
    atexit(PrintCountAtExit);
  }
  detail::armed = true;
}

void Disarm() {
  // The counters and the mapping stay, so Count still answers afterwards.
  detail::armed = false;
  Current().plan = Plan{};
}

uint64_t Count() {
  State& s = Current();
  return s.shared ? std::atomic_ref<uint64_t>(*s.shared).load() : s.local.load();
}

// Reads the counter without mapping or creating it; a missing or too short file counts as 0.
uint64_t ReadCounter(const std::string& linuxPath) {
  int fd = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint64_t v = 0;
  ssize_t n = pread(fd, &v, sizeof v, 0);
  close(fd);
  return n == sizeof v ? v : 0;
}

const char* OpName(Op op) {
  // A mask of several operations equals no single bit and gives "?".
  for (unsigned i = 0; i < 5; ++i)
    if (op == (1u << i)) return kOpNames[i];
  return "?";
}

}  // namespace pel::win32::fault
