#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ovkit/lexor.h"
#include "ovkit/scanhelp.h"

using namespace orvane;

namespace {

enum : int32_t {
  kAssign = 300,
  kInclude = 301,
  kIf = 302,
  kLess = 303,
  kLessEq = 304,
  kString = 305,
  kNumber = 306,
};

// Reads the digits of a number; the token text holds the first digit and the look-ahead.
int32_t LexNumber(Lexor& lexor, int32_t token, intptr_t) {
  GrowBuffer& text = lexor.TokenBuffer();
  Scanner& s = *lexor.CurrentScanner();
  text.SetLength(1);
  int32_t c, v;
  while (!s.AtEnd() && DigitValue(s.Current(), 10, &v)) {
    text.Append(static_cast<char>(s.Current()));
    s.GetChar(&c);
  }
  return token;
}

struct Token {
  int32_t code;
  std::string text;
  bool operator==(const Token& o) const { return code == o.code && text == o.text; }
};

std::ostream& operator<<(std::ostream& out, const Token& t) { return out << t.code << " '" << t.text << "'"; }

struct LexFixture {
  explicit LexFixture(const std::string& input) : in(input), scanner(&in, "input.txt"), lexor(&scanner, 16, nullptr, nullptr) {
    lexor.AddKeyword(":=", kAssign, 0);
    lexor.AddKeyword("#INCLUDE", kInclude, 0);
    lexor.AddKeyword("IF", kIf, 0);
    lexor.AddKeyword("<", kLess, 0);
    lexor.AddKeyword("<=", kLessEq, 0);
    lexor.AddHandler("\"", &LexAux::LexCString, kString, 0);
    lexor.AddDigitHandler(&LexNumber, kNumber, 0);
    lexor.AddEOLComment(";", -5);
    lexor.AddComment("(*", "*)", 1, -6);
    lexor.AddComment("{", "}", 0, -7);
  }
  std::vector<Token> All(int fold = 1) {
    std::vector<Token> out;
    for (;;) {
      int32_t code = lexor.NextToken(fold);
      out.push_back({code, std::string(lexor.TokenText(), static_cast<size_t>(lexor.TokenLength()))});
      if (code == -1 || out.size() > 50) return out;
    }
  }
  std::istringstream in;
  Scanner scanner;
  Lexor lexor;
};

}  // namespace

TEST(Lexor, TokenizesTheTableOfInputs) {
  struct Case {
    const char* input;
    std::vector<Token> tokens;  // the end token follows
  } cases[] = {
      {":=", {{kAssign, ":="}}},
      {"#include x", {{kInclude, "#include"}, {0, "x"}}},
      {"#includex", {{kInclude, "#include"}, {0, "x"}}},  // a non-word start matches before word characters
      {"a:=b", {{0, "a"}, {kAssign, ":="}, {0, "b"}}},
      {"if iffy if(", {{kIf, "if"}, {0, "iffy"}, {kIf, "if"}, {'(', "("}}},
      {"<<=", {{kLess, "<"}, {kLessEq, "<="}}},
      {"<a", {{kLess, "<"}, {0, "a"}}},
      {"\"a\\tb\" x", {{kString, "a\tb"}, {0, "x"}}},
      {"\"say \\\"hi\\\"\"", {{kString, "say \"hi\""}}},
      {"\"\"", {{kString, ""}}},
      {"12 345x", {{kNumber, "12"}, {kNumber, "345"}, {0, "x"}}},
      {"a\x81\x40\x81\x40" "b", {{0, "a"}, {0, "b"}}},                  // ideographic spaces between tokens
      {"\x81\x41" "b", {{0x81, "\x81"}, {0, "Ab"}}},                     // 0x81 with another byte starts a token
      {"\xE9", {{0xE9, "\xE9"}}},                                     // above 127, never negative
      {"x ; rest of line\ny", {{0, "x"}, {0, "y"}}},                  // a comment with a code below -1 is skipped
      {"a (* one (* two *) still *) b", {{0, "a"}, {0, "b"}}},        // nested
      {"a { one { two } b", {{0, "a"}, {0, "b"}}},                    // not nested: the first close ends it
      {"_x9 9", {{0, "_x9"}, {kNumber, "9"}}},
  };
  for (const Case& c : cases) {
    LexFixture f(c.input);
    std::vector<Token> expected = c.tokens;
    expected.push_back({-1, ""});
    EXPECT_EQ(f.All(), expected) << "input: " << c.input;
  }
}

