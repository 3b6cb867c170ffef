#include "ovkit/freelist.h"

#include <cerrno>
#include <climits>
#include <ostream>

#include "ovkit/backingstore.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "traced.h"

namespace orvane {

namespace {

constexpr int32_t kHoleBytes = static_cast<int32_t>(sizeof(DualHoleExternalFree::Hole));

TraceModule& FreeListModule() {
  static TraceModule module("DualHoleExternalFree");
  return module;
}
// Registered at program start.
[[maybe_unused]] TraceModule& gFreeListModule = FreeListModule();

}  // namespace

DualHoleExternalFree::DualHoleExternalFree(int32_t n)
    : holes_((n > 0 ? n : 1) * kHoleBytes, (n > 0 ? n : 1) * kHoleBytes, SystemAllocator::Instance()) {}

DualHoleExternalFree::~DualHoleExternalFree() = default;

uint32_t DualHoleExternalFree::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

namespace {

DualHoleExternalFree::Hole* Holes(MemoryStack& stack) {
  return reinterpret_cast<DualHoleExternalFree::Hole*>(stack.Base());
}

}  // namespace

int DualHoleExternalFree::FindBlock(int32_t* firstPosition, int32_t firstSize, int32_t* secondPosition,
                                    int32_t secondSize) {
  ORV_TRACE("DualHoleExternalFree", "FindBlock");
  int32_t n = holes_.Size() / kHoleBytes;
  for (int32_t i = 0; i < n; ++i) {
    ORV_SUBGOAL1(Msg102, "Looking for blocks of sufficient size");
    Hole& h = Holes(holes_)[i];
    if (h.firstSize < firstSize || h.secondSize < secondSize) continue;
    ORV_SUBGOAL1(Msg102, "Using blocks found");
    *firstPosition = h.firstPosition;
    *secondPosition = h.secondPosition;
    h.firstSize -= firstSize;
    h.secondSize -= secondSize;
    if (h.firstSize == 0 && h.secondSize == 0) {
      holes_.RemoveData(nullptr, i * kHoleBytes, kHoleBytes);
    } else {
      h.firstPosition += firstSize;
      h.secondPosition += secondSize;
    }
    return 1;
  }
  *firstPosition = -1;
  *secondPosition = -1;
  return 0;
}

void DualHoleExternalFree::FreeBlock(int32_t p1, int32_t s1, int32_t p2, int32_t s2) {
  ORV_TRACE("DualHoleExternalFree", "FreeBlock");
  if (s1 == 0) ORV_RAISE(MultipleFree);
  int32_t n = holes_.Size() / kHoleBytes;
  Hole* holes = Holes(holes_);
  int32_t lo = 0, hi = n;
  bool equal = false;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (holes[mid].firstPosition < p1) {
      lo = mid + 1;
    } else {
      if (holes[mid].firstPosition == p1) equal = true;
      hi = mid;
    }
  }
  int32_t index = lo;
  equal = equal && index < n && holes[index].firstPosition == p1;
  Hole* previous = index > 0 ? &holes[index - 1] : nullptr;
  Hole* next = index < n ? &holes[index] : nullptr;
  int32_t nextIndex = index;
  if (equal && holes[index].firstSize == 0) {
    previous = &holes[index];
    nextIndex = index + 1;
    next = nextIndex < n ? &holes[nextIndex] : nullptr;
  }
  auto endOf = [](int32_t at, int32_t size) { return static_cast<int64_t>(at) + size; };
  bool overlap = (previous && (endOf(previous->firstPosition, previous->firstSize) > p1 ||
                               endOf(previous->secondPosition, previous->secondSize) > p2)) ||
                 (next && (endOf(p1, s1) > next->firstPosition || endOf(p2, s2) > next->secondPosition));
  if (overlap) {
    if (std::ostream* out = FreeListModule()->Stream(WarningMode)) {
      *out << "DualHoleExternalFree\n "
           << "Attempted to free a first or second block"
           << " that was previously freed\n"
           << " First block at: " << p1 << " Size of: " << s1 << "\n Second block at: " << p2
           << " Size of: " << s2 << std::endl;
    }
    ORV_RAISE(BlockOverlap);
  }
  if (next && endOf(p1, s1) == next->firstPosition && endOf(p2, s2) == next->secondPosition) {
    next->firstPosition = p1;
    next->secondPosition = p2;
    next->firstSize += s1;
    next->secondSize += s2;
    if (previous && endOf(previous->firstPosition, previous->firstSize) == next->firstPosition &&
        endOf(previous->secondPosition, previous->secondSize) == next->secondPosition) {
      previous->firstSize += next->firstSize;
      previous->secondSize += next->secondSize;
      holes_.RemoveData(nullptr, nextIndex * kHoleBytes, kHoleBytes);
    }
  } else if (previous && endOf(previous->firstPosition, previous->firstSize) == p1 &&
             endOf(previous->secondPosition, previous->secondSize) == p2) {
    previous->firstSize += s1;
    previous->secondSize += s2;
  } else {
    Hole h{p1, s1, p2, s2};
    holes_.Insert(&h, nextIndex * kHoleBytes, kHoleBytes);
  }
}

