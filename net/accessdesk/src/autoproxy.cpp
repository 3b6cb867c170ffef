#include "autoproxy.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "internal.h"
#include "sharedtable.h"
#include "user/dialogs.h"
#include "win32/errors.h"
#include "win32/filesystem.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/library.h"
#include "win32/mapping.h"
#include "win32/owned.h"
#include "win32/stateroot.h"
#include "win32/sync.h"

namespace accessdesk::autoproxy {

namespace {

constexpr char kMapping[] = "PlMmfVidOzeAutoProxyData301";
// Fixed, so that a record republished for a longer script never outgrows another process's view.
constexpr uint32_t kRecordSize = 1u << 20;
constexpr char kFailed[] = "自動設定ファイルを読み込めませんでした。";

using InitFn = intptr_t (*)();
using EntryFn = int (*)(intptr_t, const char*);
using QueryFn = int (*)(intptr_t, const char*, const char*, char*, int);
using TermFn = void (*)(intptr_t);

struct State {
  pel::win32::UniqueHandle mutex;
  pel::win32::UniqueHandle map;
  pel::win32::UniqueView view;
  BYTE* Record() const { return static_cast<BYTE*>(view.get()); }
  uint32_t stamp = 0xFFFFFFFFu;
  std::string url;
  std::mutex bindLock, engineLock;
  int bound = 0;  // 0 not tried, 1 bound, -1 failed for good
  pel::win32::UniqueLibrary library;
  InitFn init = nullptr;
  EntryFn entry = nullptr;
  QueryFn query = nullptr;
  TermFn term = nullptr;
  intptr_t context = 0;
  std::atomic<bool> warned{false};
};
State& S() {
  static auto* s = detail::KeptUntilUnload(new State);
  return *s;
}

HANDLE Mutex() {
  static std::once_flag once;
  std::call_once(once, [] { S().mutex.reset(CreateMutexA(nullptr, FALSE, "PlMtxVidOzeAutoProxy")); });
  return S().mutex.get();
}

void Release() {
  State& s = S();
  s.view.reset();
  s.map.reset();
}

// The record's URL and script, when both end inside the record.
bool ReadRecord(const BYTE* view, uint32_t* stamp, std::string* url, std::string* script) {
  std::memcpy(stamp, view, 4);
  const char* p = reinterpret_cast<const char*>(view) + 4;
  const char* end = reinterpret_cast<const char*>(view) + kRecordSize;
  const char* z = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
  if (!z) return false;
  const char* q = z + 1;
  const char* z2 = q < end ? static_cast<const char*>(std::memchr(q, 0, static_cast<size_t>(end - q))) : nullptr;
  if (!z2) return false;
  *url = std::string(p, z);
  if (script) *script = std::string(q, z2);
  return true;
}

struct Download {
  std::atomic<int> refs{2};
  std::atomic<int> state{0};  // 0 running, 1 done, -1 failed
  std::string text;
  std::mutex lock;
  void Drop() {
    if (--refs == 0) delete this;
  }
};

BOOL CALLBACK Notify(CAccessObject* a, const char* data, int count, LPARAM user, LPARAM) {
  auto* d = reinterpret_cast<Download*>(user);
  if (a && (a->statusCode < 200 || a->statusCode > 299) && count != 0) d->state = -1;
  if (count > 0) {
    std::lock_guard<std::mutex> hold(d->lock);
    for (int i = 0; i < count; ++i) d->text += data[i] ? data[i] : ' ';
    return TRUE;
  }
  if (a && (a->statusCode < 200 || a->statusCode > 299)) count = -1;
  d->state = count == 0 && d->state != -1 ? 1 : -1;
  d->Drop();  // the end: no call follows
  return TRUE;
}

bool Fetch(const std::string& url, std::string* text) {
  auto* d = new Download;
  CAccessObject* a = RequestURL(url.c_str(), ACC_RELOAD | ACC_NO_CACHE_WRITE | ACC_NO_QUEUE, nullptr, 0, nullptr, 0,
                                &Notify, reinterpret_cast<LPARAM>(d), 0);
  if (!a) {
    d->Drop();
    d->Drop();
    return false;
  }
  bool cancelled = false;
  for (int waited = 0; d->state == 0; waited += 500) {
    if (waited > 5000 && !cancelled) {
      CancelLoading(a);
      cancelled = true;
    }
    if (waited > 15000) break;  // the request keeps its own reference to the buffer
    std::this_thread::sleep_for(std::chrono::milliseconds(waited == 0 ? 20 : 500));
  }
  bool ok = d->state == 1;
  if (ok) {
    std::lock_guard<std::mutex> hold(d->lock);
    *text = d->text;
  }
  d->Drop();
  return ok && !text->empty();
}

bool Publish(const std::string& url, const std::string& text) {
  State& s = S();
  if (url.size() + text.size() + 6 > kRecordSize) return false;
  Release();
  pel::win32::UniqueHandle map(
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kRecordSize, kMapping));
  if (!map) return false;
  pel::win32::UniqueView record(MapViewOfFile(map.get(), FILE_MAP_ALL_ACCESS, 0, 0, kRecordSize));
  if (!record) return false;
  s.map = std::move(map);
  s.view = std::move(record);
  BYTE* view = s.Record();
  uint32_t stamp = static_cast<uint32_t>(std::time(nullptr));
  if (stamp == s.stamp) ++stamp;  // a new record always has a new stamp
  std::memcpy(view, &stamp, 4);
  std::memcpy(view + 4, url.c_str(), url.size() + 1);
  std::memcpy(view + 5 + url.size(), text.c_str(), text.size() + 1);
  s.stamp = stamp;
  s.url = url;
  return true;
}

bool Bind() {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.bindLock);
  if (s.bound) return s.bound > 0;
  s.library.reset(LoadLibraryA("scriptkit.DLL"));
  HMODULE lib = s.library.get();
  if (lib) {
    s.init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(lib, "AutoProxyInit")));
    s.entry = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(lib, "AutoProxyEntry")));
    s.query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(lib, "AutoProxyQuery")));
    s.term = reinterpret_cast<TermFn>(reinterpret_cast<void*>(GetProcAddress(lib, "AutoProxyTerm")));
  }
  s.bound = lib && s.init && s.entry && s.query && s.term ? 1 : -1;
  return s.bound > 0;
}

}  // namespace

