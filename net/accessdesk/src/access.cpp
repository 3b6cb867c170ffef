// Access requests: the three request lists, joining of equal GETs, the limit of simultaneous
// accesses, cancellation and the end of an access. Handles are looked up among the live
// accesses, never probed.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "win32/file.h"
#include "winsock/winsock.h"

namespace {

// A request that waits for a free slot or for an equal request to finish.
struct CAccRequest {
  CAccessObject* object = new CAccessObject;
  CAccString url;
  DWORD flags = 0;
  std::string body;
  std::vector<std::string> pairs;
  AccessNotifyProc proc = nullptr;
  LPARAM user1 = 0, user2 = 0;
  ~CAccRequest() { delete object; }
  std::vector<const char*> PairPointers() const {
    std::vector<const char*> out;
    for (const std::string& p : pairs) out.push_back(p.c_str());
    return out;
  }
  BOOL Start() {
    auto p = PairPointers();
    return StartAccess(object, url, flags, body.data(), static_cast<int>(body.size()), p.data(),
                       static_cast<int>(pairs.size() / 2), proc, user1, user2);
  }
  // The -1 of a request that never ran.
  void ReportFailure() {
    if (!IsAccessUnloading() && proc) proc(object, nullptr, -1, user1, user2);
  }
};

struct Lists {
  std::mutex lock;
  std::condition_variable emptied;  // told whenever an access leaves the lists
  std::vector<CAccessObject*> running;
  std::deque<CAccRequest*> waiting;
  std::deque<CAccRequest*> joined;
  int limit = 5;
};

Lists& L() {
  static Lists* lists = accessdesk::detail::KeptUntilUnload(new Lists);  // loader threads may still end while the process exits
  return *lists;
}

std::atomic<bool> g_cancelAll{false};
std::atomic<bool> g_unloading{false};

CAccRequest* MakeRequest(const char* url, DWORD flags, const char* body, int bodyLength, const char** pairs,
                         int pairCount, AccessNotifyProc proc, LPARAM user1, LPARAM user2) {
  auto* r = new CAccRequest;
  r->url = url;
  if (flags & ACC_START_SUSPENDED) {
    r->object->suspendCount = 1;
    flags = (flags & ~ACC_START_SUSPENDED) | ACC_NO_DELAY;
  }
  r->flags = flags;
  if (body && bodyLength > 0) r->body.assign(body, static_cast<size_t>(bodyLength));
  for (int i = 0; pairs && i < pairCount * 2; ++i) r->pairs.emplace_back(pairs[i] ? pairs[i] : "");
  r->proc = proc;
  r->user1 = user1;
  r->user2 = user2;
  return r;
}

CAccessObject* Release(CAccRequest* r) {
  CAccessObject* o = r->object;
  r->object = nullptr;
  delete r;
  return o;
}

bool LiveLocked(Lists& l, CAccessObject* a) {
  if (!a) return false;
  if (std::find(l.running.begin(), l.running.end(), a) != l.running.end()) return true;
  for (const auto* list : {&l.waiting, &l.joined})
    for (CAccRequest* r : *list)
      if (r->object == a) return true;
  return false;
}

// Runs f on a live access under the list lock; nothing for a bad handle.
template <typename F>
void OnLive(CAccessObject* a, F f) {
  Lists& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  if (LiveLocked(l, a)) f(a);
}

bool Equal(const char* a, const char* b) { return a && b && *a && !std::strcmp(a, b); }

// Starts waiting requests until one runs (the caller holds no lock).
void StartWaiting() {
  Lists& l = L();
  for (;;) {
    CAccRequest* r = nullptr;
    {
      std::lock_guard<std::mutex> hold(l.lock);
      if (l.waiting.empty() || static_cast<int>(l.running.size()) >= l.limit) return;
      r = l.waiting.front();
      l.waiting.pop_front();
      if (!r->object) {
        delete r;
        continue;
      }
      l.running.push_back(r->object);
    }
    if (r->Start()) {
      Release(r);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(l.lock);
      l.running.erase(std::remove(l.running.begin(), l.running.end(), r->object), l.running.end());
    }
    r->ReportFailure();
    delete r;
    l.emptied.notify_all();
  }
}


}  // namespace

BOOL IsAccessUnloading() { return g_unloading.load(); }

