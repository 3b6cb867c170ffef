// The string field scanner's token stream, offsets and text access, and the pushed-back
// segments every scanner keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/strfscan.h"
#include "ovkit/memory.h"
#include "walk.h"

using namespace orvane;

namespace {

// Tokens as text: D, F, P for the structure, the words themselves, and "." at the end.
std::string Tokens(StringFieldScan& scan) {
  std::string out;
  for (int i = 0; i < 100; ++i) {
    switch (scan.ScanWord(nullptr)) {
      case ScanToken::StartDoc:
        out += "D ";
        break;
      case ScanToken::StartField:
        out += "F ";
        break;
      case ScanToken::EndParagraph:
        out += "P ";
        break;
      case ScanToken::Word:
        out += std::string(scan.TextStart(), static_cast<size_t>(scan.TextLength())) + " ";
        break;
      case ScanToken::EndOfInput:
        return out + ".";
      default:
        out += "? ";
    }
  }
  return out;
}

std::string Tokens(const char* text) {
  StringFieldScan scan(text, 0, 4, 0, 0);
  return Tokens(scan);
}

}  // namespace

TEST(StringFieldScan, SplitsAtWhiteSpaceAndBlankLines) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"", "D F ."},
      {"a\n\nb", "D F a P b ."},
      {"a\r\n\r\nb", "D F a b ."},
      {"a\n \nb", "D F a b ."},
      {"a\n\n\n\nb\n\n", "D F a P P b P ."},
      {"-ab \x1A\tcd", "D F ab cd ."},
      {"　ab", "D F ab ."},
      {"ab　cd ab-cd", "D F ab　cd ab-cd ."},
      {"\x81", "D F \x81 ."},  // a lead byte at the end stays inside the string
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << walk::Utf8(c.text);

  // Every further call gives the end again.
  StringFieldScan scan("x", 0, 4, 0, 0);
  Tokens(scan);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::EndOfInput);
}

TEST(StringFieldScan, ReportsAbsoluteOffsetsAndResets) {
  StringFieldScan scan("ab cd\n\nef", 0, 9, 1, 100);
  EXPECT_EQ(scan.fieldCode, 9);
  EXPECT_EQ(scan.wordRecordSize, 28);
  scan.ScanWord(nullptr);
  scan.ScanWord(nullptr);
  struct Expected {
    ScanToken token;
    int32_t offset, end;
  } expected[] = {{ScanToken::Word, 100, 102},
                  {ScanToken::Word, 103, 105},
                  {ScanToken::EndParagraph, 105, 107},
                  {ScanToken::Word, 107, 109},
                  {ScanToken::EndOfInput, 109, 109}};
  for (const Expected& e : expected) {
    EXPECT_EQ(scan.ScanWord(nullptr), e.token);
    EXPECT_EQ(scan.TokenOffset(), e.offset);
    EXPECT_EQ(scan.TokenEnd(), e.end);
  }
  EXPECT_EQ(scan.TakeSkipNumbers(), 1);
  EXPECT_EQ(scan.TakeSkipNumbers(), 0);
  // The switch the scanner was given stays what it says, as a stream scanner's does.
  EXPECT_EQ(scan.SkipNumbers(), 1);

  // A new field of the same document: no document start.
  char* owned = static_cast<char*>(std::malloc(4));
  std::memcpy(owned, "g h", 4);
  scan.Reset(owned, 1, 5, 0, 50, 0);
  EXPECT_EQ(Tokens(scan), "F g h .");
  EXPECT_EQ(scan.TokenOffset(), 53);
  scan.Reset("k", 0, 5, 0, 0, 1);
  EXPECT_EQ(Tokens(scan), "D F k .");
}

TEST(StringFieldScan, CopiesTextByOffset) {
  StringFieldScan scan("one two three", 0, 4, 0, 1000);
  TxBuffer buffer(64, SystemAllocator::Instance());
  EXPECT_EQ(scan.ExtractText(1004, 3, &buffer), 1);
  EXPECT_EQ(scan.ExtractText(1008, 99, &buffer), 1);  // kept inside the string
  EXPECT_EQ(scan.ExtractText(5, 2, &buffer), 1);      // before the string: from its start
  EXPECT_STREQ(buffer.CString(), "twothreeon");
  EXPECT_THROW(scan.ExtractText(1000, 1, nullptr), InvalidArgument);

  char span[16];
  EXPECT_EQ(scan.ReadSpanText(span, {1004, 3}), 1);
  EXPECT_STREQ(span, "two");
  // Scanning goes on after the span.
  scan.ScanWord(nullptr);
  scan.ScanWord(nullptr);
  EXPECT_EQ(scan.ScanWord(nullptr), ScanToken::Word);
  EXPECT_EQ(scan.TokenOffset(), 1008);
}

TEST(FieldScan, PendingTokenAndPushedBackSegments) {
  StringFieldScan scan("cur next", 0, 4, 0, 0);
  const char* text;
  int32_t length;
  EXPECT_EQ(scan.NextPending(&text, &length), 0);
  scan.ScanWord(nullptr);
  scan.ScanWord(nullptr);
  scan.ScanWord(nullptr);  // "cur" is current

  // With the current token pending, a pushed segment comes first, then the saved token.
  scan.pendingText = 1;
  scan.PushSegment(new ScanSegment("seg", 3, 77));
  ASSERT_EQ(scan.NextPending(&text, &length), 1);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "seg");
  ASSERT_EQ(scan.NextPending(&text, &length), 1);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "cur");
  EXPECT_EQ(scan.NextPending(&text, &length), 0);

  // Segments that copy their text own the copy; the stack is freed with the scanner or
  // cleared.
  auto* copy = new ScanSegment(scan, 1);
  EXPECT_EQ(copy->ownsText, 1);
  EXPECT_EQ(copy->value, 0);
  EXPECT_EQ(std::string(copy->text, static_cast<size_t>(copy->length)), "cur");
  scan.PushSegment(copy);
  scan.PushSegment(new ScanSegment(scan, 1));
  EXPECT_TRUE(scan.HasPending());
  scan.ClearPending();
  EXPECT_FALSE(scan.HasPending());
  scan.PushSegment(new ScanSegment(scan, 1));

  WordRecord* record = scan.NewWordRecord();
  EXPECT_EQ(record->offset, 0u);
  FieldScan::DeleteWordRecord(record);
}
