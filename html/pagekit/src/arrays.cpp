#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "mfc/object.h"
#include "pagekit/genarray.h"
#include "win32/memory.h"

// ---- CGenArray

namespace {
// Slots the block of a capacity holds. Past 1000 the capacity steps by 1000 and a block of
// exactly that size would be moved at every step (quadratic in copies): the block takes the
// next power of two instead, so most steps need no new block. Worked out from the capacity
// alone, the object's layout stays as it is.
size_t Room(int capacity) {
  if (capacity <= 1000) return static_cast<size_t>(capacity);
  size_t room = 1024;
  while (room < static_cast<size_t>(capacity)) room *= 2;
  return room;
}
}  // namespace

CGenArray::CGenArray() : m_nCount(0), m_nCapacity(1), m_pStorage(nullptr) {}

CGenArray::~CGenArray() {
  if (m_nCapacity > 1) std::free(m_pStorage);
}

void* CGenArray::GetAt(int i) const {
  if (i < 0 || i >= m_nCount) return nullptr;
  return Slots()[i];
}

void CGenArray::Grow(void* p) {
  if (m_nCount + 1 > m_nCapacity) {
    if (m_nCapacity >= 0x7FFFFFFF - 1000) AfxThrowMemoryException();
    int next = m_nCapacity == 1 ? 10 : m_nCapacity < 1000 ? m_nCapacity * 10 : m_nCapacity + 1000;
    if (m_nCapacity == 1) {
      auto* block = static_cast<void**>(std::malloc(sizeof(void*) * next));
      if (!block) AfxThrowMemoryException();
      block[0] = m_pStorage;
      m_pStorage = block;
    } else if (Room(next) > Room(m_nCapacity)) {
      void* block = std::realloc(m_pStorage, sizeof(void*) * Room(next));
      if (!block) AfxThrowMemoryException();
      m_pStorage = block;
    }
    m_nCapacity = next;
  }
  Slots()[m_nCount++] = p;
}

void CGenArray::RemoveAt(int i) {
  if (i < 0 || i >= m_nCount) return;
  --m_nCount;
  if (m_nCapacity == 1) {
    m_pStorage = nullptr;
    return;
  }
  void** slots = Slots();
  std::memmove(slots + i, slots + i + 1, sizeof(void*) * static_cast<size_t>(m_nCount - i));
}

void CGenArray::RemoveAll() {
  if (m_nCapacity > 1) std::free(m_pStorage);
  m_nCount = 0;
  m_nCapacity = 1;
  m_pStorage = nullptr;
}

int CGenArray::Copy(CGenArray& target) {
  if (&target == this) return 1;  // emptying the target first would empty the source
  target.RemoveAll();
  if (m_nCapacity == 1) {
    target.m_pStorage = m_pStorage;
    target.m_nCount = m_nCount;
    return 1;
  }
  const size_t room = Room(m_nCapacity);
  auto* block = static_cast<void**>(std::malloc(sizeof(void*) * room));
  if (!block) return 0;
  std::memcpy(block, m_pStorage, sizeof(void*) * static_cast<size_t>(m_nCount));
  std::memset(block + m_nCount, 0, sizeof(void*) * (room - static_cast<size_t>(m_nCount)));
  target.m_pStorage = block;
  target.m_nCapacity = m_nCapacity;
  target.m_nCount = m_nCount;
  return 1;
}

// ---- CGenArrayHp

HANDLE CGenArrayHp::m_hHeap = nullptr;
HANDLE CGenArrayHp::m_hHeap2 = nullptr;
int CGenArrayHp::m_nReferCounter = 0;

namespace {
// Instances live on the parser threads of several pages: joining and leaving the shared heaps
// must not race.
std::mutex& HeapUsers() {
  static auto* m = new std::mutex;
  return *m;
}
}  // namespace

