// Process objects: one record per process that all its handles share, completed by the
// watcher thread when the process ends.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>

#include "wait.h"

namespace pel::win32 {

struct ProcessRecord : Completion {
  ProcessRecord(pid_t p, bool isChild, bool isSelf, int fd) : pid(p), child(isChild), self(isSelf), pidfd(fd) {}
  ~ProcessRecord();

  const pid_t pid;
  const bool child;  // started by this process: reaped here, its exit code known
  const bool self;
  const int pidfd;   // -1 when the kernel has none
  std::atomic<bool> terminated{false};
  std::atomic<uint32_t> terminateCode{0};
};

class ProcessObject : public CompletionObject {
 public:
  explicit ProcessObject(std::shared_ptr<ProcessRecord> record)
      : CompletionObject(ObjectType::Process, record), record_(std::move(record)) {}
  ProcessRecord& record() { return *record_; }
  const std::shared_ptr<ProcessRecord>& shared() const { return record_; }

 private:
  std::shared_ptr<ProcessRecord> record_;
};

// Hands the record to the watcher, which completes it when the process ends.
void WatchProcess(std::shared_ptr<ProcessRecord> record);

// The exit code Windows callers see for a wait status.
uint32_t ExitCodeFromStatus(int status, const ProcessRecord& record);

// pidfd_open, or -1.
int OpenPidfd(pid_t pid);

}  // namespace pel::win32
