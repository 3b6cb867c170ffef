// What the viewer control's tests share: a host window with a COM apartment, and typed
// access to the control's properties.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "com/com.h"
#include "com/control.h"
#include "com/dispatch.h"
#include "docpeek/docpeekids.h"

namespace docpeektest {

// A document set of the host's own: the current document's text (DS 6) and the query's terms
// (DS 22), as the search-session server gives them.
class HostDocumentSet final : public pel::com::DispatchObject<HostDocumentSet> {
 public:
  HostDocumentSet(std::string text, std::string terms)
      : DispatchObject(module_), text_(std::move(text)), terms_(std::move(terms)) {}
  std::string Text() { return text_; }
  std::string QueryTerms() { return terms_; }
  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    static const pel::com::DispatchEntry t[] = {
        pel::com::DispProperty<&HostDocumentSet::Text>(u"Text", 6),
        pel::com::DispProperty<&HostDocumentSet::QueryTerms>(u"QueryTerms", 22)};
    return t;
  }

 private:
  static inline pel::com::ServerModule module_;
  std::string text_, terms_;
};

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

// A data object's CF_TEXT (global memory, content aspect), as a host reads SelectedObject; "<none>"
// when it offers none. (The data-object declarations are kept out of the control's units.)
std::string CfTextOf(IUnknown* data);

}  // namespace docpeektest
