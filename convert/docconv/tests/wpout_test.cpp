// The output streams of the word-processor document: tagged and counted tables, text blocks
// and "LayoutBoxText", "MarkTag", "Note", and the unit and code conversions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "byteorder.h"
#include "marktag.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "scrivseek.h"
#include "tagged.h"
#include "textpoints.h"
#include "textstream.h"
#include "units.h"
#include "wpdecode.h"

namespace {

using namespace docconv;

using wptest::Output;

// Taking each byte as unsigned char keeps values from 0x80 up positive, so that the shift yields a
// digit index from 0 to 15. The zero padding matters as well: the expected literals are compared
// digit by digit.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) out += {d[c >> 4], d[c & 15]};
  return out;
}

// Pins the byte layout: a 20-byte header, 256-byte blocks grouped by ascending key, the index, and
// a closing zero word. Offsets into the blocks are therefore written as 20 + 256 * block, while
// the index is read back through ParseTable.
TEST(WpTaggedTable, LayoutOfBlocksAndIndex) {
  Output out;
  {
    CTaggedTableStream empty;
    std::string bytes = out.Written([&](VesselHandle s) { return empty.Write(s); });
    // An empty table is still 24 bytes: the 8-byte head, count 0, block size 0x100, 0 blocks and
    // the closing zero word, with no index entries between.
    EXPECT_EQ(Hex(bytes), "53736d67" "562e3031" "00000000" "00000100" "00000000" "00000000");
  }
  CTaggedTableStream t;
  std::string k256(256, 'a'), k257(257, 'b'), k3("xyz");
  // Key 7 comes first here and gets a second piece below. The result must show both that keys are
  // sorted on output and that later pieces extend a key's data, giving "xyz!".
  ASSERT_EQ(t.Append(7, k3.data(), 3), 0);  // keys given in descending order
  ASSERT_EQ(t.Append(2, k257.data(), 257), 0);
  ASSERT_EQ(t.Append(1, k256.data(), 256), 0);
  ASSERT_EQ(t.Append(-4, "n", 1), 0);
  ASSERT_EQ(t.Append(7, "!", 1), 0);
  // An empty append succeeds but must not create a key: the count below stays 4 and key 9 is
  // missing from the index.
  EXPECT_EQ(t.Append(9, "", 0), 0);
  std::string bytes = out.Written([&](VesselHandle s) { return t.Write(s); });
  EXPECT_EQ(bytes, out.Written([&](VesselHandle s) { return t.Write(s); })) << "a second write is the same";
  std::optional<wpdecode::Table> table = wpdecode::ParseTable(bytes);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->count, 4u);
  // In key order: -4 needs one block, 1 exactly one for its 256 bytes, 2 two for 257 bytes, and 7
  // one.
  EXPECT_EQ(table->totalBlocks, 1u + 1u + 2u + 1u);
  ASSERT_EQ(table->index.size(), 4u);
  std::vector<int32_t> keys;
  for (const auto& e : table->index) keys.push_back(e.key);
  // Keys sort as signed numbers, so -4 leads. Compared as unsigned it would come last.
  EXPECT_EQ(keys, (std::vector<int32_t>{-4, 1, 2, 7}));
  // Block numbers are handed out in key order: key -4 has block 0, so key 1 has block 1, key 2
  // blocks 2 and 3, and key 7 block 4.
  EXPECT_EQ(table->index[1].blocks, (std::vector<uint32_t>{1}));
  EXPECT_EQ(table->index[2].blocks, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(table->index[3].blocks, (std::vector<uint32_t>{4}));
  EXPECT_EQ(table->data[1], k256);
  EXPECT_EQ(table->data[2], k257);
  EXPECT_EQ(table->data[7], "xyz!");
  // Key 1's 256 bytes end exactly on a boundary; key 2 starts right behind them and key 7 two blocks on.
  EXPECT_EQ(bytes.substr(20 + 256, 256), k256);
  EXPECT_EQ(bytes.substr(20 + 512, 257), k257);
  EXPECT_EQ(bytes.substr(20 + 1024, 4), "xyz!");
  EXPECT_EQ(bytes[20 + 1024 + 4], '\0') << "padding reads as zeros";

  // After FreeBlocks the index still lists every key; only the refilled ones count.
  t.FreeBlocks();
  // Refilling one key out of four tells apart the two counts: the header's count covers keys with
  // data, while the index keeps an entry for every key known before.
  ASSERT_EQ(t.Append(2, "again", 5), 0);
  table = wpdecode::ParseTable(out.Written([&](VesselHandle s) { return t.Write(s); }));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->count, 1u);
  EXPECT_EQ(table->totalBlocks, 1u);
  ASSERT_EQ(table->index.size(), 4u);
  // Entry 0 is key -4, which holds no data now but keeps its place in the index with length 0.
  EXPECT_EQ(table->index[0].length, 0u);
  // Entry 2 is key 2. Block numbering starts again at 0, since the emptied keys before it take no
  // blocks.
  EXPECT_EQ(table->index[2].blocks, (std::vector<uint32_t>{0}));
  EXPECT_EQ(table->data[2], "again");
}

