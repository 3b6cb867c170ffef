// The COM runtime: per-thread initialisation, and in-process servers registered with regsvr
// and created by ProgID and CLSID.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "automation.h"
#include "com/com.h"
#include "pel/testing.h"
#include "registry_access.h"
#include "win32/windows.h"

using pel::com::ComPtr;

TEST(Runtime, InitialisationIsCountedPerThread) {
  EXPECT_FALSE(pel::com::IsThreadInitialized());
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  std::thread other([] {
    EXPECT_FALSE(pel::com::IsThreadInitialized());
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
  });
  other.join();
  CoUninitialize();
  EXPECT_TRUE(pel::com::IsThreadInitialized());
  CoUninitialize();
  EXPECT_FALSE(pel::com::IsThreadInitialized());
  void* p = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_TestAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IDispatch, &p));
  EXPECT_EQ(S_OK, OleInitialize(nullptr));
  OleUninitialize();
}

namespace {

// Registers the test server with regsvr for the test's lifetime.
class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = pel::testing::BinPath("com_testserver.so");
    ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", path_}));
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(0u, pel::com::LoadedServerCount()) << "the last CoUninitialize lets go of unused servers";
  }
  std::string path_;
};

HRESULT CanUnloadNow(const std::string& path) {
  pel::com::internal::Library lib;  // a second load of the same library, counted once more
  if (!lib.Load(path)) return E_FAIL;
  auto fn = reinterpret_cast<LPFNCANUNLOADNOW>(lib.Proc("DllCanUnloadNow"));
  return fn ? fn() : E_FAIL;
}

}  // namespace

TEST_F(Server, RegisteredServerIsCreatedByProgIdAndClsid) {
  CLSID clsid;
  ASSERT_EQ(S_OK, CLSIDFromProgID(u"PL.TestAutomation.1", &clsid));
  EXPECT_EQ(CLSID_TestAutomation, clsid);
  ASSERT_EQ(S_OK, CLSIDFromString(u"PL.TestAutomation.1", &clsid));  // a ProgID is accepted too
  LPOLESTR progId = nullptr;
  ASSERT_EQ(S_OK, ProgIDFromCLSID(CLSID_TestAutomation, &progId));
  EXPECT_EQ(std::u16string(u"PL.TestAutomation.1"), progId);
  CoTaskMemFree(progId);
  std::string server, model;
  ASSERT_EQ(S_OK, pel::com::InprocServerPath(CLSID_TestAutomation, &server, &model));
  EXPECT_EQ(path_, server);
  EXPECT_EQ("Apartment", model);

  ComPtr<IDispatch> obj;
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, obj.OutVoid()));
  DISPID id;
  ASSERT_EQ(S_OK, pel::com::DispatchIdOf(obj.Get(), u"add", &id));
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = args[1].vt = VT_I4;
  args[0].lVal = 40, args[1].lVal = 2;
  pel::com::Variant r;
  ASSERT_EQ(S_OK, pel::com::InvokeByDispid(obj.Get(), id, DISPATCH_METHOD, args, 2, &r));
  EXPECT_EQ(42, r.lVal);

  // The server stays while an object lives, and may go once it is released.
  EXPECT_EQ(S_FALSE, CanUnloadNow(path_));
  CoFreeUnusedLibraries();
  EXPECT_EQ(1u, pel::com::LoadedServerCount());
  obj.Reset();
  EXPECT_EQ(S_OK, CanUnloadNow(path_));
  CoFreeUnusedLibraries();
  EXPECT_EQ(0u, pel::com::LoadedServerCount());

  ComPtr<IUnknown> second;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TestAutomation, nullptr, CLSCTX_ALL, IID_IUnknown, second.OutVoid()));
  ComPtr<IUnknown> outer(second.Get());
  ComPtr<IUnknown> aggregated;
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            CoCreateInstance(CLSID_TestAutomation, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, aggregated.OutVoid()));
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_TestAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IStorage, &p));
  EXPECT_EQ(nullptr, p);
}

