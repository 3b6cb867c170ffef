// Fetching through the access manager, and the runs of the engines.
//
// A request abandoned after its three minutes may still be delivering: its bytes and its event
// live in a record of their own that the notify procedure and the waiting side share, freed by
// whichever of the two lets go last, and a late block is dropped instead of written into a
// buffer the program already reads.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "metaseek.h"
#include "win32/handles.h"
#include "win32/library.h"
#include "win32/registry.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/owned.h"
#include "win32/sync.h"
#include "win32/thread.h"
#include "win32/time.h"

namespace metaseek {

namespace {

constexpr DWORD kFetchWaitMs = 180000;
constexpr DWORD kCancelWaitMs = 10000;
constexpr DWORD kRequestFlags = 0x5090;

struct AccessObject;
typedef BOOL (*NotifyProc)(AccessObject* access, const char* data, int count, LPARAM user1, LPARAM user2);
typedef AccessObject* (*RequestUrlProc)(const char* url, DWORD flags, const char* body, int bodyLength,
                                        const char** headerPairs, int pairCount, NotifyProc proc, LPARAM user1,
                                        LPARAM user2);
typedef void (*SetCookieAcceptProc)(LONG value);
typedef void (*SetSilentModeProc)(BOOL on);
typedef BOOL (*CancelLoadingProc)(AccessObject* access);
typedef BOOL (*WaitCleanupAccessProc)();

struct Library {
  std::mutex lock;
  HMODULE module = nullptr;
  RequestUrlProc request = nullptr;
  CancelLoadingProc cancel = nullptr;
  WaitCleanupAccessProc waitCleanup = nullptr;
  bool released = false;
};
Library& Access() {
  static Library l;
  return l;
}

// One request's bytes and end, shared with the access manager's loader thread.
struct Pending;
// Requests whose end has not been reported: the access manager's unloading reports none, so
// they are freed once it is gone.
std::mutex g_openLock;
std::set<Pending*> g_open;

struct Pending {
  std::mutex lock;
  std::string bytes;
  bool abandoned = false;
  bool ended = false;
  pel::win32::UniqueHandle event;
  std::atomic<int> holders{2};

  void Release() {
    if (--holders == 0) {
      {
        std::lock_guard<std::mutex> g(g_openLock);
        g_open.erase(this);
      }
      delete this;
    }
  }
};

BOOL OnAccessNotify(AccessObject*, const char* data, int count, LPARAM user1, LPARAM) {
  auto* p = reinterpret_cast<Pending*>(user1);
  if (count != 0 && count != -1) {
    std::lock_guard<std::mutex> g(p->lock);
    if (!p->abandoned && data && count > 0) p->bytes.append(data, size_t(count));
    return TRUE;
  }
  bool last;
  {
    std::lock_guard<std::mutex> g(p->lock);
    last = !p->ended;
    p->ended = true;
    SetEvent(p->event.get());
  }
  if (last) p->Release();
  return TRUE;
}

bool IsHttp(const std::string& url) { return url.size() > 5 && strncasecmp(url.c_str(), "http:", 5) == 0; }

bool Load(Library& l) {
  if (l.module) return l.request != nullptr;
  l.module = LoadLibraryA("ACCESSDESK.DLL");
  if (!l.module) {
    std::fprintf(stderr, "LastError(LoadLibrary)=%d\n", int(GetLastError()));
    return false;
  }
  l.request = reinterpret_cast<RequestUrlProc>(GetProcAddress(l.module, "RequestURL"));
  if (auto accept = reinterpret_cast<SetCookieAcceptProc>(GetProcAddress(l.module, "SetCookieAccept"))) accept(0);
  // The program opens no window: the access manager must not ask anything.
  if (auto silent = reinterpret_cast<SetSilentModeProc>(GetProcAddress(l.module, "SetSilentMode"))) silent(TRUE);
  l.cancel = reinterpret_cast<CancelLoadingProc>(GetProcAddress(l.module, "CancelLoading"));
  l.waitCleanup = reinterpret_cast<WaitCleanupAccessProc>(GetProcAddress(l.module, "WaitCleanupAccess"));
  return l.request != nullptr;
}

double Seconds() { return double(GetTickCount64()) / 1000.0; }

}  // namespace

void FetchUrl(CEngineSet& set, CDataBuffer& buffer, const std::string& url) {
  if (set.noNetwork) return;
  // Only http: addresses: the definitions come from outside, and a file: or ftp: address in
  // them must not read the user's files or reach other servers.
  if (!IsHttp(url)) return;
  Library& l = Access();
  RequestUrlProc request;
  CancelLoadingProc cancel;
  {
    std::lock_guard<std::mutex> g(l.lock);
    if (!Load(l)) {
      if (l.module && !l.request) return;
      l.module = nullptr;
      return;
    }
    request = l.request;
    cancel = l.cancel;
  }
  auto* p = new Pending;
  p->event.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!p->event) {
    delete p;
    return;
  }
  {
    std::lock_guard<std::mutex> g(g_openLock);
    g_open.insert(p);
  }
  ResetEvent(p->event.get());
  AccessObject* access =
      request(url.c_str(), kRequestFlags, nullptr, 0, nullptr, 0, &OnAccessNotify, reinterpret_cast<LPARAM>(p), 0);
  if (!access) {
    // No loader runs, so no end report will come.
    std::lock_guard<std::mutex> g(p->lock);
    if (!p->ended) {
      p->ended = true;
      p->holders--;
    }
  } else if (WaitForSingleObject(p->event.get(), kFetchWaitMs) != WAIT_OBJECT_0 && cancel) {
    cancel(access);
    WaitForSingleObject(p->event.get(), kCancelWaitMs);
  }
  std::string bytes;
  {
    std::lock_guard<std::mutex> g(p->lock);
    p->abandoned = true;
    bytes.swap(p->bytes);
  }
  buffer.Append(bytes);
  p->Release();
}

