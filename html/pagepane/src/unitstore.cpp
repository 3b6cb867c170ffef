// The sundries32 calls by ordinal, the block table, and the paged and flat stores.
#include <algorithm>
#include <cstring>
#include <new>

#include "pagepane/htmunitstore.h"
#include "win32/windows.h"

namespace {

// An ordinal that is not exported gives a null pointer, which HtmDefaultStoreCalls checks for.
template <typename F>
F Bind(HMODULE lib, WORD ordinal) {
  return reinterpret_cast<F>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)));
}

}  // namespace

// ---- attribute table

// Field by field: the record's padding is not compared.
bool CHtmAttrTable::Same(const HtmCharAttr& a, const HtmCharAttr& b) {
  // Must compare the same fields that Hash mixes, or equal records could land in different
  // buckets. The link counts by address, not by content.
  return a.size == b.size && a.spacing == b.spacing && a.rotation == b.rotation && a.style == b.style &&
         a.sizeNumber == b.sizeNumber && a.reserved == b.reserved && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
         a.flags == b.flags && a.color == b.color && a.decoColor == b.decoColor && a.link == b.link;
}

size_t CHtmAttrTable::Hash::operator()(const HtmCharAttr& a) const {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 0xff51afd7ed558ccdull; };
  mix(uint32_t(a.size));
  mix(uint32_t(a.spacing));
  // The small fields share one word, each in its own bits. The casts to unsigned types keep a
  // negative rotation or size number from spreading ones over its neighbours.
  mix(uint64_t(uint16_t(a.rotation)) | uint64_t(a.style) << 16 | uint64_t(uint8_t(a.sizeNumber)) << 32 |
      uint64_t(a.reserved) << 40 | uint64_t(a.scaleX) << 48 | uint64_t(a.scaleY) << 56);
  mix(a.flags);
  mix(uint64_t(a.color) << 32 | a.decoColor);
  mix(uint64_t(reinterpret_cast<uintptr_t>(a.link)));
  // Multiplication carries changes only upwards, so the high bits are folded back into the low
  // ones.
  return size_t(h ^ (h >> 29));
}

// Equal attributes get the same index, which is the record's position in records_.
bool CHtmAttrTable::Intern(const HtmCharAttr& a, uint32_t* index) {
  try {
    auto it = index_.find(a);
    if (it == index_.end()) {
      if (records_.size() >= 0xffffffffu) return false;
      records_.push_back(a);
      it = index_.emplace(a, uint32_t(records_.size() - 1)).first;
    }
    *index = it->second;
    return true;
  } catch (const std::bad_alloc&) {
    // If the record was stored but its index entry could not be, the record is taken out again, so
    // that both containers keep the same size.
    if (records_.size() > index_.size()) records_.pop_back();
    return false;
  }
}

// Neighbours with equal attributes reuse the previous index without a lookup. On failure the
// entries before the failing one are already filled in.
bool CHtmAttrTable::InternAll(const HtmCharAttr* a, DWORD n, uint32_t* out) {
  for (DWORD i = 0; i < n; ++i) {
    if (i > 0 && Same(a[i], a[i - 1])) {
      out[i] = out[i - 1];
    } else if (!Intern(a[i], &out[i])) {
      return false;
    }
  }
  return true;
}

// Indexes given out earlier mean nothing after this.
void CHtmAttrTable::Clear() {
  records_.clear();
  index_.clear();
}

const HtmStoreCalls* HtmDefaultStoreCalls() {
  // Resolved once, on the first call; a failure is remembered too and not tried again. The library
  // handle is not given back, because the pointers need it loaded.
  static const HtmStoreCalls* calls = [] {
    static HtmStoreCalls c{};
    HMODULE lib = LoadLibraryA("sundries32.dll");
    if (!lib) return static_cast<const HtmStoreCalls*>(nullptr);
    c.create = Bind<decltype(c.create)>(lib, 513);
    c.read = Bind<decltype(c.read)>(lib, 501);
    c.insert = Bind<decltype(c.insert)>(lib, 510);
    c.overwrite = Bind<decltype(c.overwrite)>(lib, 514);
    c.erase = Bind<decltype(c.erase)>(lib, 497);
    c.empty = Bind<decltype(c.empty)>(lib, 500);
    c.close = Bind<decltype(c.close)>(lib, 492);
    // One missing call makes the whole table unavailable, so callers need to test only the table's
    // pointer.
    bool all = c.create && c.read && c.insert && c.overwrite && c.erase && c.empty && c.close;
    return all ? static_cast<const HtmStoreCalls*>(&c) : nullptr;
  }();
  return calls;
}

// ---- block table

void CHtmBlockTable::Clear() {
  for (auto*& c : chunks_) {
    delete[] c;
    c = nullptr;
  }
  count_ = 0;
  lastChunk_ = -1;
  // Zero chunks are marked as a full last chunk, which makes the next Add allocate.
  usedInLast_ = kSlots;
}

// Ids run on from 0. Chunks are not moved as the table grows, so a slot's address holds until
// Clear. A full table or failed allocation gives kHtmNone and changes nothing.
int32_t CHtmBlockTable::Add() {
  if (usedInLast_ == kSlots) {
    if (lastChunk_ + 1 >= kChunks) return kHtmNone;
    Slot* c = new (std::nothrow) Slot[kSlots]();
    if (!c) return kHtmNone;
    chunks_[++lastChunk_] = c;
    usedInLast_ = 0;
  }
  ++usedInLast_;
  return count_++;
}

