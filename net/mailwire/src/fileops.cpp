// The file, folder, path, disk and locked input/output operations of CDataOpe.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "mailwire/dataope.h"
#include "mailwire/digest.h"
#include "mailwire/inet.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/path.h"
#include "win32/system.h"
#include "win32/codepage.h"

namespace fs = pel::win32::fs;

namespace {

bool IsLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Offsets of the last separator and the last dot of the name, stepping over double-byte pairs.
void Scan(const std::string& p, size_t from, long* lastSeparator, long* lastDot) {
  *lastSeparator = -1;
  *lastDot = -1;
  for (size_t i = from; i < p.size(); ++i) {
    if (IsLead(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      ++i;
      continue;
    }
    if (IsSeparator(p[i])) *lastSeparator = static_cast<long>(i), *lastDot = -1;
    else if (p[i] == '.') *lastDot = static_cast<long>(i);
  }
}

bool EndsWithSeparator(const std::string& s) {
  if (s.empty()) return false;
  // A trail byte 0x5C of a double-byte character is not a separator.
  size_t i = 0;
  bool last = false;
  while (i < s.size()) {
    if (IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      last = false;
      i += 2;
    } else {
      last = IsSeparator(s[i]);
      ++i;
    }
  }
  return last;
}

CString Join(const CString& folder, const CString& name) {
  std::string f = folder.str();
  if (!EndsWithSeparator(f)) f += '\\';
  return CString(std::string_view(f + name.str()));
}

bool IsRoot(const std::string& p) {
  return (p.size() >= 2 && p.compare(p.size() - 2, 2, ":\\") == 0) || p == "/" || p == "\\";
}

}  // namespace

// ---- paths and names

void CDataOpe::SplitPath(const CString& path, CString& drive, CString& folder, CString& name, CString& extension) {
  std::string p = path.str();
  size_t start = 0;
  drive.Empty();
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    drive = CString(std::string_view(p).substr(0, 2));
    start = 2;
  }
  long sep, dot;
  Scan(p, start, &sep, &dot);
  size_t nameStart = sep >= 0 ? static_cast<size_t>(sep) + 1 : start;
  folder = CString(std::string_view(p).substr(start, nameStart - start).substr(0, 256));
  size_t nameEnd = dot >= static_cast<long>(nameStart) ? static_cast<size_t>(dot) : p.size();
  name = CString(std::string_view(p).substr(nameStart, nameEnd - nameStart).substr(0, 256));
  extension = CString(std::string_view(p).substr(nameEnd).substr(0, 256));
}

CString CDataOpe::MakePath(const CString& drive, const CString& folder, const CString& name,
                           const CString& extension) {
  std::string out = drive.str();
  if (!folder.IsEmpty()) {
    out += folder.str();
    if (!EndsWithSeparator(folder.str())) out += '\\';
  }
  out += name.str();
  if (!extension.IsEmpty()) {
    if (extension.str()[0] != '.') out += '.';
    out += extension.str();
  }
  return CString(std::string_view(out).substr(0, 260));
}

void CDataOpe::GetFolder(const CString& path, CString& folder) {
  CString drive, dir, name, ext;
  SplitPath(path, drive, dir, name, ext);
  std::string d = dir.str();
  if (d.size() > 1 && EndsWithSeparator(d)) d.pop_back();
  folder = CString(std::string_view(drive.str() + d));
}

void CDataOpe::GetFileName(const CString& path, CString& name) {
  CString drive, dir, title, ext;
  SplitPath(path, drive, dir, title, ext);
  name = title + ext;
}

void CDataOpe::GetExtension(const CString& path, CString& extension) {
  CString drive, dir, title;
  SplitPath(path, drive, dir, title, extension);
}

void CDataOpe::GetDrive(const CString& path, CString& drive) {
  CString dir, title, ext;
  SplitPath(path, drive, dir, title, ext);
}

