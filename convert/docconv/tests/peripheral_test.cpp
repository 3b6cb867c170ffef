// The watermark record: its validated setters and the "DocumentPeripheral" stream, decoded
// piece by piece from the stream layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "outputfile.h"
#include "peripheral.h"
#include "wpdecode.h"

namespace {

using namespace docconv;
using wptest::Output;

// The braces zero every field first, so both names end in a zero unit. The height, the names and
// the three values come back as expectations in Decode and the test.
FontBody Mincho() {
  FontBody b{};
  b.lfHeight = -24;
  b.lfWeight = 400;
  b.lfCharSet = 128;
  const std::u16string face = u"ＭＳ 明朝", style = u"Regular";
  for (size_t i = 0; i < face.size(); ++i) b.lfFaceName[i] = face[i];
  for (size_t i = 0; i < style.size(); ++i) b.styleName[i] = style[i];
  b.values[0] = 1, b.values[1] = 2, b.values[2] = 3;
  return b;
}

// The block of key 2, walked by the stream layout; fills what the test compares.
struct Piece {
  uint16_t one, one2, reserved;
  uint32_t kind;
  std::u16string text;
  uint16_t fonts[2];
  std::u16string faces[2];
  uint32_t sizeClass, colour, layout;
  uint8_t semitransparent;
};

Piece Decode(const std::string& b) {
  Piece p{};
  size_t at = 0;
  // The comma operator moves the cursor before the read, hence the minus 2: from 0, `at` becomes 2
  // and bytes 0 and 1 are read.
  auto be16 = [&] { return at += 2, wpdecode::BE16(b, at - 2); };
  auto be32 = [&] { return at += 4, wpdecode::BE32(b, at - 4); };
  // Takes units up to a zero one and steps past it, so an empty string costs two bytes.
  auto str = [&] {
    std::u16string s;
    while (uint16_t c = be16()) s += char16_t(c);
    return s;
  };
  p.one = be16(), p.one2 = be16(), p.reserved = be16();
  p.kind = be32();
  p.text = str();
  for (int f = 0; f < 2; ++f) {
    p.fonts[f] = be16();
    EXPECT_EQ(int32_t(be32()), -24);
    // What follows the height in a LOGFONT: four 32-bit fields, the weight among them, then eight
    // single bytes. They are stepped over uncompared.
    at += 16 + 8;
    p.faces[f] = str();
    EXPECT_EQ(be32(), 1u);
    EXPECT_EQ(be32(), 2u);
    EXPECT_EQ(be32(), 3u);
    EXPECT_EQ(str(), u"Regular");
  }
  p.sizeClass = be32(), p.colour = be32();
  p.semitransparent = uint8_t(b[at++]);
  p.layout = be32();
  // The walk must end exactly at the block's end; a field of another width shows here even if the
  // values before it matched.
  EXPECT_EQ(at, b.size());
  return p;
}

TEST(WpDocumentPeripheral, SettersKeepValidValuesAndTheStreamReadsBack) {
  CDocumentPeripheral d;
  d.SetKind(0x12);
  ASSERT_EQ(d.SetText(u"社外秘"), 0);
  d.SetFirstFont(12, Mincho());
  d.SetSecondFont(12, Mincho());
  // These three values are not kept: 0x808080, 4 and 3 read back as 0x0000FF, 2 and 1. The
  // 0xC0C0C0, 3 and 2 set further down are.
  d.SetColour(0x808080);
  d.SetSizeClass(4);
  d.SetLayout(3);
  d.SetSemitransparent(1);
  EXPECT_EQ(d.colour, 0x0000FFu);
  EXPECT_EQ(d.sizeClass, 2u);
  EXPECT_EQ(d.layout, 1u);
  // Copied before the first write, because the stream is big-endian: swapping the members in place
  // would change these bytes and spoil a second write.
  const FontBody before = d.first;

  Output out;
  ASSERT_EQ(d.Write(out.root()), 0);
  auto first = out.Stream(u"DocumentPeripheral");
  ASSERT_TRUE(first);
  EXPECT_EQ(std::memcmp(&before, &d.first, sizeof before), 0) << "the font bodies stay as they were";
  ASSERT_EQ(d.Write(out.root()), 0);
  EXPECT_EQ(out.Stream(u"DocumentPeripheral"), first) << "a second write gives the same bytes";

  auto table = wpdecode::ParseTable(*first);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->data.size(), 1u);
  Piece p = Decode(table->data.at(2));
  EXPECT_EQ(p.one, 1);
  EXPECT_EQ(p.one2, 1);
  // The kind was set as 0x12; the stream holds 2.
  EXPECT_EQ(p.kind, 2u);
  EXPECT_EQ(p.text, u"社外秘");
  EXPECT_EQ(p.fonts[0], 12);
  EXPECT_EQ(p.faces[1], u"ＭＳ 明朝");
  EXPECT_EQ(p.sizeClass, 2u);
  EXPECT_EQ(p.colour, 0x0000FFu);
  EXPECT_EQ(p.semitransparent, 1);
  EXPECT_EQ(p.layout, 1u);

  d.SetColour(0xC0C0C0);
  d.SetSizeClass(3);
  d.SetLayout(2);
  ASSERT_EQ(d.SetText(u""), 0);
  ASSERT_EQ(d.Write(out.root()), 0);
  p = Decode(wpdecode::ParseTable(*out.Stream(u"DocumentPeripheral"))->data.at(2));
  EXPECT_EQ(p.text, u"") << "an empty text is one zero unit";
  EXPECT_EQ(p.colour, 0xC0C0C0u);
  EXPECT_EQ(p.sizeClass, 3u);
  EXPECT_EQ(p.layout, 2u);
}

}  // namespace
