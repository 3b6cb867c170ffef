// Opening a document for the user through the layer's guarded opener (ShellExecuteA), which
// refuses programs, scripts and launchers whatever their name.
#include "internal.h"
#include "win32/shellexec.h"
#include "win32/windows.h"

namespace filestore {
namespace {

bool VerbIsOpen(const char16_t* verb) {
  if (!verb || !*verb) return true;
  std::u16string v(verb);
  for (char16_t& c : v)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return v == u"open";
}

}  // namespace

HRESULT OpenDocument(const std::string& path, const char16_t* verb) {
  if (!VerbIsOpen(verb)) return E_ACCESSDENIED;
  // The layer's opener refuses what opening would run, and starts the desktop's opener.
  INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (r == SE_ERR_ACCESSDENIED) return E_ACCESSDENIED;
  if (r <= 32) return E_FAIL;
  Sleep(ProcessSettings().executeWaitMs);
  return S_OK;
}

}  // namespace filestore
