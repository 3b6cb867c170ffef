#include "ovkit/osfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

#include "filesettings.h"
#include "ovkit/msglog.h"
#include "ovkit/path.h"
#include "ovkit/pool.h"
#include "ovkit/strutil.h"
#include "traced.h"
#include "win32/crtio.h"
#include "win32/faulthook.h"
#include "win32/filesystem.h"
#include "win32/lockfile.h"
#include "win32/path.h"
#include "win32/system.h"
#include "win32/codepage.h"

namespace orvane {

namespace {

BlockPool& FilePool() {
  static BlockPool& pool = NewPool("OSFile");
  return pool;
}

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using OwnedText = std::unique_ptr<char, FreeDeleter>;

// Raises E after restoring the error number that the failed call left, so that calls made
// since (clean-up, retries) do not change what the exception reports.
template <class E>
[[noreturn]] void RaiseWithErrno(int error, const char* name, const char* text) {
  errno = error;
  ORV_RAISE(E, name, text);
}

// Process-wide state of the temporary files. Heap objects that are never destroyed, so that
// temporary files released by static destructors after the exit clean-up still find them.
struct TempState {
  TempFPList* list = nullptr;
  std::vector<const OSFile*> live;  // temporary files in use
  std::vector<std::string> reserved;  // names handed out by GenerateTempFileName
  bool closed = false;              // the exit clean-up has run
};

TempState& Temps() {
  static TempState* state = new TempState;
  return *state;
}

void DeleteTemporaryFilesAtExit() {
  TempState& t = Temps();
  t.closed = true;
  if (t.list) {
    try {
      t.list->DeleteAll();
    } catch (...) {
      // Each failure was reported when it was raised; the others are still deleted.
    }
  }
  // Files still in use: their objects may never be destroyed, so their names go now; the
  // descriptors close with the process.
  for (const OSFile* f : t.live) _unlink(f->Name());
  // Reserved names that their takers left behind (a name moved elsewhere is gone already).
  for (const std::string& name : t.reserved) _unlink(name.c_str());
}

void ForgetLive(const OSFile* file) {
  auto& live = Temps().live;
  for (auto it = live.begin(); it != live.end(); ++it) {
    if (*it == file) {
      live.erase(it);
      return;
    }
  }
}

// The directory's name followed by a separator in the directory's own style.
std::string WithSeparator(const char* dir) {
  std::string s = dir;
  if (!s.empty() && s.back() != '\\' && s.back() != '/') s += s[0] == '/' ? '/' : '\\';
  return s;
}

// Creates a file with a new unique name in dir, exclusively and readable and writable by its
// owner only, and returns its name; the descriptor stays open when fdOut is given.
char* CreateUniqueFile(int32_t* fdOut) {
  const char* configured = OSFile::TempDir();
  std::string dir;
  if (configured) {
    dir = configured;
  } else {
    char buf[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buf, buf);
    dir = (n > 0 && n <= MAX_PATH) ? buf : ".";
  }
  const char* prefix = OSFile::TempFilePrefix();
  std::string folder = WithSeparator(dir.c_str());
  bool madeFolder = false, freedDescriptor = false;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t r = 0;
    if (getrandom(&r, sizeof r, 0) != sizeof r)
      r = static_cast<uint32_t>(getpid()) * 2654435761u + static_cast<uint32_t>(attempt) * 40503u;
    char digits[12];
    std::snprintf(digits, sizeof digits, "%08x", r);
    std::string name = folder + (prefix ? prefix : "") + digits;
    const int fd = pel::win32::fs::CreatePrivateDescriptor(name);
    if (fd >= 0) {
      if (fdOut)
        *fdOut = fd;
      else
        _close(fd);
      return StrUtil::Duplicate(name.c_str());
    }
    error = errno;
    if (error == ENOENT && !pel::win32::fs::MappedPath::Of(name)) break;  // a name no file can have
    if (error == EEXIST) continue;
    if (error == ENOENT && !madeFolder) {
      // The temporary folder is made on first use (the default one lies in the user's own
      // state root).
      madeFolder = true;
      _mkdir(dir.c_str());
      continue;
    }
    if ((error == EMFILE || error == ENFILE) && !freedDescriptor) {
      freedDescriptor = true;
      if (TempFPList::Instance()->DeleteOne()) continue;
    }
    break;
  }
  RaiseWithErrno<FileException>(error, dir.c_str(), "Could not create temporary file in");
}

const char* KindText(EntryKind kind) {
  return kind == FileEntry ? "file" : kind == DirectoryEntry ? "directory" : "file or directory";
}

const LocString& KindFragment(EntryKind kind) {
  return kind == FileEntry ? Msg1008 : kind == DirectoryEntry ? Msg1009 : Msg1007;
}

const bool kFileLayerReady = (OSFile::Initialize(), TempFPList::Instance(), true);

}  // namespace

