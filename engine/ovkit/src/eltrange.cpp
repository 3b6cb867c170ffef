#include "ovkit/eltrange.h"

#include <cstring>

#include "ovkit/pool.h"

namespace orvane {

namespace {

// The second record's element minus the first's, as a sign: smaller elements compare greater.
int CompareElements(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(y, x);
}

BlockPool& BuilderPool() {
  static BlockPool& pool = NewPool("EltRangeBuilder");
  return pool;
}

struct RunRecord {
  int32_t start, end, value;
};

}  // namespace

EltSorter::EltSorter(OSFile* file, int32_t pageSize, int32_t heapPages, char* heapBuffer)
    : ExternalHeapSort(file, pageSize, heapPages, CompareElements, IdentityAccessor, 8, heapBuffer, 0) {
  heap_.UseFirstWordKeys();
}

EltRangeBuilder::EltRangeBuilder(ExternalMemoryHeap* builderStore, int32_t lastElement, int32_t pageSize,
                                 int32_t heapPages, int polarity, char* heapBuffer)
    : BuildRange(lastElement, polarity),
      coded_(builderStore, lastElement, 1, 1, 0),
      second_(&secondTemp_),
      sorter_(&firstTemp_, pageSize, heapPages, heapBuffer),
      runQueue_(static_cast<int32_t>(sizeof(RunRecord)), 2, 2) {}

EltRangeBuilder::~EltRangeBuilder() {
  // Nobody else knows the coded set's storage: it goes back to the store.
  if (converted_) {
    try {
      coded_.ClearSet(1, 1, 1, 0, -1);
    } catch (...) {
      // A destructor never throws; the storage stays where it is.
    }
  }
}

void* EltRangeBuilder::operator new(size_t size) { return BuilderPool().Take(size); }
void EltRangeBuilder::operator delete(void* block, size_t size) { BuilderPool().Give(block, size); }

void EltRangeBuilder::AddElement(int32_t element) {
  if (element == lastAdded_) return;
  int32_t record[2] = {element, 0};
  sorter_.Add(record);
  ++count_;
  lastAdded_ = element;
}

void EltRangeBuilder::Terminate(int32_t*) {
  sorter_.Rewind(&second_);
  inputPending_ = 0;
}

void EltRangeBuilder::GenerateRange(int32_t start, int32_t end, int32_t value) {
  RunRecord r{start, end, value};
  std::memcpy(runQueue_.PushBack(), &r, sizeof r);
}

int EltRangeBuilder::Next(int32_t* start, int32_t* end, int32_t* value) {
  if (converted_) return coded_.Next(start, end, value);
  char* record = runQueue_.PopFront();
  while (!record) {
    char* sorted;
    if (!sorter_.NextPointer(&sorted)) break;
    int32_t element;
    std::memcpy(&element, sorted, 4);
    BuildRange::AddElement(element);
    record = runQueue_.PopFront();
  }
  if (!record) {
    if (exhausted_) return 0;
    exhausted_ = 1;
    BuildRange::Terminate(nullptr);
    record = runQueue_.PopFront();
    if (!record) return 0;
  }
  RunRecord r;
  std::memcpy(&r, record, sizeof r);
  *start = r.start;
  *end = r.end;
  *value = r.value;
  return 1;
}

void EltRangeBuilder::Reset(int invert, int freeAsRead) {
  invert = invert ? 1 : 0;
  if (inputPending_) Terminate(nullptr);
  exhausted_ = 0;
  lastAdded_ = -1;
  runStart_ = 0;
  // Runs read straight from the sorter carry the inversion in their values.
  if (inverted_ != invert) {
    memberValue_ ^= 1;
    gapValue_ ^= 1;
  }
  if (!converted_ && !freeAsRead) {
    // The coded set keeps the set itself; the inversion is given to it when it is read, so
    // that a later reading without inversion reads the set, not its complement.
    int32_t s, e, v;
    while (EltRangeBuilder::Next(&s, &e, &v)) coded_.GenerateRange(s, e, v ^ invert);
    sorter_.Clear();
    second_ = &secondTemp_;
    converted_ = 1;
  }
  if (converted_) {
    coded_.Reset(invert, 0);
    count_ = coded_.Inverted() ? coded_.LastElement() + 1 - coded_.Count() : coded_.Count();
  }
  ElementRangeSet::Reset(invert, freeAsRead);
}

int EltRangeBuilder::ClearSet(int freeFlag, int unused, int finalRunFlag, int polarity, int32_t lastElement) {
  if (converted_) {
    coded_.ClearSet(freeFlag, unused, finalRunFlag, 0, lastElement);
    converted_ = 0;
  }
  sorter_.Clear();
  second_ = &secondTemp_;
  runQueue_.Clear();
  // Elements added afterwards are sorted again before they are read.
  inputPending_ = 1;
  return BuildRange::ClearSet(freeFlag, unused, finalRunFlag, polarity, lastElement);
}

// EltRangeSupport

EltRangeSupport::EltRangeSupport(OSFile* file, int32_t pageSize, int32_t blockSize)
    : ExternalMemoryHeap(file, pageSize, blockSize), SetSupport(this, this, kSortPageSize, kSortPages, nullptr) {}

EltRangeSupport::EltRangeSupport(OSFile* file)
    : ExternalMemoryHeap(file), SetSupport(this, this, kSortPageSize, kSortPages, nullptr) {}

ElementRangeSet* EltRangeSupport::CreateSet(int32_t lastElement, int polarity) {
  return new EltRangeBuilder(builderStore_, lastElement, pageSize_, heapPages_, polarity, heapBuffer_);
}

// The element-range context

namespace {

std::recursive_mutex& ContextLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

EltRangeContext& EltRangeContext::Process() {
  static EltRangeContext context;
  return context;
}

EltRangeSupport* EltRangeContext::StoreOfThisThread() {
  // Held by another thread, the context serves that thread's evaluation; a store is set only
  // while a scope holds the lock, so one found under the lock is this thread's.
  std::unique_lock<std::recursive_mutex> lock(ContextLock(), std::try_to_lock);
  if (!lock.owns_lock()) return nullptr;
  return Process().store;
}

EltRangeScope::EltRangeScope(int32_t rangeWord) : lock_(ContextLock()) {
  EltRangeContext& context = EltRangeContext::Process();
  previousStore_ = context.store;
  previousWord_ = context.rangeWord;
  file_ = std::make_unique<OSFile>();
  file_->DeleteWhenReleased();
  store_ = std::make_unique<EltRangeSupport>(file_.get(), kPageSize, kGranularity);
  context.store = store_.get();
  context.rangeWord = rangeWord;
}

EltRangeScope::~EltRangeScope() {
  EltRangeContext& context = EltRangeContext::Process();
  context.store = previousStore_;
  context.rangeWord = previousWord_;
  store_.reset();
  file_.reset();
}

}  // namespace orvane
