// Named shared memory: the mapping, its mutex and the objects laid out in it.
#include <cstdio>
#include <cstring>
#include <string>

#include "pagekit/genshared.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/errors.h"
#include "win32/mapping.h"
#include "win32/system.h"

namespace {

const char kValueArrayName[] = "__GENSharedValue";

// a + b and a * b, or false when the result leaves 64 bits.
bool AddTo(uint64_t a, uint64_t b, uint64_t* out) { return !__builtin_add_overflow(a, b, out); }
bool MulTo(uint64_t a, uint64_t b, uint64_t* out) { return !__builtin_mul_overflow(a, b, out); }

}  // namespace

// ---- CGenSharedMemory

CGenSharedMemory::CGenSharedMemory() = default;

CGenSharedMemory::~CGenSharedMemory() { Release(); }

int CGenSharedMemory::Init(const char* name, unsigned long size) {
  Release();
  if (!name) return 0;
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  m_nGranularity = info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536;
  // A size already on a granule gets a whole granule more; 0 gives one granule.
  uint64_t mapSize = static_cast<uint64_t>(size) + (m_nGranularity - size % m_nGranularity);
  if (mapSize > 0xFFFFFFFFull) return 0;
  try {
    m_pMutex = new CMutex(FALSE, (std::string("Mutex") + name).c_str());
  } catch (CException* e) {
    e->Delete();
    m_pMutex = nullptr;
    return 0;
  }
  m_hMap.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(mapSize),
                                  (std::string("Shared") + name).c_str()));
  if (!m_hMap) return 0;
  m_bCreated = GetLastError() != ERROR_ALREADY_EXISTS;
  m_nMaxSize = static_cast<unsigned long>(mapSize);
  return 1;
}

void CGenSharedMemory::Lock() {
  if (m_pLock || !m_pMutex) return;
  m_pLock = new CSingleLock(m_pMutex);
  m_pLock->Lock(INFINITE);
}

void CGenSharedMemory::Unlock() {
  if (!m_pLock) return;
  Decommit();
  delete m_pLock;  // releases the mutex
  m_pLock = nullptr;
}

unsigned char* CGenSharedMemory::Commit(unsigned long offset, unsigned long n) {
  if (!m_hMap || !m_nGranularity) return nullptr;
  uint64_t end;
  if (!AddTo(offset, n ? n : 1, &end)) return nullptr;
  const uint64_t g = m_nGranularity;
  const uint64_t start = offset / g * g;
  const uint64_t viewEnd = (end + g - 1) / g * g;
  if (viewEnd > m_nMaxSize) return nullptr;
  if (m_view && start >= m_nViewOffset && viewEnd <= static_cast<uint64_t>(m_nViewOffset) + m_nViewSize)
    return View() + (offset - m_nViewOffset);
  Decommit();
  void* view = MapViewOfFile(m_hMap.get(), FILE_MAP_ALL_ACCESS, 0, static_cast<DWORD>(start),
                             static_cast<SIZE_T>(viewEnd - start));
  if (!view) return nullptr;
  m_view.reset(view);
  m_nViewOffset = static_cast<unsigned long>(start);
  m_nViewSize = static_cast<unsigned long>(viewEnd - start);
  return View() + (offset - start);
}

int CGenSharedMemory::Write(unsigned long offset, const void* bytes, unsigned long n) {
  unsigned char* p = Commit(offset, n);
  if (!p) return 0;
  if (n) std::memcpy(p, bytes, n);
  return 1;
}

int CGenSharedMemory::Read(unsigned long offset, void* buffer, unsigned long n) {
  unsigned char* p = Commit(offset, n);
  if (!p) return 0;
  if (n) std::memcpy(buffer, p, n);
  return 1;
}

int CGenSharedMemory::Clear(unsigned long offset, unsigned char value, unsigned long n) {
  unsigned char* p = Commit(offset, n);
  if (!p) return 0;
  if (n) std::memset(p, value, n);
  return 1;
}

int CGenSharedMemory::Move(unsigned long dest, unsigned long src, unsigned long n) {
  if (dest == src) return 1;
  const unsigned long low = dest < src ? dest : src;
  const unsigned long high = dest < src ? src : dest;
  uint64_t span;
  if (!AddTo(high - low, n, &span) || span > 0xFFFFFFFFull) return 0;
  unsigned char* p = Commit(low, static_cast<unsigned long>(span));
  if (!p) return 0;
  if (n) std::memmove(p + (dest - low), p + (src - low), n);
  return 1;
}

void CGenSharedMemory::Decommit() {
  m_view.reset();
  m_nViewSize = 0;
  m_nViewOffset = 0;
}

int CGenSharedMemory::Release() {
  Decommit();
  m_hMap.reset();
  delete m_pLock;
  m_pLock = nullptr;
  delete m_pMutex;
  m_pMutex = nullptr;
  m_nMaxSize = 0;
  m_bCreated = FALSE;
  return 1;
}

