// The control's shared small helpers, as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pagepane/htmshared.h"

namespace {

// Feeds each helper small inputs with known results, mostly at the edges: empty or refused input,
// the last value before a limit, and the first after it. The tests do not depend on each other;
// within a test, the buffer, list and counter checks build on the state left by the lines before,
// so their order matters.
TEST(SharedHelpers, ColourValues) {
  struct Case {
    const char* in;
    int result;
    const char* out;
  } cases[] = {{"255", 1, "#0000ff"},       {"0", 1, "#000000"},     {"16777215", 1, "#ffffff"},
               {"16777216", 0, "16777216"}, {"red", 1, "red"},       {"#ff0000", 1, "#ff0000"},
               {"12abc", 1, "#00000c"},     {"", 1, ""},             {"99999999999999999999999", 0, "99999999999999999999999"}};
  // Decimal text becomes #rrggbb with blue in the low byte: 255 gives #0000ff. Only leading digits
  // count, so "12abc" is 12, or 0x0c. Numbers above 16777215 answer 0 and leave the string alone;
  // text without a leading digit is accepted unchanged.
  for (const Case& c : cases) {
    std::string v = c.in;
    EXPECT_EQ(HtmNormalizeColorValue(v), c.result) << c.in;
    EXPECT_EQ(v, c.out) << c.in;
  }
}

TEST(SharedHelpers, ByteBufferGrowsInSteps) {
  HtmByteBuffer b;
  // A null pointer or a length of 0 is refused before anything is allocated.
  EXPECT_EQ(b.Append(nullptr, 5), nullptr);
  EXPECT_EQ(b.Append("x", 0), nullptr);
  EXPECT_EQ(b.capacity, 0u);
  ASSERT_NE(b.Append("a", 1), nullptr);
  EXPECT_EQ(b.capacity, 1024u);
  const std::string more(1024, 'b');
  ASSERT_NE(b.Append(more.data(), more.size()), nullptr);
  // 1 + 1024 bytes no longer fit in 1024, so the capacity takes one more step to 2048, and the
  // first byte must survive the move.
  EXPECT_EQ(b.length, 1025u);
  EXPECT_EQ(b.capacity, 2048u);
  EXPECT_EQ(std::string(b.data, 2), "ab");
  b.Free();
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.length + b.capacity, 0u);
}

TEST(SharedHelpers, TextExtentOfSeveralLines) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  SIZE one{}, wide{}, two{}, three{};
  ASSERT_TRUE(HtmGetTextExtent(dc, "ab", &one));
  ASSERT_TRUE(HtmGetTextExtent(dc, "abcdef", &wide));
  ASSERT_GT(one.cy, 0);
  // CR LF is one break and gives two lines; further down, a lone LF and a lone CR each break,
  // giving three.
  ASSERT_TRUE(HtmGetTextExtent(dc, "ab\r\nabcdef", &two));
  EXPECT_EQ(two.cx, wide.cx) << "the widest line";
  EXPECT_EQ(two.cy, 2 * std::max(one.cy, wide.cy));
  ASSERT_TRUE(HtmGetTextExtent(dc, "a\nb\rc", &three));
  EXPECT_EQ(three.cy, 3 * one.cy);
  DeleteDC(dc);
}

TEST(SharedHelpers, RectanglesToHimetricAndBack) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const LONG dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ASSERT_GT(dpi, 0);
  // The negative top checks that the sign survives the conversion, and the bottom of two inches
  // becomes 5080.
  RECT r{0, -dpi, dpi, 2 * GetDeviceCaps(dc, LOGPIXELSY)};
  HtmRectToHimetric(dc, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, -2540) << "an inch is 2540 hundredths of a millimetre";
  EXPECT_EQ(r.right, 2540);
  EXPECT_EQ(r.bottom, 5080);
  HtmRectFromHimetric(dc, &r);
  EXPECT_EQ(r.right, dpi);
  EXPECT_EQ(r.top, -dpi);
  DeleteDC(dc);
}

