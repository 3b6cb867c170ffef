// The lexer-driven field scanner: the common handling of keyword codes, numbers and sentence
// marks, field declarations, text access, and sentences cut from the raw input.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nlp/fieldmap.h"
#include "nlp/lexfscan.h"
#include "nlp/preproc.h"
#include "ovkit/memory.h"
#include "scantokens.h"
#include "walk.h"

using namespace orvane;
namespace code = lexcode;

namespace {

const char kAmpersand[] = "&";

// A small tagged format over the common handling.
class TagScan : public LexorFieldScan {
 public:
  explicit TagScan(std::istream* in, int skipNumbers = 0, int keepPositions = 1)
      : LexorFieldScan(in, "tags.txt", skipNumbers, keepPositions, nullptr, 0) {
    static const ScanTagEntry tags[] = {{"<TI>", 1}, {"<B>", 4}, {nullptr, 0}};
    DeclareTags(tags, 15, nullptr, 1, 1);
    struct {
      const char* text;
      int32_t code;
      intptr_t argument;
    } keywords[] = {
        {"<DOC>", code::kDocumentStart, 0}, {"</DOC>", code::kDocumentEnd, 0},  {"<SEP>", code::kDocumentBoundary, 0},
        {"</TI>", code::kFieldEnd, 1},      {"</B>", code::kFieldEnd, 4},       {"<T>", code::kFieldToggle, 2},
        {"<AU>", code::kFieldOrParagraph, 2}, {"</>", code::kCloseOpen, 0},     {"<P>", code::kParagraphBreak, 0},
        {"\n\n", code::kBlankLine, 0},      {"<BR>", code::kSentenceBreak, 0},  {"\n", code::kDrop, 0},
        {"&AMP;", code::kReplace, reinterpret_cast<intptr_t>(kAmpersand)},
    };
    for (const auto& k : keywords) lexer().AddKeyword(k.text, k.code, k.argument);
    lexer().AddEOLComment("#", code::kComment);
  }
  using LexorFieldScan::NextToken;
};

// Tokens as text (scantokens.h), as many as `limit`.
std::string Tokens(LexorFieldScan& scan, Preprocessor* consumer = nullptr, int limit = 100) {
  return scantokens::Line(scan, nullptr, consumer, limit, false);
}

std::string Tokens(const char* input, int skipNumbers = 0) {
  std::istringstream in(input);
  TagScan scan(&in, skipNumbers);
  return Tokens(scan);
}

}  // namespace

TEST(LexorFieldScan, TokenCodesOfTheCommonHandling) {
  struct Case {
    const char* input;
    const char* tokens;
  } cases[] = {
      {"<DOC><TI>Title here</TI><B>Body one. <P>Two</B></DOC>", "D F1 Title here f F4 Body one S. P Two f d ."},
      {"<doc><ti>any case</TI></doc>", "D F1 any case f d ."},
      // blank lines are paragraph breaks only inside a field
      {"<DOC>\n\n<B>a\n\nb</B>\n\n</DOC>", "D F4 a P b f d ."},
      {"<T>x<T>y", "F2 x f y ."},
      {"<AU>p<AU>q", "F2 p P q ."},
      {"<B>x</></>", "F4 x f d ."},
      {"a &amp; b<BR>c", "a & b S<BR> c ."},
      {"a # comment\nb", "a b ."},
      // numbers
      {"3.5 3. 3a 1,000 7, x", "3.5 3 S. 3a 1,000 7 , x ."},
      {"12 3a 45", "12 3a 45 ."},
      // sentence marks
      {"word.\nnext", "word S. next ."},
      {"he said.\" so", "he said S.\" so ."},
      {"see.)] x", "see S.)] x ."},
      {"a.b", "a . b ."},
      {"wait... more.. x", "wait ... more .. x ."},
      {"end? x!", "end S? x S! ."},
      {"-dash\x1A-  \x81\x40" "after", "dash after ."},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.input), c.tokens) << c.input;
}

TEST(LexorFieldScan, SkippedNumbersComeBackWhenTaken) {
  std::istringstream in("12 3a 45 | 67 89 z");
  TagScan scan(&in, 1);
  EXPECT_EQ(Tokens(scan, nullptr, 2), "3a | ");
  EXPECT_EQ(scan.TakeSkipNumbers(), 1);
  EXPECT_EQ(scan.TakeSkipNumbers(), 0);
  EXPECT_EQ(Tokens(scan, nullptr, 1), "67 ");
  scan.SetSkipNumbers(1);
  EXPECT_EQ(Tokens(scan), "z .");
  EXPECT_EQ(scan.SkipNumbers(), 1);
}

