// The automation object of the tests: one member per argument and result kind.
#pragma once

#include <optional>
#include <string>

#include "com/com.h"

// {6F2C8A10-5B3D-4C7E-9A61-0B2D3E4F5A60}
DEFINE_GUID(CLSID_TestAutomation, 0x6F2C8A10, 0x5B3D, 0x4C7E, 0x9A, 0x61, 0x0B, 0x2D, 0x3E, 0x4F, 0x5A, 0x60);
inline constexpr const char* kTestAutomationProgId = "PL.TestAutomation.1";
inline constexpr DISPID kNegateDispid = 100;

class TestAutomation : public pel::com::DispatchObject<TestAutomation> {
 public:
  explicit TestAutomation(pel::com::ServerModule& module) : DispatchObject(module) {}

  int32_t Add(int32_t a, int32_t b) { return a + b; }
  int16_t Twice(int16_t v) {
    if (v > 16383 || v < -16384) throw pel::com::DispatchException(u"TestAutomation", u"値が大きすぎます");
    return static_cast<int16_t>(v * 2);
  }
  std::u16string Concat(std::u16string a, std::u16string b) { return a + b; }
  bool Negate(bool b) { return !b; }
  std::string Narrow(std::string s) { return s + "です"; }
  // By-reference VARIANTs: swaps what the two refer to.
  void Swap(VARIANT* a, VARIANT* b) {
    VARIANT* x = pel::com::RefTarget(a);
    VARIANT* y = pel::com::RefTarget(b);
    VARIANT t = *x;
    *x = *y;
    *y = t;
  }
  // By-reference BSTR and long.
  void Fill(BSTR* text, int32_t* count) {
    SysReAllocString(text, u"filled");
    *count = 42;
  }
  int32_t Sum(int32_t a, std::optional<int32_t> b) { return a + b.value_or(100); }
  void Fail(std::u16string message) { throw pel::com::DispatchException(u"TestAutomation", message); }
  std::u16string GetName() { return name_; }
  void SetName(std::u16string n) { name_ = std::move(n); }
  int32_t GetCount() { return static_cast<int32_t>(name_.size()); }

  static std::span<const pel::com::DispatchEntry> DispatchEntries() {
    using namespace pel::com;
    static const DispatchEntry table[] = {
        DispMethod<&TestAutomation::Add>(u"Add"),                      // 1
        DispMethod<&TestAutomation::Twice>(u"Twice"),                  // 2
        DispMethod<&TestAutomation::Concat>(u"Concat"),                // 3
        DispMethod<&TestAutomation::Negate>(u"Negate", kNegateDispid),
        DispMethod<&TestAutomation::Narrow>(u"Narrow"),                // 5
        DispMethod<&TestAutomation::Swap>(u"Swap"),                    // 6
        DispMethod<&TestAutomation::Fill>(u"Fill"),                    // 7
        DispMethod<&TestAutomation::Sum>(u"Sum"),                      // 8
        DispMethod<&TestAutomation::Fail>(u"Fail"),                    // 9
        DispProperty<&TestAutomation::GetName, &TestAutomation::SetName>(u"Name"),  // 10
        DispProperty<&TestAutomation::GetCount>(u"Count"),             // 11
    };
    return table;
  }

 private:
  std::u16string name_ = u"初期";
};
