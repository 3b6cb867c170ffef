// The wizard as its hosts run it: the library loaded by name, its exports resolved through its
// export table and through the automation object, the pages driven by a timer of the host that
// clicks the buttons of whichever page is up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "boxguide/boxguide.h"
#include "com/com.h"
#include "com/dispatch.h"
#include "gdi/gdi.h"
#include "pagescript.h"
#include "pel/testing.h"
#include "treescript.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/errors.h"
#include "win32/library.h"
#include "win32/path.h"
#include "win32/registry.h"
#include "win32/windows.h"

namespace {

// Each test gets a freshly loaded library and reaches the wizard only through pointers that
// GetProcAddress returns for module_. TearDown gives the load back, so such a pointer must not be
// kept beyond its test.
class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp makes the test framework skip the test body but still run
    // TearDown, which is why module_ starts as null and is tested before FreeLibrary.
    module_ = LoadLibraryA("boxguide.DLL");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

// Script steps name their page by these captions, so they must match the titles of the pages
// character for character, the counter included.
const char* const kWelcome1 = "ようこそHarrowfenへ (1/3)";
const char* const kWelcome2 = "ようこそHarrowfenへ (2/3)";
const char* const kWelcome3 = "ようこそHarrowfenへ (3/3)";
const char* const kStart = "対話作成 - 設定開始";
// Despite its last part, this path is opened under HKEY_LOCAL_MACHINE by the helpers below, not
// under the current user's hive.
const char* const kUserKey = "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER";

// False covers a missing key, a missing value, a value longer than four bytes and a value of
// another type. In the last case the bytes may already have been copied, so *value means something
// only when the result is true.
bool ReadDword(const std::string& path, const char* name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // On entry size tells the query how much room there is; the query overwrites it with the length
  // of the stored data.
  DWORD size = sizeof *value, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD;
}

// Any failure to open counts as absent, not only a key that was never created.
bool KeyExists(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Creates the key if needed and opens it otherwise, so several values can be put under one path.
// The assertion leaves only this helper: a caller goes on after a failure, though the test is
// marked failed. For REG_SZ the size has to include the terminating null.
void SetValue(const char* path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// A file that does not exist yet reads as an empty string, which lets a caller poll for output
// before the writing program has created it.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Callers may bind by number as well as by name, so the order of this array is part of what is
// tested: position plus one is the ordinal.
TEST_F(Wizard, ExportTableCarriesTheOrdinals) {
  const char* names[] = {"CallExpressWizard", "CallTutorial", "DllCanUnloadNow", "DllGetClassObject",
                         "DllRegisterServer"};
  for (WORD ordinal = 1; ordinal <= 5; ++ordinal) {
    // MAKEINTRESOURCEA packs the number into the pointer argument, which GetProcAddress then takes
    // as an ordinal instead of a name. Ordinal 3, for instance, must give the same address as
    // names[2], DllCanUnloadNow.
    FARPROC byOrdinal = GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
    ASSERT_NE(byOrdinal, nullptr) << ordinal;
    EXPECT_EQ(byOrdinal, GetProcAddress(module_, names[ordinal - 1])) << names[ordinal - 1];
  }
}

TEST_F(Wizard, TutorialExitWithTheCheckBoxWritesDisplayZero) {
  auto call = reinterpret_cast<CallTutorialProc>(GetProcAddress(module_, "CallTutorial"));
  ASSERT_NE(call, nullptr);
  ASSERT_TRUE(RunScript({{kWelcome1, ClickOn(1001)},
                   {kWelcome2, ClickOn(1001)},
                   {kWelcome3,
                    [](HWND page) {
                      // The player is not installed: its button is off.
                      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1067)));
                      // The box is ticked before the exit button is clicked because the choice is
                      // read back from the registry only after the tutorial has ended.
                      CheckDlgButton(page, 1070, BST_CHECKED);
                      Click(page, 1065);
                    }}},
                  call));
  // Starts at a value that is neither of the two the wizard is expected to store, so the zero
  // below can only come from the registry.
  DWORD display = 7;
  ASSERT_TRUE(ReadDword(std::string(kUserKey) + "\\Tutorial", "Display", &display));
  EXPECT_EQ(display, 0u);
  // Execute is stored under the Wizard key when the user goes on to creation, as the next test
  // shows; a plain exit must not leave that key behind.
  EXPECT_FALSE(KeyExists("SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\Wizard"));
}

