// The layout-box table and its "LayoutBox" stream: box order, default groups, the object
// block's limits, the text-box group, and the boxes of a LibreOffice document's text boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "layoutbox.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "wordconverter.h"
#include "wpdecode.h"

namespace {

using docconv::CLayoutBoxTable;
using docconv::FrameDescription;
using wpdecode::BE16;
using wpdecode::BE32;

// One box as the stream holds it, read from the layout (not from the writer).
struct Box {
  // Declared in stream order: the second link comes before the first.
  int32_t link2 = 0, link1 = 0;
  // A repeated tag would overwrite its entry here, while groupOrder keeps each occurrence;
  // comparing the order therefore also catches duplicates.
  std::map<uint16_t, std::string> groups;  // tag -> payload
  std::vector<uint16_t> groupOrder;
  std::string block;
  uint32_t pairA = 0, pairB = 0;
};

// Nullopt for a stream that does not follow the layout to its last byte.
std::optional<std::vector<Box>> ParseLayoutBox(const std::string& s) {
  // The length is given explicitly because the literal begins with a NUL and would otherwise be
  // empty.
  if (s.size() < 8 || s.compare(0, 8, std::string("\0\1\0\4\0\1\0\1", 8)) != 0) return std::nullopt;
  std::vector<Box> boxes;
  size_t at = 8;
  while (at < s.size()) {
    Box b;
    // Needs the 12 bytes of the link record and the 6-byte head of the group area together, so the
    // reads up to the group length stay inside the string.
    if (s.size() - at < 8 + 6 || BE16(s, at) != 0x0201 || BE16(s, at + 2) != 8) return std::nullopt;
    b.link2 = int32_t(BE32(s, at + 4));
    b.link1 = int32_t(BE32(s, at + 8));
    at += 12;
    if (BE16(s, at) != 0x6668) return std::nullopt;
    // The length counts from behind the 6-byte head. For the first box the head is at 8 + 12 = 20,
    // so a length of 100 ends the area at 126.
    const size_t end = at + 6 + BE32(s, at + 2);
    at += 6;
    if (end > s.size()) return std::nullopt;
    // Each group is a tag, a 16-bit length and the payload; tag 0xFFFF closes the list.
    while (at + 4 <= end && BE16(s, at) != 0xFFFF) {
      const uint16_t tag = BE16(s, at), length = BE16(s, at + 2);
      if (at + 4 + length > end) return std::nullopt;
      b.groups[tag] = s.substr(at + 4, length);
      b.groupOrder.push_back(tag);
      at += 4 + length;
    }
    // The closing tag must have length 0 and fill exactly the last four bytes, so stray bytes
    // behind the groups are an error.
    if (at + 4 != end || BE16(s, at + 2) != 0) return std::nullopt;
    at = end;
    // The object block and the final pair are measured in one step, 4 + 84 + 12 bytes, which is
    // why the pair's head is read further down without another size check.
    if (s.size() - at < 4 + 84 + 12 || BE16(s, at) != 0x0401 || BE16(s, at + 2) != 84) return std::nullopt;
    b.block = s.substr(at + 4, 84);
    at += 88;
    if (BE16(s, at) != 0x0403 || BE16(s, at + 2) != 8) return std::nullopt;
    b.pairA = BE32(s, at + 4);
    b.pairB = BE32(s, at + 8);
    at += 12;
    boxes.push_back(std::move(b));
  }
  return boxes;
}

// Uses EXPECT because a fatal assertion cannot return from a function with a result. After a
// failure the caller gets an empty list, so it must assert the size before indexing.
std::vector<Box> Written(const CLayoutBoxTable& table) {
  wptest::Output out;
  EXPECT_EQ(table.Write(out.root()), 0);
  auto stream = out.Stream(u"LayoutBox");
  EXPECT_TRUE(stream);
  auto boxes = ParseLayoutBox(stream.value_or(""));
  EXPECT_TRUE(boxes);
  return boxes.value_or(std::vector<Box>{});
}

// Success without a stream: an empty table does not leave one that holds just the 8-byte head.
TEST(LayoutBoxes, EmptyTableWritesNothing) {
  wptest::Output out;
  CLayoutBoxTable table;
  EXPECT_EQ(table.Write(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"LayoutBox"));
}

TEST(LayoutBoxes, LinkOnlyBoxHasTheDefaultGroupsInBoxOrder) {
  CLayoutBoxTable table;
  // Added as 5, 2, 9 and expected back as 2, 5, 9: the writer goes by box number, not by the order
  // of the calls.
  for (int32_t box : {5, 2, 9}) ASSERT_EQ(table.SetLink(box, box + 1, box - 1), 0);
  auto boxes = Written(table);
  ASSERT_EQ(boxes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const int32_t box = std::vector<int32_t>{2, 5, 9}[i];
    const Box& b = boxes[i];
    EXPECT_EQ(b.link1, box + 1);
    EXPECT_EQ(b.link2, box - 1) << "the second link is written first";
    EXPECT_EQ(b.groupOrder, (std::vector<uint16_t>{0x6009, 0x6004, 0x6005})) << "no text-box group";
    // Setting a link does not bring in the default frame description; the block stays zero until
    // an object block is set.
    EXPECT_EQ(b.block, std::string(84, '\0'));
    EXPECT_EQ(b.pairA, 0u);
    EXPECT_EQ(b.pairB, 0x00FF00FFu);
  }
  // The paragraph layout: every field but the grid value (field 8), each with its default.
  const std::string& para = boxes[0].groups[0x6009];
  ASSERT_EQ(para.size(), 39u);
  // The first byte tells which fields are present. The top bit belongs to the grid value: clear
  // here, and set in the 0xFF of the LibreOffice boxes below.
  EXPECT_EQ(uint8_t(para[0]), 0x7F);
  // One-byte and two-byte fields follow each other without padding; 222 is the pair 00 DE.
  EXPECT_EQ(para.substr(1, 10), std::string("\1\0\xDE\1\0\0\1\0\0\1", 10)) << "1, 222, 1, 0, 1, 0, 1";
  EXPECT_EQ(para.substr(32), std::string("\x07\0\0\0\0\0\4", 7)) << "fields 17 to 19: 0, 0, 4";
  // The character attributes: size 370 first; no fonts.
  const std::string& chars = boxes[0].groups[0x6004];
  ASSERT_GE(chars.size(), 8u);
  EXPECT_EQ(chars.substr(0, 3), std::string("\x03\0\xE1", 3)) << "switch pair present, both off; first group";
  EXPECT_EQ(BE32(chars, 3), 370u);
  // The paragraph extras: every switch and field present.
  const std::string& extra = boxes[0].groups[0x6005];
  EXPECT_EQ(extra.substr(0, 6), std::string("\x07\x07\x1F\x0F\x03\x01", 6));
  EXPECT_EQ(extra.substr(6, 1), "\xFF");
  EXPECT_EQ(extra.substr(7, 6), std::string("\0\0\x03\xE8\0\0", 6)) << "0, 1000, 0";
  EXPECT_EQ(extra.substr(13, 5), std::string("\1\7\0\0\0", 5));
  EXPECT_EQ(extra.substr(18), std::string("\x03\0\0", 3));
}

TEST(LayoutBoxes, ObjectBlockLimitsAndTheDefaultDescription) {
  // Field 15 is rounded away from zero to a multiple of 50 and kept at 50 or more: 120 gives 150,
  // 30 gives 50, and -120 gives 50. Field 25 is held between -30000 and 30000, so 30040 is cut to
  // 30000; negative values are stored as two's complement.
  struct Case {
    int32_t field15, field25;
    uint32_t at0, at44;
  } cases[] = {{120, 0, 150, 0}, {-120, 0, 50, 0}, {150, 30040, 150, 30000}, {30, -30040, 50, uint32_t(-30000)}};
  for (const Case& c : cases) {
    FrameDescription d;
    // Fills in the whole description first, so the two fields set next are the sole difference
    // from the defaults.
    docconv::InitFrameDescription(&d);
    d.f15 = c.field15;
    d.f25 = c.field25;
    CLayoutBoxTable table;
    ASSERT_EQ(table.SetObjectBlock(0, d), 0);
    auto boxes = Written(table);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(BE32(boxes[0].block, 0), c.at0) << c.field15;
    EXPECT_EQ(BE32(boxes[0].block, 44), c.at44) << c.field25;
    // A box with an object block but no link gets -1 for both links.
    EXPECT_EQ(boxes[0].link1, -1);
    EXPECT_EQ(boxes[0].link2, -1);
  }
  // The defaults lie inside every limit: the block holds them as they are.
  FrameDescription d;
  docconv::InitFrameDescription(&d);
  CLayoutBoxTable table;
  ASSERT_EQ(table.SetObjectBlock(3, d), 0);
  // Set on the same box by a call of its own. The link-only boxes above show what is written
  // without it: 0 and 0x00FF00FF.
  ASSERT_EQ(table.SetFinalPair(3, 1, 0x123456), 0);
  auto boxes = Written(table);
  ASSERT_EQ(boxes.size(), 1u);
  // Eleven big-endian 32-bit values fill bytes 0 to 43, so the value at 44 checked above is the
  // twelfth.
  const uint32_t expected[11] = {150, 40, 100, 200, 200, 0, 0x808080, 1000, 1000, 1000, 500};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(BE32(boxes[0].block, 4 * size_t(i)), expected[i]) << i;
  EXPECT_EQ(boxes[0].block.substr(44, 16), std::string(16, '\0'));
  EXPECT_EQ(boxes[0].block.substr(60, 16), std::string("\0\0\0\0\0\0\0\0\0\x0F\0\0\0\1\x0F\0", 16));
  EXPECT_EQ(boxes[0].pairA, 1u);
  EXPECT_EQ(boxes[0].pairB, 0x123456u);
}

// With presence 0x04 the result is tag 60 06, length 3, the presence byte and one inset. With 0x3D
// the length is 1 + 1 + 4 * 2 = 10. With 0 nothing is written, not even the tag.
TEST(LayoutBoxes, TextBoxGroupPacksOnlyItsPresentFields) {
  struct Case {
    uint8_t presence;
    std::string packed;
  } cases[] = {
      {0x04, std::string("\x60\x06\0\x03\x04\x01\x02", 7)},
      {0x3D, std::string("\x60\x06\0\x0A\x3D\x01\x01\x02\x03\x04\x05\x06\x07\x08", 14)},
      {0x00, std::string()},
  };
  for (const Case& c : cases) {
    docconv::TextBoxGroup g{};
    g.b[0] = 1;
    // Bit 1 is clear in every case, so this 9 must not turn up in the output.
    g.b[1] = 9;
    const uint16_t insets[4] = {0x0102, 0x0304, 0x0506, 0x0708};
    // Stored in the machine's own byte order; the packer has to put the high byte first.
    std::memcpy(g.b + 2, insets, sizeof insets);
    g.b[10] = c.presence;
    std::string out;
    CLayoutBoxTable::PackGroup6006(g, CLayoutBoxTable::CalcGroupSize6006(g), &out);
    EXPECT_EQ(out, c.packed) << int(c.presence);
  }
}

// boxes.doc: two text boxes with text (and a rectangle) as LibreOffice writes them.
TEST(LayoutBoxes, LibreOfficeTextBoxesGetTheirBoxes) {
  wptest::Conversion boxes("boxes.doc");
  ASSERT_EQ(boxes.result, 0);
  docconv::CWordConverter& c = boxes.converter;
  auto stream = boxes.out.Stream(u"LayoutBox");
  ASSERT_TRUE(stream);
  auto parsed = ParseLayoutBox(*stream);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), c.m_layoutBoxCount);
  // The rectangle gets no box, so two of the three shapes are counted.
  ASSERT_EQ(parsed->size(), 2u);
  for (const Box& b : *parsed) {
    // The text-box group comes last, behind the three groups that a link-only box has.
    EXPECT_EQ(b.groupOrder, (std::vector<uint16_t>{0x6009, 0x6004, 0x6005, 0x6006}));
    const std::string& g = b.groups.at(0x6006);
    // The payload without tag and length: one presence byte and four insets of two bytes.
    ASSERT_EQ(g.size(), 9u);
    EXPECT_EQ(uint8_t(g[0]), 0x3C) << "horizontal text: four insets";
    // The grid value is twice the characters a line of the usable width holds.
    EXPECT_EQ(uint8_t(b.groups.at(0x6009)[0]), 0xFF);
    EXPECT_EQ(BE32(b.block, 0), 150u) << "the object block of the frame description";
  }
  // Box numbers run from 0, but the layout boxes are stored under the frame number, so the number
  // is translated through m_boxIds before the search.
  for (uint32_t box = 0; box < c.m_layoutBoxCount; ++box) {
    const auto* width = c.m_boxWidths.Lookup(int32_t(box));
    const auto* frame = c.m_boxIds.Lookup(int32_t(box));
    ASSERT_TRUE(width && frame);
    uint32_t at = 0;
    ASSERT_TRUE(c.m_layoutBoxes.Find(frame->value, &at)) << "keyed by the frame number";
    const auto& para = c.m_layoutBoxes.items[at].record.para;
    // The division drops the remainder before doubling: a width of 7500 holds 7500 / 370 = 20
    // characters and gives 40. The 370 is also the default character size checked above.
    EXPECT_EQ(docconv::GetPara(para, docconv::kParaGrid), uint32_t(width->value / 370) * 2);
  }
}

}  // namespace

