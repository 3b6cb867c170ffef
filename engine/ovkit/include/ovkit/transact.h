// Transactions: an exclusive lock file, changes through the page log, a commit marker.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "win32/lockfile.h"

namespace orvane {

class OSFile;
class Path;
class TransactionLog;
class TransactionLockPolicy;

// The gate between the commits of a database and its readers: "<name>.gen" beside the
// transaction's files holds the number of the last commit. Whatever rewrites the database's
// files in place (a commit, the move of a new build into its folder) holds it exclusively and
// advances the number; a reader holds it shared while it opens or reads the files, and opens
// them again when the number changed since it opened them. A reader never waits for a whole
// merge: only for the copy of its pages.
class ORV_API CommitGate {
 public:
  // `base`: the transaction's name with its folder ("dir\\source"), system or Linux form.
  explicit CommitGate(const std::string& base);
  CommitGate(const char* directory, const char* name);
  // The same with `base` mapped already (a folder's "source" below its mapping), taken as it is:
  // mapping its Linux form again would read its names as CP932 and miss a folder named beyond
  // ASCII.
  static CommitGate AtMapped(const pel::win32::fs::MappedPath& base);
  CommitGate(CommitGate&& other) noexcept
      : path_(std::move(other.path_)),
        file_(std::move(other.file_)),
        timedOut_(other.timedOut_),
        map_(other.map_),
        namedSize_(other.namedSize_),
        locked_(other.locked_),
        noted_(other.noted_) {
    other.map_ = nullptr;
    other.locked_ = false;
    other.noted_ = false;
  }
  CommitGate(const CommitGate&) = delete;
  CommitGate& operator=(const CommitGate&) = delete;
  ~CommitGate() { Release(); }
  // Blocks while a reader reads; makes the file. false: it cannot be made (the caller goes on
  // without the gate).
  bool Exclusive();
  // Blocks while a commit is written. false: the database has no gate file.
  bool Shared();
  // As Shared, waiting at most waitMs for the commit; false with TimedOut() when it went on longer.
  bool Shared(int waitMs);
  bool TimedOut() const { return timedOut_; }
  // For a reader that comes back again and again (a server holding a box open): Shared on the
  // file kept open since, lock and a look at the path only, the file opened afresh when the
  // path names another one now (a box moved into the folder brings its own gate).
  bool SharedAgain(int waitMs);
  // Lets go of the lock and keeps the file for SharedAgain.
  void Unlock();
  // The number of the last commit, read under the gate (0 for none).
  uint64_t Generation() const;
  // Under Exclusive, before the change it announces: the next number (past `past` too), on
  // disk. false (errno set) when it could not be written: readers would keep the box they
  // opened, so the change must not be made. A gate that could not be made is true.
  bool Advance(uint64_t past = 0);
  void Release();

 private:
  CommitGate() = default;
  bool Take(pel::win32::fs::LockMode mode, bool create, int waitMs = -1, bool again = false);
  bool OpenNamed(bool create);
  // The file held is still the one the path names (a folder swapped in brings its own).
  bool StillNamed();
  void LetGoNote();

  pel::win32::fs::MappedPath path_;
  // Kept open, so that the file held keeps its identity whatever its name comes to name.
  pel::win32::fs::LockFile file_;
  bool timedOut_ = false;
  // The file's first page mapped, read for the number while the lock is held and the file, as
  // the look under the lock found it, is not empty (no gate's file shrinks: its number is
  // written in place, never shorter); the size that look saw.
  const char* map_ = nullptr;
  int64_t namedSize_ = 0;
  bool locked_ = false;
  // Held shared and noted among the process's holds (see gateholds.h).
  bool noted_ = false;
};

class ORV_API OrvaneTransaction {
 public:
  // The transaction name and its extension fit this buffer, or the constructor raises.
  static constexpr int32_t kNameBufferSize = 1024;

