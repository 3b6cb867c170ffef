// The owners of kernel handles, find handles, registry keys, views, libraries and global
// blocks, counted through the layer's own tables.
#include "win32/owned.h"

#include <gtest/gtest.h>

#include "pel/owned_cases.h"
#include "pel/testing.h"
#include "win32/windows.h"

using namespace pel::win32;

namespace {

// Kernel and find handles share the layer's handle table.
struct InHandleTable {
  static size_t Live() { return HandleCount(); }
  static bool Alive(HANDLE h) { return LookupHandle(h) != nullptr; }
};

struct HandleCase : InHandleTable {
  using Owner = UniqueHandle;
  static Owner Open() { return Owner(CreateEventA(nullptr, TRUE, FALSE, nullptr)); }
  static bool Close(HANDLE h) { return CloseHandle(h) != FALSE; }
};

struct FindCase : InHandleTable {
  using Owner = UniqueFind;
  static Owner Open() {
    static pel::testing::ScratchDir dir("owned");
    pel::testing::WriteFile(dir / "a.txt", "a");
    WIN32_FIND_DATAA data{};
    return Owner(FindFirstFileA((dir.path() + "/*.txt").c_str(), &data));
  }
  static bool Close(HANDLE h) { return FindClose(h) != FALSE; }
};

struct KeyCase {
  using Owner = UniqueKey;
  static Owner Open() {
    Owner key;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Owned", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    return key;
  }
  static bool Close(HKEY k) { return RegCloseKey(k) == ERROR_SUCCESS; }
  static size_t Live() { return pel::registry::OpenKeyCount(); }
  static bool Alive(HKEY k) {
    DWORD values = 0;
    return RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
  }
};

struct ViewCase {
  using Owner = UniqueView;
  static Owner Open() {
    UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, nullptr));
    return Owner(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0));  // the view keeps its mapping
  }
  static bool Close(void* v) { return UnmapViewOfFile(v) != FALSE; }
  static size_t Live() { return MappedViewCount(); }
  static bool Alive(void* v) { return FlushViewOfFile(v, 0) != FALSE; }
};

// Two libraries in turn, so that two owners opened one after the other hold different ones.
struct LibraryCase {
  using Owner = UniqueLibrary;
  static Owner Open() {
    static bool twin = false;
    twin = !twin;
    return Owner(LoadLibraryA(twin ? "win32_testlib_twin.DLL" : "win32_testlib.DLL"));
  }
  static bool Close(HMODULE m) { return FreeLibrary(m) != FALSE; }
  static size_t Live() { return LibraryLoadCount(); }
  static bool Alive(HMODULE m) { return LibraryLoadCount(m) > 0; }
};

struct GlobalCase {
  using Owner = UniqueGlobal;
  static Owner Open() { return Owner(GlobalAlloc(GMEM_MOVEABLE, 16)); }
  static bool Close(HGLOBAL h) { return GlobalFree(h) == nullptr; }
  static size_t Live() { return GlobalBlockCount(); }
  static bool Alive(HGLOBAL h) { return GlobalFlags(h) != GMEM_INVALID_HANDLE; }
};

}  // namespace

namespace pel::testing {
using KernelOwners = ::testing::Types<HandleCase, FindCase, KeyCase, ViewCase, LibraryCase, GlobalCase>;
INSTANTIATE_TYPED_TEST_SUITE_P(Kernel, OwnedCases, KernelOwners);
}  // namespace pel::testing

namespace {

// What failed creators return is held without a close being tried on it.
TEST(Owned, FailureValuesAreEmptyAndNeverClosed) {
  size_t before = HandleCount();
  SetLastError(0);
  {
    UniqueHandle missing(CreateFileA("/nonexistent-owned/x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(missing.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(missing);
    SetLastError(0);
    UniqueHandle none(nullptr);
    EXPECT_FALSE(none);
    WIN32_FIND_DATAA data{};
    UniqueFind nothing(FindFirstFileA("/nonexistent-owned/*", &data));
    EXPECT_FALSE(nothing);
    SetLastError(0);
  }
  EXPECT_EQ(GetLastError(), 0u);  // CloseHandle or FindClose of a bad value would set it
  EXPECT_EQ(HandleCount(), before);
}

TEST(Owned, ResetToItsOwnValueKeepsIt) {
  UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE h = event.get();
  event.reset(h);
  EXPECT_TRUE(LookupHandle(h));
  EXPECT_EQ(event.get(), h);
}

// put() closes the key held before it lends the slot, so reopening in a loop leaks nothing.
TEST(Owned, PutClosesTheKeyHeldBefore) {
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Owned\\Put", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            UniqueKey().put(), nullptr),
            ERROR_SUCCESS);
  size_t before = pel::registry::OpenKeyCount();
  UniqueKey key;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Owned\\Put", 0, KEY_READ, key.put()), ERROR_SUCCESS);
  EXPECT_EQ(pel::registry::OpenKeyCount(), before + 1);
  key.reset();
  EXPECT_EQ(pel::registry::OpenKeyCount(), before);
  UniqueKey root(HKEY_CURRENT_USER);  // a predefined key may be held; closing it does nothing
}

// Each load is one reference: an owner given a second load of the library it holds lets one go.
TEST(Owned, LibraryOwnersCountLoads) {
  UniqueLibrary first(LoadLibraryA("win32_testlib.DLL"));
  ASSERT_TRUE(first);
  HMODULE m = first.get();
  size_t before = LibraryLoadCount(m);
  UniqueLibrary second(LoadLibraryA("win32_testlib.DLL"));
  ASSERT_EQ(second.get(), m);
  EXPECT_EQ(LibraryLoadCount(m), before + 1);
  first = std::move(second);
  EXPECT_EQ(LibraryLoadCount(m), before);
  first.reset(LoadLibraryA("win32_testlib.DLL"));
  EXPECT_EQ(LibraryLoadCount(m), before);
  first.reset();
  EXPECT_EQ(LibraryLoadCount(m), before - 1);
}

TEST(Owned, GlobalLockGuardUnlocksOnceAtScopeEnd) {
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, 8));
  {
    GlobalLockGuard lock(block.get());
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock.size(), 8u);
    lock.as<char>()[0] = 'x';
    EXPECT_EQ(GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 1u);
    GlobalLockGuard moved(std::move(lock));
    EXPECT_FALSE(lock);
    GlobalLockGuard outer(block.get());
    EXPECT_EQ(GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 2u);
    outer = std::move(moved);  // unlocks what outer held, keeps moved's lock
    EXPECT_EQ(GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(outer.as<char>()[0], 'x');
  }
  EXPECT_EQ(GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 0u);
  GlobalLockGuard none(nullptr);  // nothing to lock: empty, nothing unlocked
  EXPECT_FALSE(none);
  EXPECT_EQ(none.size(), 0u);
}

// Both handles of a started process go with their owner.
TEST(Owned, ProcessHandlesCloseBoth) {
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION info{};
  char line[] = "/bin/true";
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info));
  size_t before = HandleCount();
  {
    ProcessHandles handles(info);
    EXPECT_EQ(WaitForSingleObject(handles.process.get(), 10000), WAIT_OBJECT_0);
  }
  EXPECT_EQ(HandleCount(), before - 2);
  EXPECT_FALSE(LookupHandle(info.hProcess));
  EXPECT_FALSE(LookupHandle(info.hThread));
}

}  // namespace
