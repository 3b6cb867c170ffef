// docpresent: typed values and UTF-16 strings for automation calls, the presentation object
// interface, and errors raised from error-table rows with help information. An error raised
// here is thrown as docpresent::Error and stays the thread's current error until
// ResetErrorState ends its handling.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "com/oleauto.h"

#define DOCPRESENT_API PEL_EXPORT

// The object interface of presentation objects (a dispatch interface).
DEFINE_GUID(IID_IDocPresentObject, 0x22E5FCA0, 0x03B6, 0x11CF, 0x96, 0xD6, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4);

namespace docpresent {

// Fresh UTF-16 strings for automation arguments; FreeString of null does nothing.
DOCPRESENT_API BSTR AllocString(std::u16string_view text);
DOCPRESENT_API void FreeString(BSTR text);
// Shift-JIS text as a fresh UTF-16 string (null when it does not convert).
DOCPRESENT_API BSTR AllocStringFromSjis(std::string_view text);

// Where the help for an error is: the file, the topic and the help command.
struct HelpInfo {
  std::string file;
  DWORD context = 0;
  DWORD command = 0;
};
DOCPRESENT_API HelpInfo MakeHelpInfo(std::string_view file, DWORD context, DWORD command);

// An error of a table row: what the handler of the control reports.
class DOCPRESENT_API Error : public std::exception {
 public:
  Error(int errorClass, std::string message, HRESULT scode, int32_t value, int32_t code, HelpInfo help)
      : class_(errorClass), message_(std::move(message)), scode_(scode), value_(value), code_(code),
        help_(std::move(help)) {}
  // The entry of the table of error classes the error was raised through.
  int errorClass() const { return class_; }
  const char* className() const;
  const std::string& message() const { return message_; }  // CP932
  const char* what() const noexcept override { return message_.c_str(); }
  HRESULT scode() const { return scode_; }
  int32_t value() const { return value_; }
  int32_t code() const { return code_; }
  const HelpInfo& help() const { return help_; }

 private:
  int class_;
  std::string message_;
  HRESULT scode_;
  int32_t value_;
  int32_t code_;
  HelpInfo help_;
};

// The classes of errors (index 5: errors of the controls built on the framework). An index
// outside the table raises through the general class 0.
inline constexpr int kErrorClasses = 8;

// Records the error as the thread's current one and throws it.
[[noreturn]] DOCPRESENT_API void RaiseError(int errorClass, std::string_view message, HRESULT scode, int32_t value,
                                            int32_t code, const HelpInfo& help);
// The thread's current error (null when none) and the end of its handling.
DOCPRESENT_API const Error* CurrentError();
DOCPRESENT_API void ResetErrorState();

// The inner code of a status code: the controls' own codes (0x340000 + n) for the conditions
// they know, 0x340000 + 0xFFFF for any other failure, 0 for success.
DOCPRESENT_API int32_t InnerCodeOf(HRESULT scode);
inline constexpr int32_t kInnerBase = 0x340000;

}  // namespace docpresent
