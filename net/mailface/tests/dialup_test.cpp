// The dial-up family without the dial-up library, and with it on the remote-access stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mailface/mailface.h"
#include "pel/regfixture.h"
#include "pel/shell.h"
#include "pel/testing.h"
#include "user/user.h"
#include "win32/stateroot.h"
#include "wrappers.h"

namespace {

// Drives the dial-up entries through plain handles, first with a handle that has no dial-up
// library behind it and then with one from DT_Init. The fixture brackets each of its cases with
// MailfaceStart and MailfaceEnd. Cases that list or dial write the phonebook before they take the
// handle. Results come back as codes: 0 for done, -1 for a refused call, -999 for a missing
// library. The last case leaves the fixture aside and looks at the same phonebook from a separate
// process.
class DialUp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MailfaceStart()); }
  void TearDown() override { MailfaceEnd(); }
};

// The registry value and the file have to name the same folder: %SystemRoot%\system32\ras in the
// registry is windows/system32/ras under the state root. Change one without the other and the text
// written here is no longer where the registry points.
void WritePhonebook(const std::string& text) {
  pel::testing::SetRegString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName",
                             "%SystemRoot%\\system32\\ras");
  pel::testing::WriteFile(pel::StatePath("windows/system32/ras/rasphone.pbk"), text);
}

// A handle whose binding found no dial-up library, registered as DT_Init registers its own.
void* WithoutTheLibrary() {
  // Built by hand because DT_Init takes no library name. Once KRW_EntryObject has the kind, the
  // DT_ entries take it like any other dial-up handle, and DT_Term ends it.
  auto* dial = new CIMDialUpTerminal("no-such-dialup.dll");
  auto* info = new CObjectInfo;
  info->m_kind = kObjDialUpTerminal;
  EXPECT_EQ(KRW_EntryObject(dial, info), 1);
  return dial;
}

TEST_F(DialUp, WithoutTheLibraryEveryEntryAnswersNotAvailable) {
  void* dial = WithoutTheLibrary();
  // This entry answers a yes or no, so a missing library shows as 0 here and not as -999.
  EXPECT_EQ(DT_IsLoading(dial), 0);
  EXPECT_EQ(DT_Config(dial, nullptr), -999);
  char user[1024] = "u", password[1024] = "p", entry[1024] = "ISP";
  EXPECT_EQ(DT_Config2(dial, nullptr, entry), -999);
  EXPECT_EQ(DT_Login3(dial, user, password, entry, 1, nullptr), -999);
  EXPECT_EQ(DT_Login(dial, user, password, entry, 1), -999);
  EXPECT_EQ(DT_Logout(dial), -999);
  EXPECT_STREQ(entry, "ISP") << "nothing was written back";
  EXPECT_EQ(DT_Term(dial), 1);
}

TEST_F(DialUp, BadHandlesAndMissingArgumentsGiveMinusOne) {
  void* box = MB_Init();
  void* dial = DT_Init();
  char buffer[1024] = "";
  int count = 0;
  int32_t** states = nullptr;
  char** names = nullptr;
  // The box is a live, registered handle of the mailbox family, so the refusal rests on the kind
  // of the object. Entries that return result codes say -1, and the yes-or-no entries below say 0.
  EXPECT_EQ(DT_Logout(box), -1);
  EXPECT_EQ(DT_IsLoading(box), 0);
  EXPECT_EQ(DT_DisplayAccessPoint(box), 0);
  EXPECT_EQ(DT_Term(box), 0);
  EXPECT_EQ(DT_GetEntryName(dial, nullptr), -1);
  EXPECT_EQ(DT_IsActiveEntryName(dial, nullptr), -1);
  // One missing output is enough for a refusal, even with the count and the names given.
  EXPECT_EQ(DT_GetEntryAll(dial, &count, nullptr, &names), -1);
  EXPECT_EQ(DT_Login(dial, buffer, nullptr, buffer, 1), -1);
  EXPECT_EQ(DT_GetDefaultUser(dial, "ISP", buffer, buffer, nullptr), -1);
  EXPECT_EQ(DT_SetDefaultUser(dial, "ISP", "u", nullptr, 1), -1);
  // A text that does not end inside its 1024 bytes is refused, not read past.
  char unterminated[1024];
  std::memset(unterminated, 'x', sizeof unterminated);
  EXPECT_EQ(DT_IsActiveEntryName(dial, unterminated), -1);
  // The missing library is reported ahead of the bad text: -999 without it, -1 with it.
  // DT_IsActiveEntryName above gives -1 in both cases.
  EXPECT_EQ(DT_Config2(dial, nullptr, unterminated), DT_IsLoading(dial) ? -1 : -999);
  (void)states;
  EXPECT_EQ(MB_Term(box), 1);
  EXPECT_EQ(DT_Term(dial), 1);
}