// A library reached through linked folders and a linked name registers the file it is.
TEST_F(Server, ALibraryRegistersItsOwnPathWhateverLinksLeadToIt) {
  pel::testing::ScratchDir scratch("modpath");
  std::string folder = path_.substr(0, path_.rfind('/'));
  ASSERT_EQ(0, symlink(folder.c_str(), (scratch / "bin").c_str()));
  ASSERT_EQ(0, symlink((scratch / "bin/com_testserver.so").c_str(), (scratch / "alias.so").c_str()));
  char real[PATH_MAX];
  ASSERT_NE(nullptr, realpath(path_.c_str(), real));
  for (const std::string& via : {scratch / "bin/com_testserver.so", scratch / "alias.so"}) {
    ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", via}));
    std::string server, model;
    ASSERT_EQ(S_OK, pel::com::InprocServerPath(CLSID_TestAutomation, &server, &model));
    EXPECT_EQ(std::string(real), server) << via;
  }
}

TEST_F(Server, UnknownAndUnregisteredClassesAreReported) {
  const CLSID unknown = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  void* p = nullptr;
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
  CLSID clsid;
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"PL.NoSuchThing.1", &clsid));
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            CoCreateInstance(CLSID_TestAutomation, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p));
  // Unregistering removes the class again.
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/u", "/s", path_}));
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            CoCreateInstance(CLSID_TestAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"PL.TestAutomation.1", &clsid));
  // A class whose library is missing.
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", path_}));
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{6F2C8A10-5B3D-4C7E-9A61-0B2D3E4F5A60}\\InprocServer32",
                                         0, KEY_WRITE, &key));
  const char gone[] = "/nonexistent/server.so";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(gone), sizeof gone));
  RegCloseKey(key);
  EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(CLSID_TestAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
}

// A class's values are read whole whatever their length (the look-up reads them into a buffer
// of its own first), and a second value of the key is read beside the first.
TEST(ClassRegistry, ServerPathsAndModelsOfEveryLengthAndTypeAreReadWhole) {
  pel::testing::FreshStateRoot root;
  const CLSID clsid = {0x0A1B2C3D, 0x1111, 0x2222, {3, 4, 5, 6, 7, 8, 9, 10}};
  const std::string key = "CLSID\\" + pel::com::GuidToString(clsid) + "\\InprocServer32";
  struct Case {
    std::string path;
    DWORD type;
    const char* model;  // null: no ThreadingModel value
    HRESULT expected;
  };
  const Case cases[] = {
      {"/a.so", REG_SZ, "Apartment", S_OK},
      {"/" + std::string(509, 'p') + ".so", REG_SZ, "Both", S_OK},  // 513 bytes with the terminator
      {"/" + std::string(508, 'p') + ".so", REG_SZ, "Free", S_OK},  // 512
      {"/" + std::string(507, 'p') + ".so", REG_EXPAND_SZ, nullptr, S_OK},
      {"/" + std::string(4000, 'q') + ".so", REG_SZ, nullptr, S_OK},
      {"", REG_SZ, "Apartment", REGDB_E_CLASSNOTREG},
      {"\x01\x02\x03\x04", REG_DWORD, "Apartment", REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &h));
    std::string data = c.type == REG_DWORD ? c.path : c.path + '\0';
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, nullptr, 0, c.type, reinterpret_cast<const BYTE*>(data.data()),
                                            static_cast<DWORD>(data.size())));
    RegDeleteValueA(h, "ThreadingModel");
    if (c.model) {
      ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(h, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.model),
                                              static_cast<DWORD>(strlen(c.model) + 1)));
    }
    RegCloseKey(h);
    std::string path = "before", model = "before";
    EXPECT_EQ(c.expected, pel::com::InprocServerPath(clsid, &path, &model)) << c.path.size();
    if (c.expected != S_OK) continue;
    EXPECT_EQ(c.path, path);
    EXPECT_EQ(c.model ? c.model : "", model) << c.path.size();
    EXPECT_EQ(S_OK, pel::com::InprocServerPath(clsid, &path, nullptr));
    EXPECT_EQ(c.path, path);
  }
}

TEST(Regsvr, ReportsLibrariesItCannotUse) {
  std::string regsvr = pel::testing::BinPath("regsvr");
  EXPECT_EQ(2, pel::testing::RunProgram({regsvr}));
  EXPECT_EQ(3, pel::testing::RunProgram({regsvr, "/s", "/nonexistent/library.so"}));
  // A library without the entry point: the COM layer itself.
  EXPECT_EQ(4, pel::testing::RunProgram({regsvr, "/s", pel::testing::BinPath("libpelcom.so")}));
}
