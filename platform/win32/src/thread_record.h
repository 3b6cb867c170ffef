// Thread objects: a record per thread that its handles share.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>

#include "wait.h"
#include "win32/thread.h"

namespace pel::win32 {

struct ThreadRecord : Completion {
  std::atomic<pid_t> tid{0};
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  std::atomic<uint32_t> suspended{0};
  LPTHREAD_START_ROUTINE start = nullptr;
  void* parameter = nullptr;
};

// A thread handle's object. A child process's first thread has no record of its own: it is
// signalled with the process.
class ThreadObject : public CompletionObject {
 public:
  ThreadObject(std::shared_ptr<Completion> completion, DWORD tid, std::shared_ptr<ThreadRecord> record)
      : CompletionObject(ObjectType::Thread, std::move(completion)), tid_(tid), record_(std::move(record)) {}
  DWORD tid() const { return tid_; }
  ThreadRecord* record() const { return record_.get(); }

 private:
  DWORD tid_;
  std::shared_ptr<ThreadRecord> record_;
};

}  // namespace pel::win32
