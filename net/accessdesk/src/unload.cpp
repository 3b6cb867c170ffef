// The library's own threads and its unloading. Every thread the library starts is counted and
// joined before the library's code goes away, and every process-wide object it made on first
// use is freed then, last made first.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "autoproxy.h"
#include "cookie.h"
#include "ftpaccess.h"
#include "internal.h"
#include "login.h"

namespace accessdesk::detail {

namespace {

struct Threads {
  std::mutex lock;
  std::condition_variable ended;
  struct Entry {
    std::thread thread;
    bool done = false;
  };
  std::list<Entry> entries;
};

Threads& T() {
  static Threads* t = new Threads;  // freed at the unloading, once every thread has ended
  return *t;
}

struct Releases {
  std::mutex lock;
  std::vector<std::pair<void*, void (*)(void*)>> items;
};

Releases& R() {
  static Releases* r = new Releases;
  return *r;
}

// Joins the threads that have ended (under the lock): each is past its last step.
void ReapLocked(Threads& t) {
  for (auto it = t.entries.begin(); it != t.entries.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();
    it = t.entries.erase(it);
  }
}

std::atomic<bool> g_used{false}, g_processEnding{false};

// A library loaded with the program has its constructor run before the C library registers
// the loader's own finishing, so the end of the process is noted from the first use on, when
// a handler registered then runs before the library's destructor.
void NoteUse() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(NoteProcessEnding);
    g_used = true;
  });
}

}  // namespace

void NoteProcessEnding() { g_processEnding = true; }

bool UnloadingDue() { return g_used && !g_processEnding; }

bool StartLibraryThread(std::function<void()> run) {
  NoteUse();
  Threads& t = T();
  std::lock_guard<std::mutex> hold(t.lock);
  ReapLocked(t);
  t.entries.emplace_back();
  Threads::Entry* entry = &t.entries.back();
  try {
    entry->thread = std::thread([&t, entry, run = std::move(run)] {
      run();
      std::lock_guard<std::mutex> done(t.lock);
      entry->done = true;
      t.ended.notify_all();
    });
  } catch (...) {
    t.entries.pop_back();
    return false;
  }
  return true;
}

int RunningLibraryThreads() {
  Threads& t = T();
  std::lock_guard<std::mutex> hold(t.lock);
  int n = 0;
  for (const auto& e : t.entries) n += e.done ? 0 : 1;
  return n;
}

void FreeAtUnload(void* object, void (*release)(void*)) {
  NoteUse();
  Releases& r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  r.items.emplace_back(object, release);
}

void UnloadLibrary() {
  // No procedure is called from here on; queued requests go without a report, running ones get
  // their cancellers, which stop their loaders by force after the wait of a cancel.
  UnloadAccesses();
  Threads& t = T();
  {
    // Every wait of a loader is bounded (sockets by the time-outs, and shut down by the forced
    // stop), so this ends.
    std::unique_lock<std::mutex> hold(t.lock);
    t.ended.wait(hold, [&t] {
      for (const auto& e : t.entries)
        if (!e.done) return false;
      return true;
    });
    ReapLocked(t);
  }
  login::CloseStore();
  cookie::CloseCookieData();
  autoproxy::Close();
  UnloadFtpLibrary();
  UnloadNewsRender();
  ForgetDialupLogin();
  Releases& r = R();
  for (;;) {
    std::pair<void*, void (*)(void*)> item;
    {
      std::lock_guard<std::mutex> hold(r.lock);
      if (r.items.empty()) break;
      item = r.items.back();
      r.items.pop_back();
    }
    item.second(item.first);
  }
  delete &r;
  delete &t;
}

}  // namespace accessdesk::detail
