// Files locked per path across processes, the memory-mapped index file, the random source of
// boundaries and message ids, the security provider that does nothing, and the X-Mailer value.
#pragma once

#include "mfc/afxwin.h"
#include "mfc/file.h"
#include "mfc/sync.h"
#include "win32/owned.h"

// A file held under its path's mutex ("ZEVADAR_Mutex_RandomFile_" and the path's digest) from
// open to close; each read and append also locks its byte range.
class CLockedRandomFile : public CFile {
 public:
  CLockedRandomFile() = default;
  ~CLockedRandomFile() override { Close(); }
  using CFile::Open;
  BOOL Open(const CString& path);
  void Close() override;
  // Bytes read into `text`, or -1.
  int ReadAt(DWORD offset, DWORD length, CString& text);
  // The offset the data went to, or -1.
  int Append(DWORD length, const char* data);
  BOOL ReadFile(const CString& path, DWORD offset, DWORD length, CString& text);
  int AppendFile(const CString& path, DWORD length, const char* data);
  CString GetErrorText() const { return m_strError; }

 protected:
  void Fail(CException* e);
  CString m_strError;
  CString m_strPath;
  CMutex* m_pMutex = nullptr;
  CSingleLock* m_pLock = nullptr;
  bool m_open = false;
};

// A file mapped whole for reading (or writing, mode 1) under its path's mutex
// ("ZEVADAR_Mutex_MemMap_"), held from Open to Close. A zero-length file cannot be mapped.
class CMemoryMappedFile : public CWnd {
 public:
  explicit CMemoryMappedFile(int owner = 0) : m_owner(owner) {}
  ~CMemoryMappedFile() override;
  BOOL Open(const CString& path, int mode);
  BOOL Map(void*& address, DWORD& length);
  void Unmap();
  void Close();
  CString GetErrorText() const { return m_strError; }
  CString GetMappingName() const { return m_strMappingName; }

 protected:
  int m_owner;
  CString m_strError;
  CString m_strPath;
  CString m_strMappingName;
  CFile* m_pFile = nullptr;
  int m_createdNew = 0;
  pel::win32::UniqueHandle m_hMapping;
  pel::win32::UniqueView m_pView;  // goes before its mapping
  int m_mode = 1;
  CMutex* m_pMutex = nullptr;
  CSingleLock* m_pLock = nullptr;
};

// The runtime generator (RAND_MAX 32767) as fractions, seeded once per process.
class CMailRandom : public CWnd {
 public:
  void Seed();
  double Random();
  int RandomBelow(int bound);

 protected:
  CCriticalSection m_lock;
};

// Signs, encrypts, decrypts and verifies nothing: every operation answers that nothing was done.
class CMailSecurityProvider : public CWnd {
 public:
  CMailSecurityProvider(int context, const CString&, const CString&, const CString&) : m_context(context) {}
  BOOL Protect(const CString& in, CString& out, int mode);
  BOOL Open(const CString& in, CString& out);
  BOOL IsSecure(const CString& in);
  CString GetErrorText(int code);

 protected:
  int m_context;
  CString m_strCertificate, m_strKey, m_strPassword;  // never filled
};

class CXMailer : public CObject {
  DECLARE_DYNCREATE(CXMailer)
 public:
  CXMailer();
  ~CXMailer() override;
  BOOL Build();
  CString GetFullValue() const { return m_strFull; }
  CString GetShortValue() const { return m_strShort; }
  BOOL GetLibrary(CString& name, CString& version) const;
  BOOL GetClient(CString& name, CString& version) const;
  BOOL SetLibrary(const CString& name, const CString& version);
  BOOL SetClient(const CString& name, const CString& version);

 protected:
  void* m_pReserved = nullptr;
  CString m_strLibraryName = "PlkMail";
  CString m_strLibraryVersion = "2.0";
  CString m_strClientName = "Quillmer";
  CString m_strClientVersion = "2.0";
  CString m_strFull;
  CString m_strShort;
};

// The process's one X-Mailer value.
CXMailer* GetXMailer();
BOOL SetXMailerClient(LPCSTR name, LPCSTR version);