int DualHoleExternalFree::GetLast(int32_t* p1, int32_t* s1, int32_t* p2, int32_t* s2) {
  int32_t n = holes_.Size() / kHoleBytes;
  if (n == 0) return 0;
  const Hole& h = Holes(holes_)[n - 1];
  *p1 = h.firstPosition;
  *s1 = h.firstSize;
  *p2 = h.secondPosition;
  *s2 = h.secondSize;
  return 1;
}

void DualHoleExternalFree::RemoveLast() {
  if (holes_.Size() >= kHoleBytes) holes_.Drop(kHoleBytes);
}

void DualHoleExternalFree::ReadFrom(BackingStore* store) {
  if (!store) return;
  ORV_TRACE("DualHoleExternalFree", "ReadFrom");
  ORV_SUBGOAL1(Msg102, "Reading from the backing store");
  int version = Version::CheckVersion(static_cast<uint32_t>(store->RetrieveInt()), kTag);
  if (version != kVersion) ORV_RAISE(UnhandledVersionNumber, " in DualHoleExternalFree::ReadFrom", store->FileName());
  int32_t bytes = store->RetrieveInt();
  int32_t at = store->position;
  int32_t size = store->file->Seek(0, 2);
  store->filePointer = size;
  auto damaged = [store] {
    errno = 0;
    ORV_RAISE(FileException, store->FileName(), "Damaged free list in file");
  };
  if (bytes < 0 || bytes % kHoleBytes != 0 || bytes > size - at) damaged();
  holes_.Grow(-holes_.Size());
  holes_.Grow(bytes);
  if (bytes > 0 && store->RetrieveIntSeq(holes_.Base(), bytes) != bytes) {
    holes_.Grow(-holes_.Size());
    damaged();
  }
  // Sorted by first position, first holes apart: the searches rely on it.
  const Hole* holes = Holes(holes_);
  for (int32_t i = 0; i < bytes / kHoleBytes; ++i) {
    const Hole& h = holes[i];
    // Every hole ends below 2 GiB, so that taking a block from it cannot overflow.
    bool bad = h.firstSize < 0 || h.secondSize < 0 || h.firstPosition < 0 || h.secondPosition < 0 ||
               static_cast<int64_t>(h.firstPosition) + h.firstSize > INT32_MAX ||
               static_cast<int64_t>(h.secondPosition) + h.secondSize > INT32_MAX ||
               (i > 0 && static_cast<int64_t>(holes[i - 1].firstPosition) + holes[i - 1].firstSize > holes[i].firstPosition);
    if (bad) {
      holes_.Grow(-holes_.Size());
      damaged();
    }
  }
}

void DualHoleExternalFree::SaveIn(BackingStore* store) {
  if (!store) return;
  ORV_TRACE("DualHoleExternalFree", "SaveIn");
  ORV_SUBGOAL1(Msg102, "Saving free list to disk");
  store->StoreInt(static_cast<int32_t>(VersionKey()));
  store->StoreInt(holes_.Size());
  if (holes_.Size() > 0) store->StoreIntSeq(holes_.Base(), holes_.Size(), true);
}

}  // namespace orvane
