// A container's call of the control's DrawData(url, 0, empty, target, frameId, 0, "", 0, 0, "",
// 0) through its dispatch interface by DISPID; the control's answer lands in `result`.
#pragma once

#include <string>

#include "com/dispatch.h"
#include "com/oleauto.h"

inline HRESULT CallDrawData(IDispatch* control, DISPID drawData, const std::string& url, const std::string& target,
                            LONG frameId, pel::com::Variant* result) {
  pel::com::Variant a[11];
  a[0].vt = a[3].vt = a[6].vt = a[9].vt = VT_BSTR;
  a[0].bstrVal = pel::com::BstrFromCp932(url);
  a[3].bstrVal = pel::com::BstrFromCp932(target);
  a[6].bstrVal = pel::com::BstrFromCp932("");
  a[9].bstrVal = pel::com::BstrFromCp932("");
  for (int i : {1, 4, 5, 7, 8, 10}) a[i].vt = VT_I4, a[i].lVal = 0;
  a[4].lVal = frameId;
  return pel::com::InvokeByDispid(control, drawData, DISPATCH_METHOD, a, 11, result);
}
