// Shared-memory objects: the named layouts, records seen across processes, a holder that dies
// with the lock, identifiers cycled across processes, and ranges another process's header
// makes impossible.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "pagekit/genshared.h"
#include "win32/handles.h"
#include "win32/mapping.h"
#include "win32/owned.h"

namespace {

struct Rec {
  uint32_t a, b;
};

// Runs body in a child process; its exit status (0 when body returns true).
int InChild(const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The mapping as another party sees it, through the layer's raw calls.
std::string RawBytes(const std::string& name, size_t n) {
  HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, ("Shared" + name).c_str());
  if (!h) return "";
  auto* p = static_cast<const char*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
  std::string out = p ? std::string(p, n) : "";
  if (p) UnmapViewOfFile(p);
  CloseHandle(h);
  return out;
}

TEST(SharedArray, RecordsAddedInOneProcessAreSeenInTheOther) {
  CGenSharedArray mine(100, sizeof(Rec), "X");
  EXPECT_TRUE(mine.IsCreated());
  EXPECT_EQ(mine.GetMaxSize(), 65536u);
  mine.Lock();
  Rec r{1, 2};
  ASSERT_TRUE(mine.Add(&r));
  mine.Unlock();

  EXPECT_EQ(0, InChild([] {
    CGenSharedArray theirs(100, sizeof(Rec), "X");
    if (theirs.IsCreated() || theirs.GetSize() != 1) return false;
    theirs.Lock();
    Rec got{};
    bool ok = theirs.GetAt(0, reinterpret_cast<unsigned char*>(&got)) && got.a == 1 && got.b == 2;
    Rec more[2] = {{3, 4}, {5, 6}};
    ok = ok && theirs.Add(more, 2);
    theirs.Unlock();
    return ok;
  }));

  mine.Lock();
  EXPECT_EQ(mine.GetSize(), 3u);
  Rec got[3]{};
  EXPECT_TRUE(mine.GetAt(0, reinterpret_cast<unsigned char*>(got), 3));
  EXPECT_EQ(got[2].b, 6u);
  mine.Unlock();
  // The header is the count and 28 zero bytes; record i at 32 + i * size.
  std::string raw = RawBytes("X", 48);
  uint32_t count;
  std::memcpy(&count, raw.data(), 4);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(raw.substr(4, 28), std::string(28, '\0'));
  uint32_t a1;
  std::memcpy(&a1, raw.data() + 32 + 8, 4);
  EXPECT_EQ(a1, 3u);
}

TEST(SharedArray, AHolderKilledWithTheLockDoesNotBlockTheNextWaiter) {
  CGenSharedArray mine(10, 4, "Abandon");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    CGenSharedArray theirs(10, 4, "Abandon");
    theirs.Lock();
    uint32_t v = 7;
    theirs.Add(&v);
    theirs.Unlock();
    theirs.Lock();  // held when killed
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(2);
    for (;;) pause();
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  mine.Lock();
  EXPECT_EQ(mine.GetSize(), 1u);
  mine.Unlock();
}

void RunIndexRules(CGenSharedArray& a) {
  a.Lock();
  uint32_t v[5] = {10, 11, 12, 13, 14};
  ASSERT_TRUE(a.Add(v, 5));
  uint32_t got = 99;
  EXPECT_FALSE(a.GetAt(5, reinterpret_cast<unsigned char*>(&got)));
  EXPECT_EQ(got, 0u);
  uint32_t x = 20;
  EXPECT_FALSE(a.InsertAt(6, &x));
  EXPECT_TRUE(a.InsertAt(5, &x));  // at count: appends
  EXPECT_TRUE(a.InsertAt(1, &x));
  uint32_t all[7];
  ASSERT_TRUE(a.GetAt(0, reinterpret_cast<unsigned char*>(all), 7));
  EXPECT_EQ(all[1], 20u);
  EXPECT_EQ(all[2], 11u);
  EXPECT_EQ(all[6], 20u);
  a.RemoveAt(1, 2);
  ASSERT_TRUE(a.GetAt(1, reinterpret_cast<unsigned char*>(&got)));
  EXPECT_EQ(got, 12u);
  a.RemoveAt(2, 10);
  EXPECT_EQ(a.GetSize(), 2u);
  EXPECT_FALSE(a.SetAt(3, &x));
  EXPECT_TRUE(a.SetAt(2, &x));
  EXPECT_EQ(a.GetSize(), 3u);
  // The mapping is the only bound: a write past it fails whole.
  EXPECT_FALSE(a.SetAt(2, all, 20000));
  EXPECT_EQ(a.GetSize(), 3u);
  a.Unlock();
}

TEST(SharedArray, IndexRules) {
  const size_t views = pel::win32::MappedViewCount(), handles = pel::win32::HandleCount();
  auto a = std::make_unique<CGenSharedArray>(10, 4, "Rules");
  RunIndexRules(*a);
  EXPECT_EQ(pel::win32::MappedViewCount(), views);  // unlocking lets the view go
  a.reset();
  EXPECT_EQ(pel::win32::HandleCount(), handles);
}

TEST(SharedArray, ACountWrittenByAnotherPartyPastTheMappingReadsNothing) {
  CGenSharedArray a(10, 8, "Hostile");
  {
    HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "SharedHostile");
    ASSERT_TRUE(h);
    auto* p = static_cast<uint32_t*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    p[0] = 0xFFFFFFFF;
    UnmapViewOfFile(p);
    CloseHandle(h);
  }
  a.Lock();
  EXPECT_EQ(a.GetSize(), 0xFFFFFFFFul);
  unsigned char buf[16];
  EXPECT_FALSE(a.GetAt(0x7FFFFFFF, buf, 2));
  EXPECT_FALSE(a.GetAt(8188, buf, 2));
  EXPECT_TRUE(a.GetAt(0, buf, 2));
  uint32_t x = 1;
  EXPECT_FALSE(a.Add(&x));
  a.RemoveAll();
  a.Unlock();
}