CGenArrayHp::CGenArrayHp()
    : m_ppBlocks(nullptr), m_nLastBlock(-1), m_nUsedInLast(N_ARRAYSIZE), m_nTableCapacity(0), m_nCount(0) {
  std::lock_guard<std::mutex> guard(HeapUsers());
  if (m_nReferCounter++ == 0) {
    m_hHeap = HeapCreate(HEAP_GROWABLE, 4096, 0);
    m_hHeap2 = HeapCreate(HEAP_GROWABLE, 4096, 0);
  }
}

CGenArrayHp::~CGenArrayHp() {
  Release();
  std::lock_guard<std::mutex> guard(HeapUsers());
  if (--m_nReferCounter == 0) {
    if (m_hHeap) HeapDestroy(m_hHeap);
    if (m_hHeap2) HeapDestroy(m_hHeap2);
    m_hHeap = m_hHeap2 = nullptr;
  }
}

int CGenArrayHp::Add(void* p) {
  if (!m_hHeap || !m_hHeap2 || m_nCount == 0x7FFFFFFF) return 0;
  if (!m_ppBlocks) {
    m_ppBlocks = static_cast<void**>(HeapAlloc(m_hHeap2, HEAP_ZERO_MEMORY, sizeof(void*) * N_ARRAYGROWTH));
    if (!m_ppBlocks) return 0;
    m_nTableCapacity = N_ARRAYGROWTH;
  }
  if (m_nUsedInLast >= N_ARRAYSIZE) {
    int next = m_nLastBlock + 1;
    if (next >= m_nTableCapacity) {
      SIZE_T bytes = sizeof(void*) * static_cast<SIZE_T>(m_nTableCapacity + N_ARRAYGROWTH);
      void* table = HeapReAlloc(m_hHeap2, HEAP_ZERO_MEMORY, m_ppBlocks, bytes);
      if (!table) return 0;
      m_ppBlocks = static_cast<void**>(table);
      m_nTableCapacity += N_ARRAYGROWTH;
    }
    void* block = HeapAlloc(m_hHeap, HEAP_ZERO_MEMORY, N_GROWTH);
    if (!block) return 0;
    m_ppBlocks[next] = block;
    m_nLastBlock = next;
    m_nUsedInLast = 0;
  }
  static_cast<void**>(m_ppBlocks[m_nLastBlock])[m_nUsedInLast++] = p;
  ++m_nCount;
  return 1;
}

void* CGenArrayHp::GetAt(int i) const {
  if (i < 0 || i >= m_nCount) return nullptr;
  return static_cast<void**>(m_ppBlocks[i / N_ARRAYSIZE])[i % N_ARRAYSIZE];
}

void CGenArrayHp::Release() {
  if (m_ppBlocks) {
    for (int b = 0; b <= m_nLastBlock; ++b) HeapFree(m_hHeap, 0, m_ppBlocks[b]);
    HeapFree(m_hHeap2, 0, m_ppBlocks);
  }
  m_ppBlocks = nullptr;
  m_nLastBlock = -1;
  m_nUsedInLast = N_ARRAYSIZE;
  m_nTableCapacity = 0;
  m_nCount = 0;
}

// ---- CGenArrayVt

CGenArrayVt::CGenArrayVt(int topDown, DWORD reserveBytes)
    : m_pBase(nullptr),
      m_nCount(0),
      m_nCommitted(0),
      m_nReserved(0),
      m_nGrowthSlots(0),
      m_dwAllocFlags(topDown ? MEM_TOP_DOWN : 0),
      m_nSystemCommitted(0) {
  DWORD slots = reserveBytes / sizeof(void*);
  if (slots == 0 || slots > 0x3FFFFFFF) AfxThrowMemoryException();
  m_pBase = static_cast<void**>(VirtualAlloc(nullptr, reserveBytes, MEM_RESERVE | m_dwAllocFlags, PAGE_READWRITE));
  if (!m_pBase) AfxThrowMemoryException();
  m_nReserved = m_nGrowthSlots = static_cast<int>(slots);
}

CGenArrayVt::~CGenArrayVt() {
  if (m_pBase) VirtualFree(m_pBase, 0, MEM_RELEASE);
}

