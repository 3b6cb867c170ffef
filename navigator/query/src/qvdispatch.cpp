#include "qvquery/qvdispatch.h"

#include <cstdio>

#include "com/owned.h"

using pel::com::Variant;

CQvArg::CQvArg(long v) {
  VariantInit(&v_);
  v_.vt = VT_I4;
  v_.lVal = static_cast<int32_t>(v);
}
CQvArg::CQvArg(short v) {
  VariantInit(&v_);
  v_.vt = VT_I2;
  v_.iVal = v;
}
CQvArg::CQvArg(bool v) {
  VariantInit(&v_);
  v_.vt = VT_BOOL;
  v_.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
CQvArg::CQvArg(double v) {
  VariantInit(&v_);
  v_.vt = VT_R8;
  v_.dblVal = v;
}
CQvArg::CQvArg(const char* cp932) {
  VariantInit(&v_);
  v_.vt = VT_BSTR;
  v_.bstrVal = pel::com::BstrFromCp932(cp932 ? cp932 : "");
}
CQvArg::CQvArg(IDispatch* object) {
  VariantInit(&v_);
  v_.vt = VT_DISPATCH;
  v_.pdispVal = object;
  if (object) object->AddRef();
}
CQvArg::CQvArg(const CQvArg& o) {
  VariantInit(&v_);
  VariantCopy(&v_, &o.v_);
}
CQvArg::~CQvArg() { VariantClear(&v_); }

CQvArg CQvArg::Raw(const VARIANT& v) {
  CQvArg a;
  VariantCopy(&a.v_, &v);
  return a;
}

CQvArg CQvArg::Empty() {
  CQvArg a;
  a.v_.vt = VT_ERROR;
  a.v_.scode = DISP_E_PARAMNOTFOUND;
  return a;
}

CQvDispatch CQvDispatch::Create(const char* progId) {
  CLSID clsid;
  HRESULT hr = pel::com::ClassFromProgId(progId, &clsid);
  if (FAILED(hr)) throw CQvDispatchError(hr, 0, std::string("unknown class ") + progId);
  pel::com::ComPtr<IDispatch> object;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                        IID_IDispatch, object.OutVoid());
  if (FAILED(hr) || !object) throw CQvDispatchError(FAILED(hr) ? hr : E_NOINTERFACE, 0, std::string("cannot create ") + progId);
  CQvDispatch d;
  d.object_ = std::move(object);
  return d;
}

void CQvDispatch::Invoke(DISPID id, WORD flags, const std::vector<CQvArg>& args, VARIANT* result) const {
  if (!object_) throw CQvDispatchError(E_POINTER, id, "no object");
  std::vector<VARIANT> list(args.size());
  for (size_t i = 0; i < args.size(); ++i) list[i] = args[i].Value();  // shallow: the args own them
  EXCEPINFO info{};
  HRESULT hr = pel::com::InvokeByDispid(object_.Get(), id, flags, list.data(), static_cast<UINT>(list.size()), result,
                                        &info);
  // The texts of the exception are ours to free.
  pel::com::UniqueBstr description(info.bstrDescription), source(info.bstrSource), helpFile(info.bstrHelpFile);
  if (FAILED(hr)) {
    std::string text = description ? pel::com::Cp932FromBstr(description.get()) : std::string();
    if (text.empty()) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "DISPID %ld: 0x%08lX", static_cast<long>(id), static_cast<unsigned long>(hr));
      text = buf;
    }
    throw CQvDispatchError(hr, id, text);
  }
}

namespace {

long ToLong(DISPID id, VARIANT& v) {
  if (v.vt == VT_EMPTY) return 0;
  HRESULT hr = VariantChangeType(&v, &v, 0, VT_I4);
  if (FAILED(hr)) throw CQvDispatchError(hr, id, "not a number");
  return v.lVal;
}

std::string ToText(DISPID id, VARIANT& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
  if (v.vt != VT_BSTR) {
    HRESULT hr = VariantChangeType(&v, &v, 0, VT_BSTR);
    if (FAILED(hr)) throw CQvDispatchError(hr, id, "not a text");
  }
  return pel::com::Cp932FromBstr(v.bstrVal);
}

CQvDispatch ToObject(VARIANT& v) {
  if (v.vt == VT_DISPATCH) return CQvDispatch(v.pdispVal);
  if (v.vt == VT_UNKNOWN && v.punkVal) {
    IDispatch* d = nullptr;
    if (SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) && d) {
      CQvDispatch out(d);
      d->Release();
      return out;
    }
  }
  return {};
}

}  // namespace

long CQvDispatch::GetLong(DISPID id, const std::vector<CQvArg>& args) const {
  Variant r;
  Invoke(id, DISPATCH_PROPERTYGET, args, &r);
  return ToLong(id, r);
}

double CQvDispatch::GetDouble(DISPID id) const {
  Variant r;
  Invoke(id, DISPATCH_PROPERTYGET, {}, &r);
  if (r.vt == VT_EMPTY) return 0;
  HRESULT hr = VariantChangeType(&r, &r, 0, VT_R8);
  if (FAILED(hr)) throw CQvDispatchError(hr, id, "not a number");
  return r.dblVal;
}

std::string CQvDispatch::GetText(DISPID id, const std::vector<CQvArg>& args) const {
  Variant r;
  Invoke(id, DISPATCH_PROPERTYGET, args, &r);
  return ToText(id, r);
}

CQvDispatch CQvDispatch::GetObj(DISPID id, const std::vector<CQvArg>& args) const {
  Variant r;
  Invoke(id, DISPATCH_PROPERTYGET, args, &r);
  return ToObject(r);
}

void CQvDispatch::Put(DISPID id, const CQvArg& value) const { Invoke(id, DISPATCH_PROPERTYPUT, {value}, nullptr); }

void CQvDispatch::PutRef(DISPID id, IDispatch* value) const {
  Invoke(id, DISPATCH_PROPERTYPUTREF | DISPATCH_PROPERTYPUT, {CQvArg(value)}, nullptr);
}

void CQvDispatch::Call(DISPID id, const std::vector<CQvArg>& args) const {
  Variant r;
  Invoke(id, DISPATCH_METHOD, args, &r);
}

long CQvDispatch::CallLong(DISPID id, const std::vector<CQvArg>& args) const {
  Variant r;
  Invoke(id, DISPATCH_METHOD, args, &r);
  return ToLong(id, r);
}

std::string CQvDispatch::CallText(DISPID id, const std::vector<CQvArg>& args) const {
  Variant r;
  Invoke(id, DISPATCH_METHOD, args, &r);
  return ToText(id, r);
}

CQvDispatch CQvDispatch::CallObject(DISPID id, const std::vector<CQvArg>& args) const {
  Variant r;
  Invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &r);
  return ToObject(r);
}
