// The control's error reporter: its own errors raised from the error table, and every error a
// handler catches handed to the host as the InnerError event.
#pragma once

#include <string>

#include "com/types.h"

namespace docpeek {

class CDOCPEEKCtrl;

// Rows of the control's own error table.
enum ErrorRow { kErrorSuccess = 0, kErrorResources = 1, kErrorMemory = 2 };

class CDocpeekError {
 public:
  explicit CDocpeekError(CDOCPEEKCtrl* control) : control_(control) {}
  // Row 1 marks the control dead first; then the row's error is thrown.
  [[noreturn]] void RaiseError(int row);
  // Inside a catch block: reports the exception being handled. Never throws.
  void ReportCurrent() noexcept;

  struct Report {
    int32_t innerCode;
    std::string description;  // CP932
    HRESULT scode;
    std::string helpFile;
    DWORD helpContext;
  };
  // Fires InnerError with the report. Never throws.
  void Fire(const Report& report) noexcept;

 private:
  CDOCPEEKCtrl* control_;
  static constexpr DISPID kInnerErrorId = 77;
};

// An exception's message as the report carries it: at most 127 bytes, whole characters.
std::string ReportText(std::string_view message);

}  // namespace docpeek
