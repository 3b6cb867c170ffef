// A cancel from a second thread ends a session's wait while the operation holds the API lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "locks.h"
#include "mailface/mailface.h"
#include "../../mailwire/tests/silent.h"
#include "user/user.h"
#include "wrappers.h"

namespace {

using mailtests::SilentListener;

TEST(Cancel, FromASecondThreadEndsAWaitOnASilentServer) {
  ASSERT_TRUE(MailfaceStart());
  InetSetWaitTimeout(60000);
  SilentListener listener;
  void* handle = P3_Init();
  auto* pop = static_cast<CIMPop3*>(handle);
  std::atomic<bool> waiting{false};
  int error = -1, received = 0;
  std::thread operation([&] {
    // As a session export runs: the API lock for the whole conversation.
    mailface::Guard api(mailface::ApiLock());
    SessionRun run(pop->m_runningThread);
    ASSERT_TRUE(pop->ExecCreate());
    ASSERT_TRUE(pop->ExecConnect("127.0.0.1", listener.Port()));
    waiting = true;
    CString into;
    received = pop->ExecReceive(into);
    error = pop->GetLastError();
  });
  while (!waiting) std::this_thread::yield();
  EXPECT_EQ(P3_ExecCancel(handle), 1);  // returns at once: the lock is not waited for
  operation.join();
  EXPECT_EQ(received, -1);
  EXPECT_EQ(error, 9000);  // the cancel, not the time-out's 10060
  EXPECT_EQ(P3_GetLastError(handle), 9000);
  EXPECT_EQ(P3_ExecClearCancel(handle), 1);
  EXPECT_EQ(SP_ExecCancel(handle), 0);  // another family's handle
  EXPECT_EQ(P3_Term(handle), 1);
  EXPECT_EQ(P3_ExecCancel(handle), 0);  // stale
  MailfaceEnd();
}

// Between operations the cancel goes the library's way and tells the callback.
TEST(Cancel, OnTheSameThreadReportsToTheCallback) {
  ASSERT_TRUE(MailfaceStart());
  void* handle = SP_Init();
  static int seen;
  seen = 0;
  ASSERT_EQ(SP_EntryCallBack(handle, nullptr, [](void*, int32_t code, intptr_t) -> int32_t {
              if (code == 5) ++seen;
              return 1;
            }),
            1);
  EXPECT_EQ(SP_ExecCancel(handle), 1);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(static_cast<CIMSmtp*>(handle)->IsCanceled(), 1);
  EXPECT_EQ(SP_Term(handle), 1);
  MailfaceEnd();
}

}  // namespace
