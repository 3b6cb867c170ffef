// BSTR, VARIANT coercion, dispatch argument fetching and OLE dates.
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "com/com.h"
#include "com/owned.h"
#include "win32/codepage.h"

namespace {

std::atomic<size_t> g_bstrs{0};

// A BSTR's block: a 32-bit byte count, then the characters and a NUL character.
BSTR AllocBytes(const void* data, UINT bytes) {
  auto* block = static_cast<unsigned char*>(malloc(sizeof(uint32_t) + bytes + sizeof(char16_t) + 1));
  if (!block) return nullptr;
  uint32_t len = bytes;
  memcpy(block, &len, sizeof len);
  unsigned char* chars = block + sizeof(uint32_t);
  if (data)
    memcpy(chars, data, bytes);
  else
    memset(chars, 0, bytes);
  memset(chars + bytes, 0, sizeof(char16_t) + 1);
  ++g_bstrs;
  return reinterpret_cast<BSTR>(chars);
}

size_t WideLength(const OLECHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

size_t pel::com::BstrCount() { return g_bstrs; }

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(WideLength(psz)));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  if (ui > (UINT_MAX - 16) / sizeof(OLECHAR)) return nullptr;
  return AllocBytes(strIn, ui * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > UINT_MAX - 16) return nullptr;
  return AllocBytes(psz, len);
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  BSTR n = SysAllocString(psz ? psz : u"");
  if (!n) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = n;
  return TRUE;
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  if (!pbstr) return FALSE;
  BSTR n = SysAllocStringLen(psz, len);
  if (!n) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = n;
  return TRUE;
}

void SysFreeString(BSTR b) {
  if (!b) return;
  --g_bstrs;
  free(reinterpret_cast<unsigned char*>(b) - sizeof(uint32_t));
}

UINT SysStringByteLen(BSTR b) {
  if (!b) return 0;
  uint32_t len;
  memcpy(&len, reinterpret_cast<unsigned char*>(b) - sizeof(uint32_t), sizeof len);
  return len;
}

UINT SysStringLen(BSTR b) { return SysStringByteLen(b) / sizeof(OLECHAR); }

namespace pel::com {

std::string Cp932FromWide(std::u16string_view text) {
  if (auto s = pel::cp932::FromUtf16(text)) return std::move(*s);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    auto s = pel::cp932::FromUtf16(text.substr(i, n));
    out += s ? *s : std::string("?");
    i += n - 1;
  }
  return out;
}

std::u16string WideFromCp932(std::string_view text) {
  if (auto s = pel::cp932::ToUtf16(text)) return std::move(*s);
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = (pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    auto s = pel::cp932::ToUtf16(text.substr(i, n));
    out += s ? *s : std::u16string(u"\uFFFD");
    i += n - 1;
  }
  return out;
}

BSTR BstrFromCp932(std::string_view text) {
  std::u16string w = WideFromCp932(text);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string Cp932FromBstr(BSTR text) { return Cp932FromWide(BstrView(text)); }

}  // namespace pel::com

// ---- VARIANT ----

