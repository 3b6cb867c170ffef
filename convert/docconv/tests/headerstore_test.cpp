// The header and footer store: slots per kind and variant joined in call order, per-section
// keys, the marks in the counted trailers, and the two streams read back by the test decoder
// and by scrivseek.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "docfixture/docfixture.h"
#include "docfixture/reading.h"
#include "headerstore.h"
#include "outputfile.h"
#include "scrivseek.h"
#include "wpdecode.h"

namespace {

using namespace docconv;
using wptest::Output;

// High byte first, as the store takes its text: u"H" becomes 00 48.
std::string Be(const std::u16string& s) {
  std::string b;
  for (char16_t c : s) b.push_back(char(c >> 8)), b.push_back(char(c));
  return b;
}

// The text length goes in as characters while the buffer holds two bytes for each: u"er\n" is 6
// bytes with a count of 3. The attribute length is in bytes.
int32_t Add(CHeaderFooterStore& h, bool per, int32_t section, uint16_t kind, uint16_t variant,
            const std::u16string& text, const std::string& attrs) {
  std::string b = Be(text);
  return h.AddText(per, section, kind, variant, b.data(), uint32_t(text.size()), attrs.data(), uint32_t(attrs.size()));
}

TEST(WpHeaderFooterStore, FirstAndLaterSectionsWithTheirMarks) {
  CHeaderFooterStore h;
  ASSERT_EQ(Add(h, false, 0, 2, 0, u"Head", "\x01\x02"), 0);
  // Same section, kind and variant as the call before, so this joins that slot: the text becomes
  // "Header\n" and the attributes 01 02 03.
  ASSERT_EQ(Add(h, false, 0, 2, 0, u"er\n", "\x03"), 0);
  ASSERT_EQ(Add(h, false, 0, 5, 0, u"Foot\n", ""), 0);
  // Kind 1 gets text in variant 1 alone; the stream must then have no block for it.
  ASSERT_EQ(Add(h, false, 0, 1, 1, u"variant 1 only", ""), 0);
  // Marks 3 and 1 are added in falling order on purpose; the trailer is expected to list 1 before
  // 3.
  ASSERT_EQ(h.AddMark(false, 0, 2, 0, 3, 7), 0);
  ASSERT_EQ(h.AddMark(false, 0, 2, 0, 1, 100), 0);
  ASSERT_EQ(Add(h, true, 1, 2, 0, u"Second\n", ""), 0);
  ASSERT_EQ(h.AddMark(true, 1, 2, 0, 2, 5), 0);
  EXPECT_EQ(h.AddMark(true, 1, 2, 3, 2, 5), VESSEL_E_ARGUMENT) << "variants are 0 to 2";
  EXPECT_EQ(Add(h, true, CHeaderFooterStore::kHighestSection + 1, 0, 0, u"x", ""), VESSEL_E_ARGUMENT)
      << "its key would wrap onto another's";
  // Later sections are keyed as (section + 3) * 9 + kind. Section 7278 is refused even for kind 0,
  // whose key 65529 would still fit 16 bits, because its kind 7 would need 65536. The last
  // accepted key is (7277 + 3) * 9 + 8 = 65528.
  EXPECT_EQ(h.AddMark(true, 7278, 0, 0, 1, 1), VESSEL_E_ARGUMENT);
  ASSERT_EQ(Add(h, true, 7277, 8, 0, u"last", ""), 0) << "key 65528";

  Output out;
  ASSERT_EQ(h.WriteStreams(out.root()), 0);
  auto header = out.Stream(u"Header");
  ASSERT_TRUE(header);
  auto t = wpdecode::ParseTable(*header);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->data.count(2));
  auto block = wpdecode::ParseTextBlock(t->data.at(2));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->text, u"Header\n") << "two stories of one kind joined";
  EXPECT_EQ(block->attributes, "\x01\x02\x03");
  EXPECT_TRUE(t->data.count(5));
  EXPECT_FALSE(t->data.count(1)) << "variant 0 empty: no block";
  // The marks of a text block have a key of their own, counted down from 0xFFFFFFFE by the block's
  // key. For key 2 that is 0xFFFFFFFC, or -4 as the signed key the decoder uses.
  const int32_t trailer2 = int32_t(0xFFFFFFFEu - 2);
  ASSERT_TRUE(t->data.count(trailer2));
  const std::string& m = t->data.at(trailer2);
  // The marks start at byte 18 and take 6 bytes each, a 16-bit number and a 32-bit value, so two
  // marks need 12.
  ASSERT_GE(m.size(), 18u + 12);
  EXPECT_EQ(wpdecode::BE16(m, 18), 1);
  EXPECT_EQ(wpdecode::BE32(m, 20), 100u);
  EXPECT_EQ(wpdecode::BE16(m, 24), 3);
  EXPECT_EQ(wpdecode::BE32(m, 26), 7u);

  auto layout = out.Stream(u"PageLayoutStyleHeader");
  ASSERT_TRUE(layout);
  auto l = wpdecode::ParseTable(*layout);
  ASSERT_TRUE(l);
  // Section 1, kind 2: (1 + 3) * 9 + 2 = 38.
  ASSERT_TRUE(l->data.count(38));
  EXPECT_EQ(wpdecode::ParseTextBlock(l->data.at(38))->text, u"Second\n");
  EXPECT_TRUE(l->data.count(65528));
  ASSERT_TRUE(l->data.count(int32_t(0xFFFFFFFEu - 38)));
  EXPECT_EQ(wpdecode::BE32(l->data.at(int32_t(0xFFFFFFFEu - 38)), 20), 5u);

}

