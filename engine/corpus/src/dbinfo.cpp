/*
 * Stores fixed-size document records by index in a paged file, with the value postings of a
 * document in a separate byte range of the same store. GetRecord finds a record through the page
 * table and brings its page into the single page buffer, so a record pointer is good only until
 * another page becomes current. A freed document keeps its record with valueBytes set to -1, and
 * runs of freed indices go to the free list as holes. SaveIn writes the page table, field map and
 * free list, then the root that holds their offsets; ReadRoot checks these when the file is opened
 * again.
 */
#include "corpus/dbinfo.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

TraceModule& DBInfoModule() {
  static TraceModule module("DBINFO");
  return module;
}
// Looked up, or made, at program start.
[[maybe_unused]] TraceModule& gDBInfoModule = DBInfoModule();

constexpr int32_t kPagesPerBlock = DBInfo::kBlockSize / DBInfo::kPageSize;
constexpr int32_t kIndicesPerHalf = kPagesPerBlock * DBInfo::kRecordsPerPage;  // 2048
// Block numbers are 16-bit halves of a page-table word, and every offset stays below 2 GiB.
constexpr int32_t kLastBlock = (INT32_MAX - DBInfo::kBlockSize) / DBInfo::kBlockSize;
// Enough words for every non-negative 32-bit index.
constexpr int32_t kMostPageTableWords = static_cast<int32_t>((int64_t{INT32_MAX} + 1) / (2 * kIndicesPerHalf));

// Block sizes of the store's byte allocations stay whole words, so that value data is
// transferred as words.
int32_t WordBlockSize(int32_t flags) { return flags < 1 ? 0 : (flags + 3) & ~3; }

// The sum is formed in 64 bits and held to 0 or more, since a negative total means that the total
// is unknown.
int32_t ClampedTotal(int64_t total) { return static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX)); }

}  // namespace

uint32_t DBInfo::DBInfoKey() { return Version::MakeKey(kTag, kVersion); }

DBInfo::DBInfo(OSFile* file, int storeValues, int32_t defaultFieldPlan, int recordUnknownFields, int32_t storeFlags)
    : FieldMap(1, defaultFieldPlan, recordUnknownFields, 2, 8),
      EltRangeSupport(file, kPageSize, WordBlockSize(storeFlags)),
      header_{0, storeValues ? 1 : 0, -1, -1, 0, -1, 1, -1},
      freeList_(8),
      page_(kPageSize) {
  // Even an empty database has its first block, which keeps the rule that the high half of a
  // page-table word is never 0.
  pageTable_.push_back(static_cast<uint32_t>(AllocateBlock() / kBlockSize) << 16);
  MakeCurrent(static_cast<int32_t>(pageTable_[0] >> 16) * kBlockSize, true, 1);
}

DBInfo::DBInfo(int writable, OSFile* file)
    : FieldMap(writable ? 1 : 0, 0x100, 1, 2, 8),
      EltRangeSupport(file),
      header_{0, 0, -1, -1, 0, -1, 1, -1},
      writable_(writable ? 1 : 0),
      freeList_(8),
      page_(kPageSize) {
  ReadRoot();
}

DBInfo::~DBInfo() = default;

void DBInfo::Damaged(const char* what) const {
  // A system error left from some earlier call has nothing to do with damaged contents.
  errno = 0;
  ORV_RAISE(FileException, FileName(), what);
}