// ---- CGenSharedArray

CGenSharedArray::CGenSharedArray(unsigned long maxCount, unsigned long recordSize, const char* name) {
  uint64_t bytes;
  if (!MulTo(maxCount, recordSize, &bytes) || bytes > 0xFFFFFFFFull ||
      !Init(name, static_cast<unsigned long>(bytes))) {
    m_nSize = m_nObjSize = m_nMaxArraySize = 0;
    Release();
    AfxThrowMemoryException();
  }
  m_nMaxArraySize = maxCount;
  m_nObjSize = recordSize;
  CGenSharedMemory::Lock();
  if (IsCreated()) {
    Clear(0, 0, M_nHeaderSize);
    m_nSize = 0;
  } else {
    uint32_t count = 0;
    m_nSize = Read(0, &count, 4) ? count : 0;
  }
  CGenSharedMemory::Unlock();
}

void CGenSharedArray::Lock() {
  if (IsLocked()) return;
  CGenSharedMemory::Lock();
  uint32_t count = 0;
  m_nSize = Read(0, &count, 4) ? count : 0;
}

void CGenSharedArray::Unlock() {
  if (!IsLocked()) return;
  unsigned char header[M_nHeaderSize] = {};
  const uint32_t count = static_cast<uint32_t>(m_nSize);
  std::memcpy(header, &count, 4);
  Write(0, header, sizeof header);
  CGenSharedMemory::Unlock();
}

int CGenSharedArray::writeRecords(uint64_t i, const void* records, uint64_t n) {
  uint64_t at, bytes, end;
  if (!MulTo(i, m_nObjSize, &at) || !AddTo(at, M_nHeaderSize, &at) || !MulTo(n, m_nObjSize, &bytes) ||
      !AddTo(at, bytes, &end) || end > GetMaxSize())
    return 0;
  return Write(static_cast<unsigned long>(at), records, static_cast<unsigned long>(bytes));
}

int CGenSharedArray::GetAt(unsigned long i, unsigned char* buffer, unsigned long n) {
  uint64_t at, bytes, end;
  const bool sized = MulTo(n, m_nObjSize, &bytes) && bytes <= 0xFFFFFFFFull;
  if (i < m_nSize && sized && MulTo(i, m_nObjSize, &at) && AddTo(at, M_nHeaderSize, &at) &&
      AddTo(at, bytes, &end) && end <= GetMaxSize() &&
      Read(static_cast<unsigned long>(at), buffer, static_cast<unsigned long>(bytes)))
    return 1;
  if (sized && bytes) std::memset(buffer, 0, bytes);
  return 0;
}

int CGenSharedArray::Add(const void* records, unsigned long n) {
  if (!writeRecords(m_nSize, records, n)) return 0;
  m_nSize += n;
  return 1;
}

int CGenSharedArray::SetAt(unsigned long i, const void* records, unsigned long n) {
  if (i > m_nSize) return 0;
  if (!writeRecords(i, records, n)) return 0;
  if (i + n > m_nSize) m_nSize = i + n;
  return 1;
}

int CGenSharedArray::InsertAt(unsigned long i, const void* records, unsigned long n) {
  if (i == m_nSize) return Add(records, n);
  if (i > m_nSize) return 0;
  // The whole grown array must fit before anything moves.
  uint64_t endBytes;
  if (!MulTo(static_cast<uint64_t>(m_nSize) + n, m_nObjSize, &endBytes) ||
      endBytes + M_nHeaderSize > GetMaxSize())
    return 0;
  const unsigned long from = static_cast<unsigned long>(recordOffset(i));
  const unsigned long to = static_cast<unsigned long>(recordOffset(static_cast<uint64_t>(i) + n));
  if (!Move(to, from, (m_nSize - i) * m_nObjSize)) return 0;
  if (!writeRecords(i, records, n)) return 0;
  m_nSize += n;
  return 1;
}

void CGenSharedArray::RemoveAt(unsigned long i, unsigned long n) {
  if (i >= m_nSize) return;
  if (n >= m_nSize - i) {
    m_nSize = i;
    return;
  }
  const unsigned long from = static_cast<unsigned long>(recordOffset(static_cast<uint64_t>(i) + n));
  const unsigned long to = static_cast<unsigned long>(recordOffset(i));
  if (Move(to, from, (m_nSize - i - n) * m_nObjSize)) m_nSize -= n;
}

