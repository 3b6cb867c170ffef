#include "ovkit/rangebtree.h"

#include <cstring>
#include <ostream>

#include "ovkit/backingstore.h"
#include "ovkit/msgreg.h"
#include "ovkit/pool.h"
#include "ovkit/words.h"
#include "traced.h"

namespace orvane {

namespace {

TraceModule& RangeModule() {
  static TraceModule module("RNGBTREE");
  return module;
}
const bool kRangeModuleReady = (RangeModule(), true);

BlockPool& ObjectPool() {
  static BlockPool& pool = NewPool("RangeSetBTree");
  return pool;
}

using words::Word;
inline void SetPair(char* p, int32_t a, int32_t b) {
  std::memcpy(p, &a, 4);
  std::memcpy(p + 4, &b, 4);
}

constexpr int32_t kLevels = 16;

}  // namespace

RangeSetBTree::RangeSetBTree(LRUCache* lru, int32_t nodeSize, BackingStore* store, ChangeNotifier* notifier)
    : MemoryCache(lru, store, 1, notifier), nodeSize_(nodeSize), entriesPerNode_(static_cast<int32_t>(static_cast<uint32_t>(nodeSize) >> 3)) {
  if (nodeSize < 16 || nodeSize % 8 != 0 || nodeSize > store->pageSize)
    InvalidArgumentError("(nodeSize >= 16) && (nodeSize % 8 == 0) && (nodeSize <= pageSize)", "RangeSetBTree::RangeSetBTree");
  Start();
}

RangeSetBTree::~RangeSetBTree() {
  try {
    pin_.Release(0);
  } catch (...) {
  }
}

void* RangeSetBTree::operator new(size_t size) { return ObjectPool().Take(size); }
void RangeSetBTree::operator delete(void* block, size_t size) { ObjectPool().Give(block, size); }

int32_t RangeSetBTree::NewNode() { return Allocate(nodeSize_); }

void RangeSetBTree::PinNode(int32_t address, int forWrite) {
  pin_.Release(1);
  current_ = GetAddress(address, &pin_, forWrite);
}

void RangeSetBTree::Start() {
  depth_ = 0;
  std::memset(levelNode_, 0, sizeof levelNode_);
  std::memset(levelCount_, 0, sizeof levelCount_);
  state_ = 0;
  firstStart_ = -1;
  levelNode_[0] = NewNode();
  PinNode(levelNode_[0], 1);
}

void RangeSetBTree::Clear() {
  ORV_TRACE("RangeSetBTree", "Clear");
  pin_.Release(1);
  current_ = nullptr;
  MemoryCache::Clear();
  Start();
}

void RangeSetBTree::AddRange(int32_t start, int32_t end) {
  ORV_TRACE("RangeSetBTree", "AddRange");
  if (std::ostream* out = RangeModule()->Stream(0x10))
    *out << "***AddRange: start - end - state - depth: " << start << " - " << end << " - " << state_ << " - "
         << depth_ << "\n";
  if (state_ == 2) InvalidArgumentError("(state != reading)", "RangeSetBTree::AddRange");
  if (state_ == 0) {
    state_ = 1;
    firstStart_ = start;
  }
  if (levelCount_[depth_] < entriesPerNode_) {
    SetPair(current_ + static_cast<int64_t>(levelCount_[depth_]) * 8, start, end);
    reinterpret_cast<CacheEntry*>(pin_.entry)->dirty = 1;
    ++levelCount_[depth_];
  } else {
    ORV_SUBGOAL0(Msg1093);
    if (depth_ + 1 >= kLevels) InvalidArgumentError("(depth < 15)", "RangeSetBTree::AddRange");
    int32_t oldRoot = levelNode_[0];
    int32_t child = NewNode();
    PinNode(child, 1);
    SetPair(current_, start, end);
    levelNode_[depth_] = child;
    levelCount_[depth_] = 1;
    bool linked = false;
    for (int32_t level = depth_ - 1; level >= 0; --level) {
      if (levelCount_[level] < entriesPerNode_) {
        SetPair(GetAddress(levelNode_[level], nullptr, 1) + static_cast<int64_t>(levelCount_[level]) * 8, start, child);
        ++levelCount_[level];
        linked = true;
        break;
      }
      int32_t node = NewNode();
      SetPair(GetAddress(node, nullptr, 1), start, child);
      levelNode_[level] = node;
      levelCount_[level] = 1;
      child = node;
    }
    if (!linked) {
      ++depth_;
      for (int32_t level = depth_; level > 0; --level) {
        levelNode_[level] = levelNode_[level - 1];
        levelCount_[level] = levelCount_[level - 1];
      }
      int32_t root = NewNode();
      char* p = GetAddress(root, nullptr, 1);
      SetPair(p, firstStart_, oldRoot);
      SetPair(p + 8, start, child);
      levelNode_[0] = root;
      levelCount_[0] = 2;
    }
  }
  if (std::ostream* out = RangeModule()->Stream(0x20)) *out << "***AddRange: ALL DONE!\n";
}

bool RangeSetBTree::IsMember(int32_t element) {
  ORV_TRACE("RangeSetBTree", "IsMember");
  if (state_ != 2) {
    state_ = 2;
    if (depth_ > 0) PinNode(levelNode_[0], 0);
  }
  const char* node = current_;
  int32_t count = levelCount_[0];
  bool rightmost = true;
  for (int32_t level = 0; level < depth_; ++level) {
    if (count <= 0 || Word(node) > element) return false;
    // The last entry whose key is at most the element.
    int32_t lo = 0, hi = count - 1;
    while (lo < hi) {
      int32_t mid = lo + (hi - lo + 1) / 2;
      int32_t key = Word(node + static_cast<int64_t>(mid) * 8);
      if (key == element) return true;
      if (key < element)
        lo = mid;
      else
        hi = mid - 1;
    }
    if (Word(node + static_cast<int64_t>(lo) * 8) == element) return true;
    rightmost = rightmost && lo == count - 1;
    count = rightmost ? levelCount_[level + 1] : entriesPerNode_;
    node = GetAddress(Word(node + static_cast<int64_t>(lo) * 8 + 4), nullptr, 0);
    if (!node) return false;
  }
  int32_t lo = 0, hi = count - 1;
  if (count <= 0 || Word(node) > element) return false;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo + 1) / 2;
    if (Word(node + static_cast<int64_t>(mid) * 8) <= element)
      lo = mid;
    else
      hi = mid - 1;
  }
  return element <= Word(node + static_cast<int64_t>(lo) * 8 + 4);
}

}  // namespace orvane