void Close() {
  State& s = S();
  {
    std::lock_guard<std::mutex> hold(s.engineLock);
    if (s.context && s.term) s.term(s.context);
    s.context = 0;
  }
  Release();
  s.mutex.reset();
  std::lock_guard<std::mutex> hold(s.bindLock);
  s.library.reset();
  s.init = nullptr;
  s.entry = nullptr;
  s.query = nullptr;
  s.term = nullptr;
  s.bound = 0;
}

std::string SavedCopyPath() {
  try {
    return pel::StatePath("accessdesk/autoprxy.cfg");
  } catch (const pel::StateRootError&) {
    return std::string();
  }
}

int LoadScript(const char* urlArg, BOOL force, BOOL savedCopy, CAccString& out) {
  out.Empty();
  State& s = S();
  shared::MutexHold hold(Mutex(), 10000);
  if (!hold.ok()) return 0;
  std::string url = urlArg ? urlArg : "";
  if (url.empty()) {
    CAccString option;
    RegLoadAutoProxyURL(option, FALSE);
    url = static_cast<const char*>(option);
  }
  if (url.empty()) return 0;
  if (!force) {
    if (!s.view) {
      pel::win32::UniqueHandle map(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kMapping));
      if (map) {
        pel::win32::UniqueView record(MapViewOfFile(map.get(), FILE_MAP_ALL_ACCESS, 0, 0, kRecordSize));
        if (!record) return 0;
        s.map = std::move(map);
        s.view = std::move(record);
      }
    }
    uint32_t stamp;
    std::string recordUrl, script;
    if (s.view && ReadRecord(s.Record(), &stamp, &recordUrl, &script) && recordUrl == url) {
      if (stamp == s.stamp && recordUrl == s.url) return 1;
      s.stamp = stamp;
      s.url = recordUrl;
      out = script.c_str();
      return 3;
    }
  }
  std::string text;
  int kind = 3;
  const std::string saved = SavedCopyPath();
  if (Fetch(url, &text)) {
    if (!saved.empty()) pel::win32::fs::WriteWholeFile(saved, text);
  } else {
    if (!savedCopy || saved.empty()) return 0;
    auto copy = pel::win32::fs::ReadWholeFile(saved, kRecordSize);
    if (!copy) return 0;
    text = *copy;
    for (char& c : text)
      if (!c) c = ' ';
    kind = 2;
  }
  if (!Publish(url, text)) return 0;
  out = text.c_str();
  return kind;
}

BOOL Query(const char* url, const char* host, BOOL warnOnce, char* answer, int size) {
  int kind = EntryAutoProxy(nullptr, FALSE, TRUE);
  State& s = S();
  if ((kind == 0 || kind == 2) && !IsSilentMode() && !(warnOnce && s.warned)) {
    std::string text = kFailed;
    if (kind == 2) text += "代わりに前回の設定を使用します。";
    s.warned = true;
    AccsMessageBoxEx(text.c_str(), MB_OK, 0, nullptr);
  }
  if (kind == 0 || s.bound <= 0) return FALSE;
  std::lock_guard<std::mutex> hold(s.engineLock);
  if (!s.context) return FALSE;
  return s.query(s.context, url, host, answer, size) != 0;
}

}  // namespace accessdesk::autoproxy

int EntryAutoProxy(const char* url, BOOL force, BOOL savedCopy) {
  using namespace accessdesk::autoproxy;
  CAccString script;
  int kind = LoadScript(url, force, savedCopy, script);
  if (kind == 0 || kind == 1) return kind;
  if (!Bind()) return 0;
  State& s = S();
  std::lock_guard<std::mutex> hold(s.engineLock);
  if (s.context) s.term(s.context);
  s.context = s.init();
  if (!s.context || !s.entry(s.context, script)) return 0;
  return kind == 2 ? 2 : 1;
}