// The script goes 1, 2, 3, back to 2 and on to 3 again, so the third page is built up twice and
// the tick has to outlive its first visit. The tick is then removed, to show that Display follows
// the final state: ticked gives 0 in the test above, unticked gives 1 here.
TEST_F(Wizard, TutorialToCreationWritesExecuteAndKeepsTheCheckAcrossBack) {
  auto call = reinterpret_cast<CallTutorialProc>(GetProcAddress(module_, "CallTutorial"));
  bool keptChecked = false;
  ASSERT_TRUE(RunScript({{kWelcome1, ClickOn(1001)},
                   {kWelcome2, ClickOn(1001)},
                   {kWelcome3,
                    [](HWND page) {
                      CheckDlgButton(page, 1070, BST_CHECKED);
                      Click(page, 1002);
                    }},
                   {kWelcome2, ClickOn(1001)},
                   {kWelcome3,
                    [&](HWND page) {
                      // The state has to be read before the next line clears the box, otherwise
                      // the test would only see its own change.
                      keptChecked = IsDlgButtonChecked(page, 1070) == BST_CHECKED;
                      CheckDlgButton(page, 1070, BST_UNCHECKED);
                      Click(page, 1068);
                    }}},
                  call));
  EXPECT_TRUE(keptChecked);
  DWORD execute = 0, display = 0;
  ASSERT_TRUE(ReadDword(std::string(kUserKey) + "\\Wizard", "Execute", &execute));
  EXPECT_EQ(execute, 1u);
  ASSERT_TRUE(ReadDword(std::string(kUserKey) + "\\Tutorial", "Display", &display));
  EXPECT_EQ(display, 1u);
}

// The player appends to a file named starts in its own folder, and the test reads its progress
// from there. Both registry values are written before the wizard opens, so the third page finds
// the player and offers its button, which is off in the first tutorial test.
TEST_F(Wizard, TutorialButtonStartsThePlayerOnceWithoutWaiting) {
  pel::testing::ScratchDir folder("player");
  std::filesystem::copy_file(pel::testing::BinPath("boxguide_tutorialplayer"), folder / "tutorialplayer");
  chmod((folder / "tutorialplayer").c_str(), 0755);
  // The copy finds the project's libraries where the original does.
  setenv("LD_LIBRARY_PATH", PEL_BIN_DIR, 1);
  // The stored length counts the terminating null, hence the one added to the path's size.
  SetValue("SOFTWARE\\Pellucrane\\Common\\Setup\\Folder", "LWHFPLAYER", REG_SZ, folder.path().c_str(),
           DWORD(folder.path().size() + 1));
  DWORD installed = 1;
  SetValue("SOFTWARE\\Pellucrane\\Common\\SETUP\\FileGroupSelection", "10807", REG_DWORD, &installed,
           sizeof installed);
  auto call = reinterpret_cast<CallTutorialProc>(GetProcAddress(module_, "CallTutorial"));
  std::string seenWhileRunning = "unset";
  ASSERT_TRUE(RunScript({{kWelcome1, ClickOn(1001)},
                   {kWelcome2, ClickOn(1001)},
                   {kWelcome3, ClickOn(1067)},
                   {kWelcome3,
                    [&](HWND page) {
                      // Clicking 1067 leaves the third page up, so the script lists that page
                      // twice and this second step runs while the player is still at work. An
                      // empty text is accepted too, since the player may not have written its
                      // first line yet.
                      seenWhileRunning = ReadAll(folder / "starts");
                      Click(page, 1065);
                    }}},
                  call));
  // The wizard was back at its page before the player finished.
  EXPECT_EQ(seenWhileRunning.find("end"), std::string::npos) << seenWhileRunning;
  // Waits at most 100 times 100 ms, about ten seconds, and stops as soon as the end line appears.
  for (int i = 0; i < 100 && ReadAll(folder / "starts").find("end") == std::string::npos; ++i)
    usleep(100 * 1000);
  // Comparing the whole text, not just searching it, also proves that one click started the player
  // a single time: a second start would add lines.
  EXPECT_EQ(ReadAll(folder / "starts"), "start\nend\n");
}

