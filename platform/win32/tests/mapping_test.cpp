#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "peer.h"
#include "pel/testing.h"
#include "win32/windows.h"

namespace {

bool AllZero(const void* p, size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i]) return false;
  }
  return true;
}

HANDLE CreatePaged(DWORD size, const char* name, DWORD protect = PAGE_READWRITE) {
  return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, name);
}

}  // namespace

TEST(Mappings, TwoProcessesShareANamedMappingThatVanishesWithThem) {
  HANDLE readyFirst = CreateEventA(nullptr, TRUE, FALSE, "first ready");
  HANDLE readySecond = CreateEventA(nullptr, TRUE, FALSE, "second ready");
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "go");
  ASSERT_TRUE(readyFirst && readySecond && go);
  HANDLE first = peer::Start("map-first \"linkshelf ProcID\" \"first ready\" go");
  ASSERT_TRUE(first);
  ASSERT_EQ(WaitForSingleObject(readyFirst, peer::kWaitMs), WAIT_OBJECT_0);
  HANDLE second = peer::Start("map-second \"linkshelf ProcID\" \"second ready\"");
  ASSERT_TRUE(second);
  ASSERT_EQ(WaitForSingleObject(readySecond, peer::kWaitMs), WAIT_OBJECT_0);
  SetEvent(go);
  EXPECT_EQ(peer::Finish(first), 0u);  // saw the second one's write, then ended without closing
  TerminateProcess(second, 1);         // dies holding its view and handle
  peer::Finish(second);

  EXPECT_FALSE(OpenFileMappingA(FILE_MAP_READ, FALSE, "linkshelf ProcID"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE fresh = CreatePaged(65536, "linkshelf ProcID");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  void* view = MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0);
  ASSERT_TRUE(view);
  EXPECT_TRUE(AllZero(view, 65536));
  UnmapViewOfFile(view);
  for (HANDLE h : {fresh, readyFirst, readySecond, go}) CloseHandle(h);
}

TEST(Mappings, ViewsShareBytesAndKeepTheMappingAlive) {
  for (const char* name : {static_cast<const char*>(nullptr), "PlMmfVidOzeCacheData300"}) {
    HANDLE map = CreatePaged(3 * 65536, name);
    ASSERT_TRUE(map);
    auto* whole = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* tail = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 65536, 65536));
    auto* copy = static_cast<char*>(MapViewOfFile(map, FILE_MAP_COPY, 0, 0, 16));
    ASSERT_TRUE(whole && tail && copy);
    strcpy(whole + 65536, "shared");
    EXPECT_STREQ(tail, "shared");
    strcpy(copy, "private");
    EXPECT_TRUE(AllZero(whole, 16));
    EXPECT_TRUE(FlushViewOfFile(whole + 100, 10));
    CloseHandle(map);
    strcpy(tail + 10, "still here");  // a view outlives the handle
    EXPECT_STREQ(whole + 65536 + 10, "still here");
    if (name) {
      HANDLE again = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
      EXPECT_TRUE(again);
      CloseHandle(again);
    }
    for (char* v : {whole, tail, copy}) EXPECT_TRUE(UnmapViewOfFile(v));
    EXPECT_FALSE(UnmapViewOfFile(whole));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  }
  EXPECT_FALSE(OpenFileMappingA(FILE_MAP_READ, FALSE, "PlMmfVidOzeCacheData300"));
}

TEST(Mappings, ExistingMappingKeepsItsSizeAndProtection) {
  HANDLE small = CreatePaged(100, "ZEZA_FM:42", PAGE_READONLY);
  ASSERT_TRUE(small);
  HANDLE big = CreatePaged(1 << 20, "ZEZA_FM:42");
  ASSERT_TRUE(big);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  void* view = MapViewOfFile(big, FILE_MAP_READ, 0, 0, 100);
  EXPECT_TRUE(view);
  SetLastError(0);
  EXPECT_FALSE(MapViewOfFile(big, FILE_MAP_READ, 0, 0, 101));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(MapViewOfFile(big, FILE_MAP_WRITE, 0, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "ZEZA_FM:42"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  UnmapViewOfFile(view);
  CloseHandle(small);
  CloseHandle(big);

  HANDLE readOnly = nullptr;
  HANDLE rw = CreatePaged(65536 * 2, "rw");
  ASSERT_TRUE(rw);
  readOnly = OpenFileMappingA(FILE_MAP_READ, FALSE, "rw");
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(MapViewOfFile(readOnly, FILE_MAP_WRITE, 0, 0, 0));  // the handle may only read
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  struct Bad {
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  } bad[] = {{4096, 0, ERROR_MAPPED_ALIGNMENT}, {65536 * 2, 0, ERROR_ACCESS_DENIED}, {65536, 65537, ERROR_ACCESS_DENIED}};
  for (const auto& b : bad) {
    EXPECT_FALSE(MapViewOfFile(rw, FILE_MAP_READ, 0, b.offset, b.bytes));
    EXPECT_EQ(GetLastError(), b.error) << b.offset;
  }
  CloseHandle(readOnly);
  CloseHandle(rw);
}

TEST(Mappings, CreateArguments) {
  EXPECT_FALSE(CreatePaged(0, "empty"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CreatePaged(16, nullptr, PAGE_NOACCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CreateFileMappingA(reinterpret_cast<HANDLE>(0x7ffff0), nullptr, PAGE_READWRITE, 0, 16, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(CreateFileMappingA(event, nullptr, PAGE_READWRITE, 0, 16, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(MapViewOfFile(event, FILE_MAP_READ, 0, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(event);
}

TEST(Mappings, MappingOfAnOpenFile) {
  pel::testing::ScratchDir dir;
  std::string path = dir / "index.dat";
  pel::testing::WriteFile(path, "mailbox index");
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  HANDLE map = CreateFileMappingA(reader, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_TRUE(map) << GetLastError();
  CloseHandle(reader);  // the mapping keeps the file
  auto* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(view);
  EXPECT_EQ(std::string(view, 13), "mailbox index");
  EXPECT_FALSE(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 14));  // the whole file is 13 bytes
  UnmapViewOfFile(view);
  CloseHandle(map);

  HANDLE writer = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  map = CreateFileMappingA(writer, nullptr, PAGE_READWRITE, 0, 65536 + 16, nullptr);
  ASSERT_TRUE(map);
  auto* tail = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 65536, 0));
  ASSERT_TRUE(tail);
  memcpy(tail, "grown", 5);
  UnmapViewOfFile(tail);
  CloseHandle(map);
  EXPECT_FALSE(CreateFileMappingA(writer, nullptr, PAGE_READWRITE, 0, 0, "named"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  CloseHandle(writer);
  std::string bytes = pel::testing::ReadFile(path);
  ASSERT_EQ(bytes.size(), 65536u + 16);
  EXPECT_EQ(bytes.substr(0, 13), "mailbox index");
  EXPECT_EQ(bytes.substr(65536, 5), "grown");

  pel::testing::WriteFile(dir / "empty", "");
  struct Case {
    const char* name;
    DWORD access, protect, error;
  } cases[] = {{"empty", GENERIC_READ, PAGE_READONLY, ERROR_FILE_INVALID},
               {"index.dat", GENERIC_READ, PAGE_READWRITE, ERROR_ACCESS_DENIED}};
  for (const auto& c : cases) {
    HANDLE f = CreateFileA((dir / c.name).c_str(), c.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CreateFileMappingA(f, nullptr, c.protect, 0, 0, nullptr));
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    CloseHandle(f);
  }
}
