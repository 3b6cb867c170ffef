// A text filter registered for the extension ".xyz" the way the system's filters are: the
// extension names a ProgID, its class a persistent handler, the handler the filter add-in.
// Load needs an existing file; the filter gives one text chunk.
#include <sys/stat.h>

#include <atomic>
#include <new>

#include "com/com.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace {

// {7E57F11E-0001-4000-8000-00000000A001} and friends.
constexpr CLSID kDocument = {0x7E57F11E, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xA0, 0x01}};
constexpr CLSID kHandler = {0x7E57F11E, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xA0, 0x02}};
constexpr CLSID kAddin = {0x7E57F11E, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xA0, 0x03}};
constexpr char16_t kText[] = u"text of the system filter";

pel::com::ServerModule g_module;

class AddinFilter final : public IFilter, public IPersistFile {
 public:
  AddinFilter() { g_module.AddObject(); }
  ~AddinFilter() { g_module.ReleaseObject(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IFilter)
      *ppv = static_cast<IFilter*>(this);
    else if (riid == IID_IPersistFile)
      *ppv = static_cast<IPersistFile*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    long left = --refs_;
    if (!left) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* c) override {
    *c = kAddin;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR path, DWORD) override {
    std::optional<std::string> narrow = pel::cp932::FromUtf16(path);
    struct stat st {};
    return narrow && stat(narrow->c_str(), &st) == 0 ? S_OK : STG_E_FILENOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_FAIL; }
  SCODE STDMETHODCALLTYPE Init(ULONG, ULONG, const FULLPROPSPEC*, ULONG* flags) override {
    if (flags) *flags = 0;
    chunks_ = 0;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE GetChunk(STAT_CHUNK* chunk) override {
    if (chunks_++) return FILTER_E_END_OF_CHUNKS;
    *chunk = STAT_CHUNK{};
    chunk->flags = CHUNK_TEXT;
    chunk->attribute.guidPropSet = FMTID_Storage;
    chunk->attribute.psProperty.ulKind = PRSPEC_PROPID;
    chunk->attribute.psProperty.propid = 19;
    given_ = false;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE GetText(ULONG* count, WCHAR* buffer) override {
    if (given_) return FILTER_E_NO_MORE_TEXT;
    ULONG n = 0;
    for (; n < *count && kText[n]; ++n) buffer[n] = kText[n];
    *count = n;
    given_ = true;
    return FILTER_S_LAST_TEXT;
  }
  SCODE STDMETHODCALLTYPE GetValue(PROPVARIANT**) override { return FILTER_E_NO_VALUES; }
  SCODE STDMETHODCALLTYPE BindRegion(FILTERREGION, REFIID, void**) override { return E_NOTIMPL; }

 private:
  std::atomic<long> refs_{1};
  int chunks_ = 0;
  bool given_ = false;
};

HRESULT Create(IUnknown*, REFIID riid, void** ppv) {
  auto* f = new (std::nothrow) AddinFilter;
  if (!f) return E_OUTOFMEMORY;
  HRESULT hr = f->QueryInterface(riid, ppv);
  f->Release();
  return hr;
}

const pel::com::ServerClass kClasses[] = {{kAddin, nullptr, "Test filter add-in", "Both", &Create}};

bool SetDefault(const std::string& key, const std::string& value) {
  HKEY h = nullptr;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &h) != ERROR_SUCCESS) return false;
  LONG r = RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(h);
  return r == ERROR_SUCCESS;
}

}  // namespace

extern "C" PEL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return pel::com::GetClassObject(g_module, kClasses, 1, clsid, riid, ppv);
}

extern "C" PEL_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

extern "C" PEL_EXPORT HRESULT DllRegisterServer() {
  using pel::com::GuidToString;
  HRESULT hr = pel::com::RegisterServerClasses(kClasses, 1, pel::com::ModulePath(reinterpret_cast<void*>(&Create)));
  bool ok = SUCCEEDED(hr) && SetDefault(".xyz", "Test.XyzDocument") &&
            SetDefault("Test.XyzDocument\\CLSID", GuidToString(kDocument)) &&
            SetDefault("CLSID\\" + GuidToString(kDocument) + "\\PersistentHandler", GuidToString(kHandler)) &&
            SetDefault("CLSID\\" + GuidToString(kHandler) +
                           "\\PersistentAddinsRegistered\\{89BCB740-6119-101A-BCB7-00DD010655AF}",
                       GuidToString(kAddin));
  return ok ? S_OK : SELFREG_E_CLASS;
}
