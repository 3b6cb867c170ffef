#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "nlp/fieldmap.h"
#include "nlp/nlpenv.h"
#include "ovkit/atoms.h"
#include "ovkit/exception.h"
#include "ovkit/slotsearch.h"
#include "ovkit/version.h"
#include "store_fixture.h"

using namespace orvane;

namespace {

// Everything a field map holds, in a form that compares.
struct Snapshot {
  std::vector<int32_t> settings;
  std::vector<std::tuple<int32_t, uint32_t, uint32_t>> tags;
  std::vector<std::pair<std::string, int32_t>> names;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(FieldMap& map) {
  Snapshot s;
  s.settings = {map.lastTag,      map.defaultFieldPlan, map.recordUnknownFields,
                static_cast<int32_t>(map.defaultParseOptions), map.keepNumbers, map.recordFields,
                map.parseKind,    map.subdocMin,        map.subdocTarget,       map.subdocMax};
  std::unique_ptr<FieldMap_TagIterator> tags(map.NewTagIterator());
  int32_t tag;
  const uint32_t* d;
  while (tags->Next(&tag, &d)) s.tags.emplace_back(tag, d[0], map.DescriptionWidth() == 8 ? d[1] : 0u);
  std::unique_ptr<FieldMap_Iterator> names(map.NewNameIterator(kAllFields));
  const char* name;
  while (names->Next(&name, &tag)) s.names.emplace_back(name, tag);
  return s;
}

int CompareInts(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return ThreeWay(x, y);
}

void SetNameTag(char* slot) {
  int32_t tag = kNoTag;
  std::memcpy(slot + 4, &tag, 4);
}

// A field map as releases before the current one stored it: settings words, the tag table
// with descriptions of the given width, the name table.
void WriteOldForm(BackingStore& s, int version, int32_t width) {
  s.StoreInt(static_cast<int32_t>(Version::MakeKey("FDM", version)));
  if (version == 1) s.StoreInt(0x10);  // default parse options
  s.StoreInt(260);                      // last automatic tag
  s.StoreInt(static_cast<int32_t>(0x80000000u | 0x200));
  LinStkMap tags(4, width, &IdentityAccessor, &CompareInts, 1, 1, &FindSlotBinary, 64, 64);
  uint32_t desc[2] = {0x80000000u | 0x100, 7};
  for (int32_t tag : {4, 258}) tags.Add(&tag, desc);
  tags.SaveIn(s);
  AtomStack names(64, 8, 8, &SetNameTag, 1);
  int32_t body = 4;
  std::memcpy(names.Map("Body", 0) + 4, &body, 4);
  names.SaveIn(s, 0);
}

}  // namespace

TEST(FieldMap, NamesTagsAndDescriptions) {
  FieldMap map(1, kIndexFields, 1, 2, 8);
  // Two built-in tags without names.
  const uint32_t* t15 = map.GetTagInfo(15);
  ASSERT_NE(t15, nullptr);
  EXPECT_EQ(t15[0], 0x300u);
  EXPECT_EQ(map.GetTagInfo(16)[0], 0x80000400u);
  EXPECT_EQ(map.GetTagInfo(17), nullptr);
  EXPECT_EQ(map.GetName(15), nullptr);

  EXPECT_TRUE(map.DeclareName(3, "abstract", 0));
  EXPECT_TRUE(map.DeclareName(5, "ABSTRACT", 0));  // one name whatever its case
  EXPECT_EQ(map.GetTag("Abstract"), 5);
  EXPECT_EQ(map.GetTag("never"), kNoTag);
  EXPECT_EQ(map.NameCount(), 1);
  EXPECT_TRUE(map.DeclareName(9, "keywords-and-more", 8));  // a bounded name
  EXPECT_EQ(map.GetTag("KEYWORDS"), 9);
  EXPECT_STREQ(map.GetName(9), "keywords");

  EXPECT_EQ(map.NewTag(kDateValue, kAtomizeFields, 1, 0x80000004u), kFirstAutomaticTag);
  EXPECT_EQ(map.NewTag(kTextValue, kIndexFields, 0, 0), kFirstAutomaticTag + 1);
  const uint32_t* d = map.GetTagInfo(257);
  EXPECT_EQ(d[0], 0x80000203u);
  EXPECT_EQ(d[1], 0x80000004u);
  EXPECT_EQ(FieldMap::ValueType(d[0]), kDateValue);
  EXPECT_EQ(FieldMap::FieldPlan(d[0]), kAtomizeFields);
  EXPECT_TRUE(FieldMap::IsRecorded(d[0]));
  EXPECT_TRUE(map.DeclareTag(15, kIntegerValue, kIndexFields, 1, 0));  // replaces
  EXPECT_EQ(map.GetTagInfo(15)[0], 0x80000101u);

  int32_t settings[8];
  map.CopyParseSettings(settings);
  EXPECT_EQ(std::vector<int32_t>(settings, settings + 8), (std::vector<int32_t>{1, 2, 1, 1, 1, 8, 12, 20}));

  EXPECT_THROW(map.GetTag(nullptr), InvalidArgument);
  EXPECT_THROW(map.DeclareName(1, nullptr, 0), InvalidArgument);
  EXPECT_THROW(FieldMap(1, 256, 1, 2, 6), InvalidArgument);
}

TEST(FieldMap, IteratorsFollowTableOrder) {
  FieldMap map(1, kIndexFields, 1, 2, 8);
  map.DeclareTag(4, kTextValue, kIndexFields, 1, 0x11);
  for (auto [name, tag] : {std::pair{"text", 4}, {"title", 1}, {"Body", 4}, {"author", 2}})
    map.DeclareName(tag, name, 0);

  std::unique_ptr<FieldMap_Iterator> it(map.NewNameIterator(4));
  std::vector<std::string> seen;
  const char* name;
  int32_t tag;
  const uint32_t* info;
  while (it->NextWithInfo(&name, &tag, &info)) {
    seen.push_back(name);
    EXPECT_EQ(tag, 4);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info[1], 0x11u);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Body", "text"}));
  EXPECT_FALSE(it->Next(&name, &tag));  // stays at the end

  std::unique_ptr<FieldMap_Iterator> all(map.NewNameIterator(kAllFields));
  ASSERT_TRUE(all->NextWithInfo(&name, &tag, &info));
  EXPECT_STREQ(name, "author");
  EXPECT_EQ(info, nullptr);  // tag 2 has no description

  std::unique_ptr<FieldMap_TagIterator> tags(map.NewTagIterator());
  std::vector<int32_t> order;
  while (tags->Next(&tag, &info)) order.push_back(tag);
  EXPECT_EQ(order, (std::vector<int32_t>{4, 15, 16}));
}

TEST(FieldMap, ReadOnlyMapDeclaresNoTags) {
  FieldMap map(0, kIndexFields, 1, 2, 4);
  EXPECT_EQ(map.GetTagInfo(15), nullptr);  // even the built-in ones stay out
  EXPECT_EQ(map.NewTag(kTextValue, kIndexFields, 1, 0), kNoTag);
  EXPECT_EQ(map.lastTag, kNoTag);
  EXPECT_FALSE(map.DeclareTag(4, kTextValue, kIndexFields, 1, 0));
  EXPECT_EQ(map.TagCount(), 0);
  EXPECT_FALSE(map.DeclareName(4, "body", 0));  // a new name cannot be entered either
}

class FieldMapStore : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ByteOrders, FieldMapStore, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Swapped" : "Native"; });

TEST_P(FieldMapStore, SavedMapReopensEqual) {
  for (int32_t width : {8, 4}) {
    StoredRecord record(GetParam());
    FieldMap original(1, kAtomizeFields, 0, 0x12, width);
    original.keepNumbers = 0;
    original.subdocMin = 3;
    original.subdocTarget = 5;
    original.subdocMax = 40;
    original.parseKind = 2;
    original.DeclareName(original.NewTag(kIntegerValue, kAtomizeFields, 1, 0x80000002u), "Size", 0);
    original.DeclareName(4, "body", 0);
    original.DeclareName(kNoTag, "\x83\x5E\x83\x43\x83\x67\x83\x8B", 0);  // タイトル, no tag
    original.DeclareTag(4, kTextValue, kIndexFields, 1, 0x44);
    record.Write([&](BackingStore& s) { original.SaveIn(s); });

    FieldMap reread(1, kIndexFields, 1, 2, width);
    record.Read([&](BackingStore& s) {
      // The leading words, read by hand.
      int32_t at = s.position;
      EXPECT_EQ(static_cast<uint32_t>(s.RetrieveInt()), 0x46444D02u);
      std::vector<int32_t> words;
      for (int i = 0; i < 9; ++i) words.push_back(s.RetrieveInt());
      EXPECT_EQ(words, (std::vector<int32_t>{0, 1, 2, 3, 5, 40, 0x12, 257, 0x200}));
      s.position = at;
      reread.ReadFrom(s);
    });
    EXPECT_EQ(Take(reread), Take(original)) << width;
    EXPECT_EQ(reread.GetTag("SIZE"), 257);
    EXPECT_EQ(reread.NewTag(kTextValue, kIndexFields, 1, 0), 258);  // numbering goes on
  }
}

TEST(FieldMapStore, OlderVersionsOpen) {
  struct Case {
    int version;
    int32_t width;
    uint32_t parseOptions;  // of the map
    uint32_t tagOptions;    // word 1 of a tag read back
  } cases[] = {{1, 8, 0x10, 7}, {0, 4, 2, 0}};
  for (const Case& c : cases) {
    StoredRecord record;
    record.Write([&](BackingStore& s) { WriteOldForm(s, c.version, c.width); });
    FieldMap map(1, kIndexFields, 0, 0x99, 8);
    map.keepNumbers = map.parseKind = 7;
    record.Read([&](BackingStore& s) { map.ReadFrom(s); });
    int32_t settings[8];
    map.CopyParseSettings(settings);
    // parse kind, parse options, keep numbers, record fields, unknown, 8, 12, 20
    EXPECT_EQ(std::vector<int32_t>(settings, settings + 8),
              (std::vector<int32_t>{1, static_cast<int32_t>(c.parseOptions), 1, 1, 1, 8, 12, 20}))
        << c.version;
    EXPECT_EQ(map.defaultFieldPlan, kAtomizeFields);
    EXPECT_EQ(map.lastTag, 260);
    const uint32_t* d = map.GetTagInfo(258);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0], 0x80000100u);
    EXPECT_EQ(d[1], c.tagOptions);
    EXPECT_EQ(map.GetTag("BODY"), 4);
    EXPECT_EQ(map.NewTag(kTextValue, kIndexFields, 1, 0), 261);
  }
}

