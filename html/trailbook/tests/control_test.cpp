// Checking the display control's declarations through its class information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/control.h"
#include "com/typelib.h"
#include "mfc/ui_hooks.h"
#include "trailbook/trailbook.h"
#include "user/user.h"
#include "win32/codepage.h"

namespace {

using pel::com::TypeLibMember;
using pel::com::TypeLibParam;

// Feeds MapControlDispIds a type library built from the tables below, in which some declarations
// differ from what the library expects. Control hands out that library's class description through
// GetClassInfo, and Record collects the message shown for a mismatch. The test then checks that
// matching members get their dispatch id, that differing ones get -1, and that the messages come
// in the expected order.
DEFINE_GUID(kLib, 0x5a1c0001, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01);
DEFINE_GUID(kMain, 0x5a1c0002, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02);
DEFINE_GUID(kEvents, 0x5a1c0003, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03);
DEFINE_GUID(kClass, 0x5a1c0004, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x04);

// DrawData with ten parameters instead of eleven; URL declared as a number.
const TypeLibParam kTen[] = {{u"a", VT_BSTR}, {u"b", VT_I4}, {u"c", VT_VARIANT}, {u"d", VT_BSTR}, {u"e", VT_I4},
                             {u"f", VT_I4},   {u"g", VT_BSTR}, {u"h", VT_I4},    {u"i", VT_I4},   {u"j", VT_BSTR}};
const TypeLibParam kOneBstr[] = {{u"url", VT_BSTR}};
const TypeLibParam kOneI4[] = {{u"code", VT_I4}};
// The mapping stores an id at the position one below it: WindowName with id 1 lands in members[0],
// NotifyVisitedURL with id 22 in members[21].
const TypeLibMember kMainMembers[] = {
    {u"WindowName", 1, INVOKE_PROPERTYGET, VT_BSTR, nullptr, 0},
    {u"URL", 2, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"DrawData", 17, INVOKE_FUNC, VT_BOOL, kTen, 10},
    {u"NotifyVisitedURL", 22, INVOKE_FUNC, VT_EMPTY, kOneBstr, 1},
    {u"ExistTargetWindow", 21, INVOKE_FUNC, VT_BOOL, kOneI4, 1},
};
// DrawFinish fits and takes events[2]; DrawRefuse returns VT_I4, which is reported as a wrong
// return type.
const TypeLibMember kEventMembers[] = {
    {u"DrawFinish", 3, INVOKE_FUNC, VT_EMPTY, kOneI4, 1},
    {u"DrawRefuse", 2, INVOKE_FUNC, VT_I4, kOneI4, 1},
};
const pel::com::TypeLibInterface kInterfaces[] = {
    {kMain, u"_DRURUrizare", u"", kMainMembers, 5},
    {kEvents, u"_DRURUrizareEvents", u"", kEventMembers, 2},
};
const pel::com::TypeLibImplType kImpl[] = {{kMain, IMPLTYPEFLAG_FDEFAULT},
                                           {kEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const pel::com::TypeLibCoclass kClasses[] = {{kClass, u"Urizare", u"", kImpl, 2}};
const pel::com::TypeLibDescription kDesc{kLib, 1, 0, 0, u"Test", u"", kInterfaces, 2, kClasses, 1};

// Lives on the test's stack, so Release only counts down and never deletes.
struct Control : IProvideClassInfo {
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IProvideClassInfo) {
      *out = static_cast<IProvideClassInfo*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    pel::com::ComPtr<ITypeLib> lib;
    HRESULT hr = pel::com::TypeLibFromDescription(&kDesc, lib.Out());
    // kClass picks the coclass, whose implementation flags tell the main interface from the event
    // source.
    return FAILED(hr) ? hr : lib->GetTypeInfoOfGuid(kClass, info);
  }
};

std::vector<std::string> g_shown;
int Record(LPCSTR text, UINT) {
  g_shown.push_back(text);
  return 1;
}

// s must have a code page 932 form, since the conversion's result is dereferenced directly.
std::string Sjis(const char8_t* s) { return *pel::cp932::FromUtf8(reinterpret_cast<const char*>(s)); }

TEST(ControlIds, DeclarationsThatDifferStayUnmapped) {
  HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  SetActiveWindow(owner);
  pel::mfc::SetMessageBoxHandler(&Record);
  Control control;
  LONG members[40], events[20];
  // A value other than -1 in the last elements shows that the mapping resets the arrays to their
  // ends, including positions this type library never declares.
  members[39] = events[19] = 5;
  ASSERT_TRUE(MapControlDispIds(&control, members, 40, events, 20));
  pel::mfc::SetMessageBoxHandler(nullptr);
  EXPECT_EQ(members[0], 1);    // WindowName
  EXPECT_EQ(members[1], -1);   // URL: a number
  EXPECT_EQ(members[16], -1);  // DrawData: ten parameters
  EXPECT_EQ(members[21], 22);  // NotifyVisitedURL
  EXPECT_EQ(members[20], -1);  // ExistTargetWindow: a number parameter
  EXPECT_EQ(members[39], -1);
  EXPECT_EQ(events[2], 3);
  EXPECT_EQ(events[1], -1);
  EXPECT_EQ(events[19], -1);
  const std::vector<std::string> want = {
      Sjis(u8"URLプロパティのタイプが違います。"), Sjis(u8"DrawDataメソッドの引数の数が違います。"),
      Sjis(u8"ExistTargetWindowメソッドの1番目の引数のタイプが違います。"),
      Sjis(u8"DrawRefuseイベントの返値のタイプが違います。")};
  // URL comes before DrawData and ExistTargetWindow, and the event comes last; the order is part
  // of the check.
  EXPECT_EQ(g_shown, want);
  DestroyWindow(owner);
  // Without a control the call fails, yet it still resets: members[0] held 1 until here.
  EXPECT_FALSE(MapControlDispIds(nullptr, members, 2, events, 2));
  EXPECT_EQ(members[0], -1);
}

}  // namespace