// A counted table puts a trailer behind each key's data. Without marks the trailer takes up a
// block but has no index entry; with marks it gets an entry of its own and adds to the count.
TEST(WpCountedTable, TrailersAndTheirIndexEntries) {
  Output out;
  {
    CCountedTaggedTable t;
    ASSERT_EQ(t.Append(0, "zero", 4), 0);
    ASSERT_EQ(t.Append(1, "one", 3), 0);
    std::string bytes = out.Written([&](VesselHandle s) { return t.Write(s); });
    std::optional<wpdecode::Table> table = wpdecode::ParseTable(bytes);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->count, 2u);
    // Data and trailers alternate: key 0 in block 0 with its trailer in block 1, key 1 in block 2
    // with its trailer in block 3. Hence the trailers are looked for at 20 + 256 and 20 + 768.
    EXPECT_EQ(table->totalBlocks, 4u);
    ASSERT_EQ(table->index.size(), 2u);
    EXPECT_EQ(table->index[0].blocks, (std::vector<uint32_t>{0}));
    EXPECT_EQ(table->index[1].blocks, (std::vector<uint32_t>{2})) << "after key 0's trailer block";
    EXPECT_EQ(bytes.substr(20 + 256, 8), "TCntV.01");
    EXPECT_EQ(bytes.substr(20 + 768, 8), "TCntV.01");
  }
  CCountedTaggedTable t;
  std::string full(256, 'f');
  // Exactly 256 bytes leave no padding in the data block, the case where an extra empty block
  // could slip in before the trailer.
  ASSERT_EQ(t.Append(5, full.data(), 256), 0);
  ASSERT_EQ(t.AddMark(5, 3, 100), 0);
  ASSERT_EQ(t.AddMark(5, 1, 9), 0);
  ASSERT_EQ(t.AddMark(5, 1, 7), 0);  // the same mark again: its last value
  // 18 bytes of head, two marks of 6 bytes (a 16-bit number and a 32-bit value) and 4 closing
  // bytes make 34. The repeated mark 1 adds nothing, and a key without marks reports 0.
  EXPECT_EQ(t.MarkTrailerSize(5), 34u);
  EXPECT_EQ(t.MarkTrailerSize(4), 0u);
  std::string bytes = out.Written([&](VesselHandle s) { return t.Write(s); });
  // Writing must leave the table as it was: a trailer added to the stored data by the first write
  // would show up in the second.
  EXPECT_EQ(bytes, out.Written([&](VesselHandle s) { return t.Write(s); }));
  std::optional<wpdecode::Table> table = wpdecode::ParseTable(bytes);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->count, 2u) << "the data key and its marks";
  ASSERT_EQ(table->index.size(), 2u);
  // As a signed key this is -7, yet the entry stands after key 5: a marks entry follows its data
  // key rather than the signed order.
  EXPECT_EQ(uint32_t(table->index[1].key), 0xFFFFFFF9u);
  EXPECT_EQ(table->index[1].length, 34u);
  // Marks are sorted by number, 1 before 3, although 3 was added first. Mark 1 carries 7, the last
  // value given, and mark 3 carries 100, which is 0x64.
  EXPECT_EQ(Hex(table->data[table->index[1].key]),
            "54436e74" "562e3031" "0000" "4d61726b562e3031" "0001" "00000007" "0003" "00000064" "ffffffff");
  EXPECT_EQ(bytes.substr(20 + 256, 4), "TCnt") << "a full block is followed directly by its trailer";
}

