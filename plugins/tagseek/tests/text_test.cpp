// Body text: entities, block tags, removed markup, ISO-2022-JP runs, empty pages and the
// command table of the entry.
#include "support.h"

namespace {

using tst::Block;
using tst::Body;
using tst::Entry;
using tst::Read;

// Checks the body text character by character, first through whole pages and then through
// ByteScanner alone, and ends with the entry's command handling. The case tables pair a page with
// its exact text, where LF and U+001B mark the breaks that block tags leave. Other tests look at
// where blocks are cut, how positions count and what an empty page gives. The last test calls the
// engine directly to see how it refuses bad commands, streams, formats and contexts.
TEST(TagseekText, EntitiesAndBlockBreaks) {
  struct Case {
    const char* html;
    std::u16string body;
  } cases[] = {
      {"a&amp;b&#65;&#7;&nbsp;c", u"a&bA&#7; c"},
      {"&QUOT;&lt;&Gt;&#10;&#126;&#127;&x", u"\"<>\n~&#127;&x"},
      {"<P>x</P>", u"\n\x1Bx\n\x1B"},
      {"a<BR>b", u"a\nb"},
      {"<td>a</TD>b", u"a\x1B" u"b"},
      {"a<br/>b<h2 id=x>t</h2>", u"a\nb\nt\n"},
      {"a\r\nb\tc", u"abc"},
      {"x<xmp><b>&amp;\r\n</b></xmp>y", u"x<b>&amp;\n</b>y"},
      {"a <b>b</b> < c", u"a b < c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.html), c.body) << c.html;
}

TEST(TagseekText, ScriptsStylesAndCommentsNeverReachTheBody) {
  // The end tag may differ in case and hold a space. A script tag that ends in "/" opens no hidden
  // region, so the "e" after it is kept.
  EXPECT_EQ(Body("a<script type=x>secret<b>x</b></SCRIPT >b<!-- hidden <p> -->c"
                 "<style>p{}</style>d<script src=x.js/>e"),
            u"abcde");
}

TEST(TagseekText, BlocksEndAtBlockTagsAndCountPositions) {
  // P and BR each end a block, and their break characters belong to the block they end; the inline
  // B does not cut, so its text joins its neighbours.
  std::vector<Block> blocks = Read("one<p>two<b>x</b>three<br>four", VARE_MODE_BODY);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].body, (std::vector<Entry>{{u"本文テキスト", {u"one\n\x1B"}}}));
  EXPECT_EQ(blocks[1].body, (std::vector<Entry>{{u"本文テキスト", {u"twoxthree\n"}}}));
  EXPECT_EQ(blocks[2].body, (std::vector<Entry>{{u"本文テキスト", {u"four"}}}));
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].result, 0);
    EXPECT_EQ(blocks[i].position, i);
    EXPECT_TRUE(blocks[i].tags.empty());
  }
}

TEST(TagseekText, PageWithoutTextGivesAnEmptyBodyBuffer) {
  // Neither a page of no bytes nor one with only markup yields text, yet both must give one block
  // before the end is reported.
  for (const char* html : {"", "<html><b></b><!-- x --></html>"}) {
    std::vector<Block> blocks = Read(html, VARE_MODE_BODY);
    ASSERT_EQ(blocks.size(), 1u) << html;
    EXPECT_EQ(blocks[0].bodyCount, 0u);
  }
}

TEST(TagseekText, ShiftJisAndJisRunsGiveTheSameCharacters) {
  // 日本 in Shift-JIS and as a JIS run with both escapes of each kind.
  EXPECT_EQ(Body("<p>\x93\xFA\x96\x7B</p>"), u"\n\x1B日本\n\x1B");
  EXPECT_EQ(Body("<p>\x1B$BF|K\\\x1B(B</p>"), u"\n\x1B日本\n\x1B");
  // The engine's own scanner, on bytes vessel did not convert.
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"\x1B$BF|K\\\x1B(Bx", u"日本x"},
      {"\x1B$@F|\x1B(Jy\x1BKK\\\x1BHz", u"日y本z"},
      {"a\r\nb\rc\x0C\nd\x1A\x0C", u"a\nbc\nd\n"},
      {"\x93", u""},
  };
  for (const Case& c : cases) {
    tagseek::ByteScanner scan;
    std::u16string out;
    auto* b = reinterpret_cast<const uint8_t*>(c.bytes.data());
    // The whole string is on hand, so `final` is true and Step always uses at least one byte;
    // otherwise a return of 0 would loop here forever.
    for (size_t i = 0; i < c.bytes.size();) {
      char16_t ch = 0;
      i += scan.Step(b + i, c.bytes.size() - i, true, &ch);
      if (ch) out.push_back(ch);
    }
    EXPECT_EQ(out, c.text) << c.bytes;
  }
}