void DBInfo::ReadRoot() {
  int32_t size = file->Seek(0, 2);
  // The seek moved the file's real position, so the remembered one must follow.
  filePointer = size;
  int version = Version::CheckVersion(static_cast<uint32_t>(RetrieveInt()), kTag);
  if (version != 0 && version != 1) FatalError("Invalid DBInfo version key.");
  // Version 1 has the offset of the free list between the key and the header; version 0 has no
  // list. The list lies elsewhere, so the reading position is put back afterwards.
  if (version == 1) {
    int32_t freeListAt = RetrieveInt();
    if (freeListAt < pageSize || freeListAt > size - 8) Damaged("Damaged database information in file");
    int32_t back = position;
    position = freeListAt;
    freeList_.ReadFrom(this);
    position = back;
  }
  if (RetrieveIntSeq(&header_, static_cast<int32_t>(sizeof header_)) != static_cast<int32_t>(sizeof header_))
    Damaged("Damaged database information in file");
  // Version 0 has no usable term total; -1 marks it unknown, and later additions and removals
  // leave it so.
  if (version == 0) header_.termTotal = -1;
  const Header& h = header_;
  // Checked before a size or offset from the file is used. Both index bounds are -1 or neither is,
  // and the page table must reach the highest index: one word covers 4096 indices, so with one
  // word the highest is at most 4095.
  bool bad = h.documentCount < 0 || (h.storeValues != 0 && h.storeValues != 1) ||
             h.pageTableWords < 1 || h.pageTableWords > kMostPageTableWords ||
             (h.lowestIndex == -1) != (h.highestIndex == -1) || h.lowestIndex < -1 ||
             h.lowestIndex > h.highestIndex ||
             h.highestIndex >= static_cast<int64_t>(h.pageTableWords) * 2 * kIndicesPerHalf ||
             h.pageTableOffset < pageSize || h.pageTableOffset > size - 4 * static_cast<int64_t>(h.pageTableWords) ||
             h.fieldMapOffset < pageSize || h.fieldMapOffset >= size;
  if (bad) Damaged("Damaged database information in file");
  int32_t rootEnd = position;

  pageTable_.assign(static_cast<size_t>(h.pageTableWords), 0);
  position = h.pageTableOffset;
  int32_t tableBytes = 4 * h.pageTableWords;
  if (RetrieveIntSeq(pageTable_.data(), tableBytes) != tableBytes) Damaged("Damaged database information in file");
  // Every block named lies wholly inside the store; the even half of a word is always there.
  auto blockOk = [this](uint32_t block) {
    // Block 0 is refused because a zero half means that no block is there.
    return block >= 1 && block <= static_cast<uint32_t>(kLastBlock) &&
           static_cast<int64_t>(block) * kBlockSize + kBlockSize <= endOffset;
  };
  for (uint32_t word : pageTable_) {
    if (!blockOk(word >> 16) || ((word & 0xFFFF) != 0 && !blockOk(word & 0xFFFF)))
      Damaged("Damaged database information in file");
    blocks_.push_back(static_cast<int32_t>(word >> 16) * kBlockSize);
    if (word & 0xFFFF) blocks_.push_back(static_cast<int32_t>(word & 0xFFFF) * kBlockSize);
  }
  // OverlapsBlock searches this list by halves and needs it sorted. Sorting also brings equal
  // blocks together: two halves naming one block would make different indices share records.
  std::sort(blocks_.begin(), blocks_.end());
  if (std::adjacent_find(blocks_.begin(), blocks_.end()) != blocks_.end()) Damaged("Damaged database information in file");

  position = h.fieldMapOffset;
  FieldMap::ReadFrom(*this, 0);
  position = rootEnd;
  // New documents go after the highest index, or at 0 in an empty database.
  nextIndex_ = h.highestIndex == -1 ? 0 : h.highestIndex + 1;
}

