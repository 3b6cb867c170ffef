// The options dialog and the Internet options sheet as the commands run them: the fields'
// rules, what OK stores, the scheduler's notice, and the sheet's pages over the stand-ins of the
// access manager and the dial-up library.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "credcipher/credcipher.h"
#include "dialogsteps.h"
#include "dlg_options.h"
#include "keeperdata/builderstore.h"
#include "boxmodel/scheduler.h"
#include "boxmodel/settings.h"
#include "pel/fakeopener.h"
#include "support.h"

namespace boxkeeper {
namespace {

using testing::DialogSteps;
using testing::Recorder;

using testing::SchedulerStandIn;

// Sends the dialog the notification that an up-down control with id 1020 gives before it moves, so
// the dialog's handler runs at once without a mouse. The delta is the raw step, +1 or -1, and the
// handler turns it into kilobytes: +1 on a field of 4096 is expected to show 4104.
void Spin(HWND dlg, int delta) {
  NMUPDOWN n{};
  n.hdr.hwndFrom = GetDlgItem(dlg, 1020);
  n.hdr.idFrom = 1020;
  n.hdr.code = UDN_DELTAPOS;
  n.iDelta = delta;
  SendMessageA(dlg, WM_NOTIFY, 1020, reinterpret_cast<LPARAM>(&n));
}

// Reads the size straight from the settings store, past the dialog, and in the stored unit of 8
// KB: a field of 262136 is expected as 32767 here. The 0 start means that a value left unset by
// Get compares as 0 rather than as garbage.
DWORD StoredCacheSize() {
  DWORD v = 0;
  keeperdata::CBuilderSettingsStore().Get(keeperdata::CBuilderSettingsStore::kCacheSize, &v);
  return v;
}

// RunOptionsCommand blocks while its dialog is open, so the steps work inside the modal loops and
// copy what they see into the locals declared above them. The expectations then run after the
// command has returned and compare those copies with the registry.
TEST(OptionsDialog, FieldsChecksAndWhatOkStores) {
  SetRegistryRoots();
  // Two different folders, so that the one returned by the picker can be told from the one that OK
  // finally stores.
  pel::testing::ScratchDir work("options"), picked("picked");
  std::string afterBrowse;
  Recorder rec;
  // Has to outlive RunOptionsCommand, since the 3214 notice expected after OK depends on a
  // scheduler being found running.
  SchedulerStandIn scheduler;
  std::string shownCache;
  // Both start at the opposite of the expected result, so a step that never ran cannot make the
  // checks pass.
  bool okWhileEmpty = true, okWithFolder = false;
  std::vector<std::string> afterSpins;
  std::vector<UINT> refusals;
  DialogSteps steps({[&] {
    HWND d = DialogSteps::FindDialog("ｵﾌﾟｼｮﾝ");
    ASSERT_TRUE(d);
    shownCache = DialogSteps::TextOf(d, 1004);
    okWhileEmpty = IsWindowEnabled(GetDlgItem(d, IDOK));
    DialogSteps::Type(d, 1028, " " + work.path() + "\\ ");
    okWithFolder = IsWindowEnabled(GetDlgItem(d, IDOK));
    // The spin steps from the value last exchanged, in steps of 8 KB, kept within the range.
    for (int delta : {1, -1, -1}) {
      // From the 4096 shown at the start the deltas +1, -1, -1 give 4104, 4096 and 4088, a change
      // of 8 for one step.
      Spin(d, delta);
      afterSpins.push_back(DialogSteps::TextOf(d, 1004));
    }
    // One below and one above the range are refused; the bounds themselves pass.
    for (const char* cache : {"3999", "262137"}) {
      DialogSteps::Type(d, 1004, cache);
      rec.shown.clear();
      // A refused OK leaves the dialog open, which is what lets the loop and the code after it go
      // on with the same window handle.
      DialogSteps::Click(d, IDOK);
      // Collects the messages of both clicks in order; the list {3238, 3238} proves one refusal
      // per value, as rec.shown is emptied before the click.
      refusals.insert(refusals.end(), rec.shown.begin(), rec.shown.end());
    }
    // The browse button's picker starts at the typed folder; a local folder is taken.
    DialogSteps::Type(d, 1028, picked.path());
    DialogSteps::Click(d, 1002);  // the next step runs in the picker's loop
  },
  [&] {
    HWND picker = DialogSteps::FindDialog("フォルダの参照");
    ASSERT_TRUE(picker);
    // OK is pressed without choosing a folder, so the picker gives back the one it started at.
    // Finding picked.path() in field 1028 afterwards therefore proves both the starting folder and
    // the way back.
    DialogSteps::Click(picker, IDOK);
  },
  [&] {
    HWND d = DialogSteps::FindDialog("ｵﾌﾟｼｮﾝ");
    ASSERT_TRUE(d);
    afterBrowse = DialogSteps::TextOf(d, 1028);
    // The blanks around the path and the trailing backslash must be gone from what is stored:
    // ReadTempDir is compared with the bare work.path().
    DialogSteps::Type(d, 1028, " " + work.path() + "\\ ");
    // Comma with blank and tab are mixed as separators on purpose; the stored list is expected in
    // one form, "txt,log,csv".
    DialogSteps::Type(d, 1029, "txt, log\tcsv");
    DialogSteps::Type(d, 1004, "262136");
    // Drops the earlier refusals, so that the list checked after the command holds just the
    // messages of the accepting OK.
    rec.shown.clear();
    DialogSteps::Click(d, IDOK);
  }});
  CKVTLDBDoc doc;
  RunOptionsCommand(doc);
  // Checked first and fatally, because the captured values mean something only if the three steps
  // have run.
  ASSERT_EQ(steps.done(), 3u);
  EXPECT_EQ(afterBrowse, picked.path());
  EXPECT_EQ(shownCache, "4096") << "a missing CacheSize shows 512 x 8";
  EXPECT_FALSE(okWhileEmpty);
  EXPECT_TRUE(okWithFolder);
  EXPECT_EQ(afterSpins, (std::vector<std::string>{"4104", "4096", "4088"}));
  EXPECT_EQ(refusals, (std::vector<UINT>{3238, 3238}));
  EXPECT_EQ(rec.shown, std::vector<UINT>{3214}) << "the running scheduler must be restarted";
  std::string folder;
  ASSERT_EQ(ReadTempDir(&folder), 0);
  EXPECT_EQ(folder, work.path());
  EXPECT_EQ(StoredCacheSize(), 262136u / 8);
  // ReadOptions gives the size in KB again, so the same setting is 32767 in the store and 262136
  // here.
  const keeperdata::OptionsValues back = keeperdata::ReadOptions();
  EXPECT_EQ(back.extensions, "txt,log,csv");
  EXPECT_EQ(back.cacheKB, 262136u);
}

// Both refusals come from one open dialog: blanks give 3272, and a path that does not exist gives
// 3273.
TEST(OptionsDialog, EmptyOrMissingWorkFolderIsRefusedWithItsMessage) {
  SetRegistryRoots();
  Recorder rec;
  std::vector<UINT> shown;
  DialogSteps steps({[&] {
    HWND d = DialogSteps::FindDialog("ｵﾌﾟｼｮﾝ");
    ASSERT_TRUE(d);
    // 4000 is the lowest size accepted, so the cache check passes and the folder is what the
    // clicks are refused for.
    DialogSteps::Type(d, 1004, "4000");
    DialogSteps::Type(d, 1028, "   ");
    // OK is disabled for an empty field only: blanks pass the enabling and fail the check.
    DialogSteps::Click(d, IDOK);
    DialogSteps::Type(d, 1028, "/nonexistent/folder");
    DialogSteps::Click(d, IDOK);
    // Copied inside the step, so that messages shown while the dialog is being closed cannot slip
    // into the comparison.
    shown = rec.shown;
  }});
  CKVTLDBDoc doc;
  RunOptionsCommand(doc);
  EXPECT_EQ(shown, (std::vector<UINT>{3272, 3273}));
  std::string folder;
  EXPECT_EQ(ReadTempDir(&folder), -1) << "Cancel stores nothing";
}

// ---- the Internet options

std::string FakeState() {
  HMODULE m = LoadLibraryA("accessdesk.DLL");
  auto fn = m ? reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(m, "FakeAccessDeskState")))
              : nullptr;
  // The text belongs to the library, so it is copied before the handle is released.
  std::string s = fn ? fn() : "";
  if (m) FreeLibrary(m);
  return s;
}

