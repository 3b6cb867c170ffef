// Late binding for servers: a dispatch table maps member names (found without case) and
// DISPIDs to member functions; Invoke coerces the arguments, checks their count, writes the
// result and turns a thrown DispatchException into DISP_E_EXCEPTION with its EXCEPINFO.
//
//   class Calc : public pel::com::DispatchObject<Calc> {
//    public:
//     int32_t Add(int32_t a, int32_t b);
//     static std::span<const pel::com::DispatchEntry> DispatchEntries() {
//       static const pel::com::DispatchEntry table[] = {
//           pel::com::DispMethod<&Calc::Add>(u"Add"),  // DISPID 1: table order, from 1
//       };
//       return table;
//     }
//   };
//
// Argument types: int16_t (VT_I2), int32_t (VT_I4), bool (VT_BOOL), double (VT_R8),
// std::u16string (BSTR), std::string (BSTR as CP932 text), IDispatch*, VARIANT* (the argument
// as passed, for by-reference VARIANTs), BSTR*, int32_t*, int16_t* (also VARIANT_BOOL*), double* (by-reference
// arguments of that type), std::optional<T> (may be left out). Results: void, the value types
// above, or IDispatch* (handed over with its reference).
#pragma once

#include <climits>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "com/oleauto.h"
#include "com/server.h"

namespace pel::com {

inline constexpr DISPID kAutoDispid = INT32_MIN;

// Thrown by a member to raise an automation exception.
class PEL_COM_API DispatchException : public std::exception {
 public:
  DispatchException(std::u16string source, std::u16string description, HRESULT scode = E_FAIL, WORD code = 0)
      : source_(std::move(source)), description_(std::move(description)), scode_(scode), code_(code) {}
  const char* what() const noexcept override { return "automation exception"; }
  const std::u16string& source() const { return source_; }
  const std::u16string& description() const { return description_; }
  HRESULT scode() const { return scode_; }
  WORD code() const { return code_; }
  // The help topic the caller may show for the error.
  DispatchException& WithHelp(std::u16string file, DWORD context) {
    helpFile_ = std::move(file);
    helpContext_ = context;
    return *this;
  }
  const std::u16string& helpFile() const { return helpFile_; }
  DWORD helpContext() const { return helpContext_; }

 private:
  std::u16string source_;
  std::u16string description_;
  HRESULT scode_;
  WORD code_;
  std::u16string helpFile_;
  DWORD helpContext_ = 0;
};

// One call as a member sees it.
class PEL_COM_API DispatchCall {
 public:
  DispatchCall(WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);
  WORD Flags() const { return flags_; }
  // Positional arguments (a property put's value is not one of them).
  UINT Count() const { return count_; }
  // The i-th argument (0 = first) as passed, or null beyond the count.
  VARIANT* Arg(UINT i) const;
  // Left out: beyond the count, or VT_ERROR with DISP_E_PARAMNOTFOUND.
  bool Missing(UINT i) const;
  // The argument coerced to vt into *out (VariantClear it); a failure marks the argument.
  HRESULT Get(UINT i, VARTYPE vt, VARIANT* out) const;
  // The value of a property put.
  VARIANT* PutValue() const { return putValue_; }
  HRESULT GetPutValue(VARTYPE vt, VARIANT* out) const;
  // Where the result goes; null when the caller wants none.
  VARIANT* Result() const { return result_; }
  void MarkArg(UINT i) const;