void DBInfo::SaveIn() {
  if (!writable_) return;
  // The page buffer may hold changes that the store has not seen yet.
  FlushPage();
  ExternalMemoryHeap::SaveIn(1);
  // The root's place is kept while the parts are written behind the saved end, and it is written
  // last because it holds their offsets. Key, free-list offset and header must stand in the order
  // in which ReadRoot takes them.
  int32_t root = position;
  header_.pageTableOffset = savedEnd_;
  header_.pageTableWords = static_cast<int32_t>(pageTable_.size());
  position = savedEnd_;
  StoreIntSeq(pageTable_.data(), 4 * header_.pageTableWords, true);
  header_.fieldMapOffset = position;
  if (std::ostream* out = DBInfoModule()->Stream(WriteMode))
    *out << "DBI>> Documents: " << header_.documentCount << "\tfieldMapOffset: " << header_.fieldMapOffset << std::endl;
  FieldMap::SaveIn(*this, 0);
  int32_t freeListAt = position;
  freeList_.SaveIn(this);
  // Moves the saved end past the parts just written.
  savedEnd_ = position;
  position = root;
  StoreInt(static_cast<int32_t>(DBInfoKey()));
  StoreInt(freeListAt);
  StoreIntSeq(&header_, static_cast<int32_t>(sizeof header_), true);
}

// Records and pages

int32_t DBInfo::AllocateBlock() {
  // Whole aligned runs are taken at the end: giving unaligned pages back to the free-page
  // list and taking "another" would get the same page again for ever. The pages skipped to
  // reach the boundary stay free for the value data.
  int64_t end = endOffset;
  // Rounds up to a block boundary: an end at two and a half blocks gives the start of block 3, and
  // the half block between is freed. The sum is in 64 bits, so it cannot overflow before the limit
  // is tested.
  int64_t at = (end + kBlockSize - 1) / kBlockSize * kBlockSize;
  if (at / kBlockSize > kLastBlock) {
    errno = EFBIG;
    file->RaiseError("Failure writing file");
  }
  if (at > end) FreeRange(static_cast<int32_t>(end), static_cast<int32_t>(at - end));
  endOffset = static_cast<int32_t>(at + kBlockSize);
  // Inserted in place, so the list stays sorted for OverlapsBlock.
  blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), static_cast<int32_t>(at)), static_cast<int32_t>(at));
  // Written as zeros now, so that a page read before its first write holds no stale bytes.
  std::vector<char> zeros(static_cast<size_t>(pageSize), '\0');
  for (int32_t p = 0; p < kPagesPerBlock; ++p)
    StorePage(static_cast<int32_t>(at) + p * pageSize, zeros.data(), kRawPage, false);
  return static_cast<int32_t>(at);
}

// Writes the buffer if it is changed; the page stays current and is clean afterwards.
void DBInfo::FlushPage() {
  if (pageOffset_ < 0 || !pageDirty_) return;
  StorePage(pageOffset_, page_.data(), kWordPage, true);
  pageDirty_ = 0;
}

void DBInfo::MakeCurrent(int32_t pageOffset, bool fresh, int markDirty) {
  FlushPage();
  // No page is current while the buffer is refilled. If the read throws, a half-filled buffer is
  // not taken for the old page or the new one.
  pageOffset_ = -1;
  if (fresh)
    std::memset(page_.data(), 0, page_.size());
  else
    RetrievePage(pageOffset, page_.data(), kWordPage);
  pageOffset_ = pageOffset;
  pageDirty_ = markDirty ? 1 : 0;
}

// Returns a pointer into the page buffer, or null when the index has no page and create is 0.
// Creating can add just the next word of the page table, so an index further out also gives null.
DocumentRecord* DBInfo::GetRecord(int32_t index, int markDirty, int create) {
  if (index < 0) return nullptr;
  // Index 7000 is in word 1, odd half, page 3 of the block, record 88 of the page.
  size_t word = static_cast<size_t>(index) >> 12;
  bool odd = ((index >> 11) & 1) != 0;
  int32_t page = (index >> 8) & (kPagesPerBlock - 1);
  bool fresh = false;
  if (create && word == pageTable_.size()) {
    int32_t block = AllocateBlock();
    pageTable_.push_back(static_cast<uint32_t>(block / kBlockSize) << 16);
    // The new block serves the even half. For an odd index it is still made, and the odd block
    // follows below.
    fresh = !odd;
  }
  if (word >= pageTable_.size()) return nullptr;
  uint32_t& entry = pageTable_[word];
  uint32_t block = odd ? (entry & 0xFFFF) : (entry >> 16);
  if (block == 0) {
    if (!create) return nullptr;
    block = static_cast<uint32_t>(AllocateBlock() / kBlockSize);
    // The low half was 0, so the OR sets it and leaves the even block in the high half.
    entry |= block;
    fresh = true;
  }
  int32_t pageOffset = static_cast<int32_t>(block) * kBlockSize + page * kPageSize;
  if (pageOffset != pageOffset_)
    MakeCurrent(pageOffset, fresh, markDirty);
  else if (markDirty)
    pageDirty_ = 1;
  return reinterpret_cast<DocumentRecord*>(page_.data()) + (index & (kRecordsPerPage - 1));
}

