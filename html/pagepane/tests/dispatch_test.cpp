/*
 * Parses small pages and compares the nodes the parser hands to a RecordingSink with a compact
 * text form, in which T is a text, B a break, M a list marker, D an indent, R a rule and P a
 * spacer. A page goes into a byte stream, CHtmParser reads it and calls the sink for each node,
 * and the sink also keeps the title, base, colours, refresh and frames that the tests read
 * afterwards. Where a test drives the parser itself, the data and its end are set before Run,
 * which works on the calling thread. Later tests replace one side: ScriptSink serves and runs
 * scripts, and FieldParser adds stub form fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "support.h"

namespace {


// Keeps only the text nodes, copied out of the sink, so that tests can look at the character and
// block flags each text was given.
std::vector<SeenNode> Texts(const char* page) {
  RecordingSink sink;
  ParseNow(page, sink);
  std::vector<SeenNode> out;
  for (const SeenNode& n : sink.nodes)
    if (n.kind == HTM_KIND_TEXT) out.push_back(n);
  return out;
}

}  // namespace

TEST(HtmDispatch, ListsNumberAndStyleTheirItems) {
  // A marker is written as style.number. START=5 gives 5, VALUE=10 sets the number and the next
  // item goes on with 11. A TYPE on an item also holds for the items after it: in the square list,
  // b turns to disc (10) and c stays disc. The number stops at 2147483647 instead of overflowing.
  ExpectPages({
      {"<ol start=5><li>a<li value=10>b<li>c</ol>", "^M0.5 T\"a\" B1/0 ^M0.10 T\"b\" B1/0 ^M0.11 T\"c\""},
      {"<ul type=square><li>a<li type=disc>b<li>c</ul>", "^M12.1 T\"a\" B1/0 ^M10.2 T\"b\" B1/0 ^M10.3 T\"c\""},
      {"<li>x", "^M10.1 T\"x\""},  // outside a list: a disc holder first
      {"<ul><li>a</ul></ul>b", "^M10.1 T\"a\" B2/0 ^T\"b\""},  // the second end finds no holder
      {"<ol type=I><li>a<ol type=11><li>b</ol></ol>", "^M2.1 T\"a\" B1/0 ^M0.1 T\"b\""},
      {"<ul plain><li>a", "^M100.1 T\"a\""},
      {"<ol start=2147483647><li>a<li>b", "^M0.2147483647 T\"a\" B1/0 ^M0.2147483647 T\"b\""},
  });
  // 223 is also the answer for a name that is not known. The two prefixes have their own words:
  // "menu" counts only after internal-gopher- and "directory" only after internal_icon_, each
  // giving 223 under the other. Case does not matter.
  for (auto [source, id] : std::vector<std::pair<const char*, int>>{{"internal-gopher-html", 223},
                                                                   {"internal_icon_html", 224},
                                                                   {"internal_icon_telnet", 223},
                                                                   {"internal-gopher-telnet", 223},
                                                                   {"internal-gopher-menu", 216},
                                                                   {"internal_icon_menu", 223},
                                                                   {"internal_icon_DIRECTORY", 216},
                                                                   {"internal-gopher-directory", 223},
                                                                   {"internal-gopher-Text", 220},
                                                                   {"internal_icon_scrivlet", 227},
                                                                   {"internal-gopher-", 223},
                                                                   {"internal_", 223}})
    EXPECT_EQ(HtmListingIconId(source), id) << source;
  for (auto [type, style] : std::vector<std::pair<const char*, int>>{
           {"I", 2}, {"i", 1}, {"CiRcLe", 11}, {"11", 0}, {"x", -1}, {"a", 3}, {"Alpha", 4}, {"", -1}})
    EXPECT_EQ(HtmListStyleFromType(type), style) << type;
}

TEST(HtmDispatch, DefinitionsBreaksAndWordBreaks) {
  // A break is written as count/clear: two BR in a row become one node with count 2, and CLEAR
  // gives 3 for both sides, 2 for left and 1 for right. A WBR shows as 4 and does not start a new
  // line; inside PRE it makes no node and only splits the text. In a compact list the definition
  // follows its term after an indent, without a break.
  ExpectPages({
      {"<dd>x", "^D2 T\"x\""},  // outside any DL: an indent node first
      {"a<br clear>b<br clear=left>c<br CLEAR=Right>d", "^T\"a\" B1/3 ^T\"b\" B1/2 ^T\"c\" B1/1 ^T\"d\""},
      {"a<br><br>b", "^T\"a\" B2/0 ^T\"b\""},
      {"a</br>b", "^T\"a\" B1/0 ^T\"b\""},  // the end tag acts as the start tag
      {"a<wbr>b<pre>c<wbr>d</pre>", "^T\"a\" B1/4 T\"b\" B2/0 ^T\"c\"*f T\"d\"*f"},
      {"<dl><dt>t<dd>d</dl>", "^T\"t\" B1/0 ^T\"d\""},
      {"<dl compact><dt>t<dd>d</dl>", "^T\"t\" D2 T\"d\""},
  });
  // A DD outside a DL opens no definition; inside one it indents by a level.
  EXPECT_EQ(Texts("<dd>x")[0].block & (HTM_BLOCK_IN_DD | HTM_BLOCK_LEVEL), 0u);
  // The level is kept in the same word as the flag, so one DL with a DD gives the flag together
  // with level 1.
  EXPECT_EQ(Texts("<dl><dd>x")[0].block & (HTM_BLOCK_IN_DD | HTM_BLOCK_LEVEL), HTM_BLOCK_IN_DD | 1u);
}

// The end of a heading drops everything opened since its start, including the B that was never
// closed. So c is back to the base size and not bold, and the later end tag of B finds nothing to
// close.
TEST(HtmDispatch, HeadingEndRestoresTheEntriesAbove) {
  auto t = Texts("<h1 align=center>a<b>b</h1>c</b>d");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].chars & (HTM_CHAR_SIZE | HTM_CHAR_BOLD), 6u | HTM_CHAR_BOLD);
  // The alignment sits in the block word from bit 12 up: 7 is center, 6 is right and 5 is the left
  // default.
  EXPECT_EQ((t[0].block & HTM_BLOCK_ALIGN) >> 12, 7u);
  EXPECT_EQ(t[2].text, "c");
  EXPECT_EQ(t[2].chars & (HTM_CHAR_SIZE | HTM_CHAR_BOLD), 3u);  // base size, no longer bold
  EXPECT_EQ(t[2].block & HTM_BLOCK_ALIGN, 0u);
  auto h6 = Texts("<h6>x</h6>");
  EXPECT_EQ(h6[0].chars & HTM_CHAR_SIZE, 1u);
  // Only left, right and center count for blocks; the default is the enclosing division's.
  auto p = Texts("<div align=right><p align=middle>x</p></div><p>y");
  EXPECT_EQ((p[0].block & HTM_BLOCK_ALIGN) >> 12, 6u);
  EXPECT_EQ((p[1].block & HTM_BLOCK_ALIGN) >> 12, 5u);
}

// Sizes run from 1 to 7 with a base of 3, and relative sizes count from the base: BASEFONT +2
// makes it 5, and FONT -1 then gives 4. Five BIG would reach 8 and stop at 7; three SMALL would
// reach 0 and stop at 1. A BASEFONT without SIZE puts the base back to 3.
TEST(HtmDispatch, FontSizesClampAndRestore) {
  struct Size {
    const char* page;
    DWORD size;
  };
  for (const Size& s : std::vector<Size>{{"<font size=+2>x", 5},
                                         {"<font size=+9>x", 7},
                                         {"<font size=0>x", 1},
                                         {"<font size=-99999999999>x", 1},
                                         {"<basefont size=-5>x", 1},
                                         {"<basefont size=+2><font size=-1>x", 4},
                                         {"<basefont size=6><basefont>x", 3},
                                         {"<big><big><big><big><big>x", 7},
                                         {"<small><small><small>x", 1}}) {
    auto t = Texts(s.page);
    ASSERT_EQ(t.size(), 1u) << s.page;
    EXPECT_EQ(t[0].chars & HTM_CHAR_SIZE, s.size) << s.page;
  }
  // Unlike the end of a heading, the end of FONT takes out only its own entry from below the open
  // B: the second text loses size and face but stays bold.
  auto f = Texts("<font size=5 color=red face=' Mincho  Gothic '><b>a</font>b</b>");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].chars & (HTM_CHAR_SIZE | HTM_CHAR_FONT | HTM_CHAR_BOLD), 5u | HTM_CHAR_FONT | HTM_CHAR_BOLD);
  EXPECT_EQ(f[1].chars & (HTM_CHAR_SIZE | HTM_CHAR_FONT | HTM_CHAR_BOLD), 3u | HTM_CHAR_BOLD);
}

TEST(HtmDispatch, FontRecordReachesTheNode) {
  RecordingSink sink;
  CGenByteStream stream;
  std::string page = "<font color=#ff0000 face=' Mincho  Gothic '>a";
  // The stream takes a writable byte pointer, so the page is a non-const string that lives until
  // the parser is finished.
  stream.SetData(reinterpret_cast<BYTE*>(page.data()), static_cast<int>(page.size()));
  stream.SetEOF();
  struct Keep : RecordingSink {
    void AppendNode(CHtmNode* node) override {
      // Not every node is an element, and not every element has a font record, so both are tested
      // before reading. The values are copied out before the node goes on to the base class.
      if (auto* e = dynamic_cast<CHtmElement*>(node))
        if (e->GetFontRecord()) {
          color = e->GetFontRecord()->color;
          face = e->GetFontRecord()->face ? e->GetFontRecord()->face : "";
        }
      RecordingSink::AppendNode(node);
    }
    COLORREF color = 0;
    std::string face;
  } keep;
  // The parser is created with new and given up with Release, not delete, because it counts its
  // references.
  auto* parser = new CHtmParser(&keep, &stream);
  parser->Run();
  parser->Release();
  // The page writes red first, but a COLORREF has red in the low byte, so #ff0000 is read as
  // 0x0000FF.
  EXPECT_EQ(keep.color, 0x0000FFu);
  EXPECT_EQ(keep.face, "Mincho Gothic");
}

TEST(HtmDispatch, TitleFirstWinsAndBodiesAreSkipped) {
  RecordingSink sink;
  // Runs of white space, line ends included, shrink to one space, the ends are trimmed and the
  // entity is decoded. The second TITLE is ignored.
  EXPECT_EQ(ParseNow("<html><head><title> A \r\n &amp;  B </title><title>x</title></head><body>t", sink), "^T\"t\"");
  EXPECT_STREQ(sink.GetTitle(), "A & B");
  RecordingSink head;
  EXPECT_EQ(ParseNow("<title>cut</head>h", head), "^T\"h\"");  // "/HEAD" ends it too
  EXPECT_STREQ(head.GetTitle(), "cut");
  // These bodies are skipped as raw text, so a "<b" or a quoted end tag inside a script does not
  // count as markup. The script ends at its own end tag even inside a comment, which leaves "-->"
  // as page text. A body that is never closed takes the rest of the page with it.
  ExpectPages({
      {"<style>p { x: <b> }</style>a", "^T\"a\""},
      {"<script>if (a<b) x(\"</b>\");<!-- </script> -->b", "^T\"-->b\""},
      {"<script language=vbscript>x</script>c", "^T\"c\""},
      {"<comment><b>x</b></comment>d", "^T\"d\""},
      {"<applet code=x><param name=a>alt</applet>e", "^T\"e\""},
      {"<noembed>f</noembed>g", "^T\"g\""},
      {"<noscript>shown</noscript>", "^T\"shown\""},  // no script engine: the content shows
      {"<style>unended", ""},
  });
}

TEST(HtmDispatch, RulesTakeTheirDefaultsAndAttributes) {
  // A rule is written as height, width, alignment, an optional "flat" and the colour, where
  // FFFFFFFF stands for none given. Bad values are raised to the smallest allowed: SIZE=0 becomes
  // 1 and WIDTH=-5 becomes 0.
  ExpectPages({
      {"<hr>", "^R3,100%,7,FFFFFFFF"},
      {"a<hr size=0 width=-5>b", "^T\"a\" B1/0 ^R1,0,7,FFFFFFFF ^T\"b\""},
      {"<hr align=left width=50% noshade color=#00ff00 size=7>", "^R7,50%,5,flat,0200FF00"},
      {"</hr>", "^R3,100%,7,FFFFFFFF"},  // the end tag makes a rule too
  });
  CHtmRuleElement rule;
  rule.SetPackedWord(0x12345);
  // Only the top twelve bits of the argument are taken; the low twenty keep what SetPackedWord
  // stored. 0xABC over 0x12345 gives 0xABC12345.
  rule.SetBits20to31(0xABCFFFFF);
  EXPECT_EQ(rule.GetPackedWord(), 0xABC12345u);
  EXPECT_EQ(rule.GetAnchorId(), static_cast<LONG>(HTM_NONE));
  EXPECT_TRUE(rule.IsKindOf(HTM_GROUP_MARKER));
}

// Covers the order of the attributes, quotes around the address and spaces around "url =". A
// refresh without an address reloads the page itself; a negative delay, another HTTP-EQUIV,
// missing content or an end tag leaves the delay at -1 and no link.
TEST(HtmDispatch, MetaRefreshFields) {
  struct Meta {
    const char* page;
    int delay;
    const char* url;
  };
  for (const Meta& m : std::vector<Meta>{
           {"<meta http-equiv=refresh content=\"5; url='next.html' \">", 5, "next.html"},
           {"<meta content='3;URL=\"a.html\"' http-equiv=\"REFRESH\">", 3, "a.html"},
           {"<meta content='2; url = \"b.html\"' http-equiv=refresh>", 2, "b.html"},
           {"<meta http-equiv=refresh content=\"0\">", 0, "http://h/self"},
           {"<meta http-equiv=refresh content=\"7; nourl\">", 7, "http://h/self"},
           {"<meta http-equiv=refresh content=\"-1; url=x\">", -1, nullptr},
           {"<meta http-equiv=expires content=\"5; url=x\">", -1, nullptr},
           {"<meta http-equiv=refresh>", -1, nullptr},
           {"</meta http-equiv=refresh content=1>", -1, nullptr},
       }) {
    RecordingSink sink;
    // Set before parsing, because the address used when the refresh names none comes from it.
    sink.SetPageURL("http://h/self");
    ParseNow(m.page, sink);
    EXPECT_EQ(sink.GetRefreshDelay(), m.delay) << m.page;
    if (m.url) {
      ASSERT_NE(sink.GetRefreshLink(), nullptr) << m.page;
      EXPECT_STREQ(sink.GetRefreshLink()->GetURL(), m.url) << m.page;
    } else {
      EXPECT_EQ(sink.GetRefreshLink(), nullptr) << m.page;
    }
  }
}

TEST(HtmDispatch, BaseAndTheCollectorsBaseOnlyFromLocalPages) {
  // HREF and TARGET are trimmed and their entities decoded. SKIFFBASE is a second base that counts
  // only when the page's own address is a file address.
  const char* page = "<base href=' http://h/d/&amp;x' target='  top'><skiffbase href=\"file:///C:/spool/a/\">t";
  RecordingSink net;
  net.SetPageURL("http://h/d/page.html");
  EXPECT_EQ(ParseNow(page, net), "^T\"t\"");
  EXPECT_EQ(net.GetBaseURL(), "http://h/d/&x");
  EXPECT_EQ(net.GetBaseTarget(), "top");
  EXPECT_EQ(net.GetLocalBase(), "");  // a network page keeps its own base
  RecordingSink local;
  // The upper-case scheme shows that the check for a local page ignores case.
  local.SetPageURL("FILE:///C:/spool/a/index.html");
  ParseNow(page, local);
  EXPECT_EQ(local.GetLocalBase(), "file:///C:/spool/a/");
  RecordingSink end;
  ParseNow("</base href=http://e/>", end);  // the end tag acts as the start tag
  EXPECT_EQ(end.GetBaseURL(), "http://e/");
}

TEST(HtmDispatch, LaterElementsAreAskedForAfterTheirBreaksAndLinkEnds) {
  // These elements appear in angle brackets with their attributes, placed between the other nodes
  // to show the order. A FORM brings breaks at both ends, an AREA counts only inside a MAP, and
  // the BACKGROUND address still has its leading space when it is handed over. A MARQUEE gathers
  // its content as one plain text, without tags and comments and with entities decoded.
  ExpectPages({
      {"a<img src=x.gif alt=\"b c\">d", "^T\"a\" <image src=x.gif alt=\"b c\"> T\"d\""},
      {"a<form action=/q>b</form>c", "^T\"a\" <form action=/q> B2/0 ^T\"b\" <form end> B2/0 ^T\"c\""},
      {"<area href=x><map name=m><area href=y></map><area>", "<map name=m> <area href=y> <map end>"},
      {"a<table border=1><tr><td>b</table>", "^T\"a\" <table border=1> B1/0 ^T\"b\""},
      {"<body background=' bg.gif'>x", "<background  bg.gif> ^T\"x\""},
      {"<embed src=a.mid hidden>", "<embed src=a.mid hidden>"},
      {"<marquee loop=2><b>bold</b> &amp; word a<3 <!-- c --></marquee>x", "^T\"bold & word a<3\" T\"x\""},
      {"<marquee> <b> </b> </marquee>y", "^T\"y\""},  // a blank text makes nothing
  });
}

TEST(HtmDispatch, BodyColoursAndSpacers) {
  RecordingSink sink;
  ParseNow("<body bgcolor=#ff0000 text=#00ff00 link=blue onload=\"go()\">x", sink);
  // The flag 0x02000000 is added to the background colour, while the text colour below is a plain
  // COLORREF.
  EXPECT_EQ(sink.Colors().background, 0x20000FFu);  // palette-relative
  EXPECT_EQ(sink.Colors().text, 0x00FF00u);
  // VLINK is not on the page, and 0xFFFFFFFF marks a colour that was not given.
  EXPECT_EQ(sink.Colors().visited, 0xFFFFFFFFu);
  EXPECT_EQ(sink.Colors().onLoad, "go()");
  // A spacer is written as its type, then size, width and height, each with its unit, then the
  // alignment. The unit tells a percentage (100001) from a plain number (100000). For a repeated
  // WIDTH the first one counts, and a vertical spacer is followed by a break.
  ExpectPages({
      {"a<spacer size=10>b", "^T\"a\" P0:10/100000,0/0,0/0,1 T\"b\""},
      {"a<spacer type=VERT size=5%>b", "^T\"a\" P1:5/100001,0/0,0/0,1 B1/0 ^T\"b\""},
      {"<spacer type=block width=20 width=30 height=10% align=top>", "^P2:0/0,20/100000,10/100001,2"},
      {"<spacer>x<spacer type=block size=4>", "^T\"x\""},  // without their sizes: nothing
  });
}

namespace {

// Runs scripts and serves SCRIPT SRC files: filled on a thread of its own, or never closed.
class ScriptSink : public RecordingSink {
 public:
  explicit ScriptSink(bool closes) : closes_(closes) {}
  ~ScriptSink() override {
    // A std::thread that is still joinable when destroyed ends the program, so the filler is
    // joined first. In a sink that never closes its file no thread was started.
    if (filler_.joinable()) filler_.join();
  }
  bool ScriptingEnabled() override { return true; }
  bool RunScript(const char* text) override {
    ran.push_back(text);
    return true;
  }
  // Answers at once, before the file has any content, so the parser has to wait for the file to be
  // closed before it can run it.
  bool RequestToFile(const char* url, std::shared_ptr<CGenSyncTmpFile> file) override {
    requested = url;
    held = file;
    if (closes_)
      filler_ = std::thread([file] {
        // 11 is the length of "fromfile();" without the closing zero. The lambda holds its own
        // share of the file, so the file outlives this call.
        file->Write("fromfile();", 11);
        file->Close();
      });
    return true;
  }
  std::vector<std::string> ran;
  std::string requested;
  std::shared_ptr<CGenSyncTmpFile> held;

 private:
  bool closes_;
  std::thread filler_;
};

}  // namespace

TEST(HtmDispatch, ScriptsRunTheirFileThenTheirBody) {
  ScriptSink sink(true);
  sink.SetPageURL("http://h/dir/page.html");
  EXPECT_EQ(ParseNow("<script src=lib.js>inline();</script><script language=VBScript>no</script>x", sink), "^T\"x\"");
  EXPECT_EQ(sink.requested, "http://h/dir/lib.js");
  EXPECT_EQ(sink.ran, (std::vector<std::string>{"fromfile();", "inline();"}));
}

TEST(HtmDispatch, AScriptFileThatNeverClosesEndsAfterTheWait) {
  ScriptSink sink(false);
  sink.SetPageURL("http://h/p.html");
  CGenByteStream stream;
  std::string page = "<script src=never.js>body();</script>after";
  stream.SetData(reinterpret_cast<BYTE*>(page.data()), static_cast<int>(page.size()));
  stream.SetEOF();
  auto* parser = new CHtmParser(&sink, &stream);
  // Shortened before Run so that the test does not wait the parser's normal time for a file that
  // is never closed.
  parser->m_nScriptFileWaitMs = 300;
  auto t = std::chrono::steady_clock::now();
  parser->Run();
  parser->Release();
  // The limit is ten times the wait, which leaves room for a slow machine and still fails if the
  // parser hangs.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count(), 3000);
  EXPECT_EQ(Show(sink.nodes), "^T\"after\"");
  EXPECT_EQ(sink.ran, (std::vector<std::string>{"body();"}));  // the file ran nothing
  ASSERT_NE(sink.held, nullptr);  // the request still holds the file
  sink.held->Close();             // as the window thread does at last
}

namespace {

// Form fields as the form elements will make them: a hidden one answers 0x12 besides the form
// control group, any other only the group.
class StubField : public CHtmElement {
 public:
  explicit StubField(bool hidden) : CHtmElement(hidden ? 0x12 : 0x8020), m_bHidden(hidden) {}
  BOOL IsKindOf(DWORD kind) override {
    // Both kinds answer the form control group 0x900, so a parser that asks only for the group
    // cannot tell a hidden field from a visible one. Only the answer to 0x12 separates them.
    return kind == m_nKind || kind == 0x900 || kind == HTM_GROUP_INLINE || (m_bHidden && kind == 0x12);
  }

 private:
  bool m_bHidden;
};

class FieldParser : public CHtmParser {
 public:
  using CHtmParser::CHtmParser;

 protected:
  int StartTag(DWORD code, char* attributes) override {
    // A single tag code is handled here and all others go to the real parser, so framesets and
    // text behave as usual.
    if (code != 0x10028) return CHtmParser::StartTag(code, attributes);
    // The attribute text may be null, which is tested first. Finding "hidden" anywhere in it is
    // enough for the pages used here.
    AddNode(new StubField(attributes && std::strstr(attributes, "hidden")), 0);
    return 1;
  }
};

// Does the work of ParseNow with FieldParser in place of the plain parser, on a copy of the page
// because the stream takes writable bytes.
std::string ParseFields(const std::string& page, RecordingSink& sink) {
  CGenByteStream stream;
  std::string copy = page;
  stream.SetData(reinterpret_cast<BYTE*>(copy.data()), static_cast<int>(copy.size()));
  stream.SetEOF();
  auto* parser = new FieldParser(&sink, &stream);
  parser->Run();
  parser->Release();
  return Show(sink.nodes);
}

// The record's entries: sizes with their frames' addresses, nested records in brackets.
std::string Entries(const HtmFramesetRecord* r) {
  // Writes rows x columns and then each size: "%" for kind 1, "*" for kind 2, nothing for a plain
  // number. So "2x1: 30%=a 1*=b" is two rows, the first 30 percent high showing a, the second
  // taking the rest and showing b. A nested frameset is written the same way inside its brackets.
  if (!r) return "none";
  std::string out = std::to_string(r->rows) + "x" + std::to_string(r->cols) + ":";
  for (const HtmFrameSize& e : r->sizes) {
    out += " " + std::to_string(e.value) + (e.kind == 1 ? "%" : e.kind == 2 ? "*" : "");
    if (e.frame) out += "=" + std::string(e.frame->link ? e.frame->link->GetURL() : "?");
    if (e.nested) out += "[" + Entries(e.nested.get()) + "]";
  }
  return out;
}

}  // namespace

TEST(HtmDispatch, AFramesetEndsThePageUnlessThePageShowedSomething) {
  struct Case {
    const char* page;
    const char* nodes;
    const char* frames;
  };
  // A frameset wins only if nothing visible came before it: its record is kept, the rest of the
  // page is skipped and the frames are announced once. After a text, a rule or a BODY tag it is
  // ignored and the page goes on.
  const Case cases[] = {
      {"<frameset rows=\"30%,*\"><frame src=a><frame src=b></frameset><p>after", "<frames ready>", "2x1: 30%=a 1*=b"},
      {"<html><head><title>t</title></head><frameset cols=100,*><frame src=a>skipped <b>text</b><frame src=b>"
       "</frameset>x",
       "<frames ready>", "1x2: 100=a 1*=b"},
      // the comment is read again by the tokenizer, the declaration and a quoted ">" are skipped
      {"<frameset rows=2,2><!-- <frame src=no> --><!doctype x><x a=\">\"><frame src=a><frame src=b></frameset>",
       "<frames ready>", "2x1: 2=a 2=b"},
      {"<frameset cols=*,*><frame src=a><frameset rows=1*,2*><frame src=b><frame src=c></frameset></frameset>t",
       "<frames ready>", "1x2: 1*=a 1*[2x1: 1*=b 2*=c]"},
      // a grid: one implicit row record per row, its columns from COLS
      {"<frameset rows=50%,50% cols=10,*><frame src=a><frame src=b><frame src=c><frame src=d></frameset>z",
       "<frames ready>", "2x2: 50%[1x2: 10=a 1*=b] 50%[1x2: 10=c 1*=d]"},
      // a frame past the record's room, or outside any frameset, adds nothing
      {"<frame src=out><frameset rows=*><frame src=a><frame src=b></frameset>", "<frames ready>", "1x1: 1*=a"},
      {"a<frameset rows=2,2><frame src=a></frameset>b", "^T\"a\" T\"b\"", "none"},
      {"<hr><frameset rows=2,2><frame src=a></frameset>b", "^R3,100%,7,FFFFFFFF ^T\"b\"", "none"},
      {"<body><frameset rows=2,2><frame src=a></frameset>b", "^T\"b\"", "none"},
      // no usable split: the record is dropped and the page goes on
      {"<frameset border=3><frame src=a></frameset>b", "^T\"b\"", "none"},
      // a DD outside a list is only an indent: it does not count as shown
      {"<dd><frameset rows=2,2><frame src=a><frame src=b></frameset>", "^D2 <frames ready>", "2x1: 2=a 2=b"},
      // the data ends inside the frameset: nothing is announced
      {"<frameset rows=2,2><frame src=a>", "", "2x1: 2=a 2"},
  };
  // Each page is parsed twice with the same expected result, once as a whole and once in small
  // pieces from a second thread, so tags and comments cut at any place must not change the
  // outcome.
  for (const Case& c : cases) {
    RecordingSink sink;
    EXPECT_EQ(ParseNow(c.page, sink), c.nodes) << c.page;
    EXPECT_EQ(Entries(sink.GetFrameset()), c.frames) << c.page;
    RecordingSink fed;  // the skip waits for data fed three bytes at a time
    EXPECT_EQ(ParseThreaded(c.page, 3, fed), c.nodes) << c.page;
    EXPECT_EQ(Entries(fed.GetFrameset()), c.frames) << c.page;
  }
}

TEST(HtmDispatch, FramesetsNestOnlySoDeep) {
  std::string page;
  // Far more levels than the parser keeps. Without a limit, anything that follows the nested
  // records by recursion could run out of stack.
  for (int i = 0; i < 20000; ++i) page += "<frameset rows=*>";
  page += "<frame src=a>";
  for (int i = 0; i < 20000; ++i) page += "</frameset>";
  RecordingSink sink;
  EXPECT_EQ(ParseNow(page, sink), "<frames ready>");
  int depth = 0;
  const HtmFramesetRecord* r = sink.GetFrameset();
  // Follows the first entry down until there is no nested record. The loop leaves r at the
  // innermost record, where the only frame is expected.
  for (; r && !r->sizes.empty() && r->sizes[0].nested; r = r->sizes[0].nested.get()) ++depth;
  EXPECT_LT(depth, CHtmParser::kMaxFramesetDepth);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->sizes[0].frame, nullptr);  // the frame went into the innermost record kept
}

// A hidden field shows nothing, so the frameset after it still takes over the page. A text field
// counts as content, so there the frameset is dropped and the text after it stays.
TEST(HtmDispatch, AHiddenFieldBeforeAFramesetLeavesTheFramesetInForce) {
  RecordingSink hidden;
  ParseFields("<input type=hidden name=k value=v><frameset rows=2,2><frame src=a><frame src=b></frameset>x", hidden);
  EXPECT_EQ(Entries(hidden.GetFrameset()), "2x1: 2=a 2=b");
  RecordingSink shown;
  ParseFields("<input type=text name=k><frameset rows=2,2><frame src=a><frame src=b></frameset>x", shown);
  EXPECT_EQ(shown.GetFrameset(), nullptr);
  ASSERT_FALSE(shown.nodes.empty());
  EXPECT_EQ(shown.nodes.back().text, "x");
}

TEST(HtmDispatch, FrameAttributesAndSizes) {
  RecordingSink sink;
  ParseNow("<frameset rows=*,* border=-3 bordercolor=red frameborder=yes><frame name=left src=' a&amp;b.html' "
           "marginwidth=0 marginheight=7 scrolling=NO noresize frameborder=no><frame name=-bad src=c></frameset>",
           sink);
  const HtmFramesetRecord* r = sink.GetFrameset();
  ASSERT_NE(r, nullptr);
  // A negative BORDER is raised to 0.
  EXPECT_EQ(r->borderWidth, 0);
  EXPECT_EQ(r->noBorder, 0);  // FRAMEBORDER=yes after BORDER=-3
  EXPECT_EQ(r->borderColor, 0x0000FFu);
  const HtmFrameItem* a = r->sizes[0].frame.get();
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->link->GetURL(), "a&b.html");
  EXPECT_EQ(a->name, "left");
  // A MARGINWIDTH of 0 is raised to 1, while the height of 7 is kept as written.
  EXPECT_EQ(a->marginWidth, 1);
  EXPECT_EQ(a->marginHeight, 7);
  EXPECT_EQ(a->scrolling, 2);
  EXPECT_EQ(a->noResize, 1);
  EXPECT_EQ(a->noBorder, 1);
  // Each frame points back to the record that holds it.
  EXPECT_EQ(a->owner, r);
  ASSERT_NE(r->sizes[1].frame, nullptr);
  // A name starting with "-" is dropped: the frame stays, but nameless, and is missing from the
  // sink's table of names.
  EXPECT_EQ(r->sizes[1].frame->name, "");
  EXPECT_EQ(sink.FrameNames().size(), 1u);
  EXPECT_EQ(sink.FrameNames()["left"], a);
  struct Size {
    const char* item;
    int count, value, kind;
  };
  // The count is the number of entries sharing the split and serves "0%", which becomes an even
  // share: 100 / 4 is 25. "*" alone weighs 1, and text or a negative number gives a plain 1. A
  // number too large for an int stops at 2147483647.
  for (const Size& s : {Size{"50%", 2, 50, 1}, Size{"0%", 4, 25, 1}, Size{"%", 0, 0, 1}, Size{"*", 3, 1, 2},
                        Size{"3*", 3, 3, 2}, Size{"x", 1, 1, 0}, Size{"-5", 1, 1, 0}, Size{"99999999999", 1, 2147483647, 0}}) {
    // -7 is not a result of any case, so it shows whether both values were written.
    int value = -7, kind = -7;
    HtmParseFrameSize(s.item, s.count, value, kind);
    EXPECT_EQ(value, s.value) << s.item;
    EXPECT_EQ(kind, s.kind) << s.item;
  }
}