TEST_F(Wizard, ExpressWizardCancelledOnTheStartPageCreatesNothing) {
  auto call = reinterpret_cast<CallExpressWizardProc>(GetProcAddress(module_, "CallExpressWizard"));
  ASSERT_NE(call, nullptr);
  // The start values are the opposite of what is expected, here and in the next line, so neither
  // check can pass unless the call returned and the step ran.
  int32_t result = -1;
  bool nextWithoutKinds = true;
  ASSERT_TRUE(RunScript({{kStart,
                    [&](HWND page) {
                      // Read before anything is ticked: with no kind chosen, Next must be off.
                      nextWithoutKinds = IsWindowEnabled(GetDlgItem(page, 1001));
                      Click(page, IDCANCEL);
                    }}},
                  [&] { result = call(); }));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(nextWithoutKinds);
  // Cancelling has to return 0 and also leave neither of the keys that would hold a created box
  // and its schedule.
  EXPECT_FALSE(KeyExists("SOFTWARE\\Pellucrane\\boxclock\\Database"));
  EXPECT_FALSE(KeyExists("SOFTWARE\\Pellucrane\\boxclock\\Schedule"));
}

// The order matters: COM is initialised first, the library registers itself, and only then can the
// ProgID be resolved to a class and an object be created. The two methods are then called through
// IDispatch and must have the same effects as the exports.
TEST_F(Wizard, AutomationObjectActsLikeTheExports) {
  ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
  auto registerServer = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module_, "DllRegisterServer"));
  ASSERT_EQ(registerServer(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"PL.HFWIZARDWRAP.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_HFWizWrap);
  IDispatch* wrap = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&wrap)),
            S_OK);
  DISPID id = 0;
  ASSERT_EQ(pel::com::DispatchIdOf(wrap, u"CallExpressWizard", &id), S_OK);
  // The numeric id is checked because the calls below use it directly, as a caller bound early to
  // the number would.
  EXPECT_EQ(id, 2);

  // A VARIANT must be initialised before it is handed over to receive a result.
  VARIANT result;
  VariantInit(&result);
  ASSERT_TRUE(RunScript({{kStart, ClickOn(IDCANCEL)}}, [&] {
    EXPECT_EQ(pel::com::InvokeByDispid(wrap, 2, DISPATCH_METHOD, nullptr, 0, &result), S_OK);
  }));
  // The cancelled wizard returns 0 through the export; here the same number has to arrive as a
  // 32-bit integer inside the VARIANT.
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 0);

  ASSERT_TRUE(RunScript({{kWelcome1, ClickOn(1001)},
                   {kWelcome2, ClickOn(1001)},
                   {kWelcome3,
                    [](HWND page) {
                      CheckDlgButton(page, 1070, BST_CHECKED);
                      Click(page, 1065);
                    }}},
                  [&] { EXPECT_EQ(pel::com::InvokeByDispid(wrap, 1, DISPATCH_METHOD, nullptr, 0, nullptr), S_OK); }));
  DWORD display = 7;
  ASSERT_TRUE(ReadDword(std::string(kUserKey) + "\\Tutorial", "Display", &display));
  EXPECT_EQ(display, 0u);
  // The object holds the library while it lives.
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module_, "DllCanUnloadNow"));
  EXPECT_EQ(canUnload(), S_FALSE);
  // The object must go before COM is shut down and before TearDown frees the library, because its
  // code lives in that library. The two checks around this line show the answer changing from
  // S_FALSE to S_OK.
  wrap->Release();
  EXPECT_EQ(canUnload(), S_OK);
  CoUninitialize();
}