CHtmBlockTable::Slot* CHtmBlockTable::At(int32_t id) {
  if (id < 0 || id >= count_) return nullptr;
  return &chunks_[id / kSlots][id % kSlots];
}

// ---- paged store

bool CHtmPagedStore::Open(const HtmStoreCalls* calls, DWORD itemSize) {
  // `calls` must not be null and must outlive the store, which keeps the pointer for closing.
  Close();
  calls_ = calls;
  itemSize_ = itemSize;
  handle_ = calls_->create(0, itemSize);
  return handle_ != 0;
}

void CHtmPagedStore::Close() {
  if (handle_) calls_->close(handle_);
  handle_ = 0;
  total_ = 0;
  slots_ = 0;
  groups_.clear();
}

// Drops all slots but keeps the handle open for reuse; slots must be made anew with NewSlot.
bool CHtmPagedStore::Reset() {
  if (!handle_) return false;
  groups_.clear();
  slots_ = 0;
  total_ = 0;
  return calls_->empty(handle_) != 0;
}

int32_t CHtmPagedStore::NewSlot() {
  if (!handle_) return kHtmNone;
  // Slots are grouped by 64. A new group starts at total_, behind all items stored so far, and its
  // slots are empty.
  if (slots_ % 64 == 0) {
    if (groups_.size() >= size_t(CHtmBlockTable::kChunks)) return kHtmNone;
    Group g{};
    g.base = total_;
    groups_.push_back(g);
  }
  return slots_++;
}

bool CHtmPagedStore::Valid(int32_t b) const { return handle_ && b >= 0 && b < slots_; }

DWORD CHtmPagedStore::Count(int32_t b) const { return Valid(b) ? groups_[b / 64].counts[b % 64] : 0; }

// All slots lie one after another in a single store. Slot 66 starts at the base of group 1 plus
// the counts of slots 64 and 65. The slot must be valid.
DWORD CHtmPagedStore::Offset(int32_t b) const {
  const Group& g = groups_[b / 64];
  DWORD off = g.base;
  for (int i = 0; i < b % 64; ++i) off += g.counts[i];
  return off;
}

DWORD CHtmPagedStore::Read(int32_t b, DWORD first, DWORD n, void* buf) const {
  if (!Valid(b)) return 0;
  DWORD count = Count(b);
  if (first >= count) return 0;
  // A request past the slot's end is shortened, so that it does not run into the next slot's
  // items.
  n = std::min(n, count - first);
  return calls_->read(handle_, Offset(b) + first, n, buf);
}

bool CHtmPagedStore::Insert(int32_t b, DWORD at, DWORD n, const void* buf) {
  // `at` may equal the count, which appends.
  if (!Valid(b) || at > Count(b)) return false;
  if (n == 0) return true;
  if (calls_->insert(handle_, Offset(b) + at, n, buf) != n) return false;
  groups_[b / 64].counts[b % 64] += n;
  // Only later groups need a new base; within the group Offset adds up the counts. Three items put
  // into slot 10 raise its count and the bases from group 1 on by 3.
  for (size_t g = b / 64 + 1; g < groups_.size(); ++g) groups_[g].base += n;
  total_ += n;
  return true;
}

bool CHtmPagedStore::Overwrite(int32_t b, DWORD at, DWORD n, const void* buf) {
  // Written as a subtraction because at + n could wrap around.
  if (!Valid(b) || at > Count(b) || n > Count(b) - at) return false;
  return n == 0 || calls_->overwrite(handle_, Offset(b) + at, n, buf) == n;
}

bool CHtmPagedStore::Erase(int32_t b, DWORD at, DWORD n) {
  if (!Valid(b) || at > Count(b)) return false;
  n = std::min(n, Count(b) - at);
  if (n == 0) return true;
  // The bookkeeping follows the number of items really removed, so it still matches the store when
  // fewer went than asked; the result is then false.
  DWORD gone = calls_->erase(handle_, Offset(b) + at, n);
  groups_[b / 64].counts[b % 64] -= gone;
  for (size_t g = b / 64 + 1; g < groups_.size(); ++g) groups_[g].base -= gone;
  total_ -= gone;
  return gone == n;
}

bool CHtmPagedStore::DeleteAll(int32_t b) { return Erase(b, 0, Count(b)); }

// ---- flat store

bool HtmFlatStore::Open(const HtmStoreCalls* calls, DWORD itemSize) {
  Close();
  calls_ = calls;
  itemSize_ = itemSize;
  handle_ = calls_->create(0, itemSize);
  return handle_ != 0;
}

void HtmFlatStore::Close() {
  if (handle_) calls_->close(handle_);
  handle_ = 0;
  count_ = 0;
}

// Empties the store without closing it.
bool HtmFlatStore::Reset() {
  if (!handle_) return false;
  count_ = 0;
  return calls_->empty(handle_) != 0;
}

DWORD HtmFlatStore::Read(DWORD first, DWORD n, void* buf) const {
  // Returns the items read, fewer than n when the store ends sooner.
  if (!handle_ || first >= count_) return 0;
  return calls_->read(handle_, first, std::min(n, count_ - first), buf);
}

bool HtmFlatStore::Insert(DWORD at, DWORD n, const void* buf) {
  if (!handle_ || at > count_) return false;
  // The count grows only after the store has taken every item.
  if (calls_->insert(handle_, at, n, buf) != n) return false;
  count_ += n;
  return true;
}

bool HtmFlatStore::Overwrite(DWORD at, DWORD n, const void* buf) {
  if (!handle_ || at > count_ || n > count_ - at) return false;
  return calls_->overwrite(handle_, at, n, buf) == n;
}
