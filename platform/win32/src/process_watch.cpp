// One thread per process watches the processes it has handles to: it reaps its children, so
// none stays a zombie after its handles are closed, and completes their records.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "process_record.h"
#include "win32/errors.h"

namespace pel::win32 {
namespace {

constexpr int kFallbackPollMs = 20;

class Watcher {
 public:
  void Add(std::shared_ptr<ProcessRecord> record) {
    std::lock_guard<std::mutex> g(lock_);
    watched_.push_back(std::move(record));
    if (!started_) {
      wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      std::thread([this] { Run(); }).detach();
      started_ = true;
    }
    uint64_t one = 1;
    if (wake_ >= 0 && write(wake_, &one, sizeof one) < 0) {
      // The counter cannot overflow here; a failed write only delays the next look.
    }
  }

 private:
  void Run() {
    std::vector<std::shared_ptr<ProcessRecord>> records;
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard<std::mutex> g(lock_);
        records = watched_;
      }
      fds.clear();
      fds.push_back({wake_, POLLIN, 0});
      bool fallback = wake_ < 0;
      for (auto& r : records) {
        if (r->pidfd >= 0)
          fds.push_back({r->pidfd, POLLIN, 0});
        else
          fallback = true;
      }
      int n = poll(fds.data(), fds.size(), fallback ? kFallbackPollMs : -1);
      if (n < 0 && errno != EINTR) usleep(kFallbackPollMs * 1000);
      if (fds[0].revents & POLLIN) {
        uint64_t count;
        if (read(wake_, &count, sizeof count) < 0) {
          // Non-blocking: nothing to read.
        }
      }
      size_t fdIndex = 1;
      std::vector<ProcessRecord*> ended;
      for (auto& r : records) {
        bool ready = true;  // without a pidfd every record is looked at
        if (r->pidfd >= 0) ready = fds[fdIndex++].revents != 0;
        if (ready && Ended(*r)) ended.push_back(r.get());
      }
      if (ended.empty()) continue;
      std::lock_guard<std::mutex> g(lock_);
      for (ProcessRecord* e : ended) {
        for (size_t i = 0; i < watched_.size(); ++i) {
          if (watched_[i].get() == e) {
            watched_.erase(watched_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
          }
        }
      }
    }
  }

  // Completes the record when its process has ended.
  static bool Ended(ProcessRecord& r) {
    if (r.child) {
      int status = 0;
      pid_t got = waitpid(r.pid, &status, WNOHANG);
      if (got == 0) return false;
      r.Complete(got == r.pid ? ExitCodeFromStatus(status, r) : 0);  // ECHILD: reaped by others
      return true;
    }
    if (r.pidfd < 0 && !(kill(r.pid, 0) != 0 && errno == ESRCH)) return false;
    r.Complete(r.terminated.load() ? r.terminateCode.load() : 0);
    return true;
  }

  std::mutex lock_;
  std::vector<std::shared_ptr<ProcessRecord>> watched_;
  bool started_ = false;
  int wake_ = -1;
};

Watcher& TheWatcher() {
  static Watcher* watcher = new Watcher;  // its thread runs for the process's lifetime
  return *watcher;
}

}  // namespace

ProcessRecord::~ProcessRecord() {
  if (pidfd >= 0) close(pidfd);
}

void WatchProcess(std::shared_ptr<ProcessRecord> record) { TheWatcher().Add(std::move(record)); }

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

uint32_t ExitCodeFromStatus(int status, const ProcessRecord& record) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(WEXITSTATUS(status))));
  if (!WIFSIGNALED(status)) return 0;
  int sig = WTERMSIG(status);
  if (sig == SIGKILL && record.terminated.load()) return record.terminateCode.load();
  switch (sig) {
    case SIGSEGV:
    case SIGBUS: return 0xC0000005u;
    case SIGILL: return 0xC000001Du;
    case SIGFPE: return 0xC0000094u;
    case SIGABRT: return 3;
    case SIGINT: return 0xC000013Au;
    default: return 1;
  }
}

}  // namespace pel::win32