// A sheet's pages are child dialogs, and GetDlgItem looks at direct children only, so the tests
// need the page's handle to reach its controls. It has to be fetched again after PSM_SETCURSEL,
// because another page is then in front.
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

class InternetOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any command loads a library by plain name. The variable belongs to the process,
    // so it stays set after the test.
    setenv("LD_LIBRARY_PATH", PEL_FAKE_LIB_DIR, 1);
    SetRegistryRoots();
    // Held for the test, so that the stand-in's memory outlives each sheet; loaded by its path,
    // since the real library beside the program comes first for a plain name.
    held = LoadLibraryA(PEL_FAKE_LIB_DIR "/accessdesk.so");
    ASSERT_NE(held, nullptr);
    heldDialup = LoadLibraryA(PEL_FAKE_LIB_DIR "/phoneline.so");
    ASSERT_NE(heldDialup, nullptr);
  }
  void TearDown() override {
    FreeLibrary(heldDialup);
    FreeLibrary(held);
  }
  // Has to run before the command, which picks the page when the sheet opens. Stored pages count
  // from 1 while PSM_SETCURSEL counts from 0: index 1, the cache page, is stored as 2.
  void StoreActivePage(DWORD page) {
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\boxkeeper\\Dialogs\\INetOption", 0, nullptr, 0,
                    KEY_WRITE, nullptr, &k, nullptr);
    RegSetValueExA(k, "ActivePage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&page), sizeof page);
    RegCloseKey(k);
  }
  HMODULE held = nullptr, heldDialup = nullptr;
  Recorder rec;
};

