// The dial-up binding without the dial-up library, and with it on the remote-access stand-in.
#include <gtest/gtest.h>

#include <string>

#include "answerbox.h"
#include "mailwire/dialup.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "win32/stateroot.h"

namespace {

TEST(DialUpTerminal, WithoutTheLibraryEveryCallAnswersNotLoaded) {
  CDialUpTerminal dial(nullptr, "no-such-dialup.dll");
  EXPECT_EQ(dial.IsLoading(), 0);
  CString user = "u", password = "p", entry = "e", text;
  CUIntArray states;
  CStringArray names;
  int keep = 0, busy = 0;
  for (int r : {dial.Login(user, password, entry, 1), dial.Login2(user, password, entry, 1, 0), dial.Logout(),
                dial.GetEntryName(entry), dial.IsActiveEntryName("e"), dial.LogoutEntryName("e"),
                dial.GetEntryAll(states, names), dial.GetRASError(691, text, busy),
                dial.GetDefaultUser("e", user, password, keep), dial.SetDefaultUser("e", "u", "p", 1)})
    EXPECT_EQ(r, CDialUpTerminal::kNotLoaded);
  EXPECT_EQ(dial.AutoConnect("u", "p"), 0);
  EXPECT_EQ(dial.ConfirmDisconnect(), 0);
  EXPECT_EQ(entry.str(), "e") << "nothing was touched";
  EXPECT_FALSE(dial.FreeDialUp());
}

// The access-point registration comes from the online service's entry library, loaded by name.
TEST(DialUpTerminal, TheAccessPointIsRegisteredThroughTheEntryLibrary) {
  EXPECT_TRUE(CDialUpTerminal::DisplayAccessPoint());
}

void WritePhonebook(const std::string& text) {
  pel::testing::SetRegString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName",
                             "%SystemRoot%\\system32\\ras");
  pel::testing::WriteFile(pel::StatePath("windows/system32/ras/rasphone.pbk"), text);
}

void AnswerNextBox(int button) { mwtest::AnswerNextDialog(button); }

TEST(DialUpTerminal, OnTheRemoteAccessStandIn) {
  WritePhonebook("[.]\n\n[ISP]\n[Office]\n");
  CDialUpTerminal dial;
  ASSERT_EQ(dial.IsLoading(), 1) << "phoneline.dll is built beside the tests";
  CUIntArray states;
  CStringArray names;
  ASSERT_EQ(dial.GetEntryAll(states, names), 0);
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_EQ(names[0].str(), "ISP");
  EXPECT_EQ(names[1].str(), "Office");
  EXPECT_EQ(states[0], 0u);
  // Nothing connected: no question is asked.
  EXPECT_EQ(dial.ConfirmDisconnect(), 1);

  CString user = "u", password = "p", entry = "ISP";
  ASSERT_EQ(dial.Login(user, password, entry, 2), 0);  // a silent dial
  ASSERT_EQ(dial.GetEntryAll(states, names), 0);
  EXPECT_EQ(states[0], 1u);
  EXPECT_EQ(states[1], 0u);
  CString connected;
  EXPECT_EQ(dial.GetEntryName(connected), 0);
  EXPECT_EQ(connected.str(), "ISP");
  EXPECT_EQ(dial.IsActiveEntryName("ISP"), 0);
  // A connection is up: AutoConnect does not dial again (a second dial would answer -2,
  // already connected, and AutoConnect 0).
  EXPECT_EQ(dial.AutoConnect("u", "p"), 1);

  AnswerNextBox(IDCANCEL);
  EXPECT_EQ(dial.ConfirmDisconnect(), 0);
  EXPECT_EQ(mwtest::AnsweredText(), "ISPを切断してもよいですか");
  EXPECT_EQ(dial.IsActiveEntryName("ISP"), 0) << "cancel keeps the line";
  AnswerNextBox(IDNO);
  EXPECT_EQ(dial.ConfirmDisconnect(), 1);
  EXPECT_EQ(dial.IsActiveEntryName("ISP"), 0);
  AnswerNextBox(IDYES);
  EXPECT_EQ(dial.ConfirmDisconnect(), 1);
  EXPECT_EQ(dial.IsActiveEntryName("ISP"), -1) << "yes hangs up";

  EXPECT_TRUE(dial.FreeDialUp());
  EXPECT_EQ(dial.Logout(), CDialUpTerminal::kNotLoaded);
  EXPECT_TRUE(dial.LoadDialUp());
}

TEST(DialUpTerminal, AnEmptyPhonebookListsNothing) {
  WritePhonebook("[.]\n");
  CDialUpTerminal dial;
  CUIntArray states;
  CStringArray names;
  states.Add(7);
  names.Add("stale");
  EXPECT_EQ(dial.GetEntryAll(states, names), 0);
  EXPECT_EQ(states.GetSize(), 0);
  EXPECT_EQ(names.GetSize(), 0);
}

}  // namespace
