// An argument of a late-bound call that owns its value: a CP932 text (as a BSTR), a long or a
// boolean, moved into the argument array of the call and freed with it.
#pragma once

#include <string>

#include "com/oleauto.h"

namespace pel::com {

class CallArg {
 public:
  CallArg() { VariantInit(&v); }
  explicit CallArg(const std::string& cp932) : CallArg() {
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromCp932(cp932);
  }
  explicit CallArg(LONG n) : CallArg() {
    v.vt = VT_I4;
    v.lVal = n;
  }
  static CallArg Bool(bool b) {
    CallArg a;
    a.v.vt = VT_BOOL;
    a.v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return a;
  }
  CallArg(CallArg&& o) noexcept : v(o.v) { VariantInit(&o.v); }
  CallArg(const CallArg&) = delete;
  CallArg& operator=(const CallArg&) = delete;
  ~CallArg() { VariantClear(&v); }
  VARIANT v;
};

}  // namespace pel::com