// Documents

int DBInfo::AddDocument(DocumentInfoSource* source) {
  if (!writable_ || !source) return 0;
  const DocumentRecord* given = source->Record();
  if (!given) return 0;
  // Works on a copy, because the value size and offset may be changed before the record is stored.
  DocumentRecord in = *given;
  if (in.valueBytes < 0 || in.valueBytes % kValuePostingSize != 0)
    InvalidArgumentError("(valueBytes >= 0) && (valueBytes % 28 == 0)", "DBInfo::AddDocument");
  int32_t index = nextIndex_;
  // The largest index is refused as well, since the index after it would overflow.
  if (index < 0 || index == INT32_MAX) InvalidArgumentError("(nextIndex >= 0)", "DBInfo::AddDocument");
  // A live document is never overwritten: the next index must be free.
  if (index <= header_.highestIndex) {
    // Records past the highest index are not tested: one never written is all zeros, and a
    // valueBytes of 0 would pass for a live document.
    DocumentRecord* there = GetRecord(index, 0, 0);
    if (there && there->valueBytes >= 0) InvalidArgumentError("(the next index is free)", "DBInfo::AddDocument");
  }
  if (!header_.storeValues) {
    // Nothing is stored, so no offset may promise data.
    in.valueBytes = 0;
  } else if (in.valueBytes > 0) {
    WriteValues(&in, source);
  }
  // Fetched after the values are written, since that may take the page buffer.
  DocumentRecord* r = GetRecord(index, 1, 1);
  if (!r) InvalidArgumentError("(record != NULL)", "DBInfo::AddDocument");
  *r = in;
  if (header_.documentCount < INT32_MAX) ++header_.documentCount;
  if (header_.termTotal >= 0) header_.termTotal = ClampedTotal(int64_t(header_.termTotal) + in.termCount);
  if (header_.lowestIndex == -1 || header_.lowestIndex > index) header_.lowestIndex = index;
  if (header_.highestIndex < index) header_.highestIndex = index;
  nextIndex_ = index + 1;
  return 1;
}

// Allocates room for the promised bytes, notes the offset in the record and writes the postings,
// in one go if the source has them as a block.
void DBInfo::WriteValues(DocumentRecord* record, DocumentInfoSource* source) {
  int32_t bytes = record->valueBytes;
  int32_t offset = Allocate(bytes);
  record->valueOffset = offset;
  if (const ValuePosting* block = source->ValueBlock()) {
    WriteInts(const_cast<ValuePosting*>(block), offset, bytes, 1);
    return;
  }
  // Streamed through one page-sized buffer whose first fill ends at a page boundary of the
  // store; never more than the record promised, and zeros for what the source did not give.
  std::vector<char> buffer(static_cast<size_t>(kPageSize));
  int32_t room = kPageSize - offset % kPageSize;
  int32_t fill = 0;
  int32_t at = offset;
  int32_t left = bytes;
  // Copies n bytes into the buffer, or zeros for null data, and writes it out when full. A posting
  // that crosses a page boundary is split between two fills.
  auto put = [&](const char* data, int32_t n) {
    while (n > 0) {
      int32_t k = n < room - fill ? n : room - fill;
      if (data) {
        std::memcpy(buffer.data() + fill, data, static_cast<size_t>(k));
        data += k;
      } else {
        std::memset(buffer.data() + fill, 0, static_cast<size_t>(k));
      }
      fill += k;
      n -= k;
      if (fill == room) {
        WriteInts(buffer.data(), at, fill, 0);
        at += fill;
        fill = 0;
        room = kPageSize;
      }
    }
  };
  std::unique_ptr<ValueIterator> values(source->NewValueIterator());
  const ValuePosting* posting;
  // The byte count is a multiple of the posting size, so left reaches exactly 0; postings beyond
  // the promised number are not read.
  while (left > 0 && values && values->NextValue(&posting) && posting) {
    put(reinterpret_cast<const char*>(posting), kValuePostingSize);
    left -= kValuePostingSize;
  }
  if (left > 0) put(nullptr, left);
  if (fill > 0) WriteInts(buffer.data(), at, fill, 0);
}

