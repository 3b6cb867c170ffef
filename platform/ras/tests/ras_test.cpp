#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "pel/regfixture.h"
#include "pel/testing.h"
#include "ras/ras.h"
#include "ras/tapi.h"
#include "win32/library.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

namespace {

using pel::testing::SetRegString;

// The registered Remote Access folder and a phonebook in it.
std::string WritePhonebook(const std::string& text) {
  SetRegString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName", "%SystemRoot%\\system32\\ras");
  std::string path = pel::StatePath("windows/system32/ras/rasphone.pbk");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Notes {
  std::mutex lock;
  std::vector<std::pair<DWORD, DWORD>> seen;  // state, error
};
Notes& TheNotes() {
  static Notes notes;
  return notes;
}
void Notify(UINT message, DWORD state, DWORD error) {
  EXPECT_EQ(message, WM_RASDIALEVENT);
  std::lock_guard<std::mutex> hold(TheNotes().lock);
  TheNotes().seen.emplace_back(state, error);
}
// Waits until the notifier saw a final state (connected, disconnected or an error).
std::vector<std::pair<DWORD, DWORD>> WaitForEnd(DWORD last = RASCS_Connected) {
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> hold(TheNotes().lock);
      auto& s = TheNotes().seen;
      if (!s.empty() && (s.back().first == last || s.back().second))
        return s;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "dial never ended";
  return {};
}

RASDIALPARAMSA Params(const char* entry, const char* user, const char* password) {
  RASDIALPARAMSA p{};
  p.dwSize = sizeof p;
  strcpy(p.szEntryName, entry);
  strcpy(p.szUserName, user);
  strcpy(p.szPassword, password);
  strcpy(p.szDomain, "*");
  return p;
}

std::vector<std::string> ConnectedEntries() {
  RASCONNA one{};
  one.dwSize = sizeof one;
  DWORD bytes = sizeof one, count = 0;
  DWORD r = RasEnumConnectionsA(&one, &bytes, &count);
  if (r == 0) return count ? std::vector<std::string>{one.szEntryName} : std::vector<std::string>{};
  EXPECT_EQ(r, ERROR_BUFFER_TOO_SMALL);
  std::vector<RASCONNA> all(bytes / sizeof(RASCONNA));
  all[0].dwSize = sizeof(RASCONNA);
  EXPECT_EQ(RasEnumConnectionsA(all.data(), &bytes, &count), 0u);
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i) names.push_back(all[i].szEntryName);
  return names;
}

TEST(RasEntries, PhonebookSectionsAreEntriesAndBufferGrowsOnce) {
  WritePhonebook("[.]\n\n[.Prefix]\nX=1\n[ISP]\nPhone=1\r\n[Office]\n");
  // Loaded by name as the dial-up library does.
  HMODULE ras = LoadLibraryA("rasapi32.dll");
  ASSERT_NE(ras, nullptr);
  auto enumEntries = reinterpret_cast<decltype(&RasEnumEntriesA)>(GetProcAddress(ras, "RasEnumEntriesA"));
  ASSERT_NE(enumEntries, nullptr);
  RASENTRYNAMEA one{};
  one.dwSize = sizeof one;
  DWORD bytes = sizeof one, count = 0;
  ASSERT_EQ(enumEntries(nullptr, nullptr, &one, &bytes, &count), ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(bytes, 2 * sizeof(RASENTRYNAMEA));
  std::vector<RASENTRYNAMEA> all(2);
  all[0].dwSize = sizeof(RASENTRYNAMEA);
  ASSERT_EQ(enumEntries(nullptr, nullptr, all.data(), &bytes, &count), 0u);
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(all[0].szEntryName, "ISP");
  EXPECT_STREQ(all[1].szEntryName, "Office");
  one.dwSize = 100;
  EXPECT_EQ(enumEntries(nullptr, nullptr, &one, &bytes, &count), static_cast<DWORD>(ERROR_INVALID_SIZE));
  FreeLibrary(ras);
}

TEST(RasEntries, SectionParserBoundsLinesAndSkipsSettings) {
  const struct {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"[.]\n[.Prefix]\n", {}},
      {"[A]\n[B]\r\n[C]", {"A", "B", "C"}},
      {"[]\n[\n[x\n", {}},
      {"[" + std::string(300, 'n') + "]\n[ok]\n", {"ok"}},
      {"key=[no]\n [no]\n[yes]\n", {"yes"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pel::ras::PhonebookSections(c.text), c.names) << c.text;
  EXPECT_EQ(pel::ras::PhonebookSections("[a]\n[b]\n[c]\n", 2).size(), 2u);
}

TEST(RasEntries, Windows9xEntriesAreRegistryValues) {
  pel::testing::WriteFile(pel::StateRoot() + "/osversion", "win95\n");
  SetRegString(HKEY_CURRENT_USER, "RemoteAccess\\Addresses", "Home", "x");
  RASENTRYNAMEA all[4]{};
  all[0].dwSize = sizeof(RASENTRYNAMEA);
  DWORD bytes = sizeof all, count = 0;
  ASSERT_EQ(RasEnumEntriesA(nullptr, "", all, &bytes, &count), 0u);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(all[0].szEntryName, "Home");
  EXPECT_EQ(RasDeleteEntryA("", "Home"), 0u);
  EXPECT_EQ(RasEnumEntriesA(nullptr, "", all, &bytes, &count), 0u);
  EXPECT_EQ(count, 0u);
  pel::testing::WriteFile(pel::StateRoot() + "/osversion", "");
}

TEST(RasEntries, DeleteRewritesThePhonebookWithoutTheSection) {
  std::string path = WritePhonebook("[.]\n\n[ISP]\nPhone=1\n[Office]\nPhone=2\n");
  EXPECT_EQ(RasDeleteEntryA(nullptr, "ISP"), 0u);
  EXPECT_EQ(ReadAll(path), "[.]\n\n[Office]\nPhone=2\n");
  EXPECT_EQ(RasDeleteEntryA(nullptr, "ISP"), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
  EXPECT_EQ(RasEditPhonebookEntryA(nullptr, nullptr, "Office"), 0u);
  EXPECT_EQ(RasEditPhonebookEntryA(nullptr, nullptr, "ISP"), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
  EXPECT_EQ(RasCreatePhonebookEntryA(nullptr, nullptr), static_cast<DWORD>(ERROR_CANCELLED));
}

TEST(RasDial, WalksToConnectedOnItsOwnThreadAndOtherProcessesSeeTheLine) {
  WritePhonebook("[.]\n\n[ISP]\n");
  RASDIALPARAMSA p = Params("ISP", "u", "secretpw");
  RASDIALEXTENSIONS ext{};
  ext.dwSize = sizeof ext;
  HRASCONN conn = nullptr;
  ASSERT_EQ(RasDialA(&ext, nullptr, &p, 0, reinterpret_cast<LPVOID>(&Notify), &conn), 0u);
  ASSERT_NE(conn, nullptr);
  auto seen = WaitForEnd();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), std::make_pair(DWORD{RASCS_Connected}, DWORD{0}));
  EXPECT_EQ(ConnectedEntries(), std::vector<std::string>{"ISP"});
  RASCONNSTATUSA status{};
  status.dwSize = sizeof status;
  ASSERT_EQ(RasGetConnectStatusA(conn, &status), 0u);
  EXPECT_EQ(status.rasconnstate, DWORD{RASCS_Connected});

  pid_t child = fork();
  if (child == 0) _exit(pel::ras::Connections().size() == 1 ? 0 : 1);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);

  EXPECT_EQ(RasHangUpA(conn), 0u);
  EXPECT_TRUE(ConnectedEntries().empty());
  EXPECT_EQ(RasHangUpA(conn), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  bool dialRecorded = false;
  for (const auto& line : pel::ras::RecordedCalls()) {
    EXPECT_EQ(line.find("secretpw"), std::string::npos) << line;
    if (line.rfind("RasDialA entry=ISP", 0) == 0) dialRecorded = line.find("password=given") != std::string::npos;
  }
  EXPECT_TRUE(dialRecorded);
  EXPECT_EQ(ReadAll(pel::StatePath("ras/calls")).find("secretpw"), std::string::npos);
}

TEST(RasDial, ScriptsEndInTheirErrorOrDropTheLine) {
  WritePhonebook("[ISP]\n");
  const struct {
    const char* script;
    DWORD lastState, lastError;
    size_t connectionsAfter;
  } cases[] = {
      {"0 2 5:691", 5, 691, 1},
      {"0 2:676", 2, 676, 1},
      {"0 2 3 5:635", 5, 635, 1},
      {"0 8192 drop", RASCS_Disconnected, ERROR_NO_CONNECTION, 0},
      {"0 2 drop", RASCS_Disconnected, ERROR_NO_CONNECTION, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pel::ras::SetDialScript("ISP", c.script));
    {
      std::lock_guard<std::mutex> hold(TheNotes().lock);
      TheNotes().seen.clear();
    }
    RASDIALPARAMSA p = Params("ISP", "u", "p");
    HRASCONN conn = nullptr;
    ASSERT_EQ(RasDialA(nullptr, nullptr, &p, 0, reinterpret_cast<LPVOID>(&Notify), &conn), 0u) << c.script;
    auto seen = WaitForEnd(c.lastState);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(c.lastState, c.lastError)) << c.script;
    EXPECT_EQ(pel::ras::Connections().size(), c.connectionsAfter) << c.script;
    if (c.connectionsAfter) {
      EXPECT_EQ(RasHangUpA(conn), 0u);
    }
  }
  // Without a notifier the dial runs to its end before returning.
  ASSERT_TRUE(pel::ras::SetDialScript("ISP", "0 5:691"));
  RASDIALPARAMSA p = Params("ISP", "u", "p");
  HRASCONN conn = nullptr;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &conn), 691u);
  EXPECT_EQ(RasHangUpA(conn), 0u);
  EXPECT_FALSE(pel::ras::SetDialScript("ISP", "0 x"));
  EXPECT_FALSE(pel::ras::SetDialScript("ISP", "5:"));
}

