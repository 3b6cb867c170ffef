/*
 * Maps each 32-bit value to the set of documents holding it: a B-tree entry is the value followed
 * by the handle of a run-length set stored in the same backing store. An update does not edit a
 * stored set; it builds a new one by union or intersection, points the entry at it and only then
 * frees the old storage. Stored sets span the wide document bound, so shorter sources are
 * stretched to it first. FetchValues reads a range of values and folds their sets into one result,
 * complemented on request.
 */
#include "index/fldinv.h"

#include <cstring>
#include <memory>
#include <vector>

#include "fpgoals.h"
#include "corpus/fldpost.h"
#include "ovkit/exception.h"
#include "ovkit/extheap.h"
#include "ovkit/osfile.h"
#include "ovkit/exthsort.h"
#include "ovkit/pool.h"
#include "ovkit/ranges.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

constexpr int32_t kWide = kWideDocumentBound;

// Keys are copied out of the entries, so they need not be aligned for an int32_t. The comparison
// is signed: -1 sorts before 0.
int CompareValues(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(x, y);
}

// Keys up to the inclusive upper value.
int AtMost(const void* key, const void* high) {
  int32_t k, h;
  std::memcpy(&k, key, 4);
  std::memcpy(&h, high, 4);
  return k <= h;
}

BlockPool& IteratorPool() {
  static BlockPool& pool = NewPool("FieldInversion_Iterator");
  return pool;
}

// A source read over the wide bound: its runs, then the rest as non-members. A last run of
// non-members is stretched instead of followed by another, so that runs keep alternating.
class WideSet : public ElementRangeSet {
 public:
  // Widening adds only non-members, so the inner set's count still holds for the wide one. The
  // inner set is borrowed and must outlive this object.
  explicit WideSet(ElementRangeSet* inner) : ElementRangeSet(kWide, inner->Count()), inner_(inner) {}

  void Reset(int invert, int freeAsRead) override {
    inner_->Reset(invert, freeAsRead);
    ElementRangeSet::Reset(invert, freeAsRead);
    // A tail left from an earlier pass would be returned before the inner runs are read.
    tail_ = -1;
  }

  int Next(int32_t* start, int32_t* end, int32_t* value) override {
    if (exhausted_) return 0;
    if (tail_ >= 0) {
      *start = tail_;
      *end = kWide;
      *value = inverted_;
      exhausted_ = 1;
      return 1;
    }
    if (!inner_->Next(start, end, value)) {
      exhausted_ = 1;
      return 0;
    }
    // For an inner set over 0 .. 99 whose last run is members 90 .. 99, that run is passed on
    // unchanged and the next call returns 100 .. kWide as non-members. If the last run is
    // non-members 95 .. 99, it becomes 95 .. kWide and the reading ends. A non-member carries the
    // value of inverted_, so both cases also hold when the set is read inverted.
    if (*end >= inner_->LastElement()) {
      if (*value == inverted_) {
        *end = kWide;
        exhausted_ = 1;
      } else if (*end < kWide) {
        tail_ = *end + 1;
      } else {
        exhausted_ = 1;
      }
    }
    return 1;
  }

 private:
  ElementRangeSet* inner_;
  int32_t tail_ = -1;
};

// The casts are unchecked. The sets passed here come from the factory's CreateSet or
// CreateCombinedSet; one from OpenSet does not belong here.
BuildRLE* AsBuilder(ElementRangeSet* set) { return static_cast<BuildRLE*>(static_cast<RLESet*>(set)); }

}  // namespace

// Iterator

FieldInversion_Iterator::FieldInversion_Iterator(BTreeMap* map) : cursor_(map->NewCursor(nullptr, nullptr, nullptr)) {}

FieldInversion_Iterator::~FieldInversion_Iterator() { delete cursor_; }

int FieldInversion_Iterator::Next(int32_t* value, SetDescriptor* handle) {
  FP_TRACE("FieldInversion_Iterator", "Next");
  char* entry;
  if (!cursor_->Next(&entry)) return 0;
  // Value and handle are copied out, so the caller keeps no pointer into a tree page.
  std::memcpy(value, entry, 4);
  std::memcpy(handle, entry + 4, sizeof *handle);
  return 1;
}

void* FieldInversion_Iterator::operator new(size_t size) { return IteratorPool().Take(size); }
void FieldInversion_Iterator::operator delete(void* block, size_t size) { IteratorPool().Give(block, size); }

// Inversion

FieldInversion::FieldInversion(LRUCache* pageCache, SetSupport* factory)
    : BTreeMap(pageCache, factory->BuilderStore(), 4, static_cast<int32_t>(sizeof(SetDescriptor)), IdentityAccessor,
               CompareValues, nullptr),
      factory_(factory),
      writable_(1) {}

