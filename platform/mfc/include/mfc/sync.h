// Synchronisation objects and threads of the class library, over the layer's kernel objects.
#pragma once

#include "mfc/msgmap.h"
#include "mfc/object.h"
#include "win32/sync.h"
#include "win32/thread.h"
#include "win32/errors.h"
#include "user/user.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFUL
#endif

class PEL_EXPORT CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)
 public:
  explicit CSyncObject(LPCSTR name);
  ~CSyncObject() override;
  virtual BOOL Lock(DWORD timeout = INFINITE);
  virtual BOOL Unlock() = 0;
  virtual BOOL Unlock(LONG count, LPLONG previous = nullptr) {
    (void)count;
    (void)previous;
    return TRUE;
  }
  operator HANDLE() const { return m_hObject; }
  HANDLE m_hObject = nullptr;
};

class PEL_EXPORT CCriticalSection : public CSyncObject {
  DECLARE_DYNAMIC(CCriticalSection)
 public:
  CCriticalSection();
  ~CCriticalSection() override;
  BOOL Lock(DWORD timeout = INFINITE) override;  // waits without limit whatever the time-out
  BOOL Unlock() override;
  operator CRITICAL_SECTION*() { return &m_sect; }
  CRITICAL_SECTION m_sect;
};

class PEL_EXPORT CEvent : public CSyncObject {
  DECLARE_DYNAMIC(CEvent)
 public:
  // Throws CResourceException when the event cannot be made.
  explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL SetEvent() { return ::SetEvent(m_hObject); }
  BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
  BOOL Unlock() override { return TRUE; }
};

class PEL_EXPORT CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)
 public:
  explicit CMutex(BOOL initiallyOwn = FALSE, LPCSTR name = nullptr, LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL Unlock() override { return ::ReleaseMutex(m_hObject); }
};

class PEL_EXPORT CSemaphore : public CSyncObject {
  DECLARE_DYNAMIC(CSemaphore)
 public:
  explicit CSemaphore(LONG initialCount = 1, LONG maxCount = 1, LPCSTR name = nullptr,
                      LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL Unlock() override { return Unlock(1, nullptr); }
  BOOL Unlock(LONG count, LPLONG previous = nullptr) override {
    return ::ReleaseSemaphore(m_hObject, count, previous);
  }
};

// Holds one object's lock for its lifetime (released by the destructor).
class PEL_EXPORT CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  ~CSingleLock() { Unlock(); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  BOOL Lock(DWORD timeout = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() const { return m_bAcquired; }

 private:
  CSyncObject* m_pObject;
  BOOL m_bAcquired = FALSE;
};

// ---- threads

class CWnd;
typedef UINT (*AFX_THREADPROC)(LPVOID);

class PEL_EXPORT CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  ~CWinThread() override;

  BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
  int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
  operator HANDLE() const { return m_hThread; }

  // A user-interface thread: InitInstance, then the message loop of Run, then ExitInstance.
  virtual BOOL InitInstance() { return FALSE; }
  virtual int Run();
  virtual int ExitInstance();
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Called while the queue is empty; `count` counts the calls since the last message. TRUE
  // asks for more calls.
  virtual BOOL OnIdle(LONG count);
  // Takes one message from the queue and dispatches it; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }
  // The hooks of the window layer: how a message reaches the window objects' own translation.
  virtual BOOL ProcessMessageFilter(int code, MSG* msg) {
    (void)code;
    (void)msg;
    return FALSE;
  }

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;  // the object deletes itself when its thread ends
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
  MSG m_msgCur{};
  int m_nExitCode = 0;

  static DWORD WINAPI ThreadEntry(LPVOID self);
};

// A worker thread running proc(param), or a user-interface thread of a class derived from
// CWinThread. Null when the thread cannot be started.
PEL_EXPORT CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                                      UINT stackSize = 0, DWORD createFlags = 0,
                                      LPSECURITY_ATTRIBUTES attributes = nullptr);
PEL_EXPORT CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL,
                                      UINT stackSize = 0, DWORD createFlags = 0,
                                      LPSECURITY_ATTRIBUTES attributes = nullptr);
// Ends the calling thread of the class library (its object is deleted when auto-deleting).
[[noreturn]] PEL_EXPORT void AfxEndThread(UINT exitCode, BOOL deleteObject = TRUE);
// The calling thread's object (the application object on the main thread), or null.
PEL_EXPORT CWinThread* AfxGetThread();
namespace pel::mfc {
PEL_EXPORT void SetCurrentThreadObject(CWinThread* thread);
}