int CGenArrayVt::Grow(void* p) {
  if (m_nCommitted <= m_nCount) {
    if (m_nCommitted + M_nGrowthIndex >= m_nReserved) {
      if (m_nReserved > 0x3FFFFFFF - m_nGrowthSlots) return 0;
      int reserved = m_nReserved + m_nGrowthSlots;
      SIZE_T bytes = sizeof(void*) * static_cast<SIZE_T>(reserved);
      auto* region = static_cast<void**>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | m_dwAllocFlags, PAGE_READWRITE));
      if (!region) return 0;
      SIZE_T commit = sizeof(void*) * static_cast<SIZE_T>(m_nCommitted) + M_nGrowth;
      if (!VirtualAlloc(region, commit, MEM_COMMIT, PAGE_READWRITE)) {
        VirtualFree(region, 0, MEM_RELEASE);
        return 0;
      }
      std::memcpy(region, m_pBase, sizeof(void*) * static_cast<size_t>(m_nCommitted));
      VirtualFree(m_pBase, 0, MEM_RELEASE);
      m_pBase = region;
      m_nCommitted += M_nGrowthIndex;
      m_nSystemCommitted = m_nCommitted;
      m_nReserved = reserved;
    } else {
      if (m_nCommitted + M_nGrowthIndex > m_nSystemCommitted) {
        // A page at a time would be a system call for each: as many again as are committed, within
        // the reservation (pages the array has not written take no memory until it does).
        int ahead = std::max<int>(M_nGrowthIndex, m_nSystemCommitted);
        int slots = std::min(m_nCommitted + ahead, m_nReserved - m_nReserved % M_nGrowthIndex);
        if (slots < m_nCommitted + M_nGrowthIndex) slots = m_nCommitted + M_nGrowthIndex;
        SIZE_T bytes = sizeof(void*) * static_cast<SIZE_T>(slots - m_nCommitted);
        if (!VirtualAlloc(m_pBase + m_nCommitted, bytes, MEM_COMMIT, PAGE_READWRITE)) return 0;
        m_nSystemCommitted = slots;
      }
      m_nCommitted += M_nGrowthIndex;
    }
  }
  m_pBase[m_nCount++] = p;
  return m_nCount;
}

void CGenArrayVt::RemoveAt(int i) {
  if (i < 0 || i >= m_nCount) return;
  std::memmove(m_pBase + i, m_pBase + i + 1, sizeof(void*) * static_cast<size_t>(m_nCount - i - 1));
  --m_nCount;
}

void CGenArrayVt::Release() {
  VirtualFree(m_pBase, 0, MEM_DECOMMIT);
  m_nCount = 0;
  m_nCommitted = 0;
  m_nSystemCommitted = 0;
}

// ---- stacks

CGenStack::~CGenStack() = default;

void CGenStack::Push(int v) { Add(static_cast<UINT>(v)); }

int CGenStack::Pop() {
  if (IsEmpty()) return m_nDefault;
  int v = static_cast<int>(GetAt(GetUpperBound()));
  RemoveAt(GetUpperBound());
  return v;
}

int CGenStack::Lookup() const { return IsEmpty() ? m_nDefault : static_cast<int>(GetAt(GetUpperBound())); }

int CGenStack::IsPushed(int v) const {
  for (UINT e : *this)
    if (static_cast<int>(e) == v) return 1;
  return 0;
}

CGenPtrStack::~CGenPtrStack() = default;

void CGenPtrStack::PtrPush(void* p) { Add(p); }

void* CGenPtrStack::PtrPop() {
  if (IsEmpty()) return m_pDefault;
  void* p = GetAt(GetUpperBound());
  RemoveAt(GetUpperBound());
  return p;
}

void* CGenPtrStack::PtrLookup() const { return IsEmpty() ? nullptr : GetAt(GetUpperBound()); }

int CGenPtrStack::IsPtrPushed(void* p) const {
  for (void* e : *this)
    if (e == p) return 1;
  return 0;
}
