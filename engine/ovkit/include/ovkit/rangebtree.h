// The range set B-tree: ranges of element numbers appended in ascending order and tested for
// membership.
#pragma once

#include "ovkit/api.h"
#include "ovkit/storecache.h"

namespace orvane {

class ORV_API RangeSetBTree : public MemoryCache {
 public:
  RangeSetBTree(LRUCache* lru, int32_t nodeSize, BackingStore* store, ChangeNotifier* notifier);
  ~RangeSetBTree() override;

  void Clear() override;
  virtual bool IsMember(int32_t element);
  virtual void AddRange(int32_t start, int32_t end);

  int32_t Depth() const { return depth_; }
  int32_t EntriesPerNode() const { return entriesPerNode_; }
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  void Start();
  int32_t NewNode();
  void PinNode(int32_t address, int forWrite);
  int32_t nodeSize_;
  int32_t entriesPerNode_;
  int32_t depth_ = 0;
  int32_t levelNode_[16] = {};
  int32_t levelCount_[16] = {};
  int32_t state_ = 0;  // 0 new, 1 adding, 2 reading
  int32_t firstStart_ = -1;
  char* current_ = nullptr;
  LRUPin pin_;
};

}  // namespace orvane
