// The news rendering library, bound by name the first time a news part is needed.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

struct Binding {
  std::atomic<int> state{0};  // 0 not loaded, 1 bound, -1 failed for good
  pel::win32::UniqueLibrary module;
  NewsRenderFunctions f{};
  std::mutex lock;
};

Binding& B() {
  static Binding* b = accessdesk::detail::KeptUntilUnload(new Binding);
  return *b;
}

using pel::win32::GetProc;

void UnloadLocked(Binding& b) {
  b.module.reset();
  b.f = NewsRenderFunctions{};
  b.state = 0;
}

// NWROpen answers 0 or -1 for no handle.
bool IsHandle(int h) { return h != 0 && h != -1; }

}  // namespace

BOOL LoadNewsRender() {
  Binding& b = B();
  int s = b.state;
  if (s == -1) return FALSE;
  if (s == 1) return TRUE;
  std::lock_guard<std::mutex> hold(b.lock);
  if (b.state == -1) return FALSE;
  if (b.state == 0) {
    b.module.reset(LoadLibraryA("NEWSRENDER.DLL"));
    HMODULE m = b.module.get();
    if (!m) {
      b.state = -1;
      return FALSE;
    }
    NewsRenderFunctions& f = b.f;
    if (!(GetProc(m, "NWROpen", &f.open) && GetProc(m, "NWRClose", &f.close) &&
          GetProc(m, "NWRSetHeader", &f.setHeader) && GetProc(m, "NWRSetData", &f.setData) &&
          GetProc(m, "NWRGetFileName", &f.getFileName) &&
          GetProc(m, "NWRGetOriginalFileName", &f.getOriginalFileName) &&
          GetProc(m, "NWRConvKanjiCodeFromBuff", &f.convKanjiCodeFromBuff))) {
      UnloadLocked(b);
      b.state = -1;
      return FALSE;
    }
    b.state = 1;
  }
  return TRUE;
}

void UnloadNewsRender() {
  Binding& b = B();
  std::lock_guard<std::mutex> hold(b.lock);
  UnloadLocked(b);
}

const NewsRenderFunctions* NewsRender() { return LoadNewsRender() ? &B().f : nullptr; }

BOOL NwrGetOriginalFileName(const char* url, CAccString& out) {
  out.Empty();
  if (!url || !accessdesk::detail::StartsNoCase(url, "news:")) return FALSE;
  std::string copy(url), part;
  bool hasPart = false;
  std::string lower;
  for (char c : copy) lower += accessdesk::detail::LowerAscii(c);
  size_t p = lower.find("?part=");
  if (p != std::string::npos) {
    part = copy.substr(p + 6);
    copy.erase(p);
    hasPart = true;
  }
  const NewsRenderFunctions* f = NewsRender();
  if (!f) return FALSE;
  int h = f->open(copy.c_str());
  if (!IsHandle(h)) return FALSE;
  char name[260] = {};
  BOOL ok = f->getOriginalFileName(h, hasPart ? part.c_str() : nullptr, name, sizeof name) != 0;
  if (ok) out = name;
  f->close(h);
  return ok;
}

int NwrConvKanjiCodeFromBuff(const unsigned char* source, int sourceLength, char* dest, int destSize, int* length) {
  if (length) *length = 0;
  const NewsRenderFunctions* f = NewsRender();
  if (!f) return 0;
  return f->convKanjiCodeFromBuff(source, sourceLength, dest, destSize, length);
}