FieldInversion::FieldInversion(LRUCache* pageCache, SetSupport* factory, int writable)
    : BTreeMap(pageCache, factory->BuilderStore(), IdentityAccessor, CompareValues, nullptr),
      factory_(factory),
      writable_(writable ? 1 : 0) {
  FP_TRACE("FieldInversion", "FieldInversion");
  // The B-tree read its own state; entries must be a value and a set handle.
  if (keySize_ != 4 || entrySize_ != 4 + static_cast<int32_t>(sizeof(SetDescriptor)))
    store_->file->RaiseError("Damaged field inversion in file");
  // The key follows the tree's own state, as SaveIn wrote it, and so can be read only after the
  // base constructor has run.
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in FieldInversion constructor", store_->FileName());
}

FieldInversion::~FieldInversion() = default;

void FieldInversion::SaveIn(int) {
  FP_TRACE("FieldInversion", "SaveIn");
  BTreeMap::SaveIn(0);
  store_->StoreInt(static_cast<int32_t>(VersionKey()));
}

uint32_t FieldInversion::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

bool FieldInversion::FindValue(int32_t value, SetDescriptor* handle) {
  char* entry = Find(&value, 0);
  if (!entry) return false;
  std::memcpy(handle, entry + 4, sizeof *handle);
  return true;
}

void FieldInversion::PutHandle(int32_t value, const SetDescriptor& handle) {
  // The entry is found again after the set is written: building a set may move cached pages.
  char record[12];
  std::memcpy(record, &value, 4);
  std::memcpy(record + 4, &handle, sizeof handle);
  char* entry;
  // MapSlot yields the entry for the key, whether the value is new or already mapped. The whole
  // record is copied over it, which replaces an old handle in one step.
  MapSlot(record, 0, &entry);
  std::memcpy(entry, record, sizeof record);
}

// Frees the storage behind a handle. Callers do this last: the new set is built by reading the old
// one, and the entry must already point to the new set.
void FieldInversion::Release(const SetDescriptor& handle) {
  RLESet old(static_cast<ExternalMemoryHeap*>(store_), &handle, kWide, 0, 1);
  old.ClearSet(1, 1, 1, 0, -1);
}

void FieldInversion::UniteInto(int32_t value, const SetDescriptor& old, ElementRangeSet* source) {
  std::unique_ptr<ElementRangeSet> stored(factory_->OpenSet(&old, kWide, 0, 0));
  stored->Reset(0, 0);
  source->Reset(0, 0);
  // The first argument picks the operation: 0 unites, while RemoveFrom passes 1 to intersect. Both
  // inputs are reset beforehand so that they are read from their first run.
  std::unique_ptr<ElementRangeSet> both(factory_->CreateCombinedSet(0, stored.get(), source, kWide, 1));
  SetDescriptor united;
  AsBuilder(both.get())->TerminateSet(&united);
  PutHandle(value, united);
  Release(old);
}

// Returns 0 if the value was new and 1 if it already had a set. For a new value the builder's own
// set is finished and becomes the stored one without a copy; otherwise it serves only as input to
// the union.
int FieldInversion::AddValue(int32_t value, BuildRLE* builder) {
  FP_TRACE("FieldInversion", "AddValue");
  SetDescriptor old;
  if (!FindValue(value, &old)) {
    SetDescriptor handle;
    builder->TerminateSet(&handle);
    PutHandle(value, handle);
    return 0;
  }
  RLESet* runs = builder;
  if (builder->LastElement() >= kWide) {
    UniteInto(value, old, runs);
  } else {
    WideSet wide(runs);
    UniteInto(value, old, &wide);
  }
  // What the builder wrote of its set is nobody's now.
  builder->ClearSet(1, 1, 1, 0, -1);
  return 1;
}

// Same results as the overload above, but the source stays the caller's: its storage is neither
// adopted nor cleared.
int FieldInversion::AddValue(int32_t value, ElementRangeSet* source) {
  FP_TRACE("FieldInversion", "AddValue");
  WideSet wide(source);
  ElementRangeSet* runs = source->LastElement() >= kWide ? source : &wide;
  SetDescriptor old;
  if (FindValue(value, &old)) {
    UniteInto(value, old, runs);
    return 1;
  }
  // A copy of the source's runs becomes the value's set.
  std::unique_ptr<ElementRangeSet> copy(factory_->CreateSet(kWide, 0));
  BuildRLE* builder = AsBuilder(copy.get());
  runs->Reset(0, 0);
  int32_t start, end, member;
  while (runs->Next(&start, &end, &member)) builder->GenerateRange(start, end, member);
  SetDescriptor handle;
  builder->TerminateSet(&handle);
  PutHandle(value, handle);
  return 0;
}

