// Run-time classes, times, and the synchronisation and thread classes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "mfc/afx.h"

// Checks class information, local times and threads with small classes made for it. CShape and
// CCircle form a chain that is queried by name and by kind. CQueueThread records what its message
// loop receives, in a counter shared by all its objects, and the thread test reads that counter
// after the thread has ended.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)
};
// DYNCREATE adds creation by name to the kind checks; CShape, with DYNAMIC alone, has only the
// latter.
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CQueueThread : public CWinThread {
  DECLARE_DYNCREATE(CQueueThread)
 public:
  // Atomic because the new thread adds to it while the test's thread reads it.
  static std::atomic<int> seen;
  BOOL InitInstance() override { return TRUE; }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_USER + 1) seen += static_cast<int>(msg->wParam);
    // FALSE lets the message go on to normal dispatch.
    return FALSE;
  }
  // The base gives the WM_QUIT parameter, so quitting with 2 ends the thread with 42.
  int ExitInstance() override { return 40 + CWinThread::ExitInstance(); }
};
IMPLEMENT_DYNCREATE(CQueueThread, CWinThread)
std::atomic<int> CQueueThread::seen{0};

namespace {

TEST(RuntimeTest, ClassesByNameAndKind) {
  CObject* o = CRuntimeClass::CreateObject("CCircle");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_FALSE(o->IsKindOf(RUNTIME_CLASS(CFile)));
  EXPECT_STREQ(o->GetRuntimeClass()->m_lpszClassName, "CCircle");
  EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, o), o);
  // An unrelated class gives null rather than a wrongly typed pointer.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CStringArray, o), nullptr);
  delete o;
  // Known by name but not creatable; unknown.
  EXPECT_NE(CRuntimeClass::FromName("CShape"), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("CShape"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
  // The library's own classes are registered too.
  CObject* list = CRuntimeClass::CreateObject("CStringArray");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsSerializable());
  delete list;
}

TEST(RuntimeTest, TimesInLocalTime) {
  // POSIX counts offsets west of Greenwich, so "JST-9" is nine hours ahead of UTC. tzset makes it
  // take effect.
  setenv("TZ", "JST-9", 1);
  tzset();
  CTime t(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(t.GetTime(), 1709590089);  // 2024-03-04 22:08:09 UTC
  EXPECT_EQ(t.GetDayOfWeek(), 3);      // Tuesday
  EXPECT_STREQ(t.Format("%y/%m/%d %H:%M:%S"), "24/03/05 07:08:09");
  // The # flag drops leading zeros: 3 and 5, not 03 and 05.
  EXPECT_STREQ(t.Format("%#m月%#d日"), "3月5日");
  EXPECT_STREQ(t.FormatGmt("%H"), "22");
  // 2023 has no February 29; an impossible date gives -1 instead of rolling over to March 1.
  EXPECT_EQ(CTime(2023, 2, 29, 0, 0, 0).GetTime(), -1);
  EXPECT_EQ(CTime(2023, 13, 1, 0, 0, 0).GetTime(), -1);

  CTimeSpan span = CTime(2024, 3, 6, 9, 0, 0) - t;
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_STREQ(span.Format("%D %H:%M:%S"), "1 01:51:51");
  // 07:08:09 plus 51 seconds is 07:09:00.
  EXPECT_EQ((t + CTimeSpan(0, 0, 0, 51)).GetMinute(), 9);

  FILETIME ft{};
  // The third field, day of the week, is 0 although the date is a Tuesday, and there are 500 extra
  // milliseconds; neither may change the result.
  SYSTEMTIME st{2024, 3, 0, 5, 7, 8, 9, 500};
  CTime fromSystem(st);
  EXPECT_EQ(fromSystem, t);
  SYSTEMTIME back;
  ASSERT_TRUE(t.GetAsSystemTime(back));
  EXPECT_EQ(back.wHour, 7);
  (void)ft;
}

UINT Worker(LPVOID param) {
  auto* event = static_cast<CEvent*>(param);
  event->SetEvent();
  return 7;
}


TEST(RuntimeTest, ThreadsAndLocks) {
  CEvent started;
  CWinThread* worker = AfxBeginThread(Worker, &started, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(worker, nullptr);
  // Set while the thread is still suspended: otherwise it could end and delete its object before
  // the test reads the handle and exit code. The test must then delete it itself.
  worker->m_bAutoDelete = FALSE;
  worker->ResumeThread();
  CSingleLock wait(&started);
  EXPECT_TRUE(wait.Lock(10000));
  // The event only shows that the worker has started; its exit code 7 is there once the thread has
  // ended.
  ASSERT_EQ(WaitForSingleObject(worker->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(worker->m_hThread, &code);
  EXPECT_EQ(code, 7u);
  delete worker;

  // A user-interface thread runs its message loop until WM_QUIT.
  auto* ui = static_cast<CQueueThread*>(AfxBeginThread(RUNTIME_CLASS(CQueueThread), THREAD_PRIORITY_NORMAL, 0,
                                                       CREATE_SUSPENDED));
  ASSERT_NE(ui, nullptr);
  ui->m_bAutoDelete = FALSE;
  ui->ResumeThread();
  // Posting waits for the thread's queue to exist.
  for (int i = 0; i < 1000 && !ui->PostThreadMessage(WM_USER + 1, 5, 0); ++i) Sleep(5);
  // Posted after the counted message, so the loop handles that one before it quits.
  ui->PostThreadMessage(WM_QUIT, 2, 0);
  ASSERT_EQ(WaitForSingleObject(ui->m_hThread, 10000), WAIT_OBJECT_0);
  GetExitCodeThread(ui->m_hThread, &code);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(CQueueThread::seen.load(), 5);
  delete ui;

  CCriticalSection section;
  {
    // TRUE takes the lock in the constructor; the destructor releases it at the end of the scope.
    CSingleLock lock(&section, TRUE);
    EXPECT_TRUE(lock.IsLocked());
  }
  EXPECT_TRUE(TryEnterCriticalSection(&section.m_sect));
  LeaveCriticalSection(&section.m_sect);
}

}  // namespace
