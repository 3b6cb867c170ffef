// Events, mutexes and semaphores, unnamed and named, the waits on every waitable handle, and the
// layer's clocks.
//
// Named objects are shared by every process of one state root and invisible to processes of
// another: they live in the folder "named" of the state root (mode 0700, files 0600). Events,
// mutexes, semaphores and file mappings share one name space, as on Windows: creating an
// object under a name that another kind of object holds fails with ERROR_INVALID_HANDLE. A
// "Global\" or "Local\" prefix names the same object as the bare name (one user, one
// namespace); any other `\` gives ERROR_BAD_PATHNAME. An object lives while any process holds
// a handle to it (or a view, for mappings); when the last one is closed, also by the death of
// its process, the name is free again and a new create makes a fresh object.
//
// A create that opens an existing object returns a handle to it with ERROR_ALREADY_EXISTS and
// ignores its initial-state arguments; a create that made the object leaves ERROR_SUCCESS.
// The open functions fail with ERROR_FILE_NOT_FOUND when no such object lives. Access masks
// are accepted and not enforced (one user owns every object of its state root).
//
// Waitable handles: events, mutexes, semaphores, processes and threads (win32/process.h,
// win32/thread.h), including the pseudo-handles of the current process and thread.
#pragma once

#include "win32/types.h"

#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000UL
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000UL
#endif
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1)
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)

#define MAXIMUM_WAIT_OBJECTS 64

// ---- events
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE OpenEventA(DWORD access, BOOL inheritHandle, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
#define CreateEvent CreateEventA
#define OpenEvent OpenEventA

// ---- mutexes
// Recursive for the owning thread. When the owner thread ends (or its process dies) while it
// owns the mutex, the next wait that takes it returns WAIT_ABANDONED (WAIT_ABANDONED_0 + i for
// WaitForMultipleObjects) and owns it. Releasing a mutex the calling thread does not own
// fails with ERROR_NOT_OWNER.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inheritHandle, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
#define CreateMutex CreateMutexA
#define OpenMutex OpenMutexA

// ---- semaphores
// 0 <= initialCount <= maximumCount and maximumCount > 0, else ERROR_INVALID_PARAMETER. A
// release past the maximum fails with ERROR_TOO_MANY_POSTS and changes nothing.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
HANDLE OpenSemaphoreA(DWORD access, BOOL inheritHandle, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
#define CreateSemaphore CreateSemaphoreA
#define OpenSemaphore OpenSemaphoreA

// ---- waiting
// Time-outs in milliseconds, or INFINITE. A wait takes what it waited for: one count of a
// semaphore, an auto-reset event's signal, ownership of a mutex.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// waitAll false: the lowest index whose object is signalled is taken, WAIT_OBJECT_0 + i. waitAll
// true: returns only when every object can be taken at once, and takes them all; an object that
// is not yet ready leaves the others untaken. 1..MAXIMUM_WAIT_OBJECTS handles, and no object
// twice when waitAll is set, else ERROR_INVALID_PARAMETER.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- clocks
// Milliseconds since the system started (wraps after 49.7 days, as on Windows).
DWORD timeGetTime();
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
typedef UINT MMRESULT;
// The clock already has millisecond resolution; these only check their argument.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
// A monotonic counter in units of 100 ns (frequency 10,000,000).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