CAccessObject* RequestURL(const char* url, DWORD flags, const char* body, int bodyLength, const char** headerPairs,
                          int pairCount, AccessNotifyProc proc, LPARAM user1, LPARAM user2) {
  if (g_cancelAll.load() || !url || !*url || !proc) return nullptr;
  CAccString normal;
  if (!GetCorrectURL(url, normal) || normal.IsEmpty()) return nullptr;
  if (bodyLength < 0 || !body) bodyLength = 0;
  if (pairCount < 0 || !headerPairs) pairCount = 0;
  const bool joinable = !(flags & ACC_POST) && bodyLength == 0 && pairCount <= 1;
  Lists& l = L();
  CAccessObject* object = nullptr;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    if (joinable) {
      bool match = std::any_of(l.running.begin(), l.running.end(), [&](CAccessObject* a) { return Equal(a->url, normal); }) ||
                   std::any_of(l.waiting.begin(), l.waiting.end(), [&](CAccRequest* r) { return Equal(r->url, normal); });
      if (match) {
        CAccRequest* r = MakeRequest(normal, flags & ~ACC_RELOAD, nullptr, 0, nullptr, 0, proc, user1, user2);
        l.joined.push_back(r);
        return r->object;
      }
    }
    if (static_cast<int>(l.running.size()) >= l.limit && !(flags & ACC_NO_QUEUE)) {
      CAccRequest* r = MakeRequest(normal, flags, body, bodyLength, headerPairs, pairCount, proc, user1, user2);
      r->url = normal;
      l.waiting.push_back(r);
      return r->object;
    }
    object = new CAccessObject;
    if (flags & ACC_START_SUSPENDED) {
      object->suspendCount = 1;
      flags = (flags & ~ACC_START_SUSPENDED) | ACC_NO_DELAY;
    }
    l.running.push_back(object);
  }
  if (StartAccess(object, normal, flags, body, bodyLength, headerPairs, pairCount, proc, user1, user2)) return object;
  for (;;) {
    CAccRequest* r = nullptr;
    {
      std::lock_guard<std::mutex> hold(l.lock);
      if (l.waiting.empty()) {
        l.running.erase(std::remove(l.running.begin(), l.running.end(), object), l.running.end());
        break;
      }
      r = l.waiting.front();
      l.waiting.pop_front();
    }
    // The taken object gets the slot before it starts, so its loader finds itself listed.
    {
      std::lock_guard<std::mutex> hold(l.lock);
      std::replace(l.running.begin(), l.running.end(), object, r->object);
    }
    if (r->Start()) {
      Release(r);
      object = nullptr;
      break;
    }
    {
      std::lock_guard<std::mutex> hold(l.lock);
      std::replace(l.running.begin(), l.running.end(), r->object, object);
    }
    r->ReportFailure();
    delete r;
  }
  delete object;
  l.emptied.notify_all();
  return nullptr;
}

void CleanupAccess(CAccessObject* a) {
  {
    // A restart put a new loader on the object: whichever loader ends last cleans it up.
    std::lock_guard<std::mutex> hold(a->thread->lock);
    if (a->thread->loaders > 0 && --a->thread->loaders > 0) return;
  }
  a->Clear(0x1000);
  ReleaseAccessResources(a);
  const CAccString url(a->url ? a->url : "");
  Lists& l = L();
  AccessLife* life = a->thread;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    l.running.erase(std::remove(l.running.begin(), l.running.end(), a), l.running.end());
  }
  EndLife(life, a);  // the object is gone from here on
  l.emptied.notify_all();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    std::deque<CAccRequest*> moved, rest;
    for (CAccRequest* r : l.joined) (Equal(r->url, url) ? moved : rest).push_back(r);
    l.joined.swap(rest);
    l.waiting.insert(l.waiting.begin(), moved.begin(), moved.end());
    if (!l.joined.empty() && l.running.empty() && l.waiting.empty()) {
      l.waiting.push_back(l.joined.front());
      l.joined.pop_front();
    }
  }
  StartWaiting();
}

BOOL CancelLoading(CAccessObject* a) {
  if (!a) return FALSE;
  Lists& l = L();
  CAccRequest* found = nullptr;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    for (auto* list : {&l.joined, &l.waiting}) {
      for (auto it = list->rbegin(); it != list->rend(); ++it)
        if ((*it)->object == a) {
          found = *it;
          list->erase(std::next(it).base());
          break;
        }
      if (found) break;
    }
    if (!found) {
      if (std::find(l.running.begin(), l.running.end(), a) == l.running.end()) return FALSE;
      BeginCancelAccess(a);  // under the lock, so the object cannot end meanwhile
      return TRUE;
    }
  }
  found->ReportFailure();
  delete found;
  l.emptied.notify_all();
  return TRUE;
}

namespace {

// Takes every request not yet running off the lists (deleted, each told of its failure first
// when `report`) and starts the canceller of each running access, which stays listed until its
// loader ends.
void DropAllRequests(bool report) {
  Lists& l = L();
  std::deque<CAccRequest*> joined, waiting;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    joined.swap(l.joined);
    waiting.swap(l.waiting);
    for (CAccessObject* a : l.running) BeginCancelAccess(a);
  }
  for (auto* list : {&joined, &waiting})
    for (CAccRequest* r : *list) {
      if (report) r->ReportFailure();
      delete r;
    }
}

}  // namespace