// Replaces the region fields and the value postings of a live document in place. Size and offset
// must match the stored record, so nothing is allocated or freed, and the counts and term fields
// stay as they are.
int DBInfo::MoveRegions(int32_t index, const DocumentRecord& record, const ValuePosting* values) {
  if (!writable_ || index < 0 || index > header_.highestIndex) return 0;
  DocumentRecord* r = GetRecord(index, 0, 0);
  if (!r || r->valueBytes < 0 || r->valueBytes != record.valueBytes || r->valueOffset != record.valueOffset) return 0;
  const DocumentRecord old = *r;
  if (header_.storeValues && old.valueBytes > 0) {
    if (!values || old.valueOffset < pageSize || static_cast<int64_t>(old.valueOffset) + old.valueBytes > endOffset ||
        OverlapsBlock(old.valueOffset, old.valueBytes))
      Damaged("Damaged document values in file");
    // WriteInts is given a copy, so the caller's postings stay as they were.
    std::vector<ValuePosting> copy(values, values + old.valueBytes / kValuePostingSize);
    WriteInts(copy.data(), old.valueOffset, old.valueBytes, 1);
  }
  // The value write may have taken the page buffer: the record is found again.
  r = GetRecord(index, 1, 0);
  if (!r) return 0;
  r->regionStart = record.regionStart;
  r->regionLength = record.regionLength;
  r->regionTag = record.regionTag;
  return 1;
}

int DBInfo::GetDocumentInfo(int32_t index, DocumentRecord* record) {
  if (index < 0 || index > header_.highestIndex) return 0;
  DocumentRecord* r = GetRecord(index, 0, 0);
  if (!r) return 0;
  *record = *r;
  // The copy is filled for a freed document too; only the answer 0 tells that it is not live.
  return r->valueBytes >= 0 ? 1 : 0;
}

const DocumentRecord* DBInfo::RecordsFrom(int32_t index, int32_t* count) {
  *count = 0;
  if (index < 0 || index > header_.highestIndex) return nullptr;
  const DocumentRecord* r = GetRecord(index, 0, 0);
  if (!r) return nullptr;
  // Setting the low 8 bits gives the last index of the page. For index 300 that is 511; with a
  // highest index of 400 the count is 101. Freed records are among them.
  const int32_t pageLast = index | (kRecordsPerPage - 1);
  *count = std::min(pageLast, header_.highestIndex) - index + 1;
  return r;
}