TEST(LexorFieldScan, FormatErrorsRaiseBadFormat) {
  std::istringstream in("<B>x</TI> more");
  TagScan scan(&in);
  Tokens(scan, nullptr, 2);
  try {
    scan.ScanWord(nullptr);
    FAIL() << "no exception";
  } catch (const Preproc_BadFormat& e) {
    EXPECT_STREQ(e.Reason(), "Unexpected end delimiter");
    EXPECT_STREQ(e.StreamName(), "tags.txt");
    EXPECT_EQ(e.Offset(), 9);
    EXPECT_STREQ(e.Location().file, "nlp/lexfscan");
  }

  std::istringstream other("x");
  TagScan expect(&other);
  EXPECT_THROW(expect.Expect(code::kDocumentStart, "Expected <DOC>"), Preproc_BadFormat);
  std::istringstream none("");
  TagScan plain(&none);
  try {
    plain.ReportError(nullptr);
    FAIL() << "no exception";
  } catch (const Preproc_BadFormat& e) {
    EXPECT_STREQ(e.Reason(), "Syntax error");
  }
}

TEST(LexorFieldScan, DocumentBoundaryDependsOnTheConsumer) {
  // Starts a document when none is open, ends the open one otherwise.
  std::istringstream in("<SEP>a b<SEP><SEP>c<SEP>");
  TagScan scan(&in);
  Preprocessor pp(&scan);
  EXPECT_EQ(walk::Trace(pp), "D5 F5i P S5 a b/3 |F3 |D3; D18 F18i P S18 c/1 |F1 |D1; ");
}

TEST(LexorFieldScan, DeclaredTagsMakeFields) {
  FieldMap map(1, kIndexFields, 1, 2, 8);
  std::istringstream in("<AB>x<ZZ>y<NUM>1<DT>d");
  TagScan scan(&in);
  static const ScanTagEntry tags[] = {{"<AB>", 0}, {"<ZZ>", 256}, {nullptr, 0}};
  scan.DeclareTags(tags, 15, &map, 1, 1);
  static const TypedScanTagEntry typed[] = {{"<NUM>", 0, kIntegerValue, kAtomizeFields, 1, 0},
                                            {"<DT>", 8, kDateValue, kAtomizeFields, 1, 0},
                                            {nullptr, 0, 0, 0, 0, 0}};
  scan.DeclareTypedTags(typed, 15, &map, 1, 1);
  int32_t ab = map.GetTag("AB"), num = map.GetTag("NUM");
  ASSERT_GE(ab, kFirstAutomaticTag);
  ASSERT_GE(num, kFirstAutomaticTag);
  EXPECT_EQ(FieldMap::ValueType(map.GetTagInfo(num)[0]), kIntegerValue);
  ASSERT_NE(map.GetTagInfo(8), nullptr);
  EXPECT_EQ(FieldMap::ValueType(map.GetTagInfo(8)[0]), kDateValue);
  EXPECT_EQ(Tokens(scan), "F" + std::to_string(ab) + " x F15 y F" + std::to_string(num) + " 1 F8 d .");

  // Without a field map new fields fall back to the default field.
  std::istringstream in2("<AB>x");
  TagScan bare(&in2);
  bare.DeclareTags(tags, 15, nullptr, 1, 1);
  EXPECT_EQ(Tokens(bare), "F15 x .");
}