namespace {

// The text-box group from a descriptor's insets (left, top, right, bottom): top, bottom,
// left, right in the group, the vertical flag and its presence bit only for vertical text.
TEST(LayoutBoxes, TextBoxRecordFromTheInsets) {
  docconv::PictureDescriptor d{};
  // Left 254, top 127, right 300, bottom 150: four different values, so that two insets exchanged
  // by mistake would show.
  const int32_t insets[4] = {254, 127, 300, 150};
  std::memcpy(d.textInset, insets, sizeof insets);
  for (bool vertical : {false, true}) {
    const docconv::TextBoxGroup g = docconv::TextBoxRecord(d, vertical);
    std::string packed;
    CLayoutBoxTable::PackGroup6006(g, CLayoutBoxTable::CalcGroupSize6006(g), &packed);
    const std::string fields = std::string("\0\x7F\0\x96\0\xFE\x01\x2C", 8);  // 127, 150, 254, 300
    // Vertical text adds the flag byte, so the length grows from 9 to 10 and the presence byte
    // from 3C to 3D; the insets behind them stay the same.
    EXPECT_EQ(packed, vertical ? std::string("\x60\x06\0\x0A\x3D\x01", 6) + fields
                               : std::string("\x60\x06\0\x09\x3C", 5) + fields)
        << vertical;
  }
}

}  // namespace