int DBInfo::TakeLive(int32_t index) {
  if (index < 0 || index > header_.highestIndex) return 0;
  // A writable database can change between calls, so the record itself is asked. A read-only one
  // remembers the answers in bits, gathered a page at a time.
  if (writable_) {
    DocumentRecord* r = GetRecord(index, 0, 0);
    return r && r->valueBytes >= 0 ? 1 : 0;
  }
  constexpr int32_t kWords = kRecordsPerPage / 64;
  size_t page = static_cast<size_t>(index) / kRecordsPerPage;
  if (page >= liveKnown_.size()) {
    liveKnown_.resize(static_cast<size_t>(header_.highestIndex) / kRecordsPerPage + 1);
    liveBits_.resize(liveKnown_.size() * kWords);
  }
  if (!liveKnown_[page]) {
    int32_t first = static_cast<int32_t>(page) * kRecordsPerPage;
    // The page's first record: the page buffer holds all of them.
    const DocumentRecord* records = GetRecord(first, 0, 0);
    uint64_t* bits = &liveBits_[page * kWords];
    for (int32_t i = 0; records && i < kRecordsPerPage && first + i <= header_.highestIndex; ++i)
      if (records[i].valueBytes >= 0) bits[i / 64] |= uint64_t{1} << (i % 64);
    // Noted even if the page has no records, so that it is not looked up again; its bits stay 0.
    liveKnown_[page] = 1;
  }
  // A page fills exactly 4 words, so the index divided by 64 finds the word directly: index 300 is
  // bit 44 of word 4.
  return static_cast<int>((liveBits_[static_cast<size_t>(index) / 64] >> (index % 64)) & 1);
}

// Reads the values into the caller's buffer, which must be null or from malloc, as it is grown by
// realloc and never shrunk. A record without values, or a freed one, gives 0 and leaves the buffer
// alone.
int32_t DBInfo::ReadValues(const DocumentRecord& record, char** buffer, int32_t* capacity) {
  int32_t bytes = record.valueBytes;
  if (bytes <= 0) return 0;
  if (bytes % 4 != 0 || record.valueOffset < pageSize ||
      static_cast<int64_t>(record.valueOffset) + bytes > endOffset)
    Damaged("Damaged document values in file");
  if (*capacity < bytes || !*buffer) {
    // Growing for data that the file cannot hold would only waste memory; up to a page it is
    // no waste, and the read below finds values that the file cuts short.
    if (bytes > pageSize) {
      int32_t size = file->Seek(0, 2);
      filePointer = size;
      if (static_cast<int64_t>(record.valueOffset) + bytes > size) Damaged("Damaged document values in file");
    }
    void* grown = std::realloc(*buffer, static_cast<size_t>(bytes));
    // After a failed realloc the old block is still valid and still the caller's, so the pointer
    // is replaced only on success.
    if (!grown) Sysmem::ThrowMemoryExhausted();
    *buffer = static_cast<char*>(grown);
    *capacity = bytes;
  }
  position = record.valueOffset;
  if (RetrieveIntSeq(*buffer, bytes) != bytes) Damaged("Damaged document values in file");
  return bytes;
}

int DBInfo::GetDocumentInfoAndValues(int32_t index, DocumentRecord* record, char** buffer, int32_t* capacity) {
  if (!GetDocumentInfo(index, record)) return 0;
  ReadValues(*record, buffer, capacity);
  return 1;
}

// Marks a live record as freed, gives its value bytes back and adjusts the counts. False for an
// index without a live document, so a second release changes nothing. Bounds and holes are left to
// the caller.
bool DBInfo::ReleaseRecord(int32_t index, DocumentRecord* copy) {
  DocumentRecord* r = GetRecord(index, 0, 0);
  if (!r || r->valueBytes < 0) return false;
  *copy = *r;
  // A damaged term count would reach the free list as a negative span, which no save reopens.
  if (copy->termCount < 0) copy->termCount = 0;
  // Value data of a damaged record never frees bytes of the record pages.
  if (r->valueBytes > 0 && !OverlapsBlock(r->valueOffset, r->valueBytes)) Free(r->valueOffset, r->valueBytes);
  // The pointer r still refers to the page buffer, so nothing since GetRecord may have made
  // another page current. The other fields stay, and FreedSlotTerm reads the first term from them.
  r->valueBytes = -1;
  pageDirty_ = 1;
  // Counts of a damaged file may not match its records: they stop at their bounds.
  if (header_.documentCount > 0) --header_.documentCount;
  if (header_.termTotal >= 0) header_.termTotal = ClampedTotal(int64_t(header_.termTotal) - copy->termCount);
  return true;
}

