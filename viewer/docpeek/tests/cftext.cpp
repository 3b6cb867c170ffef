// The text a host reads from a data object, apart from the control's headers.
#include <string>

#include "com/dataobject.h"
#include "user/clipboard.h"
#include "win32/globalmem.h"

namespace docpeektest {

std::string CfTextOf(IUnknown* data) {
  IDataObject* object = nullptr;
  if (!data || FAILED(data->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&object))) || !object)
    return "<none>";
  FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  std::string text = "<none>";
  if (SUCCEEDED(object->GetData(&format, &medium)) && medium.tymed == TYMED_HGLOBAL) {
    if (const char* p = static_cast<const char*>(GlobalLock(medium.hGlobal))) text = p;
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
  }
  object->Release();
  return text;
}

}  // namespace docpeektest
