#include "ovkit/backingstore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "ovkit/filename.h"
#include "ovkit/osfile.h"
#include "ovkit/scanhelp.h"
#include "ovkit/strutil.h"
#include "ovkit/version.h"
#include "ovkit/xactlog.h"
#include "storemap.h"
#include "traced.h"
#include "win32/crtio.h"

namespace orvane {

namespace {

constexpr const char kHeaderText[] = "PLQLW inverted file";
constexpr unsigned char kLeadSignature[4] = {0x19, 0x89, 0x02, 0x22};
// Page sizes an opened store accepts: powers of two in this range.
constexpr int32_t kSmallestPage = 16;
constexpr int32_t kLargestPage = 1 << 24;

inline uint32_t Swap(uint32_t v) { return __builtin_bswap32(v); }

void SwapWords(void* buffer, int32_t bytes) {
  auto* p = static_cast<unsigned char*>(buffer);
  for (int32_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t w;
    std::memcpy(&w, p + i, 4);
    w = Swap(w);
    std::memcpy(p + i, &w, 4);
  }
}

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

std::tm LocalTime(int32_t stored) {
  std::time_t t = static_cast<std::time_t>(static_cast<uint32_t>(stored));
  std::tm tm{};
  if (!localtime_r(&t, &tm)) tm = std::tm{};
  return tm;
}

unsigned char TwoDigits(int v) { return static_cast<unsigned char>(((v / 10) << 4) | (v % 10)); }

uint16_t Get16(const unsigned char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Put16(unsigned char* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint16_t FromBig16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Reads a run of bytes through the operating-system file: at the file position, or with an
// offset by a positioned read (no seek; the file position stays). The count read, short at
// the end; a failure after some bytes gives those first and the next call reports it.
int32_t ReadAll(OSFile* file, void* buffer, int32_t count, const char* failureText, int64_t offset = -1) {
  auto* p = static_cast<char*>(buffer);
  int32_t got = 0;
  while (got < count) {
    const int fd = file->Descriptor();
    const unsigned left = static_cast<unsigned>(count - got);
    int n = offset < 0 ? _read(fd, p + got, left) : _readat(fd, p + got, left, offset + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      file->RaiseError(failureText);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

void WriteAll(OSFile* file, const void* buffer, int32_t count) {
  if (count > 0 && _write(file->Descriptor(), buffer, static_cast<unsigned>(count)) != count)
    file->RaiseError("Failure writing file");
}

// The store's calls into the transaction log. They are left out of the sanitizer's dynamic
// type checks, which need the log's type information even in programs that never make a log.
#define ORV_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
ORV_NO_VPTR_CHECK int32_t LogRegister(TransactionLog* log, BackingStore* store) { return log->RegisterBacking(store); }
ORV_NO_VPTR_CHECK int LogRetrievePage(TransactionLog* log, int32_t index, int32_t offset, void* buffer) {
  return log->RetrievePage(index, offset, buffer);
}
ORV_NO_VPTR_CHECK int32_t LogRead(TransactionLog* log, int32_t index, int32_t position, void* buffer, int32_t length,
                                  BackingStore* store) {
  return log->Read(index, position, buffer, length, store);
}
ORV_NO_VPTR_CHECK void LogStorePage(TransactionLog* log, int32_t index, int32_t offset, const void* page) {
  log->StorePage(index, offset, page);
}
ORV_NO_VPTR_CHECK int32_t LogWrite(TransactionLog* log, int32_t index, int32_t position, const void* data,
                                   int32_t length, BackingStore* store) {
  return log->Write(index, position, data, length, store);
}

}  // namespace

// Weak, so that the transaction log's own definition takes its place when the log is linked in.
__attribute__((weak)) TransactionLog* TransactionLog::current = nullptr;

// Construction

BackingStore::BackingStore(OSFile* f, int32_t P, bool reserveHeaderPage)
    : file(f), pageSize(P), endOffset(reserveHeaderPage ? P : 0),
      freePages(0, 8, SystemAllocator::Instance()) {
  ORV_TRACE("BackingStore", "BackingStore");
  if (f == nullptr) InvalidArgumentError("(file != NULL)", "BackingStore::BackingStore");
  ORV_SUBGOAL1(Msg1070, FileName());
  if (P <= 0 || P % 4 != 0) InvalidArgumentError("(pageSize > 0) && (pageSize % 4 == 0)", "BackingStore::BackingStore");
  // Byte transfers seek only when the position moved, so the file starts where they think.
  file->Seek(0, 0);
  creationStamp.MakeUniqueId();
  createTime = modifyTime = Now();
  const char *dir, *base, *ext;
  int32_t length;
  FileNameParts::ParsePieces(f->Name(), &dir, &base, &ext, &length);
  if (ext) StrUtil::CopyN(extension, ext, 8);
  const char* baseEnd = ext ? ext - 1 : f->Name() + length;
  int32_t baseLength = static_cast<int32_t>(baseEnd - base);
  StrUtil::CopyN(baseName, base, baseLength < 8 ? baseLength : 8);
  std::memcpy(headerText, kHeaderText, sizeof kHeaderText);
  Put16(leadBlock + 18, 1);
  scrambler = new StringScrambler(creationStamp);
}

BackingStore::BackingStore(OSFile* f)
    : file(f), pageSize(0), endOffset(0), freePages(0, 8, SystemAllocator::Instance()) {
  ORV_TRACE("BackingStore", "BackingStore");
  if (f == nullptr) InvalidArgumentError("(file != NULL)", "BackingStore::BackingStore");
  ORV_SUBGOAL1(Msg1071, FileName());
  createTime = modifyTime = Now();
  openedExisting = true;
  readingHeader_ = true;
  // Where the descriptor stands is not known (a file may come here read or moved): the first
  // transfer that goes through it seeks, and the reads from the window or a mapping never do.
  filePointer = -1;
  try {
    uint32_t key = ReadKeyAndOrder();
    const bool atStart = Version::MatchesKey(key, "BST");
    if (!atStart) {
      // Not an older header at offset 0: the lead block, then the header at 512.
      position = 0;
      int32_t got = RetrieveChars(leadBlock, 128, false);
      std::memset(leadBlock + got, 0, static_cast<size_t>(128 - got));
      position = 512;
      key = ReadKeyAndOrder();  // a marker in neither order gives 0, refused below
      for (int at : {16, 18, 40, 42, 50, 52}) Put16(leadBlock + at, FromBig16(leadBlock + at));
      uint32_t w;
      std::memcpy(&w, leadBlock + 24, 4);
      w = Swap(w);
      std::memcpy(leadBlock + 24, &w, 4);
    }
    // No store's key at all (a file overwritten, or another kind of file): damaged, and named.
    if (!Version::MatchesKey(key, "BST")) RaiseDamaged("Damaged store header in file");
    int version = Version::CheckVersion(key, "BST");
    // Only the older headers (versions 0 to 2) sit at offset 0; version 3 follows a lead block.
    if (version > 3 || atStart != (version < 3))
      ORV_RAISE(UnhandledVersionNumber, " in BackingStore::BackingStore", FileName());
    // The names and the date of the lead block are informational; its signature and kind are not.
    static const unsigned char kLeadSignature[4] = {0x19, 0x89, 0x02, 0x22};
    if (!atStart && (std::memcmp(leadBlock + 60, kLeadSignature, 4) != 0 || Get16(leadBlock + 18) > 1))
      RaiseDamaged("Bad lead block in file");
    if (version == 3) {
      RetrieveCharsStrict(Msg1082, extension, 8, false);
      RetrieveCharsStrict(Msg1082, baseName, 8, false);
      RetrieveCharsStrict(Msg1082, headerText, 64, false);
      headerText[63] = '\0';  // at most 63 characters, so that it reads as a text
      headerSignature = static_cast<uint32_t>(RetrieveInt());
      if (headerSignature != kHeaderSignature) RaiseDamaged("Bad header signature in file");
      createTime = RetrieveInt();
      modifyTime = RetrieveInt();
      int32_t reservedAt = position;
      RetrieveCharsStrict(Msg1082, reservedText, 32, false);
      saveCount = RetrieveInt();
      creationStamp.ReadFrom(*this);
      scrambler = new StringScrambler(creationStamp);
      ScrambleBytes(reservedText, 32, reservedAt);
    } else if (version >= 1) {
      if (version == 2) saveCount = RetrieveInt();
      creationStamp.ReadFrom(*this);
      scrambler = new StringScrambler(creationStamp);
    }
    pageSize = RetrieveInt();
    endOffset = RetrieveInt();
    if (pageSize < kSmallestPage || pageSize > kLargestPage || (pageSize & (pageSize - 1)) != 0)
      RaiseDamaged("Bad page size in file");
    if (endOffset < 0 || endOffset % pageSize != 0) RaiseDamaged("Bad end offset in file");
    readingHeader_ = false;
    if (file->AccessMode() != 0) {
      log = TransactionLog::current;
      if (log) logIndex = LogRegister(log, this);
      modifyTime = Now();
    }
  } catch (...) {
    delete scrambler;
    scrambler = nullptr;
    throw;
  }
}

BackingStore::~BackingStore() { delete scrambler; }

bool BackingStore::PagesMapped() const { return mapping_ && mapping_->Mapped() && !mapping_->Cut(); }

bool BackingStore::Writes() const { return file->AccessMode() != 0 && !file->ReadOnlyForReaders(); }

void BackingStore::ReadOnlyFor(bool readers) {
  if (readers == file->ReadOnlyForReaders() || (readers && file->AccessMode() == 0)) return;
  file->ReadOnlyFor(readers);
  // What was read ahead or mapped for one way of reading is not kept for the other: the next
  // read looks at the file afresh.
  aheadNext_ = -1;
  aheadDescriptor_ = -1;
  mapDescriptor_ = -1;
}

void BackingStore::RetireMapping() {
  if (handedInPlace_) {
    retired_.push_back(std::move(mapping_));
    handedInPlace_ = false;
  }
  if (!mapping_) mapping_ = std::make_unique<StoreMapping>();
  mapping_->Unmap();
}

bool BackingStore::GiveUpMapping() {
  mapGivenUp_ = true;
  return false;
}

bool BackingStore::MapFile(int64_t end) {
  if (log) return false;
  const int fd = file->Descriptor();
  const bool written = Writes();
  if (!mapping_ || fd != mapDescriptor_ || file->Openings() != mapOpenings_) {
    // Tried once per open file: one that cannot be mapped (or was cut short since) is read.
    mapDescriptor_ = fd;
    mapOpenings_ = file->Openings();
    mapGivenUp_ = false;
    RetireMapping();
    fileBytes_ = fd < 0 ? -1 : written ? StoreMapping::FileBytes(fd) : 0;
    if (fd >= 0 && !written && !mapping_->Map(fd, pageSize)) mapping_->Unmap();
  }
  if (!written) return mapping_->Mapped() && end <= mapping_->Length();
  // Only what the file is known to hold: a touch past its end would be taken for a cut.
  if (end > fileBytes_ || mapGivenUp_) return false;
  if (end <= mapping_->Length()) return true;
  // Twice what the file holds, so that a growing store maps again only now and then.
  constexpr int64_t kLongest = int64_t{1} << 31;
  const int64_t length = std::min(kLongest, (fileBytes_ * 2 + pageSize - 1) / pageSize * pageSize);
  if (fileBytes_ < StoreMapping::kSmallestMapped) return false;
  RetireMapping();
  if (!mapping_->MapAhead(fd, length)) return GiveUpMapping();
  return end <= mapping_->Length();
}

bool BackingStore::RetrieveMapped(int32_t offset, void* buffer) {
  return MapFile(static_cast<int64_t>(offset) + pageSize) && CopyMapped(offset, buffer, pageSize);
}

bool BackingStore::CopyMapped(int64_t offset, void* buffer, int32_t count) {
  if (offset + count > mapping_->Length()) return false;
  // A cut mapping whose pages are still held in place stays mapped (its copy would unmap it).
  if (handedInPlace_) {
    if (mapping_->Cut()) return GiveUpMapping();
    std::memcpy(buffer, mapping_->At(offset), static_cast<size_t>(count));
    return !mapping_->Cut() || GiveUpMapping();
  }
  return mapping_->Copy(buffer, offset, count) || GiveUpMapping();
}

bool BackingStore::RetrieveFromMapping(void* buffer, int32_t count) {
  if (count <= 0 || log || !mapping_ || !mapping_->Mapped() || Writes() ||
      file->Descriptor() != mapDescriptor_ || file->Openings() != mapOpenings_)
    return false;
  if (!CopyMapped(position, buffer, count)) return false;
  aheadNext_ = -1;
  return true;
}

const char* BackingStore::PageInPlace(int32_t offset, int32_t pageMode) {
  if ((pageMode == kWordPage && swapBytes) || (pageMode == kScrambledPage && scrambler) || pageMode < kRawPage ||
      pageMode > kScrambledPage || file->ReadOnlyForReaders())
    return nullptr;
  ORV_TRACE("BackingStore", "RetrievePage");
  ORV_SUBGOAL0(Msg1073);
  const int32_t end = TransferEnd(offset, pageSize, "Failure reading file");
  if (!MapFile(end) || mapping_->Cut()) return nullptr;
  position = end;
  handedInPlace_ = true;
  return mapping_->At(offset);
}

uint32_t BackingStore::VersionKey() const { return Version::MakeKey("BST", 3); }

const char* BackingStore::FileName() const {
  return file && file->Name() ? file->Name() : "(no file name given)";
}

uint32_t BackingStore::ReadKeyAndOrder() {
  uint32_t raw, marker;
  RetrieveCharsStrict(Msg1082, &raw, 4, false);
  RetrieveCharsStrict(Msg1082, &marker, 4, false);
  orderMarker = marker;
  swapBytes = marker != kOrderMarker;
  if (swapBytes && Swap(marker) != kOrderMarker) return 0;  // no tag matches
  return swapBytes ? Swap(raw) : raw;
}

int32_t BackingStore::StoredLength() {
  if (log) return INT32_MAX;
  filePointer = file->Seek(0, 2);
  return filePointer;
}

void BackingStore::RaiseDamaged(const char* what) const {
  errno = 0;
  ORV_RAISE(FileException, FileName(), what);
}

int32_t BackingStore::TransferEnd(int32_t offset, int64_t count, const char* failureText) const {
  if (offset < 0) {
    errno = EINVAL;
    file->RaiseError(failureText);
  }
  int64_t end = static_cast<int64_t>(offset) + count;
  if (end > INT32_MAX) {
    errno = EFBIG;
    file->RaiseError(failureText);
  }
  return static_cast<int32_t>(end);
}

// Header

void BackingStore::Save() {
  ORV_TRACE("BackingStore", "Save");
  ORV_SUBGOAL0(Msg1072);
  position = 0;
  ++saveCount;
  if (openedExisting) leadBlock[20] = static_cast<unsigned char>(leadBlock[20] + 1);
  std::tm tm = LocalTime(createTime);
  leadBlock[21] = static_cast<unsigned char>(((tm.tm_year / 10) << 4) | (tm.tm_year % 10));
  leadBlock[22] = TwoDigits(tm.tm_mon + 1);
  leadBlock[23] = TwoDigits(tm.tm_mday);
  // The in-memory lead block mirrors what is written, with its numbers in machine order.
  std::memcpy(leadBlock, extension, 8);
  std::memcpy(leadBlock + 8, baseName, 8);
  Put16(leadBlock + 16, 0);
  std::memset(leadBlock + 24, 0, 8);
  std::memcpy(leadBlock + 32, reservedText, 8);
  std::memset(leadBlock + 40, 0, 20);
  std::memcpy(leadBlock + 60, kLeadSignature, 4);
  std::memcpy(leadBlock + 64, headerText, 64);
  unsigned char image[128];
  std::memcpy(image, leadBlock, sizeof image);
  uint16_t kind = Get16(leadBlock + 18);
  image[18] = static_cast<unsigned char>(kind >> 8);
  image[19] = static_cast<unsigned char>(kind);
  StoreChars(image, 128, false, false);

  position = 512;
  StoreInt(static_cast<int32_t>(Version::MakeKey("BST", 3)));
  uint32_t marker = orderMarker;
  StoreChars(&marker, 4, false, false);
  StoreChars(extension, 8, false, false);
  StoreChars(baseName, 8, false, false);
  StoreChars(headerText, 64, false, false);
  StoreInt(static_cast<int32_t>(headerSignature));
  StoreInt(createTime);
  StoreInt(modifyTime);
  StoreChars(reservedText, 32, true, true);
  StoreInt(saveCount);
  creationStamp.SaveIn(*this);
  StoreInt(pageSize);
  StoreInt(endOffset);
}

void BackingStore::CopyCreationStamp(CreationStamp::Record& record) const {
  std::memcpy(record.reservedText, reservedText, sizeof record.reservedText);
  std::memcpy(record.extension, extension, sizeof record.extension);
  std::memcpy(record.baseName, baseName, sizeof record.baseName);
  std::memcpy(record.headerText, headerText, sizeof record.headerText);
  record.saveCount = saveCount;
  record.headerSignature = static_cast<int32_t>(headerSignature);
  record.createTime = createTime;
  record.modifyTime = modifyTime;
}

void BackingStore::GetCreationStamp(CreationStamp::Record& record) const {
  CopyCreationStamp(record);
  CreationStamp::ComputeDateFields(record);
}

// Pages

void BackingStore::ConvertPage(void* buffer, int32_t pageMode) const {
  switch (pageMode) {
    case kRawPage:
      break;
    case kWordPage:
      if (swapBytes) SwapWords(buffer, pageSize);
      break;
    case kScrambledPage:
      // Word i with key word i modulo 4, the key read in memory order: byte by byte, the
      // same as each byte with key byte (its offset modulo 16).
      if (scrambler) ScrambleBytes(buffer, pageSize, 0);
      break;
    default:
      InvalidArgumentError("(pageMode >= 0) && (pageMode <= 2)", "BackingStore::ConvertPage");
  }
}

void BackingStore::ScrambleBytes(void* buffer, int32_t count, int32_t at) const {
  if (!scrambler) return;
  auto* p = static_cast<unsigned char*>(buffer);
  for (int32_t i = 0; i < count; ++i) p[i] ^= scrambler->key[(at + i) & 15];
}

void BackingStore::RetrievePage(int32_t offset, void* buffer, int32_t pageMode) {
  ORV_TRACE("BackingStore", "RetrievePage");
  ORV_SUBGOAL0(Msg1073);
  if (buffer == nullptr) InvalidArgumentError("(buffer != NULL)", "BackingStore::RetrievePage");
  int32_t end = TransferEnd(offset, pageSize, "Failure reading file");
  position = end;
  if (!(log && LogRetrievePage(log, logIndex, offset, buffer) == 1) && !RetrieveMapped(offset, buffer)) {
    int32_t got = ReadAll(file, buffer, pageSize, "Failure reading file", offset);
    std::memset(static_cast<char*>(buffer) + got, 0, static_cast<size_t>(pageSize - got));
  }
  ConvertPage(buffer, pageMode);
}

void BackingStore::StorePage(int32_t offset, void* buffer, int32_t pageMode, bool restore) {
  ReadOnlyFor(false);
  ORV_TRACE("BackingStore", "StorePage");
  ORV_SUBGOAL0(Msg1074);
  if (buffer == nullptr) InvalidArgumentError("(buffer != NULL)", "BackingStore::StorePage");
  int32_t end = TransferEnd(offset, pageSize, "Failure writing file");
  aheadNext_ = -1;
  ConvertPage(buffer, pageMode);
  position = end;
  try {
    if (!log) {
      if (_writeat(file->Descriptor(), buffer, static_cast<unsigned>(pageSize), offset) != pageSize)
        file->RaiseError("Failure writing file");
      NoteWritten(end);
    } else {
      LogStorePage(log, logIndex, offset, buffer);
    }
  } catch (...) {
    ConvertPage(buffer, pageMode);
    throw;
  }
  if (restore) ConvertPage(buffer, pageMode);
}

void BackingStore::StorePageRange(int32_t offset, void* buffer, int32_t from, int32_t to, int32_t pageMode,
                                  bool restore) {
  const bool converted = (pageMode == kWordPage && swapBytes) || (pageMode == kScrambledPage && scrambler) ||
                         pageMode < kRawPage || pageMode > kScrambledPage;
  // The bytes outside the range are the file's only while the file as now open holds the page
  // (and was never seen cut short).
  if (log || file->ReadOnlyForReaders() || converted || buffer == nullptr || from < 0 || to > pageSize ||
      from >= to || offset < 0 || static_cast<int64_t>(offset) + pageSize > fileBytes_ || mapGivenUp_ || mapDescriptor_ < 0 ||
      file->Descriptor() != mapDescriptor_ || file->Openings() != mapOpenings_) {
    StorePage(offset, buffer, pageMode, restore);
    return;
  }
  ORV_TRACE("BackingStore", "StorePage");
  ORV_SUBGOAL0(Msg1074);
  const int32_t end = TransferEnd(offset, pageSize, "Failure writing file");
  aheadNext_ = -1;
  position = end;
  const unsigned count = static_cast<unsigned>(to - from);
  if (_writeat(file->Descriptor(), static_cast<char*>(buffer) + from, count, static_cast<int64_t>(offset) + from) !=
      static_cast<int>(count))
    file->RaiseError("Failure writing file");
}

int32_t BackingStore::AllocatePage() {
  if (freePages.Size() >= 4) {
    int32_t at;
    freePages.Pop(&at, 4);
    return at;
  }
  int32_t at = endOffset;
  endOffset = TransferEnd(endOffset, pageSize, "Failure writing file");
  return at;
}

void BackingStore::FreePage(int32_t offset) { freePages.Push(&offset, 4); }

// Runs at the current position

int32_t BackingStore::RetrieveChars(void* buffer, int32_t count, bool unscramble) {
  // A run that goes on inside the read-ahead window cannot fail: it needs no goals. An opened
  // store's header and records come this way, a few bytes at a time.
  if (buffer && TakeAhead(buffer, count)) {
    if (unscramble) ScrambleBytes(buffer, count, position - count);
    return count;
  }
  ORV_TRACE("BackingStore", "RetrieveChars");
  ORV_SUBGOAL0(Msg1075);
  if (count < 0 || (buffer == nullptr && count > 0))
    InvalidArgumentError("(count >= 0) && (buffer != NULL)", "BackingStore::RetrieveChars");
  TransferEnd(position, count, "Failure reading file");
  const int32_t at = position;
  int32_t got = log ? LogRead(log, logIndex, at, buffer, count, this) : RetrieveFileChars(buffer, count);
  if (unscramble) ScrambleBytes(buffer, got, at);
  position = at + got;
  return got;
}

int32_t BackingStore::RetrieveFileChars(void* buffer, int32_t count) {
  if (RetrieveFromMapping(buffer, count) || RetrieveAhead(buffer, count)) return count;
  aheadNext_ = -1;
  if (filePointer != position) filePointer = file->Seek(position, 0);
  int32_t got = ReadAll(file, buffer, count, "Failure reading file");
  filePointer += got;
  return got;
}

bool BackingStore::RetrieveAhead(void* buffer, int32_t count) {
  constexpr int32_t kWindow = kAheadWindow;
  // A store open for writing reads ahead only while nothing can write it: its header in the
  // constructor, or an owner's record under RecordReading.
  if (count <= 0 || count >= kWindow || log || (Writes() && !readingHeader_ && recordReads_ == 0))
    return false;
  const int fd = file->Descriptor();
  const int64_t end = static_cast<int64_t>(position) + count;
  const bool inWindow = fd == aheadDescriptor_ && (position == aheadNext_ || (readingHeader_ && aheadNext_ >= 0)) &&
                        position >= aheadAt_ && end <= static_cast<int64_t>(aheadAt_) + aheadLength_;
  if (!inWindow) {
    // A read that does not go on from the last one refills the window (a fresh look at the file).
    if (!ahead_) ahead_ = std::make_unique<char[]>(kWindow);
    aheadLength_ = 0;
    aheadDescriptor_ = fd;
    aheadAt_ = position;
    int n;
    while ((n = _readat(fd, ahead_.get(), kWindow, position)) < 0 && errno == EINTR) {
    }
    // A failure or the end of the file within the run: the direct read gives what it always did.
    if (n < count) return false;
    aheadLength_ = n;
  }
  std::memcpy(buffer, ahead_.get() + (position - aheadAt_), static_cast<size_t>(count));
  aheadNext_ = position + count;
  return true;
}

bool BackingStore::TakeAhead(void* buffer, int32_t count) {
  // RetrieveAhead's test of a run inside the window, without its refill.
  if (count <= 0 || count >= kAheadWindow || log || aheadNext_ < 0 || (position != aheadNext_ && !readingHeader_))
    return false;
  const int64_t end = static_cast<int64_t>(position) + count;
  if (position < aheadAt_ || end > static_cast<int64_t>(aheadAt_) + aheadLength_ || end > INT32_MAX ||
      file->Descriptor() != aheadDescriptor_ || (Writes() && !readingHeader_ && recordReads_ == 0))
    return false;
  std::memcpy(buffer, ahead_.get() + (position - aheadAt_), static_cast<size_t>(count));
  position = aheadNext_ = static_cast<int32_t>(end);
  return true;
}

// The window starts afresh with each outermost record: what the store wrote before is not in it.
BackingStore::RecordReading::RecordReading(BackingStore& store) : store_(store) {
  if (store_.recordReads_++ == 0 && store_.Writes()) store_.aheadNext_ = -1;
}

BackingStore::RecordReading::~RecordReading() {
  if (--store_.recordReads_ == 0 && store_.Writes()) store_.aheadNext_ = -1;
}

void BackingStore::ReadAgainFrom(int32_t at) {
  if (aheadNext_ >= 0 && at >= aheadAt_ && at <= aheadNext_) aheadNext_ = at;
  position = at;
}

int64_t BackingStore::BytesLeftInFile() {
  int32_t size = file->Seek(0, 2);
  filePointer = size;
  return static_cast<int64_t>(size) - position;
}

int32_t BackingStore::StoreChars(void* buffer, int32_t count, bool scramble, bool restore) {
  ReadOnlyFor(false);
  ORV_TRACE("BackingStore", "StoreChars");
  ORV_SUBGOAL0(Msg1077);
  if (count < 0 || (buffer == nullptr && count > 0))
    InvalidArgumentError("(count >= 0) && (buffer != NULL)", "BackingStore::StoreChars");
  TransferEnd(position, count, "Failure writing file");
  aheadNext_ = -1;
  bool scrambled = scramble && scrambler && count > 0;
  if (scrambled) ScrambleBytes(buffer, count, position);
  int32_t written = count;
  try {
    if (!log) {
      if (filePointer != position) filePointer = file->Seek(position, 0);
      WriteAll(file, buffer, count);
      filePointer += count;
      NoteWritten(filePointer);
    } else {
      written = LogWrite(log, logIndex, position, buffer, count, this);
      if (written != count) {
        errno = EIO;
        file->RaiseError("Failure writing file");
      }
    }
  } catch (...) {
    if (scrambled) ScrambleBytes(buffer, count, position);
    throw;
  }
  if (scrambled && restore) ScrambleBytes(buffer, count, position);
  position += written;
  return written;
}

void BackingStore::RetrieveCharsStrict(const LocString& activity, void* buffer, int32_t count, bool unscramble) {
  int32_t got = RetrieveChars(buffer, count, unscramble);
  if (got == count) return;
  ORV_TRACE("BackingStore", "RetrieveCharsStrict");
  ORV_SUBGOAL2(Msg1076, activity.text(), FileName());
  errno = 0;
  ORV_RAISE(FileException, FileName(), "Read error");
}

int32_t BackingStore::RetrieveInt() {
  uint32_t v = 0;
  if (!TakeAhead(&v, 4)) {
    ORV_TRACE("BackingStore", "RetrieveInt");
    ORV_SUBGOAL0(Msg1078);
    if (RetrieveChars(&v, 4, false) != 4) {
      // Past the end of the file: no value to give.
      errno = 0;
      ORV_RAISE(FileException, FileName(), "Read error");
    }
  }
  return static_cast<int32_t>(swapBytes ? Swap(v) : v);
}

void BackingStore::StoreInt(int32_t value) {
  ORV_TRACE("BackingStore", "StoreInt");
  ORV_SUBGOAL0(Msg1079);
  uint32_t v = static_cast<uint32_t>(value);
  if (swapBytes) v = Swap(v);
  StoreChars(&v, 4, false, false);
}

int32_t BackingStore::RetrieveIntSeq(void* buffer, int32_t byteCount) {
  ORV_TRACE("BackingStore", "RetrieveIntSeq");
  ORV_SUBGOAL0(Msg1080);
  if (byteCount % 4 != 0) InvalidArgumentError("(byteCount % 4 == 0)", "BackingStore::RetrieveIntSeq");
  int32_t got = RetrieveChars(buffer, byteCount, false);
  if (swapBytes) SwapWords(buffer, got);
  return got;
}

void BackingStore::StoreIntSeq(void* buffer, int32_t byteCount, bool restore) {
  ORV_TRACE("BackingStore", "StoreIntSeq");
  ORV_SUBGOAL0(Msg1081);
  if (byteCount % 4 != 0) InvalidArgumentError("(byteCount % 4 == 0)", "BackingStore::StoreIntSeq");
  if (swapBytes) SwapWords(buffer, byteCount);
  try {
    StoreChars(buffer, byteCount, false, false);
  } catch (...) {
    if (swapBytes) SwapWords(buffer, byteCount);
    throw;
  }
  if (swapBytes && restore) SwapWords(buffer, byteCount);
}

}  // namespace orvane
