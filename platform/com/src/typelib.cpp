// Type libraries from a module's description table, their registration and ITypeInfo.
#include "com/typelib.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "casefold.h"
#include "com/com.h"
#include "com/typelibreg.h"
#include "registry_access.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace {

using pel::com::TypeLibDescription;
using pel::com::TypeLibInterface;
using pel::com::TypeLibMember;
using pel::com::TypeLibCoclass;
using pel::com::TypeLibEnum;

constexpr char kDispatchProxy[] = "{00020420-0000-0000-C000-000000000046}";

std::string VersionKey(WORD major, WORD minor) {
  char v[16];
  std::snprintf(v, sizeof v, "%x.%x", major, minor);
  return v;
}

std::string LcidKey(LCID lcid) {
  char v[16];
  std::snprintf(v, sizeof v, "%lx", static_cast<unsigned long>(lcid));
  return v;
}

BSTR Bstr(const char16_t* s) { return s ? SysAllocString(reinterpret_cast<const OLECHAR*>(s)) : nullptr; }

class TypeLib;

class TypeInfo final : public pel::com::RefCounted<TypeInfo, ITypeInfo, IID_ITypeInfo> {
 public:
  TypeInfo(TypeLib* lib, UINT index);
  ~TypeInfo();

  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) override;
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override {
    if (comp) *comp = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) override;
  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** desc) override;
  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    if (const pel::com::TypeLibConstant* c = Constant(memid)) {
      if (maxNames > 0) names[(*count)++] = Bstr(c->name);
      return S_OK;
    }
    const TypeLibMember* m = Member(memid);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    if (maxNames > 0) names[(*count)++] = Bstr(m->name);
    for (size_t i = 0; i < m->paramCount && *count < maxNames; ++i) names[(*count)++] = Bstr(m->params[i].name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) override {
    if (!flags) return E_INVALIDARG;
    *flags = 0;
    if (!coclass_ || index >= coclass_->implTypeCount) return TYPE_E_ELEMENTNOTFOUND;
    *flags = coclass_->implTypes[index].flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(PVOID instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excepInfo, UINT* argErr) override {
    if (!instance) return E_INVALIDARG;
    if (!Member(memid)) return DISP_E_MEMBERNOTFOUND;
    return static_cast<IDispatch*>(instance)->Invoke(memid, IID_NULL, 0, flags, params, result, excepInfo, argErr);
  }
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext,
                                             BSTR* helpFile) override {
    const char16_t* n = iface_ ? iface_->name : coclass_ ? coclass_->name : enum_->name;
    const char16_t* d = iface_ ? iface_->doc : coclass_ ? coclass_->doc : nullptr;
    if (memid != MEMBERID_NIL) {
      const TypeLibMember* m = Member(memid);
      const pel::com::TypeLibConstant* c = Constant(memid);
      if (!m && !c) return TYPE_E_ELEMENTNOTFOUND;
      n = m ? m->name : c->name;
      d = nullptr;
    }
    if (name) *name = Bstr(n);
    if (doc) *doc = Bstr(d);
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, PVOID* address) override {
    if (address) *address = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, PVOID* object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR* mops) override {
    if (mops) *mops = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) override;
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override { CoTaskMemFree(attr); }
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override { CoTaskMemFree(desc); }
  void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) override {
    if (desc) VariantClear(desc->lpvarValue);
    CoTaskMemFree(desc);
  }

 private:
  const TypeLibMember* Member(MEMBERID id) const {
    for (size_t i = 0; iface_ && i < iface_->memberCount; ++i)
      if (iface_->members[i].id == id) return &iface_->members[i];
    return nullptr;
  }
  // Constants are numbered from kConstantBase in their enum's order.
  static constexpr MEMBERID kConstantBase = 0x40000000;
  const pel::com::TypeLibConstant* Constant(MEMBERID id) const {
    if (!enum_ || id < kConstantBase || size_t(id - kConstantBase) >= enum_->constantCount) return nullptr;
    return &enum_->constants[id - kConstantBase];
  }
  TypeLib* lib_;
  UINT index_;
  const TypeLibInterface* iface_ = nullptr;
  const TypeLibCoclass* coclass_ = nullptr;
  const TypeLibEnum* enum_ = nullptr;
};

class TypeLib final : public pel::com::RefCounted<TypeLib, ITypeLib, IID_ITypeLib> {
 public:
  TypeLib(HMODULE module, const TypeLibDescription* desc) : module_(module), desc_(desc) {}
  ~TypeLib() {
    if (module_) FreeLibrary(module_);
  }
  const TypeLibDescription& desc() const { return *desc_; }

