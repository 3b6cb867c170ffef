// The segmented container and the stream readers, on streams built from the format tables.
#include <gtest/gtest.h>

#include "docfixture/docfixture.h"
#include "scrivseek.h"

namespace {

using namespace scrivseek;
using docfixture::Be32;
using docfixture::BeWide;
using docfixture::Ssmg;
using docfixture::TextEntry;

std::u16string Read(const std::string& stream, int kind, int* result = nullptr) {
  std::u16string text;
  int r = ReadKindBytes(stream, kind, &text);
  if (result) *result = r;
  return text;
}

TEST(ScrivseekReaders, DocumentTextAsTextOrPieces) {
  EXPECT_EQ(Read(Ssmg({{0, TextEntry(u"body")}}), 1), u"body\xFFFF");
  EXPECT_EQ(Read(Ssmg({{0, ""}}), 1), u"\xFFFF");
  EXPECT_EQ(Read(Ssmg({{5, TextEntry(u"x")}}), 1), u"");  // no entry 0
  // Pieces in entries 7, 3 and 5 come in list order; a piece takes its count of characters.
  std::string pieces = Ssmg({{0, docfixture::PieceList({{3, 7}, {2, 3}, {4, 5}}, 1)},
                             {7, BeWide(u"one")},
                             {3, BeWide(u"twoXX")},
                             {5, BeWide(u"four")}},
                            4);
  EXPECT_EQ(Read(pieces, 1), u"onetwfour\xFFFF");
  // A piece longer than its entry, or another tag, clears the text.
  EXPECT_EQ(Read(Ssmg({{0, docfixture::PieceList({{9, 1}})}, {1, BeWide(u"ab")}}), 1), u"");
  EXPECT_EQ(Read(Ssmg({{0, Be32(0x41424344) + Be32(0x562E3031)}}), 1), u"");
  // One entry named by many pieces: the text stops growing at its limit and is cleared.
  std::vector<std::pair<uint32_t, uint32_t>> many(200000, {200, 1});
  EXPECT_EQ(Read(Ssmg({{0, docfixture::PieceList(many)}, {1, BeWide(std::u16string(200, u'p'))}}, 4096), 1), u"");
  // A text entry whose count runs past its entry.
  EXPECT_EQ(Read(Ssmg({{0, Be32(0x54657874) + Be32(0x562E3031) + Be32(100) + BeWide(u"ab")}}), 1), u"");
}

TEST(ScrivseekReaders, HeaderEntriesAndTextLists) {
  std::string header = Ssmg({{2, TextEntry(u"two")}, {0, TextEntry(u"zero")}, {1, TextEntry(u"one")}});
  EXPECT_EQ(Read(header, 4), u"zero\xFFFF");
  EXPECT_EQ(Read(header, 5), u"one\rtwo\xFFFF");
  EXPECT_EQ(Read(header, 2), u"zero\rone\rtwo\xFFFF");
  // A piece list ends the walk and leaves nothing.
  EXPECT_EQ(Read(Ssmg({{0, TextEntry(u"a")}, {1, docfixture::PieceList({})}}), 2), u"");
}

// A counted table: the marks of key k sit under -2 - k behind the texts and are not text; any
// other damage fails the read and leaves nothing.
TEST(ScrivseekReaders, CountedTrailersAndDamage) {
  const std::string marks = Be32(0x54436E74) + Be32(0x562E3031) + std::string(2, '\0') + "MarkV.01" +
                            std::string("\0\x01", 2) + Be32(7) + Be32(0xFFFFFFFF);
  std::string counted = Ssmg({{0, TextEntry(u"zero")},
                              {1, TextEntry(u"one")},
                              {0xFFFFFFFE, marks},
                              {0xFFFFFFFD, marks},
                              {0xFFFFFFFE - 38, Be32(0x54436E74) + Be32(0x562E3031)}});
  struct {
    int kind;
    std::u16string text;
  } reads[] = {{4, u"zero\xFFFF"}, {5, u"one\xFFFF"}, {7, u"one\xFFFF"}, {2, u"zero\rone\xFFFF"}};
  for (const auto& r : reads) {
    int result = 0;
    EXPECT_EQ(Read(counted, r.kind, &result), r.text) << r.kind;
    EXPECT_EQ(result, kReadOk) << r.kind;
  }
  const std::string damaged[] = {
      Ssmg({{0, TextEntry(u"a")}, {1, marks}}),                                         // a trailer under a text key
      Ssmg({{1, TextEntry(u"a")}, {0xFFFFFFFD, Be32(0x54436E74) + Be32(0x562E3032)}}),  // another version
      Ssmg({{1, TextEntry(u"a")}, {2, Be32(0x54657874)}}),                              // a tag cut short
      Ssmg({{1, Be32(0x54657874) + Be32(0x562E3031) + Be32(9) + BeWide(u"ab")}}),       // text past its entry
      counted.substr(0, counted.size() - 6),                                            // the directory cut
  };
  for (const std::string& d : damaged) {
    int result = 0;
    EXPECT_EQ(Read(d, 5, &result), u"");
    EXPECT_EQ(result, kReadDamaged);
  }
  int result = 0;
  EXPECT_EQ(Read(Ssmg({{0, docfixture::PieceList({{9, 1}})}, {1, BeWide(u"ab")}}), 1, &result), u"");
  EXPECT_EQ(result, kReadDamaged);
  EXPECT_EQ(Read(docfixture::StyleLists({std::u16string(513, u'n')}), 8, &result), u"");
  EXPECT_EQ(result, kReadDamaged);
}

TEST(ScrivseekReaders, ContainerDirectoryChecks) {
  // An entry whose block-count word is 0 reads as empty, whatever its length says.
  std::string c = Be32(0x53736D67) + Be32(0x562E3031) + Be32(1) + Be32(16) + Be32(1) + std::string(16, 'x') +
                  Be32(0) + Be32(0) + Be32(16) + Be32(0) + Be32(1) + Be32(0) + Be32(0);
  Container container;
  ASSERT_TRUE(container.Parse(c));
  ASSERT_TRUE(container.Entry(0));
  EXPECT_EQ(*container.Entry(0), "");
  // A length beyond the blocks is cut to them; block numbers past the data are refused.
  std::string longer = Be32(0x53736D67) + Be32(0x562E3031) + Be32(1) + Be32(4) + Be32(1) + "abcd" + Be32(0) +
                       Be32(1) + Be32(0) + Be32(1) + Be32(1) + Be32(0) + Be32(0);
  ASSERT_TRUE(container.Parse(longer));
  EXPECT_EQ(*container.Entry(0), "abcd");
  std::string past = longer;
  past[past.size() - 5] = 9;  // the block number
  EXPECT_FALSE(container.Parse(past));
  // A huge block count or size in the header.
  EXPECT_FALSE(container.Parse(Be32(0x53736D67) + Be32(0x562E3031) + Be32(1) + Be32(0x10000) + Be32(0x10000)));
  int r = 0;
  EXPECT_EQ(Read("Ssmg" + Be32(0x562E3032), 2, &r), u"");
  EXPECT_EQ(r, kReadBadHeader);
  std::u16string none;
  EXPECT_EQ(ReadKindBytes(std::nullopt, 2, &none), kReadAbsent);
}

TEST(ScrivseekReaders, StylesAndMarks) {
  EXPECT_EQ(Read(docfixture::StyleLists({u"Normal", u"Heading"}), 6), u"Normal\rHeading");
  EXPECT_EQ(Read(docfixture::StyleLists({std::u16string(513, u'n')}), 8), u"");
  EXPECT_EQ(Read(docfixture::MarkTag({u"m1", u"m2"}), 9), u"m1\rm2\xFFFF");
  std::string cut = docfixture::MarkTag({u"m1", u"m2"});
  EXPECT_EQ(Read(cut.substr(0, cut.size() - 2), 9), u"m1\xFFFF");
  EXPECT_EQ(Read("Nope", 9), u"\xFFFF");
}

}  // namespace