void RaiseNameTooLong(const char* name) {
  RaiseWithErrno<FileException>(ENAMETOOLONG, name, "File name too long");
}

// OSFile

void* OSFile::operator new(size_t size) { return FilePool().Take(size); }
void OSFile::operator delete(void* block, size_t size) { FilePool().Give(block, size); }

OSFile::OSFile(const char* name, int32_t accessMode, int32_t flags) {
  ORV_TRACE("OSFile", "OSFile");
  if (name == nullptr) InvalidArgumentError("(name != NULL)", "OSFile::OSFile");
  ORV_SUBGOAL1(Msg1029, name);
  name_ = StrUtil::Duplicate(name);
  try {
    Open(accessMode, flags);
  } catch (...) {
    std::free(name_);
    throw;
  }
}

OSFile::OSFile(const char* root, const char* extension, int32_t accessMode, int32_t flags) {
  ORV_TRACE("OSFile", "OSFile");
  if (root == nullptr || extension == nullptr)
    InvalidArgumentError("(root != NULL) && (extension != NULL)", "OSFile::OSFile");
  ORV_SUBGOAL2(Msg1030, root, extension);
  name_ = StrUtil::Concatenate(root, extension);
  try {
    Open(accessMode, flags);
  } catch (...) {
    std::free(name_);
    throw;
  }
}

OSFile::OSFile(Opened, const char* name, int32_t accessMode, int32_t descriptor)
    : name_(StrUtil::Duplicate(name)), accessMode_(accessMode), descriptor_(descriptor), openings_(1) {}

