#include <cstdio>
#include <cstring>
#include <string>

#include "pagekit/genfunc.h"
#include "pagekit/tmpfile.h"
#include "win32/errors.h"
#include "win32/filesystem.h"
#include "win32/lasterror.h"
#include "win32/path.h"
#include "win32/time.h"

namespace {

// Clashes raise the tick value by one; a folder this full of names is given up on.
constexpr DWORD kMaxClashes = 0x10000;

bool TemporaryFolder(std::string* folder) { return pel::win32::fs::PrivateTempFolder(folder); }

}  // namespace

CGenTmpFile::CGenTmpFile() : m_pszPath(nullptr) {}

CGenTmpFile::~CGenTmpFile() {
  if (m_pszPath) {
    DeleteFileA(m_pszPath);
    GENFreeString(&m_pszPath);
  }
}

int CGenTmpFile::Open(UINT openFlags, const char* extension) {
  if (m_pszPath) return CFile::Open(m_pszPath, openFlags) ? 1 : 0;
  if (!extension) return 0;
  std::string folder;
  if (!TemporaryFolder(&folder)) return 0;
  DWORD tick = GetTickCount();
  std::string path;
  for (DWORD clash = 0;; ++clash, ++tick) {
    if (clash == kMaxClashes) return 0;
    char name[32];
    std::snprintf(name, sizeof name, "PK%08x.", static_cast<unsigned>(tick));
    path = folder + name + extension;
    if (path.size() > MAX_PATH) return 0;
    // Made here, exclusively: a name another party placed first is never opened.
    if (pel::win32::fs::CreatePrivateFile(path)) break;
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  m_pszPath = GENAllocStrcpy(path.c_str());
  if (!m_pszPath) {
    DeleteFileA(path.c_str());
    return 0;
  }
  if (!CFile::Open(m_pszPath, openFlags)) {
    DeleteFileA(m_pszPath);
    GENFreeString(&m_pszPath);
    return 0;
  }
  return 1;
}

void CGenTmpFile::Close() {
  if (m_hFile != hFileNull) CFile::Close();
}

char* CGenTmpFile::DetachTmpFile() {
  char* path = m_pszPath;
  m_pszPath = nullptr;
  return path;
}

CGenSyncTmpFile::CGenSyncTmpFile() : m_event(FALSE, FALSE) {}

CGenSyncTmpFile::~CGenSyncTmpFile() = default;

int CGenSyncTmpFile::Open(UINT openFlags, const char* extension) {
  m_event.ResetEvent();
  return CGenTmpFile::Open(openFlags, extension);
}

void CGenSyncTmpFile::Close() {
  CGenTmpFile::Close();
  m_event.SetEvent();
}

int CGenSyncTmpFile::WaitForClose(DWORD milliseconds) {
  return WaitForSingleObject(m_event, milliseconds) == WAIT_OBJECT_0 ? 1 : 0;
}
