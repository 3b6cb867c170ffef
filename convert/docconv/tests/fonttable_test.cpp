// The output document's font list and its "Font" stream, read back field by field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonttable.h"
#include "outputfile.h"
#include "wpdecode.h"

namespace {

using namespace docconv;
using wptest::Output;

// Names are cut to 31 units here, before the table sees them, and the zeroed record supplies the
// NUL behind them.
FontEntry Face(const std::u16string& face, const std::u16string& style, int32_t height) {
  FontEntry e{};
  e.number = 0xEEEE;  // never the number stored
  FontBody& b = e.body;
  b.lfHeight = height;
  b.lfWeight = 700;
  b.lfCharSet = 128;
  b.lfPitchAndFamily = 0x31;
  for (size_t i = 0; i < face.size() && i < 31; ++i) b.lfFaceName[i] = face[i];
  for (size_t i = 0; i < style.size() && i < 31; ++i) b.styleName[i] = style[i];
  b.values[0] = -1, b.values[1] = 0x01020304, b.values[2] = 7;
  return e;
}

// One decoded entry of the stream: the fields and names that a reader finds by their NULs.
struct Read {
  uint16_t number;
  int32_t height, weight;
  uint8_t charSet, pitch;
  std::u16string face, style;
  int32_t value2;
  size_t faceBytes;
};

// Numbers are big-endian. After the 8-byte tag and the count, entries start at 10: 30 fixed bytes,
// the face name, 12 bytes of values, the style name. Names vary in length, so an entry is found
// only by reading those before it.
std::vector<Read> Decode(const std::string& s) {
  std::vector<Read> out;
  EXPECT_EQ(s.compare(0, 8, "FontV.01"), 0);
  uint16_t n = wpdecode::BE16(s, 8);
  size_t at = 10;
  auto name = [&](std::u16string* to) {
    size_t from = at;
    while (at + 2 <= s.size() && wpdecode::BE16(s, at)) *to += char16_t(wpdecode::BE16(s, at)), at += 2;
    // Steps over the NUL too, so the returned size includes it: 31 letters give 64 bytes.
    at += 2;
    return at - from;
  };
  // The size check ends the loop if the count promises more entries than there are bytes.
  for (uint16_t i = 0; i < n && at < s.size(); ++i) {
    Read r{};
    r.number = wpdecode::BE16(s, at);
    r.height = int32_t(wpdecode::BE32(s, at + 2));
    r.weight = int32_t(wpdecode::BE32(s, at + 18));
    r.charSet = uint8_t(s[at + 25]);
    r.pitch = uint8_t(s[at + 29]);
    at += 30;
    r.faceBytes = name(&r.face);
    // The second of three 4-byte values; its four different bytes would show a wrong byte order.
    r.value2 = int32_t(wpdecode::BE32(s, at + 4));
    at += 12;
    name(&r.style);
    out.push_back(r);
  }
  EXPECT_EQ(at, s.size()) << "nothing behind the last entry";
  return out;
}

TEST(WpFontTable, FourFormsPerFaceAscendingAndNamesCut) {
  Output out;
  CFontTable t;
  EXPECT_EQ(t.Write(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"Font")) << "an empty table writes no stream";

  const std::u16string f31(31, u'A'), f40 = std::u16string(31, u'B') + u"123456789";
  // A style's index is its form, and the number is 4 * face + form. The loops below add 6, 4, 7,
  // 5, 2, 0, 3, 1, yet the stream must run from 0 to 7.
  const char16_t* styles[] = {u"Regular", u"Bold", u"Italic", u"Bold Italic"};
  // The second face first, each face's forms out of order.
  for (uint16_t k : {1, 0})
    for (uint16_t form : {2, 0, 3, 1})
      ASSERT_EQ(t.Add(Face(k ? f40 : f31, styles[form], -(10 * k + form)), uint16_t(4 * k + form)), 0);
  // Number 5 is the second face's Bold, already present, so this entry takes its place.
  ASSERT_EQ(t.Add(Face(u"Replaced", u"Bold", 99), 5), 0);
  EXPECT_EQ(t.Count(), 8u) << "a present number keeps one entry";

  FontEntry kept{};
  kept.body.lfHeight = 1234;
  EXPECT_FALSE(t.Find(8, &kept));
  EXPECT_EQ(kept.body.lfHeight, 1234) << "an absent number leaves the buffer";
  ASSERT_TRUE(t.Find(5, &kept));
  // The number passed to Add wins over the 0xEEEE in the entry.
  EXPECT_EQ(kept.number, 5);
  EXPECT_EQ(kept.body.lfHeight, 99);

  ASSERT_EQ(t.Write(out.root()), 0);
  auto bytes = out.Stream(u"Font");
  ASSERT_TRUE(bytes);
  std::vector<Read> got = Decode(*bytes);
  ASSERT_EQ(got.size(), 8u);
  for (uint16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(got[i].number, i);
    EXPECT_EQ(got[i].weight, 700);
    EXPECT_EQ(got[i].charSet, 128);
    EXPECT_EQ(got[i].pitch, 0x31);
    EXPECT_EQ(got[i].value2, 0x01020304);
    EXPECT_EQ(got[i].style, i == 5 ? u"Bold" : styles[i % 4]);
    if (i == 5) continue;
    // Entry 6 is face 1, form 2, so its height is -12.
    EXPECT_EQ(got[i].height, -(10 * (i / 4) + i % 4));
    EXPECT_EQ(got[i].face, i < 4 ? f31 : f40.substr(0, 31)) << "40 characters cut to 31";
    EXPECT_EQ(got[i].faceBytes, 64u);
  }
  EXPECT_EQ(got[5].face, u"Replaced");
  // 8 letters and a NUL take 18 bytes: names are not padded to a fixed width.
  EXPECT_EQ(got[5].faceBytes, 18u);
}

}  // namespace
