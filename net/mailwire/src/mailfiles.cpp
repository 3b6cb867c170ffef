// Locked and mapped files, the random source, the security provider and the X-Mailer value.
#include "mailwire/mailfiles.h"

#include "mailwire/libutil.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "mailwire/dataope.h"
#include "win32/crtrand.h"
#include "win32/mapping.h"

namespace {

// Takes the named mutex of a path; false (with the reason) when it cannot be made.
bool TakePathMutex(LPCSTR prefix, const CString& path, CMutex*& mutex, CSingleLock*& lock, CString& error) {
  CDataOpe ope;
  try {
    mutex = new CMutex(FALSE, ope.PathObjectName(prefix, path));
    lock = new CSingleLock(mutex);
    // An owner that died leaves the mutex abandoned; the wait then takes it all the same.
    if (lock->Lock(INFINITE)) return true;
    error = "the file's lock cannot be taken";
    delete lock;
    delete mutex;
    lock = nullptr;
    mutex = nullptr;
    return false;
  } catch (CException* e) {
    char text[1024] = {};
    e->GetErrorMessage(text, sizeof text);
    error = text;
    e->Delete();
    delete lock;
    delete mutex;
    lock = nullptr;
    mutex = nullptr;
    return false;
  }
}

void ReleasePathMutex(CMutex*& mutex, CSingleLock*& lock) {
  if (lock) lock->Unlock();
  delete lock;
  delete mutex;
  lock = nullptr;
  mutex = nullptr;
}

CString SystemMessage(CException* e) {
  char text[1024] = {};
  e->GetErrorMessage(text, sizeof text);
  return CString(text);
}

}  // namespace

// ---- CLockedRandomFile

void CLockedRandomFile::Fail(CException* e) {
  m_strError = SystemMessage(e);
  e->Delete();
}

BOOL CLockedRandomFile::Open(const CString& path) {
  if (path.IsEmpty()) return FALSE;
  Close();
  if (!TakePathMutex("ZEVADAR_Mutex_RandomFile_", path, m_pMutex, m_pLock, m_strError)) return FALSE;
  CFileException error;
  if (!OpenMailFile(*this, path, modeReadWrite | shareDenyNone | modeCreate | modeNoTruncate | typeBinary, &error)) {
    m_strError = SystemMessage(&error);
    ReleasePathMutex(m_pMutex, m_pLock);
    return FALSE;
  }
  m_strPath = path;
  m_open = true;
  return TRUE;
}

void CLockedRandomFile::Close() {
  if (m_open) Abort();
  m_open = false;
  ReleasePathMutex(m_pMutex, m_pLock);
}

int CLockedRandomFile::ReadAt(DWORD offset, DWORD length, CString& text) {
  text.Empty();
  if (!m_open) return -1;
  CDataOpe ope;
  try {
    // Offsets and lengths come from index files others write: read no further than the file.
    ULONGLONG size = GetLength();
    if (offset >= size) length = 0;
    else if (length > size - offset) length = static_cast<DWORD>(size - offset);
    Seek(offset, begin);
    if (length) ope.LockRange(this, offset, length);
    std::string buffer(length, '\0');
    UINT got = length ? Read(buffer.data(), length) : 0;
    if (length) ope.UnlockRange(this, offset, length);
    buffer.resize(got);
    text = CString(std::string_view(buffer));
    return static_cast<int>(got);
  } catch (CException* e) {
    if (length) ope.UnlockRange(this, offset, length);
    Fail(e);
    text.Empty();
    return -1;
  }
}

int CLockedRandomFile::Append(DWORD length, const char* data) {
  if (!m_open) return -1;
  CDataOpe ope;
  DWORD offset = 0;
  try {
    ULONGLONG end = SeekToEnd();
    // Offsets and lengths are 31-bit where they are kept: refuse what would pass the limit.
    if (end + length > 0x7FFFFFFF) {
      m_strError = "the file would grow past 2 GB";
      return -1;
    }
    offset = static_cast<DWORD>(end);
    if (length) ope.LockRange(this, offset, length);
    if (length) Write(data, length);
    if (length) ope.UnlockRange(this, offset, length);
    return static_cast<int>(offset);
  } catch (CException* e) {
    if (length) ope.UnlockRange(this, offset, length);
    Fail(e);
    return -1;
  }
}

BOOL CLockedRandomFile::ReadFile(const CString& path, DWORD offset, DWORD length, CString& text) {
  if (!Open(path)) return FALSE;
  int got = ReadAt(offset, length, text);
  Close();
  return got != -1;
}

int CLockedRandomFile::AppendFile(const CString& path, DWORD length, const char* data) {
  if (!Open(path)) return -1;
  int at = Append(length, data);
  Close();
  return at;
}

// ---- CMemoryMappedFile

CMemoryMappedFile::~CMemoryMappedFile() {
  Unmap();
  Close();
}