void VariantInit(VARIANTARG* v) {
  if (!v) return;
  memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      if (v->parray) SafeArrayDestroy(v->parray);
    } else {
      switch (v->vt) {
        case VT_BSTR:
          SysFreeString(v->bstrVal);
          break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
          if (v->punkVal) v->punkVal->Release();
          break;
        default:
          break;
      }
    }
  }
  memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT tmp;
  memcpy(&tmp, src, sizeof tmp);
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      if (src->parray) {
        HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (src->vt == VT_BSTR) {
      if (src->bstrVal) {
        tmp.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal), SysStringByteLen(src->bstrVal));
        if (!tmp.bstrVal) return E_OUTOFMEMORY;
      }
    } else if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) {
      if (src->punkVal) src->punkVal->AddRef();
    }
  }
  VariantClear(dest);
  memcpy(dest, &tmp, sizeof tmp);
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  if (!src->byref) return E_INVALIDARG;
  VARTYPE vt = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
  VARIANT tmp;
  VariantInit(&tmp);
  if (vt == VT_VARIANT) {
    const VARIANT* inner = src->pvarVal;
    if (inner->vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
    HRESULT hr = inner->vt & VT_BYREF ? VariantCopyInd(&tmp, inner) : VariantCopy(&tmp, inner);
    if (FAILED(hr)) return hr;
  } else {
    VARIANT shallow;
    VariantInit(&shallow);
    shallow.vt = vt;
    if (vt & VT_ARRAY) {
      shallow.parray = *src->pparray;
    } else {
      switch (vt) {
        case VT_I1:
        case VT_UI1:
          shallow.bVal = *src->pbVal;
          break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
          shallow.iVal = *src->piVal;
          break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        case VT_R4:
          shallow.lVal = *src->plVal;
          break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
          shallow.llVal = *src->pllVal;
          break;
        case VT_BSTR:
          shallow.bstrVal = *src->pbstrVal;
          break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
          shallow.punkVal = *src->ppunkVal;
          break;
        case VT_DECIMAL:
          memcpy(&shallow.decVal, src->pdecVal, sizeof(DECIMAL));
          shallow.vt = VT_DECIMAL;
          break;
        default:
          return DISP_E_BADVARTYPE;
      }
    }
    HRESULT hr = VariantCopy(&tmp, &shallow);
    if (FAILED(hr)) return hr;
  }
  VariantClear(dest);
  memcpy(dest, &tmp, sizeof tmp);
  return S_OK;
}

