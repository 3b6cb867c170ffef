// The backing store: one open paged engine file ("PLQLW inverted file") with its lead block,
// header, byte-order marker, creation stamp and pages.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ovkit/api.h"
#include "ovkit/creationstamp.h"
#include "ovkit/memory.h"

namespace orvane {

class OSFile;
class LocString;
class StringScrambler;
class StoreMapping;
class TransactionLog;

class ORV_API BackingStore {
 public:
  static constexpr uint32_t kOrderMarker = 0x01020304u;
  static constexpr uint32_t kHeaderSignature = 0x19890922u;
  static constexpr int32_t kHeaderEnd = 672;

  // Page modes of the page transfers.
  enum PageMode : int32_t { kRawPage = 0, kWordPage = 1, kScrambledPage = 2 };

  // Create form: a new store on an empty or truncated file; nothing is written until Save.
  BackingStore(OSFile* file, int32_t pageSize, bool reserveHeaderPage);
  // Open form: reads the header; position then stands where the owner's record begins.
  explicit BackingStore(OSFile* file);
  BackingStore(const BackingStore&) = delete;
  BackingStore& operator=(const BackingStore&) = delete;
  virtual ~BackingStore();
  virtual uint32_t VersionKey() const;

  void Save();
  void CopyCreationStamp(CreationStamp::Record& record) const;
  void GetCreationStamp(CreationStamp::Record& record) const;

  void RetrievePage(int32_t offset, void* buffer, int32_t pageMode);
  // The page where the file's mapping holds it, for a store outside a transaction's log whose
  // pages need no conversion in the mode; null when the page is to be read with RetrievePage.
  // The bytes stay valid while the store lives and follow the file (a store that is written
  // shows what it writes there); a file cut short under them reads as zeros there.
  const char* PageInPlace(int32_t offset, int32_t pageMode);
  void StorePage(int32_t offset, void* buffer, int32_t pageMode, bool restore);
  // A page that differs from the file only in bytes [from, to): those bytes alone, where the
  // file is known to hold the whole page and the page needs no conversion; else StorePage.
  void StorePageRange(int32_t offset, void* buffer, int32_t from, int32_t to, int32_t pageMode, bool restore);

  // Bytes at the position; a store in a transaction's log reads the bytes the transaction
  // wrote before, the file otherwise.
  int32_t RetrieveChars(void* buffer, int32_t count, bool unscramble);
  // The file's own bytes at the position, whatever the log holds.
  int32_t RetrieveFileChars(void* buffer, int32_t count);
  int32_t StoreChars(void* buffer, int32_t count, bool scramble, bool restore);
  void RetrieveCharsStrict(const LocString& activity, void* buffer, int32_t count, bool unscramble);
  int32_t RetrieveInt();
  void StoreInt(int32_t value);
  int32_t RetrieveIntSeq(void* buffer, int32_t byteCount);
  void StoreIntSeq(void* buffer, int32_t byteCount, bool restore);
  // Bytes between the read position and the end of the file: the most a stored length can
  // claim, checked before a reader sizes a buffer from it.
  int64_t BytesLeftInFile();

  // Page allocation by owners: the free-page stack first, else the end.
  int32_t AllocatePage();
  void FreePage(int32_t offset);

  // The fields the objects built on the store use directly.
  OSFile* file;
  int32_t pageSize;
  int32_t endOffset;
  MemoryStack freePages;
  bool swapBytes = false;
  CreationStamp creationStamp;
  uint32_t orderMarker = kOrderMarker;
  int32_t filePointer = 0;
  int32_t position = 0;
  int32_t saveCount = 0;
  StringScrambler* scrambler = nullptr;
  TransactionLog* log = nullptr;
  int32_t logIndex = -1;
  uint32_t headerSignature = kHeaderSignature;
  int32_t createTime = 0;
  int32_t modifyTime = 0;
  char reservedText[32] = {};
  char extension[8] = {};
  char baseName[8] = {};
  char headerText[64] = {};
  unsigned char leadBlock[128] = {};
  bool openedExisting = false;