// The key compares as signed and the number as unsigned: -1 sorts before 1, and 0xFFFF sorts after
// 3 within key 1.
TEST(WpCountedTable, MarkListsAreSortedByKeyThenNumber) {
  CMarkEntryList list;
  struct {
    int32_t key;
    uint16_t number;
  } adds[] = {{2, 5}, {1, 0xFFFF}, {1, 3}, {-1, 9}, {2, 1}};
  for (const auto& a : adds) ASSERT_EQ(list.Insert(a.key, a.number, uint32_t(a.key * 100 + a.number)), 0);
  ASSERT_EQ(list.entries.count, 5u);
  const std::pair<int32_t, uint16_t> expected[] = {{-1, 9}, {1, 3}, {1, 0xFFFF}, {2, 1}, {2, 5}};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list.entries[i].key, expected[i].first);
    EXPECT_EQ(list.entries[i].number, expected[i].second);
  }
  uint32_t index = 0;
  // A failed search still sets the index, to the place where the entry would go: (1, 4) belongs
  // between (1, 3) at 1 and (1, 0xFFFF) at 2.
  EXPECT_FALSE(list.Find(1, 4, &index));
  EXPECT_EQ(index, 2u);
}

// Works on its own copy, so the caller's string is unchanged. The swap is given a pointer and no
// length, so it relies on the terminator that data() guarantees. The result is big-endian on a
// little-endian host.
std::u16string BigEndian(std::u16string s) {
  SwapWideStringBytes(s.data());
  return s;
}

