#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding.h"
#include "credcipher/credcipher.h"
#include "driven.h"
#include "pel/dialogscript.h"
#include "pel/regfixture.h"
#include "pel/shell.h"
#include "pel/testing.h"
#include "phoneline/phoneline.h"
#include "win32/codepage.h"
#include "win32/exports.h"
#include "win32/stateroot.h"
#include "user/dialogs.h"
#include "win32/windows.h"

namespace {

using pel::testing::SetRegString;
namespace pl = pel::phoneline;

const char kRasKey[] = "Software\\microsoft\\RAS\\currentversion";

std::string WritePhonebook(const std::string& text) {
  SetRegString(HKEY_LOCAL_MACHINE, kRasKey, "PathName", "%SystemRoot%\\system32\\ras");
  std::string path = pel::StatePath("windows/system32/ras/rasphone.pbk");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void ReportVersion(const char* name) { pel::testing::WriteFile(pel::StateRoot() + "/osversion", std::string(name) + "\n"); }

// Keeps the library's messages; questions are answered as the test says.
struct Messages {
  std::vector<std::string> texts;
  int answer = IDYES;
};
Messages* g_messages = nullptr;
int Keep(HWND, const char* text, const char*, UINT style) {
  g_messages->texts.emplace_back(text);
  return (style & 0xF) == MB_YESNO ? g_messages->answer : IDOK;
}

struct Phoneline : DrivenTest {
  Messages forms;
  void SetUp() override {
    g_messages = &forms;
    Drive(&Keep);
  }
};

int Login(const char* entryIn, const char* user, const char* password, int flags, std::string* entryOut = nullptr) {
  char u[256] = {}, p[256] = {}, e[256] = {};
  strcpy(u, user);
  strcpy(p, password);
  strcpy(e, entryIn);
  int r = DLoginMng3(u, p, e, flags, nullptr);
  if (entryOut) *entryOut = e;
  return r;
}

// Without installed forms and without a display (as every test program runs) no message box
// may open: no one could ever answer it. The message goes to standard error, a question is no.
TEST(PhonelineHeadless, MessagesAndQuestionsNeverWaitForAnAnswer) {
  auto bounded = [](std::function<int()> call) {
    auto done = std::make_shared<std::promise<int>>();
    std::future<int> result = done->get_future();
    std::thread([call, done] { done->set_value(call()); }).detach();
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the call waits for an answer";
      std::_Exit(1);
    }
    return result.get();
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(bounded([] { return Login("ISP", "u", "p", 1); }), -6) << "no phonebook is registered";
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(pel::cp932::ToUtf8Lossy("ダイヤルアップネットワークまたはリモートアクセスサービスが見つかりません。")),
            std::string::npos)
      << said;
  WritePhonebook("[ISP]\n");
  ASSERT_EQ(Login("ISP", "u", "p", 2), 0);
  EXPECT_EQ(bounded([] { return DDisConnect(); }), IDNO);
  EXPECT_EQ(DGetConnectStatus("ISP"), 0) << "a question answered no keeps the line";
}

TEST_F(Phoneline, SilentDialConnectsListsAndHangsUp) {
  WritePhonebook("[.]\n\n[ISP]\n[Office]\n");
  EXPECT_EQ(Login("ISP", "u", "p", 2), 0);
  EntryList list{};
  ASSERT_EQ(DGetEntryAll(&list), 0);
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.items[0].name, "ISP");
  EXPECT_EQ(list.items[0].connected, 1);
  EXPECT_EQ(list.items[1].connected, 0);
  free(list.items);
  EXPECT_EQ(DGetConnectStatus("isp"), 0);  // connections compare without case
  char connected[256] = {};
  EXPECT_EQ(DConnectEntry(connected), 0);
  EXPECT_STREQ(connected, "ISP");
  EXPECT_EQ(Login("ISP", "u", "p", 2), -2);  // already connected
  EXPECT_EQ(DMustDisConnect("ISP"), 0);
  EXPECT_EQ(DGetConnectStatus("ISP"), -1);
  EXPECT_EQ(DMustDisConnect("ISP"), -1);
  EXPECT_EQ(DConnectEntry(connected), -1);
  for (const auto& line : pel::ras::RecordedCalls()) EXPECT_EQ(line.find("password=p "), std::string::npos);
}