  // The file's name, for messages.
  const char* FileName() const;
  // How far the file reaches, for owners that check the pages their record names: a page that
  // holds data was stored whole. In a transaction log the pages may not be in the file yet, so
  // there every offset counts as stored.
  int32_t StoredLength();
  // Goes back to `at` to read again what the last reads gave (a record looked at before its
  // reader takes it): the read-ahead window serves it once more rather than the file.
  void ReadAgainFrom(int32_t at);
  // Whether pages are read from a mapping of the file.
  bool PagesMapped() const;
  // A store whose file is open for writing and kept read-only for its readers (OSFile's
  // ReadOnlyFor) is read as a store open for reading is, through the read-ahead window and
  // copies from a mapping, never pages handed in place. A write through it ends that first.
  void ReadOnlyFor(bool readers);

  // While it lives, an owner reads its record from a store open for writing through the
  // read-ahead window, as a store open for reading does: the owner writes nothing meanwhile.
  class ORV_API RecordReading {
   public:
    explicit RecordReading(BackingStore& store);
    ~RecordReading();
    RecordReading(const RecordReading&) = delete;
    RecordReading& operator=(const RecordReading&) = delete;

   private:
    BackingStore& store_;
  };

 private:
  uint32_t ReadKeyAndOrder();
  void ConvertPage(void* buffer, int32_t pageMode) const;
  void ScrambleBytes(void* buffer, int32_t count, int32_t at) const;
  // The end of a transfer of count bytes at offset, which must stay below 2 GiB.
  int32_t TransferEnd(int32_t offset, int64_t count, const char* failureText) const;
  [[noreturn]] void RaiseDamaged(const char* what) const;
  // A short run at the position from the read-ahead window; false when the window cannot give it.
  bool RetrieveAhead(void* buffer, int32_t count);
  // The run from the window as it stands (no refill), the position moved past it; false when
  // RetrieveAhead would have to read the file or refuse.
  bool TakeAhead(void* buffer, int32_t count);
  static constexpr int32_t kAheadWindow = 4096;
  // A page from the mapping of the file; false when the page is to be read (a store in a log, a
  // file too small, a page past what was mapped or past what the file is known to hold, a file
  // cut short).
  bool RetrieveMapped(int32_t offset, void* buffer);
  // Count bytes at offset from the mapping as it stands; false when they are to be read.
  bool CopyMapped(int64_t offset, void* buffer, int32_t count);
  // A run at the position from the mapping that an earlier page read made of the file as now
  // open (never mapping it for the run): the file's bytes without a system call.
  bool RetrieveFromMapping(void* buffer, int32_t count);
  // Whether the mapping of the file as now open holds the bytes below `end`. A store opened for
  // reading only maps its file once per open file; one that is written maps ahead of the file's
  // end and maps again, larger, when its pages pass the mapping.
  bool MapFile(int64_t end);
  // The mapping is about to be replaced: one whose pages were handed out in place is kept.
  void RetireMapping();
  // A cut seen through the mapping: a store that is written reads its file from now on.
  bool GiveUpMapping();
  // What the store wrote reaches at least to `end` of the file.
  void NoteWritten(int64_t end) {
    if (end > fileBytes_) fileBytes_ = end;
  }

  // Read-ahead for a store opened for reading only: an opened store's header and records come a
  // few bytes at a time, one system call each without it. The window serves only reads that go on
  // where the previous one ended, so a read that goes back (one that looks again for a change)
  // reads the file. While the constructor reads the header, which goes back to the lead block
  // and on to 512 within one look at the file, the window serves any read inside it.
  std::unique_ptr<char[]> ahead_;
  bool readingHeader_ = false;
  // Written through now: open for writing and not kept read-only by its owner.
  bool Writes() const;
  int recordReads_ = 0;  // RecordReading scopes alive
  int32_t aheadAt_ = 0;
  int32_t aheadLength_ = 0;
  int32_t aheadNext_ = -1;
  int aheadDescriptor_ = -1;

  // The mapping follows the file it was made of: another descriptor or a reopen maps again.
  std::unique_ptr<StoreMapping> mapping_;
  int mapDescriptor_ = -1;
  uint32_t mapOpenings_ = 0;
  // Pages of mapping_ were handed out in place: it is never unmapped before the store goes, and
  // one made of a file opened again is kept beside it in retired_.
  bool handedInPlace_ = false;
  std::vector<std::unique_ptr<StoreMapping>> retired_;
  // For a store that is written: the bytes the file is known to hold (its size when it was looked
  // at, raised by the store's own writes), and whether a cut was seen.
  int64_t fileBytes_ = 0;
  bool mapGivenUp_ = false;
};

}  // namespace orvane