TEST(RasDial, RefusesUnknownEntriesAndWrongSizes) {
  WritePhonebook("[ISP]\n");
  RASDIALPARAMSA p = Params("Nowhere", "u", "p");
  HRASCONN conn = nullptr;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &conn), static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));
  p = Params("ISP", "u", "p");
  p.dwSize = 1000;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &p, 0, nullptr, &conn), static_cast<DWORD>(ERROR_INVALID_SIZE));
  EXPECT_EQ(RasDialA(nullptr, "/nonexistent/x.pbk", &p, 0, nullptr, &conn), static_cast<DWORD>(ERROR_INVALID_SIZE));
  p.dwSize = sizeof p;
  EXPECT_EQ(RasDialA(nullptr, "/nonexistent/x.pbk", &p, 0, nullptr, &conn), static_cast<DWORD>(ERROR_CANNOT_OPEN_PHONEBOOK));
  EXPECT_TRUE(pel::ras::Connections().empty());
}

TEST(RasTexts, ErrorStringsAndSound) {
  char text[256];
  ASSERT_EQ(RasGetErrorStringA(691, text, sizeof text), 0u);
  EXPECT_GT(strlen(text), 0u);
  ASSERT_EQ(RasGetErrorStringA(676, text, sizeof text), 0u);
  EXPECT_EQ(RasGetErrorStringA(12345, text, sizeof text), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RasGetErrorStringA(691, text, 4), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(sndPlaySoundA("C:\\login.wav", SND_ASYNC | SND_NODEFAULT));
  EXPECT_EQ(pel::ras::RecordedCalls().back(), "sndPlaySoundA sound=C:\\login.wav flags=3");
}

TEST(Tapi, LineCallsLoadByNameAndAreRecorded) {
  HMODULE tapi = LoadLibraryA("tapi32.dll");
  ASSERT_NE(tapi, nullptr);
  auto init = reinterpret_cast<decltype(&lineInitialize)>(GetProcAddress(tapi, "lineInitialize"));
  auto translate = reinterpret_cast<decltype(&lineTranslateDialog)>(GetProcAddress(tapi, "lineTranslateDialog"));
  auto shutdown = reinterpret_cast<decltype(&lineShutdown)>(GetProcAddress(tapi, "lineShutdown"));
  ASSERT_TRUE(init && translate && shutdown);
  HLINEAPP app = 0;
  DWORD devices = 0;
  EXPECT_EQ(init(&app, nullptr, nullptr, nullptr, &devices), 0);
  EXPECT_EQ(translate(app, 0, 0x00010004, nullptr, nullptr), 0);
  EXPECT_EQ(shutdown(app), 0);
  auto calls = pel::ras::RecordedCalls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.back(), "lineShutdown");
  FreeLibrary(tapi);
}

}  // namespace