  UINT STDMETHODCALLTYPE GetTypeInfoCount() override { return Count(); }
  UINT Count() const { return UINT(desc_->interfaceCount + desc_->coclassCount + desc_->enumCount); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index >= Count()) return TYPE_E_ELEMENTNOTFOUND;
    *info = new (std::nothrow) TypeInfo(this, index);
    return *info ? S_OK : E_OUTOFMEMORY;
  }
  TYPEKIND KindOf(UINT index) const {
    return index < desc_->interfaceCount                       ? TKIND_DISPATCH
           : index < desc_->interfaceCount + desc_->coclassCount ? TKIND_COCLASS
                                                                 : TKIND_ENUM;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (!kind) return E_INVALIDARG;
    if (index >= Count()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = KindOf(index);
    return S_OK;
  }
  // The type info index of a guid, or -1.
  int IndexOf(REFGUID guid) const {
    for (UINT i = 0; i < Count(); ++i)
      if (GuidAt(i) == guid) return int(i);
    return -1;
  }
  GUID GuidAt(UINT i) const {
    size_t ni = desc_->interfaceCount, nc = desc_->coclassCount;
    return i < ni ? desc_->interfaces[i].iid : i < ni + nc ? desc_->coclasses[i - ni].clsid : desc_->enums[i - ni - nc].guid;
  }
  const char16_t* NameAt(UINT i) const {
    size_t ni = desc_->interfaceCount, nc = desc_->coclassCount;
    return i < ni ? desc_->interfaces[i].name : i < ni + nc ? desc_->coclasses[i - ni].name : desc_->enums[i - ni - nc].name;
  }
  const char16_t* DocAt(UINT i) const {
    size_t ni = desc_->interfaceCount, nc = desc_->coclassCount;
    return i < ni ? desc_->interfaces[i].doc : i < ni + nc ? desc_->coclasses[i - ni].doc : nullptr;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    int i = IndexOf(guid);
    return i < 0 ? TYPE_E_ELEMENTNOTFOUND : GetTypeInfo(UINT(i), info);
  }
  HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    *attr = static_cast<TLIBATTR*>(CoTaskMemAlloc(sizeof(TLIBATTR)));
    if (!*attr) return E_OUTOFMEMORY;
    **attr = TLIBATTR{desc_->libid, desc_->lcid, SYS_WIN32, desc_->major, desc_->minor, 0};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override {
    if (comp) *comp = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext,
                                             BSTR* helpFile) override {
    if (index >= INT(Count())) return TYPE_E_ELEMENTNOTFOUND;
    const char16_t* n = index < 0 ? desc_->name : NameAt(UINT(index));
    const char16_t* d = index < 0 ? desc_->doc : DocAt(UINT(index));
    if (name) *name = Bstr(n);
    if (doc) *doc = Bstr(d);
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsName(LPOLESTR name, ULONG, BOOL* found) override {
    if (!name || !found) return E_INVALIDARG;
    *found = FALSE;
    std::u16string_view n(reinterpret_cast<const char16_t*>(name));
    for (UINT i = 0; i < Count() && !*found; ++i) *found = pel::com::internal::EqualNoCase(n, NameAt(i));
    for (size_t i = 0; i < desc_->interfaceCount && !*found; ++i) {
      const TypeLibInterface& f = desc_->interfaces[i];
      for (size_t m = 0; m < f.memberCount && !*found; ++m)
        *found = pel::com::internal::EqualNoCase(n, f.members[m].name);
    }
    for (size_t i = 0; i < desc_->enumCount && !*found; ++i)
      for (size_t c = 0; c < desc_->enums[i].constantCount && !*found; ++c)
        *found = pel::com::internal::EqualNoCase(n, desc_->enums[i].constants[c].name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FindName(LPOLESTR name, ULONG, ITypeInfo** infos, MEMBERID* ids, USHORT* found) override {
    if (!name || !infos || !ids || !found) return E_INVALIDARG;
    std::u16string_view n(reinterpret_cast<const char16_t*>(name));
    USHORT room = *found, hits = 0;
    for (UINT i = 0; i < desc_->interfaceCount && hits < room; ++i) {
      const TypeLibInterface& f = desc_->interfaces[i];
      for (size_t m = 0; m < f.memberCount && hits < room; ++m)
        if (pel::com::internal::EqualNoCase(n, f.members[m].name) && GetTypeInfo(i, &infos[hits]) == S_OK)
          ids[hits++] = f.members[m].id;
    }
    *found = hits;
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) override { CoTaskMemFree(attr); }

 private:
  HMODULE module_;
  const TypeLibDescription* desc_;
};

TypeInfo::TypeInfo(TypeLib* lib, UINT index) : lib_(lib), index_(index) {
  const TypeLibDescription& d = lib_->desc();
  if (index < d.interfaceCount)
    iface_ = &d.interfaces[index];
  else if (index < d.interfaceCount + d.coclassCount)
    coclass_ = &d.coclasses[index - d.interfaceCount];
  else
    enum_ = &d.enums[index - d.interfaceCount - d.coclassCount];
  lib_->AddRef();
}
TypeInfo::~TypeInfo() { lib_->Release(); }

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** attr) {
  if (!attr) return E_INVALIDARG;
  *attr = static_cast<TYPEATTR*>(CoTaskMemAlloc(sizeof(TYPEATTR)));
  if (!*attr) return E_OUTOFMEMORY;
  std::memset(*attr, 0, sizeof(TYPEATTR));
  TYPEATTR& a = **attr;
  a.guid = lib_->GuidAt(index_);
  a.lcid = lib_->desc().lcid;
  a.memidConstructor = MEMBERID_NIL;
  a.memidDestructor = MEMBERID_NIL;
  a.cbSizeInstance = sizeof(void*);
  a.typekind = lib_->KindOf(index_);
  a.cbAlignment = WORD(sizeof(void*));
  if (iface_) {
    a.cFuncs = WORD(iface_->memberCount);
    a.cbSizeVft = WORD(7 * sizeof(void*));  // IDispatch's slots
    a.wTypeFlags = TYPEFLAG_FDISPATCHABLE;
  } else if (coclass_) {
    a.cImplTypes = WORD(coclass_->implTypeCount);
    a.wTypeFlags = TYPEFLAG_FCANCREATE;
  } else {
    a.cVars = WORD(enum_->constantCount);
  }
  a.wMajorVerNum = lib_->desc().major;
  a.wMinorVerNum = lib_->desc().minor;
  return S_OK;
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** desc) {
  if (!desc) return E_INVALIDARG;
  *desc = nullptr;
  if (!iface_ || index >= iface_->memberCount) return TYPE_E_ELEMENTNOTFOUND;
  const TypeLibMember& m = iface_->members[index];
  // One block: the description, then its parameters.
  size_t bytes = sizeof(FUNCDESC) + m.paramCount * sizeof(ELEMDESC);
  auto* d = static_cast<FUNCDESC*>(CoTaskMemAlloc(bytes));
  if (!d) return E_OUTOFMEMORY;
  std::memset(d, 0, bytes);
  d->memid = m.id;
  d->funckind = FUNC_DISPATCH;
  d->invkind = m.kind;
  d->callconv = CC_STDCALL;
  d->cParams = SHORT(m.paramCount);
  d->elemdescFunc.tdesc.vt = m.result;
  if (m.paramCount) {
    d->lprgelemdescParam = reinterpret_cast<ELEMDESC*>(d + 1);
    for (size_t i = 0; i < m.paramCount; ++i) {
      d->lprgelemdescParam[i].tdesc.vt = m.params[i].vt;
      d->lprgelemdescParam[i].paramdesc.wParamFlags = (m.params[i].vt & VT_BYREF) ? PARAMFLAG_FOUT : PARAMFLAG_FIN;
    }
  }
  *desc = d;
  return S_OK;
}

HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const TypeLibMember* m = nullptr;
  if (names[0] && enum_)
    for (size_t i = 0; i < enum_->constantCount; ++i)
      if (pel::com::internal::EqualNoCase(reinterpret_cast<const char16_t*>(names[0]), enum_->constants[i].name)) {
        ids[0] = kConstantBase + MEMBERID(i);
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
      }
  if (names[0] && iface_)
    for (size_t i = 0; i < iface_->memberCount && !m; ++i)
      if (pel::com::internal::EqualNoCase(reinterpret_cast<const char16_t*>(names[0]), iface_->members[i].name))
        m = &iface_->members[i];
  if (!m) return DISP_E_UNKNOWNNAME;
  ids[0] = m->id;
  HRESULT hr = S_OK;
  for (UINT n = 1; n < count; ++n) {
    for (size_t p = 0; p < m->paramCount && names[n]; ++p)
      if (pel::com::internal::EqualNoCase(reinterpret_cast<const char16_t*>(names[n]), m->params[p].name))
        ids[n] = MEMBERID(p);
    if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TypeInfo::GetVarDesc(UINT index, VARDESC** desc) {
  if (!desc) return E_INVALIDARG;
  *desc = nullptr;
  if (!enum_ || index >= enum_->constantCount) return TYPE_E_ELEMENTNOTFOUND;
  // One block: the description, then the value it points at.
  auto* d = static_cast<VARDESC*>(CoTaskMemAlloc(sizeof(VARDESC) + sizeof(VARIANT)));
  if (!d) return E_OUTOFMEMORY;
  std::memset(d, 0, sizeof(VARDESC) + sizeof(VARIANT));
  d->memid = kConstantBase + MEMBERID(index);
  d->lpvarValue = reinterpret_cast<VARIANT*>(d + 1);
  d->lpvarValue->vt = VT_I4;
  d->lpvarValue->lVal = enum_->constants[index].value;
  d->elemdescVar.tdesc.vt = VT_I4;
  d->wVarFlags = VARFLAG_FREADONLY;
  d->varkind = VAR_CONST;
  *desc = d;
  return S_OK;
}

// A class's interfaces are referred to by their type info index in the library.
HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* ref) {
  if (!ref) return E_INVALIDARG;
  *ref = 0;
  if (!coclass_ || index >= coclass_->implTypeCount) return TYPE_E_ELEMENTNOTFOUND;
  int i = lib_->IndexOf(coclass_->implTypes[index].iid);
  if (i < 0 || lib_->KindOf(UINT(i)) != TKIND_DISPATCH) return TYPE_E_ELEMENTNOTFOUND;
  *ref = HREFTYPE(i);
  return S_OK;
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  if (ref >= lib_->Count()) return TYPE_E_ELEMENTNOTFOUND;
  return lib_->GetTypeInfo(UINT(ref), info);
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
  if (lib) {
    *lib = lib_;
    lib_->AddRef();
  }
  if (index) *index = index_;
  return S_OK;
}

std::optional<std::string> Narrow(LPCOLESTR s) {
  if (!s) return std::nullopt;
  return pel::cp932::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(s)));
}

}  // namespace

