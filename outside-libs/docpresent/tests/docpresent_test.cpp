// docpresent: errors raised from table rows stay current until their handling ends; inner codes.
#include <gtest/gtest.h>

#include "docpresent/docpresent.h"

namespace {

TEST(DocPresent, RaisedErrorCarriesItsRowAndStaysCurrentUntilReset) {
  docpresent::HelpInfo help = docpresent::MakeHelpInfo("DOCPEEK.HLP", 0x30002, 0x60000);
  try {
    docpresent::RaiseError(5, "メモリーがありません", E_OUTOFMEMORY, 800, 0x340002, help);
    FAIL() << "no throw";
  } catch (const docpresent::Error& e) {
    EXPECT_EQ(e.errorClass(), 5);
    EXPECT_STREQ(e.className(), "Control");
    EXPECT_EQ(e.message(), "メモリーがありません");
    EXPECT_EQ(e.scode(), E_OUTOFMEMORY);
    EXPECT_EQ(e.value(), 800);
    EXPECT_EQ(e.code(), 0x340002);
    EXPECT_EQ(e.help().file, "DOCPEEK.HLP");
    EXPECT_EQ(e.help().context, 0x30002u);
    EXPECT_EQ(e.help().command, 0x60000u);
  }
  ASSERT_NE(docpresent::CurrentError(), nullptr);
  EXPECT_EQ(docpresent::CurrentError()->code(), 0x340002);
  docpresent::ResetErrorState();
  EXPECT_EQ(docpresent::CurrentError(), nullptr);
  // A class outside the table raises through the general one.
  try {
    docpresent::RaiseError(99, "x", E_FAIL, 0, 0, help);
  } catch (const docpresent::Error& e) {
    EXPECT_EQ(e.errorClass(), 0);
  }
  docpresent::ResetErrorState();
}

TEST(DocPresent, InnerCodesOfStatusCodes) {
  EXPECT_EQ(docpresent::InnerCodeOf(S_OK), 0);
  EXPECT_EQ(docpresent::InnerCodeOf(S_FALSE), 0);
  EXPECT_EQ(docpresent::InnerCodeOf(E_OUTOFMEMORY), 0x340002);
  EXPECT_EQ(docpresent::InnerCodeOf(HRESULT(0x80010101L)), 0x340001);
  EXPECT_EQ(docpresent::InnerCodeOf(HRESULT(0x80040123L)), 0x34FFFF);
}

TEST(DocPresent, StringsFromShiftJisAndUtf16) {
  BSTR a = docpresent::AllocStringFromSjis("要約文");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::u16string(a, SysStringLen(a)), u"要約文");
  docpresent::FreeString(a);
  BSTR b = docpresent::AllocString(u"");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 0u);
  docpresent::FreeString(b);
  docpresent::FreeString(nullptr);
}

}  // namespace
