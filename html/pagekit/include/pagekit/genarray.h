// Arrays of untyped pointers with three storage strategies, and two stacks with a default
// value. None owns what its pointers point to; none locks (one thread at a time per object).
#pragma once

#include "mfc/coll.h"
#include "pagekit/api.h"

// Holds one element without a heap block; capacity steps 1, 10, 100, 1000, then +1000.
class PAGEKIT_API CGenArray {
 public:
  CGenArray();
  ~CGenArray();
  CGenArray(const CGenArray&) = delete;
  CGenArray& operator=(const CGenArray&) = delete;

  int GetSize() const { return m_nCount; }
  int GetCapacity() const { return m_nCapacity; }
  // Null outside 0 .. count - 1.
  void* GetAt(int i) const;
  // Throws CMemoryException when the array cannot grow. Inline while there is room (an append
  // is a store), out of line to grow.
  void Add(void* p) {
    if (m_nCount < m_nCapacity && m_nCapacity > 1) {
      static_cast<void**>(m_pStorage)[m_nCount++] = p;
      return;
    }
    Grow(p);
  }
  void RemoveAt(int i);
  void RemoveAll();
  // Copies this array into `target` (emptied first). 0 when the block cannot be allocated, the
  // target then left empty.
  int Copy(CGenArray& target);

 private:
  void Grow(void* p);
  void** Slots() { return m_nCapacity == 1 ? &m_pStorage : static_cast<void**>(m_pStorage); }
  void* const* Slots() const { return m_nCapacity == 1 ? &m_pStorage : static_cast<void* const*>(m_pStorage); }

  int m_nCount;
  int m_nCapacity;
  void* m_pStorage;  // the element itself while the capacity is 1, else the block
};

// Blocks of N_ARRAYSIZE pointers from two process-wide heaps that live while an instance does;
// elements never move.
class PAGEKIT_API CGenArrayHp {
 public:
  enum : int {
    N_ARRAYSIZE = 1024,                                    // pointers per block
    N_GROWTH = N_ARRAYSIZE * static_cast<int>(sizeof(void*)),  // bytes per block
    N_ARRAYGROWTH = 128,                                   // block-table growth in entries
  };

  CGenArrayHp();
  ~CGenArrayHp();
  CGenArrayHp(const CGenArrayHp&) = delete;
  CGenArrayHp& operator=(const CGenArrayHp&) = delete;

  // 1 when stored, 0 on failure (the array unchanged).
  int Add(void* p);
  void* GetAt(int i) const;
  int GetSize() const { return m_nCount; }
  void Release();

  static HANDLE m_hHeap;   // element blocks
  static HANDLE m_hHeap2;  // block tables
  static int m_nReferCounter;

 private:
  void** m_ppBlocks;
  int m_nLastBlock;
  int m_nUsedInLast;
  int m_nTableCapacity;
  int m_nCount;
};

// One reservation of address space whose pages are committed as the array grows; a full
// reservation is replaced by a larger one.
class PAGEKIT_API CGenArrayVt {
 public:
  enum : int {
    M_nGrowth = 4096,                                          // bytes committed per step
    M_nGrowthIndex = M_nGrowth / static_cast<int>(sizeof(void*)),  // slots per step
  };

  // Throws CMemoryException when the reservation fails.
  explicit CGenArrayVt(int topDown = 0, DWORD reserveBytes = 1048576);
  ~CGenArrayVt();
  CGenArrayVt(const CGenArrayVt&) = delete;
  CGenArrayVt& operator=(const CGenArrayVt&) = delete;

  // The new count, or 0 on failure with the array unchanged. Inline while a committed slot is
  // free (an append is a store), out of line to commit or move.
  int Add(void* p) {
    if (m_nCommitted > m_nCount) {
      m_pBase[m_nCount] = p;
      return ++m_nCount;
    }
    return Grow(p);
  }
  // Unchecked: the caller keeps i within 0 .. count - 1.
  void* GetAt(int i) const { return m_pBase[i]; }
  void SetAt(int i, void* p) { m_pBase[i] = p; }
  int GetSize() const { return m_nCount; }
  void RemoveAt(int i);
  // Decommits every page; the reservation stays.
  void Release();
  int GetCommittedSlots() const { return m_nCommitted; }
  int GetReservedSlots() const { return m_nReserved; }

 private:
  int Grow(void* p);

  void** m_pBase;
  int m_nCount;
  int m_nCommitted;
  int m_nReserved;
  int m_nGrowthSlots;
  DWORD m_dwAllocFlags;
  // Slots of the region the system has committed: the page steps go on within them without a
  // call, and each call commits as many again as are committed (up to the reservation).
  int m_nSystemCommitted;
};

class PAGEKIT_API CGenStack : public CUIntArray {
 public:
  CGenStack() = default;
  ~CGenStack() override;
  void Push(int v);
  // The last element, removed; the default value when empty.
  int Pop();
  // The last element, or the default value when empty.
  int Lookup() const;
  void FlushStack() { RemoveAll(); }
  void SetDefault(int v) { m_nDefault = v; }
  int IsPushed(int v) const;

 private:
  int m_nDefault = 0;
};

class PAGEKIT_API CGenPtrStack : public CPtrArray {
 public:
  CGenPtrStack() = default;
  ~CGenPtrStack() override;
  void PtrPush(void* p);
  // The last element, removed; the default value when empty.
  void* PtrPop();
  // The last element, or null when empty (not the default).
  void* PtrLookup() const;
  void FlushPtrStack() { RemoveAll(); }
  void SetDefault(void* p) { m_pDefault = p; }
  int IsPtrPushed(void* p) const;

 private:
  void* m_pDefault = nullptr;
};