TEST(WpTextStream, LayoutBoxTextBlocks) {
  Output out;
  CVesselItemList none;
  ASSERT_EQ(none.WriteLayoutBoxText(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"LayoutBoxText")) << "no boxes, no stream";

  CVesselItemList boxes;
  // The text goes in already big-endian. 122 characters are the most that fit one block without
  // attributes: 12 header bytes + 2 * 122 = 256.
  std::u16string two = BigEndian(u"二番"), full = BigEndian(std::u16string(122, u'字'));
  ASSERT_EQ(boxes.Insert(2, u"old", 3, "", 0), 0);
  ASSERT_EQ(boxes.Insert(2, two.data(), 2, "\x1c\x1f", 2), 0);  // replaces
  ASSERT_EQ(boxes.Insert(1, full.data(), 122, nullptr, 0), 0);
  // Null text of length 0 is a valid box: it keeps its key and becomes a block of the 12 header
  // bytes alone.
  ASSERT_EQ(boxes.Insert(9, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(boxes.items.count, 3u);
  ASSERT_EQ(boxes.WriteLayoutBoxText(out.root()), 0);
  std::optional<std::string> bytes = out.Stream(u"LayoutBoxText");
  ASSERT_TRUE(bytes);
  std::optional<wpdecode::Table> table = wpdecode::ParseTable(*bytes);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->index.size(), 3u);
  EXPECT_EQ(table->index[0].key, 1);
  EXPECT_EQ(table->index[0].length, 256u) << "122 characters fill one block";
  // Box 2 starts in block 1, so the full box before it did not spill into a second block.
  EXPECT_EQ(table->index[1].blocks, (std::vector<uint32_t>{1}));
  EXPECT_EQ(table->index[2].length, 12u);
  EXPECT_EQ(wpdecode::ParseTextBlock(table->data[1])->text, std::u16string(122, u'字'));
  EXPECT_EQ(wpdecode::ParseTextBlock(table->data[2])->text, u"二番");
  EXPECT_EQ(wpdecode::ParseTextBlock(table->data[2])->attributes, "\x1c\x1f");
  EXPECT_EQ(Hex(table->data[9]), "54657874562e303100000000");
}

// The stream is an 8-byte head and a 16-bit tag count, then for each tag its 16-bit number, a
// 32-bit length in characters and the big-endian text. Tags come out by number, whatever the order
// of adding.
TEST(WpMarkTag, NamesByNumber) {
  Output out;
  CMarkTagTable empty;
  ASSERT_EQ(empty.Write(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"MarkTag"));
  CMarkTagTable tags;
  ASSERT_EQ(tags.Add(1, u"first"), 0);
  // The same number again replaces the name, so the count below is 2 and "first" does not appear.
  ASSERT_EQ(tags.Add(1, u"Seventh"), 0);
  ASSERT_EQ(tags.Add(0, u"A"), 0);
  EXPECT_EQ(tags.count, 2u);
  ASSERT_EQ(tags.Write(out.root()), 0);
  EXPECT_EQ(Hex(out.Stream(u"MarkTag").value_or("")),
            "4d61726b562e3031" "0002" "0000" "00000001" "0041" "0001" "00000007" "0053006500760065006e00740068");
  CMarkTagTable other;
  ASSERT_EQ(other.Add(3, u""), 0);
  ASSERT_EQ(other.Add(1, u"b"), 0);
  // The same storage already holds the 38-byte stream written above. The 24 bytes expected here
  // also show that nothing of the longer stream stays behind. The empty name is kept with length
  // 0.
  ASSERT_EQ(other.Write(out.root()), 0);
  EXPECT_EQ(Hex(out.Stream(u"MarkTag").value_or("")), "4d61726b562e3031" "0002" "0001" "00000001" "0062" "0003" "00000000");
}

// The stream mixes byte orders: header, note numbers and record lengths are big-endian, whereas
// the end of each record and the text are little-endian. The expected bytes therefore have to be
// read field by field.
TEST(WpNote, CommentsAsRecordsAndText) {
  Output out;
  CVesselItemArray2 none;
  ASSERT_EQ(none.WriteNote(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"Note"));
  uint8_t descriptor[138];
  // Rising byte values make a shifted or shortened copy of the descriptor visible in the
  // comparison.
  for (int i = 0; i < 138; ++i) descriptor[i] = uint8_t(i);
  CVesselItemArray2 notes;
  ASSERT_EQ(notes.Insert(MakeNoteRecord(1, descriptor, 3), u"abc", 3), 0);
  ASSERT_EQ(notes.Insert(MakeNoteRecord(0, descriptor, 0), nullptr, 0), 0);
  std::u16string huge(70000, u'x');
  // The record holds the text length in 16 bits, where 70000 would wrap to 4464. The refusal must
  // also leave the list alone: the stream below has two notes.
  EXPECT_LT(notes.Insert(MakeNoteRecord(2, descriptor, 0), huge.data(), 70000), 0) << "no wrapped length";
  ASSERT_EQ(notes.WriteNote(out.root()), 0);
  std::string s = out.Stream(u"Note").value_or("");
  // The 10-byte header and note 0's 6-byte prefix make 16. Then come 148 bytes of record 0 with
  // the 6-byte prefix of note 1, 148 bytes of record 1 with its 6 bytes of text, and the 6-byte
  // end mark.
  ASSERT_EQ(s.size(), 16u + 154u + 154u + 6u);
  // 0x14a is 330, the size of the whole stream, and the last field is the number of notes.
  EXPECT_EQ(Hex(s.substr(0, 10)), "0002" "0002" "0000014a" "0002");
  EXPECT_EQ(Hex(s.substr(10, 6)), "0000" "00000094") << "note 0 first, its length big-endian";
  EXPECT_EQ(s.substr(16, 138), std::string(reinterpret_cast<char*>(descriptor), 138));
  EXPECT_EQ(Hex(s.substr(16 + 138, 10)), "e3000000" "2d000000" "0000") << "227, 45 and the length little-endian";
  // Note 1 starts at 10 + 6 + 148 = 164. Its length 0x9a is 154: the 148-byte record and three
  // characters of 2 bytes.
  EXPECT_EQ(Hex(s.substr(164, 6)), "0001" "0000009a");
  EXPECT_EQ(Hex(s.substr(164 + 6 + 148, 6)), "610062006300");
  EXPECT_EQ(Hex(s.substr(s.size() - 6)), "ffff00000000");

  CVesselItemArray2 one;
  ASSERT_EQ(one.Insert(MakeNoteRecord(0, descriptor, 3), u"xyz", 3), 0);
  ASSERT_EQ(one.WriteNote(out.root()), 0);
  EXPECT_EQ(out.Stream(u"Note").value_or("").size(), 176u);
}

TEST(WpUnits, ConversionTables) {
  struct {
    // Both conversions drop the fraction towards zero. The first follows 1000 / 567, so 720 gives
    // 1269 (from 1269.8) and not the 1270 of an exact inch; the second gives 720 * 254 / 720 =
    // 254. The negative rows show that -1 does not round down to -2.
    int32_t in, twips, units;
  } lengths[] = {{567, 1000, 200}, {-1, -1, 0}, {1, 1, 0}, {720, 1269, 254}, {7200, 12698, 2540}, {-720, -1269, -254}};
  for (const auto& l : lengths) {
    EXPECT_EQ(ConvTwipsToHundredthMm(l.in), l.twips) << l.in;
    EXPECT_EQ(ConvUnits254Per720(l.in), l.units) << l.in;
  }
  EXPECT_EQ(ConvUnits254Per720(1440 * 5), 2540);
  const uint32_t colours[] = {0, 0, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
                              0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0, 0};
  // The last index, 17, lies behind the sixteen colours and gives 0.
  for (uint32_t i = 0; i < std::size(colours); ++i) EXPECT_EQ(ColorIndexToRGB(i), colours[i]) << i;
  EXPECT_EQ(ColorIndexToRGB(0x102), 0xFF0000u) << "low 8 bits";
  struct {
    uint16_t pattern, code;
  } patterns[] = {{0, 100}, {1, 100}, {2, 10}, {3, 10}, {4, 20}, {6, 30}, {7, 40}, {8, 50}, {9, 60}, {10, 70},
                  {12, 80}, {13, 90}, {14, 106}, {16, 105}, {17, 104}, {19, 103}, {20, 101}, {21, 102}, {22, 105},
                  {23, 104}, {24, 102}, {25, 101}, {26, 100}, {37, 10}, {38, 20}, {44, 40}, {46, 50}, {51, 60},
                  {52, 70}, {58, 90}, {63, 100}};
  // The pattern number is the top six bits. Setting the ten colour bits below it shows that they
  // have no influence on the code.
  for (const auto& p : patterns) EXPECT_EQ(MapShadingPattern(uint16_t(p.pattern << 10 | 0x3FF)), p.code) << p.pattern;
  uint16_t code = 0;
  uint32_t colour = 1, fore = 1, back = 1;
  DecodeColorWord2(0, &code, &fore, &back);
  EXPECT_EQ(code, 100);
  EXPECT_EQ(fore, 0xFFFFFFu);
  EXPECT_EQ(back, 0u);
  // The word holds the pattern from bit 10, the ground colour index from bit 5 and the foreground
  // index in the low five bits. Index 8 is white, so this is pattern 8 on white with foreground 0.
  DecodeColorWord(uint16_t(8 << 10 | 8 << 5), &code, &colour);
  EXPECT_EQ(code, 50);
  EXPECT_EQ(colour, 0u) << "white ground under a pattern";
  DecodeColorWord(uint16_t(8 << 5), &code, &colour);
  EXPECT_EQ(colour, 0xFFFFFFu) << "white ground, no pattern";
  DecodeColorWord(uint16_t(8 << 10 | 8 << 5 | 6), &code, &colour);
  EXPECT_EQ(colour, 0x0000FFu) << "the foreground first";
  // With two results neither colour hides the other: index 6 gives the foreground and index 2 the
  // ground.
  DecodeColorWord2(uint16_t(2 << 5 | 6), &code, &fore, &back);
  EXPECT_EQ(fore, 0x0000FFu);
  EXPECT_EQ(back, 0xFF0000u);
  struct {
    uint32_t kind;
    uint16_t code;
  } underlines[] = {{0, 1}, {1, 1}, {2, 1}, {3, 7}, {4, 4}, {5, 4}, {6, 2}, {7, 4}, {8, 1}, {9, 8}, {10, 10},
                    {11, 12}, {20, 6}, {23, 6}, {25, 9}, {26, 11}, {27, 13}, {39, 4}, {43, 14}, {55, 6}, {0x103, 7}};
  // The last row, 0x103, gives the code of kind 3, so the bits above the low 8 do not count.
  for (const auto& u : underlines) EXPECT_EQ(MapUnderlineKind(u.kind), u.code) << u.kind;
  struct {
    uint32_t type, width;
    uint16_t code;
  } borders[] = {{1, 6, 1}, {1, 7, 2}, {1, 18, 2}, {1, 19, 3}, {3, 1, 7},   {10, 30, 7}, {19, 2, 7},
                 {6, 6, 4}, {7, 7, 5}, {22, 19, 6}, {8, 8, 8},  {8, 9, 9},   {9, 8, 10},  {9, 9, 11},
                 {20, 8, 12}, {21, 9, 13}, {23, 1, 15}, {25, 40, 15}, {0, 0, 1}, {2, 0x113, 3}};
  // The width picks among codes of one type. For type 1 the steps lie between 6 and 7 and between
  // 18 and 19; types 8 and 9 change between 8 and 9.
  for (const auto& b : borders) EXPECT_EQ(MapStyleCodeBySize(b.type, b.width), b.code) << b.type << "/" << b.width;
  const std::pair<uint16_t, uint8_t> aligns[] = {{0, 2}, {1, 1}, {2, 0}, {3, 0}, {4, 1}, {0xFFFF, 1}};
  for (auto [in, code2] : aligns) EXPECT_EQ(MapFontAlignment(in), code2) << in;
  int32_t a = 1, b = 2;
  SwapInts(a, b);
  // Checks both values at once: swapped they give 2 * 10 + 1, unswapped 12.
  EXPECT_EQ(a * 10 + b, 21);
}

// Just the last dot of the file name counts: a dot in a folder name is no extension. The byte 0x95
// leads a double-byte character whose second byte equals a backslash, and that byte must not be
// taken for a separator.
TEST(WpUnits, ReplaceExtension) {
  struct {
    const char* path;
    const char* expected;
  } cases[] = {{"C:\\pics\\a.bmp", "C:\\pics\\a.wmf"}, {"C:\\pics\\a", "C:\\pics\\a.wmf"},
               {"C:\\d.x\\a", "C:\\d.x\\a.wmf"},     {"a.b.bmp", "a.b.wmf"},
               {"C:\\\x95\\\\x.bmp", "C:\\\x95\\\\x.wmf"}, {"\x95\\.bmp", "\x95\\.wmf"}};
  for (const auto& c : cases) {
    char path[64] = {};
    std::strcpy(path, c.path);
    ASSERT_TRUE(ReplaceExtensionA(path, sizeof path, "wmf")) << c.path;
    EXPECT_STREQ(path, c.expected);
  }
  char small[8] = "a.bmp";
  // The capacity includes the terminator: "a.jpeg" needs 7 bytes and 6 are offered, although the
  // array itself has 8.
  EXPECT_FALSE(ReplaceExtensionA(small, 6, "jpeg"));
  EXPECT_STREQ(small, "a.bmp") << "unchanged when it does not fit";
  char16_t wide[32] = u"D:\\f.bmp";
  // The wide form counts its capacity in characters, not bytes.
  ASSERT_TRUE(ReplaceExtensionW(wide, 32, u"png"));
  EXPECT_EQ(std::u16string(wide), u"D:\\f.png");
}

}  // namespace

namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns a string. After a failed run the caller still gets whatever output there
// was.
std::string GsfCat(const std::string& file, const std::string& stream, const std::string& scratch) {
  pel::testing::ProgramRun run = pel::testing::RunCaptured({"/usr/bin/gsf", "cat", file, stream}, scratch);
  EXPECT_EQ(run.code, 0) << stream << ": " << run.err;
  return run.out;
}

// Runs the built program and reads its file with two independent readers, gsf for the raw streams
// and scrivseek for the text, so that an error shared by the writers and wpdecode can still show.
TEST(WpSelftest, StreamsReadBackWithGsfAndScrivseek) {
  if (access("/usr/bin/gsf", X_OK) != 0) GTEST_SKIP() << "gsf (libgsf-bin) is not installed; scripts/setup installs it";
  pel::testing::ScratchDir dir;
  std::string file = dir / "self.stg";
  // Options are no file names: the usage, and no file made in the working folder.
  const std::string tool = pel::testing::BinPath("wpout-selftest");
  pel::testing::RunOptions in;
  in.workDir = dir.path();
  EXPECT_EQ(pel::testing::RunCaptured({tool, "--help"}, dir.path(), in).out, "usage: wpout-selftest OUT.stg\n");
  // The runs work in the scratch folder, so an option mistaken for a file name would leave its
  // file there, where the access checks look.
  EXPECT_EQ(pel::testing::RunCaptured({tool, "-x"}, dir.path(), in).code, 2);
  EXPECT_NE(access((dir / "--help").c_str(), F_OK), 0);
  EXPECT_NE(access((dir / "-x").c_str(), F_OK), 0);
  ASSERT_EQ(pel::testing::RunProgram({tool, file}), 0);

  std::optional<wpdecode::Table> text = wpdecode::ParseTable(GsfCat(file, "DocumentText", dir.path()));
  ASSERT_TRUE(text);
  ASSERT_EQ(text->index.size(), 1u);
  std::optional<wpdecode::TextBlock> block = wpdecode::ParseTextBlock(text->data[0]);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->text, u"本文の一行目\r二行目\r");
  EXPECT_EQ(block->attributes, "\x1c\x01\x1f");

  std::string boxBytes = GsfCat(file, "LayoutBoxText", dir.path());
  std::optional<wpdecode::Table> boxes = wpdecode::ParseTable(boxBytes);
  ASSERT_TRUE(boxes);
  ASSERT_EQ(boxes->index.size(), 4u);
  EXPECT_EQ(boxes->index[0].key, 1) << "key 1 before key 2";
  EXPECT_EQ(boxes->index[1].key, 2);
  // Length and blocks of each box: 12 + 244 = 256 fills block 0; an empty box is 12 bytes; 12 +
  // 244 + 1 attribute byte = 257 spills into a second block; one character gives 14.
  const std::pair<uint32_t, std::vector<uint32_t>> layout[] = {{256, {0}}, {12, {1}}, {257, {2, 3}}, {14, {4}}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(boxes->index[i].length, layout[i].first) << i;
    EXPECT_EQ(boxes->index[i].blocks, layout[i].second) << i;
  }
  EXPECT_EQ(boxBytes.substr(20 + 4 * 256, 8), "TextV.01") << "box 4 starts 512 bytes after box 3";
  EXPECT_EQ(wpdecode::ParseTextBlock(boxes->data[1])->text, std::u16string(122, u'枠'));
  EXPECT_EQ(Hex(boxes->data[2]), "54657874562e303100000000");
  EXPECT_EQ(wpdecode::ParseTextBlock(boxes->data[3])->attributes, "\x01");
  EXPECT_EQ(wpdecode::ParseTextBlock(boxes->data[4])->text, u"末");

  EXPECT_EQ(Hex(GsfCat(file, "MarkTag", dir.path())),
            "4d61726b562e3031" "0002" "0000" "00000001" "0041" "0001" "00000007" "0053006500760065006e00740068");
  std::string note = GsfCat(file, "Note", dir.path());
  EXPECT_EQ(note.size(), 176u);
  EXPECT_EQ(Hex(note.substr(0, 10)), "0002" "0002" "000000b0" "0001");

  // The reading side of the suite: scrivseek's readers of the same streams.
  wptest::ExpectKindTexts(file, {{1, u"本文の一行目\r二行目\r\xFFFF"},
                                 {3, std::u16string(122, u'枠') + u"\r\r" + std::u16string(122, u'枠') + u"\r末\xFFFF"},
                                 {9, u"A\rSeventh\xFFFF"}});

  // A second run writes the same bytes.
  std::string again = dir / "again.stg";
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("wpout-selftest"), again}), 0);
  // Compares stream by stream, so a difference in the container around the streams would not fail
  // the test.
  for (const char* stream : {"DocumentText", "LayoutBoxText", "MarkTag", "Note"})
    EXPECT_EQ(GsfCat(again, stream, dir.path()), GsfCat(file, stream, dir.path())) << stream;
}

}  // namespace

