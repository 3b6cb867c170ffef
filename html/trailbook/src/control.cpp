// Finding the HTML display control before a host embeds it.
#include <string>

#include "com/errors.h"
#include "com/runtime.h"
#include "trailbook/internal.h"
#include "trailbook/trailbook.h"
#include "win32/codepage.h"

HRESULT GetControlClsid(LPCSTR progId, GUID* clsid) {
  const auto wide = pel::cp932::ToUtf16(progId ? progId : "");
  HRESULT hr = wide ? CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide->c_str()), clsid) : E_INVALIDARG;
  if (FAILED(hr)) {
    if (hr == E_OUTOFMEMORY)
      trailbook::ShowMessage("空きメモリ不足のため、実行できません。");
    else
      trailbook::ShowMessage("OCXが正常に登録されていません。\nLookwellをセットアップし直してください。");
  }
  return hr;
}