TEST(SharedValue, SlotsExistFromTheStartAndIdsCycleAcrossProcesses) {
  CGenSharedValue v(5);
  unsigned long got = 99;
  EXPECT_TRUE(v.GetValue(got));
  EXPECT_EQ(got, 0u);
  v.Lock();
  EXPECT_EQ(v.GetSize(), 16375u);
  v.Unlock();
  EXPECT_TRUE(v.SetValue(41));
  EXPECT_TRUE(v.CalcValue([](unsigned long x) { return x + 1; }));
  EXPECT_TRUE(v.GetValue(got));
  EXPECT_EQ(got, 42u);

  CGenSharedID ids(7, 3, 0);
  unsigned long id = 0;
  EXPECT_EQ(ids.MakeID(id), 1u);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(0, InChild([] {
    CGenSharedID theirs(7, 3, 0);
    unsigned long i;
    return theirs.MakeID(i) == 2 && theirs.MakeID(i) == 3;
  }));
  EXPECT_EQ(ids.MakeID(id), 1u);
  EXPECT_EQ(ids.MakeID(id), 2u);
}

TEST(SharedString, TextRules) {
  CGenSharedString s("Text", 10);
  s.Lock();
  EXPECT_EQ(s.GetLength(), 0u);
  ASSERT_TRUE(s.SetString("abcdef"));
  char small[4];
  EXPECT_TRUE(s.GetString(small, sizeof small));
  EXPECT_STREQ(small, "abc");
  EXPECT_TRUE(s.AddString("gh"));
  char whole[32];
  EXPECT_TRUE(s.GetString(whole, sizeof whole));
  EXPECT_STREQ(whole, "abcdefgh");
  EXPECT_TRUE(s.AddString(""));
  std::string big(70000, 'z');
  EXPECT_FALSE(s.SetString(big.c_str()));
  EXPECT_FALSE(s.AddString(big.c_str()));
  EXPECT_TRUE(s.GetString(whole, sizeof whole));
  EXPECT_STREQ(whole, "abcdefgh");
  EXPECT_TRUE(s.SetString(nullptr));
  EXPECT_EQ(s.GetLength(), 0u);
  s.Unlock();
  std::string raw = RawBytes("Text", 5);
  EXPECT_EQ(raw, std::string(5, '\0'));
}

TEST(SharedString, ALengthPastTheMappingIsCut) {
  CGenSharedString s("Long", 16);
  s.Lock();
  ASSERT_TRUE(s.SetString("abcdefghijkl"));
  const uint32_t huge = 0xFFFFFFFF;
  ASSERT_TRUE(s.Write(0, &huge, 4));
  char buf[8];
  EXPECT_TRUE(s.GetString(buf, sizeof buf));
  EXPECT_EQ(std::strlen(buf), 7u);
  EXPECT_FALSE(s.AddString("x"));
  std::string big(1 << 17, 0);
  EXPECT_FALSE(s.GetString(big.data(), big.size()));
  EXPECT_EQ(big[0], 0);
  s.Unlock();
}

}  // namespace
