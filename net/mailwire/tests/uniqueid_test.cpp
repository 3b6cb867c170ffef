// The unique-id state file: its lines, its accounts, and two processes sharing one file.
#include "mailwire/uniqueid.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mailwire/mailbox.h"
#include "pel/testing.h"
#include "win32/library.h"

extern char** environ;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char kHeader[] = "# Mailer POP3 State File\r\n# This is a generated file!  Do not edit.\r\n\r\n";

TEST(MailUniqueID, ANewFileAndItsEntries) {
  pel::testing::ScratchDir dir("uid");
  const std::string path = dir / "deep/er/st.txt";
  {
    CMailUniqueID state(nullptr, path.c_str(), "pop.example.com", "taro");
    EXPECT_TRUE(state.IsLocked());
    EXPECT_EQ(Slurp(path), kHeader);
    ASSERT_TRUE(state.Read());
    int then = CMailUniqueID::Now() - 3600;
    POSITION a = state.Add("id-1", then);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(state.Add("id-1", then), nullptr);
    EXPECT_NE(state.Add("", then), nullptr);  // added, not mapped
    EXPECT_EQ(state.GetCount(), 1);
    CString id;
    int time = 0;
    EXPECT_TRUE(state.GetAt(a, id, time));
    EXPECT_EQ(id.str(), "id-1");
    EXPECT_EQ(time, then);
    CStringArray expired;
    EXPECT_EQ(state.GetExpiredIds(0, 0, 59, 0, expired), 1);
    EXPECT_EQ(state.GetExpiredIds(0, 2, 0, 0, expired), 0);
    ASSERT_TRUE(state.Write());
  }
  std::string text = Slurp(path);
  EXPECT_EQ(text.rfind(kHeader, 0), 0u);
  EXPECT_NE(text.find("*pop.example.com taro\r\nk  "), std::string::npos) << text;
  EXPECT_NE(text.find("k id-1 "), std::string::npos) << text;
  CMailUniqueID again(nullptr, path.c_str(), "pop.example.com", "taro");
  ASSERT_TRUE(again.Read());
  CString id;
  int time = 0;
  EXPECT_TRUE(again.GetAt(again.Lookup("id-1"), id, time));
}

// Lines of other accounts and of no account survive; names match without case; an entry
// without a date is stamped; two account lines of one account both count.
TEST(MailUniqueID, AccountsSectionsAndStamping) {
  pel::testing::ScratchDir dir("uid");
  const std::string path = dir / "st.txt";
  Put(path, std::string(kHeader) +
                "k orphan 2026-01-01 00:00:00 +0900\r\n"
                "*POP.Example.com Taro\r\n"
                "k a1 2026-01-01 00:00:00 +0900\r\n"
                "k undated\r\n"
                "# a note\r\n"
                "*other.example.com taro\r\n"
                "k b1 2026-01-01 00:00:00 +0900\r\n"
                "*pop.example.com taro\r\n"
                "   k a2 2026-01-02 00:00:00 +0900   \r\n"
                "k a2 2026-01-03 00:00:00 +0900\r\n"
                "bogus line\r\n");
  CMailUniqueID state(nullptr, path.c_str(), "pop.example.com", "taro");
  ASSERT_TRUE(state.Read());
  EXPECT_EQ(state.GetCount(), 3);  // a1, undated, a2
  EXPECT_EQ(state.Lookup("orphan"), nullptr);
  EXPECT_EQ(state.Lookup("b1"), nullptr);
  CString id;
  int time = 0;
  EXPECT_TRUE(state.GetAt(state.Lookup("undated"), id, time));
  CStringArray expired;
  state.GetExpiredIds(0, 0, 0, 0, expired);
  EXPECT_EQ(expired.GetSize(), 2);  // the stamped entry is as old as now
  CStringArray keep;
  keep.Add("a2");
  keep.Add("undated");
  state.KeepOnly(keep);
  EXPECT_EQ(state.Lookup("a1"), nullptr);
  ASSERT_TRUE(state.Write());
  std::string text = Slurp(path);
  for (const char* kept : {"k orphan 2026-01-01 00:00:00 +0900\r\n", "# a note\r\n", "*other.example.com taro\r\nk b1 ",
                           "bogus line\r\n", "k a2 2026-01-02", "k a2 2026-01-03"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
  EXPECT_EQ(text.find("k a1 "), std::string::npos) << text;
  EXPECT_EQ(text.find("k undated\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("k undated 20"), std::string::npos) << text;
  EXPECT_NE(Slurp(path + ".bak").find("k a1 "), std::string::npos);
}

// ClearUniqueID, through the deliverable's ordinal, forgets one account and keeps the rest.
TEST(MailUniqueID, ClearUniqueIDForgetsOneAccount) {
  pel::testing::ScratchDir dir("uid");
  const std::string path = dir / "st.txt";
  Put(path, std::string(kHeader) +
                "*a.example x\r\nk 1 2026-01-01 00:00:00 +0900\r\nk 2 2026-01-01 00:00:00 +0900\r\n" +
                "*b.example y\r\nk 3 2026-01-01 00:00:00 +0900\r\n");
  HMODULE lib = LoadLibraryA("mailwire.DLL");
  ASSERT_NE(lib, nullptr);
  auto clear = reinterpret_cast<BOOL (*)(const CString&, const CString&, const CString&)>(
      GetProcAddress(lib, MAKEINTRESOURCEA(311)));
  ASSERT_NE(clear, nullptr);
  for (int ordinal : {21, 54, 963}) EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  EXPECT_TRUE(clear(path.c_str(), "A.example", "X"));
  std::string text = Slurp(path);
  EXPECT_EQ(text, std::string(kHeader) + "*b.example y\r\nk 3 2026-01-01 00:00:00 +0900\r\n");
  EXPECT_TRUE(clear(path.c_str(), "nobody", "here"));  // nothing stored: nothing written
  EXPECT_EQ(Slurp(path), text);
  FreeLibrary(lib);
  EXPECT_TRUE(CMailBox::ClearUniqueID(path.c_str(), "b.example", "y"));
  EXPECT_EQ(Slurp(path), kHeader);
}

TEST(MailUniqueID, TwoProcessesOnOneFileLoseNoEntry) {
  pel::testing::ScratchDir dir("uid");
  const std::string path = dir / "st.txt";
  const std::string helper = std::string(PEL_BIN_DIR) + "/mailwire_uidloop";
  const int rounds = 40;
  pid_t pids[2];
  const char* users[2] = {"alice", "bob"};
  for (int i = 0; i < 2; ++i) {
    std::string n = std::to_string(rounds);
    char* argv[] = {const_cast<char*>(helper.c_str()),
                    const_cast<char*>(path.c_str()),
                    const_cast<char*>("pop.example"),
                    const_cast<char*>(users[i]),
                    n.data(),
                    nullptr};
    ASSERT_EQ(posix_spawn(&pids[i], helper.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  for (pid_t pid : pids) {
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const char* user : users) {
    CMailUniqueID state(nullptr, path.c_str(), "pop.example", user);
    ASSERT_TRUE(state.Read());
    EXPECT_EQ(state.GetCount(), rounds) << user;
  }
}

}  // namespace
