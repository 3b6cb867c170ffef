// PLFileFilter ("PL.FileFilter.1"): the late-bound face of the filter search for the search
// server. Members are reached through IDispatch by the DISPIDs of its type library; the access
// questions go to the outside access monitor dbwatch, loaded by name for each question.
#include <cstring>
#include <new>

#include "com/owned.h"
#include "com/multi.h"
#include "com/typelib.h"
#include "filefilter.h"
#include "filterdesk/filterdesk.h"
#include "module.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

extern "C" HRESULT LoadIFilter(LPCOLESTR path, IUnknown* outer, IFilter** filter);
extern "C" HRESULT GetSizeOfSourceFile(LPCOLESTR folder, LONG* high, LONG* low);

namespace filterdesk {
namespace {

constexpr HRESULT kNoFile = HRESULT(0x800A0035L);
constexpr HRESULT kCodeEight = 8;  // the object's own code for an allocation or out-argument failure
constexpr DWORD kRefusedNetPath = 53;  // ERROR_BAD_NETPATH: the layer reaches no share

// dbwatch, the outside access monitor.
struct StorageSystemDef;
typedef int (*LoadSystemsProc)(StorageSystemDef** table, int reserved);
typedef int (*FreeSystemsProc)(StorageSystemDef* table);
typedef int (*CheckProc)(int* verdict, const char16_t* file, const char16_t* user, const char16_t* password, void*,
                         int);
typedef int (*ExecuteProc)(StorageSystemDef* table, const char* file, int* out, const char16_t* operation);

std::string MonitorName() {
  UniqueKey h;
  std::string name = "dbwatch.dll";
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOptionKey, 0, KEY_READ, h.put()) == ERROR_SUCCESS) {
    char value[MAX_PATH];
    DWORD size = sizeof value - 1, type = 0;
    if (RegQueryValueExA(h.get(), "AccessMonitor", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      value[size] = 0;
      name = value;
    }
  }
  return name;
}

std::string Ansi(std::u16string_view w) { return pel::cp932::FromUtf16(w).value_or(std::string()); }

std::u16string_view BstrText(BSTR b) {
  return b ? std::u16string_view(reinterpret_cast<const char16_t*>(b), SysStringLen(b)) : std::u16string_view();
}

// "file:///" stripped and "/" turned into "\" (double-byte characters kept whole).
std::string SystemPath(const std::string& name, bool stripUrl) {
  std::string path = name;
  if (stripUrl && path.size() >= 8 && pel::cp932::LowerAscii(path.substr(0, 8)) == "file:///") path.erase(0, 8);
  for (size_t i = 0; i < path.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(path[i]))) {
      ++i;
      continue;
    }
    if (path[i] == '/') path[i] = '\\';
  }
  return path;
}

// The file a name means: "file:///" stripped; a drive path or a share in the system's form
// ("\\"), a Linux path ("file:////tmp/x" or "file:///tmp/x") with "/" as the layer takes it.
std::string LocalPath(const std::string& name) {
  std::string p = SystemPath(name, true);
  bool drive = p.size() >= 2 && p[1] == ':';
  bool share = p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
  if (drive || share) return p;
  for (size_t i = 0; i < p.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(p[i]))) {
      ++i;
      continue;
    }
    if (p[i] == '\\') p[i] = '/';
  }
  if (p.empty() || p[0] != '/') p.insert(p.begin(), '/');
  return p;
}

// The share root of a name: \\server\share, or nothing for a local name.
std::optional<std::string> ShareRootOf(const std::string& name) {
  std::string rest = name;
  if (rest.size() >= 8 && pel::cp932::LowerAscii(rest.substr(0, 8)) == "file:///") rest.erase(0, 8);
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) return std::nullopt;
  std::string root;
  int separators = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < rest.size()) {
      root += c;
      root += rest[++i];
      continue;
    }
    if (c == '/' || c == '\\') {
      if (++separators == 4) break;
      c = '\\';
    }
    root += c;
  }
  // A Linux path such as /tmp/x is no share: a share root begins with two separators.
  if (root.size() < 3 || root[1] != '\\') return std::nullopt;
  return root;
}