void CancelAllLoading() {
  bool expected = false;
  if (!g_cancelAll.compare_exchange_strong(expected, true)) return;
  DropAllRequests(true);
  L().emptied.notify_all();
  g_cancelAll = false;
}

void UnloadAccesses() {
  g_unloading = true;
  g_cancelAll = true;
  DropAllRequests(false);
  g_cancelAll = false;
  WaitCleanupAccess();
  g_unloading = false;
}

int SetMaxAccess(int n) {
  if (n > 0) {
    std::lock_guard<std::mutex> hold(L().lock);
    L().limit = n;
  }
  return n;
}

int GetMaxAccess() {
  std::lock_guard<std::mutex> hold(L().lock);
  return L().limit;
}

int GetAccessCount() {
  Lists& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  return static_cast<int>(l.running.size() + l.waiting.size() + l.joined.size());
}

// Waits up to 10 s for every access to have left the lists, woken as each one leaves.
BOOL WaitCleanupAccess() {
  Lists& l = L();
  std::unique_lock<std::mutex> hold(l.lock);
  return l.emptied.wait_for(hold, std::chrono::seconds(10), [&l] {
    return l.running.empty() && l.waiting.empty() && l.joined.empty();
  }) ? TRUE : FALSE;
}

void AvailCacheFile(CAccessObject* a, BOOL on) {
  OnLive(a, [on](CAccessObject* o) { on ? o->Set(0x400) : o->Clear(0x400); });
}

void CancelCaching(CAccessObject* a, BOOL on) {
  OnLive(a, [on](CAccessObject* o) { on ? o->Set(0x800) : o->Clear(0x800); });
}

void SuspendLoading(CAccessObject* a) {
  OnLive(a, [](CAccessObject* o) { ++o->suspendCount; });
}

void ResumeLoading(CAccessObject* a, AccessNotifyProc proc, LPARAM user1, LPARAM user2) {
  OnLive(a, [&](CAccessObject* o) {
    if (proc) {
      o->proc = proc;
      o->user1 = user1;
      o->user2 = user2;
    }
    --o->suspendCount;
    WakeLoader(o);
  });
}

BOOL BackLoading(CAccessObject* a, const char* data, int count) {
  BOOL done = FALSE;
  if (!data || count <= 0) return FALSE;
  OnLive(a, [&](CAccessObject* o) {
    std::lock_guard<std::mutex> hold(PushBackLock(o));
    if (!o->pushBack) o->pushBack = new (std::nothrow) CAccHeapBuffer;
    done = o->pushBack && o->pushBack->Append(data, count);
  });
  return done;
}

CAccessObject* GetAccessObject(CAccessObject* a) { return a; }

BOOL IsAccessLive(CAccessObject* a) {
  Lists& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  return LiveLocked(l, a);
}

int GetAccessDataSize(CAccessObject* a) { return a ? static_cast<int>(a->dataSize) : 0; }
INT_PTR GetAccessLoadDate(CAccessObject* a) { return a ? a->loadDate : -1; }
INT_PTR GetAccessModifiedDate(CAccessObject* a) { return a ? a->lastModified : -1; }

int GetAccessTypeAction(CAccessObject* a, CAccString& out) {
  out.Empty();
  if (!a || accflat::IsEmpty(a->contentType)) return -1;
  if (!std::strcmp(a->contentType, "Unknown")) return 3;
  CAccString extensions, progId, application;
  DWORD action = 3;
  RegLoadTypeData(a->contentType, ACC_TYPE_ACTION | ACC_TYPE_PROGID | ACC_TYPE_APPLICATION, extensions, &action,
                  progId, application);
  if (action == 0) out = progId;
  if (action == 1) out = application;
  return static_cast<int>(action);
}

int GetAccessCacheState(CAccessObject* a) {
  if (!a || !a->Has(0x4) || a->Has(0x4000000)) return 0;
  return (a->cacheEntryFlags & 0x3) ? 2 : 1;
}

const char* GetAccessErrorText(CAccessObject* a) { return a && a->errorText ? a->errorText : ""; }
int GetAccessCacheFallback(CAccessObject* a) { return a && a->Has(0x20000) ? 1 : 0; }
int GetAccessReserved(CAccessObject*) { return 0; }

BOOL CAccHeapBuffer::Append(const char* data, int count) {
  if (count <= 0) return TRUE;
  try {
    if (start_ > 0 && start_ >= bytes_.size() - start_) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
      start_ = 0;
    }
    if (bytes_.capacity() < bytes_.size() + static_cast<size_t>(count))
      bytes_.reserve(std::max(bytes_.capacity() * 2, bytes_.size() + static_cast<size_t>(count) + 8192));
    bytes_.insert(bytes_.end(), data, data + count);
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

void CAccHeapBuffer::RemoveFront(int count) {
  if (count >= GetLength()) {
    bytes_.clear();
    start_ = 0;
    return;
  }
  if (count > 0) start_ += static_cast<size_t>(count);
}