TEST_F(Phoneline, SilentDialOutcomes) {
  WritePhonebook("[ISP]\n");
  const struct {
    const char* script;
    const char* entry;
    const char* user;
    int result;
  } cases[] = {
      {"0 2 5:691", "ISP", "u", 691}, {"0 2:676", "ISP", "u", 676}, {"0 2 drop", "ISP", "u", 668},
      {"", "Nowhere", "u", -4},       {"", "ISP", "", -3},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pel::ras::SetDialScript("ISP", c.script));
    EXPECT_EQ(Login(c.entry, c.user, "p", 2), c.result) << c.script << " " << c.entry;
    EXPECT_EQ(DGetConnectStatus("ISP"), -1) << "a failed dial leaves no line";
  }
  EXPECT_EQ(Login("ISP", "u", "p", 0x8000), -1);
  EXPECT_EQ(Login("ISP", "u", "p", 3), -1);
}

// A line that neither connects nor fails (the script stops at "connecting") is given up after
// DIALTIMEOUT seconds with 718, in the library and in the tool as a user runs it.
TEST_F(Phoneline, ADialThatNeverConnectsIsGivenUp) {
  WritePhonebook("[ISP]\n");
  ASSERT_TRUE(pel::ras::SetDialScript("ISP", "0 2 3"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SoftWare\\Pellucrane\\Vellory Login\\PLLOGIN", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExA(key, "DIALTIMEOUT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  const DWORD start = GetTickCount();
  EXPECT_EQ(Login("ISP", "u", "p", 2), 718);
  EXPECT_EQ(DGetConnectStatus("ISP"), -1) << "nothing is left dialling";
  const std::string tool = std::string(PEL_BIN_DIR) + "/dialtool";
  EXPECT_EQ(pel::testing::CommandOutput(tool + " login --mode 2 --entry ISP --user u --pass p 2>/dev/null"),
            "718 entry=ISP user=u\n");
  EXPECT_LT(GetTickCount() - start, 15000u);
}

TEST_F(Phoneline, StoredCredentialsDialAndKeepRules) {
  WritePhonebook("[ISP]\n");
  EXPECT_EQ(DSetDefaultUser("isp", "u", "pw", 1), -1);  // names compare with case here
  EXPECT_EQ(DSetDefaultUser("ISP", "u", "pw", 2), -1);
  EXPECT_EQ(DSetDefaultUser("ISP", nullptr, "pw", 1), -1);
  ASSERT_EQ(DSetDefaultUser("ISP", "u", "pw", 1), 0);
  char blob[257] = {};
  ASSERT_EQ(pl::ReadLoginValue("ISP", "PASSWORD", blob), 0);
  char opened[17] = {};
  uint32_t number = 0;
  ASSERT_TRUE(credcipher::OpenCredentialSecond(reinterpret_cast<uint8_t*>(blob), opened, &number));
  EXPECT_STREQ(opened, "pw");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SoftWare\\Pellucrane\\Vellory Login\\PLLOGIN\\ISP", 0, KEY_READ, &key), 0);
  DWORD size = 0, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "PASSWORD", nullptr, &type, nullptr, &size), 0);
  RegCloseKey(key);
  EXPECT_EQ(size, 88u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // Mode 2 without credentials takes the stored ones.
  EXPECT_EQ(Login("ISP", "", "", 2), 0);
  EXPECT_EQ(DMustDisConnect("ISP"), 0);

  char user[64] = {}, password[64] = "leftover";
  int keep = -1;
  ASSERT_EQ(DGetDefaultUser("ISP", user, password, &keep), 0);
  EXPECT_STREQ(user, "u");
  EXPECT_STREQ(password, "pw");
  EXPECT_EQ(keep, 1);
  ASSERT_EQ(DSetDefaultUser("ISP", "u", nullptr, 0), 0);
  strcpy(password, "leftover");
  ASSERT_EQ(DGetDefaultUser("ISP", user, password, &keep), 0);
  EXPECT_EQ(std::string(password, 8), std::string(8, '\0'));
  EXPECT_EQ(keep, 0);
  EXPECT_EQ(DGetDefaultUser("Office", user, password, &keep), -1);
}

TEST_F(Phoneline, ErrorTextsAndStateTexts) {
  WritePhonebook("[ISP]\n");
  char text[300];
  int retry = -1;
  ASSERT_EQ(DGetRASError(635, text, sizeof text, &retry), 1);
  char base[256] = {};
  ASSERT_EQ(RasGetErrorStringA(691, base, sizeof base), 0u);
  EXPECT_EQ(std::string(text), std::string(base) + "(635)");
  EXPECT_EQ(retry, 0);
  ASSERT_EQ(DGetRASError(676, text, sizeof text, &retry), 1);
  EXPECT_EQ(retry, 1);
  ASSERT_EQ(DGetRASError(691, text, sizeof text, &retry), 1);
  EXPECT_EQ(retry, 0);
  EXPECT_EQ(DGetRASError(9999, text, sizeof text, &retry), 0);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(pl::GetConnStateText(23), "Undefine EnumCode (23)..");
  EXPECT_EQ(pl::GetConnStateText(8192), "接続完了しました");
}

TEST_F(Phoneline, AnotherInstanceRefusesModeZeroAndIsAdoptedInModeOne) {
  WritePhonebook("[ISP]\n");
  ASSERT_EQ(Login("ISP", "u", "p", 2), 0);
  pl::WriteLoginValue(nullptr, "FORCONNECT", "ISP", 3);
  pl::WriteLoginValue("ISP", "STATUS", "0", 1);
  ASSERT_EQ(DSetDefaultUser("ISP", "u", "p", 1), 0);
  HANDLE other = CreateMutexA(nullptr, FALSE, "PHONELINE");  // as another process inside the call
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Login("", "", "", 0), -5);
  ASSERT_FALSE(forms.texts.empty());
  EXPECT_EQ(forms.texts.back(), "すでにダイヤルアップツールが起動しています。");
  char u[256] = {}, p[256] = {}, e[256] = {};
  EXPECT_EQ(DLoginMng3(u, p, e, 1, nullptr), 0);
  EXPECT_STREQ(e, "ISP");
  EXPECT_STREQ(u, "u");
  EXPECT_STREQ(p, "p");
  pl::WriteLoginValue("ISP", "STATUS", "1", 1);
  EXPECT_EQ(Login("", "", "", 1), 1);
  // While the other login window stands, the waiting dialog waits; Cancel ends it.
  HWND window = CreateWindowExA(0, "STATIC", "ﾀﾞｲﾔﾙｱｯﾌﾟ接続", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  bool waited = false;
  EXPECT_TRUE(pel::testing::DialogScript::Run({{"ﾀﾞｲﾔﾙｱｯﾌﾟ中...", [&](HWND w) {
                                                 waited = true;
                                                 pel::testing::DialogScript::Click(w, IDCANCEL);
                                                 return true;
                                               }}},
                                              [&] { EXPECT_EQ(Login("", "", "", 1), 2); }));
  EXPECT_TRUE(waited);
  DestroyWindow(window);
  CloseHandle(other);
}

TEST(PhonelineExports, EveryOrdinalResolvesToItsFunction) {
  HMODULE lib = LoadLibraryA("phoneline.dll");
  ASSERT_NE(lib, nullptr);
  const struct {
    const char* name;
    WORD ordinal;
    void (*fn)();
  } table[] = {{"DLoginMng", 1, PEL_EXPORT_FN(DLoginMng)},
               {"DDisConnect", 2, PEL_EXPORT_FN(DDisConnect)},
               {"DGetConnectStatus", 3, PEL_EXPORT_FN(DGetConnectStatus)},
               {"DMustDisConnect", 4, PEL_EXPORT_FN(DMustDisConnect)},
               {"DConnectEntry", 5, PEL_EXPORT_FN(DConnectEntry)},
               {"DGetEntryAll", 6, PEL_EXPORT_FN(DGetEntryAll)},
               {"DGetRASError", 7, PEL_EXPORT_FN(DGetRASError)},
               {"DLoginMng2", 8, PEL_EXPORT_FN(DLoginMng2)},
               {"DGetDefaultUser", 9, PEL_EXPORT_FN(DGetDefaultUser)},
               {"DSetDefaultUser", 10, PEL_EXPORT_FN(DSetDefaultUser)},
               {"DLoginMng3", 1000, PEL_EXPORT_FN(DLoginMng3)},
               {"DConfig", 1001, PEL_EXPORT_FN(DConfig)},
               {"DConfig2", 1002, PEL_EXPORT_FN(DConfig2)}};
  for (const auto& row : table) {
    auto byName = reinterpret_cast<void (*)()>(GetProcAddress(lib, row.name));
    auto byOrdinal = reinterpret_cast<void (*)()>(GetProcAddress(lib, reinterpret_cast<LPCSTR>(uintptr_t{row.ordinal})));
    EXPECT_EQ(byName, row.fn) << row.name;
    EXPECT_EQ(byOrdinal, row.fn) << row.ordinal;
  }
  FreeLibrary(lib);
}

TEST(PhonebookLocation, WindowsNt4Rules) {
  const std::string windows = [] {
    char w[MAX_PATH] = {};
    GetWindowsDirectoryA(w, sizeof w);
    return std::string(w);
  }();
  const char* pbKey = "Software\\microsoft\\RAS Phonebook";
  const struct {
    const char* mode;
    const char* personal;
    const char* alternate;
    bool ok;
    std::string path;
  } cases[] = {
      {nullptr, nullptr, nullptr, true, windows + "\\system32\\ras\\rasphone.pbk"},
      {"0", nullptr, nullptr, true, windows + "\\system32\\ras\\rasphone.pbk"},
      {"1", "me.pbk", nullptr, true, windows + "\\system32\\ras\\me.pbk"},
      {"1", nullptr, nullptr, false, ""},
      {"2", nullptr, "alt.pbk", true, windows + "\\system32\\ras\\alt.pbk"},
      {"2", nullptr, "D:\\books\\alt.pbk", true, "D:\\books\\alt.pbk"},
      {"2", nullptr, nullptr, false, ""},
  };
  SetRegString(HKEY_LOCAL_MACHINE, kRasKey, "PathName", "%SystemRoot%\\system32\\ras");
  for (const auto& c : cases) {
    RegDeleteTreeA(HKEY_CURRENT_USER, pbKey);
    if (c.mode) SetRegString(HKEY_CURRENT_USER, pbKey, "PhonebookMode", c.mode);
    if (c.personal) SetRegString(HKEY_CURRENT_USER, pbKey, "PersonalPhonebookFile", c.personal);
    if (c.alternate) SetRegString(HKEY_CURRENT_USER, pbKey, "AlternatePhonebookPath", c.alternate);
    EXPECT_EQ(pl::LocatePhonebook(), c.ok) << (c.mode ? c.mode : "-");
    if (c.ok) {
      EXPECT_EQ(pl::PhonebookPath(), c.path) << (c.mode ? c.mode : "-");
    }
  }
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kRasKey);
  EXPECT_FALSE(pl::LocatePhonebook());
}

