// Named shared blocks with a read/write position.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "trailbook/trailbook.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/mapping.h"

namespace {

void BlockName(char* out, size_t size, LPCSTR base, DWORD id) {
  std::snprintf(out, size, "%s:0x%08X", base ? base : "", static_cast<unsigned>(id));
}

}  // namespace

CSharedBlock::CSharedBlock() : m_nSize(0), m_nPos(0), m_nMapped(0) {}

CSharedBlock::~CSharedBlock() { Close(); }

BOOL CSharedBlock::mapWhole(DWORD size) {
  m_view.reset(MapViewOfFile(m_hMap.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!m_view) return FALSE;
  if (size) {
    m_nMapped = size;
    return TRUE;
  }
  // An opened block does not say its size: the largest view the mapping allows is it.
  uint64_t low = 1, high = 0xFFFFFFFFull;
  while (low < high) {
    const uint64_t mid = low + (high - low + 1) / 2;
    if (pel::win32::UniqueView probe{MapViewOfFile(m_hMap.get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(mid))}) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  m_nMapped = static_cast<DWORD>(low);
  return TRUE;
}

BOOL CSharedBlock::Create(LPCSTR baseName, DWORD id, DWORD size) {
  Close();
  char name[300];
  BlockName(name, sizeof name, baseName, id);
  m_hMap.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name));
  if (!m_hMap) return FALSE;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  // An existing mapping keeps its own size, which may be smaller than asked.
  if (!mapWhole(existed ? 0 : size)) {
    Close();
    return FALSE;
  }
  m_nSize = static_cast<LONG>(size);
  m_nPos = 0;
  return TRUE;
}

BOOL CSharedBlock::Open(LPCSTR baseName, DWORD id) {
  Close();
  char name[300];
  BlockName(name, sizeof name, baseName, id);
  m_hMap.reset(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name));
  if (!m_hMap) return FALSE;
  if (!mapWhole(0)) {
    Close();
    return FALSE;
  }
  m_nSize = -1;
  m_nPos = 0;
  return TRUE;
}

void CSharedBlock::Close() {
  m_view.reset();
  m_hMap.reset();
  m_nMapped = 0;
}

DWORD CSharedBlock::Write(const void* bytes, DWORD count) {
  if (!GetData() || m_nPos >= m_nMapped) return m_nPos;
  const DWORD n = count < m_nMapped - m_nPos ? count : m_nMapped - m_nPos;
  if (n) std::memcpy(GetData() + m_nPos, bytes, n);
  m_nPos += n;
  return m_nPos;
}

DWORD CSharedBlock::Read(void* dest, DWORD count) {
  if (!GetData() || m_nPos >= m_nMapped) {
    if (count) std::memset(dest, 0, count);
    return m_nPos;
  }
  const DWORD n = count < m_nMapped - m_nPos ? count : m_nMapped - m_nPos;
  if (n) std::memcpy(dest, GetData() + m_nPos, n);
  if (n < count) std::memset(static_cast<BYTE*>(dest) + n, 0, count - n);
  m_nPos += n;
  return m_nPos;
}

DWORD CSharedBlock::GetStringSize(LPCSTR text) { return text ? static_cast<DWORD>(std::strlen(text)) + 4 : 4; }

DWORD CSharedBlock::WriteString(LPCSTR text) {
  const int32_t length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  Write(&length, 4);
  if (length > 0) Write(text, static_cast<DWORD>(length));
  return m_nPos;
}

DWORD CSharedBlock::ReadString(CString& out) {
  int32_t length = 0;
  Read(&length, 4);
  out.Empty();
  if (length < 1) return m_nPos;
  const DWORD left = m_nPos < m_nMapped ? m_nMapped - m_nPos : 0;
  const DWORD n = static_cast<DWORD>(length) < left ? static_cast<DWORD>(length) : left;
  out = CString(reinterpret_cast<LPCSTR>(GetData() + m_nPos), static_cast<int>(n));
  m_nPos += n;
  return m_nPos;
}
