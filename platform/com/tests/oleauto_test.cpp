// BSTR, VARIANT coercion, dispatch parameters, OLE dates, SAFEARRAY, GUID text and the
// task allocator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "com/com.h"

using pel::com::Variant;

TEST(Bstr, LengthsAndNarrowForms) {
  const char16_t withNul[] = {u'a', 0, u'b'};
  BSTR b = SysAllocStringLen(withNul, 3);
  EXPECT_EQ(3u, SysStringLen(b));
  EXPECT_EQ(6u, SysStringByteLen(b));
  EXPECT_EQ(0, b[3]);  // always terminated
  ASSERT_TRUE(SysReAllocString(&b, u"longer text"));
  EXPECT_EQ(11u, SysStringLen(b));
  SysFreeString(b);
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(3u, SysStringByteLen(bytes));
  EXPECT_EQ(1u, SysStringLen(bytes));
  SysFreeString(bytes);
  EXPECT_EQ(0u, SysStringLen(nullptr));
  // The system's narrow text is CP932.
  BSTR jp = pel::com::BstrFromCp932("漢字テキスト");
  EXPECT_EQ(std::u16string(u"漢字テキスト"), jp);
  EXPECT_EQ(std::string("漢字テキスト"), pel::com::Cp932FromBstr(jp));
  SysFreeString(jp);
  EXPECT_EQ(std::string("a?b"), pel::com::Cp932FromWide(u"a\u20ACb"));  // no euro sign in CP932
}