TEST_F(InternetOptions, OpensOnTheStoredPageOrTheFirst) {
  struct Case {
    DWORD stored;
    int control;  // a control only that page has
  };
  // There are four pages, so 5 lies above the range and 0 below it; both are expected to fall back
  // to the first page, the one with control 1126.
  for (const Case c : {Case{5, 1126}, Case{0, 1126}, Case{3, 1118}, Case{2, 1112}}) {
    SCOPED_TRACE(c.stored);
    StoreActivePage(c.stored);
    bool onPage = false;
    std::string ok;
    DialogSteps steps({[&] {
      HWND sheet = DialogSteps::FindDialog("ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ");
      ASSERT_TRUE(sheet);
      onPage = GetDlgItem(CurrentPage(sheet), c.control) != nullptr;
      // Despite the variable's name, this is the caption of the Cancel button.
      ok = DialogSteps::TextOf(sheet, IDCANCEL);
      DialogSteps::Click(sheet, IDCANCEL);
    }});
    RunInternetOptionsCommand();
    EXPECT_TRUE(onPage);
    EXPECT_EQ(ok, "ｷｬﾝｾﾙ");
  }
  // The four sheets were all cancelled, so the count falling back to 0 shows that Cancel releases
  // the cache as well.
  EXPECT_NE(FakeState().find("users=0 "), std::string::npos) << "every sheet ends its use of the cache";
}

