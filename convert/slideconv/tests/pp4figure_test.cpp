// The PowerPoint 4 presentation as a figure document, on hand-built "PP40" streams.
#include <gtest/gtest.h>

#include "builders.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "keeper.h"
#include "pp4conv.h"
#include "textrecord.h"

using namespace slideconv;
using namespace slideconv::test;

namespace {

std::string Object(uint16_t flags, int16_t l, int16_t t, int16_t r, int16_t b, uint16_t word = 0, uint32_t at24 = 0,
                   uint32_t at28 = 0) {
  std::string o = Le16(flags) + Le16(0) + Le16(uint16_t(l)) + Le16(uint16_t(t)) + Le16(uint16_t(r)) + Le16(uint16_t(b)) +
                  std::string(12, '\0');
  if (at24 || at28) return o + Le32(at24) + Le32(at28);
  return o + Le16(word) + Le16(0) + std::string(4, '\0');
}

// A deck of `slides` slides whose every slide (and the master) holds `objects` (and the text
// list `texts`).
std::string Deck(int slides, const std::string& objects, uint32_t version = 4, const std::string& texts = "") {
  Pp4Builder b;
  uint32_t list = b.Add(objects);
  uint32_t textData = texts.empty() ? 0 : b.Add(texts);
  std::string slide = Le32(textData) + Le32(list) + std::string(30, '\0');
  uint32_t slideIndex = b.Add(slide);
  uint32_t ref = b.Add(Le32(0) + Le32(0) + Le32(slideIndex));
  std::string entries = Le16(uint16_t(slides)) + std::string(14, '\0');
  for (int i = 0; i < slides; ++i) entries += std::string(12, '\0') + Le32(ref);
  uint32_t slideList = b.Add(entries);
  uint32_t holder = b.Add(std::string(6, '\0') + Le32(slideList));
  std::string doc(120, '\0');
  doc.replace(34, 4, Le32(holder));
  doc.replace(42, 4, Le32(ref));
  doc.replace(110, 2, Le16(5760));
  doc.replace(112, 2, Le16(4320));
  uint32_t document = b.Add(doc);
  std::string s = b.Stream(document);
  s.replace(4, 4, Le32(version));
  return s;
}

using Outcome = Kept;
Outcome Convert(const std::string& stream) {
  CPp4FigureReader reader;
  return RunKeeping(reader, stream);
}

int32_t Fig(int32_t v, int32_t size) { return (v + size / 2) * 5 / 3 - 16384; }

const uint16_t kLinedRectangle = 1 | 1 << 6;

}  // namespace

TEST(Pp4Figure, ObjectsOnMasterAndSlides) {
  Outcome o = Convert(Deck(3, Object(kLinedRectangle, -100, -50, 100, 50, 4093) + Object(1 << 6, 0, 0, 10, 10)));
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages.size(), 3u);
  EXPECT_EQ(o.pages[0].number, 9);
  EXPECT_EQ(o.pages[2].number, 11);
  // The master's two objects, then the slide's own.
  ASSERT_EQ(o.pages[0].records.size(), 4u);
  const auto& r = o.pages[0].records[2];
  ASSERT_EQ(figrec::Type(r.data()), figrec::kPolyline);
  EXPECT_EQ(figrec::I32(r.data() + 18), Fig(-100, 5760));
  EXPECT_EQ(figrec::I32(r.data() + 22), Fig(-50, 4320));
  EXPECT_EQ(figrec::Type(o.pages[0].records[3].data()), figrec::kLine);
}

TEST(Pp4Figure, NoSlidesGiveOneEmptyPage) {
  Outcome o = Convert(Deck(0, ""));
  EXPECT_EQ(o.result, 1);
  // The document is saved with its page open; the model lists no page without objects.
  EXPECT_TRUE(o.saved);
  for (const FigModelPage& p : o.pages) EXPECT_TRUE(p.records.empty());
}

TEST(Pp4Figure, BadFilesAndDeepGroupsAreRefused) {
  EXPECT_EQ(Convert(Deck(1, "", 3)).result, kPp4Fail);
  EXPECT_EQ(Convert(std::string(10, '\0')).result, kPp4Fail);
  // 10,000 groups each holding the next: refused, not followed down the stack.
  std::string objects;
  for (int i = 0; i < 10000; ++i) objects += Object(1 | 4, 0, 0, 1, 1, 0, 0, 0);
  objects += Object(kLinedRectangle, 0, 0, 1, 1, 4093);
  EXPECT_EQ(Convert(Deck(1, objects)).result, kPp4Fail);
  // A group's children are drawn once.
  std::string group = Object(1 | 4, 0, 0, 1, 1, 0, 0, 1) + Object(kLinedRectangle, 0, 0, 9, 9, 4093) +
                      Object(kLinedRectangle, 0, 0, 8, 8, 4093);
  Outcome o = Convert(Deck(1, group));
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages.size(), 1u);
  EXPECT_EQ(o.pages[0].records.size(), 4u);
}

TEST(Pp4Figure, ObjectTextsTakeTheirBlocks) {
  Pp4Builder b;
  // Two ordinary texts after the header, and the first special text for a text of kind 2.
  std::string first = b.Block("one"), second = b.Block("two\rlines");
  std::string special = b.Block("title");
  uint32_t specialAt = uint32_t(14 + first.size() + second.size());
  std::string texts = Pp4Builder::List({first, second, special}, specialAt);
  auto withText = [](std::string o, uint16_t kind, uint16_t placeholder = 0) {
    uint16_t flags = uint16_t(o[0] | o[1] << 8) | placeholder;
    o.replace(0, 2, Le16(flags));
    o.replace(2, 2, Le16(uint16_t(1 | kind << 13)));
    return o;
  };
  std::string objects = withText(Object(kLinedRectangle, 0, 0, 200, 100, 4093), 0) +
                        withText(Object(kLinedRectangle, 0, 0, 200, 100, 4093), 2) +
                        withText(Object(kLinedRectangle, 0, 0, 200, 100, 4093), 4, 1 << 12);
  Outcome o = Convert(Deck(1, objects, 4, texts));
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.pages.size(), 1u);
  // The master: three rectangles and the two texts that are no placeholder's of a special
  // kind; the slide: three rectangles and three texts.
  std::vector<std::u16string> found;
  for (const auto& r : o.pages[0].records)
    if (figrec::Type(r.data()) == figrec::kText) found.push_back(TextOf(r));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].substr(0, 3), u"one");
  EXPECT_EQ(found[1].substr(0, 3), u"one");
  EXPECT_EQ(found[2].substr(0, 5), u"title");
  EXPECT_EQ(found[3].substr(0, 3), u"two");
}

TEST(Pp4Figure, FillsMapToTheBuildersFill) {
  // Fill mode 3 (pattern) with shade byte 5: pattern symbol 26, the two-colour bit.
  std::string o = Object(kLinedRectangle | 3 << 3, 0, 0, 200, 100, 4093);
  o[12] = 5;
  Outcome r = Convert(Deck(1, o));
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.pages.size(), 1u);
  ASSERT_EQ(r.pages[0].records.size(), 2u);  // the master's and the slide's
  const auto& g = r.pages[0].records[1];
  ASSERT_EQ(figrec::Type(g.data()), figrec::kFillGroup);
  EXPECT_EQ(g[12], 26);
  EXPECT_EQ(figrec::U16(g.data() + 16) & 0x8, 0x8);
}
