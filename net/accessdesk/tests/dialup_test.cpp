/*
 * Drives the dial-up calls with a phonebook written below the state root and a callback in place
 * of a login dialog. The callback counts its calls, records its arguments and answers from
 * g_answer, so a test sets the answer, makes a request and reads what arrived. The callback and
 * the automatic-dial switch outlast a call, so the tests that turn them on reset them at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "pel/regfixture.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

namespace {

void WritePhonebook(const std::string& text) {
  pel::testing::SetRegString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName",
                             "%SystemRoot%\\system32\\ras");
  std::ofstream(pel::StatePath("windows/system32/ras/rasphone.pbk"), std::ios::binary) << text;
}

int g_calls = 0;
DWORD g_answer = 2;
std::string g_seen;
DWORD CALLBACK CountingDial(char* user, char* password, char* entry, DWORD mode, LPARAM value) {
  ++g_calls;
  g_seen = std::string(user) + "|" + password + "|" + entry + "|" + std::to_string(mode) + "|" + std::to_string(value);
  // Only the answer 0 fills the caller's buffers, like a completed login; any other answer leaves
  // them as they came.
  if (g_answer == 0) {
    strcpy(user, "u");
    strcpy(password, "p");
    strcpy(entry, "ISP");
  }
  return g_answer;
}

TEST(Dialup, SilentLoginThroughPhonelineIsRememberedAndHungUp) {
  WritePhonebook("[.]\n\n[ISP]\n");
  ASSERT_TRUE(LoadDialup());
  EXPECT_FALSE(IsDialupConnecting());
  char user[64] = "u", password[64] = "p", entry[256] = "ISP";
  ASSERT_EQ(Login(user, password, entry, 2), 0);
  EXPECT_TRUE(IsDialupConnecting());
  char u[64], p[64], e[256];
  GetDialupUserNamePtr(u);
  GetDialupPassWordPtr(p);
  GetDialupEntryNamePtr(e);
  EXPECT_STREQ(u, "u");
  EXPECT_STREQ(p, "p");
  EXPECT_STREQ(e, "ISP");
  EXPECT_EQ(Login(nullptr, password, entry, 2), -1);
  EXPECT_EQ(DialupDisConnect(), 0);
  EXPECT_FALSE(IsDialupConnecting());
  EXPECT_EQ(DialupDisConnect(), -1);
  // A name longer than the caller's buffer is cut to it.
  SetDialupEntryName(std::string(400, 'x').c_str());
  char cut[257];
  // The filler holds no zero byte, so a length of 255 shows that the call wrote its own terminator
  // at index 255.
  memset(cut, '#', sizeof cut);
  GetDialupEntryNamePtr(cut);
  EXPECT_EQ(strlen(cut), 255u);
  char text[300];
  int retry = -1;
  EXPECT_EQ(GetRASError(676, text, sizeof text, &retry), 1);
  EXPECT_EQ(retry, 1);
}

TEST(Dialup, FailedAutomaticDialIsNotRepeatedForNoRedialRequests) {
  WritePhonebook("[ISP]\n");
  SetAutoDialup(TRUE);
  SetDialupProc(&CountingDial, 7);
  g_answer = 2;  // the user cancels
  EXPECT_EQ(ConnectDialupIfNeeded(ACC_NO_REDIAL), 1);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_seen, "|||1|7");  // mode 11 becomes the login dialog, nothing remembered yet
  // The earlier cancel answers these ten requests with 1 and the callback is not reached, so
  // g_calls stays 1.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ConnectDialupIfNeeded(ACC_NO_REDIAL), 1);
  EXPECT_EQ(g_calls, 1);
  g_answer = 0;
  // Without the flag the earlier cancel does not hold the dial back, and the callback runs a
  // second time.
  EXPECT_EQ(ConnectDialupIfNeeded(0), 0);
  EXPECT_EQ(g_calls, 2);
  CAccString name;
  GetDialupEntryName(name);
  EXPECT_STREQ(name, "ISP");
  // SetLogin hands the remembered values back.
  EXPECT_EQ(SetLogin(), 0);
  EXPECT_EQ(g_seen, "u|p|ISP|1|7");
  SetDialupProc(nullptr, 0);
  SetAutoDialup(FALSE);
}

TEST(Dialup, AutomaticDialOffCallsNothing) {
  ASSERT_TRUE(RegSaveDialupConnect(1));
  SetDialupProc(&CountingDial, 0);
  g_calls = 0;
  // A successful dial returns 0 as well, so only the call count shows that nothing was dialled.
  EXPECT_EQ(ConnectDialupIfNeeded(0), 0);
  EXPECT_EQ(g_calls, 0);
  SetDialupProc(nullptr, 0);
}

}  // namespace