void CDataOpe::GetParentFolders(CStringList& list, const CString& path) {
  list.RemoveAll();
  CString current = GetFullPath(path);
  // A path outside every drive climbs to the Linux root; the count bounds a malformed one.
  for (int guard = 0; !current.IsEmpty() && guard < 300; ++guard) {
    std::string c = current.str();
    if (!IsRoot(c) && EndsWithSeparator(c)) c.pop_back();
    list.AddHead(CString(std::string_view(c)));
    if (IsRoot(c)) break;
    CString parent = GetFullPath(CString(std::string_view(c + "\\..\\")));
    std::string pc = parent.str();
    if (!IsRoot(pc) && EndsWithSeparator(pc)) pc.pop_back();
    if (pc == c) break;
    current = CString(std::string_view(pc));
  }
}

CString CDataOpe::GetFullPath(const CString& path) {
  if (path.IsEmpty()) return CString();
  auto full = pel::win32::FullPathName(path.str());
  return full ? CString(std::string_view(full->substr(0, 260))) : CString();
}

BOOL CDataOpe::GetShortPath(const CString& path, CString& shortPath) {
  // Linux has no short names: the short form of an existing file is its full path.
  if (!IsFile(path)) {
    shortPath.Empty();
    return FALSE;
  }
  shortPath = GetFullPath(path);
  return TRUE;
}

BOOL CDataOpe::GetTempFolder(CString& folder) {
  char buffer[MAX_PATH + 1] = {};
  GetTempPathA(sizeof buffer, buffer);
  folder = buffer;
  return TRUE;
}

CString CDataOpe::GetWindowsFolder() {
  char buffer[261] = {};
  GetWindowsDirectoryA(buffer, sizeof buffer);
  return buffer;
}

CString CDataOpe::GetSystemFolder() {
  char buffer[261] = {};
  GetSystemDirectoryA(buffer, sizeof buffer);
  return buffer;
}

CString CDataOpe::GetComputerName() {
  char buffer[17] = {};
  DWORD size = sizeof buffer;
  GetComputerNameA(buffer, &size);
  return buffer;
}

CString CDataOpe::GetUserName() {
  char buffer[261] = {};
  DWORD size = sizeof buffer;
  GetUserNameA(buffer, &size);
  return buffer;
}

// ---- tests and file information

namespace {

// The find data of the first entry `pattern` names; false when it names none.
bool FirstEntry(const CString& pattern, WIN32_FIND_DATAA* data) {
  return static_cast<bool>(pel::win32::UniqueFind(FindFirstFileA(pattern, data)));
}

}  // namespace

BOOL CDataOpe::IsFile(const CString& path) {
  WIN32_FIND_DATAA data;
  return FirstEntry(path, &data) && !IsDirectory(path);
}

BOOL CDataOpe::IsDirectory(const CString& path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD CDataOpe::GetFileSize(const CString& path) {
  WIN32_FIND_DATAA data;
  return FirstEntry(path, &data) ? data.nFileSizeLow : 0;
}

BOOL CDataOpe::GetFileTime(const CString& path, FILETIME* time) {
  WIN32_FIND_DATAA data;
  if (!FirstEntry(path, &data)) return FALSE;
  if (time) *time = data.ftLastWriteTime;
  return TRUE;
}

BOOL CDataOpe::GetAttributes(const CString& path, int& attributes) {
  DWORD a = GetFileAttributesA(path);
  attributes = a == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<int>(a);
  return a != INVALID_FILE_ATTRIBUTES;
}

BOOL CDataOpe::SetAttributes(const CString& path, int attributes) {
  return SetFileAttributesA(path, static_cast<DWORD>(attributes));
}

BOOL CDataOpe::GetFindData(const CString& path, WIN32_FIND_DATAA* data) {
  if (!data) return FALSE;
  *data = WIN32_FIND_DATAA{};
  if (path.IsEmpty()) return FALSE;
  if (!FirstEntry(path, data) || (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *data = WIN32_FIND_DATAA{};
    return FALSE;
  }
  return TRUE;
}

UINT CDataOpe::GetDriveType(const CString& root) { return GetDriveTypeA(root); }

namespace {
bool DiskBytes(const CString& root, uint64_t* total, uint64_t* free) {
  ULARGE_INTEGER avail{}, all{}, freeAll{};
  if (!GetDiskFreeSpaceExA(root, &avail, &all, &freeAll)) return false;
  *total = all.QuadPart;
  *free = freeAll.QuadPart;
  return true;
}
int Clamp32(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu))); }
}  // namespace