TEST(Variant, ChangeTypeConvertsChecksRangesAndRefusesMismatches) {
  struct Case {
    VARTYPE fromVt;
    double from;  // numeric source value
    const char16_t* fromText;
    VARTYPE to;
    HRESULT hr;
    double expect;
    const char16_t* expectText;
  } cases[] = {
      {VT_I4, 70000, nullptr, VT_I2, DISP_E_OVERFLOW, 0, nullptr},
      {VT_I4, -32768, nullptr, VT_I2, S_OK, -32768, nullptr},
      {VT_R8, 2.5, nullptr, VT_I4, S_OK, 2, nullptr},  // halves round to even
      {VT_R8, 3.5, nullptr, VT_I4, S_OK, 4, nullptr},
      {VT_R8, -1.5, nullptr, VT_I2, S_OK, -2, nullptr},
      {VT_I4, -1, nullptr, VT_UI4, DISP_E_OVERFLOW, 0, nullptr},
      {VT_BSTR, 0, u" 123 ", VT_I4, S_OK, 123, nullptr},
      {VT_BSTR, 0, u"１２", VT_I2, S_OK, 12, nullptr},  // full-width digits
      {VT_BSTR, 0, u"1.25", VT_R8, S_OK, 1.25, nullptr},
      {VT_BSTR, 0, u"abc", VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
      {VT_BSTR, 0, u"True", VT_BOOL, S_OK, VARIANT_TRUE, nullptr},
      {VT_I4, -42, nullptr, VT_BSTR, S_OK, 0, u"-42"},
      {VT_R8, 0.1, nullptr, VT_BSTR, S_OK, 0, u"0.1"},
      {VT_EMPTY, 0, nullptr, VT_I4, S_OK, 0, nullptr},
      {VT_NULL, 0, nullptr, VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
      {VT_I2, 5, nullptr, VT_BOOL, S_OK, VARIANT_TRUE, nullptr},
  };
  for (const Case& c : cases) {
    Variant src, dst;
    src.vt = c.fromVt;
    if (c.fromVt == VT_I4) src.lVal = static_cast<LONG>(c.from);
    if (c.fromVt == VT_I2) src.iVal = static_cast<SHORT>(c.from);
    if (c.fromVt == VT_R8) src.dblVal = c.from;
    if (c.fromVt == VT_BSTR) src.bstrVal = SysAllocString(c.fromText);
    std::string what = "from vt " + std::to_string(c.fromVt) + " " + std::to_string(c.from) + " to " +
                       std::to_string(c.to);
    HRESULT hr = VariantChangeType(&dst, &src, 0, c.to);
    ASSERT_EQ(c.hr, hr) << what;
    if (FAILED(hr)) continue;
    EXPECT_EQ(c.to, dst.vt) << what;
    switch (c.to) {
      case VT_I2: EXPECT_EQ(c.expect, dst.iVal) << what; break;
      case VT_I4: EXPECT_EQ(c.expect, dst.lVal) << what; break;
      case VT_R8: EXPECT_EQ(c.expect, dst.dblVal) << what; break;
      case VT_BOOL: EXPECT_EQ(c.expect, dst.boolVal) << what; break;
      case VT_BSTR: EXPECT_EQ(std::u16string(c.expectText), dst.bstrVal) << what; break;
      default: break;
    }
  }
  // By-reference sources are read through.
  LONG target = 9;
  Variant ref, out;
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &target;
  ASSERT_EQ(S_OK, VariantChangeType(&out, &ref, 0, VT_BSTR));
  EXPECT_EQ(std::u16string(u"9"), out.bstrVal);
}

TEST(Variant, DispGetParamCountsFromTheFirstArgumentAndFindsNamedOnes) {
  VARIANT args[3];  // reversed: args[2] is the first argument
  for (VARIANT& a : args) VariantInit(&a);
  args[2].vt = VT_I4, args[2].lVal = 1;
  args[1].vt = VT_BSTR, args[1].bstrVal = SysAllocString(u"x");
  args[0].vt = VT_I2, args[0].iVal = 7;  // named, DISPID 5
  DISPID named[] = {5};
  DISPPARAMS p{args, named, 3, 1};
  Variant v;
  UINT err = 0;
  ASSERT_EQ(S_OK, DispGetParam(&p, 0, VT_I4, &v, &err));
  EXPECT_EQ(1, v.lVal);
  ASSERT_EQ(S_OK, DispGetParam(&p, 5, VT_I4, &v, &err));
  EXPECT_EQ(7, v.lVal);
  EXPECT_EQ(DISP_E_PARAMNOTFOUND, DispGetParam(&p, 2, VT_I4, &v, &err));
  EXPECT_EQ(DISP_E_TYPEMISMATCH, DispGetParam(&p, 1, VT_I4, &v, &err));
  EXPECT_EQ(1u, err);
  VariantClear(&args[1]);
}

TEST(Dates, SystemTimeDosTimeAndOleDatesAgree) {
  struct Case {
    WORD y, mo, d, h, mi, s;
    double date;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1899, 12, 29, 6, 0, 0, -1.25},  // before the epoch the time still counts forward
      {1900, 1, 1, 12, 0, 0, 2.5},
      {2001, 2, 3, 4, 5, 6, 36925.170208333333},
      {9999, 12, 31, 0, 0, 0, 2958465.0},
  };
  for (const Case& c : cases) {
    SYSTEMTIME st{c.y, c.mo, 0, c.d, c.h, c.mi, c.s, 0};
    DATE d;
    ASSERT_TRUE(SystemTimeToVariantTime(&st, &d)) << c.y;
    EXPECT_NEAR(c.date, d, 1e-9) << c.y;
    SYSTEMTIME back{};
    ASSERT_TRUE(VariantTimeToSystemTime(d, &back));
    EXPECT_EQ(c.y, back.wYear);
    EXPECT_EQ(c.d, back.wDay);
    EXPECT_EQ(c.s, back.wSecond);
  }
  SYSTEMTIME bad{2001, 2, 0, 29, 0, 0, 0, 0};  // not a leap year
  DATE d;
  EXPECT_FALSE(SystemTimeToVariantTime(&bad, &d));
  USHORT dosDate, dosTime;
  ASSERT_TRUE(VariantTimeToDosDateTime(36925.170208333333, &dosDate, &dosTime));
  EXPECT_EQ((21 << 9) | (2 << 5) | 3, dosDate);
  EXPECT_EQ((4 << 11) | (5 << 5) | 3, dosTime);  // seconds in two-second steps
  ASSERT_TRUE(DosDateTimeToVariantTime(dosDate, dosTime, &d));
  EXPECT_NEAR(36925.170208333333, d, 1.0 / 86400);
  EXPECT_FALSE(VariantTimeToDosDateTime(0.0, &dosDate, &dosTime));  // before 1980
}

TEST(SafeArray, BoundsElementsAndOwnership) {
  SAFEARRAYBOUND b[2] = {{3, 1}, {2, -1}};  // left-most dimension first
  SAFEARRAY* a = SafeArrayCreate(VT_BSTR, 2, b);
  ASSERT_TRUE(a);
  LONG lo, hi;
  ASSERT_EQ(S_OK, SafeArrayGetLBound(a, 1, &lo));
  ASSERT_EQ(S_OK, SafeArrayGetUBound(a, 1, &hi));
  EXPECT_EQ(1, lo);
  EXPECT_EQ(3, hi);
  ASSERT_EQ(S_OK, SafeArrayGetUBound(a, 2, &hi));
  EXPECT_EQ(0, hi);
  EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetLBound(a, 3, &lo));
  LONG idx[2] = {0, 3};  // right-most dimension first
  BSTR s = SysAllocString(u"cell");
  ASSERT_EQ(S_OK, SafeArrayPutElement(a, idx, s));
  SysFreeString(s);  // the array keeps its own copy
  LONG out[2] = {-2, 1};
  EXPECT_EQ(DISP_E_BADINDEX, SafeArrayPutElement(a, out, s));
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(S_OK, SafeArrayCopy(a, &copy));
  BSTR got = nullptr;
  ASSERT_EQ(S_OK, SafeArrayGetElement(copy, idx, &got));
  EXPECT_EQ(std::u16string(u"cell"), got);
  SysFreeString(got);
  void* data;
  ASSERT_EQ(S_OK, SafeArrayAccessData(a, &data));
  EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(a));
  ASSERT_EQ(S_OK, SafeArrayUnaccessData(a));
  VARTYPE vt;
  ASSERT_EQ(S_OK, SafeArrayGetVartype(a, &vt));
  EXPECT_EQ(VT_BSTR, vt);
  EXPECT_EQ(S_OK, SafeArrayDestroy(a));
  // A VARIANT holding an array frees it with the VARIANT.
  Variant v;
  v.vt = VT_ARRAY | VT_BSTR;
  v.parray = copy;
  SAFEARRAYBOUND grow{5, 0};
  SAFEARRAY* vec = SafeArrayCreateVector(VT_I4, 0, 2);
  ASSERT_EQ(S_OK, SafeArrayRedim(vec, &grow));
  LONG at = 4, value = 77;
  ASSERT_EQ(S_OK, SafeArrayPutElement(vec, &at, &value));
  SafeArrayDestroy(vec);
}