TEST(Lexor, FoldingAndTheIdeographicSpaceSwitch) {
  LexFixture plain("if IF");
  EXPECT_EQ(plain.All(0), (std::vector<Token>{{0, "if"}, {kIf, "IF"}, {-1, ""}}));

  LexFixture kept("a\x81\x40" "b");
  kept.lexor.keepIdeographicSpace = true;
  EXPECT_EQ(kept.All(), (std::vector<Token>{{0, "a"}, {0x81, "\x81"}, {'@', "@"}, {0, "b"}, {-1, ""}}));
}

TEST(Lexor, ReportsMalformedInputWithItsPosition) {
  // An unterminated text is still a string token; its argument says it was not closed.
  LexFixture f("x  \"abc\ny");
  EXPECT_EQ(f.lexor.NextToken(1), 0);
  EXPECT_EQ(f.lexor.NextToken(1), kString);
  EXPECT_EQ(f.lexor.TokenArgument(), 0);
  EXPECT_EQ(f.lexor.TokenStart(), 3);
  std::ostringstream err;
  std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
  f.lexor.WriteErrorLocation() << "Unterminated text\n";
  f.lexor.WriteWarningLocation() << "w\n";
  std::cerr.rdbuf(saved);
  EXPECT_EQ(err.str(), "Error at offset 3 in \"input.txt\":\nUnterminated text\nWarning at offset 3 in \"input.txt\":\nw\n");
  EXPECT_EQ(f.lexor.NextToken(1), 0);
  EXPECT_STREQ(f.lexor.TokenText(), "y");

  for (const char* open : {"a (* never closed", "a (* (* *)", "a { never"}) {
    LexFixture c(open);
    c.lexor.NextToken(1);
    EXPECT_THROW(c.lexor.NextToken(1), LexAux_EndOfFileInComment) << open;
  }
}

TEST(Lexor, PushBackIncludesAndSkipping) {
  LexFixture f("a b ; c\nd e");
  EXPECT_EQ(f.lexor.NextTokenIs(kIf), 0);
  EXPECT_EQ(f.lexor.NextToken(1), 0);
  EXPECT_STREQ(f.lexor.TokenText(), "a");

  // An included input is read next; the including one goes on where it stood.
  std::istringstream inner("x y");
  auto* included = new Scanner(&inner, "inner");
  ASSERT_EQ(f.lexor.PushScanner(included, 1), 1);
  EXPECT_EQ(f.lexor.NextToken(1), 0);
  EXPECT_STREQ(f.lexor.TokenText(), "x");
  f.lexor.SkipToEndOfLine();  // the rest of the included input
  EXPECT_EQ(f.lexor.NextToken(1), 0);
  EXPECT_STREQ(f.lexor.TokenText(), "b");
  std::istringstream empty("");
  EXPECT_EQ(f.lexor.PushScanner(new Scanner(&empty, "empty"), 1), 0);

  EXPECT_EQ(f.lexor.SkipTo(kIf), 0);  // stops at the end, which is read again
  EXPECT_EQ(f.lexor.NextToken(1), -1);
}

TEST(Scanner, PutBackAndPushBack) {
  std::istringstream in("ab");
  Scanner s(&in, nullptr);
  int32_t c;
  EXPECT_EQ(s.Current(), 'a');
  s.GetChar(&c);
  EXPECT_EQ(s.GetChar(&c), 0);
  EXPECT_TRUE(s.AtEnd());
  s.PutBack('z');  // at the end: the character becomes current
  EXPECT_FALSE(s.AtEnd());
  EXPECT_EQ(s.Current(), 'z');

  std::istringstream in2("\xF0xyz");
  Scanner t(&in2, nullptr);
  t.PushBack(3, "\x90\xA0q", 3);  // high bytes come back as 0..255
  EXPECT_EQ(t.Current(), 0x90);
  t.GetChar(&c);
  EXPECT_EQ(c, 0xA0);
  t.GetChar(&c);
  EXPECT_EQ(c, 'q');
  t.GetChar(&c);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(t.Remaining(), 2);
}

