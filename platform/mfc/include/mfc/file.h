// Files of the class library over the layer's file handles: CFile, CStdioFile (text lines),
// CMemFile (a growing block of memory) and CFileFind. Failures throw CFileException (Open
// reports them through its exception argument instead).
#pragma once

#include <string>
#include <vector>

#include "mfc/object.h"
#include "mfc/time.h"
#include "win32/file.h"

struct CFileStatus {
  CTime m_ctime;  // creation
  CTime m_mtime;  // last write
  CTime m_atime;  // last access
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;  // CFile::Attribute values
  BYTE _m_padding = 0;
  char m_szFullName[MAX_PATH] = {};
};

class PEL_EXPORT CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum Attribute : BYTE { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08,
                          directory = 0x10, archive = 0x20 };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
  static HANDLE const hFileNull;

  CFile();
  explicit CFile(HANDLE file);
  // Opens or throws CFileException.
  CFile(LPCSTR fileName, UINT openFlags);
  ~CFile() override;

  virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
  // Reads up to `count` bytes; 0 at the end.
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG newLength);
  virtual void Flush();
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();
  virtual void LockRange(ULONGLONG position, ULONGLONG count);
  virtual void UnlockRange(ULONGLONG position, ULONGLONG count);

  virtual CString GetFileName() const;   // "name.ext"
  virtual CString GetFileTitle() const;  // "name"
  virtual CString GetFilePath() const;   // the full path
  virtual void SetFilePath(LPCSTR path);

  BOOL GetStatus(CFileStatus& status) const;
  // FALSE when the file or folder does not exist (or the name holds wildcards).
  static BOOL GetStatus(LPCSTR fileName, CFileStatus& status);
  // Sets the times and the read-only attribute; throws CFileException.
  static void SetStatus(LPCSTR fileName, const CFileStatus& status);
  static void Rename(LPCSTR oldName, LPCSTR newName);
  static void Remove(LPCSTR fileName);

  operator HANDLE() const { return m_hFile; }

  HANDLE m_hFile;
  BOOL m_bCloseOnDelete = FALSE;
  CString m_strFileName;  // the full path after Open
};

class PEL_EXPORT CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  CStdioFile() = default;
  // Opens or throws CFileException.
  CStdioFile(LPCSTR fileName, UINT openFlags);
  ~CStdioFile() override;

  // Text mode (the default; typeBinary turns it off): CR LF reads as LF and LF writes as CR LF.
  BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
  // The next line without its line end (CR LF or LF in text mode, LF in binary mode); FALSE at
  // the end of the file with nothing read.
  virtual BOOL ReadString(CString& line);
  // Up to max - 1 bytes of the next line, its LF kept when it fits; null at the end.
  virtual LPSTR ReadString(LPSTR buffer, UINT max);
  virtual void WriteString(LPCSTR text);

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  void Flush() override;
  void Close() override;
  void Abort() override;

 private:
  bool FillBuffer();
  void DropBuffer();  // gives unread buffered bytes back to the handle's position
  int NextByte();
  bool text_ = true;
  std::vector<char> buffer_;
  size_t pos_ = 0;
};

class PEL_EXPORT CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT growBytes = 1024);
  // Over a block of the caller's; growBytes 0 keeps it from growing.
  CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
  // Hands the block (malloc'ed when the file grew it) to the caller.
  BYTE* Detach();

  BOOL Open(LPCSTR, UINT, CFileException* error = nullptr) override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return position_; }
  ULONGLONG GetLength() const override { return size_; }
  void SetLength(ULONGLONG newLength) override;
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }
  void LockRange(ULONGLONG, ULONGLONG) override { AfxThrowNotSupportedException(); }
  void UnlockRange(ULONGLONG, ULONGLONG) override { AfxThrowNotSupportedException(); }

 private:
  void Grow(size_t needed);
  BYTE* buffer_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t position_ = 0;
  UINT growBytes_;
  bool owned_ = true;
};

class PEL_EXPORT CFileFind : public CObject {
  DECLARE_DYNAMIC(CFileFind)
 public:
  CFileFind() = default;
  ~CFileFind() override { Close(); }

  // Starts a search (null: "*.*" in the current folder); FALSE when nothing matches.
  BOOL FindFile(LPCSTR name = nullptr, DWORD unused = 0);
  // Moves to the next match; FALSE when the one it moved to is the last.
  BOOL FindNextFile();
  void Close();

  CString GetFileName() const;
  CString GetFilePath() const;
  CString GetFileTitle() const;
  CString GetRoot() const { return root_; }
  ULONGLONG GetLength() const;
  BOOL GetLastWriteTime(CTime& time) const;
  BOOL GetCreationTime(CTime& time) const;
  BOOL GetLastAccessTime(CTime& time) const;
  BOOL MatchesMask(DWORD mask) const { return (current_.dwFileAttributes & mask) != 0; }
  BOOL IsDots() const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

 private:
  HANDLE find_ = nullptr;
  WIN32_FIND_DATAA current_{};
  WIN32_FIND_DATAA next_{};
  bool hasNext_ = false;
  bool started_ = false;
  CString root_;
};