TEST_F(DialUp, OnTheRemoteAccessStandIn) {
  // Three sections, but the "[.]" one is not an entry, so the count below is 2.
  WritePhonebook("[.]\n\n[ISP]\n[Office]\n");
  void* dial = DT_Init();
  ASSERT_EQ(DT_IsLoading(dial), 1) << "phoneline.dll is built beside the tests";
  int count = -1;
  int32_t** states = nullptr;
  char** names = nullptr;
  ASSERT_EQ(DT_GetEntryAll(dial, &count, &states, &names), 0);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(names[0], "ISP");
  EXPECT_STREQ(names[1], "Office");
  // Each state sits in a cell of its own behind a pointer, hence the dereference; 0 is the state
  // before any dial.
  EXPECT_EQ(*states[0], 0);
  // One DT_Free for each list; the cells and strings in it are not freed one by one.
  EXPECT_EQ(DT_Free(states), 1);
  EXPECT_EQ(DT_Free(names), 1);

  // A silent dial; the mode is handed on as given (7 would become 1, the dialog).
  char user[1024] = "u", password[1024] = "p", entry[1024] = "ISP";
  ASSERT_EQ(DT_Login(dial, user, password, entry, 2), 0);
  char connected[1024] = "";
  EXPECT_EQ(DT_GetEntryName(dial, connected), 0);
  EXPECT_STREQ(connected, "ISP");
  EXPECT_EQ(DT_IsActiveEntryName(dial, "ISP"), 0);
  EXPECT_EQ(DT_LogoutEntryName(dial, "ISP"), 0);
  // After the logout the answer is -1, the same value a refused argument gives, so the code alone
  // does not tell the two apart.
  EXPECT_EQ(DT_IsActiveEntryName(dial, "ISP"), -1);

  // The stored user of an entry, not the entry's name, comes back.
  ASSERT_EQ(DT_SetDefaultUser(dial, "Office", "officer", "hidden", 1), 0);
  // The buffer starts with the entry's name, so finding "officer" in it afterwards shows that the
  // call wrote there.
  char storedUser[1024] = "Office", storedPassword[1024] = "";
  int keep = -1;
  EXPECT_EQ(DT_GetDefaultUser(dial, "Office", storedUser, storedPassword, &keep), 0);
  EXPECT_STREQ(storedUser, "officer");
  EXPECT_STREQ(storedPassword, "hidden");
  EXPECT_EQ(keep, 1);
  EXPECT_EQ(DT_DisplayAccessPoint(dial), 1);
  EXPECT_EQ(DT_Term(dial), 1);
}

TEST_F(DialUp, AModeOutsideTheRangeLogsInWithTheDialog) {
  WritePhonebook("[.]\n\n[ISP]\n");
  void* dial = DT_Init();
  ASSERT_EQ(DT_IsLoading(dial), 1);
  char user[1024] = "u", password[1024] = "p", entry[1024] = "ISP";
  // Mode 7 reaches the dial-up library as 1, its login dialog, which nobody can answer here
  // (cancelled); the library refuses a mode of 7 itself with -1.
  EXPECT_EQ(DT_Login(dial, user, password, entry, 7), IDCANCEL);
  // The third login entry, silent in mode 2.
  EXPECT_EQ(DT_Login3(dial, user, password, entry, 2, nullptr), 0);
  char connected[1024] = "";
  EXPECT_EQ(DT_GetEntryName(dial, connected), 0);
  EXPECT_STREQ(connected, "ISP");
  EXPECT_EQ(DT_LogoutEntryName(dial, "ISP"), 0);
  EXPECT_EQ(DT_Term(dial), 1);
}

TEST_F(DialUp, AnEmptyPhonebookLeavesTheCountAlone) {
  WritePhonebook("[.]\n");
  void* dial = DT_Init();
  // Starts at 7 so that an untouched count shows. The call still succeeds with 0, so a caller has
  // to set the count before asking or it reads its own old value.
  int count = 7;
  int32_t** states = nullptr;
  char** names = nullptr;
  EXPECT_EQ(DT_GetEntryAll(dial, &count, &states, &names), 0);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(DT_Term(dial), 1);
}

TEST(DialUpProbe, ListsThePhonebookThroughTheLibraryLoadedByPath) {
  WritePhonebook("[.]\n\n[ISP]\n");
  std::string bin = PEL_BIN_DIR;
  // The shell appends the exit status to the output, so one text holds both what the probe printed
  // and how it ended.
  std::string out =
      pel::testing::CommandOutput(bin + "/mailface-probe " + bin + "/libmailface.so dialup; echo rc=$?");
  EXPECT_NE(out.find("loading: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("entries: 1 (result 0)\n  ISP 0\nrc=0"), std::string::npos) << out;
}

}  // namespace