#include "datastream.h"

namespace {

TEST(WpDataStream, BlocksOfTheDataStream) {
  Output out;
  CDataStream none;
  ASSERT_EQ(none.OpenDataStream(out.root()), 0) << "no stream, no failure";
  EXPECT_EQ(none.handle, VESSEL_NONE);
  // Deliberately wrong starting values: they show that the call itself sets the block to null and
  // the count to 0 when there is no stream.
  void* block = reinterpret_cast<void*>(1);
  uint16_t count = 9;
  EXPECT_EQ(none.ReadDataBlock(0, &block, &count), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(count, 0);

  VesselHandle s = VESSEL_NONE;
  ASSERT_EQ(Stg_OpenStreamMode1(out.root(), u"Data", &s), 0);
  // Two filler bytes, then blocks of a 16-bit little-endian count and data. The second one
  // promises 5 bytes and has 2. The literals are split because a hex escape would otherwise
  // swallow the letters "abc" and "de" as further digits.
  ASSERT_EQ(Stg_Write(s, "xx\x03\x00" "abc" "\x05\x00" "de", 11), 0);
  Stg_ReleaseStream(s);
  CDataStream data;
  ASSERT_EQ(data.OpenDataStream(out.root()), 0);
  ASSERT_NE(data.handle, VESSEL_NONE) << "\"DATA\" finds \"Data\"";
  // The offset points at the count: 3 is read at bytes 2 and 3, and the data starts at byte 4. The
  // block belongs to the caller, who frees it with Val_Free.
  ASSERT_EQ(data.ReadDataBlock(2, &block, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(static_cast<char*>(block), 3), "abc");
  Val_Free(block);
  struct {
    uint32_t offset;
  } past[] = {{7}, {10}, {11}, {1000}, {0x80000000u}};
  // Offset 7 has a count larger than the rest, 10 has half a count, 11 is the exact end, and the
  // others lie beyond it, the last one negative if taken as signed.
  for (const auto& p : past) {
    // On the first pass the pointer still holds the block freed above, so the null check shows
    // that a failed read clears it and no caller frees it twice.
    EXPECT_EQ(data.ReadDataBlock(p.offset, &block, &count), STG_E_READFAULT) << p.offset;
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
  }
  // The last row gives the same code as 4, so just the low byte of the input counts.
  const std::pair<uint32_t, uint16_t> aligns[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 3}, {5, 0}, {0x0104, 3}};
  for (auto [in, code] : aligns) EXPECT_EQ(MapKindCodeTo123(in), code) << in;
}

}  // namespace

namespace {

// Builds the expected block by hand: 18 head bytes, 6 bytes for each point (16-bit key, 32-bit
// position, both big-endian) and four 0xFF bytes. The two zeros are a separate string because a
// literal would end at the first one.
std::string PointBlock(const std::vector<std::pair<uint16_t, int32_t>>& points) {
  std::string b = std::string("TCntV.01") + std::string(2, '\0') + "MarkV.01";
  for (auto [key, position] : points) {
    b += char(key >> 8), b += char(key);
    for (int i = 3; i >= 0; --i) b += char(uint32_t(position) >> (8 * i));
  }
  return b + std::string(4, '\xFF');
}

// The second argument of WriteTables picks the story: 0 and 1 write their own streams at once,
// while 2 collects a box under its number until WriteLayoutBoxTables writes them together.
TEST(TextPoints, StoriesWriteTheirPositionTables) {
  Output out;
  CTextPointTable points;
  EXPECT_EQ(points.WriteTables(out.root(), 0, 9), 0);
  EXPECT_FALSE(out.Stream(u"DocumentTextPositionTables")) << "a story without marks writes nothing";
  EXPECT_EQ(points.WriteCount(), 0u);
  for (auto [key, position] : std::vector<std::pair<uint16_t, int32_t>>{{7, 70}, {3, 30}, {5, 50}, {7, 71}})
    ASSERT_EQ(points.SetPoint(key, position), 0);
  EXPECT_EQ(points.PointCount(), 3u) << "a key entered again keeps one entry";
  int32_t walk = points.BeginWalk();
  std::vector<uint16_t> keys;
  uint16_t key = 0;
  int32_t position = 0;
  // NextPoint moves the walk on and sets it to -1 after the last point, so an empty table would
  // not enter the loop.
  while (walk != -1) {
    points.NextPoint(&walk, &key, &position);
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<uint16_t>{3, 5, 7}));
  ASSERT_EQ(points.WriteTables(out.root(), 0, 9), 0);
  std::optional<wpdecode::Table> main = wpdecode::ParseTable(out.Stream(u"DocumentTextPositionTables").value_or(""));
  ASSERT_TRUE(main);
  ASSERT_EQ(main->data.size(), 1u);
  EXPECT_EQ(main->data.at(0), PointBlock({{3, 30}, {5, 50}, {7, 71}})) << "the main text's block is keyed 0";
  points.Clear();
  ASSERT_EQ(points.SetPoint(1, 4), 0);
  ASSERT_EQ(points.WriteTables(out.root(), 1, 3), 0);
  std::optional<wpdecode::Table> notes = wpdecode::ParseTable(out.Stream(u"FootnotePositionTables").value_or(""));
  ASSERT_TRUE(notes);
  // The footnote block too is keyed 0; the 3 passed as third argument does not become its key.
  EXPECT_EQ(notes->data.at(0), PointBlock({{1, 4}}));
  // Text boxes 4 and 2: one stream, blocks in key order, each box's points only.
  for (int32_t box : {4, 2}) {
    // Points collect until cleared. Without this, box 2's block would also hold the point of box
    // 4.
    points.Clear();
    ASSERT_EQ(points.SetPoint(uint16_t(box), box * 10), 0);
    ASSERT_EQ(points.WriteTables(out.root(), 2, box), 0);
  }
  EXPECT_FALSE(out.Stream(u"LayoutBoxTextPositionTables"));
  ASSERT_EQ(points.WriteLayoutBoxTables(out.root()), 0);
  std::optional<wpdecode::Table> boxes = wpdecode::ParseTable(out.Stream(u"LayoutBoxTextPositionTables").value_or(""));
  ASSERT_TRUE(boxes);
  // The main text's key stays in the shared table, emptied when its stream was written.
  ASSERT_EQ(boxes->index.size(), 3u);
  EXPECT_EQ(boxes->index[1].key, 2);
  EXPECT_EQ(boxes->data.at(0), "");
  EXPECT_EQ(boxes->data.at(2), PointBlock({{2, 20}}));
  EXPECT_EQ(boxes->data.at(4), PointBlock({{4, 40}}));
}

// The emptied key that the main text leaves in the shared table is enough for the box stream to be
// written, even with no box collected.
TEST(TextPoints, LayoutBoxStreamWhenAnyStoryHadPoints) {
  Output out;
  CTextPointTable points;
  ASSERT_EQ(points.WriteLayoutBoxTables(out.root()), 0);
  EXPECT_FALSE(out.Stream(u"LayoutBoxTextPositionTables")) << "no story had points";
  ASSERT_EQ(points.SetPoint(2, 8), 0);
  ASSERT_EQ(points.WriteTables(out.root(), 0, 0), 0);
  ASSERT_EQ(points.WriteLayoutBoxTables(out.root()), 0);
  EXPECT_TRUE(out.Stream(u"LayoutBoxTextPositionTables")) << "the main text had points, no box had";
}

}  // namespace
