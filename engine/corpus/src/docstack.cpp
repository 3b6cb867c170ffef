#include "corpus/docstack.h"

#include <cstring>
#include <limits>

#include "ovkit/exception.h"

namespace orvane {

DocumentStack::DocumentStack(int32_t recordSize, int32_t increment)
    : recordSize_(recordSize), records_(0, increment > 0 ? increment : 4096, SystemAllocator::Instance()) {
  if (recordSize <= 0) InvalidArgumentError("recordSize > 0", "DocumentStack::DocumentStack");
}

void DocumentStack::Clear() {
  records_.Grow(-records_.Size());
  SubdocSummaries::Clear();
}

SubdocSummary* DocumentStack::GetRecord(uint32_t number, int, int32_t hint, int create) {
  (void)hint;
  const int64_t offset = static_cast<int64_t>(number & kNumberMask) * recordSize_;
  const int64_t end = offset + recordSize_;
  if (end > std::numeric_limits<int32_t>::max()) return nullptr;
  if (create && records_.Size() < end) {
    const int32_t old = records_.Size();
    records_.Grow(static_cast<int32_t>(end) - old);
    std::memset(records_.Base() + old, 0, static_cast<size_t>(end - old));
  }
  if (records_.Size() < end) return nullptr;
  return reinterpret_cast<SubdocSummary*>(records_.Base() + offset);
}

ElementIterator* DocumentStack::StartElementIteration() { return new DocumentStack_Iterator(this); }

BlockPool& DocumentStack_Iterator::Pool() {
  static BlockPool& pool = NewPool("DocumentStack_Iterator");
  return pool;
}

bool DocumentStack_Iterator::Next(char** element) {
  const int32_t size = store_->GetRecordSize();
  if (static_cast<int64_t>(position_) + size > store_->ByteSize()) {
    *element = nullptr;
    return false;
  }
  *element = store_->RecordAt(position_);
  position_ += size;
  return true;
}

}  // namespace orvane
