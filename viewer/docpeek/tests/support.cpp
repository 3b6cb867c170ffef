// The tests' host window and property helpers.
#include "support.h"

#include "pel/testing.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

namespace docpeektest {

// The apartment comes first because the controls that derived fixtures create need COM, and the
// window must exist before a fixture attaches a control to it.
void Host::SetUp() {
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DocpeekTestHost";
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  // Runs for every test. Once the class name is registered, a repeated call fails, but the
  // existing class still serves CreateWindowExA.
  RegisterClassA(&wc);
  host_ = CreateWindowExA(0, "DocpeekTestHost", "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_TRUE(host_);
}

void Host::TearDown() {
  // The control goes before the window that hosts it, and both go before CoUninitialize, since
  // releasing COM objects needs the apartment.
  site_.Destroy();
  DestroyWindow(host_);
  CoUninitialize();
}

void Host::Get(DISPID id, VARTYPE vt, pel::com::Variant* out) {
  // EXPECT lets the test go on after a failure, so the typed getters below still read the variant.
  EXPECT_EQ(S_OK, site_.GetProperty(id, vt, out)) << "property " << id;
}
int32_t Host::Int(DISPID id) {
  pel::com::Variant v;
  Get(id, VT_I4, &v);
  return v.lVal;
}
bool Host::Bool(DISPID id) {
  pel::com::Variant v;
  Get(id, VT_BOOL, &v);
  return v.boolVal != 0;
}
double Host::Double(DISPID id) {
  pel::com::Variant v;
  Get(id, VT_R8, &v);
  return v.dblVal;
}

HRESULT Host::Put(DISPID id, const VARIANT& value, EXCEPINFO* info) {
  // Automation requires the new value of a property put to be a named argument with this id.
  DISPID named = DISPID_PROPERTYPUT;
  // A shallow copy, because DISPPARAMS wants a non-const pointer. A string in it still belongs to
  // the caller.
  VARIANT arg = value;
  DISPPARAMS params{&arg, &named, 1, 1};
  EXCEPINFO local{};
  HRESULT hr = site_.Dispatch()->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, info ? info : &local,
                                        nullptr);
  // With info given, its strings are the caller's to free; otherwise they are freed here.
  // SysFreeString accepts null, so success needs no special case.
  if (!info) {
    SysFreeString(local.bstrSource);
    SysFreeString(local.bstrDescription);
    SysFreeString(local.bstrHelpFile);
  }
  return hr;
}

HRESULT Host::PutInt(DISPID id, int32_t v, EXCEPINFO* info) {
  VARIANT value;
  value.vt = VT_I4;
  value.lVal = v;
  return Put(id, value, info);
}

HRESULT Host::PutDouble(DISPID id, double v, EXCEPINFO* info) {
  VARIANT value;
  value.vt = VT_R8;
  value.dblVal = v;
  return Put(id, value, info);
}

HRESULT Host::PutText(DISPID id, const char16_t* v) {
  pel::com::Variant value;
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(v));
  return Put(id, value);
}

std::u16string Host::Text(DISPID id) {
  pel::com::Variant v;
  Get(id, VT_BSTR, &v);
  return std::u16string(pel::com::BstrView(v.bstrVal));
}

void Host::WriteReadings(const std::string& lines) { pel::testing::WriteFile(pel::StateRoot() + "/docpeek-free", lines); }

void Host::WriteOsVersion(const std::string& keyword) {
  pel::testing::WriteFile(pel::StateRoot() + "/osversion", keyword + "\n");
}

}  // namespace docpeektest

namespace docpeektest {
COLORREF Host::Pixel(HWND window, int x, int y) {
  UpdateWindow(window);
  HDC dc = GetDC(window);
  // Client coordinates. GetPixel returns CLR_INVALID for a point outside the clipping region, for
  // instance a covered one.
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}
}  // namespace docpeektest
