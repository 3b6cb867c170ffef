/*
 * Parses short byte strings and compares the nodes that reach a recording sink, written out as one
 * line, with the expected dump. In a dump T is a text node, S a lone blank, B a break with its
 * count, a star and letter an active style, and @ the address a text links to. Most tests go
 * through whole pages; the last three call the reference decoder, the value cleaner and the
 * line-end normalizer directly. A sink with a script function also lets the parser expand script
 * entities, and without one they stay literal text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support.h"

// A "<" followed by a blank, a digit or a double-byte lead byte is plain text, while "</>" is
// swallowed as a tag and still splits the text in two.
TEST(HtmTokenizer, TagsCommentsAndDeclarations) {
  ExpectPages({
      {"a < b", "^T\"a < b\""},
      {"a <3 <\x82\xa0", "^T\"a <3 <\x82\xa0\""},
      {"<p align=\"a>b\">x", "^T\"x\""},             // the quoted ">" stays in the tag
      {"<p a=b\"c>d\">x", "^T\"d\">x\""},            // a quote not after "=" protects nothing
      {"<!-- c -- >q", "^T\"q\""},                   // blanks between the hyphens and ">"
      {"<!-- a -> b --->q", "^T\"q\""},
      {"<!--x>y", "^T\"y\""},                        // unended: skipped to the first ">"
      {"<!--", ""},
      {"<!--x", ""},
      {"<!DOCTYPE html>z", "^T\"z\""},
      {"<!x", ""},
      {"a<", "^T\"a\""},                             // a "<" at the very end
      {"a</>b", "^T\"a\" T\"b\""},
      {"<b", ""},                                    // end of data inside a tag
      {"x<b", "^T\"x\""},
      {"<b x=\"y>z", ""},                            // an unclosed quote runs to the end
  });
}

// A numeric reference keeps just the low byte of its number: 321 is 256 + 65 and gives "A", while
// 256 leaves a zero byte and so stays as typed. Code 7 comes out as a blank, and 169 gets a text
// node of its own.
TEST(HtmTokenizer, CharacterReferences) {
  ExpectPages({
      {"&amp;", "^T\"&\""},
      {"&AMP;", "^T\"&\""},    // the table holds this spelling
      {"&Amp;", "^T\"&Amp;\""},
      {"x&#169;y", "^T\"x\" T\"\xA9\"*e T\"y\""},
      {"a&#7;b", "^T\"a b\""},
      {"a&#0;b&#256;", "^T\"a&#0;b&#256;\""},  // a zero low byte is no reference
      {"a&#65;&#321;", "^T\"aAA\""},
      {"AT&T rocks", "^T\"AT&T rocks\""},
      {"a &b c", "^T\"a &b c\""},
      {"&nosuch;x", "^T\"&nosuch;x\""},
      {"&;", "^T\"&;\""},
  });
  std::string longName = "&" + std::string(70, 'a') + ";";
  EXPECT_EQ(ParseNow(longName), "^T\"" + longName + "\"");
}

// Leading blanks vanish and a run of mixed blanks becomes one, but a blank at the end of a text is
// kept.
TEST(HtmTokenizer, WhitespaceCollapsesAndTrailingBlankWaitsForTheNextNode) {
  ExpectPages({
      {"  a \t\r\n b  ", "^T\"a b \""},
      {"a<b> </b>c", "^T\"a\" S T\"c\""},  // the blank is pending and goes before c
      {"   ", ""},
  });
}

// CR LF and LF CR are each one line end, CR CR and LF LF are two. The line end right before the
// end tag adds nothing to the break that the end tag itself gives.
TEST(HtmTokenizer, VerbatimBlocksBreakAtEachLineEndOnce) {
  ExpectPages({
      {"<pre>a\r\nb</pre>", "^T\"a\"*f B1/0 ^T\"b\"*f"},
      {"<pre>a\n\rb</pre>", "^T\"a\"*f B1/0 ^T\"b\"*f"},
      {"<pre>a\r\rb</pre>", "^T\"a\"*f B2/0 ^T\"b\"*f"},
      {"<pre>a\n\nb\r\n</pre>", "^T\"a\"*f B2/0 ^T\"b\"*f"},
      {"<pre> x  y\t</pre>z", "^T\" x  y\t\"*f B2/0 ^T\"z\""},
  });
}

// The end marker matches in any case, but an unfinished one such as "</xm" stays text, and inside
// plaintext a foreign end tag is text too.
TEST(HtmTokenizer, RawBlocksEndOnlyAtTheirOwnMarker) {
  ExpectPages({
      {"<xmp><b>x</b>&amp;</XmP>y", "^T\"<b>x</b>&amp;\"*f T\"y\""},
      {"<listing>a\r\nb</listing>", "^T\"a\nb\"*f"},
      {"<xmp>a</xm", "^T\"a</xm\"*f"},
      {"<plaintext>a</xmp>b", "^T\"a</xmp>b\"*f"},
  });
  // The marker closes the raw entry even when it is not the one the start tag pushed.
  EXPECT_EQ(ParseNow("<b><xmp>x</xmp>y"), "^T\"x\"*f T\"y\"*b");
}

// The body is 40 lines of 101 bytes, 4040 in all, so it cannot fit one piece. A piece may pass
// 2048 bytes by at most the line it is finishing, and the joined pieces must lose nothing.
TEST(HtmTokenizer, LongRawTextArrivesInPiecesAtLineEnds) {
  std::string line(100, 'x');
  std::string body;
  for (int i = 0; i < 40; ++i) body += line + "\n";
  RecordingSink sink;
  ParseNow("<xmp>" + body + "</xmp>", sink);
  size_t pieces = 0;
  std::string joined;
  for (const SeenNode& n : sink.nodes)
    if (n.kind == HTM_KIND_TEXT) {
      ++pieces;
      EXPECT_LE(n.text.size(), 2048u + 101u);
      joined += n.text;
    }
  EXPECT_GE(pieces, 2u);
  EXPECT_EQ(joined, body);
}

TEST(HtmTokenizer, PlainTextDocumentLinksAddresses) {
  RecordingSink sink;
  // An address runs up to a blank or a quote, so the comma stays in it. A bare "mailto:" is cut
  // into its own node but gets no link.
  EXPECT_EQ(ParseNow("word http://host/a, more\\\\srv\\x \"mailto:\" x", sink, true),
            "^T\"word \"*f T\"http://host/a,\"*f@http://host/a, T\" more\"*f T\"\\\\srv\\x\"*f@\\\\srv\\x "
            "T\" \"\"*f T\"mailto:\"*f T\"\" x\"*f");
  // A trail byte 0x5C of a double-byte character starts no address.
  RecordingSink sjis;
  EXPECT_EQ(ParseNow("\x95\x5C\x5C\x5C", sjis, true), "^T\"\x95\x5C\"*f T\"\x5C\x5C\"*f");
}

// The </b> removes b from beneath the still open i, so z keeps i alone.
TEST(HtmTokenizer, InlineStackExample) {
  EXPECT_EQ(ParseNow("<b>x<i>y</b>z</i>w"), "^T\"x\"*b T\"y\"*b*i T\"z\"*i T\"w\"");
}

TEST(HtmTokenizer, ScriptEntitiesExpandInTextAndTags) {
  RecordingSink off;
  EXPECT_EQ(ParseNow("a&{x};b", off), "^T\"a&{x};b\"");
  RecordingSink on;
  // The closing byte 1 shows that a script result is treated as page text: it comes out as a blank
  // before c.
  on.script = [](const char* e) -> std::string {
    if (!std::strcmp(e, "short")) return "S";
    if (!std::strcmp(e, "e")) return "";
    return std::string("LONG-") + e + "-RESULT\x01";
  };
  EXPECT_EQ(ParseNow("a&{short};b&{much};c&{x", on), "^T\"aSbLONG-much-RESULT c&{x\"");
  RecordingSink empty;
  empty.script = on.script;
  EXPECT_EQ(ParseNow("&{e};<b>&{e};</b>", empty), "");  // an empty result makes no text node
  RecordingSink tag;
  tag.script = on.script;
  // Entities inside a tag are expanded before the tag is read, so an empty result leaves a plain
  // <pre>, and the long result does not stop the b tag from working.
  EXPECT_EQ(ParseNow("<pre&{e};>x</pre>y<b &{much};>z", tag), "^T\"x\"*f B2/0 ^T\"y\" T\"z\"*b");
}

// Without its semicolon a reference returns 0, yet the cursor still moves past the "&", which is
// given out as a literal. A negative number also keeps its low byte: -65 gives 0xBF. Code 31 is
// returned raw here.
TEST(HtmTokenizer, DecodeCharRefLeavesTheCursor) {
  struct Ref {
    const char* text;
    int consumed;
    BYTE out;
    int advance;
  };
  for (const Ref& r : std::vector<Ref>{{"&lt;x", 4, '<', 4}, {"&#-65;", 6, 0xBF, 6}, {"&lt", 0, '&', 1}, {"&#31;", 5, 31, 5}}) {
    const char* cursor = r.text;
    BYTE out = 0;
    EXPECT_EQ(HtmDecodeCharRef(cursor, out), r.consumed) << r.text;
    EXPECT_EQ(out, r.out) << r.text;
    EXPECT_EQ(cursor - r.text, r.advance) << r.text;
  }
}

// Whether blanks are trimmed, references decoded or comments dropped depends on the options. A
// value of blanks alone is left as it is, and an unended comment stays as text. The result is 1
// when a script entity was found, which remains in the text unexpanded.
TEST(HtmTokenizer, ValueTextOptions) {
  struct Value {
    const char* in;
    int options;
    const char* out;
    int script;
  };
  RecordingSink sink;
  CGenByteStream stream;
  auto* parser = new CHtmParser(&sink, &stream);
  for (const Value& v : std::vector<Value>{
           {"  The\r\n  Title &amp; more  ", 147, "The Title & more", 0},
           {"   ", 147, "   ", 0},
           {" a<!-- x -- >b<!y>c<d ", 147, "abc<d", 0},
           {" http://h/\r\na&amp;b ", 82, "http://h/a&b ", 0},
           {"x\r\ny<!--c-->&{s};", 210, "xy&{s};", 1},
           {" <!-- open", 146, "<!-- open", 0},
       }) {
    // The text is cleaned in place, so each literal is copied first. The string's own size does
    // not follow the shortening, hence the comparison up to the terminating null.
    std::string buf = v.in;
    EXPECT_EQ(parser->CleanValueText(buf.data(), v.options), v.script) << v.in;
    EXPECT_STREQ(buf.c_str(), v.out) << v.in;
  }
  parser->Release();
}

// Pairs in either order shrink to one LF, while two equal characters remain two line ends. This
// too works in place and moves the terminating null forward.
TEST(HtmTokenizer, NormalizeLineEnds) {
  for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"a\r\nb\r\n", "a\nb\n"}, {"a\rb\r", "a\nb\n"}, {"a\n\rb", "a\nb"}, {"a\r\rb", "a\n\nb"}, {"a\n\nb", "a\n\nb"}}) {
    std::string s = in;
    HtmNormalizeLineEnds(s.data());
    EXPECT_STREQ(s.c_str(), out) << in;
  }
}
