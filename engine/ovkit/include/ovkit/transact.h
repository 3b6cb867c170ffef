// Transactions: an exclusive lock file, changes through the page log, a commit marker.
#pragma once

#include <cstdint>

#include "ovkit/exception.h"

namespace orvane {

class OSFile;
class Path;
class TransactionLog;
class TransactionLockPolicy;

class OrvaneTransaction {
 public:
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
  static int BuildFileName(char* output, const char* directory, const char* name, const Path* searchPath,
                           int ensure);
  static const char* ResolveName(const char* directory, const Path* searchPath, int ensure);

  const char* Name() const { return name_; }

 protected:
  int32_t logged_ = 1;
  int32_t cachePages_;
  int32_t pageSize_;
  char name_[1024];
  OSFile* lockFile_ = nullptr;
  TransactionLog* log_ = nullptr;
};

class LockPolicyTransaction : public OrvaneTransaction {
 public:
  LockPolicyTransaction(TransactionLockPolicy* policy, int32_t cachePages, int32_t pageSize,
                        const char* directory, const char* name, const Path* searchPath);
  void CancelReadLocks() override;

 protected:
  const char* lockArgument_;
  TransactionLockPolicy* policy_;
};

class OrvaneTransaction_CannotAcquireLock : public Exception {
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

class OrvaneTransaction_IncompleteCommit : public Exception {
 public:
  explicit OrvaneTransaction_IncompleteCommit(const char* transactionName)
      : Exception(transactionName, "OrvaneTransaction_IncompleteCommit", 1) {}
  OrvaneTransaction_IncompleteCommit(const OrvaneTransaction_IncompleteCommit&) = default;
};

class OrvaneTransaction_NoTransaction : public Exception {
 public:
  explicit OrvaneTransaction_NoTransaction(const char* transactionName)
      : Exception(transactionName, "OrvaneTransaction_NoTransaction", 1) {}
  OrvaneTransaction_NoTransaction(const OrvaneTransaction_NoTransaction&) = default;
};

}  // namespace orvane