bool DBInfo::OverlapsBlock(int32_t offset, int32_t length) const {
  int64_t end = static_cast<int64_t>(offset) + length;
  // The last block that starts before the end of the range.
  auto it = std::lower_bound(blocks_.begin(), blocks_.end(), end);
  if (it == blocks_.begin()) return false;
  --it;
  // Testing this one block is enough, since blocks do not overlap and the earlier ones end sooner.
  // A range that starts exactly at its end does not overlap it.
  return static_cast<int64_t>(*it) + kBlockSize > offset;
}

void DBInfo::RecordHole(int32_t first, int32_t count, int32_t firstTerm, int32_t termSpan) {
  try {
    freeList_.FreeBlock(first, count, firstTerm, termSpan);
  } catch (const DualHoleExternalFree::BlockOverlap&) {
    // Term values that do not rise with the index (documents without terms among them)
    // cannot be listed; the indices stay free but are not offered for reuse.
    if (std::ostream* out = DBInfoModule()->Stream(WarningMode))
      *out << "DBInfo: hole at " << first << " of " << count << " not listed" << std::endl;
  }
}

// Removes holes that start at or after the next index, because those indices are given out again
// by counting up. The next index must therefore be set before the call.
void DBInfo::DropTrailingHoles() {
  int32_t p1, s1, p2, s2;
  while (freeList_.GetLast(&p1, &s1, &p2, &s2) && p1 >= nextIndex_) freeList_.RemoveLast();
}

void DBInfo::BecomeEmpty() {
  header_.lowestIndex = header_.highestIndex = -1;
  // With the next index at 0, the call below removes all holes.
  nextIndex_ = 0;
  DropTrailingHoles();
}

int DBInfo::FreeDocument(int32_t index) {
  if (!writable_ || index < 0 || index > header_.highestIndex) return 0;
  DocumentRecord old;
  if (!ReleaseRecord(index, &old)) return 0;
  if (index == header_.highestIndex) {
    if (index == header_.lowestIndex) {
      BecomeEmpty();
    } else {
      // Skips neighbours freed earlier. With 5 to 9 in use and 8 already freed, freeing 9 makes
      // the highest index 7 and the next index 8, and the hole at 8 is dropped. No hole is listed
      // for 9 either.
      header_.highestIndex = PreviousLiveIndex(index, 1);
      if (nextIndex_ > header_.highestIndex + 1) nextIndex_ = header_.highestIndex + 1;
      DropTrailingHoles();
    }
    return 1;
  }
  if (index == header_.lowestIndex) header_.lowestIndex = NextLiveIndex(index, 1);
  // The first term is cut to its value bits, as the free list orders holes by plain term values.
  RecordHole(index, 1, static_cast<int32_t>(static_cast<uint32_t>(old.firstTerm) & kTermValueMask), old.termCount);
  return 1;
}