// The layer has no network file system: a share cannot be connected.
DWORD ConnectRoot(const std::string&, const char*, const char*) { return kRefusedNetPath; }

long MapLastError(HRESULT hr) {
  switch (hr) {
    case S_OK:
      return 0;
    case E_ACCESSDENIED:
      return 2;
    case E_NOINTERFACE:
      return 3;
    case E_OUTOFMEMORY:
      return 4;
    case FILTERDESK_E_NO_TEXT:
      return 5;
    default:
      return 1;
  }
}

// The i-th positional argument (0 = first).
VARIANT* Arg(DISPPARAMS* p, UINT i) { return i < p->cArgs ? &p->rgvarg[p->cArgs - 1 - i] : nullptr; }

HRESULT TextArg(DISPPARAMS* p, UINT i, std::u16string* out, UINT* argErr) {
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = DispGetParam(p, i, VT_BSTR, &v, argErr);
  if (FAILED(hr)) return hr;
  *out = std::u16string(BstrText(v.bstrVal));
  VariantClear(&v);
  return S_OK;
}

void SetBool(VARIANT* r, bool v) {
  if (!r) return;
  VariantInit(r);
  r->vt = VT_BOOL;
  r->boolVal = v ? 1 : 0;
}

std::u16string AttributeText(const FULLPROPSPEC& a) {
  OLECHAR guid[40] = {};
  StringFromGUID2(a.guidPropSet, guid, 40);
  std::u16string text(reinterpret_cast<const char16_t*>(guid));
  std::string id = std::to_string(a.psProperty.propid);
  return text + u"\\" + std::u16string(id.begin(), id.end());
}

class PLFileFilter final : public pel::com::MultiInterface<PLFileFilter, pel::com::Serves<IDispatch, IID_IDispatch>> {
 public:
  PLFileFilter() : MultiInterface(Module()) {}
  ~PLFileFilter() {
    if (filter_) filter_->Release();
    if (connected_) CancelShare();
    if (typeInfo_) typeInfo_->Release();
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return E_INVALIDARG;
    HRESULT hr = LoadInfo(lcid);
    if (FAILED(hr)) return hr;
    typeInfo_->AddRef();
    *info = typeInfo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    HRESULT hr = LoadInfo(lcid);
    if (FAILED(hr)) return hr;
    return DispGetIDsOfNames(typeInfo_, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argErr) override;

 private:
  HRESULT LoadInfo(LCID lcid) {
    if (typeInfo_) return S_OK;
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_FileFilter, 1, 0, LCID(lcid & 0x3FF), &lib);
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(DIID_DPLFileFilter, &typeInfo_);
    lib->Release();
    return hr;
  }
  void CancelShare() {
    // Nothing was connected through the layer, which reaches no share.
    connected_ = false;
  }
  HRESULT Open(DISPPARAMS* p, VARIANT* result, UINT* argErr);
  HRESULT Init(DISPPARAMS* p, VARIANT* result, UINT* argErr);
  HRESULT GetChunk(DISPPARAMS* p, VARIANT* result);
  HRESULT CheckAccess(DISPPARAMS* p, VARIANT* result, UINT* argErr);
  HRESULT Execute(DISPPARAMS* p, VARIANT* result, UINT* argErr);
  HRESULT SourceSize(DISPPARAMS* p, VARIANT* result, UINT* argErr);

  IFilter* filter_ = nullptr;
  std::u16string fileName_;
  bool held_ = false;
  bool textPending_ = false;
  FULLPROPSPEC attribute_{};
  bool connected_ = false;
  HRESULT lastError_ = S_OK;
  ITypeInfo* typeInfo_ = nullptr;
};