TEST(Guid, TextFormsRoundTripAndMalformedTextIsRefused) {
  const GUID g = {0x5DD3D310, 0xAB30, 0x11D0, {0x88, 0xF0, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E}};
  OLECHAR buf[39];
  ASSERT_EQ(39, StringFromGUID2(g, buf, 39));
  EXPECT_EQ(std::u16string(u"{5DD3D310-AB30-11D0-88F0-00C04FC33D8E}"), buf);
  EXPECT_EQ(0, StringFromGUID2(g, buf, 38));
  GUID back;
  ASSERT_EQ(S_OK, CLSIDFromString(u"{5dd3d310-ab30-11d0-88f0-00c04fc33d8e}", &back));
  EXPECT_EQ(g, back);
  for (const char16_t* bad : {u"{5DD3D310-AB30-11D0-88F0-00C04FC33D8}", u"{5DD3D310-AB30-11D0-88F0-00C04FC33D8EX",
                              u"{5DD3D310AB30-11D0-88F0-00C04FC33D8E0}", u"{5DD3D31G-AB30-11D0-88F0-00C04FC33D8E}"})
    EXPECT_EQ(E_INVALIDARG, IIDFromString(bad, &back)) << pel::com::Cp932FromWide(bad);
  EXPECT_EQ(std::optional<GUID>(g), pel::com::ParseGuid("5DD3D310-AB30-11D0-88F0-00C04FC33D8E", true));
  EXPECT_FALSE(pel::com::ParseGuid("5DD3D310-AB30-11D0-88F0-00C04FC33D8E"));
  GUID a, b;
  ASSERT_EQ(S_OK, CoCreateGuid(&a));
  ASSERT_EQ(S_OK, CoCreateGuid(&b));
  EXPECT_NE(a, b);
  EXPECT_EQ(0x4000, a.Data3 & 0xF000);  // version 4
}

TEST(TaskMemory, AllocatorAnswersSizesAndReallocates) {
  IMalloc* m = nullptr;
  ASSERT_EQ(S_OK, CoGetMalloc(MEMCTX_TASK, &m));
  void* p = m->Alloc(10);
  ASSERT_TRUE(p);
  EXPECT_EQ(10u, m->GetSize(p));
  memset(p, 'x', 10);
  p = CoTaskMemRealloc(p, 100000);
  ASSERT_TRUE(p);
  EXPECT_EQ('x', static_cast<char*>(p)[9]);
  EXPECT_EQ(100000u, m->GetSize(p));
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
  EXPECT_EQ(E_INVALIDARG, CoGetMalloc(0, &m));
}
