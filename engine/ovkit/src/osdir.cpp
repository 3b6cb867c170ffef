#include "ovkit/osdir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "ovkit/errout.h"
#include "ovkit/filename.h"
#include "ovkit/osfile.h"
#include "ovkit/strutil.h"
#include "traced.h"
#include "win32/file.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace orvane {

namespace {

constexpr int32_t kNameBufferSize = 1024;

HANDLE& SearchOf(void** cell) { return *reinterpret_cast<HANDLE*>(cell); }

bool KindMatches(EntryKind kind, bool isDirectory) {
  switch (kind) {
    case AnyEntry: return true;
    case FileEntry: return !isDirectory;
    case DirectoryEntry: return isDirectory;
    default: return false;
  }
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

// OSDirectory

OSDirectory::OSDirectory(const char* name) {
  if (name == nullptr) InvalidArgumentError("(name != NULL)", "OSDirectory::OSDirectory");
  searchHandle_ = new void*(nullptr);
  try {
    SetDirectory(name);
  } catch (...) {
    delete searchHandle_;
    std::free(directoryName_);
    throw;
  }
}

OSDirectory::OSDirectory(const char* name, EntryKind kind) : OSDirectory(name) { SetKind(kind); }

OSDirectory::~OSDirectory() {
  EndSearch();
  std::free(directoryName_);
  delete searchHandle_;
}

void OSDirectory::SetDirectory(const char* name) {
  EndSearch();
  size_t length = std::strlen(name);
  // The directory, its backslash and at least the NUL must fit.
  if (length + 2 > static_cast<size_t>(kNameBufferSize)) RaiseNameTooLong(name);
  char* copy = StrUtil::Duplicate(name);
  std::free(directoryName_);
  directoryName_ = copy;
  char* end = StrUtil::CopyN(nameBuffer_, name, static_cast<int32_t>(length));
  *end++ = '\\';
  *end = '\0';
  entrySlot_ = end;
  room_ = static_cast<int32_t>(nameBuffer_ + kNameBufferSize - end);
}

void OSDirectory::SetKind(EntryKind kind) {
  kindFilter_ = kind;
  EndSearch();
}

void OSDirectory::EndSearch() {
  if (!searchHandle_) return;
  HANDLE& h = SearchOf(searchHandle_);
  if (h) FindClose(h);
  h = nullptr;
}

int OSDirectory::HasEntry(const char* entryName, EntryKind kind) {
  size_t length = std::strlen(entryName);
  if (length + 1 > static_cast<size_t>(room_)) {
    // Name the whole would-be name in the error.
    std::string whole = std::string(directoryName_) + "\\" + entryName;
    RaiseNameTooLong(whole.c_str());
  }
  std::memcpy(entrySlot_, entryName, length + 1);
  return EntryExists(nameBuffer_, kind);
}

int OSDirectory::EntryExists(const char* name, EntryKind kind) {
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  return KindMatches(kind, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ? 1 : 0;
}

int OSDirectory::Next(const char** fullName, const char** entryName, EntryKind* kind) {
  HANDLE& h = SearchOf(searchHandle_);
  WIN32_FIND_DATAA data;
  bool have;
  if (!h) {
    std::string pattern = std::string(directoryName_) + "\\*";
    if (pattern.size() + 1 > static_cast<size_t>(kNameBufferSize)) RaiseNameTooLong(pattern.c_str());
    HANDLE found = FindFirstFileA(pattern.c_str(), &data);
    if (found == INVALID_HANDLE_VALUE) return 0;  // a missing or unreadable directory has no entries
    h = found;
    have = true;
  } else {
    have = false;
  }
  for (;;) {
    if (!have) {
      if (!FindNextFileA(h, &data)) {
        DWORD error = GetLastError();
        FindClose(h);
        h = nullptr;
        if (error == ERROR_NO_MORE_FILES) return 0;
        RaiseError("failed to step directory iterator");
      }
    }
    have = false;
    if (IsDotEntry(data.cFileName)) continue;
    bool isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!KindMatches(kindFilter_, isDirectory)) continue;
    size_t length = std::strlen(data.cFileName);
    if (length + 1 > static_cast<size_t>(room_)) {
      std::string whole = std::string(directoryName_) + "\\" + data.cFileName;
      RaiseNameTooLong(whole.c_str());
    }
    std::memcpy(entrySlot_, data.cFileName, length + 1);
    if (kind) *kind = isDirectory ? DirectoryEntry : FileEntry;
    if (fullName) *fullName = nameBuffer_;
    if (entryName) *entryName = entrySlot_;
    return 1;
  }
}

void OSDirectory::RaiseError(const char* reason) {
  FileException e(directoryName_, reason);
  e.SetRaiseSite("osdir", "426");
  e.Notify();
  throw FileException(e);
}

// FileUtil

namespace {

// name followed by suffix, when it fits a name buffer.
std::string Suffixed(const char* name, const char* suffix) {
  std::string s = name;
  if (suffix) s += suffix;
  if (s.size() + 1 > static_cast<size_t>(FileNameBuffer::kCapacity)) RaiseNameTooLong(s.c_str());
  return s;
}

}  // namespace

OSFile* FileUtil::CreateFile(const char* directory, const char* fileName, const char* suffix,
                             FileNameBuffer* nameOut, const char* description, std::ostream& errors) {
  ORV_TRACE("FileUtil", "CreateFile");
  if (fileName == nullptr) InvalidArgumentError("(fileName != NULL)", "FileUtil::CreateFile");
  std::string withSuffix = Suffixed(fileName, suffix);
  ORV_SUBGOAL2(Msg1033, withSuffix.c_str(), directory ? directory : "/");
  if (nameOut) nameOut->Set(withSuffix.c_str(), nullptr);
  std::string full = directory ? std::string(directory) + "/" + withSuffix : withSuffix;
  if (full.size() + 1 > static_cast<size_t>(FileNameBuffer::kCapacity)) RaiseNameTooLong(full.c_str());
  try {
    return new OSFile(full.c_str(), 2, kOpenCreate | kOpenTruncate);
  } catch (const FileException&) {
    errors << "Could not create " << (description ? description : "") << " " << full << '\n';
    throw;
  }
}

const char* FileUtil::FindFile(const Path& path, const char* fileName, const char* suffix,
                               FileNameBuffer* nameOut, EntryKind kind) {
  ORV_TRACE("FileUtil", "FindFile");
  if (fileName == nullptr) InvalidArgumentError("(fileName != NULL)", "FileUtil::FindFile");
  if (suffix) {
    // Formed in a buffer that outlives the call: an absolute name is found as itself.
    static char suffixed[FileNameBuffer::kCapacity];
    std::string withSuffix = Suffixed(fileName, suffix);
    std::memcpy(suffixed, withSuffix.c_str(), withSuffix.size() + 1);
    ORV_SUBGOAL2(Msg1023, fileName, suffix);
    if (const char* found = path.LookupEntry(suffixed, kind)) {
      if (nameOut) nameOut->Set(suffixed, nullptr);
      return found;
    }
  }
  ORV_SUBGOAL1(Msg1021, fileName);
  const char* found = path.EnsureEntry(fileName, kind);
  if (nameOut) nameOut->Set(fileName, nullptr);
  return found;
}

namespace {

// ERRORS null: the engine's error output, set up only when a failure is written to it.
OSFile* OpenNamed(const char* fullFileName, int writable, const char* description, std::ostream* errors) {
  ORV_TRACE("FileUtil", "OpenFile");
  if (fullFileName == nullptr) InvalidArgumentError("fullFileName", "FileUtil::OpenFile");
  ORV_SUBGOAL1(Msg1024, fullFileName);
  try {
    return new OSFile(fullFileName, writable ? 2 : 0, 0);
  } catch (const FileException&) {
    (errors ? *errors : ErrorStream()) << "Could not open " << (description ? description : "") << " "
                                       << fullFileName << '\n';
    throw;
  }
}

OSFile* OpenFound(const Path& path, const char* fileRoot, const char* suffix, int writable, const char* description,
                  FileNameBuffer* nameOut, std::ostream* errors) {
  ORV_TRACE("FileUtil", "OpenFile");
  if (fileRoot == nullptr) InvalidArgumentError("fileRoot", "FileUtil::OpenFile");
  ORV_SUBGOAL1(Msg1024, fileRoot);
  const char* full = FileUtil::FindFile(path, fileRoot, suffix, nameOut, FileEntry);
  return OpenNamed(full, writable, description, errors);
}

}  // namespace

OSFile* FileUtil::OpenFile(const Path& path, const char* fileRoot, const char* suffix, int writable,
                           const char* description, FileNameBuffer* nameOut, std::ostream& errors) {
  return OpenFound(path, fileRoot, suffix, writable, description, nameOut, &errors);
}

OSFile* FileUtil::OpenFile(const Path& path, const char* fileRoot, const char* suffix, int writable,
                           const char* description, FileNameBuffer* nameOut) {
  return OpenFound(path, fileRoot, suffix, writable, description, nameOut, nullptr);
}

OSFile* FileUtil::OpenFile(const char* fullFileName, int writable, const char* description,
                           std::ostream& errors) {
  return OpenNamed(fullFileName, writable, description, &errors);
}

}  // namespace orvane
