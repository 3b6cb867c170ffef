/*
 * Gives files, buffered text files, memory blocks and folder searches one MFC-style interface over
 * Win32 calls. CFile works directly on a handle and turns failed system calls into exceptions that
 * carry the file name. CStdioFile adds read-ahead and line-end translation, so the system's file
 * pointer can be ahead of the caller's position, and it must give back unread bytes before it
 * seeks or writes. CMemFile keeps the same kind of position over a block that it either owns or
 * borrows. CFileFind holds one result in advance, so callers must step to a result before reading
 * it.
 */
#include "mfc/file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dbcs.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/path.h"
#include "win32/time.h"

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

HANDLE const CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Byte position after the last separator ('\' or '/'), stepping over double-byte characters
// whose trail byte is 0x5C.
size_t NameStart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size();) {
    size_t n = pel::mfc::CharBytes(path, i);
    // A colon counts only as the second byte, after a drive letter: "C:a.txt" gives 2 and
    // "C:\dir\a.txt" gives 7.
    if (n == 1 && (path[i] == '\\' || path[i] == '/' || (path[i] == ':' && i == 1))) start = i + 1;
    i += n;
  }
  return start;
}

CString TitleOf(std::string_view name) {
  // Without a dot this stays npos and the whole name is kept. Only the last dot cuts: "a.tar.gz"
  // becomes "a.tar".
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < name.size();) {
    size_t n = pel::mfc::CharBytes(name, i);
    if (n == 1 && name[i] == '.') dot = i;
    i += n;
  }
  return CString(name.substr(0, dot));
}

// Reads the last error itself, so no other system call may come between the failure and this one.
[[noreturn]] void ThrowLast(LPCSTR name) { CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), name); }

bool HasWildcards(LPCSTR name) {
  std::string_view s(name);
  for (size_t i = 0; i < s.size();) {
    size_t n = pel::mfc::CharBytes(s, i);
    if (n == 1 && (s[i] == '*' || s[i] == '?')) return true;
    i += n;
  }
  return false;
}

}  // namespace

// ---- CFile

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(HANDLE file) : m_hFile(file) {}

CFile::CFile(LPCSTR fileName, UINT openFlags) : m_hFile(hFileNull) {
  CFileException e;
  // The exception is thrown as a pointer to a heap copy, because the local one ends with this
  // constructor.
  if (!Open(fileName, openFlags, &e)) throw new CFileException(e);
}

CFile::~CFile() {
  // Abort is used because Close can throw, which a destructor must not do.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  // A file that is already open is closed first, and stays closed even when the new open fails.
  if (m_hFile != hFileNull) Abort();
  if (!fileName || !*fileName) {
    if (error) *error = CFileException(CFileException::badPath, ERROR_INVALID_NAME, fileName);
    return FALSE;
  }
  DWORD access = 0;
  switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
      if (error) *error = CFileException(CFileException::generic, ERROR_INVALID_PARAMETER, fileName);
      return FALSE;
  }
  DWORD share = 0;
  // The flags say what others are denied, while Win32 wants what they are allowed, so denying
  // writes grants reads.
  switch (openFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0;  // exclusive (and the old compatibility mode)
  }
  DWORD create = OPEN_EXISTING;
  // modeNoTruncate matters only together with modeCreate: it keeps the contents of an existing
  // file. Without modeCreate a missing file is an error.
  if (openFlags & modeCreate) create = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileA(fileName, access, share, nullptr, create, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    LONG os = static_cast<LONG>(GetLastError());
    if (error) *error = CFileException(CFileException::OsErrorToException(os), os, fileName);
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  // The full path is stored now, so a later change of the current folder does not alter which file
  // the name means.
  auto full = pel::win32::FullPathName(fileName);
  m_strFileName = full ? CString(*full) : CString(fileName);
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(m_hFile, buffer, count, &got, nullptr)) ThrowLast(m_strFileName);
  // Fewer bytes than asked, or zero, means the end of the file was reached and is not an error.
  return got;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  DWORD put = 0;
  if (!WriteFile(m_hFile, buffer, count, &put, nullptr)) ThrowLast(m_strFileName);
  // A write that succeeds but stores only part of the data is reported as a full disk.
  if (put != count) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  // The origin is passed on unchanged, so begin, current and end must equal FILE_BEGIN,
  // FILE_CURRENT and FILE_END.
  if (from > end || !SetFilePointerEx(m_hFile, distance, &result, from)) ThrowLast(m_strFileName);
  return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero, result;
  // Moving by zero from the current place changes nothing and returns the position.
  zero.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, zero, &result, FILE_CURRENT)) ThrowLast(m_strFileName);
  return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile, &size)) ThrowLast(m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength) {
  ULONGLONG keep = GetPosition();
  // SetEndOfFile cuts or extends at the file pointer, so the pointer has to move there first.
  // Afterwards it returns to its old place or the new end, whichever is lower: from position 500,
  // a new length of 200 leaves it at 200 and one of 800 at 500.
  Seek(static_cast<LONGLONG>(newLength), begin);
  if (!SetEndOfFile(m_hFile)) ThrowLast(m_strFileName);
  Seek(static_cast<LONGLONG>(std::min(keep, newLength)), begin);
}

