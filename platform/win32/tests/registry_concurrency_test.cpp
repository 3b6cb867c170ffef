#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "pel/testing.h"
#include "win32/registry.h"
#include "win32/windows.h"

TEST(RegistryConcurrency, EightWritersLoseNothing) {
  constexpr int kWriters = 8;
  constexpr int kValues = 500;
  const std::string peer = pel::testing::BinPath("win32_registry_peer");
  const char* key = "Software\\Pellucrane\\Shared";
  std::vector<int> results(kWriters, -1);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      results[w] = pel::testing::RunProgram({peer, "write", key, "w" + std::to_string(w), std::to_string(kValues)});
    });
  for (auto& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(results[w], 0) << "writer " << w;

  // A ninth process reads every value back by name.
  EXPECT_EQ(pel::testing::RunProgram({peer, "check", key, std::to_string(kWriters), std::to_string(kValues)}), 0);

  // And enumeration here sees each writer's values in the order that writer created them.
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &h), ERROR_SUCCESS);
  std::vector<int> next(kWriters, 0);
  char name[32];
  DWORD i = 0;
  for (;; ++i) {
    DWORD size = sizeof name;
    LONG rc = RegEnumValueA(h, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    int w = 0, n = 0;
    ASSERT_EQ(sscanf(name, "w%d-%d", &w, &n), 2) << name;
    ASSERT_TRUE(w >= 0 && w < kWriters);
    EXPECT_EQ(n, next[w]++) << name;
  }
  EXPECT_EQ(i, static_cast<DWORD>(kWriters * kValues));
  RegCloseKey(h);
}

TEST(RegistryConcurrency, ThreadsOfOneProcessShareKeysAndHandles) {
  constexpr int kThreads = 4;
  constexpr int kValues = 200;
  HKEY shared;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Threads", &shared), ERROR_SUCCESS);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kValues; ++i) {
        std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
        DWORD n = static_cast<DWORD>(i);
        // Alternately through the shared handle and through one opened and closed here.
        HKEY key = shared;
        if (i % 2 && RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Threads", 0, KEY_ALL_ACCESS, &key)) {
          ++failures[t];
          continue;
        }
        if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), sizeof n)) ++failures[t];
        DWORD back = 0, size = sizeof back;
        if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size) ||
            back != n)
          ++failures[t];
        if (key != shared) RegCloseKey(key);
      }
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, static_cast<DWORD>(kThreads * kValues));
  RegCloseKey(shared);
}

namespace {

std::string ReadText(const char* key, const char* name) {
  char data[64] = {};
  DWORD size = sizeof data;
  LONG rc = RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, data, &size);
  return rc == ERROR_SUCCESS ? std::string(data) : "error " + std::to_string(rc);
}

}  // namespace

// A process that opens a registry no one else has open only reads it: its index file is left as
// the last process left it. It still sees what other processes write after it, and its own first
// write reaches them.
TEST(RegistryConcurrency, AProcessThatOnlyReadsLeavesTheRegistryAsItWasAndSeesLaterWrites) {
  pel::testing::FreshStateRoot root;
  const std::string peer = pel::testing::BinPath("win32_registry_peer");
  const char* key = "Software\\Pellucrane\\Seen";
  ASSERT_EQ(pel::testing::RunProgram({peer, "write", key, "w0", "3"}), 0);
  // The set-up's long log is written back by the next process.
  ASSERT_EQ(pel::testing::RunProgram({peer, "check", key, "1", "3"}), 0);
  const std::string index = pel::registry::DatabasePath() + "-shm";
  struct stat before, after;
  ASSERT_EQ(stat(index.c_str(), &before), 0);

  EXPECT_EQ(ReadText(key, "w0-1"), "w0:1");
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &h), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(h), ERROR_SUCCESS);
  RegCloseKey(h);
  ASSERT_EQ(stat(index.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);

  // Another process writes (and is alone with the registry again, the index rebuilt)...
  ASSERT_EQ(pel::testing::RunProgram({peer, "write", key, "w1", "3"}), 0);
  EXPECT_EQ(ReadText(key, "w1-2"), "w1:2");
  EXPECT_EQ(ReadText(key, "w0-0"), "w0:0");

  // ... and this one writes: a third process reads every value.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
  for (int i = 0; i < 3; ++i) {
    const std::string name = "w2-" + std::to_string(i), data = "w2:" + std::to_string(i);
    EXPECT_EQ(RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
  }
  EXPECT_EQ(RegFlushKey(h), ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(pel::testing::RunProgram({peer, "check", key, "3", "3"}), 0);
  EXPECT_EQ(ReadText(key, "w1-0"), "w1:0");
}