void ReleaseAccessManager() {
  Library& l = Access();
  std::lock_guard<std::mutex> g(l.lock);
  if (!l.module || l.released) return;
  if (l.waitCleanup) l.waitCleanup();
  // The unloading ends what is still running without a report and closes the stores.
  FreeLibrary(l.module);
  l.module = nullptr;
  l.request = nullptr;
  l.cancel = nullptr;
  l.waitCleanup = nullptr;
  l.released = true;
  std::set<Pending*> left;
  {
    std::lock_guard<std::mutex> o(g_openLock);
    left.swap(g_open);
  }
  for (Pending* p : left) delete p;
}

void RunEngine(CEngine& e) {
  CEngineSet& set = *e.owner;
  const double t0 = Seconds();
  BuildQueryUrl(e, set.encodedKeyword.value_or(""), set.op, set.resultCount);
  FetchUrl(set, e.page, e.queryUrl.value_or(""));
  const double t1 = Seconds();
  AnalyzePage(e, set.resultCount);
  const double t2 = Seconds();
  FetchBanner(e);
  e.report.AppendFormat("TIME=%f\n", t2 - t0);
  e.report.AppendFormat("TIME(HTTP)=%f\n", t1 - t0);
  e.report.AppendFormat("TIME(ANALYZE)=%f\n", t2 - t1);
}

namespace {

struct Slots {
  HANDLE slot = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // set whenever an engine thread ends
  std::atomic<int> running{0};
};
Slots& TheSlots() {
  static Slots s;
  return s;
}

struct ThreadStart {
  CEngine* engine;
};

DWORD WINAPI EngineThread(LPVOID parameter) {
  CEngine* e = static_cast<ThreadStart*>(parameter)->engine;
  delete static_cast<ThreadStart*>(parameter);
  {
    std::lock_guard<std::mutex> hold(e->running);
    try {
      RunEngine(*e);
    } catch (const Error&) {
      // ends this engine's run only
    }
  }
  Slots& s = TheSlots();
  e->finished = 1;
  --s.running;
  SetEvent(s.slot);
  CEngineSet& set = *e->owner;
  bool all = true;
  for (const auto& other : set.engines)
    if (!other->finished) all = false;
  if (all && set.completion) SetEvent(set.completion.get());
  return 0;
}

std::vector<pel::win32::UniqueHandle>& EngineThreads() {
  static std::vector<pel::win32::UniqueHandle> threads;
  return threads;
}

}  // namespace

void RunEngineSet(CEngineSet& set) {
  const double start = Seconds();
  const DWORD wait = set.waitMinutes > 0 ? DWORD(set.waitMinutes) * 60000u : 0;
  if (set.threadCount > 0) ResetEvent(set.completion.get());
  Slots& s = TheSlots();
  // Engines that do not run are finished before any thread can look.
  for (const auto& e : set.engines)
    if (!e->enabled) e->finished = 1;
  bool anyThread = false;
  for (const auto& e : set.engines) {
    if (!e->enabled) continue;
    if (set.threadCount <= 0) {
      try {
        RunEngine(*e);
      } catch (const Error&) {
      }
      e->finished = 1;
      continue;
    }
    while (s.running >= set.threadCount) {
      ResetEvent(s.slot);
      if (s.running < set.threadCount) break;
      // At least a moment a round, so that a wait of 0 minutes does not spin.
      WaitForSingleObject(s.slot, std::max<DWORD>(wait, 100));
    }
    ++s.running;
    anyThread = true;
    pel::win32::UniqueHandle t(CreateThread(nullptr, 0, &EngineThread, new ThreadStart{e.get()}, 0, nullptr));
    if (!t) {
      --s.running;
      e->finished = 1;
      continue;
    }
    EngineThreads().push_back(std::move(t));
  }
  if (set.threadCount > 0) {
    bool all = true;
    for (const auto& e : set.engines)
      if (!e->finished) all = false;
    if (anyThread && !all && WaitForSingleObject(set.completion.get(), wait) != WAIT_OBJECT_0) {
      set.timedOut = true;
      set.report.Append("STATUS=TIMEOUT\n");
    }
  }
  set.report.AppendFormat("TIME=%f\n", Seconds() - start);
}

// Engine threads still running hold their engines: they end within their fetch limits, and the
// engines are freed only after them.
void JoinEngineThreads() {
  for (const pel::win32::UniqueHandle& t : EngineThreads()) WaitForSingleObject(t.get(), INFINITE);
  EngineThreads().clear();
}

std::string InfoseekBase(const CEngine& e) {
  pel::win32::UniqueKey key;
  // Without the setting: the folder of the service's query page.
  std::string base = e.action.value_or("");
  size_t slash = base.rfind('/');
  if (slash != std::string::npos && slash > base.find("//") + 1) base.erase(slash + 1);
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pellucrane\\Metaseek", 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    char buf[1024] = {};
    DWORD size = sizeof(buf) - 1, type = 0;
    if (RegQueryValueExA(key.get(), "InfoseekBase", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && buf[0])
      base = buf;
  }
  return base;
}

}  // namespace metaseek
