// CompObj streams and persisted monikers come from other programs' storages and clipboard data:
// the readers take any bytes. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "com/dataobject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size - 1);
  if (size > 1) std::memcpy(GlobalLock(block), data + 1, size - 1), GlobalUnlock(block);
  if (data[0] & 1) {
    IStream* s = nullptr;
    CreateStreamOnHGlobal(block, TRUE, &s);
    IMoniker* m = nullptr;
    if (OleLoadFromStream(s, IID_IMoniker, reinterpret_cast<void**>(&m)) == S_OK) m->Release();
    s->Release();
    return 0;
  }
  ILockBytes* lb = nullptr;
  IStorage* stg = nullptr;
  pel::com::CreateMemoryLockBytes(nullptr, 0, &lb);
  StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg);
  lb->Release();
  IStream* w = nullptr;
  stg->CreateStream(u"\u0001CompObj", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &w);
  w->Write(GlobalLock(block), ULONG(size - 1), nullptr);
  GlobalUnlock(block);
  w->Release();
  GlobalFree(block);
  CLIPFORMAT cf = 0;
  LPOLESTR type = nullptr;
  ReadFmtUserTypeStg(stg, &cf, &type);
  CoTaskMemFree(type);
  stg->Release();
  return 0;
}