TEST(Scanner, SeekToDropsPushBackAndRereads) {
  std::istringstream in("abcdef");
  Scanner s(&in, nullptr);
  int32_t c;
  s.GetChar(&c);
  s.PutBack('z');
  ASSERT_EQ(s.SeekTo(4), 1);
  EXPECT_EQ(s.Current(), 'e');
  EXPECT_EQ(s.Position(), 4);
  s.GetChar(&c);
  EXPECT_EQ(s.GetChar(&c), 0);  // nothing pushed back survives the move
  ASSERT_EQ(s.SeekTo(0), 1);    // also back from the end
  EXPECT_EQ(s.Current(), 'a');
  EXPECT_FALSE(s.AtEnd());

  EXPECT_EQ(s.SeekTo(-1), 0);
  EXPECT_TRUE(s.AtEnd());
  Scanner none(nullptr, nullptr);
  EXPECT_EQ(none.SeekTo(0), 0);
}

// A file stream holds one buffer of the file: moves inside it and beyond, back and forth,
// with others seeking and reading the same stream in between (a text extract that puts the
// position back, a reader that does not).
TEST(Scanner, SeekToInFileStreamsWithOtherReaders) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("scanner-seek-" + std::to_string(::getpid()) + ".txt");
  std::string bytes(50000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7919 + i / 13) % 26);
  { std::ofstream(path, std::ios::binary) << bytes; }
  std::ifstream in(path, std::ios::binary);
  in.seekg(100);  // the owner starts the scanner past the stream's start
  Scanner s(&in, nullptr);
  ASSERT_EQ(s.Position(), 100);
  std::streambuf* sb = in.rdbuf();
  enum Other { kNone, kExtract, kRead };
  const struct {
    int32_t to;
    Other other;
  } moves[] = {{120, kNone},   {101, kNone},   {8000, kNone},    {300, kExtract}, {310, kNone},
               {20000, kNone}, {19990, kRead}, {19995, kNone},   {49999, kNone},  {0, kExtract},
               {5, kRead},     {40000, kNone}, {40001, kExtract}, {12, kNone}};
  int32_t c;
  for (const auto& m : moves) {
    if (m.other == kExtract) {
      const std::streampos saved = sb->pubseekoff(0, std::ios::cur, std::ios::in);
      sb->pubseekpos(33333, std::ios::in);
      char chunk[64];
      sb->sgetn(chunk, sizeof chunk);
      sb->pubseekpos(saved, std::ios::in);
    } else if (m.other == kRead) {
      char chunk[700];
      sb->sgetn(chunk, sizeof chunk);
    }
    ASSERT_EQ(s.SeekTo(m.to), 1) << m.to;
    EXPECT_EQ(s.Position(), m.to);
    for (int32_t i = 0; i < 3 && m.to + i < static_cast<int32_t>(bytes.size()); ++i) {
      EXPECT_EQ(s.Current(), static_cast<unsigned char>(bytes[static_cast<size_t>(m.to + i)])) << m.to << "+" << i;
      s.GetChar(&c);
    }
  }
  ASSERT_EQ(s.SeekTo(49999), 1);
  s.GetChar(&c);
  EXPECT_TRUE(s.AtEnd());
  ASSERT_EQ(s.SeekTo(49998), 1);  // back from the end
  EXPECT_EQ(s.Current(), static_cast<unsigned char>(bytes[49998]));
  in.close();
  std::filesystem::remove(path);
}