  // Takes the lock (the exclusive creation of "<name>.lck").
  OrvaneTransaction(int32_t cachePages, int32_t pageSize, const char* directory, const char* name,
                    const Path* searchPath);
  OrvaneTransaction(const OrvaneTransaction&) = delete;
  OrvaneTransaction& operator=(const OrvaneTransaction&) = delete;
  virtual ~OrvaneTransaction();

  virtual int PerformTransaction(int logged);
  virtual int CommitTransaction();
  // The base creates the log; subclasses call it first and then make their changes.
  virtual TransactionLog* MakeChanges();
  virtual void CancelReadLocks();
  virtual int CommitAlreadyInProgress();

  static int CheckForCommitInProgress(char* nameBuffer);
  // Settles a commit that a run left unfinished (killed, or failed part way): one whose marker
  // holds the mark of a verified log is carried out again from the log; one whose marker has
  // no mark had not touched the files, and its marker and log go. Takes the lock for it; 1
  // when there was one, 0 when none.
  static int RecoverIncompleteCommit(int32_t cachePages, int32_t pageSize, const char* directory, const char* name,
                                     const Path* searchPath);
  static int BuildFileName(char* output, const char* directory, const char* name, const Path* searchPath,
                           int ensure);
  static const char* ResolveName(const char* directory, const Path* searchPath, int ensure);

  const char* Name() const { return name_; }
  TransactionLog* Log() const { return log_; }

 protected:
  // With the lock held: settles an unfinished commit of this name (see above).
  void RecoverCommit();

  int32_t logged_ = 1;
  int32_t cachePages_;
  int32_t pageSize_;
  char name_[kNameBufferSize];
  OSFile* lockFile_ = nullptr;
  TransactionLog* log_ = nullptr;
  // Set while the commit marker of an unfinished commit exists: the log is then kept, since
  // the data files may hold part of it.
  bool commitUnfinished_ = false;
};

// Built in the policy library (ovpol), beside the lock policies it calls.
class ORV_API LockPolicyTransaction : public OrvaneTransaction {
 public:
  LockPolicyTransaction(TransactionLockPolicy* policy, int32_t cachePages, int32_t pageSize,
                        const char* directory, const char* name, const Path* searchPath);
  void CancelReadLocks() override;

 protected:
  const char* lockArgument_;
  TransactionLockPolicy* policy_;
};

class ORV_API OrvaneTransaction_CannotAcquireLock : public Exception {
 public:
  OrvaneTransaction_CannotAcquireLock(const char* directory, const char* name);
  OrvaneTransaction_CannotAcquireLock(const OrvaneTransaction_CannotAcquireLock& other);
  ~OrvaneTransaction_CannotAcquireLock() override;
  void Print(std::ostream& out) const override;
  void Report() const override;
  const char* LockName() const { return lockName_; }

 private:
  char* lockName_;
};

// The reason is a copy of the transaction name: the exception outlives the transaction.
class ORV_API OrvaneTransaction_NamedException : public Exception {
 public:
  OrvaneTransaction_NamedException(const char* transactionName, const char* className);
  OrvaneTransaction_NamedException(const OrvaneTransaction_NamedException& other);
  ~OrvaneTransaction_NamedException() override;

 private:
  char* name_;
};

class OrvaneTransaction_IncompleteCommit : public OrvaneTransaction_NamedException {
 public:
  explicit OrvaneTransaction_IncompleteCommit(const char* transactionName)
      : OrvaneTransaction_NamedException(transactionName, "OrvaneTransaction_IncompleteCommit") {}
  OrvaneTransaction_IncompleteCommit(const OrvaneTransaction_IncompleteCommit&) = default;
};

class OrvaneTransaction_NoTransaction : public OrvaneTransaction_NamedException {
 public:
  explicit OrvaneTransaction_NoTransaction(const char* transactionName)
      : OrvaneTransaction_NamedException(transactionName, "OrvaneTransaction_NoTransaction") {}
  OrvaneTransaction_NoTransaction(const OrvaneTransaction_NoTransaction&) = default;
};

}  // namespace orvane
