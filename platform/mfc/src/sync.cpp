#include "mfc/sync.h"

#include "user/user.h"
#include "win32/handles.h"

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CSyncObject::CSyncObject(LPCSTR) {}

CSyncObject::~CSyncObject() {
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout) {
  DWORD r = WaitForSingleObject(m_hObject, timeout);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }
BOOL CCriticalSection::Lock(DWORD) {
  EnterCriticalSection(&m_sect);
  return TRUE;
}
BOOL CCriticalSection::Unlock() {
  LeaveCriticalSection(&m_sect);
  return TRUE;
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
  m_hObject = CreateEventA(attributes, manualReset, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name) {
  m_hObject = CreateMutexA(attributes, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
  m_hObject = CreateSemaphoreA(attributes, initialCount, maxCount, name);
  if (!m_hObject) AfxThrowResourceException();
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object) {
  if (initialLock) Lock();
}

BOOL CSingleLock::Lock(DWORD timeout) {
  if (!m_pObject || m_bAcquired) return m_bAcquired;
  m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  if (m_pObject && m_bAcquired) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}

// ---- threads

namespace {
thread_local CWinThread* t_current = nullptr;
CWinThread* g_mainThreadObject = nullptr;  // the application object
}  // namespace

namespace pel::mfc {
void SetCurrentThreadObject(CWinThread* thread) {
  t_current = thread;
  if (!g_mainThreadObject || !thread) g_mainThreadObject = thread;
}
}  // namespace pel::mfc

CWinThread* AfxGetThread() { return t_current ? t_current : g_mainThreadObject; }

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
  if (t_current == this) t_current = nullptr;
  if (g_mainThreadObject == this) g_mainThreadObject = nullptr;
}

namespace {
struct ThreadEnd {};  // thrown by AfxEndThread, caught at the thread's entry
struct ThreadEndCode : ThreadEnd {
  UINT code;
  BOOL deleteObject;
};
}  // namespace

DWORD WINAPI CWinThread::ThreadEntry(LPVOID self) {
  CWinThread* thread = static_cast<CWinThread*>(self);
  t_current = thread;
  UINT code = 0;
  BOOL deleteObject = TRUE;
  try {
    if (thread->m_pfnThreadProc) {
      code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    } else if (thread->InitInstance()) {
      code = static_cast<UINT>(thread->Run());
    } else {
      code = static_cast<UINT>(thread->ExitInstance());
    }
  } catch (const ThreadEndCode& end) {
    code = end.code;
    deleteObject = end.deleteObject;
  } catch (CException* e) {
    // An exception nobody caught ends the thread, not the process.
    e->ReportError();
    e->Delete();
    code = static_cast<UINT>(-1);
  }
  t_current = nullptr;
  thread->m_nExitCode = static_cast<int>(code);
  if (thread->m_bAutoDelete && deleteObject) delete thread;
  return code;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES attributes) {
  DWORD id = 0;
  m_hThread = ::CreateThread(attributes, stackSize, &CWinThread::ThreadEntry, this, createFlags, &id);
  if (!m_hThread) return FALSE;
  m_nThreadID = id;
  return TRUE;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

BOOL CWinThread::PumpMessage() {
  if (!GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  LONG idleCount = 0;
  for (;;) {
    MSG peek;
    // Idle work while nothing waits in the queue.
    while (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) break;
    }
    if (!PumpMessage()) return ExitInstance();
    idleCount = 0;
  }
}

int CWinThread::ExitInstance() {
  return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0;
}

namespace {
// Starts held, so the priority is set before the thread runs.
CWinThread* StartThread(CWinThread* thread, int priority, UINT stackSize, DWORD createFlags,
                        LPSECURITY_ATTRIBUTES attributes) {
  if (!thread) return nullptr;
  if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, attributes)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES attributes) {
  return StartThread(new CWinThread(proc, param), priority, stackSize, createFlags, attributes);
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES attributes) {
  if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  return StartThread(static_cast<CWinThread*>(threadClass->CreateObject()), priority, stackSize, createFlags,
                     attributes);
}

void AfxEndThread(UINT exitCode, BOOL deleteObject) {
  ThreadEndCode end;
  end.code = exitCode;
  end.deleteObject = deleteObject;
  throw end;
}