BOOL CDataOpe::GetDiskCapacity(int& bytes, const CString& root) {
  uint64_t total = 0, free = 0;
  bytes = 0;
  if (!DiskBytes(root, &total, &free)) return FALSE;
  bytes = Clamp32(total);
  return TRUE;
}

BOOL CDataOpe::GetDiskFreeSpace(int& bytes, const CString& root) {
  uint64_t total = 0, free = 0;
  bytes = 0;
  if (!DiskBytes(root, &total, &free)) return FALSE;
  bytes = Clamp32(free);
  return TRUE;
}

BOOL CDataOpe::HasDiskSpace(const CString& path, int needed, int margin) {
  CString drive;
  GetDrive(path, drive);
  CString root = drive.IsEmpty() ? GetFullPath(path) : drive + "\\";
  if (drive.IsEmpty()) GetFolder(root, root);
  UINT type = GetDriveTypeA(root);
  if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR || type == DRIVE_CDROM) return FALSE;
  uint64_t total = 0, free = 0;
  if (!DiskBytes(root, &total, &free)) return FALSE;
  return free >= static_cast<uint64_t>(static_cast<uint32_t>(needed)) + static_cast<uint32_t>(margin);
}

// ---- creating, deleting, copying, moving, listing

BOOL CDataOpe::CreateFolder(const CString& path, int mode) {
  if (mode == 0) return CreateDirectoryA(path, nullptr);
  if (mode != 1) return FALSE;
  CStringList chain;
  GetParentFolders(chain, path);
  if (chain.GetCount() <= 1) return TRUE;
  BOOL result = TRUE;
  POSITION pos = chain.GetHeadPosition();
  chain.GetNext(pos);  // the root
  while (pos) result = CreateDirectoryA(chain.GetNext(pos), nullptr);
  return result;
}

BOOL CDataOpe::DeleteFolder(const CString& path, int mode) {
  if (!IsDirectory(path)) return FALSE;
  if (mode == 0) return RemoveDirectoryA(path);
  if (mode != 1) return FALSE;
  // The tree is removed without following links and never above its own parent.
  CString full = GetFullPath(path), parent;
  GetFolder(full, parent);
  return fs::RemoveTree(full.str(), parent.str()) ? TRUE : FALSE;
}

BOOL CDataOpe::DeleteFile(const CString& path) { return DeleteFileA(path); }

BOOL CDataOpe::CopyFile(const CString& source, const CString& target, BOOL failIfExists, BOOL folderReady,
                        BOOL force) {
  if (!IsFile(source)) return FALSE;
  if (!folderReady) {
    CString folder;
    GetFolder(GetFullPath(target), folder);
    if (!folder.IsEmpty() && !IsDirectory(folder)) CreateFolder(folder, 1);
  }
  if (!force && IsFile(target)) {
    FILETIME s{}, t{};
    if (GetFileTime(source, &s) && GetFileTime(target, &t) && CompareFileTime(&s, &t) <= 0) return TRUE;
  }
  return CopyFileA(source, target, failIfExists);
}

BOOL CDataOpe::CopyFolder(const CString& source, const CString& target) {
  if (!IsDirectory(source) || IsFile(target)) return FALSE;
  CStringArray files;
  ListFileTree(files, source);
  std::string base = GetFullPath(source).str();
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    std::string f = files[i].str();
    std::string rest = f.size() > base.size() ? f.substr(base.size()) : std::string();
    while (!rest.empty() && IsSeparator(rest[0])) rest.erase(0, 1);
    if (!CopyFile(files[i], Join(target, CString(std::string_view(rest))), FALSE, FALSE, TRUE)) return FALSE;
  }
  return TRUE;
}

