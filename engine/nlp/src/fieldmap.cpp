#include "nlp/fieldmap.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "ovkit/slotsearch.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

constexpr int32_t kNameTextStep = 256;
constexpr int32_t kNameEntryStep = 16;
constexpr int32_t kNameEntrySize = 8;  // key reference and tag
constexpr int32_t kTagGrowth = 16;

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Field names compare byte by byte after upper-casing, so Title and TITLE are one name.
int CompareNames(const void* a, const void* b) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    unsigned char cx = Upper(*x), cy = Upper(*y);
    if (cx != cy) return cx < cy ? -1 : 1;
    if (cx == 0) return 0;
  }
}

int CompareTags(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(x, y);
}

void NewNameSlot(char* slot) {
  int32_t tag = kNoTag;
  std::memcpy(slot + 4, &tag, 4);
}

int32_t SlotTag(const char* slot) {
  int32_t tag;
  std::memcpy(&tag, slot + 4, 4);
  return tag;
}

LinStkMap* NewTagTable(int32_t width) {
  return new LinStkMap(4, width, &IdentityAccessor, &CompareTags, 1, 1, &FindSlotBinary,
                       kTagGrowth * (4 + width), kTagGrowth * (4 + width));
}

}  // namespace

FieldMap::FieldMap(int mode, int32_t defaultPlan, int recordUnknown, uint32_t defaultOptions, int32_t width)
    : AtomStack(kNameTextStep, kNameEntryStep, kNameEntrySize, &NewNameSlot, mode),
      defaultFieldPlan(defaultPlan),
      recordUnknownFields(recordUnknown),
      defaultParseOptions(defaultOptions),
      descriptionWidth_(width),
      tags_(4, width, &IdentityAccessor, &CompareTags, 1, 1, &FindSlotBinary, kTagGrowth * (4 + width),
            kTagGrowth * (4 + width)) {
  if (width != 4 && width != 8) InvalidArgumentError("width == 4 || width == 8", "FieldMap::FieldMap");
  entries_.Reinitialize(entries_.KeyOf(), &CompareNames, 1, 1);
  DeclareTag(15, kTextValue, kIgnoreFields, 0, 0);
  DeclareTag(16, kTextValue, kClearedField, 1, 0);
}

FieldMap::~FieldMap() = default;

const char* FieldMap::NameAt(int32_t index, int32_t* tag) {
  char* slot = entries_.GetNthSlot(index);
  if (!slot) return nullptr;
  if (tag) *tag = SlotTag(slot);
  return KeyOf(slot);
}

const char* FieldMap::TagEntryAt(int32_t index, int32_t* tag) {
  char* entry = tags_.GetNthSlot(index);
  if (!entry) return nullptr;
  std::memcpy(tag, entry, 4);
  return entry + 4;
}

const char* FieldMap::GetName(int32_t tag) {
  int32_t t;
  for (int32_t i = 0; const char* name = NameAt(i, &t); ++i)
    if (t == tag) return name;
  return nullptr;
}

const uint32_t* FieldMap::GetTagInfo(int32_t tag) {
  char* entry = tags_.Find(&tag);
  return entry ? reinterpret_cast<const uint32_t*>(entry + 4) : nullptr;
}

int32_t FieldMap::GetTag(const char* name) {
  if (!name) InvalidArgumentError("text != NULL", "FieldMap::GetTag");
  char* slot = Lookup(name, 0);
  return slot ? SlotTag(slot) : kNoTag;
}

bool FieldMap::DeclareName(int32_t tag, const char* name, int32_t length) {
  if (!name) InvalidArgumentError("name != NULL", "FieldMap::DeclareName");
  char* slot = Map(name, length);
  if (!slot) return false;
  std::memcpy(slot + 4, &tag, 4);
  return true;
}

bool FieldMap::DeclareTag(int32_t tag, int32_t valueType, int32_t fieldPlan, int recorded,
                          uint32_t parseOptions) {
  if (ReadOnly()) return false;
  uint32_t description[2] = {static_cast<uint32_t>(fieldPlan | valueType) | (recorded ? kRecordedBit : 0u),
                             parseOptions};
  tags_.Add(&tag, description);
  return true;
}

int32_t FieldMap::NewTag(int32_t valueType, int32_t fieldPlan, int recorded, uint32_t parseOptions) {
  // Numbering ends at the largest tag (a stored last tag may stand there).
  if (ReadOnly() || lastTag == INT32_MAX) return kNoTag;
  ++lastTag;
  DeclareTag(lastTag, valueType, fieldPlan, recorded, parseOptions);
  return lastTag;
}

FieldMap_Iterator* FieldMap::NewNameIterator(int32_t tagFilter) { return new FieldMap_Iterator(this, tagFilter); }

