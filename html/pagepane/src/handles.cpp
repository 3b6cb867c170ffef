// The handle table: pointers as 32-bit handles for posted messages, redeemed once.
#include <cstring>
#include <mutex>

#include "pagepane/htmhandles.h"

CHtmHandleTable::~CHtmHandleTable() { delete[] m_pSlots; }

DWORD CHtmHandleTable::Put(void* p) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_pSlots) m_pSlots = new void*[kSlots]();
  // Serials run from 1 to 0xFFFF and then start at 1 again, so the low word is never 0, the value
  // Take refuses.
  m_dwSerial = m_dwSerial >= 0xFFFF ? 1 : m_dwSerial + 1;
  void*& slot = m_pSlots[(m_dwSerial - 1) % kSlots];
  // An occupied slot is not overwritten: the caller gets 0 and the table does not hold p.
  if (slot) return 0;
  slot = p;
  return m_dwTag | m_dwSerial;
}

void* CHtmHandleTable::Take(DWORD handle) {
  std::lock_guard<std::mutex> hold(m_lock);
  const DWORD serial = handle & 0xFFFF;
  if ((handle & 0xFFFF0000u) != m_dwTag || !m_pSlots || serial == 0) return nullptr;
  void*& slot = m_pSlots[(serial - 1) % kSlots];
  void* p = slot;
  slot = nullptr;
  return p;
}

void CHtmHandleTable::Reset() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_dwSerial = 0;
  // Take compares tags, so handles carrying the old one no longer match.
  m_dwTag += 0x10000;  // 0xFFFF0000 wraps to 0
  if (m_pSlots) std::memset(m_pSlots, 0, sizeof(void*) * kSlots);
}