// Taking what the buffer holds gives what rounds of Current and GetChar give, and leaves the
// scanner where they leave it: at buffer ends, after push-back, at the end of the file.
TEST(Scanner, TakeBufferedIsRoundsOfGetChar) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("scanner-take-" + std::to_string(::getpid()) + ".txt");
  std::string bytes(30000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + i / 13) % 251);
  { std::ofstream(path, std::ios::binary) << bytes; }
  std::ifstream a(path, std::ios::binary), b(path, std::ios::binary);
  Scanner taker(&a, nullptr), reader(&b, nullptr);
  const struct {
    int32_t at;
    int32_t most;
    bool pushed;
  } cases[] = {{0, 1, false},     {0, 5000, false},  {8180, 40, false}, {8191, 3, false},
               {100, 50, true},   {29990, 64, false}, {29999, 8, false}, {16383, 20000, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(taker.SeekTo(c.at), 1);
    ASSERT_EQ(reader.SeekTo(c.at), 1);
    if (c.pushed) {
      taker.PutBack('z');
      reader.PutBack('z');
    }
    int32_t left = c.most, ch;
    std::string took, read;
    while (left > 0 && !taker.AtEnd()) {
      std::string room(static_cast<size_t>(left), '?');
      int32_t got = taker.TakeBuffered(room.data(), left);
      ASSERT_GE(got, 0);
      ASSERT_LE(got, left);
      if (got == 0) {
        took += static_cast<char>(taker.Current());
        taker.GetChar(&ch);
        got = 1;
      } else {
        took.append(room, 0, static_cast<size_t>(got));
      }
      left -= got;
    }
    for (int32_t i = 0; i < c.most && !reader.AtEnd(); ++i) {
      read += static_cast<char>(reader.Current());
      reader.GetChar(&ch);
    }
    EXPECT_EQ(took, read) << c.at << " " << c.most;
    EXPECT_EQ(taker.Position(), reader.Position()) << c.at;
    EXPECT_EQ(taker.AtEnd(), reader.AtEnd()) << c.at;
    EXPECT_EQ(taker.Current(), reader.Current()) << c.at;
    if (!c.pushed) {
      EXPECT_EQ(took, bytes.substr(static_cast<size_t>(c.at), took.size()));
    }
    // The stream stays where a seek back into what was taken finds it.
    ASSERT_EQ(taker.SeekTo(c.at), 1);
    EXPECT_EQ(taker.Current(), static_cast<unsigned char>(bytes[static_cast<size_t>(c.at)]));
  }
  a.close();
  b.close();
  std::filesystem::remove(path);
}

TEST(ScanQuoted, EscapesAndEnds) {
  struct Case {
    const char* input;  // after the opening quote
    int closed;
    std::string text;
  } cases[] = {
      {"a\\tb\"", 1, "a\tb"},
      {"\"", 1, ""},
      {"\\a\\b\\d\\e\\f\\k\\l\\n\\r\\t\"", 1, "\a\b\x7f\x1b\f\v\n\n\r\t"},
      {"\\101\\12x\\0123\\777\"", 1, std::string("A\nx") + "S" + "\xFF"},
      {"\\8\\q\\\\\"", 1, "8q\\"},
      {"a\\\n    b\"", 1, "ab"},  // a line continuation skips the next line's blanks
      {"\x95\\\"", 1, "\x95\\"},  // a backslash second byte of a double-byte character is no escape
      {"abc\nd\"", 0, "abc"},
      {"abc", 0, "abc"},
      {"ab\\", 0, "ab"},
      {"\\12", 0, "\n"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    Scanner s(&in, nullptr);
    GrowBuffer token(4);
    token.SetLength(1);
    token.base[0] = '"';
    int32_t length = -1;
    EXPECT_EQ(ScanQuoted(s, token, &length, '\\'), c.closed) << c.input;
    EXPECT_EQ(std::string(token.base, static_cast<size_t>(token.Length())), c.text) << c.input;
    if (c.closed) {
      EXPECT_EQ(length, static_cast<int32_t>(c.text.size()));
    }
  }
}

TEST(ScanHelpers, DigitValueNullStreamAndScrambler) {
  int32_t v = -1;
  EXPECT_EQ(DigitValue('f', 16, &v), 1);
  EXPECT_EQ(v, 15);
  EXPECT_EQ(DigitValue('g', 16, &v), 0);
  EXPECT_EQ(v, 16);
  v = -1;
  EXPECT_EQ(DigitValue('-', 16, &v), 0);
  EXPECT_EQ(v, -1);

  NullOutputStream() << std::string(500, 'x') << 12 << std::flush;
  EXPECT_TRUE(NullOutputStream().good());

  CreationStamp stamp;
  stamp.w0 = 0x01020304;
  stamp.w3 = 0xFFFFFFFF;
  StringScrambler a(stamp), b(stamp);
  stamp.w1 = 1;
  StringScrambler other(stamp);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a.key), 16), std::string(reinterpret_cast<char*>(b.key), 16));
  EXPECT_NE(std::string(reinterpret_cast<char*>(a.key), 16), std::string(reinterpret_cast<char*>(other.key), 16));
  // Key words are written most significant byte first.
  EXPECT_EQ(a.key[0] ^ a.key[4], 0x01 ^ 0x00);
}