HRESULT PLFileFilter::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO*, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  bool method = id >= 16 && id <= 22;
  if (!(flags & DISPATCH_PROPERTYGET) && !((flags & DISPATCH_METHOD) && method)) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{};
  DISPPARAMS* p = params ? params : &none;
  auto count = [&](UINT n) { return p->cArgs == n; };
  HRESULT hr = S_OK;
  switch (id) {
    case 0:
      if (!count(0)) return DISP_E_BADPARAMCOUNT;
      if (result) {
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(fileName_.data()), UINT(fileName_.size()));
        if (!result->bstrVal) {
          result->vt = VT_EMPTY;
          return kCodeEight;
        }
      }
      return S_OK;
    case 1: {
      if (!count(0)) return DISP_E_BADPARAMCOUNT;
      long mapped = MapLastError(lastError_);
      if (result) VariantInit(result);
      if (mapped == 0) return kCodeEight;
      if (result) {
        result->vt = VT_I4;
        result->lVal = mapped;
      }
      return S_OK;
    }
    case 16:
      if (!count(3)) return DISP_E_BADPARAMCOUNT;
      hr = Open(p, result, argErr);
      break;
    case 17:
      if (!count(0)) return DISP_E_BADPARAMCOUNT;
      if (filter_) filter_->Release();
      filter_ = nullptr;
      if (connected_ && held_) CancelShare();
      hr = S_OK;
      break;
    case 18:
      if (!count(1) || !filter_) return DISP_E_BADPARAMCOUNT;
      hr = Init(p, result, argErr);
      break;
    case 19:
      if (!count(2) || !filter_) return DISP_E_BADPARAMCOUNT;
      hr = GetChunk(p, result);
      break;
    case 20:
      if (!count(4)) return DISP_E_BADPARAMCOUNT;
      hr = CheckAccess(p, result, argErr);
      break;
    case 21:
      if (!count(2)) return DISP_E_BADPARAMCOUNT;
      hr = Execute(p, result, argErr);
      break;
    case 22:
      if (!count(3)) return DISP_E_BADPARAMCOUNT;
      hr = SourceSize(p, result, argErr);
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  lastError_ = hr;
  // A member's own failure is its Boolean and its last error; argument failures reach the caller.
  if (hr == kCodeEight) return kCodeEight;
  return (uint32_t(hr) & 0xFFFF0000u) == 0x80020000u ? hr : S_OK;
}