// Fills in the dial-up page, turns to the cache page and presses OK there, so a page that is no
// longer in front has to be saved too. The credentials are then read back from the registry and
// opened to prove their contents.
TEST_F(InternetOptions, DialupEntryAndCredentialsAreSavedSealedForTheCollector) {
  StoreActivePage(4);
  // Longer than the user field takes: of the 40 characters 31 must remain, both on screen and in
  // the sealed value.
  std::string longName(40, 'u');
  std::string userShown, daysShown, daysLeft;
  bool comboBefore = true, comboAfter = false;
  int entries = 0;
  DialogSteps steps({[&] {
    HWND sheet = DialogSteps::FindDialog("ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ");
    ASSERT_TRUE(sheet);
    HWND page = CurrentPage(sheet);
    ASSERT_TRUE(GetDlgItem(page, 1121));
    EXPECT_EQ(IsDlgButtonChecked(page, 1120), BST_CHECKED) << "stored mode 2 shows no dialling";
    DialogSteps::Check(page, 1121);
    // Taken between the two checks to show that 1121 alone leaves the entry list disabled and that
    // 1025 is what enables it.
    comboBefore = IsWindowEnabled(GetDlgItem(page, 1072));
    DialogSteps::Check(page, 1025);
    comboAfter = IsWindowEnabled(GetDlgItem(page, 1072));
    entries = static_cast<int>(SendDlgItemMessageA(page, 1072, CB_GETCOUNT, 0, 0));
    SendDlgItemMessageA(page, 1072, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL does not notify the parent, so the selection change a user would cause is sent
    // by hand; without it the page would not hear of the choice.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1072, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1072)));
    DialogSteps::Type(page, 1002, longName);
    userShown = DialogSteps::TextOf(page, 1002);
    DialogSteps::Type(page, 1003, "dial-pw");
    // The cache page: the days field is clamped while typing and when left.
    SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    HWND cache = CurrentPage(sheet);
    DialogSteps::Check(cache, 1110);
    DialogSteps::Type(cache, 1065, "5000");
    // Read straight after typing, before the field is left: 5000 is already cut to 1000.
    daysShown = DialogSteps::TextOf(cache, 1065);
    DialogSteps::Type(cache, 1065, "");
    // The focus never really moves here, so the notification for leaving the field is sent by
    // hand; the empty field then has to turn into 1.
    SendMessageA(cache, WM_COMMAND, MAKEWPARAM(1065, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(cache, 1065)));
    daysLeft = DialogSteps::TextOf(cache, 1065);
    DialogSteps::Type(cache, 1065, "30");
    DialogSteps::Click(sheet, IDOK);
  }});
  RunInternetOptionsCommand();
  ASSERT_EQ(steps.done(), 1u);
  EXPECT_FALSE(comboBefore);
  EXPECT_TRUE(comboAfter);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(userShown, std::string(31, 'u'));
  EXPECT_EQ(daysShown, "1000");
  EXPECT_EQ(daysLeft, "1");
  EXPECT_TRUE(rec.shown.empty());

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Pellucrane\\Deepskiff\\Office", 0, KEY_READ, &key), 0);
  // Larger than the 96 and 88 bytes expected, so the query succeeds and reports the true sizes
  // even if they differ.
  std::vector<BYTE> id(200), pw(200);
  DWORD idSize = 200, pwSize = 200, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "ID", nullptr, &type, id.data(), &idSize), 0);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(RegQueryValueExA(key, "PW", nullptr, &type, pw.data(), &pwSize), 0);
  RegCloseKey(key);
  EXPECT_EQ(idSize, 96u);
  EXPECT_EQ(pwSize, 88u);
  char user[64] = {}, password[64] = {};
  uint32_t number = 0;
  // The two values are opened together in one call, and 1 is the result expected for success. The
  // buffers start zeroed and are larger than the 31 and 7 characters expected in them.
  ASSERT_EQ(credcipher::OpenCredentialPair(id.data(), pw.data(), user, password, &number), 1);
  EXPECT_EQ(std::string(user), std::string(31, 'u'));
  EXPECT_EQ(std::string(password), "dial-pw");
  const std::string state = FakeState();
  EXPECT_NE(state.find(" days=30 "), std::string::npos) << state;
  EXPECT_NE(state.find(" cache=2 "), std::string::npos) << state;
  EXPECT_NE(state.find(" dial=0 "), std::string::npos) << "dialling always stores 0: " << state;
  // The sheet opened on page 4 but was closed on the cache page, so the page stored on the way out
  // replaces the earlier one.
  EXPECT_EQ(keeperdata::ReadActivePage(), 2);
}

