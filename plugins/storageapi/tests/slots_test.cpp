// The method order of the provider interfaces: each slot, called through the raw table the
// way another library's compiler would, reaches the method of that position.
#include <gtest/gtest.h>

#include "storageapi/storage.h"

namespace {

int g_called = -1;

// Every method records its slot number.
struct Recorder final : IStorageUrlAccess, IStorageNode, IStorageOptions {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return Hit(0); }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(Hit(1)); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(Hit(2)); }
  HRESULT STDMETHODCALLTYPE Open(LPCOLESTR) override { return Hit(3); }
  HRESULT STDMETHODCALLTYPE NextChild(IStorageSystem**) override { return Hit(4); }
  HRESULT STDMETHODCALLTYPE ResetChildren() override { return Hit(5); }
  HRESULT STDMETHODCALLTYPE GetName(LPOLESTR*) override { return Hit(6); }
  HRESULT STDMETHODCALLTYPE GetUrlParts(LPOLESTR*, LPOLESTR*, LPOLESTR*) override { return Hit(7); }
  HRESULT STDMETHODCALLTYPE GetLastWriteTime(FILETIME*) override { return Hit(8); }
  HRESULT STDMETHODCALLTYPE GetSize(DWORD*, DWORD*) override { return Hit(9); }
  HRESULT STDMETHODCALLTYPE GetChildCount(LONG*) override { return Hit(10); }
  HRESULT STDMETHODCALLTYPE NextProperty(FULLPROPSPEC*, DWORD*) override { return Hit(11); }
  HRESULT STDMETHODCALLTYPE ResetProperties() override { return Hit(12); }
  HRESULT STDMETHODCALLTYPE GetFilter(IFilter**) override { return Hit(13); }
  HRESULT STDMETHODCALLTYPE SetOptions(LPCOLESTR, LPCOLESTR, ULONG, const BYTE*) override { return Hit(14); }
  HRESULT STDMETHODCALLTYPE CheckAccess(LONG*, LONG*) override { return Hit(15); }
  HRESULT STDMETHODCALLTYPE Execute(LPCOLESTR) override { return Hit(16); }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return Hit(17); }
  HRESULT STDMETHODCALLTYPE Reserved18() override { return Hit(18); }
  HRESULT STDMETHODCALLTYPE Reserved19() override { return Hit(19); }
  HRESULT STDMETHODCALLTYPE SetReferenceTime(FILETIME*) override { return Hit(20); }
  HRESULT STDMETHODCALLTYPE NextNode(IStorageSystem**, LONG, LONG) override { return Hit(21); }
  HRESULT STDMETHODCALLTYPE BrowseSource(HWND, void*, IStorageSystem**, void*, LONG) override { return Hit(103); }
  HRESULT STDMETHODCALLTYPE EditOptions(HWND, IStorageSystem*, LPOLESTR*, LPOLESTR*, LONG*, LPOLESTR*,
                                        LONG) override {
    return Hit(104);
  }
  HRESULT STDMETHODCALLTYPE ConvertPath(void*, LPCOLESTR, LPOLESTR*) override { return Hit(106); }
  HRESULT STDMETHODCALLTYPE NodeReserved7() override { return Hit(107); }
  HRESULT STDMETHODCALLTYPE NodeReserved8() override { return Hit(108); }
  HRESULT STDMETHODCALLTYPE NodeReserved9() override { return Hit(109); }
  HRESULT STDMETHODCALLTYPE GetOptions(LPOLESTR*, LPOLESTR*, LONG*, LPOLESTR*) override { return Hit(203); }
  HRESULT STDMETHODCALLTYPE SetListing(LONG) override { return Hit(204); }

  static HRESULT Hit(int slot) {
    g_called = slot;
    return S_OK;
  }
};

// Calls slot `n` of an interface pointer with no arguments beyond `this` (the recorder ignores
// them; every argument the real methods take is passed in registers).
void CallSlot(void* itf, int n) {
  using Fn = HRESULT (*)(void*, void*, void*, void*, void*, void*);
  void** table = *static_cast<void***>(itf);
  reinterpret_cast<Fn>(table[n])(itf, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(StorageInterfaces, SlotsKeepTheirPositions) {
  Recorder r;
  for (int n = 0; n <= 21; ++n) {
    CallSlot(static_cast<IStorageUrlAccess*>(&r), n);
    EXPECT_EQ(g_called, n) << "IStorageUrlAccess slot " << n;
  }
  for (int n = 3; n <= 9; ++n) {
    CallSlot(static_cast<IStorageNode*>(&r), n);
    EXPECT_EQ(g_called, n == 5 ? 14 : 100 + n) << "IStorageNode slot " << n;  // 5 is SetOptions
  }
  for (int n = 3; n <= 4; ++n) {
    CallSlot(static_cast<IStorageOptions*>(&r), n);
    EXPECT_EQ(g_called, 200 + n) << "IStorageOptions slot " << n;
  }
}

}  // namespace