TEST_F(Wizard, PicturesStandBesideThePagesThatHaveOne) {
  auto call = reinterpret_cast<CallTutorialProc>(GetProcAddress(module_, "CallTutorial"));
  // Stays at -1 unless the step gets as far as comparing pixels, so a step that stops early cannot
  // look like a perfect match.
  int wrong = -1;
  SIZE shown{}, own{};
  bool pictureOnThird = true;
  RECT first{}, second{};
  ASSERT_TRUE(RunScript({{kWelcome1,
                          [&](HWND page) {
                            GetWindowRect(page, &first);
                            HWND picture = GetDlgItem(page, 1081);
                            // An assertion inside a step returns from that step's lambda only,
                            // which also skips the click that would leave the page.
                            ASSERT_NE(picture, nullptr);
                            // Makes any pending painting happen now; without it the pixels read
                            // below could be those from before the picture was drawn.
                            UpdateWindow(picture);
                            RECT r{};
                            GetClientRect(picture, &r);
                            // A client rectangle starts at 0,0, so its right and bottom are the
                            // width and height.
                            shown = SIZE{r.right, r.bottom};
                            // The page's bitmap, drawn whole at its own size over the frame.
                            HBITMAP bitmap = LoadBitmapA(module_, MAKEINTRESOURCEA(160));
                            ASSERT_NE(bitmap, nullptr);
                            BITMAP bm{};
                            GetObjectA(bitmap, sizeof bm, &bm);
                            own = SIZE{bm.bmWidth, bm.bmHeight};
                            // The bitmap's own pixels can be read only through a device context it
                            // is selected into, so a memory context serves as the reference beside
                            // the picture's real one.
                            HDC mem = CreateCompatibleDC(nullptr);
                            HGDIOBJ old = SelectObject(mem, bitmap);
                            HDC dc = GetDC(picture);
                            wrong = 0;
                            // The loops cover only the area common to both, since GetPixel outside
                            // a context's area returns an invalid colour. A difference in size is
                            // caught by the comparisons of shown and own after the script.
                            for (int y = 0; y < std::min<int>(r.bottom, bm.bmHeight); ++y)
                              for (int x = 0; x < std::min<int>(r.right, bm.bmWidth); ++x)
                                wrong += GetPixel(dc, x, y) != GetPixel(mem, x, y);
                            ReleaseDC(picture, dc);
                            // The bitmap has to be taken out of the context before either is
                            // deleted, because a bitmap still selected cannot be deleted properly.
                            SelectObject(mem, old);
                            DeleteDC(mem);
                            DeleteObject(bitmap);
                            Click(page, 1001);
                          }},
                         {kWelcome2,
                          [&](HWND page) {
                            GetWindowRect(page, &second);
                            Click(page, 1001);
                          }},
                         {kWelcome3,
                          [&](HWND page) {
                            // The third page has no picture control at all, which is what tells it
                            // from a page whose picture is merely hidden.
                            pictureOnThird = GetDlgItem(page, 1081) != nullptr;
                            Click(page, 1065);
                          }}},
                        call));
  EXPECT_EQ(shown.cx, own.cx);
  EXPECT_EQ(shown.cy, own.cy);
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(pictureOnThird);
  // The second page opens where the first stood.
  EXPECT_EQ(second.left, first.left);
  EXPECT_EQ(second.top, first.top);
}

