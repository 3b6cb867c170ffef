/*
 * Runs the HTML parser over small pages and compares the nodes its sink receives, written as one
 * string by Show, along with the number of ends and their reason. The parser is driven on its own
 * thread with Start and Stop, on the caller's thread, nested into a container, and on text written
 * into a running page. Streams and sinks are locals of each test, so a parser thread must be
 * finished with them before the test returns. The last test needs no parser object: it asks only
 * whether a piece of written text is complete.
 */
#include <gtest/gtest.h>

#include <thread>

#include "mfc/object.h"
#include "support.h"

namespace {

// Holds what a block border could cut badly: overlapping tags, character references, CR LF pairs,
// a comment closed with a blank, raw text with an upper-case end tag, a quoted ">" and double-byte
// characters.
const char kMixed[] =
    "<html><head><title>t</title></head><body>\r\n"
    "Text &amp; more <b>bold <i>both</b> italic</i> &#169;&#7;!<!-- a comment -- >\r\n"
    "<pre>line 1\r\nline 2\r\n\r\n</pre><xmp><b>raw</b> http://h/x</XMP>"
    "<!DOCTYPE x>a<b c=\"d>e\">f</b> g < h &{s}; \x82\xa0\x82\xa2<p>end";

// The smallest container the parser accepts as a table. AppendInner owns the node it is given, so
// it must delete it.
class Nested : public CHtmContainer {
 public:
  Nested() { m_nKind = HTM_KIND_TABLE; }
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_TABLE || kind == HTM_GROUP_NESTED; }
  void LayoutContent() override {}
  void ResetLayout() override {}
  void ToHimetric() override {}
  void AppendInner(CHtmNode* node) override { delete node; }
};

// Answers as a page that already has a frameset, from the first node on.
class FramesetSink : public RecordingSink {
 public:
  bool HasFrameset() override { return true; }
};

// The first node is stored and the second throws. As the throw comes before the base call, the
// count stays 1 and any later append would throw too.
class ThrowingSink : public RecordingSink {
 public:
  void AppendNode(CHtmNode* node) override {
    if (nodes.size() == 1) AfxThrowMemoryException();  // the parser deletes the node
    RecordingSink::AppendNode(node);
  }
};

// Uses the steady clock, so a change of the system time cannot upset the limit.
long long MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

TEST(HtmParser, EveryBlockSizeGivesTheSameNodes) {
  RecordingSink whole;
  const std::string expected = ParseNow(kMixed, whole);
  // Without this, two empty results would count as equal below.
  ASSERT_FALSE(expected.empty());
  for (size_t block : {1, 2, 3, 5, 7, 64, 4096}) {
    RecordingSink sink;
    // Block size 1 puts every token, CR LF pair and double-byte character across a border; 4096
    // takes the page in one piece.
    EXPECT_EQ(ParseThreaded(kMixed, block, sink), expected) << "block " << block;
    EXPECT_EQ(sink.ends.load(), 1);
    EXPECT_EQ(sink.GetEndReason(), 1);
  }
}

TEST(HtmParser, EmptyInputEndsOnceWithReasonOne) {
  RecordingSink sink;
  EXPECT_EQ(ParseThreaded("", 1, sink), "");
  EXPECT_EQ(sink.ends.load(), 1);
  EXPECT_EQ(sink.GetEndReason(), 1);
}