TEST(FieldMapStore, UnknownVersionsAndTagsRaise) {
  struct Case {
    uint32_t key;
    bool versionError;
  } cases[] = {{Version::MakeKey("FDM", 3), true}, {Version::MakeKey("FDX", 2), false}};
  for (const Case& c : cases) {
    StoredRecord record;
    record.Write([&](BackingStore& s) {
      s.StoreInt(static_cast<int32_t>(c.key));
      for (int i = 0; i < 12; ++i) s.StoreInt(0);
    });
    FieldMap map(1, kIndexFields, 1, 2, 8);
    record.Read([&](BackingStore& s) {
      if (c.versionError)
        EXPECT_THROW(map.ReadFrom(s), UnhandledVersionNumber);
      else
        EXPECT_THROW(map.ReadFrom(s), VersionMismatch);
    });
  }
}

TEST(FieldMapStore, TagTableOfAnotherShapeIsDamage) {
  StoredRecord record;
  record.Write([&](BackingStore& s) {
    s.StoreInt(static_cast<int32_t>(Version::MakeKey("FDM", 0)));
    s.StoreInt(256);
    s.StoreInt(256);
    // An 8-byte description in a version that only knew 4-byte ones.
    LinStkMap tags(4, 8, &IdentityAccessor, &CompareInts, 1, 1, &FindSlotBinary, 64, 64);
    int32_t tag = 4;
    uint32_t desc[2] = {0x100, 0};
    tags.Add(&tag, desc);
    tags.SaveIn(s);
  });
  FieldMap map(1, kIndexFields, 1, 2, 8);
  record.Read([&](BackingStore& s) { EXPECT_THROW(map.ReadFrom(s), Exception); });
}