void CFile::Flush() {
  if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile)) ThrowLast(m_strFileName);
}

void CFile::Close() {
  BOOL ok = TRUE;
  if (m_hFile != hFileNull) ok = CloseHandle(m_hFile);
  // The object is reset before the throw below, so the destructor does not close the same handle
  // again.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  if (!ok) ThrowLast(m_strFileName);
}

void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
}

void CFile::LockRange(ULONGLONG position, ULONGLONG count) {
  // Win32 takes each 64-bit value as two halves: position 0x100000010 is passed as low 0x10 and
  // high 1.
  if (!LockFile(m_hFile, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32), static_cast<DWORD>(count),
                static_cast<DWORD>(count >> 32)))
    ThrowLast(m_strFileName);
}

// The range must be the same one that was locked; Win32 does not unlock part of it.
void CFile::UnlockRange(ULONGLONG position, ULONGLONG count) {
  if (!UnlockFile(m_hFile, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                  static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)))
    ThrowLast(m_strFileName);
}

CString CFile::GetFileName() const {
  std::string_view p(m_strFileName.str());
  return CString(p.substr(NameStart(p)));
}

CString CFile::GetFileTitle() const {
  std::string_view p(m_strFileName.str());
  return TitleOf(p.substr(NameStart(p)));
}

CString CFile::GetFilePath() const { return m_strFileName; }

void CFile::SetFilePath(LPCSTR path) { m_strFileName = path; }

BOOL CFile::GetStatus(CFileStatus& status) const {
  // Reset first, so a failed call does not leave values from an earlier file.
  status = CFileStatus();
  if (m_hFile == hFileNull) return FALSE;
  FILETIME c, a, w;
  LARGE_INTEGER size;
  if (!GetFileTime(m_hFile, &c, &a, &w) || !GetFileSizeEx(m_hFile, &size)) return FALSE;
  status.m_ctime = CTime(c);
  status.m_atime = CTime(a);
  status.m_mtime = CTime(w);
  status.m_size = static_cast<ULONGLONG>(size.QuadPart);
  DWORD attributes = m_strFileName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(m_strFileName);
  status.m_attribute = attributes == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<BYTE>(attributes & 0x3F);
  // A path that does not fit the fixed array is left out, while the other fields are still filled.
  if (m_strFileName.GetLength() < MAX_PATH) strcpy(status.m_szFullName, m_strFileName);
  return TRUE;
}

