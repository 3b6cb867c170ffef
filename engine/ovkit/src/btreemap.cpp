#include "ovkit/btreemap.h"

#include <cstdlib>
#include <cstring>

#include "cacheutil.h"
#include "ovkit/backingstore.h"
#include "ovkit/notifier.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"
#include "ovkit/slotsearch.h"
#include "ovkit/version.h"
#include "ovkit/words.h"

namespace orvane {

namespace {

using words::SetWord;
using words::Word;

BlockPool& IteratorPool() {
  static BlockPool& pool = NewPool("BTreeMap_Iterator");
  return pool;
}

[[noreturn]] void Damaged(const BackingStore* store) { RaiseDamagedCache(store, "Damaged B-tree in file"); }

// FindSlotBinary's search for any matching element, comparing through one call per element.
int FindSlotComparing(char* begin, char* end, BTreeMap::SlotComparison compare, int32_t eltSize, const void* key,
                      char** out) {
  const int64_t n = (end - begin) / eltSize;
  int64_t lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    char* p = begin + mid * eltSize;
    const int c = compare(key, p);
    if (c == 0) {
      *out = p;
      return 1;
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  *out = begin + (n > 0 ? lo * eltSize : 0);
  return 0;
}

}  // namespace

// Construction

BTreeMap::BTreeMap(LRUCache* lru, BackingStore* store, int32_t keySize, int32_t valueSize, KeyAccessor keyOf,
                   Comparison compare, ChangeNotifier* notifier)
    : StoreCache(lru, store, notifier, 0, 0, 0, BackingStore::kWordPage),
      Mapping(keySize, valueSize, keyOf, compare, 1, 1) {
  if (keySize <= 0 || valueSize < 0) InvalidArgumentError("(keySize > 0) && (valueSize >= 0)", "BTreeMap::BTreeMap");
  CheckSizes();
  if (!notifier_) {
    notifier_ = new MapChangeNotifier;
    ownsNotifier_ = 1;
  }
  root_ = static_cast<char*>(std::calloc(1, static_cast<size_t>(PageSize())));
  if (!root_) Sysmem::ThrowMemoryExhausted();
  Initialize();
}

BTreeMap::BTreeMap(LRUCache* lru, OSFile* file, KeyAccessor keyOf, Comparison compare, ChangeNotifier* notifier)
    : StoreCache(lru, new BackingStore(file), notifier, 0, 1, 0, BackingStore::kWordPage),
      Mapping(4, 0, keyOf, compare, 1, 1) {
  if (!notifier_) {
    notifier_ = new MapChangeNotifier;
    ownsNotifier_ = 1;
  }
  Read();
}

BTreeMap::BTreeMap(LRUCache* lru, BackingStore* store, KeyAccessor keyOf, Comparison compare,
                   ChangeNotifier* notifier)
    : StoreCache(lru, store, notifier, 0, 0, 0, BackingStore::kWordPage), Mapping(4, 0, keyOf, compare, 1, 1) {
  if (!notifier_) {
    notifier_ = new MapChangeNotifier;
    ownsNotifier_ = 1;
  }
  Read();
}

BTreeMap::~BTreeMap() { std::free(root_); }

// Nodes must split into halves that are not empty.
void BTreeMap::CheckSizes() {
  if (static_cast<int64_t>(keySize_) + 8 > PageSize() / 3 || entrySize_ > PageSize() / 2)
    InvalidArgumentError("(3 slots and 2 elements fit in a page)", "BTreeMap::BTreeMap");
}

void BTreeMap::Read() {
  BackingStore::RecordReading reading(*store_);
  uint32_t key = static_cast<uint32_t>(store_->RetrieveInt());
  if (Version::CheckVersion(key, kTag) != 0) ORV_RAISE(UnhandledVersionNumber, " in BTreeMap::Read", store_->FileName());
  int32_t keySize = store_->RetrieveInt();
  int32_t eltSize = store_->RetrieveInt();
  int32_t count = store_->RetrieveInt();
  int32_t rootPage = store_->RetrieveInt();
  int32_t rootCount = store_->RetrieveInt();
  int32_t height = store_->RetrieveInt();
  int32_t P = PageSize();
  if (keySize <= 0 || eltSize < keySize || static_cast<int64_t>(keySize) + 8 > P / 3 || eltSize > P / 2 ||
      count < 0)
    Damaged(store_);
  keySize_ = keySize;
  entrySize_ = eltSize;
  const int32_t stored = store_->StoredLength();  // one look at the file's end for both uses
  if (height < 1 || height >= kMaxHeight || rootCount < 1 || rootCount > NodeCapacity() || rootPage < P ||
      (rootPage & (P - 1)) != 0 || rootPage >= store_->endOffset || rootPage > stored - P)
    Damaged(store_);
  count_ = count;
  rootPage_ = rootPage;
  rootCount_ = rootCount;
  height_ = height;
  if (!store_->log && store_->file->AccessMode() == 0) fileEnd_ = stored;
  // Not cleared: the page read fills it whole (zeros past a short file's end).
  root_ = static_cast<char*>(std::malloc(static_cast<size_t>(P)));
  if (!root_) Sysmem::ThrowMemoryExhausted();
  int32_t position = store_->position;
  store_->RetrievePage(rootPage_, root_, BackingStore::kWordPage);
  store_->position = position;
}

void BTreeMap::SaveIn(int restart) {
  int32_t position = store_->position;
  WritePages();
  store_->StorePage(rootPage_, root_, BackingStore::kWordPage, true);
  if (restart)
    store_->Save();
  else
    store_->position = position;
  store_->StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  store_->StoreInt(keySize_);
  store_->StoreInt(entrySize_);
  store_->StoreInt(count_);
  store_->StoreInt(rootPage_);
  store_->StoreInt(rootCount_);
  store_->StoreInt(height_);
}

uint32_t BTreeMap::VersionKey() const { return Version::MakeKey(kTag, kVersion); }

// Pages

int32_t BTreeMap::NewPageAddress() { return store_->AllocatePage(); }

CacheEntry* BTreeMap::NewNode(int32_t* page) {
  *page = NewPageAddress();
  CacheEntry** slot = notifier_->Lookup(this, *page, 1);
  CacheEntry* e = *slot;
  if (e)
    lru_->TouchEntry(&e->lru, nullptr);
  else
    e = GetEntry(slot, nullptr);
  e->owner = this;
  e->mapped = nullptr;
  e->pageAddr = *page;
  e->dirty = 1;
  std::memset(e->Data(), 0, static_cast<size_t>(PageSize()));
  notifier_->memoSlot = nullptr;
  notifier_->memoKey = -1;
  return e;
}

char* BTreeMap::Node(int32_t page, int forWrite) {
  CacheEntry* e = Page(page, nullptr);
  return forWrite ? e->Change() : e->Data();
}

char* BTreeMap::ChangeNode(int32_t page, int64_t from, int64_t to) {
  return Page(page, nullptr)->ChangeRange(static_cast<int32_t>(from), static_cast<int32_t>(to));
}

void BTreeMap::SetSlotCount(const Step& parent, int32_t level, int32_t count) {
  const int64_t at = static_cast<int64_t>(parent.index) * (keySize_ + 8) + keySize_ + 4;
  SetWord((level == 0 ? root_ : ChangeNode(parent.page, at, at + 4)) + at, count);
}

void BTreeMap::ChildOf(const char* slot, bool leaf, int32_t* page, int32_t* count) const {
  *page = Word(slot + keySize_);
  *count = Word(slot + keySize_ + 4);
  int32_t P = 1 << pageShift_;
  if (*page < P || (*page & (P - 1)) != 0 || *page >= store_->endOffset || *page > fileEnd_ - P || *page == rootPage_ ||
      *count < (leaf ? 0 : 1) || *count > (leaf ? P / entrySize_ : P / (keySize_ + 8)))
    Damaged(store_);
}

void BTreeMap::Initialize() {
  rootPage_ = NewPageAddress();
  int32_t leaf;
  NewNode(&leaf);
  std::memset(root_, 0, static_cast<size_t>(PageSize()));
  SetWord(root_ + keySize_, leaf);
  SetWord(root_ + keySize_ + 4, 0);
  rootCount_ = 1;
  height_ = 1;
  count_ = 0;
}

void BTreeMap::Clear() {
  DropPages();
  Initialize();
}

// Search

int BTreeMap::FindInNode(char* nodeData, char* rangeEnd, int32_t slotCount, int32_t slotSize, const void* key,
                         char** position) {
  (void)slotCount;
  if (compareSlot_ && keyOf_ == slotKeyOf_ && compare_ == slotCompare_)
    return FindSlotComparing(nodeData, rangeEnd, compareSlot_, slotSize, key, position);
  return FindSlotBinary(nodeData, rangeEnd, compare_, keyOf_, slotSize, nullptr, key, 2, position);
}

int BTreeMap::FindInLeaf(const char* childReference, char* leafData, const void* key, char** position) {
  int32_t n = Word(childReference + keySize_ + 4);
  return FindInNode(leafData, leafData + static_cast<int64_t>(n) * entrySize_, n, entrySize_, key, position);
}

int BTreeMap::SearchLeaf(char* leaf, int32_t n, const void* key, char** at, LRUPin* pin) {
  try {
    return FindInNode(leaf, leaf + static_cast<int64_t>(n) * entrySize_, n, entrySize_, key, at);
  } catch (...) {
    pin->Release(1);
    throw;
  }
}

// Each node stays pinned while it is searched: comparisons may fetch other pages (the key texts
// of an atom cache) through the same LRU cache. The leaf is handed back pinned with leafPin.
char* BTreeMap::Descend(const void* key, Step* path, int32_t* leafPage, int32_t* leafCount, int forWrite,
                        LRUPin* leafPin) {
  int32_t slotSize = keySize_ + 8;
  char* node = root_;
  int32_t n = rootCount_;
  int32_t page = rootPage_;
  bool rightmost = true;
  LRUPin pin;
  for (int32_t level = 0; level < height_; ++level) {
    int32_t i = 0;
    if (key) {
      int32_t range = rightmost ? n - 1 : n;
      char* at;
      FindInNode(node, node + static_cast<int64_t>(range) * slotSize, range, slotSize, key, &at);
      i = static_cast<int32_t>((at - node) / slotSize);
      if (i > n - 1) i = n - 1;  // larger than every key of a node off the right edge: damaged order
    }
    rightmost = rightmost && i == n - 1;
    path[level] = Step{page, n, i};
    bool leaf = level == height_ - 1;
    const char* slot = node + static_cast<int64_t>(i) * slotSize;
    int32_t childPage, childCount;
    try {
      ChildOf(slot, leaf, &childPage, &childCount);
    } catch (...) {
      pin.Release(1);
      throw;
    }
    pin.Release(1);
    page = childPage;
    n = childCount;
    CacheEntry* e = Page(page, leaf ? leafPin : (key ? &pin : nullptr));
    node = !leaf || !forWrite ? e->Data() : forWrite == kOwnLeaf ? e->Own() : e->Change();
  }
  *leafPage = page;
  *leafCount = n;
  return node;
}

char* BTreeMap::Find(const void* key, int forWrite) {
  Step path[kMaxHeight];
  int32_t leafPage, n;
  LRUPin pin;
  char* leaf = Descend(key, path, &leafPage, &n, forWrite ? 1 : 0, &pin);
  char* at;
  int found = SearchLeaf(leaf, n, key, &at, &pin);
  pin.Release(1);
  return found ? at : nullptr;
}

// Insertion

void BTreeMap::SetChildCount(Step* path, int32_t level, int32_t count) {
  // The count of the node at level lives in its parent's slot (level - 1).
  SetSlotCount(path[level - 1], level - 1, count);
  path[level].count = count;
}

// Only the bytes from the new element's place to the new end change: a page that leaves the
// cache writes back those alone.
char* BTreeMap::InsertInLeaf(CacheEntry* leaf, int32_t* childCount, const void* record, char* position) {
  (void)record;
  const int32_t from = static_cast<int32_t>(position - leaf->Data());
  const int32_t used = *childCount * entrySize_;
  char* page = leaf->Own();
  std::memmove(page + from + entrySize_, page + from, static_cast<size_t>(used - from));
  leaf->NoteChanged(from, used + entrySize_);
  ++*childCount;
  return page + from;
}

void BTreeMap::InsertSlot(Step* path, int32_t level, const char* slot) {
  int32_t slotSize = keySize_ + 8;
  int32_t cap = NodeCapacity();
  Step& step = path[level];
  int32_t n = step.count, at = step.index;
  if (n < cap) {
    char* node = level == 0 ? root_
                            : ChangeNode(step.page, static_cast<int64_t>(at) * slotSize,
                                         static_cast<int64_t>(n + 1) * slotSize);
    char* p = node + static_cast<int64_t>(at) * slotSize;
    std::memmove(p + slotSize, p, static_cast<size_t>(n - at) * slotSize);
    std::memcpy(p, slot, static_cast<size_t>(slotSize));
    if (level == 0)
      rootCount_ = n + 1;
    else
      SetChildCount(path, level, n + 1);
    return;
  }
  // Full: the slots with the new one among them, then split in two.
  char* all = static_cast<char*>(std::malloc(static_cast<size_t>(n + 1) * slotSize));
  if (!all) Sysmem::ThrowMemoryExhausted();
  char* parentSlot = nullptr;
  try {
    const char* node = level == 0 ? root_ : Node(step.page, 0);
    std::memcpy(all, node, static_cast<size_t>(at) * slotSize);
    std::memcpy(all + static_cast<int64_t>(at) * slotSize, slot, static_cast<size_t>(slotSize));
    std::memcpy(all + static_cast<int64_t>(at + 1) * slotSize, node + static_cast<int64_t>(at) * slotSize,
                static_cast<size_t>(n - at) * slotSize);
    int32_t half = n / 2;
    if (level == 0) {
      if (height_ + 1 >= kMaxHeight) InvalidArgumentError("(height < maximum)", "BTreeMap::MapSlot");
      int32_t leftCount = half + 1, rightCount = n + 1 - leftCount;
      int32_t leftPage, rightPage;
      std::memcpy(NewNode(&leftPage)->Data(), all, static_cast<size_t>(leftCount) * slotSize);
      std::memcpy(NewNode(&rightPage)->Data(), all + static_cast<int64_t>(leftCount) * slotSize,
                  static_cast<size_t>(rightCount) * slotSize);
      std::memset(root_, 0, static_cast<size_t>(PageSize()));
      std::memcpy(root_, all + static_cast<int64_t>(leftCount - 1) * slotSize, static_cast<size_t>(keySize_));
      SetWord(root_ + keySize_, leftPage);
      SetWord(root_ + keySize_ + 4, leftCount);
      SetWord(root_ + slotSize + keySize_, rightPage);
      SetWord(root_ + slotSize + keySize_ + 4, rightCount);
      rootCount_ = 2;
      ++height_;
    } else {
      // The old page keeps the lower half; a new page takes the rest (the new slot goes to the
      // old page when it lies at or before its end).
      int32_t leftCount = at <= half ? half + 1 : half;
      int32_t rightCount = n + 1 - leftCount;
      int32_t rightPage;
      std::memcpy(NewNode(&rightPage)->Data(), all + static_cast<int64_t>(leftCount) * slotSize,
                  static_cast<size_t>(rightCount) * slotSize);
      std::memcpy(Node(step.page, 1), all, static_cast<size_t>(leftCount) * slotSize);
      // The parent's slot now refers to the new page; the old page gets a slot before it.
      Step& parent = path[level - 1];
      char* pnode = level - 1 == 0 ? root_ : Node(parent.page, 1);
      char* ps = pnode + static_cast<int64_t>(parent.index) * slotSize;
      SetWord(ps + keySize_, rightPage);
      SetWord(ps + keySize_ + 4, rightCount);
      parentSlot = static_cast<char*>(std::malloc(static_cast<size_t>(slotSize)));
      if (!parentSlot) Sysmem::ThrowMemoryExhausted();
      std::memcpy(parentSlot, all + static_cast<int64_t>(leftCount - 1) * slotSize, static_cast<size_t>(keySize_));
      SetWord(parentSlot + keySize_, step.page);
      SetWord(parentSlot + keySize_ + 4, leftCount);
      std::free(all);
      all = nullptr;
      InsertSlot(path, level - 1, parentSlot);
    }
  } catch (...) {
    std::free(all);
    std::free(parentSlot);
    throw;
  }
  std::free(all);
  std::free(parentSlot);
}

int BTreeMap::MapSlot(const void* record, int32_t mode, char** entryOut) {
  (void)mode;
  const void* key = keyOf_(record);
  Step path[kMaxHeight];
  int32_t leafPage, n;
  LRUPin pin;
  // The leaf is copied from the mapping before it is searched (one pass over it rather than a
  // search through memory not yet touched), and marked changed below only where it changes.
  char* leaf = Descend(key, path, &leafPage, &n, kOwnLeaf, &pin);
  char* at;
  int found = SearchLeaf(leaf, n, key, &at, &pin);
  int32_t index = static_cast<int32_t>((at - leaf) / entrySize_);
  auto* e = reinterpret_cast<CacheEntry*>(pin.entry);
  const int64_t from = static_cast<int64_t>(index) * entrySize_;
  int32_t leafLevel = height_;  // the leaf's count lives in path[height - 1]'s slot
  // The caller may write the element: its bytes alone are changed. The leaf stays pinned
  // meanwhile, so that it is not looked up again.
  if (found || n < LeafCapacity()) {
    try {
      if (!found) {
        InsertInLeaf(e, &n, record, at);
        SetSlotCount(path[leafLevel - 1], leafLevel - 1, n);
        ++count_;
      }
      *entryOut = e->ChangeRange(static_cast<int32_t>(from), static_cast<int32_t>(from + entrySize_)) + from;
    } catch (...) {
      pin.Release(1);
      throw;
    }
    pin.Release(1);
    return found;
  }
  pin.Release(1);
  int32_t targetPage, targetIndex;
  {
    // A full leaf splits: the old page keeps the left part, a new page takes the right part.
    int32_t leftCount = index == n ? n : n - n / 2;
    int32_t rightCount = n - leftCount;
    int32_t rightPage;
    char* right = NewNode(&rightPage)->Data();
    // The old page changes only where the new element goes into it; the elements the new page
    // took may stay behind it, past its count.
    CacheEntry* left = Page(leafPage, nullptr);
    leaf = left->Data();
    std::memcpy(right, leaf + static_cast<int64_t>(leftCount) * entrySize_, static_cast<size_t>(rightCount) * entrySize_);
    if (index < leftCount) {
      leaf = left->ChangeRange(index * entrySize_, (leftCount + 1) * entrySize_);
      char* p = leaf + static_cast<int64_t>(index) * entrySize_;
      std::memmove(p + entrySize_, p, static_cast<size_t>(leftCount - index) * entrySize_);
      ++leftCount;
      targetPage = leafPage;
      targetIndex = index;
    } else {
      int32_t r = index - leftCount;
      char* p = right + static_cast<int64_t>(r) * entrySize_;
      std::memmove(p + entrySize_, p, static_cast<size_t>(rightCount - r) * entrySize_);
      ++rightCount;
      targetPage = rightPage;
      targetIndex = r;
    }
    // The left part's last key: never the new element, whose place is opened before it.
    int32_t slotSize = keySize_ + 8;
    char* slot = static_cast<char*>(std::malloc(static_cast<size_t>(slotSize)));
    if (!slot) Sysmem::ThrowMemoryExhausted();
    std::memcpy(slot, leaf + static_cast<int64_t>(leftCount - 1) * entrySize_, static_cast<size_t>(keySize_));
    SetWord(slot + keySize_, leafPage);
    SetWord(slot + keySize_ + 4, leftCount);
    try {
      Step& parent = path[leafLevel - 1];
      const int64_t slotAt = static_cast<int64_t>(parent.index) * slotSize;
      char* pnode = leafLevel - 1 == 0 ? root_ : ChangeNode(parent.page, slotAt + keySize_, slotAt + slotSize);
      char* ps = pnode + slotAt;
      SetWord(ps + keySize_, rightPage);
      SetWord(ps + keySize_ + 4, rightCount);
      InsertSlot(path, leafLevel - 1, slot);
    } catch (...) {
      std::free(slot);
      throw;
    }
    std::free(slot);
  }
  ++count_;
  const int64_t target = static_cast<int64_t>(targetIndex) * entrySize_;
  *entryOut = ChangeNode(targetPage, target, target + entrySize_) + target;
  return 0;
}

// Refused operations

int BTreeMap::Remove(const void*, void*) { ORV_RAISE(InvalidMethod, "BTreeMap", "Remove"); }
int BTreeMap::RemoveByKey(const void*, void*, void*) { ORV_RAISE(InvalidMethod, "BTreeMap", "RemoveByKey"); }
void BTreeMap::Unmap(char*, void*) { ORV_RAISE(InvalidMethod, "BTreeMap", "Unmap"); }
char* BTreeMap::GetNthSlot(int32_t) { ORV_RAISE(InvalidMethod, "BTreeMap", "GetNthSlot"); }

MapCursor* BTreeMap::NewCursor(const void* key, MatchPredicate predicate, const void* context, int forWrite) {
  return new BTreeMap_Iterator(this, key, predicate, context, forWrite);
}

// Cursor

BTreeMap_Iterator::BTreeMap_Iterator(BTreeMap* map, const void* key, MatchPredicate predicate, const void* context,
                                     int forWrite)
    : map_(map), key_(key), predicate_(predicate), context_(context), forWrite_(forWrite) {
  BTreeMap::Step path[BTreeMap::kMaxHeight];
  int32_t leafPage, n;
  current_ = map->Descend(key, path, &leafPage, &n, forWrite ? 1 : 0, &pin_);
  leafCount_ = n;
  leavesLeft_ = map->store_->endOffset / map->PageSize();
  rootIndex_ = path[0].index;
  rootSlot_ = map->root_ + static_cast<int64_t>(rootIndex_) * (map->keySize_ + 8);
  for (int32_t level = 1; level < map->height_; ++level) path_[level - 1] = Level{path[level].page, path[level].count, path[level].index};
  if (key) {
    char* at;
    map->FindInNode(current_, current_ + static_cast<int64_t>(n) * map->entrySize_, n, map->entrySize_, key, &at);
    index_ = static_cast<int32_t>((at - current_) / map->entrySize_);
  }
}

BTreeMap_Iterator::~BTreeMap_Iterator() {
  try {
    pin_.Release(0);
  } catch (...) {
  }
}

void BTreeMap_Iterator::FetchLeaf(int32_t page, int32_t count) {
  pin_.Release(0);
  CacheEntry* e = map_->Page(page, &pin_);
  current_ = forWrite_ ? e->Change() : e->Data();
  leafCount_ = count;
  index_ = 0;
}

bool BTreeMap_Iterator::NextLeaf() {
  pin_.Release(0);
  current_ = nullptr;
  if (--leavesLeft_ < 0) Damaged(map_->store_);
  int32_t slotSize = map_->keySize_ + 8;
  int32_t internal = map_->height_ - 1;  // levels below the root that are not leaves
  int32_t level = internal - 1;
  while (level >= 0 && ++path_[level].index >= path_[level].count) --level;
  const char* slot;
  if (level < 0) {
    if (++rootIndex_ >= map_->rootCount_) return false;
    rootSlot_ = map_->root_ + static_cast<int64_t>(rootIndex_) * slotSize;
    slot = rootSlot_;
    level = 0;
  } else {
    slot = map_->Node(path_[level].page, 0) + static_cast<int64_t>(path_[level].index) * slotSize;
    ++level;
  }
  // Down the first slots to the next leaf.
  int32_t page, count;
  for (; level < internal; ++level) {
    map_->ChildOf(slot, false, &page, &count);
    path_[level] = Level{page, count, 0};
    slot = map_->Node(page, 0);
  }
  map_->ChildOf(slot, true, &page, &count);
  FetchLeaf(page, count);
  return true;
}

int BTreeMap_Iterator::Next(char** entry) {
  while (index_ >= leafCount_)
    if (!NextLeaf()) return 0;
  char* e = current_ + static_cast<int64_t>(index_) * map_->entrySize_;
  if (key_) {
    const void* k = map_->keyOf_(e);
    if (predicate_ ? predicate_(k, context_) == 0 : map_->compare_(key_, k) != 0) return 0;
  }
  *entry = e;
  ++index_;
  return 1;
}

void* BTreeMap_Iterator::operator new(size_t size) { return IteratorPool().Take(size); }
void BTreeMap_Iterator::operator delete(void* block, size_t size) { IteratorPool().Give(block, size); }

}  // namespace orvane