namespace {

// A scalar value between conversions: an integer when exact, else a real.
struct Number {
  bool isInt;
  long long i;
  unsigned long long u;  // for UI8 above LLONG_MAX
  bool big;
  double d;
};

bool ToNumber(const VARIANT& v, Number* n) {
  *n = Number{true, 0, 0, false, 0};
  switch (v.vt) {
    case VT_EMPTY: return true;
    case VT_I1: n->i = v.cVal; return true;
    case VT_UI1: n->i = v.bVal; return true;
    case VT_I2: n->i = v.iVal; return true;
    case VT_UI2: n->i = v.uiVal; return true;
    case VT_BOOL: n->i = v.boolVal ? -1 : 0; return true;
    case VT_I4: case VT_ERROR: n->i = v.lVal; return true;
    case VT_INT: n->i = v.intVal; return true;
    case VT_UI4: n->i = v.ulVal; return true;
    case VT_UINT: n->i = v.uintVal; return true;
    case VT_I8: n->i = v.llVal; return true;
    case VT_UI8:
      if (v.ullVal > static_cast<unsigned long long>(LLONG_MAX)) {
        n->big = true;
        n->u = v.ullVal;
        n->isInt = false;
        n->d = static_cast<double>(v.ullVal);
      } else {
        n->i = static_cast<long long>(v.ullVal);
      }
      return true;
    case VT_R4: n->isInt = false; n->d = v.fltVal; return true;
    case VT_R8: case VT_DATE: n->isInt = false; n->d = v.dblVal; return true;
    case VT_CY:
      if (v.cyVal.int64 % 10000 == 0) {
        n->i = v.cyVal.int64 / 10000;
      } else {
        n->isInt = false;
        n->d = static_cast<double>(v.cyVal.int64) / 10000.0;
      }
      return true;
    default: return false;
  }
}

std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t");
  size_t b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string AsciiOf(BSTR b) {
  std::string s;
  for (char16_t c : pel::com::BstrView(b)) {
    if (c >= 0xFF10 && c <= 0xFF19) c = static_cast<char16_t>(u'0' + (c - 0xFF10));  // full-width digits
    s += c < 0x80 ? static_cast<char>(c) : '\x01';
  }
  return Trim(s);
}

bool ParseDate(const std::string& s, DATE* out);

bool NumberFromString(BSTR b, Number* n, VARTYPE target) {
  std::string s = AsciiOf(b);
  if (s.empty()) return false;
  if (target == VT_BOOL) {
    if (strcasecmp(s.c_str(), "true") == 0) { *n = Number{true, -1, 0, false, 0}; return true; }
    if (strcasecmp(s.c_str(), "false") == 0) { *n = Number{true, 0, 0, false, 0}; return true; }
  }
  if (target == VT_DATE) {
    DATE d;
    if (ParseDate(s, &d)) { *n = Number{false, 0, 0, false, d}; return true; }
  }
  errno = 0;
  char* end = nullptr;
  long long i = strtoll(s.c_str(), &end, 10);
  if (end && *end == 0 && errno == 0) { *n = Number{true, i, 0, false, 0}; return true; }
  errno = 0;
  double d = strtod(s.c_str(), &end);
  if (!end || *end != 0 || std::isnan(d)) return false;
  *n = Number{false, 0, 0, false, d};
  return true;
}

// Rounds a real to an integer the way automation does: to nearest, halves to even.
bool RealToInt(double d, long long* out) {
  double r = std::nearbyint(d);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
  *out = static_cast<long long>(r);
  return true;
}

HRESULT FromNumber(const Number& n, VARTYPE vt, VARIANT* out) {
  long long i = n.i;
  if (vt != VT_R4 && vt != VT_R8 && vt != VT_DATE && vt != VT_CY && vt != VT_UI8 && !n.isInt) {
    if (n.big) return DISP_E_OVERFLOW;
    if (!RealToInt(n.d, &i)) return DISP_E_OVERFLOW;
  }
  double d = n.isInt ? static_cast<double>(n.i) : n.d;
  auto range = [&](long long lo, long long hi) { return i >= lo && i <= hi; };
  VariantInit(out);
  switch (vt) {
    case VT_I1: if (!range(-128, 127)) return DISP_E_OVERFLOW; out->cVal = static_cast<CHAR>(i); break;
    case VT_UI1: if (!range(0, 255)) return DISP_E_OVERFLOW; out->bVal = static_cast<BYTE>(i); break;
    case VT_I2: if (!range(-32768, 32767)) return DISP_E_OVERFLOW; out->iVal = static_cast<SHORT>(i); break;
    case VT_UI2: if (!range(0, 65535)) return DISP_E_OVERFLOW; out->uiVal = static_cast<USHORT>(i); break;
    case VT_I4: case VT_INT: case VT_ERROR:
      if (!range(INT32_MIN, INT32_MAX)) return DISP_E_OVERFLOW;
      out->lVal = static_cast<LONG>(i);
      break;
    case VT_UI4: case VT_UINT:
      if (!range(0, UINT32_MAX)) return DISP_E_OVERFLOW;
      out->ulVal = static_cast<ULONG>(i);
      break;
    case VT_I8: out->llVal = i; break;
    case VT_UI8:
      if (n.big) { out->ullVal = n.u; break; }
      if (!n.isInt) {
        if (!(n.d > -0.5 && n.d < 18446744073709551616.0)) return DISP_E_OVERFLOW;
        out->ullVal = static_cast<unsigned long long>(std::nearbyint(n.d));
        break;
      }
      if (i < 0) return DISP_E_OVERFLOW;
      out->ullVal = static_cast<unsigned long long>(i);
      break;
    case VT_BOOL: out->boolVal = (n.isInt ? i != 0 : n.d != 0) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R4:
      if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(d);
      break;
    case VT_R8: out->dblVal = d; break;
    case VT_DATE:
      if (d < -657434.0 || d >= 2958466.0) return DISP_E_OVERFLOW;
      out->date = d;
      break;
    case VT_CY: {
      double scaled = d * 10000.0;
      long long c;
      if (!RealToInt(scaled, &c)) return DISP_E_OVERFLOW;
      out->cyVal.int64 = c;
      break;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
  out->vt = vt;
  return S_OK;
}

std::string TrimReal(double d, int digits) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.*G", digits, d);
  return buf;
}

std::string FormatDate(DATE d) {
  SYSTEMTIME st;
  if (!VariantTimeToSystemTime(d, &st)) return std::string();
  char buf[64];
  bool hasTime = st.wHour || st.wMinute || st.wSecond;
  bool hasDate = std::trunc(d) != 0;
  if (hasDate && hasTime)
    snprintf(buf, sizeof buf, "%d/%02d/%02d %d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond);
  else if (hasTime)
    snprintf(buf, sizeof buf, "%d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
  else
    snprintf(buf, sizeof buf, "%d/%02d/%02d", st.wYear, st.wMonth, st.wDay);
  return buf;
}

// "YYYY/MM/DD[ H:MM[:SS]]", "YYYY-MM-DD..." or "H:MM[:SS]".
bool ParseDate(const std::string& s, DATE* out) {
  int y = 0, mo = 0, da = 0, h = 0, mi = 0, se = 0;
  char sep1 = 0, sep2 = 0;
  int consumed = 0;
  SYSTEMTIME st{};
  if (sscanf(s.c_str(), "%d%c%d%c%d%n", &y, &sep1, &mo, &sep2, &da, &consumed) == 5 && sep1 == sep2 &&
      (sep1 == '/' || sep1 == '-')) {
    std::string rest = Trim(s.substr(static_cast<size_t>(consumed)));
    if (!rest.empty()) {
      int n = 0;
      if (sscanf(rest.c_str(), "%d:%d%n", &h, &mi, &n) < 2) return false;
      if (rest[static_cast<size_t>(n)] == ':' && sscanf(rest.c_str() + n + 1, "%d", &se) != 1) return false;
    }
  } else if (sscanf(s.c_str(), "%d:%d", &h, &mi) == 2) {
    y = 1899, mo = 12, da = 30;
    size_t second = s.find(':', s.find(':') + 1);
    if (second != std::string::npos) se = atoi(s.c_str() + second + 1);
  } else {
    return false;
  }
  st.wYear = static_cast<WORD>(y), st.wMonth = static_cast<WORD>(mo), st.wDay = static_cast<WORD>(da);
  st.wHour = static_cast<WORD>(h), st.wMinute = static_cast<WORD>(mi), st.wSecond = static_cast<WORD>(se);
  if (h > 23 || mi > 59 || se > 59) return false;
  return SystemTimeToVariantTime(&st, out) != 0;
}

HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT* out) {
  std::string s;
  switch (v.vt) {
    case VT_EMPTY: break;
    case VT_BOOL:
      s = (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) ? (v.boolVal ? "True" : "False")
                                                            : (v.boolVal ? "-1" : "0");
      break;
    case VT_R4: s = TrimReal(v.fltVal, 7); break;
    case VT_R8: s = TrimReal(v.dblVal, 15); break;
    case VT_DATE: s = FormatDate(v.date); break;
    case VT_CY: s = TrimReal(static_cast<double>(v.cyVal.int64) / 10000.0, 19); break;
    default: {
      Number n;
      if (!ToNumber(v, &n)) return DISP_E_TYPEMISMATCH;
      s = n.big ? std::to_string(n.u) : std::to_string(n.i);
    }
  }
  VariantInit(out);
  out->vt = VT_BSTR;
  out->bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(s.size()));
  if (!out->bstrVal) return E_OUTOFMEMORY;
  for (size_t i = 0; i < s.size(); ++i) out->bstrVal[i] = static_cast<unsigned char>(s[i]);
  return S_OK;
}

HRESULT ChangeScalar(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  if (src.vt == vt) return VariantCopy(out, &src);
  if (vt == VT_VARIANT) return VariantCopy(out, &src);
  if (src.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (vt == VT_EMPTY || vt == VT_NULL) {
    if (vt == VT_NULL) return DISP_E_TYPEMISMATCH;
    VariantInit(out);
    return S_OK;
  }
  if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) {
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      if (!src.punkVal) {
        VariantInit(out);
        out->vt = vt;
        return S_OK;
      }
      void* p = nullptr;
      HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      VariantInit(out);
      out->vt = vt;
      out->punkVal = static_cast<IUnknown*>(p);
      return S_OK;
    }
    if (src.vt != VT_DISPATCH || !src.pdispVal || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
    // An object converts through its value property.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    pel::com::Variant value;
    HRESULT hr = src.pdispVal->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                      &value, nullptr, nullptr);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    if (value.vt == VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    return ChangeScalar(value, flags, vt, out);
  }
  if (vt == VT_BSTR) return ToText(src, flags, out);
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  Number n;
  if (src.vt == VT_BSTR) {
    if (!NumberFromString(src.bstrVal, &n, vt)) return DISP_E_TYPEMISMATCH;
  } else if (!ToNumber(src, &n)) {
    return DISP_E_TYPEMISMATCH;
  }
  if (vt == VT_ERROR && src.vt != VT_I4) return DISP_E_TYPEMISMATCH;
  return FromNumber(n, vt, out);
}

}  // namespace

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if ((vt & (VT_BYREF | VT_VECTOR)) || (vt & VT_ARRAY)) {
    if ((vt & VT_ARRAY) && src->vt == vt) return VariantCopy(dest, src);
    return DISP_E_BADVARTYPE;
  }
  pel::com::Variant value;
  HRESULT hr = VariantCopyInd(&value, src);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  hr = ChangeScalar(value, flags, vt, &result);
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  memcpy(dest, &result, sizeof result);
  return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID, USHORT flags, VARTYPE vt) {
  return VariantChangeType(dest, src, flags, vt);
}

