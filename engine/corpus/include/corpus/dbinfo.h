// The database information of a database (its ".dbi" object): the field map, one eight-word
// record per document numbered by a dense document index, each document's value postings,
// and the holes that freed documents leave for a merge to fill again.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "nlp/fieldmap.h"
#include "ovkit/api.h"
#include "ovkit/creationstamp.h"
#include "ovkit/eltrange.h"
#include "ovkit/freelist.h"

namespace orvane {

class DocumentInfoSource;
class OSFile;

// Low 28 bits of a term value; all ones there means that there is none.
constexpr uint32_t kTermValueMask = 0x0FFFFFFFu;
inline bool HasTermValue(int32_t value) { return (static_cast<uint32_t>(value) & kTermValueMask) != kTermValueMask; }

// A document's record, eight words in stored order.
struct DocumentRecord {
  int32_t valueBytes;   // -1: a free index
  int32_t valueOffset;
  int32_t valueCount;
  int32_t firstTerm;
  int32_t termCount;
  int32_t regionStart;
  int32_t regionLength;
  int32_t regionTag;
};
static_assert(sizeof(DocumentRecord) == 32);

// One field value of a document, seven words in stored order.
struct ValuePosting {
  int32_t firstTerm;
  int32_t termCount;
  int32_t fieldCode;
  int32_t regionStart;
  int32_t regionLength;
  int32_t regionTag;
  int32_t handlerValue;
};
constexpr int32_t kValuePostingSize = 28;
static_assert(sizeof(ValuePosting) == kValuePostingSize);

class ORV_API DBInfo : public FieldMap, public EltRangeSupport {
 public:
  static constexpr const char* kTag = "DBI";
  static constexpr int kVersion = 1;
  static constexpr int32_t kPageSize = 8192;
  static constexpr int32_t kRecordsPerPage = 256;
  static constexpr int32_t kBlockSize = 65536;
  // The words of a new database's store: the index builder's flags are the store's block size,
  // one value posting.
  static constexpr int32_t kBuilderStoreFlags = 0x1C;

  // Eight header words in stored order.
  struct Header {
    int32_t documentCount;
    int32_t storeValues;
    int32_t lowestIndex;
    int32_t highestIndex;
    int32_t termTotal;
    int32_t pageTableOffset;
    int32_t pageTableWords;
    int32_t fieldMapOffset;
  };

  // Create form, on an empty or truncated file.
  DBInfo(OSFile* file, int storeValues, int32_t defaultFieldPlan, int recordUnknownFields, int32_t storeFlags);
  // Open form; a read-only one refuses every change.
  DBInfo(int writable, OSFile* file);
  ~DBInfo() override;

  static uint32_t DBInfoKey();

  void SaveIn();
  // 1 when a document was added.
  int AddDocument(DocumentInfoSource* source);
  // 1 when the document is live; a freed one still copies its record out.
  int GetDocumentInfo(int32_t index, DocumentRecord* record);
  // The records from index to the end of its page (at most to the highest index): their count
  // in *count, or null when there are none (past the highest, or a page never written). Good
  // until the next read; a walk over all records reads each page once.
  const DocumentRecord* RecordsFrom(int32_t index, int32_t* count);
  // GetDocumentInfo's answer without the record. Read-only, each record page is read once and
  // kept as bits: a query asks for every hit, in score order across the pages.
  int IsLive(int32_t index) {
    // A hit on a page already taken costs a bit test: no call, no page.
    if (!writable_ && index >= 0 && index <= header_.highestIndex) {
      const size_t page = static_cast<size_t>(index) / kRecordsPerPage;
      if (page < liveKnown_.size() && liveKnown_[page])
        return static_cast<int>((liveBits_[static_cast<size_t>(index) / 64] >> (index % 64)) & 1);
    }
    return TakeLive(index);
  }
  // Reads the record's value data, growing the buffer (malloc'd, capacity in bytes) as needed;
  // answers the bytes read.
  int32_t ReadValues(const DocumentRecord& record, char** buffer, int32_t* capacity);
  int GetDocumentInfoAndValues(int32_t index, DocumentRecord* record, char** buffer, int32_t* capacity);
  int FreeDocument(int32_t index);
  void FreeDocuments(int32_t first, int32_t count);
  // The index reached after n live steps (negative: backwards), or -1.
  int32_t NextLiveIndex(int32_t index, int32_t n);
  int32_t PreviousLiveIndex(int32_t index, int32_t n);
  // 1 when the record at the next index is a freed one; its first term value comes out.
  int FreedSlotTerm(int32_t* value);
  int GetCreationStamp(CreationStamp::Record* stamp);

