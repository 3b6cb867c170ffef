// Type libraries: loaded from a module's description, registered under HKEY_CLASSES_ROOT,
// found again by id, version and locale, and their type information.
#include <gtest/gtest.h>

#include "com/com.h"
#include "com/typelib.h"
#include "pel/testing.h"
#include "win32/windows.h"

namespace {

DEFINE_GUID(kLib, 0x1F0A5E10, 0x2B3C, 0x4D5E, 0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6);
DEFINE_GUID(kIface, 0x1F0A5E11, 0x2B3C, 0x4D5E, 0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6);

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Value(const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "(none)";
  char v[600];
  DWORD size = sizeof v - 1, type = 0;
  LONG r = RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(v), &size);
  RegCloseKey(h);
  if (r != ERROR_SUCCESS) return "(none)";
  v[size] = 0;
  return v;
}

std::u16string Text(BSTR b) {
  std::u16string s = b ? std::u16string(reinterpret_cast<const char16_t*>(b)) : u"";
  SysFreeString(b);
  return s;
}

}  // namespace

TEST(TypeLib, AModulesDescriptionAnswersAsTypeInformation) {
  const std::u16string path = Wide(pel::testing::BinPath("com_typelibmod.so"));
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(reinterpret_cast<LPCOLESTR>(path.c_str()), &lib), S_OK);
  EXPECT_EQ(lib->GetTypeInfoCount(), 1u);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kIface, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->cFuncs, 3);
  EXPECT_TRUE(attr->guid == kIface);
  info->ReleaseTypeAttr(attr);
  FUNCDESC* f = nullptr;
  ASSERT_EQ(info->GetFuncDesc(2, &f), S_OK);
  EXPECT_EQ(f->memid, 17);
  EXPECT_EQ(f->invkind, INVOKE_FUNC);
  ASSERT_EQ(f->cParams, 1);
  EXPECT_EQ(f->lprgelemdescParam[0].tdesc.vt, VT_BYREF | VT_BSTR);
  EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_BOOL);
  info->ReleaseFuncDesc(f);
  EXPECT_EQ(info->GetFuncDesc(3, &f), TYPE_E_ELEMENTNOTFOUND);
  // Names without case, parameters by position; an unknown name.
  std::u16string n0 = u"add", n1 = u"SECOND", n2 = u"First", n3 = u"Subtract";
  LPOLESTR names[] = {n0.data(), n1.data(), n2.data()};
  MEMBERID ids[3];
  ASSERT_EQ(info->GetIDsOfNames(names, 3, ids), S_OK);
  EXPECT_EQ(ids[0], 16);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);
  LPOLESTR unknown[] = {n3.data()};
  EXPECT_EQ(info->GetIDsOfNames(unknown, 1, ids),
            DISP_E_UNKNOWNNAME);
  BSTR got[3] = {};
  UINT count = 0;
  ASSERT_EQ(info->GetNames(16, got, 3, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(Text(got[0]), u"Add");
  EXPECT_EQ(Text(got[1]), u"First");
  EXPECT_EQ(Text(got[2]), u"Second");
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), u"DCalc");
  EXPECT_EQ(Text(doc), u"A calculator");
  ITypeLib* back = nullptr;
  UINT index = 9;
  ASSERT_EQ(info->GetContainingTypeLib(&back, &index), S_OK);
  EXPECT_EQ(back, lib);
  EXPECT_EQ(index, 0u);
  back->Release();
  info->Release();
  lib->Release();
  // A module without a description, and no module at all.
  const std::u16string other = Wide(pel::testing::BinPath("com_testserver.so"));
  EXPECT_EQ(LoadTypeLib(reinterpret_cast<LPCOLESTR>(other.c_str()), &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(lib, nullptr);
  EXPECT_EQ(LoadTypeLib(reinterpret_cast<LPCOLESTR>(u"/nonexistent/x.so"), &lib), TYPE_E_CANTLOADLIBRARY);
}

TEST(TypeLib, RegistrationIsFoundByIdVersionAndLocaleAndRemovedAgain) {
  const std::string path = pel::testing::BinPath("com_typelibmod.so");
  const std::u16string wide = Wide(path);
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(reinterpret_cast<LPCOLESTR>(wide.c_str()), &lib), S_OK);
  ASSERT_EQ(RegisterTypeLib(lib, reinterpret_cast<LPCOLESTR>(wide.c_str()), nullptr), S_OK);
  lib->Release();
  const std::string key = "TypeLib\\" + pel::com::GuidToString(kLib) + "\\1.0";
  EXPECT_EQ(Value(key), "CALCLIB");
  EXPECT_EQ(Value(key + "\\0\\win32"), path);
  EXPECT_EQ(Value("Interface\\" + pel::com::GuidToString(kIface) + "\\TypeLib"), pel::com::GuidToString(kLib));
  // The Japanese locale falls back on the neutral registration; a higher minor is not there.
  ITypeLib* found = nullptr;
  ASSERT_EQ(LoadRegTypeLib(kLib, 1, 0, 0x411, &found), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(found->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(attr->guid == kLib);
  found->ReleaseTLibAttr(attr);
  found->Release();
  EXPECT_EQ(LoadRegTypeLib(kLib, 1, 1, 0, &found), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(LoadRegTypeLib(kLib, 2, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);
  ASSERT_EQ(UnRegisterTypeLib(kLib, 1, 0, 0, SYS_WIN32), S_OK);
  EXPECT_EQ(Value(key), "(none)");
  EXPECT_EQ(Value("Interface\\" + pel::com::GuidToString(kIface)), "(none)");
  EXPECT_EQ(LoadRegTypeLib(kLib, 1, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(UnRegisterTypeLib(kLib, 1, 0, 0, SYS_WIN32), TYPE_E_LIBNOTREGISTERED);
}