BOOL CFile::GetStatus(LPCSTR fileName, CFileStatus& status) {
  status = CFileStatus();
  // FindFirstFileA would accept a pattern and report whichever file matched first, so wildcards
  // are refused.
  if (!fileName || !*fileName || HasWildcards(fileName)) return FALSE;
  auto full = pel::win32::FullPathName(fileName);
  // This limit also makes the strcpy below fit.
  if (!full || full->size() >= MAX_PATH) return FALSE;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(fileName, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(find);
  strcpy(status.m_szFullName, full->c_str());
  status.m_attribute = static_cast<BYTE>(data.dwFileAttributes & 0x3F);
  // Joins the two halves of the size: high 1 and low 0 make 4294967296 bytes.
  status.m_size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  status.m_ctime = CTime(data.ftCreationTime);
  status.m_atime = CTime(data.ftLastAccessTime);
  status.m_mtime = CTime(data.ftLastWriteTime);
  return TRUE;
}

void CFile::SetStatus(LPCSTR fileName, const CFileStatus& status) {
  DWORD attributes = GetFileAttributesA(fileName);
  if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLast(fileName);
  BYTE want = status.m_attribute & (readOnly | hidden | system | archive);
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // Times cannot be set on a read-only file: lift it first.
    if (!SetFileAttributesA(fileName, attributes & ~FILE_ATTRIBUTE_READONLY)) ThrowLast(fileName);
  }
  if (status.m_mtime.GetTime() != 0 || status.m_atime.GetTime() != 0) {
    HANDLE h = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) ThrowLast(fileName);
    FILETIME w = pel::win32::UnixTimeToFileTime(status.m_mtime.GetTime());
    FILETIME a = pel::win32::UnixTimeToFileTime(status.m_atime.GetTime());
    // A time of zero means leave that one as it is, so a null pointer is passed for it. The
    // creation time is not changed.
    BOOL ok = SetFileTime(h, nullptr, status.m_atime.GetTime() ? &a : nullptr, status.m_mtime.GetTime() ? &w : nullptr);
    // Saved before CloseHandle, which could replace it.
    DWORD err = GetLastError();
    CloseHandle(h);
    if (!ok) CFileException::ThrowOsError(static_cast<LONG>(err), fileName);
  }
  // Attributes come last, so a requested read-only flag cannot block the time change above. With
  // no flag requested, FILE_ATTRIBUTE_NORMAL clears the rest.
  if (!SetFileAttributesA(fileName, want ? want : FILE_ATTRIBUTE_NORMAL)) ThrowLast(fileName);
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
  if (!MoveFileA(oldName, newName)) ThrowLast(oldName);
}

void CFile::Remove(LPCSTR fileName) {
  if (!DeleteFileA(fileName)) ThrowLast(fileName);
}

// ---- CStdioFile

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags) {
  CFileException e;
  if (!Open(fileName, openFlags, &e)) throw new CFileException(e);
}

CStdioFile::~CStdioFile() {
  // Abort leaves the handle empty, so the base destructor then finds nothing to close.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  buffer_.clear();
  pos_ = 0;
  // Text mode is the default; only typeBinary turns it off.
  text_ = !(openFlags & typeBinary);
  return CFile::Open(fileName, openFlags & ~(typeText | typeBinary), error);
}

bool CStdioFile::FillBuffer() {
  // Bytes from pos_ to the end of the buffer have been read from the file but not yet handed out.
  // New data is fetched only when none are left, so nothing is skipped.
  if (pos_ < buffer_.size()) return true;
  buffer_.resize(8192);
  pos_ = 0;
  UINT got = CFile::Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
  buffer_.resize(got);
  return got > 0;
}

void CStdioFile::DropBuffer() {
  if (pos_ < buffer_.size()) {
    // Moves the file pointer back over the unread bytes: with 8192 buffered and 100 used, it goes
    // back 8092.
    LONGLONG unread = static_cast<LONGLONG>(buffer_.size() - pos_);
    buffer_.clear();
    pos_ = 0;
    // The base Seek is named explicitly because this class's Seek calls DropBuffer again.
    CFile::Seek(-unread, current);
  }
  buffer_.clear();
  pos_ = 0;
}

int CStdioFile::NextByte() {
  if (!FillBuffer()) return -1;
  // The cast keeps byte 0xFF as 255, distinct from the -1 that marks the end.
  return static_cast<unsigned char>(buffer_[pos_++]);
}

BOOL CStdioFile::ReadString(CString& line) {
  std::string out;
  bool any = false;
  for (;;) {
    int c = NextByte();
    if (c < 0) break;
    any = true;
    if (c == '\n') break;
    out += static_cast<char>(c);
  }
  // In text mode a CR before the LF belongs to the line end.
  if (text_ && !out.empty() && out.back() == '\r') out.pop_back();
  line = CString(std::string_view(out));
  // FALSE only when the file ended before any byte was read. A blank line gives TRUE with an empty
  // string, and so does a last line without a line end give TRUE with its text.
  return any;
}

