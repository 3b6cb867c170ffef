// The COM runtime: per-thread initialisation, and in-process servers registered with regsvr
// and created by ProgID and CLSID.
#include <gtest/gtest.h>

#include <thread>

#include "automation.h"
#include "com/com.h"
#include "pel/testing.h"

using pel::com::ComPtr;

TEST(Runtime, InitialisationIsCountedPerThread) {
  EXPECT_FALSE(pel::com::IsThreadInitialized());
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  std::thread other([] {
    EXPECT_FALSE(pel::com::IsThreadInitialized());
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
  });
  other.join();
  CoUninitialize();
  EXPECT_TRUE(pel::com::IsThreadInitialized());
  CoUninitialize();
  EXPECT_FALSE(pel::com::IsThreadInitialized());
  void* p = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_TestAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IDispatch, &p));
  EXPECT_EQ(S_OK, OleInitialize(nullptr));
  OleUninitialize();
}
