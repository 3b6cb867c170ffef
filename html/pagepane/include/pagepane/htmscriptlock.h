// A single lock on a script host's mutex: every call into the engine holds one.
#pragma once

#include "pagepane/api.h"
#include "win32/windows.h"

class CHtmScriptHost;

class PAGEPANE_API CHtmScriptLock {
 public:
  explicit CHtmScriptLock(CHtmScriptHost* host) : m_pHost(host) {}
  ~CHtmScriptLock() { Unlock(); }
  CHtmScriptLock(const CHtmScriptLock&) = delete;
  CHtmScriptLock& operator=(const CHtmScriptLock&) = delete;
  // The owner thread waits at most `timeout` ms (15,000 when negative) by the tick count; other
  // threads wait without limit.
  int Lock(DWORD ownerThread, LONG timeout);
  void Unlock();
  bool IsLocked() const { return m_bLocked; }

 private:
  CHtmScriptHost* m_pHost;
  bool m_bLocked = false;
};
