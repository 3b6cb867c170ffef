#include "ovkit/transact.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "gateholds.h"
#include "ovkit/filename.h"
#include "ovkit/msglog.h"
#include "ovkit/msgreg.h"
#include "ovkit/osdir.h"
#include "ovkit/osfile.h"
#include "ovkit/path.h"
#include "ovkit/strutil.h"
#include "ovkit/xactlog.h"
#include "traced.h"
#include "win32/crtio.h"
#include "win32/faulthook.h"
#include "win32/filesystem.h"
#include "win32/lockfile.h"

namespace orvane {

namespace {

TraceModule& TransactModule() {
  static TraceModule module("TRANSACT");
  return module;
}
const bool kTransactModuleReady = (TransactModule(), true);

std::ostream* ExceptionTrace() { return TransactModule()->Stream(ExceptionMode); }

constexpr const char kLockExtension[] = ".lck";
constexpr const char kLogExtension[] = ".xlg";
constexpr const char kMarkerExtension[] = ".cmt";
constexpr const char kGateExtension[] = ".gen";
// The gate file's number lies in its first bytes: one page is mapped.
constexpr size_t kGateMapBytes = 4096;
// Every extension of a transaction file has four characters.
constexpr size_t kExtensionLength = 4;

// A process's identity for its lock: its id and its start time (clock ticks since boot), so
// that a later process that happens to get the same id is not taken for the owner.
// 0 for a process that is gone (a zombie has ended too).
unsigned long long ProcessStart(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // The state is the 3rd field, the start time the 22nd.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 3 && (field == "Z" || field == "X")) return 0;
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

// Puts the lock in place with its owner's line already in it: a lock created empty and written
// after would, if its process were killed in between, look held to every later run. 0 when
// made, else the errno (EEXIST: another lock is there).
int PlaceLockWithOwner(const char* name) {
  auto lock = pel::win32::fs::MappedPath::Of(std::string(name) + kLockExtension);
  if (!lock) return ENOENT;
  const long pid = static_cast<long>(getpid());
  const std::string owner = std::to_string(pid) + " " + std::to_string(ProcessStart(pid)) + "\n";
  pel::win32::fs::RemoveDeadDrafts(*lock);
  return pel::win32::fs::PlaceNewFile(*lock, owner);
}

// A lock whose owner has ended: its process is gone or another one has its id. A lock without
// an owner's line is its owner's only for the moment between creating and writing it.
bool LockOwnerGone(const char* name) {
  std::string text;
  int64_t age = 0;
  try {
    OSFile lock(name, kLockExtension, 0, 0);
    char buffer[64];
    const int n = _read(lock.Descriptor(), buffer, sizeof buffer - 1);
    if (n > 0) text.assign(buffer, static_cast<size_t>(n));
    if (auto open = pel::win32::fs::LookOpen(lock.Descriptor()))
      age = static_cast<int64_t>(time(nullptr) - open->written.tv_sec);
  } catch (const FileException&) {
    // Gone meanwhile: its owner let it go.
    return true;
  }
  std::istringstream fields(text);
  long pid = 0;
  unsigned long long start = 0;
  if (!(fields >> pid >> start) || pid <= 0) return text.empty() && age > 10;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  const unsigned long long now = ProcessStart(pid);
  return now == 0 || (start != 0 && now != start);
}

}  // namespace

// The gates held shared in this process, by path, with how often each is held.

namespace gateholds {
namespace {

struct Holds {
  std::mutex lock;
  std::vector<std::pair<pel::win32::fs::MappedPath, int>> held;
  std::atomic<uint64_t> moment{0};
  std::atomic<int> still{0};
};

Holds& TheHolds() {
  static Holds* holds = new Holds;  // used by readers' last let-go at exit
  return *holds;
}

}  // namespace

uint64_t Moment() { return TheHolds().moment.load(std::memory_order_acquire); }

bool HeldOver(const pel::win32::fs::MappedPath& gate) {
  Holds& h = TheHolds();
  std::lock_guard<std::mutex> guard(h.lock);
  for (const auto& [path, count] : h.held)
    if (path == gate) return true;
  return false;
}

bool HeldStill() { return TheHolds().still.load(std::memory_order_acquire) > 0; }

void NoteHeldStill(int by) {
  Holds& h = TheHolds();
  std::lock_guard<std::mutex> guard(h.lock);
  h.moment.fetch_add(1, std::memory_order_acq_rel);
  h.still.fetch_add(by, std::memory_order_acq_rel);
}

void NoteTaken(const pel::win32::fs::MappedPath& gatePath) {
  Holds& h = TheHolds();
  std::lock_guard<std::mutex> guard(h.lock);
  h.moment.fetch_add(1, std::memory_order_acq_rel);
  for (auto& [path, count] : h.held)
    if (path == gatePath) {
      ++count;
      return;
    }
  h.held.emplace_back(gatePath, 1);
}

void NoteLetGo(const pel::win32::fs::MappedPath& gatePath) {
  Holds& h = TheHolds();
  std::lock_guard<std::mutex> guard(h.lock);
  h.moment.fetch_add(1, std::memory_order_acq_rel);
  for (size_t i = 0; i < h.held.size(); ++i)
    if (h.held[i].first == gatePath) {
      if (--h.held[i].second == 0) h.held.erase(h.held.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

}  // namespace gateholds

// The gate

CommitGate::CommitGate(const std::string& base) {
  if (auto mapped = pel::win32::fs::MappedPath::Of(base + kGateExtension)) path_ = std::move(*mapped);
}

CommitGate::CommitGate(const char* directory, const char* name)
    : CommitGate(std::string(directory ? directory : ".") + "/" + (name ? name : "")) {}

CommitGate CommitGate::AtMapped(const pel::win32::fs::MappedPath& base) {
  CommitGate gate;
  gate.path_ = base.WithSuffix(kGateExtension);
  return gate;
}

bool CommitGate::OpenNamed(bool create) {
  auto file = pel::win32::fs::LockFile::Open(path_, create);
  if (!file) return false;
  file_ = std::move(*file);
  map_ = file_.MapHead(kGateMapBytes);
  return true;
}

bool CommitGate::StillNamed() {
  auto named = path_.Peek(true);
  if (!named || named->id != file_.Identity()) return false;
  namedSize_ = static_cast<int64_t>(named->size);
  return true;
}

bool CommitGate::Take(pel::win32::fs::LockMode mode, bool create, int waitMs, bool again) {
  if (!again) Release();
  timedOut_ = false;
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  const int64_t deadline = now() + (waitMs < 0 ? 0 : waitMs);
  int pause = 2;
  for (;;) {
    if (!file_.IsOpen() && !OpenNamed(create)) return false;
    const int error = file_.Lock(mode, waitMs < 0);
    if (error == 0) {
      if (StillNamed()) {
        if (mode == pel::win32::fs::LockMode::Shared && !noted_) {
          gateholds::NoteTaken(path_);
          noted_ = true;
        }
        return locked_ = true;
      }
      // The folder was swapped while this waited, or since the file was kept: the gate is the
      // new folder's.
      Release();
      continue;
    }
    Release();
    errno = error;
    if (error != EWOULDBLOCK) return false;
    if (now() >= deadline) {
      timedOut_ = true;
      return false;
    }
    usleep(static_cast<useconds_t>(pause) * 1000);
    pause = std::min(pause * 2, 50);
  }
}

bool CommitGate::Exclusive() { return Take(pel::win32::fs::LockMode::Exclusive, true); }

bool CommitGate::Shared() { return Take(pel::win32::fs::LockMode::Shared, false); }

bool CommitGate::Shared(int waitMs) { return Take(pel::win32::fs::LockMode::Shared, false, waitMs < 0 ? 0 : waitMs); }

bool CommitGate::SharedAgain(int waitMs) {
  return Take(pel::win32::fs::LockMode::Shared, false, waitMs < 0 ? 0 : waitMs, true);
}

void CommitGate::Unlock() {
  file_.Unlock();
  LetGoNote();
  locked_ = false;
}

void CommitGate::LetGoNote() {
  if (noted_) gateholds::NoteLetGo(path_);
  noted_ = false;
}

uint64_t CommitGate::Generation() const {
  if (!file_.IsOpen()) return 0;
  char text[24] = {};
  if (map_ && locked_ && namedSize_ > 0) {
    std::memcpy(text, map_, static_cast<size_t>(std::min<int64_t>(namedSize_, sizeof text - 1)));
    return std::strtoull(text, nullptr, 10);
  }
  const long n = file_.ReadAt(text, sizeof text - 1, 0);
  return n > 0 ? std::strtoull(text, nullptr, 10) : 0;
}

bool CommitGate::Advance(uint64_t past) {
  if (!file_.IsOpen()) return true;
  const std::string text = std::to_string(std::max(Generation(), past) + 1) + "\n";
  // Of the same length or longer than the number before: no truncation needed.
  int error = file_.WriteAt(text.data(), text.size(), 0);
  if (!error) namedSize_ = std::max<int64_t>(namedSize_, static_cast<int64_t>(text.size()));
  // By data: the number's bytes and the size are what counts, its file's times are never read.
  if (!error) error = file_.SyncData();
  errno = error;
  return error == 0;
}

void CommitGate::Release() {
  LetGoNote();
  map_ = nullptr;
  file_.Close();
  locked_ = false;
}

// Exceptions

OrvaneTransaction_CannotAcquireLock::OrvaneTransaction_CannotAcquireLock(const char* directory, const char* name)
    : Exception(nullptr, nullptr, 1),
      lockName_(directory || name ? StrUtil::ConcatenateN(3, directory ? directory : "", "/", name ? name : "")
                                  : StrUtil::Duplicate("(no file name given)")) {}

OrvaneTransaction_CannotAcquireLock::OrvaneTransaction_CannotAcquireLock(
    const OrvaneTransaction_CannotAcquireLock& other)
    : Exception(other), lockName_(StrUtil::DuplicateOrNull(other.lockName_)) {}

OrvaneTransaction_CannotAcquireLock::~OrvaneTransaction_CannotAcquireLock() { std::free(lockName_); }

void OrvaneTransaction_CannotAcquireLock::Print(std::ostream& out) const {
  out << "Cannot acquire transaction lock \"" << (lockName_ ? lockName_ : "") << '"';
}

void OrvaneTransaction_CannotAcquireLock::Report() const {
  MessageLogger::current->Log(Msg1005, AnyMessageArg::Text(lockName_ ? lockName_ : ""),
                              AnyMessageArg::Location(&location_));
}

OrvaneTransaction_NamedException::OrvaneTransaction_NamedException(const char* transactionName,
                                                                   const char* className)
    : Exception(nullptr, className, 1), name_(StrUtil::DuplicateOrNull(transactionName)) {
  if (name_) reason_ = name_;
}

OrvaneTransaction_NamedException::OrvaneTransaction_NamedException(const OrvaneTransaction_NamedException& other)
    : Exception(other), name_(StrUtil::DuplicateOrNull(other.name_)) {
  if (name_) reason_ = name_;
}

OrvaneTransaction_NamedException::~OrvaneTransaction_NamedException() { std::free(name_); }

// Names

const char* OrvaneTransaction::ResolveName(const char* directory, const Path* searchPath, int ensure) {
  ORV_GOAL("ovkit", "", "ResolveName");
  ORV_SUBGOAL0(Msg1046);
  if (FileNameParts::IsAbsoluteFileName(directory)) return directory;
  if (!searchPath) return nullptr;
  return ensure ? searchPath->EnsureEntry(directory, DirectoryEntry) : searchPath->LookupEntry(directory, DirectoryEntry);
}

int OrvaneTransaction::BuildFileName(char* output, const char* directory, const char* name, const Path* searchPath,
                                     int ensure) {
  ORV_TRACE("OrvaneTransaction", "BuildFileName");
  ORV_SUBGOAL0(Msg1050);
  if (output == nullptr || directory == nullptr || name == nullptr)
    InvalidArgumentError("(output != NULL) && (directory != NULL) && (name != NULL)",
                         "OrvaneTransaction::BuildFileName");
  std::unique_ptr<Path> here;
  if (!searchPath) {
    here = std::make_unique<Path>(".", NoCheck);
    searchPath = here.get();
  }
  const char* resolved = ResolveName(directory, searchPath, ensure);
  if (!resolved) return 0;
  std::string full = std::string(resolved) + "\\" + name;
  // Room for the extension of every transaction file and the NUL.
  if (full.size() + kExtensionLength + 1 > static_cast<size_t>(kNameBufferSize)) RaiseNameTooLong(full.c_str());
  std::memcpy(output, full.c_str(), full.size() + 1);
  return 1;
}

int OrvaneTransaction::CheckForCommitInProgress(char* nameBuffer) {
  ORV_TRACE("OrvaneTransaction", "CheckForCommitInProgress");
  size_t length = std::strlen(nameBuffer);
  std::memcpy(nameBuffer + length, kMarkerExtension, sizeof kMarkerExtension);
  int exists = OSDirectory::EntryExists(nameBuffer, FileEntry);
  nameBuffer[length] = '\0';
  return exists;
}

// The transaction

OrvaneTransaction::OrvaneTransaction(int32_t cachePages, int32_t pageSize, const char* directory, const char* name,
                                     const Path* searchPath)
    : cachePages_(cachePages), pageSize_(pageSize) {
  ORV_TRACE("OrvaneTransaction", "OrvaneTransaction");
  ORV_SUBGOAL0(Msg1048);
  name_[0] = '\0';
  BuildFileName(name_, directory, name, searchPath, 1);
  for (int attempt = 0;; ++attempt) {
    const int error = PlaceLockWithOwner(name_);
    if (error == 0) break;
    if (error != EEXIST) {
      const std::string lock = std::string(name_) + kLockExtension;
      errno = error;
      ORV_RAISE(FileException, lock.c_str(), "Could not create file");
    }
    // The lock of a process that was killed is taken over, once.
    if (attempt == 0 && LockOwnerGone(name_)) {
      std::string lock = std::string(name_) + kLockExtension;
      _unlink(lock.c_str());
      continue;
    }
    if (std::ostream* out = ExceptionTrace())
      *out << "OrvaneTransaction : cannot acquire lock " << directory << "/" << name << '\n';
    ORV_RAISE(OrvaneTransaction_CannotAcquireLock, directory, name);
  }
  try {
    lockFile_ = new OSFile(name_, kLockExtension, 2, 0);
  } catch (...) {
    _unlink((std::string(name_) + kLockExtension).c_str());
    throw;
  }
}

OrvaneTransaction::~OrvaneTransaction() {
  // The log goes before the lock, so that no transaction that takes the lock next finds it.
  if (log_) {
    if (TransactionLog::current == log_) TransactionLog::current = nullptr;
    OSFile* file = log_->LogFile();
    delete log_;
    log_ = nullptr;
    if (file) {
      file->Close();
      if (!commitUnfinished_) {
        try {
          file->Remove();
        } catch (...) {
          // Reported when it was raised; a destructor does not throw.
        }
      }
      delete file;
    }
  }
  if (lockFile_) {
    lockFile_->Close();
    try {
      lockFile_->Remove();
    } catch (...) {
      // Reported when it was raised.
    }
    delete lockFile_;
  }
}

int OrvaneTransaction::CommitAlreadyInProgress() {
  ORV_TRACE("OrvaneTransaction", "CommitAlreadyInProgress");
  return CheckForCommitInProgress(name_);
}

void OrvaneTransaction::CancelReadLocks() {}

TransactionLog* OrvaneTransaction::MakeChanges() {
  ORV_TRACE("OrvaneTransaction", "MakeChanges");
  ORV_SUBGOAL0(Msg1057);
  if (!logged_) return nullptr;
  if (log_) return log_;
  // Truncated: a log left by an earlier run without its marker holds nothing to keep.
  auto file = std::make_unique<OSFile>(name_, kLogExtension, 2, kOpenCreate | kOpenTruncate);
  try {
    log_ = new TransactionLog(cachePages_, pageSize_, file.get(), 28, nullptr);
  } catch (...) {
    file->Close();
    try {
      file->Remove();
    } catch (...) {
    }
    throw;
  }
  file.release();
  return log_;
}

void OrvaneTransaction::RecoverCommit() {
  ORV_TRACE("OrvaneTransaction", "RecoverCommit");
  if (log_ || !CommitAlreadyInProgress()) return;
  const std::string base(name_);
  try {
    char mark[8] = {};
    int got = 0;
    {
      OSFile marker(name_, kMarkerExtension, 0, 0);
      got = _read(marker.Descriptor(), mark, sizeof mark);
    }
    if (got == 4 && std::memcmp(mark, "VRF", 4) == 0) {
      // Verified and on disk before the first page was copied: the whole log is carried out.
      auto file = std::make_unique<OSFile>(name_, kLogExtension, 2, 0);
      log_ = new TransactionLog(cachePages_, pageSize_, file.get());
      file.release();
      CommitTransaction();
      OSFile* logFile = log_->LogFile();
      delete log_;
      log_ = nullptr;
      logFile->Close();
      logFile->Remove();
      delete logFile;
    } else {
      // No mark: no page was copied, so the files are as they were before that run.
      _unlink((base + kMarkerExtension).c_str());
      _unlink((base + kLogExtension).c_str());
    }
  } catch (const Exception&) {
    if (log_) {
      OSFile* logFile = log_->LogFile();
      delete log_;
      log_ = nullptr;
      if (logFile) {
        logFile->Close();
        delete logFile;
      }
    }
    commitUnfinished_ = false;
    if (std::ostream* out = ExceptionTrace())
      *out << "OrvaneTransaction::PerformTransaction : incomplete commit " << name_ << '\n';
    ORV_RAISE(OrvaneTransaction_IncompleteCommit, name_);
  }
}

int OrvaneTransaction::RecoverIncompleteCommit(int32_t cachePages, int32_t pageSize, const char* directory,
                                               const char* name, const Path* searchPath) {
  char buffer[kNameBufferSize];
  if (!BuildFileName(buffer, directory, name, searchPath, 0)) return 0;
  // Drafts of the lock that killed runs left: a box whose later runs take no lock keeps them.
  if (auto lock = pel::win32::fs::MappedPath::Of(std::string(buffer) + kLockExtension))
    pel::win32::fs::RemoveDeadDrafts(*lock);
  if (!CheckForCommitInProgress(buffer)) {
    // A run killed after its commit but before letting go of its lock left nothing to finish;
    // its lock is let go here, since a later run that has nothing to write never takes it. So
    // is a log without a marker whose run could not remove it: it is removed under the lock.
    const bool locked = OSDirectory::EntryExists((std::string(buffer) + kLockExtension).c_str(), FileEntry);
    const bool logged = OSDirectory::EntryExists((std::string(buffer) + kLogExtension).c_str(), FileEntry);
    if ((locked && LockOwnerGone(buffer)) || (!locked && logged)) {
      try {
        OrvaneTransaction taken(cachePages, pageSize, directory, name, searchPath);
        // Its log, without a marker, holds nothing to keep; no later run that has nothing to
        // write would ever truncate it.
        if (!CheckForCommitInProgress(buffer)) _unlink((std::string(buffer) + kLogExtension).c_str());
      } catch (const OrvaneTransaction_CannotAcquireLock&) {
        // Taken meanwhile by a live run.
      }
    }
    return 0;
  }
  // A live run holds the lock: it settles the commit itself, under the gate, before its own.
  if (OSDirectory::EntryExists((std::string(buffer) + kLockExtension).c_str(), FileEntry) && !LockOwnerGone(buffer))
    return 0;
  OrvaneTransaction transaction(cachePages, pageSize, directory, name, searchPath);
  transaction.RecoverCommit();
  return 1;
}

int OrvaneTransaction::PerformTransaction(int logged) {
  ORV_TRACE("OrvaneTransaction", "PerformTransaction");
  ORV_SUBGOAL0(Msg1051);
  logged_ = logged;
  bool made = false;
  if (!log_) {
    RecoverCommit();
    TransactionLog* result = MakeChanges();
    if (result) {
      if (log_ && result != log_)
        InvalidArgumentError("(MakeChanges returns the transaction's own log)", "OrvaneTransaction::PerformTransaction");
      log_ = result;
      log_->SaveIn(1);
      made = true;
    }
  }
  if (!logged_) return 1;
  return made && CommitTransaction() ? 1 : 0;
}

int OrvaneTransaction::CommitTransaction() {
  ORV_TRACE("OrvaneTransaction", "CommitTransaction");
  ORV_SUBGOAL0(Msg1053);
  if (!log_) {
    if (std::ostream* out = ExceptionTrace())
      *out << "OrvaneTransaction::CommitTransaction : no transaction " << name_ << '\n';
    const AnyMessageArg reason = AnyMessageArg::Text("No transaction log detected");
    Goal1 detected(&orvGoalLocation_, Msg104, &reason);
    ORV_RAISE(OrvaneTransaction_NoTransaction, name_);
  }
  // Readers wait while the pages are copied, and open the files again after.
  CommitGate gate{std::string(name_)};
  gate.Exclusive();
  // The number moves before the first page does: readers that meet a commit cut anywhere
  // after it open afresh and settle it; one that cannot be moved leaves the box untouched.
  if (!gate.Advance()) ORV_RAISE(FileException, (std::string(name_) + kGateExtension).c_str(), "Failure writing file");
  std::unique_ptr<OSFile> marker;
  {
    ORV_SUBGOAL0(Msg1054);
    try {
      marker = std::make_unique<OSFile>(name_, kMarkerExtension, 2, 0);
    } catch (const FileException&) {
      ORV_SUBGOAL0(Msg1056);
      marker = std::make_unique<OSFile>(name_, kMarkerExtension, 2, kOpenCreate);
    }
  }
  commitUnfinished_ = true;
  marker->Seek(0, 2);
  // A marker that holds the mark belongs to a commit that was verified before.
  bool repeated = marker->Seek(0, 1) > 0;
  CancelReadLocks();
  log_->VerifyLog(repeated ? 1 : 0);
  if (!repeated) {
    ORV_SUBGOAL0(Msg1055);
    static const char kMark[4] = {'V', 'R', 'F', '\0'};
    if (_write(marker->Descriptor(), kMark, sizeof kMark) == -1) marker->RaiseError("Failure writing file");
    marker->SynchronizeOutput();
  }
  marker->Close();
  log_->CommitLog();
  marker->Remove();
  marker.reset();
  commitUnfinished_ = false;
  return 1;
}

}  // namespace orvane
