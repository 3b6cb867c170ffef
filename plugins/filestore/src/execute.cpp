// Opening a document for the user, through the layer's document opener.
#include "internal.h"
#include "win32/shell.h"
#include "win32/windows.h"

namespace filestore {

HRESULT OpenDocument(const std::string& path, const char16_t* verb) {
  std::string v = verb ? pel::cp932::FromUtf16(verb).value_or("?") : "";
  intptr_t r = reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, v.c_str(), path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (r <= 32) return r == SE_ERR_ACCESSDENIED ? E_ACCESSDENIED : E_FAIL;
  Sleep(ProcessSettings().executeWaitMs);
  return S_OK;
}

}  // namespace filestore
