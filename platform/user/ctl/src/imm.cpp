// Input contexts of the fake input method.
#include "user/imm.h"

#include <map>
#include <memory>
#include <mutex>

#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/thread.h"

namespace {

struct Context {
  bool open = false;
  DWORD conversion = IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE | IME_CMODE_ROMAN;
  DWORD sentence = IME_SMODE_PHRASEPREDICT;
};

std::mutex g_lock;
std::map<uintptr_t, std::unique_ptr<Context>> g_contexts;
std::map<HWND, HIMC> g_associated;      // windows given a context (or none) of their own
std::map<DWORD, HIMC> g_threadDefault;  // each thread's default context
uintptr_t g_next = 0x5000;

HIMC NewLocked() {
  uintptr_t id = g_next += 4;
  g_contexts[id] = std::make_unique<Context>();
  return reinterpret_cast<HIMC>(id);
}

Context* FindLocked(HIMC h) {
  auto it = g_contexts.find(reinterpret_cast<uintptr_t>(h));
  return it == g_contexts.end() ? nullptr : it->second.get();
}

HIMC ContextOfLocked(HWND hwnd) {
  auto it = g_associated.find(hwnd);
  if (it != g_associated.end()) return it->second;
  DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  auto& d = g_threadDefault[thread];
  if (!d) d = NewLocked();
  return d;
}

}  // namespace

HIMC ImmCreateContext() {
  std::lock_guard<std::mutex> guard(g_lock);
  return NewLocked();
}

BOOL ImmDestroyContext(HIMC context) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_contexts.erase(reinterpret_cast<uintptr_t>(context))) return FALSE;
  for (auto it = g_associated.begin(); it != g_associated.end();)
    it = it->second == context ? g_associated.erase(it) : std::next(it);
  return TRUE;
}

HIMC ImmGetContext(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  return ContextOfLocked(hwnd);
}

BOOL ImmReleaseContext(HWND, HIMC context) {
  std::lock_guard<std::mutex> guard(g_lock);
  return FindLocked(context) != nullptr;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
  if (!IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  if (context && !FindLocked(context)) return nullptr;
  HIMC old = ContextOfLocked(hwnd);
  g_associated[hwnd] = context;
  return old;
}

BOOL ImmGetOpenStatus(HIMC context) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  return c && c->open;
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c) return FALSE;
  c->open = open != FALSE;
  return TRUE;
}

BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c) return FALSE;
  if (conversion) *conversion = c->conversion;
  if (sentence) *sentence = c->sentence;
  return TRUE;
}

BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence) {
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(context);
  if (!c) return FALSE;
  c->conversion = conversion;
  c->sentence = sentence;
  return TRUE;
}

bool pel::user::ImeActive(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  Context* c = FindLocked(ContextOfLocked(hwnd));
  return c && c->open;
}