BOOL CDataOpe::MoveFile(const CString& source, const CString& target) {
  if (source.CompareNoCase(target) == 0) return TRUE;
  if (IsDirectory(source)) {
    if (IsFile(target)) return FALSE;
    if (!IsDirectory(target) && !CreateFolder(target, 1)) return FALSE;
    if (!CopyFolder(source, target)) return FALSE;
    return DeleteFolder(source, 1);
  }
  if (!IsFile(source)) return FALSE;
  CString to = target;
  if (IsDirectory(target)) {
    CString name;
    GetFileName(source, name);
    to = Join(target, name);
  } else if (!IsFile(target)) {
    CString folder;
    GetFolder(GetFullPath(target), folder);
    if (!folder.IsEmpty() && !IsDirectory(folder) && !CreateFolder(folder, 1)) return FALSE;
  }
  if (!CopyFile(source, to, FALSE, TRUE, TRUE)) return FALSE;
  return DeleteFile(source);
}

BOOL CDataOpe::AddEntries(CStringArray& array, const CString& pattern, bool filesDeep, bool foldersDeep) {
  CString full = GetFullPath(pattern), folder, search;
  if (IsDirectory(full)) {
    folder = full;
    search = Join(full, "*.*");
  } else {
    GetFolder(full, folder);
    search = full;
  }
  WIN32_FIND_DATAA data;
  pel::win32::UniqueFind find(FindFirstFileA(search, &data));
  if (!find) return FALSE;
  do {
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
    CString entry = Join(folder, data.cFileName);
    bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fs::KindOf(entry.str()) == fs::Kind::Folder;
    if (filesDeep) {
      if (isFolder) AddEntries(array, entry, true, false);
      else array.Add(entry);
    } else if (foldersDeep) {
      if (isFolder) AddFolderTree(array, entry);
    } else {
      array.Add(entry);
    }
  } while (FindNextFileA(find.get(), &data));
  return TRUE;
}

BOOL CDataOpe::ListFolder(CStringArray& array, const CString& pattern) {
  array.RemoveAll();
  return AddEntries(array, pattern, false, false);
}

BOOL CDataOpe::ListFolderTree(CStringArray& array, const CString& folder) {
  array.RemoveAll();
  return AddFolderTree(array, folder);
}

BOOL CDataOpe::AddFolderTree(CStringArray& array, const CString& folder) {
  array.Add(folder);
  return AddEntries(array, folder, false, true);
}

BOOL CDataOpe::ListFileTree(CStringArray& array, const CString& pattern) {
  array.RemoveAll();
  return AddFileTree(array, pattern);
}

BOOL CDataOpe::AddFileTree(CStringArray& array, const CString& pattern) {
  return AddEntries(array, pattern, true, false);
}

BOOL CDataOpe::FindFirstFile(const CString& pattern, CString& out) {
  out.Empty();
  if (!IsFile(pattern)) return FALSE;
  CStringArray found;
  if (!ListFolder(found, pattern) || found.GetSize() == 0) return FALSE;
  out = found[0];
  return TRUE;
}

