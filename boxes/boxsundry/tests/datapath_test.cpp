// The data-path service driven as scripting clients drive it: late-bound through the
// registered automation class, on preference-file and database-list fixtures, and on a box
// built by LWDBBLDJ.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "boxsundry/boxsundry.h"
#include "com/com.h"
#include "com/dispatch.h"
#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::WriteFile;

void SetString(const char* path, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &k), ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

void SetDword(const char* path, const char* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &k), ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}

void AddDatabaseEntry(const std::string& key, const std::string& name, DWORD language) {
  std::string path = "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases\\" + key;
  SetString(path.c_str(), "Name", name);
  SetDword(path.c_str(), "Language", language);
}

// The registered class, created by ProgID and called by name.
class MiscWrap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("libboxsundry.so")}),
              0);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"PL.HFMISCWRAP.1", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_HFMiscWrap);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&wrap_)),
              S_OK);
    pref_ = dir_ / "lwhf.ini";
    SetString("SOFTWARE\\Pellucrane\\LWHF\\1.0\\PrefFileName", "Japanese", pref_);
    SetString("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "LwdataJdata", "C:\\LWDATA");
    AddDatabaseEntry("0", "C:\\boxes\\news", 1);
  }
  void TearDown() override {
    if (wrap_) wrap_->Release();
    CoUninitialize();
  }

  // Calls a member with string and 16-bit integer arguments; the result as a 32-bit number,
  // or the string in *text.
  long Call(const char16_t* name, const std::vector<std::string>& strings, int language = -1,
            std::string* text = nullptr) {
    DISPID id = 0;
    EXPECT_EQ(pel::com::DispatchIdOf(wrap_, name, &id), S_OK);
    std::vector<pel::com::Variant> args(strings.size() + (language >= 0 ? 1 : 0));
    for (size_t i = 0; i < strings.size(); ++i) {
      args[i].vt = VT_BSTR;
      args[i].bstrVal = pel::com::BstrFromCp932(strings[i]);
    }
    if (language >= 0) {
      args.back().vt = VT_I2;
      args.back().iVal = static_cast<SHORT>(language);
    }
    pel::com::Variant result;
    HRESULT hr = pel::com::InvokeByDispid(wrap_, id, DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()),
                                         &result);
    EXPECT_EQ(hr, S_OK);
    if (result.vt == VT_BSTR) {
      if (text) *text = pel::com::Cp932FromBstr(result.bstrVal);
      return 0;
    }
    if (result.vt == VT_BOOL) return result.boolVal ? 1 : 0;
    EXPECT_EQ(result.vt, VT_I2);
    return static_cast<unsigned short>(result.iVal);
  }

  pel::testing::ScratchDir dir_{"miscwrap"};
  std::string pref_;
  IDispatch* wrap_ = nullptr;
};

const char kBefore[] = "[Search]\nTitle\t= x\nDataPath\t= \"C:/LWDATA;C:/boxes\"\nOther\t= y\n";

TEST_F(MiscWrap, DispatchIdentifiersAreOneToSixInOrder) {
  const char16_t* names[] = {u"IsDataBase", u"GetDicVersion", u"ReadDataPath",
                             u"CanAddDataPath", u"AddDataPath", u"DeleteDataPath"};
  for (DISPID i = 0; i < 6; ++i) {
    DISPID id = 0;
    EXPECT_EQ(pel::com::DispatchIdOf(wrap_, names[i], &id), S_OK);
    EXPECT_EQ(id, i + 1);
  }
}

TEST_F(MiscWrap, AddAndDeleteRewriteTheDataPathLineAndKeepABackup) {
  WriteFile(pref_, kBefore);
  std::string text;
  Call(u"ReadDataPath", {}, 1, &text);
  EXPECT_EQ(text, "\"C:/LWDATA;C:/boxes\"");
  // 0x95 0x5C ("表") ends in a backslash byte: written twice in the line.
  EXPECT_EQ(Call(u"CanAddDataPath", {"C:\\mail\\\x95\x5C"}, 1), 0);
  EXPECT_EQ(Call(u"AddDataPath", {"C:\\mail\\\x95\x5C"}, 1), 0);
  EXPECT_EQ(ReadFile(pref_), "[Search]\nTitle\t= x\nDataPath\t= \"C:/LWDATA;C:/boxes;C:/mail/\x95\x5C\x5C\"\nOther\t= y\n");
  EXPECT_EQ(ReadFile(pref_ + ".bak"), kBefore);
  // Already listed: nothing is written.
  const std::string added = ReadFile(pref_);
  WriteFile(pref_ + ".bak", "untouched");
  EXPECT_EQ(Call(u"AddDataPath", {"C:\\boxes"}, 1), 0);
  EXPECT_EQ(ReadFile(pref_ + ".bak"), "untouched");

  EXPECT_EQ(Call(u"DeleteDataPath", {"C:\\boxes"}, 1), 0);
  EXPECT_EQ(ReadFile(pref_), "[Search]\nTitle\t= x\nDataPath\t= \"C:/LWDATA;C:/mail/\x95\x5C\x5C\"\nOther\t= y\n");
  EXPECT_EQ(ReadFile(pref_ + ".bak"), added);
  EXPECT_EQ(Call(u"DeleteDataPath", {"C:\\elsewhere"}, 1), 0);  // not listed: unchanged
  // The data folder itself and a root that holds two boxes of the language stay.
  EXPECT_EQ(Call(u"DeleteDataPath", {"C:\\LWDATA"}, 1), 0xFF06);
  AddDatabaseEntry("1", "C:\\mail\\\x95\x5C\\a", 1);
  AddDatabaseEntry("2", "C:\\mail\\\x95\x5C\\b", 1);
  AddDatabaseEntry("3", "C:\\mail\\\x95\x5C\\c", 2);
  EXPECT_EQ(Call(u"DeleteDataPath", {"C:\\mail\\\x95\x5C"}, 1), 0xFF06);
  EXPECT_EQ(Call(u"DeleteDataPath", {"C:\\mail\\\x95\x5C"}, 2), 0xFF01);  // no English data folder
}

