// The control's four property pages as the module registers them: regsvr writes their classes,
// each is made by CoCreateInstance with its caption, and unregistering takes them away again.
#include <gtest/gtest.h>

#include "com/dispatch.h"
#include "com/runtime.h"
#include "pagepane/htmctrlauto.h"
#include "pel/testing.h"

namespace {

// regsvr runs as a separate program, so the registration it writes is all that lets
// CoCreateInstance find the classes here. The steps must keep their order: register, create,
// unregister, then try to create again.
TEST(PropertyPageClasses, RegisteredMadeWithTheirCaptionsAndUnregistered) {
  const std::string module = pel::testing::BinPath("libpagepane.so");
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", module}), 0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  struct Page {
    CLSID clsid;
    // Null where the test only asks for a caption that isn't empty.
    const char* caption;
  } pages[] = {{CLSID_RURUrizarePropPage, "画像"},
               {CLSID_RURUrizarePpgFont, nullptr},
               {CLSID_RURUrizarePpgColor, "色"},
               {CLSID_RURUrizarePpgExt, nullptr}};
  for (const Page& p : pages) {
    IDispatch* d = nullptr;
    ASSERT_EQ(CoCreateInstance(p.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
              S_OK);
    DISPID id = 0;
    ASSERT_EQ(pel::com::DispatchIdOf(d, u"caption", &id), S_OK);
    pel::com::Variant caption;
    ASSERT_EQ(pel::com::InvokeByDispid(d, id, DISPATCH_PROPERTYGET, nullptr, 0, &caption), S_OK);
    ASSERT_EQ(caption.vt, VT_BSTR);
    // The BSTR is turned into code page 932 bytes first, so the captions in the table must hold
    // those same bytes.
    const std::string text = pel::com::Cp932FromBstr(caption.bstrVal);
    EXPECT_FALSE(text.empty());
    if (p.caption) {
      EXPECT_EQ(text, p.caption);
    }
    d->Release();
  }
  // COM is closed and later opened again around the unregistering, so the last lookup doesn't run
  // in the session that already made these classes.
  CoUninitialize();
  EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/u", "/s", module}), 0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IUnknown* gone = nullptr;
  // Any failure code will do. One class stands for the four, and nothing needs releasing when
  // creation fails.
  EXPECT_NE(CoCreateInstance(CLSID_RURUrizarePpgExt, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&gone)),
            S_OK);
  CoUninitialize();
}

}  // namespace