HRESULT pel::com::TypeLibFromDescription(const TypeLibDescription* desc, ITypeLib** lib) {
  if (!lib) return E_INVALIDARG;
  *lib = nullptr;
  if (!desc) return E_INVALIDARG;
  *lib = new (std::nothrow) TypeLib(nullptr, desc);
  return *lib ? S_OK : E_OUTOFMEMORY;
}

STDAPI LoadTypeLib(LPCOLESTR file, ITypeLib** lib) {
  if (!lib) return E_INVALIDARG;
  *lib = nullptr;
  std::optional<std::string> path = Narrow(file);
  if (!path || path->empty()) return E_INVALIDARG;
  HMODULE module = LoadLibraryA(path->c_str());
  if (!module) return TYPE_E_CANTLOADLIBRARY;
  auto entry = reinterpret_cast<PelTypeLibraryProc>(GetProcAddress(module, PEL_TYPELIB_EXPORT));
  const TypeLibDescription* desc = entry ? entry() : nullptr;
  if (!desc) {
    FreeLibrary(module);
    return TYPE_E_CANTLOADLIBRARY;
  }
  *lib = new (std::nothrow) TypeLib(module, desc);
  if (!*lib) {
    FreeLibrary(module);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDAPI RegisterTypeLib(ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
  using pel::com::internal::WriteClassesRootValue;
  std::optional<std::string> path = Narrow(fullPath);
  if (!lib || !path) return E_INVALIDARG;
  TLIBATTR* attr = nullptr;
  if (FAILED(lib->GetLibAttr(&attr))) return E_INVALIDARG;
  std::string libid = pel::com::GuidToString(attr->guid);
  std::string version = VersionKey(attr->wMajorVerNum, attr->wMinorVerNum);
  std::string key = "TypeLib\\" + libid + "\\" + version;
  BSTR name = nullptr;
  lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
  std::string title = name ? pel::com::Cp932FromBstr(name) : std::string();
  SysFreeString(name);
  std::optional<std::string> help = Narrow(helpDir);
  if (!help) help = path->substr(0, path->find_last_of("\\/") == std::string::npos ? 0 : path->find_last_of("\\/"));
  bool ok = WriteClassesRootValue(key, "", title) && WriteClassesRootValue(key + "\\FLAGS", "", "0") &&
            WriteClassesRootValue(key + "\\" + LcidKey(attr->lcid) + "\\win32", "", *path) &&
            WriteClassesRootValue(key + "\\HELPDIR", "", *help);
  for (UINT i = 0; ok && i < lib->GetTypeInfoCount(); ++i) {
    ITypeInfo* info = nullptr;
    if (FAILED(lib->GetTypeInfo(i, &info))) continue;
    TYPEATTR* ta = nullptr;
    BSTR iname = nullptr;
    info->GetDocumentation(MEMBERID_NIL, &iname, nullptr, nullptr, nullptr);
    if (SUCCEEDED(info->GetTypeAttr(&ta)) && ta->typekind != TKIND_DISPATCH) {
      info->ReleaseTypeAttr(ta);
      ta = nullptr;
    }
    if (ta) {
      std::string ikey = "Interface\\" + pel::com::GuidToString(ta->guid);
      ok = WriteClassesRootValue(ikey, "", iname ? pel::com::Cp932FromBstr(iname) : std::string()) &&
           WriteClassesRootValue(ikey + "\\ProxyStubClsid32", "", kDispatchProxy) &&
           WriteClassesRootValue(ikey + "\\TypeLib", "", libid) &&
           WriteClassesRootValue(ikey + "\\TypeLib", "Version", VersionKey(attr->wMajorVerNum, attr->wMinorVerNum));
      info->ReleaseTypeAttr(ta);
    }
    SysFreeString(iname);
    info->Release();
  }
  lib->ReleaseTLibAttr(attr);
  return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

STDAPI UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND) {
  std::string base = "TypeLib\\" + pel::com::GuidToString(libid);
  std::string key = base + "\\" + VersionKey(major, minor);
  std::string path;
  if (!pel::com::internal::ReadClassesRootValue(key + "\\" + LcidKey(lcid) + "\\win32", "", &path))
    return TYPE_E_LIBNOTREGISTERED;
  // The interfaces that name this library go with it.
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(path);
  ITypeLib* lib = nullptr;
  if (wide && SUCCEEDED(LoadTypeLib(reinterpret_cast<LPCOLESTR>(wide->c_str()), &lib))) {
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
      ITypeInfo* info = nullptr;
      TYPEATTR* ta = nullptr;
      if (FAILED(lib->GetTypeInfo(i, &info))) continue;
      if (SUCCEEDED(info->GetTypeAttr(&ta))) {
        std::string ikey = "Interface\\" + pel::com::GuidToString(ta->guid), owner;
        if (pel::com::internal::ReadClassesRootValue(ikey + "\\TypeLib", "", &owner) &&
            owner == pel::com::GuidToString(libid))
          pel::com::internal::DeleteClassesRootTree(ikey);
        info->ReleaseTypeAttr(ta);
      }
      info->Release();
    }
    lib->Release();
  }
  pel::com::internal::DeleteClassesRootTree(key);
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, base.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
    DWORD subkeys = 0;
    RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(h);
    if (subkeys == 0) pel::com::internal::DeleteClassesRootTree(base);
  }
  return S_OK;
}