HRESULT DispGetParam(DISPPARAMS* params, UINT position, VARTYPE vt, VARIANT* result, UINT* argErr) {
  if (!params || !result) return E_INVALIDARG;
  VariantInit(result);
  UINT index = UINT_MAX;
  for (UINT i = 0; i < params->cNamedArgs && params->rgdispidNamedArgs; ++i)
    if (params->rgdispidNamedArgs[i] == static_cast<DISPID>(position)) index = i;
  if (index == UINT_MAX) {
    UINT positional = params->cArgs - params->cNamedArgs;
    if (params->cNamedArgs > params->cArgs || position >= positional) return DISP_E_PARAMNOTFOUND;
    index = params->cArgs - 1 - position;
  }
  HRESULT hr = VariantChangeType(result, &params->rgvarg[index], 0, vt);
  if (FAILED(hr) && argErr) *argErr = index;
  if (hr == DISP_E_BADVARTYPE) hr = DISP_E_TYPEMISMATCH;
  return hr;
}

// ---- OLE dates ----

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int* y, unsigned* m, unsigned* d) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = static_cast<long long>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(yy + (*m <= 2));
}

const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
unsigned DaysInMonth(int y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

INT SystemTimeToVariantTime(LPSYSTEMTIME st, DATE* out) {
  if (!st || !out) return FALSE;
  if (st->wYear < 100 || st->wYear > 9999 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59)
    return FALSE;
  long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - kEpochOffset;
  double frac = (st->wHour * 3600.0 + st->wMinute * 60.0 + st->wSecond) / 86400.0;
  *out = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
  return TRUE;
}

INT VariantTimeToSystemTime(DATE d, LPSYSTEMTIME st) {
  if (!st || !(d >= -657434.0 && d < 2958466.0)) return FALSE;
  double whole = std::trunc(d);
  double frac = std::fabs(d - whole);
  long long days = static_cast<long long>(whole);
  long long secs = std::llround(frac * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    days += d >= 0 ? 1 : -1;
  }
  int y;
  unsigned m, dd;
  CivilFromDays(days + kEpochOffset, &y, &m, &dd);
  if (y < 100 || y > 9999) return FALSE;
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(dd);
  long long dow = (days + kEpochOffset + 4) % 7;  // 1970-01-01 was a Thursday
  st->wDayOfWeek = static_cast<WORD>(dow < 0 ? dow + 7 : dow);
  st->wHour = static_cast<WORD>(secs / 3600);
  st->wMinute = static_cast<WORD>(secs / 60 % 60);
  st->wSecond = static_cast<WORD>(secs % 60);
  st->wMilliseconds = 0;
  return TRUE;
}

INT DosDateTimeToVariantTime(USHORT dosDate, USHORT dosTime, DATE* out) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(1980 + (dosDate >> 9));
  st.wMonth = static_cast<WORD>((dosDate >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(dosDate & 0x1F);
  st.wHour = static_cast<WORD>(dosTime >> 11);
  st.wMinute = static_cast<WORD>((dosTime >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((dosTime & 0x1F) * 2);
  return SystemTimeToVariantTime(&st, out);
}

INT VariantTimeToDosDateTime(DATE d, USHORT* dosDate, USHORT* dosTime) {
  SYSTEMTIME st;
  if (!dosDate || !dosTime || !VariantTimeToSystemTime(d, &st)) return FALSE;
  if (st.wYear < 1980 || st.wYear > 2107) return FALSE;
  *dosDate = static_cast<USHORT>((st.wYear - 1980) << 9 | st.wMonth << 5 | st.wDay);
  *dosTime = static_cast<USHORT>(st.wHour << 11 | st.wMinute << 5 | st.wSecond / 2);
  return TRUE;
}