// Presses OK three times in one sheet: with an empty folder, with a name holding a question mark,
// and with a usable path. The two refusals keep the sheet open, and the state is read after the
// third OK has closed it.
TEST_F(InternetOptions, ChangedCacheFolderIsCheckedBeforeAnythingIsSaved) {
  StoreActivePage(2);
  std::vector<UINT> actions, firstOk, secondOk;
  bool backOnCache = false;
  DialogSteps steps({[&] {
    HWND sheet = DialogSteps::FindDialog("ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ");
    ASSERT_TRUE(sheet);
    HWND cache = CurrentPage(sheet);
    // The two cache actions run only after Yes.
    rec.answers[3245] = IDYES, rec.answers[3246] = IDNO;
    DialogSteps::Click(cache, 1116);
    DialogSteps::Click(cache, 1117);
    actions = rec.shown;
    rec.shown.clear();
    DialogSteps::Type(cache, 1112, "");
    // Leaves the cache page so that OK is pressed on another one; the sheet must then turn back to
    // the page whose field was refused.
    SendMessageA(sheet, PSM_SETCURSEL, 2, 0);
    DialogSteps::Type(CurrentPage(sheet), 1118, "changed@example.com");
    DialogSteps::Click(sheet, IDOK);
    // Copied at once, because the list is emptied before the next attempt.
    firstOk = rec.shown;
    backOnCache = CurrentPage(sheet) == cache;
    rec.shown.clear();
    DialogSteps::Type(cache, 1112, "D:\\bad?name");
    DialogSteps::Click(sheet, IDOK);
    secondOk = rec.shown;
    DialogSteps::Type(cache, 1112, "D:\\NewCache");
    DialogSteps::Click(sheet, IDOK);
  }});
  RunInternetOptionsCommand();
  EXPECT_EQ(actions, (std::vector<UINT>{3245, 3246}));
  EXPECT_EQ(firstOk, std::vector<UINT>{3275});
  EXPECT_TRUE(backOnCache);
  EXPECT_EQ(secondOk, (std::vector<UINT>{3247, 3248}));
  const std::string state = FakeState();
  EXPECT_NE(state.find(" dir=D:\\NewCache "), std::string::npos) << state;
  EXPECT_NE(state.find(" mail=changed@example.com "), std::string::npos) << state;
  EXPECT_NE(state.find(" actions=delete;"), std::string::npos) << state;
  // An empty state would satisfy this check as well, so it counts only together with the positive
  // searches before it.
  EXPECT_EQ(state.find("restore;"), std::string::npos) << state;
}

// The page's mode decides what can be used: with none the manual button 1062 is off, with 1128 the
// URL field 1132 is on, and with 1127 the button is on and the URL field off. The manual dialog
// runs nested inside the sheet, hence three steps.
TEST_F(InternetOptions, ProxyPageEnablesByModeAndTheManualDialogSavesBothProtocols) {
  StoreActivePage(1);
  bool manualInNone = true, manualInManual = false, urlInManual = true, urlInAuto = false;
  std::string http, httpPort, ftpPort;
  std::vector<UINT> reload;
  DialogSteps steps({
      [&] {
        HWND sheet = DialogSteps::FindDialog("ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ");
        ASSERT_TRUE(sheet);
        HWND page = CurrentPage(sheet);
        manualInNone = IsWindowEnabled(GetDlgItem(page, 1062));
        DialogSteps::Check(page, 1128);
        urlInAuto = IsWindowEnabled(GetDlgItem(page, 1132));
        DialogSteps::Type(page, 1132, "file:///nowhere.pac");
        // The address leads nowhere, so the reload has to report 3289; the refused reload must not
        // keep the same text from being saved by OK later.
        DialogSteps::Click(page, 1133);
        reload = rec.shown;
        // Cleared without a click, so that 1127 is the one mode left checked when the controls are
        // examined again.
        CheckDlgButton(page, 1128, BST_UNCHECKED);
        DialogSteps::Check(page, 1127);
        manualInManual = IsWindowEnabled(GetDlgItem(page, 1062));
        urlInManual = IsWindowEnabled(GetDlgItem(page, 1132));
        DialogSteps::Click(page, 1062);  // the next step runs in the manual dialog's loop
      },
      [&] {
        HWND d = DialogSteps::FindDialog("ﾌﾟﾛｸｼの設定");
        ASSERT_TRUE(d);
        http = DialogSteps::TextOf(d, 1102);
        httpPort = DialogSteps::TextOf(d, 1002);
        ftpPort = DialogSteps::TextOf(d, 1003);
        // Just the FTP host, its port and the exceptions are changed; the HTTP host and port stay
        // as the dialog showed them.
        DialogSteps::Type(d, 1104, "ftp-proxy.example");
        DialogSteps::Type(d, 1003, "2121");
        DialogSteps::Type(d, 1106, "*.local");
        DialogSteps::Click(d, IDOK);
      },
      [&] {
        HWND sheet = DialogSteps::FindDialog("ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ");
        ASSERT_TRUE(sheet);
        DialogSteps::Click(sheet, IDOK);
      },
  });
  RunInternetOptionsCommand();
  ASSERT_EQ(steps.done(), 3u);
  EXPECT_FALSE(manualInNone);
  EXPECT_TRUE(urlInAuto);
  EXPECT_EQ(reload, std::vector<UINT>{3289});
  EXPECT_TRUE(manualInManual);
  EXPECT_FALSE(urlInManual);
  EXPECT_EQ(http, "proxy.example");
  EXPECT_EQ(httpPort, "8080");
  EXPECT_EQ(ftpPort, "80") << "a port not stored shows 80";
  const std::string state = FakeState();
  EXPECT_NE(state.find("proxy=1 "), std::string::npos) << state;
  EXPECT_NE(state.find(" ftp=ftp-proxy.example:2121 "), std::string::npos) << state;
  EXPECT_NE(state.find(" noproxy=*.local "), std::string::npos) << state;
  EXPECT_NE(state.find(" auto=file:///nowhere.pac "), std::string::npos) << "the URL is saved as typed: " << state;
}

}  // namespace
}  // namespace boxkeeper