STDAPI LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib) {
  if (!lib) return E_INVALIDARG;
  *lib = nullptr;
  std::string base = "TypeLib\\" + pel::com::GuidToString(libid);
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, base.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return TYPE_E_LIBNOTREGISTERED;
  // The smallest registered minor version of this major at least `minor`.
  int best = -1;
  char name[64];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(h, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    unsigned ma = 0, mi = 0;
    if (std::sscanf(name, "%x.%x", &ma, &mi) == 2 && ma == major && mi >= minor && (best < 0 || int(mi) < best))
      best = int(mi);
  }
  RegCloseKey(h);
  if (best < 0) return TYPE_E_LIBNOTREGISTERED;
  std::string key = base + "\\" + VersionKey(major, WORD(best));
  std::string path;
  for (LCID l : {lcid, LCID(lcid & 0x3FF), LCID(0)})
    if (pel::com::internal::ReadClassesRootValue(key + "\\" + LcidKey(l) + "\\win32", "", &path)) break;
  if (path.empty()) return TYPE_E_LIBNOTREGISTERED;
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(path);
  if (!wide) return TYPE_E_LIBNOTREGISTERED;
  return LoadTypeLib(reinterpret_cast<LPCOLESTR>(wide->c_str()), lib);
}

STDAPI DispGetIDsOfNames(ITypeInfo* info, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!info) return E_INVALIDARG;
  return info->GetIDsOfNames(names, count, ids);
}

HRESULT pel::com::RegisterModuleTypeLib(const std::string& modulePath) {
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(modulePath);
  if (!wide) return SELFREG_E_TYPELIB;
  auto path = reinterpret_cast<LPCOLESTR>(wide->c_str());
  pel::com::ComPtr<ITypeLib> lib;
  HRESULT hr = LoadTypeLib(path, lib.Out());
  if (SUCCEEDED(hr)) hr = RegisterTypeLib(lib.Get(), path, nullptr);
  return SUCCEEDED(hr) ? S_OK : SELFREG_E_TYPELIB;
}