 private:
  WORD flags_;
  DISPPARAMS* params_;
  VARIANT* result_;
  UINT* argErr_;
  UINT count_;
  VARIANT* putValue_ = nullptr;
};

typedef HRESULT (*DispatchInvoker)(void* self, DispatchCall& call);

enum DispatchKind : WORD { kDispMethod = 1, kDispProperty = 2 };

struct DispatchEntry {
  const char16_t* name;
  DISPID id;  // kAutoDispid: the entry's position in the table, counted from 1
  DispatchKind kind;
  DispatchInvoker invoke;  // method, or property get (null: write-only)
  DispatchInvoker put;     // property put (null: read-only)
};

PEL_COM_API HRESULT DispatchGetIDsOfNames(std::span<const DispatchEntry> table, REFIID riid, LPOLESTR* names,
                                          UINT count, DISPID* ids);
PEL_COM_API HRESULT DispatchInvoke(void* self, std::span<const DispatchEntry> table, DISPID id, REFIID riid,
                                   WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                                   UINT* argErr);
PEL_COM_API void FillExcepInfo(EXCEPINFO* info, const DispatchException& e);

// Points at the VARIANT a by-reference VARIANT argument refers to (or the argument itself).
inline VARIANT* RefTarget(VARIANT* arg) {
  return arg && arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal ? arg->pvarVal : arg;
}

// Client side: calls a member with its arguments in natural order (first to last).
PEL_COM_API HRESULT InvokeByDispid(IDispatch* object, DISPID id, WORD flags, VARIANT* args, UINT count,
                                   VARIANT* result, EXCEPINFO* excepInfo = nullptr, UINT* argErr = nullptr);
PEL_COM_API HRESULT DispatchIdOf(IDispatch* object, const char16_t* name, DISPID* id);

namespace detail {

template <class T>
struct ArgTraits;

template <class T, VARTYPE VT>
struct ScalarArg {
  static HRESULT Get(const DispatchCall& call, UINT i, T& out) {
    Variant v;
    HRESULT hr = call.Get(i, VT, &v);
    if (FAILED(hr)) return hr;
    out = Extract(v);
    return S_OK;
  }
  static T Extract(const VARIANT& v);
};

template <>
struct ArgTraits<int16_t> : ScalarArg<int16_t, VT_I2> {};
template <>
inline int16_t ScalarArg<int16_t, VT_I2>::Extract(const VARIANT& v) { return v.iVal; }
template <>
struct ArgTraits<int32_t> : ScalarArg<int32_t, VT_I4> {};
template <>
inline int32_t ScalarArg<int32_t, VT_I4>::Extract(const VARIANT& v) { return v.lVal; }
template <>
struct ArgTraits<bool> : ScalarArg<bool, VT_BOOL> {};
template <>
inline bool ScalarArg<bool, VT_BOOL>::Extract(const VARIANT& v) { return v.boolVal != 0; }
template <>
struct ArgTraits<double> : ScalarArg<double, VT_R8> {};
template <>
inline double ScalarArg<double, VT_R8>::Extract(const VARIANT& v) { return v.dblVal; }
template <>
struct ArgTraits<std::u16string> : ScalarArg<std::u16string, VT_BSTR> {};
template <>
inline std::u16string ScalarArg<std::u16string, VT_BSTR>::Extract(const VARIANT& v) {
  return std::u16string(BstrView(v.bstrVal));
}
template <>
struct ArgTraits<std::string> : ScalarArg<std::string, VT_BSTR> {};
template <>
inline std::string ScalarArg<std::string, VT_BSTR>::Extract(const VARIANT& v) { return Cp932FromBstr(v.bstrVal); }

template <>
struct ArgTraits<IDispatch*> {
  static HRESULT Get(const DispatchCall& call, UINT i, IDispatch*& out) {
    VARIANT* a = RefTarget(call.Arg(i));
    if (a && a->vt == VT_DISPATCH) {
      out = a->pdispVal;
      return S_OK;
    }
    if (a && a->vt == (VT_BYREF | VT_DISPATCH) && a->ppdispVal) {
      out = *a->ppdispVal;
      return S_OK;
    }
    call.MarkArg(i);
    return DISP_E_TYPEMISMATCH;
  }
};

template <>
struct ArgTraits<VARIANT*> {
  static HRESULT Get(const DispatchCall& call, UINT i, VARIANT*& out) {
    out = call.Arg(i);
    return out ? S_OK : DISP_E_PARAMNOTFOUND;
  }
};

// By-reference arguments of one type: VT_BYREF|vt, or a by-reference VARIANT holding vt
// (which is then written in place).
template <class T, VARTYPE VT>
struct RefArg {
  static HRESULT Get(const DispatchCall& call, UINT i, T*& out) {
    VARIANT* a = call.Arg(i);
    if (a && a->vt == (VT_BYREF | VT)) {
      out = static_cast<T*>(a->byref);
      return S_OK;
    }
    if (a && a->vt == (VT_BYREF | VT_VARIANT) && a->pvarVal) {
      VARIANT* t = a->pvarVal;
      if (t->vt == VT || t->vt == VT_EMPTY) {
        if (t->vt == VT_EMPTY) {
          t->vt = VT;
          t->llVal = 0;
        }
        out = reinterpret_cast<T*>(&t->llVal);
        return S_OK;
      }
    }
    call.MarkArg(i);
    return DISP_E_TYPEMISMATCH;
  }
};
template <>
struct ArgTraits<BSTR*> : RefArg<BSTR, VT_BSTR> {};
template <>
struct ArgTraits<int32_t*> : RefArg<int32_t, VT_I4> {};
// int16_t* also takes a by-reference VT_BOOL (VARIANT_BOOL is a 16-bit integer).
template <>
struct ArgTraits<int16_t*> {
  static HRESULT Get(const DispatchCall& call, UINT i, int16_t*& out) {
    VARIANT* a = call.Arg(i);
    if (a && a->vt == (VT_BYREF | VT_BOOL)) {
      out = a->pboolVal;
      return S_OK;
    }
    return RefArg<int16_t, VT_I2>::Get(call, i, out);
  }
};
template <>
struct ArgTraits<double*> : RefArg<double, VT_R8> {};

template <class T>
struct ArgTraits<std::optional<T>> {
  static constexpr bool optional = true;
  static HRESULT Get(const DispatchCall& call, UINT i, std::optional<T>& out) {
    if (call.Missing(i)) {
      out.reset();
      return S_OK;
    }
    T v{};
    HRESULT hr = ArgTraits<T>::Get(call, i, v);
    if (SUCCEEDED(hr)) out = std::move(v);
    return hr;
  }
};

template <class T>
constexpr bool IsOptional() {
  if constexpr (requires { ArgTraits<T>::optional; })
    return ArgTraits<T>::optional;
  else
    return false;
}

inline void SetResult(VARIANT* r, int16_t v) { r->vt = VT_I2, r->iVal = v; }
inline void SetResult(VARIANT* r, int32_t v) { r->vt = VT_I4, r->lVal = v; }
inline void SetResult(VARIANT* r, bool v) { r->vt = VT_BOOL, r->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
inline void SetResult(VARIANT* r, double v) { r->vt = VT_R8, r->dblVal = v; }
inline void SetResult(VARIANT* r, IDispatch* v) { r->vt = VT_DISPATCH, r->pdispVal = v; }
PEL_COM_API void SetResult(VARIANT* r, const std::u16string& v);
PEL_COM_API void SetResult(VARIANT* r, const std::string& v);

template <class F>
struct MemberFn;
template <class C, class R, class... A>
struct MemberFn<R (C::*)(A...)> {
  using Class = C;
  using Ret = R;
  using Args = std::tuple<std::decay_t<A>...>;
  static constexpr size_t kArity = sizeof...(A);
};
template <class C, class R, class... A>
struct MemberFn<R (C::*)(A...) const> : MemberFn<R (C::*)(A...)> {};

template <class Tuple, size_t... I>
constexpr UINT RequiredArgs(std::index_sequence<I...>) {
  UINT n = 0;
  ((IsOptional<std::tuple_element_t<I, Tuple>>() ? 0 : ++n), ...);
  return n;
}

template <auto M, size_t... I>
HRESULT CallMember(void* self, DispatchCall& call, std::index_sequence<I...> seq) {
  using Tr = MemberFn<decltype(M)>;
  using Args = typename Tr::Args;
  constexpr UINT required = RequiredArgs<Args>(seq);
  if (call.Count() < required || call.Count() > Tr::kArity) return DISP_E_BADPARAMCOUNT;
  Args args;
  HRESULT hr = S_OK;
  ((SUCCEEDED(hr) ? (hr = ArgTraits<std::tuple_element_t<I, Args>>::Get(call, static_cast<UINT>(I),
                                                                           std::get<I>(args)),
                     0)
                  : 0),
   ...);
  if (FAILED(hr)) return hr;
  auto* obj = static_cast<typename Tr::Class*>(self);
  if constexpr (std::is_void_v<typename Tr::Ret>) {
    (obj->*M)(std::get<I>(args)...);
  } else {
    auto value = (obj->*M)(std::get<I>(args)...);
    if (call.Result())
      SetResult(call.Result(), value);
    else if constexpr (std::is_same_v<typename Tr::Ret, IDispatch*>)
      if (value) value->Release();
  }
  return S_OK;
}

template <auto M>
HRESULT InvokeMember(void* self, DispatchCall& call) {
  using Tr = MemberFn<decltype(M)>;
  return CallMember<M>(self, call, std::make_index_sequence<Tr::kArity>());
}

template <auto S>
HRESULT InvokePut(void* self, DispatchCall& call) {
  using Tr = MemberFn<decltype(S)>;
  static_assert(Tr::kArity == 1, "a property setter takes one value");
  using T = std::tuple_element_t<0, typename Tr::Args>;
  if (call.Count() != 0) return DISP_E_BADPARAMCOUNT;
  Variant v;
  T value{};
  if constexpr (std::is_same_v<T, int16_t>) {
    HRESULT hr = call.GetPutValue(VT_I2, &v);
    if (FAILED(hr)) return hr;
    value = v.iVal;
  } else if constexpr (std::is_same_v<T, int32_t>) {
    HRESULT hr = call.GetPutValue(VT_I4, &v);
    if (FAILED(hr)) return hr;
    value = v.lVal;
  } else if constexpr (std::is_same_v<T, bool>) {
    HRESULT hr = call.GetPutValue(VT_BOOL, &v);
    if (FAILED(hr)) return hr;
    value = v.boolVal != 0;
  } else if constexpr (std::is_same_v<T, double>) {
    HRESULT hr = call.GetPutValue(VT_R8, &v);
    if (FAILED(hr)) return hr;
    value = v.dblVal;
  } else if constexpr (std::is_same_v<T, std::u16string>) {
    HRESULT hr = call.GetPutValue(VT_BSTR, &v);
    if (FAILED(hr)) return hr;
    value = std::u16string(BstrView(v.bstrVal));
  } else if constexpr (std::is_same_v<T, std::string>) {
    HRESULT hr = call.GetPutValue(VT_BSTR, &v);
    if (FAILED(hr)) return hr;
    value = Cp932FromBstr(v.bstrVal);
  } else {
    static_assert(!sizeof(T), "unsupported property type");
  }
  (static_cast<typename Tr::Class*>(self)->*S)(std::move(value));
  return S_OK;
}

template <auto M>
HRESULT InvokeRaw(void* self, DispatchCall& call) {
  using Tr = MemberFn<decltype(M)>;
  return (static_cast<typename Tr::Class*>(self)->*M)(call);
}

}  // namespace detail

// A method bound by its signature.
template <auto M>
constexpr DispatchEntry DispMethod(const char16_t* name, DISPID id = kAutoDispid) {
  return {name, id, kDispMethod, &detail::InvokeMember<M>, nullptr};
}
// A property: a getter taking no argument, and optionally a setter taking the value.
template <auto Get, auto Set = nullptr>
constexpr DispatchEntry DispProperty(const char16_t* name, DISPID id = kAutoDispid) {
  DispatchInvoker put = nullptr;
  if constexpr (!std::is_same_v<decltype(Set), std::nullptr_t>) put = &detail::InvokePut<Set>;
  DispatchInvoker get = nullptr;
  if constexpr (!std::is_same_v<decltype(Get), std::nullptr_t>) get = &detail::InvokeMember<Get>;
  return {name, id, kDispProperty, get, put};
}
// A method that reads its arguments and writes its result itself: HRESULT (C::*)(DispatchCall&).
template <auto M>
constexpr DispatchEntry DispRawMethod(const char16_t* name, DISPID id = kAutoDispid) {
  return {name, id, kDispMethod, &detail::InvokeRaw<M>, nullptr};
}

// An automation object over T's table (T::DispatchEntries()). Answers IUnknown, IDispatch
// and whatever AnswersIid accepts (a dispinterface id) with its IDispatch.
template <class T, class Iface = IDispatch>
class DispatchObject : public ServerObject<Iface> {
 public:
  explicit DispatchObject(ServerModule& module) : ServerObject<Iface>(module) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || AnswersIid(riid)) {
      *ppv = static_cast<IDispatch*>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DispatchGetIDsOfNames(T::DispatchEntries(), riid, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excepInfo, UINT* argErr) override {
    return DispatchInvoke(static_cast<T*>(this), T::DispatchEntries(), id, riid, flags, params, result, excepInfo,
                          argErr);
  }

 protected:
  virtual bool AnswersIid(REFIID) { return false; }
};

// Module accounting for objects that live in a program rather than a server library.
PEL_COM_API ServerModule& ProcessModule();

}  // namespace pel::com
