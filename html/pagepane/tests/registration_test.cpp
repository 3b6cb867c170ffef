// The module's self-registration as regtool shows it: regsvr writes the type library, the
// control with its marks and the four pages; unregistering leaves the registry as it was; a
// module whose library is not registered keeps its classes and says which step failed.
#include <gtest/gtest.h>

#include <string>

#include "com/runtime.h"
#include "pagepane/htmctrlauto.h"
#include "pel/testing.h"
#include "win32/registry.h"

// These tests check what the module writes to the registry by comparing text exports of
// HKEY_CLASSES_ROOT taken around each step. The first test registers and unregisters through the
// separate regsvr program; the second calls the two exported entry points in its own process. Both
// work on the same registry state, so the moment at which a snapshot is taken decides what its
// comparison can prove.
extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();

namespace {

// The export runs in a child process, so it shows what another program would see. A non-zero exit
// code is recorded as a failure but does not stop the test; the caller then compares whatever text
// was printed.
std::string ExportClasses(const std::string& scratch) {
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("regtool"), "export", "HKCR"}, scratch);
  EXPECT_EQ(run.code, 0) << run.err;
  return run.out;
}

// A plain substring search. A key expected without a value therefore needs its closing bracket in
// the text, or a longer key name would match as well.
bool Holds(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

TEST(SelfRegistration, RegsvrWritesEveryEntryAndUnregisteringTakesThemAllAway) {
  pel::testing::ScratchDir scratch("regsvc");
  // Another program's entries, and the folders every machine has, stay through both.
  for (const char* key : {".txt", "CLSID", "TypeLib", "Interface"}) {
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating null: 7 characters of "txtfile" plus 1 make 8.
    RegSetValueExA(other, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("txtfile"), 8);
    RegCloseKey(other);
  }
  // Taken after the foreign entries are planted, so they are part of the state that unregistering
  // has to give back.
  const std::string before = ExportClasses(scratch.path());
  const std::string module = pel::testing::BinPath("libpagepane.so");
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", module}), 0);
  const std::string after = ExportClasses(scratch.path());

  // The closing bracket is left off so that subkey names can be appended. Where a value follows in
  // the strings below, the key line, the line break and the value are matched as one piece, which
  // pins the value to its key.
  const std::string control = "[HKEY_CLASSES_ROOT\\CLSID\\{5B1E2A43-6C3D-11D2-A4F1-00608C7E1B25}";
  for (const std::string& line : {
           control + "]\n@=\"pagepane\"",
           control + "\\InprocServer32]\n@=\"" + module + "\"\n\"ThreadingModel\"=\"Apartment\"",
           control + "\\ProgID]\n@=\"PL.HtmlBrowserCtrl.1\"",
           control + "\\Control]",
           control + "\\MiscStatus\\1]\n@=\"131473\"",
           control + "\\ToolboxBitmap32]\n@=\"" + module + ", 1\"",
           control + "\\TypeLib]\n@=\"{5B1E2A40-6C3D-11D2-A4F1-00608C7E1B25}\"",
           control + "\\Version]\n@=\"1.0\"",
           std::string("[HKEY_CLASSES_ROOT\\PL.HtmlBrowserCtrl.1\\CLSID]\n@=\"{5B1E2A43-6C3D-11D2-A4F1-00608C7E1B25}\""),
           std::string("[HKEY_CLASSES_ROOT\\TypeLib\\{5B1E2A40-6C3D-11D2-A4F1-00608C7E1B25}\\1.0]\n@=\"RURURIZARELib\""),
           "[HKEY_CLASSES_ROOT\\TypeLib\\{5B1E2A40-6C3D-11D2-A4F1-00608C7E1B25}\\1.0\\409\\win32]\n@=\"" + module + "\"",
           std::string("[HKEY_CLASSES_ROOT\\Interface\\{5B1E2A41-6C3D-11D2-A4F1-00608C7E1B25}]"),
           std::string("[HKEY_CLASSES_ROOT\\Interface\\{5B1E2A42-6C3D-11D2-A4F1-00608C7E1B25}]"),
           // The pages under their ProgIDs and type names.
           std::string("[HKEY_CLASSES_ROOT\\CLSID\\{5B1E2A44-6C3D-11D2-A4F1-00608C7E1B25}]\n@=\"RURUrizare Property Page\""),
           std::string("[HKEY_CLASSES_ROOT\\CLSID\\{5B1E2A45-6C3D-11D2-A4F1-00608C7E1B25}]\n@=\"RURUrizare Color Property Page\""),
           std::string("[HKEY_CLASSES_ROOT\\CLSID\\{5B1E2A46-6C3D-11D2-A4F1-00608C7E1B25}]\n@=\"RURUrizare Font Property Page\""),
           std::string("[HKEY_CLASSES_ROOT\\CLSID\\{5B1E2A47-6C3D-11D2-A4F1-00608C7E1B25}]\n@=\"HTML Browser Extension Property Page\""),
           std::string("[HKEY_CLASSES_ROOT\\RURUrizare.CRURUrizarePpgExt\\CLSID]\n@=\"{5B1E2A47-6C3D-11D2-A4F1-00608C7E1B25}\""),
           std::string("[HKEY_CLASSES_ROOT\\PL.HtmlBrowserPpgFont.1\\CLSID]\n@=\"{5B1E2A46-6C3D-11D2-A4F1-00608C7E1B25}\""),
       })
    EXPECT_TRUE(Holds(after, line)) << line << "\n---\n" << after;
  // A page is no control.
  EXPECT_FALSE(Holds(after, "{5B1E2A47-6C3D-11D2-A4F1-00608C7E1B25}\\Control]"));

  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/u", "/s", module}), 0);
  // Comparing the whole text catches both a leftover entry and a shared key such as CLSID removed
  // along with the module's own.
  EXPECT_EQ(ExportClasses(scratch.path()), before);
}

TEST(SelfRegistration, WithoutItsTypeLibraryUnregisteringFailsFirstAndKeepsTheClasses) {
  pel::testing::ScratchDir scratch("regsvc");
  ASSERT_EQ(DllRegisterServer(), S_OK);
  ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "TypeLib\\{5B1E2A40-6C3D-11D2-A4F1-00608C7E1B25}"), ERROR_SUCCESS);
  // Taken after the library is deleted, so the later comparison shows whether the failing call
  // itself changed anything.
  const std::string kept = ExportClasses(scratch.path());
  // The literal is above the largest signed 32-bit value, hence the cast to HRESULT before
  // comparing.
  EXPECT_EQ(DllUnregisterServer(), static_cast<HRESULT>(0x80040200));
  EXPECT_EQ(ExportClasses(scratch.path()), kept);
  EXPECT_TRUE(Holds(kept, "[HKEY_CLASSES_ROOT\\CLSID\\{5B1E2A43-6C3D-11D2-A4F1-00608C7E1B25}\\InprocServer32]"));
  // Registered again it unregisters whole, every version of the library with it.
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // Plants a version 0.9 next to the 1.0 just registered, to show that unregistering does not stop
  // at its own version.
  HKEY older = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "TypeLib\\{5B1E2A40-6C3D-11D2-A4F1-00608C7E1B25}\\0.9\\0\\win32", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &older, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(older, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("old.so"), 7);
  RegCloseKey(older);
  EXPECT_EQ(DllUnregisterServer(), S_OK);
  const std::string gone = ExportClasses(scratch.path());
  // The library, both interfaces, the control and the pages have ids running from 5B1E2A40 to
  // 5B1E2A47, so their common start finds a leftover of any of them.
  EXPECT_FALSE(Holds(gone, "5B1E2A4")) << gone;
}

}  // namespace