OSFile* OSFile::OpenIfThere(const char* name, int32_t accessMode) {
  if (name == nullptr) return nullptr;
  const int fd = _sopen(name, accessMode | _O_BINARY, _SH_SHAREALL, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  try {
    return new OSFile(Opened{}, name, accessMode, fd);
  } catch (...) {
    _close(fd);
    throw;
  }
}

OSFile::OSFile() {
  ORV_TRACE("OSFile", "OSFile");
  ORV_SUBGOAL0(Msg1028);
  char* name = nullptr;
  int32_t fd = -1;
  if (!TempFPList::Instance()->PopTempFile(&name, &fd)) {
    ORV_SUBGOAL0(Msg1031);
    name = CreateUniqueFile(&fd);
  }
  name_ = name;
  descriptor_ = fd;
  isTemporary_ = true;
  accessMode_ = 2;
  openFlags_ = kOpenCreate | kOpenTruncate;
  try {
    Temps().live.push_back(this);
  } catch (...) {
    _close(fd);
    _unlink(name);
    std::free(name);
    throw;
  }
}

OSFile::~OSFile() {
  if (!isTemporary_) {
    if (descriptor_ >= 0) _close(descriptor_);
    std::free(name_);
    return;
  }
  ForgetLive(this);
  TempState& t = Temps();
  if (t.closed || deleteWhenReleased_) {
    // After the exit clean-up nothing is kept for reuse.
    if (descriptor_ >= 0) _close(descriptor_);
    _unlink(name_);
    std::free(name_);
    return;
  }
  try {
    TruncateToSize(0);
  } catch (...) {
    // A file that cannot be emptied is not kept for reuse.
    if (descriptor_ >= 0) _close(descriptor_);
    descriptor_ = -1;
  }
  try {
    t.list->SaveTempFile(name_, descriptor_);
  } catch (...) {
    // Reported when it was raised; the list has freed the name.
  }
}

void OSFile::Open(int32_t accessMode, int32_t flags) {
  accessMode_ = accessMode;
  openFlags_ = flags;
  ++openings_;
  descriptor_ = RealOpenFile(name_, accessMode | flags);
}

void OSFile::Close() {
  if (descriptor_ >= 0) _close(descriptor_);
  descriptor_ = -1;
  ++openings_;
}

void OSFile::Remove() {
  if (_unlink(name_) != 0) RaiseWithErrno<FileException>(errno, name_, "Could not delete file");
}

int32_t OSFile::Seek(int32_t offset, int32_t origin) {
  long at = _lseek(descriptor_, offset, origin);
  if (at < 0) RaiseError("Failure seeking file");
  if (at > INT32_MAX) {
    errno = EFBIG;
    RaiseError("Failure seeking file");
  }
  return static_cast<int32_t>(at);
}

void OSFile::TruncateToSize(int32_t size) {
  Seek(0, 0);
  if (_chsize(descriptor_, size) != 0) RaiseError("Failure truncating file");
}

int64_t OSFile::Bytes() {
  auto open = pel::win32::fs::LookOpen(descriptor_);
  if (!open) RaiseError("Failure reading file");
  return static_cast<int64_t>(open->size);
}

void OSFile::SynchronizeOutput() {
  if (accessMode_ == 0) return;
  if (_commit(descriptor_) != 0) RaiseError("Failure synchronizing file");
}

void OSFile::SynchronizeData() {
  if (accessMode_ == 0) return;
  if (int e = pel::win32::fs::SyncDescriptorData(descriptor_)) {
    errno = e;
    RaiseError("Failure synchronizing file");
  }
}

void OSFile::SynchronizeDataOfAll(OSFile* const* files, size_t count) {
  std::vector<int> errors(count, 0);
  for (size_t i = 0; i < count; ++i)
    if (files[i]->accessMode_ != 0) errors[i] = pel::win32::fault::Before(pel::win32::fault::kSync, files[i]->descriptor_);
  auto sync = [&](size_t i) {
    if (errors[i] == 0 && files[i]->accessMode_ != 0)
      errors[i] = pel::win32::fs::SyncDescriptorData(files[i]->descriptor_, false);
  };
  // The first sync alone: it waits for the journal commit that takes every file's new size and
  // blocks, which syncs started beside it could split in two. The others are then only the
  // device's cache flushes, which the device may take together.
  if (count > 0) sync(0);
  std::vector<std::thread> threads;
  for (size_t i = 1; i < count; ++i) {
    try {
      threads.emplace_back(sync, i);
    } catch (const std::system_error&) {
      sync(i);
    }
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < count; ++i)
    if (errors[i] != 0) {
      errno = errors[i];
      files[i]->RaiseError("Failure synchronizing file");
    }
}

void OSFile::StartWriteBack() {
  if (accessMode_ != 0 && descriptor_ >= 0) pel::win32::fs::StartWriteBack(descriptor_);
}

void OSFile::RaiseError(const char* failureText) { ORV_RAISE(FileException, name_, failureText); }

int OSFile::Initialize() {
  static const int done = [] {
    // The program variables of the temporary files. TEMP is read as the system's environment
    // reads it, without case.
    char temp[MAX_PATH + 1];
    DWORD n = GetEnvironmentVariableA("TEMP", temp, sizeof temp);
    filesettings::Declare("TempDir", (n > 0 && n <= MAX_PATH) ? temp : "C:\\temp");
    filesettings::Declare("TempFilePrefix", "TMP");
    return 1;
  }();
  return done;
}

const char* OSFile::TempDir() {
  Initialize();
  return filesettings::Lookup("TempDir");
}

const char* OSFile::TempFilePrefix() {
  Initialize();
  return filesettings::Lookup("TempFilePrefix");
}

char* OSFile::GenerateTempFileName() {
  ORV_TRACE("OSFile", "GenerateTempFileName");
  ORV_SUBGOAL0(Msg1027);
  // The name is reserved by creating the empty file; the process environment is left alone.
  char* name = CreateUniqueFile(nullptr);
  try {
    Temps().reserved.emplace_back(name);
  } catch (...) {
    _unlink(name);
    std::free(name);
    throw;
  }
  return name;
}

int32_t RealOpenFile(const char* name, int32_t openFlags) {
  ORV_GOAL("ovkit", "", "RealOpenFile");
  ORV_SUBGOAL1(Msg1024, name);
  // An open of an existing file lets the builder replace or delete it (a search keeps reading
  // the files it opened, the next open sees the new ones); a file this open creates, such as a
  // lock, keeps the protocol of delete-fails-while-held.
  const int share = !(openFlags & _O_CREAT) ? _SH_SHAREALL : _SH_DENYNO;
  int fd = _sopen(name, openFlags | _O_BINARY, share, _S_IREAD | _S_IWRITE);
  int error = errno;
  if (fd < 0 && (error == EMFILE || error == ENFILE) && TempFPList::Instance()->DeleteOne()) {
    fd = _sopen(name, openFlags | _O_BINARY, share, _S_IREAD | _S_IWRITE);
    error = errno;
  }
  if (fd >= 0) return fd;
  if ((openFlags & (kOpenCreate | kOpenExclusive)) == (kOpenCreate | kOpenExclusive) && error == EEXIST)
    RaiseWithErrno<FileAlreadyExistsException>(error, name, "Could not create file (because it already exists)");
  RaiseWithErrno<FileException>(error, name, "Could not open file");
}

// TempFPList

TempFPList::TempFPList() : StackSeq(8, 8, static_cast<int32_t>(sizeof(Element))) {}

TempFPList::~TempFPList() {
  try {
    DeleteAll();
  } catch (...) {
    // Reported when it was raised.
  }
}

TempFPList* TempFPList::Instance() {
  TempState& t = Temps();
  if (!t.list) {
    t.list = new TempFPList;
    // The clean-up deletes through the platform's path mapping, whose tables are destroyed at
    // exit in the reverse order of their making: they are made first, so that they outlive it.
    pel::win32::fs::MappedPath::Of("C:\\");
    std::atexit(&DeleteTemporaryFilesAtExit);
  }
  return t.list;
}

void TempFPList::SaveTempFile(char* name, int32_t descriptor) {
  ORV_TRACE("TempFPList", "SaveTempFile");
  OwnedText owned(name);
  if (descriptor != -1 && !Temps().closed) {
    ORV_SUBGOAL1(Msg1034, name);
    Element e{name, descriptor};
    PushElement(&e);
    owned.release();
    return;
  }
  ORV_SUBGOAL1(Msg1035, name);
  if (descriptor != -1) _close(descriptor);
  if (_unlink(name) != 0) RaiseWithErrno<FileException>(errno, name, "Could not delete temporary file");
}

bool TempFPList::PopTempFile(char** name, int32_t* descriptor) {
  Element e;
  if (!PopElement(&e)) return false;
  *name = e.name;
  *descriptor = e.descriptor;
  return true;
}

bool TempFPList::DeleteOne() {
  Element e;
  if (!PopElement(&e)) return false;
  OwnedText owned(e.name);
  _close(e.descriptor);
  if (_unlink(e.name) != 0)
    RaiseWithErrno<FileException>(errno, e.name, "Could not delete released temporary file");
  return true;
}

bool TempFPList::DeleteAll() {
  bool any = false;
  std::exception_ptr first;
  while (Count() > 0) {
    try {
      any = DeleteOne() || any;
    } catch (...) {
      // Go on with the others; the first failure is raised again at the end.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  return any;
}

// Exceptions

namespace {

// A file name as the messages show it. A name joined from parts of both forms (a Linux folder
// and "\source.dbi") takes its first separator throughout; a name of one form is kept as it is.
char* ShownFileName(const char* name) {
  std::string s = name;
  char first = 0;
  bool mixed = false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < s.size()) {
      ++i;  // a trail byte may be a backslash
    } else if (c == '/' || c == '\\') {
      if (!first) first = char(c);
      mixed = mixed || char(c) != first;
      s[i] = first;
    }
  }
  return StrUtil::Duplicate(mixed ? s.c_str() : name);
}

}  // namespace

OSException::OSException(const char* reason, const char* className)
    : OSException(errno, reason, className) {}

OSException::OSException(int32_t errorNumber, const char* reason, const char* className)
    : Exception(reason ? reason : std::strerror(errorNumber), className ? className : "OS Exception", 1),
      errorNumber_(errorNumber) {}

OSException::OSException(const OSException& other) : Exception(other), errorNumber_(other.errorNumber_) {}

void OSException::Print(std::ostream& out) const {
  // Without an error number there is no system text to show ("[0] Success" says nothing).
  out << className_ << ": ";
  if (errorNumber_ != 0) out << "[" << errorNumber_ << "] ";
  out << reason_;
}

void OSException::Report() const {
  MessageLogger::current->Log(Msg1000, AnyMessageArg::Text(className_),
                              AnyMessageArg::Number(static_cast<uint32_t>(errorNumber_)),
                              AnyMessageArg::Text(reason_), AnyMessageArg::Location(&location_));
}

FileException::FileException(const char* fileName, const char* className)
    : OSException(nullptr, className),
      fileName_(fileName ? ShownFileName(fileName) : StrUtil::Duplicate("(no file name given)")) {}

FileException::FileException(const FileException& other)
    : OSException(other), fileName_(StrUtil::Duplicate(other.fileName_)) {}

FileException::~FileException() { std::free(fileName_); }

void FileException::Print(std::ostream& out) const {
  out << className_ << " \"" << fileName_ << "\"";
  if (errorNumber_ != 0) out << ": [" << errorNumber_ << "] " << reason_;
}

void FileException::Report() const {
  if (errorNumber_ != 0)
    MessageLogger::current->Log(Msg1001, AnyMessageArg::Text(className_), AnyMessageArg::Text(fileName_),
                                AnyMessageArg::Number(static_cast<uint32_t>(errorNumber_)),
                                AnyMessageArg::Text(reason_), AnyMessageArg::Location(&location_));
  else
    MessageLogger::current->Log(Msg1002, AnyMessageArg::Text(className_), AnyMessageArg::Text(fileName_),
                                AnyMessageArg::Location(&location_));
}

FileAlreadyExistsException::FileAlreadyExistsException(const char* fileName, const char* className)
    : FileException(fileName, className) {}

PathException::PathException(const char* fileName, const char* path, EntryKind kind)
    : FileException(fileName, nullptr),
      path_(StrUtil::Duplicate(path ? path : "(no path given)")),
      kind_(kind) {}

PathException::PathException(const PathException& other)
    : FileException(other), path_(StrUtil::Duplicate(other.path_)), kind_(other.kind_) {}

PathException::~PathException() { std::free(path_); }

void PathException::Print(std::ostream& out) const {
  out << "Could not find " << KindText(kind_) << " \"" << fileName_ << "\" in path \"" << path_
      << "\"";
  if (errorNumber_ != 0) out << ": [" << errorNumber_ << "] " << reason_;
}

void PathException::Report() const {
  const AnyMessageArg kind = AnyMessageArg::Text(KindFragment(kind_).text());
  if (errorNumber_ != 0)
    MessageLogger::current->Log(Msg1003, kind, AnyMessageArg::Text(fileName_), AnyMessageArg::Text(path_),
                                AnyMessageArg::Number(static_cast<uint32_t>(errorNumber_)),
                                AnyMessageArg::Text(reason_), AnyMessageArg::Location(&location_));
  else
    MessageLogger::current->Log(Msg1004, kind, AnyMessageArg::Text(fileName_), AnyMessageArg::Text(path_),
                                AnyMessageArg::Location(&location_));
}

}  // namespace orvane