// SetEOF is not called here, so Stop(1) alone must end the parse. The text " second" has no tag
// after it and still has to come out as a node.
TEST(HtmParser, StopOneWhileWaitingParsesWhatCameAndReturnsInTime) {
  RecordingSink sink;
  CGenByteStream stream;
  auto* parser = new CHtmParser(&sink, &stream);
  ASSERT_EQ(parser->Start(), 1);
  std::string part = "<b>first</b> second";
  stream.SetData(reinterpret_cast<BYTE*>(part.data()), static_cast<int>(part.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the parser now waits for more
  auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(parser->Stop(1), 1);
  EXPECT_LT(MsSince(t), 3000);
  parser->Release();
  EXPECT_EQ(Show(sink.nodes), "^T\"first\"*b T\" second\"");
  EXPECT_EQ(sink.GetEndReason(), 1);
}

TEST(HtmParser, StopTwoDuringAParseAbortsAndReleasesCleanly) {
  // Waits of 0, 5 and 10 ms let the stop fall at different points of the parse.
  for (int round = 0; round < 3; ++round) {
    RecordingSink sink;
    CGenByteStream stream;
    auto* parser = new CHtmParser(&sink, &stream);
    ASSERT_EQ(parser->Start(), 1);
    std::thread producer([&] {
      std::string chunk = "<b>word</b> <i>more</i> text &amp; ";
      // The loop ends early when the stream refuses data, so a stopped parse need not take all
      // 2000 chunks of 35 bytes.
      for (int i = 0; i < 2000; ++i)
        if (!stream.SetData(reinterpret_cast<BYTE*>(chunk.data()), static_cast<int>(chunk.size()))) break;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
    // Up to the join, use EXPECT and not ASSERT: an early return would destroy a joinable
    // std::thread, which terminates the process.
    EXPECT_EQ(parser->Stop(2), 1);
    size_t seen = sink.nodes.size();
    parser->Release();
    producer.join();
    EXPECT_EQ(sink.GetEndReason(), 2);
    EXPECT_EQ(sink.ends.load(), 1);
    EXPECT_EQ(sink.nodes.size(), seen);  // nothing after the thread ended
  }
}

TEST(HtmParser, CreatorReleasingFirstLeavesTheThreadItsReference) {
  RecordingSink sink;
  CGenByteStream stream;
  auto* parser = new CHtmParser(&sink, &stream);
  ASSERT_EQ(parser->Start(), 1);
  parser->Release();  // the thread still holds the parser
  std::string page = "a<b>b</b>";
  stream.SetData(reinterpret_cast<BYTE*>(page.data()), static_cast<int>(page.size()));
  stream.SetEOF();
  // Polls for at most 300 x 10 ms. The pause after it gives the thread time to leave the sink and
  // stream, which are locals here.
  for (int i = 0; i < 300 && sink.ends.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Show(sink.nodes), "^T\"a\" T\"b\"*b");
}

// Only the nodes are lost: the parse still runs to its normal end with reason 1.
TEST(HtmParser, FramesetPagesDropTheirNodes) {
  FramesetSink sink;
  EXPECT_EQ(ParseNow("a<b>b</b><pre>x\ny</pre>", sink), "");
  EXPECT_EQ(sink.GetEndReason(), 1);
}

// "a" is kept and the bold "b" throws; "c" and "d" never arrive. The exception must not leave the
// parser, or ParseNow would not return a result.
TEST(HtmParser, AFailingAppendEndsTheParseWithoutLeaks) {
  ThrowingSink sink;
  EXPECT_EQ(ParseNow("a<b>b</b>c<i>d", sink), "^T\"a\"");
}

TEST(HtmParser, NestedParseFillsItsContainerAndLeavesTheEndToTheOuterParse) {
  RecordingSink sink;
  CGenByteStream stream;
  std::string page = "x<b>y</b>";
  stream.SetData(reinterpret_cast<BYTE*>(page.data()), static_cast<int>(page.size()));
  stream.SetEOF();
  // Declared before the parser and filled by it; its children are read after the parser is
  // released.
  Nested table;
  auto* nested = new CHtmParser(&sink, &stream);
  EXPECT_EQ(nested->RunNested(&table, &sink), 0);
  nested->Release();
  EXPECT_EQ(sink.ends.load(), 0);
  ASSERT_NE(table.m_pFirstChild, nullptr);
  EXPECT_STREQ(table.m_pFirstChild->GetText(), "x");
  ASSERT_NE(table.m_pFirstChild->m_pNext, nullptr);
  EXPECT_STREQ(table.m_pLastChild->GetText(), "y");
  EXPECT_EQ(table.m_pLastChild->GetCharWord() & HTM_CHAR_BOLD, HTM_CHAR_BOLD);
}

TEST(HtmParser, WrittenTextParsesInPlaceWithoutEndingThePage) {
  RecordingSink sink;
  CGenByteStream page;
  auto* parser = new CHtmParser(&sink, &page);
  CGenByteStream written;
  std::string text = "<b>w</b>";
  written.SetData(reinterpret_cast<BYTE*>(text.data()), static_cast<int>(text.size()));
  written.SetEOF();
  EXPECT_EQ(parser->ParseWritten(&written), 1);
  // ParseWritten reads from the other stream for a while and must put the page's own back.
  EXPECT_EQ(parser->m_pInput, &page);
  EXPECT_EQ(sink.ends.load(), 0);  // the end of written text is not the page's
  EXPECT_EQ(sink.m_nWriteDepth.load(), 0);
  parser->Release();
  EXPECT_EQ(Show(sink.nodes), "^T\"w\"*b");
}

// 1 means nothing is left open: an open table, a cut tag or an open comment gives 0. `</form>`
// also closes a select, and an end tag without an opener does no harm.
TEST(HtmParser, WrittenTextCompleteness) {
  struct Case {
    const char* text;
    int complete;
  };
  for (const Case& c : std::vector<Case>{
           {"plain text", 1},
           {"<b>x</b>", 1},
           {"<table><tr><td>x", 0},
           {"<table><tr><td>x</table>", 1},
           {"<select><option>a</form>", 1},
           {"<script>a<b</script>", 0},
           {"<script>if (a) x();</SCRIPT> after", 1},
           {"<b", 0},
           {"<!-- open", 0},
           {"<!-- c -->x", 1},
           {"<table></>", 0},
           {"</b>text", 1},
       }) {
    CGenByteStream s;
    std::string copy = c.text;
    s.SetData(reinterpret_cast<BYTE*>(copy.data()), static_cast<int>(copy.size()));
    s.SetEOF();
    CGenBuffer buffer;
    EXPECT_EQ(CHtmParser::IsWrittenTextComplete(&s, &buffer, 0), c.complete) << c.text;
  }
  // Deeply nested openers end the scan instead of the stack.
  std::string deep;
  // 5000 openers make 35000 bytes, with not one table closed, so the answer is 0.
  for (int i = 0; i < 5000; ++i) deep += "<table>";
  CGenByteStream s;
  s.SetData(reinterpret_cast<BYTE*>(deep.data()), static_cast<int>(deep.size()));
  s.SetEOF();
  CGenBuffer buffer;
  EXPECT_EQ(CHtmParser::IsWrittenTextComplete(&s, &buffer, 0), 0);
}