TEST(PhonebookLocation, WindowsNt3RulesAndSections) {
  ReportVersion("nt351");
  ASSERT_EQ(pl::OsKind(), 2);
  const char* key = "Software\\microsoft\\windows nt\\currentversion\\network\\remoteaccess";
  std::string path = WritePhonebook("[.]\n\n[.Prefix]\nX=1\n[ISP]\n[Office]\n");
  ASSERT_TRUE(pl::LocatePhonebook());
  EXPECT_EQ(pl::PhonebookPath().substr(pl::PhonebookPath().size() - 13), "\\rasphone.pbk");
  EntryList list{};
  ASSERT_EQ(DGetEntryAll(&list), 0);
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.items[0].name, "ISP");
  EXPECT_STREQ(list.items[1].name, "Office");
  free(list.items);
  SetRegString(HKEY_CURRENT_USER, key, "usepersonalphonebook", "1");
  EXPECT_FALSE(pl::LocatePhonebook());
  SetRegString(HKEY_CURRENT_USER, key, "personalphonebookpath", "E:\\mine.pbk");
  ASSERT_TRUE(pl::LocatePhonebook());
  EXPECT_EQ(pl::PhonebookPath(), "E:\\mine.pbk");
  EXPECT_EQ(pl::EnumPhonebookSections("/nonexistent/x.pbk", &list), -1);
}

// The tool as a user runs it: a second process sees the first one's line.
TEST(DialTool, SilentLoginThenListFromAnotherProcess) {
  WritePhonebook("[.]\n\n[ISP]\n[Office]\n");
  const std::string tool = std::string(PEL_BIN_DIR) + "/dialtool";
  EXPECT_EQ(pel::testing::CommandOutput(tool + " login --mode 2 --entry ISP --user u --pass p 2>&1"), "0 entry=ISP user=u\n");
  EXPECT_EQ(pel::testing::CommandOutput(tool + " list"), "ISP\tconnected\nOffice\t-\n");
  EXPECT_EQ(DGetConnectStatus("ISP"), 0);
  EXPECT_EQ(pel::testing::CommandOutput(tool + " hangup ISP"), "0\n");
  EXPECT_EQ(DGetConnectStatus("ISP"), -1);
}

}  // namespace
