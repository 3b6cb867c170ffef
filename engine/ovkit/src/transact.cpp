#include "ovkit/transact.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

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
// Every extension of a transaction file has four characters.
constexpr size_t kExtensionLength = 4;

}  // namespace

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
  try {
    lockFile_ = new OSFile(name_, kLockExtension, 2, kOpenCreate | kOpenExclusive);
  } catch (const FileAlreadyExistsException&) {
    if (std::ostream* out = ExceptionTrace())
      *out << "OrvaneTransaction : cannot acquire lock " << directory << "/" << name << '\n';
    ORV_RAISE(OrvaneTransaction_CannotAcquireLock, directory, name);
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

int OrvaneTransaction::PerformTransaction(int logged) {
  ORV_TRACE("OrvaneTransaction", "PerformTransaction");
  ORV_SUBGOAL0(Msg1051);
  logged_ = logged;
  bool made = false;
  if (!log_) {
    if (CommitAlreadyInProgress()) {
      if (std::ostream* out = ExceptionTrace())
        *out << "OrvaneTransaction::PerformTransaction : incomplete commit " << name_ << '\n';
      ORV_RAISE(OrvaneTransaction_IncompleteCommit, name_);
    }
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