FieldMap_TagIterator* FieldMap::NewTagIterator() { return new FieldMap_TagIterator(this); }

void FieldMap::CopyParseSettings(int32_t* target) const {
  const int32_t words[8] = {parseKind,    static_cast<int32_t>(defaultParseOptions),
                            keepNumbers,  recordFields,
                            recordUnknownFields, subdocMin,
                            subdocTarget, subdocMax};
  std::memcpy(target, words, sizeof words);
}

void FieldMap::SaveIn(BackingStore& store, int scramble) {
  store.StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  for (int32_t v : {keepNumbers, recordFields, parseKind, subdocMin, subdocTarget, subdocMax})
    store.StoreInt(v);
  store.StoreInt(static_cast<int32_t>(defaultParseOptions));
  store.StoreInt(lastTag);
  store.StoreInt(static_cast<int32_t>(static_cast<uint32_t>(defaultFieldPlan) |
                                      (recordUnknownFields ? kRecordedBit : 0u)));
  tags_.SaveIn(store);
  AtomStack::SaveIn(store, scramble);
}

void FieldMap::ReadFrom(BackingStore& store, int unscramble) {
  keepNumbers = recordFields = parseKind = 1;
  subdocMin = 8;
  subdocTarget = 12;
  subdocMax = 20;
  defaultParseOptions = 2;
  int version = Version::CheckVersion(static_cast<uint32_t>(store.RetrieveInt()), kTag);
  if (version < 0 || version > kVersion)
    ORV_RAISE(UnhandledVersionNumber, " in FieldMap::ReadFrom", store.FileName());
  if (version == 2) {
    for (int32_t* v : {&keepNumbers, &recordFields, &parseKind, &subdocMin, &subdocTarget, &subdocMax})
      *v = store.RetrieveInt();
  }
  if (version >= 1) defaultParseOptions = static_cast<uint32_t>(store.RetrieveInt());
  lastTag = store.RetrieveInt();
  uint32_t plan = static_cast<uint32_t>(store.RetrieveInt());
  recordUnknownFields = (plan & kRecordedBit) ? 1 : 0;
  defaultFieldPlan = static_cast<int32_t>(plan & ~kRecordedBit);
  ReadTagTable(store, version);
  AtomStack::ReadFrom(store, unscramble);
}

// The stored table goes through a table of its own, so that a table of another description
// width (4-byte descriptions before version 1) comes into this map's width.
void FieldMap::ReadTagTable(BackingStore& store, int version) {
  std::unique_ptr<LinStkMap> stored(NewTagTable(4));
  stored->ReadFrom(store);
  int32_t width = stored->ValueSize();
  if (stored->KeySize() != 4 || (width != 4 && width != 8) || (version == 0 && width != 4))
    store.file->RaiseError("Damaged field map record");
  tags_.Clear();
  for (int32_t i = 0; i < stored->Count(); ++i) {
    const char* entry = stored->GetNthSlot(i);
    uint32_t description[2] = {0, 0};
    std::memcpy(description, entry + 4, static_cast<size_t>(width));
    tags_.Add(entry, description);
  }
}

// Iterators

BlockPool& FieldMap_Iterator::Pool() {
  static BlockPool& pool = NewPool("FieldMap_Iterator");
  return pool;
}

FieldMap_Iterator::FieldMap_Iterator(FieldMap* map, int32_t tagFilter) : map_(map), filter_(tagFilter) {
  if (filter_ == kAllFields) return;
  if (const uint32_t* info = map_->GetTagInfo(filter_)) {
    std::memcpy(filterInfo_, info, static_cast<size_t>(map_->DescriptionWidth()));
    haveFilterInfo_ = true;
  }
}

bool FieldMap_Iterator::Next(const char** name, int32_t* tag) {
  int32_t t;
  while (const char* text = map_->NameAt(index_++, &t)) {
    if (filter_ != kAllFields && t != filter_) continue;
    *name = text;
    *tag = t;
    return true;
  }
  --index_;
  return false;
}

bool FieldMap_Iterator::NextWithInfo(const char** name, int32_t* tag, const uint32_t** description) {
  if (!Next(name, tag)) return false;
  if (*tag == filter_)
    *description = haveFilterInfo_ ? filterInfo_ : nullptr;
  else
    *description = map_->GetTagInfo(*tag);
  return true;
}

BlockPool& FieldMap_TagIterator::Pool() {
  static BlockPool& pool = NewPool("FieldMap_TagIterator");
  return pool;
}

bool FieldMap_TagIterator::Next(int32_t* tag, const uint32_t** description) {
  const char* info = map_->TagEntryAt(index_, tag);
  if (!info) return false;
  ++index_;
  *description = reinterpret_cast<const uint32_t*>(info);
  return true;
}

}  // namespace orvane
