#include "index/ixfldpst.h"

#include <cstring>

#include "fpgoals.h"
#include "pointerslots.h"
#include "index/fldinv.h"
#include "ovkit/eltrange.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

constexpr int32_t kFieldEntryBytes = 8;

int CompareFields(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(x, y);
}

BlockPool& IteratorPool() {
  static BlockPool& pool = NewPool("IndexedFieldPostings_Iterator");
  return pool;
}

// A combination of query results that gives its storage back when it is deleted.
class ScratchCombination : public BuildRLE {
 public:
  using BuildRLE::BuildRLE;
  ~ScratchCombination() override {
    try {
      BuildRLE::ClearSet(1, 1, 1, 0, -1);
    } catch (...) {
      // A destructor never throws; the scratch store only grows.
    }
  }
};

class FetchSets : public RLESupport {
 public:
  using RLESupport::RLESupport;
  ElementRangeSet* CreateCombinedSet(int32_t operation, ElementRangeSet* a, ElementRangeSet* b, int32_t lastElement,
                                     int finalRun) override {
    auto* built = new ScratchCombination(builderStore_, lastElement, 1, finalRun, 0);
    try {
      built->Minimize(operation, a, b);
    } catch (...) {
      delete static_cast<RLESet*>(built);
      throw;
    }
    return static_cast<RLESet*>(built);
  }
};

int32_t FileSize(BackingStore& store) {
  int32_t size = store.file->Seek(0, 2);
  store.filePointer = size;
  return size;
}

}  // namespace

// Iterator

IndexedFieldPostings_Iterator::IndexedFieldPostings_Iterator(IndexedFieldPostings* postings, int32_t field,
                                                             int32_t bound)
    : postings_(postings), bound_(bound), allFields_(field == 0) {
  FP_TRACE("IndexedFieldPostings_Iterator", "IndexedFieldPostings_Iterator");
  FieldInversion* inversion = nullptr;
  if (allFields_) {
    int32_t position;
    if (!postings_->FieldAt(0, &field_, &position)) return;
    inversion = postings_->LoadInversion(0, position);
    nextIndex_ = 1;
  } else {
    if (postings_->FindInversion(field, &inversion, 0) < 0) return;
    field_ = field;
  }
  values_ = inversion->NewIterator();
}

IndexedFieldPostings_Iterator::~IndexedFieldPostings_Iterator() { delete values_; }

int IndexedFieldPostings_Iterator::Next(int32_t* field, int32_t* value, ElementRangeSet** set) {
  FP_TRACE("IndexedFieldPostings_Iterator", "Next");
  while (values_) {
    SetDescriptor handle;
    if (values_->Next(value, &handle)) {
      *field = field_;
      *set = postings_->RangeSetFactory()->OpenSet(&handle, bound_, 0, 0);
      return 1;
    }
    delete values_;
    values_ = nullptr;
    int32_t position;
    if (allFields_ && postings_->FieldAt(nextIndex_, &field_, &position)) {
      values_ = postings_->LoadInversion(nextIndex_, position)->NewIterator();
      ++nextIndex_;
    }
  }
  return 0;
}

void* IndexedFieldPostings_Iterator::operator new(size_t size) { return IteratorPool().Take(size); }
void IndexedFieldPostings_Iterator::operator delete(void* block, size_t size) { IteratorPool().Give(block, size); }

// Field postings

IndexedFieldPostings::IndexedFieldPostings(LRUCache* pageCache, int32_t pageSize, OSFile* file)
    : FieldPostings(pageCache),
      store_(std::make_unique<EltRangeSupport>(file, pageSize, 8)),
      factory_(std::make_unique<EltRangeSetFactory>(store_.get())),
      fields_(4, 4, IdentityAccessor, CompareFields, 0, 1, nullptr, 16 * kFieldEntryBytes, 16 * kFieldEntryBytes),
      inversions_(2, 2, static_cast<int32_t>(sizeof(FieldInversion*))),
      writable_(1) {}

IndexedFieldPostings::IndexedFieldPostings(LRUCache* pageCache, OSFile* file, int writable)
    : FieldPostings(pageCache),
      store_(std::make_unique<EltRangeSupport>(file)),
      factory_(std::make_unique<EltRangeSetFactory>(store_.get())),
      fields_(4, 4, IdentityAccessor, CompareFields, 0, 1, nullptr, 16 * kFieldEntryBytes, 16 * kFieldEntryBytes),
      inversions_(2, 2, static_cast<int32_t>(sizeof(FieldInversion*))),
      writable_(writable ? 1 : 0) {
  FP_TRACE("IndexedFieldPostings", "IndexedFieldPostings");
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in IndexedFieldPostings constructor", store_->FileName());
  int32_t tablePosition = store_->RetrieveInt();
  store_->position = tablePosition;
  ReadFieldTable();
  for (int32_t i = 0; i < fields_.Count(); ++i) SetInversionAt(i, nullptr);
}

IndexedFieldPostings::~IndexedFieldPostings() { DropInversions(); }

