// A read-only list of strings with a lookup by exact text, over a static table or read from
// a backing store.
#pragma once

#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

class BackingStore;

class ORV_API TagSet {
 public:
  enum Ownership : int32_t { kOwned = 1, kBorrowed = 2 };

  // Borrows a null-terminated array of strings.
  explicit TagSet(const char* const* strings);
  // n strings at the offsets of a text block (freed by the destructor when ownsText is set).
  TagSet(int32_t n, const int32_t* offsets, char* text, int ownsText);
  TagSet(const TagSet&) = delete;
  TagSet& operator=(const TagSet&) = delete;
  virtual ~TagSet();

  // Replaces the contents with the saved form at the store's position: version key (not
  // checked), count, text size, count offsets, the text block.
  void ReadFrom(BackingStore& store);
  // 1 and the index of the first string equal to the text, or 0.
  int Find(const char* text, int32_t* index) const;

  int32_t Count() const { return count_; }
  const char* At(int32_t i) const { return strings_[i]; }

 private:
  void Release();

  int32_t mode_;
  int32_t count_ = 0;
  int32_t textSize_ = 0;
  const char** strings_ = nullptr;
  char* text_ = nullptr;
};

}  // namespace orvane
