#include <cstdlib>
#include <cstring>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "ovkit/pool.h"
#include "ovkit/stackdeque.h"
#include "ovkit/tagset.h"

namespace orvane {

// TagSet

TagSet::TagSet(const char* const* strings) : mode_(kBorrowed), strings_(const_cast<const char**>(strings)) {
  while (strings && strings[count_]) ++count_;
}

TagSet::TagSet(int32_t n, const int32_t* offsets, char* text, int ownsText) : mode_(kOwned), count_(n) {
  strings_ = static_cast<const char**>(std::malloc(sizeof(char*) * static_cast<size_t>(n > 0 ? n : 1)));
  if (!strings_) Sysmem::ThrowMemoryExhausted();
  for (int32_t i = 0; i < n; ++i) strings_[i] = text + offsets[i];
  if (ownsText) text_ = text;
}

TagSet::~TagSet() { Release(); }

void TagSet::Release() {
  if (mode_ != kBorrowed) std::free(strings_);
  std::free(text_);
  strings_ = nullptr;
  text_ = nullptr;
  count_ = 0;
}

void TagSet::ReadFrom(BackingStore& store) {
  Release();
  mode_ = kOwned;
  store.RetrieveInt();
  int32_t n = store.RetrieveInt();
  int32_t size = store.RetrieveInt();
  if (n < 0 || size < 0 || n > (1 << 26) || 4 * static_cast<int64_t>(n) + size > store.BytesLeftInFile())
    store.file->RaiseError("Damaged string list");
  int32_t* offsets = static_cast<int32_t*>(std::malloc(4 * static_cast<size_t>(n ? n : 1)));
  // One byte more than stored, so that every string ends inside the block.
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
  const char** strings = static_cast<const char**>(std::malloc(sizeof(char*) * static_cast<size_t>(n ? n : 1)));
  if (!offsets || !text || !strings) {
    std::free(offsets);
    std::free(text);
    std::free(strings);
    Sysmem::ThrowMemoryExhausted();
  }
  bool ok = store.RetrieveIntSeq(offsets, 4 * n) == 4 * n &&
            store.RetrieveChars(text, size, false) == size;
  text[size] = '\0';
  for (int32_t i = 0; ok && i < n; ++i) {
    if (offsets[i] < 0 || offsets[i] > size) ok = false;
    else strings[i] = text + offsets[i];
  }
  std::free(offsets);
  if (!ok) {
    std::free(text);
    std::free(strings);
    store.file->RaiseError("Damaged string list");
  }
  strings_ = strings;
  text_ = text;
  count_ = n;
  textSize_ = size;
}

int TagSet::Find(const char* text, int32_t* index) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (std::strcmp(strings_[i], text) == 0) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

// StackDeque

StackDeque::StackDeque(int32_t elementSize, int32_t initialCount, int32_t growthCount)
    : elementSize_(elementSize),
      ring_(initialCount * elementSize, (growthCount > 0 ? growthCount : 1) * elementSize,
            SystemAllocator::Instance()) {}

int32_t StackDeque::Wrap(int64_t offset) const {
  int32_t cap = ring_.Size();
  offset %= cap;
  if (offset < 0) offset += cap;
  return static_cast<int32_t>(offset);
}

int32_t StackDeque::Count() const {
  if (front_ < 0) return 0;
  int32_t diff = back_ - front_;
  if (back_ <= front_) diff += ring_.Size();
  return diff / elementSize_;
}

void StackDeque::Clear() {
  front_ = back_ = -1;
  ring_.Grow(-ring_.Size());
}

char* StackDeque::GetNth(int32_t index, void* copyOut) {
  int32_t n = Count();
  if (index < 0) index += n;
  if (index < 0 || index >= n) return nullptr;
  char* e = ring_.Base() + Wrap(static_cast<int64_t>(front_) + static_cast<int64_t>(index) * elementSize_);
  if (copyOut) std::memcpy(copyOut, e, static_cast<size_t>(elementSize_));
  return e;
}

char* StackDeque::Front() { return front_ < 0 ? nullptr : ring_.Base() + front_; }

char* StackDeque::Back() {
  return front_ < 0 ? nullptr : ring_.Base() + Wrap(static_cast<int64_t>(back_) - elementSize_);
}

void StackDeque::OpenGap(int32_t at) {
  ring_.Insert(nullptr, at, ring_.Increment());
  front_ += ring_.Increment();
}

char* StackDeque::PushFront() {
  if (front_ < 0) {
    if (ring_.Size() == 0) ring_.Grow(ring_.Increment());
    front_ = ring_.Size();
    back_ = 0;
  } else if (front_ == back_) {
    OpenGap(front_);
  }
  front_ = Wrap(static_cast<int64_t>(front_) - elementSize_);
  return ring_.Base() + front_;
}

char* StackDeque::PushBack() {
  if (front_ < 0) {
    if (ring_.Size() == 0) ring_.Grow(ring_.Increment());
    front_ = back_ = 0;
  } else if (front_ == back_) {
    OpenGap(back_);
  }
  char* place = ring_.Base() + back_;
  back_ = Wrap(static_cast<int64_t>(back_) + elementSize_);
  return place;
}

char* StackDeque::PopFront() {
  if (front_ < 0) return nullptr;
  char* e = ring_.Base() + front_;
  front_ = Wrap(static_cast<int64_t>(front_) + elementSize_);
  if (front_ == back_) front_ = back_ = -1;
  return e;
}

char* StackDeque::PopBack() {
  if (front_ < 0) return nullptr;
  back_ = Wrap(static_cast<int64_t>(back_) - elementSize_);
  char* e = ring_.Base() + back_;
  if (back_ == front_) front_ = back_ = -1;
  return e;
}

DequeIterator* StackDeque::CreateForwardIterator() { return new StackDeque_Iterator(this, 1); }
DequeIterator* StackDeque::CreateBackwardIterator() { return new StackDeque_Iterator(this, 0); }

namespace {
BlockPool& DequeIteratorPool() {
  static BlockPool& pool = NewPool("StackDeque_Iterator");
  return pool;
}
}  // namespace

// The iterator counts the elements it hands out, so that a full ring (front = back) is
// walked whole.
StackDeque_Iterator::StackDeque_Iterator(StackDeque* deque, int forward)
    : deque_(deque), direction_(forward ? 1 : 0), remaining_(deque->Count()) {
  cursor_ = remaining_ == 0 ? -1 : (forward ? 0 : remaining_ - 1);
}

bool StackDeque_Iterator::Next(char** element) {
  if (cursor_ < 0 || remaining_ <= 0) return false;
  *element = deque_->GetNth(cursor_, nullptr);
  --remaining_;
  cursor_ = remaining_ == 0 ? -1 : cursor_ + (direction_ ? 1 : -1);
  return *element != nullptr;
}

void* StackDeque_Iterator::operator new(size_t size) { return DequeIteratorPool().Take(size); }
void StackDeque_Iterator::operator delete(void* block, size_t size) {
  DequeIteratorPool().Give(block, size);
}

}  // namespace orvane
