// The window list that every viewer process shares, the visit-list notice, browser
// associations and the URL, menu and list texts.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "trailbook/trailbook.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/crtrand.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "win32/registry.h"
#include "win32/sync.h"

using pel::cp932::IsLeadByte;

namespace {

// Keeps a list of window handles in a named memory block shared between processes, as 32-bit
// slots: slot 0 holds the count and slots 1 to 1023 the handles. RegisterWindow opens or creates
// the block and must come first, since the other list functions report an empty list without
// g_list. Accesses take a named mutex, and UnregisterWindow ends this process's use of both.
// NotifyVisitList uses a short-lived block of its own to pass one address to another window.
const char kListName[] = "PlMmfPk32WinList";
const char kListMutex[] = "PlMtxPk32WinList";
// 4096 bytes are 1024 slots of four bytes: the count and 1023 handles.
const DWORD kListSize = 4096;
const DWORD kMaxSlots = 1023;

CSharedBlock* g_list = nullptr;
pel::win32::UniqueHandle g_listMutex;

uint32_t* Slots() { return g_list ? reinterpret_cast<uint32_t*>(g_list->GetData()) : nullptr; }

// The count as stored, bounded by the slots the block holds (another process wrote it).
DWORD UsedSlots() {
  uint32_t* s = Slots();
  if (!s) return 0;
  return s[0] < kMaxSlots ? s[0] : kMaxSlots;
}

struct ListLock {
  bool held = false;
  ListLock() {
    if (g_listMutex) {
      const DWORD r = WaitForSingleObject(g_listMutex.get(), INFINITE);
      // An abandoned mutex still passes to the waiter, so it too must be released.
      held = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
  }
  ~ListLock() {
    if (held) ReleaseMutex(g_listMutex.get());
  }
};

uint32_t HandleValue(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
HWND HandleOf(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }

}  // namespace

LONG RegisterWindow(HWND hwnd) {
  if (!g_list) g_list = new CSharedBlock;
  if (!g_listMutex) g_listMutex.reset(CreateMutexA(nullptr, FALSE, kListMutex));
  ListLock lock;
  // Opening and creating under the mutex keeps a second process from zeroing a count already in
  // use.
  if (!g_list->IsOpen() && !g_list->Open(kListName, 0)) {
    if (!g_list->Create(kListName, 0, kListSize)) {
      delete g_list;
      g_list = nullptr;
      return 1;
    }
    Slots()[0] = 0;
  }
  if (g_list->GetMappedSize() < kListSize) return 1;
  uint32_t* s = Slots();
  DWORD count = UsedSlots();
  if (count < kMaxSlots) {
    // An empty list stores into slot 1 and returns 1; cleared slots are not reused before the
    // count reaches 1023.
    s[++count] = HandleValue(hwnd);
    s[0] = count;
    return static_cast<LONG>(count);
  }
  // A full list takes the first cleared slot, so that windows can still register after
  // 1023 registrations in the mapping's life.
  for (DWORD k = 1; k <= kMaxSlots; ++k) {
    if (s[k] == 0) {
      s[k] = HandleValue(hwnd);
      break;
    }
  }
  return static_cast<LONG>(kMaxSlots);
}

void UnregisterWindow(HWND hwnd) {
  if (!g_list) return;
  {
    // The lock's scope ends before the reset below, so the mutex is released through a handle
    // still open.
    ListLock lock;
    uint32_t* s = Slots();
    const DWORD count = UsedSlots();
    for (DWORD k = 1; s && k <= count; ++k) {
      if (s[k] == HandleValue(hwnd)) {
        // The count stays, so the other windows keep their indexes.
        s[k] = 0;
        break;
      }
    }
    g_list->Close();
  }
  delete g_list;
  g_list = nullptr;
  g_listMutex.reset();
}

LONG GetWindowSlotCount() {
  if (!g_list) return 0;
  ListLock lock;
  return static_cast<LONG>(UsedSlots());
}

LONG CountLiveWindows() {
  if (!g_list) return 0;
  ListLock lock;
  LONG live = 0;
  const DWORD count = UsedSlots();
  for (DWORD k = 1; k <= count; ++k)
    if (Slots()[k] && IsWindow(HandleOf(Slots()[k]))) ++live;
  return live;
}

HWND GetWindowAt(LONG index) {
  if (!g_list) return nullptr;
  ListLock lock;
  if (index < 0 || static_cast<DWORD>(index) >= UsedSlots()) return nullptr;
  // Indexes start at 0 and slots at 1; a cleared slot gives null.
  return HandleOf(Slots()[index + 1]);
}

LONG FindWindowSlot(HWND hwnd) {
  if (!g_list) return -1;
  ListLock lock;
  const DWORD count = UsedSlots();
  for (DWORD k = 1; k <= count; ++k)
    if (Slots()[k] == HandleValue(hwnd)) return static_cast<LONG>(k - 1);
  return -1;
}

HWND GetFirstLiveWindow() {
  if (!g_list) return nullptr;
  ListLock lock;
  const DWORD count = UsedSlots();
  for (DWORD k = 1; k <= count; ++k)
    if (Slots()[k] && IsWindow(HandleOf(Slots()[k]))) return HandleOf(Slots()[k]);
  return nullptr;
}

void NotifyVisitList(LPCSTR url) {
  if (!url || !*url) return;
  HWND target = FindWindowA("Trailmark32Class", nullptr);
  if (!target) return;
  pel::win32::SRand(static_cast<unsigned>(time(nullptr)));
  const DWORD size = static_cast<DWORD>(std::strlen(url)) + 1;
  for (int i = 0; i < 1000; ++i) {
    const DWORD id = static_cast<DWORD>(pel::win32::Rand());
    CSharedBlock block;
    if (!block.Create("PlMmfPk32UpdateVisitList", id, size) || block.GetMappedSize() < size) continue;
    std::memcpy(block.GetData(), url, size);
    // SendMessageA returns only after the window has handled the message, so the block still
    // exists while it is read; a posted message would find it gone.
    SendMessageA(target, 1027, 0, static_cast<LPARAM>(id));
    return;
  }
}
