#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/catset.h"
#include "namepool.h"
#include "ovkit/exception.h"
#include "store_fixture.h"

using namespace orvane;

namespace {

using nlptest::NamePool;
using nlptest::Values;

// A language's categories: NULL (the default), NOUN10, VERB161, PART250 and ADJ_300.
void InitSample(CategorySet& set) {
  NamePool categories({"NULL", "NOUN10", "VERB161", "PART250", "ADJV300"});
  std::vector<int32_t> classOffsets = {0, 5};  // borrowed from the same pool: "NULL", "NOUN10"
  set.Init(5, categories.offsets.data(), 2, classOffsets.data(), Values({0x100, 0x201, 0x302, 0x403, 0x504}),
           "lang.lng", nullptr, categories.pool, 1, 0, 0, nullptr, nullptr);
}

void StoreTagSet(BackingStore& s, const std::vector<std::string>& names) {
  std::string text;
  std::vector<int32_t> offsets;
  for (const std::string& n : names) {
    offsets.push_back(static_cast<int32_t>(text.size()));
    text += n;
    text += '\0';
  }
  s.StoreInt(0x54475300);
  s.StoreInt(static_cast<int32_t>(names.size()));
  s.StoreInt(static_cast<int32_t>(text.size()));
  if (!offsets.empty()) s.StoreIntSeq(offsets.data(), static_cast<int32_t>(4 * offsets.size()), true);
  s.StoreChars(text.data(), static_cast<int32_t>(text.size()), false, true);
}

void StoreSeq(BackingStore& s, std::vector<int32_t> v) {
  if (!v.empty()) s.StoreIntSeq(v.data(), static_cast<int32_t>(4 * v.size()), true);
}

}  // namespace

TEST(CategorySet, CodeMapFromNames) {
  CategorySet set;
  InitSample(set);
  EXPECT_EQ(set.CategoryCount(), 5);
  EXPECT_EQ(set.classes->Count(), 2);
  EXPECT_STREQ(set.classes->At(1), "NOUN10");
  EXPECT_STREQ(set.sourceName, "lang.lng");
  EXPECT_EQ(set.defaultClass, 0x00);
  set.BuildCodeMap(5);
  ASSERT_NE(set.codes, nullptr);
  EXPECT_EQ(std::vector<int32_t>(set.codes, set.codes + 5), (std::vector<int32_t>{0, 10, 161, 250, 300}));
  struct Case {
    int32_t code, category;
  } cases[] = {
      {10, 1},  {11, 0},         // a code of its own; one without
      {161, 2}, {200, 2}, {223, 2}, {224, 0},  // a range takes its first code's category
      {250, 3}, {259, 3}, {274, 3}, {268, 0},  // 274 follows 250, not 268-273
      {300, 4}, {281, 0}, {427, 0},           // 281-427: the first code is the default
      {511, 0}, {512, 0}, {-1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(set.CategoryOfCode(c.code), c.category) << c.code;
}

TEST(CategorySet, RangeWhoseFirstCodeIsTheDefaultKeepsItsEntries) {
  CategorySet set;
  NamePool names({"NULL", "MISC230"});
  std::vector<int32_t> none;
  set.Init(2, names.offsets.data(), 0, none.data(), Values({0, 1}), nullptr, nullptr, names.pool, 1, 0, 0, nullptr,
           nullptr);
  set.BuildCodeMap(2);
  EXPECT_EQ(set.CategoryOfCode(228), 0);  // 228-235 starts on the default
  EXPECT_EQ(set.CategoryOfCode(230), 1);
  set.SetRange(500, 600, 1);  // clipped to the map
  EXPECT_EQ(set.CategoryOfCode(511), 1);
  set.SetRange(0, 511, 0);  // the default category changes nothing
  EXPECT_EQ(set.CategoryOfCode(230), 1);
}

TEST(CategorySet, StoredSetReadsBack) {
  StoredRecord record(true);
  record.Write([](BackingStore& s) {
    s.StoreInt(0x43415400);
    StoreSeq(s, {2, 1, 5});  // two lists, default category 1, five list values
    StoreTagSet(s, {"NULL", "NOUN", "VERB"});
    StoreTagSet(s, {"other", "noun"});
    StoreSeq(s, {0x10, 0x21, 0x31});
    StoreSeq(s, {7, 8, 9, 10, 11});
    s.StoreInt(0);
    s.StoreInt(3);
  });
  CategorySet set;
  record.Read([&](BackingStore& s) {
    set.ReadFrom(s);
    EXPECT_STREQ(set.sourceName, s.FileName());
    EXPECT_EQ(set.sourceStamp[0], s.creationStamp.w0);
    EXPECT_EQ(set.sourceStamp[3], s.creationStamp.w3);
  });
  EXPECT_EQ(set.CategoryCount(), 3);
  EXPECT_STREQ(set.categories->At(2), "VERB");
  EXPECT_STREQ(set.classes->At(1), "noun");
  EXPECT_EQ(set.categoryValues[2], 0x31u);
  EXPECT_EQ(set.defaultCategory, 1);
  EXPECT_EQ(set.defaultClass, 0x21);
  ASSERT_EQ(set.listCount, 2);
  EXPECT_EQ(set.lists[0][0], 7u);
  EXPECT_EQ(set.lists[1][0], 10u);
  EXPECT_EQ(set.codeMap, nullptr);
  EXPECT_EQ(set.codes, nullptr);
}

TEST(CategorySet, DamagedStoredSetsRaise) {
  struct Case {
    const char* what;
    std::vector<int32_t> head;
    std::vector<int32_t> listStarts;
  } cases[] = {
      {"negative list count", {-1, 0, 0}, {}},
      {"default beyond the categories", {0, 3, 0}, {}},
      {"list start beyond the values", {1, 0, 2}, {3}},
      {"values missing", {1, 0, 1000}, {0}},
  };
  for (const Case& c : cases) {
    StoredRecord record;
    record.Write([&](BackingStore& s) {
      s.StoreInt(0);
      StoreSeq(s, c.head);
      StoreTagSet(s, {"A", "B"});
      StoreTagSet(s, {});
      StoreSeq(s, {1, 2});
      StoreSeq(s, {5, 6});
      for (int32_t start : c.listStarts) s.StoreInt(start);
    });
    CategorySet set;
    record.Read([&](BackingStore& s) { EXPECT_THROW(set.ReadFrom(s), Exception) << c.what; });
  }
}
