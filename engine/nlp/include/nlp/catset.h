// Category sets: the grammatical categories of a language with their classes, the map from
// the morphological analyser's part-of-speech codes onto them, numbered integer lists, and
// the file the set came from.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/tagset.h"

namespace orvane {

class BackingStore;

class ORV_API CategorySet {
 public:
  static constexpr int32_t kCodeMapSize = 512;

  CategorySet();
  CategorySet(const CategorySet&) = delete;
  CategorySet& operator=(const CategorySet&) = delete;
  virtual ~CategorySet();

  // Builds both name lists from offsets into one text block (owned when poolOwned is set)
  // and takes over the three arrays, which are malloc blocks; the source name is copied.
  void Init(int32_t categoryCount, const int32_t* categoryNameOffsets, int32_t classCount,
            const int32_t* classNameOffsets, uint32_t* categoryValues, const char* sourceName,
            const uint32_t* sourceStamp, char* namePool, int poolOwned, int32_t defaultCategory,
            int32_t listCount, uint32_t** lists, uint32_t* listValues);
  // Replaces the set with the stored one at the store's position; no code map is built.
  void ReadFrom(BackingStore& store);
  // A category's code is the decimal number after the first four characters of its name.
  void BuildCodes(int32_t categoryCount);
  void BuildCodeMap(int32_t categoryCount);
  void SetRange(int32_t first, int32_t last, int32_t category);

  int32_t CategoryCount() const { return categories->Count(); }
  // The category of a part-of-speech code (the default outside the map or without one).
  int32_t CategoryOfCode(int32_t code) const;

  // Owned string lists; empty until Init or ReadFrom.
  TagSet* categories;
  TagSet* classes;
  uint32_t* categoryValues = nullptr;
  int32_t* codes = nullptr;
  unsigned char* codeMap = nullptr;
  unsigned char defaultCategory = 0;
  unsigned char defaultClass = 0;
  int32_t listCount = 0;
  uint32_t** lists = nullptr;
  uint32_t* listValues = nullptr;
  int32_t listValueCount = 0;  // known for a set read from a store
  char* sourceName = nullptr;
  uint32_t sourceStamp[4] = {};

 private:
  void Release();
};

}  // namespace orvane