TEST_F(MiscWrap, RefusalsAndTheirCodes) {
  EXPECT_EQ(Call(u"AddDataPath", {"C:\\x"}, 1), 0xFF03);  // no file yet
  EXPECT_EQ(Call(u"AddDataPath", {"C:\\x"}, 2), 0xFF02);  // no English preference file registered
  WriteFile(pref_, "Title\t= x\n");
  EXPECT_EQ(Call(u"AddDataPath", {"C:\\x"}, 1), 0xFF04);
  EXPECT_EQ(Call(u"DeleteDataPath", {"C:\\x"}, 1), 0xFF04);
  std::string text = "unset";
  Call(u"ReadDataPath", {}, 1, &text);
  EXPECT_EQ(text, "");
  // A line already 2,040 characters long takes no new folder, but a listed one is fine.
  std::string value = "\"C:/LWDATA;" + std::string(2040 - 12, 'a') + "\"";
  ASSERT_EQ(value.size(), 2040u);
  WriteFile(pref_, "DataPath\t= " + value + "\n");
  EXPECT_EQ(Call(u"CanAddDataPath", {"C:\\newfolder"}, 1), 0xFF05);
  EXPECT_EQ(Call(u"CanAddDataPath", {"C:\\LWDATA"}, 1), 0);
  EXPECT_EQ(Call(u"AddDataPath", {"C:\\newfolder"}, 1), 0xFF05);
  EXPECT_EQ(ReadFile(pref_), "DataPath\t= " + value + "\n");
  // A folder matches the tail of a longer listed folder.
  WriteFile(pref_, "DataPath\t= \"C:/LWDATA;D:/x/boxes\"\r\n");
  EXPECT_EQ(Call(u"AddDataPath", {"x\\boxes"}, 1), 0);
  EXPECT_EQ(ReadFile(pref_), "DataPath\t= \"C:/LWDATA;D:/x/boxes\"\r\n");
  // Without the database list nothing is deleted.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER");
  EXPECT_EQ(Call(u"DeleteDataPath", {"D:\\x\\boxes"}, 1), 0xFF00);
}

TEST_F(MiscWrap, FunctionsAreExportedByName) {
  HMODULE lib = LoadLibraryA("boxsundry");
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"GetDicVersion", "CanAddDataPath", "AddDataPath", "DeleteDataPath", "DllGetClassObject",
                           "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  FreeLibrary(lib);
  EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/u", "/s", pel::testing::BinPath("libboxsundry.so")}),
            0);
  CLSID clsid;
  EXPECT_NE(CLSIDFromProgID(u"PL.HFMISCWRAP.1", &clsid), S_OK);
}

// A box built by the real builder, its dictionary looked up in the language data folder.
TEST_F(MiscWrap, DictionaryVersionOfABuiltBox) {
  const std::string bin = PEL_BIN_DIR;
  if (access((bin + "/korimo.dic").c_str(), R_OK) != 0 || access((bin + "/ja.clx").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", bin}), 0);
  pel::testing::ScratchDir work("box");
  WriteFile(work / "stdfscan.def", ReadFile(std::string(PEL_SOURCE_ROOT) + "/samples/box/stdfscan.def"));
  WriteFile(work / "ovprefs", "DataPath \"" + work.path() + ";" + bin + "\"\n");
  CreateDirectoryA((work / "docs").c_str(), nullptr);
  WriteFile(work / "docs/a.txt", "今日は晴れの日です。\n");
  WriteFile(work / "list", "DB\nfile:///" + (work / "docs") + "\tTRUE\n");
  pel::testing::RunOptions options;
  options.workDir = work.path();
  auto run = pel::testing::RunCaptured({bin + "/LWDBBLDJ", "/b", "/c", "/s", "build", "list"}, dir_.path(), options);
  ASSERT_EQ(run.code, 100) << run.err;
  const std::string box = work / "DB";

  EXPECT_EQ(Call(u"IsDataBase", {box}), 1);
  SetString("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "LwdataJdata", bin);
  EXPECT_EQ(Call(u"GetDicVersion", {box}), 0);
  EXPECT_EQ(GetDicVersion(box.c_str()), 0);

  // The same dictionary marked as version 4.
  pel::testing::ScratchDir old("olddic");
  std::string dic = ReadFile(bin + "/korimo.dic");
  ASSERT_GT(dic.size(), 18u);
  ASSERT_EQ(dic[18], 5);
  dic[18] = 4;
  WriteFile(old / "korimo.dic", dic);
  SetString("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "LwdataJdata", old.path());
  EXPECT_EQ(Call(u"GetDicVersion", {box}), 0xFF08);
  WriteFile(old / "korimo.dic", "not a dictionary at all");
  EXPECT_EQ(Call(u"GetDicVersion", {box}), 0xFF01);

  EXPECT_EQ(Call(u"IsDataBase", {work / "docs"}), 0);
  EXPECT_EQ(Call(u"GetDicVersion", {work / "docs"}), 0xFF00);
  HKEY k = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", 0, KEY_ALL_ACCESS, &k);
  RegDeleteValueA(k, "LwdataJdata");
  RegCloseKey(k);
  EXPECT_EQ(Call(u"GetDicVersion", {box}), 0xFF01);
}

}  // namespace