BOOL CDataOpe::SearchPath(CString& out, const CString& name) {
  out.Empty();
  // The standard order: the program's folder, the current folder, the system folders, PATH.
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, sizeof module);
  CString programFolder;
  GetFolder(module, programFolder);
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof current, current);
  std::vector<CString> folders = {programFolder, current, GetSystemFolder(), GetWindowsFolder()};
  char pathList[4096] = {};
  if (GetEnvironmentVariableA("PATH", pathList, sizeof pathList) > 0) {
    std::string list = pathList;
    size_t at = 0;
    while (at <= list.size()) {
      size_t end = list.find_first_of(":;", at);
      if (end == std::string::npos) end = list.size();
      if (end > at) folders.push_back(CString(std::string_view(list).substr(at, end - at)));
      at = end + 1;
    }
  }
  for (const CString& f : folders) {
    if (f.IsEmpty()) continue;
    CString candidate = Join(f, name);
    if (IsFile(candidate)) {
      out = GetFullPath(candidate);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CDataOpe::SearchFile(CString& out, const CString& path, const CStringArray& folders) {
  if (IsFile(path)) {
    out = path;
    return TRUE;
  }
  CString name;
  GetFileName(path, name);
  if (SearchPath(out, name)) return TRUE;
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    CString candidate = Join(folders[i], name);
    if (IsFile(candidate)) {
      out = candidate;
      return TRUE;
    }
  }
  out.Empty();
  return FALSE;
}

BOOL CDataOpe::MakeTempName(const CString& folder, const CString& prefix, const CString& extension, CString& out) {
  CString p = prefix.GetLength() >= 4 ? prefix.Left(3) : prefix;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[MAX_PATH + 16] = {};
    if (!GetTempFileNameA(folder, p, 0, name)) return FALSE;
    DeleteFileA(name);
    CString drive, dir, title, ext;
    SplitPath(name, drive, dir, title, ext);
    CString candidate = MakePath(drive, dir, title, extension);
    // The final name is made here, exclusively: no other process can take it in between.
    if (fs::CreatePrivateFile(candidate.str())) {
      out = candidate;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CDataOpe::MakeTempFileName(const CString& prefix, const CString& extension, CString& out) {
  CString folder;
  GetTempFolder(folder);
  return MakeTempName(folder, prefix, extension, out);
}

// ---- locked input and output

BOOL CDataOpe::Inspect(CException* e) {
  CInetException inspector;
  BOOL tolerable = inspector.Inspect(e, &m_strLastError);
  return tolerable;
}

CString CDataOpe::GetMutexName(const CString& path) { return PathObjectName("ZEVADAR_Mutex_DataOpe_", path); }

CString CDataOpe::PathObjectName(LPCSTR prefix, const CString& path) {
  // The disk's own name of the file, so that every alias of it (drive form, case) meets the same
  // object.
  auto resolved = pel::win32::fs::FullPath(GetFullPath(path).str());
  std::string key = resolved ? *resolved : GetFullPath(path).str();
  if (key.empty()) key = path.str();
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  CMessageDigest digest;
  CString hex;
  digest.MD5String(CString(std::string_view(key)), hex);
  return CString(prefix) + hex;
}

BOOL CDataOpe::LockName(const CString& path, CMutex*& mutex, CSingleLock*& lock) {
  mutex = nullptr;
  lock = nullptr;
  try {
    mutex = new CMutex(FALSE, GetMutexName(path));
    lock = new CSingleLock(mutex);
    lock->Lock(INFINITE);
    return TRUE;
  } catch (CException* e) {
    Inspect(e);
    e->Delete();
    delete lock;
    delete mutex;
    mutex = nullptr;
    lock = nullptr;
    return FALSE;
  }
}

BOOL CDataOpe::UnlockName(CMutex* mutex, CSingleLock* lock) {
  BOOL result = lock ? lock->Unlock() : FALSE;
  delete lock;
  delete mutex;
  return result;
}

BOOL CDataOpe::LockRange(CFile* file, DWORD offset, DWORD length) {
  if (length == 0) return static_cast<BOOL>(offset);
  OVERLAPPED at{};
  at.Offset = offset;
  return LockFileEx(file->m_hFile, LOCKFILE_EXCLUSIVE_LOCK, 0, length, 0, &at);
}

BOOL CDataOpe::UnlockRange(CFile* file, DWORD offset, DWORD length) {
  if (length == 0) return static_cast<BOOL>(offset);
  OVERLAPPED at{};
  at.Offset = offset;
  return UnlockFileEx(file->m_hFile, 0, length, 0, &at);
}

namespace {
// The named lock held for one whole-file operation.
struct NameLock {
  CDataOpe& ope;
  CMutex* mutex = nullptr;
  CSingleLock* lock = nullptr;
  bool held;
  NameLock(CDataOpe& o, const CString& path) : ope(o), held(o.LockName(path, mutex, lock)) {}
  ~NameLock() {
    if (held) ope.UnlockName(mutex, lock);
  }
};

// One whole-file operation: the named lock, the open (its failure inspected), the work, the
// close; an exception of the work counts only when the inspector does not tolerate it.
template <class File, class Work>
BOOL WithFile(CDataOpe& ope, BOOL (CDataOpe::*inspect)(CException*), const CString& path, UINT flags, Work work) {
  NameLock name(ope, path);
  if (!name.held) return FALSE;
  File file;
  CFileException error;
  if (!file.Open(path, flags, &error)) {
    (ope.*inspect)(&error);
    return FALSE;
  }
  BOOL result = TRUE;
  try {
    work(file);
    file.Close();
  } catch (CException* e) {
    result = (ope.*inspect)(e);
    e->Delete();
    file.Abort();
  }
  return result;
}
}  // namespace

BOOL CDataOpe::ReadFile(const CString& path, CString& data) {
  return WithFile<CFile>(*this, &CDataOpe::Inspect, path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary,
                         [&](CFile& file) {
                           DWORD length = static_cast<DWORD>(std::min<ULONGLONG>(file.GetLength(), 0x7FFFFFF0));
                           LockRange(&file, 0, length);
                           std::string buffer(length, '\0');
                           UINT got = length ? file.Read(buffer.data(), length) : 0;
                           UnlockRange(&file, 0, length);
                           buffer.resize(got);
                           data = CString(std::string_view(buffer));
                         });
}

BOOL CDataOpe::ReadLines(const CString& path, CStringArray& lines) {
  lines.RemoveAll();
  return WithFile<CStdioFile>(*this, &CDataOpe::Inspect, path,
                              CFile::modeRead | CFile::shareDenyNone | CFile::typeText, [&](CStdioFile& file) {
                                CString line;
                                while (file.ReadString(line)) lines.Add(line);
                              });
}

BOOL CDataOpe::WriteFile(const CString& path, const CString& data) {
  return WithFile<CFile>(*this, &CDataOpe::Inspect, path,
                         CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeBinary,
                         [&](CFile& file) {
                           DWORD length = static_cast<DWORD>(data.GetLength());
                           LockRange(&file, 0, length);
                           file.Write(static_cast<LPCSTR>(data), length);
                           UnlockRange(&file, 0, length);
                         });
}

BOOL CDataOpe::WriteLines(const CString& path, const CStringArray& lines) {
  return WithFile<CStdioFile>(*this, &CDataOpe::Inspect, path,
                              CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeText,
                              [&](CStdioFile& file) {
                                for (INT_PTR i = 0; i < lines.GetSize(); ++i) file.WriteString(lines[i] + "\n");
                              });
}

BOOL CDataOpe::AppendFile(const CString& path, const CString& data) {
  return WithFile<CFile>(*this, &CDataOpe::Inspect, path,
                         CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyNone |
                             CFile::typeBinary,
                         [&](CFile& file) {
                           DWORD end = static_cast<DWORD>(file.SeekToEnd());
                           DWORD length = static_cast<DWORD>(data.GetLength());
                           LockRange(&file, end, length);
                           file.Write(static_cast<LPCSTR>(data), length);
                           UnlockRange(&file, end, length);
                         });
}

BOOL CDataOpe::AppendFile(int mode, const CString& path, const CString& data) {
  if (mode == 1) return AppendFile(path, data);
  CString old;
  if (!IsFile(path) || !ReadFile(path, old)) return FALSE;
  if (!WriteFile(path, data)) return FALSE;
  return AppendFile(path, old);
}