// The reading side, on a compound file: the first section's first entry, its other entries,
// the later sections; the marks' trailers are no text. A damaged stream fails, never reads empty.
TEST(WpHeaderFooterStore, ReadBackByScrivseek) {
  CHeaderFooterStore h;
  ASSERT_EQ(Add(h, false, 0, 0, 0, u"Kind zero\r", ""), 0);  // ends as a story does
  ASSERT_EQ(Add(h, false, 0, 2, 0, u"Header", "\x01"), 0);
  ASSERT_EQ(Add(h, false, 0, 5, 0, u"Foot", ""), 0);
  ASSERT_EQ(Add(h, true, 1, 2, 0, u"Second", ""), 0);
  ASSERT_EQ(Add(h, true, 2, 6, 0, u"Third", ""), 0);
  // Every first-section entry gets a mark, so trailers sit in the stream beside each text and
  // would show up in the results if they were taken for text.
  for (uint16_t kind : {0, 2, 5}) ASSERT_EQ(h.AddMark(false, 0, kind, 0, 1, 100 + kind), 0);
  ASSERT_EQ(h.AddMark(false, 0, 2, 0, 3, 7), 0);
  ASSERT_EQ(h.AddMark(true, 1, 2, 0, 2, 5), 0);
  ASSERT_EQ(h.AddMark(true, 2, 6, 0, 4, 9), 0);
  pel::testing::ScratchDir dir;
  std::string file = dir / "headers.stg";
  // Widening byte by byte is right only for an ASCII path.
  std::u16string wide(file.begin(), file.end());
  VesselHandle root = VESSEL_NONE;
  ASSERT_EQ(VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), 0, &root), 0);
  ASSERT_EQ(h.WriteStreams(root), 0);
  // The storage must be closed here, since the check that follows opens the file by its name.
  VesselReleaseStorage(root);

  // Entries come in key order with \r between them and U+FFFF after the last. "Kind zero" already
  // ends in \r and gets no second one.
  wptest::ExpectKindTexts(file, {{4, u"Kind zero\r\xFFFF"}, {5, u"Header\rFoot\xFFFF"}, {7, u"Second\rThird\xFFFF"}});

  // The same streams with one entry's tag broken, and cut short.
  Output out;
  // Writing does not use the store up: the same content goes out a second time, into another
  // storage.
  ASSERT_EQ(h.WriteStreams(out.root()), 0);
  // As a search reads them: the streams in a document beside its body (the line ends between
  // entries are dropped there).
  docfixture::Document doc;
  doc.sheets.push_back(docfixture::TextSheet(u"body"));
  doc.sheets[0][u"Header"] = out.Stream(u"Header").value_or("");
  doc.sheets[0][u"PageLayoutStyleHeader"] = out.Stream(u"PageLayoutStyleHeader").value_or("");
  std::string path = dir / "doc.sc";
  ASSERT_TRUE(docfixture::WriteDocument(path, doc));
  docfixture::Reading reading = docfixture::ReadAll(scrivseek::Call, path);
  ASSERT_EQ(reading.openResult, 0);
  for (const auto& [name, values] : {std::pair{u"ﾍﾟｰｼﾞ飾り", std::vector<std::u16string>{u"Kind zero"}},
                                     std::pair{u"印刷ﾍｯﾀﾞ・ﾌｯﾀ", std::vector<std::u16string>{u"HeaderFoot"}},
                                     std::pair{u"ﾍﾟｰｼﾞｽﾀｲﾙﾍｯﾀﾞ・ﾌｯﾀ", std::vector<std::u16string>{u"SecondThird"}}})
    EXPECT_EQ(docfixture::Values(reading, name), values);
  // Kind 5 leaves out the first entry, so the tag to break must belong to a later one: byte 20 +
  // 512 = 532 in "Header". Kind 7 reads from the first entry on, whose tag is at byte 20.
  for (const auto& [name, kind, tag] : {std::tuple{u"Header", 5, 2 * 256}, std::tuple{u"PageLayoutStyleHeader", 7, 0}}) {
    std::optional<std::string> bytes = out.Stream(name);
    ASSERT_TRUE(bytes);
    std::string broken = *bytes;
    // Makes sure the offset really points at a tag; if the layout moved, the damage below would
    // land somewhere else and prove nothing.
    ASSERT_EQ(broken.compare(20 + tag, 4, "Text"), 0) << kind;
    broken[20 + tag] = 'X';
    // A value left from before must be cleared by a failed read, not merely left alone.
    std::u16string text = u"stale";
    EXPECT_EQ(scrivseek::ReadKindBytes(broken, kind, &text), scrivseek::kReadDamaged) << kind;
    EXPECT_EQ(text, u"") << kind;
    EXPECT_EQ(scrivseek::ReadKindBytes(bytes->substr(0, bytes->size() - 8), kind, &text), scrivseek::kReadDamaged)
        << kind;
    EXPECT_EQ(text, u"") << kind;
  }
}