TEST(TagseekEntry, CommandTable) {
  VareParams p{};
  VareStatus st{};
  for (int32_t command : {0, 10, 14, 21, 31, -1}) {
    // Cleared each time, so the status checked below cannot be left from the previous command.
    st = {};
    EXPECT_EQ(tagseek::Call(command, &p, &st), -1) << command;
    EXPECT_EQ(st.cls, 3);
    EXPECT_EQ(st.code, 17);
  }

  // The engine creates the list and the caller frees it, as at the end of this step.
  VesselList* list = nullptr;
  p.list.formatList = &list;
  ASSERT_EQ(tagseek::Call(VARE_LIST_FORMATS, &p, &st), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 1u);
  auto* k = static_cast<ConvFileKind*>(VesselListItems(list)[0]);
  EXPECT_EQ(k->kind, 32);
  EXPECT_EQ(k->cls, 0);
  EXPECT_EQ(std::u16string(k->name), u"HTML");
  EXPECT_EQ(k->major, 0);
  VesselFreeValue(list);

  // Open refuses no stream and a format that is not HTML and leaves the context alone.
  tst::PageStream page("<p>x</p>");
  ConvFileKind html = tst::Html(), text = tst::Html();
  std::char_traits<char16_t>::copy(text.name, u"Text", 5);
  for (auto [count, format] : {std::pair{0, &html}, std::pair{1, &text}}) {
    p = VareParams{};
    // A recognisable pointer that is no engine context: it shows that a refused open leaves the
    // field untouched, and it then serves as the bad context for the next two calls.
    p.open.context = &p;
    p.open.streamCount = uintptr_t(count);
    p.open.stream = &page.stream;
    p.open.format = format;
    st = {};
    EXPECT_EQ(tagseek::Call(VARE_OPEN, &p, &st), -1);
    EXPECT_EQ(st.cls, 3);
    EXPECT_EQ(st.code, 17);
    EXPECT_EQ(p.open.context, &p);
    // A context the engine never handed out is refused, not used.
    p.next.mode = 1;
    EXPECT_EQ(tagseek::Call(VARE_NEXT_BLOCK, &p, &st), -1);
    EXPECT_EQ(tagseek::Call(VARE_CLOSE, &p, &st), -1);
  }

  // After 2, NextBlock answers 2 again with no buffers.
  p = VareParams{};
  p.open.mode = 3;
  p.open.streamCount = 1;
  p.open.stream = &page.stream;
  p.open.format = &html;
  ASSERT_EQ(tagseek::Call(VARE_OPEN, &p, &st), 0);
  int32_t r = 0;
  // Bounded, so an engine that never reports the end fails the assertion below and does not hang
  // the test.
  for (int i = 0; i < 50 && r != VARE_NO_MORE_BLOCKS; ++i) r = tagseek::Call(VARE_NEXT_BLOCK, &p, &st);
  ASSERT_EQ(r, VARE_NO_MORE_BLOCKS);
  EXPECT_EQ(tagseek::Call(VARE_NEXT_BLOCK, &p, &st), VARE_NO_MORE_BLOCKS);
  EXPECT_EQ(p.next.bufferCount, 0u);
  EXPECT_EQ(p.next.buffers, nullptr);
  // Closing still succeeds after the end was reported twice.
  EXPECT_EQ(tagseek::Call(VARE_CLOSE, &p, &st), 0);
}

}  // namespace
