// Late binding through a dispatch table: names, DISPIDs, argument coercion, by-reference
// arguments, properties and automation exceptions.
#include <gtest/gtest.h>

#include "automation.h"
#include "com/com.h"

using pel::com::ComPtr;
using pel::com::InvokeByDispid;
using pel::com::Variant;

namespace {

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override { obj_ = ComPtr<IDispatch>(new TestAutomation(pel::com::ProcessModule()), false); }

  DISPID Id(const char16_t* name) {
    DISPID id = 0;
    EXPECT_EQ(S_OK, pel::com::DispatchIdOf(obj_.Get(), name, &id)) << "no member";
    return id;
  }
  HRESULT Call(const char16_t* name, std::vector<VARIANT> args, VARIANT* result, EXCEPINFO* ex = nullptr,
               WORD flags = DISPATCH_METHOD) {
    return InvokeByDispid(obj_.Get(), Id(name), flags, args.data(), static_cast<UINT>(args.size()), result, ex);
  }

  ComPtr<IDispatch> obj_;
};

VARIANT I4(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}
VARIANT I2(SHORT v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I2;
  x.iVal = v;
  return x;
}
VARIANT Bool(bool v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BOOL;
  x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return x;
}
// The BSTR stays owned by the caller's Variant list below.
VARIANT Str(BSTR b) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = b;
  return x;
}

struct Bstr {
  explicit Bstr(const char16_t* s) : b(SysAllocString(s)) {}
  ~Bstr() { SysFreeString(b); }
  BSTR b;
};

}  // namespace

TEST_F(Dispatch, MembersAreFoundByNameWithoutCaseAndByTheirDispids) {
  EXPECT_EQ(1, Id(u"Add"));
  EXPECT_EQ(1, Id(u"aDD"));
  EXPECT_EQ(kNegateDispid, Id(u"NEGATE"));
  EXPECT_EQ(10, Id(u"name"));
  DISPID id = 5;
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Missing")};
  EXPECT_EQ(DISP_E_UNKNOWNNAME, obj_->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
  EXPECT_EQ(DISPID_UNKNOWN, id);
  Variant r;
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, InvokeByDispid(obj_.Get(), 55, DISPATCH_METHOD, nullptr, 0, &r));
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, obj_->Invoke(1, IID_IDispatch, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr));
}

TEST_F(Dispatch, ArgumentsAreCoercedToTheMembersTypes) {
  Bstr seven(u"7"), abc(u"abc"), def(u"def"), notNumber(u"x1"), jp(u"日本");
  struct Case {
    const char* what;
    const char16_t* member;
    std::vector<VARIANT> args;
    HRESULT hr;
    VARTYPE vt;
    LONG value;  // for integer and Boolean results
  } cases[] = {
      {"I4 + I4", u"Add", {I4(2), I4(40)}, S_OK, VT_I4, 42},
      {"I2 and a numeric BSTR coerced to I4", u"Add", {I2(-5), Str(seven.b)}, S_OK, VT_I4, 2},
      {"I2 result", u"Twice", {I2(21)}, S_OK, VT_I2, 42},
      {"I4 narrowed to I2", u"Twice", {I4(100)}, S_OK, VT_I2, 200},
      {"I4 too large for I2", u"Twice", {I4(70000)}, DISP_E_OVERFLOW, VT_EMPTY, 0},
      {"BOOL", u"Negate", {Bool(false)}, S_OK, VT_BOOL, VARIANT_TRUE},
      {"integer as BOOL", u"Negate", {I4(3)}, S_OK, VT_BOOL, VARIANT_FALSE},
      {"non-numeric text for I4", u"Add", {Str(notNumber.b), I4(1)}, DISP_E_TYPEMISMATCH, VT_EMPTY, 0},
      {"too few arguments", u"Add", {I4(1)}, DISP_E_BADPARAMCOUNT, VT_EMPTY, 0},
      {"too many arguments", u"Negate", {Bool(true), Bool(true)}, DISP_E_BADPARAMCOUNT, VT_EMPTY, 0},
      {"optional argument left out", u"Sum", {I4(1)}, S_OK, VT_I4, 101},
      {"optional argument given", u"Sum", {I4(1), I4(2)}, S_OK, VT_I4, 3},
  };
  for (Case& c : cases) {
    Variant r;
    EXPECT_EQ(c.hr, Call(c.member, c.args, &r)) << c.what;
    EXPECT_EQ(c.vt, r.vt) << c.what;
    LONG got = c.vt == VT_I4 ? r.lVal : c.vt == VT_I2 ? r.iVal : c.vt == VT_BOOL ? r.boolVal : 0;
    EXPECT_EQ(c.value, got) << c.what;
  }
  Variant r;
  ASSERT_EQ(S_OK, Call(u"Concat", {Str(abc.b), Str(def.b)}, &r));
  EXPECT_EQ(std::u16string(u"abcdef"), r.bstrVal);
  // A narrow-string member sees CP932 text and answers CP932 text.
  Variant n;
  ASSERT_EQ(S_OK, Call(u"Narrow", {Str(jp.b)}, &n));
  EXPECT_EQ(std::u16string(u"日本です"), n.bstrVal);
}