// Without first-section text the "Header" stream is absent altogether, not present and empty.
TEST(WpHeaderFooterStore, OnlyALaterSection) {
  CHeaderFooterStore h;
  ASSERT_EQ(Add(h, true, 1, 1, 0, u"Even", ""), 0);
  ASSERT_EQ(Add(h, true, 1, 6, 0, u"Odd footer", ""), 0);
  Output out;
  ASSERT_EQ(h.WriteStreams(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"Header"));
  auto l = wpdecode::ParseTable(*out.Stream(u"PageLayoutStyleHeader"));
  ASSERT_TRUE(l);
  // Exactly the two texts: no marks were added, so no trailer keys appear. The keys are 4 * 9 + 1
  // = 37 and 4 * 9 + 6 = 42.
  ASSERT_EQ(l->index.size(), 2u);
  EXPECT_EQ(l->index[0].key, 37);
  EXPECT_EQ(l->index[1].key, 42);

  // A store with no text at all still reports success and creates neither stream.
  CHeaderFooterStore empty;
  Output none;
  ASSERT_EQ(empty.WriteStreams(none.root()), 0);
  EXPECT_FALSE(none.Stream(u"Header"));
  EXPECT_FALSE(none.Stream(u"PageLayoutStyleHeader"));
}

}  // namespace
