// docpresent's strings, errors and inner codes.
#include "docpresent/docpresent.h"

#include <memory>

#include "win32/codepage.h"

namespace docpresent {

namespace {
thread_local std::unique_ptr<Error> t_current;

const char* const kClassNames[kErrorClasses] = {"General", "Dispatch", "Storage", "Document",
                                                "Viewer",  "Control",  "Session", "Summary"};
}  // namespace

BSTR AllocString(std::u16string_view text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
}
void FreeString(BSTR text) { SysFreeString(text); }
BSTR AllocStringFromSjis(std::string_view text) {
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(text);
  return wide ? AllocString(*wide) : nullptr;
}

HelpInfo MakeHelpInfo(std::string_view file, DWORD context, DWORD command) {
  return HelpInfo{std::string(file), context, command};
}

const char* Error::className() const {
  return kClassNames[class_ >= 0 && class_ < kErrorClasses ? class_ : 0];
}

void RaiseError(int errorClass, std::string_view message, HRESULT scode, int32_t value, int32_t code,
                const HelpInfo& help) {
  if (errorClass < 0 || errorClass >= kErrorClasses) errorClass = 0;
  Error error(errorClass, std::string(message), scode, value, code, help);
  t_current = std::make_unique<Error>(error);
  throw error;
}

const Error* CurrentError() { return t_current.get(); }
void ResetErrorState() { t_current.reset(); }

int32_t InnerCodeOf(HRESULT scode) {
  switch (scode) {
    case S_OK:
      return 0;
    case HRESULT(0x80010101L):  // resources
      return kInnerBase + 1;
    case E_OUTOFMEMORY:
      return kInnerBase + 2;
    case E_FAIL:
      return kInnerBase + 3;
    case E_INVALIDARG:
      return kInnerBase + 4;
    case DISP_E_MEMBERNOTFOUND:
      return kInnerBase + 5;
    case DISP_E_EXCEPTION:
      return kInnerBase + 6;
    default:
      return SUCCEEDED(scode) ? 0 : kInnerBase + 0xFFFF;
  }
}

}  // namespace docpresent