TEST(SharedHelpers, SpacesListsAndCounters) {
  const char* p = " \t\r\nx y";
  EXPECT_EQ(HtmSkipSpaces(p), 'x');
  EXPECT_TRUE(HtmIsAllSpace(""));
  EXPECT_TRUE(HtmIsAllSpace(" \r\n\t"));
  EXPECT_FALSE(HtmIsAllSpace(" \f"));

  // The leading zero word ends the list, so the 5 after it is not seen.
  const uint32_t empty[] = {0, 5};
  EXPECT_EQ(HtmKeyValueList::Last(empty), nullptr);
  const uint32_t list[] = {0x10001, 0x20002, 0x30003, 0};
  EXPECT_EQ(HtmKeyValueList::Last(list), &list[2]);
  // The key sits in the high half of a word and the value in the low half: key 4 with value 3 is
  // 0x40003. Set keeps the closing zero word in the vector.
  std::vector<uint32_t> kv;
  EXPECT_TRUE(HtmKeyValueList::Set(kv, 4, 1));
  EXPECT_TRUE(HtmKeyValueList::Set(kv, 2, 7));
  EXPECT_TRUE(HtmKeyValueList::Set(kv, 4, 3));
  EXPECT_EQ(kv, (std::vector<uint32_t>{0x40003, 0x20007, 0})) << "a key set again keeps its place";
  EXPECT_FALSE(HtmKeyValueList::Set(kv, 0, 1));
  EXPECT_FALSE(HtmKeyValueList::Set(kv, 5, 0)) << "a zero word would end the list";
  EXPECT_EQ(HtmKeyValueList::Last(kv.data()), &kv[1]);

  // The counter is the four bits from bit 8: E goes to F, and F to 0 without a carry into the 5
  // above.
  EXPECT_EQ(HtmNestCounterUp(0x12345E00), 0x12345F00u);
  EXPECT_EQ(HtmNestCounterUp(0x12345FFF), 0x123450FFu) << "15 wraps to 0, other bits stay";

  struct Bits {
    WORD bits;
    int colours;
  } bits[] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
  for (const Bits& b : bits) {
    BITMAPINFOHEADER h{};
    h.biBitCount = b.bits;
    EXPECT_EQ(HtmDibColorCount(&h), b.colours) << b.bits;
  }

  std::vector<void*> a{&p, &p};
  int v = 0;
  HtmPtrArrayInsertAt(a, 1, &v, 2);
  EXPECT_EQ(a, (std::vector<void*>{&p, &v, &v, &p}));
  // Index 6 lies past the four elements, so the array grows to seven and the new pointer lands
  // last.
  HtmPtrArrayInsertAt(a, 6, &v, 1);
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[6], &v);
}

int g_deleted = 0;
struct Counted : CHtmRefObject {
  ~Counted() override { ++g_deleted; }
};

TEST(SharedHelpers, SharedObjectsAndKeyedLists) {
  auto* o = new Counted;
  // A new object already holds one reference, so this makes two, and the second Release deletes
  // it.
  o->AddRef();
  EXPECT_EQ(o->Release(), 1);
  EXPECT_EQ(g_deleted, 0);
  EXPECT_EQ(o->Release(), 0);
  EXPECT_EQ(g_deleted, 1);

  int a = 0, b = 0;
  CHtmKeyedLists lists;
  lists.Add(7, &a);
  lists.Add(7, &b);
  lists.Add(9, &a);
  EXPECT_EQ(lists.Members(7), (std::vector<void*>{&a, &b}));
  // Remove answers how many keys remain, not how many pointers: 7 still holds b, and 9 is there
  // too.
  EXPECT_EQ(lists.Remove(7, &a), 2u);
  EXPECT_EQ(lists.Remove(7, &a), 2u) << "a pointer not in the member changes nothing";
  EXPECT_EQ(lists.Remove(7, &b), 1u) << "the emptied member goes";
  EXPECT_TRUE(lists.Members(7).empty());
  EXPECT_EQ(lists.Remove(3, &a), 1u);
  EXPECT_EQ(lists.Remove(9, &a), 0u);

  HtmWaitCursor wait;
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  HtmSetWaitCursor(&wait);
  // SetCursor returns the previous cursor, which is how the current one is read; setting the wait
  // cursor again changes nothing.
  EXPECT_EQ(SetCursor(LoadCursorA(nullptr, IDC_WAIT)), LoadCursorA(nullptr, IDC_WAIT));
  HtmRestoreCursor(&wait);
  EXPECT_EQ(SetCursor(before), LoadCursorA(nullptr, IDC_ARROW));
}

TEST(SharedHelpers, FolderListsCompareWithoutCaseAndKeepDoubleBytes) {
  std::vector<std::string> list;
  EXPECT_TRUE(HtmAddFolderUnique(list, "C:\\Cache"));
  EXPECT_EQ(list.back(), "C:\\Cache\\");
  // Neither case nor a missing final separator makes a folder new.
  EXPECT_FALSE(HtmAddFolderUnique(list, "c:\\CACHE\\"));
  EXPECT_TRUE(HtmAddFolderUnique(list, "/tmp/a/"));
  EXPECT_EQ(list.back(), "/tmp/a/");
  // "表" is 0x95 0x5C in Shift-JIS: its trail byte is no separator.
  EXPECT_TRUE(HtmAddFolderUnique(list, "C:\\\x95\x5C"));
  // The last byte is 0x5C but belongs to the character, so a separator is still added.
  EXPECT_EQ(list.back(), "C:\\\x95\x5C\\");
  // Trail bytes that look like letters are compared exactly ("ア" 0x83 0x41 against 0x83 0x61).
  EXPECT_TRUE(HtmAddFolderUnique(list, "\x83\x41"));
  EXPECT_TRUE(HtmAddFolderUnique(list, "\x83\x61"));
  EXPECT_EQ(list.size(), 5u);
}

}  // namespace
