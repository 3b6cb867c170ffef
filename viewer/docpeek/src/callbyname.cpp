// Late-bound calls by name.
#include "callbyname.h"

#include <cstdio>
#include <cstring>

#include "com/dispatch.h"
#include "framekit/olectl.h"
#include "win32/codepage.h"
#include "win32/eventlog.h"

namespace docpeek {

namespace {

constexpr LCID kLocale = 0x0800;

// The trace of an unknown member: to the event log, as the control has no console.
void TraceFailure(HRESULT hr, DISPID id) {
  // At 32 bits each, the two numbers take at most 11 characters, so the text fits in 80 bytes. The
  // result prints as a signed decimal: DISP_E_UNKNOWNNAME, 0x80020006, appears as -2147352570.
  char line[80];
  std::snprintf(line, sizeof line, "Failed!! hr = %ld dispID = %ld", long(hr), long(id));
  HANDLE log = RegisterEventSourceA(nullptr, "docpeek");
  if (!log) return;
  LPCSTR strings[1] = {line};
  ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

// A null member is looked up as an empty name. The id is set to DISPID_UNKNOWN before anything can
// fail, so CallByName can trace it even when the name does not convert from code page 932 and the
// object was not asked.
bool IdOf(IDispatch* object, const char* member, DISPID* id, HRESULT* hr) {
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(member ? member : "");
  *id = DISPID_UNKNOWN;
  if (!wide) {
    *hr = DISP_E_UNKNOWNNAME;
    return false;
  }
  LPOLESTR names[1] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(wide->c_str()))};
  *hr = object->GetIDsOfNames(IID_NULL, names, 1, kLocale, id);
  return SUCCEEDED(*hr);
}

}  // namespace

bool CallByName(IDispatch* object, const char* member, VARTYPE argumentType, const void* argumentValue,
                WORD invokeFlags, VARIANT* result) {
  if (!object) return false;
  DISPID id;
  HRESULT hr;
  if (!IdOf(object, member, &id, &hr)) {
    TraceFailure(hr, id);
    return false;
  }
  // The argument borrows the caller's BSTR or interface pointer. No reference is added and the
  // variant is not cleared afterwards, so ownership stays with the caller and the value must
  // outlive Invoke.
  VARIANT arg;
  VariantInit(&arg);
  DISPPARAMS params{nullptr, nullptr, 0, 0};
  if (argumentType != VT_NULL) {
    arg.vt = argumentType;
    switch (argumentType) {
      case VT_I4:
        arg.lVal = argumentValue ? *static_cast<const int32_t*>(argumentValue) : 0;
        break;
      case VT_R8:
        arg.dblVal = argumentValue ? *static_cast<const double*>(argumentValue) : 0.0;
        break;
      case VT_BSTR:
        arg.bstrVal = argumentValue ? *static_cast<const BSTR*>(argumentValue) : nullptr;
        break;
      case VT_DISPATCH:
        arg.pdispVal = argumentValue ? *static_cast<IDispatch* const*>(argumentValue) : nullptr;
        break;
      case VT_BOOL:
        // The 32-bit flag is read as zero or non-zero and normalised: 1 becomes VARIANT_TRUE,
        // which is -1, and a null pointer gives VARIANT_FALSE.
        arg.boolVal = argumentValue && *static_cast<const int32_t*>(argumentValue) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      default:
        return false;
    }
    params.rgvarg = &arg;
    params.cArgs = 1;
  }
  hr = object->Invoke(id, IID_NULL, kLocale, invokeFlags, &params, result, nullptr, nullptr);
  return SUCCEEDED(hr);
}

// A BSTR or interface pointer is copied bit for bit without a new reference, so it is usable only
// while the variant keeps it alive. For VT_EMPTY the output stays untouched, so the caller should
// preset it.
bool VariantValue(const VARIANT& value, void* out) {
  switch (value.vt) {
    case VT_R8:
      std::memcpy(out, &value.dblVal, sizeof value.dblVal);
      return true;
    case VT_I4:
      std::memcpy(out, &value.lVal, sizeof value.lVal);
      return true;
    case VT_BSTR:
      std::memcpy(out, &value.bstrVal, sizeof value.bstrVal);
      return true;
    case VT_DISPATCH:
      std::memcpy(out, &value.pdispVal, sizeof value.pdispVal);
      return true;
    case VT_BOOL: {
      // Widening keeps the sign: VARIANT_TRUE, the 16-bit -1, arrives as the 32-bit -1 and not as
      // 1.
      int32_t b = value.boolVal;
      std::memcpy(out, &b, sizeof b);
      return true;
    }
    case VT_EMPTY:
      return true;
    default:
      return false;
  }
}

std::optional<std::u16string> GetProgIdOf(IDispatch* object) {
  if (!object) return std::nullopt;
  pel::com::Variant result;
  // The type test runs only after a successful call. A ProgID of another type counts as none and
  // is not converted.
  if (!CallByName(object, "ProgID", VT_NULL, nullptr, DISPATCH_PROPERTYGET, &result) || result.vt != VT_BSTR)
    return std::nullopt;
  return std::u16string(pel::com::BstrView(result.bstrVal));
}

void CallMemberTolerant(IDispatch* object, const char* member) {
  if (!object) return;
  DISPID id;
  HRESULT hr;
  if (!IdOf(object, member, &id, &hr)) return;  // the object does not have it
  pel::com::Variant result;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  hr = object->Invoke(id, IID_NULL, kLocale, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
  // An object may know the name yet refuse it as a method. That answer is treated like an unknown
  // name, while other failures reach the caller with the member's name.
  if (FAILED(hr) && hr != DISP_E_MEMBERNOTFOUND) throw framekit::OleException(hr, member);
}

}  // namespace docpeek