TEST(LexorFieldScan, TextByOffsetAndWordPositions) {
  std::istringstream in("<B>alpha beta gamma</B>");
  TagScan scan(&in);
  EXPECT_EQ(Tokens(scan, nullptr, 2), "F4 alpha ");
  TxBuffer buffer(64, SystemAllocator::Instance());
  EXPECT_EQ(scan.ExtractText(9, 4, &buffer), 1);
  EXPECT_STREQ(buffer.CString(), "beta");
  EXPECT_THROW(scan.ExtractText(0, 1, nullptr), InvalidArgument);
  // Scanning goes on where it was.
  EXPECT_EQ(Tokens(scan, nullptr, 1), "beta ");
  EXPECT_EQ(scan.TokenOffset(), 9);
  EXPECT_EQ(scan.TokenEnd(), 13);
  WordRecord record{};
  scan.SetRecordFromToken(&record);
  EXPECT_EQ(record.offset, 9u);
  EXPECT_EQ(record.length, 4u);

  char span[16];
  EXPECT_EQ(scan.ReadSpanText(span, {3, 5}), 1);
  EXPECT_STREQ(span, "alpha");
  EXPECT_EQ(Tokens(scan, nullptr, 1), "beta ");

  std::istringstream failed("x");
  TagScan broken(&failed, 0, 0);
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(broken.ExtractText(0, 1, &buffer), 0);
  EXPECT_EQ(broken.wordRecordSize, 20);
  broken.SetRecordFromToken(&record);  // no positions kept
  EXPECT_EQ(record.offset, 9u);
}

TEST(LexorFieldScan, LookaheadThroughTheLexerKeepsOffsets) {
  std::istringstream in("<DOC><B>one two three</B></DOC>");
  TagScan scan(&in);
  Preprocessor pp(&scan);
  int32_t start;
  pp.NextDocument();
  ASSERT_EQ(pp.NextField(&start), 1);
  ASSERT_EQ(pp.NextParagraph(), 1);
  ASSERT_EQ(pp.NextSentence(), 1);
  const char* text;
  int32_t length;
  std::string words;
  int32_t mark = pp.MarkLookahead();
  for (int i = 0; i < 3; ++i) words += pp.ReadWord(&text, &length) ? std::string(text, static_cast<size_t>(length)) : "-";
  pp.RewindLookahead(mark);
  WordRecord record{};
  for (int i = 0; i < 2; ++i) words += pp.ReadWord(&text, &length) ? std::string(text, static_cast<size_t>(length)) : "-";
  pp.SetPhraseExtent(&record);
  EXPECT_EQ(words, "onetwothreeonetwo");
  EXPECT_EQ(record.offset, 8u);
  EXPECT_EQ(record.length, 7u);
  EXPECT_EQ(pp.ReadWord(&text, &length), 1);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "three");
  EXPECT_EQ(scan.TokenOffset(), 16);
}

namespace {

std::vector<std::string> Pieces(std::istream& in) {
  TagScan scan(&in);
  Preprocessor pp(&scan);
  return walk::Texts(walk::Sentences(pp));
}

std::vector<std::string> Pieces(const std::string& input) {
  std::istringstream in(input);
  return Pieces(in);
}

// A seekable stream that holds `chunk` bytes of its text at a time, as a file stream holds one
// buffer of its file.
class ChunkedText : public std::streambuf {
 public:
  ChunkedText(std::string text, size_t chunk) : text_(std::move(text)), chunk_(chunk) { Load(0); }

 protected:
  int_type underflow() override {
    return Load(static_cast<size_t>(egptr() - text_.data())) ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
    const off_type base = dir == std::ios::beg ? 0 : dir == std::ios::cur ? gptr() - text_.data() : off_type(text_.size());
    return seekpos(base + off, std::ios::in);
  }
  pos_type seekpos(pos_type pos, std::ios::openmode) override {
    if (pos < 0 || static_cast<size_t>(pos) > text_.size()) return pos_type(off_type(-1));
    Load(static_cast<size_t>(pos));
    return pos;
  }

 private:
  bool Load(size_t at) {
    char* begin = text_.data() + at;
    setg(begin, begin, begin + std::min(chunk_, text_.size() - at));
    return at < text_.size();
  }
  std::string text_;
  size_t chunk_;
};

}  // namespace