TEST_F(Wizard, StartPageKeepsTheKindsWhileTheLinkCollectionIsChosen) {
  auto call = reinterpret_cast<CallExpressWizardProc>(GetProcAddress(module_, "CallExpressWizard"));
  std::vector<int> next;  // Next's state after each change
  bool kindsOff = false, webKept = false;
  ASSERT_TRUE(RunScript({{kStart,
                          [&](HWND page) {
                            // Adds one entry per call, so the vector records the button's state in
                            // the order of the changes.
                            auto nextOn = [&] { next.push_back(IsWindowEnabled(GetDlgItem(page, 1001)) ? 1 : 0); };
                            CheckDlgButton(page, 1006, BST_CHECKED);
                            // CheckDlgButton changes the box without telling the page. The click
                            // notice is therefore sent by hand, and because it is sent, not
                            // posted, the page has reacted before the next line reads the button.
                            SendMessageA(page, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
                            nextOn();
                            CheckDlgButton(page, 1006, BST_UNCHECKED);
                            SendMessageA(page, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
                            nextOn();
                            CheckDlgButton(page, 1007, BST_CHECKED);
                            // Sets 1004 and clears the rest of the group from 1003 to 1004.
                            CheckRadioButton(page, 1003, 1004, 1004);
                            SendMessageA(page, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
                            nextOn();
                            // Must be read while 1004 is still chosen; going back to 1003 is
                            // expected to bring the kinds back.
                            kindsOff = !IsWindowEnabled(GetDlgItem(page, 1007)) && !IsWindowEnabled(GetDlgItem(page, 1011));
                            CheckRadioButton(page, 1003, 1004, 1003);
                            SendMessageA(page, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);
                            nextOn();
                            webKept = IsDlgButtonChecked(page, 1007) == BST_CHECKED;
                            Click(page, IDCANCEL);
                          }}},
                        [&] { EXPECT_EQ(call(), 0); }));
  // The entries in order: 1006 ticked gives 1; unticked, with no kind left, gives 0; choosing 1004
  // gives 1; returning to 1003 gives 1 again because 1007 was ticked and has been kept.
  EXPECT_EQ(next, (std::vector<int>{1, 0, 1, 1}));
  EXPECT_TRUE(kindsOff);
  EXPECT_TRUE(webKept);
}

TEST_F(Wizard, WelcomePagesIgnoreEnterAndEscapeUntilTheThird) {
  auto call = reinterpret_cast<CallTutorialProc>(GetProcAddress(module_, "CallTutorial"));
  std::string tipLine;
  ASSERT_TRUE(RunScript({{kWelcome1,
                          [](HWND page) {
                            // Enter reaches a dialog as IDOK and Esc as IDCANCEL. They are posted
                            // so that the page handles them in its own message loop after this
                            // step has returned, as it would real keys.
                            PostMessageA(page, WM_COMMAND, IDOK, 0);
                            PostMessageA(page, WM_COMMAND, IDCANCEL, 0);
                            PostMessageA(page, WM_CLOSE, 0, 0);
                          }},
                         // Still the first page after Enter, Esc and Close.
                         {kWelcome1, ClickOn(1001)},
                         {kWelcome2, ClickOn(1001)},
                         {kWelcome3, ClickOn(1069)},
                         {"ようこそHarrowfenへ - 便利な使い方",
                          [&](HWND tips) {
                            CheckRadioButton(tips, 1071, 1075, 1073);
                            SendMessageA(tips, WM_COMMAND, MAKEWPARAM(1073, BN_CLICKED), 0);
                            // Read right after the sent click notice, by which time the tips
                            // dialog has already put in the text for choice 1073.
                            tipLine = ItemText(tips, 1076);
                            Click(tips, IDCANCEL);
                          }},
                         // Esc on the third page leaves without a choice.
                         {kWelcome3, [](HWND page) { PostMessageA(page, WM_COMMAND, IDCANCEL, 0); }}},
                        call));
  EXPECT_EQ(tipLine, "大量にある過去のやり取りの中から、知りたい");
  // Leaving by Esc must not store a Display value, so not even the key may appear, unlike after
  // the exit button.
  EXPECT_FALSE(KeyExists("SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\Tutorial"));
}

// The tutorial's pages and the wizard's first page opened through their entry points, as the
// manager opens them: each one's ground, frame and caption as drawn.
TEST_F(Wizard, PagesLookLikeDialogs) {
  auto call = reinterpret_cast<CallTutorialProc>(GetProcAddress(module_, "CallTutorial"));
  ASSERT_NE(call, nullptr);
  std::vector<std::string> faults;
  // Builds a step that notes the page's title and its faults and then clicks the given control.
  // The number is captured by value because the step runs after this call has returned; the list
  // is shared by reference so all pages add to it.
  auto look = [&](int then) {
    return [&faults, then](HWND page) {
      char title[128] = {};
      GetWindowTextA(page, title, sizeof title);
      faults.push_back(std::string(title) + ": " + pel::gdi::LookFaults(page));
      Click(page, then);
    };
  };
  ASSERT_TRUE(RunScript({{kWelcome1, look(1001)}, {kWelcome2, look(1001)}, {kWelcome3, look(1065)}}, call));
  auto express = reinterpret_cast<CallExpressWizardProc>(GetProcAddress(module_, "CallExpressWizard"));
  ASSERT_NE(express, nullptr);
  ASSERT_TRUE(RunScript({{kStart, look(IDCANCEL)}}, [&] { express(); }));
  // Three welcome pages and the start page; without the count, a page that was never looked at
  // would go unnoticed.
  ASSERT_EQ(faults.size(), 4u);
  // An entry is the title, a separator and the faults, so one that ends in the separator had none
  // to report.
  for (const std::string& f : faults) EXPECT_EQ(f.substr(f.size() - 2), ": ") << f;
}

// Every page past the start page as a user reaches it, with the item's collection-method
// dialog: a folder of files as the one item, the wizard cancelled on its last page.
TEST_F(Wizard, EveryPageOnTheWayToABoxLooksLikeADialog) {
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", PEL_BIN_DIR}), 0);
  // The scratch folder stands in for drive Q:, which gives the tree a known path to docs that does
  // not depend on the machine's own files.
  const std::string drive = pel::testing::TempFolder() + "/lookdrive";
  mkdir(drive.c_str(), 0700);
  mkdir((drive + "/docs").c_str(), 0700);
  ASSERT_TRUE(pel::win32::SetDriveFolder('Q', drive));
  auto express = reinterpret_cast<CallExpressWizardProc>(GetProcAddress(module_, "CallExpressWizard"));
  ASSERT_NE(express, nullptr);
  std::vector<std::string> seen;
  auto look = [&seen](HWND page) {
    char title[128] = {};
    GetWindowTextA(page, title, sizeof title);
    seen.push_back(std::string(title) + ": " + pel::gdi::LookFaults(page));
  };
  // Same check with a click after it. The inner lambda refers to look, so both must live until the
  // script has finished, which they do as locals of the test.
  auto lookThen = [&look](int id) {
    return [&look, id](HWND page) {
      look(page);
      Click(page, id);
    };
  };
  ASSERT_TRUE(RunScript({{kStart,
                          [&](HWND page) {
                            look(page);
                            SendDlgItemMessageA(page, 1005, BM_SETCHECK, BST_CHECKED, 0);
                            Click(page, 1005);
                            Click(page, 1001);
                          }},
                         {"対話作成 - アイテムの選択(ファイル)",
                          [&](HWND page) {
                            look(page);
                            // Opens the computer and the drive and selects docs without opening
                            // it. The result is null if any text on the way is not found, and the
                            // later steps need that selection.
                            ASSERT_NE(OpenPath(page, {"コンピュータ", "Q:", "docs"}), nullptr);
                            SendMessageA(page, WM_COMMAND, MAKEWPARAM(1015, BN_CLICKED),
                                         reinterpret_cast<LPARAM>(GetDlgItem(page, 1015)));
                            Click(page, 1082);
                          }},
                         {"*の収集方法の変更", lookThen(IDOK)},
                         {"対話作成 - アイテムの選択(ファイル)", ClickOn(1001)},
                         {"対話作成 - アイテムの確認", lookThen(1001)},
                         {"対話作成 - 情報ボックス名の設定",
                          [&](HWND page) {
                            look(page);
                            // The name is typed before Next is clicked so that the page has one to
                            // accept.
                            Type(page, 1021, "見る箱");
                            Click(page, 1001);
                          }},
                         {"対話作成 - スケジュールの設定", lookThen(1001)},
                         {"対話作成 - 設定終了", lookThen(IDCANCEL)}},
                        [&] { express(); }));
  // The item page comes up twice but is looked at only on the first visit, so nine steps give
  // seven entries.
  ASSERT_EQ(seen.size(), 7u);
  for (const std::string& f : seen) EXPECT_EQ(f.substr(f.size() - 2), ": ") << f;
  pel::win32::SetDriveFolder('Q', "");
  // rmdir removes only empty folders, so the inner one goes first.
  rmdir((drive + "/docs").c_str());
  rmdir(drive.c_str());
}

// On the display: every window of the wizard is mapped exactly while it is visible on the
// screen, so the sheet, which it only moves out of sight, never is; closing a welcome page through the window
// manager arrives as Cancel, which the page ignores.
namespace {

// Serves the thread's messages for `ms`, as the wizard's own loop would.
void ServeFor(DWORD ms) {
  // The difference of two unsigned tick counts stays right when the counter wraps: from 0xFFFFFFF0
  // to 0x10 is 0x20, or 32 ms.
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    pel::user::DisplaySync();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_TIMER && !m.hwnd) continue;  // the script's own timer: no step within a step
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    // Keeps the loop from spinning; the total may therefore run some milliseconds over the time
    // asked for.
    Sleep(10);
  }
}

// Every top-level window of the thread: "+" mapped and on the screen, "-" neither (hidden, or
// visible but wholly off the screen, as the sheet is), "!" one without the other.
std::string Mapping() {
  std::string seen;
  // The callback cannot capture anything, so the address of the string travels through the LPARAM
  // and is cast back inside.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM to) {
        RECT r, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, on;
        GetWindowRect(h, &r);
        // Being visible to the window system is not enough: a window placed wholly beyond the
        // screen's edge has no overlap with it and counts as out of sight. On a screen 1024 wide,
        // one whose left edge is at 1024 gives false.
        const bool visible = IsWindowVisible(h) && IntersectRect(&on, &r, &screen);
        const bool mapped = pel::user::DisplayWindowOf(h) != 0;
        *reinterpret_cast<std::string*>(to) += visible == mapped ? (visible ? "+" : "-") : "!";
        // Returning TRUE goes on to the next window; FALSE would end the listing after the first.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  return seen;
}

}  // namespace

TEST_F(Wizard, OnTheDisplayTheSheetIsNeverMappedAndTheManagersCloseIsIgnored) {
  // A missing display fails the test and leaves it at once, so a run without one cannot pass for a
  // successful run.
  if (!pel::user::DisplayConnected()) FAIL() << "no X display: the display tests run under xvfb-run";
  auto express = reinterpret_cast<CallExpressWizardProc>(GetProcAddress(module_, "CallExpressWizard"));
  std::string onStart;
  ASSERT_TRUE(RunScript({{kStart,
                          [&](HWND page) {
                            // The step holds up the wizard's own loop, so messages are served here
                            // to let the windows reach the display before their state is compared.
                            ServeFor(200);
                            onStart = Mapping();
                            Click(page, IDCANCEL);
                          }}},
                        [&] { express(); }));
  EXPECT_NE(onStart.find('-'), std::string::npos) << onStart;  // the sheet, out of sight
  EXPECT_NE(onStart.find('+'), std::string::npos) << onStart;  // the page
  EXPECT_EQ(onStart.find('!'), std::string::npos) << onStart;

  auto tutorial = reinterpret_cast<CallTutorialProc>(GetProcAddress(module_, "CallTutorial"));
  std::string onWelcome;
  bool stayed = false;
  ASSERT_TRUE(RunScript({{kWelcome1,
                          [&](HWND page) {
                            ServeFor(200);
                            onWelcome = Mapping();
                            const std::string close =
                                pel::testing::BinPath("user_wmclose") + " " + std::to_string(pel::user::DisplayWindowOf(page));
                            // The helper program is given the page's display window and has ended
                            // when system returns. The close request then still has to travel back
                            // as a message, which is why messages are served again before the page
                            // is examined.
                            ASSERT_EQ(system(close.c_str()), 0);
                            ServeFor(300);
                            // All three must hold: the window still exists, is visible, and still
                            // has its window on the display. The script's second step on the first
                            // page then shows that it also still answers its buttons.
                            stayed = IsWindow(page) && IsWindowVisible(page) && pel::user::DisplayWindowOf(page) != 0;
                          }},
                         {kWelcome1, ClickOn(1001)},
                         {kWelcome2, ClickOn(1001)},
                         {kWelcome3, [](HWND page) { PostMessageA(page, WM_COMMAND, IDCANCEL, 0); }}},
                        [&] { tutorial(); }));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(onWelcome.find('!'), std::string::npos) << onWelcome;
  EXPECT_FALSE(KeyExists("SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\Tutorial"));
}