  const Header& Info() const { return header_; }
  // An old file knows no subdocument total (-1): its reader settles it from the store.
  void SetSubdocTotal(int32_t total) { header_.termTotal = total; }
  int32_t NextIndex() const { return nextIndex_; }
  // The merge transaction fills a hole: the next document goes to its first index.
  void SetNextIndex(int32_t index) { nextIndex_ = index; }
  bool IsWritable() const { return writable_ != 0; }
  bool StoresValues() const { return header_.storeValues != 0; }
  int32_t PageTableWord(int32_t i) const { return static_cast<int32_t>(pageTable_.at(static_cast<size_t>(i))); }
  int32_t PageTableLength() const { return static_cast<int32_t>(pageTable_.size()); }
  DualHoleExternalFree& FreeList() { return freeList_; }
  // A live document's text moved to another place: its region and its values' regions are
  // replaced in place (the same count of values, so no value data moves). 0 for a read-only
  // table, a free index or another count.
  int MoveRegions(int32_t index, const DocumentRecord& record, const ValuePosting* values);

 private:
  // IsLive beyond the bits taken: a record read, or a page's bits taken.
  int TakeLive(int32_t index);
  // The record of an index in the page buffer, or null.
  DocumentRecord* GetRecord(int32_t index, int markDirty, int create);
  // Eight consecutive pages at a 64 KiB boundary, at the end of the store.
  int32_t AllocateBlock();
  void MakeCurrent(int32_t pageOffset, bool fresh, int markDirty);
  void FlushPage();
  void WriteValues(DocumentRecord* record, DocumentInfoSource* source);
  // Frees a live record's values; step 2 of freeing. False for a free or missing one.
  bool ReleaseRecord(int32_t index, DocumentRecord* copy);
  void RecordHole(int32_t first, int32_t count, int32_t firstTerm, int32_t termSpan);
  // Drops the holes at or beyond the next index, which a later addition will take anyway.
  void DropTrailingHoles();
  void BecomeEmpty();
  // Whether a byte range reaches into a block of record pages.
  bool OverlapsBlock(int32_t offset, int32_t length) const;
  void ReadRoot();
  [[noreturn]] void Damaged(const char* what) const;

  Header header_;
  int32_t nextIndex_ = 0;
  int32_t writable_ = 1;
  DualHoleExternalFree freeList_;
  std::vector<uint32_t> pageTable_;
  std::vector<int32_t> blocks_;  // block offsets, ascending
  std::vector<char> page_;
  int32_t pageOffset_ = -1;
  int32_t pageDirty_ = 0;
  std::vector<uint64_t> liveBits_;   // kRecordsPerPage bits per record page
  std::vector<uint8_t> liveKnown_;  // per record page: its bits were taken
};

// The source of one document's record and value postings for DBInfo::AddDocument.
class ValueIterator {
 public:
  virtual ~ValueIterator() = default;
  // 1 with the next posting.
  virtual int NextValue(const ValuePosting** posting) = 0;
};

class DocumentInfoSource {
 public:
  virtual ~DocumentInfoSource() = default;
  // Null when there is no document.
  virtual const DocumentRecord* Record() = 0;
  // The postings as one block, or null when they come through the iterator.
  virtual const ValuePosting* ValueBlock() { return nullptr; }
  // Owned by the caller.
  virtual ValueIterator* NewValueIterator() = 0;
};

// Writes the header, the field names, every live record with its postings and the holes.
ORV_API void DumpDBInfo(DBInfo& info, std::ostream& out);

// A ".dbi" file of its own, as the tools make and read one (a database keeps its DBInfo in
// its object file table instead). The file is closed with the object.
class ORV_API DBInfoFile {
 public:
  // A new file (an existing one is replaced); it keeps value postings unless told otherwise.
  static std::unique_ptr<DBInfoFile> Create(const char* path, int storeValues = 1);
  static std::unique_ptr<DBInfoFile> Open(const char* path, int writable);
  ~DBInfoFile();

  DBInfo& Info() { return *info_; }
  void Save() { info_->SaveIn(); }

 private:
  DBInfoFile() = default;
  std::unique_ptr<OSFile> file_;
  std::unique_ptr<DBInfo> info_;
};

}  // namespace orvane