HRESULT PLFileFilter::Open(DISPPARAMS* p, VARIANT* result, UINT* argErr) {
  std::u16string name, user, password;
  HRESULT hr = TextArg(p, 0, &name, argErr);
  if (SUCCEEDED(hr)) hr = TextArg(p, 1, &user, argErr);
  if (SUCCEEDED(hr)) hr = TextArg(p, 2, &password, argErr);
  if (FAILED(hr)) return hr;
  SetBool(result, false);
  connected_ = false;
  std::string ansi = Ansi(name);
  if (!user.empty()) {
    if (std::optional<std::string> root = ShareRootOf(ansi)) {
      ConnectRoot(*root, nullptr, nullptr);  // the first attempt's result does not count
      std::string u = Ansi(user), pw = Ansi(password);
      if (ConnectRoot(*root, pw.empty() ? nullptr : pw.c_str(), u.c_str()) != 0) return E_ACCESSDENIED;
    }
    connected_ = true;
  }
  std::string path = LocalPath(ansi);
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return kNoFile;
  UniqueHandle f(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return E_ACCESSDENIED;
  f.reset();
  if (filter_) filter_->Release();
  filter_ = nullptr;
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(path);
  if (!wide) return kNoFile;
  hr = LoadIFilter(reinterpret_cast<LPCOLESTR>(wide->c_str()), nullptr, &filter_);
  if (hr == FILTERDESK_E_TOO_LARGE || hr == FILTERDESK_E_CANNOT_LOAD) hr = E_NOINTERFACE;
  if (hr != S_OK) return hr;
  fileName_ = name;
  held_ = true;
  SetBool(result, true);
  return S_OK;
}

HRESULT PLFileFilter::Init(DISPPARAMS* p, VARIANT* result, UINT* argErr) {
  std::u16string props;
  HRESULT hr = TextArg(p, 0, &props, argErr);
  if (FAILED(hr)) return hr;
  size_t runs = 0;
  for (size_t i = 0; i < props.size();) {
    size_t e = props.find(u',', i);
    if (e == std::u16string::npos) e = props.size();
    if (e > i) ++runs;
    i = e + 1;
  }
  const pel::com::UniqueTaskMem<FULLPROPSPEC> held(
      static_cast<FULLPROPSPEC*>(CoTaskMemAlloc(std::max<size_t>(runs, 1) * sizeof(FULLPROPSPEC))));
  if (!held) return kCodeEight;
  FULLPROPSPEC* attributes = held.get();
  ULONG kept = 0;
  for (size_t i = 0; i < props.size();) {
    size_t e = props.find(u',', i);
    if (e == std::u16string::npos) e = props.size();
    std::u16string run = props.substr(i, e - i);
    i = e + 1;
    size_t slash = run.find(u'\\');
    if (slash == std::u16string::npos) continue;
    std::optional<GUID> set = pel::com::ParseGuid(Ansi(run.substr(0, slash)));
    std::string number = Ansi(run.substr(slash + 1));
    char* end = nullptr;
    long long id = number.empty() ? -1 : std::strtoll(number.c_str(), &end, 10);
    if (!set || number.empty() || *end || id < INT32_MIN || id > UINT32_MAX) continue;
    attributes[kept].guidPropSet = *set;
    attributes[kept].psProperty.ulKind = PRSPEC_PROPID;
    attributes[kept].psProperty.propid = PROPID(id);
    ++kept;
  }
  ULONG outFlags = 0;
  hr = filter_->Init(0, kept, attributes, &outFlags);
  textPending_ = false;
  if (FAILED(hr)) return hr;
  if (result) {
    VariantInit(result);
    result->vt = VT_I4;
    result->lVal = LONG(outFlags);
  }
  return S_OK;
}

HRESULT PLFileFilter::GetChunk(DISPPARAMS* p, VARIANT* result) {
  SetBool(result, false);
  VARIANT* prop = Arg(p, 0);
  VARIANT* chunk = Arg(p, 1);
  auto writeProp = [&](const std::u16string& text) -> bool {
    if (prop->vt == (VT_BYREF | VT_BSTR) && prop->pbstrVal) {
      return SysReAllocStringLen(prop->pbstrVal, reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
    }
    if (prop->vt == (VT_BYREF | VT_VARIANT) && prop->pvarVal && prop->pvarVal->vt == VT_BSTR) {
      BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
      if (!b) return false;
      SysFreeString(prop->pvarVal->bstrVal);
      prop->pvarVal->bstrVal = b;
      return true;
    }
    return false;
  };
  VARIANT* target = chunk && chunk->vt == (VT_BYREF | VT_VARIANT) ? chunk->pvarVal : nullptr;
  for (;;) {
    if (!textPending_) {
      STAT_CHUNK stat{};
      if (FAILED(filter_->GetChunk(&stat))) return S_OK;  // no more chunks: false
      if (stat.attribute.psProperty.ulKind != PRSPEC_PROPID) continue;
      attribute_ = stat.attribute;
      if (stat.flags & CHUNK_VALUE) {
        pel::com::UniqueTaskMem<PROPVARIANT> held;
        if (FAILED(filter_->GetValue(held.put())) || !held) continue;
        PROPVARIANT* value = held.get();
        if (!target || !writeProp(AttributeText(attribute_))) {
          PropVariantClear(value);
          return kCodeEight;
        }
        VariantClear(target);
        target->vt = value->vt;
        if (value->vt == VT_I4) target->lVal = value->lVal;
        if (value->vt == VT_DATE) target->date = value->date;
        PropVariantClear(value);
        return S_OK;  // result false although the value was written
      }
      textPending_ = true;
    }
    const pel::com::UniqueTaskMem<WCHAR> held(static_cast<WCHAR*>(CoTaskMemAlloc(0x20000)));
    if (!held) return kCodeEight;
    WCHAR* buffer = held.get();
    ULONG n = 65535;
    SCODE t = filter_->GetText(&n, buffer);
    if ((t != S_OK && t != FILTER_S_LAST_TEXT) || n == 0) {
      textPending_ = false;
      continue;
    }
    std::u16string text;
    text.reserve(n);
    for (ULONG i = 0; i < n; ++i)
      if (buffer[i] != 0) text += char16_t(buffer[i]);
    if (!target || !writeProp(AttributeText(attribute_))) return kCodeEight;
    VariantClear(target);
    target->vt = VT_BSTR;
    target->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
    if (!target->bstrVal) {
      target->vt = VT_EMPTY;
      return kCodeEight;
    }
    SetBool(result, true);
    return S_OK;
  }
}

HRESULT PLFileFilter::CheckAccess(DISPPARAMS* p, VARIANT* result, UINT* argErr) {
  std::u16string file, user, password, access;
  HRESULT hr = TextArg(p, 0, &file, argErr);
  if (SUCCEEDED(hr)) hr = TextArg(p, 1, &user, argErr);
  if (SUCCEEDED(hr)) hr = TextArg(p, 2, &password, argErr);
  if (SUCCEEDED(hr)) hr = TextArg(p, 3, &access, argErr);
  if (FAILED(hr)) return hr;
  SetBool(result, false);
  if (access.empty() || access[0] != u'1') return S_OK;
  pel::win32::UniqueLibrary library(LoadLibraryA(MonitorName().c_str()));
  HMODULE monitor = library.get();
  if (!monitor) return S_OK;
  auto load = reinterpret_cast<LoadSystemsProc>(GetProcAddress(monitor, "loadsystems"));
  auto free = reinterpret_cast<FreeSystemsProc>(GetProcAddress(monitor, "freesystems"));
  auto check = reinterpret_cast<CheckProc>(GetProcAddress(monitor, "check"));
  StorageSystemDef* table = nullptr;
  if (load && free && check && load(&table, 0) == 0) {
    int verdict = 0;
    bool ok = check(&verdict, file.c_str(), user.c_str(), password.c_str(), nullptr, 0) == 0 && verdict != 0;
    free(table);
    SetBool(result, ok);
  }
  return S_OK;
}

HRESULT PLFileFilter::Execute(DISPPARAMS* p, VARIANT* result, UINT* argErr) {
  std::u16string file, operation;
  HRESULT hr = TextArg(p, 0, &file, argErr);
  if (SUCCEEDED(hr)) hr = TextArg(p, 1, &operation, argErr);
  if (FAILED(hr)) return hr;
  SetBool(result, false);
  // A leading "file:///" stays; every "/" after it becomes "\".
  std::string ansi = Ansi(file);
  bool url = ansi.size() >= 8 && pel::cp932::LowerAscii(ansi.substr(0, 8)) == "file:///";
  std::string name = url ? ansi.substr(0, 8) + SystemPath(ansi.substr(8), false) : SystemPath(ansi, false);
  pel::win32::UniqueLibrary library(LoadLibraryA(MonitorName().c_str()));
  HMODULE monitor = library.get();
  if (!monitor) return S_OK;
  auto load = reinterpret_cast<LoadSystemsProc>(GetProcAddress(monitor, "loadsystems"));
  auto free = reinterpret_cast<FreeSystemsProc>(GetProcAddress(monitor, "freesystems"));
  auto execute = reinterpret_cast<ExecuteProc>(GetProcAddress(monitor, "execute"));
  StorageSystemDef* table = nullptr;
  if (load && free && execute && load(&table, 0) == 0) {
    int out = 0;
    SetBool(result, execute(table, name.c_str(), &out, operation.c_str()) == 0);
    free(table);
  }
  return S_OK;
}

HRESULT PLFileFilter::SourceSize(DISPPARAMS* p, VARIANT* result, UINT* argErr) {
  std::u16string path;
  HRESULT hr = TextArg(p, 0, &path, argErr);
  if (FAILED(hr)) return hr;
  SetBool(result, false);
  LONG high = 0, low = 0;
  if (GetSizeOfSourceFile(reinterpret_cast<LPCOLESTR>(path.c_str()), &high, &low) != S_OK) return E_FAIL;
  for (auto [i, v] : {std::pair<UINT, LONG>{1, high}, {2, low}}) {
    VARIANT* a = Arg(p, i);
    if (a->vt == (VT_BYREF | VT_I4) && a->plVal) {
      *a->plVal = v;
    } else if (a->vt == (VT_BYREF | VT_VARIANT) && a->pvarVal) {
      VariantClear(a->pvarVal);
      a->pvarVal->vt = VT_I4;
      a->pvarVal->lVal = v;
    } else {
      return DISP_E_TYPEMISMATCH;
    }
  }
  SetBool(result, true);
  return S_OK;
}

}  // namespace

IUnknown* NewFileFilter() { return static_cast<IDispatch*>(new (std::nothrow) PLFileFilter); }

}  // namespace filterdesk