void IndexedFieldPostings::ReadFieldTable() {
  // The table's four words are checked against the file before the table takes memory.
  BackingStore& s = *store_;
  int32_t at = s.position;
  int32_t size = FileSize(s);
  if (at < s.pageSize || at > size - 16) s.file->RaiseError("Damaged field postings table in file");
  s.position = at;
  s.RetrieveInt();
  int32_t keySize = s.RetrieveInt();
  int32_t entrySize = s.RetrieveInt();
  int32_t count = s.RetrieveInt();
  if (keySize != 4 || entrySize != kFieldEntryBytes || count < 0 ||
      static_cast<int64_t>(count) * kFieldEntryBytes > size - at - 16)
    s.file->RaiseError("Damaged field postings table in file");
  s.ReadAgainFrom(at);
  fields_.ReadFrom(s);
  // Every header lies whole inside the store's data.
  for (int32_t i = 0; i < fields_.Count(); ++i) {
    int32_t field, position;
    FieldAt(i, &field, &position);
    if (position < s.pageSize || static_cast<int64_t>(position) + FieldInversion::kHeaderBytes > s.endOffset)
      s.file->RaiseError("Damaged field postings table in file");
  }
}

FieldInversion* IndexedFieldPostings::InversionAt(int32_t index) {
  return PointerAt<FieldInversion>(inversions_, index);
}

void IndexedFieldPostings::SetInversionAt(int32_t index, FieldInversion* inversion) {
  SetPointerAt(inversions_, index, inversion);
}

void IndexedFieldPostings::DropInversions() { DeletePointers<FieldInversion>(inversions_); }

bool IndexedFieldPostings::FieldAt(int32_t index, int32_t* field, int32_t* headerPosition) {
  if (index < 0 || index >= fields_.Count()) return false;
  const char* entry = fields_.Entries().Base() + static_cast<int64_t>(index) * kFieldEntryBytes;
  std::memcpy(field, entry, 4);
  std::memcpy(headerPosition, entry + 4, 4);
  return true;
}

int32_t IndexedFieldPostings::FindInversion(int32_t field, FieldInversion** inversion, int create) {
  FP_TRACE("IndexedFieldPostings", "FindInversion");
  FP_SUBGOAL(Msg8086);
  int32_t index;
  if (char* entry = fields_.IndexOf(&field, &index)) {
    int32_t position;
    std::memcpy(&position, entry + 4, 4);
    *inversion = LoadInversion(index, position);
    return index;
  }
  if (!create) return -1;
  int32_t position = store_->Allocate(FieldInversion::kHeaderBytes);
  index = fields_.Count();
  FieldInversion* made = AdoptAt(inversions_, index, new FieldInversion(pageCache_, factory_.get()));
  fields_.Add(&field, &position);
  *inversion = made;
  return index;
}

FieldInversion* IndexedFieldPostings::LoadInversion(int32_t index, int32_t headerPosition) {
  FP_TRACE("IndexedFieldPostings", "LoadInversion");
  FP_SUBGOAL(Msg8085);
  if (FieldInversion* loaded = InversionAt(index)) return loaded;
  store_->position = headerPosition;
  return AdoptAt(inversions_, index, new FieldInversion(pageCache_, factory_.get(), writable_));
}

SetSupport* IndexedFieldPostings::FetchFactory() {
  if (!fetchFactory_) {
    scratchFile_ = std::make_unique<OSFile>();
    scratchStore_ = std::make_unique<EltRangeSupport>(scratchFile_.get(), EltRangeSupport::kSortPageSize, 8);
    fetchFactory_ = std::make_unique<FetchSets>(store_.get(), scratchStore_.get(), EltRangeSupport::kSortPageSize,
                                                EltRangeSupport::kSortPages, nullptr);
  }
  return fetchFactory_.get();
}

ElementRangeSet* IndexedFieldPostings::FetchValues(int32_t field, int32_t low, int lowInclusive, int32_t high,
                                                   int highInclusive, int negate) {
  FP_TRACE("IndexedFieldPostings", "FetchValues");
  FieldInversion* inversion;
  int32_t bound = ReadBound();
  if (FindInversion(field, &inversion, 0) < 0) return factory_->OpenEmptySet(bound, negate ? 1 : 0);
  return inversion->FetchValues(FetchFactory(), bound, low, lowInclusive, high, highInclusive, negate);
}

SetSupport* IndexedFieldPostings::RangeSetFactory() { return factory_.get(); }

FieldPostings_Iterator* IndexedFieldPostings::NewIterator(int32_t field) { return NewIterator(field, ReadBound()); }

IndexedFieldPostings_Iterator* IndexedFieldPostings::NewIterator(int32_t field, int32_t bound) {
  return new IndexedFieldPostings_Iterator(this, field, bound);
}

int IndexedFieldPostings::GetCreationStamp(CreationStamp::Record* stamp) {
  store_->GetCreationStamp(*stamp);
  return 1;
}

uint32_t IndexedFieldPostings::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

void IndexedFieldPostings::Save() {
  FP_TRACE("IndexedFieldPostings", "Save");
  FP_SUBGOAL(Msg8084);
  if (!writable_) return;
  for (int32_t i = 0; i < inversions_.Count(); ++i) {
    FieldInversion* inversion = InversionAt(i);
    int32_t field, position;
    if (!inversion || !FieldAt(i, &field, &position)) continue;
    store_->position = position;
    inversion->SaveIn(0);
  }
  store_->SaveIn(1);
  int32_t header = store_->position;
  int32_t table = store_->SavedEnd();
  store_->position = table;
  fields_.SaveIn(*store_);
  store_->position = header;
  store_->StoreInt(static_cast<int32_t>(VersionKey()));
  store_->StoreInt(table);
}

}  // namespace orvane