void DBInfo::FreeDocuments(int32_t first, int32_t count) {
  if (!writable_ || count <= 0) return;
  const int32_t highest = header_.highestIndex;
  if (first < 0 || first > highest) {
    if (std::ostream* out = DBInfoModule()->Stream(WarningMode))
      *out << "DBInfo::FreeDocuments: given index " << first << " is beyond max index " << highest << std::endl;
    return;
  }
  // Summed in 64 bits, because first plus count may pass the 32-bit range.
  if (static_cast<int64_t>(first) + count - 1 > highest) {
    if (std::ostream* out = DBInfoModule()->Stream(WarningMode))
      *out << "DBInfo::FreeDocuments: given doc count " << count << " is beyond max index " << highest << std::endl;
    count = highest - first + 1;
  }
  const int32_t last = first + count - 1;
  const bool coversLowest = first <= header_.lowestIndex;
  const bool coversHighest = last == highest;

  // Holes for the runs of documents freed now; indices already free are listed already.
  struct Run {
    int32_t first, count, term, span;
  };
  std::vector<Run> runs;
  for (int32_t i = first; i <= last; ++i) {
    DocumentRecord old;
    if (!ReleaseRecord(i, &old)) continue;
    int32_t term = static_cast<int32_t>(static_cast<uint32_t>(old.firstTerm) & kTermValueMask);
    if (!runs.empty() && runs.back().first + runs.back().count == i) {
      Run& run = runs.back();
      ++run.count;
      // The span runs from the first term of the run to the end of its last document: a run from
      // term 100 whose last document starts at 150 with 30 terms spans 80.
      run.span = static_cast<int32_t>(static_cast<int64_t>(term) - run.term + old.termCount);
    } else {
      runs.push_back(Run{i, 1, term, old.termCount});
    }
  }

  if (coversLowest) {
    // The range has been released by now, so the search passes over it. A range wholly below the
    // lowest index gets that same index back.
    int32_t next = coversHighest ? -1 : NextLiveIndex(last, 1);
    if (next == -1) {
      BecomeEmpty();
      return;
    }
    header_.lowestIndex = next;
  } else if (coversHighest) {
    header_.highestIndex = PreviousLiveIndex(first, 1);
    if (nextIndex_ > header_.highestIndex + 1) nextIndex_ = header_.highestIndex + 1;
    DropTrailingHoles();
    // No holes are listed, because the freed indices lie above the new highest index.
    return;
  }
  for (const Run& run : runs) RecordHole(run.first, run.count, run.term, run.span);
}

// Goes n live documents forward from the index, or backward for a negative n, and gives -1 when
// there are not that many. With n = 0 an index within the bounds comes back as it is, live or not.
int32_t DBInfo::NextLiveIndex(int32_t index, int32_t n) {
  if (index < 0) return -1;
  // The smallest 32-bit value has no positive counterpart, so it is not negated.
  if (n < 0) return n == INT32_MIN ? -1 : PreviousLiveIndex(index, -n);
  if (header_.lowestIndex < 0) return -1;
  int32_t i = index;
  int32_t steps = 0;
  if (i < header_.lowestIndex) {
    i = header_.lowestIndex;
    // The lowest index is live, so reaching it from below counts as one step: from 3 with the
    // lowest at 10, n = 1 gives 10.
    steps = 1;
  }
  if (i > header_.highestIndex || steps > n) return -1;
  while (steps < n) {
    if (i >= header_.highestIndex) return -1;
    ++i;
    DocumentRecord* r = GetRecord(i, 0, 0);
    if (r && r->valueBytes >= 0) ++steps;
  }
  return i;
}

// The mirror of NextLiveIndex: an index above the highest first drops to the highest, which counts
// as one step.
int32_t DBInfo::PreviousLiveIndex(int32_t index, int32_t n) {
  if (index < 0) return -1;
  if (n < 0) return n == INT32_MIN ? -1 : NextLiveIndex(index, -n);
  if (header_.highestIndex < 0) return -1;
  int32_t i = index;
  int32_t steps = 0;
  if (i > header_.highestIndex) {
    i = header_.highestIndex;
    steps = 1;
  }
  if (i < header_.lowestIndex || steps > n) return -1;
  while (steps < n) {
    if (i <= header_.lowestIndex) return -1;
    --i;
    DocumentRecord* r = GetRecord(i, 0, 0);
    if (r && r->valueBytes >= 0) ++steps;
  }
  return i;
}

int DBInfo::FreedSlotTerm(int32_t* value) {
  DocumentRecord* r = GetRecord(nextIndex_, 0, 0);
  // Tests for exactly -1, the mark of a freed record; a page not yet written reads as 0 and does
  // not match.
  if (!r || r->valueBytes != -1) return 0;
  *value = r->firstTerm;
  return 1;
}

int DBInfo::GetCreationStamp(CreationStamp::Record* stamp) {
  BackingStore::GetCreationStamp(*stamp);
  return 1;
}

}  // namespace orvane