LPSTR CStdioFile::ReadString(LPSTR buffer, UINT max) {
  if (!buffer || max == 0) return nullptr;
  UINT n = 0;
  bool any = false;
  // One place is kept for the terminator, so a max of 5 yields at most four characters. Unlike the
  // CString version, the line feed stays in the result.
  while (n + 1 < max) {
    int c = NextByte();
    if (c < 0) break;
    any = true;
    if (text_ && c == '\r') {
      int next = NextByte();
      if (next == '\n') {
        c = '\n';
      } else if (next >= 0) {
        // Stepping back works even if NextByte has just refilled the buffer, since it always
        // leaves pos_ at 1 or more.
        --pos_;  // not a line end: keep the next byte for later
      }
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return any ? buffer : nullptr;
}

void CStdioFile::WriteString(LPCSTR text) {
  if (!text) AfxThrowFileException(CFileException::generic, ERROR_INVALID_PARAMETER, m_strFileName);
  Write(text, static_cast<UINT>(strlen(text)));
}

// The count is of bytes after translation: in text mode the four bytes "a\r\nb" arrive as three. A
// lone CR is kept.
UINT CStdioFile::Read(void* buffer, UINT count) {
  char* out = static_cast<char*>(buffer);
  UINT n = 0;
  while (n < count) {
    int c = NextByte();
    if (c < 0) break;
    if (text_ && c == '\r') {
      int next = NextByte();
      if (next == '\n')
        c = '\n';
      else if (next >= 0)
        --pos_;
    }
    out[n++] = static_cast<char>(c);
  }
  return n;
}

void CStdioFile::Write(const void* buffer, UINT count) {
  // Without this the data would land after the read-ahead and not at the caller's position.
  DropBuffer();
  if (!text_) {
    CFile::Write(buffer, count);
    return;
  }
  const char* in = static_cast<const char*>(buffer);
  std::string out;
  out.reserve(count + count / 16);
  for (UINT i = 0; i < count; ++i) {
    // Each LF gains a CR, so callers pass bare line feeds: "a\nb" is stored as four bytes.
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  DropBuffer();
  return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const {
  // The system's position includes the read-ahead, so the unread part is taken off: 8192 less 8092
  // gives 100.
  return CFile::GetPosition() - (buffer_.size() - pos_);
}

void CStdioFile::Flush() {
  DropBuffer();
  CFile::Flush();
}

void CStdioFile::Close() {
  // The read-ahead is simply discarded; its position no longer matters once the handle closes.
  buffer_.clear();
  pos_ = 0;
  CFile::Close();
}

void CStdioFile::Abort() {
  buffer_.clear();
  pos_ = 0;
  CFile::Abort();
}

// ---- CMemFile

CMemFile::CMemFile(UINT growBytes) : growBytes_(growBytes ? growBytes : 1024) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : growBytes_(growBytes) { Attach(buffer, size, growBytes); }

CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
  Close();
  buffer_ = buffer;
  capacity_ = size;
  // A block of the caller's starts with its bytes as the contents when it cannot grow.
  size_ = growBytes == 0 ? size : 0;
  growBytes_ = growBytes;
  // The block stays the caller's and must outlive its use here, until Grow moves the contents to a
  // block of its own.
  owned_ = false;
}

BYTE* CMemFile::Detach() {
  // Ownership passes to the caller, so Close will not free the block. One that Grow allocated must
  // be released with free.
  BYTE* b = buffer_;
  buffer_ = nullptr;
  size_ = capacity_ = position_ = 0;
  owned_ = true;
  return b;
}

BOOL CMemFile::Open(LPCSTR, UINT, CFileException* error) {
  if (error) *error = CFileException(CFileException::generic, ERROR_NOT_SUPPORTED);
  return FALSE;
}

void CMemFile::Grow(size_t needed) {
  if (needed <= capacity_) return;
  if (growBytes_ == 0) AfxThrowMemoryException();
  // Rounds up to a whole number of steps: 1500 bytes needed with steps of 1024 gives 2048.
  size_t cap = (needed + growBytes_ - 1) / growBytes_ * growBytes_;
  BYTE* fresh;
  if (owned_) {
    // The result goes to a separate variable, so if realloc fails buffer_ still holds the old
    // block and can be freed.
    fresh = static_cast<BYTE*>(realloc(buffer_, cap));
    if (!fresh) AfxThrowMemoryException();
  } else {
    // A borrowed block must not go to realloc, so its contents are copied and the caller's block
    // is left as it was.
    fresh = static_cast<BYTE*>(malloc(cap));
    if (!fresh) AfxThrowMemoryException();
    if (size_) memcpy(fresh, buffer_, size_);
    owned_ = true;
  }
  buffer_ = fresh;
  capacity_ = cap;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // Seek may have moved past the end; returning here also keeps the unsigned subtraction below
  // from wrapping.
  if (position_ >= size_) return 0;
  size_t n = std::min(static_cast<size_t>(count), size_ - position_);
  memcpy(buffer, buffer_ + position_, n);
  position_ += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  Grow(position_ + count);
  // Fills the gap left by a seek past the end: with size 10 and position 15, bytes 10 to 14 become
  // zero. Grow has to run first to make room.
  if (position_ > size_) memset(buffer_ + size_, 0, position_ - size_);
  memcpy(buffer_ + position_, buffer, count);
  position_ += count;
  size_ = std::max(size_, position_);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(position_) : static_cast<LONGLONG>(size_);
  if (from > end || base + offset < 0) AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK);
  // A position past the end is accepted, and no memory is taken until something is written there.
  position_ = static_cast<size_t>(base + offset);
  return position_;
}

void CMemFile::SetLength(ULONGLONG newLength) {
  Grow(static_cast<size_t>(newLength));
  if (newLength > size_) memset(buffer_ + size_, 0, static_cast<size_t>(newLength) - size_);
  size_ = static_cast<size_t>(newLength);
  // Shrinking keeps the allocated block but pulls the position back to the new end.
  position_ = std::min(position_, size_);
}

void CMemFile::Close() {
  if (owned_ && buffer_) free(buffer_);
  buffer_ = nullptr;
  size_ = capacity_ = position_ = 0;
  owned_ = true;
}

// ---- CFileFind

BOOL CFileFind::FindFile(LPCSTR name, DWORD) {
  Close();
  std::string pattern = name && *name ? name : "*.*";
  // The first match goes into next_, one step ahead, which is how FindNextFile knows whether more
  // follow.
  HANDLE h = FindFirstFileA(pattern.c_str(), &next_);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  find_ = h;
  hasNext_ = true;
  started_ = false;
  // The root is the folder part of the pattern, made full.
  std::string_view p(pattern);
  size_t start = NameStart(p);
  std::string folder(p.substr(0, start));
  // A pattern without a folder searches the current one.
  if (folder.empty()) folder.assign(1, '.');
  auto full = pel::win32::FullPathName(folder);
  root_ = full ? CString(*full) : CString(folder);
  // Drops the closing separator, so "C:\data\" becomes "C:\data", but keeps it for the roots "C:\"
  // and "/", which would change meaning without it.
  if (root_.GetLength() > 1 && (root_.Right(1) == "\\" || root_.Right(1) == "/") &&
      !(root_.GetLength() == 3 && root_[1] == ':'))
    root_ = root_.Left(root_.GetLength() - 1);
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (!find_ || !hasNext_) return FALSE;
  // Call once after FindFile before reading any result. The return value says whether another
  // match follows, not whether this one is valid: with two files the calls return TRUE, then FALSE
  // with the second file current.
  current_ = next_;
  started_ = true;
  hasNext_ = FindNextFileA(find_, &next_) != FALSE;
  return hasNext_;
}

void CFileFind::Close() {
  if (find_) FindClose(find_);
  find_ = nullptr;
  hasNext_ = started_ = false;
  current_ = WIN32_FIND_DATAA{};
}

CString CFileFind::GetFileName() const { return started_ ? CString(current_.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
  if (!started_) return CString();
  CString path = root_;
  // A root that starts with a slash gets slashes, as in "/tmp/a.txt"; others get a backslash.
  char sep = root_.Find('/') == 0 ? '/' : '\\';
  if (!path.IsEmpty() && path.Right(1) != "\\" && path.Right(1) != "/") path += sep;
  return path + current_.cFileName;
}

CString CFileFind::GetFileTitle() const { return started_ ? TitleOf(current_.cFileName) : CString(); }

// Close zeroes current_, and FindFile calls Close, so the length is 0 until the first
// FindNextFile.
ULONGLONG CFileFind::GetLength() const { return (ULONGLONG{current_.nFileSizeHigh} << 32) | current_.nFileSizeLow; }

BOOL CFileFind::GetLastWriteTime(CTime& time) const {
  // Before the first step there is no result, and the caller's time is left unchanged.
  if (!started_) return FALSE;
  time = CTime(current_.ftLastWriteTime);
  return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& time) const {
  if (!started_) return FALSE;
  time = CTime(current_.ftCreationTime);
  return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& time) const {
  if (!started_) return FALSE;
  time = CTime(current_.ftLastAccessTime);
  return TRUE;
}

BOOL CFileFind::IsDots() const {
  // Code that descends into subfolders must skip these two entries, or it would revisit the same
  // folder or climb to its parent.
  return started_ && IsDirectory() && (strcmp(current_.cFileName, ".") == 0 || strcmp(current_.cFileName, "..") == 0);
}
