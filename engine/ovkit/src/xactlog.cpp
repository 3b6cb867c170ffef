#include "ovkit/xactlog.h"
#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "traced.h"

namespace orvane {

TransactionLog* TransactionLog::current = nullptr;

namespace {

int32_t Word(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void SetWord(void* p, int32_t v) { std::memcpy(p, &v, 4); }

int CompareKeys(const void* a, const void* b) { return ThreeWay(Word(a), Word(b)); }

constexpr size_t kLogIndexAt = offsetof(LogSymbol, logIndex);
// Each time the log grows by this much, the system is asked to start writing it.
constexpr int32_t kWriteBackBytes = 1 << 20;

#define ORV_LOG_TRACE(method) ORV_GOAL("ovkit", "TransactionLog", method)

}  // namespace

TransactionLog::TransactionLog(int32_t cachePages, int32_t pageSize, OSFile* logFile, int32_t symbolSize,
                               ChangeNotifier* notifier)
    : TransactionLogResources{std::make_unique<LRUCache>(cachePages < 32 ? 32 : cachePages,
                                                         pageSize + static_cast<int32_t>(sizeof(CacheEntry))),
                              notifier ? nullptr : std::make_unique<MapChangeNotifier>()},
      FileTable(TransactionLogResources::lru.get(), pageSize, logFile, symbolSize,
                notifier ? notifier : TransactionLogResources::notifier.get()),
      pageMap_(TransactionLogResources::lru.get(), Store(), 4, 4, IdentityAccessor, CompareKeys, Notifier()) {
  ORV_LOG_TRACE("TransactionLog");
  ORV_SUBGOAL0(Msg1058);
  if (symbolSize < static_cast<int32_t>(sizeof(LogSymbol)))
    InvalidArgumentError("(symbolSize >= 28)", "TransactionLog::TransactionLog");
  TakePageBuffer();
}

TransactionLog::TransactionLog(int32_t cachePages, int32_t pageSize, OSFile* logFile)
    : TransactionLogResources{std::make_unique<LRUCache>(cachePages < 32 ? 32 : cachePages,
                                                         pageSize + static_cast<int32_t>(sizeof(CacheEntry))),
                              std::make_unique<MapChangeNotifier>()},
      FileTable(TransactionLogResources::lru.get(), logFile, TransactionLogResources::notifier.get()),
      pageMap_(TransactionLogResources::lru.get(), Store(), IdentityAccessor, CompareKeys, Notifier()) {
  ORV_LOG_TRACE("TransactionLog");
  if (PageSize() > pageSize || map_.EntrySize() < static_cast<int32_t>(sizeof(LogSymbol)))
    RaiseDamagedTable("Damaged transaction log");
  const uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion) ORV_RAISE(UnhandledVersionNumber, " in TransactionLog", store_->FileName());
  fileCount_ = store_->RetrieveInt();
  if (fileCount_ < 0 || fileCount_ > PageSize()) RaiseDamagedTable("Damaged transaction log");
  TakePageBuffer();
}

void TransactionLog::TakePageBuffer() {
  CacheEntry* slot = nullptr;
  CacheEntry* e = pageMap_.GetEntry(&slot, &pin_);
  e->dirty = 0;
  e->pageAddr = -1;
  pageBuffer_ = e->Data();
}

TransactionLog::~TransactionLog() {
  if (pin_.entry) {
    // The page buffer belongs to no page: nothing may write it back when it is recycled.
    auto* e = reinterpret_cast<CacheEntry*>(pin_.entry);
    e->owner = nullptr;
    e->dirty = 0;
    pin_.Release(0);
  }
  ReleaseReopened();
  if (current == this) current = nullptr;
}

void TransactionLog::ReleaseReopened() {
  if (!reopened_) return;
  for (int32_t i = 0; i < fileCount_; ++i) {
    if (BackingStore* s = reopened_[i]) {
      OSFile* f = s->file;
      delete s;
      delete f;
    }
  }
  std::free(reopened_);
  reopened_ = nullptr;
}

OSFile* TransactionLog::LogFile() const { return store_->file; }

uint32_t TransactionLog::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void TransactionLog::InitializeSymbol(char* symbol) {
  ORV_LOG_TRACE("InitializeSymbol");
  FileTable::InitializeSymbol(symbol);
  SetWord(symbol + kLogIndexAt, -1);
}

FileSymbol* TransactionLog::RegisterFileName(const char* fileName, const CreationStamp* stamp, int32_t fileWord) {
  ORV_LOG_TRACE("RegisterFileName");
  FileSymbol* symbol = FileTable::RegisterFileName(fileName, stamp, fileWord);
  char* slot = reinterpret_cast<char*>(symbol);
  if (Word(slot + kLogIndexAt) == -1) {
    if (fileCount_ >= PageSize()) {
      errno = EMFILE;
      ORV_RAISE(FileException, fileName, "Too many files in one transaction");
    }
    SetWord(slot + kLogIndexAt, fileCount_++);
  }
  return symbol;
}

int32_t TransactionLog::RegisterBacking(BackingStore* store) {
  ORV_LOG_TRACE("RegisterBacking");
  if (store == nullptr || store->file == nullptr)
    InvalidArgumentError("(store != NULL) && (store->file != NULL)", "TransactionLog::RegisterBacking");
  // The log files pages by its own page size: another size would mix pages of the file.
  if (store->pageSize != PageSize()) {
    errno = EINVAL;
    ORV_RAISE(FileException, store->FileName(), "Page size differs from the transaction log's");
  }
  CreationStamp stamp = store->creationStamp;
  FileSymbol* symbol = RegisterFileName(store->file->Name(), &stamp, store->saveCount);
  return Word(reinterpret_cast<char*>(symbol) + kLogIndexAt);
}

int TransactionLog::GetLogOffset(int32_t key, int32_t* value) {
  ORV_LOG_TRACE("GetLogOffset");
  int32_t record[2] = {key, 0};
  char* entry;
  if (pageMap_.MapSlot(record, 1, &entry)) {
    *value = Word(entry + 4);
    return 1;
  }
  // Taking the page fetches nothing, so the new entry is still where MapSlot left it.
  int32_t page = store_->AllocatePage();
  SetWord(entry, key);
  SetWord(entry + 4, page);
  *value = page;
  // The log's pages go to the disk while the transaction goes on, not all at its sync.
  if (page > 0 && page % kWriteBackBytes == 0) LogFile()->StartWriteBack();
  return 0;
}

void TransactionLog::StorePage(int32_t logIndex, int32_t pageAddress, const void* page) {
  ORV_LOG_TRACE("StorePage");
  int32_t key = pageAddress | logIndex;
  int32_t value;
  GetLogOffset(key, &value);
  store_->StorePage(value & PageMask(), const_cast<void*>(page), BackingStore::kRawPage, false);
  // A partial image of the same page waiting in the page buffer must not overwrite this one.
  if (key == cachedKey_) {
    std::memcpy(pageBuffer_, page, static_cast<size_t>(PageSize()));
    cachedLength_ = PageSize();
  }
}

int TransactionLog::RetrievePage(int32_t logIndex, int32_t pageAddress, void* buffer) {
  ORV_LOG_TRACE("RetrievePage");
  int32_t key = pageAddress | logIndex;
  // The newest bytes of a page being written byte by byte are in the page buffer.
  if (key == cachedKey_) {
    std::memcpy(buffer, pageBuffer_, static_cast<size_t>(PageSize()));
    return 1;
  }
  char* entry = pageMap_.Find(&key);
  if (!entry) return 0;
  int32_t value = Word(entry + 4);
  store_->RetrievePage(value & PageMask(), buffer, BackingStore::kRawPage);
  return 1;
}

int32_t TransactionLog::Write(int32_t logIndex, int32_t position, const void* data, int32_t length,
                              BackingStore* store) {
  ORV_LOG_TRACE("Write");
  if (length <= 0) return 0;
  const int32_t P = PageSize();
  const int32_t pageAddress = position & PageMask();
  const int32_t offset = position - pageAddress;
  int32_t key = pageAddress | logIndex;
  const char* p = static_cast<const char*>(data);
  int32_t rest = length;
  int32_t first = P - offset;
  bool endsHere = length <= first;
  if (endsHere) first = length;
  if (offset != 0 || first < P) {
    WriteIntoCache(key, offset, p, first, store_, store);
    if (endsHere) return length;
    key += P;
    p += first;
    rest = length - first;
  }
  for (; rest >= P; rest -= P, p += P, key += P) StorePage(logIndex, key & PageMask(), p);
  if (rest > 0) WriteIntoCache(key, 0, p, rest, store_, store);
  return length;
}

int32_t TransactionLog::Read(int32_t logIndex, int32_t position, void* buffer, int32_t length, BackingStore* store) {
  ORV_LOG_TRACE("Read");
  // Page by page: a page the transaction wrote is read from its log image, any other from the
  // file, so that a transaction reads back what it wrote before its commit.
  const int32_t P = PageSize();
  char* out = static_cast<char*>(buffer);
  std::vector<char> page;
  int32_t done = 0;
  while (done < length) {
    const int32_t at = position + done;
    const int32_t pageAddress = at & PageMask();
    const int32_t offset = at - pageAddress;
    const int32_t chunk = std::min(length - done, P - offset);
    const int32_t key = pageAddress | logIndex;
    const bool logged = key == cachedKey_ || pageMap_.Find(&key) != nullptr;
    if (logged) {
      page.resize(static_cast<size_t>(P));
      RetrievePage(logIndex, pageAddress, page.data());
      std::memcpy(out + done, page.data() + offset, static_cast<size_t>(chunk));
      done += chunk;
      continue;
    }
    store->position = at;
    const int32_t got = store->RetrieveFileChars(out + done, chunk);
    done += got;
    if (got < chunk) break;
  }
  store->position = position;
  return done;
}

void TransactionLog::WriteIntoCache(int32_t key, int32_t offsetInPage, const void* data, int32_t length,
                                    BackingStore* logStore, BackingStore* store) {
  ORV_LOG_TRACE("WriteIntoCache");
  const int32_t P = PageSize();
  int32_t value;
  int found = GetLogOffset(key, &value);
  if (cachedKey_ != key) {
    FlushCachedPage(logStore);
    int32_t offset, validLength;
    if (found) {
      offset = value & PageMask();
      validLength = value - offset;
      if (validLength == 0) validLength = P;
      logStore->RetrievePage(offset, pageBuffer_, BackingStore::kRawPage);
    } else {
      // The first bytes written into this page: the rest of the image is what the file holds.
      offset = value;
      int32_t saved = store->position;
      store->position = key & PageMask();
      try {
        validLength = store->RetrieveFileChars(pageBuffer_, P);
      } catch (...) {
        store->position = saved;
        throw;
      }
      store->position = saved;
      std::memset(pageBuffer_ + validLength, 0, static_cast<size_t>(P - validLength));
    }
    cachedKey_ = key;
    cachedOffset_ = offset;
    cachedLength_ = validLength;
  }
  std::memmove(pageBuffer_ + offsetInPage, data, static_cast<size_t>(length));
  if (offsetInPage + length > cachedLength_) cachedLength_ = offsetInPage + length;
}

void TransactionLog::FlushCachedPage(BackingStore* logStore) {
  ORV_LOG_TRACE("FlushCachedPage");
  if (cachedOffset_ == -1) return;
  logStore->StorePage(cachedOffset_, pageBuffer_, BackingStore::kRawPage, false);
  int32_t record[2] = {cachedKey_, 0};
  char* entry;
  pageMap_.MapSlot(record, 1, &entry);
  SetWord(entry, cachedKey_);
  SetWord(entry + 4, cachedOffset_ | (cachedLength_ == PageSize() ? 0 : cachedLength_));
}

void TransactionLog::SaveIn(int restart) {
  ORV_LOG_TRACE("Save");
  ORV_SUBGOAL0(Msg1059);
  FlushCachedPage(store_);
  cachedKey_ = cachedOffset_ = cachedLength_ = -1;
  FileTable::SaveIn(restart);
  pageMap_.SaveIn(0);
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  store_->StoreInt(fileCount_);
  LogFile()->SynchronizeOutput();
}

int TransactionLog::VerifyLog(int repeated) {
  ORV_LOG_TRACE("VerifyLog");
  if (current == this) current = nullptr;
  ReleaseReopened();
  reopened_ = static_cast<BackingStore**>(std::calloc(fileCount_ > 0 ? fileCount_ : 1, sizeof(BackingStore*)));
  if (!reopened_) Sysmem::ThrowMemoryExhausted();

  // The registered files, read out before any of them is opened.
  struct Registered {
    std::string name;
    LogSymbol symbol;
  };
  std::vector<Registered> files;
  {
    std::unique_ptr<MapCursor> cursor(CreateCursor());
    char* slot;
    while (cursor->Next(&slot)) {
      Registered r;
      std::memcpy(&r.symbol, slot, sizeof r.symbol);
      files.push_back(std::move(r));
    }
  }
  for (Registered& r : files) {
    const char* name = FileNameOf(r.symbol.file.keyReference);
    if (!name) RaiseDamagedTable("Damaged transaction log");
    r.name = name;
  }

  for (const Registered& r : files) {
    int32_t index = r.symbol.logIndex;
    if (index < 0 || index >= fileCount_ || reopened_[index]) RaiseDamagedTable("Damaged transaction log");
    auto file = std::make_unique<OSFile>(r.name.c_str(), 2, 0);
    reopened_[index] = new BackingStore(file.get());
    const BackingStore& store = *reopened_[index];
    file.release();
    if (!repeated && (r.symbol.file.stamp != store.creationStamp || r.symbol.file.fileWord != store.saveCount))
      ::orvane::RaiseAt<CreationStamp_Mismatch>("translog", ORV_STR(__LINE__), r.name.c_str(), LogFile()->Name());
  }
  return 1;
}

void TransactionLog::CommitLog() {
  ORV_LOG_TRACE("CommitLog");
  if (!reopened_) InvalidArgumentError("(the log was verified)", "TransactionLog::CommitLog");
  // The page buffer is the transfer buffer from here on.
  cachedKey_ = cachedOffset_ = cachedLength_ = -1;
  const int32_t mask = PageMask();
  {
    std::unique_ptr<MapCursor> cursor(pageMap_.NewCursor(nullptr, nullptr, nullptr));
    char* entry;
    while (cursor->Next(&entry)) {
      int32_t key = Word(entry), value = Word(entry + 4);
      int32_t index = key - (key & mask);
      BackingStore* target = index < fileCount_ ? reopened_[index] : nullptr;
      if (!target) RaiseDamagedTable("Damaged transaction log");
      store_->RetrievePage(value & mask, pageBuffer_, BackingStore::kRawPage);
      int32_t valid = value - (value & mask);
      if (valid == 0) {
        target->StorePage(key & mask, pageBuffer_, BackingStore::kRawPage, false);
      } else {
        target->position = key & mask;
        target->StoreChars(pageBuffer_, valid, false, false);
      }
    }
  }
  // Every file's pages go to the disk together, then all are waited for together; their times
  // are not needed (the log, kept until all are synchronised, writes them again after a crash).
  std::vector<OSFile*> files;
  for (int32_t i = 0; i < fileCount_; ++i)
    if (reopened_[i]) files.push_back(reopened_[i]->file);
  for (OSFile* f : files) f->StartWriteBack();
  OSFile::SynchronizeDataOfAll(files.data(), files.size());
  for (int32_t i = 0; i < fileCount_; ++i) {
    BackingStore* s = reopened_[i];
    if (!s) continue;
    OSFile* f = s->file;
    reopened_[i] = nullptr;
    delete s;
    delete f;
  }
}

}  // namespace orvane
