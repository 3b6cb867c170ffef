// The transaction log: the changed pages of registered stores, written to a log file and
// committed in page order.
#pragma once

#include <cstdint>
#include <memory>

#include "ovkit/api.h"
#include "ovkit/btreemap.h"
#include "ovkit/filetable.h"
#include "ovkit/notifier.h"

namespace orvane {

class BackingStore;

// The page cache and the notifier a log makes for itself: a base of the log, so that they
// are made before the file table that uses them and deleted after it.
struct TransactionLogResources {
  std::unique_ptr<LRUCache> lru;
  std::unique_ptr<ChangeNotifier> notifier;
};

// A log's file-table symbol: the file-table part and the file's number in this log.
struct LogSymbol {
  FileSymbol file;  // the file word holds the file's save count
  int32_t logIndex;
};

class ORV_API TransactionLog : private TransactionLogResources, public FileTable {
 public:
  static constexpr const char* kTag = "XLG";
  static constexpr int kVersion = 0;

  TransactionLog(int32_t cachePages, int32_t pageSize, OSFile* logFile, int32_t symbolSize,
                 ChangeNotifier* notifier);
  // The log a run saved in its file, read back so that a commit it left unfinished can be
  // carried out again (the page size must not exceed the given one).
  TransactionLog(int32_t cachePages, int32_t pageSize, OSFile* logFile);
  ~TransactionLog() override;

  void InitializeSymbol(char* symbol) override;
  FileSymbol* RegisterFileName(const char* fileName, const CreationStamp* stamp, int32_t fileWord) override;
  virtual int32_t RegisterBacking(BackingStore* store);
  virtual void StorePage(int32_t logIndex, int32_t pageAddress, const void* page);
  virtual int RetrievePage(int32_t logIndex, int32_t pageAddress, void* buffer);
  virtual int32_t Write(int32_t logIndex, int32_t position, const void* data, int32_t length,
                        BackingStore* store);
  virtual int32_t Read(int32_t logIndex, int32_t position, void* buffer, int32_t length, BackingStore* store);
  virtual int VerifyLog(int repeated);
  virtual void CommitLog();

  int32_t FileCount() const { return fileCount_; }
  // The file the log is kept in.
  OSFile* LogFile() const;

  void SaveIn(int restart) override;
  uint32_t VersionKey() const override;

  // The log index of a file is kept in the low bits of its page keys, so a log takes fewer
  // files than a page has bytes.
  int GetLogOffset(int32_t key, int32_t* value);
  void WriteIntoCache(int32_t key, int32_t offsetInPage, const void* data, int32_t length,
                      BackingStore* logStore, BackingStore* store);
  void FlushCachedPage(BackingStore* logStore);

  // The log that newly opened backing stores join, or null.
  static TransactionLog* current;

 private:
  int32_t PageMask() const { return static_cast<int32_t>(~0u << pageShift_); }
  void ReleaseReopened();
  void TakePageBuffer();

  BTreeMap pageMap_;
  int32_t fileCount_ = 0;
  char* pageBuffer_ = nullptr;
  int32_t cachedKey_ = -1;
  int32_t cachedOffset_ = -1;
  int32_t cachedLength_ = -1;
  LRUPin pin_;
  BackingStore** reopened_ = nullptr;
};

}  // namespace orvane
