// The frame window's private messages and the handle table that carries objects across
// threads in them.
#pragma once

#include <mutex>

#include "pagepane/api.h"
#include "user/messages.h"
#include "user/types.h"

// Private messages of the frame window.
enum : UINT {
  HTM_WM_PRIVATE = WM_USER + 100,
  HTM_WM_LAYOUT = WM_USER + 101,
  HTM_WM_IMAGE = WM_USER + 102,
  HTM_WM_WINDOW_REQUEST = WM_USER + 103,
  HTM_WM_SCRIPT = WM_USER + 104,
  HTM_WM_EMPTY_PAGE = WM_USER + 213,
};

// Turns pointers into 32-bit handles that travel in posted messages and are redeemed once.
class PAGEPANE_API CHtmHandleTable {
 public:
  enum : DWORD { kSlots = 4196 };
  CHtmHandleTable() = default;
  ~CHtmHandleTable();
  CHtmHandleTable(const CHtmHandleTable&) = delete;
  CHtmHandleTable& operator=(const CHtmHandleTable&) = delete;

  // 0 when the slot of the next serial is still taken (the serial moves on all the same).
  DWORD Put(void* p);
  // The pointer, or null for a handle of another tag or an empty slot; the slot is cleared.
  void* Take(DWORD handle);
  void Reset();
  DWORD GetTag() const { return m_dwTag; }

 private:
  DWORD m_dwSerial = 0;
  DWORD m_dwTag = 0;
  void** m_pSlots = nullptr;
  std::mutex m_lock;
};
