// The document view styles: the model filled through its setters, "DocumentViewStyles" with
// its sections, record order and lengths, read back from the stream layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outputfile.h"
#include "viewstyles.h"
#include "wpdecode.h"

namespace {

using namespace docconv;
using wptest::Output;

// Fills a COutputLayout through its setters, writes it to an in-test output root and parses the
// "DocumentViewStyles" stream back to compare it. Decode walks the big-endian bytes into
// SectionRead entries holding Records, and checks the framing as it goes. The test then compares
// tag order and two payloads. One model is written twice to the same root, first full and then
// with its tabs cleared, so the second Write has to replace the first stream.
struct Record {
  uint16_t tag;
  std::string payload;
};
struct SectionRead {
  uint16_t tag;
  std::vector<Record> records;
};

// Sections and records from the stream layout; each section's length checked against its end.
std::vector<SectionRead> Decode(const std::string& s) {
  std::vector<SectionRead> out;
  EXPECT_EQ(wpdecode::BE16(s, 0), 1);
  EXPECT_EQ(wpdecode::BE16(s, 2), 2);
  size_t at = 4;
  // A section starts with 6 bytes, a 16-bit tag and a 32-bit length. Fewer bytes left over end the
  // loop, and the size check after it reports them.
  while (at + 6 <= s.size()) {
    SectionRead sec{wpdecode::BE16(s, at), {}};
    const uint32_t length = wpdecode::BE32(s, at + 2);
    const size_t end = at + 6 + length;
    at += 6;
    // 0xFFFF closes a section, so it cannot serve as a record tag.
    while (at + 4 <= s.size() && wpdecode::BE16(s, at) != 0xFFFF) {
      uint16_t n = wpdecode::BE16(s, at + 2);
      sec.records.push_back({wpdecode::BE16(s, at), s.substr(at + 4, n)});
      // substr shortens a payload that runs past the stream, but the position moves on by the full
      // n, so the cut shows up in the checks below.
      at += 4 + size_t(n);
    }
    EXPECT_EQ(wpdecode::BE16(s, at + 2), 0);
    at += 4;
    // One record with a 4-byte payload gives a length of 12: 4 for its head, 4 for the payload, 4
    // for the terminator.
    EXPECT_EQ(at, end) << "the length counts the bytes after it up to the terminator's end";
    out.push_back(std::move(sec));
  }
  EXPECT_EQ(at, s.size());
  return out;
}

TEST(WpViewStyles, RecordsInOrderWithinTheirSection) {
  Output out;
  COutputLayout empty;
  ASSERT_EQ(empty.Write(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"DocumentViewStyles")) << "no flags, no tabs: no stream";

  COutputLayout m;
  std::vector<uint8_t> b1001(278, 0), b1002(82, 0), b100D(15, 0), b4009(7, 0), b100B(41, 0), b1006(77, 0),
      b1007(40, 0), a07(41, 0), a06(11, 0);
  b1001[276] = 1, b1002[78] = 1, b100D[14] = 1, b4009[6] = 1, b100B[38] = 1, b1006[72] = 1, b1007[36] = 1;
  a07[39] = 0x20;  // group 2 field 5 alone
  a06[10] = 0x01;
  m.SetBlock1001(b1001.data());
  m.SetBlock1002(b1002.data());
  m.SetBlock100D(b100D.data());
  m.SetBlock4009(b4009.data());
  m.SetBlock100B(b100B.data());
  const uint32_t tabs[] = {720, 1440};
  const uint8_t kinds[] = {0, 3};
  ASSERT_EQ(m.SetTabPositions(tabs, 2), 0);
  ASSERT_EQ(m.SetTabKinds(kinds, 2), 0);
  m.SetBlock1006(b1006.data());
  m.SetBlock1007(b1007.data());
  // Areas 1 to 8 come out as tags 0x3207 to 0x3907.
  for (uint16_t area = 1; area < 9; ++area) m.SetAreaBlock07(a07.data(), area);
  // An area can be named by its whole tag, as here, or by its number, as in the next call, where 5
  // gives 0x3606.
  m.SetAreaBlock06(a06.data(), 0x3206);
  m.SetAreaBlock06(a06.data(), 5);
  // Neither selects an area.
  std::vector<uint8_t> junk(41, 0xFF);
  m.SetAreaBlock07(junk.data(), 9);
  m.SetAreaBlock07(junk.data(), 0x3A07);
  // The sum is 0x4106.
  m.SetAreaBlock06(junk.data(), 0x3107 - 1 + 0x1000);

  ASSERT_EQ(m.Write(out.root()), 0);
  auto bytes = out.Stream(u"DocumentViewStyles");
  ASSERT_TRUE(bytes);
  std::vector<SectionRead> sections = Decode(*bytes);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].tag, 0x1000);
  std::vector<uint16_t> tags;
  for (const Record& r : sections[0].records) tags.push_back(r.tag);
  EXPECT_EQ(tags, (std::vector<uint16_t>{0x1001, 0x1002, 0x100D, 0x4009, 0x100B, 0x100C, 0x1005, 0x1006, 0x1007,
                                         0x3207, 0x3307, 0x3407, 0x3507, 0x3607, 0x3707, 0x3807, 0x3907, 0x3206,
                                         0x3606}));
  // 720 is 0x02D0 and 1440 is 0x05A0, each written as 32 bits. The explicit length keeps the zero
  // bytes in the expected string.
  EXPECT_EQ(sections[0].records[5].payload, std::string("\0\0\x02\xD0\0\0\x05\xA0", 8));
  EXPECT_EQ(sections[0].records[9].payload, std::string("\0\x20\0\0", 4));
  EXPECT_EQ(Decode(*bytes).size(), 1u);

  // Without tabs the two tab records go; the rest stays.
  ASSERT_EQ(m.SetTabPositions(nullptr, 0), 0);
  ASSERT_EQ(m.SetTabKinds(nullptr, 0), 0);
  ASSERT_EQ(m.Write(out.root()), 0);
  sections = Decode(*out.Stream(u"DocumentViewStyles"));
  ASSERT_EQ(sections.size(), 1u);
  // 19 records less the two for tab positions and tab kinds leaves 17.
  EXPECT_EQ(sections[0].records.size(), tags.size() - 2);
  m.FreeAll();
  // FreeAll has to be repeatable on a model it has already emptied.
  m.FreeAll();
}

}  // namespace
