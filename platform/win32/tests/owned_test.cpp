// The owners of kernel handles, find handles and registry keys, counted through the layer's
// handle and key tables.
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

}  // namespace

namespace pel::testing {
using KernelOwners = ::testing::Types<HandleCase, FindCase, KeyCase>;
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

}  // namespace
