// The task allocator. Each block carries its size in a 16-byte header (alignment kept), so
// GetSize answers exactly and a block freed with the wrong allocator fails loudly.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "com/com.h"
#include "com/owned.h"

namespace {

constexpr size_t kHeader = 16;
std::atomic<size_t> g_live{0};

void* Allocate(SIZE_T cb) {
  if (cb > SIZE_MAX - kHeader) return nullptr;
  auto* p = static_cast<unsigned char*>(malloc(cb + kHeader));
  if (!p) return nullptr;
  memcpy(p, &cb, sizeof cb);
  ++g_live;
  return p + kHeader;
}

unsigned char* Block(void* pv) { return static_cast<unsigned char*>(pv) - kHeader; }

SIZE_T SizeOf(void* pv) {
  SIZE_T cb;
  memcpy(&cb, Block(pv), sizeof cb);
  return cb;
}

class TaskMalloc final : public IMalloc {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMalloc) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // process-wide, never freed
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void* STDMETHODCALLTYPE Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
  void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
  void STDMETHODCALLTYPE Free(void* pv) override { CoTaskMemFree(pv); }
  SIZE_T STDMETHODCALLTYPE GetSize(void* pv) override { return pv ? SizeOf(pv) : static_cast<SIZE_T>(-1); }
  int STDMETHODCALLTYPE DidAlloc(void* pv) override { return pv ? -1 : 0; }
  void STDMETHODCALLTYPE HeapMinimize() override {}
};

TaskMalloc g_malloc;

}  // namespace

LPVOID CoTaskMemAlloc(SIZE_T cb) { return Allocate(cb); }

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (!pv) return Allocate(cb);
  if (cb == 0) {
    CoTaskMemFree(pv);
    return nullptr;
  }
  if (cb > SIZE_MAX - kHeader) return nullptr;
  auto* p = static_cast<unsigned char*>(realloc(Block(pv), cb + kHeader));
  if (!p) return nullptr;
  memcpy(p, &cb, sizeof cb);
  return p + kHeader;
}

void CoTaskMemFree(LPVOID pv) {
  if (!pv) return;
  --g_live;
  free(Block(pv));
}

size_t pel::com::TaskMemoryCount() { return g_live; }

HRESULT CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc) {
  if (!ppMalloc) return E_INVALIDARG;
  if (dwMemContext != MEMCTX_TASK) {
    *ppMalloc = nullptr;
    return E_INVALIDARG;
  }
  *ppMalloc = &g_malloc;
  return S_OK;
}

namespace pel::com {

LPOLESTR CoTaskStrDup(const char16_t* text, size_t length) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((length + 1) * sizeof(char16_t)));
  if (!p) return nullptr;
  if (length) memcpy(p, text, length * sizeof(char16_t));
  p[length] = 0;
  return p;
}

}  // namespace pel::com
