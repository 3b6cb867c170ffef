// What the viewer control's tests share: a host window with a COM apartment, and typed
// access to the control's properties.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "com/com.h"
#include "com/control.h"
#include "docpeek/docpeekids.h"

namespace docpeektest {

class Host : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The control's property as a VARIANT of `vt`.
  void Get(DISPID id, VARTYPE vt, pel::com::Variant* out);
  // A put straight through IDispatch, with the exception information.
  HRESULT Put(DISPID id, const VARIANT& value, EXCEPINFO* info = nullptr);
  HRESULT PutInt(DISPID id, int32_t v, EXCEPINFO* info = nullptr);
  HRESULT PutDouble(DISPID id, double v, EXCEPINFO* info = nullptr);
  HRESULT PutText(DISPID id, const char16_t* v);
  int32_t Int(DISPID id);
  bool Bool(DISPID id);
  double Double(DISPID id);
  std::u16string Text(DISPID id);
  // Writes the state root's creation readings ("memory ..." / "resources ...").
  static void WriteReadings(const std::string& lines);
  static void WriteOsVersion(const std::string& keyword);
  // A pixel of the window after it painted what was invalid.
  static COLORREF Pixel(HWND window, int x, int y);

  HWND host_ = nullptr;
  RECT pos_{0, 0, 300, 200};
  pel::com::ControlSite site_;
};

}  // namespace docpeektest