TEST(LexorSentenceFinder, MarkupEndsPiecesAndFieldsStayBalanced) {
  struct Case {
    const char* input;
    std::vector<std::string> pieces;
  } cases[] = {
      {"<DOC><B>日本語の文<P>次の文。</B></DOC>", {"日本語の文", "次の文。"}},
      // An end tag that stops a sentence is read once more by the walk, and still fits.
      {"<DOC><B>最初の文。最後の文</B><TI>題</TI></DOC>", {"最初の文。", "最後の文", "題"}},
      {"<DOC><B>a<b 比較。</B></DOC>", {"a<b 比較。"}},
      {"<DOC><B>「引用<P>続き」です。</B></DOC>", {"「引用", "続き」です。"}},
      {"<DOC><B>「引用<x>と」言う。</B></DOC>", {"「引用<x>と」言う。"}},
      {"<DOC><B>今日は晴れ。明日は雨。\n１．概要\n本文です。</B></DOC>",
       {"今日は晴れ。", "明日は雨。", "１．概要", "本文です。"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.input), c.pieces) << walk::Utf8(c.input) << " gave " << walk::Utf8(Pieces(c.input));

  // A NUL byte inside the input is a blank, not an end; a word of nothing else is passed
  // over as an empty sentence.
  EXPECT_EQ(Pieces(std::string("<DOC><B>x\0y.</B></DOC>", 22)), (std::vector<std::string>{"x y."}));
  EXPECT_EQ(Pieces(std::string("<DOC><B>a<P>\0\0\0<P>b。</B></DOC>", 31)),
            (std::vector<std::string>{"a", "", "b。"}));
}

// Pieces read through a stream that holds a few bytes at a time are those of one that holds
// the whole input: every piece and markup test crosses buffer ends somewhere.
TEST(LexorSentenceFinder, PiecesDoNotDependOnTheStreamsBuffer) {
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += "「引用" + std::to_string(i) + "」です。a<b 比較.\nNo. 5 です。<P>１．概要\n本文<x>と言う！？　";
  body += std::string(2500, 'w') + "。";
  const std::string input = "<DOC><B>" + body + "</B><TI>題</TI></DOC>";
  const std::vector<std::string> whole = Pieces(input);
  ASSERT_GT(whole.size(), 100u);
  for (size_t chunk : {1, 2, 3, 7, 64, 129, 4096}) {
    ChunkedText buffer(input, chunk);
    std::istream in(&buffer);
    EXPECT_EQ(Pieces(in), whole) << chunk;
  }
}

// Fills the stack below the caller with one byte value: room a piece leaves uncleared reads as it.
[[gnu::noinline]] void SoilStack(unsigned char value) {
  volatile unsigned char room[64 * 1024];
  for (size_t i = 0; i < sizeof room; ++i) room[i] = value;
}

// A piece's markup answers are its own however the room it takes was left: "<" deep inside
// long pieces, read after the stack was soiled with "not asked", "text" and "markup".
TEST(LexorSentenceFinder, MarkupAnswersDoNotDependOnLeftOverRoom) {
  std::string body;
  for (int piece = 0; piece < 6; ++piece) {
    for (int i = 0; i < 12 + piece * 20; ++i) body += "a<b 比較と<x>語" + std::to_string(i) + " ";
    body += "。";
  }
  const std::string input = "<DOC><B>" + body + "</B></DOC>";
  const std::vector<std::string> clean = Pieces(input);
  ASSERT_GE(clean.size(), 6u);
  for (unsigned char value : {0, 1, 2, 0xFF}) {
    SoilStack(value);
    EXPECT_EQ(Pieces(input), clean) << int(value);
  }
}

TEST(LexorSentenceFinder, SpansFlagsAndTheEndOfTheInput) {
  std::string input = "文。 -　\n1. 項目\nz";
  std::istringstream in(input);
  TagScan scan(&in);
  char buffer[kSentenceBufferSize];
  scan.atLineStart = 0;
  TextSpan span{0, 0};
  ASSERT_EQ(scan.FindSentenceEnd(nullptr, &span, buffer), 1);
  EXPECT_STREQ(buffer, "文。");
  EXPECT_EQ(span.length, 4);
  // Hyphens and wide spaces before the line feed count as blank.
  EXPECT_EQ(scan.atLineStart, 1);
  span = {static_cast<int32_t>(input.find("1.")), 0};
  ASSERT_EQ(scan.FindSentenceEnd(nullptr, &span, buffer), 1);
  EXPECT_STREQ(buffer, "1. 項目");
  // The scanner continues right after the piece.
  EXPECT_EQ(Tokens(scan), "z .");

  // One byte before the end: no piece, and nothing changes.
  span = {static_cast<int32_t>(input.size()) - 1, 99};
  scan.atLineStart = 0;
  scan.itemLine = 1;
  EXPECT_EQ(scan.FindSentenceEnd(nullptr, &span, buffer), 0);
  EXPECT_EQ(span.length, 99);
  EXPECT_EQ(scan.atLineStart, 0);
  EXPECT_EQ(scan.itemLine, 1);
  EXPECT_EQ(Tokens(scan), ".");
}