TEST_F(Dispatch, ByReferenceArgumentsAreWrittenThrough) {
  Variant a, b;
  a.vt = VT_I4, a.lVal = 1;
  b.vt = VT_BSTR, b.bstrVal = SysAllocString(u"two");
  VARIANT ra, rb;
  VariantInit(&ra);
  VariantInit(&rb);
  ra.vt = rb.vt = VT_BYREF | VT_VARIANT;
  ra.pvarVal = &a;
  rb.pvarVal = &b;
  Variant r;
  ASSERT_EQ(S_OK, Call(u"Swap", {ra, rb}, &r));
  EXPECT_EQ(VT_BSTR, a.vt);
  EXPECT_EQ(std::u16string(u"two"), a.bstrVal);
  EXPECT_EQ(VT_I4, b.vt);
  EXPECT_EQ(1, b.lVal);

  BSTR text = SysAllocString(u"old");
  LONG count = 0;
  VARIANT rt, rc;
  VariantInit(&rt);
  VariantInit(&rc);
  rt.vt = VT_BYREF | VT_BSTR, rt.pbstrVal = &text;
  rc.vt = VT_BYREF | VT_I4, rc.plVal = &count;
  ASSERT_EQ(S_OK, Call(u"Fill", {rt, rc}, &r));
  EXPECT_EQ(std::u16string(u"filled"), text);
  EXPECT_EQ(42, count);
  // A by-value argument where a reference is needed is a type mismatch, reported by position.
  UINT argErr = 99;
  VARIANT args[] = {I4(1), I4(2)};
  EXPECT_EQ(DISP_E_TYPEMISMATCH, InvokeByDispid(obj_.Get(), Id(u"Fill"), DISPATCH_METHOD, args, 2, &r, nullptr, &argErr));
  EXPECT_EQ(1u, argErr);  // rgvarg index of the first argument
  SysFreeString(text);
}

TEST_F(Dispatch, PropertiesGetAndPut) {
  Variant r;
  ASSERT_EQ(S_OK, Call(u"Name", {}, &r, nullptr, DISPATCH_PROPERTYGET));
  EXPECT_EQ(std::u16string(u"初期"), r.bstrVal);
  Bstr v(u"abcde");
  ASSERT_EQ(S_OK, Call(u"Name", {Str(v.b)}, nullptr, nullptr, DISPATCH_PROPERTYPUT));
  Variant count;
  ASSERT_EQ(S_OK, Call(u"Count", {}, &count, nullptr, DISPATCH_PROPERTYGET | DISPATCH_METHOD));
  EXPECT_EQ(5, count.lVal);
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(u"Count", {I4(1)}, nullptr, nullptr, DISPATCH_PROPERTYPUT));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(u"Add", {I4(1)}, nullptr, nullptr, DISPATCH_PROPERTYPUT));
}

TEST_F(Dispatch, RaisingMembersGiveExceptionInfo) {
  Bstr message(u"ファイルが見つかりません");
  EXCEPINFO ex{};
  Variant r;
  EXPECT_EQ(DISP_E_EXCEPTION, Call(u"Fail", {Str(message.b)}, &r, &ex));
  EXPECT_EQ(std::u16string(u"TestAutomation"), ex.bstrSource);
  EXPECT_EQ(std::u16string(u"ファイルが見つかりません"), ex.bstrDescription);
  EXPECT_EQ(E_FAIL, ex.scode);
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrDescription);
  // Also without EXCEPINFO, and from a typed member.
  EXPECT_EQ(DISP_E_EXCEPTION, Call(u"Twice", {I2(20000)}, &r));
}
