#include "nlp/catset.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/mallocblock.h"
#include "ovkit/osfile.h"
#include "ovkit/strutil.h"

namespace orvane {

namespace {

const char* const kNoNames[] = {nullptr};

// Stored counts beyond these are damage, not data: categories are numbered by a byte.
constexpr int32_t kMaxCategories = 256;
constexpr int32_t kMaxListValues = 1 << 24;

// The integer after the first four characters of a category name ("NOUN12" gives 12).
int32_t CodeInName(const char* name) {
  if (std::strlen(name) <= 4) return 0;
  const char* p = name + 4;
  bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9' && value <= INT32_MAX; ++p) value = value * 10 + (*p - '0');
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(negative ? -value : value);
}

// Part-of-speech code ranges that take the category of their first code.
constexpr int32_t kCodeRanges[][2] = {{161, 223}, {224, 227}, {228, 235}, {236, 243},
                                      {244, 249}, {250, 259}, {268, 273}, {281, 427}};

}  // namespace

CategorySet::CategorySet() : categories(new TagSet(kNoNames)), classes(new TagSet(kNoNames)) {}

CategorySet::~CategorySet() {
  Release();
  delete categories;
  delete classes;
}

void CategorySet::Release() {
  std::free(categoryValues);
  std::free(codes);
  std::free(codeMap);
  std::free(lists);
  std::free(listValues);
  std::free(sourceName);
  categoryValues = nullptr;
  codes = nullptr;
  codeMap = nullptr;
  lists = nullptr;
  listValues = nullptr;
  sourceName = nullptr;
  listCount = listValueCount = 0;
}

void CategorySet::Init(int32_t categoryCount, const int32_t* categoryNameOffsets, int32_t classCount,
                       const int32_t* classNameOffsets, uint32_t* values, const char* name,
                       const uint32_t* stamp, char* namePool, int poolOwned, int32_t defaultCat,
                       int32_t count, uint32_t** listStarts, uint32_t* valuesOfLists) {
  Release();
  // The class list borrows the pool, so it goes first.
  delete classes;
  classes = new TagSet(classCount, classNameOffsets, namePool, 0);
  delete categories;
  categories = new TagSet(categoryCount, categoryNameOffsets, namePool, poolOwned);
  categoryValues = values;
  sourceName = name ? StrUtil::Duplicate(name) : nullptr;
  if (stamp)
    std::memcpy(sourceStamp, stamp, sizeof sourceStamp);
  else
    std::memset(sourceStamp, 0, sizeof sourceStamp);
  defaultCategory = static_cast<unsigned char>(defaultCat);
  defaultClass = (values && defaultCat >= 0 && defaultCat < categoryCount)
                     ? static_cast<unsigned char>(values[defaultCat] & 0xFF)
                     : 0;
  listCount = count;
  lists = listStarts;
  listValues = valuesOfLists;
  listValueCount = 0;
}

void CategorySet::ReadFrom(BackingStore& store) {
  auto damaged = [&store]() { store.file->RaiseError("Damaged category set"); };
  store.RetrieveInt();  // the version key, not compared
  int32_t head[3];
  if (store.RetrieveIntSeq(head, sizeof head) != sizeof head) damaged();
  const int32_t storedLists = head[0], storedDefault = head[1], valueCount = head[2];
  if (storedLists < 0 || storedLists > kMaxListValues || valueCount < 0 || valueCount > kMaxListValues ||
      storedDefault < 0 || storedDefault >= kMaxCategories)
    damaged();

  Release();
  categories->ReadFrom(store);
  classes->ReadFrom(store);
  const int32_t n = categories->Count();
  if (n > kMaxCategories || (n > 0 && storedDefault >= n)) damaged();

  Block<uint32_t> values(AllocateArray<uint32_t>(n));
  if (store.RetrieveIntSeq(values.get(), 4 * n) != 4 * n) damaged();
  Block<uint32_t> listData;
  Block<uint32_t*> starts;
  if (storedLists > 0) {
    listData.reset(AllocateArray<uint32_t>(valueCount));
    if (store.RetrieveIntSeq(listData.get(), 4 * valueCount) != 4 * valueCount) damaged();
    starts.reset(AllocateArray<uint32_t*>(storedLists));
    for (int32_t i = 0; i < storedLists; ++i) {
      int32_t index = store.RetrieveInt();
      if (index < 0 || index > valueCount) damaged();
      starts.get()[i] = listData.get() + index;
    }
  }

  categoryValues = values.release();
  lists = starts.release();
  listValues = listData.release();
  listCount = storedLists;
  listValueCount = storedLists > 0 ? valueCount : 0;
  defaultCategory = static_cast<unsigned char>(storedDefault);
  defaultClass = n > 0 ? static_cast<unsigned char>(categoryValues[storedDefault] & 0xFF) : 0;
  sourceName = StrUtil::Duplicate(store.FileName() ? store.FileName() : "");
  const CreationStamp& id = store.creationStamp;
  const uint32_t words[4] = {id.w0, id.w1, id.w2, id.w3};
  std::memcpy(sourceStamp, words, sizeof sourceStamp);
}

void CategorySet::BuildCodes(int32_t categoryCount) {
  if (categoryCount > categories->Count()) categoryCount = categories->Count();
  std::free(codes);
  codes = AllocateArray<int32_t>(categories->Count());
  for (int32_t i = 0; i < categories->Count(); ++i) codes[i] = i < categoryCount ? CodeInName(categories->At(i)) : 0;
}

void CategorySet::BuildCodeMap(int32_t categoryCount) {
  if (categoryCount > categories->Count()) categoryCount = categories->Count();
  if (categoryCount > kMaxCategories) categoryCount = kMaxCategories;
  if (!codes) BuildCodes(categoryCount);
  std::free(codeMap);
  codeMap = AllocateArray<unsigned char>(kCodeMapSize);
  std::memset(codeMap, defaultCategory, kCodeMapSize);
  for (int32_t i = 0; i < categoryCount; ++i)
    if (codes[i] > 0 && codes[i] < kCodeMapSize) codeMap[codes[i]] = static_cast<unsigned char>(i);
  for (const auto& range : kCodeRanges) SetRange(range[0], range[1], codeMap[range[0]]);
  SetRange(274, 274, codeMap[250]);
}

void CategorySet::SetRange(int32_t first, int32_t last, int32_t category) {
  if (!codeMap || category == defaultCategory) return;
  if (first < 0) first = 0;
  if (last >= kCodeMapSize) last = kCodeMapSize - 1;
  for (int32_t c = first; c <= last; ++c) codeMap[c] = static_cast<unsigned char>(category);
}

int32_t CategorySet::CategoryOfCode(int32_t code) const {
  if (!codeMap || code < 0 || code >= kCodeMapSize) return defaultCategory;
  return codeMap[code];
}

}  // namespace orvane