namespace boxkeeper {
namespace {

using pel::testing::FakeOpener;

TEST(SupportCommands, HomePageOpensTheStoredOrBuiltInAddress) {
  SetRegistryRoots();
  {
    // Lives in a block of its own, so that it is gone before the second opener is set up.
    FakeOpener opener;
    RunHomePageCommand();
    EXPECT_EQ(opener.Take(), "https://www.pellucrane.example/");
  }
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\HomePageURL", "LWHF", "http://www.example.jp/support/");
  FakeOpener opener;
  RunHomePageCommand();
  EXPECT_EQ(opener.Take(), "http://www.example.jp/support/");
}

// Covers the menu rule and the command separately: the file-group value decides whether the item
// is enabled, and the folder value decides what is started.
TEST(SupportCommands, TutorialIsEnabledByItsFileGroupAndStartsThePlayer) {
  SetRegistryRoots();
  CKVTLDBDoc doc;
  const ViewState view;
  EXPECT_FALSE(doc.IsEnabled(kTutorial, view)) << "no file-group value";
  const char* group = "SOFTWARE\\Pellucrane\\Common\\SETUP\\FileGroupSelection";
  // Exactly 1 enables the item; 2 is tried to show that not just any nonzero value will do.
  for (DWORD v : {0u, 1u, 2u}) {
    ASSERT_TRUE(WriteDword(group, "10807", v));
    EXPECT_EQ(doc.IsEnabled(kTutorial, view), v == 1) << v;
  }
  RunTutorialCommand();  // no folder: nothing happens
  FakeOpener place;
  // The player is a shell script under the expected file name. It writes to a temporary name and
  // then renames the file, so a reader waiting for "player" cannot catch it half written.
  pel::testing::WriteFile(place.bin / "tutorialplayer.exe",
                          "#!/bin/sh\necho started > \"" + (place.bin / "player.tmp") + "\"\nmv \"" +
                              (place.bin / "player.tmp") + "\" \"" + (place.bin / "player") + "\"\n");
  // Without the execute permission the script could not be started.
  chmod((place.bin / "tutorialplayer.exe").c_str(), 0700);
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "LwhfTheatre", place.bin.path());
  // The loop above left the value at 2, for which the menu item is disabled, yet the player must
  // start: the command itself goes by the folder alone.
  RunTutorialCommand();
  EXPECT_EQ(place.Take("player"), "started\n");
}

}  // namespace
}  // namespace boxkeeper
