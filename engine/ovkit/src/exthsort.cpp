#include "ovkit/exthsort.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "cacheutil.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "traced.h"
#include "win32/crtio.h"

namespace orvane {

namespace {

int CompareOffsets(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(x, y);
}

constexpr int32_t kRegionBytes = static_cast<int32_t>(sizeof(ExternalMemoryHeap::Region));

// The size of the store's file; the store seeks again before its next byte transfer.
int32_t StoreFileSize(BackingStore& store) {
  int32_t size = store.file->Seek(0, 2);
  store.filePointer = size;
  return size;
}

// Plain transfers on a sort file at its current position. The store's own idea of where its
// file stands is dropped, so that its next byte transfer seeks.
int32_t RawRead(OSFile* file, void* buffer, int32_t count) {
  auto* p = static_cast<char*>(buffer);
  int32_t got = 0;
  while (got < count) {
    int n = _read(file->Descriptor(), p + got, static_cast<unsigned>(count - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      file->RaiseError("Failure reading file");
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

void RawWrite(OSFile* file, const void* buffer, int32_t count) {
  if (count > 0 && _write(file->Descriptor(), buffer, static_cast<unsigned>(count)) != count)
    file->RaiseError("Failure writing file");
}

}  // namespace

// ExternalMemoryHeap

ExternalMemoryHeap::ExternalMemoryHeap(OSFile* file, int32_t P, int32_t blockSize)
    : BackingStore(file, P, true),
      blockSize_(blockSize >= 1 ? blockSize : (P / 32 >= 1 ? P / 32 : 1)),
      freeRegions_(4, 4, IdentityAccessor, CompareOffsets, 0, 1, nullptr, 16 * kRegionBytes, 16 * kRegionBytes) {}

ExternalMemoryHeap::ExternalMemoryHeap(OSFile* file)
    : BackingStore(file),
      blockSize_(1),
      freeRegions_(4, 4, IdentityAccessor, CompareOffsets, 0, 1, nullptr, 16 * kRegionBytes, 16 * kRegionBytes) {
  ReadState();
}

ExternalMemoryHeap::~ExternalMemoryHeap() = default;

uint32_t ExternalMemoryHeap::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void ExternalMemoryHeap::Damaged() const { RaiseDamagedCache(this, "Damaged external memory heap record in file"); }

ExternalMemoryHeap::Region ExternalMemoryHeap::FreeRegion(int32_t index) const {
  auto& map = const_cast<LinStkMap&>(freeRegions_);
  if (index < 0 || index >= map.Count()) return Region{-1, 0};
  return reinterpret_cast<const Region*>(map.Entries().Base())[index];
}

void ExternalMemoryHeap::ReadState() {
  int version = Version::CheckVersion(static_cast<uint32_t>(RetrieveInt()), kTag);
  if (version > 1) FatalError("Invalid ExternalMemoryHeap version key.");
  if (version == 1) scramble_ = RetrieveInt();
  int32_t block = RetrieveInt();
  int32_t M = RetrieveInt();
  int32_t back = position;
  int32_t size = StoreFileSize(*this);
  // At M: the map's four header words, its entries, the stack's byte count, the page offsets.
  if (block < 1 || M < 0 || M > size - 20) Damaged();
  position = M;
  RetrieveInt();
  int32_t keySize = RetrieveInt();
  int32_t entrySize = RetrieveInt();
  int32_t count = RetrieveInt();
  if (keySize != 4 || entrySize != kRegionBytes || count < 0 || static_cast<int64_t>(count) * kRegionBytes > size - M - 20)
    Damaged();
  ReadAgainFrom(M);
  freeRegions_.ReadFrom(*this);
  int32_t stackBytes = RetrieveInt();
  if (stackBytes < 0 || stackBytes % 4 != 0 || stackBytes > size - position) Damaged();
  if (stackBytes > 0) {
    freePages.Grow(stackBytes);
    if (RetrieveIntSeq(freePages.Base(), stackBytes) != stackBytes) Damaged();
  }
  // Regions ascending, apart from each other and inside the space below M; pages whole and
  // below M too.
  int64_t previousEnd = -1;
  for (int32_t i = 0; i < count; ++i) {
    Region r = FreeRegion(i);
    if (r.offset <= previousEnd || r.length <= 0 || static_cast<int64_t>(r.offset) + r.length > M) Damaged();
    previousEnd = static_cast<int64_t>(r.offset) + r.length;
  }
  const auto* pages = reinterpret_cast<const int32_t*>(freePages.Base());
  for (int32_t i = 0; i < stackBytes / 4; ++i)
    if (pages[i] < pageSize || pages[i] % pageSize != 0 || pages[i] > M - pageSize) Damaged();
  blockSize_ = block;
  position = back;
}

void ExternalMemoryHeap::Clear() {
  freePages.Grow(-freePages.Size());
  endOffset = pageSize;
  freeRegions_.Clear();
}

void ExternalMemoryHeap::SaveIn(int restart) {
  int32_t back = position;
  int32_t M = endOffset;
  position = M;
  freeRegions_.SaveIn(*this);
  StoreInt(freePages.Size());
  if (freePages.Size() > 0) StoreIntSeq(freePages.Base(), freePages.Size(), true);
  savedEnd_ = position;
  if (restart)
    Save();
  else
    position = back;
  StoreInt(static_cast<int32_t>(VersionKey()));
  StoreInt(scramble_);
  StoreInt(blockSize_);
  StoreInt(M);
}

int32_t ExternalMemoryHeap::TakeEndPage() {
  if (endOffset > INT32_MAX - pageSize) {
    errno = EFBIG;
    file->RaiseError("Failure writing file");
  }
  int32_t at = endOffset;
  endOffset += pageSize;
  return at;
}

int32_t ExternalMemoryHeap::Allocate(int32_t size) {
  if (size < 0) InvalidArgumentError("(size >= 0)", "ExternalMemoryHeap::Allocate");
  // A request of nothing still gets a region of its own.
  int64_t need = size > 0 ? size : 1;
  need = (need + blockSize_ - 1) / blockSize_ * blockSize_;
  if (need > INT32_MAX - static_cast<int64_t>(pageSize)) {
    errno = EFBIG;
    file->RaiseError("Failure writing file");
  }
  auto* regions = reinterpret_cast<Region*>(freeRegions_.Entries().Base());
  int32_t n = freeRegions_.Count();
  for (int32_t i = 0; i < n; ++i) {
    Region& r = regions[i];
    if (r.length < need) continue;
    int32_t at = r.offset;
    if (r.length > need) {
      r.offset += static_cast<int32_t>(need);
      r.length -= static_cast<int32_t>(need);
    } else {
      freeRegions_.RemoveAt(i, nullptr, nullptr);
    }
    return at;
  }
  if (n > 0 && static_cast<int64_t>(regions[n - 1].offset) + regions[n - 1].length == endOffset) {
    // The last region grows by pages of the end, which lie right after it.
    int32_t at = regions[n - 1].offset;
    int64_t length = regions[n - 1].length;
    while (length < need) {
      TakeEndPage();
      length += pageSize;
    }
    regions = reinterpret_cast<Region*>(freeRegions_.Entries().Base());
    if (length > need) {
      regions[n - 1].offset = static_cast<int32_t>(at + need);
      regions[n - 1].length = static_cast<int32_t>(length - need);
    } else {
      freeRegions_.RemoveAt(n - 1, nullptr, nullptr);
    }
    return at;
  }
  // A freed page serves a request of at most one page; longer ones take adjacent pages of the
  // end, never pages of the free stack that need not lie together.
  int32_t at;
  int64_t total;
  if (need <= pageSize && freePages.Size() >= 4) {
    freePages.Pop(&at, 4);
    total = pageSize;
  } else {
    at = endOffset;
    total = 0;
    while (total < need) {
      TakeEndPage();
      total += pageSize;
    }
  }
  if (total > need) FreeRange(static_cast<int32_t>(at + need), static_cast<int32_t>(total - need));
  return at;
}

int ExternalMemoryHeap::Free(int32_t offset, int32_t length) {
  if (offset < 0 || length <= 0 || static_cast<int64_t>(offset) + length > endOffset) return 0;
  return FreeRange(offset, length);
}

int ExternalMemoryHeap::FreeRange(int32_t offset, int32_t length) {
  auto* regions = reinterpret_cast<Region*>(freeRegions_.Entries().Base());
  int32_t n = freeRegions_.Count();
  int32_t lo = 0, hi = n;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (regions[mid].offset < offset)
      lo = mid + 1;
    else
      hi = mid;
  }
  int64_t end = static_cast<int64_t>(offset) + length;
  Region* before = lo > 0 ? &regions[lo - 1] : nullptr;
  Region* after = lo < n ? &regions[lo] : nullptr;
  // A range that is already free, wholly or in part, is refused: handing it out twice later
  // would give two owners the same bytes.
  if (before && static_cast<int64_t>(before->offset) + before->length > offset) return 0;
  if (after && after->offset < end) return 0;
  if (before && static_cast<int64_t>(before->offset) + before->length == offset) {
    before->length += length;
    if (after && static_cast<int64_t>(before->offset) + before->length == after->offset) {
      before->length += after->length;
      freeRegions_.RemoveAt(lo, nullptr, nullptr);
    }
  } else if (after && after->offset == end) {
    after->offset = offset;
    after->length += length;
  } else {
    freeRegions_.InsertAt(lo, &offset, &length);
  }
  return 1;
}

int32_t ExternalMemoryHeap::ReadChars(void* buffer, int32_t offset, int32_t n) {
  position = offset;
  return RetrieveChars(buffer, n, scramble_ != 0);
}

void ExternalMemoryHeap::WriteChars(void* buffer, int32_t offset, int32_t n, int restore) {
  position = offset;
  StoreChars(buffer, n, scramble_ != 0, restore != 0);
}

int ExternalMemoryHeap::ReadInt(int32_t* value, int32_t offset) {
  position = offset;
  *value = RetrieveInt();
  return 1;
}

void ExternalMemoryHeap::WriteInt(int32_t value, int32_t offset) {
  position = offset;
  StoreInt(value);
}

void ExternalMemoryHeap::ReadInts(void* buffer, int32_t offset, int32_t bytes) {
  position = offset;
  RetrieveIntSeq(buffer, bytes);
}

void ExternalMemoryHeap::WriteInts(void* buffer, int32_t offset, int32_t bytes, int restore) {
  position = offset;
  StoreIntSeq(buffer, bytes, restore != 0);
}

void ExternalMemoryHeap::ReadIntoBuffer(TxBuffer& buffer, int32_t offset, int32_t n) {
  file->Seek(offset, 0);
  int32_t got = buffer.ReadFile(*file, n);
  position = filePointer = offset + got;
}

// ExternalHeapSort

ExternalHeapSort::ExternalHeapSort(OSFile* file, int32_t P, int32_t pages, Comparison compare, KeyAccessor keyOf,
                                   int32_t recordSize, char* buffer, int reserveHeader)
    : ExternalHeapRuns(file, P, pages, compare, keyOf, recordSize, buffer, reserveHeader),
      output_(file),
      runs_(8 * static_cast<int32_t>(sizeof(RunReader)), 8 * static_cast<int32_t>(sizeof(RunReader)),
            SystemAllocator::Instance()) {
  // The heads of at least two runs, each with its reader's address, must fit in the heap page.
  if (3 * (static_cast<int64_t>(recordSize) + kPointerSize) > P)
    InvalidArgumentError("(3 * (recordSize + sizeof(void*)) <= pageSize)", "ExternalHeapSort::ExternalHeapSort");
}

RunReader* ExternalHeapSort::Run(int32_t index) const {
  return reinterpret_cast<RunReader*>(runs_.Base()) + index;
}

int32_t ExternalHeapSort::OutputPosition() const { return merging_ ? output_->Seek(0, 1) : endOffset; }

void ExternalHeapSort::Clear() {
  runs_.Grow(-runs_.Size());
  pendingReader_ = nullptr;
  activeRuns_ = runsInPass_ = 0;
  // A sort that merged starts again on its own file with plain records.
  merging_ = 0;
  heap_.SetRecordSize(recordSize_);
  output_ = file;
  ExternalHeapRuns::Clear();
}

void ExternalHeapSort::StartRun() {
  ExternalHeapRuns::StartRun();
  runStartOffset_ = OutputPosition();
  runLength_ = 0;
}

int ExternalHeapSort::EndRun(int length) {
  int32_t used = static_cast<int32_t>(outputPosition_ - buffer_);
  if (length <= 0) length = OutputPosition() - runStartOffset_ + used;
  runLength_ = length;
  RunReader r{runStartOffset_, length, 0, nullptr, 0, nullptr, nullptr};
  runs_.Push(&r, static_cast<int32_t>(sizeof r));
  if (used > 0) WriteOutputPage();
  outputPosition_ = buffer_;
  return 1;
}

void ExternalHeapSort::WriteOutputPage() {
  if (!merging_) {
    ExternalHeapRuns::WriteOutputPage();
    return;
  }
  RawWrite(output_, buffer_, pageSize);
  filePointer = -1;
}

void ExternalHeapSort::Rewind(OSFile** alternate) {
  Finish();
  if (runCount_ == 1) {
    ExternalHeapRuns::Rewind(alternate);
    return;
  }
  if (runCount_ == 0) return;
  if (!merging_) {
    merging_ = 1;
    heap_.SetRecordSize(recordSize_ + kPointerSize);
    MergeAll(alternate);
  }
  runsInPass_ = runCount_;
  StartMerge(0, runCount_, output_);
}

bool ExternalHeapSort::NextPointer(char** record) {
  if (runCount_ == 1) return ExternalHeapRuns::NextPointer(record);
  if (runCount_ == 0 || !merging_) return false;
  return NextMerged(output_, record) != 0;
}

void ExternalHeapSort::MergeAll(OSFile** alternate) {
  int32_t hrs = heap_.RecordSize();
  int32_t F = (pageSize - hrs) / hrs;
  if (F > pages_ - 2) F = pages_ - 2;
  int32_t passes = 1;
  for (int64_t reach = F; reach < runCount_; reach *= F) ++passes;
  if (passes > 1 && (alternate == nullptr || *alternate == nullptr))
    InvalidArgumentError("(alternate != NULL)", "ExternalHeapSort::MergeAll");
  for (int32_t k = 1; k < passes; ++k) {
    OSFile* input = output_;
    output_ = *alternate;
    *alternate = input;
    MergePass(F, input);
  }
}

void ExternalHeapSort::MergePass(int32_t fanIn, OSFile* input) {
  output_->Seek(runStart_, 0);
  runsInPass_ = runCount_;
  int32_t i = 0;
  while (i < runsInPass_ - 1) {
    StartRun();
    StartMerge(i, fanIn, input);
    char* record;
    while (NextMerged(input, &record)) std::memcpy(OutputSlot(), record, static_cast<size_t>(recordSize_));
    // The length of what was written: the total of the inputs would count the slack at the end
    // of their pages, which the merged run lays out differently.
    EndRun(0);
    i += fanIn;
  }
  if (i == runsInPass_ - 1) {
    StartRun();
    EndRun(CopyRun(i, input));
  }
  runCount_ -= runsInPass_;
  runs_.RemoveData(nullptr, 0, runsInPass_ * static_cast<int32_t>(sizeof(RunReader)));
}

bool ExternalHeapSort::Fill(RunReader* r, OSFile* input) {
  int64_t left = static_cast<int64_t>(r->length) - r->read;
  r->current = r->dataEnd = r->buffer;
  if (left <= 0) return false;
  int32_t want = left < r->bufferSize ? static_cast<int32_t>(left) : r->bufferSize;
  input->Seek(r->start + r->read, 0);
  int32_t got = RawRead(input, r->buffer, want);
  filePointer = -1;
  r->read += got;
  r->dataEnd = r->buffer + got;
  return got > 0;
}

// Records never straddle a page: the rest of a page too short for one is skipped.
void ExternalHeapSort::Advance(RunReader* r) const {
  r->current += recordSize_;
  int32_t inPage = static_cast<int32_t>((r->current - r->buffer) % pageSize);
  if (inPage + recordSize_ > pageSize) r->current += pageSize - inPage;
}

int32_t ExternalHeapSort::StartMerge(int32_t firstRun, int32_t count, OSFile* input) {
  int32_t active = runsInPass_ - firstRun;
  if (count < active) active = count;
  pendingReader_ = nullptr;
  activeRuns_ = 0;
  if (active <= 0) return 0;
  int32_t bufferSize = ((pages_ - 2) / active) * pageSize;
  char* buffers = buffer_ + 2 * static_cast<int64_t>(pageSize);
  int64_t total = 0;
  int32_t inHeap = 0;
  for (int32_t i = 0; i < active; ++i) {
    RunReader* r = Run(firstRun + i);
    r->buffer = buffers + static_cast<int64_t>(i) * bufferSize;
    r->bufferSize = bufferSize;
    r->read = 0;
    total += r->length;
    if (!Fill(r, input) || UsedUp(r)) continue;
    // The record with its reader's address behind it, placed after the heap and sifted up.
    char* slot = heap_.At(inHeap + 1);
    std::memcpy(slot, r->current, static_cast<size_t>(recordSize_));
    std::memcpy(slot + recordSize_, &r, sizeof r);
    heap_.Insert(slot, ++inHeap);
    Advance(r);
  }
  activeRuns_ = inHeap;
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int ExternalHeapSort::NextMerged(OSFile* input, char** record) {
  if (activeRuns_ <= 0) return 0;
  char* root = heap_.At(1);
  if (!pendingReader_) {
    pendingReader_ = root + recordSize_;
    *record = root;
    return 1;
  }
  RunReader* r;
  std::memcpy(&r, root + recordSize_, sizeof r);
  if (UsedUp(r) && (!Fill(r, input) || UsedUp(r))) {
    heap_.Pop(activeRuns_, nullptr);
    --activeRuns_;
    *record = root;
    return activeRuns_ > 0 ? 1 : 0;
  }
  std::memcpy(root, r->current, static_cast<size_t>(recordSize_));
  Advance(r);
  heap_.Replace(root, activeRuns_, nullptr);
  *record = root;
  return 1;
}

int32_t ExternalHeapSort::CopyRun(int32_t index, OSFile* input) {
  RunReader* r = Run(index);
  input->Seek(r->start, 0);
  int64_t done = 0;
  int32_t chunk = pages_ * pageSize;
  while (done < r->length) {
    int32_t want = r->length - done < chunk ? static_cast<int32_t>(r->length - done) : chunk;
    int32_t got = RawRead(input, buffer_, want);
    if (got <= 0) break;
    RawWrite(output_, buffer_, got);
    done += got;
  }
  filePointer = -1;
  return static_cast<int32_t>(done);
}

}  // namespace orvane
