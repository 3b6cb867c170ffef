// The non-template half of the dispatch-table helper.
#include <cstring>
#include <new>
#include <vector>

#include "casefold.h"
#include "com/com.h"

namespace pel::com {

DispatchCall::DispatchCall(WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
    : flags_(flags), params_(params), result_(result), argErr_(argErr), count_(0) {
  if (!params_) return;
  count_ = params_->cArgs - params_->cNamedArgs;
  for (UINT i = 0; i < params_->cNamedArgs; ++i)
    if (params_->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) putValue_ = &params_->rgvarg[i];
}

VARIANT* DispatchCall::Arg(UINT i) const {
  if (!params_ || i >= count_) return nullptr;
  return &params_->rgvarg[params_->cArgs - 1 - i];
}

bool DispatchCall::Missing(UINT i) const {
  VARIANT* a = Arg(i);
  return !a || (a->vt == VT_ERROR && a->scode == DISP_E_PARAMNOTFOUND);
}

void DispatchCall::MarkArg(UINT i) const {
  if (argErr_ && params_ && i < count_) *argErr_ = params_->cArgs - 1 - i;
}

HRESULT DispatchCall::Get(UINT i, VARTYPE vt, VARIANT* out) const {
  VARIANT* a = Arg(i);
  if (!a) return DISP_E_PARAMNOTFOUND;
  HRESULT hr = VariantChangeType(out, a, 0, vt);
  if (FAILED(hr)) {
    MarkArg(i);
    if (hr == DISP_E_BADVARTYPE) hr = DISP_E_TYPEMISMATCH;
  }
  return hr;
}

HRESULT DispatchCall::GetPutValue(VARTYPE vt, VARIANT* out) const {
  if (!putValue_) return DISP_E_PARAMNOTFOUND;
  HRESULT hr = VariantChangeType(out, putValue_, 0, vt);
  if (FAILED(hr)) {
    if (argErr_) *argErr_ = 0;
    if (hr == DISP_E_BADVARTYPE) hr = DISP_E_TYPEMISMATCH;
  }
  return hr;
}

namespace {

DISPID IdOf(std::span<const DispatchEntry> table, size_t i) {
  return table[i].id == kAutoDispid ? static_cast<DISPID>(i + 1) : table[i].id;
}

}  // namespace

HRESULT DispatchGetIDsOfNames(std::span<const DispatchEntry> table, REFIID riid, LPOLESTR* names, UINT count,
                              DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = DISP_E_UNKNOWNNAME;
  ids[0] = DISPID_UNKNOWN;
  if (names[0]) {
    std::u16string_view wanted(names[0]);
    for (size_t i = 0; i < table.size(); ++i)
      if (internal::EqualNoCase(wanted, table[i].name)) {
        ids[0] = IdOf(table, i);
        hr = S_OK;
        break;
      }
  }
  // The table names no parameters.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

void FillExcepInfo(EXCEPINFO* info, const DispatchException& e) {
  if (!info) return;
  memset(info, 0, sizeof *info);
  info->wCode = e.code();
  info->scode = e.code() ? 0 : e.scode();
  info->bstrSource = SysAllocStringLen(e.source().data(), static_cast<UINT>(e.source().size()));
  info->bstrDescription = SysAllocStringLen(e.description().data(), static_cast<UINT>(e.description().size()));
  info->dwHelpContext = e.helpContext();
  if (!e.helpFile().empty())
    info->bstrHelpFile = SysAllocStringLen(e.helpFile().data(), static_cast<UINT>(e.helpFile().size()));
}

HRESULT DispatchInvoke(void* self, std::span<const DispatchEntry> table, DISPID id, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cArgs < params->cNamedArgs || (params->cArgs && !params->rgvarg) ||
      (params->cNamedArgs && !params->rgdispidNamedArgs))
    return E_INVALIDARG;
  const DispatchEntry* entry = nullptr;
  for (size_t i = 0; i < table.size(); ++i)
    if (IdOf(table, i) == id) {
      entry = &table[i];
      break;
    }
  if (!entry) return DISP_E_MEMBERNOTFOUND;

  bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  DispatchInvoker invoker = nullptr;
  if (put) {
    if (entry->kind == kDispProperty) invoker = entry->put;
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return invoker ? DISP_E_PARAMNOTOPTIONAL : DISP_E_MEMBERNOTFOUND;
  } else if (entry->kind == kDispMethod) {
    if (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) invoker = entry->invoke;
  } else if (flags & DISPATCH_PROPERTYGET) {
    invoker = entry->invoke;
  } else if (flags & DISPATCH_METHOD) {
    invoker = entry->invoke;  // a property read as a method, as callers of some clients do
  }
  if (!invoker) return DISP_E_MEMBERNOTFOUND;
  if (!put && params->cNamedArgs) return DISP_E_NONAMEDARGS;

  if (result) VariantInit(result);
  DispatchCall call(flags, params, result, argErr);
  try {
    return invoker(self, call);
  } catch (const DispatchException& e) {
    FillExcepInfo(excepInfo, e);
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    std::string what = e.what();
    FillExcepInfo(excepInfo, DispatchException(u"", std::u16string(what.begin(), what.end())));
    return DISP_E_EXCEPTION;
  }
}

namespace detail {

void SetResult(VARIANT* r, const std::u16string& v) {
  r->vt = VT_BSTR;
  r->bstrVal = SysAllocStringLen(v.data(), static_cast<UINT>(v.size()));
  if (!r->bstrVal) throw std::bad_alloc();
}

void SetResult(VARIANT* r, const std::string& v) {
  r->vt = VT_BSTR;
  r->bstrVal = BstrFromCp932(v);
  if (!r->bstrVal) throw std::bad_alloc();
}

}  // namespace detail

HRESULT InvokeByDispid(IDispatch* object, DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr) {
  if (!object) return E_POINTER;
  std::vector<VARIANT> reversed(count);
  for (UINT i = 0; i < count; ++i) memcpy(&reversed[count - 1 - i], &args[i], sizeof(VARIANT));
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, count, 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // The last argument is the value being put.
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  UINT err = 0;
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excepInfo,
                        argErr ? argErr : &err);
}

HRESULT DispatchIdOf(IDispatch* object, const char16_t* name, DISPID* id) {
  if (!object || !name || !id) return E_POINTER;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

ServerModule& ProcessModule() {
  static ServerModule module;
  return module;
}

}  // namespace pel::com
