// The box manager's Internet options over the real dial-up library and access manager: the
// entries of a phonebook and a saved connection page read back as stored.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "keeperdata/inetoptions.h"
#include "pel/regfixture.h"
#include "win32/library.h"
#include "win32/stateroot.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

TEST(InternetOptions, ListPhonebookEntriesAndReadBackTheSavedDialupSetting) {
  pel::testing::SetRegString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName",
                             "%SystemRoot%\\system32\\ras");
  std::ofstream(pel::StatePath("windows/system32/ras/rasphone.pbk"), std::ios::binary)
      << "[.]\n\n[ISP]\nPhone=1\n\n[.Prefix]\n\n[Office line]\n";
  EXPECT_EQ(keeperdata::DialupEntries(), (std::vector<std::string>{"ISP", "Office line"}));
  keeperdata::AccessDesk desk;
  for (bool dial : {false, true}) {
    keeperdata::ConnectionSave save;
    save.settings.dial = dial;
    save.settings.entry = "Office line";
    save.entryControlsEnabled = true;
    save.hasSelection = true;
    save.user = "u";
    save.password = "p";
    ASSERT_TRUE(keeperdata::SaveConnectionSettings(&desk, save, 77));
    ASSERT_FALSE(desk.failed()) << "the real access manager is bound";
    keeperdata::ConnectionSettings back = keeperdata::LoadConnectionSettings(&desk);
    EXPECT_EQ(back.dial, dial);
    EXPECT_EQ(back.entry, "Office line");
    EXPECT_EQ(desk.RegLoadDialupConnect(), dial ? 0u : 2u);
    std::string user, password;
    EXPECT_TRUE(keeperdata::LoadEntryCredentials("Office line", &user, &password));
    EXPECT_EQ(user, "u");
    EXPECT_EQ(password, "p");
  }
}

// The dial button of the Internet options binds the dial-up library through the access manager
// and the sheet frees the access manager when it closes: its unloading frees the binding with the
// rest of its process-wide state, so nothing is left that no one can reach.
TEST(InternetOptions, FreeingTheAccessManagerAfterTheDialButtonLeavesNothingBehind) {
  {
    keeperdata::AccessDesk desk;
    desk.LoadDialup();
    ASSERT_FALSE(desk.failed()) << "the real access manager is bound";
    ASSERT_NE(GetModuleHandleA("accessdesk.DLL"), nullptr);
    desk.Release();
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak checker found memory no one can reach";
#endif
}
