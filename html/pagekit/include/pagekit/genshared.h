// Data that several processes share by name: a named file mapping joined to a named mutex
// ("Shared" and "Mutex" before the name), fixed-size records with a count, one 32-bit slot of
// the system-wide slot array, identifiers cycled through such a slot, and one text.
//
// The layouts in the mapping are fixed (32-bit little-endian fields), whatever the width of
// this build's `unsigned long`: an array mapping is a 32-byte header (count, 28 zero bytes)
// and the records; a string mapping is the 32-bit length and the text with its zero byte.
// Another process may have written any of it, so every range is checked against the mapping.
#pragma once

#include <cstdint>

#include "mfc/sync.h"
#include "pagekit/api.h"
#include "win32/owned.h"

class PAGEKIT_API CGenSharedMemory {
 public:
  CGenSharedMemory();
  virtual ~CGenSharedMemory();
  CGenSharedMemory(const CGenSharedMemory&) = delete;
  CGenSharedMemory& operator=(const CGenSharedMemory&) = delete;

  // 1 when the mapping handle was obtained (created or opened), else 0.
  int Init(const char* name, unsigned long size);
  // Not re-entrant: a nested Lock does nothing and the first Unlock releases. A holder that
  // died leaves the mutex abandoned; the next waiter takes it and goes on.
  virtual void Lock();
  virtual void Unlock();
  BOOL IsLocked() const { return m_pLock != nullptr; }

  // Address of offset in a view covering [offset, offset + n), or null when that range
  // (rounded to whole granules) ends beyond the mapping.
  unsigned char* Commit(unsigned long offset, unsigned long n);
  int Write(unsigned long offset, const void* bytes, unsigned long n);
  int Read(unsigned long offset, void* buffer, unsigned long n);
  int Clear(unsigned long offset, unsigned char value, unsigned long n);
  int Move(unsigned long dest, unsigned long src, unsigned long n);
  void Decommit();
  int Release();

  unsigned long GetMaxSize() const { return m_nMaxSize; }
  BOOL IsCreated() const { return m_bCreated; }

 private:
  CMutex* m_pMutex = nullptr;
  CSingleLock* m_pLock = nullptr;
  pel::win32::UniqueHandle m_hMap;
  pel::win32::UniqueView m_view;
  unsigned char* View() const { return static_cast<unsigned char*>(m_view.get()); }
  unsigned long m_nGranularity = 0;
  unsigned long m_nMaxSize = 0;
  unsigned long m_nViewSize = 0;
  unsigned long m_nViewOffset = 0;
  BOOL m_bCreated = FALSE;
};

class PAGEKIT_API CGenSharedArray : public CGenSharedMemory {
 public:
  enum : unsigned long { M_nHeaderSize = 32 };
  // Throws CMemoryException when the mapping cannot be made.
  CGenSharedArray(unsigned long maxCount, unsigned long recordSize, const char* name);

  void Lock() override;
  void Unlock() override;

  // The rest work on this process's count and expect the caller to hold the lock.
  int GetAt(unsigned long i, unsigned char* buffer, unsigned long n = 1);
  int Add(const void* records, unsigned long n = 1);
  int SetAt(unsigned long i, const void* records, unsigned long n = 1);
  int InsertAt(unsigned long i, const void* records, unsigned long n = 1);
  void RemoveAt(unsigned long i, unsigned long n = 1);
  void RemoveAll() { m_nSize = 0; }
  int SetSize(unsigned long n);

  unsigned long GetSize() const { return m_nSize; }
  unsigned long GetMaxArraySize() const { return m_nMaxArraySize; }
  unsigned long GetObjSize() const { return m_nObjSize; }

 private:
  // Byte offset of record i, or ~0 when it lies beyond what 32 bits address.
  uint64_t recordOffset(uint64_t i) const { return M_nHeaderSize + i * m_nObjSize; }
  int writeRecords(uint64_t i, const void* records, uint64_t n);

  unsigned long m_nSize = 0;
  unsigned long m_nMaxArraySize = 0;
  unsigned long m_nObjSize = 0;
};

// One 32-bit slot of the system-wide array "__GENSharedValue"; users agree on fixed indices.
// Every slot exists from the first instance on and reads 0 until set.
class PAGEKIT_API CGenSharedValue : public CGenSharedArray {
 public:
  explicit CGenSharedValue(unsigned long index);
  int GetValue(unsigned long& v);
  int SetValue(unsigned long v);
  // Under one lock: the slot becomes calc(slot). 0 when the slot cannot be read.
  int CalcValue(unsigned long (*calc)(unsigned long));

 protected:
  unsigned long m_nIndex;
};

// Identifiers lowest..highest handed out in turn across every process (lowest 0 means 1).
class PAGEKIT_API CGenSharedID : public CGenSharedValue {
 public:
  CGenSharedID(unsigned long index, unsigned long highest, unsigned long lowest = 0);
  unsigned long MakeID(unsigned long& id);

 private:
  unsigned long m_nHighest;
  unsigned long m_nLowest;
};

class PAGEKIT_API CGenSharedString : public CGenSharedMemory {
 public:
  // Throws CMemoryException when the mapping cannot be made.
  CGenSharedString(const char* name, unsigned long maxLength);

  void Lock() override;
  void Unlock() override;

  // These expect the caller to hold the lock.
  int SetString(const char* s);
  int AddString(const char* s);
  int GetString(char* buffer, unsigned long size);
  unsigned long GetLength();

 private:
  BOOL m_bLocked = FALSE;
};