BOOL CMemoryMappedFile::Open(const CString& path, int mode) {
  if (path.IsEmpty()) return FALSE;
  m_strPath = path;
  CDataOpe ope;
  // The layer maps files without a name: the name is kept for what it tells, and the path's
  // mutex keeps every other user of the file out while it is open.
  m_strMappingName = ope.PathObjectName("ZEVADAR_MemoryMappedFile_", path);
  m_mode = mode;
  if (!m_pMutex && !TakePathMutex("ZEVADAR_Mutex_MemMap_", path, m_pMutex, m_pLock, m_strError)) return FALSE;
  m_pFile = new CFile;
  UINT flags = mode == 1 ? CFile::modeReadWrite | CFile::shareDenyNone | CFile::modeCreate | CFile::modeNoTruncate
                         : CFile::modeRead | CFile::shareDenyNone;
  CFileException error;
  if (!OpenMailFile(*m_pFile, path, flags | CFile::typeBinary, &error)) {
    m_strError = SystemMessage(&error);
    delete m_pFile;
    m_pFile = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CMemoryMappedFile::Map(void*& address, DWORD& length) {
  address = nullptr;
  length = 0;
  if (!m_pFile) return FALSE;
  ULONGLONG size = m_pFile->GetLength();
  if (size == 0 || size > 0xFFFFFFFF) {
    m_strError = size ? "the file is too large to map" : "an empty file cannot be mapped";
    return FALSE;
  }
  m_pView.reset();
  m_hMapping.reset(
      CreateFileMappingA(m_pFile->m_hFile, nullptr, m_mode == 1 ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr));
  if (!m_hMapping) {
    m_strError.Format("the file cannot be mapped (error %lu)", static_cast<unsigned long>(::GetLastError()));
    return FALSE;
  }
  m_createdNew = 1;
  m_pView.reset(MapViewOfFile(m_hMapping.get(), m_mode == 1 ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0));
  if (!m_pView) {
    m_strError.Format("the file cannot be mapped (error %lu)", static_cast<unsigned long>(::GetLastError()));
    m_hMapping.reset();
    return FALSE;
  }
  address = m_pView.get();
  length = static_cast<DWORD>(size);
  return TRUE;
}

void CMemoryMappedFile::Unmap() {
  m_pView.reset();
  m_hMapping.reset();
}

void CMemoryMappedFile::Close() {
  if (m_pFile) {
    try {
      m_pFile->Close();
    } catch (CException* e) {
      m_strError = SystemMessage(e);
      e->Delete();
    }
    delete m_pFile;
    m_pFile = nullptr;
  }
  ReleasePathMutex(m_pMutex, m_pLock);
}

// ---- CMailRandom

namespace {
std::atomic<int> g_seeded{0};
}

void CMailRandom::Seed() {
  CSingleLock lock(&m_lock, TRUE);
  if (g_seeded) return;
  pel::win32::SRand(static_cast<unsigned int>(std::time(nullptr)));
  g_seeded = 1;
}

double CMailRandom::Random() { return pel::win32::Rand() / 32768.0; }

int CMailRandom::RandomBelow(int bound) { return static_cast<int>(Random() * bound); }

// ---- CMailSecurityProvider

BOOL CMailSecurityProvider::Protect(const CString&, CString& out, int) {
  out.Empty();
  return FALSE;
}
BOOL CMailSecurityProvider::Open(const CString&, CString& out) {
  out.Empty();
  return FALSE;
}
BOOL CMailSecurityProvider::IsSecure(const CString&) { return FALSE; }
CString CMailSecurityProvider::GetErrorText(int) { return CString(); }

// ---- CXMailer

IMPLEMENT_DYNCREATE(CXMailer, CObject)

CXMailer::CXMailer() { Build(); }

CXMailer::~CXMailer() { std::free(m_pReserved); }

BOOL CXMailer::Build() {
  m_strFull = m_strLibraryName + " " + m_strLibraryVersion + " (" + m_strClientName + " " + m_strClientVersion + ")";
  m_strShort = m_strLibraryName + " (" + m_strClientName + ")";
  return TRUE;
}

BOOL CXMailer::GetLibrary(CString& name, CString& version) const {
  name = m_strLibraryName;
  version = m_strLibraryVersion;
  return TRUE;
}

BOOL CXMailer::GetClient(CString& name, CString& version) const {
  name = m_strClientName;
  version = m_strClientVersion;
  return TRUE;
}

BOOL CXMailer::SetLibrary(const CString& name, const CString& version) {
  m_strLibraryName = name;
  m_strLibraryVersion = version;
  return Build();
}

BOOL CXMailer::SetClient(const CString& name, const CString& version) {
  m_strClientName = name;
  m_strClientVersion = version;
  return Build();
}

CXMailer* GetXMailer() {
  static CXMailer instance;
  return &instance;
}

BOOL SetXMailerClient(LPCSTR name, LPCSTR version) { return GetXMailer()->SetClient(name, version); }