int CGenSharedArray::SetSize(unsigned long n) {
  if (n > 0) {
    uint64_t bytes;
    if (!MulTo(n, m_nObjSize, &bytes) || bytes + M_nHeaderSize > GetMaxSize()) return 0;
    if (!Clear(M_nHeaderSize, 0, static_cast<unsigned long>(bytes))) return 0;
    m_nSize = n;
    return 1;
  }
  // Sized to what the mapping holds, less 33 bytes as the slot array has always been.
  if (GetMaxSize() < 33) return 0;
  const unsigned long fill = GetMaxSize() - 33;
  if (!Clear(M_nHeaderSize, 0, fill)) return 0;
  m_nSize = m_nObjSize ? fill / m_nObjSize : 0;
  return 1;
}

// ---- CGenSharedValue and CGenSharedID

CGenSharedValue::CGenSharedValue(unsigned long index) : CGenSharedArray(0, 4, kValueArrayName), m_nIndex(index) {
  // Sized by whoever first finds it unsized, so that an instance opening the array between its
  // creation and its sizing does not see a count of 0.
  Lock();
  if (IsCreated() || GetSize() == 0) SetSize(0);
  Unlock();
}

int CGenSharedValue::GetValue(unsigned long& v) {
  Lock();
  uint32_t slot = 0;
  const int ok = GetAt(m_nIndex, reinterpret_cast<unsigned char*>(&slot), 1);
  Unlock();
  v = slot;
  return ok;
}

int CGenSharedValue::SetValue(unsigned long v) {
  Lock();
  const uint32_t slot = static_cast<uint32_t>(v);
  const int ok = SetAt(m_nIndex, &slot, 1);
  Unlock();
  return ok;
}

int CGenSharedValue::CalcValue(unsigned long (*calc)(unsigned long)) {
  if (!calc) return 0;
  Lock();
  uint32_t slot = 0;
  int ok = GetAt(m_nIndex, reinterpret_cast<unsigned char*>(&slot), 1);
  if (ok) {
    const uint32_t next = static_cast<uint32_t>(calc(slot));
    ok = SetAt(m_nIndex, &next, 1);
  }
  Unlock();
  return ok;
}

CGenSharedID::CGenSharedID(unsigned long index, unsigned long highest, unsigned long lowest)
    : CGenSharedValue(index), m_nHighest(highest), m_nLowest(lowest ? lowest : 1) {}

unsigned long CGenSharedID::MakeID(unsigned long& id) {
  Lock();
  uint32_t slot = 0;
  GetAt(m_nIndex, reinterpret_cast<unsigned char*>(&slot), 1);
  unsigned long value = slot;
  if (value < m_nLowest) value = m_nLowest;
  const uint32_t next = static_cast<uint32_t>(value + 1 > m_nHighest ? m_nLowest : value + 1);
  SetAt(m_nIndex, &next, 1);
  Unlock();
  id = value;
  return value;
}

// ---- CGenSharedString

CGenSharedString::CGenSharedString(const char* name, unsigned long maxLength) {
  if (!Init(name, maxLength)) {
    Release();
    AfxThrowMemoryException();
  }
  if (IsCreated()) {
    Lock();
    const unsigned char empty[5] = {};
    Write(0, empty, sizeof empty);
    Unlock();
  }
}

void CGenSharedString::Lock() {
  CGenSharedMemory::Lock();
  m_bLocked = TRUE;
}

void CGenSharedString::Unlock() {
  CGenSharedMemory::Unlock();
  m_bLocked = FALSE;
}

int CGenSharedString::SetString(const char* s) {
  const size_t n = s ? std::strlen(s) : 0;
  if (n >= 0xFFFFFFFFull) return 0;
  const uint32_t length = static_cast<uint32_t>(n);
  if (n == 0) {
    const unsigned char zero = 0;
    if (!Write(4, &zero, 1)) return 0;
  } else if (!Write(4, s, static_cast<unsigned long>(n + 1))) {
    return 0;
  }
  return Write(0, &length, 4);
}

int CGenSharedString::AddString(const char* s) {
  if (!s || !*s) return 1;
  uint32_t length = 0;
  if (!Read(0, &length, 4)) return 0;
  const uint64_t n = std::strlen(s);
  if (static_cast<uint64_t>(length) + n >= 0xFFFFFFFFull) return 0;
  if (!Write(4 + static_cast<unsigned long>(length), s, static_cast<unsigned long>(n + 1))) return 0;
  const uint32_t total = static_cast<uint32_t>(length + n);
  return Write(0, &total, 4);
}

int CGenSharedString::GetString(char* buffer, unsigned long size) {
  if (!buffer || size == 0) return 0;
  uint32_t length = 0;
  if (Read(0, &length, 4)) {
    const uint64_t whole = static_cast<uint64_t>(length) + 1;
    const unsigned long n = whole < size ? static_cast<unsigned long>(whole) : size;
    if (Read(4, buffer, n)) {
      buffer[n - 1] = 0;
      return 1;
    }
  }
  buffer[0] = 0;
  return 0;
}

unsigned long CGenSharedString::GetLength() {
  uint32_t length = 0;
  return Read(0, &length, 4) ? length : 0;
}