// Both ends are inclusive and are clipped to 0 .. kWide, so -5 .. 3 removes 0 .. 3. The result 0
// means that the value has no entry; a range that is empty after clipping returns 1 and leaves the
// set as it is.
int FieldInversion::RemoveDocuments(int32_t value, int32_t first, int32_t last) {
  FP_TRACE("FieldInversion", "RemoveDocuments");
  SetDescriptor old;
  if (!FindValue(value, &old)) return 0;
  if (first < 0) first = 0;
  if (last > kWide) last = kWide;
  if (first > last) return 1;
  SingleRange removed(kWide, first, last);
  RemoveFrom(value, old, &removed);
  return 1;
}

// The set is read inverted, so its runs have to reach the wide bound for documents past the last
// removed one to come out as kept.
int FieldInversion::RemoveDocumentSet(int32_t value, ElementRangeSet* removed) {
  FP_TRACE("FieldInversion", "RemoveDocumentSet");
  if (!removed || removed->LastElement() != kWide)
    InvalidArgumentError("(removed documents over the wide bound)", "FieldInversion::RemoveDocumentSet");
  SetDescriptor old;
  if (!FindValue(value, &old)) return 0;
  RemoveFrom(value, old, removed);
  return 1;
}

void FieldInversion::RemoveFrom(int32_t value, const SetDescriptor& old, ElementRangeSet* removed) {
  std::unique_ptr<ElementRangeSet> stored(factory_->OpenSet(&old, kWide, 0, 0));
  // Members of the stored set that are not removed: the removed set read inverted.
  stored->Reset(0, 0);
  // With {1, 2, 3} stored and {2} removed, the inverted reading has 0 .. 1 and 3 .. kWide as
  // members, and the intersection is {1, 3}. The entry stays in the tree even if no document is
  // left.
  removed->Reset(1, 0);
  std::unique_ptr<ElementRangeSet> rest(factory_->CreateCombinedSet(1, stored.get(), removed, kWide, 1));
  SetDescriptor handle;
  AsBuilder(rest.get())->TerminateSet(&handle);
  PutHandle(value, handle);
  Release(old);
}

ElementRangeSet* FieldInversion::FetchValues(SetSupport* factory, int32_t bound, int32_t low, int lowInclusive,
                                             int32_t high, int highInclusive, int negate) {
  FP_TRACE("FieldInversion", "FetchValues");
  negate = negate ? 1 : 0;
  bool none = false;
  // Exclusive bounds are turned into inclusive ones: above 5 and below 9 becomes 6 .. 8. At the
  // extreme integers the step would overflow, and no value can satisfy the bound, so the result is
  // empty.
  if (!lowInclusive) {
    if (low == INT32_MAX)
      none = true;
    else
      ++low;
  }
  if (!highInclusive) {
    if (high == INT32_MIN)
      none = true;
    else
      --high;
  }
  if (none || low > high) return factory->OpenEmptySet(bound, negate);

  // The handles are collected first and the cursor is closed before any set is combined, so no
  // cursor stands in the tree while sets are being built.
  std::vector<SetDescriptor> handles;
  {
    std::unique_ptr<MapCursor> cursor(NewCursor(&low, AtMost, &high));
    char* entry;
    while (cursor->Next(&entry)) {
      SetDescriptor d;
      std::memcpy(&d, entry + 4, sizeof d);
      handles.push_back(d);
    }
  }
  if (handles.empty()) return factory->OpenEmptySet(bound, negate);

  // Sets read complemented and intersected give the complement of their union.
  std::unique_ptr<ElementRangeSet> result(factory->OpenSet(&handles[0], bound, negate, 0));
  // `negate` serves twice: it opens each set complemented and selects intersection instead of
  // union. Over 0 .. 4, {1, 2} and {2, 3} are read as {0, 3, 4} and {0, 1, 4}, giving {0, 4}. The
  // running result is already complemented and is therefore reset without inversion. In the first
  // round it is still a stored set of the tree, whose storage must not be cleared.
  for (size_t i = 1; i < handles.size(); ++i) {
    std::unique_ptr<ElementRangeSet> next(factory->OpenSet(&handles[i], bound, negate, 0));
    result->Reset(0, 0);
    next->Reset(0, 0);
    std::unique_ptr<ElementRangeSet> combined(factory->CreateCombinedSet(negate, result.get(), next.get(), bound, 1));
    // A combination made before holds storage that no one reads again.
    if (i > 1) result->ClearSet(1, 1, 1, 0, -1);
    result = std::move(combined);
  }
  // The caller owns the returned object. If just one value matched, it is that value's stored set
  // opened for reading, so its storage still belongs to the tree.
  return result.release();
}

FieldInversion_Iterator* FieldInversion::NewIterator() { return new FieldInversion_Iterator(this); }

}  // namespace orvane
